// The three ducks: one set of shapes, three plumages. Drawn at half resolution on a
// 38 x 37 grid (the 76 x 74 frame halved), each pose built from outlined parts.
#include <cmath>
#include <stdexcept>
#include <string>

#include "Art.h"

namespace mediagen {
namespace {

// Taken from the blue duck but used for all three. FramesToSheet compares the frames with each
// duck's own entry and throws if the black or brown one has another size.
constexpr int kFrameW = wv::media::BlueDuck.FrameWidth, kFrameH = wv::media::BlueDuck.FrameHeight;
constexpr int kHalfW = kFrameW / 2, kHalfH = kFrameH / 2;

// ColoursOf fills this by position, so a field added or moved here must be added or moved in each
// of its lists. Ring puts a white band round the neck.
struct Colours {
  Rgb Back, BackDark, Belly, Head, HeadShine, Wing, WingTip, Speculum, Bill;
  bool Ring;
};

Colours ColoursOf(Plumage Kind) {
  switch (Kind) {
    case Plumage::Blue:
      return {pal::Blue,      pal::DeepBlue, pal::Cream, pal::Teal,   pal::LightBlue,
              pal::LightBlue, pal::DeepBlue, pal::White, pal::Yellow, true};
    case Plumage::Black:
      return {pal::DarkGrey, pal::Charcoal, pal::Grey,   pal::Charcoal, pal::Purple,
              pal::Grey,     pal::Charcoal, pal::Purple, pal::Yellow,   false};
    case Plumage::Brown:
      return {pal::Earth,      pal::DarkEarth, pal::Sand, pal::LightEarth, pal::Cream,
              pal::LightEarth, pal::DarkEarth, pal::Teal, pal::Orange,     true};
  }
  return {};
}

// Up, Mid and Down are the three beats of flight. Limp is for the falling duck and for those the
// dog holds.
enum class Wing { Up, Mid, Down, Limp };
enum class Eye { Open, Wide, Crossed };

// X and Y are the middle of the eye. The white glint of Open must follow the ink square, since it
// recolours one corner of it.
void DrawEye(Layer& P, double X, double Y, Eye Kind) {
  switch (Kind) {
    case Eye::Open:  // a dark eye with a glint, big enough to read at a glance
      P.FillRect(X - 1, Y - 1, 2, 2, pal::Ink);
      P.FillRect(X - 1, Y - 1, 1, 1, pal::White);
      break;
    case Eye::Wide:
      P.FillEllipse(X, Y, 1.8, 1.8, pal::White);
      P.FillRect(X, Y - 0.5, 1, 1, pal::Ink);
      break;
    case Eye::Crossed:
      P.StrokeLine({X - 1.5, Y - 1.5}, {X + 1.5, Y + 1.5}, 0.9, pal::Ink);
      P.StrokeLine({X - 1.5, Y + 1.5}, {X + 1.5, Y - 1.5}, 0.9, pal::Ink);
      break;
  }
}

// ---- side view, facing right, origin at the middle of the body ----

void SideWing(Layer& P, const Colours& C, Wing Pose) {
  // In each pose the tip polygon reuses corner points of the wing polygon and is painted over it.
  // If the wing's outline changes, the tip has to change with it or it will stick out. The limp
  // wing has no speculum patch.
  switch (Pose) {
    case Wing::Up:
      P.FillPolygon({{-6, -1}, {4, -2}, {0, -9}, {-3, -17}, {-9, -16}, {-8, -8}}, C.Wing);
      P.FillPolygon({{-3, -17}, {-9, -16}, {-8.5, -12}, {-1.5, -13}}, C.WingTip);
      P.FillPolygon({{-6, -2}, {3, -3}, {1.5, -5.5}, {-6.5, -4.5}}, C.Speculum);
      break;
    case Wing::Mid:
      P.FillPolygon({{-7, -3}, {5, -3}, {-3, -8}, {-17, -9}, {-12, -5}}, C.Wing);
      P.FillPolygon({{-17, -9}, {-11, -8.5}, {-10, -5.5}, {-12, -5}}, C.WingTip);
      P.FillPolygon({{-4, -3.5}, {3, -3.5}, {-1, -6}, {-5, -6}}, C.Speculum);
      break;
    case Wing::Down:
      P.FillPolygon({{-7, -2}, {4, -2}, {1, 7}, {-4, 15}, {-8, 13}, {-8, 5}}, C.Wing);
      P.FillPolygon({{-4, 15}, {-8, 13}, {-8, 9}, {-1.5, 10}}, C.WingTip);
      P.FillPolygon({{-7, -1}, {3, -1}, {2, 2}, {-7, 2}}, C.Speculum);
      break;
    case Wing::Limp:
      P.FillPolygon({{-6, -2}, {4, -2}, {-2, -10}, {-13, -14}, {-11, -7}}, C.Wing);
      P.FillPolygon({{-13, -14}, {-8, -12}, {-9, -8}, {-11, -7}}, C.WingTip);
      break;
  }
}

// Paints from back to front: far wing, feet, tail and body, neck and head, bill, near wing. At can
// turn and scale the whole duck, which is how the same shapes serve level flight, climbing,
// falling and hanging.
void DrawSide(Layer& L, const Place& At, Plumage Kind, Wing Pose, Eye Look) {
  const Colours C = ColoursOf(Kind);
  if (Pose == Wing::Up)  // the far wing shows behind the body on the upstroke
    Part(L, At, [&](Layer& P) {
      P.FillPolygon({{-1, -3}, {6, -4}, {5, -15}, {0, -14}}, C.WingTip);
    });
  Part(L, At, [&](Layer& P) {  // feet tucked under the tail
    P.FillPolygon({{-5, 4}, {-10, 7}, {-12, 6}, {-7, 3}}, pal::Orange);
  });
  Part(L, At, [&](Layer& P) {
    P.FillPolygon({{-8, -2}, {-17, -5}, {-15, -1}, {-17, 3}, {-8, 4}}, C.BackDark);
    // The last argument tilts body and belly alike, so the belly patch keeps its place on the
    // slightly raised breast.
    P.FillEllipse(-1, 0.5, 10, 6, C.Back, -0.08);
    P.FillEllipse(0, 3.5, 8.5, 3, C.Belly, -0.08);
    P.FillRect(-8, -3, 8, 1, C.BackDark);
  });
  Part(L, At, [&](Layer& P) {
    P.FillPolygon({{4, -3}, {8, -9}, {12, -8}, {10, 2}}, C.Head);
    // DrawLimpDuck relies on this centre, {11, -10}: at scale 0.7 it gives the offsets 7 and 7.7
    // used there. If the head moves, those two numbers must follow.
    P.FillEllipse(11, -10, 4.6, 4, C.Head);
    P.FillRect(9, -13, 3, 1, C.HeadShine);
    if (C.Ring) P.FillPolygon({{5.5, -3.5}, {9.5, -5}, {10.5, -3}, {6.5, -1.5}}, pal::White);
    DrawEye(P, 13, -10, Look);
  });
  Part(L, At, [&](Layer& P) {
    P.FillPolygon({{14, -10.5}, {18.6, -9}, {18.6, -7}, {14, -7}}, C.Bill);
    P.FillRect(14, -8, 4, 0.8, pal::Orange);
  });
  Part(L, At, [&](Layer& P) { SideWing(P, C, Pose); });
}

// ---- seen from behind (flying up) or from the front and above (flying down) ----

void SpreadWings(Layer& L, const Place& At, const Colours& C, Wing Pose) {
  // One wing is described, on the positive side, and drawn twice. Callers paint the body
  // afterwards so that it covers the roots.
  for (double Side : {-1.0, 1.0}) {
    Place Half = At;
    Part(L, Half, [&](Layer& P) {
      cairo_scale(P.Cr(), Side, 1);
      switch (Pose) {
        case Wing::Up:
          P.FillPolygon({{4, -3}, {11, -13}, {17, -17}, {18, -12}, {9, 3}}, C.Wing);
          P.FillPolygon({{17, -17}, {18, -12}, {15, -8}, {12, -13}}, C.WingTip);
          break;
        case Wing::Mid:
          // The widest reach is 18.5. With the origin at 38 / 2 = 19 the wing spans up to 37.5,
          // just inside the 38 columns.
          P.FillPolygon({{4, -4}, {13, -6}, {18.5, -5}, {18.5, -1}, {4, 3}}, C.Wing);
          P.FillPolygon({{18.5, -5}, {18.5, -1}, {13, 0}, {13, -6}}, C.WingTip);
          break;
        // Down and Limp share one shape here.
        case Wing::Down:
        case Wing::Limp:
          P.FillPolygon({{4, -4}, {12, 3}, {17, 9}, {13, 11}, {4, 4}}, C.Wing);
          P.FillPolygon({{17, 9}, {13, 11}, {10, 6}, {13, 4}}, C.WingTip);
          break;
      }
      // Drawn after the switch because the patch sits near the shoulder, where it fits over the
      // wing in each pose.
      P.FillPolygon({{5, -2}, {9, -3}, {9, 1}, {5, 2}}, C.Speculum);
    });
  }
}

void DrawFromBehind(Layer& L, Plumage Kind, Wing Pose) {
  const Colours C = ColoursOf(Kind);
  // Dividing by 2.0 keeps the half pixel: 37 / 2.0 + 1 = 19.5. The shift down makes room for the
  // head, which is at the top in this view.
  const Place At{kHalfW / 2.0, kHalfH / 2.0 + 1};
  Part(L, At, [&](Layer& P) {
    P.FillPolygon({{-4, 9}, {-6, 13}, {-4, 14}}, pal::Orange);
    P.FillPolygon({{4, 9}, {6, 13}, {4, 14}}, pal::Orange);
  });
  Part(L, At, [&](Layer& P) {
    P.FillPolygon({{-3, 7}, {3, 7}, {4, 14}, {0, 16}, {-4, 14}}, C.BackDark);
  });
  // The wings lie over the tail but under the back.
  SpreadWings(L, At, C, Pose);
  Part(L, At, [&](Layer& P) {
    P.FillEllipse(0, 2, 6, 9, C.Back);
    P.FillRect(-1, -3, 2, 10, C.BackDark);
  });
  Part(L, At, [&](Layer& P) {
    if (C.Ring) P.FillEllipse(0, -6, 3.5, 1.5, pal::White);
    P.FillEllipse(0, -10, 4, 4, C.Head);
    P.FillRect(-1, -13, 2, 1, C.HeadShine);
  });
}

void DrawFromFront(Layer& L, Plumage Kind, Wing Pose) {
  const Colours C = ColoursOf(Kind);
  // Here the tail points up and the head down, so the origin moves up instead: 18.5 - 1 = 17.5.
  // The bill then ends at 17.5 + 16 = 33.5 of 37 rows.
  const Place At{kHalfW / 2.0, kHalfH / 2.0 - 1};
  Part(L, At, [&](Layer& P) {
    P.FillPolygon({{-3, -7}, {3, -7}, {4, -14}, {0, -16}, {-4, -14}}, C.BackDark);
  });
  Place Flipped = At;  // the wings beat the other way round when seen from the front
  // The first beat, Up, therefore gets the Down shape and the third beat the Up shape, while Mid
  // passes through unchanged. The shapes themselves are not flipped, just chosen the other way
  // round.
  SpreadWings(L, Flipped, C, Pose == Wing::Up ? Wing::Down : Pose == Wing::Down ? Wing::Up : Pose);
  Part(L, At, [&](Layer& P) {
    P.FillEllipse(0, -2, 6, 8.5, C.Back);
    P.FillEllipse(0, 0, 4, 6, C.Belly);
  });
  Part(L, At, [&](Layer& P) {
    if (C.Ring) P.FillEllipse(0, 5.5, 3.5, 1.5, pal::White);
    P.FillEllipse(0, 9, 4.2, 4, C.Head);
    DrawEye(P, -2, 8, Eye::Open);
    DrawEye(P, 2.5, 8, Eye::Open);
  });
  Part(L, At, [&](Layer& P) { P.FillEllipse(0, 13.5, 2.5, 2.5, C.Bill); });
}

// ---- hit: facing the viewer, wings flung up ----

void DrawHit(Layer& L, Plumage Kind, Eye Look) {
  const Colours C = ColoursOf(Kind);
  // At 18.5 + 2 = 20.5 the figure just fits: the shock line over the head reaches up to 1.5 and
  // the feet reach down to 36.5 of 37 rows.
  const Place At{kHalfW / 2.0, kHalfH / 2.0 + 2};
  SpreadWings(L, At, C, Wing::Up);
  Part(L, At, [&](Layer& P) {
    P.StrokePolyline({{-3, 11}, {-3, 15}}, 1, pal::Orange);
    P.StrokePolyline({{3, 11}, {3, 15}}, 1, pal::Orange);
    P.FillPolygon({{-5, 16}, {-1, 16}, {-3, 14}}, pal::Orange);
    P.FillPolygon({{1, 16}, {5, 16}, {3, 14}}, pal::Orange);
  });
  Part(L, At, [&](Layer& P) {
    P.FillEllipse(0, 3, 7, 9, C.Back);
    P.FillEllipse(0, 4, 4.5, 7, C.Belly);
  });
  Part(L, At, [&](Layer& P) {
    if (C.Ring) P.FillEllipse(0, -5.5, 4, 1.5, pal::White);
    P.FillEllipse(0, -10, 5.5, 5, C.Head);
    // Both eyes take the same Look: DuckSheet passes Wide for the frame of the hit and Crossed for
    // the last frame of the sheet.
    DrawEye(P, -2.5, -11, Look);
    DrawEye(P, 2.5, -11, Look);
  });
  Part(L, At, [&](Layer& P) {  // the bill wide open in a squawk
    P.FillEllipse(0, -6.5, 3.6, 1.6, C.Bill);
    P.FillEllipse(0, -4, 2.6, 1.2, C.Bill);
    P.FillRect(-2, -5.5, 4, 1, pal::DarkRed);
  });
  Part(L, {At.X, At.Y}, [&](Layer& P) {  // shock lines over the head
    P.StrokeLine({-7, -15}, {-9, -17}, 1, pal::Yellow);
    P.StrokeLine({0, -17}, {0, -19}, 1, pal::Yellow);
    P.StrokeLine({7, -15}, {9, -17}, 1, pal::Yellow);
  });
}

Image Frame(const Layer& Half) {
  return FromHalf(Half, kFrameW, kFrameH);
}

// Draws on a fresh half-size layer for each call, so nothing carries over from one frame to the
// next.
template <class DrawFn>
Image Render(DrawFn Draw) {
  Layer Half(kHalfW, kHalfH);
  Draw(Half);
  return Frame(Half);
}

// Builds 24 frames, 4 rows of 6, in this order: 0 to 2 fly right, 3 to 5 left, 6 to 8 climb right,
// 9 to 11 climb left, 12 to 14 are seen from behind, 15 to 17 from the front, 18 is the hit, 19 to
// 22 fall, 23 is the hit with crossed eyes. All three ducks share this order, so a change here
// renumbers the frames of each.
Sheet DuckSheet(const wv::TPictureFile& Picture, Plumage Kind) {
  const Wing Beats[] = {Wing::Up, Wing::Mid, Wing::Down};
  const Place Level{18, 20};
  // A negative angle raises the head, here by about 35 degrees, and the duck is drawn at 0.92 of
  // its size.
  const Place Climbing{19, 19, -0.62, 0.92};
  std::vector<Image> Right, Up, Behind, Front;
  // One pass per beat fills the four views together. They are kept apart and joined below, because
  // the sheet groups frames by view and not by beat.
  for (Wing W : Beats) {
    Right.push_back(Render([&](Layer& L) { DrawSide(L, Level, Kind, W, Eye::Open); }));
    Up.push_back(Render([&](Layer& L) { DrawSide(L, Climbing, Kind, W, Eye::Open); }));
    Behind.push_back(Render([&](Layer& L) { DrawFromBehind(L, Kind, W); }));
    Front.push_back(Render([&](Layer& L) { DrawFromFront(L, Kind, W); }));
  }
  std::vector<Image> Frames;
  // Covers the 18 flight frames, 4 * 3 + 3 + 3. The six frames added after them let the vector
  // grow.
  Frames.reserve(4 * Right.size() + Behind.size() + Front.size());
  for (const Image& F : Right) Frames.push_back(F);
  // The duck is drawn facing right, and its left-facing frames are mirrored copies in the same
  // beat order.
  for (const Image& F : Right) Frames.push_back(MirrorX(F));
  for (const Image& F : Up) Frames.push_back(F);
  for (const Image& F : Up) Frames.push_back(MirrorX(F));
  for (const Image& F : Behind) Frames.push_back(F);
  for (const Image& F : Front) Frames.push_back(F);
  Frames.push_back(Render([&](Layer& L) { DrawHit(L, Kind, Eye::Wide); }));
  for (int I = 0; I < 4; ++I) {  // head first, tumbling from side to side
    // A quarter turn points the head down and Tilt leans it by 0.2. Frames 0 and 1 share -0.2, 2
    // and 3 share 0.2, and the odd ones are mirrored, so the head leans right, left, left, right.
    const double Tilt = (I < 2 ? -0.2 : 0.2);
    Image F = Render([&](Layer& L) {
      DrawSide(L, {20, 18, M_PI / 2 + Tilt, 0.95}, Kind, Wing::Limp, Eye::Crossed);
    });
    Frames.push_back(I % 2 ? MirrorX(F) : F);
  }
  Frames.push_back(Render([&](Layer& L) { DrawHit(L, Kind, Eye::Crossed); }));
  return FramesToSheet(Picture, Frames, 6);
}

}  // namespace

void DrawLimpDuck(Layer& L, Pt Neck, bool HangsLeft, Plumage Kind) {
  // Turned head up at 0.7 size, the head sits 7 across and 7.7 up from the body's middle.
  const double Across = HangsLeft ? 7 : -7;
  // Body position is worked back from the neck. For a duck hanging right, the head at {11, -10}
  // turned by -90 degrees is {-10, -11}, times 0.7 {-7, -7.7}. Added to a body at Neck + {7, 7.7},
  // this puts the head exactly on Neck.
  DrawSide(L, {Neck.X - Across, Neck.Y + 7.7, HangsLeft ? M_PI / 2 : -M_PI / 2, 0.7, HangsLeft},
           Kind, Wing::Limp, Eye::Crossed);
}

// Throws unless Frame has the catalogue's frame size: the game cuts the sheet by that
// size alone.
void CheckFrameSize(const wv::TPictureFile& Picture, const Image& Frame) {
  if (Frame.Width != Picture.FrameWidth || Frame.Height != Picture.FrameHeight)
    throw std::runtime_error(std::string(Picture.FileName) + " is drawn " +
                             std::to_string(Frame.Width) + " x " + std::to_string(Frame.Height) +
                             ", not " + std::to_string(Picture.FrameWidth) + " x " +
                             std::to_string(Picture.FrameHeight));
}

Sheet FramesToSheet(const wv::TPictureFile& Picture, const std::vector<Image>& Frames,
                    int Columns) {
  // Every frame is checked before the sheet is put together, so a wrong size throws with the
  // picture's name and both sizes. Kind is not given and stays Bmp.
  for (const Image& F : Frames) CheckFrameSize(Picture, F);
  return {std::string(wv::media::NameInFolder(Picture.FileName)), MakeSheet(Frames, Columns),
          Picture.FrameWidth, Picture.FrameHeight, int(Frames.size())};
}

Sheet Single(const wv::TPictureFile& Picture, Image Pixels) {
  CheckFrameSize(Picture, Pixels);
  const std::string Name(wv::media::NameInFolder(Picture.FileName));
  // The test is for lower case and needs something before the dot: "a.jpg" gives a JPEG, while
  // "a.JPG" or a bare ".jpg" gives a bitmap.
  const bool Jpeg = Name.size() > 4 && Name.compare(Name.size() - 4, 4, ".jpg") == 0;
  const Format Kind = Jpeg ? Format::Jpeg : Format::Bmp;
  // Pixels was taken by value, so a caller can move its image in and it is handed on to the sheet
  // without a copy.
  return {Name, std::move(Pixels), Picture.FrameWidth, Picture.FrameHeight, 1, Kind};
}

// Each catalogue entry is paired with its plumage here, and the file name of the sheet comes from
// that entry.
std::vector<Sheet> MakeDucks() {
  return {DuckSheet(wv::media::BlueDuck, Plumage::Blue),
          DuckSheet(wv::media::BlackDuck, Plumage::Black),
          DuckSheet(wv::media::BrownDuck, Plumage::Brown)};
}

}  // namespace mediagen

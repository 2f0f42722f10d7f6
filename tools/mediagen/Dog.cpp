// The hunting dog: a silver-grey pointer with long dark ears and a green neckerchief.
// Drawn at half resolution on a 62 x 52 grid (the 124 x 104 frame halved).
#include <cmath>

#include "Art.h"

namespace mediagen {
namespace {

// The frame size comes from the catalogue, but the coordinates below are written for its 62 x 52
// half. Another frame size would need the poses redrawn.
constexpr int kFrameW = wv::media::Dog.FrameWidth, kFrameH = wv::media::Dog.FrameHeight;
constexpr int kHalfW = kFrameW / 2, kHalfH = kFrameH / 2;

namespace coat {
constexpr Rgb Light = pal::LightGrey;
constexpr Rgb Shade = pal::Grey;
constexpr Rgb Ear = pal::DarkGrey;
constexpr Rgb Muzzle = pal::White;
constexpr Rgb Scarf = pal::Green;
constexpr Rgb ScarfDot = pal::PaleGreen;
}  // namespace coat

// Both points are relative to the body's origin, so the legs move, turn and scale with
// SidePose::Body.
struct Leg {
  Pt Top;  // hip or shoulder
  Pt Paw;
  bool Far;  // the far-side legs are shaded and sit behind the body
};

void DrawLeg(Layer& L, const Place& At, const Leg& G) {
  const Rgb C = G.Far ? coat::Shade : coat::Light;
  Part(L, At, [&](Layer& P) {
    // The knee is the midpoint pushed 1 forward, which bends the leg slightly. For the near front
    // leg of Standing, {11, 4} to {12, 20}, it is {12.5, 12}.
    const Pt Knee{(G.Top.X + G.Paw.X) / 2 + 1, (G.Top.Y + G.Paw.Y) / 2};
    P.StrokePolyline({G.Top, Knee, {G.Paw.X, G.Paw.Y - 1}}, 3.6, C);
    P.FillEllipse(G.Paw.X + 1, G.Paw.Y, 2.6, 1.6, C);
  });
}

// The head in profile, origin at the base of the neck; Angle tips it down (sniffing) or up.
void DrawSideHead(Layer& L, const Place& At) {
  // The shapes are painted in order, each over the last: neck, skull, muzzle, mouth line, nose,
  // eye. The ear follows as a part of its own so that it covers the back of the head.
  Part(L, At, [&](Layer& P) {
    P.FillPolygon({{-3, 2}, {2, -10}, {8, -9}, {5, 4}}, coat::Light);
    P.FillEllipse(5, -11, 6, 5.5, coat::Light);
    P.FillEllipse(12, -8, 5, 3, coat::Muzzle);
    P.FillRect(8, -6, 8, 1, coat::Shade);
    P.FillEllipse(16.5, -9.5, 1.8, 1.5, pal::Ink);
    P.FillRect(6, -13, 2, 2, pal::Ink);
    P.Pixel(6, -13, pal::White);
    P.FillRect(4, -15, 4, 1, coat::Shade);  // brow
  });
  Part(L, At, [&](Layer& P) {  // the long ear hangs over the cheek
    P.FillPolygon({{1, -15}, {4, -14}, {4, -6}, {2, -1}, {-1, -2}, {-1, -10}}, coat::Ear);
  });
}

void DrawScarf(Layer& L, const Place& At) {
  Part(L, At, [&](Layer& P) {
    P.FillPolygon({{-3, -1}, {5, 1}, {2, 7}}, coat::Scarf);
    P.Pixel(1, 2, coat::ScarfDot);
    P.Pixel(3, 1, coat::ScarfDot);
  });
}

// The order of Legs matters: DrawSideDog paints 0 and 1 before the body and 2 and 3 after it. Y
// grows downwards, so a positive HeadAngle lowers the nose and a positive TailAngle swings the
// tail upright. Both are added to the body's own angle.
struct SidePose {
  Place Body{0, 0};  // the whole dog: origin at the middle of the back
  Leg Legs[4];       // far hind, far front, near hind, near front (local)
  double HeadAngle = 0;
  double TailAngle = 0;
};

void DrawSideDog(Layer& L, const SidePose& Pose) {
  const Place& B = Pose.Body;
  // Carries a point of the body to the grid: turn by the body's angle, scale, then shift. For
  // Crouching, at {27, 34} and -0.12, the head's {12, -2} lands near {38.7, 30.6}, and its angle
  // is -0.12 - 0.4 = -0.52. Without this the head and tail would come away from a tilted body.
  auto Local = [&](Pt Offset, double Turn) {
    const double C = std::cos(B.Angle), S = std::sin(B.Angle);
    return Place{B.X + (Offset.X * C - Offset.Y * S) * B.Scale,
                 B.Y + (Offset.X * S + Offset.Y * C) * B.Scale, B.Angle + Turn, B.Scale};
  };
  Part(L, Local({-13, -3}, Pose.TailAngle), [&](Layer& P) {
    P.StrokePolyline({{0, 0}, {-5, -6}, {-6, -12}}, 2.4, coat::Light);
  });
  // The far legs go under the body and the near ones over it, which hides or shows the hips
  // accordingly. The scarf comes last, over the joint of neck and chest.
  DrawLeg(L, B, Pose.Legs[0]);
  DrawLeg(L, B, Pose.Legs[1]);
  Part(L, B, [&](Layer& P) {
    P.FillEllipse(0, 2, 14, 7, coat::Light);
    P.FillEllipse(10, 1, 6, 7.5, coat::Light);
    P.FillEllipse(-2, 6, 10, 2.5, coat::Shade);  // belly shadow
    P.FillEllipse(-3, -1, 6, 4, pal::Grey);      // a darker saddle patch
  });
  DrawLeg(L, B, Pose.Legs[2]);
  DrawLeg(L, B, Pose.Legs[3]);
  DrawSideHead(L, Local({12, -2}, Pose.HeadAngle));
  DrawScarf(L, Local({11, -2}, 0));
}

// The base that the other side poses adjust. The paws are at 28 + 20 = 48, which serves as the
// ground line of the 52 rows.
SidePose Standing() {
  SidePose Pose;
  Pose.Body = {28, 28};
  Pose.Legs[0] = {{-8, 3}, {-7, 20}, true};
  Pose.Legs[1] = {{9, 4}, {11, 20}, true};
  Pose.Legs[2] = {{-10, 3}, {-10, 20}, false};
  Pose.Legs[3] = {{11, 4}, {12, 20}, false};
  return Pose;
}

// Step must be 0 to 3, as it indexes both tables. The far legs run two steps behind the near ones:
// in step 0 Near is 4 and Far is -4, so the near paws close up to -6 and 8 while the far ones
// spread to -11 and 15. Step 2 swaps the two, and in steps 1 and 3 the legs pass under the dog.
SidePose Walking(int Step) {
  SidePose Pose = Standing();
  static constexpr double kSwing[4] = {4, 0, -4, 0};
  static constexpr double kLift[4] = {0, 2, 0, 0};
  const double Near = kSwing[Step], Far = kSwing[(Step + 2) % 4];
  Pose.Legs[0].Paw.X += Far;
  Pose.Legs[1].Paw.X -= Far;
  Pose.Legs[2].Paw.X += Near;
  Pose.Legs[3].Paw.X -= Near;
  // Lifts the near front paw by 2 in both odd steps: kLift gives the 2 in step 1, the added term
  // gives it in step 3. In even steps the far front paw is chosen but the lift is 0.
  Pose.Legs[Step % 2 ? 3 : 1].Paw.Y -= kLift[Step] + (Step == 3 ? 2 : 0);
  if (Step % 2) Pose.Body.Y -= 1;
  Pose.TailAngle = Step % 2 ? 0.25 : -0.1;
  if (Step == 3) Pose.HeadAngle = 0.45;  // lowering the nose to sniff
  return Pose;
}

SidePose Sniffing() {
  SidePose Pose = Standing();
  Pose.Legs[3].Paw.X += 3;
  // About 60 degrees nose down, a further turn than the 0.45 that ends the walk.
  Pose.HeadAngle = 1.05;
  Pose.TailAngle = 0.35;
  return Pose;
}

SidePose Crouching() {
  SidePose Pose = Standing();
  Pose.Body = {27, 34, -0.12};
  // The body sank from 28 to 34, so the paws come up by the same 6 to stay on the ground line: 34
  // + 14 = 48, apart from the slight tilt.
  for (Leg& G : Pose.Legs) G.Paw.Y -= 6;
  Pose.Legs[0].Paw.X += 5;
  Pose.Legs[2].Paw.X += 5;
  Pose.HeadAngle = -0.4;
  Pose.TailAngle = -0.3;
  return Pose;
}

SidePose Leaping() {
  SidePose Pose = Standing();
  Pose.Body = {29, 27, -0.55, 0.95};
  // Only the paws are replaced, so the hips, the shoulders and the far flags of Standing still
  // hold. The hind legs trail behind the body and the front ones reach ahead of it.
  Pose.Legs[0].Paw = {-21, 10};
  Pose.Legs[2].Paw = {-23, 8};
  Pose.Legs[1].Paw = {22, 8};
  Pose.Legs[3].Paw = {24, 5};
  Pose.HeadAngle = -0.1;
  Pose.TailAngle = -0.6;
  return Pose;
}

// ---- facing the viewer ----

enum class Face { Proud, Laughing, LaughingWide };

void DrawFrontHead(Layer& L, const Place& At, Face Mood) {
  Part(L, At, [&](Layer& P) {
    P.FillEllipse(0, 0, 8, 7, coat::Light);
    P.FillRect(-3, -7, 6, 2, coat::Shade);
    P.FillEllipse(0, 5, 5, 4, coat::Muzzle);
    P.FillEllipse(0, 2.5, 2.2, 1.5, pal::Ink);
    if (Mood == Face::Proud) {
      P.FillRect(-4, -2, 2, 2, pal::Ink);
      P.FillRect(3, -2, 2, 2, pal::Ink);
      P.Pixel(-4, -2, pal::White);
      P.Pixel(3, -2, pal::White);
      P.StrokePolyline({{-3, 6}, {0, 7.5}, {3, 6}}, 1, pal::Ink);
    } else {
      // eyes squeezed shut and the mouth wide open, tongue out
      P.StrokePolyline({{-6, -1}, {-4, -3}, {-2, -1}}, 1, pal::Ink);
      P.StrokePolyline({{2, -1}, {4, -3}, {6, -1}}, 1, pal::Ink);
      // This is the mouth's vertical radius. Its centre moves down by half of it, so the wide
      // mouth spans 4.5 to 12.5 and the other one 5 to 11: mostly the lower jaw drops.
      const double Open = Mood == Face::LaughingWide ? 4 : 3;
      P.FillEllipse(0, 6.5 + Open / 2, 4.2, Open, pal::DarkRed);
      P.FillEllipse(0, 8 + Open * 0.6, 2.6, Open * 0.5, pal::Pink);
      P.FillRect(-3, 5.5, 2, 1, pal::White);
      P.FillRect(1, 5.5, 2, 1, pal::White);
    }
  });
  for (double Side : {-1.0, 1.0})
    Part(L, At, [&](Layer& P) {
      // A scale of -1 mirrors X about the part's own origin, so one set of points draws both ears.
      // The same trick serves the haunches, the arms and the diving legs.
      cairo_scale(P.Cr(), Side, 1);
      P.FillPolygon({{6, -6}, {9, -4}, {10, 4}, {8, 9}, {5, 7}, {5, -2}}, coat::Ear);
    });
}

void DrawFrontBody(Layer& L, const Place& At) {
  for (double Side : {-1.0, 1.0})  // haunches and hind paws
    Part(L, At, [&](Layer& P) {
      cairo_scale(P.Cr(), Side, 1);
      // The haunches are drawn ahead of the torso, which then covers their inner halves.
      P.FillEllipse(7, 12, 5, 7, coat::Shade);
      P.FillEllipse(9, 19, 4, 2, coat::Light);
    });
  Part(L, At, [&](Layer& P) {
    P.FillEllipse(0, 6, 9, 14, coat::Light);
    P.FillEllipse(0, 8, 5, 9, pal::White);
  });
}

// An arm from the shoulder to a paw; Raised lifts the paw above the head.
void DrawArm(Layer& L, const Place& At, double Side, bool Raised) {
  Part(L, At, [&](Layer& P) {
    cairo_scale(P.Cr(), Side, 1);
    // The raised paw must match the neck points in DrawFrontDog, which lie 14 to the side and 23
    // above the torso.
    const Pt Paw = Raised ? Pt{14, -22} : Pt{4, 4};
    P.StrokePolyline({{7, -5}, {Raised ? 14.0 : 8.0, Raised ? -10.0 : 2.0}, Paw}, 3.6, coat::Light);
    P.FillEllipse(Paw.X, Paw.Y, 2.5, 2.2, coat::Light);
  });
}

// Ducks is 0, 1 or 2, and Shake is the sideways sway in half pixels. The head sways 1.5 times as
// far as the torso: between Shake -1 and 1 it moves from 29.5 to 32.5.
void DrawFrontDog(Layer& L, int Ducks, Face Mood, double Shake) {
  const Place Torso{31 + Shake, 31, Shake * 0.04};
  const Place Head{31 + Shake * 1.5, 15, Shake * 0.06};
  // The ducks are painted first so that the paws, centred 1 below the neck point, close over the
  // necks. The first duck goes with the arm on side -1, the second with the arm on side 1.
  if (Ducks >= 1) DrawLimpDuck(L, {Torso.X - 14, Torso.Y - 23}, true, Plumage::Brown);
  if (Ducks >= 2) DrawLimpDuck(L, {Torso.X + 14, Torso.Y - 23}, false, Plumage::Blue);
  DrawFrontBody(L, Torso);
  DrawScarf(L, {Torso.X - 1, Torso.Y - 8});
  DrawArm(L, Torso, -1, Ducks >= 1);
  DrawArm(L, Torso, 1, Ducks >= 2);
  DrawFrontHead(L, Head, Mood);
  if (Mood != Face::Proud)  // little shake marks beside the head
    Part(L, {Head.X, Head.Y}, [&](Layer& P) {
      const double S = Shake > 0 ? 1 : -1;
      P.StrokeLine({-14 + S, -6}, {-12 + S, -4}, 1, pal::White);
      P.StrokeLine({-15 + S, 0}, {-12 + S, 0}, 1, pal::White);
      P.StrokeLine({14 + S, -6}, {12 + S, -4}, 1, pal::White);
      P.StrokeLine({15 + S, 0}, {12 + S, 0}, 1, pal::White);
    });
}

// Diving into the grass, seen from behind: the rump, both hind legs kicked up with the
// soles showing, and the tail straight up between them.
void DrawDiving(Layer& L) {
  const Place At{31, 28};
  // Tail and legs come before the rump, which hides where they join.
  Part(L, At, [&](Layer& P) { P.StrokePolyline({{0, -4}, {-1, -12}, {1, -19}}, 3, coat::Light); });
  for (double Side : {-1.0, 1.0})
    Part(L, At, [&](Layer& P) {
      cairo_scale(P.Cr(), Side, 1);
      P.StrokePolyline({{5, 0}, {9, -10}, {8, -17}}, 4, coat::Light);
      P.FillEllipse(8, -19, 2.8, 2.2, coat::Light);
      P.FillRect(7, -20, 3, 2, pal::Pink);
    });
  Part(L, At, [&](Layer& P) {
    // The body runs down to 28 + 24 = 52, the lower edge of the grid, so it is cut off there and
    // no front end shows.
    P.FillPolygon({{-9, 1}, {9, 1}, {5, 24}, {-5, 24}}, coat::Light);
    P.FillEllipse(0, 1, 10, 7, coat::Light);
    P.FillPolygon({{-7, 6}, {7, 6}, {4, 24}, {-4, 24}}, coat::Shade);
  });
}

// Hands Draw an empty half-size layer and enlarges the result to the catalogue's frame size. Draw
// is called at once, so lambdas may capture loop variables by reference.
template <class DrawFn>
Image Render(DrawFn Draw) {
  Layer Half(kHalfW, kHalfH);
  Draw(Half);
  return FromHalf(Half, kFrameW, kFrameH);
}

}  // namespace

// The order of the pushes sets the frame numbers: 0 to 3 walk, 4 sniffs, 5 holds one duck, 6
// crouches, 7 leaps, 8 dives, 9 and 10 laugh, 11 holds two ducks. In 4 columns that makes 3 rows.
std::vector<Sheet> MakeDog() {
  std::vector<Image> Frames;
  Frames.reserve(12);
  for (int Step = 0; Step < 4; ++Step)
    Frames.push_back(Render([&](Layer& L) { DrawSideDog(L, Walking(Step)); }));
  Frames.push_back(Render([&](Layer& L) { DrawSideDog(L, Sniffing()); }));
  Frames.push_back(Render([&](Layer& L) { DrawFrontDog(L, 1, Face::Proud, 0); }));
  Frames.push_back(Render([&](Layer& L) { DrawSideDog(L, Crouching()); }));
  Frames.push_back(Render([&](Layer& L) { DrawSideDog(L, Leaping()); }));
  Frames.push_back(Render([&](Layer& L) { DrawDiving(L); }));
  Frames.push_back(Render([&](Layer& L) { DrawFrontDog(L, 0, Face::Laughing, -1); }));
  Frames.push_back(Render([&](Layer& L) { DrawFrontDog(L, 0, Face::LaughingWide, 1); }));
  Frames.push_back(Render([&](Layer& L) { DrawFrontDog(L, 2, Face::Proud, 0); }));
  return {FramesToSheet(wv::media::Dog, Frames, 4)};
}

}  // namespace mediagen

// The marsh: earth, tall grass, tree and bush, the playfield's sky over a lake and the
// menu's night.
#include <algorithm>
#include <cmath>

#include "Art.h"

namespace mediagen {
namespace {

// Ordered dithering between two colours, for the shading of sprites, which the game draws
// at their own size: gradients stay inside the palette.
bool Dither(int X, int Y, double Amount) {
  static constexpr int kBayer[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return Amount * 16 > kBayer[Y & 3][X & 3] + 0.5;
}

// ---- earth ----

Image MakeGround() {
  constexpr int W = 30, H = 53;  // 60 x 105 halved, rounded up
  Layer L(W, H);
  L.FillRect(0, 0, W, H, pal::Earth);
  Rng R(7);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      const double Depth = double(Y) / H;
      if (Dither(X, Y, Depth * 0.9)) L.Pixel(X, Y, pal::DarkEarth);
    }
  for (int I = 0; I < 9; ++I) {  // pebbles, wrapped so the tile joins its neighbour seamlessly
    const int X = R.Below(W), Y = 8 + R.Below(H - 12);
    const double Rx = 1.5 + R.Below(2), Ry = 1 + R.Below(2) * 0.5;
    for (int Shift : {-W, 0, W}) {
      Part(
          L, {double(X + Shift), double(Y)},
          [&](Layer& P) {
            P.FillEllipse(0, 0, Rx, Ry, pal::LightEarth);
            P.Pixel(-1, -1, pal::Sand);
          },
          pal::DarkEarth);
    }
  }
  for (int X = 0; X < W; ++X) {  // a grassy lip along the top edge
    const int Tuft = (X * 7 + 3) % 5 < 2 ? 1 : 0;
    L.FillRect(X, 0, 1, 3 + Tuft, pal::DarkGreen);
    L.FillRect(X, 0, 1, 1 + Tuft, pal::Green);
  }
  return FromHalf(L, wv::media::Ground.FrameWidth, wv::media::Ground.FrameHeight);
}

// ---- tall grass ----

void DrawBlade(Layer& L, double X, double Base, double Height, double Lean, Rgb C) {
  L.FillPolygon({{X - 1.5, Base}, {X + 1.5, Base}, {X + Lean + 0.4, Base - Height}}, C);
}

Image MakeGrass() {
  constexpr int W = 58, H = 35;  // 116 x 70 halved; one column is dropped to make 115
  Layer L(W, H);
  Rng R(11);
  struct Blade {
    double X, Height, Lean;
    Rgb C;
  };
  std::vector<Blade> Blades;
  const Rgb Shades[] = {pal::DarkGreen, pal::Green, pal::LightGreen, pal::Green, pal::PaleGreen};
  for (int I = 0; I < 64; ++I) {
    const Rgb C = Shades[R.Below(5)];
    const double Tall = C.G < pal::Green.G ? 20 + R.Unit() * 14 : 9 + R.Unit() * 18;
    Blades.push_back({R.Unit() * W, Tall, (R.Unit() - 0.5) * 10, C});
  }
  // Back blades first (darker, shorter), then the bright ones in front.
  std::stable_sort(Blades.begin(), Blades.end(),
                   [](const Blade& A, const Blade& B) { return A.C.G < B.C.G; });
  for (const Blade& B : Blades)
    for (int Shift : {-W, 0, W}) DrawBlade(L, B.X + Shift, H, B.Height, B.Lean, B.C);
  L.FillRect(0, H - 9, W, 9, pal::DarkGreen);
  for (int X = 0; X < W; ++X)
    for (int Y = H - 9; Y < H; ++Y)
      if (Dither(X, Y, (Y - (H - 9)) / 9.0)) L.Pixel(X, Y, pal::DeepGreen);
  for (int I = 0; I < 2; ++I) {  // a couple of cattails poking out of the grass
    const double X = 12 + I * 27 + R.Unit() * 4;
    const double Top = 1 + I * 4;
    Part(L, {0, 0}, [&](Layer& P) {
      P.StrokeLine({X, Top}, {X, Top + 14}, 1, pal::DarkGreen);
      P.FillEllipse(X, Top + 5, 1.4, 3, pal::Earth);
    });
  }
  // Rim the ragged top only, with a dark green, not ink, so the strip stays soft.
  Layer Rimmed(W, H);
  Rimmed.Paste(L.Snapshot(), 0, 0);
  Rimmed.Outline(pal::DeepGreen, false);
  Image Tile = Crop(Upscale(Rimmed.Snapshot(), 2), 0, 0, 116, 69);
  return DropColumn(Tile, 57);
}

// ---- tree and bush ----

void Leaves(Layer& L, double X, double Y, double R, Rgb Base, Rgb Light) {
  Part(L, {X, Y}, [&](Layer& P) {
    P.FillEllipse(0, 0, R, R * 0.85, Base);
    P.FillEllipse(-R * 0.25, -R * 0.3, R * 0.55, R * 0.4, Light);
    P.FillEllipse(-R * 0.35, -R * 0.4, R * 0.25, R * 0.18, pal::PaleGreen);
  });
}

Image MakeTree() {
  constexpr int W = 73, H = 130;
  Layer L(W, H);
  Part(L, {0, 0}, [&](Layer& P) {
    P.FillPolygon({{30, 130}, {44, 130}, {41, 100}, {42, 60}, {36, 45}, {33, 60}, {32, 100}},
                  pal::Earth);
    P.StrokePolyline({{38, 75}, {52, 58}, {60, 50}}, 3.5, pal::Earth);
    P.StrokePolyline({{36, 85}, {22, 66}, {14, 60}}, 3.5, pal::Earth);
    P.StrokePolyline({{39, 98}, {35, 110}}, 1, pal::DarkEarth);
    P.StrokePolyline({{36, 70}, {37, 90}}, 1, pal::DarkEarth);
    P.FillRect(41, 104, 1, 24, pal::LightEarth);
    P.FillPolygon({{26, 130}, {48, 130}, {44, 124}, {30, 124}}, pal::Earth);  // roots
  });
  struct Clump {
    double X, Y, R;
  };
  const Clump Back[] = {{22, 42, 16}, {52, 40, 16}, {37, 24, 18}, {14, 58, 11}, {60, 56, 11}};
  const Clump Front[] = {{28, 32, 13}, {48, 30, 13}, {37, 50, 14},
                         {24, 54, 10}, {52, 55, 10}, {37, 14, 11}};
  for (const Clump& C : Back) Leaves(L, C.X, C.Y, C.R, pal::DarkGreen, pal::Green);
  for (const Clump& C : Front) Leaves(L, C.X, C.Y, C.R, pal::Green, pal::LightGreen);
  return FromHalf(L, wv::media::Tree.FrameWidth, wv::media::Tree.FrameHeight);
}

Image MakeBush() {
  constexpr int W = 45, H = 42;
  Layer L(W, H);
  Leaves(L, 12, 28, 11, pal::DarkGreen, pal::Green);
  Leaves(L, 33, 28, 11, pal::DarkGreen, pal::Green);
  Leaves(L, 22, 18, 12, pal::Green, pal::LightGreen);
  Leaves(L, 14, 33, 8, pal::Green, pal::LightGreen);
  Leaves(L, 31, 33, 9, pal::Green, pal::LightGreen);
  Part(L, {0, 0}, [&](Layer& P) {  // a few red berries
    for (Pt B : {Pt{10, 24}, Pt{27, 14}, Pt{35, 31}, Pt{20, 34}})
      P.FillRect(B.X, B.Y, 2, 2, pal::Red);
  });
  L.FillRect(5, 39, 35, 2, pal::DarkGreen);
  return FromHalf(L, wv::media::Bush.FrameWidth, wv::media::Bush.FrameHeight);
}

// ---- backdrops ----
//
// Both are drawn for 16:9 at 1920 x 1080 (in half pixels, then doubled) and the game
// stretches them, nearest pixel, over screens of any shape. So nothing in them depends on
// staying round or on a pixel pattern: colour changes in flat horizontal bands, no
// dithering, no discs, no detail narrower than one half pixel (two screen pixels), and
// nothing but flat water below the shore line, where the grass sprites stand on every
// screen from 720 rows up.

// Half of the catalogue's 1920 x 1080.
constexpr int kBackdropWidth = wv::media::BlueBackground.FrameWidth / 2,
              kBackdropHeight = wv::media::BlueBackground.FrameHeight / 2;
constexpr int kShoreLine = 392;  // the lake's top edge; the grass's top is lower on any screen

Rgb Mix(Rgb A, Rgb B, double T) {
  auto Channel = [T](uint8_t From, uint8_t To) {
    return uint8_t(std::lround(From + (To - From) * T));
  };
  return {Channel(A.R, B.R), Channel(A.G, B.G), Channel(A.B, B.B)};
}

// Fills rows [Y0, Y1) with Count flat bands going from the first colour to the last
// through the ones between.
void Bands(Layer& L, int Y0, int Y1, const std::vector<Rgb>& Colours, int Count) {
  for (int I = 0; I < Count; ++I) {
    const double T = Count == 1 ? 0 : double(I) / (Count - 1) * double(Colours.size() - 1);
    const size_t From = std::min(size_t(T), Colours.size() - 2);
    const int Top = Y0 + (Y1 - Y0) * I / Count, Bottom = Y0 + (Y1 - Y0) * (I + 1) / Count;
    L.FillRect(0, Top, L.Width(), Bottom - Top,
               Mix(Colours[From], Colours[From + 1], T - double(From)));
  }
}

// A heap of puffs on a flat bottom: white on top, shaded below, rimmed with the sky's
// palest blue. Clouds have no shape to keep, so a stretch leaves them clouds.
void Cloud(Layer& L, double X, double Y, double S) {
  Part(
      L, {X, Y, 0, S},
      [&](Layer& P) {
        P.FillEllipse(0, 0, 16, 6, pal::CloudShade);
        P.FillEllipse(-8, -3, 9, 6, pal::White);
        P.FillEllipse(4, -6, 10, 8, pal::White);
        P.FillEllipse(13, -1, 7, 5, pal::White);
        P.FillRect(-15, 1, 31, 4, pal::CloudShade);
      },
      pal::Sky4);
}

// The far shore: a hazy line of tree tops with its foot on the lake.
void FarShore(Layer& L, Rng& R) {
  Layer Trees(L.Width(), L.Height());
  for (int X = -20; X < L.Width() + 20; X += 9 + R.Below(10)) {
    const double Rad = 8 + R.Unit() * 14;
    Trees.FillEllipse(X, kShoreLine - 14 - R.Unit() * 10, Rad, Rad * 0.75, pal::Haze);
  }
  Trees.FillRect(0, kShoreLine - 16, L.Width(), 16, pal::Haze);
  Trees.Outline(Mix(pal::Haze, pal::Sky3, 0.5), false);
  L.Paste(Trees.Snapshot(), 0, 0);
  L.FillRect(0, kShoreLine - 5, L.Width(), 5, pal::FarReed);  // the shore's shadow
}

// Still water: bands darkening towards the viewer and a few long glints of the sky.
void Lake(Layer& L, Rng& R) {
  Bands(L, kShoreLine, L.Height(), {pal::Sky3, pal::Sky1, pal::Sky0}, 5);
  for (int I = 0; I < 14; ++I) {
    const int Y = kShoreLine + 6 + R.Below(L.Height() - kShoreLine - 12);
    const int W = 16 + R.Below(60);
    L.FillRect(R.Below(L.Width() - W), Y, W, 1, Y < kShoreLine + 50 ? pal::White : pal::Sky3);
  }
}

Image MakeBlueSky() {
  Layer L(kBackdropWidth, kBackdropHeight);
  Bands(L, 0, kShoreLine, {pal::Sky0, pal::Sky1, pal::Sky2, pal::Sky3, pal::Sky4}, 12);
  struct Puff {
    double X, Y, S;
  };
  for (const Puff& C :
       {Puff{140, 70, 3.2}, Puff{430, 140, 2.0}, Puff{700, 55, 2.6}, Puff{860, 200, 2.8},
        Puff{250, 240, 1.6}, Puff{560, 280, 1.3}, Puff{40, 190, 1.4}, Puff{960, 95, 1.8}})
    Cloud(L, C.X, C.Y, C.S);
  Rng R(3);
  FarShore(L, R);
  Lake(L, R);
  return Upscale(L.Snapshot(), 2);
}

// Reeds and cattails against the night, drawn in the darkest ink so they read as one
// silhouette along the bottom of the menu.
void NightReeds(Layer& L, Rng& R) {
  const int H = L.Height();
  for (int X = 0; X < L.Width(); X += 2 + R.Below(3)) {
    const double Height = 14 + R.Unit() * 40;
    const double Lean = (R.Unit() - 0.5) * 8;
    L.StrokeLine({double(X), double(H)}, {X + Lean, H - Height}, 1, pal::Night);
    if (R.Below(7) == 0) L.FillRect(X + Lean - 1, H - Height + 1, 2, 6, pal::Night);
  }
  L.FillRect(0, H - 10, L.Width(), 10, pal::Night);
}

Image MakeDarkBackdrop() {
  Layer L(kBackdropWidth, kBackdropHeight);
  const Rgb Dusk = Mix(pal::Charcoal, pal::Purple, 0.25);
  Bands(L, 0, kBackdropHeight, {pal::Night, pal::Night, Mix(pal::Night, pal::Charcoal, 0.6), Dusk},
        16);
  Rng R(5);
  for (int I = 0; I < 260; ++I) {  // stars: single half pixels, a few bright crosses
    const int X = R.Below(kBackdropWidth), Y = R.Below(kBackdropHeight * 3 / 4);
    const int Kind = R.Below(12);
    const Rgb C = Kind < 6 ? pal::DarkGrey : Kind < 10 ? pal::Grey : pal::LightGrey;
    L.Pixel(X, Y, C);
    if (Kind == 11) {
      for (Pt D : {Pt{-1, 0}, Pt{1, 0}, Pt{0, -1}, Pt{0, 1}})
        L.Pixel(X + int(D.X), Y + int(D.Y), pal::Grey);
      L.Pixel(X, Y, pal::PaleYellow);
    }
  }
  NightReeds(L, R);
  return Upscale(L.Snapshot(), 2);
}

}  // namespace

std::vector<Sheet> MakeScenery() {
  return {Single(wv::media::Ground, MakeGround()),
          Single(wv::media::Grass, MakeGrass()),
          Single(wv::media::Tree, MakeTree()),
          Single(wv::media::Bush, MakeBush()),
          Single(wv::media::BlueBackground, MakeBlueSky()),
          Single(wv::media::BlackBackground, MakeDarkBackdrop())};
}

}  // namespace mediagen

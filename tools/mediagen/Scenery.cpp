// The sunny marsh: sky, tree, bush, tall grass and earth, plus the menu's dark backdrop.
#include <algorithm>
#include <cmath>

#include "Art.h"

namespace mediagen {
namespace {

Sheet Single(std::string Name, Image Pixels, Format Kind = Format::Bmp) {
  const int W = Pixels.Width, H = Pixels.Height;
  return {std::move(Name), std::move(Pixels), W, H, 1, Kind};
}

// Ordered dithering between two colours, so gradients stay inside the palette.
bool Dither(int X, int Y, double Amount) {
  static constexpr int kBayer[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return Amount * 16 > kBayer[Y & 3][X & 3] + 0.5;
}

// Fills rows [Y0, Y1) with bands through Colours, dithered where bands meet.
void Gradient(Layer& L, int Y0, int Y1, const std::vector<Rgb>& Colours) {
  const double Span = double(Y1 - Y0) / double(Colours.size() - 1);
  for (int Y = Y0; Y < Y1; ++Y) {
    const double T = (Y - Y0) / Span;
    const size_t Band = std::min(size_t(T), Colours.size() - 2);
    const double Within = T - double(Band);
    // Dither only across the middle of each step, keeping flat bands in between.
    const double Mix = std::clamp((Within - 0.35) / 0.3, 0.0, 1.0);
    for (int X = 0; X < L.Width(); ++X)
      L.Pixel(X, Y, Dither(X, Y, Mix) ? Colours[Band + 1] : Colours[Band]);
  }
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
  return FromHalf(L, 60, 105);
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
  return FromHalf(L, 146, 260);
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
  return FromHalf(L, 90, 84);
}

// ---- skies ----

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

Image MakeBlueSky() {
  constexpr int W = 512, H = 384;
  Layer L(W, H);
  Gradient(L, 0, H, {pal::Sky0, pal::Sky1, pal::Sky2, pal::Sky3, pal::Sky4});
  Part(
      L, {430, 60},
      [&](Layer& P) {  // the sun with a pale halo
        P.FillEllipse(0, 0, 30, 30, pal::Sky4);
        P.FillEllipse(0, 0, 22, 22, pal::PaleYellow);
        P.FillEllipse(0, 0, 17, 17, pal::Yellow);
        P.FillEllipse(-5, -5, 6, 6, pal::PaleYellow);
      },
      pal::Sky3);
  Cloud(L, 90, 70, 1.6);
  Cloud(L, 250, 130, 1.1);
  Cloud(L, 360, 45, 0.9);
  Cloud(L, 150, 190, 0.8);
  Cloud(L, 460, 170, 1.2);
  // Distant tree line and reeds along the bottom.
  Rng R(3);
  for (int X = -10; X < W + 10; X += 14) {
    const double Rad = 10 + R.Unit() * 12;
    L.FillEllipse(X, H - 40, Rad, Rad * 0.8, pal::Haze);
  }
  L.FillRect(0, H - 40, W, 40, pal::Haze);
  for (int X = 0; X < W; X += 2) {
    const double Height = 16 + R.Unit() * 22;
    const double Lean = (R.Unit() - 0.5) * 5;
    L.StrokeLine({double(X), double(H)}, {X + Lean, H - Height}, 1, pal::FarReed);
    if (R.Below(9) == 0) L.FillEllipse(X + Lean, H - Height + 3, 1.2, 2.5, pal::DarkGreen);
  }
  L.FillRect(0, H - 8, W, 8, pal::FarReed);
  return Upscale(L.Snapshot(), 2);
}

Image MakeDarkBackdrop() {
  constexpr int W = 512, H = 384;
  Layer L(W, H);
  Gradient(L, 0, H, {pal::Night, pal::Night, pal::Charcoal});
  Rng R(5);
  for (int I = 0; I < 90; ++I)  // faint stars
    L.Pixel(R.Below(W), R.Below(H * 2 / 3), I % 7 ? pal::DarkGrey : pal::Grey);
  for (int X = 0; X < W; X += 3) {  // the marsh's silhouette at night
    const double Height = 10 + R.Unit() * 26;
    L.StrokeLine({double(X), double(H)}, {X + (R.Unit() - 0.5) * 4, H - Height}, 1, pal::Night);
  }
  L.FillRect(0, H - 6, W, 6, pal::Night);
  return Upscale(L.Snapshot(), 2);
}

}  // namespace

std::vector<Sheet> MakeScenery() {
  return {Single("Ground.bmp", MakeGround()),
          Single("Grass.bmp", MakeGrass()),
          Single("Arbre.bmp", MakeTree()),
          Single("Buisson.bmp", MakeBush()),
          Single("BlueBackGround.jpg", MakeBlueSky(), Format::Jpeg),
          Single("BlackBackGround.jpg", MakeDarkBackdrop(), Format::Jpeg)};
}

}  // namespace mediagen

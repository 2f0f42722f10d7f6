// Signs, status bar, menu banner, cursor, the shot's flash and the title letters.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Art.h"
#include "Font.h"
#include "platform/canvas/Font.h"

namespace mediagen {
namespace {

// A rounded panel with an ink rim and a lighter inner bevel line along its top.
void Panel(Layer& L, double X, double Y, double W, double H, double R, Rgb Fill, Rgb Bevel) {
  cairo_t* Cr = L.Cr();
  auto Rounded = [&](double Inset, Rgb C) {
    const double X0 = X + Inset, Y0 = Y + Inset, X1 = X + W - Inset, Y1 = Y + H - Inset;
    const double Rad = std::max(0.0, R - Inset);
    cairo_set_source_rgb(Cr, C.R / 255.0, C.G / 255.0, C.B / 255.0);
    cairo_new_path(Cr);
    cairo_arc(Cr, X1 - Rad, Y0 + Rad, Rad, -M_PI / 2, 0);
    cairo_arc(Cr, X1 - Rad, Y1 - Rad, Rad, 0, M_PI / 2);
    cairo_arc(Cr, X0 + Rad, Y1 - Rad, Rad, M_PI / 2, M_PI);
    cairo_arc(Cr, X0 + Rad, Y0 + Rad, Rad, M_PI, 3 * M_PI / 2);
    cairo_close_path(Cr);
    cairo_fill(Cr);
  };
  Rounded(0, pal::Ink);
  Rounded(1, Bevel);
  L.FillRect(X + R, Y + H - 2, W - 2 * R, 1, pal::Ink);  // shadow side
  cairo_save(Cr);
  cairo_rectangle(Cr, X, Y + 2, W, H - 4);
  cairo_clip(Cr);
  Rounded(2, Fill);
  cairo_restore(Cr);
}

// ---- signs ----

// Tall letters read best at a glance; a second line, if any, says what to do next.
Image MakeSign(std::string_view Text, Rgb Fill, Rgb Bevel, Rgb Letters,
               std::string_view Hint = {}) {
  constexpr int W = 64, H = 32;
  Layer L(W, H);
  Panel(L, 0, 0, W, H, 5, Fill, Bevel);
  const int Sy = Hint.empty() ? 2 : 1;
  const int Sx = Hint.empty() && TextWidth(Text, 2) <= W - 8 ? 2 : 1;
  const int Gap = 3;
  const int Block = kGlyphHeight * Sy + (Hint.empty() ? 0 : Gap + kGlyphHeight);
  const int Y = (H - Block) / 2;
  auto Line = [&](std::string_view Words, int Top, Rgb C) {
    Layer Shadow(W, H);
    DrawText(Shadow, W / 2 - TextWidth(Words, Sx) / 2 + 1, Top + 1, Words, pal::Ink, Sx, Sy);
    L.Paste(Shadow.Snapshot(), 0, 0);
    DrawText(L, W / 2 - TextWidth(Words, Sx) / 2, Top, Words, C, Sx, Sy);
  };
  Line(Text, Y, Letters);
  if (!Hint.empty()) Line(Hint, Y + kGlyphHeight * Sy + Gap, pal::White);
  return FromHalf(L, wv::media::Sign.FrameWidth, wv::media::Sign.FrameHeight);
}

Sheet MakeSigns() {
  return FramesToSheet(wv::media::Sign,
                       {MakeSign("FLY AWAY", pal::Charcoal, pal::Grey, pal::White),
                        MakeSign("ROUND", pal::DeepBlue, pal::Blue, pal::White),
                        MakeSign("GAME OVER", pal::DarkRed, pal::Red, pal::PaleYellow, "ESC: MENU"),
                        MakeSign("PERFECT!", pal::DarkGreen, pal::Green, pal::Yellow)},
                       2);
}

// ---- the shot: a white-hot flash that turns to a puff and drifts apart ----

Image MakeExplosionFrame(int I) {
  constexpr int S = 32;
  Layer L(S, S);
  const double C = S / 2.0;
  if (I < 5) {
    const double R = 3 + I * 2.6;
    Part(L, {C, C, I * 0.35}, [&](Layer& P) {
      std::vector<Pt> Star;
      for (int K = 0; K < 16; ++K) {
        const double A = K * M_PI / 8, Rad = K % 2 ? R * 0.45 : R;
        Star.push_back({Rad * std::cos(A), Rad * std::sin(A)});
      }
      P.FillPolygon(Star, pal::Orange);
      P.FillEllipse(0, 0, R * 0.55, R * 0.55, pal::Yellow);
      P.FillEllipse(0, 0, R * 0.3, R * 0.3, pal::White);
    });
    return FromHalf(L, 64, 64);
  }
  // Puffs grow, grey out, then lose more and more pixels until nothing is left.
  const double T = (I - 5) / 9.0;
  Rng R(100 + I);
  Layer Puff(S, S);
  const Rgb Body = T < 0.3 ? pal::LightGrey : pal::Grey;
  const Rgb Top = T < 0.3 ? pal::White : pal::LightGrey;
  for (int K = 0; K < 6; ++K) {
    const double A = K * M_PI / 3 + 0.4;
    const double D = 4 + T * 7;
    const double Rad = 5 + T * 2 - K % 2;
    Puff.FillEllipse(C + D * std::cos(A), C + D * std::sin(A), Rad, Rad, Body);
    Puff.FillEllipse(C + D * std::cos(A) - 1, C + D * std::sin(A) - 1, Rad * 0.6, Rad * 0.6, Top);
  }
  if (T < 0.25) Puff.FillEllipse(C, C, 4 * (1 - T * 3), 4 * (1 - T * 3), pal::Yellow);
  Puff.Outline(T < 0.5 ? pal::DarkGrey : pal::Grey);
  Image Pixels = Puff.Snapshot();
  const double Keep = 1.0 - T * T * 0.9;  // a few wisps linger in the last frame
  for (uint32_t& Px : Pixels.Px)
    if (R.Unit() > Keep) Px = 0;
  return Crop(Upscale(Pixels, 2), 0, 0, 64, 64);
}

Sheet MakeExplosion() {
  constexpr int Count = 15;
  std::vector<Image> Frames;
  Frames.reserve(Count);
  for (int I = 0; I < Count; ++I) Frames.push_back(MakeExplosionFrame(I));
  return FramesToSheet(wv::media::Explosion, Frames, 5);
}

// ---- cursor: drawn at full size, thin lines need every pixel ----

Image MakeCursor() {
  Layer L(16, 16);
  Layer Cross(16, 16);
  Cross.FillRect(7, 1, 2, 5, pal::Yellow);
  Cross.FillRect(7, 10, 2, 5, pal::Yellow);
  Cross.FillRect(1, 7, 5, 2, pal::Yellow);
  Cross.FillRect(10, 7, 5, 2, pal::Yellow);
  Cross.FillRect(7, 7, 2, 2, pal::Red);
  Cross.Outline(pal::Ink, false);
  L.Paste(Cross.Snapshot(), 0, 0);
  return L.Snapshot();
}

// ---- menu banner ----

Image MakeMenu() {
  constexpr int W = 118, H = 41;
  Layer L(W, H);
  Panel(L, 0, 0, W, H, 6, pal::Earth, pal::LightEarth);
  for (int Y : {13, 27}) L.FillRect(4, Y, W - 8, 1, pal::DarkEarth);  // planks
  for (Pt Nail : {Pt{4, 4}, Pt{W - 6.0, 4}, Pt{4, H - 7.0}, Pt{W - 6.0, H - 7.0}})
    L.FillRect(Nail.X, Nail.Y, 2, 2, pal::Sand);
  DrawOutlinedText(L, W / 2, 8, "LEFT CLICK: 1 DUCK", pal::PaleYellow, pal::Ink);
  DrawOutlinedText(L, W / 2, 23, "RIGHT CLICK: 2 DUCKS", pal::PaleYellow, pal::Ink);
  return FromHalf(L, wv::media::Menu.FrameWidth, wv::media::Menu.FrameHeight);
}

// ---- status bar, drawn at full size around the boxes the game fills ----
//
// The game places these sprites at fixed offsets from the bar's top-left corner: the
// shots box, the shot icons in it, one gauge slot per kill required and one kill marker
// per kill, and the score text, a box as large as its template text in the canvas's
// font. Each box gets a frame whose ink line touches it on all four sides.

struct Box {
  int X, Y, W, H;
};

constexpr int kBarWidth = wv::media::Bar.FrameWidth, kBarHeight = wv::media::Bar.FrameHeight;
constexpr Box kShotBox{21, 46, wv::media::ShotBox.FrameWidth, wv::media::ShotBox.FrameHeight};
// The first shot icon, inside the shots box.
constexpr Box kShell{6, 5, wv::media::Shell.FrameWidth, wv::media::Shell.FrameHeight};
constexpr int kShellPitch = 10;
constexpr int kShotsPerWave = 3;
// Gauge slot 0.
constexpr Box kSlot{180, 50, wv::media::GaugeSlot.FrameWidth, wv::media::GaugeSlot.FrameHeight};
// The first kill's marker, one pixel right of slot 0.
constexpr Box kMarker{181, 50, wv::media::KillMarker.FrameWidth, wv::media::KillMarker.FrameHeight};
constexpr int kKillsPerRound = 10;
// Slots and markers together: every kill a round can ask for and every kill it can hold.
constexpr Box kGauge{kSlot.X, kSlot.Y, kMarker.X + kKillsPerRound* kMarker.W - kSlot.X, kMarker.H};
constexpr const char* kScoreTemplate = "SCORE : XXXXXXXXXXXX";
constexpr int kScoreRightMargin = 5, kScoreTop = 47;

// The score text's box, measured with the font the game writes it in.
Box ScoreBox() {
  const platform::font::TTextSize Size = platform::font::Measure(kScoreTemplate);
  return {kBarWidth - kScoreRightMargin - Size.Width, kScoreTop, Size.Width, Size.Height};
}

void Label(Layer& L, int X, int Y, std::string_view Text) {
  Layer Letters(L.Width(), L.Height());
  DrawText(Letters, X, Y, Text, pal::PaleYellow, 2, 2);
  Letters.Outline(pal::Ink);
  L.Paste(Letters.Snapshot(), 0, 0);
}

// A sunken frame around B: an ink line on the box's edge, a shadow above and left of
// it and a highlight below and right; the inside filled with Fill.
void Frame(Layer& L, const Box& B, Rgb Fill) {
  L.FillRect(B.X - 2, B.Y - 2, B.W + 4, B.H + 4, pal::Sand);
  L.FillRect(B.X - 2, B.Y - 2, B.W + 3, B.H + 3, pal::DarkEarth);
  L.FillRect(B.X - 1, B.Y - 1, B.W + 2, B.H + 2, pal::Ink);
  L.FillRect(B.X, B.Y, B.W, B.H, Fill);
}

// A kill marker: a white duck that fills its socket. Its top rows stay clear, so the
// lamp of the slot under it stays lit over a kill made.
Image MakeLittleDuck() {
  Layer L(16, 15);
  Part(L, {0, 0}, [&](Layer& P) {
    P.FillEllipse(7, 9.5, 5.5, 3.5, pal::White);
    P.FillPolygon({{2, 8}, {0.5, 6}, {2, 11}}, pal::White);
    P.FillEllipse(11.5, 5, 2.5, 2.5, pal::White);
    P.FillRect(13, 5, 2, 1.5, pal::Orange);
    P.Pixel(12, 4, pal::Ink);
    P.FillPolygon({{4, 8}, {10, 8}, {5, 3}}, pal::LightGrey);
  });
  return FromHalf(L, kMarker.W, kMarker.H);
}

// The gauge: one dim socket per kill a round holds, each under an unlit lamp that a
// gauge slot lights up ("to hit") and under the place where its kill marker lands.
void Gauge(Layer& L) {
  Frame(L, kGauge, pal::Night);
  const Image Marker = MakeLittleDuck();
  for (int K = 0; K < kKillsPerRound; ++K) {
    const int SlotX = kSlot.X + K * kSlot.W;
    L.FillRect(SlotX + 1, kSlot.Y, kSlot.W - 1, kSlot.H, pal::DarkGrey);
    const int MarkerX = kMarker.X + K * kMarker.W;
    for (int Y = 0; Y < Marker.Height; ++Y)
      for (int X = 0; X < Marker.Width; ++X)
        if (Marker.Opaque(X, Y) && Marker.At(X, Y) != Argb(pal::Ink))
          L.Pixel(MarkerX + X, kMarker.Y + Y, pal::Charcoal);
  }
}

Image MakeBar() {
  Layer L(kBarWidth, kBarHeight);
  Layer Base(kBarWidth / 2 + 1, kBarHeight / 2 + 1);  // the plank itself in half pixels
  Panel(Base, 0, 0, Base.Width(), Base.Height(), 5, pal::Earth, pal::LightEarth);
  Base.FillRect(60, 3, 1, Base.Height() - 6, pal::DarkEarth);  // the seam of two planks
  L.Paste(Crop(Upscale(Base.Snapshot(), 2), 0, 0, kBarWidth, kBarHeight), 0, 0);
  constexpr int LabelY = 28;
  Frame(L, kShotBox, pal::Night);
  Label(L, kShotBox.X, LabelY, "SHOT");
  Gauge(L);
  Label(L, kGauge.X, LabelY, "HITS");
  const Box Score = ScoreBox();
  Frame(L, Score, pal::White);
  Label(L, Score.X + Score.W - TextWidth("SCORE", 2), LabelY, "SCORE");
  return L.Snapshot();
}

// The shots box: one socket per shot of a wave, where the game puts its shot icons, so
// an empty socket reads as a shot used.
Image MakeShotBox() {
  Layer L(kShotBox.W, kShotBox.H);
  L.FillRect(0, 0, kShotBox.W, kShotBox.H, pal::Night);
  for (int I = 0; I < kShotsPerWave; ++I) {
    const int X = kShell.X + I * kShellPitch;
    L.FillRect(X - 1, kShell.Y - 1, kShell.W + 2, kShell.H + 2, pal::DarkGrey);
    L.FillRect(X, kShell.Y, kShell.W, kShell.H, pal::Charcoal);
  }
  return L.Snapshot();
}

Image MakeShell() {
  Layer L(kShell.W, kShell.H);
  L.FillRect(0, 0, 5, 11, pal::Ink);
  L.FillRect(1, 1, 3, 6, pal::Red);
  L.FillRect(1, 1, 1, 6, pal::Pink);
  L.FillRect(1, 7, 3, 3, pal::Yellow);
  L.FillRect(1, 7, 1, 3, pal::PaleYellow);
  L.FillRect(1, 7, 3, 1, pal::Orange);
  return L.Snapshot();
}

// A gauge slot: the lit lamp over a socket, one kill the round asks for. Its first
// column is the cell's edge, as in the bar.
Image MakeGaugeSlot() {
  Layer L(kSlot.W, kSlot.H);
  L.FillRect(0, 0, 1, kSlot.H, pal::Night);
  L.FillRect(1, 0, kSlot.W - 1, 1, pal::Yellow);
  L.FillRect(1, 1, kSlot.W - 1, 1, pal::Orange);
  return L.Snapshot();
}

// ---- title letters: one glyph of the pixel font, each font pixel a bevelled block ----

Image MakeTitleLetter(char Ch) {
  constexpr int W = 61, H = 74, Block = 9;
  Layer L(W, H);
  const char* const* Rows = Glyph(Ch);
  const int Cols = int(std::strlen(Rows[0]));
  const int X0 = (W - Cols * Block) / 2 - 1, Y0 = (H - kGlyphHeight * Block) / 2 - 1;
  const Rgb Bands[] = {pal::PaleYellow, pal::Yellow, pal::Yellow, pal::Orange,
                       pal::Orange,     pal::Red,    pal::DarkRed};
  Layer Shadow(W, H), Body(W, H);
  for (int R = 0; R < kGlyphHeight; ++R)
    for (int C = 0; C < Cols; ++C) {
      if (Rows[R][C] != '#') continue;
      const int X = X0 + C * Block, Y = Y0 + R * Block;
      Shadow.FillRect(X + 3, Y + 3, Block, Block, pal::DeepBlue);
      Body.FillRect(X, Y, Block, Block, Bands[R]);
      const bool OpenAbove = R == 0 || Rows[R - 1][C] != '#';
      const bool OpenLeft = C == 0 || Rows[R][C - 1] != '#';
      if (OpenAbove) Body.FillRect(X, Y, Block, 2, pal::White);
      if (OpenLeft) Body.FillRect(X, Y, 2, Block, pal::PaleYellow);
    }
  Shadow.Outline(pal::Ink);
  Body.Outline(pal::Ink);
  L.Paste(Shadow.Snapshot(), 0, 0);
  L.Paste(Body.Snapshot(), 0, 0);
  return FromHalf(L, wv::media::LetterW.FrameWidth, wv::media::LetterW.FrameHeight);
}

}  // namespace

std::vector<Sheet> MakeUi() {
  return {MakeSigns(),
          MakeExplosion(),
          Single(wv::media::Cursor, MakeCursor()),
          Single(wv::media::Menu, MakeMenu()),
          Single(wv::media::Bar, MakeBar()),
          Single(wv::media::ShotBox, MakeShotBox()),
          Single(wv::media::Shell, MakeShell()),
          Single(wv::media::GaugeSlot, MakeGaugeSlot()),
          Single(wv::media::KillMarker, MakeLittleDuck())};
}

std::vector<Sheet> MakeTitleLetters() {
  std::vector<Sheet> Letters;
  for (const wv::TPictureFile& Letter : wv::media::TitleLetters)
    Letters.push_back(Single(Letter, MakeTitleLetter(wv::media::NameInFolder(Letter.FileName)[0])));
  return Letters;
}

}  // namespace mediagen

// Drawing helpers shared by every picture: the palette, an RGBA image, and a cairo
// layer that never antialiases, so each pixel is either untouched or one palette colour.
#pragma once
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace mediagen {

struct Rgb {
  uint8_t R, G, B;
};

// The one palette the whole set is drawn from.
namespace pal {
inline constexpr Rgb Ink{0x1c, 0x16, 0x26};
inline constexpr Rgb White{0xf6, 0xf4, 0xe8};
inline constexpr Rgb LightGrey{0xc4, 0xc6, 0xcc};
inline constexpr Rgb Grey{0x86, 0x88, 0x94};
inline constexpr Rgb DarkGrey{0x4a, 0x4a, 0x58};
inline constexpr Rgb Charcoal{0x30, 0x2e, 0x3a};
inline constexpr Rgb Night{0x12, 0x10, 0x1a};

inline constexpr Rgb Sky0{0x4c, 0x8c, 0xdc};
inline constexpr Rgb Sky1{0x64, 0xa2, 0xe6};
inline constexpr Rgb Sky2{0x80, 0xba, 0xee};
inline constexpr Rgb Sky3{0xa2, 0xd2, 0xf2};
inline constexpr Rgb Sky4{0xc8, 0xe6, 0xf2};
inline constexpr Rgb CloudShade{0xcc, 0xdc, 0xec};
inline constexpr Rgb Haze{0x8c, 0xb4, 0xb8};
inline constexpr Rgb FarReed{0x5c, 0x8c, 0x84};

inline constexpr Rgb DeepGreen{0x1e, 0x44, 0x2a};
inline constexpr Rgb DarkGreen{0x2c, 0x62, 0x30};
inline constexpr Rgb Green{0x44, 0x8c, 0x38};
inline constexpr Rgb LightGreen{0x72, 0xb4, 0x40};
inline constexpr Rgb PaleGreen{0xaa, 0xd4, 0x4c};

inline constexpr Rgb DarkEarth{0x44, 0x28, 0x1c};
inline constexpr Rgb Earth{0x72, 0x46, 0x2a};
inline constexpr Rgb LightEarth{0xa2, 0x6c, 0x3a};
inline constexpr Rgb Sand{0xd6, 0xa8, 0x62};
inline constexpr Rgb Cream{0xec, 0xd8, 0xa4};

inline constexpr Rgb DarkRed{0x8a, 0x1e, 0x2a};
inline constexpr Rgb Red{0xcc, 0x34, 0x30};
inline constexpr Rgb Orange{0xea, 0x7c, 0x2c};
inline constexpr Rgb Yellow{0xf8, 0xd0, 0x40};
inline constexpr Rgb PaleYellow{0xfc, 0xec, 0x9c};
inline constexpr Rgb Pink{0xe8, 0x6c, 0x7c};

inline constexpr Rgb DeepBlue{0x26, 0x34, 0x84};
inline constexpr Rgb Blue{0x36, 0x62, 0xc8};
inline constexpr Rgb LightBlue{0x72, 0xa2, 0xf0};
inline constexpr Rgb Teal{0x1e, 0x8a, 0x88};
inline constexpr Rgb Purple{0x6a, 0x4a, 0x9c};
}  // namespace pal

// Straight (not premultiplied) 0xAARRGGBB pixels, top row first.
struct Image {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Px;

  Image() = default;
  Image(int W, int H, uint32_t Fill = 0) : Width(W), Height(H), Px(size_t(W) * H, Fill) {}
  uint32_t& At(int X, int Y) { return Px[size_t(Y) * Width + X]; }
  uint32_t At(int X, int Y) const { return Px[size_t(Y) * Width + X]; }
  bool Opaque(int X, int Y) const { return (At(X, Y) >> 24) >= 128; }
};

constexpr uint32_t Argb(Rgb C) {
  return 0xff000000u | uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B;
}

struct Pt {
  double X, Y;
};

// A cairo ARGB surface with antialiasing off. Coordinates are in the layer's own pixels.
class Layer {
 public:
  Layer(int W, int H);
  ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  cairo_t* Cr() { return Cr_; }
  int Width() const { return W_; }
  int Height() const { return H_; }

  void FillRect(double X, double Y, double W, double H, Rgb C);
  void FillEllipse(double Cx, double Cy, double Rx, double Ry, Rgb C, double Angle = 0);
  void FillPolygon(const std::vector<Pt>& P, Rgb C);
  void StrokeLine(Pt A, Pt B, double Width, Rgb C);
  void StrokePolyline(const std::vector<Pt>& P, double Width, Rgb C);
  void Pixel(int X, int Y, Rgb C);
  // Paints C on every clear pixel that touches a painted one, giving the shape a 1-pixel rim.
  void Outline(Rgb C, bool Diagonals = true);
  Image Snapshot() const;
  void Paste(const Image& Src, int X, int Y);
  // Fills every painted pixel whose row is in [Y0, Y1) with C: cheap shading of a shape.
  void TintRows(int Y0, int Y1, Rgb C);
  bool Painted(int X, int Y) const;

 private:
  int W_, H_;
  cairo_surface_t* Surface_;
  cairo_t* Cr_;
};

// Nearest-neighbour enlargement: every pixel becomes a Factor x Factor block.
Image Upscale(const Image& Src, int Factor);
Image MirrorX(const Image& Src);
Image Crop(const Image& Src, int X, int Y, int W, int H);
// Removes one column, shortening a tile whose width is odd after a 2x enlargement.
Image DropColumn(const Image& Src, int X);
// Copies the opaque pixels of Src onto Dst at (X, Y).
void Blit(Image& Dst, const Image& Src, int X, int Y);
// Draws a layer at half resolution, then scales it up by two and trims it to W x H.
Image FromHalf(const Layer& Half, int W, int H);
// Lays frames out left to right, row by row; transparent where no frame is.
Image MakeSheet(const std::vector<Image>& Frames, int Columns);

// Where a part goes: its origin, turn and size within the layer; Flip mirrors it left to right.
struct Place {
  double X, Y, Angle = 0, Scale = 1;
  bool Flip = false;
};

// Draws one part on its own layer with the pose's transform, rims it with ink and lays it
// over what is already there, so parts that overlap keep a dark line between them.
template <class DrawFn>
void Part(Layer& Dst, const Place& At, DrawFn Draw, Rgb Rim = pal::Ink) {
  Layer P(Dst.Width(), Dst.Height());
  cairo_t* Cr = P.Cr();
  cairo_translate(Cr, At.X, At.Y);
  cairo_rotate(Cr, At.Angle);
  cairo_scale(Cr, At.Flip ? -At.Scale : At.Scale, At.Scale);
  Draw(P);
  P.Outline(Rim);
  Dst.Paste(P.Snapshot(), 0, 0);
}

// A small deterministic generator (xorshift) so that every run draws the same texture.
class Rng {
 public:
  explicit Rng(uint32_t Seed) : S_(Seed ? Seed : 1u) {}
  uint32_t Next() {
    S_ ^= S_ << 13;
    S_ ^= S_ >> 17;
    S_ ^= S_ << 5;
    return S_;
  }
  int Below(int N) { return int(Next() % uint32_t(N)); }
  double Unit() { return (Next() & 0xffffff) / double(0x1000000); }

 private:
  uint32_t S_;
};

}  // namespace mediagen

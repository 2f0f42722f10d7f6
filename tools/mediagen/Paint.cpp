/*
 * Draws hard-edged shapes on a cairo surface and works on the resulting pixels. Shape methods go
 * through the cairo context and obey its current transform and clip, while Painted, Snapshot,
 * Paste, Outline and TintRows address the surface's pixels directly and ignore both. Outline and
 * TintRows share a pattern: take a Snapshot, build a second Image of the changes, and Paste it
 * back. The free functions work on Images alone, apart from FromHalf, which starts from a Layer.
 */
#include "Paint.h"

#include <algorithm>
#include <cmath>

namespace mediagen {
namespace {

void SetColour(cairo_t* Cr, Rgb C) {
  cairo_set_source_rgb(Cr, C.R / 255.0, C.G / 255.0, C.B / 255.0);
}

void TracePolygon(cairo_t* Cr, const std::vector<Pt>& P) {
  cairo_new_path(Cr);
  // With no current point, cairo treats the first line_to as a move_to, so the first vertex needs
  // no special case.
  for (const Pt& Point : P) cairo_line_to(Cr, Point.X, Point.Y);
  cairo_close_path(Cr);
}

}  // namespace

Layer::Layer(int W, int H)
    : W_(W),
      H_(H),
      Surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H)),
      Cr_(cairo_create(Surface_)) {
  cairo_set_antialias(Cr_, CAIRO_ANTIALIAS_NONE);
  // Round caps reach half the line width beyond each end point.
  cairo_set_line_cap(Cr_, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(Cr_, CAIRO_LINE_JOIN_ROUND);
}

Layer::~Layer() {
  cairo_destroy(Cr_);
  cairo_surface_destroy(Surface_);
}

void Layer::FillRect(double X, double Y, double W, double H, Rgb C) {
  SetColour(Cr_, C);
  cairo_new_path(Cr_);
  cairo_rectangle(Cr_, X, Y, W, H);
  cairo_fill(Cr_);
}

// A unit circle is stretched to Rx by Ry, then turned, then moved; the calls stand in reverse
// because cairo applies the latest one first. Rx and Ry must not be zero, as cairo rejects a scale
// that cannot be inverted.
void Layer::FillEllipse(double Cx, double Cy, double Rx, double Ry, Rgb C, double Angle) {
  SetColour(Cr_, C);
  cairo_save(Cr_);
  cairo_translate(Cr_, Cx, Cy);
  cairo_rotate(Cr_, Angle);
  cairo_scale(Cr_, Rx, Ry);
  cairo_new_path(Cr_);
  cairo_arc(Cr_, 0, 0, 1, 0, 2 * M_PI);
  // The path is not part of the saved state and keeps its transformed shape, so it can be filled
  // after the restore.
  cairo_restore(Cr_);
  cairo_fill(Cr_);
}

void Layer::FillPolygon(const std::vector<Pt>& P, Rgb C) {
  SetColour(Cr_, C);
  TracePolygon(Cr_, P);
  cairo_fill(Cr_);
}

void Layer::StrokeLine(Pt A, Pt B, double Width, Rgb C) {
  StrokePolyline({A, B}, Width, C);
}

void Layer::StrokePolyline(const std::vector<Pt>& P, double Width, Rgb C) {
  SetColour(Cr_, C);
  cairo_new_path(Cr_);
  for (const Pt& Point : P) cairo_line_to(Cr_, Point.X, Point.Y);
  // The width is in the units of the transform in force at the stroke, so a scaled context
  // thickens the line too.
  cairo_set_line_width(Cr_, Width);
  cairo_stroke(Cr_);
}

// One unit square under the current transform: at scale 2 it covers a 2 x 2 block.
void Layer::Pixel(int X, int Y, Rgb C) {
  FillRect(X, Y, 1, 1, C);
}

bool Layer::Painted(int X, int Y) const {
  if (X < 0 || Y < 0 || X >= W_ || Y >= H_) return false;
  // Pending drawing must reach memory before the pixels are read directly.
  cairo_surface_flush(Surface_);
  const unsigned char* Data = cairo_image_surface_get_data(Surface_);
  const int Stride = cairo_image_surface_get_stride(Surface_);
  const uint32_t V = *reinterpret_cast<const uint32_t*>(Data + size_t(Y) * Stride + size_t(X) * 4);
  return (V >> 24) >= 128;
}

Image Layer::Snapshot() const {
  cairo_surface_flush(Surface_);
  const unsigned char* Data = cairo_image_surface_get_data(Surface_);
  const int Stride = cairo_image_surface_get_stride(Surface_);
  Image Out(W_, H_);
  for (int Y = 0; Y < H_; ++Y) {
    const auto* Row = reinterpret_cast<const uint32_t*>(Data + size_t(Y) * Stride);
    for (int X = 0; X < W_; ++X) {
      const uint32_t V = Row[X];
      const uint32_t A = V >> 24;
      // Skipped pixels stay 0 in Out, and the division by A below never meets zero.
      if (A < 128) continue;
      // Un-premultiply; with antialiasing off alpha is 255 and this is exact.
      auto Channel = [&](int Shift) {
        // For example, alpha 200 with a stored 100 gives 100 * 255 / 200 = 127.
        return std::min<uint32_t>(255, ((V >> Shift) & 0xff) * 255 / A);
      };
      Out.At(X, Y) = 0xff000000u | Channel(16) << 16 | Channel(8) << 8 | Channel(0);
    }
  }
  return Out;
}

// Pixels falling outside the layer are dropped, so X0 and Y0 may be negative. Written pixels get
// alpha 255, where straight and premultiplied values are the same.
void Layer::Paste(const Image& Src, int X0, int Y0) {
  cairo_surface_flush(Surface_);
  unsigned char* Data = cairo_image_surface_get_data(Surface_);
  const int Stride = cairo_image_surface_get_stride(Surface_);
  for (int Y = 0; Y < Src.Height; ++Y) {
    for (int X = 0; X < Src.Width; ++X) {
      const int Tx = X0 + X, Ty = Y0 + Y;
      if (!Src.Opaque(X, Y) || Tx < 0 || Ty < 0 || Tx >= W_ || Ty >= H_) continue;
      *reinterpret_cast<uint32_t*>(Data + size_t(Ty) * Stride + size_t(Tx) * 4) =
          Src.At(X, Y) | 0xff000000u;
    }
  }
  // Tells cairo that memory changed behind its back, so later drawing builds on the new pixels.
  cairo_surface_mark_dirty(Surface_);
}

void Layer::Outline(Rgb C, bool Diagonals) {
  // Neighbours are tested against this copy, so rim pixels do not grow a rim of their own.
  const Image Before = Snapshot();
  Image Rim(W_, H_);
  for (int Y = 0; Y < H_; ++Y) {
    for (int X = 0; X < W_; ++X) {
      if (Before.Opaque(X, Y)) continue;
      bool Touches = false;
      for (int Dy = -1; Dy <= 1 && !Touches; ++Dy) {
        for (int Dx = -1; Dx <= 1 && !Touches; ++Dx) {
          // A lone pixel gets 8 rim pixels with Diagonals, 4 without.
          if ((Dx == 0 && Dy == 0) || (!Diagonals && Dx != 0 && Dy != 0)) continue;
          const int Nx = X + Dx, Ny = Y + Dy;
          Touches = Nx >= 0 && Ny >= 0 && Nx < W_ && Ny < H_ && Before.Opaque(Nx, Ny);
        }
      }
      if (Touches) Rim.At(X, Y) = Argb(C);
    }
  }
  Paste(Rim, 0, 0);
}

void Layer::TintRows(int Y0, int Y1, Rgb C) {
  const Image Before = Snapshot();
  Image Tint(W_, H_);
  // Clamped to the layer: with H_ 10, the range [-3, 4) tints rows 0 to 3, and an empty range
  // tints none.
  for (int Y = std::max(0, Y0); Y < std::min(H_, Y1); ++Y)
    for (int X = 0; X < W_; ++X)
      if (Before.Opaque(X, Y)) Tint.At(X, Y) = Argb(C);
  Paste(Tint, 0, 0);
}

Image Upscale(const Image& Src, int Factor) {
  Image Out(Src.Width * Factor, Src.Height * Factor);
  // With Factor 2, output columns 4 and 5 both read source column 2.
  for (int Y = 0; Y < Out.Height; ++Y)
    for (int X = 0; X < Out.Width; ++X) Out.At(X, Y) = Src.At(X / Factor, Y / Factor);
  return Out;
}

Image MirrorX(const Image& Src) {
  Image Out(Src.Width, Src.Height);
  for (int Y = 0; Y < Src.Height; ++Y)
    for (int X = 0; X < Src.Width; ++X) Out.At(Src.Width - 1 - X, Y) = Src.At(X, Y);
  return Out;
}

// The window may reach outside Src; that part stays clear. With X0 = -2, columns 0 and 1 are clear
// and column 2 takes source column 0.
Image Crop(const Image& Src, int X0, int Y0, int W, int H) {
  Image Out(W, H);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      const int Sx = X0 + X, Sy = Y0 + Y;
      if (Sx >= 0 && Sy >= 0 && Sx < Src.Width && Sy < Src.Height) Out.At(X, Y) = Src.At(Sx, Sy);
    }
  return Out;
}

Image DropColumn(const Image& Src, int Column) {
  Image Out(Src.Width - 1, Src.Height);
  // Dropping column 2 of 5 keeps 0 and 1 in place and moves 3 and 4 one to the left.
  for (int Y = 0; Y < Src.Height; ++Y)
    for (int X = 0; X < Out.Width; ++X) Out.At(X, Y) = Src.At(X < Column ? X : X + 1, Y);
  return Out;
}

void Blit(Image& Dst, const Image& Src, int X0, int Y0) {
  for (int Y = 0; Y < Src.Height; ++Y)
    for (int X = 0; X < Src.Width; ++X) {
      const int Tx = X0 + X, Ty = Y0 + Y;
      if (Src.Opaque(X, Y) && Tx >= 0 && Ty >= 0 && Tx < Dst.Width && Ty < Dst.Height)
        Dst.At(Tx, Ty) = Src.At(X, Y);
    }
}

// For an odd W such as 33, a 17-wide half layer grows to 34 and loses its last column.
Image FromHalf(const Layer& Half, int W, int H) {
  return Crop(Upscale(Half.Snapshot(), 2), 0, 0, W, H);
}

Image MakeSheet(const std::vector<Image>& Frames, int Columns) {
  // Frames must not be empty, and the first one sets the cell size; a larger frame would spill
  // into neighbouring cells.
  const int W = Frames.front().Width, H = Frames.front().Height;
  // Rounds up, so 7 frames in 3 columns take (7 + 2) / 3 = 3 rows; frame 4 lands in column 1, row
  // 1.
  const int Rows = (int(Frames.size()) + Columns - 1) / Columns;
  Image Sheet(W * Columns, H * Rows);
  for (size_t I = 0; I < Frames.size(); ++I)
    Blit(Sheet, Frames[I], int(I % Columns) * W, int(I / Columns) * H);
  return Sheet;
}

}  // namespace mediagen

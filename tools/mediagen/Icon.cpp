// The application icon: a duck's head in the sights, on a round patch of sky and grass.
// Drawn on a 32 x 32 grid and enlarged by whole pixels, so it keeps the chunky look of the
// sprites; a size that 32 does not divide (48) is drawn at its own size.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "Art.h"

namespace mediagen {
namespace {

namespace fs = std::filesystem;

constexpr int kGrid = 32;  // the design's own pixels
constexpr int kIconSizes[] = {48, 64, 128, 256};

void ClipToDisc(Layer& P) {
  cairo_new_path(P.Cr());
  cairo_arc(P.Cr(), 16, 16, 14.5, 0, 2 * M_PI);
  cairo_clip(P.Cr());
}

void DrawBackdrop(Layer& P) {
  ClipToDisc(P);
  P.FillRect(0, 0, kGrid, kGrid, pal::Sky2);
  P.FillRect(0, 0, kGrid, 8, pal::Sky1);
  P.FillEllipse(7, 10, 4, 1.6, pal::White);
  P.FillRect(0, 24, kGrid, 8, pal::Green);
  for (int Tuft = 1; Tuft < kGrid; Tuft += 4) {  // tufts along the grass line
    const double X = Tuft;
    P.FillPolygon({{X, 24.5}, {X + 1.2, 21}, {X + 2.4, 24.5}}, pal::Green);
  }
  P.FillRect(0, 27, kGrid, 5, pal::DarkGreen);
}

void DrawNeck(Layer& P) {
  ClipToDisc(P);
  P.FillPolygon({{8, 32}, {9, 22}, {18, 21}, {21, 32}}, pal::Blue);
  P.FillPolygon({{9.5, 20}, {17.5, 19}, {18, 22.5}, {9, 23.5}}, pal::White);
}

void DrawHead(Layer& P) {
  P.FillPolygon({{9.5, 20.5}, {10, 15}, {17, 14}, {17.5, 20}}, pal::Teal);
  P.FillEllipse(14, 13, 6.5, 6, pal::Teal);
  P.FillRect(12, 7.5, 4, 1, pal::LightBlue);
  P.FillRect(16, 11, 2, 2, pal::Ink);  // the eye, with a glint
  P.FillRect(16, 11, 1, 1, pal::White);
}

void DrawBill(Layer& P) {
  P.FillPolygon({{19.5, 12.5}, {27.5, 14}, {27.5, 16.5}, {19.5, 17}}, pal::Yellow);
  P.FillRect(20, 15.5, 7, 1, pal::Orange);
}

// Red sights one pixel thick at every size and without a rim, so they cross the duck without
// hiding it. Pixel is one pixel of the layer in the design's units.
void DrawSights(Layer& P, double Pixel) {
  cairo_t* Cr = P.Cr();
  cairo_set_source_rgb(Cr, pal::Red.R / 255.0, pal::Red.G / 255.0, pal::Red.B / 255.0);
  cairo_new_path(Cr);
  cairo_arc(Cr, 16, 16, 10.5, 0, 2 * M_PI);
  cairo_set_line_width(Cr, Pixel);
  cairo_stroke(Cr);
  for (const auto& [Dx, Dy] : {Pt{1, 0}, Pt{-1, 0}, Pt{0, 1}, Pt{0, -1}})
    P.StrokeLine({16 + 7 * Dx, 16 + 7 * Dy}, {16 + 14 * Dx, 16 + 14 * Dy}, Pixel, pal::Red);
}

// The icon on a Cells x Cells grid: the 32-unit design scaled to fit.
Image DrawOnGrid(int Cells) {
  Layer L(Cells, Cells);
  const double Scale = double(Cells) / kGrid;
  const Place At{0, 0, 0, Scale};
  Part(L, At, DrawBackdrop);
  Part(L, At, DrawNeck);
  Part(L, At, DrawHead);
  Part(L, At, DrawBill);
  cairo_scale(L.Cr(), Scale, Scale);
  DrawSights(L, 1 / Scale);
  return L.Snapshot();
}

void WritePng(const fs::path& File, const Image& Icon) {
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Icon.Width, Icon.Height);
  cairo_surface_flush(S);
  unsigned char* Data = cairo_image_surface_get_data(S);
  const int Stride = cairo_image_surface_get_stride(S);
  for (int Y = 0; Y < Icon.Height; ++Y) {
    auto* Row = reinterpret_cast<uint32_t*>(Data + size_t(Y) * Stride);
    // Pixels are fully opaque or fully clear, so straight and premultiplied agree.
    for (int X = 0; X < Icon.Width; ++X) Row[X] = Icon.Opaque(X, Y) ? Icon.At(X, Y) : 0;
  }
  cairo_surface_mark_dirty(S);
  const cairo_status_t Status = cairo_surface_write_to_png(S, File.string().c_str());
  cairo_surface_destroy(S);
  if (Status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + File.string() + ": " +
                             cairo_status_to_string(Status));
}

std::string HexColour(uint32_t Pixel) {
  char Text[8];
  std::snprintf(Text, sizeof Text, "#%06x", Pixel & 0xffffffu);
  return Text;
}

// One rectangle per run of equal pixels in a row: exact, and small enough at 32 x 32.
void WriteSvg(const fs::path& File, const Image& Icon) {
  std::ofstream Out(File, std::ios::binary);
  Out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 "
      << Icon.Width << ' ' << Icon.Height << "\" shape-rendering=\"crispEdges\">\n";
  for (int Y = 0; Y < Icon.Height; ++Y) {
    for (int X = 0; X < Icon.Width;) {
      int End = X + 1;
      while (End < Icon.Width && Icon.At(End, Y) == Icon.At(X, Y)) ++End;
      if (Icon.Opaque(X, Y))
        Out << "<rect x=\"" << X << "\" y=\"" << Y << "\" width=\"" << End - X
            << "\" height=\"1\" fill=\"" << HexColour(Icon.At(X, Y)) << "\"/>\n";
      X = End;
    }
  }
  Out << "</svg>\n";
  if (!Out.flush()) throw std::runtime_error("cannot write " + File.string());
}

}  // namespace

Image MakeIcon(int Size) {
  // Sizes that 32 does not divide, such as 48, are drawn on their own finer grid.
  if (Size < kGrid) throw std::invalid_argument("icon too small: " + std::to_string(Size));
  const int Cells = Size % kGrid == 0 ? kGrid : Size;
  return Upscale(DrawOnGrid(Cells), Size / Cells);
}

void WriteIcons(const std::string& HicolorDir) {
  const fs::path Root(HicolorDir);
  for (int Size : kIconSizes) {
    const fs::path Apps = Root / (std::to_string(Size) + "x" + std::to_string(Size)) / "apps";
    fs::create_directories(Apps);
    WritePng(Apps / "wispvire.png", MakeIcon(Size));
  }
  fs::create_directories(Root / "scalable" / "apps");
  WriteSvg(Root / "scalable" / "apps" / "wispvire.svg", DrawOnGrid(kGrid));
}

}  // namespace mediagen

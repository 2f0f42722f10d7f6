/*
 * Lays all sheets out on one page of fixed width and saves it as a PNG through cairo. Pack runs
 * first, because its places fix the page height that the Image needs. Each sheet is then copied to
 * its place, overlaid with its frame grid and labelled underneath. Pack, Shown and DrawGrid all
 * take the scale from ShrinkOf, so the space reserved, the picture and the grid agree.
 */
#include "ContactSheet.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "Font.h"

namespace mediagen {
namespace {

constexpr int kPageWidth = 1400;
constexpr int kGap = 12;
constexpr int kLabelHeight = 18;
constexpr uint32_t kBackdrop = 0xff3a4048;  // shows the see-through pixels as a neutral grey

struct Placement {
  int X, Y;
};

// Backdrops are shown at half size so the page stays easy to scan.
int ShrinkOf(const Sheet& S) {
  // The limit is 700: a sheet 700 wide stays whole, one 701 wide is shown 350 wide.
  return S.Pixels.Width > kPageWidth / 2 ? 2 : 1;
}

Image Shown(const Sheet& S) {
  const int K = ShrinkOf(S);
  if (K == 1) return S.Pixels;
  Image Out(S.Pixels.Width / K, S.Pixels.Height / K);
  for (int Y = 0; Y < Out.Height; ++Y)
    for (int X = 0; X < Out.Width; ++X) Out.At(X, Y) = S.Pixels.At(X * K, Y * K);
  return Out;
}

// Shelf packing: pictures left to right, a new shelf when the row is full.
std::vector<Placement> Pack(const std::vector<Sheet>& Sheets, int& PageHeight) {
  std::vector<Placement> Places;
  int X = kGap, Y = kGap, ShelfHeight = 0;
  for (const Sheet& S : Sheets) {
    const int W = std::max(S.Pixels.Width / ShrinkOf(S), TextWidth(S.Name) + 2);
    // The second test keeps a sheet too wide for the page on the shelf it would start, instead of
    // leaving an empty one above it. Two sheets 700 wide do not share a shelf: the second starts
    // at 724, and 724 + 700 + 12 passes 1400.
    if (X + W + kGap > kPageWidth && X > kGap) {
      X = kGap;
      Y += ShelfHeight + kGap;
      ShelfHeight = 0;
    }
    Places.push_back({X, Y});
    X += W + kGap;
    ShelfHeight = std::max(ShelfHeight, S.Pixels.Height / ShrinkOf(S) + kLabelHeight);
  }
  PageHeight = Y + ShelfHeight + kGap;
  return Places;
}

void DrawGrid(Image& Page, const Sheet& S, Placement At) {
  const uint32_t Line = 0xff00e0ff;
  const int K = ShrinkOf(S);
  auto Dot = [&](int X, int Y) {
    // The closing lines fall one pixel past the picture, so a dot may land outside the page and is
    // dropped.
    if (X >= 0 && Y >= 0 && X < Page.Width && Y < Page.Height) Page.At(X, Y) = Line;
  };
  // The loops step by the frame size, which must be above zero for them to end. Stepping Y by 2 *
  // K dots every second page pixel at either scale.
  for (int Fx = 0; Fx <= S.Pixels.Width; Fx += S.FrameWidth)
    for (int Y = 0; Y < S.Pixels.Height; Y += 2 * K) Dot(At.X + Fx / K, At.Y + Y / K);
  for (int Fy = 0; Fy <= S.Pixels.Height; Fy += S.FrameHeight)
    for (int X = 0; X < S.Pixels.Width; X += 2 * K) Dot(At.X + X / K, At.Y + Fy / K);
}

void DrawLabel(Image& Page, const std::string& Text, Placement At) {
  Layer Label(TextWidth(Text) + 2, kGlyphHeight + 2);
  DrawText(Label, 1, 1, Text, pal::White);
  Blit(Page, Label.Snapshot(), At.X, At.Y);
}

}  // namespace

void WriteContactSheet(const std::string& Path, const std::vector<Sheet>& Sheets) {
  int PageHeight = 0;
  const std::vector<Placement> Places = Pack(Sheets, PageHeight);
  Image Page(kPageWidth, PageHeight, kBackdrop);
  for (size_t I = 0; I < Sheets.size(); ++I) {
    const Sheet& S = Sheets[I];
    const Image Picture = Shown(S);
    Blit(Page, Picture, Places[I].X, Places[I].Y);
    DrawGrid(Page, S, Places[I]);
    std::string Label = S.Name;
    for (char& Ch : Label) Ch = char(std::toupper(static_cast<unsigned char>(Ch)));
    // The 4 pixels keep the label clear of the grid's closing line, which runs along the row just
    // below the picture.
    DrawLabel(Page, Label, {Places[I].X, Places[I].Y + Picture.Height + 4});
  }
  cairo_surface_t* Surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Page.Width, Page.Height);
  cairo_surface_flush(Surface);
  unsigned char* Data = cairo_image_surface_get_data(Surface);
  const int Stride = cairo_image_surface_get_stride(Surface);
  // Rows are found by cairo's stride, which may be larger than four bytes per pixel.
  for (int Y = 0; Y < Page.Height; ++Y)
    for (int X = 0; X < Page.Width; ++X)
      *reinterpret_cast<uint32_t*>(Data + size_t(Y) * Stride + size_t(X) * 4) = Page.At(X, Y);
  cairo_surface_mark_dirty(Surface);
  // The status is kept so that the surface can be destroyed before the throw and does not leak.
  const cairo_status_t Status = cairo_surface_write_to_png(Surface, Path.c_str());
  cairo_surface_destroy(Surface);
  if (Status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot write " + Path);
}

}  // namespace mediagen

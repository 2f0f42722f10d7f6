/*
 * Draws into bitmaps of 32-bit pixels whose copies share one pixel store until one of them is
 * written. A drawing call first works out the target pixels it may change and gives up if there
 * are none. It then either appends a record of itself to the active list or changes the pixels at
 * once. Play sends a record back through the same public calls, so recorded and direct drawing
 * share their clipping and pixel code. Blits describe themselves in a TBlit, whose Prepare must
 * succeed before its Clip is used by the row and pixel loops.
 */
#include "platform/canvas/Bitmap.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

#include "platform/canvas/Blit.h"
#include "platform/canvas/DrawnPart.h"
#include "platform/canvas/Font.h"
#include "platform/canvas/Redraw.h"
#include "platform/system/LargeAlloc.h"

namespace platform {

// ---------------------------------------------------------------------------
// TBitmap

namespace {
// Counts from 1, so 0 stays free for recorded calls that have no source picture. Relaxed order is
// enough, since the numbers need only be distinct.
uint64_t NewIdentity() {
  static std::atomic<uint64_t> Last{0};
  return Last.fetch_add(1, std::memory_order_relaxed) + 1;
}
}  // namespace

TBitmap::TBitmap() : Canvas_(std::make_unique<TCanvas>(*this)), Identity_(NewIdentity()) {}

TBitmap::TBitmap(int Width, int Height, int BitDepth)
    : BitDepth_(BitDepth), Canvas_(std::make_unique<TCanvas>(*this)), Identity_(NewIdentity()) {
  SetSize(Width, Height);
}

// Only the pointer to the pixels is copied; the first write through either bitmap separates them
// in OwnPixels. The canvas is new, because a canvas is bound to one bitmap for life, so brush,
// font colour and recording state do not come along.
TBitmap::TBitmap(const TBitmap& Other)
    : Transparent(Other.Transparent),
      TransparentColor(Other.TransparentColor),
      Width_(Other.Width_),
      Height_(Other.Height_),
      BitDepth_(Other.BitDepth_),
      Pixels_(Other.Pixels_),
      Canvas_(std::make_unique<TCanvas>(*this)),
      Identity_(NewIdentity()) {}

// The temporary shares Other's pixels and is then moved in, so this bitmap keeps its own canvas
// and identity and its generation rises once.
TBitmap& TBitmap::operator=(const TBitmap& Other) {
  if (this != &Other) *this = TBitmap(Other);
  return *this;
}

TBitmap::TBitmap(TBitmap&& Other) noexcept
    : Transparent(Other.Transparent),
      TransparentColor(Other.TransparentColor),
      Width_(Other.Width_),
      Height_(Other.Height_),
      BitDepth_(Other.BitDepth_),
      Pixels_(std::move(Other.Pixels_)),
      Canvas_(std::make_unique<TCanvas>(*this)),
      Identity_(NewIdentity()) {
  Other.TakenFrom();
}

// cppcheck-suppress operatorEqVarError ; a picture keeps its identity; its generation rises
TBitmap& TBitmap::operator=(TBitmap&& Other) noexcept {
  // Without this test a self-move would end in TakenFrom and empty the picture.
  if (this != &Other) {
    Transparent = Other.Transparent;
    TransparentColor = Other.TransparentColor;
    Width_ = Other.Width_;
    Height_ = Other.Height_;
    BitDepth_ = Other.BitDepth_;
    Pixels_ = std::move(Other.Pixels_);
    ++Generation_;
    Other.TakenFrom();
  }
  return *this;
}

// The size goes to zero together with the pixels, so no loop over Width x Height meets a null
// store. The generation rises so that anything derived from the old picture no longer counts as
// current.
void TBitmap::TakenFrom() {
  Width_ = 0;
  Height_ = 0;
  Pixels_.reset();
  ++Generation_;
}

TBitmap::TPixelStore::TPixelStore(size_t Count)
    : Data_(static_cast<TPixel*>(backend::AllocateLarge(Count * sizeof(TPixel)))), Size_(Count) {
  std::fill_n(Data_, Count, TPixel(0));
}

TBitmap::TPixelStore::TPixelStore(const TPixelStore& Other)
    : Data_(static_cast<TPixel*>(backend::AllocateLarge(Other.Size_ * sizeof(TPixel)))),
      Size_(Other.Size_) {
  std::copy_n(Other.Data_, Size_, Data_);
}

// Keeper must not be null: a null Keeper_ is how the destructor recognises memory of the store's
// own, which it hands to FreeLarge.
TBitmap::TPixelStore::TPixelStore(TPixel* Lent, size_t Count, std::shared_ptr<const void> Keeper)
    : Data_(Lent), Size_(Count), Keeper_(std::move(Keeper)) {}

TBitmap::TPixelStore::~TPixelStore() {
  if (!Keeper_) backend::FreeLarge(Data_, Size_ * sizeof(TPixel));
}

// Other bitmaps that shared the old store go on reading it; only this one moves. Memory must have
// room for all the pixels and not overlap the old ones. The generation rises although the picture
// looks the same.
void TBitmap::MovePixelsTo(TPixel* Memory, std::shared_ptr<const void> Keeper) {
  if (!Pixels_ || Memory == Pixels_->data()) return;
  auto Lent = std::make_shared<TPixelStore>(Memory, Pixels_->size(), std::move(Keeper));
  std::copy_n(Pixels_->data(), Pixels_->size(), Memory);
  Pixels_ = std::move(Lent);
  ++Generation_;
}

// The copy-on-write step behind each writable accessor. Copying a lent store yields memory of the
// bitmap's own, so a shared bitmap leaves the lent memory at its first write. An empty bitmap
// gives null.
TPixel* TBitmap::OwnPixels() {
  if (!Pixels_) return nullptr;
  if (Pixels_.use_count() > 1) Pixels_ = std::make_shared<TPixelStore>(*Pixels_);
  return Pixels_->data();
}

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int Width, int Height) {
  Width_ = std::max(Width, 0);
  Height_ = std::max(Height, 0);
  // Widened before multiplying: 70000 x 70000 is 4.9 billion, more than an int holds. One zero
  // side is enough to leave the bitmap without a store, even if the other side is kept.
  const size_t Count = size_t(Width_) * size_t(Height_);
  // New pixels of its own: others that shared the old ones keep them.
  if (Count == 0) {
    Pixels_.reset();
  } else {
    Pixels_ = std::make_shared<TPixelStore>(Count);
  }
  ++Generation_;
}

void TBitmap::SetBitDepth(int BitDepth) {
  // Below 32 bits the alpha byte means nothing, yet fills and text leave 255 in it, so it is reset
  // as it gains meaning: 0xFF102030 becomes 0x00102030. A bitmap already at 32 keeps its alpha.
  // For an empty bitmap P is null, but Count is 0.
  if (BitDepth == 32 && BitDepth_ != 32) {
    TPixel* P = OwnPixels();
    const size_t Count = size_t(Width_) * size_t(Height_);
    for (size_t I = 0; I < Count; ++I) P[I] &= 0x00FFFFFFu;
  }
  BitDepth_ = BitDepth;
  ++Generation_;
}

// ---------------------------------------------------------------------------
// TCanvas

namespace {

constexpr TPixel kOpaque = 0xFF000000u;

// Maps a destination rectangle onto a source rectangle, clipped to both bitmaps.
// For every destination pixel (X, Y) inside Clip, the source pixel is
// (SX + (X - DX) * SW / DW, SY + (Y - DY) * SH / DH).
struct TBlit {
  // Callers fill these by position, destination first, so their order must not change.
  int DX, DY, DW, DH, SX, SY, SW, SH;
  TRect Clip;  // destination pixels to visit

  // Limit: the target pixels that may change.
  bool Prepare(const TRect& Limit, const TBitmap& Source) {
    // Besides skipping empty blits, this keeps DW and DH from being zero where SourceX and SourceY
    // divide by them.
    if (DW <= 0 || DH <= 0 || SW <= 0 || SH <= 0) return false;
    TRect Dest{DX, DY, DX + DW, DY + DH};
    if (!IntersectRect(Clip, Dest, Limit)) return false;
    // Keep only destination pixels whose source lies inside the source bitmap.
    const TRect Src{SX, SY, SX + SW, SY + SH};
    TRect Valid;
    // A stretched blit is only refused here when its source misses the bitmap altogether. If it
    // misses in part, Clip is not narrowed, and the caller has to test the source positions.
    if (!IntersectRect(Valid, Src, TRect{0, 0, Source.Width(), Source.Height()})) return false;
    if (SW == DW && SH == DH) {
      // Shifts the valid source part to the destination. With SX = -2, SW = 10 and DX = 5, the
      // valid part starts at 0 and maps to 0 + 2 + 5 = 7, so destination columns 5 and 6 are left
      // alone.
      const TRect Mapped{Valid.Left - SX + DX, Valid.Top - SY + DY, Valid.Right - SX + DX,
                         Valid.Bottom - SY + DY};
      return IntersectRect(Clip, Clip, Mapped);
    }
    return true;
  }
  bool Unscaled() const { return SW == DW && SH == DH; }
  // An unscaled blit visits only the destination of the source pixels it draws.
  bool KeepDrawn(const TBitmap& Source, TLeftOut Rule, TPixel KeyRgb) {
    // Narrows the Clip that Prepare has set, so it must run after it. A stretched blit keeps its
    // whole Clip, as the shift below holds only at equal sizes.
    if (!Unscaled()) return true;
    const TRect Drawn = DrawnPart(Source, TRect{SX, SY, SX + SW, SY + SH}, Rule, KeyRgb);
    const TRect Mapped{Drawn.Left - SX + DX, Drawn.Top - SY + DY, Drawn.Right - SX + DX,
                       Drawn.Bottom - SY + DY};
    return !Drawn.IsEmpty() && IntersectRect(Clip, Clip, Mapped);
  }
  // Multiplies in 64 bits before dividing, so neither overflow nor early rounding spoils the
  // position. Stretching 2 pixels to 4 maps offsets 0, 1, 2, 3 to 0, 0, 1, 1. Within the
  // destination the offset is never negative, so the division rounds down.
  int SourceX(int X) const { return SX + int((int64_t(X) - DX) * SW / DW); }
  int SourceY(int Y) const { return SY + int((int64_t(Y) - DY) * SH / DH); }
};

bool Inside(const TBitmap& B, int X, int Y) {
  return X >= 0 && Y >= 0 && X < B.Width() && Y < B.Height();
}

// Calls Op(dest, source) for every destination pixel of the blit whose source exists.
template <class Op>
void ForEachPixel(TBitmap& Target, const TBitmap& Source, const TBlit& B, Op&& PixelOp) {
  for (int Y = B.Clip.Top; Y < B.Clip.Bottom; ++Y) {
    TPixel* Dest = Target.ScanLine(Y);
    if (B.Unscaled()) {
      const TPixel* Src = Source.ScanLine(Y - B.DY + B.SY) + (B.Clip.Left - B.DX + B.SX);
      for (int X = B.Clip.Left; X < B.Clip.Right; ++X) PixelOp(Dest[X], Src[X - B.Clip.Left]);
      continue;
    }
    const int SYp = B.SourceY(Y);
    for (int X = B.Clip.Left; X < B.Clip.Right; ++X) {
      const int SXp = B.SourceX(X);
      if (Inside(Source, SXp, SYp)) PixelOp(Dest[X], Source.ScanLine(SYp)[SXp]);
    }
  }
}

// (A * B) / 255, rounded.
inline uint32_t Mul255(uint32_t A, uint32_t B) {
  // Avoids a division, for A and B up to 255. With A = 255 and B = 128, T is 32768, T >> 8 is 128,
  // and 32896 >> 8 gives 128.
  const uint32_t T = A * B + 128;
  return (T + (T >> 8)) >> 8;
}

// True when every visited destination pixel has its source inside Source: the stretch
// can then run without a per-pixel test.
bool StretchWithinSource(const TBlit& B, const TBitmap& Source) {
  // Testing the two ends is enough, because source positions never fall as X or Y grows. Clip must
  // not be empty, which Prepare ensures.
  const int X0 = B.SourceX(B.Clip.Left), X1 = B.SourceX(B.Clip.Right - 1);
  const int Y0 = B.SourceY(B.Clip.Top), Y1 = B.SourceY(B.Clip.Bottom - 1);
  return X0 >= 0 && Y0 >= 0 && X1 < Source.Width() && Y1 < Source.Height();
}

// Nearest-neighbour stretch: every source row is widened once into a cached row, which is
// then streamed to each destination row that shows it.
void Stretch(TBitmap& Target, const TBitmap& Source, const TBlit& B) {
  const int Width = B.Clip.Width();
  // The buffers keep their capacity between calls, so repeated stretches seldom allocate, and each
  // thread has its own pair.
  thread_local std::vector<int> XMap;
  thread_local std::vector<TPixel> Row;
  XMap.resize(size_t(Width));
  Row.resize(size_t(Width));
  for (int X = 0; X < Width; ++X) XMap[size_t(X)] = B.SourceX(B.Clip.Left + X);
  // No real row is -1, so the first pass fills Row, which may still hold pixels of an earlier
  // call. Equal source rows come one after another, so remembering one row is enough.
  int RowSource = -1;
  for (int Y = B.Clip.Top; Y < B.Clip.Bottom; ++Y) {
    const int SYp = B.SourceY(Y);
    if (SYp != RowSource) {
      blit::StretchRow(Row.data(), Source.ScanLine(SYp), Source.Width(), XMap.data(), Width);
      RowSource = SYp;
    }
    blit::StreamRow(Target.ScanLine(Y) + B.Clip.Left, Row.data(), Width);
  }
  blit::StreamFence();
}

// Calls RowOp(dest, source, count) for every row of an unscaled blit.
template <class Op>
void ForEachRow(TBitmap& Target, const TBitmap& Source, const TBlit& B, Op&& RowOp) {
  // Needs no test per pixel: for an unscaled blit, Prepare has already cut Clip to pixels whose
  // source exists.
  const int Width = B.Clip.Width();
  for (int Y = B.Clip.Top; Y < B.Clip.Bottom; ++Y) {
    RowOp(Target.ScanLine(Y) + B.Clip.Left,
          Source.ScanLine(Y - B.DY + B.SY) + (B.Clip.Left - B.DX + B.SX), Width);
  }
}

}  // namespace

// Worked out anew at each call, so a resized bitmap is followed at once. Clip_ reaches to
// INT32_MAX except during Play.
TRect TCanvas::ClipRect() const {
  TRect R;
  IntersectRect(R, TRect{0, 0, Target_.Width(), Target_.Height()}, Clip_);
  return R;
}

// Must do no more than bind the reference: the bitmap makes its canvas while its own later members
// are not yet set.
TCanvas::TCanvas(TBitmap& Target) : Target_(Target) {}
TCanvas::~TCanvas() = default;

TFrameRecorder& TCanvas::Recorder() {
  if (!Recorder_) Recorder_ = std::make_unique<TFrameRecorder>(*this);
  return *Recorder_;
}

// The list is borrowed and must live until EndRecording.
void TCanvas::BeginRecording(std::vector<TCanvasOp>* List) {
  Recording_ = List;
}

void TCanvas::EndRecording() {
  Recording_ = nullptr;
}

namespace {
// Notes the source's identity and generation at the time of the call, so a later change to the
// source makes the same call compare as different.
TCanvasOp NewOp(TCanvasOp::TKind Kind, const TRect& Dest, const TRect& Bounds,
                const TBitmap* Source = nullptr, const TRect& Src = TRect{}) {
  TCanvasOp Op;
  Op.Kind = Kind;
  Op.Dest = Dest;
  Op.Bounds = Bounds;
  Op.Source = Source;
  Op.Src = Src;
  if (Source != nullptr) {
    Op.SourceIdentity = Source->Identity();
    Op.SourceGeneration = Source->Generation();
  }
  return Op;
}

// A keyed or blended blit as recorded: its rectangles as asked, its bounds as clipped.
TCanvasOp BlitOp(TCanvasOp::TKind Kind, const TBlit& B, const TBitmap& Source) {
  // The rectangles stay unclipped because their sizes give the scale; playing from clipped ones
  // would pick other source pixels.
  return NewOp(Kind, TRect{B.DX, B.DY, B.DX + B.DW, B.DY + B.DH}, B.Clip, &Source,
               TRect{B.SX, B.SY, B.SX + B.SW, B.SY + B.SH});
}
}  // namespace

void TCanvas::Record(TCanvasOp Op) {
  Recording_->push_back(std::move(Op));
}

void TCanvas::Play(const TCanvasOp& Op, const TRect& Clip) {
  std::vector<TCanvasOp>* const Recording = Recording_;
  const TRect Saved = Clip_;
  // Recording is off while the call runs, so that it draws instead of being appended to a list.
  // The colours are borrowed the same way, since fills and text read them from the canvas, and
  // everything is put back at the end.
  Recording_ = nullptr;
  Clip_ = Clip;
  const TRect& D = Op.Dest;
  const TRect& S = Op.Src;
  const TColor Brush = BrushColor;
  const TColor Font = FontColor;
  switch (Op.Kind) {
    case TCanvasOp::okFill:
      BrushColor = Op.Color;
      FillRect(D);
      break;
    case TCanvasOp::okCopy:
      CopyRect(D, *Op.Source, S);
      break;
    case TCanvasOp::okKeyed:
      TransparentBlt(D.Left, D.Top, D.Width(), D.Height(), *Op.Source, S.Left, S.Top, S.Width(),
                     S.Height(), Op.Color);
      break;
    case TCanvasOp::okBlend:
      AlphaBlend(D.Left, D.Top, D.Width(), D.Height(), *Op.Source, S.Left, S.Top, S.Width(),
                 S.Height(), Op.Blend);
      break;
    case TCanvasOp::okText:
      BrushColor = Op.Color;
      FontColor = Op.FontColor;
      TextOut(D.Left, D.Top, Op.Text);
      break;
    case TCanvasOp::okFocus:
      DrawFocusRect(D);
      break;
  }
  BrushColor = Brush;
  FontColor = Font;
  Clip_ = Saved;
  Recording_ = Recording;
}

bool TCanvasOp::SameAs(const TCanvasOp& O) const {
  // Bounds and Covers are left out: they follow from the compared fields and the clip in force
  // when recording.
  return Kind == O.Kind && Dest == O.Dest && Src == O.Src && SourceIdentity == O.SourceIdentity &&
         SourceGeneration == O.SourceGeneration && Color == O.Color && FontColor == O.FontColor &&
         Blend == O.Blend && Text == O.Text;
}

uint64_t TCanvasOp::Hash() const {
  // Equal calls give equal hashes, but different calls may collide, so a match still needs SameAs.
  uint64_t H = 1469598103934665603ull;
  auto Mix = [&H](uint64_t V) { H = (H ^ V) * 1099511628211ull; };
  auto MixRect = [&Mix](const TRect& R) {
    Mix(uint32_t(R.Left));
    Mix(uint32_t(R.Top));
    Mix(uint32_t(R.Right));
    Mix(uint32_t(R.Bottom));
  };
  Mix(Kind);
  MixRect(Dest);
  MixRect(Src);
  Mix(SourceIdentity);
  Mix(SourceGeneration);
  Mix(Color);
  Mix(FontColor);
  // Packs the two bytes that AlphaBlend reads: alpha 200 with format 1 gives 200 + 256 = 456.
  // Calls that differ only in the other two hash alike and are told apart by SameAs.
  Mix(uint64_t(Blend.SourceConstantAlpha) | uint64_t(Blend.AlphaFormat) << 8);
  if (!Text.empty()) Mix(std::hash<std::string>{}(Text));
  return H;
}

void TCanvas::FillRect(const TRect& R) {
  TRect Area;
  if (!IntersectRect(Area, R, ClipRect())) return;
  if (Recording_ != nullptr) {
    TCanvasOp Op = NewOp(TCanvasOp::okFill, R, Area);
    Op.Color = BrushColor;
    Op.Covers = true;
    Record(std::move(Op));
    return;
  }
  const TPixel Fill = ColorToPixel(BrushColor, 255);
  for (int Y = Area.Top; Y < Area.Bottom; ++Y) {
    std::fill(Target_.ScanLine(Y) + Area.Left, Target_.ScanLine(Y) + Area.Right, Fill);
  }
}

void TCanvas::CopyRect(const TRect& Dest, const TBitmap& Source, const TRect& SrcRect) {
  TBlit B{Dest.Left,       Dest.Top,         Dest.Width(),
          Dest.Height(),   SrcRect.Left,     SrcRect.Top,
          SrcRect.Width(), SrcRect.Height(), {}};
  if (!B.Prepare(ClipRect(), Source)) return;
  // An unscaled copy sets every pixel of the narrowed Clip; a stretch does so only if no visited
  // pixel falls outside the source. The same answer later permits the stretch without tests.
  const bool Covers = B.Unscaled() || StretchWithinSource(B, Source);
  if (Recording_ != nullptr) {
    TCanvasOp Op = NewOp(TCanvasOp::okCopy, Dest, B.Clip, &Source, SrcRect);
    Op.Covers = Covers;
    Record(std::move(Op));
    return;
  }
  if (B.Unscaled()) {
    const size_t Bytes = size_t(B.Clip.Width()) * sizeof(TPixel);
    for (int Y = B.Clip.Top; Y < B.Clip.Bottom; ++Y) {
      std::memcpy(Target_.ScanLine(Y) + B.Clip.Left,
                  Source.ScanLine(Y - B.DY + B.SY) + (B.Clip.Left - B.DX + B.SX), Bytes);
    }
    return;
  }
  if (Covers) {
    Stretch(Target_, Source, B);
    return;
  }
  ForEachPixel(Target_, Source, B, [](TPixel& D, TPixel S) { D = S; });
}

void TCanvas::StretchDraw(const TRect& Dest, const TBitmap& Source) {
  CopyRect(Dest, Source, TRect{0, 0, Source.Width(), Source.Height()});
}

int TCanvas::TextWidth(const std::string& Text) const {
  return font::Measure(Text).Width;
}

int TCanvas::TextHeight(const std::string& Text) const {
  return font::Measure(Text).Height;
}

void TCanvas::TextOut(int X, int Y, const std::string& Text) {
  const TRect Clip = ClipRect();
  if (Recording_ != nullptr) {
    const font::TTextSize Size = font::Measure(Text);
    TRect Area;
    if (IntersectRect(Area, TRect{X, Y, X + Size.Width, Y + Size.Height}, Clip)) {
      // Only the corner is kept in Dest; playing renders the text again to get its size, while
      // Area holds the clipped box.
      TCanvasOp Op = NewOp(TCanvasOp::okText, TRect{X, Y, X, Y}, Area);
      Op.Color = BrushColor;
      Op.FontColor = FontColor;
      Op.Text = Text;
      Op.Covers = true;
      Record(std::move(Op));
    }
    return;
  }
  font::TTextSize Size;
  const std::vector<uint8_t> Coverage = font::Render(Text, Size);
  const TPixel Back = ColorToPixel(BrushColor, 255);
  const TPixel Fore = ColorToPixel(FontColor, 255);
  for (int Row = 0; Row < Size.Height; ++Row) {
    const int TY = Y + Row;
    if (TY < Clip.Top || TY >= Clip.Bottom) continue;
    TPixel* Line = Target_.ScanLine(TY);
    for (int Col = 0; Col < Size.Width; ++Col) {
      const int TX = X + Col;
      if (TX < Clip.Left || TX >= Clip.Right) continue;
      const uint32_t A = Coverage[size_t(Row) * size_t(Size.Width) + size_t(Col)];
      TPixel Out = kOpaque;
      for (int Shift = 0; Shift < 24; Shift += 8) {
        const uint32_t F = (Fore >> Shift) & 0xFF;
        const uint32_t Bk = (Back >> Shift) & 0xFF;
        // Each term is at most its own weight, A or 255 - A, so the sum fits in a byte. Black on
        // white at A = 64 gives 0 + 191.
        Out |= (Mul255(F, A) + Mul255(Bk, 255 - A)) << Shift;
      }
      Line[TX] = Out;
    }
  }
}

void TCanvas::DrawFocusRect(const TRect& R) {
  if (R.IsEmpty()) return;
  const TRect Clip = ClipRect();
  if (Recording_ != nullptr) {
    TRect Area;
    if (IntersectRect(Area, R, Clip)) {
      // Covers stays false, because inverting depends on what the pixels held.
      Record(NewOp(TCanvasOp::okFocus, R, Area));
    }
    return;
  }
  // Every other pixel of the border, counted once each, so a second call undoes the first.
  auto Invert = [this, &Clip](int X, int Y) {
    if (Inside(Clip, X, Y)) Target_.ScanLine(Y)[X] ^= 0x00FFFFFFu;
  };
  const int Right = R.Right - 1;
  const int Bottom = R.Bottom - 1;
  for (int X = R.Left; X <= Right; X += 2) {
    Invert(X, R.Top);
    // In a frame one pixel high both edges are the same row, and inverting it twice would leave
    // nothing to see. The test on Right below does the same for one pixel of width.
    if (Bottom != R.Top) Invert(X, Bottom);
  }
  // The corner rows are already done above. For a frame 5 wide and 4 high at (0, 0), those rows
  // get columns 0, 2 and 4, and this loop adds only (0, 2) and (4, 2).
  for (int Y = R.Top + 1; Y < Bottom; ++Y) {
    if (((Y - R.Top) & 1) != 0) continue;
    Invert(R.Left, Y);
    if (Right != R.Left) Invert(Right, Y);
  }
}

void TCanvas::TransparentBlt(int DX, int DY, int DW, int DH, const TBitmap& Source, int SX, int SY,
                             int SW, int SH, TColor Key) {
  TBlit B{DX, DY, DW, DH, SX, SY, SW, SH, {}};
  // The alpha byte is masked off here and in the comparison, so a source pixel matches the key by
  // colour alone.
  const TPixel KeyRgb = ColorToPixel(Key) & 0x00FFFFFFu;
  if (!B.Prepare(ClipRect(), Source) || !B.KeepDrawn(Source, TLeftOut::KeyColour, KeyRgb)) return;
  if (Recording_ != nullptr) {
    TCanvasOp Op = BlitOp(TCanvasOp::okKeyed, B, Source);
    Op.Color = Key;
    Record(std::move(Op));
    return;
  }
  if (B.Unscaled()) {
    ForEachRow(Target_, Source, B,
               [KeyRgb](TPixel* D, const TPixel* S, int N) { blit::KeyRow(D, S, N, KeyRgb); });
    return;
  }
  ForEachPixel(Target_, Source, B, [KeyRgb](TPixel& D, TPixel S) {
    if ((S & 0x00FFFFFFu) != KeyRgb) D = S;
  });
}

void TCanvas::AlphaBlend(int DX, int DY, int DW, int DH, const TBitmap& Source, int SX, int SY,
                         int SW, int SH, TBlendFunction Blend) {
  TBlit B{DX, DY, DW, DH, SX, SY, SW, SH, {}};
  if (!B.Prepare(ClipRect(), Source)) return;
  const uint32_t K = Blend.SourceConstantAlpha;
  const bool PerPixel = Blend.AlphaFormat == 1;
  if (B.Unscaled() && K == 0) return;  // nothing of the source shows: A = 0 and S * k = 0
  // Holds for per-pixel alpha only: under a constant alpha, a zero pixel still darkens the
  // destination.
  if (PerPixel && !B.KeepDrawn(Source, TLeftOut::ZeroPixel, 0)) return;
  if (Recording_ != nullptr) {
    TCanvasOp Op = BlitOp(TCanvasOp::okBlend, B, Source);
    Op.Blend = Blend;
    Record(std::move(Op));
    return;
  }
  if (B.Unscaled()) {
    ForEachRow(Target_, Source, B, [K, PerPixel](TPixel* D, const TPixel* S, int N) {
      blit::BlendRow(D, S, N, K, PerPixel);
    });
    return;
  }
  ForEachPixel(Target_, Source, B, [K, PerPixel](TPixel& D, TPixel S) {
    if (S == 0 && PerPixel) return;  // a cleared key pixel leaves the destination as it is
    const uint32_t A = PerPixel ? Mul255(S >> 24, K) : K;
    TPixel Out = 0;
    for (int Shift = 0; Shift < 32; Shift += 8) {
      const uint32_t Sc = (S >> Shift) & 0xFF;
      const uint32_t Dc = (D >> Shift) & 0xFF;
      // The source colour is scaled by K alone, since its own alpha is already multiplied in. With
      // S = 100, alpha 128, K = 255 and D = 200, the result is 100 + 100 = 200.
      const uint32_t Scaled = Mul255(Sc, K);
      // The limit stops a channel from spilling into the next when a colour exceeds its alpha: 255
      // with alpha 0 over 200 would make 455. Unlike TextOut, this loop blends the alpha byte too.
      Out |= std::min<uint32_t>(255, Scaled + Mul255(Dc, 255 - A)) << Shift;
    }
    D = Out;
  });
}

}  // namespace platform

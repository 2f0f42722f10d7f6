// Bitmaps and the canvas that draws on them, all in software.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/Types.h"

namespace platform {

class TBitmap;
class TFrameRecorder;

// The parameters of an alpha blend, in the byte order of the classic blend-function record.
struct TBlendFunction {
  uint8_t BlendOp = 0;     // 0: source over
  uint8_t BlendFlags = 0;  // always 0
  uint8_t SourceConstantAlpha = 255;
  uint8_t AlphaFormat = 0;  // 1: the source carries a premultiplied alpha byte in every pixel
  friend bool operator==(const TBlendFunction&, const TBlendFunction&) = default;
};

// One drawing call held back by a recording canvas (see TCanvas::BeginRecording). Each call
// sets every pixel it touches from that pixel's old value and its own fields alone, so two
// frames drawn by equal lists of calls are equal pixel for pixel.
struct TCanvasOp {
  enum TKind : uint8_t { okFill, okCopy, okKeyed, okBlend, okText, okFocus };
  TKind Kind = okFill;
  TRect Dest;  // Text: its top-left corner in Left/Top
  TRect Src;
  // Read only when played; compared through its identity and generation, which name
  // the picture it held when the call was recorded.
  const TBitmap* Source = nullptr;
  uint64_t SourceIdentity = 0;
  uint64_t SourceGeneration = 0;
  TColor Color = 0;      // Fill and Text: brush; Keyed: key
  TColor FontColor = 0;  // Text
  TBlendFunction Blend{};
  std::string Text;
  TRect Bounds;         // the target pixels the call may change
  bool Covers = false;  // sets every pixel of Bounds, whatever it held

  // Same call, same source picture; the source pointer itself is not compared.
  bool SameAs(const TCanvasOp& Other) const;
  uint64_t Hash() const;
};

// Draws on one bitmap. Fills and text leave their pixels opaque (alpha 255).
class TCanvas {
 public:
  explicit TCanvas(TBitmap& Target);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TColor BrushColor = clWhite;
  TColor FontColor = clBlack;

  // The pixels drawing may change: the whole bitmap, or less while a call is played.
  TRect ClipRect() const;
  const TBitmap& Target() const { return Target_; }

  // While List is set, every drawing call below is appended to it instead of being done.
  void BeginRecording(std::vector<TCanvasOp>* List);
  void EndRecording();
  // The one recorder of this canvas's frames (partial redraw), made on first use: whoever
  // draws a frame on this canvas, and whoever shows it, reach the same one.
  TFrameRecorder& Recorder();
  // Does a recorded call now, changing no pixel outside Clip. Its source must still be
  // alive; its pixels are those of the moment it is played.
  void Play(const TCanvasOp& Op, const TRect& Clip);

  void FillRect(const TRect& R);
  // Copies SrcRect of Source onto Dest, stretching when the sizes differ.
  void CopyRect(const TRect& Dest, const TBitmap& Source, const TRect& SrcRect);
  // Draws the whole of Source stretched onto Dest (nearest neighbour).
  void StretchDraw(const TRect& Dest, const TBitmap& Source);

  int TextWidth(const std::string& Text) const;
  int TextHeight(const std::string& Text) const;
  // Writes Text with its top-left corner at (X, Y) over a box of BrushColor.
  void TextOut(int X, int Y, const std::string& Text);

  // A dotted frame drawn by inverting the pixels under it: drawing it twice restores the picture.
  void DrawFocusRect(const TRect& R);

  // Copies every pixel of the source rectangle except those whose colour equals Key.
  void TransparentBlt(int DX, int DY, int DW, int DH, const TBitmap& Source, int SX, int SY, int SW,
                      int SH, TColor Key);
  // Source-over with a constant alpha and a premultiplied per-pixel alpha:
  // dest := S * k + dest * (1 - A * k / 255), k = SourceConstantAlpha / 255.
  void AlphaBlend(int DX, int DY, int DW, int DH, const TBitmap& Source, int SX, int SY, int SW,
                  int SH, TBlendFunction Blend);

 private:
  void Record(TCanvasOp Op);
  TBitmap& Target_;
  std::vector<TCanvasOp>* Recording_ = nullptr;
  std::unique_ptr<TFrameRecorder> Recorder_;
  TRect Clip_{0, 0, INT32_MAX, INT32_MAX};
};

// A picture of Width x Height pixels. Every pixel is stored as a 32-bit value
// (see TPixel); BitDepth is the depth the picture has (8, 16, 24 or 32): only at
// 32 bits does the alpha byte carry meaning.
class TBitmap {
 public:
  TBitmap();
  TBitmap(int Width, int Height, int BitDepth = 24);
  TBitmap(const TBitmap& Other);
  TBitmap& operator=(const TBitmap& Other);
  // Takes Other's pixels without copying them; Other is left empty.
  TBitmap(TBitmap&& Other) noexcept;
  TBitmap& operator=(TBitmap&& Other) noexcept;
  ~TBitmap();

  int Width() const { return Width_; }
  int Height() const { return Height_; }
  int BitDepth() const { return BitDepth_; }
  bool Empty() const { return Width_ <= 0 || Height_ <= 0; }

  // Resizes the picture; the pixels become black with alpha 0.
  void SetSize(int Width, int Height);
  // A depth other than 32 keeps the pixels; 32 from a lower depth clears every alpha byte.
  void SetBitDepth(int BitDepth);

  // The writable accessors count as a change (see Generation). Copies of a bitmap share
  // its pixels until one of them is written: a writable accessor first gives the bitmap
  // pixels of its own when others share them, so a pointer it returns writes this bitmap
  // alone, until the bitmap is copied again.
  TPixel* ScanLine(int Y) {
    ++Generation_;
    return OwnPixels() + size_t(Y) * size_t(Width_);
  }
  const TPixel* ScanLine(int Y) const { return Data() + size_t(Y) * size_t(Width_); }
  TPixel* Pixels() {
    ++Generation_;
    return OwnPixels();
  }
  const TPixel* Pixels() const { return Data(); }
  TPixel Pixel(int X, int Y) const { return ScanLine(Y)[X]; }

  bool Transparent = false;
  TColor TransparentColor = clFuchsia;

  TCanvas& Canvas() {
    ++Generation_;
    return *Canvas_;
  }

  // Rises at every assignment, resize, depth change and writable access to the pixels or
  // the canvas, so a picture derived from this one can tell it is still current by keeping
  // the value it was made from. Writes through a pointer taken earlier are not counted.
  uint64_t Generation() const { return Generation_; }
  // Distinct for every bitmap made while the program runs, copies included: with
  // Generation, it names one state of one picture even after the memory is reused.
  uint64_t Identity() const { return Identity_; }

  // True when both bitmaps read the same pixels in memory (one is an unwritten copy of
  // the other).
  bool SharesPixelsWith(const TBitmap& Other) const {
    return Pixels_ != nullptr && Pixels_ == Other.Pixels_;
  }
  // How many bitmaps read these pixels; 0 for an empty bitmap.
  long PixelSharers() const { return Pixels_.use_count(); }
  // The bytes the pixels take.
  size_t PixelBytes() const { return Pixels_ ? Pixels_->size() * sizeof(TPixel) : 0; }

  // Moves the picture into Memory, which the caller lends (a screen's shared memory, so
  // that the screen shows the pixels where they are drawn), Width() x Height() pixels.
  // The bitmap reads and writes them there until it is resized or assigned, or written
  // while a copy shares them, each of which gives it memory of its own again. Keeper
  // keeps Memory alive for as long as a bitmap reads it.
  void MovePixelsTo(TPixel* Memory, std::shared_ptr<const void> Keeper);

 private:
  // The pixels: memory of the bitmap's own, or memory lent to it.
  class TPixelStore {
   public:
    explicit TPixelStore(size_t Count);     // black, alpha 0
    TPixelStore(const TPixelStore& Other);  // a copy in memory of its own
    TPixelStore(TPixel* Lent, size_t Count, std::shared_ptr<const void> Keeper);
    TPixelStore& operator=(const TPixelStore&) = delete;
    ~TPixelStore();
    TPixel* data() const { return Data_; }
    size_t size() const { return Size_; }

   private:
    TPixel* Data_;
    size_t Size_;
    std::shared_ptr<const void> Keeper_;  // null while the memory is the store's own
  };
  const TPixel* Data() const { return Pixels_ ? Pixels_->data() : nullptr; }
  TPixel* OwnPixels();
  void TakenFrom();
  int Width_ = 0;
  int Height_ = 0;
  int BitDepth_ = 24;
  std::shared_ptr<TPixelStore> Pixels_;  // null while empty
  std::unique_ptr<TCanvas> Canvas_;
  uint64_t Generation_ = 0;
  uint64_t Identity_;
};

}  // namespace platform

#include "platform/canvas/MovedPart.h"

#include <algorithm>
#include <unordered_map>

#include "platform/canvas/DrawnPart.h"

namespace platform {

namespace {

// Old's place is the origin: New's offset, and each call's bounds relative to its own
// destination (the part of its cell it draws, less any clipping).
struct TKey {
  uint64_t Identity;
  uint64_t Generation;
  TRect Src;
  TLeftOut Rule;
  TPixel KeyRgb;
  int DX, DY;
  TRect OldPart, NewPart;
  bool operator==(const TKey&) const = default;
};

struct TKeyHash {
  size_t operator()(const TKey& K) const {
    uint64_t H = K.Identity * 0x9E3779B97F4A7C15ull ^ K.Generation;
    for (const TRect& R : {K.Src, K.OldPart, K.NewPart}) {
      for (const int32_t V : {R.Left, R.Top, R.Right, R.Bottom}) {
        H = (H ^ uint32_t(V)) * 0x100000001B3ull;
      }
    }
    H = (H ^ uint32_t(K.DX)) * 0x100000001B3ull;
    H = (H ^ uint32_t(K.DY)) * 0x100000001B3ull;
    return size_t(H ^ (uint64_t(K.Rule) << 32) ^ K.KeyRgb);
  }
};

constexpr size_t kMaxRemembered = 4096;
// Rows that need no drawing, up to this many between two that do, are drawn too: one
// rectangle costs less than two calls per sprite and a request to the screen.
constexpr int kRowsBridged = 2;

TRect Offset(const TRect& R, int DX, int DY) {
  return TRect{R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY};
}

// What one call does at a pixel of the origin's space: draws a source value, or nothing.
class TPlacedCall {
 public:
  TPlacedCall(const TBitmap& Source, const TKey& K, const TRect& Part, int DX, int DY)
      : Source_(Source), K_(K), Part_(Offset(Part, DX, DY)), DX_(DX), DY_(DY) {}
  bool Draws(int X, int Y, TPixel& Value) const {
    if (!Inside(Part_, X, Y)) return false;
    Value = Source_.ScanLine(K_.Src.Top + Y - DY_)[K_.Src.Left + X - DX_];
    return !LeftOut(Value, K_.Rule, K_.KeyRgb);
  }

 private:
  const TBitmap& Source_;
  const TKey& K_;
  TRect Part_;
  int DX_, DY_;
};

bool SameAt(const TPlacedCall& Old, const TPlacedCall& New, int X, int Y) {
  TPixel A = 0;
  TPixel B = 0;
  const bool DrawsA = Old.Draws(X, Y, A);
  const bool DrawsB = New.Draws(X, Y, B);
  return DrawsA == DrawsB && (!DrawsA || A == B);
}

// Rows of Box where the calls differ, each row's differing span widened to a rectangle
// with the rows bridged to it.
std::optional<std::vector<TRect>> Compare(const TBitmap& Source, const TKey& K) {
  const TPlacedCall Old(Source, K, K.OldPart, 0, 0);
  const TPlacedCall New(Source, K, K.NewPart, K.DX, K.DY);
  const TRect Box = UnionRect(K.OldPart, Offset(K.NewPart, K.DX, K.DY));
  std::vector<TRect> Parts;
  int64_t Pixels = 0;
  TRect Open;  // the rectangle still growing, empty if none
  int LastDiffering = 0;
  auto Close = [&] {
    if (Open.IsEmpty()) return;
    Pixels += int64_t(Open.Width()) * Open.Height();
    Parts.push_back(Open);
    Open = TRect{};
  };
  for (int Y = Box.Top; Y < Box.Bottom; ++Y) {
    int First = Box.Right;
    int Last = Box.Left - 1;
    for (int X = Box.Left; X < Box.Right; ++X) {
      if (SameAt(Old, New, X, Y)) continue;
      First = std::min(First, X);
      Last = X;
    }
    if (Last < First) continue;
    if (!Open.IsEmpty() && Y - LastDiffering > kRowsBridged + 1) Close();
    Open = UnionRect(Open, TRect{First, Y, Last + 1, Y + 1});
    LastDiffering = Y;
  }
  Close();
  // Little saved: the bounds, as for any other call.
  if (4 * Pixels > 3 * int64_t(Box.Width()) * Box.Height()) return std::nullopt;
  return Parts;
}

TLeftOut RuleOf(const TCanvasOp& Op) {
  return Op.Kind == TCanvasOp::okKeyed ? TLeftOut::KeyColour : TLeftOut::ZeroPixel;
}

TPixel KeyRgbOf(const TCanvasOp& Op) {
  return Op.Kind == TCanvasOp::okKeyed ? ColorToPixel(Op.Color) & 0x00FFFFFFu : 0;
}

}  // namespace

bool SameCallMoved(const TCanvasOp& Old, const TCanvasOp& New) {
  const bool Sprite = New.Kind == TCanvasOp::okKeyed ||
                      (New.Kind == TCanvasOp::okBlend && New.Blend.AlphaFormat == 1);
  return Sprite && Old.Kind == New.Kind && New.Source != nullptr &&
         Old.SourceIdentity == New.SourceIdentity && Old.SourceGeneration == New.SourceGeneration &&
         Old.Src == New.Src && Old.Color == New.Color && Old.Blend == New.Blend &&
         Old.Dest.Width() == New.Src.Width() && Old.Dest.Height() == New.Src.Height() &&
         New.Dest.Width() == New.Src.Width() && New.Dest.Height() == New.Src.Height();
}

std::optional<std::vector<TRect>> MovedPart(const TCanvasOp& Old, const TCanvasOp& New) {
  const TKey Key{New.SourceIdentity,
                 New.SourceGeneration,
                 New.Src,
                 RuleOf(New),
                 KeyRgbOf(New),
                 New.Dest.Left - Old.Dest.Left,
                 New.Dest.Top - Old.Dest.Top,
                 Offset(Old.Bounds, -Old.Dest.Left, -Old.Dest.Top),
                 Offset(New.Bounds, -New.Dest.Left, -New.Dest.Top)};
  // Drawing runs on one thread; a table per thread keeps others from racing on it.
  thread_local std::unordered_map<TKey, std::optional<std::vector<TRect>>, TKeyHash> Remembered;
  auto Hit = Remembered.find(Key);
  if (Hit == Remembered.end()) {
    if (Remembered.size() >= kMaxRemembered) Remembered.clear();
    Hit = Remembered.emplace(Key, Compare(*New.Source, Key)).first;
  }
  if (!Hit->second) return std::nullopt;
  std::vector<TRect> Parts = *Hit->second;
  std::transform(Parts.begin(), Parts.end(), Parts.begin(),
                 [&Old](const TRect& R) { return Offset(R, Old.Dest.Left, Old.Dest.Top); });
  return Parts;
}

}  // namespace platform

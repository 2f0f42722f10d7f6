/*
 * Finds the bounds of the pixels a call really draws by scanning the clipped area row by row from
 * both ends, and keeps the answer in a per-thread table. The key holds everything the scan depends
 * on, so a changed picture misses its old entry by its generation.
 */
#include "platform/canvas/DrawnPart.h"

#include <algorithm>
#include <unordered_map>

namespace platform {

namespace {

struct TKey {
  uint64_t Identity;
  uint64_t Generation;
  TRect Area;
  TLeftOut Rule;
  TPixel KeyRgb;
  bool operator==(const TKey&) const = default;
};

struct TKeyHash {
  size_t operator()(const TKey& K) const {
    // Collisions only cost time; equality of the whole key decides a hit.
    uint64_t H = K.Identity * 0x9E3779B97F4A7C15ull ^ K.Generation;
    for (const int32_t V : {K.Area.Left, K.Area.Top, K.Area.Right, K.Area.Bottom}) {
      H = (H ^ uint32_t(V)) * 0x100000001B3ull;
    }
    return size_t(H ^ (uint64_t(K.Rule) << 32) ^ K.KeyRgb);
  }
};

// Pictures come and go with the scenes; past this many entries the table starts afresh.
constexpr size_t kMaxRemembered = 4096;

TRect Scan(const TBitmap& Source, const TRect& Area, TLeftOut Rule, TPixel KeyRgb) {
  // Starts inside out, so the first drawn row sets all four edges.
  TRect Found{Area.Right, Area.Bottom, Area.Left, Area.Top};
  for (int Y = Area.Top; Y < Area.Bottom; ++Y) {
    const TPixel* Row = Source.ScanLine(Y);
    int X = Area.Left;
    while (X < Area.Right && LeftOut(Row[X], Rule, KeyRgb)) ++X;
    if (X == Area.Right) continue;
    // Needs no bounds test: the pixel at X is drawn and stops it.
    int Last = Area.Right - 1;
    while (LeftOut(Row[Last], Rule, KeyRgb)) --Last;
    Found = TRect{std::min(Found.Left, X), std::min(Found.Top, Y), std::max(Found.Right, Last + 1),
                  std::max(Found.Bottom, Y + 1)};
  }
  return Found.IsEmpty() ? TRect{} : Found;
}

}  // namespace

TRect DrawnPart(const TBitmap& Source, const TRect& Area, TLeftOut Rule, TPixel KeyRgb) {
  TRect Clipped;
  if (!IntersectRect(Clipped, Area, TRect{0, 0, Source.Width(), Source.Height()})) return {};
  // The key is unused here; zeroing it lets such calls share one entry.
  if (Rule == TLeftOut::ZeroPixel) KeyRgb = 0;
  // Drawing runs on one thread; a table per thread keeps others from racing on it.
  thread_local std::unordered_map<TKey, TRect, TKeyHash> Remembered;
  const TKey Key{Source.Identity(), Source.Generation(), Clipped, Rule, KeyRgb};
  if (const auto Hit = Remembered.find(Key); Hit != Remembered.end()) return Hit->second;
  if (Remembered.size() >= kMaxRemembered) Remembered.clear();
  return Remembered[Key] = Scan(Source, Clipped, Rule, KeyRgb);
}

}  // namespace platform

/*
 * Overlap and bounding box of half-open rectangles: those that merely share an edge do not
 * overlap.
 */
#include "platform/system/Types.h"

#include <algorithm>

namespace platform {

bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B) {
  // Built apart from Dest, so Dest may be A or B itself.
  const TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                std::min(A.Bottom, B.Bottom)};
  if (R.Left < R.Right && R.Top < R.Bottom) {
    Dest = R;
    return true;
  }
  Dest = TRect{};
  return false;
}

TRect UnionRect(const TRect& A, const TRect& B) {
  // Otherwise an empty (0, 0, 0, 0) would stretch the result to the origin.
  if (A.IsEmpty()) return B;
  if (B.IsEmpty()) return A;
  return TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
               std::max(A.Bottom, B.Bottom)};
}

}  // namespace platform

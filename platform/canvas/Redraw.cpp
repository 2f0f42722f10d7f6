#include "platform/canvas/Redraw.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <optional>

#include "platform/canvas/MovedPart.h"

namespace platform {

namespace {

bool Touch(const TRect& A, const TRect& B) {
  return A.Left <= B.Right && B.Left <= A.Right && A.Top <= B.Bottom && B.Top <= A.Bottom;
}

std::vector<uint64_t> HashesOf(const std::vector<TCanvasOp>& Ops) {
  std::vector<uint64_t> Hashes;
  Hashes.reserve(Ops.size());
  for (const TCanvasOp& Op : Ops) Hashes.push_back(Op.Hash());
  return Hashes;
}

// A frame holds a few dozen calls: a sorted copy is searched faster than a hash set is
// built, and costs one allocation instead of one per call.
std::vector<uint64_t> Sorted(std::vector<uint64_t> Hashes) {
  std::sort(Hashes.begin(), Hashes.end());
  return Hashes;
}

bool Holds(const std::vector<uint64_t>& SortedHashes, uint64_t Hash) {
  return std::binary_search(SortedHashes.begin(), SortedHashes.end(), Hash);
}

}  // namespace

std::vector<TRect> AreasToShow(const std::vector<TRect>& Changed, int Width, int Height,
                               bool Whole) {
  const TRect Frame{0, 0, Width, Height};
  if (Whole) return {Frame};
  std::vector<TRect> Areas;
  for (const TRect& R : Changed) {
    TRect Part;
    if (IntersectRect(Part, R, Frame)) Areas.push_back(Part);
  }
  return Areas;
}

void MergeRects(std::vector<TRect>& Rects) {
  std::erase_if(Rects, [](const TRect& R) { return R.IsEmpty(); });
  // A pass, over the rectangles in order of their tops, merges each with every later one it
  // touches, growing as it goes; those below its bottom cannot touch it. Another pass
  // follows while any grew, as a grown one may touch an earlier one.
  bool Merged = true;
  while (Merged) {
    Merged = false;
    std::stable_sort(Rects.begin(), Rects.end(),
                     [](const TRect& A, const TRect& B) { return A.Top < B.Top; });
    for (size_t I = 0; I < Rects.size(); ++I) {
      for (size_t J = I + 1; J < Rects.size() && Rects[J].Top <= Rects[I].Bottom;) {
        if (!Touch(Rects[I], Rects[J])) {
          ++J;
          continue;
        }
        Rects[I] = UnionRect(Rects[I], Rects[J]);
        Rects.erase(Rects.begin() + ptrdiff_t(J));
        Merged = true;
      }
    }
  }
}

// Each pixel's final value depends only on the calls that touch it, in their order. A
// pixel outside every unmatched call's bounds is touched by matched calls only, the same
// ones in the same order in both lists (a match pairs equal calls, and matches never
// cross), so it keeps its value. A sprite that only moved is matched with itself where it
// was: outside the parts MovedPart gives, the two calls do the same to every pixel.
TChanges Changes(const std::vector<TCanvasOp>& Old, const std::vector<TCanvasOp>& New) {
  const std::vector<uint64_t> OldHashes = HashesOf(Old);
  const std::vector<uint64_t> NewHashes = HashesOf(New);
  const std::vector<uint64_t> InOld = Sorted(OldHashes);
  const std::vector<uint64_t> InNew = Sorted(NewHashes);
  TChanges C;
  auto Changed = [&C](const TRect& Bounds) {
    C.Areas.push_back(Bounds);
    C.ToDraw.push_back(Bounds);
  };
  size_t I = 0;
  size_t J = 0;
  while (I < Old.size() && J < New.size()) {
    if (OldHashes[I] == NewHashes[J] && Old[I].SameAs(New[J])) {
      ++I;
      ++J;
      continue;
    }
    const bool Gone = !Holds(InNew, OldHashes[I]);
    const bool Fresh = !Holds(InOld, NewHashes[J]);
    if (Gone && Fresh && SameCallMoved(Old[I], New[J])) {
      std::optional<std::vector<TRect>> Parts = MovedPart(Old[I], New[J]);
      if (Parts) {
        C.Areas.push_back(Old[I].Bounds);
        C.Areas.push_back(New[J].Bounds);
        C.ToDraw.insert(C.ToDraw.end(), Parts->begin(), Parts->end());
      } else {
        Changed(Old[I].Bounds);
        Changed(New[J].Bounds);
      }
      ++I;
      ++J;
    } else if (Gone || !Fresh) {
      // Gone, or both calls met again further on (an order changed): the old one is
      // redrawn, wherever the other lands.
      Changed(Old[I++].Bounds);
    } else {
      Changed(New[J++].Bounds);  // new
    }
  }
  for (; I < Old.size(); ++I) Changed(Old[I].Bounds);
  for (; J < New.size(); ++J) Changed(New[J].Bounds);
  MergeRects(C.Areas);
  MergeRects(C.ToDraw);
  return C;
}

std::vector<TRect> ChangedAreas(const std::vector<TCanvasOp>& Old,
                                const std::vector<TCanvasOp>& New) {
  return Changes(Old, New).Areas;
}

TFrameRecorder::TFrame TFrameRecorder::Begin() {
  if (Depth_++ == 0) {
    Ops_.clear();
    Canvas_.BeginRecording(&Ops_);
  }
  return TFrame(*this);
}

TFrameRecorder::TFrame::~TFrame() {
  if (Recorder_ != nullptr) Recorder_->Leave(false);
}

void TFrameRecorder::TFrame::Finish() {
  TFrameRecorder* Recorder = Recorder_;
  Recorder_ = nullptr;
  Recorder->Leave(true);
}

void TFrameRecorder::Leave(bool Draw) {
  if (--Depth_ > 0) return;
  Canvas_.EndRecording();
  if (Draw) {
    Play();
    return;
  }
  Ops_.clear();
  Painted_.clear();
  Drawn_.clear();
}

// Each pixel's final value depends only on the calls that touch it, in their order: a
// call that sets every pixel of the target, whatever it held, leaves nothing of the calls
// before it.
void TFrameRecorder::DropCoveredCalls() {
  const auto Last = std::find_if(Ops_.rbegin(), Ops_.rend(),
                                 [this](const TCanvasOp& Op) { return CoversTarget(Op); });
  if (Last != Ops_.rend()) Ops_.erase(Ops_.begin(), std::prev(Last.base()));
}

TRect TFrameRecorder::WholeTarget() const {
  const TBitmap& Target = Canvas_.Target();
  return TRect{0, 0, Target.Width(), Target.Height()};
}

bool TFrameRecorder::CoversTarget(const TCanvasOp& Op) const {
  return Op.Covers && Op.Bounds == WholeTarget();
}

// Only a target that the last frame left as it was, and whose first call sets every
// pixel, can be drawn in part: each pixel then depends on this frame's calls alone.
bool TFrameRecorder::CanRedrawInPart() const {
  const TBitmap& Target = Canvas_.Target();
  return LastValid_ && Target.Identity() == LastTargetIdentity_ &&
         Target.Generation() == LastTargetGeneration_ && !Ops_.empty() &&
         CoversTarget(Ops_.front());
}

void TFrameRecorder::Play() {
  DropCoveredCalls();
  const TBitmap& Target = Canvas_.Target();
  const TRect Whole = WholeTarget();
  Painted_.assign(1, Whole);
  Drawn_.assign(1, Whole);
  if (CanRedrawInPart()) {
    TChanges C = Changes(LastOps_, Ops_);
    const int64_t Changed = std::accumulate(
        C.ToDraw.begin(), C.ToDraw.end(), int64_t(0),
        [](int64_t N, const TRect& R) { return N + int64_t(R.Width()) * R.Height(); });
    // Past half the frame, one pass over everything costs less than many pieces.
    if (2 * Changed <= int64_t(Whole.Width()) * Whole.Height()) {
      Painted_ = std::move(C.Areas);
      Drawn_ = std::move(C.ToDraw);
    }
  }
  for (const TRect& Area : Drawn_) {
    TRect Part;
    for (const TCanvasOp& Op : Ops_) {
      if (IntersectRect(Part, Op.Bounds, Area)) Canvas_.Play(Op, Part);
    }
  }
  std::swap(LastOps_, Ops_);
  LastValid_ = true;
  LastTargetIdentity_ = Target.Identity();
  LastTargetGeneration_ = Target.Generation();
}

}  // namespace platform

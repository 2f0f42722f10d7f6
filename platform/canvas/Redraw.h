// Redrawing a frame only where its recorded drawing calls differ from the last frame's:
// the frame recorder, and the matching of two frames' calls it rests on.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/canvas/Bitmap.h"

namespace platform {

// The rectangles outside which drawing New leaves every pixel as drawing Old left it.
// Calls equal in both lists and met in the same order are skipped; every other call's
// bounds are changed areas. Overlapping or touching rectangles are merged.
std::vector<TRect> ChangedAreas(const std::vector<TCanvasOp>& Old,
                                const std::vector<TCanvasOp>& New);

// The changed areas, and inside them the parts to draw again to turn the one picture into
// the other: less than the areas where a sprite only moved (see MovedPart).
struct TChanges {
  std::vector<TRect> Areas;
  std::vector<TRect> ToDraw;
};
TChanges Changes(const std::vector<TCanvasOp>& Old, const std::vector<TCanvasOp>& New);

// Replaces overlapping or touching rectangles by their bounding box until none are left.
void MergeRects(std::vector<TRect>& Rects);

// What a screen sends of a Width x Height frame: all of it after anything that made the
// screen lose its picture (Whole), else the changed areas clipped to the frame, the empty
// ones left out.
std::vector<TRect> AreasToShow(const std::vector<TRect>& Changed, int Width, int Height,
                               bool Whole);

// Owns partial redraw for one canvas (see TCanvas::Recorder). Between Begin and Finish
// the canvas only records its calls; Finish does them where they differ from the last
// frame's, or everywhere, and then tells what it painted. Frames nest: a Begin inside an
// open frame joins it, and only the outermost Finish draws, so a form can record its
// erase around the engine's own frame and learn what the two painted together. A call
// that covers the whole target makes the calls before it irrelevant: they are dropped.
class TFrameRecorder {
 public:
  explicit TFrameRecorder(TCanvas& Canvas) : Canvas_(Canvas) {}
  TFrameRecorder(const TFrameRecorder&) = delete;
  TFrameRecorder& operator=(const TFrameRecorder&) = delete;

  // Leaves its frame when Finish was not reached (a Draw threw): the outermost one then
  // stops the recording, the target is left as it was and the next frame draws whole
  // where it must.
  class [[nodiscard]] TFrame {
   public:
    explicit TFrame(TFrameRecorder& Recorder) : Recorder_(&Recorder) {}
    ~TFrame();
    TFrame(const TFrame&) = delete;
    TFrame& operator=(const TFrame&) = delete;
    // Does the recorded calls where the target must change, when this is the outermost
    // frame; an inner frame only closes.
    void Finish();

   private:
    TFrameRecorder* Recorder_;
  };

  // Starts recording the canvas's calls, or joins the frame already open; nothing
  // reaches the target until the outermost Finish.
  TFrame Begin();
  // The next frame is drawn whole.
  void Invalidate() { LastValid_ = false; }

  // The calls the last frame recorded: played over any picture in this order, they give
  // the frame it left. Their sources live as long as their owners keep them.
  const std::vector<TCanvasOp>& LastCalls() const { return LastOps_; }
  // Where the last frame may differ from the one before: the whole target, some parts,
  // or nothing (also when it was left unfinished).
  const std::vector<TRect>& Painted() const { return Painted_; }
  // What it drew to get there, inside Painted(): where a sprite only moved, the rows
  // where its picture changed.
  const std::vector<TRect>& Drawn() const { return Drawn_; }

 private:
  // Closes one level; the outermost also stops recording and, when Draw is set, draws.
  void Leave(bool Draw);
  void DropCoveredCalls();
  TRect WholeTarget() const;
  // Sets every pixel of the target, whatever it held.
  bool CoversTarget(const TCanvasOp& Op) const;
  void Play();
  bool CanRedrawInPart() const;
  TCanvas& Canvas_;
  int Depth_ = 0;  // frames open
  std::vector<TCanvasOp> Ops_;
  std::vector<TCanvasOp> LastOps_;  // what the target shows, when LastValid_
  std::vector<TRect> Painted_;
  std::vector<TRect> Drawn_;
  bool LastValid_ = false;
  uint64_t LastTargetIdentity_ = 0;
  uint64_t LastTargetGeneration_ = 0;  // the target as the last frame left it
};

}  // namespace platform

// Sprites, the owning sprite list and the sprite engine that moves, sorts, draws and
// frees them.
#pragma once
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/uBass.h"
#include "engine/uStream.h"
#include "platform/canvas/Bitmap.h"
#include "platform/system/Types.h"

namespace wv {

using platform::TBitmap;
using platform::TBlendFunction;
using platform::TCanvas;
using platform::TColor;
using platform::TPoint;
using platform::TRect;

constexpr int32_t MaxInt = INT32_MAX;

// The edge zone that ComputeEdge finds.
enum TEdge : uint8_t { edTop = 0, edBottom = 1, edLeft = 2, edRight = 3, edInside = 4 };

class TSpriteList;

// Reads an image file by its upper-cased extension: ".BMP" as a Windows bitmap,
// ".JPG"/".JPEG" as JPEG; a missing file gives an empty bitmap silently; any other
// extension shows "Format non supporté !" and gives an empty bitmap. A file that cannot
// be decoded, or whose picture would pass the game's budget for pictures, is shown in a
// box once for the run and gives an empty bitmap, as a missing one does. Each file is
// decoded once while it stays unchanged; the bitmaps read from it share its pixels.
TBitmap LoadImageFile(const std::string& FileName);

// Converts to 32 bits if needed; then every pixel whose whole value differs from the
// key gets alpha 255, and key pixels keep their alpha byte.
void MakeAlphaFromKey(TBitmap& Sheet, TColor KeyColor);
// Only for 32-bit sheets: every colour channel := channel * alpha div 255.
void PremultiplyAlpha(TBitmap& Sheet);

class TSprite {
 public:
  // The plain sprite: empty sheet, no frame size.
  TSprite();
  // A copy of Bitmap, cut into FrameWidth x FrameHeight frames. The caller keeps Bitmap.
  TSprite(const TBitmap& Bitmap, int32_t FrameWidth, int32_t FrameHeight);
  // The sheet read from FileName by LoadImageFile.
  TSprite(const std::string& FileName, int32_t FrameWidth, int32_t FrameHeight);
  // Frees the sheet and the sound. Does not take the sprite out of any list.
  virtual ~TSprite();
  TSprite(const TSprite&) = delete;
  TSprite& operator=(const TSprite&) = delete;

  virtual void ComputeEdge();
  virtual void Move();
  virtual void Animate();
  virtual void Draw();

  void SetId(int32_t Value);
  void SetList(TSpriteList* Value) { List = Value; }
  void SetCanvas(TCanvas* Value);
  void SetAlpha(uint8_t Value) { Blend.SourceConstantAlpha = Value; }
  void SetSheet(const TBitmap& Bitmap);
  void SetSheet(TBitmap&& Bitmap);
  void SetBounds(const TRect& Rect) { Bounds = Rect; }
  void SetAnimation(int32_t First, int32_t Last, int32_t Step, int32_t Delay, bool PingPong);
  void SetAnimationWithSound(int32_t First, int32_t Last, int32_t Step, int32_t Delay,
                             bool PingPong, const std::string& SoundFile, bool Loop);
  void SetFrame(int32_t Index);
  // Component 0 sets the speed, 1 the heading in degrees; then the step is recomputed.
  void SetMotion(int32_t Component, float Value);
  void UpdateVelocity();
  bool CollidesWith(const TSprite& Other) const;
  // Marks the sprite dead unless its Id is MaxInt.
  void Kill();
  void ForceKill() { Dead = true; }
  void UpdateDestRect();
  void SetPosition(int32_t NewX, int32_t NewY);
  void SetPosition(const TPoint& P) { SetPosition(P.X, P.Y); }
  void SetZ(int32_t Value) { Z = Value; }
  void ApplyVelocity() { SetPosition(X + DX, Y + DY); }
  void Hide() { Visible = false; }
  void Show() { Visible = true; }

  // Expires when the sprite is freed: lets an owner that handed the sprite to the
  // engine find out whether it still exists.
  std::weak_ptr<const void> LifeToken() const { return Life_; }

  int32_t Id = -1;
  TSpriteList* List = nullptr;
  TCanvas* Canvas = nullptr;
  bool HasCanvas = false;
  TRect Bounds;
  TBitmap Sheet;
  TBlendFunction Blend;
  bool UseAlpha = false;
  TRect SourceRect;
  TRect DestRect;
  uint8_t Edge = edInside;
  int32_t FirstFrame = 0;
  int32_t LastFrame = 0;
  int32_t AnimStep = 0;
  int32_t AnimCounter = 0;
  int32_t AnimDelay = 0;
  bool PingPong = false;
  bool Forward = true;
  std::unique_ptr<TBASSStream> Sound;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Z = -1;
  int32_t FrameWidth = 0;
  int32_t FrameHeight = 0;
  int32_t Columns = 0;
  int32_t Rows = 0;
  int32_t Frame = 0;
  float Speed = 0.0f;
  float Angle = 0.0f;
  int32_t DX = 0;
  int32_t DY = 0;
  bool Dead = false;
  bool Visible = true;

 private:
  // The animation's range, pace and direction, without selecting a frame.
  void SetAnimationFields(int32_t First, int32_t Last, int32_t Step, int32_t Delay,
                          bool IsPingPong);
  std::shared_ptr<const bool> Life_ = std::make_shared<const bool>(true);
};

// The engine's list: it owns its sprites, and removing one frees it.
class TSpriteList {
 public:
  TSpriteList() = default;
  ~TSpriteList();
  TSpriteList(const TSpriteList&) = delete;
  TSpriteList& operator=(const TSpriteList&) = delete;

  int32_t Count() const { return int32_t(Items_.size()); }
  TSprite* Items(int32_t Index) const { return Items_.at(size_t(Index)); }
  void Add(TSprite* Sprite) { Items_.push_back(Sprite); }
  // Takes the first entry that holds Sprite out of the list, then frees the sprite.
  void Remove(TSprite* Sprite);
  // Takes the entry at Index out of the list, then frees its sprite.
  void Delete(int32_t Index);
  void SetCapacity(int32_t Capacity);
  size_t Capacity() const { return Items_.capacity(); }
  // The classic in-place quicksort on the middle element; not stable.
  using TCompare = int (*)(const TSprite* A, const TSprite* B);
  void Sort(TCompare Compare);

 private:
  void QuickSort(int32_t L, int32_t R, TCompare Compare);
  std::vector<TSprite*> Items_;
};

class TSpriteEngine {
 public:
  // Opens the audio device first (a failure ends the program), then sets up the
  // engine over Canvas and Area.
  TSpriteEngine(TCanvas* Canvas, const TRect& Area);
  // Closes the audio device, then frees every sprite and the background.
  ~TSpriteEngine();
  TSpriteEngine(const TSpriteEngine&) = delete;
  TSpriteEngine& operator=(const TSpriteEngine&) = delete;

  // Hands the sprite to the engine, which owns it from then on.
  void Add(TSprite* Sprite);
  template <class T>
  T* Add(std::unique_ptr<T> Sprite) {
    T* Raw = Sprite.release();
    Add(static_cast<TSprite*>(Raw));
    return Raw;
  }
  int32_t Count() const { return Sprites.Count(); }
  // Called once per tick: Move of every live sprite, then a sort if one was added.
  void MoveAll();
  // Called once per paint: background, every live sprite, outlines, frame rate, as one
  // frame of the canvas's recorder, which does the calls where they differ from the last
  // paint's, or everywhere (see Invalidate). The recorded calls' sources live until the
  // next Purge.
  void DrawAll();
  // The next DrawAll draws the whole frame.
  void Invalidate();
  // Frees the dead sprites, from the last index down.
  void Purge();
  void KillAll();
  void Clear(bool All);
  void Sort();
  void SetTransparent(bool Value);
  void SetTransparentColor(TColor Color);
  void LoadBackground(const std::string& FileName);
  void SetCanvas(TCanvas* Value);
  int32_t Fps() const;

  TCanvas* Canvas = nullptr;
  TBitmap Background;
  bool HasBackground = false;
  bool HasCanvas = false;
  TRect Area;
  TSpriteList Sprites;
  bool NeedsSort = false;
  bool Transparent = true;
  TColor TransparentColor = platform::clFuchsia;
  bool ShowFps = false;
  bool ShowBounds = false;
  std::unique_ptr<TBASS> Audio;

 private:
  void PrepareSheet(TSprite& Sprite) const;
  // Stretches Background over Area, or copies the stretched picture kept from an earlier
  // paint while Background, Area and the canvas's size are as they were then.
  void DrawBackground();

  // The part of Area inside the canvas, as Background stretched over Area shows it.
  struct TBackgroundCache {
    TBitmap Picture;
    bool Valid = false;
    uint64_t Generation = 0;  // of Background
    TRect Area;
    TRect Clip;
  };
  TBackgroundCache BackgroundCache_;
};

}  // namespace wv

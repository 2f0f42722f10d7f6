/*
 * Moves, animates and draws sprites cut from sheets of equally sized frames, over an optional
 * stretched background. The engine's Add gives a sprite its canvas, bounds and prepared sheet, and
 * passes its ownership to the list. MoveAll then steps the living sprites and restores the Z order
 * when needed, and DrawAll paints the background and the sprites in list order, each advancing its
 * own animation as it is drawn. Killing a sprite only marks it; Purge deletes the marked ones
 * later, so the walks can go on over a stable list.
 */
#include "engine/uSprite.h"

#include <cmath>
#include <numbers>

#include "engine/uSpriteFps.h"
#include "platform/canvas/Redraw.h"
#include "platform/image/ImageCache.h"
#include "platform/image/Images.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Files.h"

namespace wv {

// ---------------------------------------------------------------------------
// Loading and alpha preparation

namespace {

// The result starts at the last dot and includes it: "photo.v2.jpg" gives ".JPG". Only the letters
// a to z are raised.
std::string UpperExtension(const std::string& FileName) {
  const size_t Dot = FileName.rfind('.');
  if (Dot == std::string::npos) return "";
  std::string Ext = FileName.substr(Dot);
  for (char& C : Ext) {
    if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
  }
  return Ext;
}

// Rounds to the nearest integer, exact halves to the even neighbour.
int32_t RoundHalfEven(long double Value) {
  // nearbyintl follows the current rounding mode, so this relies on the default one: 2.5 gives 2
  // and 3.5 gives 4.
  return int32_t(std::nearbyintl(Value));
}

}  // namespace

// A file that cannot be resolved gives a default bitmap without a message, while an unsupported
// extension shows a box first. The extension alone picks the reader; the content is not examined.
TBitmap LoadImageFile(const std::string& FileName) {
  const std::optional<std::string> Path = platform::ResolveFile(FileName);
  if (!Path) return TBitmap();
  const std::string Ext = UpperExtension(FileName);
  if (Ext == ".BMP") return platform::images::Load(*Path, platform::ReadBmpFile);
  if (Ext == ".JPG" || Ext == ".JPEG") return platform::images::Load(*Path, platform::ReadJpegFile);
  platform::MessageBoxA(nullptr, "Format non supporté !", "Erreur Format", platform::MB_OK);
  return TBitmap();
}

// Makes each pixel that differs from the key opaque and leaves the key pixels as they are. The
// comparison covers all 32 bits, alpha byte included. It runs before PremultiplyAlpha, which
// scales the colours by the alpha set here.
void MakeAlphaFromKey(TBitmap& Sheet, TColor KeyColor) {
  if (Sheet.BitDepth() != 32) Sheet.SetBitDepth(32);
  const platform::TPixel Key = platform::ColorToPixel(KeyColor);
  platform::TPixel* P = Sheet.Pixels();
  const size_t N = size_t(Sheet.Width()) * size_t(Sheet.Height());
  for (size_t I = 0; I < N; ++I) {
    if (P[I] != Key) P[I] |= 0xFF000000u;
  }
}

// Scales each colour by its alpha, rounding down: 0x80FF4000 has alpha 128, so red 255 becomes 128
// and green 64 becomes 32, giving 0x80802000. Opaque pixels keep their value. A second run would
// darken translucent pixels again, so a sheet goes through this once.
void PremultiplyAlpha(TBitmap& Sheet) {
  if (Sheet.BitDepth() != 32) return;
  platform::TPixel* P = Sheet.Pixels();
  const size_t N = size_t(Sheet.Width()) * size_t(Sheet.Height());
  for (size_t I = 0; I < N; ++I) {
    const uint32_t A = P[I] >> 24;
    const uint32_t R = ((P[I] >> 16) & 0xFF) * A / 255;
    const uint32_t G = ((P[I] >> 8) & 0xFF) * A / 255;
    const uint32_t B = (P[I] & 0xFF) * A / 255;
    P[I] = (A << 24) | (R << 16) | (G << 8) | B;
  }
}

// ---------------------------------------------------------------------------
// TSprite

TSprite::TSprite() {
  Blend.BlendOp = 0;
  Blend.BlendFlags = 0;
  SetAlpha(255);
  SetPosition(0, 0);
  Z = -1;
  Sound = std::make_unique<TBASSStream>();
  // A step of 0 makes Animate return at once, so a new sprite stands still until it is given an
  // animation.
  SetAnimation(0, 0, 0, 0, false);
  Show();
  SetId(-1);
  Edge = edInside;
}

TSprite::TSprite(const TBitmap& Bitmap, int32_t FrameW, int32_t FrameH) : TSprite() {
  // The frame size must be set before SetSheet, which derives the columns and rows from it.
  FrameWidth = FrameW;
  FrameHeight = FrameH;
  SetSheet(Bitmap);
}

TSprite::TSprite(const std::string& FileName, int32_t FrameW, int32_t FrameH) : TSprite() {
  FrameWidth = FrameW;
  FrameHeight = FrameH;
  SetSheet(LoadImageFile(FileName));
}

TSprite::~TSprite() = default;

// Zero is ignored and leaves the current Id in place.
void TSprite::SetId(int32_t Value) {
  if (Value != 0) Id = Value;
}

void TSprite::SetCanvas(TCanvas* Value) {
  Canvas = Value;
  HasCanvas = Value != nullptr;
}

void TSprite::SetSheet(const TBitmap& Bitmap) {
  SetSheet(TBitmap(Bitmap));
}

void TSprite::SetSheet(TBitmap&& Bitmap) {
  Sheet = std::move(Bitmap);
  // Only whole frames count: a sheet 130 pixels wide with 64-pixel frames has 2 columns. A frame
  // size of 0 gives 0 columns instead of a division by zero.
  Columns = FrameWidth > 0 ? Sheet.Width() / FrameWidth : 0;
  Rows = FrameHeight > 0 ? Sheet.Height() / FrameHeight : 0;
  // The same frame index can lie elsewhere on the new sheet, so its source rectangle is computed
  // again.
  SetFrame(Frame);
}

void TSprite::SetAnimationFields(int32_t First, int32_t Last, int32_t Step, int32_t Delay,
                                 bool IsPingPong) {
  FirstFrame = First;
  LastFrame = Last;
  AnimStep = Step;
  AnimCounter = 0;
  AnimDelay = Delay;
  PingPong = IsPingPong;
  Forward = true;
}

void TSprite::SetAnimation(int32_t First, int32_t Last, int32_t Step, int32_t Delay,
                           bool IsPingPong) {
  SetAnimationFields(First, Last, Step, Delay, IsPingPong);
  SetFrame(First);
}

void TSprite::SetAnimationWithSound(int32_t First, int32_t Last, int32_t Step, int32_t Delay,
                                    bool IsPingPong, const std::string& SoundFile, bool Loop) {
  SetAnimationFields(First, Last, Step, Delay, IsPingPong);
  Sound->Load(SoundFile);
  Sound->SetLoop(Loop);
  Sound->Play();
  SetFrame(First);
}

// Frames are numbered left to right, then down. With 4 columns of 32x32 frames, index 6 becomes
// column 2, row 1, and the rectangle (64, 32, 96, 64). The test on Row also ends the loop when
// Columns is 0, where Column would never shrink.
void TSprite::SetFrame(int32_t Index) {
  Frame = Index;
  int32_t Column = Index;
  int32_t Row = 0;
  if (Index > Columns - 1) {
    do {
      Column -= Columns;
      ++Row;
    } while (!(Column < Columns || Row > Rows));
  }
  SourceRect = TRect{Column * FrameWidth, Row * FrameHeight, Column * FrameWidth + FrameWidth,
                     Row * FrameHeight + FrameHeight};
}

// Counts up by AnimStep per call and changes frame once AnimDelay is reached. Step 2 with delay 5
// counts 2, 4, 6 and changes on the third call; the surplus is dropped.
void TSprite::Animate() {
  if (AnimStep <= 0) return;
  AnimCounter += AnimStep;
  if (AnimCounter < AnimDelay) return;
  AnimCounter = 0;
  if (!PingPong) {
    SetFrame(Frame + 1);
    if (Frame > LastFrame) SetFrame(FirstFrame);
    return;
  }
  // With frames 0 to 3 this shows 0, 1, 2, 3, 2, 1, 0, 1, so an end frame is not repeated at the
  // turn. The turn is tested by equality, so the current frame has to lie within the range.
  SetFrame(Forward ? Frame + 1 : Frame - 1);
  if (Frame == LastFrame) {
    Forward = false;
  } else if (Frame == FirstFrame) {
    Forward = true;
  }
}

// Component 0 is the speed and 1 the angle, given in degrees and stored in radians. Other values
// only recompute the velocity.
void TSprite::SetMotion(int32_t Component, float Value) {
  if (Component == 0) {
    Speed = Value;
  } else if (Component == 1) {
    Angle = float(static_cast<long double>(Value) * std::numbers::pi_v<long double> / 180.0L);
  }
  UpdateVelocity();
}

// The velocity is in whole pixels: speed 10 at 30 degrees gives 8.66 and 5, stored as 9 and 5. A
// speed under half a pixel rounds to no movement.
void TSprite::UpdateVelocity() {
  const long double A = Angle;
  const long double S = Speed;
  DX = RoundHalfEven(std::cos(A) * S);
  DY = RoundHalfEven(std::sin(A) * S);
}

// Compares whole frame rectangles, so transparent pixels count too. Dead and Visible are not
// consulted.
bool TSprite::CollidesWith(const TSprite& Other) const {
  TRect Overlap;
  return platform::IntersectRect(Overlap, DestRect, Other.DestRect);
}

// An Id of MaxInt makes a sprite immune to Kill, and therefore to KillAll.
void TSprite::Kill() {
  if (Id != MaxInt) Dead = true;
}

// Draw and CollidesWith read DestRect rather than X and Y, so it must follow each change of
// position.
void TSprite::UpdateDestRect() {
  DestRect = TRect{X, Y, X + FrameWidth, Y + FrameHeight};
}

void TSprite::SetPosition(int32_t NewX, int32_t NewY) {
  X = NewX;
  Y = NewY;
  UpdateDestRect();
}

// The horizontal sides are tested first, so a sprite past a corner reports left or right. With
// Bounds.Right at 800 and a 64-pixel frame, X = 736 is still inside and 737 is edRight.
void TSprite::ComputeEdge() {
  if (X > Bounds.Right - FrameWidth) {
    Edge = edRight;
  } else if (X < Bounds.Left) {
    Edge = edLeft;
  } else if (Y > Bounds.Bottom - FrameHeight) {
    Edge = edBottom;
  } else if (Y < Bounds.Top) {
    Edge = edTop;
  } else {
    Edge = edInside;
  }
}

void TSprite::Move() {
  ApplyVelocity();
  // Comes after the step, so that Edge describes the new position.
  ComputeEdge();
}

void TSprite::Draw() {
  if (!HasCanvas || !Visible) return;
  // Runs after the visibility test, so a hidden sprite's animation pauses.
  Animate();
  if (!Sheet.Transparent) {
    Canvas->CopyRect(DestRect, Sheet, SourceRect);
  } else if (UseAlpha) {
    Canvas->AlphaBlend(DestRect.Left, DestRect.Top, FrameWidth, FrameHeight, Sheet, SourceRect.Left,
                       SourceRect.Top, FrameWidth, FrameHeight, Blend);
  } else {
    Canvas->TransparentBlt(DestRect.Left, DestRect.Top, FrameWidth, FrameHeight, Sheet,
                           SourceRect.Left, SourceRect.Top, FrameWidth, FrameHeight,
                           Sheet.TransparentColor);
  }
}

// ---------------------------------------------------------------------------
// TSpriteList

TSpriteList::~TSpriteList() {
  while (!Items_.empty()) Delete(Count() - 1);
}

// Deletes the sprite as well as taking it off the list. A pointer that is not in the list is
// ignored.
void TSpriteList::Remove(TSprite* Sprite) {
  for (size_t I = 0; I < Items_.size(); ++I) {
    if (Items_[I] == Sprite) {
      Delete(int32_t(I));
      return;
    }
  }
}

void TSpriteList::Delete(int32_t Index) {
  // at() throws on a bad index before the list has changed.
  TSprite* Sprite = Items_.at(size_t(Index));
  Items_.erase(Items_.begin() + Index);
  delete Sprite;  // after its removal: its destructor sees the list without it
}

// A vector's reserve never shrinks it, so a smaller capacity is reached by copying the pointers
// into a new vector and swapping. A capacity below the current count is ignored.
void TSpriteList::SetCapacity(int32_t Capacity) {
  if (size_t(Capacity) < Items_.capacity() && size_t(Capacity) >= Items_.size()) {
    std::vector<TSprite*> Trimmed;
    Trimmed.reserve(size_t(Capacity));
    Trimmed.assign(Items_.begin(), Items_.end());
    Items_.swap(Trimmed);
  } else if (size_t(Capacity) > Items_.capacity()) {
    Items_.reserve(size_t(Capacity));
  }
}

void TSpriteList::Sort(TCompare Compare) {
  if (Items_.size() > 1) QuickSort(0, Count() - 1, Compare);
}

// Sorts in place, recursing into the left part and looping over the right. Sprites that compare
// equal may change places: Z values 2, 1, 1 come out as 1, 1, 2 with the two 1s exchanged.
void TSpriteList::QuickSort(int32_t L, int32_t R, TCompare Compare) {
  int32_t I;
  do {
    I = L;
    int32_t J = R;
    // The pivot is kept as a pointer, not an index, because the swaps may move it.
    const TSprite* Pivot = Items_[size_t((L + R) / 2)];
    do {
      while (Compare(Items_[size_t(I)], Pivot) < 0) ++I;
      while (Compare(Items_[size_t(J)], Pivot) > 0) --J;
      if (I <= J) {
        std::swap(Items_[size_t(I)], Items_[size_t(J)]);
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J) QuickSort(L, J, Compare);
    L = I;
  } while (I < R);
}

// ---------------------------------------------------------------------------
// TSpriteEngine

namespace {
// Copying a kept stretched background beats stretching it again while both pictures stay
// in the last-level cache (1920x1080: 0.86 against 1.17 ms a frame); at 3840x2160 the copy
// reads 33 MB from memory and the stretch, which only writes, wins (3.3 against 9 ms).
constexpr int64_t kBackgroundCacheMaxPixels = int64_t(1) << 22;

// The limit is 4,194,304 pixels: 1920x1080 (2,073,600) is kept, 3840x2160 (8,294,400) is not.
// Widening to 64 bits comes before the multiplication.
bool CacheBackgroundOf(const TRect& Visible) {
  return int64_t(Visible.Width()) * Visible.Height() <= kBackgroundCacheMaxPixels;
}

// Lower Z sorts first, is drawn first and so lies behind.
int CompareZ(const TSprite* A, const TSprite* B) {
  if (A->Z < B->Z) return -1;
  if (A->Z > B->Z) return 1;
  return 0;
}
}  // namespace

TSpriteEngine::TSpriteEngine(TCanvas* NewCanvas, const TRect& NewArea) {
  Audio = std::make_unique<TBASS>(-1, 44100, 0, nullptr);
  Audio->SetVolume(1.0f);
  SetCanvas(NewCanvas);
  HasBackground = false;
  Area = NewArea;
  SetTransparent(true);
  SetTransparentColor(platform::clFuchsia);
  NeedsSort = false;
  ShowFps = false;
}

// The audio device closes before the sprites are deleted, so a sprite's destructor cannot count on
// Audio.
TSpriteEngine::~TSpriteEngine() {
  Audio.reset();
  Clear(true);
}

// A sheet that already has 32 bits keeps its pixels and its sprite's UseAlpha. Others are keyed
// and premultiplied here, in that order.
void TSpriteEngine::PrepareSheet(TSprite& Sprite) const {
  if (Sprite.Sheet.BitDepth() == 32) {
    Sprite.Blend.AlphaFormat = 1;
    return;
  }
  Sprite.UseAlpha = true;
  Sprite.Blend.AlphaFormat = 1;
  const TColor Key = TransparentColor;
  auto Prepare = [Key](TBitmap& Sheet) {
    Sheet.SetBitDepth(32);
    MakeAlphaFromKey(Sheet, Key);
    PremultiplyAlpha(Sheet);
  };
  // A sheet read from a file is prepared once for every sprite that shows it.
  if (!platform::images::Prepared(Sprite.Sheet, Key, Prepare)) Prepare(Sprite.Sheet);
}

// The sprite must have been created with new, because the list deletes it.
void TSpriteEngine::Add(TSprite* Sprite) {
  Sprite->SetCanvas(Canvas);
  PrepareSheet(*Sprite);
  Sprite->SetBounds(Area);
  Sprite->SetList(&Sprites);
  Sprite->Sheet.Transparent = Transparent;
  Sprite->Sheet.TransparentColor = TransparentColor;
  Sprites.Add(Sprite);
  NeedsSort = true;
}

void TSpriteEngine::MoveAll() {
  if (!HasCanvas) return;
  // The count is taken once, so a sprite added during a Move is first moved on the next call.
  // Sprites should be killed, not deleted, while the walk runs.
  const int32_t N = Count();
  for (int32_t I = 0; I < N; ++I) {
    TSprite* Sprite = Sprites.Items(I);
    if (!Sprite->Dead) Sprite->Move();
  }
  // Sorting waits until the walk is over, as reordering during it could skip a sprite or move one
  // twice.
  if (NeedsSort) {
    Sort();
    NeedsSort = false;
  }
}

void TSpriteEngine::DrawAll() {
  if (!HasCanvas) return;
  FpsTick();
  platform::TFrameRecorder::TFrame Frame = Canvas->Recorder().Begin();
  if (HasBackground) DrawBackground();
  const int32_t N = Count();
  for (int32_t I = 0; I < N; ++I) {
    TSprite* Sprite = Sprites.Items(I);
    if (!Sprite->Dead) Sprite->Draw();
    if (ShowBounds) Canvas->DrawFocusRect(Sprite->DestRect);
  }
  // Drawn after the sprites so that the text stays on top.
  if (ShowFps) Canvas->TextOut(5, 5, "FPS : " + std::to_string(Fps()));
  Frame.Finish();
}

void TSpriteEngine::Invalidate() {
  if (HasCanvas) Canvas->Recorder().Invalidate();
}

void TSpriteEngine::DrawBackground() {
  const TRect Clip = Canvas->ClipRect();
  TRect Visible;
  // A background of Area's size is copied as it is: a kept copy would only double the
  // memory it takes.
  const bool Unstretched =
      Background.Width() == Area.Width() && Background.Height() == Area.Height();
  TBackgroundCache& C = BackgroundCache_;
  // In these cases the background is drawn directly, and a picture kept from earlier is dropped to
  // release its memory.
  if (Background.Empty() || Unstretched || !platform::IntersectRect(Visible, Area, Clip) ||
      !CacheBackgroundOf(Visible)) {
    if (C.Valid) C = TBackgroundCache{};
    Canvas->StretchDraw(Area, Background);
    return;
  }
  // The kept picture is valid only for the background, area and clip it was made from.
  if (!C.Valid || C.Generation != Background.Generation() || C.Area != Area || C.Clip != Clip) {
    // The same source pixel for each destination pixel: the mapping is relative to Area.
    const TRect Shifted{Area.Left - Visible.Left, Area.Top - Visible.Top, Area.Right - Visible.Left,
                        Area.Bottom - Visible.Top};
    C.Picture.SetSize(Visible.Width(), Visible.Height());
    // With Area (0, 0, 800, 600) and Clip (100, 50, 500, 350), the picture is 400x300 and Shifted
    // is (-100, -50, 700, 550): still 800x600, with the hidden parts falling outside.
    C.Picture.Canvas().StretchDraw(Shifted, Background);
    C.Valid = true;
    C.Generation = Background.Generation();
    C.Area = Area;
    C.Clip = Clip;
  }
  Canvas->CopyRect(Visible, C.Picture, TRect{0, 0, Visible.Width(), Visible.Height()});
}

// Walks from the end so that a deletion does not shift the indexes still to be visited. The test
// against Count() covers destructors that shorten the list further.
void TSpriteEngine::Purge() {
  for (int32_t I = Count() - 1; I >= 0; --I) {
    // A destructor may have marked sprites below I dead: they are freed in this walk.
    if (I < Count() && Sprites.Items(I)->Dead) Sprites.Delete(I);
  }
  Sprites.SetCapacity(Count());
}

void TSpriteEngine::KillAll() {
  for (int32_t I = 0; I < Count(); ++I) Sprites.Items(I)->Kill();
  Purge();
}

void TSpriteEngine::Clear(bool All) {
  if (!All) {
    KillAll();
    return;
  }
  // Unlike KillAll, this is meant to reach the sprites whose Id is MaxInt too.
  for (int32_t I = 0; I < Count(); ++I) Sprites.Items(I)->ForceKill();
  Purge();
}

void TSpriteEngine::Sort() {
  Sprites.Sort(CompareZ);
}

void TSpriteEngine::SetTransparent(bool Value) {
  Transparent = Value;
  for (int32_t I = 0; I < Count(); ++I) Sprites.Items(I)->Sheet.Transparent = Value;
}

// Sheets already prepared keep the alpha made from the earlier colour, so choose the colour before
// adding sprites.
void TSpriteEngine::SetTransparentColor(TColor Color) {
  TransparentColor = Color;
  for (int32_t I = 0; I < Count(); ++I) Sprites.Items(I)->Sheet.TransparentColor = Color;
}

// HasBackground is set even when nothing could be loaded; DrawBackground tests for an empty
// picture itself.
void TSpriteEngine::LoadBackground(const std::string& FileName) {
  Background = LoadImageFile(FileName);
  HasBackground = true;
}

// Sprites receive the canvas in Add, so those already in the list keep the earlier one.
void TSpriteEngine::SetCanvas(TCanvas* Value) {
  Canvas = Value;
  HasCanvas = Value != nullptr;
}

int32_t TSpriteEngine::Fps() const {
  return LastFps;
}

}  // namespace wv

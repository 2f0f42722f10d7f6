// Frame composition against the memory floor and against SDL2's and pixman's software
// blitters on the same scenes, plus the tick and the mixer. Prints a one-line-per-figure
// summary at the end.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "actors/uDog.h"
#include "actors/uDuck.h"
#include "backends/desktop/SdlScreen.h"
#include "backends/headless/Headless.h"
#include "engine/uSprite.h"
#include "engine/uStream.h"
#include "game/uCursor.h"
#include "game/uMain.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/Sound.h"
#include "platform/canvas/Blit.h"
#include "platform/canvas/Redraw.h"
#include "sprites/uExplosion.h"
#include "sprites/uSpriteText.h"
#ifdef WV_BENCH_XVFB
#include "Browser.h"
#include "Xvfb.h"
#endif

namespace {

using platform::TBitmap;
using platform::TPixel;
using platform::TRect;

struct TSize {
  int W, H;
};
constexpr TSize kSizes[] = {{1920, 1080}, {3840, 2160}};

std::string SizeName(int W, int H) {
  return std::to_string(W) + "x" + std::to_string(H);
}

// ---------------------------------------------------------------------------
// Scenes built by the game's own code

enum TSceneKind { skMenu, skField };

// One running game at a time: the game keeps its engine in globals.
class TScene {
 public:
  TScene(int W, int H, TSceneKind Kind) : App_(W, H) {
    App_.CreateForm(wv::DuckForm);
    if (Kind == skField) BuildBusyField();
  }
  // Everything the game would draw in one paint.
  void Draw() {
    KeepAlive();
    wv::SpriteEngine->DrawAll();
  }
  // The next paint's scene, changed as much as one tick of play changes it: at the menu
  // the letters and ducks move; on the playfield the ducks fly, the explosions fade, the
  // dog walks and the cursor follows the mouse.
  void Step() {
    ++Tick_;
    if (Kept_.empty()) {
      wv::SpriteEngine->MoveAll();
      return;
    }
    const int Swing = Tick_ % 40 < 20 ? Tick_ % 40 : 40 - Tick_ % 40;  // back and forth
    for (size_t I = 0; I < Moving_.size(); ++I) {
      const TMoving& M = Moving_[I];
      M.Sprite->SetPosition(M.X + Swing * M.DX, M.Y + Swing * M.DY);
      M.Sprite->SetFrame(int32_t(Tick_ / 4 % std::max(1, M.Frames)));
    }
  }
  // Every paint draws the whole frame, as the first paint of a scene does.
  void DrawWhole() {
    wv::SpriteEngine->Invalidate();
    Draw();
  }
  void SetOutlines(bool On) { wv::SpriteEngine->ShowBounds = On; }
  // Where the last Draw changed the frame, as a screen is told.
  const std::vector<TRect>& Painted() const {
    return wv::SpriteEngine->Canvas->Recorder().Painted();
  }
  // What it drew to do so.
  const std::vector<TRect>& Drawn() const { return wv::SpriteEngine->Canvas->Recorder().Drawn(); }
  const TBitmap& Frame() const { return wv::DuckForm->Frame(); }
  // The frame as a screen takes it, free to move its pixels.
  TBitmap& FrameToShow() const { return wv::DuckForm->Frame(); }

 private:
  void BuildBusyField() {
    wv::DuckForm->StartGame();  // scenery, status bar, gauge, the round sign, the dog
    wv::TSpriteEngine& E = *wv::SpriteEngine;
    const TRect A = E.Area;
    E.Add(std::make_unique<wv::TDuck>(wv::dkBlue, A.Right / 3, A.Bottom / 3));
    E.Add(std::make_unique<wv::TDuck>(wv::dkBrown, A.Right * 2 / 3, A.Bottom / 4));
    Explosions_.push_back(E.Add(std::make_unique<wv::TExplosion>(0, A.Right / 2, A.Bottom / 2)));
    Explosions_.push_back(
        E.Add(std::make_unique<wv::TExplosion>(0, A.Right / 4, A.Bottom / 2 + 40)));
    E.Add(std::make_unique<wv::TSpriteText>(" 500 ", A.Right / 3 + 20, A.Bottom / 3 - 30,
                                            platform::clWhite));
    E.MoveAll();  // sorts by depth
    for (int I = 0; I < E.Count(); ++I) {
      wv::TSprite* S = E.Sprites.Items(I);
      Kept_.push_back(S);
      // Ducks fly 5 px a tick, the dog walks 2, the cursor sweeps 9.
      if (dynamic_cast<wv::TDuck*>(S) != nullptr) Moving_.push_back({S, S->X, S->Y, 5, -3, 3});
      if (dynamic_cast<wv::TDog*>(S) != nullptr) Moving_.push_back({S, S->X, S->Y, 2, 0, 4});
      if (S == wv::GameCursor) Moving_.push_back({S, A.Right / 2, A.Bottom / 2, 9, 4, 1});
    }
  }
  struct TMoving {
    wv::TSprite* Sprite;
    int32_t X, Y, DX, DY;
    int Frames;
  };
  // Signs expire and explosions fade out as frames are drawn: hold them mid-way so
  // every measured frame shows the same busy scene.
  void KeepAlive() {
    for (wv::TSprite* S : Kept_) {
      S->Dead = false;
      S->AnimCounter = 0;
    }
    for (size_t I = 0; I < Explosions_.size(); ++I) {
      Explosions_[I]->SetFrame(int32_t(6 + 3 * I + Tick_ % 3));
      Explosions_[I]->Show();
    }
  }
  platform::THeadlessApp App_;
  std::vector<wv::TSprite*> Kept_;
  std::vector<wv::TSprite*> Explosions_;
  std::vector<TMoving> Moving_;
  int Tick_ = 0;
};

// What the last paint drew, for the other libraries to draw the same.
struct TDrawStep {
  enum { Copy, Key, Blend } Mode;
  const TBitmap* Sheet;
  TRect Src, Dest;
  uint8_t K;
};
// The background arrives already stretched over Area by our own sampling, so every
// library copies the same picture unscaled: nearest-neighbour scalers disagree on where
// they sample (SDL and pixman at pixel centres, we at floor(x * sw / dw)).
struct TPlan {
  std::shared_ptr<TBitmap> Background;  // Area-sized
  TRect Area;
  std::vector<TDrawStep> Steps;
};

// Which parts of a plan to draw: the check compares them one at a time.
enum TLayer : unsigned { lyBackground = 1, lyCopy = 2, lyKey = 4, lyBlend = 8, lyAll = 15 };

unsigned LayerOf(const TDrawStep& S) {
  if (S.Mode == TDrawStep::Key) return lyKey;
  return S.Mode == TDrawStep::Blend ? lyBlend : lyCopy;
}

TPlan PlanOfLastPaint() {
  const wv::TSpriteEngine& E = *wv::SpriteEngine;
  TPlan P;
  if (E.HasBackground && !E.Background.Empty()) {
    P.Background = std::make_shared<TBitmap>(E.Area.Width(), E.Area.Height(), 32);
    P.Background->Canvas().StretchDraw(TRect{0, 0, E.Area.Width(), E.Area.Height()}, E.Background);
  }
  P.Area = E.Area;
  for (int I = 0; I < E.Count(); ++I) {
    const wv::TSprite& S = *E.Sprites.Items(I);
    if (S.Dead || !S.Visible || S.Sheet.Empty()) continue;
    TDrawStep Step{TDrawStep::Copy, &S.Sheet, S.SourceRect, S.DestRect,
                   S.Blend.SourceConstantAlpha};
    if (S.Sheet.Transparent) Step.Mode = S.UseAlpha ? TDrawStep::Blend : TDrawStep::Key;
    P.Steps.push_back(Step);
  }
  return P;
}

// ---------------------------------------------------------------------------
// Our canvas replaying a plan: only used to split the check into layers.

class TOurComposer {
 public:
  TOurComposer(const TPlan& Plan, int W, int H, unsigned Layers = lyAll)
      : Plan_(Plan), Frame_(W, H, 32), Layers_(Layers) {}
  void Compose() {
    platform::TCanvas& C = Frame_.Canvas();
    if (Plan_.Background && (Layers_ & lyBackground) != 0) {
      C.CopyRect(Plan_.Area, *Plan_.Background,
                 TRect{0, 0, Plan_.Background->Width(), Plan_.Background->Height()});
    }
    for (const TDrawStep& S : Plan_.Steps) {
      if ((Layers_ & LayerOf(S)) == 0) continue;
      const TRect& R = S.Src;
      if (S.Mode == TDrawStep::Copy) {
        C.CopyRect(S.Dest, *S.Sheet, R);
      } else if (S.Mode == TDrawStep::Key) {
        C.TransparentBlt(S.Dest.Left, S.Dest.Top, R.Width(), R.Height(), *S.Sheet, R.Left, R.Top,
                         R.Width(), R.Height(), S.Sheet->TransparentColor);
      } else {
        platform::TBlendFunction F;
        F.SourceConstantAlpha = S.K;
        F.AlphaFormat = 1;
        C.AlphaBlend(S.Dest.Left, S.Dest.Top, R.Width(), R.Height(), *S.Sheet, R.Left, R.Top,
                     R.Width(), R.Height(), F);
      }
    }
  }
  const TPixel* Pixels() const { return Frame_.Pixels(); }
  const TBitmap& Frame() const { return Frame_; }

 private:
  const TPlan& Plan_;
  TBitmap Frame_;
  unsigned Layers_;
};

// ---------------------------------------------------------------------------
// SDL2's blitters

SDL_Rect ToSdl(const TRect& R) {
  return SDL_Rect{R.Left, R.Top, R.Width(), R.Height()};
}

class TSdlComposer {
 public:
  TSdlComposer(const TPlan& Plan, int W, int H, unsigned Layers = lyAll)
      : Plan_(Plan), Pixels_(size_t(W) * size_t(H)), Layers_(Layers) {
    Dest_ = SDL_CreateRGBSurfaceWithFormatFrom(Pixels_.data(), W, H, 32, W * 4,
                                               SDL_PIXELFORMAT_ARGB8888);
    if (Plan.Background) Background_ = Wrap(*Plan.Background, SDL_BLENDMODE_NONE);
    for (const TDrawStep& S : Plan.Steps) {
      SDL_Surface*& Surface = Sheets_[KeyOf(S)];
      if (Surface != nullptr) continue;
      if (S.Mode == TDrawStep::Copy) {
        Surface = Wrap(*S.Sheet, SDL_BLENDMODE_NONE);
      } else if (S.Mode == TDrawStep::Key) {
        Surface = Wrap(*S.Sheet, SDL_BLENDMODE_NONE);
        SDL_SetColorKey(Surface, SDL_TRUE,
                        platform::ColorToPixel(S.Sheet->TransparentColor) & 0xFFFFFFu);
        SDL_SetSurfaceRLE(Surface, 1);
      } else {
        Surface = Wrap(*S.Sheet, SDL_BLENDMODE_BLEND);
        StraightAlpha(Surface, S.K);
        SDL_SetSurfaceRLE(Surface, 1);
      }
    }
  }
  ~TSdlComposer() {
    for (auto& [Key, Surface] : Sheets_) SDL_FreeSurface(Surface);
    if (Background_) SDL_FreeSurface(Background_);
    SDL_FreeSurface(Dest_);
  }
  void Compose() {
    if (Background_ && (Layers_ & lyBackground) != 0) {
      SDL_Rect Area = ToSdl(Plan_.Area);
      SDL_BlitSurface(Background_, nullptr, Dest_, &Area);
    }
    for (const TDrawStep& S : Plan_.Steps) {
      if ((Layers_ & LayerOf(S)) == 0) continue;
      SDL_Surface* Surface = Sheets_[KeyOf(S)];
      SDL_Rect Src = ToSdl(S.Src);
      SDL_Rect Dest = ToSdl(S.Dest);
      SDL_BlitSurface(Surface, &Src, Dest_, &Dest);
    }
  }
  const TPixel* Pixels() const { return Pixels_.data(); }

 private:
  using TSheetKey = std::tuple<const TBitmap*, int, uint8_t>;
  static TSheetKey KeyOf(const TDrawStep& S) {
    return {S.Sheet, S.Mode, S.Mode == TDrawStep::Blend ? S.K : 255};
  }
  // SDL blends straight (not premultiplied) colours, and with an alpha modulation it
  // truncates three times, up to two units off over a bright background: each sheet and
  // constant alpha gets its own surface with straight colours and alpha A * k / 255, once,
  // before the timing (which spares SDL the modulation).
  static void StraightAlpha(SDL_Surface* Surface, uint8_t K) {
    for (int Y = 0; Y < Surface->h; ++Y) {
      TPixel* Row = reinterpret_cast<TPixel*>(static_cast<uint8_t*>(Surface->pixels) +
                                              size_t(Y) * size_t(Surface->pitch));
      for (int X = 0; X < Surface->w; ++X) {
        const uint32_t A = Row[X] >> 24;
        TPixel Out = ((A * K + 127) / 255) << 24;
        for (int Shift = 0; A != 0 && Shift < 24; Shift += 8) {
          const uint32_t C = (Row[X] >> Shift) & 0xFF;
          Out |= std::min<uint32_t>(255, (C * 255 + A / 2) / A) << Shift;
        }
        Row[X] = Out;
      }
    }
  }
  // A copy: RLE encoding rewrites the surface's pixels.
  static SDL_Surface* Wrap(const TBitmap& B, SDL_BlendMode Mode) {
    SDL_Surface* S =
        SDL_CreateRGBSurfaceWithFormat(0, B.Width(), B.Height(), 32, SDL_PIXELFORMAT_ARGB8888);
    for (int Y = 0; Y < B.Height(); ++Y) {
      std::memcpy(static_cast<uint8_t*>(S->pixels) + size_t(Y) * size_t(S->pitch), B.ScanLine(Y),
                  size_t(B.Width()) * 4);
    }
    SDL_SetSurfaceBlendMode(S, Mode);
    return S;
  }
  const TPlan& Plan_;
  std::vector<TPixel> Pixels_;
  SDL_Surface* Dest_ = nullptr;
  SDL_Surface* Background_ = nullptr;
  std::map<TSheetKey, SDL_Surface*> Sheets_;
  unsigned Layers_;
};

// ---------------------------------------------------------------------------
// pixman

class TPixmanComposer {
 public:
  TPixmanComposer(const TPlan& Plan, int W, int H, unsigned Layers = lyAll)
      : Plan_(Plan), Pixels_(size_t(W) * size_t(H)), Layers_(Layers) {
    Dest_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, Pixels_.data(), W * 4);
    if (Plan.Background) Background_ = Image(*Plan.Background);
    for (const TDrawStep& S : Plan.Steps) {
      pixman_image_t*& Img = Sheets_[{S.Sheet, S.Mode}];
      if (Img == nullptr) Img = S.Mode == TDrawStep::Key ? KeyedImage(*S.Sheet) : Image(*S.Sheet);
      if (S.K != 255 && Masks_.count(S.K) == 0) {
        const pixman_color_t C{0, 0, 0, uint16_t(S.K * 257)};
        Masks_[S.K] = pixman_image_create_solid_fill(&C);
      }
    }
  }
  ~TPixmanComposer() {
    for (auto& [Key, Img] : Sheets_) pixman_image_unref(Img);
    for (auto& [K, Img] : Masks_) pixman_image_unref(Img);
    if (Background_) pixman_image_unref(Background_);
    pixman_image_unref(Dest_);
  }
  void Compose() {
    if (Background_ && (Layers_ & lyBackground) != 0) {
      pixman_image_composite32(PIXMAN_OP_SRC, Background_, nullptr, Dest_, 0, 0, 0, 0,
                               Plan_.Area.Left, Plan_.Area.Top, Plan_.Area.Width(),
                               Plan_.Area.Height());
    }
    for (const TDrawStep& S : Plan_.Steps) {
      if ((Layers_ & LayerOf(S)) == 0) continue;
      pixman_image_t* Img = Sheets_[{S.Sheet, S.Mode}];
      const pixman_op_t Op = S.Mode == TDrawStep::Copy ? PIXMAN_OP_SRC : PIXMAN_OP_OVER;
      pixman_image_t* Mask = S.K != 255 && S.Mode == TDrawStep::Blend ? Masks_[S.K] : nullptr;
      pixman_image_composite32(Op, Img, Mask, Dest_, S.Src.Left, S.Src.Top, 0, 0, S.Dest.Left,
                               S.Dest.Top, S.Src.Width(), S.Src.Height());
    }
  }
  const TPixel* Pixels() const { return Pixels_.data(); }

 private:
  pixman_image_t* Image(const TBitmap& B) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, B.Width(), B.Height(),
                                    const_cast<uint32_t*>(B.Pixels()), B.Width() * 4);
  }
  // pixman has no colour key: the key becomes alpha 0 once, when the sheet is prepared.
  pixman_image_t* KeyedImage(const TBitmap& B) {
    std::vector<TPixel>& Copy =
        Keyed_.emplace_back(B.Pixels(), B.Pixels() + B.Width() * B.Height());
    const TPixel Key = platform::ColorToPixel(B.TransparentColor) & 0xFFFFFFu;
    for (TPixel& P : Copy) P = (P & 0xFFFFFFu) == Key ? 0 : (P | 0xFF000000u);
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, B.Width(), B.Height(), Copy.data(),
                                    B.Width() * 4);
  }
  const TPlan& Plan_;
  std::vector<TPixel> Pixels_;
  std::vector<std::vector<TPixel>> Keyed_;
  pixman_image_t* Dest_ = nullptr;
  pixman_image_t* Background_ = nullptr;
  std::map<std::pair<const TBitmap*, int>, pixman_image_t*> Sheets_;
  std::map<uint8_t, pixman_image_t*> Masks_;
  unsigned Layers_;
};

// ---------------------------------------------------------------------------
// The check before the timing: the same picture, blends within one unit per channel.

struct TDiff {
  size_t Exact = 0;   // pixels not bit-identical
  size_t Beyond = 0;  // pixels with a channel off by more than one
  TRect Where{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};  // around those beyond
  TPixel OursAt = 0, TheirsAt = 0;                          // the first of them
};

TDiff Compare(const TBitmap& Ours, const TPixel* Theirs, bool WithAlpha) {
  TDiff D;
  const size_t N = size_t(Ours.Width()) * size_t(Ours.Height());
  const TPixel Mask = WithAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
  for (size_t I = 0; I < N; ++I) {
    const TPixel A = Ours.Pixels()[I] & Mask, B = Theirs[I] & Mask;
    if (A == B) continue;
    ++D.Exact;
    for (int Shift = 0; Shift < 32; Shift += 8) {
      if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > 1) {
        if (D.Beyond++ == 0) D.OursAt = A, D.TheirsAt = B;
        const int X = int(I % size_t(Ours.Width())), Y = int(I / size_t(Ours.Width()));
        D.Where = TRect{std::min(D.Where.Left, X), std::min(D.Where.Top, Y),
                        std::max(D.Where.Right, X + 1), std::max(D.Where.Bottom, Y + 1)};
        break;
      }
    }
  }
  return D;
}

// Splits a failed check into the background and each kind of sprite drawing, each drawn
// alone on a black frame by us and by both peers.
void PrintLayerDiffs(const TPlan& Plan, int W, int H) {
  const std::pair<unsigned, const char*> Layers[] = {{lyBackground, "background"},
                                                     {lyCopy, "copied sprites"},
                                                     {lyKey, "keyed sprites"},
                                                     {lyBlend, "blended sprites"}};
  for (const auto& [Layer, Name] : Layers) {
    TOurComposer Ours(Plan, W, H, Layer);
    Ours.Compose();
    TSdlComposer Sdl(Plan, W, H, Layer);
    Sdl.Compose();
    TPixmanComposer Pixman(Plan, W, H, Layer);
    Pixman.Compose();
    const TDiff S = Compare(Ours.Frame(), Sdl.Pixels(), false);
    const TDiff P = Compare(Ours.Frame(), Pixman.Pixels(), false);
    std::printf("  %-16s sdl: %zu beyond +-1; pixman: %zu beyond +-1\n", Name, S.Beyond, P.Beyond);
  }
}

std::vector<std::pair<std::string, double>> CheckFigures;
std::vector<std::pair<std::string, double>> ProcessFigures;  // start-up and memory

bool CheckPeers() {
  bool Ok = true;
  for (const TSize& Size : kSizes) {
    for (const TSceneKind Kind : {skMenu, skField}) {
      TScene Scene(Size.W, Size.H, Kind);
      Scene.Draw();
      const TPlan Plan = PlanOfLastPaint();
      TSdlComposer Sdl(Plan, Size.W, Size.H);
      Sdl.Compose();
      TPixmanComposer Pixman(Plan, Size.W, Size.H);
      Pixman.Compose();
      const std::string Name =
          std::string(Kind == skMenu ? "menu" : "field") + "_" + SizeName(Size.W, Size.H);
      // SDL's blits carry the alpha byte differently: colours only.
      const TDiff S = Compare(Scene.Frame(), Sdl.Pixels(), false);
      const TDiff P = Compare(Scene.Frame(), Pixman.Pixels(), false);
      std::printf(
          "check %-18s sdl: %zu pixels differ, %zu beyond +-1; pixman: %zu differ, %zu beyond "
          "+-1\n",
          Name.c_str(), S.Exact, S.Beyond, P.Exact, P.Beyond);
      CheckFigures.emplace_back("check_" + Name + "_sdl_beyond_1", double(S.Beyond));
      CheckFigures.emplace_back("check_" + Name + "_pixman_beyond_1", double(P.Beyond));
      for (const auto& [Peer, D] : {std::pair{"sdl", S}, std::pair{"pixman", P}}) {
        if (D.Beyond == 0) continue;
        std::printf("  %s beyond +-1 within (%d,%d)-(%d,%d), first: ours %08x, theirs %08x\n", Peer,
                    D.Where.Left, D.Where.Top, D.Where.Right, D.Where.Bottom, D.OursAt, D.TheirsAt);
      }
      if (S.Beyond != 0 || P.Beyond != 0) PrintLayerDiffs(Plan, Size.W, Size.H);
      Ok = Ok && S.Beyond == 0 && P.Beyond == 0;
    }
  }
  return Ok;
}

// ---------------------------------------------------------------------------
// Benchmarks

void BM_Memcpy(benchmark::State& State) {
  const size_t N = size_t(State.range(0)) * size_t(State.range(1));
  std::vector<TPixel> A(N, 0x11223344u), B(N, 0);
  for (auto _ : State) {
    std::memcpy(B.data(), A.data(), N * sizeof(TPixel));
    benchmark::DoNotOptimize(B.data());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(N * sizeof(TPixel)));
}

void BM_Fill(benchmark::State& State) {
  const size_t N = size_t(State.range(0)) * size_t(State.range(1));
  std::vector<TPixel> B(N, 0);
  uint32_t V = 0;
  for (auto _ : State) {
    std::fill(B.begin(), B.end(), ++V);
    benchmark::DoNotOptimize(B.data());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(N * sizeof(TPixel)));
}

// As the game paints: the scene changes by one tick, then only what changed is drawn.
// Cold: the caches are emptied between paints, as the 15 ms between two paints of the
// running game, shared with the display server and other programs, leave them.
void BM_Ours(benchmark::State& State, TSceneKind Kind, bool Outlines, bool Cold) {
  TScene Scene(int(State.range(0)), int(State.range(1)), Kind);
  Scene.SetOutlines(Outlines);
  std::vector<uint8_t> Evictor(Cold ? size_t(64) << 20 : 0, 1);
  int64_t Drawn = 0;
  for (auto _ : State) {
    if (Cold) {
      State.PauseTiming();
      for (size_t I = 0; I < Evictor.size(); I += 64) Evictor[I] = uint8_t(Evictor[I] + 1);
      benchmark::ClobberMemory();
      State.ResumeTiming();
    }
    Scene.Step();
    Scene.Draw();
    for (const TRect& R : Scene.Drawn()) Drawn += int64_t(R.Width()) * R.Height();
    benchmark::DoNotOptimize(Scene.Frame().Pixels());
  }
  State.counters["drawn"] =
      double(Drawn) / double(State.iterations()) / double(State.range(0) * State.range(1));
  State.SetLabel(platform::blit::PathName(platform::blit::ActivePath()));
}

// The same scenes drawn whole at every paint: the cost of composing a full frame.
void BM_OursWhole(benchmark::State& State, TSceneKind Kind) {
  TScene Scene(int(State.range(0)), int(State.range(1)), Kind);
  for (auto _ : State) {
    Scene.Step();
    Scene.DrawWhole();
    benchmark::DoNotOptimize(Scene.Frame().Pixels());
  }
  State.SetLabel(platform::blit::PathName(platform::blit::ActivePath()));
}

template <class TComposer>
void BM_Peer(benchmark::State& State, TSceneKind Kind) {
  TScene Scene(int(State.range(0)), int(State.range(1)), Kind);
  Scene.Draw();
  const TPlan Plan = PlanOfLastPaint();
  TComposer Composer(Plan, int(State.range(0)), int(State.range(1)));
  for (auto _ : State) {
    Composer.Compose();
    benchmark::DoNotOptimize(Composer.Pixels());
  }
}

// The hand-off: the composed frame copied into an SDL window's surface and sent, whole
// (the first frame, or after an expose) or only where the last paint changed it.
void BM_Present(benchmark::State& State, bool Whole) {
  const int W = int(State.range(0)), H = int(State.range(1));
  TScene Scene(W, H, skField);
  for (int I = 0; I < 3; ++I) {
    Scene.Step();
    Scene.Draw();
  }
  const std::vector<TRect> Changed =
      Whole ? std::vector<TRect>{TRect{0, 0, W, H}} : Scene.Painted();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    State.SkipWithError(SDL_GetError());
    return;
  }
  {
    platform::desktop::TSdlScreen Screen;
    if (!Screen.Open("bench", W, H, false)) {
      State.SkipWithError(SDL_GetError());
    } else {
      Screen.Present(Scene.FrameToShow(), {});  // the first frame goes whole
      for (auto _ : State) Screen.Present(Scene.FrameToShow(), Changed);
    }
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// What a click does before its sound can be mixed: the explosion with its sheet and its
// shot sound, created and started.
void BM_Click(benchmark::State& State) {
  TScene Scene(1920, 1080, skField);
  wv::TSpriteEngine& E = *wv::SpriteEngine;
  for (auto _ : State) {
    E.Add(std::make_unique<wv::TExplosion>(0, 500, 400));
    State.PauseTiming();
    E.KillAll();
    E.Purge();
    State.ResumeTiming();
  }
}

void BM_Tick(benchmark::State& State) {
  TScene Scene(1920, 1080, skField);
  for (auto _ : State) wv::DuckForm->Timer1Timer();
  State.counters["sprites"] = wv::SpriteEngine->Count();
}

// Count streams of the game's sounds in turn, looping; one is the menu's tune alone.
void BM_Mixer(benchmark::State& State, int Count) {
  TScene Scene(640, 480, skMenu);  // opens the engine's (manual) audio output
  std::vector<std::unique_ptr<wv::TBASSStream>> Streams;
  const char* Files[] = {"MEDIA\\SND\\intro.mp3", "MEDIA\\SND\\CanardVole.mp3",
                         "MEDIA\\SND\\chienMarche.mp3", "MEDIA\\SND\\tir.mp3"};
  // Mixing alone is timed: a tune decoded while it plays is decoded whole first.
  for (const char* File : Files) platform::audio::DecodedSeconds(File);
  for (int I = 0; I < Count; ++I) {
    Streams.push_back(std::make_unique<wv::TBASSStream>(Files[I % 4], true));
    Streams.back()->Play();
  }
  for (auto _ : State) platform::audio::RenderManual(platform::audio::kSampleRate);
}

void Register() {
  for (const TSize& S : kSizes) {
    benchmark::RegisterBenchmark("floor/memcpy", BM_Memcpy)->Args({S.W, S.H});
    benchmark::RegisterBenchmark("floor/fill", BM_Fill)->Args({S.W, S.H});
    benchmark::RegisterBenchmark("ours/menu", BM_Ours, skMenu, false, false)->Args({S.W, S.H});
    benchmark::RegisterBenchmark("ours/menu_cold", BM_Ours, skMenu, false, true)->Args({S.W, S.H});
    benchmark::RegisterBenchmark("ours/menu_outlines", BM_Ours, skMenu, true, false)
        ->Args({S.W, S.H});
    benchmark::RegisterBenchmark("ours/field", BM_Ours, skField, false, false)->Args({S.W, S.H});
    benchmark::RegisterBenchmark("ours/field_outlines", BM_Ours, skField, true, false)
        ->Args({S.W, S.H});
    benchmark::RegisterBenchmark("ours/menu_whole", BM_OursWhole, skMenu)->Args({S.W, S.H});
    benchmark::RegisterBenchmark("ours/field_whole", BM_OursWhole, skField)->Args({S.W, S.H});
    benchmark::RegisterBenchmark("sdl/menu", BM_Peer<TSdlComposer>, skMenu)->Args({S.W, S.H});
    benchmark::RegisterBenchmark("sdl/field", BM_Peer<TSdlComposer>, skField)->Args({S.W, S.H});
    benchmark::RegisterBenchmark("pixman/menu", BM_Peer<TPixmanComposer>, skMenu)->Args({S.W, S.H});
    benchmark::RegisterBenchmark("pixman/field", BM_Peer<TPixmanComposer>, skField)
        ->Args({S.W, S.H});
    benchmark::RegisterBenchmark("present/whole", BM_Present, true)->Args({S.W, S.H});
    benchmark::RegisterBenchmark("present/changed", BM_Present, false)->Args({S.W, S.H});
  }
  benchmark::RegisterBenchmark("tick/field", BM_Tick);
  benchmark::RegisterBenchmark("click/explosion_and_sound", BM_Click);
  benchmark::RegisterBenchmark("mixer/menu_tune_1s", BM_Mixer, 1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("mixer/16_streams_1s", BM_Mixer, 16)->Unit(benchmark::kMillisecond);
}

// Keeps the real time of every benchmark (the median when repeated), in nanoseconds.
class TRecorder : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& R : Runs) {
      if (R.error_occurred) continue;
      const double Ns =
          R.GetAdjustedRealTime() * (R.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
      // With repetitions the median stands for the benchmark, over any single run.
      if (R.run_type == Run::RT_Aggregate && R.aggregate_name == "median") {
        Keep(R, Ns);
        Medians.insert(R.run_name.str());
      } else if (R.run_type == Run::RT_Iteration && Medians.count(R.run_name.str()) == 0) {
        Keep(R, Ns);
      }
    }
    ConsoleReporter::ReportRuns(Runs);
  }
  std::map<std::string, double> Times;  // and counters, as "<name>:<counter>"
  std::set<std::string> Medians;

 private:
  void Keep(const Run& R, double Ns) {
    Times[R.run_name.str()] = Ns;
    for (const auto& [Name, Counter] : R.counters) Times[R.run_name.str() + ":" + Name] = Counter;
  }
};

void PrintSummary(const std::map<std::string, double>& T) {
  std::vector<std::pair<std::string, double>> Lines;
  auto Get = [&T](const std::string& Name) {
    const auto It = T.find(Name);
    return It == T.end() ? 0.0 : It->second;
  };
  for (const TSize& S : kSizes) {
    const std::string Args = "/" + std::to_string(S.W) + "/" + std::to_string(S.H);
    const std::string Size = SizeName(S.W, S.H);
    const double Memcpy = Get("floor/memcpy" + Args);
    Lines.emplace_back("memcpy_" + Size + "_ms", Memcpy / 1e6);
    Lines.emplace_back("fill_" + Size + "_vs_memcpy", Get("floor/fill" + Args) / Memcpy);
    for (const char* Scene : {"menu", "field"}) {
      const double Ours = Get(std::string("ours/") + Scene + Args);
      const double Whole = Get(std::string("ours/") + Scene + "_whole" + Args);
      const double Sdl = Get(std::string("sdl/") + Scene + Args);
      const double Pixman = Get(std::string("pixman/") + Scene + Args);
      const std::string Tag = std::string(Scene) + "_" + Size;
      Lines.emplace_back(Tag + "_ms", Ours / 1e6);
      Lines.emplace_back(Tag + "_vs_memcpy", Ours / Memcpy);
      Lines.emplace_back(Tag + "_share_drawn", Get(std::string("ours/") + Scene + Args + ":drawn"));
      Lines.emplace_back(Tag + "_outlines_vs_memcpy",
                         Get(std::string("ours/") + Scene + "_outlines" + Args) / Memcpy);
      Lines.emplace_back(Tag + "_whole_vs_memcpy", Whole / Memcpy);
      Lines.emplace_back(Tag + "_sdl_vs_memcpy", Sdl / Memcpy);
      Lines.emplace_back(Tag + "_pixman_vs_memcpy", Pixman / Memcpy);
      Lines.emplace_back(Tag + "_vs_best_peer", Ours / std::min(Sdl, Pixman));
      Lines.emplace_back(Tag + "_whole_vs_best_peer", Whole / std::min(Sdl, Pixman));
    }
    const double BestPeer = std::min(Get("sdl/field" + Args), Get("pixman/field" + Args));
    Lines.emplace_back("frame_" + Size + "_vs_memcpy", Get("ours/field" + Args) / Memcpy);
    Lines.emplace_back("frame_" + Size + "_vs_best_peer", Get("ours/field" + Args) / BestPeer);
    Lines.emplace_back("whole_frame_" + Size + "_vs_memcpy",
                       Get("ours/field_whole" + Args) / Memcpy);
    Lines.emplace_back("whole_frame_" + Size + "_vs_best_peer",
                       Get("ours/field_whole" + Args) / BestPeer);
    Lines.emplace_back("present_whole_" + Size + "_vs_memcpy",
                       Get("present/whole" + Args) / Memcpy);
    Lines.emplace_back("present_changed_" + Size + "_vs_memcpy",
                       Get("present/changed" + Args) / Memcpy);
  }
  Lines.emplace_back("tick_share_of_15ms", Get("tick/field") / 15e6);
  Lines.emplace_back("mixer_16_streams_share_of_core", Get("mixer/16_streams_1s") / 1e9);
  // The sound starts at the device's next period and is heard one buffer later: at worst
  // two periods after the click's handler.
  const double PeriodMs = 1e3 * platform::audio::kDeviceBufferFrames / platform::audio::kSampleRate;
  Lines.emplace_back("click_handler_ms", Get("click/explosion_and_sound") / 1e6);
  Lines.emplace_back("click_to_sound_ms", Get("click/explosion_and_sound") / 1e6 + 2 * PeriodMs);
  for (const auto& L : ProcessFigures) Lines.push_back(L);
  for (const auto& L : CheckFigures) Lines.push_back(L);
  std::printf("\nSummary (path %s)\n", platform::blit::PathName(platform::blit::ActivePath()));
  for (const auto& [Name, Value] : Lines) std::printf("%s: %.4g\n", Name.c_str(), Value);
}

// ---------------------------------------------------------------------------
// Whole processes: start-up and peak memory

// Runs Argv to its end, its standard output into Output; true when it exited with 0.
bool RunChild(const std::vector<std::string>& Argv, std::string& Output) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return false;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  std::vector<char*> Args;
  Args.reserve(Argv.size() + 1);
  for (const std::string& A : Argv) Args.push_back(const_cast<char*>(A.c_str()));
  Args.push_back(nullptr);
  pid_t Pid = -1;
  const bool Started = posix_spawn(&Pid, Args[0], &Actions, nullptr, Args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&Actions);
  close(Pipe[1]);
  char Buffer[256];
  for (ssize_t N; Started && (N = read(Pipe[0], Buffer, sizeof Buffer)) > 0;) {
    Output.append(Buffer, size_t(N));
  }
  close(Pipe[0]);
  int Status = 0;
  return Started && waitpid(Pid, &Status, 0) == Pid && WIFEXITED(Status) &&
         WEXITSTATUS(Status) == 0;
}

int64_t MonotonicNs() {
  timespec Now{};
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return int64_t(Now.tv_sec) * 1000000000 + Now.tv_nsec;
}

// From exec to the moment Program reports its first frame shown; negative on failure.
double StartUpNs(const std::string& Program) {
  const int64_t Start = MonotonicNs();
  std::string Text;
  RunChild({Program}, Text);  // the moment it printed counts, however it ended
  const size_t At = Text.find("first-frame-ns ");
  if (At == std::string::npos) return -1;
  return double(std::stoll(Text.substr(At + 15)) - Start);
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V.empty() ? 0.0 : V[V.size() / 2];
}

// The game's binary and the bare SDL program, started in turns.
void MeasureStartUp() {
  setenv("WISPVIRE_FIRST_FRAME_ONLY", "1", 1);
  std::vector<double> Game, Bare;
  for (int I = 0; I < 7; ++I) {
    Game.push_back(StartUpNs(WV_BENCH_GAME));
    Bare.push_back(StartUpNs(WV_BENCH_BARE_SDL));
  }
  unsetenv("WISPVIRE_FIRST_FRAME_ONLY");
  if (*std::min_element(Game.begin(), Game.end()) < 0 ||
      *std::min_element(Bare.begin(), Bare.end()) < 0) {
    std::printf("start-up: a program did not report its first frame\n");
    return;
  }
  const double G = Median(Game), B = Median(Bare);
  std::printf("start-up to first frame: game %.1f ms, bare SDL %.1f ms (medians of 7)\n", G / 1e6,
              B / 1e6);
  ProcessFigures.emplace_back("startup_ms", G / 1e6);
  ProcessFigures.emplace_back("startup_bare_sdl_ms", B / 1e6);
  ProcessFigures.emplace_back("startup_vs_bare_sdl", G / B);
}

// The child's side of MeasurePeakMemory: a scripted game at 1920 x 1080, aimed at the
// ducks and clicking, until it is over or a few minutes of play have passed.
void PlayScriptedGame() {
  platform::THeadlessApp App(1920, 1080);
  App.CreateForm(wv::DuckForm);
  App.Tick(20);
  App.MouseDown(platform::TShiftState{.Left = true});
  for (int Tick = 0; Tick < 12000 && wv::DuckForm->State != wv::gsGameOver; ++Tick) {
    for (int I = 0; I < wv::SpriteEngine->Count(); ++I) {
      const auto* Duck = dynamic_cast<const wv::TDuck*>(wv::SpriteEngine->Sprites.Items(I));
      if (Duck == nullptr || Duck->Dead) continue;
      App.MouseMove(Duck->X + Duck->FrameWidth / 2, Duck->Y + Duck->FrameHeight / 2);
      break;
    }
    if (Tick % 40 == 0) App.MouseDown(platform::TShiftState{.Left = true});
    App.Tick();
  }
  App.Tick(200);
  App.KeyDown(platform::VK_ESCAPE);
  App.Tick(50);
  std::printf("scripted game: round %d, score %d\n", int(wv::DuckForm->Round),
              int(wv::DuckForm->Score));
  // The kernel's high-water mark of this process's resident memory.
  std::ifstream Status("/proc/self/status");
  for (std::string Line; std::getline(Status, Line);) {
    if (Line.rfind("VmHWM:", 0) == 0) std::printf("peak-rss-kb %s\n", Line.substr(6).c_str());
  }
}

// Peak resident memory of a fresh process playing the scripted game. (Its rusage would
// not do: a spawned child inherits the spawning process's high-water mark.)
void MeasurePeakMemory() {
  std::string Text;
  const bool Ended = RunChild({"/proc/self/exe", "--scripted-game"}, Text);
  const size_t At = Text.find("peak-rss-kb ");
  if (!Ended || At == std::string::npos) {
    std::printf("peak memory: the scripted game failed\n");
    return;
  }
  const double Mb = std::stod(Text.substr(At + 12)) / 1024;
  std::printf("%s", Text.substr(0, At).c_str());
  std::printf("peak resident memory: %.1f MB\n", Mb);
  ProcessFigures.emplace_back("peak_memory_1920x1080_mb", Mb);
}

// The scenes read MEDIA from the working directory.
void EnterMediaFolder() {
  if (std::filesystem::exists("MEDIA")) return;
  for (const char* Dir : {WV_BENCH_DIST_DIR, WV_BENCH_FALLBACK_DIST_DIR}) {
    if (std::filesystem::exists(std::filesystem::path(Dir) / "MEDIA") && chdir(Dir) == 0) return;
  }
  std::fprintf(stderr, "wispvire_bench: no MEDIA folder found\n");
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  EnterMediaFolder();
  if (argc > 1 && std::strcmp(argv[1], "--scripted-game") == 0) {
    PlayScriptedGame();
    return 0;
  }
#ifdef WV_BENCH_XVFB
  // The figures under Xvfb alone, without the frame benchmarks.
  if (argc > 1 && std::strcmp(argv[1], "--xvfb-only") == 0) {
    std::printf("\nSummary\n");
    for (const auto& [Name, Value] : bench::MeasureUnderXvfb(WV_BENCH_BARE_SDL)) {
      std::printf("%s: %.4g\n", Name.c_str(), Value);
    }
    return 0;
  }
#endif
  // The browser build's figures alone.
  if (argc > 1 && std::strcmp(argv[1], "--web-only") == 0) {
    const bench::TFigures Figures = bench::MeasureInBrowser();
    std::printf("\nSummary\n");
    for (const auto& [Name, Value] : Figures) std::printf("%s: %.4g\n", Name.c_str(), Value);
    return 0;
  }
  // The frame benchmarks alone, without the process figures (start-up, memory, Xvfb, browser).
  const bool FramesOnly = argc > 1 && std::strcmp(argv[1], "--frames-only") == 0;
  benchmark::Initialize(&argc, argv);
  // A race between different pictures means nothing: no timing unless all agree.
  if (!CheckPeers()) {
    std::printf("check: some pixels differ by more than one unit (see above); no timing\n");
    return 1;
  }
  if (!FramesOnly) {
    MeasureStartUp();
    MeasurePeakMemory();
#ifdef WV_BENCH_XVFB
    for (const auto& Figure : bench::MeasureUnderXvfb(WV_BENCH_BARE_SDL)) {
      ProcessFigures.push_back(Figure);
    }
#endif
    for (const auto& Figure : bench::MeasureInBrowser()) ProcessFigures.push_back(Figure);
  }
  Register();
  TRecorder Recorder;
  benchmark::RunSpecifiedBenchmarks(&Recorder);
  PrintSummary(Recorder.Times);
  benchmark::Shutdown();
  return 0;
}

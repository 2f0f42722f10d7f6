/*
 * Runs the game from its menu to its game over, with the form as the place where events, rules and
 * scenes meet. InitSteps makes the engine, which owns the sprites, while the form keeps bare
 * pointers to the few it moves or tests later. Timer1Timer drives play: once DucksInFlight is 0,
 * CheckWaveEnd books the kills and sends a dog, and the dog calls NextStep, which picks the next
 * wave, the next round or the end. State decides what a click or key does, and BuildField must
 * come before StartRound, which needs the bar.
 */
#include "game/uMain.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "actors/uDog.h"
#include "actors/uDuck.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Files.h"
#include "sprites/uExplosion.h"
#include "sprites/uGround.h"
#include "sprites/uSign.h"
#include "sprites/uSpriteXY.h"

namespace wv {

// Borrowed from the form's Engine_: InitSteps sets it and DoneGame clears it. Null means there is
// no game, which is why the event handlers test it first.
TSpriteEngine* SpriteEngine = nullptr;
TDuckForm* DuckForm = nullptr;

namespace {

constexpr int32_t kGroundHeight = media::Ground.FrameHeight;
constexpr int32_t kGroundWidth = media::Ground.FrameWidth;
constexpr int32_t kGrassWidth = media::Grass.FrameWidth;
constexpr int32_t kGrassHeight = media::Grass.FrameHeight;
constexpr int32_t kDuckHeight = media::BlueDuck.FrameHeight;
constexpr int32_t kBarWidth = media::Bar.FrameWidth;
constexpr int32_t kBarHeight = media::Bar.FrameHeight;
// Has to be a multiple of DucksPerWave (1 or 2). With waves of 3, NextStep would still launch at 9
// and reach 12, and its test for exactly 10 kills could miss a perfect round.
constexpr int32_t kDucksPerRound = 10;
constexpr int32_t kShotsPerWave = 3;
constexpr int32_t kPerfectBonus = 10000;
constexpr const char* kScoreTemplate = "SCORE : XXXXXXXXXXXX";

// The kind of duck that flies in a round; from round 11 on the fastest keeps flying.
uint8_t DuckKindForRound(int32_t Round) {
  if (Round <= 2) return dkBlue;
  if (Round <= 6) return dkBlack;
  return dkBrown;
}

// Creates a plain sprite from a file, places it and hands it to the engine.
// A plain sprite cut from a picture of the catalogue.
std::unique_ptr<TSprite> MakeSprite(const TPictureFile& Picture) {
  return std::make_unique<TSprite>(Picture.FileName, Picture.FrameWidth, Picture.FrameHeight);
}

// Creates a plain sprite from a picture, places it and hands it to the engine.
TSprite* AddSprite(const TPictureFile& Picture, int32_t X, int32_t Y, int32_t Z, int32_t Id = -1) {
  // The engine takes ownership; the returned pointer is only good until the sprite is killed and
  // purged, so callers that keep it must drop it when the scene goes.
  auto Sprite = MakeSprite(Picture);
  Sprite->SetPosition(X, Y);
  Sprite->SetZ(Z);
  Sprite->SetId(Id);
  return SpriteEngine->Add(std::move(Sprite));
}

// Right and Bottom choose the corner; the duck's own size is taken off at those edges so that it
// stays wholly inside the area. First is the first of three consecutive frames, so 6 plays 6 to 8
// and 9 plays 9 to 11.
TSprite* AddCornerDuck(const TPictureFile& Picture, int32_t First, bool Right, bool Bottom) {
  const TRect& A = SpriteEngine->Area;
  auto Duck = MakeSprite(Picture);
  Duck->SetAnimation(First, First + 2, 1, 5, true);
  Duck->SetPosition(Right ? A.Right - Duck->FrameWidth : A.Left,
                    Bottom ? A.Bottom - Duck->FrameHeight : A.Top);
  return SpriteEngine->Add(std::move(Duck));
}

struct TTitleLetter {
  const TPictureFile& Picture;
  int32_t DX;  // from the middle of the screen
  int32_t DY;
};

// Offsets for the top left corner of each letter: in an area 1024 wide, the W starts at 512 - 244
// = 268.
constexpr TTitleLetter kTitle[] = {
    {media::LetterW, -244, -229}, {media::LetterI, -122, -214}, {media::LetterS, 0, -229},
    {media::LetterP, 122, -214},  {media::LetterV, -244, -29},  {media::LetterI, -122, -39},
    {media::LetterR, 0, -29},     {media::LetterE, 122, -44},
};

// Every picture and sound is read below this folder of the working directory.
constexpr const char* kMediaFolder = "MEDIA";

// Without its media folder the game was started from the wrong place: it says where it
// looked and ends, rather than show a blank screen.
[[noreturn]] void MediaFolderMissing(const std::vector<std::string>& Places) {
  std::string Text = "Dossier MEDIA introuvable : ";
  for (size_t I = 0; I < Places.size(); ++I) {
    if (I > 0) Text += " ; ";
    Text += platform::FullPath(Places[I] + "/" + kMediaFolder);
  }
  std::fprintf(stderr, "%s\n", Text.c_str());
  platform::MessageBoxA(nullptr, Text, "Erreur", platform::MB_OK);
  platform::Halt(1);
}

}  // namespace

TDuckForm::TDuckForm() {
  Caption = "Wispvire";
  SetWidth(868);
  SetHeight(629);
}

TDuckForm::~TDuckForm() {
  // FormDestroy may already have done this. A second run is harmless, since it finds the pointers
  // empty.
  DoneGame();
  if (DuckForm == this) DuckForm = nullptr;
}

// ---------------------------------------------------------------------------
// Events

void TDuckForm::FormCreate() {
  InitGame();
  ShowMenu();
}

void TDuckForm::FormDestroy() {
  DoneGame();
}

void TDuckForm::FormPaint() {
  if (SpriteEngine) SpriteEngine->DrawAll();
}

void TDuckForm::Timer1Timer() {
  if (!SpriteEngine) return;
  // Moving comes first so that Purge can drop what died in this tick, and the wave is judged on
  // the counts the moves have left. The repaint is requested last and shows the result of all
  // three.
  SpriteEngine->MoveAll();
  SpriteEngine->Purge();
  CheckWaveEnd();
  Invalidate();
}

void TDuckForm::FormMouseDown(platform::TMouseButton /*Button*/, platform::TShiftState Shift,
                              int /*X*/, int /*Y*/) {
  if (!SpriteEngine) return;
  // The left button is tested first, so with both held in the menu a one-duck game starts. The
  // mode must be set before StartGame, because StartRound derives DucksPerWave from it.
  if (Shift.Left) {
    if (State == gsShooting) {
      if (Shots == 0) return;
      // The shot goes where the cursor sprite stands, as last placed by FormMouseMove, not to the
      // coordinates of the click. The shift of 8 pixels left and up puts the explosion around that
      // point.
      SpriteEngine->Add(std::make_unique<TExplosion>(0, GameCursor->X - 8, GameCursor->Y - 8));
      --Shots;
      ShowShots();
    } else if (State == gsMenu) {
      TwoDucks = false;
      StartGame();
    }
  } else if (Shift.Right && State == gsMenu) {
    TwoDucks = true;
    StartGame();
  }
}

void TDuckForm::FormMouseMove(platform::TShiftState /*Shift*/, int X, int Y) {
  if (SpriteEngine) GameCursor->SetPosition(X, Y);
}

void TDuckForm::FormKeyDown(uint16_t& Key, platform::TShiftState /*Shift*/) {
  if (!SpriteEngine) {
    // Without a game (its start-up failed) Esc still lets the player leave.
    if (Key == platform::VK_ESCAPE) Close();
    return;
  }
  switch (Key) {
    case platform::VK_ESCAPE:
      if (State == gsMenu) {
        Close();
      } else {
        ShowMenu();
      }
      break;
    case platform::VK_F1:
      SpriteEngine->ShowFps = !SpriteEngine->ShowFps;
      break;
    case platform::VK_F2:
      SpriteEngine->SetTransparent(!SpriteEngine->Transparent);
      break;
    case platform::VK_F3:
      SpriteEngine->ShowBounds = !SpriteEngine->ShowBounds;
      break;
    default:
      break;
  }
}

// The menu, a game over (its sign says Esc leads back) or a game under way.
platform::TScene TDuckForm::Scene() const {
  switch (State) {
    case gsNone:
      return platform::TScene::Other;
    case gsMenu:
      return platform::TScene::Menu;
    case gsGameOver:
      return platform::TScene::Ended;
    default:
      return platform::TScene::Playing;
  }
}

// ---------------------------------------------------------------------------
// Start-up and shut-down

void TDuckForm::InitGame() {
  try {
    // The exception goes on to the caller after the clean-up, so FormCreate never reaches ShowMenu
    // without an engine.
    InitSteps();
  } catch (...) {
    // A start-up that cannot finish leaves no half-made game behind.
    DoneGame();
    throw;
  }
}

void TDuckForm::InitSteps() {
  const std::vector<std::string> Places = platform::ProgramPlaces();
  if (!platform::EnterPlaceHolding(kMediaFolder, Places)) MediaFolderMissing(Places);
  State = gsNone;
  platform::ShowCursor(false);
  DoubleBuffered = true;
  // Must come before the engine is made, because ClientRect gives the engine its area.
  CoverScreen();
  Engine_ = std::make_unique<TSpriteEngine>(&Canvas(), ClientRect());
  SpriteEngine = Engine_.get();
  // The engine frees the cursor with its other sprites; this pointer only borrows it, and DoneGame
  // clears it together with SpriteEngine.
  GameCursor = new TMyCursor(0, 0);
  SpriteEngine->Add(GameCursor);
  IntroMusic = std::make_unique<TBASSStream>(media::IntroMusic, false);
  GameOverMusic = std::make_unique<TBASSStream>(media::GameOverMusic, false);
  auto Text = std::make_unique<TSpriteText>(kScoreTemplate, 0, 0, platform::clWhite);
  Text->SetId(MaxInt);
  // ShowMenu and BuildField use this pointer straight after KillAll, so the score has to survive
  // that call.
  ScoreText = SpriteEngine->Add(std::move(Text));
}

void TDuckForm::CoverScreen() {
  SetWidth(platform::ScreenWidth());
  SetHeight(platform::ScreenHeight());
  SetTop(platform::ScreenHeight() / 2 - Height() / 2);
  SetLeft(platform::ScreenWidth() / 2 - Width() / 2);
}

// The screen may have changed since the last scene (the window moved to a monitor of another
// scale): a new scene lays out for it, one in progress keeps its own, fitted by the backend.
void TDuckForm::FollowScreen() {
  // Scene builders call this before they read Area, since their positions are all worked out from
  // it. An unchanged size leaves the area and the sprites alone.
  if (Width() == platform::ScreenWidth() && Height() == platform::ScreenHeight()) return;
  CoverScreen();
  SpriteEngine->Area = ClientRect();
  // The sprites that outlive the scene (the cursor, the score) move within the new area.
  for (int32_t I = 0; I < SpriteEngine->Count(); ++I) {
    SpriteEngine->Sprites.Items(I)->SetBounds(SpriteEngine->Area);
  }
}

void TDuckForm::DoneGame() {
  // The music goes before the engine, whose end closes the audio device. SpriteEngine is cleared
  // only after the reset, so it still points to the engine while that is being destroyed.
  IntroMusic.reset();
  GameOverMusic.reset();
  if (Engine_) {
    Engine_.reset();  // closes the audio device, then frees every sprite
    SpriteEngine = nullptr;
    GameCursor = nullptr;
  }
  ScoreText = nullptr;
  Bar = nullptr;
  ShotBox = nullptr;
}

// ---------------------------------------------------------------------------
// Scenes and the status bar

void TDuckForm::ShowMenu() {
  if (!SpriteEngine) return;
  FollowScreen();
  if (GameOverMusic->IsPlaying()) GameOverMusic->Stop();
  State = gsMenu;
  IntroMusic->Play();
  SpriteEngine->KillAll();
  // KillAll has just killed both sprites. With the pointers null, StartRound, LaunchWave and the
  // gauge methods return early instead of touching them.
  Bar = nullptr;
  ShotBox = nullptr;
  ScoreText->Hide();
  const TRect& A = SpriteEngine->Area;
  const TPictureFile& Banner = media::Menu;
  SpriteEngine->Add(std::make_unique<TSpriteXY>(
      Banner.FileName, Banner.FrameWidth, Banner.FrameHeight, 0, A.Right / 2 - Banner.FrameWidth,
      A.Bottom - Banner.FrameHeight - 20, Banner.FrameWidth, 1));
  SpriteEngine->LoadBackground(media::BlackBackground.FileName);
  AddCornerDuck(media::BlackDuck, 6, false, false);
  AddCornerDuck(media::BlackDuck, 9, true, false);
  AddCornerDuck(media::BrownDuck, 6, false, true);
  AddCornerDuck(media::BrownDuck, 9, true, true);
  for (const TTitleLetter& L : kTitle) {
    SpriteEngine->Add(std::make_unique<TSpriteXY>(L.Picture.FileName, L.Picture.FrameWidth,
                                                  L.Picture.FrameHeight, 1, A.Right / 2 + L.DX,
                                                  A.Bottom / 2 + L.DY, 15, 1));
  }
}

void TDuckForm::BuildField() {
  if (!SpriteEngine) return;
  FollowScreen();
  SpriteEngine->KillAll();
  Bar = nullptr;
  ShotBox = nullptr;
  SpriteEngine->LoadBackground(media::BlueBackground.FileName);
  const TRect& A = SpriteEngine->Area;
  // Runs up to and including the right edge so that a partly visible last tile is still laid:
  // tiles 100 wide in an area 1024 wide start at 0 to 1000, 11 in all.
  for (int32_t X = 0; X <= A.Right; X += kGroundWidth) {
    SpriteEngine->Add(std::make_unique<TGround>(X, A.Bottom - kGroundHeight));
  }
  for (int32_t X = 0; X <= A.Right; X += kGrassWidth) {
    AddSprite(media::Grass, X, A.Bottom - kGroundHeight - kGrassHeight, 4);
  }
  auto Tree = MakeSprite(media::Tree);
  Tree->SetPosition(A.Right / 20, A.Bottom - Tree->FrameHeight - kGroundHeight);
  Tree->SetZ(2);
  SpriteEngine->Add(std::move(Tree));
  auto Bush = MakeSprite(media::Bush);
  // Mirrors the tree's margin of a twentieth of the width: for 1024 that is 51, so the tree starts
  // at 51 and the bush at 973. The bush stands half its height above the ground's top edge.
  Bush->SetPosition(A.Right - A.Right / 20,
                    A.Bottom - Bush->FrameHeight - Bush->FrameHeight / 2 - kGroundHeight);
  Bush->SetZ(2);
  SpriteEngine->Add(std::move(Bush));
  // The status bar's parts are placed from the bar's corner and move with it. Their Z values step
  // up: bar 4, gauge slots 5, shot box, score and kill markers 6, shells 7.
  Bar = AddSprite(media::Bar, A.Right / 2 - 318, A.Bottom - kBarHeight, 4);
  ShotBox = AddSprite(media::ShotBox, Bar->X + 21, Bar->Y + 46, 6);
  // Puts the right edge of the score 5 pixels inside the right edge of the bar.
  ScoreText->SetPosition(Bar->X + kBarWidth - 5 - ScoreText->FrameWidth, Bar->Y + 47);
  ScoreText->SetZ(6);
  ScoreText->SetText("  ");
  ScoreText->Show();
}

void TDuckForm::KillById(int32_t Id) {
  for (int32_t I = 0; I < SpriteEngine->Count(); ++I) {
    TSprite* Sprite = SpriteEngine->Sprites.Items(I);
    // The loop counts up over the live list, so it relies on Kill leaving the sprite in place
    // until the engine purges.
    if (Sprite->Id == Id) Sprite->Kill();
  }
}

void TDuckForm::ShowShots() {
  if (!SpriteEngine) return;
  // The old icons must go before the new ones are added, as they share one id. The row is then
  // rebuilt from Shots: 3 shells stand at 6, 16 and 26 pixels from the box's left edge.
  KillById(idShotIcon);
  if (!ShotBox) return;
  for (int32_t I = 0; I < Shots; ++I) {
    AddSprite(media::Shell, ShotBox->X + 6 + 10 * I, ShotBox->Y + 5, 7, idShotIcon);
  }
}

void TDuckForm::MakeGaugeSlots() {
  if (!SpriteEngine || !Bar) return;
  // One slot for each kill the round demands. The slots share their id with the kill markers, so
  // StartRound clears both with one KillById and must do so before calling this.
  for (int32_t I = 0; I < KillsRequired; ++I) {
    auto Slot = MakeSprite(media::GaugeSlot);
    Slot->SetPosition(Bar->X + 180 + I * Slot->FrameWidth, Bar->Y + 50);
    Slot->SetZ(5);
    Slot->SetId(idRoundMarker);
    SpriteEngine->Add(std::move(Slot));
  }
}

// Kill counts from 1, so the first marker stands one marker width to the right of the 150 pixel
// offset.
void TDuckForm::PlaceKillMarker(int32_t Kill) {
  if (!SpriteEngine || !Bar) return;
  AddSprite(media::KillMarker, Bar->X + 150 + media::KillMarker.FrameWidth * Kill, Bar->Y + 50, 6,
            idRoundMarker);
}

void TDuckForm::ShowScore() {
  if (SpriteEngine) ScoreText->SetText(std::to_string(Score));
}

void TDuckForm::AddSign(uint8_t Kind, int32_t Top) {
  const TRect& A = SpriteEngine->Area;
  SpriteEngine->Add(std::make_unique<TSign>(Kind, A.Right / 2 - 64, A.Top + Top));
}

// ---------------------------------------------------------------------------
// Rules

void TDuckForm::StartGame() {
  if (!SpriteEngine) return;
  if (IntroMusic->IsPlaying()) IntroMusic->Stop();
  // StartRound adds one before it uses the number, so the first round is 1.
  Round = 0;
  Score = 0;
  BuildField();
  StartRound();
}

void TDuckForm::StartRound() {
  if (!SpriteEngine || !Bar) return;
  State = gsRoundIntro;
  AddSign(skRound, 128);
  KillById(idRoundMarker);
  DucksPerWave = TwoDucks ? 2 : 1;
  DucksInFlight = DucksPerWave;
  WaveKills = 0;
  DucksLaunched = 0;
  RoundKills = 0;
  ++Round;
  // The demand grows by one each round and stops at all ten ducks: 2 in round 1, 5 in round 4, 10
  // from round 9 on.
  KillsRequired = std::min(Round + 1, kDucksPerRound);
  MakeGaugeSlots();
  // The walking dog starts the play: when its walk-in ends it calls NextStep, which finds
  // DucksLaunched at 0 and launches the first wave.
  SpriteEngine->Add(std::make_unique<TDog>(dsWalk, SpriteEngine->Area));
  ShowScore();
}

void TDuckForm::LaunchWave() {
  if (!SpriteEngine || !Bar || !ShotBox) return;
  State = gsShooting;
  DucksInFlight = DucksPerWave;
  WaveKills = 0;
  // Set before ShowShots, which draws as many shells as this says. Unused shots do not carry over
  // to the next wave.
  Shots = kShotsPerWave;
  ShowShots();
  const TRect& A = SpriteEngine->Area;
  for (int32_t I = 0; I < DucksPerWave; ++I) {
    const uint8_t Kind = DuckKindForRound(Round);
    const int32_t X = Random(A.Right);
    SpriteEngine->Add(std::make_unique<TDuck>(Kind, X, A.Bottom - kGroundHeight - kDuckHeight));
    ++DucksLaunched;
  }
}

void TDuckForm::CheckWaveEnd() {
  if (!SpriteEngine || State != gsShooting || DucksInFlight != 0) return;
  // Leaving gsShooting makes the wave count once; otherwise each later tick would add WaveKills to
  // RoundKills again.
  State = gsWaveResult;
  ShowScore();
  RoundKills += WaveKills;
  const TRect& A = SpriteEngine->Area;
  // WaveKills must be 0, 1 or 2. Any other value brings no dog, and it is the dog that calls
  // NextStep.
  switch (WaveKills) {
    case 0:
      SpriteEngine->Add(std::make_unique<TDog>(dsLaugh, A));
      break;
    case 1: {
      auto Dog = std::make_unique<TDog>(dsOneDuck, A);
      PlaceKillMarker(RoundKills);
      SpriteEngine->Add(std::move(Dog));
      break;
    }
    case 2: {
      auto Dog = std::make_unique<TDog>(dsTwoDucks, A);
      // RoundKills already includes this wave: 3 kills before and 2 now make 5, so the markers go
      // to places 4 and 5.
      PlaceKillMarker(RoundKills - 1);
      PlaceKillMarker(RoundKills);
      SpriteEngine->Add(std::move(Dog));
      break;
    }
    default:
      break;
  }
}

void TDuckForm::NextStep() {
  if (!SpriteEngine) return;
  // Waves go on until ten ducks have flown, ten waves of one or five of two; only then are the
  // kills judged. In round 3, 4 kills lead on and 3 end the game.
  if (DucksLaunched < kDucksPerRound) {
    LaunchWave();
    return;
  }
  if (RoundKills < KillsRequired) {
    GameOver();
    return;
  }
  if (RoundKills == kDucksPerRound) {
    AddSign(skPerfect, 64);
    // Needs no ShowScore here, because StartRound shows the new total.
    Score += kPerfectBonus;
  }
  StartRound();
}

void TDuckForm::GameOver() {
  if (!SpriteEngine || State == gsGameOver) return;
  GameOverMusic->Play();
  State = gsGameOver;
  AddSign(skGameOver, 128);
  // A plain sprite rather than a TDog, which would call NextStep at its end; the game stays over
  // until Esc leads to the menu.
  auto Dog = MakeSprite(media::Dog);
  Dog->SetAnimation(9, 10, 1, 5, false);
  Dog->SetZ(3);
  const TRect& A = SpriteEngine->Area;
  Dog->SetPosition(A.Right / 2 - Dog->FrameWidth / 2, A.Bottom - Dog->FrameHeight - 125);
  SpriteEngine->Add(std::move(Dog));
}

}  // namespace wv

// The main form: carries the whole game. It owns the counters and the music, creates
// the sprite engine and the aiming cursor, runs the 15 ms loop, builds the scenes
// and applies the rules of rounds, waves and shots.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/uSprite.h"
#include "engine/uStream.h"
#include "game/uCursor.h"
#include "game/uGameDEF.h"
#include "platform/host/Form.h"
#include "sprites/uSpriteText.h"

namespace wv {

class TDuckForm;

// One of each for the whole run.
extern TSpriteEngine* SpriteEngine;
extern TDuckForm* DuckForm;

class TDuckForm : public platform::TForm {
 public:
  TDuckForm();
  ~TDuckForm() override;

  // Events.
  void FormCreate() override;
  void FormDestroy() override;
  void FormPaint() override;
  void Timer1Timer() override;
  void FormMouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X,
                     int Y) override;
  void FormMouseMove(platform::TShiftState Shift, int X, int Y) override;
  void FormKeyDown(uint16_t& Key, platform::TShiftState Shift) override;
  platform::TScene Scene() const override;

  // Start-up and shut-down.
  void InitGame();
  void DoneGame();

  // Scenes and the status bar.
  void ShowMenu();
  void BuildField();
  void ShowShots();
  void MakeGaugeSlots();
  void PlaceKillMarker(int32_t Kill);
  void ShowScore();

  // Rules.
  void StartGame();
  void StartRound();
  void LaunchWave();
  // Called by the dog when its walk-in or its result is over.
  void NextStep();
  void GameOver();
  // The third step of every tick.
  void CheckWaveEnd();

  uint8_t State = gsNone;
  bool TwoDucks = false;
  std::unique_ptr<TBASSStream> IntroMusic;
  std::unique_ptr<TBASSStream> GameOverMusic;
  int32_t Score = 0;
  int32_t DucksInFlight = 0;
  int32_t DucksPerWave = 0;
  int32_t DucksLaunched = 0;
  int32_t WaveKills = 0;
  int32_t RoundKills = 0;
  int32_t KillsRequired = 0;
  int32_t Shots = 0;
  int32_t Round = 0;
  TSprite* Bar = nullptr;
  TSprite* ShotBox = nullptr;
  TSpriteText* ScoreText = nullptr;

 private:
  void InitSteps();
  // Sizes the form to the logical screen, in its middle.
  void CoverScreen();
  void FollowScreen();
  void KillById(int32_t Id);
  void AddSign(uint8_t Kind, int32_t Top);
  // The engine this form made; SpriteEngine points to it while it lives.
  std::unique_ptr<TSpriteEngine> Engine_;
};

}  // namespace wv

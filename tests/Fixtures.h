// Shared test fixtures: a headless platform (test clock, silent sound output,
// recorded message boxes) with the game's globals set up as the form would.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/uSprite.h"
#include "game/uCursor.h"
#include "game/uGameDEF.h"
#include "game/uMain.h"
#include "platform/Headless.h"

namespace wvtest {

// An engine over an in-memory canvas, with the cursor added and a form that was never
// shown, as the sprite kinds and actors see the game from inside a tick.
class EngineFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 768;

  void SetUp() override {
    App = std::make_unique<platform::THeadlessApp>(kWidth, kHeight);
    Screen = std::make_unique<platform::TBitmap>(kWidth, kHeight, 32);
    Form = std::make_unique<wv::TDuckForm>();
    wv::DuckForm = Form.get();
    Engine = std::make_unique<wv::TSpriteEngine>(&Screen->Canvas(), platform::TRect{0, 0, kWidth, kHeight});
    wv::SpriteEngine = Engine.get();
    wv::GameCursor = new wv::TMyCursor(0, 0);
    Engine->Add(wv::GameCursor);
    wv::RandSeed = 0;
  }

  void TearDown() override {
    Engine.reset();
    wv::SpriteEngine = nullptr;
    wv::GameCursor = nullptr;
    wv::DuckForm = nullptr;
    Form.reset();
    App.reset();
  }

  // One tick as the form runs it, without the end-of-wave check: moves, purge, paint.
  void Tick() {
    App->AdvanceTime(platform::kTimerIntervalMs);
    Engine->MoveAll();
    Engine->Purge();
    Engine->DrawAll();
  }

  std::unique_ptr<platform::THeadlessApp> App;
  std::unique_ptr<platform::TBitmap> Screen;
  std::unique_ptr<wv::TDuckForm> Form;
  std::unique_ptr<wv::TSpriteEngine> Engine;
};

// Makes a temporary folder, with an empty MEDIA folder in it, the working directory for
// one test and restores the old one.
class TempDirFixture {
 public:
  TempDirFixture();
  ~TempDirFixture();
  TempDirFixture(const TempDirFixture&) = delete;
  TempDirFixture& operator=(const TempDirFixture&) = delete;
  const std::filesystem::path& Path() const { return Dir_; }
  // Writes a file below the folder (folders are made as needed).
  void Write(const std::string& Name, const std::string& Bytes) const;

 private:
  std::filesystem::path Old_;
  std::filesystem::path Dir_;
};

// Frames of silence (MPEG-1 layer III, 128 kbit/s, 44.1 kHz, 1152 samples each): a
// sound of known length without an encoder.
std::string SilentMp3(int Frames);

// A 24-bit BMP file of W x H pixels, every pixel from Pixel(x, y) as a TColor.
template <class F>
std::string MakeBmp24(int W, int H, F&& Pixel);

}  // namespace wvtest

#include "FixturesImpl.h"

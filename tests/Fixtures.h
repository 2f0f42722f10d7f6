// Shared test fixtures: a headless platform (test clock, silent sound output,
// recorded message boxes) with the game's globals set up as the form would.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "backends/headless/Headless.h"
#include "engine/uSprite.h"
#include "game/uCursor.h"
#include "game/uGameDEF.h"
#include "game/uMain.h"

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
    Engine = std::make_unique<wv::TSpriteEngine>(&Screen->Canvas(),
                                                 platform::TRect{0, 0, kWidth, kHeight});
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
  TempDirFixture() : Old_(std::filesystem::current_path()) {
    std::random_device Rd;
    Dir_ = std::filesystem::temp_directory_path() / ("wispvire-test-" + std::to_string(Rd()));
    // A game's folder whose media files are all missing until a test writes them.
    std::filesystem::create_directories(Dir_ / "MEDIA");
    std::filesystem::current_path(Dir_);
  }
  ~TempDirFixture() {
    std::error_code Ec;
    std::filesystem::current_path(Old_, Ec);
    std::filesystem::remove_all(Dir_, Ec);
  }
  TempDirFixture(const TempDirFixture&) = delete;
  TempDirFixture& operator=(const TempDirFixture&) = delete;
  const std::filesystem::path& Path() const { return Dir_; }
  // Writes a file below the folder (folders are made as needed).
  void Write(const std::string& Name, const std::string& Bytes) const {
    const std::filesystem::path P = Dir_ / Name;
    std::filesystem::create_directories(P.parent_path());
    std::ofstream(P, std::ios::binary) << Bytes;
  }

 private:
  std::filesystem::path Old_;
  std::filesystem::path Dir_;
};

namespace detail {
inline void Put16(std::string& S, uint32_t V) {
  S += char(V & 0xFF);
  S += char((V >> 8) & 0xFF);
}
inline void Put32(std::string& S, uint32_t V) {
  Put16(S, V & 0xFFFF);
  Put16(S, V >> 16);
}
}  // namespace detail

// Frames of silence (MPEG-1 layer III, 128 kbit/s, 44.1 kHz, 1152 samples each): a
// sound of known length without an encoder.
inline std::string SilentMp3(int Frames) {
  std::string Frame(417, '\0');
  Frame[0] = char(0xFF);
  Frame[1] = char(0xFB);
  Frame[2] = char(0x90);
  std::string Bytes;
  for (int I = 0; I < Frames; ++I) Bytes += Frame;
  return Bytes;
}

// A 24-bit BMP file of W x H pixels, every pixel from Pixel(x, y) as a TColor.
template <class F>
std::string MakeBmp24(int W, int H, F&& Pixel) {
  const int RowBytes = (W * 3 + 3) & ~3;
  const uint32_t DataSize = uint32_t(RowBytes * H);
  std::string S = "BM";
  detail::Put32(S, 54 + DataSize);
  detail::Put32(S, 0);
  detail::Put32(S, 54);
  detail::Put32(S, 40);
  detail::Put32(S, uint32_t(W));
  detail::Put32(S, uint32_t(H));
  detail::Put16(S, 1);
  detail::Put16(S, 24);
  detail::Put32(S, 0);
  detail::Put32(S, DataSize);
  detail::Put32(S, 2835);
  detail::Put32(S, 2835);
  detail::Put32(S, 0);
  detail::Put32(S, 0);
  for (int Y = H - 1; Y >= 0; --Y) {  // bottom-up
    std::string Row;
    for (int X = 0; X < W; ++X) {
      const uint32_t C = Pixel(X, Y);  // red in the low byte
      Row += char((C >> 16) & 0xFF);   // blue
      Row += char((C >> 8) & 0xFF);    // green
      Row += char(C & 0xFF);           // red
    }
    Row.resize(size_t(RowBytes), '\0');
    S += Row;
  }
  return S;
}

}  // namespace wvtest

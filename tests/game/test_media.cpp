// The generated MEDIA tree, read back through the game's own loaders: every file of the
// game's media catalogue is there under its exact name and on the catalogue's frame grid,
// sheets hold their frames, sprites are keyed on
// magenta without a blended fringe, backdrops are drawn for the screens players have,
// the status bar's frames fit the boxes the game fills, and every sound decodes with a
// length the game's pacing can live with and at the loudness its group has in the plan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Loudness.h"
#include "backends/headless/Headless.h"
#include "engine/uSprite.h"
#include "game/uGameDEF.h"
#include "game/uMain.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/Sound.h"
#include "platform/image/Images.h"
#include "platform/system/Files.h"
#include "tools/mediagen/LoudnessPlan.h"

namespace {

namespace fs = std::filesystem;
using platform::TBitmap;

namespace media = wv::media;

struct SpriteCase {
  const wv::TPictureFile& Picture;
  int Frames;
  bool Keyed;  // has see-through pixels
};

// clang-format off
const SpriteCase kSprites[] = {
    {media::BlueDuck, 24, true},   {media::BlackDuck, 24, true},  {media::BrownDuck, 24, true},
    {media::Dog, 12, true},        {media::Sign, 4, true},        {media::Explosion, 15, true},
    {media::Cursor, 1, true},      {media::Menu, 1, true},        {media::LetterW, 1, true},
    {media::LetterI, 1, true},     {media::LetterS, 1, true},     {media::LetterP, 1, true},
    {media::LetterV, 1, true},     {media::LetterR, 1, true},     {media::LetterE, 1, true},
    {media::Ground, 1, false},     {media::Grass, 1, true},       {media::Tree, 1, true},
    {media::Bush, 1, true},        {media::Bar, 1, true},         {media::Shell, 1, false},
    {media::GaugeSlot, 1, false},  {media::KillMarker, 1, true},
};
// clang-format on

// Shown whole: one frame. The backdrops are drawn for 16:9 at 1920 x 1080: exact there,
// and at 3840 x 2160 when that screen plays 1920 x 1080 scaled by two.
const wv::TPictureFile* const kJpegs[] = {&media::ShotBox, &media::BlueBackground,
                                          &media::BlackBackground};

struct SoundCase {
  const char* FileName;
  double MinSeconds;
  double MaxSeconds;
};

// The menu plays its tune once, for as long as the player stays: it lasts minutes.
// clang-format off
const SoundCase kSounds[] = {
    {media::ShotSound, 0.3, 0.5},      {media::WingBeatSound, 0.6, 1.2},
    {media::FallSound, 0.8, 1.2},      {media::LandingSound, 0.2, 0.5},
    {media::DogWalkSound, 4, 6},       {media::DogJumpSound, 0.8, 1.2},
    {media::DogPickUpSound, 1.5, 2.5}, {media::DogLaughSound, 1.5, 2.5},
    {media::IntroMusic, 120, 200},     {media::GameOverMusic, 3, 6},
};
// clang-format on

std::string Gfx(const std::string& Name) {
  return "MEDIA/GFX/" + Name;
}
// The file the game opens for a catalogue entry, found as the game finds it.
std::string Gfx(const wv::TPictureFile& Picture) {
  return Gfx(std::string(media::NameInFolder(Picture.FileName)));
}
std::string Snd(const char* FileName) {
  return "MEDIA/SND/" + std::string(media::NameInFolder(FileName));
}

std::set<std::string> NamesIn(const std::string& Folder) {
  std::set<std::string> Names;
  std::error_code Error;
  for (const fs::directory_entry& Entry : fs::directory_iterator(Folder, Error))
    Names.insert(Entry.path().filename().string());
  return Names;
}

bool IsKey(uint32_t Colour) {
  return Colour == platform::clFuchsia;
}

// A colour close enough to magenta to show as a pink fringe once the key is cut out.
bool IsNearKey(uint32_t Colour) {
  const int R = Colour & 0xff, G = (Colour >> 8) & 0xff, B = (Colour >> 16) & 0xff;
  return R > 200 && G < 60 && B > 200;
}

uint32_t ColourAt(const TBitmap& Picture, int X, int Y) {
  return platform::PixelToColor(Picture.Pixel(X, Y));
}

int OpaquePixelsInFrame(const TBitmap& Sheet, const wv::TPictureFile& Picture, int Frame) {
  const int W = Picture.FrameWidth, H = Picture.FrameHeight;
  const int Columns = Sheet.Width() / W;
  const int X0 = (Frame % Columns) * W, Y0 = (Frame / Columns) * H;
  int Count = 0;
  for (int Y = Y0; Y < Y0 + H; ++Y)
    for (int X = X0; X < X0 + W; ++X) Count += IsKey(ColourAt(Sheet, X, Y)) ? 0 : 1;
  return Count;
}

// Every name the game opens, found under the exact letters of the catalogue (the game's
// lookup forgives case, a player's file system may not) and through the game's own path
// lookup, whichever separator the catalogue writes.
TEST(MediaFiles, EveryCatalogueFileExistsUnderItsExactName) {
  const std::set<std::string> Pictures = NamesIn("MEDIA/GFX");
  const std::set<std::string> Sounds = NamesIn("MEDIA/SND");
  for (const wv::TPictureFile& Picture : media::Pictures) {
    EXPECT_TRUE(Pictures.count(std::string(media::NameInFolder(Picture.FileName))))
        << Picture.FileName;
    EXPECT_EQ(platform::ResolveFile(Picture.FileName), Gfx(Picture)) << Picture.FileName;
  }
  for (const char* Sound : media::Sounds) {
    EXPECT_TRUE(Sounds.count(std::string(media::NameInFolder(Sound)))) << Sound;
    EXPECT_EQ(platform::ResolveFile(Sound), Snd(Sound)) << Sound;
  }
  EXPECT_EQ(Pictures.size(), std::size(media::Pictures)) << "pictures the catalogue does not name";
  EXPECT_EQ(Sounds.size(), std::size(media::Sounds)) << "sounds the catalogue does not name";
}

// The game cuts frames by the catalogue's sizes alone, so every picture must be a whole
// number of its frames each way.
TEST(MediaFiles, EveryPictureLiesOnTheCataloguesFrameGrid) {
  for (const wv::TPictureFile& Picture : media::Pictures) {
    SCOPED_TRACE(Picture.FileName);
    const TBitmap Sheet = wv::LoadImageFile(Picture.FileName);
    ASSERT_FALSE(Sheet.Empty());
    EXPECT_GE(Sheet.Width(), Picture.FrameWidth);
    EXPECT_GE(Sheet.Height(), Picture.FrameHeight);
    EXPECT_EQ(Sheet.Width() % Picture.FrameWidth, 0);
    EXPECT_EQ(Sheet.Height() % Picture.FrameHeight, 0);
  }
}

TEST(MediaFiles, SpriteSheetsHoldEveryFrameTheGameCutsFromThem) {
  for (const SpriteCase& Case : kSprites) {
    SCOPED_TRACE(Case.Picture.FileName);
    const TBitmap Sheet = platform::ReadBmpFile(Gfx(Case.Picture));
    EXPECT_EQ(Sheet.BitDepth(), 24);
    const int Columns = Sheet.Width() / Case.Picture.FrameWidth;
    const int Rows = Sheet.Height() / Case.Picture.FrameHeight;
    ASSERT_GE(Columns * Rows, Case.Frames);
    for (int Frame = 0; Frame < Case.Frames; ++Frame)
      EXPECT_GT(OpaquePixelsInFrame(Sheet, Case.Picture, Frame), 0)
          << "frame " << Frame << " is empty";
  }
}

TEST(MediaFiles, SpritesAreKeyedOnMagentaWithoutAPinkFringe) {
  for (const SpriteCase& Case : kSprites) {
    SCOPED_TRACE(Case.Picture.FileName);
    const TBitmap Sheet = platform::ReadBmpFile(Gfx(Case.Picture));
    int Keys = 0, Fringe = 0;
    for (int Y = 0; Y < Sheet.Height(); ++Y)
      for (int X = 0; X < Sheet.Width(); ++X) {
        const uint32_t Colour = ColourAt(Sheet, X, Y);
        Keys += IsKey(Colour);
        Fringe += !IsKey(Colour) && IsNearKey(Colour);
      }
    EXPECT_EQ(Fringe, 0);
    if (Case.Keyed)
      EXPECT_GT(Keys, 0);
    else
      EXPECT_EQ(Keys, 0) << "an opaque tile has holes";
  }
}

TEST(MediaFiles, GrassHasARaggedSeeThroughTopAndASolidFoot) {
  const TBitmap Grass = platform::ReadBmpFile(Gfx(media::Grass));
  int KeysOnTop = 0, KeysAtFoot = 0;
  for (int X = 0; X < Grass.Width(); ++X) {
    KeysOnTop += IsKey(ColourAt(Grass, X, 0));
    KeysAtFoot += IsKey(ColourAt(Grass, X, Grass.Height() - 1));
  }
  EXPECT_GT(KeysOnTop, Grass.Width() / 2);
  EXPECT_EQ(KeysAtFoot, 0);
}

TEST(MediaFiles, JpegsDecodeAtTheirSize) {
  for (const wv::TPictureFile* Case : kJpegs) {
    SCOPED_TRACE(Case->FileName);
    const TBitmap Picture = platform::ReadJpegFile(Gfx(*Case));
    EXPECT_EQ(Picture.Width(), Case->FrameWidth);
    EXPECT_EQ(Picture.Height(), Case->FrameHeight);
  }
}

// ---------------------------------------------------------------------------
// The status bar's art around the boxes that the game fills

struct Rect {
  int X, Y, W, H;
};

Rect Union(const Rect& A, const Rect& B) {
  const int X = std::min(A.X, B.X), Y = std::min(A.Y, B.Y);
  return {X, Y, std::max(A.X + A.W, B.X + B.W) - X, std::max(A.Y + A.H, B.Y + B.H) - Y};
}

// A sprite's place relative to the bar's top-left corner.
Rect OnBar(const wv::TSprite& Sprite, const wv::TSprite& Bar) {
  return {Sprite.X - Bar.X, Sprite.Y - Bar.Y, Sprite.FrameWidth, Sprite.FrameHeight};
}

// The boxes the game fills on the bar at their fullest: the shots box, the score text,
// and the gauge, as every slot a round can ask for and every kill marker it can hold.
struct BarBoxes {
  Rect ShotBox, Score, Gauge;
  std::vector<Rect> Slots, Markers;
};

BarBoxes FullBar(wv::TDuckForm& Form) {
  Form.BuildField();
  Form.Round = 100;  // a round that asks for every kill
  Form.StartRound();
  for (int32_t Kill = 1; Kill <= 10; ++Kill) Form.PlaceKillMarker(Kill);
  const wv::TSprite& Bar = *Form.Bar;
  BarBoxes Boxes{OnBar(*Form.ShotBox, Bar), OnBar(*Form.ScoreText, Bar), {}, {}, {}};
  for (int32_t I = 0; I < wv::SpriteEngine->Count(); ++I) {
    const wv::TSprite& Sprite = *wv::SpriteEngine->Sprites.Items(I);
    if (Sprite.Dead || Sprite.Id != wv::idRoundMarker) continue;
    (Sprite.FrameHeight == 2 ? Boxes.Slots : Boxes.Markers).push_back(OnBar(Sprite, Bar));
  }
  Boxes.Gauge = Boxes.Slots.empty() ? Rect{} : Boxes.Slots.front();
  for (const Rect& R : Boxes.Slots) Boxes.Gauge = Union(Boxes.Gauge, R);
  for (const Rect& R : Boxes.Markers) Boxes.Gauge = Union(Boxes.Gauge, R);
  return Boxes;
}

// Pixels of the art in the one-pixel ring around R that are not Line, and pixels inside R
// that are.
struct FrameFit {
  int Gaps = 0;
  int LineUnder = 0;
};

FrameFit FitOf(const TBitmap& Art, const Rect& R, uint32_t Line) {
  FrameFit Fit;
  for (int Y = R.Y - 1; Y <= R.Y + R.H; ++Y)
    for (int X = R.X - 1; X <= R.X + R.W; ++X) {
      const bool Ring = X < R.X || Y < R.Y || X == R.X + R.W || Y == R.Y + R.H;
      const bool IsLine = ColourAt(Art, X, Y) == Line;
      Fit.Gaps += Ring && !IsLine;
      Fit.LineUnder += !Ring && IsLine;
    }
  return Fit;
}

struct ScreenCase {
  int Width;
  int Height;
};

TEST(StatusBarArt, EveryBoxTheGameFillsSitsInAFrameThatTouchesItAllRound) {
  const TBitmap Art = platform::ReadBmpFile(Gfx(media::Bar));
  ASSERT_EQ(Art.Width(), 637);
  ASSERT_EQ(Art.Height(), 95);
  for (const ScreenCase Screen :
       {ScreenCase{1024, 768}, ScreenCase{1920, 1080}, ScreenCase{2560, 1080}}) {
    SCOPED_TRACE(std::to_string(Screen.Width) + "x" + std::to_string(Screen.Height));
    platform::THeadlessApp App(Screen.Width, Screen.Height);
    ASSERT_NE(App.CreateForm(wv::DuckForm), nullptr);
    const BarBoxes Boxes = FullBar(*wv::DuckForm);
    ASSERT_EQ(Boxes.Slots.size(), 10u);
    ASSERT_EQ(Boxes.Markers.size(), 10u);
    // The frame line is one colour, the one that rings the shots box.
    const uint32_t Line = ColourAt(Art, Boxes.ShotBox.X - 1, Boxes.ShotBox.Y - 1);
    const std::pair<const char*, Rect> Framed[] = {
        {"shots box", Boxes.ShotBox}, {"score", Boxes.Score}, {"gauge", Boxes.Gauge}};
    for (const auto& [Name, Box] : Framed) {
      SCOPED_TRACE(Name);
      ASSERT_GE(Box.X, 1);
      ASSERT_GE(Box.Y, 1);
      ASSERT_LE(Box.X + Box.W, Art.Width() - 1);
      ASSERT_LE(Box.Y + Box.H, Art.Height() - 1);
      const FrameFit Fit = FitOf(Art, Box, Line);
      EXPECT_EQ(Fit.Gaps, 0) << "the frame does not touch the box all round";
      EXPECT_EQ(Fit.LineUnder, 0) << "the frame runs under the box";
    }
  }
}

// A kill marker stands over the slot it fills: where they overlap the marker must be
// see-through, or a hit would hide that the kill was asked for.
TEST(StatusBarArt, KillMarkersLeaveTheirSlotsInSight) {
  const TBitmap Marker = platform::ReadBmpFile(Gfx(media::KillMarker));
  platform::THeadlessApp App;
  ASSERT_NE(App.CreateForm(wv::DuckForm), nullptr);
  const BarBoxes Boxes = FullBar(*wv::DuckForm);
  ASSERT_EQ(Boxes.Slots.size(), Boxes.Markers.size());
  for (size_t K = 0; K < Boxes.Slots.size(); ++K) {
    const Rect& S = Boxes.Slots[K];
    const Rect& M = Boxes.Markers[K];
    int Hidden = 0;
    for (int Y = std::max(S.Y, M.Y); Y < std::min(S.Y + S.H, M.Y + M.H); ++Y)
      for (int X = std::max(S.X, M.X); X < std::min(S.X + S.W, M.X + M.W); ++X)
        Hidden += !IsKey(ColourAt(Marker, X - M.X, Y - M.Y));
    EXPECT_EQ(Hidden, 0) << "kill " << K + 1;
  }
}

TEST(MediaFiles, SoundsDecodeWithTheLengthTheGamePacesItselfBy) {
  for (const SoundCase& Case : kSounds) {
    SCOPED_TRACE(Case.FileName);
    const std::optional<double> Seconds = platform::audio::DecodedSeconds(Snd(Case.FileName));
    ASSERT_TRUE(Seconds.has_value());
    EXPECT_GE(*Seconds, Case.MinSeconds);
    EXPECT_LE(*Seconds, Case.MaxSeconds);
  }
}

// Measured as the game decodes them: loudness within the tolerance of the group's target,
// true peak under the ceiling; and the order the plan promises between the groups.
TEST(MediaFiles, SoundsMeetTheLoudnessPlan) {
  using namespace mediagen;
  for (const SoundCase& Case : kSounds) {
    SCOPED_TRACE(Case.FileName);
    const TPlannedSound* Planned = PlannedSound(media::NameInFolder(Case.FileName));
    ASSERT_NE(Planned, nullptr) << "not in the plan";
    const std::optional<platform::audio::TDecodedPcm> Pcm =
        platform::audio::DecodedPcm(Snd(Case.FileName));
    ASSERT_TRUE(Pcm.has_value());
    const loudness::TMeasurement M =
        loudness::Measure(Pcm->Samples, Pcm->Channels, platform::audio::kSampleRate);
    EXPECT_NEAR(M.Lufs, TargetLufs(Planned->Group), kToleranceLu);
    EXPECT_LT(M.TruePeakDb, kTruePeakCeilingDbtp);
  }
  EXPECT_LE(kTruePeakCeilingDbtp, -6.0);
  const double Shot = TargetLufs(TGroup::Shot), Dog = TargetLufs(TGroup::Dog);
  const double Wings = TargetLufs(TGroup::DuckFlight), Music = TargetLufs(TGroup::Music);
  for (const TGroupTarget& Other : kGroupTargets) {
    if (Other.Group == TGroup::Shot) continue;
    EXPECT_GT(Shot, Other.Lufs) << Other.Name;
  }
  // Clearly under: more than the two files' tolerances together.
  EXPECT_GT(std::min(Shot, Dog) - Wings, 2 * kToleranceLu);
  for (const TGroupTarget& Effect : kGroupTargets) {
    if (Effect.Group == TGroup::Music) continue;
    EXPECT_LT(Music, Effect.Lufs) << Effect.Name;
  }
}

// The browser's smaller copies of the music (pack_web.py ships them in place of the game's),
// decoded as the game decodes them: as loud as the game's own within a tenth of an LU,
// under the same true-peak ceiling, as long within one MP3 frame, and smaller by half.
TEST(MediaFiles, WebMusicMeasuresAsTheGamesOwn) {
  for (const char* Music : {media::IntroMusic, media::GameOverMusic}) {
    SCOPED_TRACE(Music);
    const std::string Web = "../web-media/SND/" + std::string(media::NameInFolder(Music));
    const auto Game = platform::audio::DecodedPcm(Snd(Music));
    const auto Browser = platform::audio::DecodedPcm(Web);
    ASSERT_TRUE(Game.has_value());
    ASSERT_TRUE(Browser.has_value());
    const loudness::TMeasurement G =
        loudness::Measure(Game->Samples, Game->Channels, platform::audio::kSampleRate);
    const loudness::TMeasurement B =
        loudness::Measure(Browser->Samples, Browser->Channels, platform::audio::kSampleRate);
    EXPECT_NEAR(B.Lufs, G.Lufs, 0.1);
    EXPECT_LT(B.TruePeakDb, mediagen::kTruePeakCeilingDbtp);
    const auto Frames = [](const platform::audio::TDecodedPcm& Pcm) {
      return double(Pcm.Samples.size()) / Pcm.Channels;
    };
    EXPECT_NEAR(Frames(*Browser), Frames(*Game), 1152);
    EXPECT_LT(fs::file_size(Web) * 2, fs::file_size(Snd(Music)) + 4096);
  }
}

// The menu tune ends on a chord that rings out: loud in its last seconds, fading to
// silence, not cut off.
TEST(MediaFiles, MenuTuneEndsOnARingingChord) {
  const std::optional<platform::audio::TDecodedPcm> Pcm =
      platform::audio::DecodedPcm(Snd("intro.mp3"));
  ASSERT_TRUE(Pcm.has_value());
  const std::vector<float>& S = Pcm->Samples;
  const size_t Rate = platform::audio::kSampleRate, Step = size_t(Pcm->Channels);
  auto RmsDb = [&](double FromEnd, double Seconds) {
    const size_t Start = S.size() - size_t(FromEnd * Rate) * Step;
    const size_t Count = size_t(Seconds * Rate) * Step;
    double Sum = 0;
    for (size_t I = Start; I < Start + Count; ++I) Sum += double(S[I]) * S[I];
    return 10 * std::log10(Sum / double(Count) + 1e-20);
  };
  const double Chord = RmsDb(3.0, 0.5), Tail = RmsDb(0.8, 0.3), End = RmsDb(0.1, 0.1);
  EXPECT_GT(Chord, -30.0);
  EXPECT_LT(Tail, Chord - 10.0);
  EXPECT_LT(End, -60.0);
}

}  // namespace

// The main window as the program starts it: screen fit, cursor, debug keys, events
// that come without an engine, and the failures that reach the player; the host that
// runs a form's events, and its devices beside another host's.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "platform/audio/AudioOutput.h"
#include "platform/host/App.h"
#include "platform/system/Clock.h"
#include "platform/system/Dialogs.h"

namespace {

using namespace wv;
using platform::THeadlessApp;

struct TScreenSize {
  int W;
  int H;
};

class FormScreenTest : public ::testing::TestWithParam<TScreenSize> {};

TEST_P(FormScreenTest, FormCoversTheScreenAndTheEngineAreaIsTheWholeScreen) {
  // The folder is declared before the host, so it is destroyed after it: the form and its engine
  // end while the folder still exists.
  wvtest::TempDirFixture Dir;
  THeadlessApp App(GetParam().W, GetParam().H);
  // CreateForm fills the global pointer it is given, and creating the form also sets SpriteEngine,
  // which the checks below read.
  App.CreateForm(DuckForm);
  ASSERT_NE(DuckForm, nullptr);
  EXPECT_EQ(DuckForm->Left(), 0);
  EXPECT_EQ(DuckForm->Top(), 0);
  EXPECT_EQ(DuckForm->Width(), GetParam().W);
  EXPECT_EQ(DuckForm->Height(), GetParam().H);
  EXPECT_EQ(SpriteEngine->Area, (platform::TRect{0, 0, GetParam().W, GetParam().H}));
  EXPECT_TRUE(DuckForm->DoubleBuffered);
  EXPECT_EQ(DuckForm->Caption, "Wispvire");
  EXPECT_TRUE(platform::SystemCursorHidden());
}

INSTANTIATE_TEST_SUITE_P(Sizes, FormScreenTest,
                         ::testing::Values(TScreenSize{1024, 768}, TScreenSize{1920, 1080},
                                           TScreenSize{800, 600}));

class FormTest : public ::testing::Test {
 protected:
  // The form is created anew for each test, once Dir and App exist, so no test sees a state or
  // flag changed by another.
  void SetUp() override { App.CreateForm(DuckForm); }
  // Member order matters: Dir is made before App and destroyed after it, so the host and its form
  // never outlive the folder.
  wvtest::TempDirFixture Dir;  // no MEDIA: every picture empty, every sound silent
  THeadlessApp App{1024, 768};
};

TEST_F(FormTest, StartsInTheMenuWithCursorAndScoreTextThatSurviveKillAll) {
  EXPECT_EQ(DuckForm->State, gsMenu);
  ASSERT_NE(GameCursor, nullptr);
  EXPECT_EQ(GameCursor->Id, MaxInt);
  EXPECT_EQ(GameCursor->Z, 8);
  EXPECT_FALSE(GameCursor->ShotActive);
  SpriteEngine->KillAll();
  // The two left are the cursor and the score text. They are counted straight after KillAll, with
  // no tick in between.
  EXPECT_EQ(SpriteEngine->Count(), 2);
}

TEST_F(FormTest, MouseMovePutsTheCursorsTopLeftCornerOnThePoint) {
  App.MouseMove(300, 200);
  EXPECT_EQ(GameCursor->X, 300);
  EXPECT_EQ(GameCursor->Y, 200);
  // The cursor has no picture here, yet its rectangle is 16 by 16: 300 + 16 = 316 and 200 + 16 =
  // 216.
  EXPECT_EQ(GameCursor->DestRect, (platform::TRect{300, 200, 316, 216}));
}

TEST_F(FormTest, DebugKeysToggleTheirDisplayAndTwiceRestoreIt) {
  for (int Press = 1; Press <= 2; ++Press) {
    App.KeyDown(platform::VK_F1);
    App.KeyDown(platform::VK_F2);
    App.KeyDown(platform::VK_F3);
    // Toggled is true after the first round of presses and false after the second. ShowFps and
    // ShowBounds start false, while Transparent starts true, so the latter is compared with the
    // opposite value. The cursor's own sheet has to follow the engine's drawing mode.
    const bool Toggled = Press == 1;
    EXPECT_EQ(SpriteEngine->ShowFps, Toggled);
    EXPECT_EQ(SpriteEngine->Transparent, !Toggled);
    EXPECT_EQ(SpriteEngine->ShowBounds, Toggled);
    EXPECT_EQ(GameCursor->Sheet.Transparent, !Toggled);
  }
}

TEST_F(FormTest, DebugKeysWorkOnThePlayfieldToo) {
  // No move comes first, so the press lands at (0, 0); from the menu it starts a round wherever
  // the mouse is.
  App.MouseDown(platform::TShiftState{.Left = true});
  ASSERT_EQ(DuckForm->State, gsRoundIntro);
  App.KeyDown(platform::VK_F3);
  EXPECT_TRUE(SpriteEngine->ShowBounds);
}

TEST_F(FormTest, OtherKeysChangeNothing) {
  // Keys without a binding must neither start a round, flip a debug flag nor close the program, as
  // Escape does from the menu.
  for (uint16_t Key : {uint16_t('A'), uint16_t(13), uint16_t(115), uint16_t(0)}) {
    App.KeyDown(Key);
  }
  EXPECT_EQ(DuckForm->State, gsMenu);
  EXPECT_FALSE(SpriteEngine->ShowFps);
  EXPECT_TRUE(SpriteEngine->Transparent);
  EXPECT_FALSE(SpriteEngine->ShowBounds);
  EXPECT_FALSE(App.Closed());
}

TEST_F(FormTest, FrameRateTextAppearsWithF1) {
  App.Tick();
  // A copy, not a reference: the next tick paints over the screen, and the comparison needs the
  // earlier frame.
  const platform::TBitmap Before = App.Screen();
  App.KeyDown(platform::VK_F1);
  App.Tick();
  // Counts the differing pixels in a box of 55 by 15, 825 in all. Asking for more than 20 means
  // that a few stray pixels do not pass for text.
  int Changed = 0;
  for (int Y = 5; Y < 20; ++Y) {
    for (int X = 5; X < 60; ++X) Changed += App.Screen().Pixel(X, Y) != Before.Pixel(X, Y);
  }
  EXPECT_GT(Changed, 20) << "\"FPS : 0\" is written at (5, 5)";
}

TEST_F(FormTest, EachTickMovesPurgesAndRequestsOnePaint) {
  // The engine owns the sprite and Add hands back a plain pointer, valid only until the sprite is
  // purged by the timer call below.
  TSprite* Doomed = SpriteEngine->Add(std::make_unique<TSprite>());
  Doomed->Kill();
  // Taken after Kill: a killed sprite is still counted until the timer purges it, which is why the
  // count then falls by exactly one.
  const int32_t Before = SpriteEngine->Count();
  // The timer event is called directly because App.Tick would go on to the paint, and the request
  // for it is what is checked here.
  DuckForm->Timer1Timer();
  EXPECT_EQ(SpriteEngine->Count(), Before - 1);
  EXPECT_TRUE(DuckForm->PaintRequested());
}

TEST(FormWithoutEngine, EventsDoNothing) {
  wvtest::TempDirFixture Dir;
  THeadlessApp App;
  // Made as a plain local and not through CreateForm, so FormCreate does not run and State stays
  // gsNone.
  TDuckForm Form;  // never created: no engine
  Form.Timer1Timer();
  EXPECT_FALSE(Form.PaintRequested());
  Form.FormPaint();
  Form.FormMouseMove({}, 10, 10);
  Form.FormMouseDown(platform::TMouseButton::mbLeft, platform::TShiftState{.Left = true}, 0, 0);
  uint16_t Key = platform::VK_F1;
  Form.FormKeyDown(Key, {});
  EXPECT_EQ(Form.State, gsNone);
  // The engine pointer is global, so this also relies on forms closed earlier in the same run
  // having reset it to null.
  EXPECT_EQ(SpriteEngine, nullptr);
}

TEST(FormFailures, AudioDeviceThatCannotOpenIsReportedAndEndsTheProgramWithCode1) {
  wvtest::TempDirFixture Dir;
  THeadlessApp App;
  // The output has to be chosen before CreateForm, because the audio device is opened while the
  // form is being created.
  platform::audio::SelectOutput(platform::audio::TOutputKind::Unavailable);
  App.CreateForm(DuckForm);
  // A failed creation leaves the caller's pointer null, so code after CreateForm can tell failure
  // by it.
  EXPECT_EQ(DuckForm, nullptr);
  EXPECT_EQ(SpriteEngine, nullptr) << "no scene of the game is shown";
  EXPECT_EQ(App.ExitCode(), 1);
  ASSERT_EQ(App.Messages().size(), 1u);
  EXPECT_EQ(App.Messages()[0].Text, "Erreur : BASS_ERROR_DEVICE");
  EXPECT_EQ(App.Messages()[0].Caption, "Erreur");
}

TEST(FormFailures, UnreadableCursorImageIsShownOnceAndTheMenuComesWithoutACursor) {
  wvtest::TempDirFixture Dir;
  // Written before the form exists, since the cursor is loaded during creation. The text begins
  // with the bitmap signature "BM" but no valid header follows, so the file is found and then
  // fails to decode.
  Dir.Write("MEDIA/GFX/Cursor.bmp", "BM this is no bitmap");
  THeadlessApp App;
  App.CreateForm(DuckForm);
  ASSERT_EQ(App.Messages().size(), 1u);
  // The caption tells the two kinds of failure apart: "Wispvire" for a picture the game can do
  // without, "Erreur" for one that ends the program.
  EXPECT_EQ(App.Messages()[0].Caption, "Wispvire");
  EXPECT_NE(App.Messages()[0].Text.find("Cursor.bmp"), std::string::npos);
  ASSERT_NE(SpriteEngine, nullptr);
  EXPECT_EQ(DuckForm->State, gsMenu);
  EXPECT_TRUE(GameCursor->Sheet.Empty());
  App.Tick(3);
  App.KeyDown(platform::VK_ESCAPE);
  EXPECT_TRUE(App.Closed());
  // The box shown earlier does not count as a failure of the program: a normal close still gives
  // code 0.
  EXPECT_EQ(App.ExitCode(), 0);
}

TEST(FormFailures, UnreadableBackgroundIsShownOnceAndTheGameStartsOnTheFormColour) {
  wvtest::TempDirFixture Dir;
  // Starts like a JPEG and then breaks off. The length is given by hand, 4 marker bytes plus 10
  // characters, and must change with the text. The space after \xE0 also ends the hex escape.
  Dir.Write("MEDIA/GFX/BlueBackGround.jpg", std::string("\xFF\xD8\xFF\xE0 cut short", 14));
  THeadlessApp App;
  App.CreateForm(DuckForm);
  App.MouseDown(platform::TShiftState{.Left = true});
  ASSERT_EQ(App.Messages().size(), 1u);
  EXPECT_EQ(App.Messages()[0].Caption, "Wispvire");
  EXPECT_NE(App.Messages()[0].Text.find("BlueBackGround.jpg"), std::string::npos);
  EXPECT_EQ(DuckForm->State, gsRoundIntro);
  EXPECT_TRUE(SpriteEngine->Background.Empty());
  // Escape leaves the playfield for the menu, and the press then starts a second round. The
  // message count must stay at one: the unreadable picture is not reported again.
  App.KeyDown(platform::VK_ESCAPE);
  App.MouseDown(platform::TShiftState{.Left = true});
  EXPECT_EQ(DuckForm->State, gsRoundIntro);
  EXPECT_EQ(App.Messages().size(), 1u);
}

TEST(FormFailures, WithoutAMediaFolderABoxNamesTheFolderAndTheProgramFails) {
  wvtest::TempDirFixture Dir;
  // This call removes only an empty folder and throws on one with contents, so nothing may be
  // written under MEDIA before it.
  std::filesystem::remove(Dir.Path() / "MEDIA");
  // The stream count is shared by the whole process, so it is compared with its value before the
  // start and not with zero.
  const size_t Streams = platform::audio::OpenStreamCount();
  THeadlessApp App;
  App.CreateForm(DuckForm);
  EXPECT_EQ(DuckForm, nullptr);
  EXPECT_EQ(App.ExitCode(), 1);
  ASSERT_EQ(App.Messages().size(), 1u);
  EXPECT_EQ(App.Messages()[0].Text,
            "Dossier MEDIA introuvable : " + (Dir.Path() / "MEDIA").lexically_normal().string());
  EXPECT_EQ(App.Messages()[0].Caption, "Erreur");
  EXPECT_EQ(platform::audio::OpenStreamCount(), Streams) << "no music started";
}

TEST(FormFailures, AStartUpThatCannotFinishEndsTheProgramWithCode1) {
  struct TBrokenForm : platform::TForm {
    // The exception leaves FormCreate and is caught inside CreateForm, which turns its text into
    // the message box and ends the program.
    void FormCreate() override { throw std::runtime_error("no way to start"); }
  };
  TBrokenForm* Form = nullptr;
  THeadlessApp App;
  App.CreateForm(Form);
  EXPECT_EQ(Form, nullptr);
  EXPECT_TRUE(App.Closed());
  EXPECT_EQ(App.ExitCode(), 1);
  ASSERT_EQ(App.Messages().size(), 1u);
  EXPECT_EQ(App.Messages()[0].Text, "no way to start");
}

TEST(FormFailures, UnsupportedImageFormatShowsTheFormatMessage) {
  wvtest::TempDirFixture Dir;
  THeadlessApp App;
  App.CreateForm(DuckForm);
  Dir.Write("MEDIA/GFX/Picture.png", "png");
  SpriteEngine->LoadBackground("MEDIA/GFX/Picture.png");
  ASSERT_EQ(App.Messages().size(), 1u);
  EXPECT_EQ(App.Messages()[0].Text, "Format non supporté !");
  EXPECT_EQ(App.Messages()[0].Caption, "Erreur Format");
  // HasBackground becomes true even though nothing was decoded, so it does not tell whether there
  // are pixels to draw; Background.Empty() does.
  EXPECT_TRUE(SpriteEngine->HasBackground);
  EXPECT_TRUE(SpriteEngine->Background.Empty());
}

TEST(FormLifetime, ClosingFreesEveryStreamAndSprite) {
  wvtest::TempDirFixture Dir;
  const size_t Baseline = platform::audio::OpenStreamCount();
  THeadlessApp App;
  App.CreateForm(DuckForm);
  App.MouseDown(platform::TShiftState{.Right = true});
  App.Tick(10);
  // Two presses are needed: on the playfield Escape goes back to the menu, and only from there
  // does it close the program.
  App.KeyDown(platform::VK_ESCAPE);
  App.KeyDown(platform::VK_ESCAPE);
  EXPECT_TRUE(App.Closed());
  EXPECT_EQ(SpriteEngine, nullptr);
  EXPECT_EQ(platform::audio::OpenStreamCount(), Baseline);
}

}  // namespace

namespace {

// Without erasing, a paint must still cover every pixel left by the frame before.
TEST(FormPaint, BackgroundCoversTheFrameWhenThePaintSkipsTheErase) {
  // This test uses the real pictures, looked up from the working directory, so it has no temporary
  // folder and is skipped where they are absent.
  if (!std::filesystem::exists("MEDIA/GFX/BlackBackGround.jpg")) GTEST_SKIP() << "no MEDIA";
  platform::THeadlessApp App(800, 600);
  App.CreateForm(wv::DuckForm);
  ASSERT_FALSE(wv::SpriteEngine->Background.Empty());
  ASSERT_EQ(wv::SpriteEngine->Area, wv::DuckForm->ClientRect());
  platform::TBitmap& Frame = wv::DuckForm->Frame();
  // Fuchsia serves as a marker: a pixel the paint misses keeps it and is found below. This works
  // only while the background and sprites hold no pure fuchsia themselves.
  Frame.Canvas().BrushColor = platform::clFuchsia;
  Frame.Canvas().FillRect(wv::DuckForm->ClientRect());
  App.Paint();
  const platform::TPixel Key = platform::ColorToPixel(platform::clFuchsia, 255);
  for (int Y = 0; Y < Frame.Height(); ++Y) {
    for (int X = 0; X < Frame.Width(); ++X) ASSERT_NE(Frame.Pixel(X, Y), Key) << X << "," << Y;
  }
}

TEST(FormPaint, WithoutABackgroundTheFormColourErasesTheFrame) {
  wvtest::TempDirFixture Dir;
  platform::THeadlessApp App(320, 200);
  App.CreateForm(wv::DuckForm);
  EXPECT_TRUE(wv::SpriteEngine->Background.Empty());
  App.Paint();
  EXPECT_EQ(platform::PixelToColor(App.Screen().Pixel(100, 100)), wv::DuckForm->Color);
}

}  // namespace

namespace {

// A form that writes down its events, and halts or throws in the one it is told to.
struct TProbeForm : platform::TForm {
  std::vector<std::string> Events;
  std::string HaltIn;
  std::string ThrowIn;
  // The event is recorded before the halt or throw, so a failing event still shows in the list.
  // The names are matched as prefixes: "move" matches "move 1,1". Every string starts with an
  // empty one, so without the empty() checks an unset name would match each event.
  void Note(const std::string& Event) {
    Events.push_back(Event);
    if (Event.starts_with(HaltIn) && !HaltIn.empty()) platform::Halt(7);
    if (Event.starts_with(ThrowIn) && !ThrowIn.empty()) throw std::runtime_error(Event);
  }
  void FormDestroy() override { Note("destroy"); }
  void FormPaint() override { Note("paint"); }
  void Timer1Timer() override {
    // Note comes first, so when it throws, Invalidate is skipped and that tick asks for no paint.
    Note("timer");
    Invalidate();
  }
  void FormMouseDown(platform::TMouseButton, platform::TShiftState, int X, int Y) override {
    Note("down " + std::to_string(X) + "," + std::to_string(Y));
  }
  void FormMouseMove(platform::TShiftState, int X, int Y) override {
    Note("move " + std::to_string(X) + "," + std::to_string(Y));
  }
};

// The host runs the timer before the paint; an error in an event is shown and the form
// goes on; a halt ends the form (FormDestroy runs) with the halt's code; a press lands
// where the last move left the mouse.
TEST(Host, RunsEachEventUnderTheGuardAndEndsTheFormOnAHalt) {
  THeadlessApp App;
  TProbeForm* Form = nullptr;
  App.CreateForm(Form);
  ASSERT_NE(Form, nullptr);
  App.MouseDown({.Left = true});
  App.MouseMove(40, 30);
  App.MouseDown({.Left = true});
  Form->ThrowIn = "timer";
  App.Tick();
  ASSERT_EQ(App.Messages().size(), 1u);
  EXPECT_EQ(App.Messages()[0].Text, "timer");
  Form->ThrowIn.clear();
  App.Tick();
  // The first tick throws in the timer and so has no paint; the second gives "timer" and then
  // "paint". That makes two timers but one paint.
  EXPECT_EQ(Form->Events, (std::vector<std::string>{"down 0,0", "move 40,30", "down 40,30", "timer",
                                                    "timer", "paint"}));
  Form->HaltIn = "move";
  App.MouseMove(1, 1);
  EXPECT_TRUE(App.Closed());
  EXPECT_EQ(App.ExitCode(), 7);
  // The host is asked, not Form: the local pointer still holds the address of the destroyed form
  // and must not be used after the halt.
  EXPECT_EQ(App.Form(), nullptr) << "the form was destroyed";
}

// A move to a monitor of another scale gives the logical screen of the start's rule, the
// player's block first; a host made meanwhile keeps its own screen until it ends.
TEST(Application, AScreenChangeFollowsTheStartsRuleWithThePlayersBlockFirst) {
  struct TCase {
    std::vector<std::string> Arguments;
    platform::TPhysicalScreen Physical;
    int Width, Height;
  };
  // The logical screen is the physical one divided by a whole block. 2560x1600 at scale 2.0 gives
  // 1280x800, and 3840x2160 is halved even at 1.0. An asked block of 1 overrides the scale of 2.0.
  // An asked 3 on 1920x1080 would leave 640x360, so it comes down to 2, giving 960x540.
  const TCase Cases[] = {
      {{}, {2560, 1600, 2.0}, 1280, 800},
      {{}, {1920, 1080, 1.0}, 1920, 1080},
      {{}, {3840, 2160, 1.0}, 1920, 1080},
      {{"--scale", "1"}, {2560, 1600, 2.0}, 2560, 1600},
      {{"--scale", "3"}, {1920, 1080, 1.0}, 960, 540},
  };
  for (const TCase& C : Cases) {
    // Arguments is either empty or a flag with its value, so element 1 is read only when the list
    // is not empty.
    SCOPED_TRACE(std::to_string(C.Physical.Width) + "x" + std::to_string(C.Physical.Height) +
                 (C.Arguments.empty() ? "" : " --scale " + C.Arguments[1]));
    platform::TApplication App;
    App.Arguments = C.Arguments;
    TProbeForm* Form = nullptr;
    App.CreateForm(Form);
    ASSERT_NE(Form, nullptr);
    App.ScreenChanged(C.Physical);
    EXPECT_EQ(platform::ScreenWidth(), C.Width);
    EXPECT_EQ(platform::ScreenHeight(), C.Height);
    App.ScreenChanged({0, 0, 2.0});  // no screen to tell of: nothing changes
    EXPECT_EQ(platform::ScreenWidth(), C.Width);
  }
  platform::TApplication App;
  TProbeForm* Form = nullptr;
  App.CreateForm(Form);
  App.ScreenChanged({1920, 1080, 1.0});
  {
    THeadlessApp Newer(320, 200);
    // The change reaches the older host while the newer one's screen is in force: 320 is still
    // reported, but the new size is kept and shows as 2560 / 2 = 1280 once the newer host ends.
    App.ScreenChanged({2560, 1600, 2.0});
    EXPECT_EQ(platform::ScreenWidth(), 320);
  }
  EXPECT_EQ(platform::ScreenWidth(), 1280);
  EXPECT_EQ(platform::ScreenHeight(), 800);
}

// Each headless host keeps its clock, screen size and message boxes while another lives
// beside it, whichever of the two ends first.
TEST(Host, ASecondHostLeavesTheFirstOnItsOwnDevices) {
  for (const bool NewerEndsFirst : {true, false}) {
    SCOPED_TRACE(NewerEndsFirst ? "newer ends first" : "older ends first");
    auto Older = std::make_unique<THeadlessApp>(800, 600);
    // The two clocks and widths differ so that each reading tells which host answered; while both
    // live, it is the newer.
    Older->Clock().Set(5000);
    auto Newer = std::make_unique<THeadlessApp>(320, 200);
    Newer->Clock().Set(9000);
    EXPECT_EQ(platform::GetTickCount(), 9000u);
    EXPECT_EQ(platform::ScreenWidth(), 320);
    // A reference to the owner that is not reset below, so it stays valid in both orders.
    std::unique_ptr<THeadlessApp>& Survivor = NewerEndsFirst ? Older : Newer;
    (NewerEndsFirst ? Newer : Older).reset();
    // The free functions name no host, so the box must land in the survivor's list. If the newer
    // host ends, clock and width return to 5000 and 800; if the older one ends, 9000 and 320 stay.
    platform::MessageBoxA(nullptr, "still here", "Wispvire", platform::MB_OK);
    ASSERT_EQ(Survivor->Messages().size(), 1u);
    EXPECT_EQ(platform::GetTickCount(), NewerEndsFirst ? 5000u : 9000u);
    EXPECT_EQ(platform::ScreenWidth(), NewerEndsFirst ? 800 : 320);
  }
}

}  // namespace

// Definitions shared by the whole game: states, sprite Ids, kinds, the catalogue of media
// files, and the random generator whose seed a test can set, so that a run replays exactly
// from its inputs. All but the generator is header-only, so the engine and the sprite kinds
// may include it without linking the game.
#pragma once
#include <cstdint>
#include <string_view>

namespace wv {

// The game state, the form's State.
enum TGameState : uint8_t {
  gsNone = 0,
  gsRoundIntro = 1,
  gsWaveResult = 2,
  gsMenu = 3,
  gsShooting = 4,
  gsGameOver = 5,
};

// Ids by which groups of sprites are found again in the engine's list.
constexpr int32_t idRoundMarker = 5555;  // kill gauge slots and kill markers
constexpr int32_t idShotIcon = 5556;     // shot icons

// The kinds of message sign.
enum TSignKind : uint8_t { skRound = 0, skFlyAway = 1, skGameOver = 2, skPerfect = 3 };

// The kinds of duck.
enum TDuckKind : uint8_t { dkBlue = 0, dkBlack = 1, dkBrown = 2 };

// The dog's states.
enum TDogState : uint8_t {
  dsSniff = 0,
  dsWalk = 1,
  dsJump = 2,
  dsOneDuck = 3,
  dsTwoDucks = 4,
  dsLaugh = 5,
};

// A picture below MEDIA\GFX: its path as the game opens it, and the size of the equal
// frames its sheet is cut into (a picture shown whole is one frame). The media generator
// draws every picture on this grid; a typo here would leave an invisible sprite, since a
// missing picture is silent, so the media tests check every entry against the files.
struct TPictureFile {
  const char* FileName;
  int32_t FrameWidth;
  int32_t FrameHeight;
};

// Media paths take either separator; both name the same folders.
namespace media {

// clang-format off
inline constexpr TPictureFile Cursor{"MEDIA\\GFX\\Cursor.bmp", 16, 16};
inline constexpr TPictureFile Menu{"MEDIA\\GFX\\Menu.bmp", 236, 81};
inline constexpr TPictureFile BlueDuck{"MEDIA\\GFX\\BlueDuck.bmp", 76, 74};
inline constexpr TPictureFile BlackDuck{"MEDIA\\GFX\\BlackDuck.bmp", 76, 74};
inline constexpr TPictureFile BrownDuck{"MEDIA\\GFX\\BrownDuck.bmp", 76, 74};
inline constexpr TPictureFile Dog{"MEDIA\\GFX\\DogSet.bmp", 124, 104};
inline constexpr TPictureFile Ground{"MEDIA\\GFX\\Ground.bmp", 60, 105};
inline constexpr TPictureFile Sign{"MEDIA/GFX/Sign.bmp", 128, 64};
inline constexpr TPictureFile Explosion{"MEDIA/GFX/Explosion1.bmp", 64, 64};
inline constexpr TPictureFile Grass{"MEDIA\\GFX\\Grass.bmp", 115, 69};
inline constexpr TPictureFile Tree{"MEDIA\\GFX\\Arbre.bmp", 146, 260};
inline constexpr TPictureFile Bush{"MEDIA\\GFX\\Buisson.bmp", 90, 84};
inline constexpr TPictureFile Bar{"MEDIA\\GFX\\Barre.bmp", 637, 95};
inline constexpr TPictureFile ShotBox{"MEDIA\\GFX\\BarreShot.jpg", 42, 31};
inline constexpr TPictureFile Shell{"MEDIA\\GFX\\Balle.bmp", 5, 11};
inline constexpr TPictureFile GaugeSlot{"MEDIA\\GFX\\GaugeKill.bmp", 31, 2};
inline constexpr TPictureFile KillMarker{"MEDIA\\GFX\\LittleDuck.bmp", 31, 29};
// The backgrounds are stretched over the screen; they are drawn for 16:9 at 1920 x 1080.
inline constexpr TPictureFile BlueBackground{"MEDIA\\GFX\\BlueBackGround.jpg", 1920, 1080};
inline constexpr TPictureFile BlackBackground{"MEDIA\\GFX\\BlackBackGround.jpg", 1920, 1080};
// The menu's title letters, one picture per letter of the game's name.
inline constexpr TPictureFile LetterW{"MEDIA\\GFX\\W.bmp", 122, 148};
inline constexpr TPictureFile LetterI{"MEDIA\\GFX\\I.bmp", 122, 148};
inline constexpr TPictureFile LetterS{"MEDIA\\GFX\\S.bmp", 122, 148};
inline constexpr TPictureFile LetterP{"MEDIA\\GFX\\P.bmp", 122, 148};
inline constexpr TPictureFile LetterV{"MEDIA\\GFX\\V.bmp", 122, 148};
inline constexpr TPictureFile LetterR{"MEDIA\\GFX\\R.bmp", 122, 148};
inline constexpr TPictureFile LetterE{"MEDIA\\GFX\\E.bmp", 122, 148};

inline constexpr TPictureFile TitleLetters[] = {LetterW, LetterI, LetterS, LetterP,
                                                LetterV, LetterR, LetterE};
inline constexpr TPictureFile Pictures[] = {
    Cursor, Menu, BlueDuck, BlackDuck, BrownDuck, Dog, Ground, Sign, Explosion, Grass, Tree,
    Bush, Bar, ShotBox, Shell, GaugeSlot, KillMarker, BlueBackground, BlackBackground,
    LetterW, LetterI, LetterS, LetterP, LetterV, LetterR, LetterE};

// The sounds below MEDIA\SND.
inline constexpr const char* ShotSound = "MEDIA\\SND\\tir.mp3";
inline constexpr const char* WingBeatSound = "MEDIA\\SND\\CanardVole.mp3";
inline constexpr const char* FallSound = "MEDIA\\SND\\CanardTombe.mp3";
inline constexpr const char* LandingSound = "MEDIA\\SND\\CanardSol.mp3";
inline constexpr const char* DogWalkSound = "MEDIA\\SND\\chienMarche.mp3";
inline constexpr const char* DogJumpSound = "MEDIA\\SND\\chienSaute.mp3";
inline constexpr const char* DogPickUpSound = "MEDIA\\SND\\ChienRamasse.mp3";
inline constexpr const char* DogLaughSound = "MEDIA\\SND\\ChienCry.mp3";
inline constexpr const char* IntroMusic = "MEDIA\\SND\\intro.mp3";
inline constexpr const char* GameOverMusic = "MEDIA\\SND\\gameover.mp3";

inline constexpr const char* Sounds[] = {
    ShotSound, WingBeatSound, FallSound, LandingSound, DogWalkSound,
    DogJumpSound, DogPickUpSound, DogLaughSound, IntroMusic, GameOverMusic};
// clang-format on

// The file's name inside its folder: "Ground.bmp" for "MEDIA\GFX\Ground.bmp".
constexpr std::string_view NameInFolder(std::string_view Path) {
  return Path.substr(Path.find_last_of("\\/") + 1);
}

}  // namespace media

// The generator's state: 0 when the program starts.
extern uint32_t RandSeed;
// An integer from 0 to N - 1 from a 32-bit linear congruential generator.
int32_t Random(int32_t N);
// Reseeds from the low 32 bits of the high-resolution counter, or from the tick
// count where there is none.
void Randomize();

}  // namespace wv

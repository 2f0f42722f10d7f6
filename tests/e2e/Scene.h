// Where the game puts things on a screen of a given size, and the measurements the tests
// make on screenshots and on the captured audio.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Harness.h"

namespace e2e {

class Layout {
 public:
  Layout(int Width, int Height) : R(Width), B(Height) {}

  // Title letter I (0 to 7) with the room it bobs through.
  Box Letter(int I) const;
  // The band the menu banner slides in.
  Box Banner() const { return {R / 2 - 236, B - 101, 2 * 236, 81}; }
  Box Bar() const { return {R / 2 - 318, B - 95, 637, 95}; }
  Box ShotIcon(int I) const { return {Bar().X + 27 + 10 * I, Bar().Y + 51, 5, 11}; }
  // The marker of the K-th kill of a round, K from 1.
  Box KillMarker(int K) const { return {Bar().X + 150 + 31 * K, Bar().Y + 50, 31, 29}; }
  // The score text's box, as wide as "SCORE : XXXXXXXXXXXX" in the canvas's font.
  Box ScoreDigits() const { return {Bar().X + 497, Bar().Y + 47, 135, 13}; }
  // The sky above the grass, where ducks fly.
  Box Sky() const { return {0, 0, R, B - 180}; }
  Box Sign() const { return {R / 2 - 64, 128, 128, 64}; }
  // The tree's crown, above the reach of the walking dog.
  Box TreeCrown() const { return {R / 20, B - 365, 146, 160}; }
  Box Grass() const { return {0, B - 160, R, 40}; }
  // Ground left of the status bar.
  Box Ground() const { return {0, B - 40, R / 2 - 330, 40}; }
  // The band the walking dog moves in, from the left edge to the middle.
  Box DogWalk() const { return {0, B - 156, R / 2 + 62, 104}; }
  // A patch of bare menu background left of the title.
  Box MenuBackdrop() const { return {R / 2 - 420, B / 2 - 60, 120, 120}; }
  // What stands still in the menu: left of the title and the banner, between the corner
  // ducks.
  std::vector<Box> StillInMenu() const {
    return {MenuBackdrop(), Box{0, 80, R / 2 - 500, B - 180}};
  }
  // What stands still in a round: the sky right of the round's sign, the tree's crown, the
  // ground and the score's end of the bar, all out of the dog's way.
  std::vector<Box> StillInField() const {
    return {Box{R / 2 + 80, 0, R / 2 - 80, B - 300}, TreeCrown(), Ground(),
            Box{R / 2 + 100, B - 95, 218, 95}};
  }

  int R;
  int B;
};

// The key colour of every sheet: never shown.
constexpr uint32_t kKeyColour = 0xFF00FF;

// A 24-bit BMP of the game's generated media, MEDIA/GFX/Name beside the game.
Image LoadBmp(const std::string& Name);
// The share of a sprite's opaque pixels that the screen shows unchanged at (X, Y).
double MatchSprite(const Image& Screen, const Image& Sprite, int X, int Y);
// How many of the three shell icons the status bar shows; Shell is Balle.bmp.
int ShellsShown(const Image& Shot, const Layout& Where, const Image& Shell);

int Red(uint32_t P);
int Green(uint32_t P);
int Blue(uint32_t P);
int Luma(uint32_t P);

// The colours the scenes are told apart by.
bool Bright(uint32_t P);
bool Dark(uint32_t P);
bool SkyBlue(uint32_t P);
bool GrassGreen(uint32_t P);
// The share of Area that Count pixels cover.
double Share(int Count, const Box& Area);
// The menu: the title's eight letters and the banner bright over a dark backdrop.
bool IsMenu(const Image& Shot, const Layout& Where);

int CountIf(const Image& Picture, const Box& Area, const std::function<bool(uint32_t)>& Test);
int CountDifferent(const Image& A, const Image& B, const Box& Area, int Threshold = 24);
bool Same(const Image& A, const Image& B, const Box& Area);
// Whether Screen shows Reference in S x S blocks of one colour, exactly, in each of Still
// (boxes of Reference); "" when it does, else what differs.
std::string DiffersFromScaled(const Image& Screen, const Image& Reference, int S,
                              const std::vector<Box>& Still);
Image Crop(const Image& Picture, const Box& Area);
// Area of Picture brought to Width x Height, each pixel taken from the nearest one.
Image Resized(const Image& Picture, const Box& Area, int Width, int Height);
// Copies Area of From over the same place in Into.
void Patch(Image& Into, const Image& From, const Box& Area);

// A group of pixels that differ from a reference picture.
struct Blob {
  Box Bounds;
  double CenterX = 0;
  double CenterY = 0;
  int Pixels = 0;
};

// Blobs in Area of Now against Reference, leaving out the Ignore boxes; largest first.
std::vector<Blob> FindBlobs(const Image& Now, const Image& Reference, const Box& Area,
                            const std::vector<Box>& Ignore);

// Root mean square of interleaved stereo samples over [First, First + Count) frames,
// clipped to what there is.
double Rms(const std::vector<int16_t>& Stereo, size_t First, size_t Count);
// The same over the sound below about 150 Hz, where a shot's thump lies and the wing beats
// and quacks do not.
double LowRms(const std::vector<int16_t>& Stereo, size_t First, size_t Count);
constexpr size_t kAudioRate = 44100;
inline size_t FramesFor(Ms Duration) {
  return size_t(Duration.count()) * kAudioRate / 1000;
}
// The loudness (RMS) of the sound the game writes over the next Span, once it has written
// it; nothing when it writes less within four times Span.
std::optional<double> NextLoudness(const Session& Game, Ms Span);

// Dir/MEDIA: the game's media (the folder Media), linked, with the sound Name behind the
// bytes of Tag, as a player's tagging tool leaves it.
void MediaWithTaggedSound(const std::string& Media, const std::string& Dir, const std::string& Name,
                          const std::vector<uint8_t>& Tag);

}  // namespace e2e

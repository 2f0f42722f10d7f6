// Every picture of the game, as named sheets of equal frames. Names and frame sizes come
// from the game's catalogue of media files.
#pragma once
#include <string>
#include <vector>

#include "Paint.h"
#include "game/uGameDEF.h"

namespace mediagen {

enum class Format { Bmp, Jpeg };

struct Sheet {
  std::string Name;  // file name inside GFX
  Image Pixels;
  int FrameWidth;
  int FrameHeight;
  int Frames;
  Format Kind = Format::Bmp;
};

// Lays out Frames in Columns as the sheet of Picture; every frame must have the
// catalogue's frame size.
Sheet FramesToSheet(const wv::TPictureFile& Picture, const std::vector<Image>& Frames, int Columns);
// Picture drawn whole as one frame of the catalogue's size, a JPEG file for a ".jpg" name.
Sheet Single(const wv::TPictureFile& Picture, Image Pixels);

std::vector<Sheet> MakeDucks();
std::vector<Sheet> MakeDog();
std::vector<Sheet> MakeScenery();
std::vector<Sheet> MakeUi();
std::vector<Sheet> MakeTitleLetters();

// Shared with the dog, who holds ducks up by the neck: a limp duck hanging from Neck,
// its body to the left or right of the paw, in half pixels.
enum class Plumage { Blue, Black, Brown };
void DrawLimpDuck(Layer& L, Pt Neck, bool HangsLeft, Plumage Kind);

// The application icon, Size x Size pixels (at least 32).
Image MakeIcon(int Size);
// Writes the icon into a hicolor theme tree: <Dir>/<N>x<N>/apps/wispvire.png for every
// installed size, and <Dir>/scalable/apps/wispvire.svg.
void WriteIcons(const std::string& HicolorDir);

}  // namespace mediagen

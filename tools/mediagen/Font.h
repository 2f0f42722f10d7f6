// A 5x7 pixel font of our own, so that lettering is crisp at any size and needs no
// system font. Letters are proportional: narrow glyphs (I, 1, :, !) take less room.
#pragma once
#include <string_view>

#include "Paint.h"

namespace mediagen {

constexpr int kGlyphHeight = 7;

// Width in pixels of Text drawn with horizontal scale Sx (one blank column between glyphs).
int TextWidth(std::string_view Text, int Sx = 1);
// Draws Text with its top-left corner at (X, Y); every font pixel becomes an Sx x Sy block.
void DrawText(Layer& L, int X, int Y, std::string_view Text, Rgb C, int Sx = 1, int Sy = 1);
// Draws Text centred on Cx with an outline of Ink around every letter.
void DrawOutlinedText(Layer& L, int Cx, int Y, std::string_view Text, Rgb C, Rgb Ink, int Sx = 1,
                      int Sy = 1);
// The rows of one glyph ('#' is ink), or nothing for an unknown character.
const char* const* Glyph(char Ch);

}  // namespace mediagen

// Writes sprites as 24-bit Windows bitmaps; clear pixels become the key colour.
#pragma once
#include <string>

#include "Paint.h"

namespace mediagen {

// The colour the game treats as see-through.
inline constexpr Rgb kKeyColour{0xff, 0x00, 0xff};

// Uncompressed, BITMAPINFOHEADER, bottom-up rows padded to 4 bytes. Throws on I/O failure.
void WriteBmp(const std::string& Path, const Image& Picture);

}  // namespace mediagen

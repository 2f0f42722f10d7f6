// Writes opaque pictures as baseline JPEG files, colour at full resolution and quality
// high enough that no block edge shows when the game draws them twice as large.
#pragma once
#include <string>

#include "Paint.h"

namespace mediagen {

// Clear pixels are written black. Throws on I/O failure.
void WriteJpeg(const std::string& Path, const Image& Picture, int Quality = 95);

}  // namespace mediagen

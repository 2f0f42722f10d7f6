// Writes opaque pictures as baseline JPEG files.
#pragma once
#include <string>

#include "Paint.h"

namespace mediagen {

// Clear pixels are written black. Throws on I/O failure.
void WriteJpeg(const std::string& Path, const Image& Picture, int Quality = 90);

}  // namespace mediagen

// A review page: every picture, its frame grid drawn over it, on one PNG.
#pragma once
#include <string>
#include <vector>

#include "Art.h"

namespace mediagen {

void WriteContactSheet(const std::string& Path, const std::vector<Sheet>& Sheets);

}  // namespace mediagen

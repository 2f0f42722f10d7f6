// Named figures that a measurement hands to the bench's summary, one `name: value` line each.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace bench {

using TFigures = std::vector<std::pair<std::string, double>>;

}  // namespace bench

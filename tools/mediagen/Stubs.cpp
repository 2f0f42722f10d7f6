/*
 * Supplies a MakeSounds that returns an empty list and synthesises nothing.
 */
#include "Art.h"
#include "Sounds.h"
namespace mediagen {
std::vector<Sound> MakeSounds() { return {}; }
}

#include "Art.h"
#include "Sounds.h"
namespace mediagen {
std::vector<Sheet> MakeDog() { return {}; }
std::vector<Sheet> MakeScenery() { return {}; }
std::vector<Sheet> MakeUi() { return {}; }
std::vector<Sheet> MakeTitleLetters() { return {}; }
std::vector<Sound> MakeSounds() { return {}; }
}

// Refused: the game reaches a backend past the core.
#pragma once
#include "backends/headless/Headless.h"
#include "engine/uSprite.h"

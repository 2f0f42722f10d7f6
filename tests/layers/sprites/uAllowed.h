// Uses only the game's header-only units.
#pragma once
#include "engine/uSprite.h"
#include "game/uCursor.h"
#include "game/uGameDEF.h"

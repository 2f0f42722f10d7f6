// Reaches up into the sprite kinds.
#pragma once
#include "sprites/uSign.h"

// Reaches up into the actors.
#pragma once
#include "actors/uDuck.h"

// Refused: the portable core includes a library only a backend may use.
#pragma once
#include <mpg123.h>
#include <vector>

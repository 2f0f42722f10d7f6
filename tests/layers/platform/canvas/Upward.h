// Refused: the portable core includes a backend.
#pragma once
#include "backends/desktop/SdlScreen.h"
#include "platform/canvas/Bitmap.h"

// Refused: one backend includes another; the shared pieces and the core are allowed.
#include "backends/desktop/SdlScreen.h"
#include "backends/shared/Allowed.h"
#include "backends/web/WebBackend.h"
#include "platform/host/Host.h"

// Refused: the portable core includes a system header only the Windows backend may use.
#pragma once
#include <Windows.h>
#include <vector>

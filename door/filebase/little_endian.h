// Moved to base/little_endian.h; this forward goes once the last includes move.
#pragma once
#include "base/little_endian.h"

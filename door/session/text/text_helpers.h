// Moved to base/text_helpers.h; this forward goes once the last includes move.
#pragma once
#include "base/text_helpers.h"

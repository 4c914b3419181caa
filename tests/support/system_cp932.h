// The conversion table as the plugin builds it, from this system's converter.
#pragma once

#include "platform/platform.h"
#include "text/cp932.h"

inline const text::Cp932Table& SystemCp932() { return text::Cp932(platform::SystemCp932OfUnit); }

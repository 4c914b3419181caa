// The conversion table the plugin imports with, from this system's converter.
#pragma once

#include "platform/platform.h"
#include "text/cp932.h"

inline const text::Cp932Table& SystemCp932() { return platform::SystemCp932Table(); }

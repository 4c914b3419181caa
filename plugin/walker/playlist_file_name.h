#pragma once

#include <string>
#include <string_view>

#include "text/cp932.h"

namespace walker {

// The file name for a playlist named `utf8Name`, ".m3u" added, in UTF-8 that
// maps one to one onto code page 932 (each character it lacks is a space).
// The name comes from outside and must never pick another folder or a device:
// \ / : * ? " < > | and control characters become "_", and a Windows device
// name such as CON or lpt1.x gets a "_" in front. Applied the same on every
// platform, so both give the same files. `replaced` counts the spaces.
std::string PlaylistFileName(std::string_view utf8Name, const text::Cp932Table& cp932, size_t* replaced = nullptr);

}  // namespace walker

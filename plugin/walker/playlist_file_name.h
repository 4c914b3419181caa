#pragma once

#include <string>
#include <string_view>

namespace walker {

// The code page 932 file name for a playlist named `utf8Name`, ".m3u" added.
// The name comes from outside and must never pick another folder or a device:
// \ / : * ? " < > | and control characters become "_" (before conversion, so
// a trail byte 0x5C of a character like "ソ" is never mistaken for one), and a
// Windows device name such as CON or lpt1.x gets a "_" in front. Applied the
// same on every platform, so both give the same files.
std::string PlaylistFileName(std::string_view utf8Name);

}  // namespace walker

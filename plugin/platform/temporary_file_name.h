// The names playlists are written under before they take their own: in the
// playlists' folder, so that the final move is a rename within one file
// system, and of a form no playlist file has (those end in ".m3u"), so that
// the leftovers of an import that never finished can be told apart and
// removed without touching anything else in the folder.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// ".marovel-" + 16 lower-case hex digits + ".tmp", the digits new on every
// call (a process-wide counter mixed with the clock and `processId`). The
// name is likely to be free; creating it must still refuse an existing one.
std::string NewTemporaryFileName(unsigned long processId);

// Whether `name` has exactly that form.
bool IsTemporaryFileName(std::string_view name);

}  // namespace platform

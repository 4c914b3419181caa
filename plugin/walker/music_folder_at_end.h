// The top-level "Music Folder" where some versions of iTunes write it: after
// the playlists, as the library's last key. A parse in one pass meets it
// only when every playlist is written, so it is read from the end of the
// file first.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace walker {

// How much of the end of a library file is read for it: far more than the
// key, its URL and the closing tags take.
inline constexpr size_t kEndBytes = size_t{64} << 10;

// The URL of the "Music Folder" that `end`, the last bytes of a library
// file, closes the library with: from the last "<key>" in it on, the whole
// of `end` is that key, its <string>, then only </dict>, </plist> and white
// space. The XML layer reads it, so its references and damaged bytes read
// as anywhere else in the library. None for any other end.
std::optional<std::string> MusicFolderAtEnd(std::string_view end);

}  // namespace walker

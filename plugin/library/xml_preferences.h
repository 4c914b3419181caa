// The library path in iTunesPrefs.xml, the XML plist older iTunes versions
// keep their preferences in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace library {

// The path `file` records, as UTF-8: the base64 <data> after the key
// "iTunes Library XML Location:1" in the dict after the key "User
// Preferences" in the top-level dict, and nowhere else. No path when the
// document is not well-formed, the value is not there, is there twice, is
// not data or is not strict base64 of a UTF-16LE path.
std::optional<std::string> LibraryPathFromXmlPreferences(std::string_view file);

}  // namespace library

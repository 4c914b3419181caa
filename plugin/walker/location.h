// What a track's Location becomes in a playlist line.
#pragma once

#include <string>
#include <string_view>

#include "text/cp932.h"

namespace walker {

struct NormalisedLocation {
  std::string text;
  // A URL of another scheme (http, https, ...) is kept as it stands, since an
  // M3U line may be a URL that players stream; it is never percent-decoded.
  bool isUrl = false;
};

// A file URL as a Windows path, percent-escapes kept. The scheme and the
// "localhost" host are matched ignoring case:
//   file://localhost/C:/a%20b.mp3     → C:\a%20b.mp3
//   file:///C:/Music/a.mp3            → C:\Music\a.mp3
//   file://C:/Music/a.mp3             → C:\Music\a.mp3
//   file:///Users/taro/a.mp3          → \Users\taro\a.mp3
//   file://localhost//server/share/a  → \\server\share\a
//   file://server/share/a             → \\server\share\a
//   http://radio.example/live.mp3     → itself, a URL
// Anything else loses every "file://localhost/" and has "/" turned into "\".
NormalisedLocation NormaliseLocation(std::string_view url);

// The playlist line of a track whose Location is `url`, without its CR LF:
// normalised, percent-decoded unless a URL, in code page 932. `replaced`
// counts the characters code page 932 lacks, each written as a space.
std::string TrackLine(std::string_view url, const text::Cp932Table& cp932, size_t* replaced);

}  // namespace walker

// What a track's Location becomes in a playlist line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "text/cp932.h"

namespace m3u {

class MovedMedia;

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
//   file://localhost/Users/taro/a.mp3 → \Users\taro\a.mp3
//   file://localhost//server/share/a  → \\server\share\a
//   file://server/share/a             → \\server\share\a
//   http://radio.example/live.mp3     → itself, a URL
// Anything else loses every "file://localhost/" and has "/" turned into "\".
NormalisedLocation NormaliseLocation(std::string_view url);

// The playlist line of a track whose Location is `url`, without its CR LF:
// normalised, percent-decoded unless a URL, in code page 932. `replaced`
// counts the characters code page 932 lacks, each written as a space.
//
// Such a character makes a dead line for a host that opens it through the
// ANSI file functions, so a path on a drive ("X:\...", never "\\server")
// that holds one is asked of `shortPaths`, once: for every component, or for
// its folders only where code page 932 holds the file's own name. Only the
// components code page 932 lacks are taken from the answer, which are their
// entries' short names however the path spells them; of the others it says
// only that they are there. Where the answer lines up
// with the path component for component, each component code page 932
// cannot hold becomes its short name and every other one stays as it is:
//   C:\Music\Björk\Post\01 Army of Me.mp3 → C:\Music\BJRK~1\Post\01 Army of Me.mp3
// Where the system finds no file of that name, and composing (NFC) the
// components code page 932 cannot hold changes them, the composed path is
// asked for instead, once: a Mac writes names decomposed ("テ" and U+3099 for
// "デ"), and a copy of its files may hold them composed. When that is
// there, its line is written, as it stands where code page 932 holds all of
// it and with short names otherwise:
//   C:\Music\テ<U+3099>ス\01.mp3, the file there "デス" → C:\Music\デス\01.mp3
// Without an answer, or where a short name holds such a character too, the
// line keeps its spaces.
//
// A track under the media folder of a library moved since is written at its
// new place instead, when `moved` gives one (moved_media.h), and then on
// POSIX with "/" throughout.
std::string TrackLine(std::string_view url, const text::Cp932Table& cp932, size_t* replaced,
                      platform::ShortPaths* shortPaths = nullptr, MovedMedia* moved = nullptr);

}  // namespace m3u

// A track's Location and the library's Music Folder as the library writes
// them: file URLs (or, in old libraries, bare paths), read here and only here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace library {

// A file URL's host and its path from the "/" after the host on, both as
// written: "file://localhost/C:/a%20b.mp3" has the host "localhost" and the
// path "/C:/a%20b.mp3". The path is empty where no "/" follows the host.
struct FileUrl {
  std::string_view host;
  std::string_view path;
};

// None for what is no file URL (the scheme is matched ignoring case). The
// location ends at a NUL, as the system would read it.
std::optional<FileUrl> ReadFileUrl(std::string_view location);

// No host, or "localhost" in any letter case: this computer.
bool IsLocalhost(std::string_view host);

struct NormalisedLocation {
  std::string text;
  // A URL of another scheme (http, https, ...) is kept as it stands, since an
  // M3U line may be a URL that players stream; it is never percent-decoded.
  bool isUrl = false;
};

// A file URL as a Windows path, percent-escapes kept, by the rules iTunes
// reads it with, which take more than ReadFileUrl's hosts. The scheme and the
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

// A location's path as written ("/" between its components) percent-decoded,
// each "/" of it first made `separator`: an escaped "%2F" stays inside its
// component. Every reader of a location decodes through this.
std::string DecodedPath(std::string_view asWritten, char separator);

// A track's path as its playlist line takes it: its location normalised
// (NormaliseLocation) and percent-decoded, with "\\" between components as
// on Windows; a URL of another scheme as it stands. Once per track.
using TrackPath = NormalisedLocation;
TrackPath TrackPathOf(std::string_view location);
// The same with `separator` between components: "/" as on POSIX, where a
// "\\" in the URL is one too.
TrackPath TrackPathOf(std::string_view location, char separator);

}  // namespace library

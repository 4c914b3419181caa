// The playlist line of a track's Location as an import makes it: the path
// library/ reads from it, then m3u/'s line of that path, names composed by
// this system's rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "library/moved_media.h"
#include "m3u/track_line.h"

inline std::string LocationLine(std::string_view location, const text::Cp932Table& cp932, size_t* replaced,
                                platform::ShortPaths* shortPaths = nullptr, library::MovedMedia* moved = nullptr) {
  const library::TrackPath path = library::TrackPathNow(location, moved);
  if (!shortPaths) return m3u::TrackLine(path.text, path.isUrl, cp932, replaced);
  const m3u::TrackFiles files{*shortPaths, platform::SystemPathRules()};
  return m3u::TrackLine(path.text, path.isUrl, cp932, replaced, &files);
}

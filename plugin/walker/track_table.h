// Where each track's file lies, collected while the track section passes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace walker {

// Track ID → location: a Windows-style path, still percent-encoded UTF-8.
class TrackTable {
 public:
  using Locations = std::unordered_map<int32_t, std::string>;

  // A later location of the same track replaces the earlier one.
  void Store(int32_t trackId, std::string location) { locations_[trackId] = std::move(location); }

  // The location of `trackId`; an unknown ID is added with an empty one.
  const std::string& LookUp(int32_t trackId) { return locations_[trackId]; }

  const Locations& All() const { return locations_; }

 private:
  Locations locations_;
};

// A file URL as a Windows path, percent-escapes kept:
//   file://localhost/C:/a%20b.mp3     → C:\a%20b.mp3
//   file:///C:/Music/a.mp3            → C:\Music\a.mp3
//   file://localhost//server/share/a  → \\server\share\a
//   file://server/share/a             → \\server\share\a
// Anything else loses every "file://localhost/" and has "/" turned into "\".
std::string NormaliseLocation(std::string_view url);

}  // namespace walker

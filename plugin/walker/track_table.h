// Where each track's file lies, collected while the track section passes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace walker {

// Track ID → location: a Windows-style path, still percent-encoded UTF-8.
extern std::unordered_map<int32_t, std::string> TrackTable;
extern int32_t CurrentTrackId;
// The text of the last key of a track or playlist dictionary.
extern std::string LastKey;

// Dispatch actions.
void TakeTrackId(std::string_view text);
void TakeKey(std::string_view text);
void TakeLocation(std::string_view text);

// The location of `trackId`; an unknown ID is added with an empty one.
const std::string& LookUpTrack(int32_t trackId);

// A file URL as a Windows path, percent-escapes kept:
//   file://localhost/C:/a%20b.mp3     → C:\a%20b.mp3
//   file:///C:/Music/a.mp3            → C:\Music\a.mp3
//   file://localhost//server/share/a  → \\server\share\a
//   file://server/share/a             → \\server\share\a
// Anything else loses every "file://localhost/" and has "/" turned into "\".
std::string NormaliseLocation(std::string_view url);

void ClearTracks();

}  // namespace walker

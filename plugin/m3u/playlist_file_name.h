// The names of the playlist files: each made from its playlist's name, safe
// on every file system and the same on both systems; no two of one import
// name the same file, and the name the record gives a playlist stays its
// own. Also the form every such name has: the record admits no other, so no
// other file is ever removed as a playlist's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "text/cp932.h"

namespace m3u {

// The file name for a playlist named `utf8Name`, ".m3u" added, in UTF-8 that
// maps one to one onto code page 932 (each character it lacks is a space).
// The name comes from outside and must never pick another folder or a device:
// \ / : * ? " < > | and control characters become "_", and a name Windows
// takes for a device (IsWindowsDeviceName) gets a "_" in front. Applied the
// same on every platform, so both give the same files. `replaced` counts the
// spaces.
std::string PlaylistFileName(std::string_view utf8Name, const text::Cp932Table& cp932, size_t* replaced = nullptr);

// The longest file name any file system the plugin writes to takes: NTFS
// holds 255 UTF-16 units, the usual Linux file systems 255 bytes, which are
// never more units. A longer name can have no file, so the record keeps none.
inline constexpr size_t kMostFileNameUnits = 255;
// What such a name takes in UTF-8: at most 3 bytes a unit (4 for a pair).
inline constexpr size_t kMostFileNameBytes = 3 * kMostFileNameUnits;

// Whether `name` is of the form PlaylistFileName gives, whatever the code
// page, and a name a file system could hold: UTF-8 ending in ".m3u", no
// character a file name may not hold, no device, at most kMostFileNameUnits.
// A file removed by such a name can only be a playlist's in its own folder.
bool IsPlaylistFileNameForm(std::string_view name);

// Whether Windows opens a device for a file named `utf8Name`: the part
// before the first dot, trailing spaces and dots dropped, is CON, PRN, AUX,
// NUL, CONIN$, CONOUT$, or COM or LPT with a digit 1 to 9, ¹, ² or ³, in any
// ASCII case ("nul .txt", "COM1.", "conout$").
bool IsWindowsDeviceName(std::string_view utf8Name);

// The file names one import gives its playlists, so that no two are the
// same file, compared as Windows compares names (text::NameUpperCase): the
// first playlist of a name keeps it, each later one gets " (2)", " (3)"...
// before ".m3u", the first number whose name is still free in this import.
//
// Names never change hands between imports: the names the record gives to
// playlists by their identities (a persistent ID, or for a playlist without
// one its place, m3u::PlaceIdentity) are held for them. Such a playlist keeps
// its name for as long as its own name still maps to it, with or without its
// " (n)"; no other playlist takes it, even when its own comes first.
class PlaylistFileNames {
 public:
  // Each identity holds its name.
  explicit PlaylistFileNames(const std::vector<std::pair<std::string, std::string>>& heldByIdentity = {});

  // For a playlist whose name gives `fileName` (a PlaylistFileName): the
  // name held for `identity`, where it still fits; else `fileName`, or the
  // first free numbered form of it. The name returned is taken from then on.
  // `held`, when given, says whether it was the name held for `identity`,
  // or for `legacyIdentity` (the same playlist's identity in the first
  // format of the record), tried when `identity` holds none.
  std::string Take(const std::string& fileName, const std::string& identity = {}, bool* held = nullptr,
                   const std::string& legacyIdentity = {});

  // Whether this import has given `fileName`, as Windows compares names.
  bool Gave(std::string_view fileName) const;

  // No playlist gets `fileName` in this import: the short name of another
  // entry of the folder, through which that entry would be written.
  void Refuse(const std::string& fileName);

 private:
  bool TryToTake(const std::string& fileName);
  std::string TakeFree(const std::string& fileName);

  std::unordered_set<std::string> taken_;               // in their NameUpperCase form, held names among them
  std::unordered_set<std::string> given_;               // in their NameUpperCase form
  std::unordered_map<std::string, std::string> held_;   // identity → the name held for it
  std::unordered_map<std::string, size_t> nextNumber_;  // the number to try first, by stem
};

}  // namespace m3u

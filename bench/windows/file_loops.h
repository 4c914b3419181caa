// The file operations an import makes, done alone by a bare Win32 loop, for
// what Wine's own file calls cost: an import over many files is held to the
// floor plus these.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace windows_bench {

// The playlist files of `folder`: each name and what it holds.
struct PlaylistFile {
  std::wstring name;
  std::string bytes;
};
std::vector<PlaylistFile> PlaylistFilesIn(const std::filesystem::path& folder);

// What a first import does for each: a new file under a temporary name,
// its bytes written, closed and moved over its name (MoveFileExW, replacing,
// written through). False when a call fails.
bool CreateWriteAndMove(const std::filesystem::path& folder, const std::vector<PlaylistFile>& files);

// What an import that finds them unchanged does: open each, read it, close it.
bool OpenReadAndClose(const std::filesystem::path& folder, const std::vector<PlaylistFile>& files);

// What asking for the short names of tracks that are there costs at least,
// their folders known: one FindFirstFileW on each. False when one is not
// there.
bool FindEach(const std::vector<std::wstring>& paths);

// What telling that they are there costs, for the tracks whose own names
// need no short form: one GetFileAttributesW on each. False when one is
// not there.
bool AttributesOfEach(const std::vector<std::wstring>& paths);

}  // namespace windows_bench

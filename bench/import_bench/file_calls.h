// The file calls an import makes for its playlists, alone, for the floor an
// import over many small playlists is held to: bare expat plus these.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace import_bench {

// The playlist files of `folder`: each name and what it holds.
struct PlaylistFile {
  std::string name;
  std::string bytes;
};
std::vector<PlaylistFile> PlaylistFilesIn(const std::filesystem::path& folder);

// What a first import does for each: create a new file in `folder`, write
// its bytes, close it and rename it to its name, every call relative to
// the folder's descriptor. False when a call fails.
bool CreateWriteAndRename(const std::filesystem::path& folder, const std::vector<PlaylistFile>& files);

// What an import that finds them unchanged does: open each, read it, close
// it.
bool OpenReadAndClose(const std::filesystem::path& folder, const std::vector<PlaylistFile>& files);

}  // namespace import_bench

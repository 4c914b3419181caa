// A temporary music folder holding one library in iTunes/, imported through
// the real host.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "host_run.h"
#include "temp_folder.h"

// The two names iTunes gives the library file; fixtures go in under the first.
inline const std::string kLibraryName = "iTunes Music Library.xml";
inline const std::string kNewerLibraryName = "iTunes Library.xml";

class MusicFolder {
 public:
  // Copies `library` in when given.
  explicit MusicFolder(const std::filesystem::path& library = {},
                       const std::filesystem::path& parent = std::filesystem::temp_directory_path());

  std::filesystem::path itunes() const { return folder_.path() / "iTunes"; }
  std::filesystem::path libraryPath() const { return itunes() / kLibraryName; }
  std::string path() const { return folder_.path().string(); }

  // Copies `library` in as `name`, last written at `lastWrite`.
  void AddLibrary(const std::filesystem::path& library, const std::string& name,
                  std::filesystem::file_time_type lastWrite) const;

  HostRun Import(long fileSizeLimit = -1) const;

  // Every file the import wrote, by name: all but the library files.
  std::map<std::string, std::string> Playlists() const;

 private:
  TempFolder folder_;
};

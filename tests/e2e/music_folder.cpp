/*
 * Builds a music folder on disk, runs the host on it as a child process, and reads back the files
 * left in iTunes/ for comparison.
 */
#include "music_folder.h"

namespace fs = std::filesystem;

MusicFolder::MusicFolder(const fs::path& library, const fs::path& parent) : folder_(parent) {
  // Must come first, since copy_file creates no missing directories.
  fs::create_directory(itunes());
  if (!library.empty()) fs::copy_file(library, libraryPath());
}

void MusicFolder::AddLibrary(const fs::path& library, const std::string& name, fs::file_time_type lastWrite) const {
  fs::copy_file(library, itunes() / name);
  // Set after the copy, which would otherwise leave its own time; a `name` already present makes
  // copy_file throw.
  fs::last_write_time(itunes() / name, lastWrite);
}

HostRun MusicFolder::Import(long fileSizeLimit) const { return RunHost({{"--music-dir", path()}, fileSizeLimit}); }

std::map<std::string, std::string> MusicFolder::Playlists() const {
  std::map<std::string, std::string> files;
  // Not recursive: files in subfolders go unreported.
  for (const auto& entry : fs::directory_iterator(itunes())) {
    const fs::path name = entry.path().filename();
    // The record and the lock file are the plugin's own, and not playlists.
    if (name != kLibraryName && name != kNewerLibraryName && name != ".marovel-playlists.txt" &&
        name != ".marovel-import.lock" && entry.is_regular_file())
      files[entry.path().filename().string()] = ReadWholeFile(entry.path());
  }
  return files;
}

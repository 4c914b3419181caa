#include "music_folder.h"

namespace fs = std::filesystem;

MusicFolder::MusicFolder(const fs::path& library, const fs::path& parent) : folder_(parent) {
  fs::create_directory(itunes());
  if (!library.empty()) fs::copy_file(library, libraryPath());
}

HostRun MusicFolder::Import(long fileSizeLimit) const {
  return RunHost({{"--music-dir", path()}, fileSizeLimit});
}

std::map<std::string, std::string> MusicFolder::Playlists() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(itunes())) {
    if (entry.path().filename() != kLibraryName && entry.is_regular_file())
      files[entry.path().filename().string()] = ReadWholeFile(entry.path());
  }
  return files;
}

// A temporary music folder holding only the library, as a first import
// finds it, and the playlist files imports write there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace import_bench {

class MusicFolder {
 public:
  // Beside the library, so that a hard link can stand for it.
  explicit MusicFolder(const std::string& library);
  ~MusicFolder();
  MusicFolder(const MusicFolder&) = delete;
  MusicFolder& operator=(const MusicFolder&) = delete;

  bool ok() const { return ok_; }
  const std::filesystem::path& Root() const { return root_; }
  // Where the library is, and where the playlists go.
  std::filesystem::path Playlists() const { return root_ / "iTunes"; }

 private:
  std::filesystem::path root_;
  bool ok_ = false;
};

bool IsPlaylistFile(const std::filesystem::directory_entry& entry);
int64_t CountPlaylistFiles(const std::filesystem::path& folder);
// Removes the playlists an import wrote and its record of them, so that the
// next one starts as a first import does; returns how many there were.
int64_t RemovePlaylists(const std::filesystem::path& folder);
// Adds a line to every `everyNth` playlist file, as if the library's
// playlist had changed; returns how many were changed.
int64_t ChangeSomePlaylists(const std::filesystem::path& folder, int64_t everyNth);

}  // namespace import_bench

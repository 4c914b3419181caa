/*
 * Builds the temporary folder, deletes it with its contents in the destructor, and counts, removes
 * or alters the playlists in it, which are known by their extension alone.
 */
#include "import_bench/music_folder.h"

#include <stdlib.h>

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace import_bench {

MusicFolder::MusicFolder(const std::string& library) {
  std::string pattern = (fs::absolute(library).parent_path() / "music-XXXXXX").string();
  // mkdtemp fills in the X's in place. When it fails, root_ stays empty and the destructor removes
  // nothing.
  if (!mkdtemp(pattern.data())) return;
  root_ = pattern;
  std::error_code error;
  fs::create_directory(Playlists(), error);
  const fs::path target = Playlists() / "iTunes Music Library.xml";
  fs::create_hard_link(library, target, error);
  // A hard link cannot cross file systems, and not each file system has them. The copy sets
  // `error` anew, so ok_ tells of the last attempt.
  if (error) fs::copy_file(library, target, error);
  ok_ = !error;
}

MusicFolder::~MusicFolder() {
  std::error_code ignored;
  if (!root_.empty()) fs::remove_all(root_, ignored);
}

bool IsPlaylistFile(const fs::directory_entry& entry) { return entry.path().extension() == ".m3u"; }

int64_t CountPlaylistFiles(const fs::path& folder) {
  std::error_code ignored;
  int64_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) files += IsPlaylistFile(entry);
  return files;
}

int64_t RemovePlaylists(const fs::path& folder) {
  std::error_code ignored;
  int64_t removed = 0;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    if (IsPlaylistFile(entry)) removed += fs::remove(entry.path(), ignored);
  }
  fs::remove(folder / ".marovel-playlists.txt", ignored);  // the record of them too
  return removed;
}

int64_t ChangeSomePlaylists(const fs::path& folder, int64_t everyNth) {
  int64_t changed = 0, seen = 0;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    // `seen` moves on only for playlist files. With 250 of them and everyNth 100, those numbered
    // 0, 100 and 200 change, and a folder with just one still gets a change.
    if (!IsPlaylistFile(entry) || seen++ % everyNth != 0) continue;
    std::ofstream file(entry.path(), std::ios::binary | std::ios::app);
    changed += static_cast<bool>(file << "C:\\changed.mp3\r\n");
  }
  return changed;
}

}  // namespace import_bench

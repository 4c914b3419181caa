#include "library/apple_music.h"

#include <optional>
#include <string_view>

namespace library {

namespace {

constexpr std::string_view kAppFolderName = "Apple Music";
constexpr std::string_view kLibraryFolderName = "Apple Music Library.musiclibrary";
// The file the app rewrites as the library changes.
constexpr std::string_view kDatabaseFileName = "Library.musicdb";

std::string AppleMusicLibraryFolder(const std::string& musicFolder) {
  return platform::JoinPath(platform::JoinPath(musicFolder, kAppFolderName), kLibraryFolderName);
}

}  // namespace

bool HasAppleMusicLibrary(const std::string& musicFolder, platform::FileQueries& files) {
  return files.FolderLastWriteTime(AppleMusicLibraryFolder(musicFolder)).has_value();
}

bool OlderThanAppleMusicLibrary(platform::FileTime xmlLastWrite, const std::string& musicFolder,
                                platform::FileQueries& files) {
  // The folder first: most users have none, and then one question is enough.
  const std::string folder = AppleMusicLibraryFolder(musicFolder);
  const std::optional<platform::FileTime> folderLastWrite = files.FolderLastWriteTime(folder);
  if (!folderLastWrite) return false;
  const std::optional<platform::FileTime> databaseLastWrite = files.LastWriteTime(
      platform::JoinPath(folder, kDatabaseFileName));
  return xmlLastWrite < databaseLastWrite.value_or(*folderLastWrite);
}

}  // namespace library

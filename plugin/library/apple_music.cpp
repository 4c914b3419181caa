/*
 * Builds the path of the app's library under the music folder and judges that library by
 * last-write times alone, where getting a time for the folder is also the proof that it exists.
 */
#include "library/apple_music.h"

#include <optional>
#include <string_view>

namespace library {

namespace {

constexpr std::string_view kAppFolderName = "Apple Music";
constexpr std::string_view kLibraryFolderName = "Apple Music Library.musiclibrary";
// The file the app rewrites as the library changes.
constexpr std::string_view kDatabaseFileName = "Library.musicdb";

// Only joins names; whether the folder exists is left for both callers to find out.
std::optional<std::string> AppleMusicLibraryFolder(const platform::System& system) {
  if (!system.musicFolder) return std::nullopt;
  const platform::PathRules& paths = *system.paths;
  return paths.Join(paths.Join(*system.musicFolder, kAppFolderName), kLibraryFolderName);
}

}  // namespace

bool HasAppleMusicLibrary(const platform::System& system) {
  const std::optional<std::string> folder = AppleMusicLibraryFolder(system);
  return folder && system.files->FolderLastWriteTime(*folder).has_value();
}

bool OlderThanAppleMusicLibrary(platform::FileTime xmlLastWrite, const platform::System& system) {
  // The folder first: most users have none, and then one question is enough.
  const std::optional<std::string> folder = AppleMusicLibraryFolder(system);
  if (!folder) return false;
  const std::optional<platform::FileTime> folderLastWrite = system.files->FolderLastWriteTime(*folder);
  if (!folderLastWrite) return false;
  const std::optional<platform::FileTime> databaseLastWrite = system.files->LastWriteTime(
      system.paths->Join(*folder, kDatabaseFileName));
  // Strictly less, so equal times do not count as older. With the XML at 100, the database at 120
  // and the folder at 90 this is true: the folder's time is not looked at once the database has
  // one.
  return xmlLastWrite < databaseLastWrite.value_or(*folderLastWrite);
}

}  // namespace library

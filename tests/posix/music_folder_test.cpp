// Where the POSIX build looks for the music folder, as xdg-user-dirs sets it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "platform/platform.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Sets or clears one environment variable for the life of the object.
class ScopedEnvironment {
 public:
  // Keeps the pointer to the name, not a copy, so the name must outlive the object; the test
  // passes literals.
  ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
    // Copied before the variable changes, since setenv or unsetenv may invalidate what getenv
    // returned. An unset variable leaves old_ empty, which the destructor tells apart from one set
    // to "".
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// In the optional fields, nullopt means unset, no file or no folder found, while an empty musicDir
// sets the variable to "".
struct FolderCase {
  const char* name;
  std::optional<std::string> musicDir;  // XDG_MUSIC_DIR, relative to the home folder
  std::optional<std::string> userDirs;  // contents of user-dirs.dirs
  std::optional<std::string> expected;  // relative to the home folder
};

void PrintTo(const FolderCase& folder, std::ostream* out) { *out << folder.name; }

class MusicFolderFrom : public testing::TestWithParam<FolderCase> {};

TEST_P(MusicFolderFrom, TheFirstSourceThatIsSet) {
  TempFolder home;
  // Folders that exist under the home folder, so a wrong choice among them shows as a wrong path.
  // "Absent" is not made, for the cases that must fail.
  for (const char* folder : {"Music", "Musik", "Elsewhere", "with \"quote\""})
    fs::create_directory(home.path() / folder);
  fs::create_directories(home.path() / ".config");
  if (GetParam().userDirs) WriteWholeFile(home.path() / ".config" / "user-dirs.dirs", *GetParam().userDirs);

  const std::string root = home.path().string();
  // Declared after the temporary folder, so the environment is restored before that folder is
  // removed.
  ScopedEnvironment homeVariable("HOME", root);
  // Cleared so that a value from the caller's environment cannot lead the lookup away from the
  // .config folder made above.
  ScopedEnvironment configVariable("XDG_CONFIG_HOME", std::nullopt);
  // "Elsewhere" becomes root + "/Elsewhere"; "" stays "" rather than turning into the home folder
  // itself; nullopt clears the variable.
  ScopedEnvironment musicVariable(
      "XDG_MUSIC_DIR", GetParam().musicDir
                           ? std::optional(GetParam().musicDir->empty() ? "" : root + "/" + *GetParam().musicDir)
                           : std::nullopt);
  std::optional<std::string> found = platform::MyMusicFolder(nullptr);
  if (GetParam().expected) {
    ASSERT_TRUE(found);
    EXPECT_EQ(fs::path(*found), home.path() / *GetParam().expected);
  } else {
    EXPECT_FALSE(found);
  }
}

// The "Variable" case names different folders in the two sources, so it proves which one wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, MusicFolderFrom,
    testing::Values(
        FolderCase{"Variable", "Elsewhere", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", "Elsewhere"},
        FolderCase{"EmptyVariableIsUnset", "", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", "Musik"},
        FolderCase{"UserDirs", std::nullopt,
                   "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                   "XDG_MUSIC_DIR=\"$HOME/Musik\"\n",
                   "Musik"},
        FolderCase{"UserDirsEscapes", std::nullopt, "XDG_MUSIC_DIR=\"$HOME/with \\\"quote\\\"\"\n", "with \"quote\""},
        FolderCase{"DefaultWithoutUserDirs", std::nullopt, std::nullopt, "Music"},
        FolderCase{"DefaultWhenUserDirsLacksMusic", std::nullopt, "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n", "Music"},
        FolderCase{"MissingFolderFails", "Absent", std::nullopt, std::nullopt},
        FolderCase{"MissingUserDirsFolderFails", std::nullopt, "XDG_MUSIC_DIR=\"$HOME/Absent\"\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Imports into one folder never overlap, whatever is at the lock file's
// name: on Linux the lock is on the folder itself, so a lock file this user
// cannot open (another user's, mode 0600, in a folder both may write to) is
// no read-only folder and lets no second import in.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "m3u/record.h"
#include "platform/platform.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::unique_ptr<platform::OutputFolder> OpenFolder(const fs::path& folder, std::chrono::milliseconds wait,
                                                   platform::SystemError& error) {
  return platform::SystemOutputFiles().Open(folder.u8string(), m3u::kLockFileName, wait, error);
}

constexpr uid_t kNobody = 65534;

// The error of opening `folder` again, waiting 200 ms, as user `user`
// (this process's own when it is the one running): 0 when it opened.
int SecondOpenError(const fs::path& folder, uid_t user) {
  if (user == geteuid()) {
    platform::SystemError error;
    return OpenFolder(folder, std::chrono::milliseconds(200), error) ? 0 : error.code;
  }
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(user) != 0 || setuid(user) != 0) _exit(255);
    platform::SystemError error;
    const bool opened = OpenFolder(folder, std::chrono::milliseconds(200), error) != nullptr;
    _exit(opened ? 0 : error.code & 0xFF);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

struct LockFileCase {
  const char* name;
  // Makes what is at the lock file's name in `folder`; says which user the
  // second import is.
  std::function<uid_t(const fs::path& folder, const fs::path& lock)> make;
};

void PrintTo(const LockFileCase& lockCase, std::ostream* out) { *out << lockCase.name; }

class UnopenableLockFile : public testing::TestWithParam<LockFileCase> {};

TEST_P(UnopenableLockFile, StillKeepsASecondImportOut) {
  TempFolder folder;
  const uid_t second = GetParam().make(folder.path(), folder.path() / std::string(m3u::kLockFileName));
  platform::SystemError error;
  auto first = OpenFolder(folder.path(), std::chrono::milliseconds(0), error);
  ASSERT_TRUE(first) << error.text;
  EXPECT_EQ(SecondOpenError(folder.path(), second), ETIMEDOUT);
  first.reset();
  EXPECT_EQ(SecondOpenError(folder.path(), second), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnopenableLockFile,
    testing::Values(
        // This user's lock file, mode 0600, in a folder everyone may write
        // to; the second import another user's (as root, nobody; else this
        // user, whom mode 0000 keeps out as well).
        LockFileCase{"AnotherUsersMode0600",
                     [](const fs::path& folder, const fs::path& lock) {
                       fs::permissions(folder, fs::perms::all);
                       WriteWholeFile(lock, "");
                       const bool root = geteuid() == 0;
                       fs::permissions(lock, root ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::none);
                       return root ? kNobody : geteuid();
                     }},
        LockFileCase{"AFolderInItsPlace",
                     [](const fs::path&, const fs::path& lock) {
                       fs::create_directory(lock);
                       return geteuid();
                     }}),
    [](const testing::TestParamInfo<LockFileCase>& info) { return std::string(info.param.name); });

TEST(FolderLock, MakesNoLockFile) {
  TempFolder folder;
  platform::SystemError error;
  ASSERT_TRUE(OpenFolder(folder.path(), std::chrono::milliseconds(0), error)) << error.text;
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

}  // namespace

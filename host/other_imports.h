// A host counts what its import did from the folder's playlist files
// before and after the hook. An import that finds the folder held by
// another waits inside the hook, and what that other one writes meanwhile
// would be counted as this one's: so before its "before" listing the host
// waits, as an import does and for as long, until no import holds the
// folder, and holds it itself while it lists, through the same system calls
// the plugin locks with (platform/output_folder.h). It lets go just before
// the hook, which then finds the folder free, unless another import takes
// it in that moment: the host cannot see when the plugin gets the lock.
// Where the lock cannot be had (a lock file this user cannot open, a
// folder refused), the host lists at once, as it did before.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "import.h"
#include "m3u/record.h"
#include "platform/output_folder.h"

class OtherImportsAwaited {
 public:
  OtherImportsAwaited(const std::string& folder, std::chrono::milliseconds wait = marovel::kLockWait) {
    namespace native = platform::native;
    platform::SystemError error;
    folder_ = native::OpenFolder(folder, error);
    if (!folder_) return;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    native::LockResult result = AwaitLock(
        [this](platform::SystemError& why) { return native::TryLockFolder(*folder_, why); }, deadline);
    if (result != native::LockResult::Unsupported) return;
    const native::NamePtr name = native::NameIn(*folder_, m3u::kLockFileName);
    if (!name) return;
    lockFile_ = native::OpenLockFile(*folder_, *name, error);
    if (lockFile_ == native::kNoFile) return;
    AwaitLock([this](platform::SystemError& why) { return native::TryLockFile(lockFile_, why); }, deadline);
  }
  OtherImportsAwaited(const OtherImportsAwaited&) = delete;
  OtherImportsAwaited& operator=(const OtherImportsAwaited&) = delete;
  ~OtherImportsAwaited() { LetGo(); }

  // Lets the folder go, for the plugin to take.
  void LetGo() {
    if (lockFile_ != platform::native::kNoFile) platform::native::Close(lockFile_);
    lockFile_ = platform::native::kNoFile;
    folder_.reset();
  }

 private:
  template <typename TryLock>
  static platform::native::LockResult AwaitLock(const TryLock& tryLock,
                                                std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      platform::SystemError error;
      const platform::native::LockResult result = tryLock(error);
      if (result != platform::native::LockResult::Held || std::chrono::steady_clock::now() >= deadline) return result;
      platform::native::Pause(std::chrono::milliseconds(10));
    }
  }

  platform::native::FolderPtr folder_;
  platform::native::FileHandle lockFile_ = platform::native::kNoFile;
};

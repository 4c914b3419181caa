// The calls the POSIX side makes that only Linux (and glibc) has, kept here
// so that another POSIX system replaces this file and nothing else.
#pragma once

namespace platform::linux_only {

// renameat() within one folder that never replaces: fails with EEXIST where
// `to` is taken, with EINVAL or ENOSYS where the file system or the kernel
// cannot say so (renameat2's RENAME_NOREPLACE).
int RenameNoReplace(int folder, const char* from, const char* to);

}  // namespace platform::linux_only

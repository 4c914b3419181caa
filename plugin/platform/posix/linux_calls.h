// The calls the POSIX side makes that only Linux and glibc have, kept here
// so that another POSIX system replaces this file and nothing else.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace platform::linux_only {

// renameat() within one folder that never replaces: fails with EEXIST where
// `to` is taken, with EINVAL or ENOSYS where the file system or the kernel
// cannot say so (renameat2's RENAME_NOREPLACE).
int RenameNoReplace(int folder, const char* from, const char* to);

// When the file `info` describes was last written, in nanoseconds since the
// epoch (st_mtim).
std::int64_t LastWriteOf(const struct stat& info);

// The code page 932 bytes glibc's iconv gives for one UTF-16 unit, strictly
// (a code that decodes to another unit is a best fit: empty); none when
// iconv has no such converter (no gconv modules).
std::optional<std::string> IconvCp932OfUnit(char16_t unit);

}  // namespace platform::linux_only

#include "platform/posix/linux_calls.h"

#include <fcntl.h>
#include <stdio.h>

namespace platform::linux_only {

int RenameNoReplace(int folder, const char* from, const char* to) {
  return renameat2(folder, from, folder, to, RENAME_NOREPLACE);
}

}  // namespace platform::linux_only

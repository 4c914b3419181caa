/*
 * Feeds a file to the shared floor through bare read calls, whose results already follow its rule:
 * bytes read, 0 or negative.
 */
#include "import_bench/floor.h"

#include <fcntl.h>
#include <unistd.h>

#include "expat_floor.h"
#include "import_bench/descriptor.h"

namespace import_bench {

bool ParseWithExpatAlone(const std::string& path) {
  const Descriptor file(path, O_RDONLY);
  if (file.fd() < 0) return false;
  return bench_floor::ParseWithExpatAlone(
      [&file](void* buffer, size_t wanted) -> long long { return read(file.fd(), buffer, wanted); });
}

}  // namespace import_bench

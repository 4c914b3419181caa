// The peak resident memory of one import.
#pragma once

#include "import_bench/library.h"

namespace import_bench {

// Runs one import in a forked child, so that nothing this process has
// allocated before or after is counted, and the first-use tables are built
// inside the measurement as they are in a host. The import is checked there.
MemoryResult MeasureImport(const Library& library);

}  // namespace import_bench

// The floor and a first import alternated on each library, timing each
// run's process CPU time and wall time: the ratio the import is held to.
#pragma once

#include <vector>

#include "import_bench/library.h"

namespace import_bench {

// `count` pairs on each library, into its PairRatios, printing each pair as
// it goes; stops at the first import that fails its check.
void RunPairs(std::vector<Library>& libraries, int count);

}  // namespace import_bench

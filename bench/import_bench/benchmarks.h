// The stages timed on each library with Google Benchmark, one benchmark per
// stage and library.
#pragma once

#include <string>
#include <vector>

#include "import_bench/library.h"

namespace import_bench {

// Every stage for every library, each under BenchmarkName. The benchmarks
// hold pointers into `libraries`, which must stay where they are until the
// benchmarks have run.
void RegisterBenchmarks(const std::vector<Library>& libraries);

// "STAGE/LABEL", e.g. "import/full-10000": what the summary finds a stage's
// time by.
std::string BenchmarkName(const std::string& stage, const Library& library);

}  // namespace import_bench

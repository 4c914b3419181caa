// Times an import against its floors, on the same library files in one run:
//   read      the file through platform::InputFile, in the parser's chunk size
//   floor     expat alone, outside our XML layer: empty start, end and
//             character handlers, 64 KiB reads into XML_GetBuffer
//   parse     our bare XML parse (xml::CreateParser, xml::Parse) with
//             handlers that do nothing
//   import    Import writing every playlist into a temporary music folder
//             that holds only the library, as a first import finds it
//   reimport  the same, every playlist file there from the import before
// then alternates the floor and a first import N times, timing each run's
// process CPU time and wall time, and measures the peak resident memory of
// one import in a forked child.
//
//   import_bench [--pairs=N] [--no-prefilter] [--prefilter-keeps-references] [--prefilter-keeps-items]
//                [benchmark flags] LIBRARY.xml...
//
// --no-prefilter imports with every byte going to expat, as a build with
// MAROVEL_PREFILTER=OFF does; --prefilter-keeps-references keeps for expat
// the pairs whose value holds a reference, as the filter did before;
// --prefilter-keeps-items leaves expat the playlists' plain items.
//
// Each LIBRARY.xml needs the LIBRARY.xml.expected that make_library wrote
// beside it. Every import is checked against it: no warning, every playlist
// written with every entry, one .m3u file per playlist; a failed check fails
// the run. A missed speed or memory target is reported, not failed.
//
// After Google Benchmark's own output it prints a summary, a column per
// library: MiB/s of each stage, the import's time over the floors', the
// medians of the pairs' ratios, peak memory against the bytes of all track
// locations, and for each shape how the import time grows from its smallest
// library to its largest.
//
// Its parts are in import_bench/: the generator's counts and the checks
// against them, the music folder, the memory measurement, the floor, the
// benchmarks (benchmarks.cpp lists the stages), the pairs, and the summary
// (summary.cpp lists its rows).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "import_bench/benchmarks.h"
#include "import_bench/checks.h"
#include "import_bench/library.h"
#include "import_bench/pairs.h"
#include "import_bench/summary.h"

namespace {

using import_bench::Library;

constexpr int kDefaultPairs = 5;

int Usage() {
  std::fprintf(stderr,
               "usage: import_bench [--pairs=N] [--no-prefilter] [--prefilter-keeps-references] "
               "[--prefilter-keeps-items] [benchmark flags] "
               "LIBRARY.xml...\n");
  return 2;
}

// What Google Benchmark left of the arguments: --pairs=N, the pre-filter's flags and the libraries.
bool ParseArguments(int argc, char** argv, std::vector<Library>* libraries, int* pairs) {
  bool prefilter = true, references = true, items = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--pairs=", 0) == 0) {
      char* end = nullptr;
      const long count = std::strtol(arg.c_str() + 8, &end, 10);
      if (*end != '\0' || end == arg.c_str() + 8 || count < 0 || count > 1000) return false;
      *pairs = static_cast<int>(count);
    } else if (arg == "--no-prefilter") {
      prefilter = false;
    } else if (arg == "--prefilter-keeps-references") {
      references = false;
    } else if (arg == "--prefilter-keeps-items") {
      items = false;
    } else if (arg[0] == '-') {
      std::fprintf(stderr, "import_bench: unknown flag %s\n", argv[i]);
      return false;
    } else {
      libraries->emplace_back().path = arg;
    }
  }
  for (Library& library : *libraries) {
    library.prefilter = prefilter;
    library.prefilterReferences = references;
    library.prefilterItems = items;
  }
  return !libraries->empty();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<Library> libraries;
  int pairs = kDefaultPairs;
  if (!ParseArguments(argc, argv, &libraries, &pairs)) return Usage();
  for (Library& library : libraries) {
    if (!import_bench::PrepareLibrary(library)) return 1;
  }

  import_bench::RegisterBenchmarks(libraries);
  import_bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  import_bench::RunPairs(libraries, pairs);
  import_bench::PrintSummary(libraries, reporter, pairs);
  if (import_bench::AnyFailure()) {
    std::fprintf(stderr, "import_bench: FAILED\n");
    return 1;
  }
  return 0;
}

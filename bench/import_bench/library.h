// A library the benchmark runs on: its files, its generator's counts, its
// music folder, and what was measured on it outside the benchmarks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import.h"
#include "import_bench/expected.h"
#include "import_bench/music_folder.h"

namespace import_bench {

struct MemoryResult {
  bool imported = false;
  int64_t baselineKib = -1;  // the child's resident set before the import
  int64_t peakKib = -1;      // its high-water mark during the import
  int64_t maxRssKib = -1;    // ru_maxrss of the child, as wait4 reports it
  double coldSeconds = 0;    // the first import of a process: tables built too
};

// Per pair of a floor and imports: each import's time over the floor's, or
// over the floor's and that of the file calls it makes, done alone; and the
// first import's own CPU seconds.
struct PairRatios {
  std::vector<double> cpu;  // a first import over the floor
  std::vector<double> wall;
  std::vector<double> importCpu;
  std::vector<double> unchangedCpu;  // an unchanged re-import over the floor
  std::vector<double> unchangedWall;
  std::vector<double> firstWithCallsCpu;  // a first import over the floor and a create, write, rename loop
  std::vector<double> firstWithCallsWall;
  std::vector<double> unchangedWithCallsCpu;  // an unchanged re-import over the floor and an open, read, close loop
  std::vector<double> unchangedWithCallsWall;
};

struct Library {
  std::string path;
  std::string label;  // e.g. "full-10000"
  Expected expected;
  MemoryResult memory;
  // The questions an import asks of the file system before it writes
  // (platform::FileQueries): the search, the end of the library read for its
  // media folder, where that folder is now and its first tracks.
  int64_t fileQueries = -1;
  PairRatios pairs;
  std::unique_ptr<MusicFolder> music;
  bool prefilter = true;  // the imports drop the unread track keys before expat (--no-prefilter: not)
  bool prefilterReferences = true;  // and those whose value holds a reference (--prefilter-keeps-references: not)
  bool prefilterItems = true;       // and hand the walk the plain playlist items (--prefilter-keeps-items: not)
};

// Everything but the timing, before this process grows (the memory child
// then starts from a small baseline): the counts, the music folder, one
// measured and checked import. False, and a failure told, when any fails.
bool PrepareLibrary(Library& library);

// The shape, and the kind of its track IDs unless sequential: libraries of
// one family differ only in size.
std::string Family(const Library& library);

// An import of the library's music folder, as RunImport makes one, without
// iTunes' preferences; asking `files`, the system's unless given.
marovel::ImportOutcome ImportLibrary(const Library& library);
marovel::ImportOutcome ImportLibrary(const Library& library, platform::FileQueries& files);

}  // namespace import_bench

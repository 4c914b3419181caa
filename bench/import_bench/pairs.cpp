#include "import_bench/pairs.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "import_bench/checks.h"
#include "import_bench/floor.h"
#include "import_bench/music_folder.h"

namespace fs = std::filesystem;

namespace import_bench {

namespace {

struct Times {
  double cpu = 0;  // of the whole process, user and system
  double wall = 0;
};

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <typename Job>
Times Timed(Job&& job) {
  const double cpu = ProcessCpuSeconds();
  const auto wall = std::chrono::steady_clock::now();
  job();
  return {ProcessCpuSeconds() - cpu, std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count()};
}

// The floor, then a first import (the playlists of the one before removed
// outside the timing), `count` times; prints each pair as it goes.
bool RunPairsOn(Library& library, int count) {
  const fs::path folder = library.music->Playlists();
  for (int pair = 1; pair <= count; ++pair) {
    bool parsed = false;
    const Times floor = Timed([&] { parsed = ParseWithExpatAlone(library.path); });
    if (!parsed) {
      Fail("expat alone could not parse " + library.path);
      return false;
    }
    RemovePlaylists(folder);
    ImportOutcome outcome;
    const Times import = Timed([&] { outcome = ImportLibrary(library); });
    if (!CheckOutcome(outcome, library) || !CheckPlaylistFiles(CountPlaylistFiles(folder), library)) return false;
    library.pairs.cpu.push_back(import.cpu / floor.cpu);
    library.pairs.wall.push_back(import.wall / floor.wall);
    library.pairs.importCpu.push_back(import.cpu);
    std::printf(
        "pair %d/%-14s floor %7.1f ms CPU %7.1f ms wall   import %7.1f ms CPU %7.1f ms wall   "
        "%5.2fx CPU %5.2fx wall\n",
        pair, library.label.c_str(), floor.cpu * 1e3, floor.wall * 1e3, import.cpu * 1e3, import.wall * 1e3,
        library.pairs.cpu.back(), library.pairs.wall.back());
    std::fflush(stdout);
  }
  return true;
}

}  // namespace

void RunPairs(std::vector<Library>& libraries, int count) {
  if (count > 0) std::printf("\nPairs: expat alone, then a first import; process CPU time and wall time\n");
  for (Library& library : libraries) {
    if (!RunPairsOn(library, count)) break;
  }
}

}  // namespace import_bench

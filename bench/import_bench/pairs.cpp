/*
 * Measures what an import costs above a bare expat parse, by running both in turn in one process
 * and keeping the quotients in the library's PairRatios. In each round the floor comes first, then
 * an import without playlists present, then one over the files just written, then the bare file
 * calls. That order matters, because each step leaves the folder as the next one needs it. A
 * failure ends the rounds for the remaining libraries too.
 */
#include "import_bench/pairs.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "import_bench/checks.h"
#include "import_bench/file_calls.h"
#include "import_bench/floor.h"
#include "import_bench/music_folder.h"

using marovel::ImportOutcome;

namespace fs = std::filesystem;

namespace import_bench {

namespace {

struct Times {
  double cpu = 0;  // of the whole process, user and system
  double wall = 0;
};

// This clock adds up the CPU time of all the process's threads, so it can run faster than the wall
// clock; just the difference of two readings is used.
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
  // Braces evaluate left to right, so the CPU clock is read before the wall clock here as at the
  // start. Swapping the two would put both closing reads inside the CPU interval.
  return {ProcessCpuSeconds() - cpu, std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count()};
}

// An import of the library, timed and checked.
bool TimedImport(const Library& library, Times* times) {
  ImportOutcome outcome;
  *times = Timed([&] { outcome = ImportLibrary(library); });
  return CheckOutcome(outcome, library) && CheckPlaylistFiles(CountPlaylistFiles(library.music->Playlists()), library);
}

void Add(std::vector<double>& cpu, std::vector<double>& wall, const Times& over, const Times& under) {
  cpu.push_back(over.cpu / under.cpu);
  wall.push_back(over.wall / under.wall);
}

Times Sum(const Times& a, const Times& b) { return {a.cpu + b.cpu, a.wall + b.wall}; }

// The file calls alone: those of a first import into a scratch folder
// beside the music folder, those of an unchanged one on the import's files.
bool TimedFileCalls(const Library& library, const std::vector<PlaylistFile>& files, Times* create, Times* read) {
  const fs::path scratch = library.music->Root() / "file-calls";
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  fs::create_directory(scratch, ignored);
  bool ok = false;
  *create = Timed([&] { ok = CreateWriteAndRename(scratch, files); });
  fs::remove_all(scratch, ignored);
  bool readOk = false;
  *read = Timed([&] { readOk = OpenReadAndClose(library.music->Playlists(), files); });
  if (!ok || !readOk) Fail("the bare file calls failed on the playlists of " + library.path);
  return ok && readOk;
}

// The floor, a first import (the playlists of the one before removed outside
// the timing), an unchanged re-import and the bare file calls, `count` times;
// prints each pair as it goes.
bool RunPairsOn(Library& library, int count) {
  const fs::path folder = library.music->Playlists();
  // Listed once, before the loop's first removal, so the folder must still hold an earlier
  // import's playlists at this point. Every round's file calls then work from this same list.
  const std::vector<PlaylistFile> files = PlaylistFilesIn(folder);
  PairRatios& pairs = library.pairs;
  for (int pair = 1; pair <= count; ++pair) {
    bool parsed = false;
    const Times floor = Timed([&] { parsed = ParseWithExpatAlone(library.path); });
    if (!parsed) {
      Fail("expat alone could not parse " + library.path);
      return false;
    }
    RemovePlaylists(folder);
    Times first, unchanged, create, read;
    // The second import counts as unchanged just because the first has written its files a moment
    // before. A failing round returns before any Add, so all the series keep the same length.
    if (!TimedImport(library, &first) || !TimedImport(library, &unchanged) ||
        !TimedFileCalls(library, files, &create, &read))
      return false;
    Add(pairs.cpu, pairs.wall, first, floor);
    // Plain seconds, unlike the quotients around it, so that libraries of different sizes can be
    // compared with each other.
    pairs.importCpu.push_back(first.cpu);
    Add(pairs.unchangedCpu, pairs.unchangedWall, unchanged, floor);
    Add(pairs.firstWithCallsCpu, pairs.firstWithCallsWall, first, Sum(floor, create));
    Add(pairs.unchangedWithCallsCpu, pairs.unchangedWithCallsWall, unchanged, Sum(floor, read));
    std::printf(
        "pair %d/%-20s floor %7.1f ms CPU %7.1f ms wall   first %5.2fx CPU %5.2fx wall   unchanged %5.2fx CPU "
        "%5.2fx wall   file calls %6.1f/%6.1f ms CPU\n",
        pair, library.label.c_str(), floor.cpu * 1e3, floor.wall * 1e3, pairs.cpu.back(), pairs.wall.back(),
        pairs.unchangedCpu.back(), pairs.unchangedWall.back(), create.cpu * 1e3, read.cpu * 1e3);
    std::fflush(stdout);
  }
  return true;
}

}  // namespace

void RunPairs(std::vector<Library>& libraries, int count) {
  if (count > 0)
    std::printf(
        "\nPairs: expat alone, a first import, an unchanged re-import and their file calls alone; process CPU time "
        "and wall time\n");
  for (Library& library : libraries) {
    if (!RunPairsOn(library, count)) break;
  }
}

}  // namespace import_bench

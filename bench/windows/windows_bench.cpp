// The Windows benchmark: the import against the floor, bare expat built by
// the same toolchain with the same static expat, in one process on one file,
// in alternated pairs, as bench/import_bench does on Linux (which needs fork
// and Google Benchmark, which mingw-w64 lacks). bench/run --windows runs it
// under Wine.
//
//   windows_bench [--pairs=N] LIBRARY.xml...
//       Per pair, each library in turn: the floor; a first import (the playlists of the one before
//       removed, untimed); an unchanged re-import; a first import without
//       short names; and the file operations of an import done alone by bare
//       Win32 loops. Prints each pair, then the medians of the pairs.
//   windows_bench --parses [--pairs=N] LIBRARY.xml...
//       Only the floor and our own bare parse, in pairs, each time printed:
//       for comparing builds of the parser, such as their compiler flags.
//   windows_bench --count-calls LIBRARY.xml...
//       Counts each call into the system's DLLs of a first import and of an
//       unchanged re-import (after one import that builds the tables).
//   windows_bench --unchanged [--pairs=N] LIBRARY.xml...
//       After a first import, only unchanged re-imports, N of them back to
//       back, each timed: for a profiler to watch nothing else.
//   windows_bench --make-tracks LIBRARY.xml...
//       Makes every track file on drive C that the library names, empty.
//
// Each library needs the LIBRARY.xml.expected that make_library writes.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "windows/call_counts.h"
#include "windows/file_loops.h"
#include "windows/floor.h"
#include "windows/library.h"
#include "windows/stopwatch.h"
#include "windows/track_files.h"

using marovel::ImportOutcome;

namespace fs = std::filesystem;

namespace windows_bench {

namespace {

// The median and the range of one ratio over the pairs.
struct Spread {
  double median = 0, lowest = 0, highest = 0;
};
Spread SpreadOf(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  return {median, values.front(), values.back()};
}

// What the pairs measured on one library.
struct Results {
  std::string label, shape, mediaCase;
  double mebibytes = 0;
  int64_t tracks = 0, playlists = 0, entries = 0;
  size_t asked = 0, there = 0;  // tracks asked for short names; of them, files there
  size_t foldersOnly = 0;       // of those there, asked for their folders' short names only
  size_t folders = 0;           // the folders of those there, each prefix once
  double target = 0;            // the most an import may take, in floors
  std::vector<double> floorWall, floorCpu;
  std::vector<double> firstWall, unchangedWall;             // seconds
  std::vector<double> parse;                                // our bare parse, wall, over the floor's
  std::vector<double> first, unchanged, withoutShortNames;  // wall, over the floor's
  std::vector<double> firstCpu, unchangedCpu;               // process CPU, over the floor's
  std::vector<double> firstOverCalls, unchangedOverCalls;   // over the floor and the bare loops
  std::vector<double> createLoop, readLoop;                 // seconds
  std::vector<double> findLoop, attributesLoop;             // seconds: the tracks' own look-ups
};

// A track an import asks a short name for, as it asks.
struct AskedPath {
  std::string path;
  platform::ShortNamesFor wanted;
};

// The system's short paths, each path asked for kept in `asked`.
class AskedShortPaths final : public platform::ShortPaths {
 public:
  explicit AskedShortPaths(std::vector<AskedPath>& asked) : asked_(asked) {}
  std::optional<std::string> Of(const std::string& path, platform::ShortNamesFor wanted) override {
    asked_.push_back({path, wanted});
    return system_->Of(path, wanted);
  }

 private:
  std::vector<AskedPath>& asked_;
  const std::unique_ptr<platform::ShortPaths> system_ = platform::SystemShortPaths();
};

// The tracks an import asks short names for: those of a first import,
// recorded.
std::vector<AskedPath> PathsAsked(const Library& library) {
  std::vector<AskedPath> asked;
  library.RemovePlaylists();
  library.Import(std::make_unique<AskedShortPaths>(asked));
  return asked;
}

// The tracks asked for whose files are there, by what the import asks of
// each: its own short name, or only whether it is there; and their folders,
// each once, from the drive down, which the import looks up once each; all
// under their folders' names as the disk gives them, as the import asks.
struct PathsThere {
  std::vector<std::wstring> namesWanted, foldersOnly;
  std::vector<std::wstring> folders;
};
// `path`, which is there, with its folders as they are named, under which
// an import asks for what lies in them: each found by FindFirstFileW under
// its parent's name, once (`named` keeps them by their written paths).
std::wstring AsNamed(const std::wstring& path, std::unordered_map<std::wstring, std::wstring>& named) {
  const size_t nameAt = path.rfind(L'\\');
  std::wstring folder = path.substr(0, path.find(L'\\'));  // the drive, as written
  for (size_t at = path.find(L'\\'); at < nameAt;) {
    const size_t next = path.find(L'\\', at + 1);
    const std::wstring written = path.substr(0, next);
    auto known = named.find(written);
    if (known == named.end()) {
      WIN32_FIND_DATAW found;
      const HANDLE search = FindFirstFileW((L"\\\\?\\" + folder + path.substr(at, next - at)).c_str(), &found);
      if (search == INVALID_HANDLE_VALUE) return path;
      FindClose(search);
      known = named.emplace(written, folder + L"\\" + found.cFileName).first;
    }
    folder = known->second;
    at = next;
  }
  return folder + path.substr(nameAt);
}

PathsThere PathsThereOf(const std::vector<AskedPath>& paths) {
  PathsThere there;
  std::unordered_set<std::wstring> folders;
  std::unordered_map<std::wstring, std::wstring> named;
  for (const AskedPath& asked : paths) {
    const std::wstring written = fs::u8path(asked.path).native();
    if (GetFileAttributesW((L"\\\\?\\" + written).c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    const std::wstring wide = AsNamed(written, named);
    (asked.wanted == platform::ShortNamesFor::FoldersOnly ? there.foldersOnly : there.namesWanted).push_back(wide);
    for (size_t at = wide.find(L'\\', 3); at != std::wstring::npos; at = wide.find(L'\\', at + 1))
      if (folders.insert(wide.substr(0, at)).second) there.folders.push_back(wide.substr(0, at));
  }
  return there;
}

bool TimedImport(const Library& library, std::unique_ptr<platform::ShortPaths> shortPaths, int64_t written,
                 Times* times) {
  ImportOutcome outcome;
  *times = Timed([&] { outcome = library.Import(std::move(shortPaths)); });
  return library.Check(outcome, written);
}

// The bare loops of a first and of an unchanged import, and the look-ups of
// the tracks there, each timed alone.
bool TimedLoops(const Library& library, const std::vector<PlaylistFile>& files, const PathsThere& there, Times* create,
                Times* read, Times* find, Times* attributes) {
  const fs::path scratch = library.Playlists().parent_path() / "file-calls";
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  fs::create_directory(scratch, ignored);
  bool created = false, wasRead = false, found = false;
  *create = Timed([&] { created = CreateWriteAndMove(scratch, files); });
  fs::remove_all(scratch, ignored);
  *read = Timed([&] { wasRead = OpenReadAndClose(library.Playlists(), files); });
  *find = Timed([&] { found = FindEach(there.folders) && FindEach(there.namesWanted); });
  bool attributed = false;
  *attributes = Timed([&] { attributed = AttributesOfEach(there.foldersOnly); });
  if (!created || !wasRead || !found || !attributed) std::fprintf(stderr, "windows_bench: the bare loops failed\n");
  return created && wasRead && found && attributed;
}

// One library's run: what it asks and the bare loops' work, made once, and
// the pairs' results.
struct Run {
  std::unique_ptr<Library> library;
  PathsThere there;
  std::vector<PlaylistFile> files;
  Results results;
};

bool Prepare(Run& run) {
  const Library& library = *run.library;
  const std::vector<AskedPath> asked = PathsAsked(library);
  run.there = PathsThereOf(asked);
  run.files = PlaylistFilesIn(library.Playlists());
  Results& results = run.results;
  results.asked = asked.size();
  results.there = run.there.namesWanted.size() + run.there.foldersOnly.size();
  results.foldersOnly = run.there.foldersOnly.size();
  results.folders = run.there.folders.size();
  if (!ParseWithExpatAlone(library.File())) {
    std::fprintf(stderr, "windows_bench: expat alone cannot parse %s\n", library.File().u8string().c_str());
    return false;
  }
  return true;
}

bool RunPair(Run& run, int pair) {
  const Library& library = *run.library;
  Results& results = run.results;
  const Expected& counts = library.Counts();
  bool parsed = false, parsedOurs = false;
  const Times floor = Timed([&] { parsed = ParseWithExpatAlone(library.File()); });
  const Times ours = Timed([&] { parsedOurs = ParseWithOurParser(library.File()); });
  Times first, unchanged, without, create, read, find, attributes;
  // Without short names first, so that the loops meet the files of the
  // imports with them.
  library.RemovePlaylists();
  if (!parsed || !parsedOurs || !TimedImport(library, {}, counts.playlists, &without)) return false;
  library.RemovePlaylists();
  if (!TimedImport(library, platform::SystemShortPaths(), counts.playlists, &first) ||
      !TimedImport(library, platform::SystemShortPaths(), 0, &unchanged) ||
      !TimedLoops(library, run.files, run.there, &create, &read, &find, &attributes))
    return false;
  results.parse.push_back(ours.wall / floor.wall);
  results.floorWall.push_back(floor.wall);
  results.floorCpu.push_back(floor.cpu);
  results.firstWall.push_back(first.wall);
  results.unchangedWall.push_back(unchanged.wall);
  results.first.push_back(first.wall / floor.wall);
  results.unchanged.push_back(unchanged.wall / floor.wall);
  results.withoutShortNames.push_back(without.wall / floor.wall);
  results.firstCpu.push_back(first.cpu / floor.cpu);
  results.unchangedCpu.push_back(unchanged.cpu / floor.cpu);
  const double lookUps = find.wall + attributes.wall;
  results.firstOverCalls.push_back(first.wall / (floor.wall + create.wall + lookUps));
  results.unchangedOverCalls.push_back(unchanged.wall / (floor.wall + read.wall + lookUps));
  results.createLoop.push_back(create.wall);
  results.readLoop.push_back(read.wall);
  results.findLoop.push_back(find.wall);
  results.attributesLoop.push_back(attributes.wall);
  std::printf(
      "pair %d/%-18s floor %7.1f ms   parse %5.2fx   first %5.2fx   unchanged %5.2fx   no short names %5.2fx   "
      "loops %6.1f / %6.1f / %6.1f / %6.1f ms\n",
      pair, results.label.c_str(), floor.wall * 1e3, results.parse.back(), results.first.back(),
      results.unchanged.back(), results.withoutShortNames.back(), create.wall * 1e3, read.wall * 1e3, find.wall * 1e3,
      attributes.wall * 1e3);
  std::fflush(stdout);
  return true;
}

// Of a library whose media folder is spelled in lower case, the library of
// the same shape and size spelled as its folders are named, timed in the
// same pairs; none for any other.
const Results* AsNamedOf(const std::vector<Results>& all, const Results& lower) {
  if (lower.mediaCase != "lower") return nullptr;
  for (const Results& other : all)
    if (other.mediaCase != "lower" && other.shape == lower.shape && other.tracks == lower.tracks) return &other;
  return nullptr;
}

// Pair by pair, a wall time of `results` over the same of `base`.
std::vector<double> OverPairs(const std::vector<double>& results, const std::vector<double>& base) {
  std::vector<double> ratios;
  for (size_t pair = 0; pair < results.size() && pair < base.size(); ++pair)
    ratios.push_back(results[pair] / base[pair]);
  return ratios;
}

// A row of the summary: a label, then one column per library.
template <typename Cell>
void Row(const std::vector<Results>& all, const char* label, Cell cell) {
  std::printf("%-52s", label);
  for (const Results& results : all) std::printf(" %16s", cell(results).c_str());
  std::printf("\n");
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string RangeOf(const std::vector<double>& values) {
  const Spread spread = SpreadOf(values);
  return Format("%.2f", spread.lowest) + "-" + Format("%.2f", spread.highest);
}

std::string Verdict(const std::vector<double>& values, double target) {
  return SpreadOf(values).median <= target ? "met" : "MISSED";
}

void PrintSummary(const std::vector<Results>& all, int pairs) {
  const auto median = [](const std::vector<double>& values) { return Format("%.2f", SpreadOf(values).median); };
  const auto milliseconds = [](const std::vector<double>& values) {
    return Format("%.1f", SpreadOf(values).median * 1e3);
  };
  std::printf(
      "\nMedians of %d pairs; wall time unless it says CPU (under Wine, the process's CPU time leaves out\n"
      "what Wine's server spends for it)\n\n",
      pairs);
  Row(all, "", [](const Results& r) { return r.label; });
  Row(all, "file size, MiB", [](const Results& r) { return Format("%.1f", r.mebibytes); });
  Row(all, "tracks", [](const Results& r) { return std::to_string(r.tracks); });
  Row(all, "playlists/entries (master included)",
      [](const Results& r) { return std::to_string(r.playlists) + "/" + std::to_string(r.entries); });
  Row(all, "tracks asked for short names / their files there",
      [](const Results& r) { return std::to_string(r.asked) + "/" + std::to_string(r.there); });
  Row(all, "  of those there, asked for their folders only",
      [](const Results& r) { return std::to_string(r.foldersOnly); });
  Row(all, "  the folders they lie in", [](const Results& r) { return std::to_string(r.folders); });
  Row(all, "floor (expat alone), ms", [&](const Results& r) { return milliseconds(r.floorWall); });
  Row(all, "floor, MiB/s", [](const Results& r) { return Format("%.1f", r.mebibytes / SpreadOf(r.floorWall).median); });
  Row(all, "our bare parse (input recovery, no handlers) / floor", [&](const Results& r) { return median(r.parse); });
  Row(all, "first import / floor", [&](const Results& r) { return median(r.first); });
  Row(all, "  lowest-highest pair", [](const Results& r) { return RangeOf(r.first); });
  Row(all, "  target", [](const Results& r) { return Format("<= %.1f", r.target) + " " + Verdict(r.first, r.target); });
  Row(all, "unchanged re-import / floor", [&](const Results& r) { return median(r.unchanged); });
  Row(all, "  lowest-highest pair", [](const Results& r) { return RangeOf(r.unchanged); });
  Row(all, "  target",
      [](const Results& r) { return Format("<= %.1f", r.target) + " " + Verdict(r.unchanged, r.target); });
  const auto overAsNamed = [&all](const std::vector<double> Results::*wall) {
    return [&all, wall](const Results& r) {
      const Results* asNamed = AsNamedOf(all, r);
      if (!asNamed) return std::string("-");
      const std::vector<double> ratios = OverPairs(r.*wall, asNamed->*wall);
      const Spread spread = SpreadOf(ratios);
      return Format("%.2f", spread.median) + (spread.median <= 1.1 ? " met" : " MISSED");
    };
  };
  Row(all, "first import / the same spelled as named (<= 1.1)", overAsNamed(&Results::firstWall));
  Row(all, "unchanged / the same spelled as named (<= 1.1)", overAsNamed(&Results::unchangedWall));
  const auto rangeOverAsNamed = [&all](const std::vector<double> Results::*wall) {
    return [&all, wall](const Results& r) {
      const Results* asNamed = AsNamedOf(all, r);
      return asNamed ? RangeOf(OverPairs(r.*wall, asNamed->*wall)) : std::string("-");
    };
  };
  Row(all, "  lowest-highest pair, first", rangeOverAsNamed(&Results::firstWall));
  Row(all, "  lowest-highest pair, unchanged", rangeOverAsNamed(&Results::unchangedWall));
  Row(all, "first import without short names / floor", [&](const Results& r) { return median(r.withoutShortNames); });
  Row(all, "first import / (floor + its file calls alone)", [&](const Results& r) { return median(r.firstOverCalls); });
  Row(all, "unchanged / (floor + its file calls alone)",
      [&](const Results& r) { return median(r.unchangedOverCalls); });
  Row(all, "first import / floor, CPU", [&](const Results& r) { return median(r.firstCpu); });
  Row(all, "unchanged re-import / floor, CPU", [&](const Results& r) { return median(r.unchangedCpu); });
  Row(all, "bare loop: create, write, close, move, ms", [&](const Results& r) { return milliseconds(r.createLoop); });
  Row(all, "bare loop: open, read, close, ms", [&](const Results& r) { return milliseconds(r.readLoop); });
  Row(all, "bare loop: FindFirstFileW, folders and whole tracks, ms",
      [&](const Results& r) { return milliseconds(r.findLoop); });
  Row(all, "bare loop: GetFileAttributesW, for folders only, ms",
      [&](const Results& r) { return milliseconds(r.attributesLoop); });
}

// The libraries' pairs in turn, pair by pair, so that each library meets
// the machine as the others do.
int TimeLibraries(const std::vector<fs::path>& paths, int pairs) {
  std::vector<Run> runs;
  for (const fs::path& path : paths) {
    Run run;
    run.library = std::make_unique<Library>(path);
    if (!run.library->ok()) return 1;
    const Library& library = *run.library;
    const Expected& counts = library.Counts();
    Results& results = run.results;
    results.label = library.Label();
    results.shape = counts.shape;
    results.mediaCase = counts.mediaCase;
    results.mebibytes = static_cast<double>(counts.bytes) / (1024.0 * 1024.0);
    results.tracks = counts.tracks;
    results.playlists = counts.playlists;
    results.entries = counts.entries;
    results.target = counts.shape == "accented" ? 1.5 : 1.3;
    if (!Prepare(run)) return 1;
    runs.push_back(std::move(run));
  }
  bool ok = true;
  for (int pair = 1; pair <= pairs && ok; ++pair)
    for (Run& run : runs) ok = ok && RunPair(run, pair);
  std::vector<Results> all;
  for (Run& run : runs) all.push_back(std::move(run.results));
  PrintSummary(all, pairs);
  return ok ? 0 : 1;
}

void PrintCounts(const char* what, const std::vector<CallCounts::Count>& counts, int64_t tracks) {
  uint64_t total = 0;
  for (const CallCounts::Count& count : counts) total += count.calls;
  std::printf("  %s: %llu calls, %.0f per 10,000 tracks\n", what, static_cast<unsigned long long>(total),
              static_cast<double>(total) * 1e4 / static_cast<double>(tracks));
  for (const CallCounts::Count& count : counts)
    std::printf("    %-44s %9u  %9.0f per 10,000 tracks\n", count.function.c_str(), count.calls,
                static_cast<double>(count.calls) * 1e4 / static_cast<double>(tracks));
}

int TimeParses(const std::vector<fs::path>& paths, int pairs) {
  for (const fs::path& path : paths) {
    const Library library(path);
    if (!library.ok() || !ParseWithExpatAlone(library.File())) return 1;
    std::vector<double> floors, ours;
    for (int pair = 1; pair <= pairs; ++pair) {
      bool parsed = false, parsedOurs = false;
      const Times floor = Timed([&] { parsed = ParseWithExpatAlone(library.File()); });
      const Times our = Timed([&] { parsedOurs = ParseWithOurParser(library.File()); });
      if (!parsed || !parsedOurs) return 1;
      floors.push_back(floor.wall);
      ours.push_back(our.wall);
    }
    std::printf("%s: floor %.1f ms (%.1f-%.1f), our bare parse %.1f ms (%.1f-%.1f), medians of %d\n",
                library.Label().c_str(), SpreadOf(floors).median * 1e3, SpreadOf(floors).lowest * 1e3,
                SpreadOf(floors).highest * 1e3, SpreadOf(ours).median * 1e3, SpreadOf(ours).lowest * 1e3,
                SpreadOf(ours).highest * 1e3, pairs);
  }
  return 0;
}

int CountCalls(const std::vector<fs::path>& paths) {
  CallCounts counter;
  if (!counter.Install()) {
    std::fputs("windows_bench: cannot count calls: the import table was not found or not changed\n", stderr);
    return 1;
  }
  for (const fs::path& path : paths) {
    const Library library(path);
    if (!library.ok()) return 1;
    const Expected& counts = library.Counts();
    library.RemovePlaylists();
    library.Import(platform::SystemShortPaths());  // builds the code page table, once a process
    library.RemovePlaylists();
    counter.Reset();
    const bool first = library.Check(library.Import(platform::SystemShortPaths()), counts.playlists);
    const std::vector<CallCounts::Count> firstCounts = counter.Counted();
    counter.Reset();
    const bool unchanged = library.Check(library.Import(platform::SystemShortPaths()), 0);
    const std::vector<CallCounts::Count> unchangedCounts = counter.Counted();
    if (!first || !unchanged) return 1;
    std::printf("%s (%lld tracks, %lld playlists):\n", library.Label().c_str(), static_cast<long long>(counts.tracks),
                static_cast<long long>(counts.playlists));
    PrintCounts("first import", firstCounts, counts.tracks);
    PrintCounts("unchanged re-import", unchangedCounts, counts.tracks);
  }
  return 0;
}

int TimeUnchanged(const std::vector<fs::path>& paths, int imports) {
  for (const fs::path& path : paths) {
    const Library library(path);
    if (!library.ok()) return 1;
    library.RemovePlaylists();
    if (!library.Check(library.Import(platform::SystemShortPaths()), library.Counts().playlists)) return 1;
    for (int import = 1; import <= imports; ++import) {
      Times unchanged;
      if (!TimedImport(library, platform::SystemShortPaths(), 0, &unchanged)) return 1;
      std::printf("%s: unchanged re-import %d/%d %.1f ms, CPU %.1f ms\n", library.Label().c_str(), import, imports,
                  unchanged.wall * 1e3, unchanged.cpu * 1e3);
      std::fflush(stdout);
    }
  }
  return 0;
}

int MakeTracks(const std::vector<fs::path>& paths) {
  for (const fs::path& path : paths) {
    const std::vector<std::string> tracks = TrackPathsOf(path);
    const long long made = tracks.empty() ? -1 : MakeTrackFiles(tracks);
    if (made < 0) {
      std::fprintf(stderr, "windows_bench: the track files of %s could not be made\n", path.u8string().c_str());
      return 1;
    }
    std::printf("%s: %lld track files made, of %zu locations\n", path.u8string().c_str(), made, tracks.size());
  }
  return 0;
}

int Usage() {
  std::fputs(
      "usage: windows_bench [--pairs=N] LIBRARY.xml...\n"
      "       windows_bench --parses [--pairs=N] LIBRARY.xml...\n"
      "       windows_bench --count-calls LIBRARY.xml...\n"
      "       windows_bench --unchanged [--pairs=N] LIBRARY.xml...\n"
      "       windows_bench --make-tracks LIBRARY.xml...\n",
      stderr);
  return 2;
}

}  // namespace

}  // namespace windows_bench

int wmain(int argc, wchar_t** argv) {
  using namespace windows_bench;
  enum class Mode { Time, Parses, CountCalls, Unchanged, MakeTracks } mode = Mode::Time;
  int pairs = 7;
  std::vector<fs::path> libraries;
  for (int at = 1; at < argc; ++at) {
    const std::wstring arg = argv[at];
    if (arg.rfind(L"--pairs=", 0) == 0) {
      pairs = static_cast<int>(std::wcstol(arg.c_str() + 8, nullptr, 10));
      if (pairs < 1) return Usage();
    } else if (arg == L"--parses") {
      mode = Mode::Parses;
    } else if (arg == L"--count-calls") {
      mode = Mode::CountCalls;
    } else if (arg == L"--unchanged") {
      mode = Mode::Unchanged;
    } else if (arg == L"--make-tracks") {
      mode = Mode::MakeTracks;
    } else if (arg.rfind(L"--", 0) == 0) {
      return Usage();
    } else {
      libraries.emplace_back(arg);
    }
  }
  if (libraries.empty()) return Usage();
  switch (mode) {
    case Mode::Time: return TimeLibraries(libraries, pairs);
    case Mode::Parses: return TimeParses(libraries, pairs);
    case Mode::CountCalls: return CountCalls(libraries);
    case Mode::Unchanged: return TimeUnchanged(libraries, pairs);
    case Mode::MakeTracks: return MakeTracks(libraries);
  }
  return Usage();
}

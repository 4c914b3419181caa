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
//   import_bench [--pairs=N] [benchmark flags] LIBRARY.xml...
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
#include <benchmark/benchmark.h>
#include <expat.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "import.h"
#include "platform/platform.h"
#include "xml/xml_parser.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kChunkBytes = 64 * 1024;  // what the expat engine asks for
constexpr double kMiB = 1024.0 * 1024.0;
constexpr int kDefaultPairs = 5;
constexpr double kCpuTarget = 1.25;  // import over the floor, process CPU time
constexpr double kWallTarget = 1.4;  // import over the floor, wall time
// The time per track of the largest library of colliding track IDs over
// that of the smallest.
constexpr double kCollidingPerTrackTarget = 1.25;

bool AnyFailure = false;

void Fail(const std::string& what) {
  std::fprintf(stderr, "import_bench: %s\n", what.c_str());
  AnyFailure = true;
}

// --- What the library holds, as its generator wrote it ---------------------

struct Expected {
  std::string shape;
  std::string trackIds;  // "sequential" or "colliding"
  int64_t bytes = -1;
  int64_t tracks = -1;
  int64_t playlists = -1;  // the master one included; each has its own file
  int64_t entries = -1;
  int64_t emptyLines = -1;  // entries of tracks without a location
  int64_t locationBytes = -1;
};

bool ReadExpected(const std::string& path, Expected* expected) {
  std::ifstream file(path);
  std::map<std::string, std::string> values;
  for (std::string key, value; file >> key >> value;) values[key] = value;
  const auto count = [&](const char* key, int64_t* target) {
    auto found = values.find(key);
    if (found == values.end()) return false;
    char* end = nullptr;
    *target = std::strtoll(found->second.c_str(), &end, 10);
    return *end == '\0' && *target >= 0;
  };
  expected->shape = values["shape"];
  expected->trackIds = values["track_ids"];
  return !expected->shape.empty() && !expected->trackIds.empty() && count("bytes", &expected->bytes) &&
         count("tracks", &expected->tracks) && count("playlists", &expected->playlists) &&
         count("entries", &expected->entries) && count("empty_lines", &expected->emptyLines) &&
         count("location_bytes", &expected->locationBytes);
}

// --- A music folder holding the library ------------------------------------

class MusicFolder {
 public:
  // Beside the library, so that a hard link can stand for it.
  explicit MusicFolder(const std::string& library) {
    std::string pattern = (fs::absolute(library).parent_path() / "music-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    root_ = pattern;
    std::error_code error;
    fs::create_directory(Playlists(), error);
    const fs::path target = Playlists() / "iTunes Music Library.xml";
    fs::create_hard_link(library, target, error);
    if (error) fs::copy_file(library, target, error);
    ok_ = !error;
  }
  ~MusicFolder() {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }
  bool ok() const { return ok_; }
  const fs::path& Root() const { return root_; }
  fs::path Playlists() const { return root_ / "iTunes"; }

 private:
  fs::path root_;
  bool ok_ = false;
};

struct MemoryResult {
  bool imported = false;
  int64_t baselineKib = -1;  // the child's resident set before the import
  int64_t peakKib = -1;      // its high-water mark during the import
  int64_t maxRssKib = -1;    // ru_maxrss of the child, as wait4 reports it
  double coldSeconds = 0;    // the first import of a process: tables built too
};

// Per pair of a floor and a first import: the import's time over the
// floor's, and the import's own CPU seconds.
struct PairRatios {
  std::vector<double> cpu;
  std::vector<double> wall;
  std::vector<double> importCpu;
};

struct Library {
  std::string path;
  std::string label;  // e.g. "full-10000"
  Expected expected;
  MemoryResult memory;
  PairRatios pairs;
  std::unique_ptr<MusicFolder> music;
};

// --- Checks against the generator's counts ---------------------------------

// Whether one import did what the library asks: no warning, every playlist
// written, every entry.
bool CheckOutcome(const ImportOutcome& outcome, const Library& library) {
  const Expected& expected = library.expected;
  const m3u::PlaylistCounts& counts = outcome.playlists;
  std::string problems;
  for (Message message : outcome.messages) problems += " warning \"" + std::string(MessageText(message)) + "\";";
  if (counts.written != static_cast<size_t>(expected.playlists) || counts.failed != 0)
    problems += " wrote " + std::to_string(counts.written) + " playlists (" + std::to_string(counts.failed) +
                " failed) of " + std::to_string(expected.playlists) + ";";
  if (counts.entries != static_cast<size_t>(expected.entries))
    problems += " wrote " + std::to_string(counts.entries) + " entries of " + std::to_string(expected.entries) + ";";
  if (problems.empty()) return true;
  Fail("the import of " + library.path + ":" + problems);
  return false;
}

// An import of the library's music folder, as RunImport makes one, without
// iTunes' preferences.
ImportOutcome ImportLibrary(const Library& library) {
  return Import({library.music->Root().string(),
                 {},
                 library::SystemFileQueries(),
                 platform::SystemOutputFiles(),
                 text::Cp932(platform::SystemCp932OfUnit),
                 SystemShortPaths()});
}

bool ImportChecked(const Library& library) { return CheckOutcome(ImportLibrary(library), library); }

// The shape, and the kind of its track IDs unless sequential: libraries of
// one family differ only in size.
std::string Family(const Library& library) {
  const Expected& expected = library.expected;
  return expected.trackIds == "sequential" ? expected.shape : expected.shape + "-" + expected.trackIds;
}

bool IsPlaylistFile(const fs::directory_entry& entry) { return entry.path().extension() == ".m3u"; }

int64_t CountPlaylistFiles(const fs::path& folder) {
  std::error_code ignored;
  int64_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) files += IsPlaylistFile(entry);
  return files;
}

bool CheckPlaylistFiles(int64_t files, const Library& library) {
  if (files == library.expected.playlists) return true;
  Fail("the folder of " + library.path + " holds " + std::to_string(files) + " playlist files, not " +
       std::to_string(library.expected.playlists));
  return false;
}

// Each entry is one line of one file, empty only for a track without a
// location.
bool CheckPlaylistLines(const fs::path& folder, const Library& library) {
  int64_t lines = 0, emptyLines = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!IsPlaylistFile(entry)) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
      ++lines;
      emptyLines += end == start;
    }
  }
  const Expected& expected = library.expected;
  if (lines == expected.entries && emptyLines == expected.emptyLines) return true;
  Fail("the playlists of " + library.path + " hold " + std::to_string(lines) + " lines, " + std::to_string(emptyLines) +
       " of them empty, not " + std::to_string(expected.entries) + " and " + std::to_string(expected.emptyLines));
  return false;
}

// Removes the playlists an import wrote, so that the next one starts as a
// first import does; returns how many there were.
int64_t RemovePlaylists(const fs::path& folder) {
  std::error_code ignored;
  int64_t removed = 0;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    if (IsPlaylistFile(entry)) removed += fs::remove(entry.path(), ignored);
  }
  return removed;
}

// --- Peak memory of one import ---------------------------------------------

int64_t StatusKib(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, prefix.size(), prefix) == 0) return std::atoll(line.c_str() + prefix.size());
  }
  return -1;
}

// Runs one import in a forked child, so that nothing this process has
// allocated before or after is counted, and the first-use tables are built
// inside the measurement as they are in a host.
MemoryResult MeasureImport(const Library& library) {
  MemoryResult result;
  int channel[2];
  if (pipe(channel) != 0) return result;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    MemoryResult measured;
    measured.baselineKib = StatusKib("VmRSS");
    // "5" resets the high-water mark to the current resident set.
    std::ofstream clearRefs("/proc/self/clear_refs");
    const bool reset = static_cast<bool>(clearRefs << "5" << std::flush);
    const auto start = std::chrono::steady_clock::now();
    const ImportOutcome outcome = ImportLibrary(library);
    measured.coldSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measured.peakKib = reset ? StatusKib("VmHWM") : -1;
    measured.imported = CheckOutcome(outcome, library);
    (void)!write(channel[1], &measured, sizeof measured);
    _exit(0);
  }
  close(channel[1]);
  if (child < 0 || read(channel[0], &result, sizeof result) != sizeof result) result = MemoryResult{};
  close(channel[0]);
  int status = 0;
  struct rusage usage;
  if (child > 0 && wait4(child, &status, 0, &usage) == child) result.maxRssKib = usage.ru_maxrss;
  return result;
}

// --- The floor: expat alone ------------------------------------------------

void XMLCALL FloorStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL FloorEnd(void*, const XML_Char*) {}
void XMLCALL FloorText(void*, const XML_Char*, int) {}

using ExpatHandle = std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)>;

class Descriptor {
 public:
  explicit Descriptor(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// What no import can beat: expat over the file with nothing to do, read in
// the chunks our engine reads. True when the document parsed.
bool ParseWithExpatAlone(const std::string& path) {
  const Descriptor file(path);
  ExpatHandle parser(XML_ParserCreate(nullptr), XML_ParserFree);
  if (file.fd() < 0 || !parser) return false;
  XML_SetElementHandler(parser.get(), FloorStart, FloorEnd);
  XML_SetCharacterDataHandler(parser.get(), FloorText);
  for (bool last = false; !last;) {
    void* buffer = XML_GetBuffer(parser.get(), kChunkBytes);
    if (!buffer) return false;
    const ssize_t got = read(file.fd(), buffer, kChunkBytes);
    if (got < 0) return false;
    last = got == 0;
    if (XML_ParseBuffer(parser.get(), static_cast<int>(got), last) != XML_STATUS_OK) return false;
  }
  return true;
}

// --- The benchmarks --------------------------------------------------------

void BenchRead(benchmark::State& state, const Library* library) {
  std::vector<char> buffer(kChunkBytes);
  for (auto _ : state) {
    platform::InputFile file;
    if (!file.Open(library->path)) {
      state.SkipWithError("cannot open the library");
      break;
    }
    size_t delivered = 0, total = 0;
    platform::InputFile::ReadResult result;
    do {
      result = file.Read(buffer.data(), buffer.size(), &delivered);
      total += delivered;
    } while (result == platform::InputFile::ReadResult::More);
    benchmark::DoNotOptimize(total);
    if (result == platform::InputFile::ReadResult::Failed || total != static_cast<size_t>(library->expected.bytes)) {
      state.SkipWithError("reading the library failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * library->expected.bytes);
}

void BenchFloor(benchmark::State& state, const Library* library) {
  for (auto _ : state) {
    if (!ParseWithExpatAlone(library->path)) {
      state.SkipWithError("expat's parse failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * library->expected.bytes);
}

int IgnoreStart(void*, const char*) { return 0; }
int IgnoreEnd(void*) { return 0; }
int IgnoreText(void*, const char*, size_t) { return 0; }

void BenchParse(benchmark::State& state, const Library* library) {
  for (auto _ : state) {
    xml::ParserHandle parser = xml::CreateParser();
    if (!parser) {
      state.SkipWithError("no parser");
      break;
    }
    parser->startElement = IgnoreStart;
    parser->endElement = IgnoreEnd;
    parser->characters = IgnoreText;
    platform::InputFile file;
    if (!file.Open(library->path) || !xml::Parse(parser.get(), ReadLibraryInput, &file)) {
      state.SkipWithError("the parse failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * library->expected.bytes);
}

// `replacing`: every playlist file is there from the import before, as when
// a user imports again; otherwise the folder holds only the library.
void BenchImport(benchmark::State& state, const Library* library, bool replacing) {
  const fs::path folder = library->music->Playlists();
  bool ok = !replacing || ImportChecked(*library);
  for (auto _ : state) {
    if (!replacing) {
      state.PauseTiming();
      ok = ok && CheckPlaylistFiles(RemovePlaylists(folder), *library);
      state.ResumeTiming();
    }
    ok = ok && ImportChecked(*library);
    if (!ok) {
      state.SkipWithError("the import failed its check");
      break;
    }
  }
  if (ok) CheckPlaylistFiles(CountPlaylistFiles(folder), *library);
  state.SetBytesProcessed(state.iterations() * library->expected.bytes);
}

// --- Pairs of the floor and a first import ---------------------------------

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
bool RunPairs(Library& library, int count) {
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

// 0 for no values.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// --- The summary -----------------------------------------------------------

// Keeps each benchmark's time per iteration: the median of its repetitions
// when there are some, else the median of the runs it reported.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: a reporter of one's own misses the flag.
  SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") medians_[name] = seconds;
      if (run.run_type == Run::RT_Iteration) runs_[name].push_back(seconds);
    }
  }

  // 0 when the benchmark did not run.
  double Seconds(const std::string& name) const {
    if (auto median = medians_.find(name); median != medians_.end()) return median->second;
    auto found = runs_.find(name);
    return found == runs_.end() ? 0 : Median(found->second);
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, std::vector<double>> runs_;
};

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Ratio(double over, double under) {
  return over > 0 && under > 0 ? Fixed(over / under, 2) : std::string("-");
}

std::string Verdict(bool met) { return met ? "met" : "MISSED"; }

// The pairs' ratios as cells; "-" without pairs.
std::string PairMedian(const std::vector<double>& ratios) {
  return ratios.empty() ? std::string("-") : Fixed(Median(ratios), 2);
}
std::string PairRange(const std::vector<double>& ratios) {
  if (ratios.empty()) return "-";
  const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
  return Fixed(*least, 2) + "-" + Fixed(*most, 2);
}
std::string PairVerdict(const std::vector<double>& ratios, double target) {
  return ratios.empty() ? std::string("-") : Verdict(Median(ratios) <= target);
}

void PrintRow(const std::string& title, const std::vector<std::string>& cells) {
  std::printf("%-40s", title.c_str());
  for (const std::string& cell : cells) std::printf("%13s", cell.c_str());
  std::printf("\n");
}

// One column of the summary; the titles are in PrintSummary.
std::vector<std::string> SummaryCells(const Library& library, const SummaryReporter& reporter) {
  const double mib = static_cast<double>(library.expected.bytes) / kMiB;
  const double a = reporter.Seconds("read/" + library.label);
  const double f = reporter.Seconds("floor/" + library.label);
  const double b = reporter.Seconds("parse/" + library.label);
  const double c = reporter.Seconds("import/" + library.label);
  const double replacing = reporter.Seconds("reimport/" + library.label);
  const auto rate = [&](double seconds) { return seconds > 0 ? Fixed(mib / seconds, 1) : std::string("-"); };
  const MemoryResult& memory = library.memory;
  const int64_t peakKib = memory.peakKib >= 0 ? memory.peakKib : memory.maxRssKib;
  const double grown = static_cast<double>(peakKib - memory.baselineKib) / 1024.0;
  const double locationMib = static_cast<double>(library.expected.locationBytes) / kMiB;
  const double allowed = 3 * locationMib + 32;
  return {
      library.label,
      Fixed(mib, 1),
      std::to_string(library.expected.tracks),
      std::to_string(library.expected.playlists) + "/" + std::to_string(library.expected.entries),
      rate(a),
      rate(f),
      rate(b),
      rate(c),
      rate(replacing),
      Ratio(c, b),
      Ratio(replacing, b),
      Ratio(c, a),
      Ratio(b, f),
      Ratio(c, f),
      PairMedian(library.pairs.cpu),
      PairRange(library.pairs.cpu),
      PairVerdict(library.pairs.cpu, kCpuTarget),
      PairMedian(library.pairs.wall),
      PairRange(library.pairs.wall),
      PairVerdict(library.pairs.wall, kWallTarget),
      Fixed(memory.coldSeconds * 1000, 0),
      Fixed(grown, 1),
      Fixed(static_cast<double>(memory.maxRssKib - memory.baselineKib) / 1024.0, 1),
      Fixed(locationMib, 1),
      Fixed(allowed, 1),
      Verdict(grown <= allowed),
  };
}

// For each family, from its library of fewest tracks to that of most. The
// colliding IDs are held to their time per track as well: no ID set may
// make the track table slower as the library grows.
void PrintGrowth(const std::vector<Library>& libraries, const SummaryReporter& reporter) {
  std::map<std::string, std::pair<const Library*, const Library*>> extremes;
  for (const Library& library : libraries) {
    auto [found, added] = extremes.try_emplace(Family(library), &library, &library);
    auto& [small, large] = found->second;
    if (library.expected.tracks < small->expected.tracks) small = &library;
    if (library.expected.tracks > large->expected.tracks) large = &library;
  }
  for (const auto& [shape, ends] : extremes) {
    const auto [small, large] = ends;
    const double smallSeconds = reporter.Seconds("import/" + small->label);
    const double largeSeconds = reporter.Seconds("import/" + large->label);
    if (small == large || smallSeconds <= 0 || largeSeconds <= 0) continue;
    const double tracks = static_cast<double>(large->expected.tracks) / static_cast<double>(small->expected.tracks);
    const double time = largeSeconds / smallSeconds;
    const double file = static_cast<double>(large->expected.bytes) / static_cast<double>(small->expected.bytes);
    std::printf("Growth %s -> %s: tracks x%s, file x%s, import time x%s (target <= x%s): %s\n", small->label.c_str(),
                large->label.c_str(), Fixed(tracks, 1).c_str(), Fixed(file, 2).c_str(), Fixed(time, 2).c_str(),
                Fixed(1.1 * tracks, 1).c_str(), Verdict(time <= 1.1 * tracks).c_str());
    // The same growth seen another way, as a check on the noise.
    const double smallCpu = Median(small->pairs.importCpu), largeCpu = Median(large->pairs.importCpu);
    if (smallCpu > 0 && largeCpu > 0)
      std::printf("  the pairs' first imports, median CPU time: x%s\n", Fixed(largeCpu / smallCpu, 2).c_str());
    if (small->expected.trackIds != "colliding") continue;
    const double perTrack = time / tracks;
    std::printf("  time per track: %s us -> %s us, x%s (target <= x%s): %s\n",
                Fixed(smallSeconds * 1e6 / static_cast<double>(small->expected.tracks), 2).c_str(),
                Fixed(largeSeconds * 1e6 / static_cast<double>(large->expected.tracks), 2).c_str(),
                Fixed(perTrack, 2).c_str(), Fixed(kCollidingPerTrackTarget, 2).c_str(),
                Verdict(perTrack <= kCollidingPerTrackTarget).c_str());
  }
}

void PrintSummary(const std::vector<Library>& libraries, const SummaryReporter& reporter, int pairs) {
  const std::string ofPairs = "median of " + std::to_string(pairs) + " pairs";
  const std::vector<std::string> titles = {
      "",
      "file size, MiB",
      "tracks",
      "playlists/entries (master included)",
      "(a) read, MiB/s",
      "(f) expat alone (the floor), MiB/s",
      "(b) bare parse, MiB/s",
      "(c) import, MiB/s",
      "(c') import replacing playlists, MiB/s",
      "c/b, time (target <= 1.3)",
      "c'/b, time",
      "c/a, time",
      "b/f, time",
      "c/f, time",
      "import/floor, CPU, " + ofPairs,
      "  lowest-highest pair",
      "  target <= " + Fixed(kCpuTarget, 2) + " x the floor's CPU",
      "import/floor, wall, " + ofPairs,
      "  lowest-highest pair",
      "  target <= " + Fixed(kWallTarget, 2) + " x the floor's wall",
      "first import in a process, ms",
      "peak RSS growth of an import, MiB",
      "  (child ru_maxrss - baseline, MiB)",
      "bytes of all locations, MiB",
      "memory target 3 x locations + 32, MiB",
      "memory",
  };
  std::vector<std::vector<std::string>> rows(titles.size());
  for (const Library& library : libraries) {
    const std::vector<std::string> cells = SummaryCells(library, reporter);
    for (size_t row = 0; row < rows.size(); ++row) rows[row].push_back(cells[row]);
  }
  std::printf("\nSummary (median time per iteration; pairs: process CPU and wall time; MiB = 2^20 bytes)\n");
  for (size_t row = 0; row < rows.size(); ++row) PrintRow(titles[row], rows[row]);
  std::printf("\n");
  PrintGrowth(libraries, reporter);
}

int Usage() {
  std::fprintf(stderr, "usage: import_bench [--pairs=N] [benchmark flags] LIBRARY.xml...\n");
  return 2;
}

// Everything but the timing first, before this process grows: the memory
// child then starts from a small baseline.
bool Prepare(Library& library) {
  std::error_code error;
  const auto bytes = static_cast<int64_t>(fs::file_size(library.path, error));
  if (!ReadExpected(library.path + ".expected", &library.expected)) {
    Fail("cannot read " + library.path + ".expected, the counts make_library writes beside a library");
    return false;
  }
  if (error || bytes != library.expected.bytes) {
    Fail(library.path + " is not the library " + library.path + ".expected describes");
    return false;
  }
  library.label = Family(library) + "-" + std::to_string(library.expected.tracks);
  library.music = std::make_unique<MusicFolder>(library.path);
  if (!library.music->ok()) {
    Fail("cannot make a music folder beside " + library.path);
    return false;
  }
  library.memory = MeasureImport(library);
  if (!library.memory.imported) {
    Fail("the measured import of " + library.path + " failed");
    return false;
  }
  const fs::path folder = library.music->Playlists();
  if (!CheckPlaylistFiles(CountPlaylistFiles(folder), library) || !CheckPlaylistLines(folder, library)) return false;
  // Untimed, this also warms the process: without it the first timed
  // stage ran about a tenth slower than when it came later.
  if (!ParseWithExpatAlone(library.path)) {
    Fail("expat alone cannot parse " + library.path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<Library> libraries;
  int pairs = kDefaultPairs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--pairs=", 0) == 0) {
      char* end = nullptr;
      const long count = std::strtol(arg.c_str() + 8, &end, 10);
      if (*end != '\0' || end == arg.c_str() + 8 || count < 0 || count > 1000) return Usage();
      pairs = static_cast<int>(count);
    } else if (arg[0] == '-') {
      std::fprintf(stderr, "import_bench: unknown flag %s\n", argv[i]);
      return Usage();
    } else {
      libraries.emplace_back().path = arg;
    }
  }
  if (libraries.empty()) return Usage();

  for (Library& library : libraries) {
    if (!Prepare(library)) return 1;
  }

  for (const Library& library : libraries) {
    const Library* data = &library;
    const auto add = [&](const char* stage, auto bench, auto... arguments) {
      benchmark::RegisterBenchmark((stage + ("/" + library.label)).c_str(), bench, data, arguments...)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    };
    add("read", BenchRead);
    add("floor", BenchFloor);
    add("parse", BenchParse);
    add("import", BenchImport, false);
    add("reimport", BenchImport, true);
  }
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  if (pairs > 0) std::printf("\nPairs: expat alone, then a first import; process CPU time and wall time\n");
  for (Library& library : libraries) {
    if (!RunPairs(library, pairs)) break;
  }
  PrintSummary(libraries, reporter, pairs);
  if (AnyFailure) {
    std::fprintf(stderr, "import_bench: FAILED\n");
    return 1;
  }
  return 0;
}

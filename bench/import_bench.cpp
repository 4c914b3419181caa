// Times an import against its floors, on the same library files in one run:
//   read      the file through platform::InputFile, in the parser's chunk size
//   parse     the bare XML parse with handlers that do nothing
//   import    Import writing every playlist into a temporary music folder
//             that holds only the library, as a first import finds it
//   reimport  the same, every playlist file there from the import before
// and measures the peak resident memory of one import in a forked child.
//
//   import_bench [benchmark flags] LIBRARY.xml...
//
// After Google Benchmark's own output it prints a summary: MiB/s of each
// stage, the import's time over the parse's and the read's, peak memory
// against the bytes of all track locations, and how the import time grows
// from the smallest library to the largest. Any import that reports a
// failure, or writes other playlists than the library names, fails the run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "import.h"
#include "text/cp932.h"
#include "walker/element_path.h"
#include "walker/playlist_file_name.h"
#include "xml/xml_parser.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kChunkBytes = 64 * 1024;  // what the expat engine asks for
constexpr double kMiB = 1024.0 * 1024.0;

bool AnyFailure = false;

void Fail(const std::string& what) {
  std::fprintf(stderr, "import_bench: %s\n", what.c_str());
  AnyFailure = true;
}

// --- What the library holds, found by a parse of its own -------------------

struct Survey {
  int64_t tracks = 0;
  int64_t locationBytes = 0;  // the text of every Location, as the table keeps it
  int64_t playlists = 0;
  int64_t entries = 0;
  std::set<std::string> fileNames;  // the .m3u names the import should write
};

namespace survey {
walker::ElementPath Path;
std::string LastKey;
Survey* Result = nullptr;

int Start(void*, const char* name) {
  Path.Push(name);
  return 0;
}
int End(void*) {
  Path.Pop();
  return 0;
}
int Text(void*, const char* text, size_t length) {
  const std::string_view path = Path.Text(), value(text, length);
  if (path == "plist/dict/dict/key/") {
    ++Result->tracks;
  } else if (path == "plist/dict/dict/dict/key/" || path == "plist/dict/array/dict/key/") {
    LastKey.assign(value);
  } else if (path == "plist/dict/dict/dict/string/" && LastKey == "Location") {
    Result->locationBytes += static_cast<int64_t>(length);
  } else if (path == "plist/dict/array/dict/string/" && LastKey == "Name") {
    ++Result->playlists;
    Result->fileNames.insert(walker::PlaylistFileName(value, text::Cp932(platform::SystemCp932OfUnit)));
  } else if (path == "plist/dict/array/dict/array/dict/integer/") {
    ++Result->entries;
  }
  return 0;
}
}  // namespace survey

bool SurveyLibrary(const std::string& path, Survey* result) {
  xml::ParserHandle parser = xml::CreateParser();
  if (!parser) return false;
  parser->startElement = survey::Start;
  parser->endElement = survey::End;
  parser->characters = survey::Text;
  survey::Path.Clear();
  survey::LastKey.clear();
  survey::Result = result;
  platform::InputFile file;
  return file.Open(path) && xml::Parse(parser.get(), ReadLibraryInput, &file);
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

class ImportRunner {
 public:
  // One import into `music`; false, with the warnings' words, when it failed.
  bool Run(const fs::path& music, std::string* warnings) {
    const ImportOutcome outcome = Import(music.string());
    for (Message message : outcome.messages) *warnings += std::string(MessageText(message)) + "\n";
    return outcome.messages.empty();
  }
};

// --- Peak memory of one import ---------------------------------------------

int64_t StatusKib(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, prefix.size(), prefix) == 0) return std::atoll(line.c_str() + prefix.size());
  }
  return -1;
}

struct MemoryResult {
  bool imported = false;
  int64_t baselineKib = -1;   // the child's resident set before the import
  int64_t peakKib = -1;       // its high-water mark during the import
  int64_t maxRssKib = -1;     // ru_maxrss of the child, as wait4 reports it
  double coldSeconds = 0;     // the first import of a process: tables built too
};

// Runs one import in a forked child, so that nothing this process has
// allocated before or after is counted, and the first-use tables are built
// inside the measurement as they are in a host.
MemoryResult MeasureImport(const fs::path& music) {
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
    ImportRunner runner;
    std::string warnings;
    const auto start = std::chrono::steady_clock::now();
    measured.imported = runner.Run(music, &warnings);
    measured.coldSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!warnings.empty()) (void)!write(STDERR_FILENO, warnings.data(), warnings.size());
    measured.peakKib = reset ? StatusKib("VmHWM") : -1;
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

// The playlists written must be the ones the library names, with every entry.
bool CheckPlaylists(const fs::path& folder, const Survey& survey) {
  size_t files = 0;
  int64_t lines = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".m3u") continue;
    ++files;
    std::ifstream file(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
  }
  if (files != survey.fileNames.size()) {
    Fail("wrote " + std::to_string(files) + " playlists, the library names " +
         std::to_string(survey.fileNames.size()));
    return false;
  }
  // With a name per playlist, each entry is one line of one file.
  if (survey.playlists == static_cast<int64_t>(files) && lines != survey.entries) {
    Fail("wrote " + std::to_string(lines) + " entries, the library has " + std::to_string(survey.entries));
    return false;
  }
  return true;
}

// --- The benchmarks --------------------------------------------------------

struct Library {
  std::string path;
  std::string label;  // e.g. "10000-tracks"
  int64_t bytes = 0;
  Survey survey;
  MemoryResult memory;
  std::unique_ptr<MusicFolder> music;
};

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
    if (result == platform::InputFile::ReadResult::Failed || total != static_cast<size_t>(library->bytes)) {
      state.SkipWithError("reading the library failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * library->bytes);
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
  state.SetBytesProcessed(state.iterations() * library->bytes);
}

// Removes the playlists an import wrote, so that the next one starts as a
// first import does.
void RemovePlaylists(const fs::path& folder) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    if (entry.path().extension() == ".m3u") fs::remove(entry.path(), ignored);
  }
}

// `replacing`: every playlist file is there from the import before, as when
// a user imports again; otherwise the folder holds only the library.
void BenchImport(benchmark::State& state, const Library* library, bool replacing) {
  ImportRunner runner;
  std::string warnings;
  bool ok = !replacing || runner.Run(library->music->Root(), &warnings);
  for (auto _ : state) {
    if (!replacing) {
      state.PauseTiming();
      RemovePlaylists(library->music->Playlists());
      state.ResumeTiming();
    }
    if (ok) ok = runner.Run(library->music->Root(), &warnings);
    if (!ok) {
      Fail("the import of " + library->path + " failed: " + warnings);
      state.SkipWithError("the import failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * library->bytes);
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
    if (found == runs_.end() || found->second.empty()) return 0;
    std::vector<double> values = found->second;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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

void PrintRow(const std::string& title, const std::vector<std::string>& cells) {
  std::printf("%-40s", title.c_str());
  for (const std::string& cell : cells) std::printf("%16s", cell.c_str());
  std::printf("\n");
}

void PrintSummary(const std::vector<Library>& libraries, const SummaryReporter& reporter) {
  std::vector<std::pair<std::string, std::vector<std::string>>> rows = {
      {"", {}},
      {"file size, MiB", {}},
      {"playlists/entries (master included)", {}},
      {"(a) read, MiB/s", {}},
      {"(b) bare parse, MiB/s", {}},
      {"(c) import, MiB/s", {}},
      {"(c') import replacing playlists, MiB/s", {}},
      {"c/b, time (target <= 1.3)", {}},
      {"c'/b, time", {}},
      {"c/a, time", {}},
      {"first import in a process, ms", {}},
      {"peak RSS growth of an import, MiB", {}},
      {"  (child ru_maxrss - baseline, MiB)", {}},
      {"bytes of all locations, MiB", {}},
      {"memory target 3 x locations + 32, MiB", {}},
      {"memory", {}},
  };
  for (const Library& library : libraries) {
    const double mib = static_cast<double>(library.bytes) / kMiB;
    const double a = reporter.Seconds("read/" + library.label);
    const double b = reporter.Seconds("parse/" + library.label);
    const double c = reporter.Seconds("import/" + library.label);
    const double replacing = reporter.Seconds("reimport/" + library.label);
    const auto rate = [&](double seconds) { return seconds > 0 ? Fixed(mib / seconds, 1) : std::string("-"); };
    const auto ratio = [](double over, double under) {
      return over > 0 && under > 0 ? Fixed(over / under, 2) : std::string("-");
    };
    const MemoryResult& memory = library.memory;
    const int64_t peakKib = memory.peakKib >= 0 ? memory.peakKib : memory.maxRssKib;
    const double grown = static_cast<double>(peakKib - memory.baselineKib) / 1024.0;
    const double locationMib = static_cast<double>(library.survey.locationBytes) / kMiB;
    const double allowed = 3 * locationMib + 32;
    const std::string cells[] = {
        library.label,
        Fixed(mib, 1),
        std::to_string(library.survey.playlists) + "/" + std::to_string(library.survey.entries),
        rate(a),
        rate(b),
        rate(c),
        rate(replacing),
        ratio(c, b),
        ratio(replacing, b),
        ratio(c, a),
        Fixed(memory.coldSeconds * 1000, 0),
        Fixed(grown, 1),
        Fixed(static_cast<double>(memory.maxRssKib - memory.baselineKib) / 1024.0, 1),
        Fixed(locationMib, 1),
        Fixed(allowed, 1),
        grown <= allowed ? "met" : "MISSED",
    };
    for (size_t row = 0; row < rows.size(); ++row) rows[row].second.push_back(cells[row]);
  }
  std::printf("\nSummary (median time per iteration; MiB = 2^20 bytes)\n");
  for (const auto& [title, cells] : rows) PrintRow(title, cells);

  if (libraries.size() >= 2) {
    const Library& small = libraries.front();
    const Library& large = libraries.back();
    const double smallSeconds = reporter.Seconds("import/" + small.label);
    const double largeSeconds = reporter.Seconds("import/" + large.label);
    if (smallSeconds > 0 && largeSeconds > 0) {
      const double tracks = static_cast<double>(large.survey.tracks) / static_cast<double>(small.survey.tracks);
      const double time = largeSeconds / smallSeconds;
      const double file = static_cast<double>(large.bytes) / static_cast<double>(small.bytes);
      std::printf("\nGrowth %s -> %s: tracks x%s, file x%s, import time x%s (target <= x%s): %s\n",
                  small.label.c_str(), large.label.c_str(), Fixed(tracks, 1).c_str(), Fixed(file, 2).c_str(),
                  Fixed(time, 2).c_str(), Fixed(1.1 * tracks, 1).c_str(), time <= 1.1 * tracks ? "met" : "MISSED");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<Library> libraries;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') {
      std::fprintf(stderr, "import_bench: unknown flag %s\nusage: import_bench [benchmark flags] LIBRARY.xml...\n",
                   argv[i]);
      return 2;
    }
    Library library;
    library.path = argv[i];
    libraries.push_back(std::move(library));
  }
  if (libraries.empty()) {
    std::fprintf(stderr, "usage: import_bench [benchmark flags] LIBRARY.xml...\n");
    return 2;
  }

  // Everything but the timing first, before this process grows: the memory
  // child then starts from a small baseline.
  for (Library& library : libraries) {
    std::error_code error;
    library.bytes = static_cast<int64_t>(fs::file_size(library.path, error));
    if (error || !SurveyLibrary(library.path, &library.survey)) {
      Fail("cannot read " + library.path + " as a library");
      return 1;
    }
    library.label = std::to_string(library.survey.tracks) + "-tracks";
    library.music = std::make_unique<MusicFolder>(library.path);
    if (!library.music->ok()) {
      Fail("cannot make a music folder beside " + library.path);
      return 1;
    }
    library.memory = MeasureImport(library.music->Root());
    if (!library.memory.imported) {
      Fail("the import of " + library.path + " failed");
      return 1;
    }
    if (!CheckPlaylists(library.music->Playlists(), library.survey)) return 1;
  }

  for (const Library& library : libraries) {
    const Library* data = &library;
    benchmark::RegisterBenchmark(("read/" + library.label).c_str(), BenchRead, data)
        ->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("parse/" + library.label).c_str(), BenchParse, data)
        ->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("import/" + library.label).c_str(), BenchImport, data, false)
        ->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("reimport/" + library.label).c_str(), BenchImport, data, true)
        ->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintSummary(libraries, reporter);
  if (AnyFailure) {
    std::fprintf(stderr, "import_bench: FAILED\n");
    return 1;
  }
  return 0;
}

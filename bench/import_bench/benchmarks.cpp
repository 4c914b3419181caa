#include "import_bench/benchmarks.h"

#include <benchmark/benchmark.h>

#include <filesystem>

#include "import.h"
#include "import_bench/checks.h"
#include "import_bench/floor.h"
#include "import_bench/music_folder.h"
#include "platform/platform.h"
#include "xml/xml_parser.h"

using marovel::ReadLibraryInput;

namespace fs = std::filesystem;

namespace import_bench {

namespace {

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

// What an import finds in the folder when it starts.
enum class Before {
  Nothing,            // only the library: a first import
  Unchanged,          // every playlist file of the import before, as it wrote them
  OnePercentChanged,  // the same, one playlist file in a hundred other than the library's
};

void BenchImport(benchmark::State& state, const Library* library, Before before) {
  const fs::path folder = library->music->Playlists();
  bool ok = before == Before::Nothing || ImportChecked(*library);
  for (auto _ : state) {
    state.PauseTiming();
    if (before == Before::Nothing) ok = ok && CheckPlaylistFiles(RemovePlaylists(folder), *library);
    if (before == Before::OnePercentChanged) ok = ok && ChangeSomePlaylists(folder, 100) > 0;
    state.ResumeTiming();
    ok = ok && ImportChecked(*library);
    if (!ok) {
      state.SkipWithError("the import failed its check");
      break;
    }
  }
  if (ok) CheckPlaylistFiles(CountPlaylistFiles(folder), *library);
  state.SetBytesProcessed(state.iterations() * library->expected.bytes);
}

using Benchmark = void (*)(benchmark::State& state, const Library* library);

struct Stage {
  const char* name;  // the summary finds its times under BenchmarkName(name, library)
  Benchmark run;
};

// The stages, in the order they run on each library.
const Stage kStages[] = {
    // The file through platform::InputFile, in the parser's chunk size.
    {"read", BenchRead},
    // Expat alone, the floor.
    {"floor", BenchFloor},
    // Our bare XML parse, with handlers that do nothing.
    {"parse", BenchParse},
    // Into a music folder that holds only the library, as a first import finds it.
    {"import", [](benchmark::State& state, const Library* library) { BenchImport(state, library, Before::Nothing); }},
    // Over every playlist file of the import before, unchanged.
    {"reimport",
     [](benchmark::State& state, const Library* library) { BenchImport(state, library, Before::Unchanged); }},
    // The same, with one playlist in a hundred changed.
    {"changed",
     [](benchmark::State& state, const Library* library) { BenchImport(state, library, Before::OnePercentChanged); }},
};

}  // namespace

void RegisterBenchmarks(const std::vector<Library>& libraries) {
  for (const Library& library : libraries) {
    for (const Stage& stage : kStages) {
      benchmark::RegisterBenchmark(BenchmarkName(stage.name, library).c_str(), stage.run, &library)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
}

std::string BenchmarkName(const std::string& stage, const Library& library) { return stage + "/" + library.label; }

}  // namespace import_bench

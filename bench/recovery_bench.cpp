// Times the input recovery over a clean 100 MB UTF-8 library body (Japanese
// names, "&#38;" references, tabs and newlines), against a plain memcpy of
// the same bytes in the parser's chunk size, and the bare expat parse of it
// with and without the recovery in front.
//
//   recovery_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "xml/input_recovery.h"
#include "xml/memory_source.h"
#include "xml/xml_parser.h"

namespace {

constexpr size_t kChunkBytes = 64 * 1024;  // what the expat engine asks for
// Decimal megabytes, and an upper bound: the document is filled with whole records and stays at or
// just under it.
constexpr size_t kDocumentBytes = 100 * 1000 * 1000;

// Built on the first call and kept for the life of the process, so all the benchmarks read the
// same bytes and views into it stay valid.
const std::string& CleanDocument() {
  static const std::string document = [] {
    const std::string track =
        "\t\t<key>1234</key>\n\t\t<dict>\n"
        "\t\t\t<key>Name</key><string>\xE6\x98\x9F\xE3\x81\xAE\xE6\xB5\x81\xE3\x82\x8C &#38; "
        "\xE5\xA4\x9C\xE6\x98\x8E\xE3\x81\x91\xE3\x81\xAE\xE3\x83\x96\xE3\x83\xAB\xE3\x83\xBC\xE3\x82\xB9</string>\n"
        "\t\t\t<key>Artist</key><string>\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E &#38; "
        "\xE3\x82\xB6\xE3\x83\xBB\xE3\x83\x90\xE3\x83\xB3\xE3\x83\x89</string>\n"
        "\t\t\t<key>Total Time</key><integer>245000</integer>\n"
        "\t\t\t<key>Location</key><string>file://localhost/C:/Music/R&#38;B/"
        "%E6%98%9F%E3%81%AE%E6%B5%81%E3%82%8C.mp3</string>\n"
        "\t\t</dict>\n";
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n\t<dict>\n";
    // The closing tags are made before the fill loop because the loop counts their length too. It
    // stops when one more record would push the finished text past kDocumentBytes, so the result
    // is less than one record short of it.
    const std::string end = "\t</dict>\n</dict>\n</plist>\n";
    while (text.size() + track.size() + end.size() <= kDocumentBytes) text += track;
    text += end;
    return text;
  }();
  return document;
}

// Pulls from any source in the parser's chunk size until it reports something other than More. The
// end of the input and an error both end the loop alike, so a failing source shows up as a short
// run, not as a message.
void Drain(xml::InputSource source, void* data, std::vector<char>& buffer) {
  for (;;) {
    size_t delivered = 0;
    const xml::InputStatus status = source(buffer.data(), kChunkBytes, &delivered, data);
    // Nothing reads the buffer, so without this the compiler could drop the copying that is being
    // timed.
    benchmark::DoNotOptimize(buffer.data());
    if (status != xml::InputStatus::More) return;
  }
}

// Call it after the timing loop, when the iteration count is final: 10 iterations over about 100
// MB are reported as about 1 GB processed.
void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CleanDocument().size()));
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<char> buffer(kChunkBytes);
  for (auto _ : state) {
    // A new source each time round, so that every iteration reads the document from its start.
    xml::MemorySource source{CleanDocument()};
    Drain(xml::MemorySource::Read, &source, buffer);
  }
  SetBytes(state);
}

void BM_RecoveryFilter(benchmark::State& state) {
  std::string out;
  for (auto _ : state) {
    xml::RecoveryFilter filter;
    std::string_view rest = CleanDocument();
    while (!rest.empty()) {
      // Clearing keeps the string's capacity in practice, so later chunks mostly reuse the memory
      // of earlier ones.
      out.clear();
      filter.Feed(rest.substr(0, kChunkBytes), out);
      // substr cuts an overlong count down to what is left, but remove_prefix does not: for a last
      // chunk under 64 KiB the min keeps it within the view.
      rest.remove_prefix(std::min(rest.size(), kChunkBytes));
      benchmark::DoNotOptimize(out.data());
    }
    filter.Finish(out);
  }
  SetBytes(state);
}

void BM_InputRecovery(benchmark::State& state) {
  std::vector<char> buffer(kChunkBytes);
  for (auto _ : state) {
    xml::MemorySource source{CleanDocument()};
    xml::InputRecovery recovery(xml::MemorySource::Read, &source);
    Drain(xml::InputRecovery::Read, &recovery, buffer);
  }
  SetBytes(state);
}

// The parser is made and freed inside the loop, so its cost is part of each iteration, with and
// without recovery.
void Parse(benchmark::State& state, bool recovered) {
  for (auto _ : state) {
    xml::ParserHandle parser = xml::CreateParser();
    if (!parser) {
      state.SkipWithError("no parser");
      break;
    }
    xml::MemorySource source{CleanDocument()};
    // Constructed in both variants, but read through only when `recovered` is set; otherwise the
    // parser pulls straight from the source.
    xml::InputRecovery recovery(xml::MemorySource::Read, &source);
    const bool parsed = recovered ? xml::Parse(parser.get(), xml::InputRecovery::Read, &recovery)
                                  : xml::Parse(parser.get(), xml::MemorySource::Read, &source);
    if (!parsed) state.SkipWithError("parse failed");
  }
  SetBytes(state);
}

void BM_Parse(benchmark::State& state) { Parse(state, false); }
void BM_ParseRecovered(benchmark::State& state) { Parse(state, true); }

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoveryFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InputRecovery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseRecovered)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();

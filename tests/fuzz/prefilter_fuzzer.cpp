// libFuzzer target for the pre-filter: each input is imported as the
// library, without the filter and with it, into the same folder in turn,
// twice each (a first import and one over its files); both ways must give
// the same outcome and the same bytes in every file, a failed parse's
// partial output included. The filter alone must give the same bytes for
// any split of its input.
//   cmake --preset fuzz && cmake --build --preset fuzz --target prefilter_fuzzer
//   tests/fuzz/run-prefilter [SECONDS]
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "prefilter_differential.h"
#include "walker/walk.h"
#include "xml/pair_prefilter.h"

namespace fs = std::filesystem;

namespace {

fs::path MakeMusicFolder() {
  std::string pattern = (fs::temp_directory_path() / "marovel-prefilter-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) abort();
  fs::create_directory(fs::path(pattern) / "iTunes");
  return pattern;
}

const fs::path& ItunesFolder() {
  static const fs::path folder = MakeMusicFolder() / "iTunes";
  return folder;
}

std::string FilterInPieces(std::string_view input, size_t piece) {
  xml::PairPrefilter filter(walker::PrefilterPlanOfTheWalk());
  std::string out;
  for (size_t at = 0; at < input.size(); at += piece) filter.Feed(input.substr(at, piece), out);
  filter.Finish(out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t piece = size == 0 ? 1 : 1 + data[size / 2] % 31;
  if (FilterInPieces(input, piece) != FilterInPieces(input, size + 1)) abort();
  const std::string without = prefilter_differential::ImportTwice(ItunesFolder(), input, false);
  const std::string with = prefilter_differential::ImportTwice(ItunesFolder(), input, true);
  if (with != without) abort();
  return 0;
}

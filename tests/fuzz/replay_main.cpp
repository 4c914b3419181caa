// Runs a fuzz target over the inputs kept in the tree, without libFuzzer, so
// that an ordinary build replays them as a test: each file named, and each
// file in each folder named, in the order of their names. A target reports a
// fault by aborting. Temporary files go to a folder of the run's own, removed
// at the end.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> InputsOf(int count, char** arguments) {
  std::vector<fs::path> inputs;
  for (int i = 1; i < count; ++i) {
    const fs::path named = arguments[i];
    if (!fs::is_directory(named)) {
      inputs.push_back(named);
      continue;
    }
    std::vector<fs::path> folder;
    for (const auto& entry : fs::directory_iterator(named)) {
      if (entry.is_regular_file()) folder.push_back(entry.path());
    }
    std::sort(folder.begin(), folder.end());
    inputs.insert(inputs.end(), folder.begin(), folder.end());
  }
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<fs::path> inputs = InputsOf(argc, argv);
  if (inputs.empty()) {
    std::fprintf(stderr, "usage: %s INPUT_OR_FOLDER...: no input\n", argv[0]);
    return 2;
  }
  TempFolder scratch;
  setenv("TMPDIR", scratch.path().c_str(), 1);
  for (const fs::path& input : inputs) {
    std::fprintf(stderr, "%s\n", input.c_str());
    const std::string bytes = ReadWholeFile(input);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("%zu inputs replayed\n", inputs.size());
  return 0;
}

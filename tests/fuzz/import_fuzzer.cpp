// libFuzzer target: one whole import per input, the input being the library
// file in a temporary music folder. Playlists written, and the record of
// them, are removed after each run, so every run starts from the same folder.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "import.h"
#include "import_parts.h"
#include "m3u/record.h"

namespace fs = std::filesystem;

namespace {

fs::path MakeMusicFolder() {
  std::string pattern = (fs::temp_directory_path() / "marovel-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) abort();
  fs::create_directory(fs::path(pattern) / "iTunes");
  return pattern;
}

const fs::path& LibraryFolder() {
  static const fs::path folder = MakeMusicFolder() / "iTunes";
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& folder = LibraryFolder();
  {
    std::ofstream library(folder / "iTunes Music Library.xml", std::ios::binary | std::ios::trunc);
    library.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const ImportOutcome outcome = Import(PartsOnThisSystem(folder.parent_path().string()));
  if (outcome.libraryFolder != folder.string()) abort();
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".m3u") {
      fs::remove(entry.path());
    } else if (name == m3u::kRecordFileName) {
      // The record the import wrote reads back whole.
      std::ifstream record(entry.path(), std::ios::binary);
      if (!m3u::ParseRecord(std::string(std::istreambuf_iterator<char>(record), {}))) abort();
      fs::remove(entry.path());
    } else if (name != "iTunes Music Library.xml" && name != m3u::kLockFileName) {
      abort();  // a playlist file must never land anywhere but here, as a plain file
    }
  }
  for (const auto& entry : fs::directory_iterator(folder.parent_path())) {
    if (entry.path() != folder) abort();
  }
  return 0;
}

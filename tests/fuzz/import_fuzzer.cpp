// libFuzzer target: one whole import per input, the input being the library
// file in a temporary music folder. Playlists written are removed after each
// run, so every run starts from the same folder.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "import.h"
#include "import_parts.h"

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
    if (entry.path().extension() == ".m3u") fs::remove(entry.path());
    // A playlist file must never land anywhere but here, as a plain file.
    else if (entry.path().filename() != "iTunes Music Library.xml")
      abort();
  }
  for (const auto& entry : fs::directory_iterator(folder.parent_path())) {
    if (entry.path() != folder) abort();
  }
  return 0;
}

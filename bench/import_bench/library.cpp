#include "import_bench/library.h"

#include <filesystem>
#include <system_error>

#include "import_bench/checks.h"
#include "import_bench/floor.h"
#include "import_bench/memory.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace import_bench {

namespace {

// The library file and the counts beside it agree.
bool ReadCounts(Library& library) {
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
  return true;
}

}  // namespace

bool PrepareLibrary(Library& library) {
  if (!ReadCounts(library)) return false;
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

std::string Family(const Library& library) {
  const Expected& expected = library.expected;
  std::string family = expected.shape;
  if (expected.trackIds != "sequential") family += "-" + expected.trackIds;
  // The master playlist and 1,000 others, or as many as written.
  if (expected.playlists != 1001) family += "-" + std::to_string(expected.playlists - 1) + "pl";
  return family;
}

ImportOutcome ImportLibrary(const Library& library) {
  ImportParts parts{library.music->Root().string(),
                    {},
                    library::SystemFileQueries(),
                    platform::SystemOutputFiles(),
                    text::Cp932(platform::SystemCp932OfUnit),
                    SystemShortPaths()};
  parts.prefilter = library.prefilter;
  return Import(parts);
}

}  // namespace import_bench

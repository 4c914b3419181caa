// One job on one library, for counting its instructions under valgrind's
// cachegrind, which repeats to the instruction where timing on a busy
// machine does not:
//   instruction_count none|floor|first|twice [--no-prefilter|--prefilter-keeps-references|--prefilter-keeps-items]
//   LIBRARY.xml
// none     sets up (the music folder beside the library) and does nothing
// floor    expat alone over the file, as the benchmark's floor
// first    one first import into the empty music folder
// twice    that, then an unchanged re-import over its files
// bench/run --instructions subtracts: a job's count less that of none, and
// twice less first for the re-import.
#include <cstdio>
#include <cstring>
#include <string>

#include "import.h"
#include "import_bench/floor.h"
#include "import_bench/music_folder.h"
#include "platform/system.h"

using marovel::Import;
using marovel::ImportOutcome;

namespace {

bool Imported(const import_bench::MusicFolder& music, bool prefilter, bool references, bool items) {
  marovel::ImportOptions options;
  options.prefilter = prefilter;
  options.prefilterReferences = references;
  options.prefilterItems = items;
  const ImportOutcome outcome = Import(platform::ThisSystem(music.Root().string()), options);
  return outcome.messages.empty() && outcome.failures.empty();
}

}  // namespace

int main(int argc, char** argv) {
  bool prefilter = true, references = true, items = true;
  std::string job, library;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-prefilter") == 0) {
      prefilter = false;
    } else if (std::strcmp(argv[i], "--prefilter-keeps-references") == 0) {
      references = false;
    } else if (std::strcmp(argv[i], "--prefilter-keeps-items") == 0) {
      items = false;
    } else if (job.empty()) {
      job = argv[i];
    } else {
      library = argv[i];
    }
  }
  if (library.empty() || (job != "none" && job != "floor" && job != "first" && job != "twice")) {
    std::fprintf(stderr,
                 "usage: instruction_count none|floor|first|twice "
                 "[--no-prefilter|--prefilter-keeps-references|--prefilter-keeps-items] LIBRARY.xml\n");
    return 2;
  }
  const import_bench::MusicFolder music(library);
  if (!music.ok()) return 1;
  bool ok = true;
  if (job == "floor") ok = import_bench::ParseWithExpatAlone(library);
  if (job == "first" || job == "twice") ok = Imported(music, prefilter, references, items);
  if (job == "twice") ok = ok && Imported(music, prefilter, references, items);
  if (!ok) std::fprintf(stderr, "instruction_count: %s failed on %s\n", job.c_str(), library.c_str());
  return ok ? 0 : 1;
}

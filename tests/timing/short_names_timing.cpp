// What asking for short names costs an import: a library of N tracks whose
// paths each hold characters code page 932 lacks, under a music folder that
// exists but in artist folders that do not (on Windows, with "present", in
// files that are there), imported with the platform's short paths and with
// none. Not a test; it prints the figures:
//   short_names_timing [TRACKS [REPETITIONS [present]]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "answered_short_paths.h"
#include "file_url.h"
#include "import.h"
#include "location_line.h"
#include "temp_folder.h"
#include "text/cp932.h"
#include "this_system.h"

using marovel::Import;
using marovel::ImportOutcome;

namespace fs = std::filesystem;

namespace {

// Ten tracks an album, ten albums an artist; every artist, album and track
// name holds a character code page 932 lacks.
std::vector<std::string> PathsOf(size_t tracks, const std::string& media) {
  std::vector<std::string> paths;
  for (size_t id = 1; id <= tracks; ++id) {
    paths.push_back(media + "\\Bj\xC3\xB6rk " + std::to_string(id / 100) + "\\Caf\xC3\xA9 " + std::to_string(id / 10) +
                    "\\" + std::to_string(id) +
                    " Stra\xC3\x9F"
                    "e.mp3");
  }
  return paths;
}

std::string LibraryOf(const std::vector<std::string>& locations) {
  std::string library = "<plist><dict><key>Tracks</key><dict>\n";
  std::string entries;
  for (size_t id = 1; id <= locations.size(); ++id) {
    library += "<key>" + std::to_string(id) + "</key><dict><key>Location</key><string>" + locations[id - 1] +
               "</string></dict>\n";
    entries += "<dict><key>Track ID</key><integer>" + std::to_string(id) + "</integer></dict>\n";
  }
  return library + "</dict><key>Playlists</key><array><dict><key>Name</key><string>All</string>" +
         "<key>Playlist Items</key><array>\n" + entries + "</array></dict></array></dict></plist>\n";
}

template <typename Run>
double Milliseconds(Run run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The fastest and the median of `times`, which it sorts.
struct Figures {
  double fastest;
  double median;
};
Figures FiguresOf(std::vector<double>& times) {
  std::sort(times.begin(), times.end());
  return {times.front(), times[times.size() / 2]};
}

void Import(const fs::path& music, platform::ShortPaths* shortPaths) {
  const ImportOutcome outcome = marovel::Import(
      ThisSystemWith(music.u8string(), platform::SystemOutputFiles(), shortPaths ? AskingOf(*shortPaths) : nullptr));
  if (!outcome.messages.empty() || outcome.playlists.written != 1) {
    std::fputs("short_names_timing: the import failed\n", stderr);
    std::exit(1);
  }
}

void MakeLines(const std::vector<std::string>& locations, platform::ShortPaths* shortPaths) {
  const text::Cp932Table& cp932 = platform::SystemCp932Table();
  size_t replaced = 0;
  for (const std::string& location : locations) LocationLine(location, cp932, &replaced, shortPaths);
}

// Runs both ways in turn, so that both meet the same load of the machine;
// each run with the platform's short paths gets a source of its own, as
// each import does.
template <typename Run, typename Source>
void Compare(const char* what, size_t tracks, size_t repetitions, Run run, Source newSource) {
  std::vector<double> without, asking;
  for (size_t round = 0; round < repetitions; ++round) {
    without.push_back(Milliseconds([&] { run(nullptr); }));
    const std::unique_ptr<platform::ShortPaths> source = newSource();
    asking.push_back(Milliseconds([&] { run(source.get()); }));
  }
  const Figures a = FiguresOf(without), b = FiguresOf(asking);
  std::printf("%s, ms (fastest / median):\n", what);
  std::printf("  without short paths   %9.2f / %9.2f\n", a.fastest, a.median);
  std::printf("  with the platform's   %9.2f / %9.2f\n", b.fastest, b.median);
  std::printf("  cost per track, us    %9.3f / %9.3f\n", (b.fastest - a.fastest) * 1000.0 / static_cast<double>(tracks),
              (b.median - a.median) * 1000.0 / static_cast<double>(tracks));
}

}  // namespace

int main(int argc, char** argv) {
  const size_t tracks = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
  const size_t repetitions = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 11;
  const bool present = argc > 3 && std::string(argv[3]) == "present";
  if (tracks == 0 || repetitions == 0) {
    std::fputs("usage: short_names_timing [TRACKS [REPETITIONS [present]]]\n", stderr);
    return 2;
  }
  TempFolder music;
  const fs::path itunes = music.path() / "iTunes";
  fs::create_directories(itunes / "iTunes Media" / "Music");
#ifdef _WIN32
  const std::string media = (itunes / "iTunes Media" / "Music").u8string();  // there, on drive C
#else
  const std::string media = "C:\\Users\\taro\\Music\\iTunes\\iTunes Media\\Music";  // a path as on Windows
#endif
  std::vector<std::string> locations;
  for (const std::string& path : PathsOf(tracks, media)) {
    if (present) {
      fs::create_directories(fs::u8path(path).parent_path());
      WriteWholeFile(fs::u8path(path), "");
    }
    locations.push_back(FileUrlOf(path));
  }
  WriteWholeFile(itunes / "iTunes Music Library.xml", LibraryOf(locations));

  size_t asked = 0;
  const auto counted = [&asked] {
    return std::make_unique<AnsweredShortPaths>(
        [&asked, system = std::shared_ptr<platform::ShortPaths>(platform::SystemShortPaths())](
            const std::string& path, platform::ShortNamesFor wanted) {
          ++asked;
          return system->Of(path, wanted);
        });
  };
  Import(music.path(), nullptr);  // builds the conversion table, once a process
  std::printf("%zu tracks under %s, %s, each asked for once; %zu rounds\n", tracks, media.c_str(),
              present ? "there" : "absent", repetitions);
  Compare(
      "The tracks' lines alone", tracks, repetitions, [&](platform::ShortPaths* source) { MakeLines(locations, source); },
      counted);
  Compare(
      "Whole imports", tracks, repetitions, [&](platform::ShortPaths* source) { Import(music.path(), source); }, counted);
  if (asked != 2 * tracks * repetitions) {
    std::fprintf(stderr, "short_names_timing: %zu questions, not one a track and run\n", asked);
    return 1;
  }
  return 0;
}

// Writes a synthetic but realistic "iTunes Music Library.xml" for the
// benchmark, in the key order, value types and tab layout iTunes uses, in one
// of four shapes:
//   full   whole track records (about 25 keys), names in English, Japanese and
//          accented Latin, "&" written as "&#38;", locations percent-escaped
//          as UTF-8 file URLs; each playlist holds 10 to 500 entries;
//   short  track records of Track ID, Name, Total Time and Location only,
//          short ASCII names and locations (a space escaped now and then), and
//          playlists of 15 x N / P entries on average, so that all playlists,
//          the master one included, hold about 16 entries per track;
//   accented  the short shape's records and playlists, in locations under the
//          library's iTunes Media folder ("Artist N/Album M/NN Title.mp3"),
//          where one artist in three, and so a third of the paths, holds
//          letters code page 932 lacks (é, ö and the like);
//   moved  the accented shape from a Mac ("file:///Users/..."), its "Music
//          Folder" the library's last key, as iTunes 12.3 writes it: a
//          library to be copied to another machine with its music beside it.
//   real   the full shape's albums and playlists with the key sets of the
//          real libraries in ../shared/samples: their keys in iTunes' order,
//          each about as often as there (about 25 a track, as in them),
//          their value types, and one artist in 14 a duo whose "&" is
//          written "&#38;" in names and locations.
//
//   make_library --tracks N --playlists P [--seed S] [--shape full|short|accented|moved|real]
//                [--track-ids sequential|colliding] [--media-case as-named|lower] [--left-out L] OUTPUT
//
// Track IDs are sequential by default: rising from 1000 with small gaps, as
// iTunes gives them. "colliding" takes IDs far beyond any dense range that
// all fall together in the track table's sparse part: the worst a library
// can do to that table. "--media-case lower" spells the media folder
// ("C:/users/taro yamada/music/itunes/itunes media/") in lower case, the
// names below it as they are: a library spelled otherwise than its disk.
// "--left-out L" (L above 0, the moved shape only) says that the copy of
// its music beside it lacks the files of its first L tracks and holds every
// other one, as music copied without its first folders: the library's
// bytes are the same, and its .expected tells the benchmark, which places
// the files.
//
// P counts the playlists besides the master "Library" one (which holds every
// track). The same arguments always give the same bytes: the generator has
// its own random numbers and never looks at the clock or the locale.
//
// Beside OUTPUT it writes OUTPUT.expected, what the library holds as
// "key value" lines (shape, track_ids, media_case, left_out, bytes, tracks, playlists
// with the master one, entries, empty_lines: the entries of tracks without a
// location, location_bytes), so that the benchmark can check an import
// against them without parsing the library itself.
//
// Its parts are in make_library/: the random numbers, the names, the property
// list's forms, the file URLs, the track IDs, the tracks, the playlists and
// the whole file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "make_library/library_file.h"
#include "make_library/totals.h"

namespace {

using make_library::LibraryOptions;
using make_library::MediaCase;
using make_library::Shape;
using make_library::TrackIds;

int Usage() {
  std::fprintf(stderr,
               "usage: make_library --tracks N --playlists P [--seed S] [--shape full|short|accented|moved|real]\n"
               "                    [--track-ids sequential|colliding] [--media-case as-named|lower] [--left-out L]\n"
               "                    OUTPUT\n");
  return 2;
}

bool ParseCount(const char* text, long long low, long long high, long long* value) {
  char* end = nullptr;
  errno = 0;
  long long parsed = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

// The options and OUTPUT; false when they are not what Usage shows.
bool ParseArguments(int argc, char** argv, LibraryOptions* options, const char** output) {
  long long tracks = -1, playlists = -1, seed = 1, leftOut = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    long long* target = arg == "--tracks"      ? &tracks
                        : arg == "--playlists" ? &playlists
                        : arg == "--seed"      ? &seed
                        : arg == "--left-out"  ? &leftOut
                                               : nullptr;
    if (target) {
      const long long least = target == &tracks ? 1 : 0;  // entries are picked from the tracks
      if (i + 1 == argc || !ParseCount(argv[++i], least, 10'000'000, target)) return false;
    } else if (arg == "--shape") {
      const std::string_view name = i + 1 < argc ? argv[++i] : "";
      if (name == ShapeName(Shape::Full)) {
        options->shape = Shape::Full;
      } else if (name == ShapeName(Shape::Short)) {
        options->shape = Shape::Short;
      } else if (name == ShapeName(Shape::Accented)) {
        options->shape = Shape::Accented;
      } else if (name == ShapeName(Shape::Moved)) {
        options->shape = Shape::Moved;
      } else if (name == ShapeName(Shape::Real)) {
        options->shape = Shape::Real;
      } else {
        return false;
      }
    } else if (arg == "--media-case") {
      const std::string_view name = i + 1 < argc ? argv[++i] : "";
      if (name != "as-named" && name != "lower") return false;
      options->mediaCase = name == "lower" ? MediaCase::Lower : MediaCase::AsNamed;
    } else if (arg == "--track-ids") {
      const std::string_view name = i + 1 < argc ? argv[++i] : "";
      if (name != "sequential" && name != "colliding") return false;
      options->trackIds = name == "sequential" ? TrackIds::Sequential : TrackIds::Colliding;
    } else if (!*output && !arg.empty() && arg[0] != '-') {
      *output = argv[i];
    } else {
      return false;
    }
  }
  options->tracks = static_cast<int>(tracks);
  options->playlists = static_cast<int>(playlists);
  options->seed = static_cast<uint64_t>(seed);
  options->leftOut = static_cast<int>(leftOut);
  const bool leftOutFits = leftOut == 0 || (options->shape == Shape::Moved && leftOut < tracks);
  return tracks >= 0 && playlists >= 0 && leftOutFits && *output;
}

}  // namespace

int main(int argc, char** argv) {
  LibraryOptions options;
  const char* output = nullptr;
  if (!ParseArguments(argc, argv, &options, &output)) return Usage();

  const std::string expected = std::string(output) + ".expected";
  FILE* file = std::fopen(output, "wb");
  if (!file) {
    std::perror(output);
    return 1;
  }
  make_library::Totals totals;
  int64_t bytes = 0;
  const bool written = make_library::WriteLibrary(file, options, totals, &bytes);
  if (std::fclose(file) != 0 || !written || !make_library::WriteExpected(expected, options, totals, bytes)) {
    std::fprintf(stderr, "make_library: writing %s failed\n", output);
    std::remove(output);
    std::remove(expected.c_str());
    return 1;
  }
  return 0;
}

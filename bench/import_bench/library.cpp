#include "import_bench/library.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "counted_file_queries.h"
#include "import_bench/checks.h"
#include "import_bench/floor.h"
#include "import_bench/memory.h"
#include "library/moved_media.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "text/percent_decode.h"
#include "walker/music_folder_at_end.h"

using marovel::Import;
using marovel::ImportOutcome;

namespace fs = std::filesystem;

namespace import_bench {

namespace {

// The library file and the counts beside it agree.
bool ReadCounts(Library& library) {
  std::error_code error;
  // On an error the size is meaningless, so `error` is tested before it is trusted below.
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

// The locations of `xml`'s tracks from the `first`th on, in their order, as
// the generator writes them ("&" as "&#38;"), up to `most`.
std::vector<std::string> LocationsIn(std::string_view xml, size_t first, size_t most) {
  const std::string_view key = "<key>Location</key><string>";
  std::vector<std::string> locations;
  size_t seen = 0;
  for (size_t at = xml.find(key); at != std::string_view::npos && locations.size() < most;
       at = xml.find(key, at)) {
    at += key.size();
    const size_t end = xml.find('<', at);
    if (end == std::string_view::npos) break;
    if (seen++ < first) continue;
    std::string location(xml.substr(at, end - at));
    for (size_t found; (found = location.find("&#38;")) != std::string::npos;) location.replace(found, 5, "&");
    locations.push_back(std::move(location));
  }
  return locations;
}

// A moved library's music, as copied beside it into the "iTunes Media"
// folder: only its first track's file (the one that confirms the new
// place), or, with tracks left out, every track's file but those of its
// first ones. False when they cannot be placed.
bool PlaceMovedTracks(const Library& library) {
  const std::optional<std::string> end = platform::SystemFileQueries().ReadEnd(library.path, walker::kEndBytes);
  const std::optional<std::string> media = end ? walker::MusicFolderAtEnd(*end) : std::nullopt;
  const std::optional<library::FolderUrl> folder = media ? library::FolderUrl::Of(*media, platform::SystemPathRules()) : std::nullopt;
  if (!folder) return false;
  const auto leftOut = static_cast<size_t>(library.expected.leftOut);
  std::string xml;
  std::ifstream file(library.path, std::ios::binary);
  if (leftOut == 0) {
    // The first track lies in the first mebibyte.
    xml.resize(size_t{1} << 20);
    file.read(xml.data(), static_cast<std::streamsize>(xml.size()));
    xml.resize(static_cast<size_t>(file.gcount()));
  } else {
    xml.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  const std::vector<std::string> locations =
      LocationsIn(xml, leftOut, leftOut == 0 ? 1 : static_cast<size_t>(library.expected.tracks));
  if (locations.empty()) return false;
  const fs::path mediaFolder = library.music->Playlists() / "iTunes Media";
  fs::path madeFolder;
  for (const std::string& location : locations) {
    const std::optional<std::string_view> rest = folder->RestOf(location);
    if (!rest) return false;
    std::string relative(*rest);
    text::PercentDecodeInPlace(relative);
    const fs::path track = mediaFolder / fs::u8path(relative);
    std::error_code error;
    if (track.parent_path() != madeFolder) fs::create_directories(track.parent_path(), error);
    madeFolder = track.parent_path();
    std::ofstream out(track, std::ios::binary);
    out << "track";
    if (error || !out) return false;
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
  if (library.expected.shape == "moved" && !PlaceMovedTracks(library)) {
    Fail("cannot place the track files of " + library.path + " beside it");
    return false;
  }
  library.memory = MeasureImport(library);
  if (!library.memory.imported) {
    Fail("the measured import of " + library.path + " failed");
    return false;
  }
  const fs::path folder = library.music->Playlists();
  if (!CheckPlaylistFiles(CountPlaylistFiles(folder), library) || !CheckPlaylistLines(folder, library)) return false;
  CountedFileQueries queries;
  const ImportOutcome counted = ImportLibrary(library, queries);
  if (!CheckMoved(counted, library)) return false;
  library.fileQueries = static_cast<int64_t>(queries.asked);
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
  if (expected.leftOut > 0) family += "-partial";
  if (expected.trackIds != "sequential") family += "-" + expected.trackIds;
  // The master playlist and 1,000 others, or as many as written.
  if (expected.playlists != 1001) family += "-" + std::to_string(expected.playlists - 1) + "pl";
  return family;
}

ImportOutcome ImportLibrary(const Library& library) { return ImportLibrary(library, platform::SystemFileQueries()); }

ImportOutcome ImportLibrary(const Library& library, platform::FileQueries& files) {
  platform::System system = platform::ThisSystem(library.music->Root().string());
  system.files = &files;
  marovel::ImportOptions options;
  options.prefilter = library.prefilter;
  options.prefilterReferences = library.prefilterReferences;
  options.prefilterItems = library.prefilterItems;
  return Import(system, options);
}

}  // namespace import_bench

// Imports one library with and without the pre-filter, into the same folder
// in turn, and says everything each way left: the outcome and every file's
// name and bytes, after a first import and after an import again over its
// files. The two must read the same.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "import.h"
#include "m3u/record.h"
#include "this_system.h"

namespace prefilter_differential {

namespace fs = std::filesystem;

inline std::string OutcomeText(const marovel::ImportOutcome& outcome) {
  std::string text = "folder " + outcome.libraryFolder + "\nmessages";
  for (const marovel::Message message : outcome.messages) text += " " + std::to_string(static_cast<int>(message));
  const m3u::PlaylistCounts& counts = outcome.playlists;
  for (const size_t count : {counts.written, counts.unchanged, counts.failed, counts.kept, counts.removed,
                             counts.staleKept, counts.entries, counts.charactersReplaced, outcome.tracksMoved})
    text += " " + std::to_string(count);
  for (const m3u::PlaylistFailure& failure : outcome.failures) text += "\nfailed " + failure.fileName;
  return text + "\n";
}

// The files but the library and the lock, by name.
inline std::string FilesText(const fs::path& folder, const fs::path& library) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path() != library && entry.path().filename() != m3u::kLockFileName) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::string text;
  for (const fs::path& path : files) {
    std::ifstream file(path, std::ios::binary);
    text += "file " + path.filename().u8string() + "\n" + std::string(std::istreambuf_iterator<char>(file), {}) + "\n";
  }
  return text;
}

// `itunes` is the iTunes folder of the music folder around it, holding
// nothing but what this writes. `items`: the pre-filter hands the walk the
// plain playlist items.
inline std::string ImportTwice(const fs::path& itunes, std::string_view library, bool prefilter, bool items = true) {
  for (const auto& entry : fs::directory_iterator(itunes)) fs::remove_all(entry.path());
  const fs::path libraryFile = itunes / "iTunes Music Library.xml";
  {
    std::ofstream out(libraryFile, std::ios::binary | std::ios::trunc);
    out.write(library.data(), static_cast<std::streamsize>(library.size()));
  }
  std::string text;
  for (int round = 0; round < 2; ++round) {
    marovel::ImportOptions options;
    options.prefilter = prefilter;
    options.prefilterItems = items;
    text += OutcomeText(marovel::Import(ThisSystemWith(itunes.parent_path().u8string()), options)) +
            FilesText(itunes, libraryFile);
  }
  return text;
}

}  // namespace prefilter_differential

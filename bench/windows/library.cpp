/*
 * Sets up a library for the benchmark, runs imports on it and judges their outcome. The
 * constructor checks the file against its record, then builds a music folder that later calls work
 * in and the destructor deletes. Import runs on that folder, Check compares the outcome with the
 * record, and RemovePlaylists puts the folder back to its state before a first import. Callers
 * must see ok() return true before they import.
 */
#include "windows/library.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <system_error>

#include "platform/platform.h"
#include "platform/system.h"
#include "text/cp932.h"

using marovel::ImportOutcome;
using marovel::Message;

namespace fs = std::filesystem;

namespace windows_bench {

namespace {

// Reads pairs of words split by white space; the later of two equal keys wins. A missing
// media_case is accepted as empty, but the shape and the four counts must be there.
bool ReadExpected(const fs::path& path, Expected* expected) {
  std::ifstream file(path);
  std::map<std::string, std::string> values;
  for (std::string key, value; file >> key >> value;) values[key] = value;
  const auto count = [&](const char* key, int64_t* target) {
    const auto found = values.find(key);
    if (found == values.end()) return false;
    char* end = nullptr;
    *target = std::strtoll(found->second.c_str(), &end, 10);
    // The whole word must be a number: "12x" stops at the x and is refused, as is "-1".
    return *end == '\0' && *target >= 0;
  };
  expected->shape = values["shape"];
  expected->mediaCase = values["media_case"];
  return !expected->shape.empty() && count("bytes", &expected->bytes) && count("tracks", &expected->tracks) &&
         count("playlists", &expected->playlists) && count("entries", &expected->entries);
}

}  // namespace

Library::Library(const fs::path& file) : file_(fs::absolute(file)) {
  std::error_code error;
  fs::path expected = file_;
  expected += ".expected";
  // When the size cannot be read, file_size returns the largest value, which the cast turns into
  // -1. That never matches, since ReadExpected lets no negative count through.
  if (!ReadExpected(expected, &expected_) || static_cast<int64_t>(fs::file_size(file_, error)) != expected_.bytes) {
    std::fprintf(stderr, "windows_bench: %s is not the library %s describes\n", file_.u8string().c_str(),
                 expected.u8string().c_str());
    // Leaves `music_` empty, so the destructor has nothing to delete, and `ok_` false.
    return;
  }
  // One a library: a run holds its libraries' music folders side by side.
  music_ = file_.parent_path() /
           ("windows-music-" + std::to_string(GetCurrentProcessId()) + "-" + file_.stem().u8string());
  fs::remove_all(music_, error);
  fs::create_directories(Playlists(), error);
  const fs::path target = Playlists() / "iTunes Music Library.xml";
  // The link spares copying a large file; where the file system refuses one, a copy serves as
  // well.
  if (!CreateHardLinkW(target.c_str(), file_.c_str(), nullptr)) fs::copy_file(file_, target, error);
  ok_ = !error && fs::exists(target, error);
}

Library::~Library() {
  std::error_code ignored;
  if (!music_.empty()) fs::remove_all(music_, ignored);
}

ImportOutcome Library::Import(std::unique_ptr<platform::ShortPaths> shortPaths) const {
  platform::System system = platform::ThisSystem(music_.u8string());
  system.shortPaths = std::move(shortPaths);
  return marovel::Import(system);
}

// `written` tells the two kinds of import apart. With 40 playlists expected, a first import passes
// 40 and must leave none unchanged; a re-import passes 0 and must find all 40 unchanged. The
// entries must match in full both times. Problems are gathered first, so one line reports them
// together.
bool Library::Check(const ImportOutcome& outcome, int64_t written) const {
  const m3u::PlaylistCounts& counts = outcome.playlists;
  std::string problems;
  for (Message message : outcome.messages) problems += " warning " + std::to_string(static_cast<int>(message)) + ";";
  if (static_cast<int64_t>(counts.written) != written ||
      static_cast<int64_t>(counts.written + counts.unchanged) != expected_.playlists || counts.failed != 0)
    problems += " wrote " + std::to_string(counts.written) + " playlists (" + std::to_string(counts.unchanged) +
                " unchanged, " + std::to_string(counts.failed) + " failed) of " + std::to_string(expected_.playlists) +
                ";";
  if (static_cast<int64_t>(counts.entries) != expected_.entries)
    problems += " wrote " + std::to_string(counts.entries) + " entries of " + std::to_string(expected_.entries) + ";";
  if (problems.empty()) return true;
  std::fprintf(stderr, "windows_bench: the import of %s:%s\n", file_.u8string().c_str(), problems.c_str());
  return false;
}

// The library's own file lies in the same folder, so only the .m3u files and the record go, not
// the folder.
void Library::RemovePlaylists() const {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(Playlists(), ignored)) {
    if (entry.path().extension() == ".m3u") fs::remove(entry.path(), ignored);
  }
  fs::remove(Playlists() / ".marovel-playlists.txt", ignored);
}

}  // namespace windows_bench

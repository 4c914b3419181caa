// libFuzzer target: whole imports of one library per input, the input being
// the library file in the music folder of a scripted system held in memory
// (tests/support/scripted_system.h), five imports a run:
//   1. into an empty folder: the record written reads back;
//   2. the same library again: nothing is written or removed, every file is
//      as it was;
//   3. every playlist renamed while no file can be created (a full disk): no
//      playlist that had a file is left without one, and the record still
//      reads back;
//   4. the renamed library with room again, then once more: the second writes
//      nothing, though names the first import's record held came free;
//   5. the first library again, the import stopped after one of its moves
//      (which one the input says), as a kill would stop it: every playlist's
//      bytes are still in a file; then a library whose playlists were all
//      deleted: no playlist file is left.
// After each, every playlist file there is named in the record: none the
// plugin wrote is ever forgotten. Every run starts from a system of its own.
//
// An input reaches names (and any text) of every length through a stretch:
// the bytes 01 01, a unit length k (1 to 4), a count n (2 bytes, low first)
// and k bytes stand for n copies of those k bytes. XML forbids 01, so no
// library spells one.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "import.h"
#include "m3u/record.h"
#include "scripted_system.h"

using marovel::Import;
using marovel::ImportOutcome;

namespace {

const std::string kMusicFolder = "/music";
const std::string kLibraryFolder = "/music/iTunes";
const std::string kLibraryName = "iTunes Music Library.xml";

// The input with each stretch written out; no larger than this, past which a
// stretch is dropped.
constexpr size_t kMostLibraryBytes = size_t{4} << 20;

std::string Stretched(std::string_view input) {
  std::string library;
  for (size_t at = 0; at < input.size();) {
    if (input.substr(at, 2) != "\x01\x01" || input.size() - at < 5) {
      library += input[at++];
      continue;
    }
    const size_t unitLength = static_cast<unsigned char>(input[at + 2]) % 4 + 1;
    const size_t count = static_cast<unsigned char>(input[at + 3]) | static_cast<unsigned char>(input[at + 4]) << 8;
    const std::string_view unit = input.substr(at + 5, unitLength);
    at += 5 + unit.size();
    if (library.size() + count * unit.size() > kMostLibraryBytes) continue;
    for (size_t copy = 0; copy < count; ++copy) library += unit;
  }
  return library;
}

// Every playlist's name (and every track's, which nothing reads) with "R "
// in front.
std::string Renamed(const std::string& library) {
  static const std::string kName = "<key>Name</key><string>";
  std::string renamed;
  size_t from = 0;
  for (size_t at; (at = library.find(kName, from)) != std::string::npos; from = at + kName.size())
    renamed += library.substr(from, at + kName.size() - from) + "R ";
  return renamed + library.substr(from);
}

void WriteLibrary(ScriptedSystem& system, const std::string& library) {
  system.AddFile(system.Join(kLibraryFolder, kLibraryName), library);
}

// The playlists and the record, by name. A playlist file must never land
// anywhere but here, and nothing else may be left.
using Files = ScriptedSystem::Files;
Files FilesWritten(const ScriptedSystem& system) {
  Files files = system.FilesIn(kLibraryFolder);
  files.erase(kLibraryName);
  for (const auto& [name, bytes] : files) {
    const bool playlist = name.size() > 4 && name.compare(name.size() - 4, 4, ".m3u") == 0;
    if (!playlist && name != m3u::kRecordFileName) abort();
  }
  if (!system.FilesIn(kMusicFolder).empty()) abort();
  return files;
}

// Whatever the library, the record an import wrote reads back whole, and
// names every playlist file there (the folder began empty: each is the
// plugin's).
void CheckRecord(const Files& files) {
  const auto record = files.find(std::string(m3u::kRecordFileName));
  const std::optional<m3u::PlaylistRecord> read = record == files.end() ? std::nullopt
                                                                        : m3u::ParseRecord(record->second);
  if (record != files.end() && !read) abort();
  std::set<std::string> named;
  if (read) {
    for (const m3u::RecordEntry& entry : *read) named.insert(entry.fileName);
  }
  for (const auto& [name, bytes] : files) {
    if (name != m3u::kRecordFileName && !named.count(name)) abort();
  }
}

// Thrown to stop an import where a kill would.
struct Stopped {};

ImportOutcome ImportInto(ScriptedSystem& system) {
  ImportOutcome outcome = Import(system.System(kMusicFolder));
  if (outcome.libraryFolder != kLibraryFolder) abort();
  return outcome;
}

// An unchanged library imported again writes and removes nothing.
void CheckUnchangedReimport(ScriptedSystem& system, const Files& before) {
  const ImportOutcome again = ImportInto(system);
  if (again.playlists.written != 0 || again.playlists.removed != 0 || FilesWritten(system) != before) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string library = Stretched({reinterpret_cast<const char*>(data), size});
  ScriptedSystem system(platform::PathStyle::Posix);
  system.AddFolder(kLibraryFolder);
  WriteLibrary(system, library);
  ImportInto(system);
  const Files first = FilesWritten(system);
  CheckRecord(first);

  CheckUnchangedReimport(system, first);

  // A full disk: no file can be created.
  WriteLibrary(system, Renamed(library));
  system.Fail(Call::Create, {28, "no space left"});
  ImportInto(system);
  const Files renamed = FilesWritten(system);
  CheckRecord(renamed);
  for (const auto& [name, bytes] : first) {
    const auto now = renamed.find(name);
    if (name != m3u::kRecordFileName && (now == renamed.end() || now->second != bytes)) abort();
  }
  system.ClearFaults();  // room again

  ImportInto(system);
  const Files written = FilesWritten(system);
  CheckRecord(written);
  CheckUnchangedReimport(system, written);

  // Back to the first names, stopped part-way: each playlist's bytes are in
  // a file still, under its old name or its new one.
  WriteLibrary(system, library);
  // The import stopped after its (size % 5)-th move.
  int movesLeft = static_cast<int>(size % 5);
  system.After(Call::Commit, [&movesLeft] {
    if (movesLeft-- == 0) throw Stopped{};
  });
  try {
    Import(system.System(kMusicFolder));
  } catch (const Stopped&) {
  }
  system.After(Call::Commit, {});
  const Files stopped = FilesWritten(system);
  CheckRecord(stopped);
  std::set<std::string> held;
  for (const auto& [name, bytes] : stopped) held.insert(bytes);
  for (const auto& [name, bytes] : written) {
    if (name != m3u::kRecordFileName && !held.count(bytes)) abort();
  }
  // Every playlist deleted: the plugin's files all go.
  WriteLibrary(system, "<plist version=\"1.0\"><dict><key>Playlists</key><array></array></dict></plist>\n");
  ImportInto(system);
  const Files left = FilesWritten(system);
  CheckRecord(left);
  for (const auto& [name, bytes] : left) {
    if (name != m3u::kRecordFileName) abort();
  }
  return 0;
}

/*
 * Holds what an import reported, and what it left in the folder, against the generator's counts
 * for that library. A mismatch is described with both numbers and goes to Fail, which prints it
 * and sets one process-wide flag; the check then returns false so that its caller can stop early.
 * Nothing clears the flag, so main can still print its summary and ask AnyFailure last.
 */
#include "import_bench/checks.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "import_bench/music_folder.h"

using marovel::ImportOutcome;
using marovel::Message;
using marovel::MessageText;

namespace fs = std::filesystem;

namespace import_bench {

namespace {

bool anyFailure = false;

}  // namespace

void Fail(const std::string& what) {
  std::fprintf(stderr, "import_bench: %s\n", what.c_str());
  anyFailure = true;
}

bool AnyFailure() { return anyFailure; }

// Problems are gathered before Fail is called, so one message lists everything wrong with the
// import.
bool CheckOutcome(const ImportOutcome& outcome, const Library& library) {
  const Expected& expected = library.expected;
  const m3u::PlaylistCounts& counts = outcome.playlists;
  std::string problems;
  for (Message message : outcome.messages) problems += " warning \"" + std::string(MessageText(message)) + "\";";
  // A playlist counts whether it was written or found unchanged, so the same check serves first
  // imports and re-imports: of 1001 playlists, 11 written and 990 unchanged pass. One failed
  // playlist is a problem even if the sum fits.
  if (counts.written + counts.unchanged != static_cast<size_t>(expected.playlists) || counts.failed != 0)
    problems += " wrote " + std::to_string(counts.written) + " playlists (" + std::to_string(counts.unchanged) +
                " unchanged, " + std::to_string(counts.failed) + " failed) of " + std::to_string(expected.playlists) +
                ";";
  if (counts.entries != static_cast<size_t>(expected.entries))
    problems += " wrote " + std::to_string(counts.entries) + " entries of " + std::to_string(expected.entries) + ";";
  if (problems.empty()) return true;
  Fail("the import of " + library.path + ":" + problems);
  return false;
}

bool CheckMoved(const ImportOutcome& outcome, const Library& library) {
  // Tracks left out of the copy are not subtracted: the whole track count is wanted for a moved
  // library, zero for other shapes.
  const size_t wanted = library.expected.shape == "moved" ? static_cast<size_t>(library.expected.tracks) : 0;
  if (outcome.tracksMoved == wanted) return true;
  Fail("the import of " + library.path + " moved " + std::to_string(outcome.tracksMoved) + " tracks, not " +
       std::to_string(wanted));
  return false;
}

bool ImportChecked(const Library& library) { return CheckOutcome(ImportLibrary(library), library); }

bool CheckPlaylistFiles(int64_t files, const Library& library) {
  if (files == library.expected.playlists) return true;
  Fail("the folder of " + library.path + " holds " + std::to_string(files) + " playlist files, not " +
       std::to_string(library.expected.playlists));
  return false;
}

bool CheckPlaylistLines(const fs::path& folder, const Library& library) {
  int64_t lines = 0, emptyLines = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!IsPlaylistFile(entry)) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Only lines ended by CR LF count. "a\r\n\r\nb\r\n" has ends at 1, 3 and 6 with starts at 0, 3
    // and 5: three lines, the second empty because its end equals its start.
    for (size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
      ++lines;
      emptyLines += end == start;
    }
  }
  const Expected& expected = library.expected;
  if (lines == expected.entries && emptyLines == expected.emptyLines) return true;
  Fail("the playlists of " + library.path + " hold " + std::to_string(lines) + " lines, " + std::to_string(emptyLines) +
       " of them empty, not " + std::to_string(expected.entries) + " and " + std::to_string(expected.emptyLines));
  return false;
}

}  // namespace import_bench

// Every import is held to its generator's counts; a failed check fails the
// run, but the run goes on to report what it can.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "import.h"
#include "import_bench/library.h"

namespace import_bench {

// Tells what failed, and makes the run fail at its end.
void Fail(const std::string& what);
bool AnyFailure();

// Whether one import did what the library asks: no warning, every playlist
// written, every entry.
bool CheckOutcome(const marovel::ImportOutcome& outcome, const Library& library);
// A moved library's tracks all written at their new place, and no other
// library's.
bool CheckMoved(const marovel::ImportOutcome& outcome, const Library& library);
// An import, checked.
bool ImportChecked(const Library& library);
// One .m3u file per playlist.
bool CheckPlaylistFiles(int64_t files, const Library& library);
// Each entry is one line of one file, empty only for a track without a
// location.
bool CheckPlaylistLines(const std::filesystem::path& folder, const Library& library);

}  // namespace import_bench

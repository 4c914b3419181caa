// One import: find the library, stream it through a walk, and say what
// happened. Nothing here shows anything; the edge does.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/find_library.h"
#include "m3u/playlist_writer.h"
#include "m3u/track_line.h"
#include "messages.h"
#include "platform/platform.h"
#include "text/cp932.h"
#include "xml/xml_parser.h"

#ifndef MAROVEL_PREFILTER
#define MAROVEL_PREFILTER 1
#endif

namespace marovel {

// An import into a folder waits this long for one already at work there.
inline constexpr std::chrono::milliseconds kLockWait{30000};

// What an import asks of the system, in one form: what the system said once
// before the import, as a value, and each part it is asked at work, as an
// interface of platform/ whose system's own is platform::System...().
// RunImport hands it the system's own; tests hand it theirs.
struct ImportParts {
  // The user's music folder; absent when the system could not say where.
  std::optional<std::string> musicFolder;
  // iTunes' preference files, which may record another library.
  platform::PreferenceFiles preferences;
  platform::FileQueries& files;    // platform::SystemFileQueries()
  platform::OutputFiles& outputs;  // platform::SystemOutputFiles()
  const text::Cp932Table& cp932;   // platform::SystemCp932Table()
  // Tracks' short names, for this import alone (platform::SystemShortPaths());
  // none when null.
  std::unique_ptr<platform::ShortPaths> shortPaths;
  // How long to wait for another import into the same folder to end.
  std::chrono::milliseconds lockWait = kLockWait;
  // Whether the track keys the walk never reads are dropped before the
  // parser (xml/pair_prefilter.h); the build's choice unless told.
  bool prefilter = MAROVEL_PREFILTER != 0;
  // Whether it drops too the pairs whose value holds references ("&#38;"),
  // which the plain one keeps for expat (xml::PrefilterPlan).
  bool prefilterReferences = true;
  // Whether it takes plain playlist items out and hands them to the walk
  // (xml/item_run_filter.h), which expat would otherwise tokenize.
  bool prefilterItems = true;
};

struct ImportOutcome {
  std::vector<Message> messages;  // in the order they are to be shown
  std::string libraryFolder;      // the folder of the library file read, where the playlists went; empty without one
  m3u::PlaylistCounts playlists;
  // Tracks written at the new place of a media folder moved with its library
  // (library/moved_media.h); no message says so, the guide does.
  size_t tracksMoved = 0;
  // Why files could not be written (the first of them), behind message 5.
  std::vector<m3u::PlaylistFailure> failures;
};

// Imports the library that the preferences record or, without one, the one
// in the music folder (library::FindLibrary).
ImportOutcome Import(const ImportParts& parts);

// The parser's input source over an open platform::InputFile.
xml::InputStatus ReadLibraryInput(char* buffer, size_t wanted, size_t* delivered, void* data);

}  // namespace marovel

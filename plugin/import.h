// One import: find the library, stream it through a walk, and say what
// happened. Nothing here shows anything; the edge does.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "library/find_library.h"
#include "m3u/playlist_writer.h"
#include "m3u/track_line.h"
#include "messages.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "xml/xml_parser.h"

#ifndef MAROVEL_PREFILTER
#define MAROVEL_PREFILTER 1
#endif

namespace marovel {

// An import into a folder waits this long for one already at work there.
inline constexpr std::chrono::milliseconds kLockWait{30000};

// How an import goes about its work, beside the system it is handed: each
// choice set by name, the others as they are.
struct ImportOptions {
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

// Imports the library that the system's preferences record or, without one,
// the one in its music folder (library::FindLibrary). All it asks of the
// system, it asks of `system`: RunImport hands it the system's own
// (platform::ThisSystem), tests theirs.
ImportOutcome Import(const platform::System& system, const ImportOptions& options = {});

// The parser's input source over an open platform::ReadableFile.
xml::InputStatus ReadLibraryInput(char* buffer, size_t wanted, size_t* delivered, void* data);

}  // namespace marovel

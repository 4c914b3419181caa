// One import: find the library, stream it through a walk, and say what
// happened. Nothing here shows anything; the edge does.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "messages.h"
#include "platform/platform.h"
#include "walker/location.h"
#include "walker/playlist_writer.h"
#include "xml/xml_parser.h"

struct ImportOutcome {
  std::vector<Message> messages;  // in the order they are to be shown
  std::string libraryFolder;      // the folder of the library file read, where the playlists went; empty without one
  walker::PlaylistCounts playlists;
};

// The system's short paths for one import, which learns its drives afresh.
walker::ShortPathSource SystemShortPaths();

// Imports the library that `preferences` record or, without one, the one in
// `musicFolder`, which is absent when the system could not say where the
// user's music is (library::FindLibrary). Tracks' short names come from
// `shortPathOf`.
ImportOutcome Import(const std::optional<std::string>& musicFolder,
                     platform::OutputFiles& outputs = platform::SystemOutputFiles(),
                     const platform::PreferenceFiles& preferences = {},
                     const walker::ShortPathSource& shortPathOf = SystemShortPaths());

// The parser's input source over an open platform::InputFile.
xml::InputStatus ReadLibraryInput(char* buffer, size_t wanted, size_t* delivered, void* data);

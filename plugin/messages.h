// The warnings the plugin can show.
#pragma once

#include <string_view>
#include <vector>

// The plugin's own names, beside the host's and the system's headers.
namespace marovel {

enum class Message {
  FolderNotFound = 1,
  ParserNotCreated = 2,
  LibraryNotOpened = 3,  // the library file is there but cannot be opened
  ParseFailed = 4,
  PlaylistNotWritten = 5,
  LibraryNotFound = 6,  // no library file in any place the import looks
  // No library file, and the Apple Music app took the library over.
  AppleMusicLibraryNotShared = 7,
  // The library read is older than the Apple Music app's: iTunes wrote it last
  // before the app took the library over.
  OlderThanAppleMusicLibrary = 8,
  // Memory ran out: the import stopped, every earlier file kept.
  OutOfMemory = 9,
};

// The warning's Japanese text, in UTF-8.
std::string_view MessageText(Message message);

struct MessageRow {
  Message message;
  std::string_view text;
};

// Every warning with its text, in number order: what the user guide lists.
std::vector<MessageRow> AllMessages();

}  // namespace marovel

// The warnings the plugin can show, as code page 932 bytes.
#pragma once

#include <string_view>

enum class Message {
  FolderNotFound = 1,
  ParserNotCreated = 2,
  LibraryNotOpened = 3,
  ParseFailed = 4,
  PlaylistNotWritten = 5,
};

std::string_view MessageText(Message message);

// A modal warning owned by the host's window.
void ShowMessage(Message message);

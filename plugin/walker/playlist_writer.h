// Writes each playlist as an M3U file beside the library: code page 932
// lines, each ended by CR LF, no header.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace walker {

// The folder that holds the library file and receives the playlists.
extern platform::NativePath LibraryFolder;

// Dispatch actions.
void OpenPlaylist(std::string_view utf8Name);
void WritePlaylistEntry(std::string_view trackIdText);
void ClosePlaylist();

// Closes a playlist left open (a parse that stopped part-way) and tells
// whether every playlist since the last call was written whole.
bool FinishPlaylists();

}  // namespace walker

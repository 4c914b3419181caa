// The library of Apple's Apple Music app, which on Windows takes over music
// from iTunes and moves the user's library into itself. It keeps that library
// in a form of its own, writes no XML and shares nothing: all an import learns
// of it is whether it is there and when it was last written. Nothing in it is
// ever opened.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/system.h"

namespace library {

// Whether the system's music folder holds the app's library, the folder
// "Apple Music/Apple Music Library.musiclibrary"; false without a music folder.
bool HasAppleMusicLibrary(const platform::System& system);

// Whether a library XML last written at `xmlLastWrite` was written before the
// app's library in the system's music folder last was: before its Library.musicdb or,
// where that file is absent, before the folder itself. So iTunes wrote it
// before the app took the library over, and its playlists are as they were
// then. False without such a library.
bool OlderThanAppleMusicLibrary(platform::FileTime xmlLastWrite, const platform::System& system);

}  // namespace library

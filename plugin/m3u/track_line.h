// What a track's Location becomes in a playlist line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/system.h"
#include "text/cp932.h"

namespace m3u {

// The system's files, as a track's line may ask after them: their short
// names, and the composed form of names the system gives.
struct TrackFiles {
  platform::ShortPaths& shortPaths;
  const platform::PathRules& paths;
};

// The playlist line of a track whose path is `path`, without its CR LF: in
// code page 932. The path is as library/ reads it from the track's location
// (TrackPathNow in library/moved_media.h): a local path, already normalised
// and percent-decoded, or, where `isUrl`, a URL of another scheme kept as it
// stands. `replaced` counts the characters code page 932 lacks, each written
// as a space.
//
// Such a character makes a dead line for a host that opens it through the
// ANSI file functions, so a path on a drive ("X:\...", never "\\server")
// that holds one is asked of `files`' short paths, once: for every component, or for
// its folders only where code page 932 holds the file's own name. Only the
// components code page 932 lacks are taken from the answer, which are their
// entries' short names however the path spells them; of the others it says
// only that they are there. Where the answer lines up
// with the path component for component, each component code page 932
// cannot hold becomes its short name and every other one stays as it is:
//   C:\Music\Björk\Post\01 Army of Me.mp3 → C:\Music\BJRK~1\Post\01 Army of Me.mp3
// Where the system finds no file of that name, and composing (NFC) the
// components code page 932 cannot hold changes them, the composed path is
// asked for instead, once: a Mac writes names decomposed ("テ" and U+3099 for
// "デ"), and a copy of its files may hold them composed. When that is
// there, its line is written, as it stands where code page 932 holds all of
// it and with short names otherwise:
//   C:\Music\テ<U+3099>ス\01.mp3, the file there "デス" → C:\Music\デス\01.mp3
// Without an answer, or where a short name holds such a character too, the
// line keeps its spaces. A path from the root ("/...", a moved track's on
// POSIX, where no name has a short form) is asked for only so composed, and
// only where code page 932 holds all of the composed path, whose line is
// then written as it stands when the answer says that file is there.
std::string TrackLine(std::string_view path, bool isUrl, const text::Cp932Table& cp932, size_t* replaced,
                      const TrackFiles* files = nullptr);

}  // namespace m3u

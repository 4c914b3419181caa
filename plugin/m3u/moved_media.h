// A library moved from another computer, another drive or another user's
// folder: the media folder it records ("Music Folder") is no longer there,
// and the folder that holds its music now stands beside the library file.
// iTunes then looks there, and so does the import: each track under the
// media folder is written at its new place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "library/find_library.h"
#include "platform/platform.h"

namespace m3u {

// A folder that a file URL names, as a track's location is compared with it:
// as Windows compares paths. The scheme and the host ignore letter case, a
// "localhost" host is the same as none, and the path is compared after
// percent-decoding, its names as Windows compares them (text::SameAsNames).
class FolderUrl {
 public:
  // None for what is no file URL, or names no folder below the root.
  static std::optional<FolderUrl> Of(std::string_view url);

  // The rest of `location` after this folder and the "/" that ends it, its
  // percent-escapes kept; none when `location` is not under this folder.
  //   folder   file://localhost/C:/Users/taro/Music/iTunes/iTunes%20Media/
  //   location FILE:///c:/users/TARO/Music/iTunes/iTunes Media/Music/a%20b.mp3
  //   rest     Music/a%20b.mp3
  std::optional<std::string_view> RestOf(std::string_view location) const;

  // The folder's own name, decoded: "iTunes Media" above.
  std::string_view LastName() const;

 private:
  FolderUrl(std::string host, std::string path) : host_(std::move(host)), path_(std::move(path)) {}

  std::string host_;  // in ASCII lower case; empty for "localhost"
  std::string path_;  // decoded, from the "/" after the host, without a "/" at its end
};

// Where the media folder that the library records as `musicFolderUrl` is
// now, when it is no longer where it was: the first folder of these in
// `libraryFolder`, as iTunes looks for it:
//   "iTunes Media"  (iTunes 9 and later),
//   "iTunes Music"  (earlier versions),
//   one named as the media folder itself.
// None while a folder is at the old place, when none of these is there, and
// for a media folder on a network share (\\server\...), which does not move
// with its library. The old place is the URL as a path of `style`, by the
// rules of a track's location; on Windows one without a drive (a Mac's) is
// never there, on POSIX one not from the root. Asks at most four questions
// of `files`.
std::optional<std::string> MediaFolderNow(std::string_view musicFolderUrl, std::string_view libraryFolder,
                                          platform::PathStyle style, library::FileQueries& files);

// One import's moved tracks. The media folder is read from the library before
// its tracks, decided on when they begin, and confirmed on the first track
// under it: tracks are written at the new place only when that first one's
// file is there, since an "iTunes Media" folder often stands beside a library
// whose music is on a drive that is unplugged today.
class MovedMedia {
 public:
  // `libraryFolder` holds the library file; `files` is asked after the media
  // folder and the first track under it, a few questions in all.
  MovedMedia(std::string libraryFolder, platform::PathStyle style, library::FileQueries& files)
      : libraryFolder_(std::move(libraryFolder)), style_(style), files_(files) {}
  MovedMedia(const MovedMedia&) = delete;
  MovedMedia& operator=(const MovedMedia&) = delete;

  // The library's "Music Folder", a file URL; only before Decide.
  void TakeMusicFolder(std::string_view url);
  // When the tracks begin: whether the media folder has moved, and where.
  void Decide();

  // Whether a track may still be written at the new place.
  bool Active() const { return state_ == State::Unconfirmed || state_ == State::Confirmed; }
  // The local path at the new place of a track whose Location is `url`, in
  // `style`: the new folder, a separator and the rest of the URL after the
  // media folder, percent-decoded, each "/" of it a "\" on Windows. None for
  // a track outside the media folder, or when the media folder has not moved.
  std::optional<std::string> PathOf(std::string_view url);

  // The tracks given a path at the new place.
  size_t Count() const { return count_; }

 private:
  enum class State : uint8_t { Undecided, Off, Unconfirmed, Confirmed };

  const std::string libraryFolder_;
  const platform::PathStyle style_;
  library::FileQueries& files_;
  std::optional<std::string> musicFolderUrl_;
  std::optional<FolderUrl> from_;
  std::string to_;
  State state_ = State::Undecided;
  size_t count_ = 0;
};

}  // namespace m3u

// A library moved from another computer, another drive or another user's
// folder: the media folder it records ("Music Folder") is no longer there,
// and the folder that holds its music now stands beside the library file.
// iTunes then looks there, and so does the import: each track under the
// media folder is written at its new place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "library/location.h"
#include "platform/file_queries.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace library {

// A folder that a file URL names, as a track's location is compared with it:
// as the system that wrote them compares paths. The scheme and the host
// ignore letter case, a "localhost" host is the same as none, and the path
// is compared after percent-decoding, component for component, its names
// ignoring letter case as Windows does (PathRules::SameNames, for all of
// Unicode); in a Mac's folder (one without a drive) composed and decomposed
// names are the same name, as they are on a Mac.
class FolderUrl {
 public:
  // None for what is no file URL, or names no folder below the root. Names
  // are compared and composed by `paths`, which must outlive the folder.
  static std::optional<FolderUrl> Of(std::string_view url, const platform::PathRules& paths);

  // The rest of `location` after this folder and the "/" that ends it, its
  // percent-escapes kept; none when `location` is not under this folder.
  //   folder   file://localhost/C:/Users/taro/Music/iTunes/iTunes%20Media/
  //   location FILE:///c:/users/TARO/Music/iTunes/iTunes Media/Music/a%20b.mp3
  //   rest     Music/a%20b.mp3
  std::optional<std::string_view> RestOf(std::string_view location) const;

  // The folder's own name, decoded: "iTunes Media" above.
  std::string_view LastName() const;

 private:
  FolderUrl(std::string host, std::string path, bool composedAsOne, const platform::PathRules& paths);

  const platform::PathRules* paths_;  // how names compare and compose
  std::string host_;    // in ASCII lower case; empty for "localhost"
  std::string path_;    // decoded, from the "/" after the host, without a "/" at its end
  std::string compared_;  // path_ as it is compared: composed, for a Mac's
  size_t separators_;   // the "/"s of path_
  bool composedAsOne_;  // a Mac's folder
};

// Where the media folder that the library records as `musicFolderUrl` may be
// now, when it is no longer where it was: those of these folders that are in
// `libraryFolder`, in the order iTunes looks for them:
//   "iTunes Media"  (iTunes 9 and later),
//   "iTunes Music"  (earlier versions),
//   one named as the media folder itself.
// None while a folder is at the old place, and for a media folder on a
// network share (\\server\...), which does not move with its library. The
// old place is the URL as a path of the style of `paths`, by the rules of a track's
// location; on Windows one without a drive (a Mac's) is never there, on
// POSIX one not from the root. Asks at most four questions of `files`.
std::vector<std::string> MediaFoldersNow(std::string_view musicFolderUrl, std::string_view libraryFolder,
                                         const platform::PathRules& paths, platform::FileQueries& files);

// One import's moved tracks. The media folder is read from the library before
// its tracks (or from the end of the file, where some versions of iTunes
// write it), and decided on when they begin: each folder that may hold it now
// is confirmed by tracks under it found there, since an "iTunes Media"
// folder often stands beside a library whose music is elsewhere (on a drive
// unplugged today, or in the folder "iTunes Music" beside it). A copy may
// lack whole folders, its first ones among them (music copied without its
// podcasts), so the tracks asked after lie in distinct folders: the first
// kFirstAsked of them as they come, then, when none of those is there at any
// folder, kSpreadAsked more spread over all the tracks once they have ended.
// Each folder is tried in order on those tracks, and the first where one of
// them is there is confirmed; none confirmed, no track is moved. Tracks are
// held, unwritten, until the decision: the lines of a playlist come only
// after the tracks, or are held until they end, so none is written before.
// At most (kFirstAsked + kSpreadAsked) tracks are asked after at each of the
// three folders, each once more under its composed form where that differs.
class MovedMedia {
 public:
  // Tracks asked after as they come, each in a folder not asked after yet.
  static constexpr size_t kFirstAsked = 16;
  // Tracks asked after once the tracks have ended, spread over those held.
  static constexpr size_t kSpreadAsked = 16;

  // `libraryFolder` holds the library file; `files` is asked after the media
  // folder and some tracks under it, a bounded number of questions in all.
  // Paths are written and names compared by `paths`.
  MovedMedia(std::string libraryFolder, const platform::PathRules& paths, platform::FileQueries& files)
      : libraryFolder_(std::move(libraryFolder)), paths_(paths), style_(paths.Style()), files_(files) {}
  MovedMedia(const MovedMedia&) = delete;
  MovedMedia& operator=(const MovedMedia&) = delete;

  // The library's "Music Folder" read from the end of its file: it counts
  // unless the parse meets one before the tracks.
  void TakeTailMusicFolder(std::string_view url);
  // How the end of the file is read for it, by Decide, only when the parse
  // met none before the tracks: most libraries spare the question.
  using EndReader = std::function<std::optional<std::string>()>;
  void ReadTheEndWith(EndReader reader) { endReader_ = std::move(reader); }
  // The library's "Music Folder", a file URL, as the parse meets it: before
  // Decide it decides; after, it is only compared with the tail's, and one
  // that differs turns the moving off for whatever is still to come.
  void TakeMusicFolder(std::string_view url);
  // When the tracks begin: whether the media folder has moved, and where it
  // may be now.
  void Decide();

  // A track whose file is to be looked for first. While no folder is
  // confirmed yet, a track under the media folder is held: true, and the
  // caller writes it once TakeReleased gives it back. False for any other
  // track, which the caller writes at once.
  bool Hold(int32_t trackId, std::string_view url);
  // A track written at once takes the place of an earlier one of its ID
  // still held.
  void Forget(int32_t trackId);
  // The tracks have ended: the folders are tried on tracks from all of them.
  void EndTracks();

  struct HeldTrack {
    int32_t trackId;
    std::string url;
  };
  // The tracks held and decided on since the last call, in their order: for
  // the caller to write, PathOf now answering for them.
  std::vector<HeldTrack> TakeReleased();

  // Whether a track may be written at the new place.
  bool Active() const { return state_ == State::Confirmed; }
  // The local path at the new place of a track whose Location is `url`, in
  // `style`: the new folder, a separator and the rest of the URL after the
  // media folder, percent-decoded, each "/" of it a "\" on Windows. None for
  // a track outside the media folder, or when the media folder has not moved.
  std::optional<std::string> PathOf(std::string_view url);

  // The tracks given a path at the new place.
  size_t Count() const { return count_; }

 private:
  enum class State : uint8_t { Undecided, Off, Unconfirmed, Confirmed };

  struct Held {
    int32_t trackId;
    std::string url;
    bool forgotten;  // a later location of its ID was written at once
  };

  // The rest of `url` after the media folder as a relative path of style_,
  // decoded; none for a track outside it.
  std::optional<std::string> RestOf(std::string_view url) const;
  // Whether the track of `rest` is in the candidate folder `at`.
  bool IsThere(size_t at, const std::string& rest);
  bool IsThere(size_t at, const Held& track) { return IsThere(at, *RestOf(track.url)); }
  // Whether the folder of the held track `index` was asked after already.
  bool FolderAsked(size_t index) const;
  // Asks the first candidate after the held track just come, when it is
  // one of the first of distinct folders; once they are all asked after,
  // the other candidates after them.
  void AskAsItComes();
  // Asks the first candidate after up to kSpreadAsked held tracks not asked
  // after yet, one from each of as many stretches of the held tracks, in a
  // folder not asked after where one is near its start; confirms it at the
  // first there.
  void AskSpreadOverTheHeld();
  // Confirms the first candidate from `first` on where one of the tracks
  // asked after is there.
  void TryCandidatesOnTheAsked(size_t first);
  void Confirm(size_t at);
  void TurnOff();

  const std::string libraryFolder_;
  const platform::PathRules& paths_;
  const platform::PathStyle style_;
  platform::FileQueries& files_;
  std::optional<std::string> musicFolderUrl_;  // the parse's, before the tracks
  std::optional<std::string> tailUrl_;         // the one at the end of the file
  EndReader endReader_;
  std::optional<FolderUrl> from_;
  std::vector<std::string> candidates_;
  std::string to_;
  std::vector<Held> held_;
  std::unordered_set<int32_t> heldIds_;  // so that Forget costs no search of held_
  std::vector<size_t> asked_;            // of held_, in the order asked after
  bool othersAsked_ = false;             // the other candidates on the first asked
  bool released_ = false;                // held_ is decided on, to be taken
  State state_ = State::Undecided;
  size_t count_ = 0;
};

// A track's path as its line takes it, read from its location once: at the
// media folder's new place where `moved` gives one (MovedMedia::PathOf),
// otherwise as the location names it (TrackPathOf).
inline TrackPath TrackPathNow(std::string_view location, MovedMedia* moved) {
  if (moved && moved->Active()) {
    if (std::optional<std::string> path = moved->PathOf(location)) return {std::move(*path), false};
  }
  return TrackPathOf(location);
}

}  // namespace library

// Writes each playlist as an M3U file beside the library: code page 932
// lines, each ended by CR LF, no header. A playlist whose bytes are those of
// its file already there leaves the file untouched; any other is written
// whole under a temporary name during the walk, and all of them take their
// file names only after it (MoveStaged), once the record names them: so an
// import that fails part-way never leaves a file half written, nor one the
// record does not name.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "m3u/playlist_file_name.h"
#include "m3u/playlist_output.h"
#include "m3u/record.h"
#include "platform/platform.h"
#include "text/cp932.h"

namespace m3u {

struct PlaylistCounts {
  size_t written = 0;             // files created or replaced, written whole and given their names
  size_t unchanged = 0;           // files that already held the playlist's bytes: not written
  size_t failed = 0;              // files that could not be created, read, written, closed or named
  size_t kept = 0;                // cut short by a failed parse: an earlier file of the name was kept instead
  size_t removed = 0;             // files of playlists gone since the earlier import, removed
  size_t staleKept = 0;           // files of playlists gone since, kept: someone changed them, or their removal was refused
  size_t entries = 0;             // lines of the playlists
  size_t charactersReplaced = 0;  // in names: characters code page 932 lacks
};

// A playlist file that could not be written, and why.
struct PlaylistFailure {
  using Step = PlaylistOutput::Step;
  std::string fileName;
  Step step;
  platform::SystemError error;
};

class PlaylistWriter {
 public:
  // The failures kept, the first ones: enough to say why, bounded for a
  // library of a million playlists.
  static constexpr size_t kMostFailuresKept = 16;

  // Playlists go into `folder`; `earlier` is the record an earlier import
  // left there, when it could be read.
  PlaylistWriter(platform::OutputFolder& folder, const text::Cp932Table& cp932,
                 const std::optional<PlaylistRecord>& earlier);
  PlaylistWriter(const PlaylistWriter&) = delete;
  PlaylistWriter& operator=(const PlaylistWriter&) = delete;

  // Starts the file of a playlist named `utf8Name`, whose persistent ID is
  // `persistentId` (empty for none), ending one still open.
  void Open(std::string_view utf8Name, std::string_view persistentId);
  // One entry: its line and the CR LF that ends it, in one piece; nothing
  // when no playlist file is open.
  void WriteEntry(std::string_view lineAndEnd);
  // Ends a playlist read whole: its file replaces an earlier one of its name.
  void Close() { End(platform::OutputFile::Existing::Replace); }
  // Ends the walk. A playlist still open when the parse failed (`parsed`
  // false) was cut short: its file is written only where no file of its
  // name is, so that the earlier whole one is not lost.
  void Finish(bool parsed) {
    End(parsed ? platform::OutputFile::Existing::Replace : platform::OutputFile::Existing::Keep);
  }

  // Whether playlists are written and waiting to be moved to their names.
  bool HasStaged() const { return !staged_.empty(); }
  // Their entries as a record written ahead of the moves keeps them: the
  // bytes each is to hold as pending, over what the earlier record knew.
  std::vector<const RecordEntry*> StagedEntries() const;
  // Moves each to its name. A playlist's earlier file is replaced only once
  // the playlist whose new bytes are that file's earlier ones (a playlist
  // without an ID moved one place along) has its file: so where one move
  // fails, no playlist's bytes are left in no file.
  void MoveStaged();
  // Moves none of them (the record could not be written ahead): each is
  // counted as failed, and its temporary file removed.
  void DiscardStaged();

  const PlaylistCounts& Counts() const { return counts_; }
  const std::vector<PlaylistFailure>& Failures() const { return failures_; }
  // This import's files: every one a playlist maps to, written, unchanged,
  // kept or failed, with what the record knows of each; none of a name
  // longer than file systems take, which can have no file.
  PlaylistRecord TakeRecord();
  // Whether any of this import's playlists maps to `fileName`, as Windows
  // compares names.
  bool AnyMapsTo(std::string_view fileName) const { return fileNames_.Gave(fileName); }
  // Whether this import's playlist of `identity` got no file of its own:
  // failed, or kept an earlier file of its name.
  bool LacksFile(const std::string& identity) const { return lackingFile_.count(identity) > 0; }
  // Whether the earlier file of `identity`, which no playlist of this import
  // maps to, may be removed after a whole parse without leaving a playlist
  // that had a file without one: no playlist has that persistent ID now, or
  // its own file was had. A file of no persistent ID may be the earlier file
  // of any playlist without one, renamed since: it may go only when each of
  // those got its file.
  bool MayRemoveFileOf(const std::string& identity) const;

 private:
  // A playlist written whole, waiting for its move: its entry in record_,
  // which holds its new bytes as pending until then.
  struct Staged {
    std::unique_ptr<platform::OutputFile> file;
    size_t entryAt;
    platform::OutputFile::Existing existing;
    bool recordable;  // a name the record can hold: else not written ahead, nor kept
  };

  void End(platform::OutputFile::Existing existing);
  void WritePending();
  void Note(PlaylistOutput::Result result);
  void Stage(platform::OutputFile::Existing existing);
  // Counts a move's result and confirms or drops its entry's pending bytes.
  void NoteMove(Staged& staged, PlaylistOutput::Result result, const PlaylistFailure* failure);
  // The persistent ID the record keeps for a playlist, or its place; and,
  // where the earlier record is of its first format, that place as it named it.
  std::string IdentityOf(std::string_view persistentId, const std::string& fileName, std::string& legacy);
  // Whether the earlier record names `fileName`, as Windows compares names.
  bool EarlierRecordNames(const std::string& fileName) const;
  // The fingerprint the earlier record holds for `fileName`, if any.
  std::optional<Fingerprint> EarlierFingerprintOf(const std::string& fileName) const;
  // A name for a playlist whose own is a file the record does not name and
  // whose bytes it does not hold: the next free numbered one that is not
  // such a file either.
  std::string NameBesideUsersFile();

  platform::OutputFolder& folder_;
  const text::Cp932Table& cp932_;
  // By NameUpperCase file name; none without an earlier record.
  std::unordered_map<std::string, std::optional<Fingerprint>> earlierFingerprints_;
  bool earlierRecord_ = false;           // an earlier record was read: a file it does not name is not the plugin's
  bool earlierHasLegacyPlaces_ = false;  // it holds places in their first form
  PlaylistFileNames fileNames_;
  ReadBuffer readBuffer_;                   // lent to each playlist's output in turn
  std::unique_ptr<PlaylistOutput> output_;  // of the playlist open, if any
  std::string wantedName_;                  // the file name its own name gives
  std::string fileName_;                    // its file name
  std::string identity_;                    // and its identity (RecordEntry)
  bool usersFile_ = false;                  // fileName_ is a file of the user's, not to be replaced
  std::string pendingBytes_;
  PlaylistCounts counts_;
  std::vector<PlaylistFailure> failures_;
  PlaylistRecord record_;
  std::unordered_set<std::string> usedPersistentIds_;
  std::unordered_map<std::string, size_t> placesByName_;  // playlists without an ID so far, by NameUpperCase file name
  std::unordered_set<std::string> lackingFile_;  // identities, as LacksFile; a few, whatever the library
  bool onePlaylistWithoutIdLacksFile_ = false;
  std::vector<Staged> staged_;
  // The new bytes of playlists whose files failed: an earlier file holding
  // them is not replaced, as no other file holds them now.
  std::unordered_set<uint64_t> failedBytes_;
};

}  // namespace m3u

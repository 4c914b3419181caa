// Importing again into a folder that may hold an earlier import's files: the
// record that import left is read first, and its files pending from an
// import stopped part-way resolved; the playlists are written through the
// writer this object owns; then the record goes ahead of the moves, so that
// no file takes its name before the record names it; last, the files of
// playlists gone since are removed and the new record written.
#pragma once

#include <optional>
#include <vector>

#include "m3u/playlist_writer.h"
#include "m3u/record.h"
#include "platform/platform.h"
#include "text/cp932.h"

namespace m3u {

class Reimport {
 public:
  // Reads the record in `folder` and, when it reads, resolves its pending
  // entries and makes the writer the playlists go into.
  Reimport(platform::OutputFolder& folder, const text::Cp932Table& cp932);
  Reimport(const Reimport&) = delete;
  Reimport& operator=(const Reimport&) = delete;

  // Whether the record was there and the system could not open or read it.
  // Such a record may name files that a new record would forget, and names
  // a playlist must not take: nothing is written or removed then.
  bool RecordNotReadable() const { return earlier_.state == RecordRead::State::NotReadable; }
  // Why, for the import's failures.
  PlaylistFailure RecordReadFailure() const;

  // What the walk writes the playlists into; only where the record was
  // readable.
  PlaylistWriter& Playlists() { return *playlists_; }

  // After the walk: the record written ahead of the moves, then the moves;
  // where it could not be written, none of them (its failure appended to
  // `failures`). False when the record could not be written ahead.
  bool WriteAheadAndMove(std::vector<PlaylistFailure>& failures);
  // Once the moves are done (WriteAheadAndMove true): after a whole library
  // (`wholeLibrary`: parsed whole, its playlists met), the files of
  // playlists gone since are removed (counted in `counts`); then the record
  // of this import's files and the earlier ones that stay is written (a
  // failure appended to `failures`).
  void RemoveStaleFilesAndWriteRecord(bool wholeLibrary, PlaylistCounts& counts,
                                      std::vector<PlaylistFailure>& failures);

 private:
  platform::OutputFolder& folder_;
  RecordRead earlier_;
  std::optional<PlaylistWriter> playlists_;
};

}  // namespace m3u

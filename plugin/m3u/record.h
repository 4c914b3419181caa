// The record of the playlist files the plugin wrote in a library folder: for
// each, the playlist's persistent ID, the file name and a fingerprint of the
// bytes written. It is kept beside them as UTF-8 text, replaced whole like a
// playlist, so that the next import keeps each playlist's name and removes
// the files of playlists gone since, and only those. A record that is
// missing or damaged in any way means that nothing is known; one the system
// fails to open or read says nothing, and no import goes on without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "m3u/fingerprint.h"
#include "m3u/playlist_file_name.h"
#include "platform/platform.h"

namespace m3u {

// No playlist file has these names: those end in ".m3u". Nor does a
// temporary file, whose name is ".marovel-" and 16 hex digits.
inline constexpr std::string_view kRecordFileName = ".marovel-playlists.txt";
inline constexpr std::string_view kLockFileName = ".marovel-import.lock";

// A record larger than this is taken for a damaged one: a million playlists
// need about 60 MiB.
inline constexpr size_t kMaxRecordBytes = size_t{256} << 20;

struct RecordEntry {
  // Whose file it is: the playlist's persistent ID or, for one without, its
  // place (PlaceIdentity); empty when that is not known.
  std::string identity;
  std::string fileName;                    // a name PlaylistFileName can give
  std::optional<Fingerprint> fingerprint;  // none: what the file holds is not known, so it is never removed
  // What an import was about to move under the name when it wrote this
  // record ahead of its moves, not yet confirmed: the file is the plugin's
  // while it holds either these bytes or those of `fingerprint`. Only a
  // record written ahead has one (ResolvePending reads it away).
  std::optional<Fingerprint> pending = std::nullopt;

  friend bool operator==(const RecordEntry& a, const RecordEntry& b) {
    return a.identity == b.identity && a.fileName == b.fileName && a.fingerprint == b.fingerprint &&
           a.pending == b.pending;
  }
};

// One entry for each file name, in the order of the names' bytes.
using PlaylistRecord = std::vector<RecordEntry>;

// A persistent ID as the record keeps one: 1 to 64 ASCII letters and digits
// (iTunes writes 16 hex digits). The walk takes no other.
bool IsRecordablePersistentId(std::string_view persistentId);

// The identity of a playlist without a persistent ID: the file name its own
// name gives (`fileName`, before any " (n)") and its place among the
// playlists without one whose names give that file name, in the library's
// order, from 1. An unchanged library so gives each the same identity, and
// the same file, in every import. It is "-", the place, ":" and the name as
// Windows compares names: never a persistent ID, and never another name's
// (no file name holds ":"), so no two playlists of one library share one.
std::string PlaceIdentity(std::string_view fileName, size_t place);
// The form records of the first format gave a place: "-", a 64-bit hash of
// the name, "." and the place. Two names can be made to share the hash, so
// it is only looked up, to keep the names such a record held.
std::string LegacyPlaceIdentity(std::string_view fileName, size_t place);

// A recordable persistent ID, a PlaceIdentity or a LegacyPlaceIdentity.
bool IsRecordableIdentity(std::string_view identity);

// The longest persistent ID the record keeps, and the longest identity: a
// place and a name as long as file systems take (kMostFileNameUnits).
inline constexpr size_t kMostIdentityBytes = 64;
inline constexpr size_t kMostPlaceIdentityBytes = 1 + 20 + 1 + kMostFileNameBytes;
// The longest line an entry makes: its identity, size, hash, a file name as
// long as file systems take, and a pending size and hash. The reader takes
// no longer one, and the writer writes none.
inline constexpr size_t kMostRecordLineBytes = kMostPlaceIdentityBytes + 1 + 20 + 1 + 16 + 1 + kMostFileNameBytes + 1 +
                                               20 + 1 + 16;

// The record's text: a header, one line per entry in the order of the file
// names' bytes, and a closing line that counts the entries and holds the
// fingerprint of all before it. It is handed to `take` in pieces, so that a
// record of a million entries is never held as text as well.
void WriteRecordText(const PlaylistRecord& record, const std::function<void(std::string_view piece)>& take);
// The same of entries held elsewhere, none of them copied: a record written
// ahead of an import's moves is the earlier one and the import's own.
void WriteRecordText(std::vector<const RecordEntry*> entries, const std::function<void(std::string_view piece)>& take);
// The same, whole.
std::string RecordText(const PlaylistRecord& record);

// The record `text` holds, of either format (the first: no place holds its
// name, no pending bytes); none when it is damaged in any way: a header or
// closing line not as written, an entry whose fields do not read back, a file
// name no playlist could have, a name or identity twice.
std::optional<PlaylistRecord> ParseRecord(std::string_view text);

// The fingerprint of what `file` holds, read to its end; none when it cannot
// be read.
std::optional<Fingerprint> FingerprintOfFile(platform::FolderFile& file);

// The record in `folder`, as one of: not there; there and read, whole
// (`record`) or damaged, larger than kMaxRecordBytes included (nothing
// known); or there and not readable, the system failing to open or read it
// (`error` says why), which says nothing of what it holds.
struct RecordRead {
  enum class State : uint8_t { Absent, Read, Damaged, NotReadable };
  State state = State::Absent;
  std::optional<PlaylistRecord> record;  // State::Read only
  platform::SystemError error;           // State::NotReadable only
  bool present() const { return state != State::Absent; }
};
RecordRead ReadRecord(platform::OutputFolder& folder);

// The record of an import that may have stopped between its record written
// ahead and its last move, made whole again: an entry with pending bytes
// whose file holds them is the plugin's with those bytes; one whose file
// still holds its earlier bytes, or is gone, is as before; one whose file
// holds other bytes is someone else's, known no more (when the name was not
// the plugin's before) or known as changed. Opens only the files of pending
// entries.
void ResolvePending(platform::OutputFolder& folder, PlaylistRecord& record);

}  // namespace m3u

#include "m3u/reimport.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "m3u/playlist_output.h"
#include "text/name_case.h"

namespace m3u {

namespace {

// What became of a stale file: gone already, removed, changed by someone
// (the user's now), still the plugin's (not to be read or removed now), or
// still the plugin's but its removal refused (read-only, held open).
enum class StaleFile { Gone, Removed, Changed, Stays, Refused };

StaleFile RemoveIfUnchanged(platform::OutputFolder& folder, const RecordEntry& entry) {
  const std::unique_ptr<platform::FolderFile> file = folder.Open(entry.fileName);
  if (!file) return folder.Holds(entry.fileName) ? StaleFile::Stays : StaleFile::Gone;
  const std::optional<Fingerprint> held = FingerprintOfFile(*file);
  if (!held) return StaleFile::Stays;  // not read to its end: not known to be changed
  if (held != entry.fingerprint) return StaleFile::Changed;
  platform::SystemError error;
  return folder.Remove(entry.fileName, error) ? StaleFile::Removed : StaleFile::Refused;
}

// After a whole parse: each file the earlier record lists that no playlist
// of this import maps to (a playlist deleted or renamed since) is removed,
// but only while it still holds what was written, and only where no
// playlist that had it is left without a file (PlaylistWriter::
// MayRemoveFileOf). One someone changed since is kept, and is no longer the
// plugin's. Returns the files that stay the plugin's: not to be removed
// yet, or not removed (held open, refused), to be tried again next time.
PlaylistRecord RemoveStaleFiles(platform::OutputFolder& folder, const PlaylistRecord& earlier,
                                const PlaylistWriter& playlists, PlaylistCounts& counts) {
  PlaylistRecord stay;
  for (const RecordEntry& entry : earlier) {
    if (playlists.AnyMapsTo(entry.fileName) || !entry.fingerprint) continue;
    const StaleFile result = playlists.MayRemoveFileOf(entry.identity) ? RemoveIfUnchanged(folder, entry)
                                                                       : StaleFile::Stays;
    switch (result) {
      case StaleFile::Gone: break;
      case StaleFile::Removed: ++counts.removed; break;
      case StaleFile::Changed: ++counts.staleKept; break;
      case StaleFile::Stays: stay.push_back(entry); break;
      case StaleFile::Refused:
        ++counts.staleKept;
        stay.push_back(entry);
        break;
    }
  }
  return stay;
}

// The earlier files that no playlist of this import maps to, all kept: after
// a parse that failed or met no playlists, nothing is removed.
PlaylistRecord OthersThanThisImports(const PlaylistRecord& earlier, const PlaylistWriter& playlists) {
  PlaylistRecord others;
  for (const RecordEntry& entry : earlier) {
    if (!playlists.AnyMapsTo(entry.fileName)) others.push_back(entry);
  }
  return others;
}

// This import's files and the earlier ones that stay. An identity names one
// file: an earlier file keeps its identity where that playlist got no file
// of its own in this import, so that the next import still knows whose it
// is, and its new entry goes without; else the earlier one goes without.
PlaylistRecord NewRecord(PlaylistWriter& playlists, PlaylistRecord stay) {
  PlaylistRecord record = playlists.TakeRecord();
  std::unordered_map<std::string, size_t> byIdentity;
  for (size_t at = 0; at < record.size(); ++at) {
    if (!record[at].identity.empty()) byIdentity.emplace(record[at].identity, at);
  }
  for (RecordEntry& entry : stay) {
    const auto same = entry.identity.empty() ? byIdentity.end() : byIdentity.find(entry.identity);
    if (same != byIdentity.end()) {
      if (playlists.LacksFile(entry.identity)) {
        record[same->second].identity.clear();
      } else {
        entry.identity.clear();
      }
    }
    record.push_back(std::move(entry));
  }
  return record;
}

// The record goes to its file as a playlist does: replaced whole, and left
// as it is when it holds the same text. False when it could not be written.
bool WriteRecord(platform::OutputFolder& folder, PlaylistRecord record, std::vector<PlaylistFailure>& failures) {
  ReadBuffer buffer;
  PlaylistOutput output(folder, std::string(kRecordFileName), buffer);
  WriteRecordText(std::move(record), [&output](std::string_view piece) { output.Append(piece); });
  if (output.End(platform::OutputFile::Existing::Replace) != PlaylistOutput::Result::Failed) return true;
  failures.push_back({std::string(kRecordFileName), output.FailedStep(), output.Error()});
  return false;
}

// The record written ahead of the moves: every earlier entry, and each file
// about to be moved with its new bytes pending, so that an import stopped
// at any moment after leaves no file of the plugin's that the next one does
// not know. A new name's entry keeps its playlist's identity unless an
// earlier entry holds it (the playlist's old name, renamed). The earlier
// entries are lent, and given back as they were.
bool WriteRecordAhead(platform::OutputFolder& folder, std::optional<PlaylistRecord>& earlier,
                      const std::vector<const RecordEntry*>& staged, std::vector<PlaylistFailure>& failures) {
  PlaylistRecord none;
  PlaylistRecord& lent = earlier ? *earlier : none;
  std::unordered_map<std::string, size_t> byName;
  std::unordered_set<std::string_view> identities;
  std::vector<const RecordEntry*> entries;
  entries.reserve(lent.size() + staged.size());
  for (size_t at = 0; at < lent.size(); ++at) {
    byName.emplace(text::NameUpperCase(lent[at].fileName), at);
    if (!lent[at].identity.empty()) identities.insert(lent[at].identity);
    entries.push_back(&lent[at]);
  }
  std::vector<size_t> pendingAt;
  PlaylistRecord withoutIdentity;  // the new names whose identity an earlier entry holds
  withoutIdentity.reserve(staged.size());
  for (const RecordEntry* entry : staged) {
    const auto same = byName.empty() ? byName.end() : byName.find(text::NameUpperCase(entry->fileName));
    if (same != byName.end()) {
      lent[same->second].pending = entry->pending;
      pendingAt.push_back(same->second);
    } else if (identities.count(entry->identity)) {
      withoutIdentity.push_back({{}, entry->fileName, entry->fingerprint, entry->pending});
      entries.push_back(&withoutIdentity.back());
    } else {
      entries.push_back(entry);
    }
  }
  ReadBuffer buffer;
  PlaylistOutput output(folder, std::string(kRecordFileName), buffer);
  WriteRecordText(std::move(entries), [&output](std::string_view piece) { output.Append(piece); });
  for (const size_t at : pendingAt) lent[at].pending.reset();
  if (output.End(platform::OutputFile::Existing::Replace) != PlaylistOutput::Result::Failed) return true;
  failures.push_back({std::string(kRecordFileName), output.FailedStep(), output.Error()});
  return false;
}

}  // namespace

// An import stopped between its record written ahead and its end left files
// that record names as pending: each is the plugin's or not by what it holds
// now, before any playlist takes a name.
Reimport::Reimport(platform::OutputFolder& folder, const text::Cp932Table& cp932)
    : folder_(folder), earlier_(ReadRecord(folder)) {
  if (RecordNotReadable()) return;
  if (earlier_.record) ResolvePending(folder_, *earlier_.record);
  playlists_.emplace(folder_, cp932, earlier_.record);
}

PlaylistFailure Reimport::RecordReadFailure() const {
  return {std::string(kRecordFileName), PlaylistFailure::Step::Read, earlier_.error};
}

// No file is moved to its name before the record names it.
bool Reimport::WriteAheadAndMove(std::vector<PlaylistFailure>& failures) {
  if (!playlists_->HasStaged()) return true;
  const bool recordAhead = WriteRecordAhead(folder_, earlier_.record, playlists_->StagedEntries(), failures);
  if (recordAhead) {
    playlists_->MoveStaged();
  } else {
    playlists_->DiscardStaged();
  }
  return recordAhead;
}

void Reimport::RemoveStaleFilesAndWriteRecord(bool wholeLibrary, PlaylistCounts& counts,
                                              std::vector<PlaylistFailure>& failures) {
  PlaylistRecord stay;
  if (earlier_.record) {
    stay = wholeLibrary ? RemoveStaleFiles(folder_, *earlier_.record, *playlists_, counts)
                        : OthersThanThisImports(*earlier_.record, *playlists_);
  }
  PlaylistRecord record = NewRecord(*playlists_, std::move(stay));
  // No record is begun for a library without playlists.
  if (!record.empty() || earlier_.present()) WriteRecord(folder_, std::move(record), failures);
}

}  // namespace m3u

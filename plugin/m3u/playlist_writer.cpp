#include "m3u/playlist_writer.h"

#include <algorithm>
#include <cstdint>

#include "text/name_case.h"

namespace m3u {

namespace {

// Lines are collected and written, or compared, in blocks of about this size.
constexpr size_t kWriteBlockBytes = 256 * 1024;

// The names the record holds for playlists by their identities, but none
// that is now another entry's short name.
std::vector<std::pair<std::string, std::string>> HeldNames(const std::optional<PlaylistRecord>& earlier,
                                                           const platform::OutputFolder& folder) {
  std::vector<std::pair<std::string, std::string>> held;
  if (!earlier) return held;
  for (const RecordEntry& entry : *earlier) {
    if (!entry.identity.empty() && !folder.IsShortNameOfAnother(entry.fileName))
      held.emplace_back(entry.identity, entry.fileName);
  }
  return held;
}

bool GotFile(PlaylistOutput::Result result) {
  return result == PlaylistOutput::Result::Written || result == PlaylistOutput::Result::Unchanged;
}

// Whether `identity` is a place as the first format of the record gave one.
bool IsLegacyPlace(const std::string& identity) {
  return !identity.empty() && identity[0] == '-' && identity.find(':') == std::string::npos;
}

}  // namespace

PlaylistWriter::PlaylistWriter(platform::OutputFolder& folder, const text::Cp932Table& cp932,
                               const std::optional<PlaylistRecord>& earlier)
    : folder_(folder), cp932_(cp932), fileNames_(HeldNames(earlier, folder)) {
  earlierRecord_ = earlier.has_value();
  for (const std::string& shortName : folder.ShortNamesOfOthers()) fileNames_.Refuse(shortName);
  if (earlier) {
    for (const RecordEntry& entry : *earlier) {
      earlierFingerprints_.emplace(text::NameUpperCase(entry.fileName), entry.fingerprint);
      earlierHasLegacyPlaces_ = earlierHasLegacyPlaces_ || IsLegacyPlace(entry.identity);
    }
  }
}

void PlaylistWriter::Open(std::string_view utf8Name, std::string_view persistentId) {
  Close();  // a second name in one playlist must not leak the first file
  wantedName_ = PlaylistFileName(utf8Name, cp932_, &counts_.charactersReplaced);
  std::string legacy;
  identity_ = IdentityOf(persistentId, wantedName_, legacy);
  // The name is taken even when the file fails, so that the playlists after
  // it get the same names in every import.
  bool held = false;
  fileName_ = fileNames_.Take(wantedName_, identity_, &held, legacy);
  // Once a record says which files are the plugin's, a file of the name it
  // does not name is the user's: compared, and adopted only when it holds
  // the very bytes of the playlist.
  usersFile_ = earlierRecord_ && !held && folder_.Holds(fileName_) && !EarlierRecordNames(fileName_);
  output_ = std::make_unique<PlaylistOutput>(folder_, fileName_, readBuffer_);
}

std::string PlaylistWriter::IdentityOf(std::string_view persistentId, const std::string& fileName,
                                       std::string& legacy) {
  // An ID is one playlist's: a second playlist of it in one library has none.
  if (IsRecordablePersistentId(persistentId) && usedPersistentIds_.insert(std::string(persistentId)).second)
    return std::string(persistentId);
  const size_t place = ++placesByName_[text::NameUpperCase(fileName)];
  if (earlierHasLegacyPlaces_) legacy = LegacyPlaceIdentity(fileName, place);
  return PlaceIdentity(fileName, place);
}

bool PlaylistWriter::EarlierRecordNames(const std::string& fileName) const {
  return earlierFingerprints_.count(text::NameUpperCase(fileName)) > 0;
}

std::optional<Fingerprint> PlaylistWriter::EarlierFingerprintOf(const std::string& fileName) const {
  const auto known = earlierFingerprints_.find(text::NameUpperCase(fileName));
  return known == earlierFingerprints_.end() ? std::nullopt : known->second;
}

std::string PlaylistWriter::NameBesideUsersFile() {
  for (;;) {
    std::string name = fileNames_.Take(wantedName_);
    if (!folder_.Holds(name) || EarlierRecordNames(name)) return name;
  }
}

bool PlaylistWriter::MayRemoveFileOf(const std::string& identity) const {
  if (!IsRecordablePersistentId(identity)) return !onePlaylistWithoutIdLacksFile_;
  return !LacksFile(identity);
}

void PlaylistWriter::WriteEntry(std::string_view lineAndEnd) {
  if (!output_) return;  // no name yet
  pendingBytes_ += lineAndEnd;
  ++counts_.entries;
  if (pendingBytes_.size() >= kWriteBlockBytes) WritePending();
}

void PlaylistWriter::WritePending() {
  if (pendingBytes_.empty()) return;
  output_->Append(pendingBytes_);
  pendingBytes_.clear();
}

void PlaylistWriter::End(platform::OutputFile::Existing existing) {
  if (!output_) return;
  WritePending();
  const PlaylistOutput::Result result = output_->Stage(existing);
  if (result == PlaylistOutput::Result::Staged) {
    Stage(existing);
  } else {
    Note(result);
  }
  output_.reset();
}

// Keeps the playlist's file, written whole, for MoveStaged; its entry holds
// the new bytes as pending. A user's file of its name is never replaced: the
// playlist takes the next free name instead.
void PlaylistWriter::Stage(platform::OutputFile::Existing existing) {
  if (usersFile_) fileName_ = NameBesideUsersFile();
  RecordEntry entry{identity_, fileName_, EarlierFingerprintOf(fileName_), output_->BytesFingerprint()};
  // A name longer than file systems take, which the reader would refuse, is
  // not recorded: its move fails, with the system's own reason.
  const bool recordable = IsPlaylistFileNameForm(entry.fileName) && IsRecordableIdentity(entry.identity);
  record_.push_back(std::move(entry));
  staged_.push_back({output_->TakeStaged(), record_.size() - 1, existing, recordable});
}

// Counts the playlist's end, and keeps its file in the record: with what it
// holds now where this import wrote or compared it, else with what the
// earlier record knew of it. A user's file is not kept, unless it held the
// playlist's very bytes.
void PlaylistWriter::Note(PlaylistOutput::Result result) {
  if (!GotFile(result)) {
    lackingFile_.insert(identity_);
    if (!IsRecordablePersistentId(identity_)) onePlaylistWithoutIdLacksFile_ = true;
    if (result == PlaylistOutput::Result::Failed) failedBytes_.insert(output_->BytesFingerprint().hash);
  }
  RecordEntry entry{identity_, fileName_, std::nullopt, std::nullopt};
  switch (result) {
    case PlaylistOutput::Result::Unchanged:
      ++counts_.unchanged;
      entry.fingerprint = output_->BytesFingerprint();
      break;
    case PlaylistOutput::Result::Written:
      ++counts_.written;
      entry.fingerprint = output_->BytesFingerprint();
      break;
    case PlaylistOutput::Result::Kept:
    case PlaylistOutput::Result::Failed:
      if (result == PlaylistOutput::Result::Kept) {
        ++counts_.kept;
      } else {
        ++counts_.failed;
        if (failures_.size() < kMostFailuresKept)
          failures_.push_back({fileName_, output_->FailedStep(), output_->Error()});
      }
      entry.fingerprint = EarlierFingerprintOf(fileName_);
      break;
    case PlaylistOutput::Result::Staged: break;  // Stage's
  }
  if (usersFile_ && result != PlaylistOutput::Result::Unchanged) return;
  // What the reader would refuse is never written: such a name has no file.
  if (IsPlaylistFileNameForm(entry.fileName) && IsRecordableIdentity(entry.identity))
    record_.push_back(std::move(entry));
}

std::vector<const RecordEntry*> PlaylistWriter::StagedEntries() const {
  std::vector<const RecordEntry*> entries;
  entries.reserve(staged_.size());
  for (const Staged& staged : staged_) {
    if (staged.recordable) entries.push_back(&record_[staged.entryAt]);
  }
  return entries;
}

void PlaylistWriter::NoteMove(Staged& staged, PlaylistOutput::Result result, const PlaylistFailure* failure) {
  RecordEntry& entry = record_[staged.entryAt];
  if (result == PlaylistOutput::Result::Written) {
    ++counts_.written;
    entry.fingerprint = entry.pending;
  } else {
    lackingFile_.insert(entry.identity);
    if (!IsRecordablePersistentId(entry.identity)) onePlaylistWithoutIdLacksFile_ = true;
    if (result == PlaylistOutput::Result::Kept) {
      ++counts_.kept;
    } else {
      ++counts_.failed;
      failedBytes_.insert(entry.pending->hash);
      if (failure && failures_.size() < kMostFailuresKept) failures_.push_back(*failure);
    }
  }
  entry.pending.reset();
  if (!staged.recordable) entry.fileName.clear();  // no entry: TakeRecord leaves it out
  staged.file.reset();                             // its temporary file goes where it was not moved
}

PlaylistRecord PlaylistWriter::TakeRecord() {
  record_.erase(
      std::remove_if(record_.begin(), record_.end(), [](const RecordEntry& entry) { return entry.fileName.empty(); }),
      record_.end());
  return std::move(record_);
}

void PlaylistWriter::MoveStaged() {
  // Each staged file whose earlier bytes another one takes waits for that
  // one: `firstWaiting`/`nextWaiting` list the ones waiting for each.
  constexpr size_t kNone = SIZE_MAX;
  const size_t count = staged_.size();
  // The first staged file of each new hash, found by a binary search.
  std::vector<std::pair<uint64_t, size_t>> byNewBytes;
  byNewBytes.reserve(count);
  for (size_t at = 0; at < count; ++at) byNewBytes.emplace_back(record_[staged_[at].entryAt].pending->hash, at);
  std::sort(byNewBytes.begin(), byNewBytes.end());
  const auto takerOf = [&byNewBytes](uint64_t hash) {
    const auto found = std::lower_bound(byNewBytes.begin(), byNewBytes.end(), std::make_pair(hash, size_t{0}));
    return found != byNewBytes.end() && found->first == hash ? found->second : SIZE_MAX;
  };
  std::vector<size_t> firstWaiting(count, kNone), nextWaiting(count, kNone);
  std::vector<size_t> ready;
  std::vector<bool> skipped(count, false);
  for (size_t at = count; at-- > 0;) {
    const RecordEntry& entry = record_[staged_[at].entryAt];
    const bool replaces = staged_[at].existing == platform::OutputFile::Existing::Replace && entry.fingerprint;
    if (replaces && failedBytes_.count(entry.fingerprint->hash)) {
      skipped[at] = true;  // its earlier bytes are in no other file now
      continue;
    }
    const size_t taker = replaces ? takerOf(entry.fingerprint->hash) : kNone;
    if (taker != kNone && taker != at && record_[staged_[taker].entryAt].pending == entry.fingerprint) {
      nextWaiting[at] = firstWaiting[taker];
      firstWaiting[taker] = at;
    } else {
      ready.push_back(at);
    }
  }
  std::vector<bool> done(count, false);
  // Skipping one skips every one waiting for it, however far down.
  const auto skip = [&](size_t first) {
    std::vector<size_t> pending{first};
    while (!pending.empty()) {
      const size_t at = pending.back();
      pending.pop_back();
      if (done[at]) continue;
      done[at] = true;
      NoteMove(staged_[at], PlaylistOutput::Result::Failed, nullptr);
      for (size_t waiting = firstWaiting[at]; waiting != kNone; waiting = nextWaiting[waiting])
        pending.push_back(waiting);
    }
  };
  const auto move = [&](size_t at) {
    if (done[at]) return;
    Staged& staged = staged_[at];
    platform::SystemError error;
    const std::string& name = record_[staged.entryAt].fileName;
    using CommitResult = platform::OutputFile::CommitResult;
    const CommitResult result = staged.file->Commit(name, staged.existing, error);
    done[at] = true;
    if (result == CommitResult::Committed) {
      NoteMove(staged, PlaylistOutput::Result::Written, nullptr);
      for (size_t waiting = firstWaiting[at]; waiting != kNone; waiting = nextWaiting[waiting])
        ready.push_back(waiting);
      return;
    }
    // Not moved (failed, or an earlier file kept): the bytes the ones
    // waiting for it would overwrite are in no other file.
    const PlaylistFailure failure{name, PlaylistOutput::Step::Move, error};
    NoteMove(staged, result == CommitResult::Kept ? PlaylistOutput::Result::Kept : PlaylistOutput::Result::Failed,
             &failure);
    for (size_t waiting = firstWaiting[at]; waiting != kNone; waiting = nextWaiting[waiting]) skip(waiting);
  };
  for (size_t at = 0; at < count; ++at) {
    if (skipped[at]) skip(at);
  }
  // Those that wait for none first; then, where waits form a ring (two
  // playlists without an ID swapped), one of the ring is moved first.
  for (size_t next = 0;;) {
    while (!ready.empty()) {
      const size_t at = ready.back();
      ready.pop_back();
      move(at);
    }
    while (next < count && done[next]) ++next;
    if (next == count) break;
    ready.push_back(next);
  }
  staged_.clear();
}

void PlaylistWriter::DiscardStaged() {
  for (Staged& staged : staged_) NoteMove(staged, PlaylistOutput::Result::Failed, nullptr);
  staged_.clear();
}

}  // namespace m3u

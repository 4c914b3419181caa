#include "m3u/playlist_writer.h"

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

}  // namespace

PlaylistWriter::PlaylistWriter(platform::OutputFolder& folder, const text::Cp932Table& cp932,
                               const std::optional<PlaylistRecord>& earlier)
    : folder_(folder), cp932_(cp932), fileNames_(HeldNames(earlier, folder)) {
  for (const std::string& shortName : folder.ShortNamesOfOthers()) fileNames_.Refuse(shortName);
  if (earlier) {
    for (const RecordEntry& entry : *earlier) earlierFingerprints_.emplace(entry.fileName, entry.fingerprint);
  }
}

void PlaylistWriter::Open(std::string_view utf8Name, std::string_view persistentId) {
  Close();  // a second name in one playlist must not leak the first file
  const std::string wanted = PlaylistFileName(utf8Name, cp932_, &counts_.charactersReplaced);
  identity_ = IdentityOf(persistentId, wanted);
  // The name is taken even when the file fails, so that the playlists after
  // it get the same names in every import.
  fileName_ = fileNames_.Take(wanted, identity_);
  output_ = std::make_unique<PlaylistOutput>(folder_, fileName_, readBuffer_);
}

std::string PlaylistWriter::IdentityOf(std::string_view persistentId, const std::string& fileName) {
  // An ID is one playlist's: a second playlist of it in one library has none.
  if (IsRecordablePersistentId(persistentId) && usedPersistentIds_.insert(std::string(persistentId)).second)
    return std::string(persistentId);
  return PlaceIdentity(fileName, ++placesByName_[text::NameUpperCase(fileName)]);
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
  Note(output_->End(existing));
  output_.reset();
}

// Counts the playlist's end, and keeps its file in the record: with what it
// holds now where this import wrote or compared it, else with what the
// earlier record knew of it.
void PlaylistWriter::Note(PlaylistOutput::Result result) {
  if (!GotFile(result)) {
    lackingFile_.insert(identity_);
    if (!IsRecordablePersistentId(identity_)) onePlaylistWithoutIdLacksFile_ = true;
  }
  RecordEntry entry{identity_, fileName_, std::nullopt};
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
      if (const auto known = earlierFingerprints_.find(fileName_); known != earlierFingerprints_.end())
        entry.fingerprint = known->second;
      break;
  }
  // What the reader would refuse is never written: such a name has no file.
  if (IsPlaylistFileNameForm(entry.fileName)) record_.push_back(std::move(entry));
}

}  // namespace m3u

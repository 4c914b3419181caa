#include "m3u/playlist_writer.h"

#include "m3u/playlist_file_name.h"

namespace m3u {

namespace {

// Lines are collected and written in blocks of about this size.
constexpr size_t kWriteBlockBytes = 256 * 1024;

}  // namespace

void PlaylistWriter::Open(std::string_view utf8Name) {
  Close();  // a second name in one playlist must not leak the first file
  // The name is taken even when the file fails, so that the playlists after
  // it get the same names in every import.
  fileName_ = fileNames_.Take(PlaylistFileName(utf8Name, cp932_, &counts_.charactersReplaced));
  platform::SystemError error;
  file_ = files_.Create(folder_, error);
  fileFailed_ = false;
  if (!file_) {
    ++counts_.failed;
    Fail(PlaylistFailure::Step::Create, error);
  }
}

void PlaylistWriter::WriteEntry(std::string_view line) {
  if (!file_) return;  // no name yet, or its file failed
  pendingBytes_ += line;
  pendingBytes_ += "\r\n";
  ++counts_.entries;
  if (pendingBytes_.size() >= kWriteBlockBytes) WritePending();
}

void PlaylistWriter::WritePending() {
  if (pendingBytes_.empty()) return;
  if (!fileFailed_ && !file_->Write(pendingBytes_)) {
    fileFailed_ = true;
    Fail(PlaylistFailure::Step::Write, file_->Error());
  }
  pendingBytes_.clear();
}

void PlaylistWriter::Fail(PlaylistFailure::Step step, const platform::SystemError& error) {
  if (failures_.size() < kMostFailuresKept) failures_.push_back({fileName_, step, error});
}

void PlaylistWriter::End(platform::OutputFile::Existing existing) {
  if (!file_) return;
  WritePending();
  if (!file_->Close() && !fileFailed_) {
    fileFailed_ = true;
    Fail(PlaylistFailure::Step::Close, file_->Error());
  }
  using CommitResult = platform::OutputFile::CommitResult;
  const CommitResult result = fileFailed_ ? CommitResult::Failed : file_->Commit(fileName_, existing);
  if (!fileFailed_ && result == CommitResult::Failed) Fail(PlaylistFailure::Step::Move, file_->Error());
  file_.reset();  // removes the temporary file when it was not committed
  switch (result) {
    case CommitResult::Committed: ++counts_.written; break;
    case CommitResult::Kept: ++counts_.kept; break;
    case CommitResult::Failed: ++counts_.failed; break;
  }
}

}  // namespace m3u

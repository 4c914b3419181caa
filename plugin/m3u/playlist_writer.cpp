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
  file_ = files_.Create(folder_);
  fileFailed_ = false;
  if (!file_) ++counts_.failed;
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
  if (!fileFailed_ && !file_->Write(pendingBytes_)) fileFailed_ = true;
  pendingBytes_.clear();
}

void PlaylistWriter::End(platform::OutputFile::Existing existing) {
  if (!file_) return;
  WritePending();
  if (!file_->Close()) fileFailed_ = true;
  using CommitResult = platform::OutputFile::CommitResult;
  const CommitResult result = fileFailed_ ? CommitResult::Failed : file_->Commit(fileName_, existing);
  file_.reset();  // removes the temporary file when it was not committed
  switch (result) {
    case CommitResult::Committed: ++counts_.written; break;
    case CommitResult::Kept: ++counts_.kept; break;
    case CommitResult::Failed: ++counts_.failed; break;
  }
}

}  // namespace m3u

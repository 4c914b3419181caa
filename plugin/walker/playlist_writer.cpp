#include "walker/playlist_writer.h"

#include "walker/playlist_file_name.h"

namespace walker {

namespace {

// Lines are collected and written in blocks of about this size.
constexpr size_t kWriteBlockBytes = 256 * 1024;

}  // namespace

void PlaylistWriter::Open(std::string_view utf8Name) {
  Close();  // a second name in one playlist must not leak the first file
  // The name is taken even when the file fails, so that the playlists after
  // it get the same names in every import.
  file_ = files_.Create(folder_, fileNames_.Take(PlaylistFileName(utf8Name, cp932_, &counts_.charactersReplaced)));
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

void PlaylistWriter::Close() {
  if (!file_) return;
  WritePending();
  if (!file_->Close()) fileFailed_ = true;
  file_.reset();
  ++(fileFailed_ ? counts_.failed : counts_.written);
}

}  // namespace walker

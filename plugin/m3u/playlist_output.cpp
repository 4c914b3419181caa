#include "m3u/playlist_output.h"

#include <algorithm>
#include <cstring>

namespace m3u {

namespace {

using platform::InputFile;

// Reads of the earlier file are at least this large, so that a small file
// is read, and its end seen, in one call.
constexpr size_t kReadBytes = 64 * 1024;

}  // namespace

PlaylistOutput::PlaylistOutput(platform::OutputFolder& folder, std::string fileName, ReadBuffer& buffer)
    : folder_(folder), fileName_(std::move(fileName)), ahead_(buffer) {
  // Only a file the folder held is compared: a new name costs no call.
  hadEarlier_ = folder_.Holds(fileName_);
  if (hadEarlier_) earlier_ = folder_.Open(fileName_);
}

void PlaylistOutput::Append(std::string_view bytes) {
  fingerprint_.Add(bytes);
  if (failed_ || bytes.empty()) return;
  if (Comparing()) {
    if (MatchesEarlier(bytes)) return;
    if (failed_) return;
    StartWriting();
  }
  Write(bytes);
}

PlaylistOutput::Result PlaylistOutput::End(platform::OutputFile::Existing existing) {
  const Result staged = Stage(existing);
  if (staged != Result::Staged) return staged;
  platform::SystemError error;
  using CommitResult = platform::OutputFile::CommitResult;
  switch (file_->Commit(fileName_, existing, error)) {
    case CommitResult::Committed: return Result::Written;
    case CommitResult::Kept: return Result::Kept;
    case CommitResult::Failed: break;
  }
  Fail(Step::Move, error);
  return Result::Failed;
}

PlaylistOutput::Result PlaylistOutput::Stage(platform::OutputFile::Existing existing) {
  using Existing = platform::OutputFile::Existing;
  if (!failed_ && Comparing()) {
    if (existing == Existing::Keep) return Result::Kept;
    if (EarlierEndsHere()) {
      earlier_.reset();
      return Result::Unchanged;
    }
    if (!failed_) StartWriting();
  }
  // An empty playlist with no file to compare with still gets its file.
  if (!failed_ && !file_) CreateFile();
  if (failed_) return Result::Failed;
  platform::SystemError error;
  if (!file_->Close(error)) {
    Fail(Step::Close, error);
    return Result::Failed;
  }
  return Result::Staged;
}

// Into a buffer that grows as needed and is never filled byte by byte: what
// is read arrives in it straight from the file.
bool PlaylistOutput::ReadEarlier(size_t wanted) {
  const size_t kept = Ahead();
  const size_t asked = std::max(wanted, kReadBytes);
  if (kept + asked > ahead_.capacity) {
    std::unique_ptr<char[]> grown(new char[kept + asked]);
    if (kept > 0) std::memcpy(grown.get(), ahead_.bytes.get() + aheadBegin_, kept);
    ahead_.bytes = std::move(grown);
    ahead_.capacity = kept + asked;
  } else if (aheadBegin_ > 0) {
    std::memmove(ahead_.bytes.get(), ahead_.bytes.get() + aheadBegin_, kept);
  }
  aheadBegin_ = 0;
  size_t delivered = 0;
  platform::SystemError error;
  const InputFile::ReadResult result = earlier_->Read(ahead_.bytes.get() + kept, asked, &delivered, error);
  aheadEnd_ = kept + delivered;
  if (result == InputFile::ReadResult::Failed) {
    Fail(Step::Read, error);
    return false;
  }
  earlierEnded_ = result == InputFile::ReadResult::End;
  return true;
}

bool PlaylistOutput::MatchesEarlier(std::string_view bytes) {
  while (Ahead() < bytes.size() && !earlierEnded_) {
    if (!ReadEarlier(bytes.size() - Ahead())) return false;
  }
  if (Ahead() < bytes.size() || std::memcmp(ahead_.bytes.get() + aheadBegin_, bytes.data(), bytes.size())) return false;
  aheadBegin_ += bytes.size();
  matched_ += bytes.size();
  return true;
}

bool PlaylistOutput::EarlierEndsHere() {
  if (Ahead() > 0) return false;
  if (!earlierEnded_ && !ReadEarlier(1)) return false;
  return Ahead() == 0;
}

bool PlaylistOutput::CreateFile() {
  platform::SystemError error;
  file_ = folder_.Create(error);
  if (!file_) Fail(Step::Create, error);
  return file_ != nullptr;
}

void PlaylistOutput::StartWriting() {
  if (!CreateFile()) return;
  aheadBegin_ = aheadEnd_ = 0;
  platform::SystemError error;
  if (!earlier_->Rewind(error)) {
    Fail(Step::Read, error);
    return;
  }
  // The part that matched went through the lent buffer on its way in, so
  // the buffer holds at least a read's worth; it holds nothing still wanted.
  for (uint64_t left = matched_; left > 0 && !failed_;) {
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(left, ahead_.capacity));
    size_t delivered = 0;
    // A read that fails says why; one that ends short met a file that
    // changed under us, of which the system has nothing to say.
    earlier_->Read(ahead_.bytes.get(), wanted, &delivered, error);
    if (delivered != wanted) {
      Fail(Step::Read, error);
      break;
    }
    Write({ahead_.bytes.get(), wanted});
    left -= delivered;
  }
  // Closed before the move, which Windows refuses over a file held open.
  earlier_.reset();
}

void PlaylistOutput::Write(std::string_view bytes) {
  if (failed_ || (!file_ && !CreateFile())) return;
  platform::SystemError error;
  if (!file_->Write(bytes, error)) Fail(Step::Write, error);
}

void PlaylistOutput::Fail(Step step, const platform::SystemError& error) {
  if (failed_) return;
  failed_ = true;
  failedStep_ = step;
  error_ = error;
  earlier_.reset();
}

}  // namespace m3u

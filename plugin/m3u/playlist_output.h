// One playlist's bytes on their way to its file. While they are the bytes of
// the file already there, they are only compared with it, a block at a time;
// from the first block that differs they go to a temporary file (the part
// that matched copied from the earlier file), which replaces the earlier one
// whole when the playlist ends, or later (Stage, then Commit). So a playlist that did not change writes
// nothing at all, and memory stays bounded however long it is.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "m3u/fingerprint.h"
#include "platform/platform.h"

namespace m3u {

// Memory an output reads the earlier file into, lent to one output after
// another so that a folder of many small playlists allocates it once.
struct ReadBuffer {
  std::unique_ptr<char[]> bytes;
  size_t capacity = 0;
};

class PlaylistOutput {
 public:
  enum class Step { Create, Read, Write, Close, Move };
  enum class Result {
    Unchanged,  // the earlier file held these very bytes: nothing written
    Written,    // a new file, or the earlier one replaced
    Kept,       // not written: an earlier file of its name stays (End with Existing::Keep)
    Failed,     // see FailedStep() and Error()
    Staged,     // Stage only: written whole and closed under a temporary name, not yet moved (TakeStaged)
  };

  // The playlist of the file `fileName` in `folder`; `buffer` is kept while
  // the output lives.
  PlaylistOutput(platform::OutputFolder& folder, std::string fileName, ReadBuffer& buffer);
  PlaylistOutput(const PlaylistOutput&) = delete;
  PlaylistOutput& operator=(const PlaylistOutput&) = delete;

  // The next bytes of the playlist.
  void Append(std::string_view bytes);
  // The playlist is whole: the file is left, or written and moved to its
  // name. With Existing::Keep, an earlier file of the name stays as it is.
  Result End(platform::OutputFile::Existing existing);
  // The same up to the move: a playlist that differs is left Staged, whole
  // and closed under its temporary name, for its caller to move later.
  Result Stage(platform::OutputFile::Existing existing);
  // After Stage gave Staged: the closed temporary file, whose Commit moves
  // it, and whose destruction removes it where it was not moved.
  std::unique_ptr<platform::OutputFile> TakeStaged() { return std::move(file_); }

  // Of every byte appended.
  Fingerprint BytesFingerprint() const { return fingerprint_.Get(); }
  Step FailedStep() const { return failedStep_; }
  const platform::SystemError& Error() const { return error_; }

 private:
  bool Comparing() const { return earlier_ != nullptr; }
  size_t Ahead() const { return aheadEnd_ - aheadBegin_; }
  // Whether `bytes` are the earlier file's next ones.
  bool MatchesEarlier(std::string_view bytes);
  // Whether the earlier file ends where the bytes matched so far end.
  bool EarlierEndsHere();
  bool ReadEarlier(size_t wanted);
  // Leaves comparing: a temporary file with the earlier file's first
  // `matched_` bytes, the ones compared equal.
  void StartWriting();
  bool CreateFile();
  void Write(std::string_view bytes);
  void Fail(Step step, const platform::SystemError& error);

  platform::OutputFolder& folder_;
  const std::string fileName_;
  FingerprintBuilder fingerprint_;
  bool hadEarlier_ = false;                        // a file of the name was there
  std::unique_ptr<platform::FolderFile> earlier_;  // while comparing
  uint64_t matched_ = 0;                           // bytes compared equal
  // Read from the earlier file and not yet compared: the buffer's bytes
  // [aheadBegin_, aheadEnd_).
  ReadBuffer& ahead_;
  size_t aheadBegin_ = 0;
  size_t aheadEnd_ = 0;
  bool earlierEnded_ = false;                   // the last read met its end
  std::unique_ptr<platform::OutputFile> file_;  // once writing
  bool failed_ = false;
  Step failedStep_ = Step::Create;
  platform::SystemError error_;
};

}  // namespace m3u

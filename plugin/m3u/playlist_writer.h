// Writes each playlist as an M3U file beside the library: code page 932
// lines, each ended by CR LF, no header. A file is written under a
// temporary name and takes its playlist's file name only once it is whole,
// so an import that fails part-way never leaves a file half written.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "m3u/playlist_file_name.h"
#include "platform/platform.h"
#include "text/cp932.h"

namespace m3u {

struct PlaylistCounts {
  size_t written = 0;             // files created, written whole and given their names
  size_t failed = 0;              // files that could not be created, written, closed or named
  size_t kept = 0;                // cut short by a failed parse: an earlier file of the name was kept instead
  size_t entries = 0;             // lines written
  size_t charactersReplaced = 0;  // in names: characters code page 932 lacks
};

// A playlist file that could not be written, and why.
struct PlaylistFailure {
  enum class Step { Create, Write, Close, Move };
  std::string fileName;
  Step step;
  platform::SystemError error;
};

class PlaylistWriter {
 public:
  // The failures kept, the first ones: enough to say why, bounded for a
  // library of a million playlists.
  static constexpr size_t kMostFailuresKept = 16;

  PlaylistWriter(std::string folder, platform::OutputFiles& files, const text::Cp932Table& cp932)
      : folder_(std::move(folder)), files_(files), cp932_(cp932) {}
  PlaylistWriter(const PlaylistWriter&) = delete;
  PlaylistWriter& operator=(const PlaylistWriter&) = delete;

  // Starts the file of a playlist, closing one still open.
  void Open(std::string_view utf8Name);
  // One line, `line` and CR LF; nothing when no playlist file is open.
  void WriteEntry(std::string_view line);
  // Ends a playlist read whole: its file replaces an earlier one of its name.
  void Close() { End(platform::OutputFile::Existing::Replace); }
  // Ends the walk. A playlist still open when the parse failed (`parsed`
  // false) was cut short: its file is written only where no file of its
  // name is, so that the earlier whole one is not lost.
  void Finish(bool parsed) {
    End(parsed ? platform::OutputFile::Existing::Replace : platform::OutputFile::Existing::Keep);
  }

  const PlaylistCounts& Counts() const { return counts_; }
  const std::vector<PlaylistFailure>& Failures() const { return failures_; }

 private:
  void End(platform::OutputFile::Existing existing);
  void WritePending();
  void Fail(PlaylistFailure::Step step, const platform::SystemError& error);

  const std::string folder_;
  platform::OutputFiles& files_;
  const text::Cp932Table& cp932_;
  PlaylistFileNames fileNames_;
  std::unique_ptr<platform::OutputFile> file_;
  std::string fileName_;  // the name `file_` takes when it ends
  bool fileFailed_ = false;
  std::string pendingBytes_;
  PlaylistCounts counts_;
  std::vector<PlaylistFailure> failures_;
};

}  // namespace m3u

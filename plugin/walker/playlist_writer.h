// Writes each playlist as an M3U file beside the library: code page 932
// lines, each ended by CR LF, no header.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "text/cp932.h"
#include "walker/playlist_file_name.h"

namespace walker {

struct PlaylistCounts {
  size_t written = 0;  // files created and written whole
  size_t failed = 0;   // files that could not be created, written or closed
  size_t entries = 0;  // lines written
  size_t charactersReplaced = 0;  // in names: characters code page 932 lacks
};

class PlaylistWriter {
 public:
  PlaylistWriter(std::string folder, platform::OutputFiles& files, const text::Cp932Table& cp932)
      : folder_(std::move(folder)), files_(files), cp932_(cp932) {}
  PlaylistWriter(const PlaylistWriter&) = delete;
  PlaylistWriter& operator=(const PlaylistWriter&) = delete;

  // Starts the file of a playlist, closing one still open.
  void Open(std::string_view utf8Name);
  // One line, `line` and CR LF; nothing when no playlist file is open.
  void WriteEntry(std::string_view line);
  void Close();

  const PlaylistCounts& Counts() const { return counts_; }

 private:
  void WritePending();

  const std::string folder_;
  platform::OutputFiles& files_;
  const text::Cp932Table& cp932_;
  PlaylistFileNames fileNames_;
  std::unique_ptr<platform::OutputFile> file_;
  bool fileFailed_ = false;
  std::string pendingBytes_;
  PlaylistCounts counts_;
};

}  // namespace walker

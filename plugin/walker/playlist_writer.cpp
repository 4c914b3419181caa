#include "walker/playlist_writer.h"

#include <string>

#include "text/cp932.h"
#include "text/percent_decode.h"
#include "walker/integer_value.h"
#include "walker/playlist_file_name.h"
#include "walker/track_table.h"

namespace walker {

platform::NativePath LibraryFolder;

namespace {

// Lines are collected and written in blocks of about this size.
constexpr size_t kWriteBlockBytes = 256 * 1024;

platform::OutputFile PlaylistFile;
std::string PendingBytes;
std::string DecodedLocation;  // reused, so an entry allocates nothing
bool SomePlaylistFailed = false;

void WritePending() {
  if (PendingBytes.empty()) return;
  if (!PlaylistFile.Write(PendingBytes)) SomePlaylistFailed = true;
  PendingBytes.clear();
}

}  // namespace

void OpenPlaylist(std::string_view utf8Name) {
  ClosePlaylist();  // a second name in one playlist must not leak the first file
  if (!PlaylistFile.Create(LibraryFolder, PlaylistFileName(utf8Name))) SomePlaylistFailed = true;
}

void WritePlaylistEntry(std::string_view trackIdText) {
  const std::string& location = LookUpTrack(IntegerValue(trackIdText));
  if (!PlaylistFile.IsOpen()) return;  // no name yet, or its file failed
  DecodedLocation.assign(location);
  text::PercentDecodeInPlace(DecodedLocation);
  text::AppendUtf8AsCp932(PendingBytes, DecodedLocation);
  PendingBytes += "\r\n";
  if (PendingBytes.size() >= kWriteBlockBytes) WritePending();
}

void ClosePlaylist() {
  if (!PlaylistFile.IsOpen()) return;
  WritePending();
  if (!PlaylistFile.Close()) SomePlaylistFailed = true;
}

bool FinishPlaylists() {
  ClosePlaylist();
  PendingBytes.clear();
  bool allWritten = !SomePlaylistFailed;
  SomePlaylistFailed = false;
  return allWritten;
}

}  // namespace walker

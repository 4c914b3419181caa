/*
 * Runs the file calls of an import as plain Win32 loops, so that their cost can be timed alone.
 * PlaylistFilesIn loads names and contents into memory beforehand, and the writing and reading
 * loops take that list as their work and as the sizes to expect. A loop does not stop at a
 * failure: it goes on to the next item and reports one result for the whole list, true for an
 * empty one.
 */
#include "windows/file_loops.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace windows_bench {

namespace {

// The prefix lifts the usual path length limit but also turns off the resolving of relative paths,
// so the path is made absolute first: C:\Music becomes \\?\C:\Music.
std::wstring ExtendedForm(const fs::path& path) { return L"\\\\?\\" + fs::absolute(path).native(); }

}  // namespace

std::vector<PlaylistFile> PlaylistFilesIn(const fs::path& folder) {
  std::vector<PlaylistFile> files;
  std::error_code ignored;
  // A folder that cannot be opened gives an empty list, not an exception.
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    if (entry.path().extension() != ".m3u") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    files.push_back({entry.path().filename().native(), {std::istreambuf_iterator<char>(file), {}}});
  }
  return files;
}

// `folder` must hold no temporary files of an earlier run, as CREATE_NEW fails on a name that
// exists.
bool CreateWriteAndMove(const fs::path& folder, const std::vector<PlaylistFile>& files) {
  const std::wstring base = ExtendedForm(folder) + L"\\";
  bool ok = true;
  for (const PlaylistFile& file : files) {
    // In the same folder as its final name, so the move is a rename within one volume: Rock.m3u is
    // written as .bench-Rock.m3u.tmp.
    const std::wstring temporary = base + L".bench-" + file.name + L".tmp";
    HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    DWORD written = 0;
    ok = ok && handle != INVALID_HANDLE_VALUE &&
         WriteFile(handle, file.bytes.data(), static_cast<DWORD>(file.bytes.size()), &written, nullptr) &&
         written == file.bytes.size();
    // CloseHandle comes before `ok` in the condition, so the handle is closed even when the write
    // failed. It must also come before the move, because the file was opened without sharing.
    ok = handle != INVALID_HANDLE_VALUE && CloseHandle(handle) && ok;
    ok = ok &&
         MoveFileExW(temporary.c_str(), (base + file.name).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  return ok;
}

bool OpenReadAndClose(const fs::path& folder, const std::vector<PlaylistFile>& files) {
  const std::wstring base = ExtendedForm(folder) + L"\\";
  std::string buffer(64 * 1024, '\0');
  bool ok = true;
  for (const PlaylistFile& file : files) {
    HANDLE handle = CreateFileW((base + file.name).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // As the import reads: a buffer larger than the file, so that a short
    // read tells its end.
    if (buffer.size() <= file.bytes.size()) buffer.resize(file.bytes.size() + 1);
    DWORD got = 0;
    // The spare byte in the buffer makes growth visible: a file listed with 65,536 bytes is read
    // into 65,537, and a longer one fails the comparison. Only the size is compared, not the
    // contents.
    ok = ok && handle != INVALID_HANDLE_VALUE &&
         ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got == file.bytes.size();
    ok = handle != INVALID_HANDLE_VALUE && CloseHandle(handle) && ok;
  }
  return ok;
}

bool FindEach(const std::vector<std::wstring>& paths) {
  bool ok = true;
  for (const std::wstring& path : paths) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((L"\\\\?\\" + path).c_str(), &found);
    ok = ok && search != INVALID_HANDLE_VALUE;
    // A search handle needs FindClose; CloseHandle is not for it.
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
  }
  return ok;
}

// The paths must be absolute with backslashes, as the prefix is put on unchanged. The call stands
// before `&& ok`, so each path is asked for even after one has failed.
bool AttributesOfEach(const std::vector<std::wstring>& paths) {
  bool ok = true;
  for (const std::wstring& path : paths)
    ok = GetFileAttributesW((L"\\\\?\\" + path).c_str()) != INVALID_FILE_ATTRIBUTES && ok;
  return ok;
}

}  // namespace windows_bench

// The platform seam on Windows. Paths stay UTF-16 from the system call to the
// file call: a user or folder name outside the system code page still works.
#include <windows.h>
#include <shlobj.h>

#include <sys/stat.h>

#include <cstdio>

#include "platform/platform.h"

namespace platform {

namespace {

constexpr UINT kCodePage = 932;
const wchar_t kTitle[] = L"Marovel";

// Code page 932 bytes as UTF-16; empty when they cannot be converted.
std::wstring WideFromCp932(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(kCodePage, 0, bytes.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  if (MultiByteToWideChar(kCodePage, 0, bytes.data(), size, wide.data(), length) != length) return {};
  return wide;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Paths of MAX_PATH units or more only open in their "\\?\" form. The folder
// comes from the system, absolute and normalised, and a playlist name holds
// no separator, so the path means the same in that form.
std::wstring OpenableForm(const std::wstring& path) {
  if (path.size() < MAX_PATH || path.compare(0, 4, L"\\\\?\\") == 0) return path;
  if (path.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + path.substr(2);
  return L"\\\\?\\" + path;
}

HANDLE HandleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::wstring Joined(const std::wstring& folder, const std::wstring& name) {
  std::wstring path = folder;
  if (path.empty() || (path.back() != L'\\' && path.back() != L'/')) path.push_back(L'\\');
  return path + name;
}

}  // namespace

std::optional<NativePath> MyMusicFolder(void* hostWindow) {
  wchar_t folder[MAX_PATH] = {};
  // FALSE: never create the folder, only find it.
  if (!SHGetSpecialFolderPathW(static_cast<HWND>(hostWindow), folder, CSIDL_MYMUSIC, FALSE))
    return std::nullopt;
  NativePath path = folder;
  if (!IsFolder(path)) return std::nullopt;
  return path;
}

NativePath JoinPath(const NativePath& folder, std::string_view name) {
  std::wstring wide;
  for (char c : name) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return Joined(folder, wide);
}

void ShowWarning(void* hostWindow, std::string_view cp932Text) {
  const std::wstring text = WideFromCp932(cp932Text);
  MessageBoxW(static_cast<HWND>(hostWindow), text.c_str(), kTitle, MB_OK | MB_ICONWARNING);
}

bool InputFile::Open(const NativePath& path) {
  // Binary: text mode would end the input at a byte 0x1A and drop CRs.
  FILE* file = _wfopen(OpenableForm(path).c_str(), L"rb");
  if (!file) return false;
  struct _stat64 info;
  if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFDIR)) {
    std::fclose(file);
    return false;
  }
  file_ = file;
  return true;
}

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Create(const NativePath& folder, std::string_view cp932Name) {
  Close();
  // The name is made of codes of text::Cp932(), each of which decodes back
  // to its own unit by construction. (MB_ERR_INVALID_CHARS would only add
  // Wine's refusal of the single bytes A0 and FD..FF.)
  const std::wstring name = WideFromCp932(cp932Name);
  if (name.empty()) return false;
  HANDLE file = CreateFileW(OpenableForm(Joined(folder, name)).c_str(), GENERIC_WRITE, 0 /* not shared */, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(file);
  return true;
}

bool OutputFile::Write(std::string_view bytes) {
  if (!IsOpen()) return false;
  while (!bytes.empty()) {
    constexpr size_t kMostPerCall = 1u << 30;  // WriteFile takes a DWORD count
    const DWORD wanted = static_cast<DWORD>(bytes.size() < kMostPerCall ? bytes.size() : kMostPerCall);
    DWORD written = 0;
    if (!WriteFile(HandleOf(handle_), bytes.data(), wanted, &written, nullptr) || written == 0)
      return false;
    bytes.remove_prefix(written);
  }
  return true;
}

bool OutputFile::Close() {
  if (!IsOpen()) return true;
  HANDLE file = HandleOf(handle_);
  handle_ = kClosed;
  return CloseHandle(file) != 0;
}

}  // namespace platform

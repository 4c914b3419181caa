// The platform seam: everything the plugin needs from the operating system,
// named by what it achieves. posix.cpp and win32.cpp implement it; the build
// picks one. Code above this header is plain portable C++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

#ifdef _WIN32
using NativeChar = wchar_t;  // UTF-16, so any user name works
#else
using NativeChar = char;  // UTF-8, as the file system takes it
#endif
using NativePath = std::basic_string<NativeChar>;

// The user's My Music folder. Never creates it; empty when it cannot be had.
std::optional<NativePath> MyMusicFolder(void* hostWindow);

// `folder` + separator + `name`, where `name` is plain ASCII.
NativePath JoinPath(const NativePath& folder, std::string_view name);

// A modal warning owned by `hostWindow`; `cp932Text` is code page 932 bytes.
void ShowWarning(void* hostWindow, std::string_view cp932Text);

// The code page 932 bytes the system gives for one UTF-16 unit, converting
// strictly (no best-fit near equivalents). Empty when the code page has no
// representation. Slow: only used once, to build the conversion table.
std::string SystemCp932OfUnit(char16_t unit);

// The library file, read as raw bytes: a binary C stream, so that no byte
// (0x1A, CR) is taken for anything. Opening is the platform's; reading is
// input_file.cpp's, the same everywhere.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  bool Open(const NativePath& path);

  enum class ReadResult { More, End, Failed };
  // Stores up to `wanted` bytes into `buffer` and their count in `delivered`.
  // `End` and `Failed` may come with bytes; `Failed` is never a normal end.
  ReadResult Read(char* buffer, size_t wanted, size_t* delivered);

 private:
  std::FILE* file_ = nullptr;
};

// A file in `folder`, created (or truncated) for writing, not shared.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // `cp932Name` is the file's whole name in code page 932, extension included.
  bool Create(const NativePath& folder, std::string_view cp932Name);
  bool IsOpen() const { return handle_ != kClosed; }
  // Writes all of `bytes` or reports failure.
  bool Write(std::string_view bytes);
  // Closes the file; false when the system reports the close failed.
  bool Close();

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;
};

}  // namespace platform

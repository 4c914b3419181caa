// What a host on Japanese Windows does with a playlist: it reads each line as
// code page 932 and opens it with the ANSI CreateFileA. The tests that run
// under a Japanese system locale (see CMakeLists.txt) share these.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ansi_host {

inline std::string Utf8Of(const std::wstring& wide) { return std::filesystem::path(wide).u8string(); }

inline std::vector<std::wstring> ComponentsOf(const std::wstring& path) {
  std::vector<std::wstring> components;
  for (size_t start = 0;;) {
    const size_t end = path.find(L'\\', start);
    components.push_back(path.substr(start, end - start));
    if (end == std::wstring::npos) return components;
    start = end + 1;
  }
}

// Whether code page 932 holds every unit of `text` as itself.
inline bool HasCp932Form(const std::wstring& text) {
  BOOL usedDefault = FALSE;
  const int length = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), nullptr,
                                         0, nullptr, &usedDefault);
  return length > 0 && !usedDefault;
}

inline std::wstring WideOfCp932(const std::string& bytes) {
  std::wstring wide(bytes.size(), L'\0');
  const int length = MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                                         static_cast<int>(wide.size()));
  wide.resize(static_cast<size_t>(length));
  return wide;
}

inline std::string Cp932Of(const std::wstring& text) {
  std::string bytes(text.size() * 2, '\0');
  bytes.resize(
      static_cast<size_t>(WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                              bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr)));
  return bytes;
}

inline std::wstring AlternateNameOf(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  FindClose(search);
  return found.cAlternateFileName;
}

// The bytes of the file the host opens for `line`; none when it opens none.
inline std::optional<std::string> ReadThroughAnsi(const std::string& line) {
  HANDLE file = CreateFileA(line.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes(4096, '\0');
  DWORD read = 0;
  const BOOL done = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  if (!done) return std::nullopt;
  bytes.resize(read);
  return bytes;
}

inline std::vector<std::string> LinesOf(const std::string& playlist) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < playlist.size();) {
    const size_t end = playlist.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(playlist.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// `line` names `file` component for component: each one code page 932 holds
// as it is, each other one as the short name the folder listing gives for it.
inline void ExpectNamesOf(const std::string& line, const std::filesystem::path& file) {
  const std::vector<std::wstring> written = ComponentsOf(WideOfCp932(line));
  const std::vector<std::wstring> components = ComponentsOf(file.native());
  ASSERT_EQ(written.size(), components.size());
  std::wstring upToHere;
  for (size_t component = 0; component < components.size(); ++component) {
    upToHere += (component > 0 ? L"\\" : L"") + components[component];
    if (HasCp932Form(components[component])) {
      EXPECT_EQ(Utf8Of(written[component]), Utf8Of(components[component]));
    } else {
      EXPECT_EQ(Utf8Of(written[component]), Utf8Of(AlternateNameOf(upToHere)));
      EXPECT_FALSE(written[component].empty());
    }
  }
}

}  // namespace ansi_host

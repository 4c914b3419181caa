// Where the user's files are, as Windows says.
#include <windows.h>
#include <shlobj.h>

#include "platform/platform.h"
#include "platform/win32/extended_path.h"
#include "platform/win32/wide.h"

namespace platform {

using win32::ExtendedLengthPath;
using win32::PathInFolder;
using win32::Utf8Of;
using win32::WideOf;

namespace {

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(ExtendedLengthPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::optional<std::string> MyMusicFolder(void* hostWindow) {
  wchar_t folder[MAX_PATH] = {};
  // FALSE: never create the folder, only find it.
  if (!SHGetSpecialFolderPathW(static_cast<HWND>(hostWindow), folder, CSIDL_MYMUSIC, FALSE)) return std::nullopt;
  const std::wstring path = folder;
  if (!IsFolder(path)) return std::nullopt;
  std::string utf8 = Utf8Of(path);
  if (utf8.empty()) return std::nullopt;
  return utf8;
}

namespace {

// SHGetFolderPathW rather than SHGetKnownFolderPath: the path comes into our
// own buffer, where the other's must go back through CoTaskMemFree, which
// would make plugin.dll import ole32.dll for that alone. Empty when the
// system has no such folder; never creates it.
std::string ShellFolder(int csidl) {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder))) return {};
  return Utf8Of(folder);
}

// Where iTunes keeps its roaming files under `roaming`: the binary plist and
// the XML preferences.
void AddITunesFiles(const std::string& roaming, PreferenceFiles& files) {
  const std::string appleComputer = JoinPath(roaming, "Apple Computer");
  files.binaryPlists.push_back(JoinPath(JoinPath(appleComputer, "Preferences"), "com.apple.iTunes.plist"));
  files.xmlPreferences.push_back(JoinPath(JoinPath(appleComputer, "iTunes"), "iTunesPrefs.xml"));
}

}  // namespace

// The desktop edition's files in the roaming and local AppData folders; the
// Microsoft Store edition keeps its roaming ones in its package's folder.
PreferenceFiles ITunesPreferenceFiles() {
  PreferenceFiles files;
  const std::string roaming = ShellFolder(CSIDL_APPDATA);
  const std::string local = ShellFolder(CSIDL_LOCAL_APPDATA);
  if (!roaming.empty()) AddITunesFiles(roaming, files);
  if (!local.empty()) {
    files.xmlPreferences.push_back(JoinPath(JoinPath(JoinPath(local, "Apple Computer"), "iTunes"), "iTunesPrefs.xml"));
    AddITunesFiles(JoinPath(local, "Packages\\AppleInc.iTunes_nzyj5cx40ttqa\\LocalCache\\Roaming"), files);
  }
  return files;
}

}  // namespace platform

// Prints where My Music lies on the Linux side of Wine, asking Windows for it
// the way the plugin does: the end-to-end tests put libraries there.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>

int main() {
  wchar_t folder[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_MYMUSIC, FALSE)) {
    std::fputs("wine_my_music: Windows knows no My Music folder\n", stderr);
    return 1;
  }
  // Wine's own export, absent from Windows: the folder's Unix path.
  using UnixNameFunction = char*(CDECL*)(const wchar_t*);
  const auto unixName = reinterpret_cast<UnixNameFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* path = unixName ? unixName(folder) : nullptr;
  if (!path) {
    std::fputs("wine_my_music: not running under Wine\n", stderr);
    return 1;
  }
  std::fputs(path, stdout);
  HeapFree(GetProcessHeap(), 0, path);
  return 0;
}

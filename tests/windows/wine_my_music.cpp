// Prints where My Music lies on the Linux side of Wine, asking Windows for it
// the way the plugin does: the end-to-end tests put libraries there. Given
// `appdata` or `local-appdata`, prints that folder instead, where the tests
// put iTunes' preference files.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  int csidl = CSIDL_MYMUSIC;
  if (argc > 1 && std::strcmp(argv[1], "appdata") == 0)
    csidl = CSIDL_APPDATA;
  else if (argc > 1 && std::strcmp(argv[1], "local-appdata") == 0)
    csidl = CSIDL_LOCAL_APPDATA;
  else if (argc > 1) {
    std::fprintf(stderr, "wine_my_music: no folder '%s'\n", argv[1]);
    return 2;
  }
  wchar_t folder[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, folder, csidl, FALSE)) {
    std::fputs("wine_my_music: Windows knows no such folder\n", stderr);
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

// marovel-host.exe: loads the plugin the way a host application does and runs
// one import. The plugin finds the library itself, in the user's My Music.
#include <windows.h>

#include <cstdio>
#include <string>

#include "marovel_version.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"
#include "plugin_info.h"

namespace {

constexpr int kHostError = 2;

const char kUsage[] =
    "usage: marovel-host [--plugin PATH]\n"
    "       marovel-host --help | --version\n"
    "\n"
    "Loads the plugin (default: plugin.dll beside this program) and runs one\n"
    "import: the library XML that iTunes' preferences record, else\n"
    "<My Music>\\iTunes\\iTunes Library.xml or iTunes Music Library.xml, becomes\n"
    "one .m3u file per playlist beside it. The plugin asks Windows for the\n"
    "user's folders.\n"
    "\n"
    "Exit status: 0 after an import, whatever the plugin reported; 2 when the\n"
    "command line is wrong or the plugin cannot be loaded.\n";

using platform::win32::Utf8Of;

// The system's text for an error code.
std::string SystemMessage(DWORD error) {
  const std::string text = platform::win32::ErrorText(error);
  return "error " + std::to_string(error) + (text.empty() ? "" : ": " + text);
}

std::wstring PluginBesideExecutable() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (length == 0) return L"plugin.dll";
    if (length < self.size()) {
      self.resize(length);
      break;
    }
    self.resize(self.size() * 2);  // cut off: try a larger buffer
  }
  return self.substr(0, self.find_last_of(L"\\/") + 1) + L"plugin.dll";
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "marovel-host: %s\n", what.c_str());
  return kHostError;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring pluginPath;
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    if (argument == L"--help" || argument == L"-h" || argument == L"/?") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == L"--version") {
      // Then the expat built into this build's plugin: the plugin's interface has no way to say it.
      std::puts("marovel-host (Marovel) " MAROVEL_VERSION "\nexpat " MAROVEL_EXPAT_VERSION);
      return 0;
    }
    if (argument == L"--plugin" && i + 1 < argc) {
      pluginPath = argv[++i];
      continue;
    }
    std::fputs(kUsage, stderr);
    return kHostError;
  }
  if (pluginPath.empty()) pluginPath = PluginBesideExecutable();

  // A plugin that cannot be loaded is reported here, not in a system dialog.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE plugin = LoadLibraryW(pluginPath.c_str());
  if (!plugin) return Fail("cannot load plugin: " + Utf8Of(pluginPath) + " (" + SystemMessage(GetLastError()) + ")");
  auto getPluginInfo = reinterpret_cast<GetPluginInfoFunction>(
      reinterpret_cast<void*>(GetProcAddress(plugin, "GetPluginInfo")));
  if (!getPluginInfo) return Fail("plugin has no GetPluginInfo export: " + Utf8Of(pluginPath));
  PluginInfo* info = getPluginInfo();
  if (!info || info->interfaceVersion != 0)
    return Fail("plugin speaks another interface version: " + Utf8Of(pluginPath));

  // The owner of the plugin's message boxes: this console's window, if it
  // has one (null otherwise, which makes them owner-less).
  info->hostWindow = GetConsoleWindow();
  info->importHook();
  FreeLibrary(plugin);
  return 0;
}

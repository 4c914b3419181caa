// marovel-host: loads the plugin the way a host application does and runs
// one import.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plugin_info.h"

namespace {

constexpr int kHostError = 2;

const char kUsage[] =
    "usage: marovel-host [--plugin PATH] [--music-dir DIR]\n"
    "\n"
    "Loads the plugin (default: libplugin.so beside this program) and runs one\n"
    "import: DIR/iTunes/iTunes Library.xml or iTunes Music Library.xml,\n"
    "whichever was written last, becomes one .m3u file per playlist in\n"
    "DIR/iTunes. Without --music-dir the plugin uses the user's music folder\n"
    "($XDG_MUSIC_DIR, ~/.config/user-dirs.dirs, or ~/Music).\n";

// Stands in for a window handle: Linux builds show messages on stderr.
char windowStandIn;

std::string PluginBesideExecutable() {
  std::string self(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (length <= 0) return "libplugin.so";
  self.resize(static_cast<size_t>(length));
  return self.substr(0, self.rfind('/') + 1) + "libplugin.so";
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "marovel-host: %s\n", what.c_str());
  return kHostError;
}

}  // namespace

int main(int argc, char** argv) {
  std::string pluginPath;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if ((argument == "--plugin" || argument == "--music-dir") && i + 1 < argc) {
      const char* value = argv[++i];
      if (argument == "--plugin") pluginPath = value;
      else setenv("XDG_MUSIC_DIR", value, 1);
      continue;
    }
    std::fputs(kUsage, stderr);
    return kHostError;
  }
  if (pluginPath.empty()) pluginPath = PluginBesideExecutable();

  void* plugin = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!plugin) return Fail("cannot load plugin: " + std::string(dlerror()));
  auto getPluginInfo = reinterpret_cast<GetPluginInfoFunction>(dlsym(plugin, "GetPluginInfo"));
  if (!getPluginInfo) return Fail("plugin has no GetPluginInfo export: " + pluginPath);
  PluginInfo* info = getPluginInfo();
  if (!info || info->interfaceVersion != 0)
    return Fail("plugin speaks another interface version: " + pluginPath);

  info->hostWindow = &windowStandIn;
  info->importHook();
  dlclose(plugin);
  return 0;
}

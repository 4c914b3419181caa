// The plugin library's only export.
#include "host_record.h"

#ifdef _WIN32
#define MAROVEL_EXPORT __declspec(dllexport)
#else
#define MAROVEL_EXPORT __attribute__((visibility("default")))
#endif

// C linkage keeps the exported name unmangled; the record is static, so callers must not free it.
extern "C" MAROVEL_EXPORT PluginInfo* MAROVEL_CDECL GetPluginInfo(void) { return &HostRecord(); }

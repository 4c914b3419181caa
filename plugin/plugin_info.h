// The record a host gets from GetPluginInfo: the plugin's whole interface.
// Its layout is shared with hosts built elsewhere; never reorder it.
#pragma once

#include <stdint.h>

#ifdef _WIN32
#define MAROVEL_CDECL __cdecl
#else
#define MAROVEL_CDECL
#endif

extern "C" {

typedef int32_t(MAROVEL_CDECL* ImportHook)(void);
// cdecl: the caller removes what it pushed, so any arguments are harmless.
typedef void(MAROVEL_CDECL* EmptyHook)(void);

struct PluginInfo {
  int32_t interfaceVersion;
  ImportHook importHook;
  EmptyHook hook2;
  EmptyHook hook3;
  EmptyHook hook4;
  EmptyHook hook5;
  void* hostWindow;   // written by the host: owner of our message boxes
  intptr_t hostData;  // written by the host, never read
};

typedef PluginInfo*(MAROVEL_CDECL* GetPluginInfoFunction)(void);

}  // extern "C"

#if defined(_WIN32) && defined(__i386__)
#include <stddef.h>
static_assert(sizeof(PluginInfo) == 8 * 4, "eight 32-bit fields");
static_assert(offsetof(PluginInfo, importHook) == 4, "field 2");
static_assert(offsetof(PluginInfo, hook5) == 20, "field 6");
static_assert(offsetof(PluginInfo, hostWindow) == 24, "field 7");
static_assert(offsetof(PluginInfo, hostData) == 28, "field 8");
#endif

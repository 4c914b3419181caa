#include "host_record.h"

#include "run_import.h"

namespace {

void MAROVEL_CDECL DoNothing() {}

int32_t MAROVEL_CDECL ImportEntry();

PluginInfo record = {0, ImportEntry, DoNothing, DoNothing, DoNothing, DoNothing, nullptr, 0};

// The host writes its window into the record before it calls the hook.
int32_t MAROVEL_CDECL ImportEntry() { return RunImport(record.hostWindow); }

}  // namespace

PluginInfo& HostRecord() { return record; }

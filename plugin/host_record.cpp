#include "host_record.h"

#include "run_import.h"

namespace {

void MAROVEL_CDECL DoNothing() {}

int32_t MAROVEL_CDECL ImportEntry() { return RunImport(); }

PluginInfo record = {0, ImportEntry, DoNothing, DoNothing, DoNothing, DoNothing, nullptr, 0};

}  // namespace

PluginInfo& HostRecord() { return record; }

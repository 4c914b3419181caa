// The function behind the host record's import hook.
#pragma once

#include <cstdint>

// Imports with the system's own parts, then shows each warning the import
// raised, owned by `hostWindow`. Always returns 0: the host is told nothing
// beyond the messages shown.
int32_t RunImport(void* hostWindow);

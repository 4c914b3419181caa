// The function behind the host record's import hook.
#pragma once

#include <cstdint>

// Imports, then shows each warning the import raised. Always returns 0: the
// host is told nothing beyond the messages shown.
int32_t RunImport();

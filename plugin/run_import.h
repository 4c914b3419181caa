// The function behind the host record's import hook.
#pragma once

#include <cstdint>
#include <new>

#include "import.h"
#include "messages.h"

// Imports with the system's own parts, then shows each warning the import
// raised, owned by `hostWindow`. Always returns 0: the host is told nothing
// beyond the messages shown. Nothing it meets is thrown on into the host.
int32_t RunImport(void* hostWindow);

// The boundary of one import: `import()` (an ImportOutcome) and `show(message)`
// for each warning it raised. Nothing thrown leaves it: the import's objects
// are gone by the time it is caught (its lock released, its temporary files
// removed, every earlier file kept), and then `show` gets the one message
// that says the import stopped: 9 when memory ran out, 5 for anything else.
// `show` itself must not throw.
template <typename ImportFunction, typename ShowFunction>
void ImportAtBoundary(ImportFunction&& import, ShowFunction&& show) noexcept {
  marovel::Message stoppedBy = marovel::Message::PlaylistNotWritten;
  try {
    const marovel::ImportOutcome outcome = import();
    for (marovel::Message message : outcome.messages) show(message);
    return;
  } catch (const std::bad_alloc&) {
    stoppedBy = marovel::Message::OutOfMemory;
  } catch (...) {
  }
  show(stoppedBy);
}

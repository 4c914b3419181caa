// The parser's handlers: they keep the element path and act on text found at
// the few paths listed in the dispatch table.
#pragma once

#include <cstddef>

#include "walker/element_path.h"

namespace walker {

extern ElementPath CurrentPath;

int OnStartElement(const char* name);
int OnEndElement();
int OnCharacters(const char* text, size_t length);

// Empties the path and the track table, and closes a playlist left open, so
// that a run never inherits what a failed one left behind.
void ResetWalker();

}  // namespace walker

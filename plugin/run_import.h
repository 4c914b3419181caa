// One import: find the library, stream it through the walker, report failures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xml/xml_parser.h"

// Always returns 0: the host is told nothing beyond the messages shown.
int32_t RunImport();

// The parser's input source over an open platform::InputFile.
xml::InputStatus ReadLibraryInput(char* buffer, size_t wanted, size_t* delivered, void* data);

// The floor: what no import can beat, expat over the file with nothing to
// do, outside our XML layer.
#pragma once

#include <cstddef>
#include <string>

#include "expat_floor.h"

namespace import_bench {

constexpr size_t kChunkBytes = bench_floor::kChunkBytes;  // what the expat engine asks for

// Expat with empty start, end and character handlers, reading the file in
// the chunks our engine reads into XML_GetBuffer. True when the document
// parsed.
bool ParseWithExpatAlone(const std::string& path);

}  // namespace import_bench

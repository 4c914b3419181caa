// The floor both benchmarks time: what no import can beat, expat over the
// library with nothing to do, outside our XML layer. The same code on both
// systems, so that their floors are alike; only the reading is each one's.
#pragma once

#include <expat.h>

#include <cstddef>
#include <memory>

namespace bench_floor {

constexpr size_t kChunkBytes = 64 * 1024;  // what the expat engine asks for

inline void XMLCALL FloorStart(void*, const XML_Char*, const XML_Char**) {}
inline void XMLCALL FloorEnd(void*, const XML_Char*) {}
inline void XMLCALL FloorText(void*, const XML_Char*, int) {}

// Expat with empty start, end and character handlers, fed the chunks that
// `read(buffer, kChunkBytes)` puts straight into XML_GetBuffer's memory, as
// our engine reads. `read` gives the bytes read, 0 at the end, or a negative
// number when it failed. True when the document parsed.
template <typename Read>
bool ParseWithExpatAlone(Read read) {
  const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                            XML_ParserFree);
  if (!parser) return false;
  XML_SetElementHandler(parser.get(), FloorStart, FloorEnd);
  XML_SetCharacterDataHandler(parser.get(), FloorText);
  for (bool last = false; !last;) {
    void* buffer = XML_GetBuffer(parser.get(), static_cast<int>(kChunkBytes));
    if (!buffer) return false;
    const long long got = read(buffer, kChunkBytes);
    if (got < 0) return false;
    last = got == 0;
    if (XML_ParseBuffer(parser.get(), static_cast<int>(got), last) != XML_STATUS_OK) return false;
  }
  return true;
}

}  // namespace bench_floor

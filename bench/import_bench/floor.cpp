#include "import_bench/floor.h"

#include <expat.h>
#include <fcntl.h>

#include <memory>

#include "import_bench/descriptor.h"

namespace import_bench {

namespace {

void XMLCALL FloorStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL FloorEnd(void*, const XML_Char*) {}
void XMLCALL FloorText(void*, const XML_Char*, int) {}

using ExpatHandle = std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)>;

}  // namespace

bool ParseWithExpatAlone(const std::string& path) {
  const Descriptor file(path, O_RDONLY);
  ExpatHandle parser(XML_ParserCreate(nullptr), XML_ParserFree);
  if (file.fd() < 0 || !parser) return false;
  XML_SetElementHandler(parser.get(), FloorStart, FloorEnd);
  XML_SetCharacterDataHandler(parser.get(), FloorText);
  for (bool last = false; !last;) {
    void* buffer = XML_GetBuffer(parser.get(), kChunkBytes);
    if (!buffer) return false;
    const ssize_t got = read(file.fd(), buffer, kChunkBytes);
    if (got < 0) return false;
    last = got == 0;
    if (XML_ParseBuffer(parser.get(), static_cast<int>(got), last) != XML_STATUS_OK) return false;
  }
  return true;
}

}  // namespace import_bench

#include "windows/floor.h"

#include <windows.h>
#include <expat.h>

#include <filesystem>
#include <memory>

#include "import.h"
#include "platform/platform.h"
#include "xml/input_recovery.h"
#include "xml/xml_parser.h"

namespace windows_bench {

namespace {

constexpr int kChunkBytes = 64 * 1024;

void XMLCALL FloorStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL FloorEnd(void*, const XML_Char*) {}
void XMLCALL FloorText(void*, const XML_Char*, int) {}

using ExpatHandle = std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)>;

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

int IgnoreStart(void*, const char*) { return 0; }
int IgnoreEnd(void*) { return 0; }
int IgnoreText(void*, const char*, size_t) { return 0; }

}  // namespace

bool ParseWithOurParser(const std::wstring& path) {
  xml::ParserHandle parser = xml::CreateParser();
  platform::InputFile file;
  if (!parser || !file.Open(std::filesystem::path(path).u8string())) return false;
  parser->startElement = IgnoreStart;
  parser->endElement = IgnoreEnd;
  parser->characters = IgnoreText;
  xml::InputRecovery recovered(ReadLibraryInput, &file);
  return xml::Parse(parser.get(), xml::InputRecovery::Read, &recovered);
}

bool ParseWithExpatAlone(const std::wstring& path) {
  const FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  ExpatHandle parser(XML_ParserCreate(nullptr), XML_ParserFree);
  if (file.get() == INVALID_HANDLE_VALUE || !parser) return false;
  XML_SetElementHandler(parser.get(), FloorStart, FloorEnd);
  XML_SetCharacterDataHandler(parser.get(), FloorText);
  for (bool last = false; !last;) {
    void* buffer = XML_GetBuffer(parser.get(), kChunkBytes);
    DWORD got = 0;
    if (!buffer || !ReadFile(file.get(), buffer, kChunkBytes, &got, nullptr)) return false;
    last = got == 0;
    if (XML_ParseBuffer(parser.get(), static_cast<int>(got), last) != XML_STATUS_OK) return false;
  }
  return true;
}

}  // namespace windows_bench

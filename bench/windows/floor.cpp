/*
 * Parses one library file in two ways, through our XML layer and through expat alone, so that a
 * caller can time the one against the other. Both read the file as a stream and drop what they
 * find. They return only whether the parse succeeded, and a file that cannot be opened counts as a
 * failed parse.
 */
#include "windows/floor.h"

#include <windows.h>

#include <filesystem>

#include "expat_floor.h"
#include "import.h"
#include "platform/platform.h"
#include "xml/input_recovery.h"
#include "xml/xml_parser.h"

using marovel::ReadLibraryInput;

namespace windows_bench {

namespace {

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
  // Sits between file and parser: xml::Parse pulls from it, and it pulls from `file`, so both must
  // outlive the parse.
  xml::InputRecovery recovered(ReadLibraryInput, &file);
  return xml::Parse(parser.get(), xml::InputRecovery::Read, &recovered);
}

bool ParseWithExpatAlone(const std::wstring& path) {
  const FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return false;
  return bench_floor::ParseWithExpatAlone([&file](void* buffer, size_t wanted) -> long long {
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with `got` at 0, so the end reads as 0 and only a
    // failed read as -1.
    return ReadFile(file.get(), buffer, static_cast<DWORD>(wanted), &got, nullptr) ? static_cast<long long>(got) : -1;
  });
}

}  // namespace windows_bench

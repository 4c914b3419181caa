// Reading the library file, the same on every platform.
#include "platform/platform.h"

namespace platform {

InputFile::~InputFile() {
  if (file_) std::fclose(file_);
}

InputFile::ReadResult InputFile::Read(char* buffer, size_t wanted, size_t* delivered) {
  *delivered = std::fread(buffer, 1, wanted, file_);
  if (*delivered == wanted) return ReadResult::More;
  return std::ferror(file_) ? ReadResult::Failed : ReadResult::End;
}

}  // namespace platform

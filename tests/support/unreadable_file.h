// A playlist folder's file whose every read fails, as the system fails one,
// with the given reason.
#pragma once

#include <cstddef>

#include "platform/platform.h"

class UnreadableFile final : public platform::FolderFile {
 public:
  explicit UnreadableFile(platform::SystemError why) : why_(std::move(why)) {}
  platform::InputFile::ReadResult Read(char*, size_t, size_t* delivered, platform::SystemError& error) override {
    *delivered = 0;
    error = why_;
    return platform::InputFile::ReadResult::Failed;
  }
  bool Rewind(platform::SystemError&) override { return true; }

 private:
  platform::SystemError why_;
};

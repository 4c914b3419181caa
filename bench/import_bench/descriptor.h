// A file descriptor closed when it goes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace import_bench {

class Descriptor {
 public:
  // `path` opened with `flags` (and O_CLOEXEC); fd() is -1 when it failed.
  Descriptor(const std::string& path, int flags) : fd_(open(path.c_str(), flags | O_CLOEXEC)) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace import_bench

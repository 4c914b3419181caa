/*
 * Answers short-path lookups by passing each on to ShortPathOf.
 */
#include "platform/platform.h"

namespace platform {

namespace {

class TheSystemsShortPaths final : public ShortPaths {
 public:
  std::optional<std::string> Of(const std::string& path, ShortNamesFor wanted) override {
    return ShortPathOf(path, drives_, folders_, wanted);
  }

 private:
  // Kept between calls and passed to each lookup, so what one records can serve the next.
  KnownDrives drives_;
  KnownFolders folders_;
};

}  // namespace

std::unique_ptr<ShortPaths> SystemShortPaths() { return std::make_unique<TheSystemsShortPaths>(); }

}  // namespace platform

#include "platform/posix/linux_calls.h"

#include <fcntl.h>
#include <iconv.h>
#include <stdio.h>

#include <mutex>
#include <string_view>

namespace platform::linux_only {

int RenameNoReplace(int folder, const char* from, const char* to) {
  return renameat2(folder, from, folder, to, RENAME_NOREPLACE);
}

std::int64_t LastWriteOf(const struct stat& info) {
  return std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
}

namespace {

// One iconv direction, opened once. The names are explicit so that the
// process locale, which belongs to the host, plays no part.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    if (IsOpen()) iconv_close(handle_);
  }

  bool IsOpen() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // The whole of `input` converted, or empty when any of it fails.
  std::string Convert(std::string_view input) {
    char output[16];                             // one unit in either direction needs at most 4 bytes
    char* in = const_cast<char*>(input.data());  // iconv's signature lacks const
    size_t inLeft = input.size();
    char* out = output;
    size_t outLeft = sizeof output;
    const size_t result = iconv(handle_, &in, &inLeft, &out, &outLeft);
    if (result == static_cast<size_t>(-1) || inLeft != 0) {
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
      return {};
    }
    return std::string(output, static_cast<size_t>(out - output));
  }

 private:
  iconv_t handle_;
};

std::string Utf16LeOf(char16_t unit) { return {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)}; }

struct Cp932Converters {
  std::mutex lock;  // an iconv descriptor is not safe to share between threads
  Converter toCp932{"CP932", "UTF-16LE"};
  Converter fromCp932{"UTF-16LE", "CP932"};
};

}  // namespace

std::optional<std::string> IconvCp932OfUnit(char16_t unit) {
  static Cp932Converters converters;
  if (!converters.toCp932.IsOpen() || !converters.fromCp932.IsOpen()) return std::nullopt;

  const std::string unitBytes = Utf16LeOf(unit);
  std::lock_guard<std::mutex> guard(converters.lock);
  std::string code = converters.toCp932.Convert(unitBytes);
  if (code.empty() || converters.fromCp932.Convert(code) != unitBytes) return std::string();
  return code;
}

}  // namespace platform::linux_only

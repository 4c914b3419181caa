// libFuzzer target for the input recovery alone: for any bytes, the output is
// the same however the input is split or read, and the output of a repaired
// (UTF-8) document is valid UTF-8 with nothing XML forbids and nothing left
// to repair.
//   cmake --preset fuzz && cmake --build --preset fuzz --target input_recovery_fuzzer
//   build/fuzz/tests/fuzz/input_recovery_fuzzer CORPUS -max_total_time=120 -dict=tests/fuzz/recovery.dict
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "memory_input.h"
#include "text/ascii.h"
#include "text/utf8.h"
#include "xml/input_recovery.h"

namespace {

struct Recovered {
  std::string bytes;
  bool repaired = false;
};

Recovered RecoverInPieces(std::string_view input, size_t piece) {
  xml::RecoveryFilter filter;
  Recovered out;
  for (size_t at = 0; at < input.size(); at += piece) filter.Feed(input.substr(at, piece), out.bytes);
  filter.Finish(out.bytes);
  out.repaired = filter.Repairs();
  return out;
}

std::string ReadThrough(std::string_view input, size_t sourceChunk, size_t wanted) {
  MemoryInput source{input, sourceChunk};
  xml::InputRecovery recovery(MemoryInput::Read, &source);
  std::string out;
  std::string buffer(wanted, '\0');
  for (;;) {
    size_t delivered = 0;
    const xml::InputStatus status = xml::InputRecovery::Read(buffer.data(), wanted, &delivered, &recovery);
    if (status == xml::InputStatus::Failed || delivered > wanted) abort();
    out.append(buffer.data(), delivered);
    if (status == xml::InputStatus::End) return out;
  }
}

bool IsAllowedCharacter(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
}

// Valid UTF-8 (U+FFFD only as its own three bytes) of characters XML allows.
bool IsCleanUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const text::Utf8Character c = text::ReadUtf8(bytes);
    if (c.codePoint == text::kReplacementCharacter && !text::StartsWith(bytes, "\xEF\xBF\xBD")) return false;
    if (!IsAllowedCharacter(c.codePoint)) return false;
    bytes.remove_prefix(c.length);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const Recovered whole = RecoverInPieces(input, size + 1);
  const size_t piece = size == 0 ? 1 : 1 + data[0] % 19;
  if (RecoverInPieces(input, piece).bytes != whole.bytes) abort();
  const size_t sourceChunk = size == 0 ? 1 : 1 + data[size / 2] % 23;
  const size_t wanted = size == 0 ? 1 : 1 + data[size - 1] % 29;
  if (ReadThrough(input, sourceChunk, wanted) != whole.bytes) abort();
  if (!whole.repaired) {
    if (whole.bytes != input) abort();  // passed through byte for byte
    return 0;
  }
  if (!IsCleanUtf8(whole.bytes)) abort();
  if (RecoverInPieces(whole.bytes, whole.bytes.size() + 1).bytes != whole.bytes) abort();
  return 0;
}

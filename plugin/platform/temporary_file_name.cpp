/*
 * Names are built from clock, counter and process id but recognised by form alone, whichever
 * process made them.
 */
#include "platform/temporary_file_name.h"

#include <atomic>
#include <chrono>
#include <cstdint>

#include "text/mixed.h"

namespace platform {

namespace {

constexpr std::string_view kPrefix = ".marovel-";
constexpr std::string_view kSuffix = ".tmp";
constexpr size_t kDigits = 16;
constexpr std::string_view kHexDigits = "0123456789abcdef";

}  // namespace

std::string NewTemporaryFileName(unsigned long processId) {
  static std::atomic<uint64_t> counter{0};
  const uint64_t now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // The id is shifted clear of the counter's low 32 bits; the atomic step gives concurrent calls
  // different counts even at one clock reading.
  uint64_t value = text::Mixed(now ^ text::Mixed(counter.fetch_add(1) ^ (static_cast<uint64_t>(processId) << 32)));
  std::string name(kPrefix);
  // Lowest four bits first: a value ending in 0x2F starts "f2".
  for (size_t digit = 0; digit < kDigits; ++digit, value >>= 4) name.push_back(kHexDigits[value & 0xF]);
  name += kSuffix;
  return name;
}

bool IsTemporaryFileName(std::string_view name) {
  // 9 + 16 + 4 = 29; without this, extra characters between digits and suffix would go unnoticed.
  if (name.size() != kPrefix.size() + kDigits + kSuffix.size()) return false;
  if (name.substr(0, kPrefix.size()) != kPrefix || name.substr(name.size() - kSuffix.size()) != kSuffix) return false;
  const std::string_view digits = name.substr(kPrefix.size(), kDigits);
  return digits.find_first_not_of(kHexDigits) == std::string_view::npos;
}

}  // namespace platform

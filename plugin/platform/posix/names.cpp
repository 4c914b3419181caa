// Comparing and composing names, on Linux and other POSIX systems.
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <climits>
#include <vector>

#include "platform/platform.h"
#include "text/name_case.h"
#include "text/utf8.h"

namespace platform {

namespace {

bool IsAscii(std::string_view text) {
  for (const char byte : text) {
    if (static_cast<unsigned char>(byte) >= 0x80) return false;
  }
  return true;
}

}  // namespace

bool SameNames(std::string_view a, std::string_view b) { return text::SameAsNames(a, b); }

std::string ComposedForm(std::string_view utf8) {
  // ASCII is composed already; so is most of what is asked.
  if (IsAscii(utf8) || !text::IsValidUtf8(utf8) || utf8.size() > INT_MAX / 4) return std::string(utf8);
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return std::string(utf8);

  const auto length = static_cast<int32_t>(utf8.size());
  std::vector<UChar> wide(utf8.size() + 1);
  int32_t wideLength = 0;
  u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &wideLength, utf8.data(), length, &status);
  if (U_FAILURE(status)) return std::string(utf8);
  // A composed form is never longer than its decomposed one but for a few
  // characters that NFC splits; three units each bound those.
  std::vector<UChar> composed(static_cast<size_t>(wideLength) * 3 + 1);
  const int32_t composedLength = unorm2_normalize(nfc, wide.data(), wideLength, composed.data(),
                                                  static_cast<int32_t>(composed.size()), &status);
  if (U_FAILURE(status)) return std::string(utf8);
  std::string out(static_cast<size_t>(composedLength) * 3, '\0');
  int32_t outLength = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &outLength, composed.data(), composedLength, &status);
  if (U_FAILURE(status)) return std::string(utf8);
  out.resize(static_cast<size_t>(outLength));
  return out;
}

}  // namespace platform

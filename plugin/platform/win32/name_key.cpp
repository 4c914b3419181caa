#include "platform/win32/name_key.h"

#include <windows.h>

#include <vector>

#include "text/utf8.h"

namespace platform::win32 {

namespace {

constexpr size_t kUnits = 0x10000;

// The system's upper case of every unit, asked for once a process in one
// call (surrogates left out: alone they are no character), unit by unit only
// where that call fails.
std::vector<wchar_t> BuildUpperCaseTable() {
  std::vector<wchar_t> units;
  units.reserve(kUnits);
  for (size_t unit = 1; unit < kUnits; ++unit)
    if (!text::IsSurrogate(static_cast<char32_t>(unit))) units.push_back(static_cast<wchar_t>(unit));
  std::vector<wchar_t> upper(units.size());
  const int size = static_cast<int>(units.size());
  const bool whole = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, units.data(), size, upper.data(), size,
                                   nullptr, nullptr, 0) == size;
  std::vector<wchar_t> table(kUnits);
  for (size_t unit = 0; unit < kUnits; ++unit) table[unit] = static_cast<wchar_t>(unit);
  for (size_t at = 0; at < units.size(); ++at) {
    wchar_t mapped = upper[at];
    if (!whole &&
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, &units[at], 1, &mapped, 1, nullptr, nullptr, 0) != 1)
      mapped = units[at];
    // A separator or a surrogate made of another unit would split or join
    // what the caller's offsets hold apart.
    if (mapped != L'\\' && !text::IsSurrogate(static_cast<char32_t>(mapped))) table[static_cast<size_t>(units[at])] = mapped;
  }
  return table;
}

}  // namespace

std::wstring SystemNameUpperCase(std::wstring_view wide) {
  static const std::vector<wchar_t> table = BuildUpperCaseTable();
  std::wstring upper(wide);
  for (wchar_t& unit : upper) unit = table[static_cast<size_t>(unit)];
  return upper;
}

std::string Utf8OfName(std::wstring_view wide) {
  // wchar_t is a UTF-16 unit on Windows.
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return text::Utf8OfUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::string NameKeyOf(std::wstring_view wide) { return Utf8OfName(SystemNameUpperCase(wide)); }

}  // namespace platform::win32

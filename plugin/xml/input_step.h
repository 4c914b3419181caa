// One step of reading a run of a known shape in a window of input that may
// end before the run does: it matched, it cannot be that run, or the bytes
// ran out (more input decides). The pre-filter's pairs and items read so.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace xml {

enum class Step { Matched, Mismatch, Short };

// `literal` at `at`, as far as the window goes; Matched moves `at` past it.
inline Step MatchLiteral(std::string_view window, size_t& at, std::string_view literal) {
  const size_t available = std::min(literal.size(), window.size() - at);
  if (window.compare(at, available, literal.substr(0, available)) != 0) return Step::Mismatch;
  if (available < literal.size()) return Step::Short;
  at += literal.size();
  return Step::Matched;
}

}  // namespace xml

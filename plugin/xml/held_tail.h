// The feed of a filter that decides its input from the start and may leave
// an undecided tail (a reference, a pair, cut by the end of a piece), which
// it decides again once enough of the bytes after it have joined it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace xml {

// Feeds `bytes` to `decide` after `held`, the tail of earlier bytes left
// undecided. `decide(input)` decides from the start of `input` and returns
// how many bytes it used. The held tail is joined by at most `joinBytes` new
// bytes at a time, as many as decide any tail the filter leaves, so that only
// a short copy is ever made; once nothing is held, the rest of `bytes` is
// decided where it lies, and what it leaves is held.
template <typename Decide>
void FeedAfterHeldTail(std::string& held, std::string_view bytes, size_t joinBytes, Decide&& decide) {
  while (!held.empty() && !bytes.empty()) {
    const size_t joined = std::min(bytes.size(), joinBytes);
    held.append(bytes.data(), joined);
    bytes.remove_prefix(joined);
    held.erase(0, decide(std::string_view(held)));
  }
  if (held.empty()) held.assign(bytes.substr(decide(bytes)));
}

}  // namespace xml

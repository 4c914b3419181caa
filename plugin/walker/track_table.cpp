#include "walker/track_table.h"

#include <algorithm>

#include "text/utf8.h"

namespace walker {

using text::StartsWith;
using text::UpToNul;

namespace {

constexpr std::string_view kScheme = "file://";
constexpr std::string_view kLocalhost = "file://localhost/";

// The host-naming prefix that the rest of the URL follows, as a Windows path:
// "\\" for a network share, nothing for a local drive.
std::string_view SplitHost(std::string_view& url) {
  if (StartsWith(url, kLocalhost)) {
    if (url.size() > kLocalhost.size() && url[kLocalhost.size()] == '/') {
      url.remove_prefix(kLocalhost.size() + 1);
      return "\\\\";
    }
    return {};  // the general rule below removes it
  }
  if (StartsWith(url, "file:///")) {
    url.remove_prefix(kScheme.size() + 1);
    return {};
  }
  if (StartsWith(url, kScheme)) {
    url.remove_prefix(kScheme.size());
    return "\\\\";
  }
  return {};
}

}  // namespace

std::string NormaliseLocation(std::string_view url) {
  url = UpToNul(url);
  std::string path(SplitHost(url));
  path.reserve(path.size() + url.size());
  for (size_t at = 0; at < url.size();) {
    size_t next = url.find(kLocalhost, at);
    if (next == std::string_view::npos) next = url.size();
    path.append(url, at, next - at);
    at = std::min(url.size(), next + kLocalhost.size());
  }
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

}  // namespace walker

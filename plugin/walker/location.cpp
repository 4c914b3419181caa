#include "walker/location.h"

#include <algorithm>

#include "text/percent_decode.h"
#include "text/utf8.h"

namespace walker {

namespace {

constexpr std::string_view kLocalhost = "file://localhost/";

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char p, char t) { return p == AsciiLower(t); });
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool StartsWithDrive(std::string_view path) { return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':'; }

// A URL scheme as RFC 3986 writes it, of two characters or more: a single
// letter before ":" is a drive.
bool HasOtherScheme(std::string_view url) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon < 2 || !IsAsciiLetter(url[0])) return false;
  return std::all_of(url.begin() + 1, url.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

// Splits a file URL into the Windows prefix its host gives ("\\" for a
// network share, "\" for a path from the root, nothing for a drive) and
// leaves in `url` the path that follows it.
std::string_view SplitHost(std::string_view& url) {
  url.remove_prefix(std::string_view("file://").size());
  if (StartsWithIgnoringCase(url, "localhost/")) {
    url.remove_prefix(std::string_view("localhost/").size());
    if (!url.empty() && url.front() == '/') {
      url.remove_prefix(1);
      return "\\\\";
    }
    return {};  // the general rule below removes any further "file://localhost/"
  }
  if (!url.empty() && url.front() == '/') {
    url.remove_prefix(1);
    return StartsWithDrive(url) ? "" : "\\";
  }
  return StartsWithDrive(url) ? "" : "\\\\";
}

}  // namespace

NormalisedLocation NormaliseLocation(std::string_view url) {
  url = text::UpToNul(url);
  const bool isFileUrl = StartsWithIgnoringCase(url, "file://");
  if (!isFileUrl && HasOtherScheme(url)) return {std::string(url), true};

  std::string path(isFileUrl ? SplitHost(url) : std::string_view());
  path.reserve(path.size() + url.size());
  for (size_t at = 0; at < url.size();) {
    size_t next = url.find(kLocalhost, at);
    if (next == std::string_view::npos) next = url.size();
    path.append(url, at, next - at);
    at = std::min(url.size(), next + kLocalhost.size());
  }
  std::replace(path.begin(), path.end(), '/', '\\');
  return {std::move(path), false};
}

std::string TrackLine(std::string_view url, const text::Cp932Table& cp932, size_t* replaced) {
  NormalisedLocation location = NormaliseLocation(url);
  if (!location.isUrl) text::PercentDecodeInPlace(location.text);
  std::string line;
  *replaced += text::AppendUtf8AsCp932(line, location.text, cp932);
  return line;
}

}  // namespace walker

#include "library/location.h"

#include <algorithm>

#include "text/ascii.h"
#include "text/percent_decode.h"

namespace library {

namespace {

constexpr std::string_view kFileScheme = "file://";
constexpr std::string_view kLocalhostUrl = "file://localhost/";

// A URL scheme as RFC 3986 writes it, of two characters or more: a single
// letter before ":" is a drive.
bool HasOtherScheme(std::string_view url) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon < 2 || !text::IsAsciiLetter(url[0])) return false;
  return std::all_of(url.begin() + 1, url.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
    return text::IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

// What follows "file://" in a location that ends at its first NUL; none
// for another scheme or none.
std::optional<std::string_view> AfterFileScheme(std::string_view location) {
  location = text::UpToNul(location);
  if (!text::StartsWithIgnoringAsciiCase(location, kFileScheme)) return std::nullopt;
  return location.substr(kFileScheme.size());
}

FileUrl SplitAtHost(std::string_view afterScheme) {
  const size_t slash = afterScheme.find('/');
  if (slash == std::string_view::npos) return {afterScheme, {}};
  return {afterScheme.substr(0, slash), afterScheme.substr(slash)};
}

// The Windows prefix the host of a file URL gives ("\\" for a network
// share, "\" for a path from the root, nothing for a drive), `rest` being
// what follows "file://" and left holding the path after the prefix.
std::string_view WindowsPrefix(std::string_view& rest) {
  const FileUrl url = SplitAtHost(rest);
  if (!url.host.empty() && IsLocalhost(url.host) && !url.path.empty()) {
    rest = url.path.substr(1);
    if (!rest.empty() && rest.front() == '/') {
      rest.remove_prefix(1);
      return "\\\\";
    }
    // A path without a drive is from the root, as after "file:///"; a further
    // "file://localhost/" is the general rule's, which removes it.
    if (rest.empty() || text::StartsWithDrive(rest) || text::StartsWith(rest, kLocalhostUrl)) return {};
    return "\\";
  }
  if (url.host.empty() && !url.path.empty()) {
    rest = url.path.substr(1);
    return text::StartsWithDrive(rest) ? "" : "\\";
  }
  // Any other host is a drive written as one ("file://C:/") or a server.
  return text::StartsWithDrive(rest) ? "" : "\\\\";
}

// The one percent-decoding of a location: each `from` first made `to`, so
// that what an escape gives ("%2F", "%5C") stays inside its component.
void DecodeInPlace(std::string& path, char from, char to) {
  if (from != to) std::replace(path.begin(), path.end(), from, to);
  text::PercentDecodeInPlace(path);
}

}  // namespace

std::optional<FileUrl> ReadFileUrl(std::string_view location) {
  const std::optional<std::string_view> afterScheme = AfterFileScheme(location);
  if (!afterScheme) return std::nullopt;
  return SplitAtHost(*afterScheme);
}

bool IsLocalhost(std::string_view host) { return host.empty() || text::EqualsIgnoringAsciiCase(host, "localhost"); }

NormalisedLocation NormaliseLocation(std::string_view url) {
  url = text::UpToNul(url);
  const std::optional<std::string_view> afterScheme = AfterFileScheme(url);
  if (!afterScheme && HasOtherScheme(url)) return {std::string(url), true};

  std::string_view rest = afterScheme ? *afterScheme : url;
  std::string path(afterScheme ? WindowsPrefix(rest) : std::string_view());
  path.reserve(path.size() + rest.size());
  for (size_t at = 0; at < rest.size();) {
    size_t next = rest.find(kLocalhostUrl, at);
    if (next == std::string_view::npos) next = rest.size();
    path.append(rest, at, next - at);
    at = std::min(rest.size(), next + kLocalhostUrl.size());
  }
  std::replace(path.begin(), path.end(), '/', '\\');
  return {std::move(path), false};
}

std::string DecodedPath(std::string_view asWritten, char separator) {
  std::string path(asWritten);
  DecodeInPlace(path, '/', separator);
  return path;
}

TrackPath TrackPathOf(std::string_view location) {
  TrackPath path = NormaliseLocation(location);
  if (!path.isUrl) DecodeInPlace(path.text, '\\', '\\');
  return path;
}

TrackPath TrackPathOf(std::string_view location, char separator) {
  TrackPath path = NormaliseLocation(location);
  if (!path.isUrl) DecodeInPlace(path.text, '\\', separator);
  return path;
}

}  // namespace library

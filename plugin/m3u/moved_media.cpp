/*
 * Works out whether a library's media folder now stands beside the library file, and rewrites
 * track URLs to that place. FolderUrl holds the recorded folder in a comparable form and cuts it
 * off the front of a track's URL. MediaFolderNow checks the old place first and only then looks
 * for candidates. MovedMedia ties these together for one import: TakeMusicFolder, then Decide,
 * then PathOf for each track, where the first track under the folder settles whether rewriting
 * goes on.
 */
#include "m3u/moved_media.h"

#include <algorithm>

#include "m3u/track_line.h"
#include "text/ascii.h"
#include "text/name_case.h"
#include "text/percent_decode.h"

namespace m3u {

namespace {

constexpr std::string_view kFileScheme = "file://";

// A file URL's host and its path from the "/" after the host on; none for
// another URL, or one with nothing after its host.
struct UrlParts {
  std::string_view host;
  std::string_view path;
};

std::optional<UrlParts> PartsOf(std::string_view url) {
  url = text::UpToNul(url);
  if (!text::StartsWithIgnoringAsciiCase(url, kFileScheme)) return std::nullopt;
  url.remove_prefix(kFileScheme.size());
  const size_t slash = url.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  return UrlParts{url.substr(0, slash), url.substr(slash)};
}

bool IsLocalhost(std::string_view host) { return host.empty() || text::EqualsIgnoringAsciiCase(host, "localhost"); }

char SeparatorOf(platform::PathStyle style) { return style == platform::PathStyle::Windows ? '\\' : '/'; }

std::string Joined(std::string_view folder, std::string_view name, platform::PathStyle style) {
  std::string path(folder);
  // A root such as "C:\" or "/" already ends in a separator, and must not get a second one.
  const bool endsInSeparator = !path.empty() && (path.back() == SeparatorOf(style) || path.back() == '/');
  if (!endsInSeparator) path += SeparatorOf(style);
  path.append(name);
  return path;
}

// Where the media folder was, as a local path of `style`.
struct OldPlace {
  enum class Kind : uint8_t { OnAShare, Local, Elsewhere } kind;
  std::string path;  // for Local: without a separator at its end, but for a root's
};

// The kind steers MediaFolderNow: OnAShare ends its search, Local is asked of the file system, and
// Elsewhere counts as gone without asking.
OldPlace OldPlaceOf(std::string_view url, platform::PathStyle style) {
  NormalisedLocation location = NormaliseLocation(url);
  if (location.isUrl) return {OldPlace::Kind::Elsewhere, {}};
  std::string& path = location.text;
  if (text::StartsWith(path, "\\\\")) return {OldPlace::Kind::OnAShare, {}};
  const bool windows = style == platform::PathStyle::Windows;
  // Done before the decoding, so that a backslash written as %5C stays part of a name.
  if (!windows) std::replace(path.begin(), path.end(), '\\', '/');
  text::PercentDecodeInPlace(path);
  const bool onADrive = path.size() >= 3 && text::IsAsciiLetter(path[0]) && path[1] == ':' && path[2] == '\\';
  const bool fromTheRoot = !path.empty() && path[0] == '/';
  // A path with a NUL in it would name another one to the system.
  if (!(windows ? onADrive : fromTheRoot) || path.find('\0') != std::string::npos)
    return {OldPlace::Kind::Elsewhere, {}};
  // The length of "C:\" or "/", below which no separator is taken off: "C:\" without its last
  // character would no longer name the root.
  const size_t root = windows ? 3 : 1;
  while (path.size() > root && path.back() == SeparatorOf(style)) path.pop_back();
  return {OldPlace::Kind::Local, std::move(path)};
}

// A name that may stand for a folder beside the library: none of a drive,
// of "." or "..", or with a separator in it.
bool IsFolderName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view(":/\\\0", 4)) == std::string_view::npos;
}

}  // namespace

// --- FolderUrl -------------------------------------------------------------

std::optional<FolderUrl> FolderUrl::Of(std::string_view url) {
  const std::optional<UrlParts> parts = PartsOf(url);
  if (!parts) return std::nullopt;
  std::string host(IsLocalhost(parts->host) ? std::string_view() : parts->host);
  std::transform(host.begin(), host.end(), host.begin(), text::AsciiLower);
  std::string path(parts->path);
  text::PercentDecodeInPlace(path);
  while (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) return std::nullopt;
  return FolderUrl(std::move(host), std::move(path));
}

std::optional<std::string_view> FolderUrl::RestOf(std::string_view location) const {
  const std::optional<UrlParts> parts = PartsOf(location);
  if (!parts) return std::nullopt;
  // host_ is empty for a local folder, so a local location matches only that, and a named host
  // must match by name.
  if (IsLocalhost(parts->host) ? !host_.empty() : !text::EqualsIgnoringAsciiCase(parts->host, host_))
    return std::nullopt;
  const std::string_view path = parts->path;
  std::string decoded;
  decoded.reserve(path_.size());
  // Decodes only as much as the folder's path is long, and `taken` counts the escaped bytes used.
  // For the folder "/C:/iTunes Media" (16 bytes) and "/C:/iTunes%20Media/a%20b.mp3", `taken` is 18
  // and the rest is "a%20b.mp3".
  const size_t taken = text::PercentDecodePrefix(path, path_.size(), decoded);
  // The "/" must follow at once, or "/C:/iTunes Media 2/a.mp3" would pass as being under
  // "/C:/iTunes Media".
  if (taken >= path.size() || path[taken] != '/' || !text::SameAsNames(decoded, path_)) return std::nullopt;
  return path.substr(taken + 1);
}

std::string_view FolderUrl::LastName() const {
  return std::string_view(path_).substr(path_.rfind('/') + 1);  // the path begins with a "/"
}

// --- Where the media folder is now ------------------------------------------

std::optional<std::string> MediaFolderNow(std::string_view musicFolderUrl, std::string_view libraryFolder,
                                          platform::PathStyle style, library::FileQueries& files) {
  const std::optional<FolderUrl> folder = FolderUrl::Of(musicFolderUrl);
  if (!folder) return std::nullopt;
  const OldPlace old = OldPlaceOf(musicFolderUrl, style);
  if (old.kind == OldPlace::Kind::OnAShare) return std::nullopt;
  if (old.kind == OldPlace::Kind::Local && files.IsFolder(old.path)) return std::nullopt;

  constexpr std::string_view kMedia = "iTunes Media", kMusic = "iTunes Music";
  const std::string_view ownName = folder->LastName();
  const std::string_view names[] = {kMedia, kMusic, ownName};
  const size_t looked = IsFolderName(ownName) && ownName != kMedia && ownName != kMusic ? 3 : 2;
  for (size_t at = 0; at < looked; ++at) {
    std::string candidate = Joined(libraryFolder, names[at], style);
    if (files.IsFolder(candidate)) return candidate;
  }
  return std::nullopt;
}

// --- One import's moved tracks -----------------------------------------------

void MovedMedia::TakeMusicFolder(std::string_view url) {
  if (state_ == State::Undecided) musicFolderUrl_ = std::string(url);
}

void MovedMedia::Decide() {
  if (state_ != State::Undecided) return;
  // Set first, so that each early return below leaves the rewriting off and a second call does
  // nothing.
  state_ = State::Off;
  if (!musicFolderUrl_) return;
  std::optional<std::string> now = MediaFolderNow(*musicFolderUrl_, libraryFolder_, style_, files_);
  if (!now) return;
  // This has a value here, since MediaFolderNow gives a folder only for a URL that FolderUrl::Of
  // accepts; PathOf relies on it.
  from_ = FolderUrl::Of(*musicFolderUrl_);
  to_ = std::move(*now);
  state_ = State::Unconfirmed;
}

std::optional<std::string> MovedMedia::PathOf(std::string_view url) {
  if (!Active()) return std::nullopt;
  const std::optional<std::string_view> rest = from_->RestOf(url);
  if (!rest) return std::nullopt;
  std::string tail(*rest);
  // Comes before the decoding, so that only the URL's own separators are turned and an escaped %2F
  // is not.
  if (style_ == platform::PathStyle::Windows) std::replace(tail.begin(), tail.end(), '/', '\\');
  text::PercentDecodeInPlace(tail);
  std::string path = Joined(to_, tail, style_);
  // Tracks outside the media folder have returned above and decide nothing. The first one under it
  // is looked up on disk, and a missing file turns the rewriting off for the rest of the import;
  // once confirmed, later tracks are not checked.
  if (state_ == State::Unconfirmed) {
    const bool there = path.find('\0') == std::string::npos && files_.LastWriteTime(path);
    state_ = there ? State::Confirmed : State::Off;
    if (!there) return std::nullopt;
  }
  ++count_;
  return path;
}

}  // namespace m3u

#include "library/moved_media.h"

#include <algorithm>

#include "library/location.h"
#include "text/ascii.h"
#include "text/name_case.h"

namespace library {

namespace {

char SeparatorOf(platform::PathStyle style) { return style == platform::PathStyle::Windows ? '\\' : '/'; }

std::string Joined(std::string_view folder, std::string_view name, platform::PathStyle style) {
  std::string path(folder);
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

OldPlace OldPlaceOf(std::string_view url, platform::PathStyle style) {
  // A share as the URL names one, before decoding: a "%5C" is no separator.
  if (text::StartsWith(NormaliseLocation(url).text, "\\\\")) return {OldPlace::Kind::OnAShare, {}};
  TrackPath location = TrackPathOf(url, SeparatorOf(style));
  if (location.isUrl) return {OldPlace::Kind::Elsewhere, {}};
  std::string& path = location.text;
  const bool windows = style == platform::PathStyle::Windows;
  const bool onADrive = text::StartsWithDrive(path) && path.size() >= 3 && path[2] == '\\';
  const bool fromTheRoot = !path.empty() && path[0] == '/';
  // A path with a NUL in it would name another one to the system.
  if (!(windows ? onADrive : fromTheRoot) || path.find('\0') != std::string::npos)
    return {OldPlace::Kind::Elsewhere, {}};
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

// The folder of a track by its URL as written: tracks whose URLs share it
// lie in one folder, and a copy lacks a folder whole (its podcasts, an
// artist left out) more often than one file of it.
std::string_view FolderOf(std::string_view url) { return url.substr(0, url.rfind('/')); }

}  // namespace

// --- FolderUrl -------------------------------------------------------------

FolderUrl::FolderUrl(std::string host, std::string path, bool composedAsOne, const platform::PathRules& paths)
    : paths_(&paths),
      host_(std::move(host)),
      path_(std::move(path)),
      compared_(composedAsOne ? paths.ComposedForm(path_) : path_),
      separators_(static_cast<size_t>(std::count(path_.begin(), path_.end(), '/'))),
      composedAsOne_(composedAsOne) {}

std::optional<FolderUrl> FolderUrl::Of(std::string_view url, const platform::PathRules& paths) {
  const std::optional<FileUrl> parts = ReadFileUrl(url);
  if (!parts || parts->path.empty()) return std::nullopt;
  std::string host(IsLocalhost(parts->host) ? std::string_view() : parts->host);
  std::transform(host.begin(), host.end(), host.begin(), text::AsciiLower);
  std::string path = DecodedPath(parts->path, '/');
  while (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) return std::nullopt;
  // A Mac's path has no drive: "/Users/...", not "/C:/...".
  const bool onADrive = text::StartsWithDrive(std::string_view(path).substr(1));
  const bool fromAMac = host.empty() && !onADrive;
  return FolderUrl(std::move(host), std::move(path), fromAMac, paths);
}

std::optional<std::string_view> FolderUrl::RestOf(std::string_view location) const {
  const std::optional<FileUrl> parts = ReadFileUrl(location);
  if (!parts || parts->path.empty()) return std::nullopt;
  if (IsLocalhost(parts->host) ? !host_.empty() : !text::EqualsIgnoringAsciiCase(parts->host, host_))
    return std::nullopt;
  // As many components as the folder has, and the "/" after them.
  const std::string_view path = parts->path;
  size_t end = 0;
  for (size_t seen = 0; seen <= separators_; ++seen) {
    end = path.find('/', seen == 0 ? 0 : end + 1);
    if (end == std::string_view::npos) return std::nullopt;
  }
  std::string decoded = DecodedPath(path.substr(0, end), '/');
  if (decoded != path_) {
    if (composedAsOne_) decoded = paths_->ComposedForm(decoded);
    if (!paths_->SameNames(decoded, compared_)) return std::nullopt;
  }
  return path.substr(end + 1);
}

std::string_view FolderUrl::LastName() const {
  return std::string_view(path_).substr(path_.rfind('/') + 1);  // the path begins with a "/"
}

// --- Where the media folder is now ------------------------------------------

std::vector<std::string> MediaFoldersNow(std::string_view musicFolderUrl, std::string_view libraryFolder,
                                         const platform::PathRules& paths, platform::FileQueries& files) {
  const std::optional<FolderUrl> folder = FolderUrl::Of(musicFolderUrl, paths);
  const platform::PathStyle style = paths.Style();
  if (!folder) return {};
  const OldPlace old = OldPlaceOf(musicFolderUrl, style);
  if (old.kind == OldPlace::Kind::OnAShare) return {};
  if (old.kind == OldPlace::Kind::Local && files.IsFolder(old.path)) return {};

  constexpr std::string_view kMedia = "iTunes Media", kMusic = "iTunes Music";
  const std::string_view ownName = folder->LastName();
  const std::string_view names[] = {kMedia, kMusic, ownName};
  const size_t looked = IsFolderName(ownName) && ownName != kMedia && ownName != kMusic ? 3 : 2;
  std::vector<std::string> there;
  for (size_t at = 0; at < looked; ++at) {
    std::string candidate = Joined(libraryFolder, names[at], style);
    if (files.IsFolder(candidate)) there.push_back(std::move(candidate));
  }
  return there;
}

// --- One import's moved tracks -----------------------------------------------

void MovedMedia::TakeTailMusicFolder(std::string_view url) { tailUrl_ = std::string(url); }

void MovedMedia::TakeMusicFolder(std::string_view url) {
  if (state_ == State::Undecided) {
    musicFolderUrl_ = std::string(url);
  } else if (!musicFolderUrl_ && url != tailUrl_) {
    TurnOff();
  }
}

void MovedMedia::Decide() {
  if (state_ != State::Undecided) return;
  state_ = State::Off;
  if (!musicFolderUrl_ && !tailUrl_ && endReader_) tailUrl_ = endReader_();
  const std::optional<std::string>& url = musicFolderUrl_ ? musicFolderUrl_ : tailUrl_;
  if (!url) return;
  candidates_ = MediaFoldersNow(*url, libraryFolder_, paths_, files_);
  if (candidates_.empty()) return;
  from_ = FolderUrl::Of(*url, paths_);
  state_ = State::Unconfirmed;
}

std::optional<std::string> MovedMedia::RestOf(std::string_view url) const {
  const std::optional<std::string_view> rest = from_->RestOf(url);
  if (!rest) return std::nullopt;
  return DecodedPath(*rest, SeparatorOf(style_));
}

// A Mac's decomposed name may be held composed by the copy.
bool MovedMedia::IsThere(size_t at, const std::string& rest) {
  const std::string path = Joined(candidates_[at], rest, style_);
  if (path.find('\0') != std::string::npos) return false;
  if (files_.LastWriteTime(path)) return true;
  const std::string composed = paths_.ComposedForm(path);
  return composed != path && files_.LastWriteTime(composed);
}

bool MovedMedia::Hold(int32_t trackId, std::string_view url) {
  if (state_ != State::Unconfirmed) return false;
  if (!from_->RestOf(url)) return false;
  held_.push_back({trackId, std::string(url), false});
  heldIds_.insert(trackId);
  AskAsItComes();
  return true;
}

void MovedMedia::Forget(int32_t trackId) {
  if (state_ != State::Unconfirmed || heldIds_.erase(trackId) == 0) return;
  for (Held& track : held_) track.forgotten = track.forgotten || track.trackId == trackId;
}

bool MovedMedia::FolderAsked(size_t index) const {
  const std::string_view folder = FolderOf(held_[index].url);
  return std::any_of(asked_.begin(), asked_.end(),
                     [&](size_t asked) { return FolderOf(held_[asked].url) == folder; });
}

void MovedMedia::AskAsItComes() {
  if (othersAsked_ || asked_.size() == kFirstAsked) return;
  const size_t index = held_.size() - 1;
  if (FolderAsked(index)) return;
  asked_.push_back(index);
  if (IsThere(0, held_[index])) return Confirm(0);
  if (asked_.size() < kFirstAsked) return;
  // None of the first is there: a folder beside the library that holds them
  // decides now, so that most of the tracks need not wait for the end.
  othersAsked_ = true;
  TryCandidatesOnTheAsked(1);
}

void MovedMedia::AskSpreadOverTheHeld() {
  // How far into a stretch a track of a new folder is looked for: enough for
  // a few albums, never the whole of a long stretch.
  constexpr size_t kMostLookedAt = 64;
  const size_t count = held_.size();
  const auto isAsked = [this](size_t index) { return std::find(asked_.begin(), asked_.end(), index) != asked_.end(); };
  for (size_t stretch = 0; stretch < kSpreadAsked; ++stretch) {
    const size_t begin = count * stretch / kSpreadAsked, end = std::min(count * (stretch + 1) / kSpreadAsked,
                                                                         begin + kMostLookedAt);
    std::optional<size_t> chosen;
    for (size_t index = begin; index < end; ++index) {
      if (isAsked(index)) continue;
      if (!chosen) chosen = index;
      if (!FolderAsked(index)) {
        chosen = index;
        break;
      }
    }
    if (!chosen) continue;
    asked_.push_back(*chosen);
    if (IsThere(0, held_[*chosen])) return Confirm(0);
  }
}

void MovedMedia::EndTracks() {
  if (state_ != State::Unconfirmed) return;
  const size_t firstSpread = asked_.size();
  AskSpreadOverTheHeld();
  if (state_ == State::Confirmed) return;
  // Those asked as they came were asked at the other candidates already
  // when there were as many as the first may be.
  for (size_t at = 1; at < candidates_.size(); ++at) {
    for (size_t asked = othersAsked_ ? firstSpread : 0; asked < asked_.size(); ++asked) {
      if (IsThere(at, held_[asked_[asked]])) return Confirm(at);
    }
  }
  TurnOff();
}

// The first candidate was asked after each of them as it came.
void MovedMedia::TryCandidatesOnTheAsked(size_t first) {
  for (size_t at = first; at < candidates_.size(); ++at) {
    for (const size_t index : asked_) {
      if (IsThere(at, held_[index])) return Confirm(at);
    }
  }
}

void MovedMedia::Confirm(size_t at) {
  to_ = candidates_[at];
  state_ = State::Confirmed;
  released_ = true;
}

void MovedMedia::TurnOff() {
  state_ = State::Off;
  released_ = true;
}

std::vector<MovedMedia::HeldTrack> MovedMedia::TakeReleased() {
  if (!released_) return {};
  released_ = false;
  std::vector<HeldTrack> released;
  released.reserve(held_.size());
  for (Held& track : held_) {
    if (!track.forgotten) released.push_back({track.trackId, std::move(track.url)});
  }
  held_ = {};
  heldIds_ = {};
  asked_ = {};
  return released;
}

std::optional<std::string> MovedMedia::PathOf(std::string_view url) {
  if (!Active()) return std::nullopt;
  const std::optional<std::string> rest = RestOf(url);
  if (!rest) return std::nullopt;
  ++count_;
  return Joined(to_, *rest, style_);
}

}  // namespace library

#include "m3u/track_line.h"

#include <vector>

#include "text/ascii.h"
#include "text/utf8.h"

namespace m3u {

namespace {

// A path a short form may be asked for: valid UTF-8 on a drive ("X:\"),
// never a network path, and no "/" in it, which the system would take for
// one more separator, so that its components and ours line up one to one.
bool MayHaveShortPath(std::string_view path) {
  return text::StartsWithDrive(path) && path.size() > 2 && path[2] == '\\' && path.find('/') == std::string_view::npos &&
         text::IsValidUtf8(path);
}

bool HoldsOnlyCp932(std::string_view utf8, const text::Cp932Table& cp932) {
  while (!utf8.empty()) {
    const text::Utf8Character character = text::ReadUtf8(utf8);
    if (character.codePoint > 0xFFFF || !cp932.HasCode(static_cast<char16_t>(character.codePoint))) return false;
    utf8.remove_prefix(character.length);
  }
  return true;
}

// `path` with each component code page 932 cannot hold replaced by the one
// at its place in `shortPath`, in code page 932; none when the two do not
// line up or a short name used holds such a character as well.
std::optional<std::string> LineWithShortNames(std::string_view path, std::string_view shortPath,
                                              const text::Cp932Table& cp932) {
  const std::vector<std::string_view> components = text::SplitAt(path, '\\');
  const std::vector<std::string_view> shortComponents = text::SplitAt(shortPath, '\\');
  if (components.size() != shortComponents.size()) return std::nullopt;
  std::string mixed;
  mixed.reserve(path.size());
  for (size_t at = 0; at < components.size(); ++at) {
    if (at > 0) mixed += '\\';
    mixed.append(HoldsOnlyCp932(components[at], cp932) ? components[at] : shortComponents[at]);
  }
  std::string line;
  if (text::AppendUtf8AsCp932(line, mixed, cp932) != 0) return std::nullopt;
  return line;
}

// The line of a decoded `path` with short names, when it may have them and
// the system has them.
std::optional<std::string> ShortNameLine(std::string_view path, const text::Cp932Table& cp932,
                                         const TrackFiles& files) {
  if (!MayHaveShortPath(path)) return std::nullopt;
  const std::string_view name = path.substr(path.rfind('\\') + 1);
  const platform::ShortNamesFor wanted =
      HoldsOnlyCp932(name, cp932) ? platform::ShortNamesFor::FoldersOnly : platform::ShortNamesFor::EveryComponent;
  const std::optional<std::string> shortPath = files.shortPaths.Of(std::string(path), wanted);
  if (!shortPath) return std::nullopt;
  return LineWithShortNames(path, *shortPath, cp932);
}

// `path` with each component code page 932 cannot hold composed (NFC): a
// Mac writes names decomposed, and a copy may hold them composed. The
// others stay as they are, since composing changes some that code page 932
// holds (its compatibility ideographs). None where nothing changes.
std::optional<std::string> WithComposedComponents(std::string_view path, char separator, const text::Cp932Table& cp932,
                                                  const TrackFiles& files) {
  const std::vector<std::string_view> components = text::SplitAt(path, separator);
  std::string composed;
  composed.reserve(path.size());
  bool changed = false;
  for (size_t at = 0; at < components.size(); ++at) {
    if (at > 0) composed += separator;
    if (HoldsOnlyCp932(components[at], cp932)) {
      composed.append(components[at]);
      continue;
    }
    const std::string form = files.paths.ComposedForm(components[at]);
    changed = changed || form != components[at];
    composed += form;
  }
  if (!changed) return std::nullopt;
  return composed;
}

// A path from the root: a moved track's on POSIX, where no name has a short
// form.
bool IsFromTheRoot(std::string_view path) { return !path.empty() && path[0] == '/'; }

// The line of a decoded POSIX `path` composed, where the file of that name
// is there and code page 932 holds all of it: with no short names to stand
// for what it lacks, any other line keeps its spaces.
std::optional<std::string> ComposedLineFromTheRoot(std::string_view path, const text::Cp932Table& cp932,
                                                   const TrackFiles& files) {
  const std::optional<std::string> composed = WithComposedComponents(path, '/', cp932, files);
  if (!composed || !HoldsOnlyCp932(*composed, cp932)) return std::nullopt;
  if (!files.shortPaths.Of(*composed, platform::ShortNamesFor::FoldersOnly)) return std::nullopt;
  std::string line;
  text::AppendUtf8AsCp932(line, *composed, cp932);
  return line;
}

// The line of a decoded `path` with short names, or, where the system finds
// no file of that name, of its composed form: as it stands where code page
// 932 holds all of it, with short names otherwise.
std::optional<std::string> ShortOrComposedLine(std::string_view path, const text::Cp932Table& cp932,
                                               const TrackFiles& files) {
  if (IsFromTheRoot(path)) return ComposedLineFromTheRoot(path, cp932, files);
  if (std::optional<std::string> line = ShortNameLine(path, cp932, files)) return line;
  if (!MayHaveShortPath(path)) return std::nullopt;
  const std::optional<std::string> composed = WithComposedComponents(path, '\\', cp932, files);
  if (!composed) return std::nullopt;
  return ShortNameLine(*composed, cp932, files);
}

// `text` in code page 932, each character it lacks a space, counted.
std::string LineOf(std::string_view text, const text::Cp932Table& cp932, size_t* replaced) {
  std::string line;
  *replaced += text::AppendUtf8AsCp932(line, text, cp932);
  return line;
}

// The line of a decoded local path: in code page 932, with short names
// where it lacks a character and the system has them.
std::string PathLine(std::string_view path, const text::Cp932Table& cp932, size_t* replaced, const TrackFiles* files) {
  std::string line;
  const size_t lacking = text::AppendUtf8AsCp932(line, path, cp932);
  if (lacking > 0 && files) {
    // The line stops at a NUL that a "%00" put in; so does the path asked for.
    if (std::optional<std::string> shortLine = ShortOrComposedLine(text::UpToNul(path), cp932, *files)) {
      return std::move(*shortLine);
    }
  }
  *replaced += lacking;
  return line;
}

}  // namespace

std::string TrackLine(std::string_view path, bool isUrl, const text::Cp932Table& cp932, size_t* replaced,
                      const TrackFiles* files) {
  if (isUrl) return LineOf(path, cp932, replaced);
  return PathLine(path, cp932, replaced, files);
}

}  // namespace m3u

// Short (8.3) names of tracks on local drives.
#include "platform/win32/short_paths.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/error_mode.h"
#include "platform/win32/extended_path.h"
#include "platform/win32/name_key.h"
#include "platform/win32/wide.h"

namespace platform {

using win32::ExtendedLengthPath;
using win32::NoCriticalErrorDialogs;
using win32::SystemNameUpperCase;
using win32::Utf8Of;
using win32::WideOf;

using win32::StartsWith;

namespace {

// What the system puts before a path it is to take as it stands.
constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";

// A drive letter, a colon and a backslash, on a drive Windows calls fixed
// or removable. A UNC path has no drive letter, and a mapped network drive
// is DRIVE_REMOTE: neither is ever asked for.
bool IsOnLocalDrive(const std::wstring& path, KnownDrives& drives) {
  if (path.size() < 3 || path[1] != L':' || path[2] != L'\\') return false;
  const wchar_t letter = path[0] >= L'a' && path[0] <= L'z' ? static_cast<wchar_t>(path[0] - L'a' + L'A') : path[0];
  if (letter < L'A' || letter > L'Z') return false;
  DriveKind& kind = drives.byLetter[static_cast<size_t>(letter - L'A')];
  if (kind == DriveKind::NotAsked) {
    const wchar_t root[] = {letter, L':', L'\\', L'\0'};
    const UINT type = GetDriveTypeW(root);
    kind = type == DRIVE_FIXED || type == DRIVE_REMOVABLE ? DriveKind::Local : DriveKind::Other;
  }
  return kind == DriveKind::Local;
}

}  // namespace

std::optional<std::string> ShortPathOf(const std::string& path, KnownDrives& drives) {
  const std::wstring widePath = WideOf(path);
  if (!IsOnLocalDrive(widePath, drives)) return std::nullopt;
  NoCriticalErrorDialogs noDialogs;
  // Resolving "." or ".." or dropping a trailing dot changes the components:
  // the caller then finds that they no longer line up with its own.
  const std::wstring asked = ExtendedLengthPath(widePath);
  // GetShortPathNameW looks up each component in its folder; a missing file,
  // what fails most, is found so by a single lookup.
  if (GetFileAttributesW(asked.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  const DWORD size = GetShortPathNameW(asked.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring shortPath(size, L'\0');
  const DWORD length = GetShortPathNameW(asked.c_str(), shortPath.data(), size);
  if (length == 0 || length >= size) return std::nullopt;  // failed, or the path changed in between
  shortPath.resize(length);
  // The answer keeps the "\\?\" in front, which no playlist line may have.
  if (StartsWith(shortPath, kExtendedPrefix)) shortPath.erase(0, kExtendedPrefix.size());
  std::string utf8 = Utf8Of(shortPath);
  if (utf8.empty()) return std::nullopt;
  return utf8;
}

namespace {

// Whether the system takes `path` as it is written: GetFullPathNameW, which
// ShortPathOf goes through, changes nothing in it (no "." or "..", no dot or
// space it drops), and no component is empty or holds a character that
// FindFirstFileW takes for a wildcard. Only then do a folder's look-up and
// the track's own name give what GetShortPathNameW gives.
bool IsTakenAsWritten(const std::wstring& path) {
  if (path.find_first_of(L"*?<>\"", 2) != std::wstring::npos || path.find(L':', 2) != std::wstring::npos ||
      path.find(L"\\\\") != std::wstring::npos || path.back() == L'\\')
    return false;
  std::wstring full(path.size() + 1, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  return length == path.size() && full.compare(0, length, path) == 0;
}

// One entry of a folder, as FindFirstFileW finds it: by its name compared as
// Windows compares names, or by its short name.
struct Entry {
  enum class Found { Yes, No, Unknown } found = Found::Unknown;
  bool isFolder = false;
  std::string shortName;  // the short name, or the name itself where it has none
  std::u16string name;    // as it is named
};

// The thread's error mode is set at the first look-up of a track and kept
// until its answer.
using ErrorModeWhileAsking = std::optional<NoCriticalErrorDialogs>;

// The entry a component names, however the component spells it: in another
// letter case than the entry's, or by its short name. What a line takes
// from the answer is the short name of a component code page 932 lacks,
// which never is 8.3 already, and so is the entry's short name whatever the
// spelling; of every other component only that it is there.
Entry EntryOf(const std::wstring& path, KnownFolders& folders, ErrorModeWhileAsking& noDialogs) {
  ++folders.lookups;
  if (!noDialogs) noDialogs.emplace();
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((std::wstring(kExtendedPrefix) + path).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // What says that nothing is there, and so nothing beneath: any other
    // failure (a folder that may not be listed) is left to the per-track
    // question, which meets it as it always did.
    const bool absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY ||
                        error == ERROR_INVALID_NAME || error == ERROR_NOT_READY;
    return {absent ? Entry::Found::No : Entry::Found::Unknown, false, {}, {}};
  }
  FindClose(search);
  const bool hasShortName = found.cAlternateFileName[0] != L'\0';
  const std::string shortName = Utf8Of(hasShortName ? found.cAlternateFileName : found.cFileName);
  if (shortName.empty()) return {};
  const std::wstring_view name = found.cFileName;
  return {Entry::Found::Yes, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, shortName,
          std::u16string(name.begin(), name.end())};
}

// What lies in a folder known to be there is asked for under the folder's
// path as its entries are named: the entries the table found, whatever
// letter case or short names the track's path spells them in, so that a
// track's answer and its folder's are always of the same entries.
std::wstring InFolder(const KnownFolders::Folder& folder, std::wstring_view rest) {
  std::wstring path(folder.namedForm.begin(), folder.namedForm.end());
  return path.append(rest);
}

// The table's key of a path: its UTF-16 units in the upper case by which
// Windows compares names, as bytes, so that a folder spelled in two letter
// cases is one entry, looked up once. Upper-casing keeps every unit's
// offset, so a folder's key is the first bytes of its track's.
std::string KeyOf(const std::wstring& path) {
  const std::wstring upper = SystemNameUpperCase(path);
  return std::string(reinterpret_cast<const char*>(upper.data()), upper.size() * sizeof(wchar_t));
}

// Where a path's components end: the offset of each separator, in its UTF-8
// and in its UTF-16 form alike (a separator is one unit in both). The first
// is that after the drive.
struct Separators {
  std::vector<size_t> utf8;
  std::vector<size_t> wide;
};

Separators SeparatorsOf(const std::string& path, const std::wstring& wide) {
  Separators separators;
  for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
    separators.utf8.push_back(at);
  for (size_t at = wide.find(L'\\'); at != std::wstring::npos; at = wide.find(L'\\', at + 1))
    separators.wide.push_back(at);
  return separators;
}

// The folder of the track `path` (UTF-8; `wide` the same in UTF-16), from
// what is known, the folders not known looked up from the deepest known one
// down and kept. None where the system could not say, or where a folder
// had to be looked up that the table has no room to keep: the track is then
// asked for alone.
std::optional<KnownFolders::Folder> FolderOf(const std::string& path, const std::wstring& wide, KnownFolders& folders,
                                             ErrorModeWhileAsking& noDialogs) {
  const Separators separators = SeparatorsOf(path, wide);
  const size_t depth = separators.utf8.size();  // folders, the drive the first
  if (depth == 0 || depth != separators.wide.size()) return std::nullopt;
  const std::string key = KeyOf(wide);
  const auto keyOfFolder = [&](size_t level) { return key.substr(0, separators.wide[level] * sizeof(wchar_t)); };
  // The drive is left as it is written, as GetShortPathNameW leaves it (in a
  // folder known, as the track that first met it wrote it).
  KnownFolders::Folder known{true, path.substr(0, separators.utf8[0]),
                             std::u16string(wide.begin(), wide.begin() + static_cast<ptrdiff_t>(separators.wide[0]))};
  size_t level = depth - 1;
  for (; level > 0; --level) {
    if (const KnownFolders::Folder* found = folders.Find(keyOfFolder(level))) {
      known = *found;
      break;
    }
  }
  if (level == depth - 1) return known;
  if (!known.present) {
    // Nothing beneath a folder that is not there: the track's own folder is
    // kept as missing too, so that the next track finds it at once.
    folders.Remember(keyOfFolder(depth - 1), known);
    return known;
  }
  if (folders.Full()) return std::nullopt;  // nothing looked up could be kept
  for (++level; level < depth; ++level) {
    KnownFolders::Folder folder;
    if (known.present) {
      const size_t from = separators.wide[level - 1];
      const Entry entry = EntryOf(InFolder(known, std::wstring_view(wide).substr(from, separators.wide[level] - from)),
                                  folders, noDialogs);
      if (entry.found == Entry::Found::Unknown) return std::nullopt;
      folder.present = entry.found == Entry::Found::Yes && entry.isFolder;
      if (folder.present) {
        folder.shortForm = known.shortForm + '\\' + entry.shortName;
        folder.namedForm = known.namedForm + u'\\' + entry.name;
      }
    }
    if (!folders.Remember(keyOfFolder(level), folder)) return std::nullopt;
    known = std::move(folder);
  }
  return known;
}

// Whether the track `path` is there, its folders known to be: the first
// question the system's own answer asks, and so the same.
bool IsThere(const std::wstring& path, KnownFolders& folders, ErrorModeWhileAsking& noDialogs) {
  ++folders.lookups;
  if (!noDialogs) noDialogs.emplace();
  return GetFileAttributesW((std::wstring(kExtendedPrefix) + path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::optional<std::string> ShortPathOf(const std::string& path, KnownDrives& drives, KnownFolders& folders,
                                       ShortNamesFor wanted) {
  const std::wstring widePath = WideOf(path);
  if (!IsOnLocalDrive(widePath, drives)) return std::nullopt;
  const size_t nameAt = path.rfind('\\');
  // The track asked for alone, its name as it is written where that is wanted.
  const auto alone = [&]() -> std::optional<std::string> {
    std::optional<std::string> answer = ShortPathOf(path, drives);
    if (!answer || wanted == ShortNamesFor::EveryComponent || nameAt == std::string::npos) return answer;
    return answer->substr(0, answer->rfind('\\')) + path.substr(nameAt);
  };
  if (!IsTakenAsWritten(widePath)) return alone();
  ErrorModeWhileAsking noDialogs;
  const std::optional<KnownFolders::Folder> folder = FolderOf(path, widePath, folders, noDialogs);
  if (!folder) return alone();
  if (!folder->present) return std::nullopt;
  const std::wstring asked = InFolder(*folder, std::wstring_view(widePath).substr(widePath.rfind(L'\\')));
  if (wanted == ShortNamesFor::FoldersOnly) {
    if (!IsThere(asked, folders, noDialogs)) return std::nullopt;
    return folder->shortForm + path.substr(nameAt);
  }
  const Entry entry = EntryOf(asked, folders, noDialogs);
  if (entry.found == Entry::Found::Unknown) return alone();
  if (entry.found == Entry::Found::No) return std::nullopt;
  return folder->shortForm + '\\' + entry.shortName;
}

namespace {

class OsShortPaths final : public ShortPaths {
 public:
  std::optional<std::string> Of(const std::string& path, ShortNamesFor wanted) override {
    return ShortPathOf(path, drives_, folders_, wanted);
  }

 private:
  KnownDrives drives_;
  KnownFolders folders_;
};

}  // namespace

std::unique_ptr<ShortPaths> SystemShortPaths() { return std::make_unique<OsShortPaths>(); }

}  // namespace platform

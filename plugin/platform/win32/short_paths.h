// What the Windows side learns of the folders an import's tracks lie in,
// and the short paths it gives with it. Only Windows has short names, so
// only Windows code includes this.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/platform.h"

namespace platform {

// What one import has learnt of the folders its tracks lie in, each by its
// path as the system compares names (on Windows, ignoring letter case as it
// does: "C:\Users" and "C:\users" are one folder): its short form, or that
// it is not there. An album's tracks share a folder and an artist's albums
// theirs, so each folder is asked after once an import, and a missing album
// costs one look-up, not one a track. It never holds more than its bound of
// bytes (keys and what the table spends on each, estimated); past it, a
// track in a folder not known is asked for alone, as ShortPathOf above asks.
class KnownFolders {
 public:
  static constexpr size_t kDefaultBound = size_t{4} << 20;

  struct Folder {
    bool present = false;
    std::string shortForm;  // when present: the folder's short path, as the answer below gives it
    // When present, on Windows: the folder's path as its entries are named
    // (UTF-16), under which what lies in it is asked for.
    std::u16string namedForm;
  };

  explicit KnownFolders(size_t boundBytes = kDefaultBound) : boundBytes_(boundBytes) {}

  // `key` is the platform's: the folder's path as its names compare.
  const Folder* Find(const std::string& key) const {
    const auto found = byKey_.find(key);
    return found == byKey_.end() ? nullptr : &found->second;
  }
  // False, and nothing kept, where it would take the table past its bound;
  // from then on it is full.
  bool Remember(std::string key, Folder folder) {
    const size_t bytes =
        kBytesPerFolder + key.size() + folder.shortForm.size() + folder.namedForm.size() * sizeof(char16_t);
    if (full_ || bytes_ + bytes > boundBytes_) {
      full_ = true;
      return false;
    }
    bytes_ += bytes;
    byKey_.emplace(std::move(key), std::move(folder));
    return true;
  }
  bool Full() const { return full_; }
  size_t Bytes() const { return bytes_; }

  // The file system's answers this import had: folders and tracks looked up.
  size_t lookups = 0;

 private:
  // A table node, its bucket, three strings and the allocator's own share.
  static constexpr size_t kBytesPerFolder = 96;

  std::unordered_map<std::string, Folder> byKey_;
  size_t bytes_ = 0;
  size_t boundBytes_;
  bool full_ = false;
};

// The short path of an existing file as a playlist line uses it, with what
// `folders` knows: component for component with `path`, each component that
// holds a character code page 932 lacks as its entry's short name (its name
// where it has none), however `path` spells it (in another letter case, or
// by its short name); every other component in a form the line never takes,
// whose answer says only that it is there: as written, as its entry is
// named, or its short name. For its folders only, the file's own name is
// given as it is written. None where the file is not there or the system
// cannot say. The track's folders are taken from `folders` or looked up once
// and kept, and only the track's own name is asked after each time: for its
// short name, or, for its folders only, whether it is there (a cheaper
// question). A path the system does not take as written is asked for alone,
// as ShortPathOf (platform.h) asks, whose answer fits this one.
std::optional<std::string> ShortPathOf(const std::string& path, KnownDrives& drives, KnownFolders& folders,
                                       ShortNamesFor wanted);

}  // namespace platform

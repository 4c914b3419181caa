// The system one import is handed, whole: every question the import asks of
// its operating system goes through this one object, as an SQLite database
// reaches its files through one VFS. Code above platform/ takes what it
// needs of it (its files, its output folders, its rules for names) and calls
// no platform function of its own. The system's own is ThisSystem(); tests
// hand an import theirs, or this one with a part replaced.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_queries.h"
#include "platform/platform.h"
#include "text/cp932.h"

namespace platform {

// How the system writes and compares paths and names: rules that read no
// file. The system's own is SystemPathRules(), over JoinPath, SameNames,
// ComposedForm and SystemPathStyle.
class PathRules {
 public:
  virtual ~PathRules() = default;
  virtual PathStyle Style() const = 0;
  // `folder` + the system's separator + `name`.
  virtual std::string Join(const std::string& folder, std::string_view name) const = 0;
  // Whether `a` and `b` name one file, compared as Windows compares names.
  virtual bool SameNames(std::string_view a, std::string_view b) const = 0;
  // `utf8` composed (NFC); text that cannot be, as it is.
  virtual std::string ComposedForm(std::string_view utf8) const = 0;
};

const PathRules& SystemPathRules();

// What an import has of its system. Each part is there (no pointer is null)
// but the short paths, which a system without them leaves out.
struct System {
  // Said once, before the import: the user's music folder (absent when the
  // system could not say where), and iTunes' preference files, which may
  // record another library.
  std::optional<std::string> musicFolder;
  PreferenceFiles preferences;
  // Asked while the import works.
  FileQueries* files = nullptr;
  OutputFiles* outputs = nullptr;
  const PathRules* paths = nullptr;
  const text::Cp932Table* cp932 = nullptr;
  // Tracks' short names, learnt afresh by each import: a System is for one.
  std::unique_ptr<ShortPaths> shortPaths;
};

// This system's own parts, for an import of the library in `musicFolder`
// or where `preferences` record one. The edge asks the system for both
// (MyMusicFolder, ITunesPreferenceFiles); tests give their own.
System ThisSystem(std::optional<std::string> musicFolder, PreferenceFiles preferences = {});

}  // namespace platform

// A library the Windows benchmark runs on: its file, what its generator says
// it holds, and a music folder of its own that holds only the library, as a
// first import finds it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "import.h"

namespace windows_bench {

// What make_library wrote in LIBRARY.xml.expected.
struct Expected {
  std::string shape;
  std::string mediaCase;  // "lower" where the media folder is spelled otherwise than named
  int64_t bytes = -1;
  int64_t tracks = -1;
  int64_t playlists = -1;  // the master one included
  int64_t entries = -1;
};

class Library {
 public:
  // Makes the music folder beside the library; ok() says whether all went.
  explicit Library(const std::filesystem::path& file);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool ok() const { return ok_; }
  const std::filesystem::path& File() const { return file_; }
  const Expected& Counts() const { return expected_; }
  std::string Label() const {
    return expected_.shape + (expected_.mediaCase == "lower" ? "-lower" : "") + "-" + std::to_string(expected_.tracks);
  }
  // Where the playlists go.
  std::filesystem::path Playlists() const { return music_ / "iTunes"; }

  // One import of the music folder as RunImport makes one, without iTunes'
  // preferences; with the system's short names, or none.
  marovel::ImportOutcome Import(std::unique_ptr<platform::ShortPaths> shortPaths) const;
  // Whether an import did what the library asks: no warning, every playlist
  // there (`written` of them written), every entry. Says what failed.
  bool Check(const marovel::ImportOutcome& outcome, int64_t written) const;
  // Removes the playlists and the record of them, for a first import.
  void RemovePlaylists() const;

 private:
  std::filesystem::path file_;
  std::filesystem::path music_;
  Expected expected_;
  bool ok_ = false;
};

}  // namespace windows_bench

// The platform seam: everything the plugin needs from the operating system,
// named by what it achieves. posix/ and win32/ implement its calls; the build
// picks one. An import is handed its system whole, one platform::System
// (system.h): what the system says once before it (the music folder,
// iTunes' preference files) as values, and each part it asks while it works
// (FileQueries in file_queries.h; OutputFiles, ShortPaths, PathRules and the
// code page table) as an interface, whose system's own, portable over these
// calls, comes from a System...() function (behind it a class private to its
// file, named Os and the interface's name: OsFileQueries, OsOutputFiles,
// OsPathRules...), and which tests replace. Only the edge calls the free
// functions here (ThisSystem, MyMusicFolder, ShowWarning...); the code above
// gets everything from the System it is handed. A call that fails says why
// in the SystemError its caller hands it. Code above this header is plain
// portable C++.
//
// Text crosses the seam as UTF-8: paths, file names and warnings alike. The
// Windows side turns it into UTF-16 right before each wide system call.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/cp932.h"

namespace platform {

// Why a system call failed, as the system says it: its own error number
// (errno, GetLastError()) and text, taken where the call failed.
struct SystemError {
  int code = 0;
  std::string text;
};

// The user's My Music folder. Never creates it; empty when it cannot be had.
std::optional<std::string> MyMusicFolder(void* hostWindow);

// The files in which iTunes records where its library XML is, whether they
// are there or not. Only iTunes for Windows keeps any: elsewhere both are empty.
struct PreferenceFiles {
  std::vector<std::string> binaryPlists;    // com.apple.iTunes.plist: the desktop edition's, the Store edition's
  std::vector<std::string> xmlPreferences;  // iTunesPrefs.xml, in the order they are consulted
};
PreferenceFiles ITunesPreferenceFiles();

// A file's last-write time in the system's own units: only ever compared
// with another one.
using FileTime = std::int64_t;

// When the file at `path` was last written; none when no file is there (a
// folder is no file).
std::optional<FileTime> LastWriteTime(const std::string& path);

// When the folder at `path` was last written (a name in it made, renamed or
// removed); none when no folder is there (a file is none). Asks after the
// folder alone: never opens it or anything in it. On Windows a drive without
// its medium answers at once, never with a dialog.
std::optional<FileTime> FolderLastWriteTime(const std::string& path);

// Whether asking after `path` was refused because this user may not look:
// a folder on the way that they may not search (EACCES), or on Windows
// access denied. What is there cannot be told, nor read.
bool LookUpRefused(const std::string& path);

// `folder` + the system's separator + `name`.
std::string JoinPath(const std::string& folder, std::string_view name);

// Whether `a` and `b` name one file where names are compared ignoring
// letter case as Windows compares them: on Windows the system's own
// comparison (CompareStringOrdinal, ignoring case), elsewhere its rule
// (text::SameAsNames), which gives the same answers.
bool SameNames(std::string_view a, std::string_view b);

// `utf8` in Unicode's normalisation form C, composed (a Mac writes names
// decomposed: "e" and U+0301 for "é"): on Windows from NormalizeString,
// elsewhere by text::ComposedForm, from the Unicode data. Text that is not
// UTF-8, or that the system cannot normalise, is given back as it is.
std::string ComposedForm(std::string_view utf8);

// How a system writes a local path: Windows from a drive ("C:\"), each
// component after a "\"; POSIX from the root "/", each after a "/".
enum class PathStyle : uint8_t { Windows, Posix };
PathStyle SystemPathStyle();

// A modal warning owned by `hostWindow`.
void ShowWarning(void* hostWindow, std::string_view utf8Text);

// The code page 932 bytes the system gives for one UTF-16 unit (never half a
// surrogate pair), converting strictly (no best-fit near equivalents). Empty
// when the code page has no representation. Slow: only used once, to build
// the conversion table.
std::string SystemCp932OfUnit(char16_t unit);

// The conversion table an import writes with, of SystemCp932OfUnit's codes:
// built on the first call and kept for every later import of the process.
const text::Cp932Table& SystemCp932Table();

// What one import has learnt of its drives, by letter: a library's tracks
// lie on a few drives, and each drive's type is asked for once.
enum class DriveKind : uint8_t { NotAsked, Local, Other };
struct KnownDrives {
  std::array<DriveKind, 26> byLetter{};  // A to Z
};

// The short (8.3) form of the path of an existing file or folder on a local
// drive ("X:\..." on a fixed or removable drive; never a network path, whose
// share may keep a call waiting for long): each component that has a short
// name given as that name. None where there is none: no such file, short
// names off, any failure. POSIX has no short names: there the short form of
// an existing file's path from the root ("/...") is that path, which so
// says only that the file is there; a path of any other form has none.
std::optional<std::string> ShortPathOf(const std::string& path, KnownDrives& drives);

// Which components of a track's path its short form is wanted for: every
// one, or its folders only, its own name to stay as it is written (where the
// caller has no use for the name's short form).
enum class ShortNamesFor { EveryComponent, FoldersOnly };

// Where an import asks for its tracks' short paths, UTF-8 in and out, as
// ShortPathOf above gives them, on Windows knowing the folders of its tracks
// (win32/short_paths.h). The system's is SystemShortPaths(), one an
// import, which learns its drives and the folders of its tracks afresh;
// tests put their own in its place.
class ShortPaths {
 public:
  virtual ~ShortPaths() = default;
  virtual std::optional<std::string> Of(const std::string& path, ShortNamesFor wanted) = 0;
};

std::unique_ptr<ShortPaths> SystemShortPaths();

// A file open for reading from its start, as raw bytes.
class ReadableFile {
 public:
  enum class ReadResult { More, End, Failed };
  virtual ~ReadableFile() = default;
  // Stores up to `wanted` bytes into `buffer` and their count in `delivered`.
  // `End` and `Failed` may come with bytes; `Failed` is never a normal end.
  virtual ReadResult Read(char* buffer, size_t wanted, size_t* delivered) = 0;
};

// A file read as raw bytes (the library, a preference file): a binary C
// stream, so that no byte (0x1A, CR) is taken for anything. Opening is the
// platform's; reading is input_file.cpp's, the same everywhere.
class InputFile final : public ReadableFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  bool Open(const std::string& path);
  // Before the first read: moves to the last `bytes` bytes of the file, or
  // stays at its start when it is no longer; false when the system refuses.
  bool SeekToLast(size_t bytes);

  ReadResult Read(char* buffer, size_t wanted, size_t* delivered) override;

 private:
  std::FILE* file_ = nullptr;
};

// A playlist file being written. It is written under a temporary name in
// its folder and takes its own name only when committed, so that a file of
// that name is replaced whole or not at all, and a reader never sees it half
// written. Destroying it closes it and, unless it was committed, removes the
// temporary file. A call that fails says why in its `error`, as every call
// of the seam does. It is made by an OutputFolder, and the name it commits
// to is in that folder.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes all of `bytes` or reports failure.
  virtual bool Write(std::string_view bytes, SystemError& error) = 0;
  // False when the system reports that the close failed.
  virtual bool Close(SystemError& error) = 0;

  // What becomes of a file already there under the name committed to.
  enum class Existing {
    Replace,  // replaced, unless it is read-only or, on Windows, in use: then the commit fails
    Keep,     // kept, and the commit moves nothing
  };
  enum class CommitResult { Committed, Kept, Failed };
  // After Close: moves the file to `name` in its folder.
  virtual CommitResult Commit(std::string_view name, Existing existing, SystemError& error) = 0;
};

// A file of an output folder, read from its start as raw bytes. A call that
// fails says why in its `error`.
class FolderFile {
 public:
  virtual ~FolderFile() = default;
  // Up to `wanted` bytes into `buffer`, their count in `delivered`. A read
  // that delivers fewer bytes than wanted has met the file's end (End).
  virtual InputFile::ReadResult Read(char* buffer, size_t wanted, size_t* delivered, SystemError& error) = 0;
  // Back to the first byte; false when the system refuses.
  virtual bool Rewind(SystemError& error) = 0;
};

// The folder one import writes into, open for the import's length. While it
// is open, no other import holds it: the lock is released when it is
// destroyed, which the import does before it returns, so never while a
// warning is up.
class OutputFolder {
 public:
  virtual ~OutputFolder() = default;
  // Whether a regular file of this name was in the folder when it was
  // opened, names compared as the file system compares them (on Windows,
  // ignoring letter case as nearly as it does).
  virtual bool Holds(std::string_view name) const = 0;
  // The short (8.3) names of the folder's entries, files and folders, where
  // they have one beside their own name (NTFS "MYOWNL~1.M3U" for "My own
  // long list.m3u"): a name that is one of them, compared as the file
  // system compares names, opens another entry and is never a playlist's.
  // None where the system has no short names.
  virtual std::vector<std::string> ShortNamesOfOthers() const { return {}; }
  virtual bool IsShortNameOfAnother(std::string_view) const { return false; }
  // A new temporary file in the folder for writing, not shared, named as
  // temporary_file_name.h says; null when it cannot, and then `error` says
  // why. It must be destroyed before the folder.
  virtual std::unique_ptr<OutputFile> Create(SystemError& error) = 0;
  // The regular file `name` for reading (never through a symbolic link);
  // null when there is none or it cannot be opened.
  virtual std::unique_ptr<FolderFile> Open(std::string_view name) = 0;
  // The same, and where it is null, why: a file that is there but cannot be
  // opened (access denied, a sharing violation) is not one that is gone.
  virtual std::unique_ptr<FolderFile> OpenOrSayWhy(std::string_view name, SystemError&) { return Open(name); }
  // Removes the file `name`; false when the system refuses, with why. A
  // read-only file is never removed, on any system (access denied).
  virtual bool Remove(std::string_view name, SystemError& error) = 0;
};

// Where output folders are opened. The system's is SystemOutputFiles();
// tests put their own in its place to see every failure path.
class OutputFiles {
 public:
  virtual ~OutputFiles() = default;
  // Opens `folder` for one import: takes the lock that keeps every other
  // import out, waiting at most `lockWait` for an import that holds it; then
  // removes the temporary files an import that never finished left there
  // (only files of that name form) and notes the names of the files there.
  // On Linux the lock is on the folder itself (flock on its descriptor); on
  // Windows, and on a Linux file system that cannot lock a folder, it is an
  // exclusive lock on the file `lockName` in it (made when it is not there,
  // never removed). A lock file that is there but cannot be opened (another
  // user's, or one opened unshared) is waited for as one held. Only where
  // nothing can be created, a read-only folder, can no import write either,
  // and the folder is opened without a lock. Null when it cannot be opened,
  // and then `error` says why (the lock not had in time: ETIMEDOUT, or
  // ERROR_TIMEOUT on Windows).
  virtual std::unique_ptr<OutputFolder> Open(const std::string& folder, std::string_view lockName,
                                             std::chrono::milliseconds lockWait, SystemError& error) = 0;
};

OutputFiles& SystemOutputFiles();

}  // namespace platform

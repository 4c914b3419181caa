// What the output folder's rules (output_folder.cpp) ask of a system, one
// call a job, each system's in its own file (posix/output_calls.cpp,
// win32/output_calls.cpp). The rules themselves, the tries, the waits and
// what is never touched, are written once over these.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform::native {

// An open file: a descriptor, a HANDLE. kNoFile, -1, is what both systems
// use for none.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// The output folder as the system's calls name it (its descriptor, its
// "\\?\" path), and a name in it in the form those calls take: made once, so
// that using it allocates nothing.
struct Folder;
struct Name;
struct FolderDeleter {
  void operator()(Folder* folder) const noexcept;
};
struct NameDeleter {
  void operator()(Name* name) const noexcept;
};
using FolderPtr = std::unique_ptr<Folder, FolderDeleter>;
using NamePtr = std::unique_ptr<Name, NameDeleter>;

// The folder at `path`; null when it cannot be had, and `error` says why.
FolderPtr OpenFolder(const std::string& path, SystemError& error);
// `name` in `folder`; null when the system cannot be given that name.
NamePtr NameIn(const Folder& folder, std::string_view name);

// The failures the rules report, each in the system's own number and words.
enum class Failure { NotFound, InvalidName, TimedOut, AccessDenied };
SystemError ErrorOf(Failure failure);
// The error of the call that just failed.
SystemError LastError();
// Whether a refusal is the one a folder where nothing may be made gives.
bool IsReadOnlyFolderError(const SystemError& error);

unsigned long ProcessId();
void Pause(std::chrono::milliseconds length);
// The time on a clock that setting the system's date and time does not move,
// from any start: what a wait's deadline is measured on.
std::chrono::milliseconds SteadyTime();

// A file of that name as the listing keeps it: as it is on Linux, in upper
// case on Windows, near enough to how NTFS compares names.
std::string NameKey(std::string_view name);

// Makes `name` anew, open for writing and not shared: never an existing
// file, nor a link planted under the name. kNoFile when it cannot, and
// `nameTaken` says whether that is because the name is taken.
FileHandle CreateNew(const Folder& folder, const Name& name, bool& nameTaken, SystemError& error);
// Writes all of `bytes` or reports failure.
bool WriteAll(FileHandle file, std::string_view bytes, SystemError& error);
// False when the system reports that the close failed (LastError() says why).
bool Close(FileHandle file) noexcept;
// The regular file `name` for reading, shared with every other use; never
// through a link, nor held up by what is planted under the name.
FileHandle OpenForReading(const Folder& folder, const Name& name);
// Each, when it fails, leaves why for LastError().
InputFile::ReadResult Read(FileHandle file, char* buffer, size_t wanted, size_t* delivered);
bool Rewind(FileHandle file);

enum class MoveResult { Moved, NameTaken, Failed };
// Moves `from` to `to` in the folder, replacing what is at `to` or not.
MoveResult Move(const Folder& folder, const Name& from, const Name& to, bool replacing, SystemError& error);
// Removes `name`, as the system itself allows; noexcept for a destructor.
bool Remove(const Folder& folder, const Name& name) noexcept;
// Whether `name` is a file its user marked read-only: on Windows one with
// FILE_ATTRIBUTE_READONLY, on POSIX a regular file that nobody may write.
// The rules keep such a file whatever the system's own move or removal
// would do with it. A file whose attributes the system cannot give is
// taken for one: only where nothing is there is the answer no for certain.
bool IsReadOnlyFile(const Folder& folder, const Name& name);
// Whether an entry is there under that very name, not reached through
// another's short name.
bool IsThereByItsOwnName(const Folder& folder, const Name& name);
// Whether anything other than a link is at `name`.
bool SomethingIsAt(const Folder& folder, const Name& name);

enum class LockResult { Locked, Held, Unsupported, Failed };
// An exclusive lock on the folder itself, tried once: Unsupported where the
// system or the file system cannot lock a folder.
LockResult TryLockFolder(const Folder& folder, SystemError& error);
// An exclusive lock on the open file, tried once.
LockResult TryLockFile(FileHandle file, SystemError& error);
// The lock file, made when it is not there, open for locking: for reading
// and writing, or for reading only where it may not be written.
FileHandle OpenLockFile(const Folder& folder, const Name& name, SystemError& error);

// One entry of the folder's listing.
struct ListedEntry {
  std::string name;
  std::string key;       // NameKey(name)
  std::string shortKey;  // NameKey of its short (8.3) name; empty where it has none
  bool isFile = false;   // a regular file (Linux), anything but a folder (Windows)
};
// Calls `each` with every entry of the folder; false when it cannot be listed.
bool List(const Folder& folder, const std::function<void(const ListedEntry&)>& each, SystemError& error);

}  // namespace platform::native

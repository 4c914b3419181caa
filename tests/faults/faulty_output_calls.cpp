// The output folder's calls with a failure countdown, over the system's own
// (the system's output_calls.cpp built into the namespace platform::unfaulted
// by this directory's CMake code). Each call counted fails as the system
// fails it in use: a full disk for a create or a write, access denied, a
// file held open by another program; a query that fails gives the answer
// its system call gives when it fails.
#include <map>

#include "platform/output_folder.h"
#include "system_call_faults.h"
#include "unfaulted_output_calls.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/system_error.h"
#else
#include <cerrno>

#include "platform/posix/system_error.h"
#endif

namespace system_call_faults {

const char* NameOf(Call call) {
  switch (call) {
    case Call::OpenFolder: return "OpenFolder";
    case Call::List: return "List";
    case Call::CreateNew: return "CreateNew";
    case Call::Write: return "Write";
    case Call::Close: return "Close";
    case Call::OpenForReading: return "OpenForReading";
    case Call::Read: return "Read";
    case Call::Rewind: return "Rewind";
    case Call::Move: return "Move";
    case Call::Remove: return "Remove";
    case Call::IsReadOnlyFile: return "IsReadOnlyFile";
    case Call::IsThereByItsOwnName: return "IsThereByItsOwnName";
    case Call::SomethingIsAt: return "SomethingIsAt";
    case Call::TryLockFolder: return "TryLockFolder";
    case Call::TryLockFile: return "TryLockFile";
    case Call::OpenLockFile: return "OpenLockFile";
    case Call::LastWriteTime: return "LastWriteTime";
    case Call::FolderLastWriteTime: return "FolderLastWriteTime";
    case Call::ReadWhole: return "ReadWhole";
    case Call::ReadEnd: return "ReadEnd";
  }
  return "?";
}

Countdown& TheCountdown() {
  static Countdown countdown;
  return countdown;
}

bool Fails(Call call, const std::string& on) {
  Countdown& countdown = TheCountdown();
  if (!countdown.armed) return false;
  if (call == Call::OpenForReading && !countdown.failed) ++countdown.opened[on];
  if (countdown.counted++ != countdown.failAt) return false;
  countdown.failed = call;
  countdown.failedOn = on;
  return true;
}

}  // namespace system_call_faults

namespace platform::native {

namespace {

using system_call_faults::Call;

// The names of the files open, by handle, for what a failed call was about.
std::map<FileHandle, std::string>& NamesOfOpenFiles() {
  static std::map<FileHandle, std::string> names;
  return names;
}

std::string NameOfFile(FileHandle file) {
  const auto found = NamesOfOpenFiles().find(file);
  return found == NamesOfOpenFiles().end() ? std::string() : found->second;
}

using system_call_faults::Fails;

FileHandle Opened(FileHandle file, const std::string& name) {
  if (file != kNoFile) NamesOfOpenFiles()[file] = name;
  return file;
}

// What the system says when the call fails, in its own numbers.
SystemError ErrorFor(Call call) {
#ifdef _WIN32
  switch (call) {
    case Call::CreateNew:
    case Call::Write: return win32::ErrorOf(ERROR_DISK_FULL);
    case Call::Close: return win32::ErrorOf(ERROR_WRITE_FAULT);
    case Call::OpenForReading:
    case Call::Move:
    case Call::Remove: return win32::ErrorOf(ERROR_SHARING_VIOLATION);  // another program holds the file
    case Call::TryLockFile: return win32::ErrorOf(ERROR_LOCK_FAILED);
    default: return win32::ErrorOf(ERROR_ACCESS_DENIED);
  }
#else
  switch (call) {
    case Call::CreateNew:
    case Call::Write: return posix::ErrorOf(ENOSPC);
    case Call::Close:
    case Call::Read:
    case Call::Rewind: return posix::ErrorOf(EIO);
    case Call::TryLockFolder:
    case Call::TryLockFile: return posix::ErrorOf(ENOLCK);  // the kernel out of locks
    default: return posix::ErrorOf(EACCES);
  }
#endif
}

// The error LastError() gives after a failed call that reports only false.
std::optional<SystemError>& PendingError() {
  static std::optional<SystemError> pending;
  return pending;
}

bool FailsReporting(Call call, const std::string& on) {
  if (!Fails(call, on)) return false;
  PendingError() = ErrorFor(call);
  return true;
}

}  // namespace

struct Folder {
  unfaulted::FolderPtr system;
};

struct Name {
  unfaulted::NamePtr system;
  std::string utf8;
};

void FolderDeleter::operator()(Folder* folder) const noexcept { delete folder; }

void NameDeleter::operator()(Name* name) const noexcept { delete name; }

FolderPtr OpenFolder(const std::string& path, SystemError& error) {
  if (Fails(Call::OpenFolder)) {
    error = ErrorFor(Call::OpenFolder);
    return nullptr;
  }
  unfaulted::FolderPtr system = unfaulted::OpenFolder(path, error);
  if (!system) return nullptr;
  return FolderPtr(new Folder{std::move(system)});
}

NamePtr NameIn(const Folder& folder, std::string_view name) {
  unfaulted::NamePtr system = unfaulted::NameIn(*folder.system, name);
  if (!system) return nullptr;
  return NamePtr(new Name{std::move(system), std::string(name)});
}

SystemError ErrorOf(Failure failure) { return unfaulted::ErrorOf(static_cast<unfaulted::Failure>(failure)); }

SystemError LastError() {
  if (std::optional<SystemError>& pending = PendingError()) {
    SystemError error = std::move(*pending);
    pending.reset();
    return error;
  }
  return unfaulted::LastError();
}

bool IsReadOnlyFolderError(const SystemError& error) { return unfaulted::IsReadOnlyFolderError(error); }

// The clock lock waits are measured on: never failed.
std::chrono::milliseconds SteadyTime() { return unfaulted::SteadyTime(); }

unsigned long ProcessId() { return unfaulted::ProcessId(); }

void Pause(std::chrono::milliseconds length) { unfaulted::Pause(length); }

std::string NameKey(std::string_view name) { return unfaulted::NameKey(name); }

FileHandle CreateNew(const Folder& folder, const Name& name, bool& nameTaken, SystemError& error) {
  if (Fails(Call::CreateNew, name.utf8)) {
    nameTaken = false;
    error = ErrorFor(Call::CreateNew);
    return kNoFile;
  }
  return Opened(unfaulted::CreateNew(*folder.system, *name.system, nameTaken, error), name.utf8);
}

bool WriteAll(FileHandle file, std::string_view bytes, SystemError& error) {
  if (Fails(Call::Write, NameOfFile(file))) {
    // The disk fills halfway: what fitted is written.
    SystemError ignored;
    unfaulted::WriteAll(file, bytes.substr(0, bytes.size() / 2), ignored);
    error = ErrorFor(Call::Write);
    return false;
  }
  return unfaulted::WriteAll(file, bytes, error);
}

bool Close(FileHandle file) noexcept {
  // Closed all the same, as a close that reports a failure still closes.
  const std::string name = NameOfFile(file);
  NamesOfOpenFiles().erase(file);
  const bool closed = unfaulted::Close(file);
  return !FailsReporting(Call::Close, name) && closed;
}

FileHandle OpenForReading(const Folder& folder, const Name& name) {
  if (FailsReporting(Call::OpenForReading, name.utf8)) return kNoFile;
  return Opened(unfaulted::OpenForReading(*folder.system, *name.system), name.utf8);
}

InputFile::ReadResult Read(FileHandle file, char* buffer, size_t wanted, size_t* delivered) {
  if (FailsReporting(Call::Read, NameOfFile(file))) {
    *delivered = 0;
    return InputFile::ReadResult::Failed;
  }
  return unfaulted::Read(file, buffer, wanted, delivered);
}

bool Rewind(FileHandle file) { return !FailsReporting(Call::Rewind, NameOfFile(file)) && unfaulted::Rewind(file); }

MoveResult Move(const Folder& folder, const Name& from, const Name& to, bool replacing, SystemError& error) {
  if (Fails(Call::Move, from.utf8 + " to " + to.utf8)) {
    error = ErrorFor(Call::Move);
    return MoveResult::Failed;
  }
  return static_cast<MoveResult>(unfaulted::Move(*folder.system, *from.system, *to.system, replacing, error));
}

bool Remove(const Folder& folder, const Name& name) noexcept {
  return !FailsReporting(Call::Remove, name.utf8) && unfaulted::Remove(*folder.system, *name.system);
}

bool IsReadOnlyFile(const Folder& folder, const Name& name) {
  // A file whose attributes cannot be had is taken for read-only.
  return Fails(Call::IsReadOnlyFile, name.utf8) || unfaulted::IsReadOnlyFile(*folder.system, *name.system);
}

bool IsThereByItsOwnName(const Folder& folder, const Name& name) {
#ifdef _WIN32
  if (Fails(Call::IsThereByItsOwnName, name.utf8)) return false;  // FindFirstFileW failed
#endif
  // Elsewhere no system call: there are no second names to look past.
  return unfaulted::IsThereByItsOwnName(*folder.system, *name.system);
}

bool SomethingIsAt(const Folder& folder, const Name& name) {
  return !Fails(Call::SomethingIsAt, name.utf8) && unfaulted::SomethingIsAt(*folder.system, *name.system);
}

LockResult TryLockFolder(const Folder& folder, SystemError& error) {
#ifndef _WIN32
  if (Fails(Call::TryLockFolder)) {
    error = ErrorFor(Call::TryLockFolder);
    return LockResult::Unsupported;  // as flock() answers ENOLCK: the lock file is tried instead
  }
#endif
  // On Windows no system call: a folder is never locked itself.
  return static_cast<LockResult>(unfaulted::TryLockFolder(*folder.system, error));
}

LockResult TryLockFile(FileHandle file, SystemError& error) {
  if (Fails(Call::TryLockFile, NameOfFile(file))) {
    error = ErrorFor(Call::TryLockFile);
#ifdef _WIN32
    return LockResult::Failed;
#else
    return LockResult::Unsupported;  // ENOLCK
#endif
  }
  return static_cast<LockResult>(unfaulted::TryLockFile(file, error));
}

FileHandle OpenLockFile(const Folder& folder, const Name& name, SystemError& error) {
  if (Fails(Call::OpenLockFile, name.utf8)) {
    error = ErrorFor(Call::OpenLockFile);
    return kNoFile;
  }
  return Opened(unfaulted::OpenLockFile(*folder.system, *name.system, error), name.utf8);
}

bool List(const Folder& folder, const std::function<void(const ListedEntry&)>& each, SystemError& error) {
  if (Fails(Call::List)) {
    error = ErrorFor(Call::List);
    return false;
  }
  ListedEntry listed;
  return unfaulted::List(
      *folder.system,
      [&each, &listed](const unfaulted::ListedEntry& entry) {
        listed.name = entry.name;
        listed.key = entry.key;
        listed.shortKey = entry.shortKey;
        listed.isFile = entry.isFile;
        each(listed);
      },
      error);
}

}  // namespace platform::native

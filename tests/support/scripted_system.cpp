/*
 * Keeps a file system's folders and files in one sorted map and answers an import's file calls
 * from it, so that nothing on a disk is touched. Every entry sits under its `Key`, the normalised
 * path, upper-cased in the Windows style, and the sets of refused and locked folders use the same
 * form. A call of one of the `Call` kinds goes through three steps: `Called` counts and logs it
 * and picks the fault that fails it, the tree is read or changed, and `Done` runs the test's
 * callback. The folder, writer, reader and short path objects refer back to the system, so it must
 * outlive them. A written file starts as an entry under a temporary name, which `Commit` moves to
 * its final name and the writer's destructor otherwise removes.
 */
#include "scripted_system.h"

#include <cerrno>
#include <ostream>
#include <utility>

#include "platform/output_folder.h"
#include "platform/temporary_file_name.h"
#include "styled_path_rules.h"
#include "text/name_case.h"

namespace {

using platform::SystemError;
using platform::native::ErrorOf;
using Failure = platform::native::Failure;

// What the system says when a name is already taken by another entry (moving
// without replacing onto a short name of another).
SystemError NameTaken() {
#ifdef _WIN32
  return {183, "Cannot create a file when that file already exists."};  // ERROR_ALREADY_EXISTS
#else
  return {EEXIST, "File exists"};
#endif
}

// The longest name a file system takes: 255 UTF-16 units on NTFS, 255 bytes
// on the usual Linux file systems.
constexpr size_t kLongestName = 255;

size_t LengthAsNames(std::string_view name, platform::PathStyle style);

// Whether a file system takes `name` for an entry of a folder: neither empty
// nor "." or "..", without a NUL or a separator, and not too long.
bool IsNameOfAnEntry(std::string_view name, platform::PathStyle style) {
  // The lengths are given because the NUL is one of the refused characters: a view made from the
  // bare literal would end before it.
  const std::string_view refused = style == platform::PathStyle::Windows ? std::string_view("\\/\0", 3)
                                                                         : std::string_view("/\0", 2);
  return !name.empty() && name != "." && name != ".." && name.find_first_of(refused) == std::string_view::npos &&
         LengthAsNames(name, style) <= kLongestName;
}

// Counts what the style's limit is measured in, without decoding the text: bytes for POSIX, UTF-16
// units for Windows. There continuation bytes (10xxxxxx) add nothing and a lead byte adds one or
// two. "é" (C3 A9) is 2 bytes but 1 unit; a character led by F0 is 4 bytes and 2 units.
size_t LengthAsNames(std::string_view name, platform::PathStyle style) {
  if (style == platform::PathStyle::Posix) return name.size();
  size_t units = 0;
  for (const char byte : name) {
    const auto lead = static_cast<unsigned char>(byte);
    if ((lead & 0xC0) != 0x80) units += lead >= 0xF0 ? 2 : 1;  // beyond the BMP: a surrogate pair
  }
  return units;
}

// Target, `nth` and `from` keep their defaults, so the fault matches every call of its kind until
// the test narrows it.
ScriptedSystem::Fault Failing(Call kind, SystemError why) {
  ScriptedSystem::Fault fault;
  fault.kind = kind;
  fault.why = std::move(why);
  return fault;
}

}  // namespace

const char* NameOf(Call call) {
  switch (call) {
    case Call::OpenFolder: return "OpenFolder";
    case Call::Create: return "Create";
    case Call::Write: return "Write";
    case Call::Close: return "Close";
    case Call::Commit: return "Commit";
    case Call::OpenFile: return "OpenFile";
    case Call::Read: return "Read";
    case Call::Rewind: return "Rewind";
    case Call::Remove: return "Remove";
    case Call::LastWriteTime: return "LastWriteTime";
    case Call::FolderLastWriteTime: return "FolderLastWriteTime";
    case Call::LookUpRefused: return "LookUpRefused";
    case Call::ReadWhole: return "ReadWhole";
    case Call::ReadEnd: return "ReadEnd";
    case Call::OpenForReading: return "OpenForReading";
    case Call::ShortPath: return "ShortPath";
  }
  return "?";
}

// The form GoogleTest looks for when it prints a value, so that a failed expectation shows the
// call's name instead of raw bytes.
void PrintTo(Call call, std::ostream* out) { *out << NameOf(call); }

// --- The interfaces' objects --------------------------------------------

class ScriptedSystem::Asker final : public platform::ShortPaths {
 public:
  // Holds no state of its own: `ShortPathOf` does the logging, the faults and the scripted
  // answers, the same for every asker.
  explicit Asker(ScriptedSystem& system) : system_(system) {}
  std::optional<std::string> Of(const std::string& path, platform::ShortNamesFor wanted) override {
    return system_.ShortPathOf(path, wanted);
  }

 private:
  ScriptedSystem& system_;
};

// A file opened for reading: its bytes as they were when it was opened, as
// a file replaced by a move since is still read as it was.
class ScriptedSystem::Reader final : public platform::FolderFile {
 public:
  Reader(ScriptedSystem& system, std::string name, std::string bytes)
      : system_(system), name_(std::move(name)), bytes_(std::move(bytes)) {}

  platform::InputFile::ReadResult Read(char* buffer, size_t wanted, size_t* delivered, SystemError& error) override {
    *delivered = 0;
    const Fault* fault = system_.Called(Call::Read, name_);
    // Copied before `Done`, whose callback may clear the faults and this one with them.
    if (fault) error = fault->why;
    if (!fault) {
      *delivered = bytes_.copy(buffer, wanted, at_);
      // `at_` grows only by what was copied, so it never passes the end, where `std::string::copy`
      // would throw.
      at_ += *delivered;
    }
    system_.Done(Call::Read);
    if (fault) return platform::InputFile::ReadResult::Failed;
    // A full buffer means More even when it took the last byte. With 8 bytes read 4 at a time the
    // answers are 4 More, 4 More, 0 End; with 10 bytes they are 4 More, 4 More, 2 End.
    return *delivered == wanted ? platform::InputFile::ReadResult::More : platform::InputFile::ReadResult::End;
  }
  // A failed rewind leaves the position where it was, so a later read goes on from there.
  bool Rewind(SystemError& error) override {
    const Fault* fault = system_.Called(Call::Rewind, name_);
    if (fault)
      error = fault->why;
    else
      at_ = 0;
    system_.Done(Call::Rewind);
    return !fault;
  }

 private:
  ScriptedSystem& system_;
  std::string name_;
  std::string bytes_;
  size_t at_ = 0;
};

// A file opened by its path for reading (the library): its bytes as they
// were when it was opened.
class ScriptedSystem::PathReader final : public platform::ReadableFile {
 public:
  PathReader(ScriptedSystem& system, std::string path, std::string bytes)
      : system_(system), path_(std::move(path)), bytes_(std::move(bytes)) {}

  // Logged under the whole path, where `Reader` logs the bare name: a fault or a count meant for
  // the library's reads has to name its path. There is no error to fill in, so a fault's `why`
  // goes no further than this.
  ReadResult Read(char* buffer, size_t wanted, size_t* delivered) override {
    *delivered = 0;
    const Fault* fault = system_.Called(Call::Read, path_);
    if (!fault) {
      *delivered = bytes_.copy(buffer, wanted, at_);
      at_ += *delivered;
    }
    system_.Done(Call::Read);
    if (fault) return ReadResult::Failed;
    return *delivered == wanted ? ReadResult::More : ReadResult::End;
  }

 private:
  ScriptedSystem& system_;
  std::string path_;
  std::string bytes_;
  size_t at_ = 0;
};

// A temporary file being written: an entry of the tree from its Create on,
// so that it is seen there as on a disk; it takes its name whole at Commit,
// or goes with this object.
class ScriptedSystem::Writer final : public platform::OutputFile {
 public:
  // `key_` is made from the member `path_`, as the parameter has been moved from by then; `path_`
  // must therefore stay declared before `key_`. The folder is held by reference and used by the
  // destructor, so it must outlive its writers.
  Writer(ScriptedSystem& system, const Folder& folder, std::string path, std::string name)
      : system_(system), folder_(folder), path_(std::move(path)), key_(system.Key(path_)), name_(std::move(name)) {}
  ~Writer() override;

  bool Write(std::string_view bytes, SystemError& error) override {
    const Fault* fault = system_.Called(Call::Write, name_);
    // A fault of the script goes before the closed file's own error, so a test sees the error it
    // asked for.
    if (!open_) {
      if (!fault) fault = &closed_;
    }
    // A failing write keeps only the bytes the fault allows, none by default. With
    // `AfterWriting(3)`, writing "abcdef" leaves "abc" in the file and still fails, as a filling
    // disk does. `closed_` sets no such count, so a write after `Close` adds nothing.
    const size_t kept = fault ? std::min(bytes.size(), fault->bytesWritten.value_or(0)) : bytes.size();
    if (Entry* entry = system_.Find(path_)) {
      entry->bytes.append(bytes.substr(0, kept));
      entry->time = system_.Tick();
    }
    if (fault) error = fault->why;
    system_.Done(Call::Write);
    return !fault;
  }
  // Fails as the script says, but closes all the same, as a failed close
  // does.
  bool Close(SystemError& error) override {
    const Fault* fault = system_.Called(Call::Close, name_);
    open_ = false;
    if (fault) error = fault->why;
    system_.Done(Call::Close);
    return !fault;
  }
  CommitResult Commit(std::string_view name, Existing existing, SystemError& error) override;

 private:
  CommitResult Move(const std::string& target);

  // What a write to a closed file is told.
  const Fault closed_ = Failing(Call::Write, ErrorOf(Failure::InvalidName));

  ScriptedSystem& system_;
  const Folder& folder_;
  std::string path_;  // the temporary file's
  std::string key_;
  std::string name_;
  bool open_ = true;
  bool committed_ = false;
};

class ScriptedSystem::Folder final : public platform::OutputFolder {
 public:
  // The lock is this object's lifetime: its key goes into `locked_` here and is taken out by the
  // destructor. `ScriptedSystem::Open` checks `Locked` before making one, as a second object for
  // the same folder would drop the first one's lock when it went.
  Folder(ScriptedSystem& system, std::string path) : system_(system), path_(std::move(path)), key_(system.Key(path_)) {
    system_.locked_.insert(key_);
  }
  ~Folder() override { system_.locked_.erase(key_); }

  const std::string& path() const { return path_; }
  const std::string& key() const { return key_; }

  // Notes the files and the short names there, once the leftovers are gone.
  void List() {
    for (const auto& [key, entry] : system_.entries_) {
      if (!system_.IsIn(entry, path_)) continue;
      const std::string name = system_.NameIn(entry.path);
      if (!entry.folder) names_.insert(system_.Key(name));
      // A short name that is only the entry's own name in another case, such as "SONGS.M3U" for
      // "Songs.m3u", is not a second name and is left out. Were it noted, committing to that
      // file's own name could be taken for a clash. Folders' short names are noted too, though
      // `names_` holds files only.
      if (!entry.shortName.empty() && ShortKey(entry.shortName) != ShortKey(name)) {
        shortNames_.push_back(entry.shortName);
        shortKeys_.insert(ShortKey(entry.shortName));
      }
    }
  }

  // Answers from the list made when the folder was opened: files created, committed or removed
  // since do not change it.
  bool Holds(std::string_view name) const override { return names_.count(system_.Key(name)) > 0; }
  std::vector<std::string> ShortNamesOfOthers() const override { return shortNames_; }
  bool IsShortNameOfAnother(std::string_view name) const override { return shortKeys_.count(ShortKey(name)) > 0; }

  std::unique_ptr<platform::OutputFile> Create(SystemError& error) override {
    const Fault* fault = system_.Called(Call::Create, path_);
    std::unique_ptr<platform::OutputFile> file;
    if (fault) {
      error = fault->why;
    } else {
      std::string name, path;
      // A name already in the tree is passed over, since putting an entry under it would overwrite
      // the one there.
      do {
        name = platform::NewTemporaryFileName(1);
        path = system_.Join(path_, name);
      } while (system_.Find(path));
      // Made first: its destructor takes the name away, whether it came to be or not.
      file = std::make_unique<Writer>(system_, *this, path, name);
      system_.entries_[system_.Key(path)] = FileEntry(path, "", system_.Tick());
      system_.Touch(path_);
    }
    system_.Done(Call::Create);
    return file;
  }

  // The same call as the one below with the reason dropped, so it is logged once, as one
  // `OpenFile`.
  std::unique_ptr<platform::FolderFile> Open(std::string_view name) override {
    SystemError unasked;
    return OpenOrSayWhy(name, unasked);
  }
  std::unique_ptr<platform::FolderFile> OpenOrSayWhy(std::string_view name, SystemError& error) override {
    const Fault* fault = system_.Called(Call::OpenFile, std::string(name));
    std::unique_ptr<platform::FolderFile> file;
    const Entry* entry = system_.Find(system_.Join(path_, name));
    if (fault)
      error = fault->why;
    else if (!entry || entry->folder)
      error = ErrorOf(Failure::NotFound);
    else
      file = std::make_unique<Reader>(system_, std::string(name), entry->bytes);
    system_.Done(Call::OpenFile);
    return file;
  }

  bool Remove(std::string_view name, SystemError& error) override {
    const Fault* fault = system_.Called(Call::Remove, std::string(name));
    const std::string path = system_.Join(path_, name);
    const Entry* entry = system_.Find(path);
    bool removed = false;
    if (fault) {
      error = fault->why;
    } else if (!entry) {
      error = ErrorOf(Failure::NotFound);
    } else if (entry->folder || entry->readOnly) {
      // A read-only file is its user's, whatever the system's removal allows.
      error = ErrorOf(Failure::AccessDenied);
    } else {
      // Only the tree and the folder's time change; `Holds` still says yes to the name, as its
      // list dates from the opening.
      system_.entries_.erase(system_.Key(path));
      system_.Touch(path_);
      removed = true;
    }
    system_.Done(Call::Remove);
    return removed;
  }

 private:
  // Short names are FAT's and NTFS's, compared ignoring case on any system.
  static std::string ShortKey(std::string_view name) { return text::NameUpperCase(name); }

  ScriptedSystem& system_;
  std::string path_;
  std::string key_;
  std::set<std::string> names_;  // Key of each file there at Open
  std::vector<std::string> shortNames_;
  std::set<std::string> shortKeys_;
};

// Allocates nothing, so that it cannot throw where memory has run out.
ScriptedSystem::Writer::~Writer() {
  // Reached uncommitted after a `Commit` that failed or kept the existing file, and when an
  // exception unwinds the import. Both keys were made beforehand, so no path has to be built here.
  if (!committed_) {
    system_.entries_.erase(key_);
    system_.TouchKey(folder_.key());
  }
}

// The order of the checks decides which error is given: the script's, then a second commit, a name
// no entry can have, a folder in the way, and last a name already taken. A folder in the way is an
// error even with `Existing::Keep`, which gives `Kept` only for a file or another entry's short
// name. Whatever is not `Committed` leaves the temporary file to the destructor.
platform::OutputFile::CommitResult ScriptedSystem::Writer::Commit(std::string_view name, Existing existing,
                                                                  SystemError& error) {
  const Fault* fault = system_.Called(Call::Commit, std::string(name));
  const std::string target = system_.Join(folder_.path(), name);
  // Found by key, so in the Windows style committing to "a.m3u" finds an "A.M3U" already there.
  const Entry* there = system_.Find(target);
  CommitResult result = CommitResult::Failed;
  if (fault) {
    error = fault->why;
  } else if (committed_) {
    error = ErrorOf(Failure::NotFound);
  } else if (!IsNameOfAnEntry(name, system_.style_)) {
    error = ErrorOf(Failure::InvalidName);
  } else if (there && there->folder) {
    error = ErrorOf(Failure::AccessDenied);
  } else if (there || folder_.IsShortNameOfAnother(name)) {
    // Taken: by a file of that very name, which is replaced only when so
    // asked and never when read-only, or by another entry's short name,
    // which is never replaced.
    if (existing == Existing::Keep)
      result = CommitResult::Kept;
    else if (!there)
      error = NameTaken();
    else if (there->readOnly)
      error = ErrorOf(Failure::AccessDenied);
    else
      result = Move(target);
  } else {
    result = Move(target);
  }
  system_.Done(Call::Commit);
  return result;
}

// Takes the entry out of the map as a copy before erasing it, then puts it whole over whatever is
// at the target. The replaced file's bytes, short name and spelling go with it; the moved file
// keeps the time of its last write, and the folder's time moves on. The temporary entry must still
// be in the tree, or `at` throws.
platform::OutputFile::CommitResult ScriptedSystem::Writer::Move(const std::string& target) {
  Entry moved = system_.entries_.at(system_.Key(path_));
  system_.entries_.erase(system_.Key(path_));
  moved.path = target;
  system_.entries_[system_.Key(target)] = std::move(moved);
  system_.Touch(folder_.path());
  committed_ = true;
  return CommitResult::Committed;
}

// --- The system ---------------------------------------------------------

ScriptedSystem::Entry ScriptedSystem::FileEntry(std::string path, std::string bytes, platform::FileTime time) {
  Entry entry;
  entry.path = std::move(path);
  entry.bytes = std::move(bytes);
  entry.time = time;
  return entry;
}

ScriptedSystem::Entry ScriptedSystem::FolderEntry(std::string path, platform::FileTime time) {
  Entry entry = FileEntry(std::move(path), "", time);
  entry.folder = true;
  return entry;
}

ScriptedSystem::ScriptedSystem(platform::PathStyle style) : style_(style) {}

ScriptedSystem::~ScriptedSystem() = default;

// The result borrows this object: `files` and `outputs` point at it and the short paths refer to
// it, so it must live as long as the result is in use.
platform::System ScriptedSystem::System(std::optional<std::string> musicFolder, platform::PreferenceFiles preferences) {
  platform::System system;
  system.musicFolder = std::move(musicFolder);
  system.preferences = std::move(preferences);
  system.files = this;
  system.outputs = this;
  system.paths = &RulesOf(style_);
  system.cp932 = &platform::SystemCp932Table();
  system.shortPaths = ShortPaths();
  return system;
}

std::string ScriptedSystem::Join(std::string_view folder, std::string_view name) const {
  return RulesOf(style_).Join(std::string(folder), name);
}

char ScriptedSystem::Separator() const { return style_ == platform::PathStyle::Windows ? '\\' : '/'; }

// The path with Windows' "/" as "\" and no separator at its end but a root's.
std::string ScriptedSystem::Normal(std::string_view path) const {
  std::string normal(path);
  const char separator = Separator();
  if (style_ == platform::PathStyle::Windows) {
    for (char& c : normal) {
      if (c == '/') c = '\\';
    }
  }
  // A drive's root keeps its separator, as "C:" alone is not that folder; POSIX's "/" is kept by
  // the size check in the loop. So "C:/Music/" becomes "C:\Music", while "C:/" becomes "C:\" and
  // stays so.
  const bool driveRoot = style_ == platform::PathStyle::Windows && normal.size() == 3 && normal[1] == ':';
  while (normal.size() > 1 && normal.back() == separator && !driveRoot) normal.pop_back();
  return normal;
}

// The one form in which paths are compared and looked up; a map or set asked with an unkeyed path
// can miss. In the Windows style "c:/music/a.m3u" and "C:\Music\A.m3u" both give "C:\MUSIC\A.M3U";
// in POSIX style letter case is kept and tells two entries apart.
std::string ScriptedSystem::Key(std::string_view path) const {
  const std::string normal = Normal(path);
  return style_ == platform::PathStyle::Windows ? text::NameUpperCase(normal) : normal;
}

// Gives nothing for a root or a bare name, which is what ends the loops that climb from a path to
// its root. "C:\Music\a" leads to "C:\Music", then to "C:\" with its separator put back, then to
// nothing; "/a" leads to "/", then to nothing.
std::optional<std::string> ScriptedSystem::ParentOf(const std::string& path) const {
  const std::string normal = Normal(path);
  const char separator = Separator();
  const size_t last = normal.rfind(separator);
  if (last == std::string::npos || normal.size() == 1) return std::nullopt;
  if (last == 0) return std::string(1, separator);
  std::string parent = normal.substr(0, last);
  if (style_ == platform::PathStyle::Windows && parent.size() == 2 && parent[1] == ':') {
    if (normal.size() == 3) return std::nullopt;  // the drive's root
    parent += separator;
  }
  return parent;
}

// Empty for a root, as nothing follows its separator; `ShortPathOf` tests for a parent first for
// that reason.
std::string ScriptedSystem::NameIn(const std::string& path) const {
  const std::string normal = Normal(path);
  const size_t last = normal.rfind(Separator());
  return last == std::string::npos ? normal : normal.substr(last + 1);
}

// The pointer is into the map: adding other entries leaves it good, erasing this one does not.
ScriptedSystem::Entry* ScriptedSystem::Find(const std::string& path) {
  const auto found = entries_.find(Key(path));
  return found == entries_.end() ? nullptr : &found->second;
}

const ScriptedSystem::Entry* ScriptedSystem::Find(const std::string& path) const {
  const auto found = entries_.find(Key(path));
  return found == entries_.end() ? nullptr : &found->second;
}

// The entry at `path` as a look at it finds it: none where the look is refused.
const ScriptedSystem::Entry* ScriptedSystem::Visible(const std::string& path) const {
  return Refused(path) ? nullptr : Find(path);
}

bool ScriptedSystem::IsIn(const Entry& entry, const std::string& folder) const {
  const std::optional<std::string> parent = ParentOf(entry.path);
  return parent && Key(*parent) == Key(folder);
}

// Climbs from the path itself to the root, so refusing one folder refuses all under it. The parent
// of a key is itself a key, already normal and in the right case, so each step is looked up as it
// stands.
bool ScriptedSystem::Refused(const std::string& path) const {
  const std::string key = Key(path);
  for (std::optional<std::string> at = key; at; at = ParentOf(*at)) {
    if (refused_.count(*at)) return true;
  }
  return false;
}

// Goes up first and makes folders on the way back, so a parent is there before its child and has
// the earlier time. In a new tree, adding "/music/itunes/a.xml" gives "/" the time 1001, "/music"
// 1002, "/music/itunes" 1003 and the file 1004. It stops at the first ancestor that is there,
// whose time stays as it was.
void ScriptedSystem::MakeFoldersTo(const std::string& path) {
  const std::optional<std::string> parent = ParentOf(path);
  if (!parent || Find(*parent)) return;
  MakeFoldersTo(*parent);
  entries_[Key(*parent)] = FolderEntry(*parent, Tick());
}

// A name in the folder made, renamed or removed.
void ScriptedSystem::Touch(const std::string& folderPath) { TouchKey(Key(folderPath)); }

// Takes a ready key so that the writer's destructor can call it without making a string. A folder
// no longer in the tree is passed over.
void ScriptedSystem::TouchKey(const std::string& folderKey) noexcept {
  const auto folder = entries_.find(folderKey);
  if (folder != entries_.end()) folder->second.time = Tick();
}

void ScriptedSystem::AddFolder(const std::string& path, std::optional<platform::FileTime> time) {
  const std::string normal = Normal(path);
  MakeFoldersTo(normal);
  // Replaces an entry already there whole, with any read-only mark or short name it had; what lies
  // under it has entries of its own and stays.
  entries_[Key(normal)] = FolderEntry(normal, time ? *time : Tick());
}

void ScriptedSystem::AddFile(const std::string& path, std::string bytes, std::optional<platform::FileTime> time) {
  const std::string normal = Normal(path);
  MakeFoldersTo(normal);
  // Changes an entry already there in place, so its read-only mark and short name outlast new
  // bytes.
  Entry& entry = entries_[Key(normal)];
  entry.path = normal;
  entry.folder = false;
  entry.bytes = std::move(bytes);
  entry.time = time ? *time : Tick();
}

// The entry must have been added before: this and `SetShortName` use what `Find` gives without a
// test for null.
void ScriptedSystem::SetReadOnly(const std::string& path, bool readOnly) { Find(path)->readOnly = readOnly; }
void ScriptedSystem::SetShortName(const std::string& path, std::string shortName) {
  Find(path)->shortName = std::move(shortName);
}

// The map is flat, so every entry is checked by climbing its parents. Removing "/a" takes
// "/a/b/c", reached by way of "/a/b", but not "/ab", which a comparison of prefixes would take
// too. The containing folder's time does not move.
void ScriptedSystem::RemoveEntry(const std::string& path) {
  const std::string key = Key(path);
  for (auto entry = entries_.begin(); entry != entries_.end();) {
    bool under = entry->first == key;
    for (std::optional<std::string> at = ParentOf(entry->second.path); at && !under; at = ParentOf(*at))
      under = Key(*at) == key;
    entry = under ? entries_.erase(entry) : std::next(entry);
  }
}

// This and the next three are the test's own view: not logged, never failed by the script, and not
// hidden by `RefuseLookUp`.
bool ScriptedSystem::IsFileThere(const std::string& path) const {
  const Entry* entry = Find(path);
  return entry && !entry->folder;
}

bool ScriptedSystem::IsFolderThere(const std::string& path) const {
  const Entry* entry = Find(path);
  return entry && entry->folder;
}

std::optional<std::string> ScriptedSystem::BytesOf(const std::string& path) const {
  const Entry* entry = Find(path);
  if (!entry || entry->folder) return std::nullopt;
  return entry->bytes;
}

// A temporary file not yet committed is listed as well, under its temporary name.
ScriptedSystem::Files ScriptedSystem::FilesIn(const std::string& folder) const {
  Files files;
  for (const auto& [entryKey, entry] : entries_) {
    if (!entry.folder && IsIn(entry, folder)) files[NameIn(entry.path)] = entry.bytes;
  }
  return files;
}

bool ScriptedSystem::Locked(const std::string& folder) const { return locked_.count(Key(folder)) > 0; }

void ScriptedSystem::RefuseLookUp(const std::string& path) { refused_.insert(Key(path)); }

// An empty answer is stored too and means that the path has no short path; a path without any
// stored answer is worked out from the tree.
void ScriptedSystem::AnswerShortPath(const std::string& path, std::optional<std::string> answer) {
  shortAnswers_[Key(path)] = std::move(answer);
}

std::unique_ptr<platform::ShortPaths> ScriptedSystem::ShortPaths() { return std::make_unique<Asker>(*this); }

// The reference stays good as more faults are added, because a deque's `push_back` moves no
// element; a vector's could. `ClearFaults` ends it.
ScriptedSystem::Fault& ScriptedSystem::Fail(Call kind, platform::SystemError why) {
  faults_.push_back(Failing(kind, std::move(why)));
  return faults_.back();
}

// One callback is held per kind: a second one for the same kind takes the first one's place.
void ScriptedSystem::After(Call kind, std::function<void()> then) { after_[kind] = std::move(then); }

size_t ScriptedSystem::Count(Call kind) const {
  const auto count = counts_.find(kind);
  return count == counts_.end() ? 0 : count->second;
}

std::vector<std::string> ScriptedSystem::Asked(Call kind) const {
  std::vector<std::string> targets;
  for (const Logged& call : log_) {
    if (call.kind == kind) targets.push_back(call.target);
  }
  return targets;
}

// Gives the log's memory back too, for a test that counts blocks.
void ScriptedSystem::ClearLog() {
  // Swapped with an empty vector, as `clear` would keep the memory. Clearing the counts also
  // starts the numbering again, so a fault still set with `Nth(2)` then waits for the second call
  // from here.
  std::vector<Logged>().swap(log_);
  counts_.clear();
  std::vector<platform::ShortNamesFor>().swap(shortNamesWanted_);
}

// The number is the call's place among all of its kind, whatever their targets: `For("b").Nth(2)`
// fails only if the second call of the kind is for "b". `from` goes before `nth`, and with both 0
// every call matches. The first matching fault in the order added wins. The call is logged before
// its outcome is acted on, so the callback run by `Done` finds it in the log.
const ScriptedSystem::Fault* ScriptedSystem::Called(Call kind, const std::string& target) {
  const size_t nth = ++counts_[kind];
  const Fault* failing = nullptr;
  for (const Fault& fault : faults_) {
    const bool numbered = fault.from ? nth >= fault.from : fault.nth == 0 || fault.nth == nth;
    if (fault.kind == kind && numbered && (fault.target.empty() || Key(fault.target) == Key(target))) {
      failing = &fault;
      break;
    }
  }
  log_.push_back({kind, target, failing != nullptr});
  return failing;
}

// Called last, when the tree already shows the outcome. If the callback throws, the object about
// to be returned is destroyed on the way out: a new writer takes its temporary file with it, and a
// new folder gives up its lock.
void ScriptedSystem::Done(Call kind) {
  const auto then = after_.find(kind);
  if (then != after_.end() && then->second) then->second();
}

// --- FileQueries --------------------------------------------------------

std::optional<platform::FileTime> ScriptedSystem::LastWriteTime(const std::string& path) {
  const Fault* fault = Called(Call::LastWriteTime, path);
  const Entry* entry = Visible(path);
  Done(Call::LastWriteTime);
  // A folder has no answer here, just as a file has none in `FolderLastWriteTime`, so either call
  // also tells the two apart.
  if (fault || !entry || entry->folder) return std::nullopt;
  return entry->time;
}

std::optional<platform::FileTime> ScriptedSystem::FolderLastWriteTime(const std::string& path) {
  const Fault* fault = Called(Call::FolderLastWriteTime, path);
  const Entry* entry = Visible(path);
  Done(Call::FolderLastWriteTime);
  if (fault || !entry || !entry->folder) return std::nullopt;
  return entry->time;
}

bool ScriptedSystem::LookUpRefused(const std::string& path) {
  const Fault* fault = Called(Call::LookUpRefused, path);
  // A fault makes the answer no, not yes: to have a look refused, a test uses `RefuseLookUp`.
  const bool refused = !fault && Refused(path);
  Done(Call::LookUpRefused);
  return refused;
}

std::optional<std::string> ScriptedSystem::ReadWhole(const std::string& path, size_t limit) {
  const Fault* fault = Called(Call::ReadWhole, path);
  const Entry* entry = Visible(path);
  Done(Call::ReadWhole);
  // A file of exactly `limit` bytes is given; one byte more and there is no answer at all, not a
  // shortened one.
  if (fault || !entry || entry->folder || entry->bytes.size() > limit) return std::nullopt;
  return entry->bytes;
}

std::optional<std::string> ScriptedSystem::ReadEnd(const std::string& path, size_t bytes) {
  const Fault* fault = Called(Call::ReadEnd, path);
  const Entry* entry = Visible(path);
  Done(Call::ReadEnd);
  if (fault || !entry || entry->folder) return std::nullopt;
  // The count is capped at the file's size, which keeps the start from wrapping below zero. For
  // "abcdef", 4 bytes start at 2 and give "cdef"; 10 are cut to 6 and give the whole file.
  return entry->bytes.substr(entry->bytes.size() - std::min(bytes, entry->bytes.size()));
}

std::unique_ptr<platform::ReadableFile> ScriptedSystem::OpenForReading(const std::string& path) {
  const Fault* fault = Called(Call::OpenForReading, path);
  const Entry* entry = Visible(path);
  std::unique_ptr<platform::ReadableFile> file;
  if (!fault && entry && !entry->folder) file = std::make_unique<PathReader>(*this, path, entry->bytes);
  Done(Call::OpenForReading);
  return file;
}

// --- OutputFiles --------------------------------------------------------

std::unique_ptr<platform::OutputFolder> ScriptedSystem::Open(const std::string& folder, std::string_view,
                                                             std::chrono::milliseconds, SystemError& error) {
  // A refused folder is answered as denied before the tree's entry is considered, so it gives the
  // same error whether or not it exists.
  const Fault* fault = Called(Call::OpenFolder, folder);
  const Entry* entry = Find(folder);
  std::unique_ptr<Folder> opened;
  if (fault) {
    error = fault->why;
  } else if (Refused(folder)) {
    error = ErrorOf(Failure::AccessDenied);
  } else if (!entry || !entry->folder) {
    error = ErrorOf(Failure::NotFound);
  } else if (Locked(folder)) {
    // Another import holds it for longer than any wait.
    error = ErrorOf(Failure::TimedOut);
  } else {
    // The tree's own spelling, not the caller's, so that files made in the folder carry the path
    // as it was first written.
    const std::string path = entry->path;
    opened = std::make_unique<Folder>(*this, path);
    // The leftovers of imports that never finished: only files of the
    // temporary name's form.
    for (auto at = entries_.begin(); at != entries_.end();) {
      const bool leftover = !at->second.folder && IsIn(at->second, path) &&
                            platform::IsTemporaryFileName(NameIn(at->second.path));
      at = leftover ? entries_.erase(at) : std::next(at);
    }
    // After the removal, so that no leftover is listed as a file there. The removal itself does
    // not move the folder's time.
    opened->List();
  }
  Done(Call::OpenFolder);
  return opened;
}

// A fault comes first, then an answer the test stored, then the tree. A stored answer is used even
// where the tree has nothing at the path.
std::optional<std::string> ScriptedSystem::ShortPathOf(const std::string& path, platform::ShortNamesFor wanted) {
  const Fault* fault = Called(Call::ShortPath, path);
  // Noted for failed calls too, so the list matches `Asked(Call::ShortPath)` entry by entry.
  shortNamesWanted_.push_back(wanted);
  std::optional<std::string> answer;
  const auto scripted = shortAnswers_.find(Key(path));
  if (fault) {
  } else if (scripted != shortAnswers_.end()) {
    answer = scripted->second;
  } else if (Visible(path)) {
    if (style_ == platform::PathStyle::Posix) {
      if (!path.empty() && path[0] == '/') answer = path;
    } else if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') {
      // Each component given by its short name where it has one.
      std::vector<std::string> components;
      // Collected from the file up to the root: "C:\Music\My Own List.m3u" with the short name
      // "MYOWNL~1.M3U" gives "MYOWNL~1.M3U", "Music", "C:\".
      for (std::optional<std::string> at = Normal(path); at; at = ParentOf(*at)) {
        const Entry* entry = Find(*at);
        const std::string written = entry ? entry->path : *at;  // as the tree spells it
        // A root has no parent and an empty name, so it is given whole.
        const std::string name = ParentOf(written) ? NameIn(written) : written;
        components.push_back(entry && !entry->shortName.empty() ? entry->shortName : name);
      }
      // The root was collected last, so joining starts at the back and goes down to the file. The
      // list cannot be empty, as the path has at least its drive's root.
      answer = components.back();
      for (auto component = components.rbegin() + 1; component != components.rend(); ++component)
        answer = Join(*answer, *component);
    }
  }
  // Puts the name as asked back in place of the answer's last component, for stored answers as
  // well. An answer "C:\MUSIC~1\MYOWNL~1.M3U" keeps "C:\MUSIC~1" and ends in "My Own List.m3u"
  // again. One without a separator is left as it is.
  if (answer && wanted == platform::ShortNamesFor::FoldersOnly) {
    const size_t answerName = answer->rfind(Separator());
    if (answerName != std::string::npos) *answer = Join(answer->substr(0, answerName), NameIn(path));
  }
  Done(Call::ShortPath);
  return answer;
}

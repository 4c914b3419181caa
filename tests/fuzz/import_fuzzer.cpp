// libFuzzer target: whole imports of one library per input, the input being
// the library file in a temporary music folder, five imports a run:
//   1. into an empty folder: the record written reads back;
//   2. the same library again: nothing is written or removed, every file is
//      as it was;
//   3. every playlist renamed while no file can be created (a full disk): no
//      playlist that had a file is left without one, and the record still
//      reads back;
//   4. the renamed library with room again, then once more: the second writes
//      nothing, though names the first import's record held came free;
//   5. the first library again, the import stopped after one of its moves
//      (which one the input says), as a kill would stop it: every playlist's
//      bytes are still in a file; then a library whose playlists were all
//      deleted: no playlist file is left.
// After each, every playlist file there is named in the record: none the
// plugin wrote is ever forgotten.
// Playlists written, and the record of them, are removed after each run, so
// every run starts from the same folder.
//
// An input reaches names (and any text) of every length through a stretch:
// the bytes 01 01, a unit length k (1 to 4), a count n (2 bytes, low first)
// and k bytes stand for n copies of those k bytes. XML forbids 01, so no
// library spells one.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "changes_watched.h"
#include "import.h"
#include "m3u/record.h"
#include "this_system.h"

using marovel::Import;
using marovel::ImportOutcome;

namespace fs = std::filesystem;

namespace {

fs::path MakeMusicFolder() {
  std::string pattern = (fs::temp_directory_path() / "marovel-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) abort();
  fs::create_directory(fs::path(pattern) / "iTunes");
  return pattern;
}

const fs::path& LibraryFolder() {
  static const fs::path folder = MakeMusicFolder() / "iTunes";
  return folder;
}

const std::string kLibraryName = "iTunes Music Library.xml";

// The input with each stretch written out; no larger than this, past which a
// stretch is dropped.
constexpr size_t kMostLibraryBytes = size_t{4} << 20;

std::string Stretched(std::string_view input) {
  std::string library;
  for (size_t at = 0; at < input.size();) {
    if (input.substr(at, 2) != "\x01\x01" || input.size() - at < 5) {
      library += input[at++];
      continue;
    }
    const size_t unitLength = static_cast<unsigned char>(input[at + 2]) % 4 + 1;
    const size_t count = static_cast<unsigned char>(input[at + 3]) | static_cast<unsigned char>(input[at + 4]) << 8;
    const std::string_view unit = input.substr(at + 5, unitLength);
    at += 5 + unit.size();
    if (library.size() + count * unit.size() > kMostLibraryBytes) continue;
    for (size_t copy = 0; copy < count; ++copy) library += unit;
  }
  return library;
}

// Every playlist's name (and every track's, which nothing reads) with "R "
// in front.
std::string Renamed(const std::string& library) {
  static const std::string kName = "<key>Name</key><string>";
  std::string renamed;
  size_t from = 0;
  for (size_t at; (at = library.find(kName, from)) != std::string::npos; from = at + kName.size())
    renamed += library.substr(from, at + kName.size() - from) + "R ";
  return renamed + library.substr(from);
}

void WriteLibrary(const std::string& library) {
  std::ofstream file(LibraryFolder() / kLibraryName, std::ios::binary | std::ios::trunc);
  file.write(library.data(), static_cast<std::streamsize>(library.size()));
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The playlists and the record, by name. A playlist file must never land
// anywhere but here, as a plain file, and nothing else may be left.
using Files = std::map<std::string, std::string>;
Files FilesWritten() {
  Files files;
  for (const auto& entry : fs::directory_iterator(LibraryFolder())) {
    const std::string name = entry.path().filename().string();
    if (name == kLibraryName || name == m3u::kLockFileName) continue;
    if ((entry.path().extension() != ".m3u" && name != m3u::kRecordFileName) || !entry.is_regular_file()) abort();
    files[name] = ReadWhole(entry.path());
  }
  for (const auto& entry : fs::directory_iterator(LibraryFolder().parent_path())) {
    if (entry.path() != LibraryFolder()) abort();
  }
  return files;
}

// Whatever the library, the record an import wrote reads back whole, and
// names every playlist file there (the folder began empty: each is the
// plugin's).
void CheckRecord(const Files& files) {
  const auto record = files.find(std::string(m3u::kRecordFileName));
  const std::optional<m3u::PlaylistRecord> read = record == files.end() ? std::nullopt
                                                                        : m3u::ParseRecord(record->second);
  if (record != files.end() && !read) abort();
  std::set<std::string> named;
  if (read) {
    for (const m3u::RecordEntry& entry : *read) named.insert(entry.fileName);
  }
  for (const auto& [name, bytes] : files) {
    if (name != m3u::kRecordFileName && !named.count(name)) abort();
  }
}

// Thrown to stop an import where a kill would.
struct Stopped {};

// The system's files, where no file can be created, as on a full disk.
class FullDisk final : public platform::OutputFiles {
 public:
  std::unique_ptr<platform::OutputFolder> Open(const std::string& folder, std::string_view lockName,
                                               std::chrono::milliseconds lockWait,
                                               platform::SystemError& error) override {
    std::unique_ptr<platform::OutputFolder> opened = platform::SystemOutputFiles().Open(folder, lockName, lockWait,
                                                                                        error);
    return opened ? std::make_unique<Folder>(std::move(opened)) : nullptr;
  }

 private:
  class Folder final : public platform::OutputFolder {
   public:
    explicit Folder(std::unique_ptr<platform::OutputFolder> folder) : folder_(std::move(folder)) {}
    bool Holds(std::string_view name) const override { return folder_->Holds(name); }
    std::unique_ptr<platform::OutputFile> Create(platform::SystemError& error) override {
      error = {28, "no space left"};
      return nullptr;
    }
    std::unique_ptr<platform::FolderFile> Open(std::string_view name) override { return folder_->Open(name); }
    bool Remove(std::string_view name, platform::SystemError& error) override { return folder_->Remove(name, error); }

   private:
    std::unique_ptr<platform::OutputFolder> folder_;
  };
};

ImportOutcome ImportInto(platform::OutputFiles& outputs = platform::SystemOutputFiles()) {
  ImportOutcome outcome = Import(ThisSystemWith(LibraryFolder().parent_path().string(), outputs));
  if (outcome.libraryFolder != LibraryFolder().string()) abort();
  return outcome;
}

// An unchanged library imported again writes and removes nothing.
void CheckUnchangedReimport(const Files& before) {
  const ImportOutcome again = ImportInto();
  if (again.playlists.written != 0 || again.playlists.removed != 0 || FilesWritten() != before) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string library = Stretched({reinterpret_cast<const char*>(data), size});
  WriteLibrary(library);
  ImportInto();
  const Files first = FilesWritten();
  CheckRecord(first);

  CheckUnchangedReimport(first);

  WriteLibrary(Renamed(library));
  FullDisk full;
  ImportInto(full);
  const Files renamed = FilesWritten();
  CheckRecord(renamed);
  for (const auto& [name, bytes] : first) {
    const auto now = renamed.find(name);
    if (name != m3u::kRecordFileName && (now == renamed.end() || now->second != bytes)) abort();
  }

  ImportInto();
  const Files written = FilesWritten();
  CheckRecord(written);
  CheckUnchangedReimport(written);

  // Back to the first names, stopped part-way: each playlist's bytes are in
  // a file still, under its old name or its new one.
  WriteLibrary(library);
  // The system's files, the import stopped after its (size % 5)-th move.
  int movesLeft = static_cast<int>(size % 5);
  ChangesWatched stopping(platform::SystemOutputFiles(), [&movesLeft] {
    if (movesLeft-- == 0) throw Stopped{};
  });
  try {
    Import(ThisSystemWith(LibraryFolder().parent_path().string(), stopping));
  } catch (const Stopped&) {
  }
  const Files stopped = FilesWritten();
  CheckRecord(stopped);
  std::set<std::string> held;
  for (const auto& [name, bytes] : stopped) held.insert(bytes);
  for (const auto& [name, bytes] : written) {
    if (name != m3u::kRecordFileName && !held.count(bytes)) abort();
  }
  // Every playlist deleted: the plugin's files all go.
  WriteLibrary("<plist version=\"1.0\"><dict><key>Playlists</key><array></array></dict></plist>\n");
  ImportInto();
  const Files left = FilesWritten();
  CheckRecord(left);
  for (const auto& [name, bytes] : left) {
    if (name != m3u::kRecordFileName) abort();
  }

  for (const auto& [name, bytes] : left) fs::remove(LibraryFolder() / name);
  return 0;
}

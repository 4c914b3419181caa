// Memory running out at any moment of an import: the i-th allocation of the
// import fails (std::bad_alloc), for every i until an import gets through.
// Each time, what the host sees is message 9 alone and nothing thrown; the
// import's memory is all given back, its lock released, no temporary file
// left, and every earlier file kept. The folder is held in memory (the
// scripted system's), so that every file can be looked at after each run. This program replaces the
// global operator new, so it runs alone.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "m3u/record.h"
#include "platform/temporary_file_name.h"
#include "run_import.h"
#include "scripted_system.h"
#include "temp_folder.h"
#include "this_system.h"

using marovel::Import;
using marovel::Message;

namespace {

// Counted while armed: the allocation numbered `failAt` (from 0) throws.
struct AllocationFaults {
  bool armed = false;
  long counted = 0;
  long failAt = -1;
  bool failed = false;
  long live = 0;  // blocks from operator new not yet deleted
};
AllocationFaults faults;

}  // namespace

void* operator new(std::size_t size) {
  if (faults.armed && faults.counted++ == faults.failAt) {
    faults.failed = true;

    throw std::bad_alloc();
  }
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  ++faults.live;
  return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
// GCC sees free() take what operator new returned, not that it is this
// operator new's own block.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept {
  if (!block) return;
  --faults.live;
  std::free(block);
}
#pragma GCC diagnostic pop
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }

namespace {

namespace fs = std::filesystem;
using Files = ScriptedSystem::Files;

// Three playlists with persistent IDs; `changed` changes one, renames one
// and deletes the third.
std::string Library(bool changed) {
  auto playlist = [](const char* name, const char* id, const char* tracks) {
    std::string items;
    for (const char* track = tracks; *track; ++track)
      items += std::string("<dict><key>Track ID</key><integer>") + *track + "</integer></dict>";
    return std::string("<dict><key>Name</key><string>") + name +
           "</string><key>Playlist Persistent ID</key><string>" + id +
           "</string><key>Playlist Items</key><array>" + items + "</array></dict>";
  };
  std::string tracks;
  for (const char* track : {"1", "2", "3"}) {
    tracks += std::string("<key>") + track + "</key><dict><key>Track ID</key><integer>" + track +
              "</integer><key>Location</key><string>file://localhost/C:/Music/%E6%9B%B2" + track +
              ".mp3</string></dict>";
  }
  const std::string playlists = changed ? playlist("Rock", "A1", "312") + playlist("Pop again", "B2", "2")
                                        : playlist("Rock", "A1", "123") + playlist("Pop", "B2", "2") +
                                              playlist("Jazz", "C3", "31");
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Tracks</key><dict>" + tracks +
         "</dict><key>Playlists</key><array>" + playlists + "</array></dict></plist>";
}

// The names of the temporary files among `files`.
std::vector<std::string> TemporaryFilesIn(const Files& files) {
  std::vector<std::string> names;
  for (const auto& file : files) {
    if (platform::IsTemporaryFileName(file.first)) names.push_back(file.first);
  }
  return names;
}

class ImportsRunningOutOfMemory : public testing::Test {
 protected:
  ImportsRunningOutOfMemory() {
    fs::create_directory(music_.path() / "iTunes");
    outputs_.AddFolder(folder_);
    SetLibrary(Library(false));
    // The earlier import, and every built-once cache built.
    EXPECT_EQ(Import().List(), std::vector<Message>{});
    earlier_ = outputs_.FilesIn(folder_);
  }

  void SetLibrary(const std::string& library) const {
    WriteWholeFile(music_.path() / "iTunes" / "iTunes Music Library.xml", library);
  }

  // What the host was shown, held without an allocation of its own.
  struct Shown {
    Message messages[4] = {};
    size_t count = 0;
    std::vector<Message> List() const { return {messages, messages + std::min(count, std::size(messages))}; }
  };

  // One import, the `failAt`-th allocation of it failing (none when
  // negative).
  Shown Import(long failAt = -1) {
    Shown shown;
    const platform::System system = ThisSystemWith(music_.path().u8string(), outputs_);
    faults.counted = 0;
    faults.failed = false;
    faults.failAt = failAt;
    faults.armed = true;
    ImportAtBoundary([&system] { return marovel::Import(system); },
                     [&shown](Message message) {
                       if (shown.count < std::size(shown.messages)) shown.messages[shown.count] = message;
                       ++shown.count;
                     });
    faults.armed = false;
    return shown;
  }

  // Each i until an import ends without reaching its i-th allocation:
  // message 9 and nothing left behind; then `check(files, i)` on what the
  // failed import left. Before each, the folder is as the earlier import
  // left it. Returns the allocations the whole import made.
  template <typename Check>
  long FailEachAllocation(Check check) {
    long i = 0;
    for (;; ++i) {
      // The folder's own blocks are not the import's: counted without them.
      EmptyTheFolder();
      const long liveBefore = faults.live;
      for (const auto& [name, bytes] : earlier_) outputs_.AddFile(outputs_.Join(folder_, name), bytes);
      const Shown shown = Import(i);
      if (!faults.failed) break;
      {
        const Files left = outputs_.FilesIn(folder_);
        EmptyTheFolder();
        EXPECT_EQ(shown.List(), std::vector<Message>{Message::OutOfMemory}) << "allocation " << i;
        EXPECT_FALSE(outputs_.Locked(folder_)) << "allocation " << i;
        EXPECT_EQ(TemporaryFilesIn(left), std::vector<std::string>{}) << "allocation " << i;
        check(left, i);
      }
      EXPECT_EQ(faults.live, liveBefore) << "allocation " << i << ": memory not given back";
      if (testing::Test::HasFailure()) break;  // one allocation's faults are enough to read
    }
    return i;
  }

  // The folder without its files, and the system's log given back.
  void EmptyTheFolder() {
    for (const auto& file : outputs_.FilesIn(folder_)) outputs_.RemoveEntry(outputs_.Join(folder_, file.first));
    outputs_.ClearLog();
  }

  TempFolder music_;
  // The playlists' folder, held in memory; the library is read from the disk.
  const std::string folder_ = (music_.path() / "iTunes").u8string();
  ScriptedSystem outputs_;
  Files earlier_;
};

TEST_F(ImportsRunningOutOfMemory, AnUnchangedLibraryKeepsEveryFileByteForByte) {
  ASSERT_EQ(earlier_.size(), 4u);  // three playlists and the record
  const long allocations = FailEachAllocation([this](const Files& files, long i) {
    EXPECT_EQ(files, earlier_) << "allocation " << i;
  });
  EXPECT_GT(allocations, 100);  // the loop reached past the parse, into the writing
  EXPECT_EQ(Import().List(), std::vector<Message>{});
  EXPECT_EQ(outputs_.FilesIn(folder_), earlier_);
}

TEST_F(ImportsRunningOutOfMemory, AChangedLibraryLeavesEachFileWholeAndNoPlaylistWithout) {
  SetLibrary(Library(true));
  EXPECT_EQ(Import().List(), std::vector<Message>{});
  const Files finished = outputs_.FilesIn(folder_);
  FailEachAllocation([this, &finished](const Files& files, long i) {
    // Each file is the earlier import's or the finished one's, whole; each
    // playlist has its earlier file or its new one. The record may be the
    // one written ahead of the moves, which names every playlist file there.
    const auto record = files.find(m3u::kRecordFileName);
    const std::optional<m3u::PlaylistRecord> named = record == files.end() ? std::nullopt
                                                                           : m3u::ParseRecord(record->second);
    for (const auto& [name, bytes] : files) {
      const bool earlier = earlier_.count(name) && earlier_.at(name) == bytes;
      const bool written = finished.count(name) && finished.at(name) == bytes;
      EXPECT_TRUE(earlier || written || (name == m3u::kRecordFileName && named)) << "allocation " << i << ": " << name;
      if (name == m3u::kRecordFileName || earlier) continue;
      EXPECT_TRUE(named &&
                  std::any_of(named->begin(), named->end(),
                              [&name = name](const m3u::RecordEntry& entry) { return entry.fileName == name; }))
          << "allocation " << i << ": " << name << " is not in the record";
    }
    EXPECT_TRUE(files.count("Rock.m3u")) << "allocation " << i;
    EXPECT_TRUE(files.count("Pop.m3u") || files.count("Pop again.m3u")) << "allocation " << i;
  });
}

// The system's own output folder in a real one, running out of memory at
// each allocation of its opening, a file's writing and commit, and a file's
// reading in turn: what it had of the system by then goes back with it. No
// temporary file stays, the lock is free, and on Linux no descriptor is
// left open.
class TheSystemsOutputFolder : public testing::Test {
 protected:
  void SetUp() override { WriteWholeFile(music_.path() / "Earlier.m3u", "C:\\earlier.mp3\r\n"); }

  // One go at every call, the `failAt`-th allocation failing; whether it
  // got through.
  bool GetsThrough(long failAt) const {
    faults.counted = 0;
    faults.failed = false;
    faults.failAt = failAt;
    faults.armed = true;
    try {
      platform::SystemError error;
      const auto folder = platform::SystemOutputFiles().Open(path(), m3u::kLockFileName, std::chrono::seconds(0), error);
      if (folder) {
        if (const auto file = folder->Create(error)) {
          if (file->Write("C:\\new.mp3\r\n", error) && file->Close(error))
            file->Commit("New.m3u", platform::OutputFile::Existing::Replace, error);
        }
        if (const auto reader = folder->Open("Earlier.m3u")) {
          char byte = 0;
          size_t delivered = 0;
          reader->Read(&byte, 1, &delivered, error);
        }
      }
    } catch (const std::bad_alloc&) {
    }
    faults.armed = false;
    return !faults.failed;
  }

  std::string path() const { return music_.path().u8string(); }
  std::vector<std::string> TemporaryFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(music_.path())) {
      if (platform::IsTemporaryFileName(entry.path().filename().u8string()))
        names.push_back(entry.path().filename().u8string());
    }
    return names;
  }
  bool LockIsFree() const {
    platform::SystemError error;
    return platform::SystemOutputFiles().Open(path(), m3u::kLockFileName, std::chrono::seconds(0), error) != nullptr;
  }

  TempFolder music_;
};

// The descriptors or handles the process holds open.
#if defined(__linux__)
size_t OpenDescriptors() {
  return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}
#elif defined(_WIN32)
// Wine's search handles (FindFirstFileW) are none of its kernel's, and not
// counted here; Windows counts them.
size_t OpenDescriptors() {
  DWORD handles = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles);
  return handles;
}
#else
size_t OpenDescriptors() { return 0; }  // no count to hold it to
#endif

TEST_F(TheSystemsOutputFolder, GivesBackWhatItHadWhenMemoryRunsOut) {
  ASSERT_TRUE(LockIsFree());  // the lock file made, once
  const size_t descriptors = OpenDescriptors();
  long failAt = 0;
  for (; !GetsThrough(failAt) && failAt < 100000; ++failAt) {
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{}) << "allocation " << failAt;
    EXPECT_TRUE(LockIsFree()) << "allocation " << failAt;
    EXPECT_EQ(OpenDescriptors(), descriptors) << "allocation " << failAt;
  }
  EXPECT_GT(failAt, 3);  // the loop reached into the create and the open
  EXPECT_EQ(ReadWholeFile(music_.path() / "New.m3u"), "C:\\new.mp3\r\n");
}

}  // namespace

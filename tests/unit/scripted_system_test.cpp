// The scripted system the tests import into (tests/support/scripted_system.h)
// held to the promises of the system's own: the output folder's cases run
// against both, the real one in a temporary folder, so that the stand-in
// cannot drift from what it stands in for; then what only the stand-in has,
// its paths in either style, its short paths and its script.
#include "scripted_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/output_folder.h"
#include "platform/temporary_file_name.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

using platform::OutputFile;
using platform::OutputFolder;
using platform::SystemError;
using Failure = platform::native::Failure;
using Files = ScriptedSystem::Files;
using CommitResult = OutputFile::CommitResult;
using Existing = OutputFile::Existing;

// Both disks open under this one name, and RealDisk::Contents filters by it, so the two uses must
// stay the same constant.
constexpr char kLockName[] = ".lock";
// With no wait, a folder that is already held is reported at once: the second open in
// HeldByOneImportAtATime comes back "timed out" without slowing the run.
constexpr std::chrono::milliseconds kNoWait{0};
// Must keep the form of a temporary file's name: opening the folder is expected to clear such
// files, and a name of another form would stay and fail the leftovers case.
const std::string kLeftover = ".marovel-0123456789abcdef.tmp";

// Why a call failed, in the words of these tests.
std::string Why(const SystemError& error) {
  // The codes to compare with come from ErrorOf, not from literals, so one expected word such as
  // "denied" serves whatever numbers the platform uses.
  for (const auto& [failure, name] : {std::pair{Failure::NotFound, "not found"},
                                      {Failure::AccessDenied, "denied"},
                                      {Failure::TimedOut, "timed out"},
                                      {Failure::InvalidName, "invalid"}}) {
    // Compares the code and leaves the text aside, since the wording of a message may differ
    // between the real system and the scripted one.
    if (error.code == platform::native::ErrorOf(failure).code) return name;
  }
  // Codes outside the table still show up in the result: the scripted full disk, code 28, reads
  // "code 28".
  return "code " + std::to_string(error.code);
}

// Turns a commit's outcome into the text the cases compare. The error is read for Failed alone, so
// what an earlier call left in it cannot leak into "committed" or "kept".
std::string Said(CommitResult result, const SystemError& error) {
  switch (result) {
    case CommitResult::Committed: return "committed";
    case CommitResult::Kept: return "kept";
    case CommitResult::Failed: break;
  }
  return "failed: " + Why(error);
}

// A file there before the folder is opened.
struct Before {
  std::string name;
  std::string bytes;
  // Defaults to false so that a case may list just a name and its bytes, as {"a.m3u", "old"}.
  bool readOnly = false;
};

// One output folder, on the real system or the scripted one.
class Disk {
 public:
  // The test owns its disk through a unique_ptr<Disk>, so the destructor has to be virtual for the
  // temporary folder or the scripted system to be destroyed with it.
  virtual ~Disk() = default;
  virtual platform::OutputFiles& outputs() = 0;
  virtual std::string folder() const = 0;
  // Callable before the folder is opened and while it is open; some steps use the second to change
  // the folder behind the OutputFolder's back.
  virtual void Add(const Before& file) = 0;
  // The folder's files but the lock file, by name.
  virtual Files Contents() const = 0;

  // Gives null and fills `error` when the folder cannot be opened. The result holds the lock while
  // it lives, so a caller that wants to open again must let go of the first one.
  std::unique_ptr<OutputFolder> Open(SystemError& error) { return outputs().Open(folder(), kLockName, kNoWait, error); }
};

class RealDisk final : public Disk {
 public:
  platform::OutputFiles& outputs() override { return platform::SystemOutputFiles(); }
  // UTF-8 goes out here and comes back in through fs::u8path in Add, so names do not pass through
  // the platform's narrow encoding.
  std::string folder() const override { return temp_.path().u8string(); }
  void Add(const Before& file) override {
    WriteWholeFile(temp_.path() / fs::u8path(file.name), file.bytes);
    // Runs after the write, which a read-only file would refuse. Read permission for the owner
    // stays, because Contents still has to read the bytes back.
    if (file.readOnly) fs::permissions(temp_.path() / fs::u8path(file.name), fs::perms::owner_read);
  }
  Files Contents() const override {
    Files files;
    for (const fs::directory_entry& entry : fs::directory_iterator(temp_.path())) {
      const std::string name = entry.path().filename().u8string();
      // The lock file may be there while the folder is open and no case lists it. Temporary files
      // are not filtered, which is what lets a case count them or notice one left behind.
      if (name != kLockName) files[name] = ReadWholeFile(entry.path());
    }
    return files;
  }

 private:
  // One folder per disk, so a case cannot see another's files. It has to outlive the OutputFolder
  // opened on it.
  TempFolder temp_;
};

class ScriptedDisk final : public Disk {
 public:
  // Cases with no files beforehand still need a folder to open. Calling folder() here is sound:
  // system_ is already built, and the class is final, so the call reaches the override below.
  ScriptedDisk() { system_.AddFolder(folder()); }
  platform::OutputFiles& outputs() override { return system_; }
  std::string folder() const override {
    // The path must be written in the style system_ was made with, since Join and the look-ups
    // work in that style.
    return system_.Style() == platform::PathStyle::Windows ? "C:\\Music\\iTunes" : "/home/taro/Music/iTunes";
  }
  void Add(const Before& file) override {
    system_.AddFile(system_.Join(folder(), file.name), file.bytes);
    if (file.readOnly) system_.SetReadOnly(system_.Join(folder(), file.name));
  }
  // Held to the same expected contents as RealDisk::Contents, so it has to leave out the lock file
  // and show temporary files in the same way.
  Files Contents() const override { return system_.FilesIn(folder()); }

 private:
  ScriptedSystem system_;
};

// What a case does with the folder opened, and what it is told, in a line.
using Steps = std::function<std::string(Disk& disk, OutputFolder& folder)>;

// A new file written with `bytes` and committed to `name`; what the commit says.
std::string Committed(OutputFolder& folder, std::string_view bytes, std::string_view name, Existing existing) {
  // Shared by all four calls and read just after the one that failed.
  SystemError error;
  std::unique_ptr<OutputFile> file = folder.Create(error);
  if (!file) return "not created: " + Why(error);
  // A failed write skips the close, and either failure returns without a commit. The OutputFile is
  // then destroyed uncommitted, which takes its temporary file away, so the cases expect no trace
  // of it.
  if (!file->Write(bytes, error) || !file->Close(error)) return "not written: " + Why(error);
  // Said takes the error by reference and reads it in its body, after Commit has run, so the order
  // in which the two arguments are evaluated does not matter.
  return Said(file->Commit(name, existing, error), error);
}

struct FolderCase {
  // Becomes part of the test's name, so it must be unique among the cases and made of letters and
  // digits.
  const char* name;
  std::vector<Before> before;
  // Gets the disk as well as the folder, so that it can add files after the open, look at the
  // contents midway or try a second open.
  Steps steps;
  std::string said;
  // The whole contents once the folder is closed, compared for equality: a stray temporary file
  // fails the case as surely as a missing one.
  Files after;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

// The style of the platform the tests run on, used where the right answer depends on whether names
// are compared ignoring case.
const bool kWindows = platform::SystemPathStyle() == platform::PathStyle::Windows;

// Every case here runs on both disks, so an expectation must hold for the real file system and the
// scripted one alike.
std::vector<FolderCase> FolderCases() {
  return {
      {"NewFileTakesItsName",
       {},
       [](Disk&, OutputFolder& f) { return Committed(f, "x", "a.m3u", Existing::Replace); },
       "committed",
       Files{{"a.m3u", "x"}}},
      {"ReplacesAFileThere",
       {{"a.m3u", "old"}},
       [](Disk&, OutputFolder& f) { return Committed(f, "x", "a.m3u", Existing::Replace); },
       "committed",
       Files{{"a.m3u", "x"}}},
      {"KeepsAFileThereWhenSoAsked",
       {{"a.m3u", "old"}},
       [](Disk&, OutputFolder& f) { return Committed(f, "x", "a.m3u", Existing::Keep); },
       "kept",
       Files{{"a.m3u", "old"}}},
      {"ReplacesNoReadOnlyFile",
       {{"a.m3u", "old", true}},
       [](Disk&, OutputFolder& f) { return Committed(f, "x", "a.m3u", Existing::Replace); },
       "failed: denied",
       Files{{"a.m3u", "old"}}},
      {"ReplacesNoReadOnlyFileMadeSinceTheOpen",
       {},
       [](Disk& disk, OutputFolder& f) {
         // Added after the open, so a list of files taken at the open cannot know of it: the
         // refusal has to come from the state at the commit.
         disk.Add({"a.m3u", "old", true});
         return Committed(f, "x", "a.m3u", Existing::Replace);
       },
       "failed: denied",
       Files{{"a.m3u", "old"}}},
      {"UncommittedFileGoesWithItsObject",
       {{"a.m3u", "old"}},
       [](Disk& disk, OutputFolder& f) {
         SystemError error;
         std::unique_ptr<OutputFile> file = f.Create(error);
         file->Write("x", error);
         // Counted while the OutputFile is alive: "a.m3u" and the temporary file make 2. After the
         // reset below, just "a.m3u" is left.
         const std::string during = std::to_string(disk.Contents().size());
         file.reset();
         return during + " files while written";
       },
       "2 files while written",
       Files{{"a.m3u", "old"}}},
      {"LeftoversGoAtOpenAndHoldsIsAsAtOpen",
       {{kLeftover, "x"}, {"a.m3u", "y"}},
       [](Disk& disk, OutputFolder& f) {
         // Comes after the open, so Holds must not know it, though it is in the folder and in the
         // expected contents.
         disk.Add({"b.m3u", "z"});
         // Only names that are held add to the text. The leftover and "b.m3u" add nothing; "A.M3U"
         // adds " A" where case is ignored, so the result is "a A" on Windows and "a" elsewhere.
         return std::string(f.Holds("a.m3u") ? "a" : "") + (f.Holds(kLeftover) ? "leftover" : "") +
                (f.Holds("b.m3u") ? "b" : "") + (f.Holds("A.M3U") ? " A" : "");
       },
       kWindows ? "a A" : "a",
       Files{{"a.m3u", "y"}, {"b.m3u", "z"}}},
      {"RemovesAFileButNoReadOnlyOne",
       {{"mine.m3u", "x", true}, {"plugin's.m3u", "y"}},
       [](Disk&, OutputFolder& f) {
         // One error for each removal, so that a later call cannot overwrite the reason of an
         // earlier one.
         SystemError mine, plugins, absent;
         // All three removals are made before the text is built, so the refusal of the first is
         // shown not to hinder the others.
         const bool removedMine = f.Remove("mine.m3u", mine), removedPlugins = f.Remove("plugin's.m3u", plugins),
                    removedAbsent = f.Remove("absent.m3u", absent);
         return (removedMine ? "removed" : Why(mine)) + ", " + (removedPlugins ? "removed" : Why(plugins)) + ", " +
                (removedAbsent ? "removed" : Why(absent));
       },
       "denied, removed, not found",
       Files{{"mine.m3u", "x"}}},
      {"OpensAFileToReadFromItsStartAgain",
       {{"a.m3u", "abcde"}},
       [](Disk&, OutputFolder& f) {
         SystemError error;
         std::unique_ptr<platform::FolderFile> file = f.OpenOrSayWhy("a.m3u", error);
         if (!file) return "not opened: " + Why(error);
         char buffer[8];
         size_t delivered = 0;
         std::string read;
         // Three reads of 2 bytes over "abcde" give "ab", "cd" and "e". The last one comes with
         // End, so the end of the file is told together with its final bytes, not by an extra
         // empty read.
         for (size_t wanted : {2, 2, 2}) {
           const auto result = file->Read(buffer, wanted, &delivered, error);
           read += std::string(buffer, delivered) + (result == platform::InputFile::ReadResult::End ? "$" : "|");
         }
         if (!file->Rewind(error)) return "not rewound: " + Why(error);
         // Asks for 8 where 5 are left. The text is built from `delivered`, as the buffer has no
         // terminating null and would otherwise show stale bytes.
         file->Read(buffer, 8, &delivered, error);
         return read + " " + std::string(buffer, delivered);
       },
       "ab|cd|e$ abcde",
       Files{{"a.m3u", "abcde"}}},
      {"SaysWhyAFileIsNotOpened",
       {},
       [](Disk&, OutputFolder& f) {
         SystemError error;
         // OpenOrSayWhy is called only when Open has given null, so "not found" proves that both
         // refused, and the reason is the one the second filled in.
         return f.Open("absent.m3u") || f.OpenOrSayWhy("absent.m3u", error) ? "opened" : Why(error);
       },
       "not found",
       Files{}},
      {"TakesNoNameTheFileSystemRefuses",
       {},
       [](Disk&, OutputFolder& f) {
         std::string said;
         // The parent folder, a name with a separator in it, and 256 characters, one more than the
         // 255 that common file systems allow.
         for (const std::string& name : {std::string(".."), std::string("a/b.m3u"), std::string(256, 'n')}) {
           const std::string result = Committed(f, "x", name, Existing::Replace);
           // Cut down to "failed" because the reason may differ by system and by name; any other
           // outcome is kept whole so that it shows in the comparison.
           said += result.rfind("failed", 0) == 0 ? "failed " : result + " ";
         }
         return said;
       },
       "failed failed failed ",
       Files{}},
      {"HeldByOneImportAtATime",
       {},
       [](Disk& disk, OutputFolder&) {
         SystemError error;
         // The test still holds the folder opened for this case, so the second open meets its
         // lock.
         return disk.Open(error) ? "opened twice" : Why(error);
       },
       "timed out",
       Files{}},
  };
}

enum class System { Real, Scripted };
void PrintTo(System system, std::ostream* out) { *out << (system == System::Real ? "Real" : "Scripted"); }

// The pair says which system to build and which case to run on it.
class OutputFolderOfEither : public testing::TestWithParam<std::tuple<System, FolderCase>> {};

TEST_P(OutputFolderOfEither, KeepsTheSystemsPromises) {
  const auto& [system, c] = GetParam();
  // Declared before the folder so that it is destroyed after it: the folder works on files the
  // disk owns.
  std::unique_ptr<Disk> disk;
  if (system == System::Real)
    disk = std::make_unique<RealDisk>();
  else
    disk = std::make_unique<ScriptedDisk>();
  for (const Before& file : c.before) disk->Add(file);
  SystemError error;
  {
    // Scoped so that the folder is gone, and its lock with it, before the contents are compared
    // and the folder is opened again below.
    std::unique_ptr<OutputFolder> folder = disk->Open(error);
    // Stops the test here, since the steps dereference the folder.
    ASSERT_TRUE(folder) << error.text;
    EXPECT_EQ(c.steps(*disk, *folder), c.said);
  }
  EXPECT_EQ(disk->Contents(), c.after);
  // The lock went with the folder.
  EXPECT_TRUE(disk->Open(error)) << error.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputFolderOfEither,
                         testing::Combine(testing::Values(System::Real, System::Scripted),
                                          testing::ValuesIn(FolderCases())),
                         [](const auto& info) {
                           // Puts the system before the case, as in "RealNewFileTakesItsName",
                           // which keeps the names unique though each case occurs twice.
                           return std::string(std::get<0>(info.param) == System::Real ? "Real" : "Scripted") +
                                  std::get<1>(info.param).name;
                         });

// --- The tree's questions, in either style --------------------------------

struct QueryCase {
  const char* name;
  platform::PathStyle style;
  std::string path;
  // Empty means that no answer is expected. A file has the first and a folder the second; a
  // missing or refused path has neither.
  std::optional<platform::FileTime> fileTime, folderTime;
  std::optional<std::string> whole, end;  // ReadWhole with a limit of 4, ReadEnd of 2
  bool refused = false;
  std::optional<std::string> read;  // through OpenForReading, 2 bytes a read
};

// Reads a file to its end in small pieces. Null stands for a file that did not open and also for a
// read that failed midway, in which case the bytes gathered so far are dropped.
std::optional<std::string> ReadThrough(platform::FileQueries& files, const std::string& path) {
  const std::unique_ptr<platform::ReadableFile> file = files.OpenForReading(path);
  if (!file) return std::nullopt;
  std::string read;
  char buffer[2];
  size_t delivered = 0;
  platform::ReadableFile::ReadResult result;
  do {
    result = file->Read(buffer, sizeof buffer, &delivered);
    // Appended before the result is looked at, because the read that says End may bring bytes too:
    // "abc" arrives as "ab" with More, then "c" with End.
    read.append(buffer, delivered);
  } while (result == platform::ReadableFile::ReadResult::More);
  return result == platform::ReadableFile::ReadResult::End ? std::optional<std::string>(read) : std::nullopt;
}

void PrintTo(const QueryCase& c, std::ostream* out) { *out << c.name; }

class ScriptedQueries : public testing::TestWithParam<QueryCase> {};

// A tree of a file "a.xml" (5 bytes) and "small" (3) in a folder, a folder
// in it, and a refused folder holding a file.
TEST_P(ScriptedQueries, AnswerAsTheSystemAnswers) {
  const QueryCase& c = GetParam();
  ScriptedSystem system(c.style);
  const std::string root = c.style == platform::PathStyle::Windows ? "C:\\Music" : "/music";
  system.AddFile(system.Join(root, "a.xml"), "abcde", 7);
  system.AddFile(system.Join(root, "small"), "abc", 8);
  system.AddFolder(system.Join(root, "Folder"), 9);
  system.AddFile(system.Join(system.Join(root, "Closed"), "b.xml"), "b", 10);
  // Refuses the folder, not the file: the cases ask for "b.xml" inside it and expect the refusal
  // to reach down to it.
  system.RefuseLookUp(system.Join(root, "Closed"));
  EXPECT_EQ(system.LastWriteTime(c.path), c.fileTime);
  EXPECT_EQ(system.FolderLastWriteTime(c.path), c.folderTime);
  // Derived from folderTime, so a case cannot expect a folder's time from a path that is no
  // folder.
  EXPECT_EQ(system.IsFolder(c.path), c.folderTime.has_value());
  // A file over the limit gives nothing rather than its first bytes: "abcde" is 5 against 4 and
  // gives null, while "abc" comes back whole.
  EXPECT_EQ(system.ReadWhole(c.path, 4), c.whole);
  // No limit on the file's size applies here: "abcde", too long for the call above, still gives
  // its last two bytes, "de".
  EXPECT_EQ(system.ReadEnd(c.path, 2), c.end);
  EXPECT_EQ(system.LookUpRefused(c.path), c.refused);
  EXPECT_EQ(ReadThrough(system, c.path), c.read);
}

constexpr auto kWindowsStyle = platform::PathStyle::Windows;
constexpr auto kPosixStyle = platform::PathStyle::Posix;

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptedQueries,
    testing::Values(
        QueryCase{"PosixFileOverTheLimit", kPosixStyle, "/music/a.xml", 7, {}, {}, "de", false, "abcde"},
        QueryCase{"PosixFileWithinTheLimit", kPosixStyle, "/music/small", 8, {}, "abc", "bc", false, "abc"},
        QueryCase{"PosixFolder", kPosixStyle, "/music/Folder", {}, 9, {}, {}, false, {}},
        // The folders made on the way to a file take the clock's next times: "/" the first.
        QueryCase{"PosixFolderMadeOnTheWay", kPosixStyle, "/music", {}, 1002, {}, {}, false, {}},
        QueryCase{"PosixNamesExactly", kPosixStyle, "/music/SMALL", {}, {}, {}, {}, false, {}},
        QueryCase{"PosixMissing", kPosixStyle, "/music/none", {}, {}, {}, {}, false, {}},
        QueryCase{"PosixRefusedFile", kPosixStyle, "/music/Closed/b.xml", {}, {}, {}, {}, true, {}},
        QueryCase{"WindowsFileInAnyCase", kWindowsStyle, "c:\\MUSIC\\Small", 8, {}, "abc", "bc", false, "abc"},
        QueryCase{"WindowsEitherSeparator", kWindowsStyle, "C:/Music/small/", 8, {}, "abc", "bc", false, "abc"},
        QueryCase{"WindowsFolder", kWindowsStyle, "C:\\Music\\folder", {}, 9, {}, {}, false, {}},
        QueryCase{"WindowsRefusedFile", kWindowsStyle, "C:\\Music\\closed\\B.XML", {}, {}, {}, {}, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Short paths ----------------------------------------------------------

TEST(ScriptedShortPaths, AnswerAsScriptedOrFromTheTreeAndRecordEveryQuestion) {
  using platform::ShortNamesFor;
  ScriptedSystem system(kWindowsStyle);
  // The escapes are the UTF-8 bytes of one letter. They can be followed directly by "rk" because
  // "r" is no hexadecimal digit; a letter from a to f there would be taken into the escape.
  system.AddFile("C:\\Music\\Bj\xC3\xB6rk\\Army of Me.mp3", "");
  system.SetShortName("C:\\Music\\Bj\xC3\xB6rk", "BJRK~1");
  system.SetShortName("C:\\Music\\Bj\xC3\xB6rk\\Army of Me.mp3", "ARMYOF~1.MP3");
  // This path is not in the tree, so its answer can come from the script alone.
  system.AnswerShortPath("C:\\Elsewhere\\x.mp3", "C:\\ELSEWH~1\\X~1.MP3");
  system.AnswerShortPath("C:\\Music\\Bj\xC3\xB6rk\\a.mp3", std::nullopt);
  const std::unique_ptr<platform::ShortPaths> shortPaths = system.ShortPaths();
  // "Music" was given no short name and stays as it is, while the two components that have one are
  // replaced.
  EXPECT_EQ(shortPaths->Of("C:\\Music\\Bj\xC3\xB6rk\\Army of Me.mp3", ShortNamesFor::EveryComponent),
            "C:\\Music\\BJRK~1\\ARMYOF~1.MP3");
  // Asked in lower case: the folders come back as the tree spells or shortens them, but the file's
  // name is returned just as it was asked.
  EXPECT_EQ(shortPaths->Of("c:\\music\\bj\xC3\xB6rk\\army of me.mp3", ShortNamesFor::FoldersOnly),
            "C:\\Music\\BJRK~1\\army of me.mp3");
  // FoldersOnly holds for a scripted answer too: its folder "ELSEWH~1" is kept, while "X~1.MP3"
  // gives way to the name asked for.
  EXPECT_EQ(shortPaths->Of("C:\\Elsewhere\\x.mp3", ShortNamesFor::FoldersOnly), "C:\\ELSEWH~1\\x.mp3");
  EXPECT_EQ(shortPaths->Of("C:\\Music\\Bj\xC3\xB6rk\\a.mp3", ShortNamesFor::EveryComponent), std::nullopt);
  EXPECT_EQ(shortPaths->Of("C:\\Music\\absent.mp3", ShortNamesFor::EveryComponent), std::nullopt);
  // Paths are recorded as they were asked, in their own case, including the two questions that got
  // no answer.
  EXPECT_EQ(
      system.Asked(Call::ShortPath),
      (std::vector<std::string>{"C:\\Music\\Bj\xC3\xB6rk\\Army of Me.mp3", "c:\\music\\bj\xC3\xB6rk\\army of me.mp3",
                                "C:\\Elsewhere\\x.mp3", "C:\\Music\\Bj\xC3\xB6rk\\a.mp3", "C:\\Music\\absent.mp3"}));
  // Runs parallel to the list above: the entry at one position belongs to the path at the same
  // position.
  EXPECT_EQ(
      system.ShortNamesWanted(),
      (std::vector<ShortNamesFor>{ShortNamesFor::EveryComponent, ShortNamesFor::FoldersOnly, ShortNamesFor::FoldersOnly,
                                  ShortNamesFor::EveryComponent, ShortNamesFor::EveryComponent}));
}

TEST(ScriptedShortPaths, OnPosixArePathsFromTheRootOfFilesThere) {
  ScriptedSystem system(kPosixStyle);
  system.AddFile("/music/a.mp3", "");
  const std::unique_ptr<platform::ShortPaths> shortPaths = system.ShortPaths();
  // With no short names in this style, a file that is there answers with its own path; one that is
  // not answers with nothing, as on Windows.
  EXPECT_EQ(shortPaths->Of("/music/a.mp3", platform::ShortNamesFor::EveryComponent), "/music/a.mp3");
  EXPECT_EQ(shortPaths->Of("/music/b.mp3", platform::ShortNamesFor::EveryComponent), std::nullopt);
}

// The 8.3 names of a folder's entries are the folder's short names of
// others, compared ignoring case; a commit to one never replaces its entry.
TEST(ScriptedOutputFolder, ShortNamesOfEntriesAreNamesOfOthers) {
  ScriptedSystem system(kWindowsStyle);
  system.AddFile("C:\\out\\My own long list.m3u", "mine");
  system.SetShortName("C:\\out\\My own long list.m3u", "MYOWNL~1.M3U");
  system.AddFile("C:\\out\\short.m3u", "s");
  system.SetShortName("C:\\out\\short.m3u", "SHORT.M3U");  // its own name: no other's
  SystemError error;
  std::unique_ptr<OutputFolder> folder = system.Open("C:\\out", kLockName, kNoWait, error);
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->ShortNamesOfOthers(), std::vector<std::string>{"MYOWNL~1.M3U"});
  EXPECT_TRUE(folder->IsShortNameOfAnother("myownl~1.m3u"));
  EXPECT_FALSE(folder->IsShortNameOfAnother("short.m3u"));
  // No entry is listed under this name, yet the long-named file answers to it, so Keep must treat
  // the name as taken.
  EXPECT_EQ(Committed(*folder, "x", "myownl~1.m3u", Existing::Keep), "kept");
  // Checks just that the commit did not go through, leaving the kind of refusal open; the contents
  // below show that the entry survived.
  EXPECT_NE(Committed(*folder, "x", "myownl~1.m3u", Existing::Replace), "committed");
  folder.reset();
  EXPECT_EQ(system.FilesIn("C:\\out"), (Files{{"My own long list.m3u", "mine"}, {"short.m3u", "s"}}));
}

// --- The script ---------------------------------------------------------

const SystemError kFull = {28, "no space left"};

struct FaultCase {
  const char* name;
  // Run before the folder is opened, so the calls it counts start from the first one the test
  // makes.
  std::function<void(ScriptedSystem&)> script;
  std::string said;  // for the writes of "a" then "b", each committed: "committed" or the failure
  Files after;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class ScriptedFaults : public testing::TestWithParam<FaultCase> {};

// What two files written and committed are told, the folder's contents after.
TEST_P(ScriptedFaults, FailTheCallsPicked) {
  ScriptedSystem system(kPosixStyle);
  system.AddFolder("/out");
  GetParam().script(system);
  std::string said;
  {
    SystemError error;
    std::unique_ptr<OutputFolder> folder = system.Open("/out", kLockName, kNoWait, error);
    // Committed takes the folder by reference, so a null one has to stop the test here.
    ASSERT_TRUE(folder);
    for (const char* name : {"a.m3u", "b.m3u"}) {
      // The bytes are made from the name, as "a.m3u-bytes", so the contents show which write ended
      // up in which file.
      said += (said.empty() ? "" : ", ") + Committed(*folder, std::string(name) + "-bytes", name, Existing::Replace);
    }
  }
  EXPECT_EQ(said, GetParam().said);
  EXPECT_EQ(system.FilesIn("/out"), GetParam().after);
  // The lock must be let go even where the calls before it failed.
  EXPECT_FALSE(system.Locked("/out"));
}

const Files kBoth = {{"a.m3u", "a.m3u-bytes"}, {"b.m3u", "b.m3u-bytes"}};

// A file that goes through makes one create, one write, one close and one commit, so Nth(2) or
// From(2) picks the calls for "b.m3u". A script with no such choice, as in EveryCreate, fails all
// calls of its kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptedFaults,
    testing::Values(FaultCase{"Nothing", [](ScriptedSystem&) {}, "committed, committed", kBoth},
                    FaultCase{"EveryCreate", [](ScriptedSystem& s) { s.Fail(Call::Create, kFull); },
                              "not created: code 28, not created: code 28", Files{}},
                    FaultCase{"CreatesFromTheSecond", [](ScriptedSystem& s) { s.Fail(Call::Create, kFull).From(2); },
                              "committed, not created: code 28", Files{{"a.m3u", "a.m3u-bytes"}}},
                    FaultCase{"SecondWrite", [](ScriptedSystem& s) { s.Fail(Call::Write, kFull).Nth(2); },
                              "committed, not written: code 28", Files{{"a.m3u", "a.m3u-bytes"}}},
                    FaultCase{"CommitToAName", [](ScriptedSystem& s) { s.Fail(Call::Commit, kFull).For("a.m3u"); },
                              "failed: code 28, committed", Files{{"b.m3u", "b.m3u-bytes"}}},
                    FaultCase{"CloseThatStillCloses", [](ScriptedSystem& s) { s.Fail(Call::Close, kFull).Nth(1); },
                              "not written: code 28, committed", Files{{"b.m3u", "b.m3u-bytes"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A full disk takes the first bytes of a write, then fails it: a file left
// written in part, which a commit may still be asked to move.
TEST(ScriptedFaults, AWriteFailsAfterWritingPartOfItsBytes) {
  ScriptedSystem system(kPosixStyle);
  system.AddFolder("/out");
  // Of the six bytes of "abcdef" written below, the first three, "abc", are taken before the
  // failure.
  system.Fail(Call::Write, kFull).AfterWriting(3);
  SystemError error;
  std::unique_ptr<OutputFolder> folder = system.Open("/out", kLockName, kNoWait, error);
  std::unique_ptr<OutputFile> file = folder->Create(error);
  EXPECT_FALSE(file->Write("abcdef", error));
  EXPECT_EQ(error.code, kFull.code);
  EXPECT_TRUE(file->Close(error));
  // The commit does not look at whether the writes succeeded. Holding back a file written in part
  // is up to the caller, as Committed does by returning early.
  EXPECT_EQ(file->Commit("a.m3u", Existing::Replace, error), CommitResult::Committed);
  EXPECT_EQ(system.BytesOf("/out/a.m3u"), "abc");
}

// A close that fails has closed the file all the same: nothing more is
// written to it, and it can still be moved into place.
TEST(ScriptedFaults, ACloseThatFailsClosesAllTheSame) {
  ScriptedSystem system(kPosixStyle);
  system.AddFolder("/out");
  system.Fail(Call::Close, kFull);
  SystemError error;
  std::unique_ptr<OutputFolder> folder = system.Open("/out", kLockName, kNoWait, error);
  std::unique_ptr<OutputFile> file = folder->Create(error);
  EXPECT_TRUE(file->Write("ab", error));
  EXPECT_FALSE(file->Close(error));
  // Checked at once, since the next call is handed the same error and may overwrite it.
  EXPECT_EQ(error.code, kFull.code);
  EXPECT_FALSE(file->Write("c", error));
  EXPECT_EQ(file->Commit("a.m3u", Existing::Replace, error), CommitResult::Committed);
  EXPECT_EQ(system.BytesOf("/out/a.m3u"), "ab");
}

// Each call logged in order, for the name it is for, counted by its kind;
// a test told after each one, as the tree stands then.
TEST(ScriptedLog, KeepsTheCallsInOrderAndTellsTheTestAfterEach) {
  ScriptedSystem system(kPosixStyle);
  system.AddFile("/out/old.m3u", "old");
  system.Fail(Call::Remove, kFull).For("old.m3u");
  std::vector<Files> afterMoves;
  // Called once the commit has done its work, so the snapshot shows the file under its final name
  // and no temporary one.
  system.After(Call::Commit, [&] { afterMoves.push_back(system.FilesIn("/out")); });
  {
    SystemError error;
    std::unique_ptr<OutputFolder> folder = system.Open("/out", kLockName, kNoWait, error);
    // The outcome is not checked here; the log and the snapshot below show it.
    Committed(*folder, "x", "a.m3u", Existing::Replace);
    EXPECT_FALSE(folder->Remove("old.m3u", error));
    EXPECT_FALSE(system.LastWriteTime("/out/none").has_value());
  }
  // The temporary name is not known beforehand, so it is taken from the log: the create is logged
  // under the folder, the first write under the file's own name.
  const std::string temporary = system.Asked(Call::Create).empty() ? "" : system.Asked(Call::Write).at(0);
  EXPECT_TRUE(platform::IsTemporaryFileName(temporary)) << temporary;
  // The last field says whether the call was failed by the script: true for the removal alone. The
  // question about "/out/none" found nothing, yet that is an answer and not a failure. Letting the
  // folder go adds no entry.
  EXPECT_EQ(system.Log(), (std::vector<ScriptedSystem::Logged>{{Call::OpenFolder, "/out", false},
                                                               {Call::Create, "/out", false},
                                                               {Call::Write, temporary, false},
                                                               {Call::Close, temporary, false},
                                                               {Call::Commit, "a.m3u", false},
                                                               {Call::Remove, "old.m3u", true},
                                                               {Call::LastWriteTime, "/out/none", false}}));
  EXPECT_EQ(system.Count(Call::Commit), 1u);
  EXPECT_EQ(system.Count(Call::Read), 0u);
  // One commit, so one snapshot. It also holds "old.m3u", which was there from the start and whose
  // removal was refused later.
  EXPECT_EQ(afterMoves, (std::vector<Files>{{{"a.m3u", "x"}, {"old.m3u", "old"}}}));
}

}  // namespace

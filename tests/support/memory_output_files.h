// An output folder held in memory: the files of the one folder an import
// writes into, by name, and whether its lock is held. It keeps the system's
// promises (a file takes its name whole or not at all, an uncommitted one
// goes with its object, the lock goes with the folder), so a test can look
// at every file after an import that stopped anywhere.
#pragma once

#include <cerrno>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/temporary_file_name.h"
#include "text/name_case.h"

class MemoryOutputFiles final : public platform::OutputFiles {
 public:
  using Files = std::map<std::string, std::string, std::less<>>;

  Files files;                          // the folder's files, by name
  std::vector<std::string> shortNames;  // the 8.3 names its entries have beside their own
  bool locked = false;                  // an import holds the folder

  std::unique_ptr<platform::OutputFolder> Open(const std::string&, std::string_view,
                                               std::chrono::milliseconds, platform::SystemError& error) override {
    if (locked) {
      error = {ETIMEDOUT, "held"};
      return nullptr;
    }
    auto folder = std::make_unique<Folder>(*this);
    for (auto file = files.begin(); file != files.end();) {
      if (platform::IsTemporaryFileName(file->first)) {
        file = files.erase(file);
      } else {
        folder->names.insert(file->first);
        ++file;
      }
    }
    locked = true;
    return folder;
  }

 private:
  class Reader final : public platform::FolderFile {
   public:
    explicit Reader(std::string bytes) : bytes_(std::move(bytes)) {}
    platform::InputFile::ReadResult Read(char* buffer, size_t wanted, size_t* delivered,
                                         platform::SystemError&) override {
      *delivered = bytes_.copy(buffer, wanted, at_);
      at_ += *delivered;
      return *delivered == wanted ? platform::InputFile::ReadResult::More : platform::InputFile::ReadResult::End;
    }
    bool Rewind(platform::SystemError&) override {
      at_ = 0;
      return true;
    }

   private:
    std::string bytes_;
    size_t at_ = 0;
  };

  class Writer final : public platform::OutputFile {
   public:
    Writer(Files& files, std::string temporaryName) : files_(files), temporaryName_(std::move(temporaryName)) {}
    ~Writer() override {
      if (!temporaryName_.empty()) files_.erase(temporaryName_);
    }
    bool Write(std::string_view bytes, platform::SystemError&) override {
      files_.at(temporaryName_).append(bytes);
      return true;
    }
    bool Close(platform::SystemError&) override { return true; }
    CommitResult Commit(std::string_view name, Existing existing, platform::SystemError&) override {
      const auto there = files_.find(name);
      if (there != files_.end() && existing == Existing::Keep) return CommitResult::Kept;
      std::string& target = there != files_.end() ? there->second : files_[std::string(name)];
      target = std::move(files_.at(temporaryName_));
      files_.erase(temporaryName_);
      temporaryName_.clear();
      return CommitResult::Committed;
    }

   private:
    Files& files_;
    std::string temporaryName_;  // empty once committed
  };

  class Folder final : public platform::OutputFolder {
   public:
    explicit Folder(MemoryOutputFiles& owner) : owner_(owner) {}
    ~Folder() override { owner_.locked = false; }
    bool Holds(std::string_view name) const override { return names.count(name) > 0; }
    std::vector<std::string> ShortNamesOfOthers() const override { return owner_.shortNames; }
    bool IsShortNameOfAnother(std::string_view name) const override {
      for (const std::string& shortName : owner_.shortNames) {
        if (text::SameAsNames(shortName, name)) return true;
      }
      return false;
    }
    std::unique_ptr<platform::OutputFile> Create(platform::SystemError&) override {
      for (;;) {
        std::string name = platform::NewTemporaryFileName(1);
        if (owner_.files.count(name)) continue;
        // Made first: its destructor takes the name away, whether it came to be or not.
        auto file = std::make_unique<Writer>(owner_.files, name);
        owner_.files.emplace(std::move(name), std::string());
        return file;
      }
    }
    std::unique_ptr<platform::FolderFile> Open(std::string_view name) override {
      const auto found = owner_.files.find(name);
      return found == owner_.files.end() ? nullptr : std::make_unique<Reader>(found->second);
    }
    bool Remove(std::string_view name, platform::SystemError& error) override {
      const auto found = owner_.files.find(name);
      if (found == owner_.files.end()) {
        error = {ENOENT, "no such file"};
        return false;
      }
      owner_.files.erase(found);
      return true;
    }

    std::set<std::string, std::less<>> names;  // when it was opened

   private:
    MemoryOutputFiles& owner_;
  };
};

// The names of the temporary files among `files`.
inline std::vector<std::string> TemporaryFilesIn(const MemoryOutputFiles::Files& files) {
  std::vector<std::string> names;
  for (const auto& file : files) {
    if (platform::IsTemporaryFileName(file.first)) names.push_back(file.first);
  }
  return names;
}

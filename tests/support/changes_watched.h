// Another OutputFiles' folders, each file moved into place (a commit) and
// each removal passed on and then told to the test, which may note the
// folder as it stands then or stop the import there (by throwing).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.h"

// Wraps an output folder in two layers so that a callback can run straight after a commit or a
// removal. Opening a folder gives a Folder around the real one, and creating a file there gives a
// File around the real one. Both keep a reference to this object and call the two functions it
// holds, so it must outlive every folder and file it hands out.
class ChangesWatched final : public platform::OutputFiles {
 public:
  // `afterMove` runs after every commit, `afterRemoval` after every removal,
  // whatever their outcome.
  ChangesWatched(platform::OutputFiles& files, std::function<void()> afterMove,
                 std::function<void()> afterRemoval = [] {})
      : files_(files), afterMove_(std::move(afterMove)), afterRemoval_(std::move(afterRemoval)) {}

  std::unique_ptr<platform::OutputFolder> Open(const std::string& folder, std::string_view lockName,
                                               std::chrono::milliseconds lockWait,
                                               platform::SystemError& error) override {
    std::unique_ptr<platform::OutputFolder> opened = files_.Open(folder, lockName, lockWait, error);
    // A failed open stays null, with `error` as the wrapped files left it, so the caller sees the
    // same failure as without the wrapper.
    return opened ? std::make_unique<Folder>(*this, std::move(opened)) : nullptr;
  }

 private:
  class File final : public platform::OutputFile {
   public:
    File(ChangesWatched& owner, std::unique_ptr<platform::OutputFile> file) : owner_(owner), file_(std::move(file)) {}
    bool Write(std::string_view bytes, platform::SystemError& error) override { return file_->Write(bytes, error); }
    bool Close(platform::SystemError& error) override { return file_->Close(error); }
    CommitResult Commit(std::string_view name, Existing existing, platform::SystemError& error) override {
      // The result is taken before the callback runs, so the callback sees the folder after the
      // move. If it throws, the caller never gets the result, though the move stands.
      const CommitResult result = file_->Commit(name, existing, error);
      owner_.afterMove_();
      return result;
    }

   private:
    ChangesWatched& owner_;
    std::unique_ptr<platform::OutputFile> file_;
  };

  class Folder final : public platform::OutputFolder {
   public:
    Folder(ChangesWatched& owner, std::unique_ptr<platform::OutputFolder> folder)
        : owner_(owner), folder_(std::move(folder)) {}
    bool Holds(std::string_view name) const override { return folder_->Holds(name); }
    std::unique_ptr<platform::OutputFile> Create(platform::SystemError& error) override {
      std::unique_ptr<platform::OutputFile> file = folder_->Create(error);
      // Without this wrapper the file's commit would go unreported.
      return file ? std::make_unique<File>(owner_, std::move(file)) : nullptr;
    }
    std::unique_ptr<platform::FolderFile> Open(std::string_view name) override { return folder_->Open(name); }
    std::unique_ptr<platform::FolderFile> OpenOrSayWhy(std::string_view name, platform::SystemError& error) override {
      return folder_->OpenOrSayWhy(name, error);
    }
    bool Remove(std::string_view name, platform::SystemError& error) override {
      // Runs before the callback for the same reason as in Commit; a removal that failed is
      // reported too.
      const bool removed = folder_->Remove(name, error);
      owner_.afterRemoval_();
      return removed;
    }

   private:
    ChangesWatched& owner_;
    // Owned, so the wrapped folder is destroyed with this one.
    std::unique_ptr<platform::OutputFolder> folder_;
  };

  // Borrowed, so it must outlive this object.
  platform::OutputFiles& files_;
  // Called without a check: an empty function here would throw std::bad_function_call.
  std::function<void()> afterMove_;
  std::function<void()> afterRemoval_;
};

// Short paths answered by a function of the test's, over the system's own
// answers: to count them, or to ask the system's calls in another way. A
// test's own answers come from a ScriptedSystem (scripted_system.h). Or
// passed on to short paths it keeps, to look at after an import that owned
// what it was given.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"

class AnsweredShortPaths final : public platform::ShortPaths {
 public:
  using Answer = std::function<std::optional<std::string>(const std::string& path, platform::ShortNamesFor wanted)>;

  explicit AnsweredShortPaths(Answer answer) : answer_(std::move(answer)) {}
  std::optional<std::string> Of(const std::string& path, platform::ShortNamesFor wanted) override {
    return answer_(path, wanted);
  }

 private:
  Answer answer_;
};

// Each question passed on to `kept`, which outlives the import.
inline std::unique_ptr<platform::ShortPaths> AskingOf(platform::ShortPaths& kept) {
  return std::make_unique<AnsweredShortPaths>(
      [&kept](const std::string& path, platform::ShortNamesFor wanted) { return kept.Of(path, wanted); });
}

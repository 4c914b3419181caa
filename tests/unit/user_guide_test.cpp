// The user guide's message tables list exactly the messages the plugin shows,
// number and text, in both languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "messages.h"
#include "temp_folder.h"

using marovel::AllMessages;
using marovel::MessageRow;

namespace {

using MessageSet = std::set<std::pair<int, std::string>>;

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r";  // CR: a checkout with Windows line ends
  const size_t start = text.find_first_not_of(kBlank);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kBlank) - start + 1);
}

std::vector<std::string_view> Cells(std::string_view row) {
  std::vector<std::string_view> cells;
  row = Trimmed(row);
  if (row.size() < 2 || row.front() != '|' || row.back() != '|') return cells;
  row = row.substr(1, row.size() - 2);
  for (size_t bar; (bar = row.find('|')) != std::string_view::npos; row.remove_prefix(bar + 1))
    cells.push_back(Trimmed(row.substr(0, bar)));
  cells.push_back(Trimmed(row));
  return cells;
}

// The number and the text of each row between the guide's two markers; the
// header row and its rule have no number and are left out.
MessageSet GuideMessages(const std::string& guide) {
  const std::string_view kStart = "<!-- messages", kEnd = "<!-- /messages -->";
  const size_t start = guide.find(kStart), end = guide.find(kEnd);
  if (start == std::string::npos || end == std::string::npos || end < start) return {};
  std::string_view table = std::string_view(guide).substr(start, end - start);
  table.remove_prefix(table.find('\n') + 1);
  MessageSet messages;
  while (!table.empty()) {
    const size_t lineEnd = std::min(table.find('\n'), table.size());
    const std::vector<std::string_view> cells = Cells(table.substr(0, lineEnd));
    table.remove_prefix(std::min(lineEnd + 1, table.size()));
    if (cells.size() < 2 || cells[0].empty() || cells[0].find_first_not_of("0123456789") != std::string_view::npos)
      continue;
    messages.emplace(std::stoi(std::string(cells[0])), std::string(cells[1]));
  }
  return messages;
}

MessageSet CodeMessages() {
  MessageSet messages;
  for (const MessageRow& row : AllMessages()) messages.emplace(static_cast<int>(row.message), std::string(row.text));
  return messages;
}

class UserGuide : public testing::TestWithParam<std::string> {};

// Each difference on a line of its own, in plain UTF-8.
TEST_P(UserGuide, MessageTableIsThePluginsMessages) {
  const std::filesystem::path path = std::filesystem::path(MAROVEL_DOCS_DIR) / GetParam();
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  const MessageSet guide = GuideMessages(ReadWholeFile(path)), code = CodeMessages();
  for (const auto& [number, text] : code) {
    if (!guide.count({number, text})) ADD_FAILURE() << GetParam() << " lacks message " << number << ": " << text;
  }
  for (const auto& [number, text] : guide) {
    if (!code.count({number, text})) ADD_FAILURE() << GetParam() << " has no such message: " << number << ": " << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, UserGuide, testing::Values("guide.ja.md", "guide.en.md"),
                         [](const auto& info) { return info.param.substr(6, 2); });

}  // namespace

#include "messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using marovel::AllMessages;
using marovel::MessageRow;
using marovel::MessageText;

namespace {

// The rows "| N | TEXT | ..." of the table of messages in docs/messages.md, by number.
std::map<int, std::string> DocumentedMessageTexts() {
  std::ifstream readme(std::filesystem::path(MAROVEL_DOCS_DIR) / "messages.md", std::ios::binary);
  std::map<int, std::string> texts;
  for (std::string line; std::getline(readme, line);) {
    if (line.compare(0, 2, "| ") != 0) continue;
    // In "| 3 | TEXT | ..." the number ends at index 3, so the text starts at index 6 and runs to
    // the next " |".
    const size_t numberEnd = line.find(" | ", 2);
    const size_t textEnd = numberEnd == std::string::npos ? numberEnd : line.find(" |", numberEnd + 3);
    if (textEnd == std::string::npos) continue;
    const std::string number = line.substr(2, numberEnd - 2);
    // Skips heading and ruler rows, on which std::stoi would throw.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
    texts[std::stoi(number)] = line.substr(numberEnd + 3, textEnd - numberEnd - 3);
  }
  return texts;
}

// Every message, by its number, shows the text the docs give it, and the
// docs give no other.
TEST(Messages, AreTheTextsTheDocsShow) {
  std::map<int, std::string> documented = DocumentedMessageTexts();
  const std::vector<MessageRow> messages = AllMessages();
  EXPECT_EQ(documented.size(), messages.size());
  for (const MessageRow& row : messages) {
    const int number = static_cast<int>(row.message);
    EXPECT_EQ(documented[number], row.text) << "message " << number;
    EXPECT_EQ(MessageText(row.message), row.text) << "message " << number;
  }
}

}  // namespace

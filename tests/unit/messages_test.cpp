#include "messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

const std::pair<Message, const char*> kExpected[] = {
    {Message::FolderNotFound, "特殊パスの取得に失敗しました。"},
    {Message::ParserNotCreated, "Parserの作成に失敗しました。"},
    {Message::LibraryNotOpened, "ファイルのオープンに失敗しました。"},
    {Message::ParseFailed, "XMLのParseに失敗しました。"},
    {Message::PlaylistNotWritten, "プレイリストファイルの書き込みに失敗しました。"},
    {Message::LibraryNotFound,
     "iTunesライブラリのXMLファイルが見つかりません。iTunesの［編集］>［環境設定］>［詳細］で「iTunes ライブラリ XML "
     "を他のアプリケーションと共有」をオンにしてから、もう一度読み込んでください。"},
    {Message::AppleMusicLibraryNotShared,
     "Apple Music アプリのライブラリは XML ファイルとして共有されないため、プレイリストを読み込めません。"},
    {Message::OlderThanAppleMusicLibrary,
     "読み込んだ iTunes ライブラリの XML ファイルは Apple Music "
     "アプリのライブラリより古いため、最近のプレイリストの変更は含まれていません。"},
    {Message::OutOfMemory, "メモリが不足したため、プレイリストの読み込みを中止しました。"},
};

TEST(Messages, AreTheJapaneseTexts) {
  for (const auto& [message, utf8] : kExpected) EXPECT_EQ(MessageText(message), utf8);
}

// The rows "| N | TEXT | ..." of the table of messages in docs/messages.md, by number.
std::map<int, std::string> DocumentedMessageTexts() {
  std::ifstream readme(std::filesystem::path(MAROVEL_DOCS_DIR) / "messages.md", std::ios::binary);
  std::map<int, std::string> texts;
  for (std::string line; std::getline(readme, line);) {
    if (line.compare(0, 2, "| ") != 0) continue;
    const size_t numberEnd = line.find(" | ", 2);
    const size_t textEnd = numberEnd == std::string::npos ? numberEnd : line.find(" |", numberEnd + 3);
    if (textEnd == std::string::npos) continue;
    const std::string number = line.substr(2, numberEnd - 2);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
    texts[std::stoi(number)] = line.substr(numberEnd + 3, textEnd - numberEnd - 3);
  }
  return texts;
}

TEST(Messages, AreTheTextsTheDocsShow) {
  std::map<int, std::string> readme = DocumentedMessageTexts();
  EXPECT_EQ(readme.size(), std::size(kExpected));
  for (const auto& [message, utf8] : kExpected) {
    EXPECT_EQ(readme[static_cast<int>(message)], MessageText(message)) << "message " << static_cast<int>(message);
  }
}

}  // namespace

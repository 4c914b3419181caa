#include <gtest/gtest.h>

#include "messages.h"

namespace {

TEST(Messages, AreTheJapaneseTexts) {
  const std::pair<Message, const char*> expected[] = {
      {Message::FolderNotFound, "特殊パスの取得に失敗しました。"},
      {Message::ParserNotCreated, "Parserの作成に失敗しました。"},
      {Message::LibraryNotOpened, "ファイルのオープンに失敗しました。"},
      {Message::ParseFailed, "XMLのParseに失敗しました。"},
      {Message::PlaylistNotWritten, "プレイリストファイルの書き込みに失敗しました。"},
      {Message::LibraryNotFound,
       "iTunesライブラリのXMLファイルが見つかりません。iTunesの［編集］>［環境設定］>［詳細］で「iTunes ライブラリ XML "
       "を他のアプリケーションと共有」をオンにしてから、もう一度読み込んでください。"},
  };
  for (const auto& [message, utf8] : expected) EXPECT_EQ(MessageText(message), utf8);
}

}  // namespace

/*
 * Keeps the warning texts in one constant table, which one function searches by message and the
 * other copies out whole.
 */
#include "messages.h"

#include <iterator>

namespace marovel {

namespace {

// Rows stay in the enum's number order, because AllMessages hands them out as they stand here. The
// views point at string literals, so they stay valid in every copy.
constexpr MessageRow kMessages[] = {
    {Message::FolderNotFound, "特殊パスの取得に失敗しました。"},
    {Message::ParserNotCreated, "Parserの作成に失敗しました。"},
    {Message::LibraryNotOpened, "ファイルのオープンに失敗しました。"},
    {Message::ParseFailed, "XMLのParseに失敗しました。"},
    {Message::PlaylistNotWritten, "プレイリストファイルの書き込みに失敗しました。"},
    {Message::LibraryNotFound,
     "iTunesライブラリのXMLファイルが見つかりません。iTunesの［編集］>［環境設定］>［詳細］で"
     "「iTunes ライブラリ XML を他のアプリケーションと共有」をオンにしてから、もう一度読み込んでください。"},
    {Message::AppleMusicLibraryNotShared,
     "Apple Music アプリのライブラリは XML ファイルとして共有されないため、プレイリストを読み込めません。"},
    {Message::OlderThanAppleMusicLibrary,
     "読み込んだ iTunes ライブラリの XML ファイルは Apple Music アプリのライブラリより古いため、"
     "最近のプレイリストの変更は含まれていません。"},
    {Message::OutOfMemory, "メモリが不足したため、プレイリストの読み込みを中止しました。"},
};

}  // namespace

std::string_view MessageText(Message message) {
  for (const MessageRow& row : kMessages) {
    if (row.message == message) return row.text;
  }
  // Reached only for a value without a row, which gives an empty text.
  return {};
}

std::vector<MessageRow> AllMessages() { return {std::begin(kMessages), std::end(kMessages)}; }

}  // namespace marovel

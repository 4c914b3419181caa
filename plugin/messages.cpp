#include "messages.h"

namespace {

struct MessageRow {
  Message message;
  std::string_view text;
};

constexpr MessageRow kMessages[] = {
    {Message::FolderNotFound, "特殊パスの取得に失敗しました。"},
    {Message::ParserNotCreated, "Parserの作成に失敗しました。"},
    {Message::LibraryNotOpened, "ファイルのオープンに失敗しました。"},
    {Message::ParseFailed, "XMLのParseに失敗しました。"},
    {Message::PlaylistNotWritten, "プレイリストファイルの書き込みに失敗しました。"},
};

}  // namespace

std::string_view MessageText(Message message) {
  for (const MessageRow& row : kMessages) {
    if (row.message == message) return row.text;
  }
  return {};
}

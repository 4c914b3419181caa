#include "run_import.h"

#include "host_record.h"
#include "messages.h"
#include "platform/platform.h"
#include "walker/dispatch.h"
#include "walker/playlist_writer.h"

namespace {

constexpr std::string_view kLibraryFolderName = "iTunes";
constexpr std::string_view kLibraryFileName = "iTunes Music Library.xml";

xml::ParserHandle CreateWalkerParser() {
  xml::XmlParser* parser = nullptr;
  if (!xml::CreateParser(&parser)) return nullptr;
  parser->characters = walker::OnCharacters;
  parser->startElement = walker::OnStartElement;
  parser->endElement = walker::OnEndElement;
  parser->documentEnd = DoNothingHook();
  return xml::ParserHandle(parser);
}

}  // namespace

xml::InputStatus ReadLibraryInput(char* buffer, size_t wanted, size_t* delivered, void* data) {
  switch (static_cast<platform::InputFile*>(data)->Read(buffer, wanted, delivered)) {
    case platform::InputFile::ReadResult::More:
      return xml::InputStatus::More;
    case platform::InputFile::ReadResult::End:
      return xml::InputStatus::End;
    case platform::InputFile::ReadResult::Failed:
      break;
  }
  return xml::InputStatus::Failed;
}

int32_t RunImport() {
  walker::ResetWalker();

  std::optional<platform::NativePath> music = platform::MyMusicFolder(HostRecord().hostWindow);
  if (!music) {
    ShowMessage(Message::FolderNotFound);
    return 0;
  }
  walker::LibraryFolder = platform::JoinPath(*music, kLibraryFolderName);
  const platform::NativePath libraryPath = platform::JoinPath(walker::LibraryFolder, kLibraryFileName);

  xml::ParserHandle parser = CreateWalkerParser();
  if (!parser) {
    ShowMessage(Message::ParserNotCreated);
    return 0;
  }

  bool parsed = false;
  {
    platform::InputFile library;
    if (!library.Open(libraryPath)) {
      ShowMessage(Message::LibraryNotOpened);
      return 0;
    }
    parsed = xml::Parse(parser.get(), ReadLibraryInput, &library);
  }  // the library file is closed before the parser is released

  bool playlistsWritten = walker::FinishPlaylists();
  if (!parsed) ShowMessage(Message::ParseFailed);
  if (!playlistsWritten) ShowMessage(Message::PlaylistNotWritten);
  return 0;
}

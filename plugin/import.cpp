#include "import.h"

#include "text/cp932.h"
#include "walker/walk.h"
#include "xml/input_recovery.h"
#include "xml/xml_parser.h"

namespace {

constexpr std::string_view kLibraryFolderName = "iTunes";
constexpr std::string_view kLibraryFileName = "iTunes Music Library.xml";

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

ImportOutcome Import(const std::optional<std::string>& musicFolder, platform::OutputFiles& outputs) {
  ImportOutcome outcome;
  if (!musicFolder) {
    outcome.messages.push_back(Message::FolderNotFound);
    return outcome;
  }
  outcome.libraryFolder = platform::JoinPath(*musicFolder, kLibraryFolderName);
  const std::string libraryPath = platform::JoinPath(outcome.libraryFolder, kLibraryFileName);

  xml::ParserHandle parser = xml::CreateParser();
  if (!parser) {
    outcome.messages.push_back(Message::ParserNotCreated);
    return outcome;
  }

  walker::Walk walk(outcome.libraryFolder, outputs, text::Cp932(platform::SystemCp932OfUnit));
  walk.Attach(*parser);
  bool parsed = false;
  {
    platform::InputFile library;
    if (!library.Open(libraryPath)) {
      outcome.messages.push_back(Message::LibraryNotOpened);
      return outcome;
    }
    // Bad bytes that no parser accepts cost a character each, not the import.
    xml::InputRecovery recovered(ReadLibraryInput, &library);
    parsed = xml::Parse(parser.get(), xml::InputRecovery::Read, &recovered);
  }  // the library file is closed before the parser is released
  // A playlist left open is closed before any warning, so that its file is
  // complete on disk while a message box is up.
  walk.Finish();

  outcome.playlists = walk.playlists.Counts();
  outcome.playlists.charactersReplaced += walk.charactersReplaced;
  if (!parsed) outcome.messages.push_back(Message::ParseFailed);
  if (outcome.playlists.failed > 0) outcome.messages.push_back(Message::PlaylistNotWritten);
  return outcome;
}

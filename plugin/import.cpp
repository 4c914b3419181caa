#include "import.h"

#include "walker/walk.h"
#include "xml/input_recovery.h"
#include "xml/xml_parser.h"

xml::InputStatus ReadLibraryInput(char* buffer, size_t wanted, size_t* delivered, void* data) {
  switch (static_cast<platform::InputFile*>(data)->Read(buffer, wanted, delivered)) {
    case platform::InputFile::ReadResult::More: return xml::InputStatus::More;
    case platform::InputFile::ReadResult::End: return xml::InputStatus::End;
    case platform::InputFile::ReadResult::Failed: break;
  }
  return xml::InputStatus::Failed;
}

m3u::ShortPathSource SystemShortPaths() {
  return [drives = platform::KnownDrives{}](const std::string& path) mutable {
    return platform::ShortPathOf(path, drives);
  };
}

ImportOutcome Import(const ImportParts& parts) {
  ImportOutcome outcome;
  const std::optional<library::LibraryFile> found = library::FindLibrary(parts.musicFolder, parts.preferences,
                                                                         parts.files);
  if (!found) {
    // Without a music folder the search could not look everywhere.
    outcome.messages.push_back(parts.musicFolder ? Message::LibraryNotFound : Message::FolderNotFound);
    return outcome;
  }
  outcome.libraryFolder = found->folder;
  // What an import that never finished left; this one has made nothing yet.
  parts.outputs.RemoveLeftovers(outcome.libraryFolder);

  xml::ParserHandle parser = xml::CreateParser();
  if (!parser) {
    outcome.messages.push_back(Message::ParserNotCreated);
    return outcome;
  }

  walker::Walk walk(outcome.libraryFolder, parts.outputs, parts.cp932, parts.shortPathOf);
  walk.Attach(*parser);
  bool parsed = false;
  {
    platform::InputFile libraryFile;
    if (!libraryFile.Open(found->path)) {
      outcome.messages.push_back(Message::LibraryNotOpened);
      return outcome;
    }
    // Bad bytes that no parser accepts cost a character each, not the import.
    xml::InputRecovery recovered(ReadLibraryInput, &libraryFile);
    parsed = xml::Parse(parser.get(), xml::InputRecovery::Read, &recovered);
  }  // the library file is closed before the parser is released
  // A playlist left open is closed before any warning, so that its file is
  // complete on disk while a message box is up.
  walk.Finish(parsed);

  outcome.playlists = walk.Counts();
  outcome.failures = walk.Failures();
  if (!parsed) outcome.messages.push_back(Message::ParseFailed);
  if (outcome.playlists.failed > 0) outcome.messages.push_back(Message::PlaylistNotWritten);
  return outcome;
}

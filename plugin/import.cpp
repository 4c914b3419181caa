#include "import.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/apple_music.h"
#include "library/moved_media.h"
#include "m3u/record.h"
#include "m3u/reimport.h"
#include "walker/music_folder_at_end.h"
#include "walker/walk.h"
#include "xml/input_recovery.h"
#include "xml/pair_prefilter.h"
#include "xml/xml_parser.h"

namespace marovel {

xml::InputStatus ReadLibraryInput(char* buffer, size_t wanted, size_t* delivered, void* data) {
  switch (static_cast<platform::ReadableFile*>(data)->Read(buffer, wanted, delivered)) {
    case platform::ReadableFile::ReadResult::More: return xml::InputStatus::More;
    case platform::ReadableFile::ReadResult::End: return xml::InputStatus::End;
    case platform::ReadableFile::ReadResult::Failed: break;
  }
  return xml::InputStatus::Failed;
}

namespace {

// Why the folder could not be had: a lock not given in time, or the folder
// itself refused.
m3u::PlaylistFailure FolderFailure(const platform::SystemError& error) {
  return {std::string(m3u::kLockFileName), m3u::PlaylistFailure::Step::Create, error};
}

// How reading the library file ended.
enum class LibraryRead : uint8_t { NotOpened, ParseFailed, Parsed };

// The pre-filter hands the playlist items it takes out of the parser's
// input to `items`, which the walk reads.
LibraryRead ParseLibrary(const std::string& path, xml::XmlParser& parser, const platform::System& system,
                         const ImportOptions& options, xml::HandedItems& items) {
  const std::unique_ptr<platform::ReadableFile> libraryFile = system.files->OpenForReading(path);
  if (!libraryFile) return LibraryRead::NotOpened;
  // Bad bytes that no parser accepts cost a character each, not the import.
  xml::InputRecovery recovered(ReadLibraryInput, libraryFile.get());
  const auto parse = [&parser](xml::InputSource read, void* data) {
    return xml::Parse(&parser, read, data) ? LibraryRead::Parsed : LibraryRead::ParseFailed;
  };
  if (!options.prefilter) return parse(xml::InputRecovery::Read, &recovered);
  // Expat's cost is per byte: the many it would tokenize for nothing go first.
  xml::PrefilterPlan plan = walker::PrefilterPlanOfTheWalk();
  plan.valuesWithReferencesGo = options.prefilterReferences;
  xml::PrefilteredInput prefiltered(recovered, plan, options.prefilterItems ? &walker::ItemRunPlanOfTheWalk() : nullptr,
                                    &items);
  return parse(xml::PrefilteredInput::Read, &prefiltered);
}  // the library file is closed before the parser is released

// Why no library file was found.
Message NoLibraryMessage(const platform::System& system) {
  // Without a music folder the search could not look everywhere.
  if (!system.musicFolder) return Message::FolderNotFound;
  // The Apple Music app shares no XML: no iTunes setting can bring one back.
  if (library::HasAppleMusicLibrary(system)) return Message::AppleMusicLibraryNotShared;
  return Message::LibraryNotFound;
}

// What the tracks' lines may ask of the system's files: nothing on a system
// without short paths.
std::optional<m3u::TrackFiles> TrackFilesOf(const platform::System& system) {
  if (!system.shortPaths) return std::nullopt;
  return m3u::TrackFiles{*system.shortPaths, *system.paths};
}

}  // namespace

ImportOutcome Import(const platform::System& system, const ImportOptions& options) {
  ImportOutcome outcome;
  const std::optional<library::LibraryFile> found = library::FindLibrary(system);
  if (!found) {
    outcome.messages.push_back(NoLibraryMessage(system));
    return outcome;
  }
  outcome.libraryFolder = found->folder;
  // Before the folder is opened, which would be refused as well (message 5).
  if (found->refused) {
    outcome.messages.push_back(Message::LibraryNotOpened);
    return outcome;
  }

  xml::ParserHandle parser = xml::CreateParser();
  if (!parser) {
    outcome.messages.push_back(Message::ParserNotCreated);
    return outcome;
  }
  {
    // No other import writes into the folder while this one holds it.
    platform::SystemError error;
    const std::unique_ptr<platform::OutputFolder> folder = system.outputs->Open(
        outcome.libraryFolder, m3u::kLockFileName, options.lockWait, error);
    if (!folder) {
      outcome.failures.push_back(FolderFailure(error));
      outcome.messages.push_back(Message::PlaylistNotWritten);
      return outcome;
    }
    m3u::Reimport reimport(*folder, *system.cp932);
    if (reimport.RecordNotReadable()) {
      outcome.failures.push_back(reimport.RecordReadFailure());
      outcome.messages.push_back(Message::PlaylistNotWritten);
      return outcome;
    }
    library::MovedMedia moved(found->folder, *system.paths, *system.files);
    moved.ReadTheEndWith([&system, &path = found->path]() -> std::optional<std::string> {
      const std::optional<std::string> end = system.files->ReadEnd(path, walker::kEndBytes);
      return end ? walker::MusicFolderAtEnd(*end) : std::nullopt;
    });
    xml::HandedItems items;
    const std::optional<m3u::TrackFiles> trackFiles = TrackFilesOf(system);
    walker::Walk walk(reimport.Playlists(), *system.cp932, trackFiles ? &*trackFiles : nullptr, &moved);
    walk.Attach(*parser);
    walk.TakeItemsFrom(&items);
    const LibraryRead read = ParseLibrary(found->path, *parser, system, options, items);
    if (read == LibraryRead::NotOpened) {
      outcome.messages.push_back(Message::LibraryNotOpened);
      return outcome;
    }
    const bool parsed = read == LibraryRead::Parsed;
    // Before the counts, the failures and the record are taken: a playlist
    // left open by a parse cut short is ended, and those held back for their
    // tracks are written.
    walk.Finish(parsed);
    const bool recordAhead = reimport.WriteAheadAndMove(outcome.failures);

    outcome.playlists = walk.Counts();
    outcome.tracksMoved = moved.Count();
    const std::vector<m3u::PlaylistFailure>& writeFailures = reimport.Playlists().Failures();
    outcome.failures.insert(outcome.failures.end(), writeFailures.begin(), writeFailures.end());
    // A library without playlists is reset or damaged: nothing is removed.
    // Where nothing was moved, nothing else is changed: the record stays as
    // it was.
    if (recordAhead)
      reimport.RemoveStaleFilesAndWriteRecord(parsed && walk.MetPlaylists(), outcome.playlists, outcome.failures);
    if (!parsed) outcome.messages.push_back(Message::ParseFailed);
  }  // the folder's lock is released here, so never held while a warning is up
  const bool anyFailed = outcome.playlists.failed > 0 || !outcome.failures.empty();
  if (anyFailed) outcome.messages.push_back(Message::PlaylistNotWritten);
  // The library was read, whole or in part: last, whether what it held is
  // out of date.
  if (library::OlderThanAppleMusicLibrary(found->lastWrite, system))
    outcome.messages.push_back(Message::OlderThanAppleMusicLibrary);
  return outcome;
}

}  // namespace marovel

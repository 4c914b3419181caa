#include "import.h"

#include <unordered_set>

#include "library/apple_music.h"
#include "m3u/moved_media.h"
#include "m3u/record.h"
#include "walker/walk.h"
#include "xml/input_recovery.h"
#include "xml/pair_prefilter.h"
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
  return [drives = platform::KnownDrives{}, folders = platform::KnownFolders{}](
             const std::string& path, platform::ShortNamesFor wanted) mutable {
    return platform::ShortPathOf(path, drives, folders, wanted);
  };
}

namespace {

using m3u::PlaylistRecord;

// Why the folder could not be had: a lock not given in time, or the folder
// itself refused.
m3u::PlaylistFailure FolderFailure(const platform::SystemError& error) {
  return {std::string(m3u::kLockFileName), m3u::PlaylistFailure::Step::Create, error};
}

bool ParseLibrary(const std::string& path, xml::XmlParser& parser, bool prefilter, ImportOutcome& outcome) {
  platform::InputFile libraryFile;
  if (!libraryFile.Open(path)) {
    outcome.messages.push_back(Message::LibraryNotOpened);
    return false;
  }
  // Bad bytes that no parser accepts cost a character each, not the import.
  xml::InputRecovery recovered(ReadLibraryInput, &libraryFile);
  if (!prefilter) return xml::Parse(&parser, xml::InputRecovery::Read, &recovered);
  // Expat's cost is per byte: the many it would tokenize for nothing go first.
  xml::PrefilteredInput prefiltered(recovered, walker::PrefilterPlanOfTheWalk());
  return xml::Parse(&parser, xml::PrefilteredInput::Read, &prefiltered);
}  // the library file is closed before the parser is released

// After a whole parse: each file the earlier record lists that no playlist
// of this import maps to (a playlist deleted or renamed since) is removed,
// but only while it still holds what was written. One someone changed since
// is kept, and is no longer the plugin's.
void RemoveStaleFiles(platform::OutputFolder& folder, const PlaylistRecord& earlier,
                      const m3u::PlaylistWriter& playlists, m3u::PlaylistCounts& counts) {
  for (const m3u::RecordEntry& entry : earlier) {
    if (playlists.IsThisImports(entry.fileName) || !entry.fingerprint) continue;
    const std::unique_ptr<platform::FolderFile> file = folder.Open(entry.fileName);
    if (!file) continue;  // gone already
    const std::optional<m3u::Fingerprint> held = m3u::FingerprintOfFile(*file);
    if (held != entry.fingerprint) {
      ++counts.staleKept;
      continue;
    }
    platform::SystemError ignored;  // left for the next import to try again
    if (folder.Remove(entry.fileName, ignored)) ++counts.removed;
  }
}

// This import's files; after a failed parse the earlier ones too, as nothing
// of them was removed.
PlaylistRecord NewRecord(m3u::PlaylistWriter& playlists, const std::optional<PlaylistRecord>& earlier, bool parsed) {
  PlaylistRecord record = playlists.TakeRecord();
  if (!parsed && earlier) {
    std::unordered_set<std::string> persistentIds;
    for (const m3u::RecordEntry& entry : record) persistentIds.insert(entry.persistentId);
    for (const m3u::RecordEntry& entry : *earlier) {
      if (playlists.IsThisImports(entry.fileName)) continue;
      record.push_back(entry);
      // The file stays known as the plugin's, but an ID names one file only.
      if (persistentIds.count(entry.persistentId)) record.back().persistentId.clear();
    }
  }
  return record;
}

// The record goes to its file as a playlist does: replaced whole, and left
// as it is when it holds the same text.
void WriteRecord(platform::OutputFolder& folder, PlaylistRecord record, ImportOutcome& outcome) {
  m3u::ReadBuffer buffer;
  m3u::PlaylistOutput output(folder, std::string(m3u::kRecordFileName), buffer);
  m3u::WriteRecordText(std::move(record), [&output](std::string_view piece) { output.Append(piece); });
  if (output.End(platform::OutputFile::Existing::Replace) == m3u::PlaylistOutput::Result::Failed)
    outcome.failures.push_back({std::string(m3u::kRecordFileName), output.FailedStep(), output.Error()});
}

// Why no library file was found.
Message NoLibraryMessage(const ImportParts& parts) {
  // Without a music folder the search could not look everywhere.
  if (!parts.musicFolder) return Message::FolderNotFound;
  // The Apple Music app shares no XML: no iTunes setting can bring one back.
  if (library::HasAppleMusicLibrary(*parts.musicFolder, parts.files)) return Message::AppleMusicLibraryNotShared;
  return Message::LibraryNotFound;
}

}  // namespace

ImportOutcome Import(const ImportParts& parts) {
  ImportOutcome outcome;
  const std::optional<library::LibraryFile> found = library::FindLibrary(parts.musicFolder, parts.preferences,
                                                                         parts.files);
  if (!found) {
    outcome.messages.push_back(NoLibraryMessage(parts));
    return outcome;
  }
  outcome.libraryFolder = found->folder;

  xml::ParserHandle parser = xml::CreateParser();
  if (!parser) {
    outcome.messages.push_back(Message::ParserNotCreated);
    return outcome;
  }
  {
    // No other import writes into the folder while this one holds it.
    platform::SystemError error;
    const std::unique_ptr<platform::OutputFolder> folder = parts.outputs.Open(outcome.libraryFolder, m3u::kLockFileName,
                                                                              parts.lockWait, error);
    if (!folder) {
      outcome.failures.push_back(FolderFailure(error));
      outcome.messages.push_back(Message::PlaylistNotWritten);
      return outcome;
    }
    const m3u::RecordRead earlier = m3u::ReadRecord(*folder);
    m3u::MovedMedia moved(found->folder, platform::SystemPathStyle(), parts.files);
    walker::Walk walk(*folder, parts.cp932, parts.shortPathOf, earlier.record, &moved);
    walk.Attach(*parser);
    const bool parsed = ParseLibrary(found->path, *parser, parts.prefilter, outcome);
    if (!outcome.messages.empty()) return outcome;  // the library could not be opened
    // A playlist left open is closed before any warning, so that its file
    // is complete on disk while a message box is up.
    walk.Finish(parsed);

    outcome.playlists = walk.Counts();
    outcome.tracksMoved = moved.Count();
    outcome.failures = walk.Failures();
    if (parsed && earlier.record) RemoveStaleFiles(*folder, *earlier.record, walk.Playlists(), outcome.playlists);
    PlaylistRecord record = NewRecord(walk.Playlists(), earlier.record, parsed);
    // No record is begun for a library without playlists.
    if (!record.empty() || earlier.present) WriteRecord(*folder, std::move(record), outcome);
    if (!parsed) outcome.messages.push_back(Message::ParseFailed);
  }  // the folder's lock is released before any warning is shown
  const bool anyFailed = outcome.playlists.failed > 0 || !outcome.failures.empty();
  if (anyFailed) outcome.messages.push_back(Message::PlaylistNotWritten);
  // The library was read, whole or in part: last, whether what it held is
  // out of date.
  if (parts.musicFolder && library::OlderThanAppleMusicLibrary(found->lastWrite, *parts.musicFolder, parts.files))
    outcome.messages.push_back(Message::OlderThanAppleMusicLibrary);
  return outcome;
}

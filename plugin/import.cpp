#include "import.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "library/apple_music.h"
#include "library/moved_media.h"
#include "m3u/record.h"
#include "text/name_case.h"
#include "walker/music_folder_at_end.h"
#include "walker/walk.h"
#include "xml/input_recovery.h"
#include "xml/pair_prefilter.h"
#include "xml/xml_parser.h"

namespace marovel {

xml::InputStatus ReadLibraryInput(char* buffer, size_t wanted, size_t* delivered, void* data) {
  switch (static_cast<platform::InputFile*>(data)->Read(buffer, wanted, delivered)) {
    case platform::InputFile::ReadResult::More: return xml::InputStatus::More;
    case platform::InputFile::ReadResult::End: return xml::InputStatus::End;
    case platform::InputFile::ReadResult::Failed: break;
  }
  return xml::InputStatus::Failed;
}

namespace {

using m3u::PlaylistRecord;

// Why the folder could not be had: a lock not given in time, or the folder
// itself refused.
m3u::PlaylistFailure FolderFailure(const platform::SystemError& error) {
  return {std::string(m3u::kLockFileName), m3u::PlaylistFailure::Step::Create, error};
}

// How reading the library file ended.
enum class LibraryRead : uint8_t { NotOpened, ParseFailed, Parsed };

// The pre-filter hands the playlist items it takes out of the parser's
// input to `items`, which the walk reads.
LibraryRead ParseLibrary(const std::string& path, xml::XmlParser& parser, const ImportParts& parts,
                         xml::HandedItems& items) {
  platform::InputFile libraryFile;
  if (!libraryFile.Open(path)) return LibraryRead::NotOpened;
  // Bad bytes that no parser accepts cost a character each, not the import.
  xml::InputRecovery recovered(ReadLibraryInput, &libraryFile);
  const auto parse = [&parser](xml::InputSource read, void* data) {
    return xml::Parse(&parser, read, data) ? LibraryRead::Parsed : LibraryRead::ParseFailed;
  };
  if (!parts.prefilter) return parse(xml::InputRecovery::Read, &recovered);
  // Expat's cost is per byte: the many it would tokenize for nothing go first.
  xml::PrefilterPlan plan = walker::PrefilterPlanOfTheWalk();
  plan.valuesWithReferencesGo = parts.prefilterReferences;
  xml::PrefilteredInput prefiltered(recovered, plan, parts.prefilterItems ? &walker::ItemRunPlanOfTheWalk() : nullptr,
                                    &items);
  return parse(xml::PrefilteredInput::Read, &prefiltered);
}  // the library file is closed before the parser is released

// What became of a stale file: gone already, removed, changed by someone
// (the user's now), still the plugin's (not to be read or removed now), or
// still the plugin's but its removal refused (read-only, held open).
enum class StaleFile { Gone, Removed, Changed, Stays, Refused };

StaleFile RemoveIfUnchanged(platform::OutputFolder& folder, const m3u::RecordEntry& entry) {
  const std::unique_ptr<platform::FolderFile> file = folder.Open(entry.fileName);
  if (!file) return folder.Holds(entry.fileName) ? StaleFile::Stays : StaleFile::Gone;
  const std::optional<m3u::Fingerprint> held = m3u::FingerprintOfFile(*file);
  if (!held) return StaleFile::Stays;  // not read to its end: not known to be changed
  if (held != entry.fingerprint) return StaleFile::Changed;
  platform::SystemError error;
  return folder.Remove(entry.fileName, error) ? StaleFile::Removed : StaleFile::Refused;
}

// After a whole parse: each file the earlier record lists that no playlist
// of this import maps to (a playlist deleted or renamed since) is removed,
// but only while it still holds what was written, and only where no
// playlist that had it is left without a file (PlaylistWriter::
// MayRemoveFileOf). One someone changed since is kept, and is no longer the
// plugin's. Returns the files that stay the plugin's: not to be removed
// yet, or not removed (held open, refused), to be tried again next time.
PlaylistRecord RemoveStaleFiles(platform::OutputFolder& folder, const PlaylistRecord& earlier,
                                const m3u::PlaylistWriter& playlists, m3u::PlaylistCounts& counts) {
  PlaylistRecord stay;
  for (const m3u::RecordEntry& entry : earlier) {
    if (playlists.AnyMapsTo(entry.fileName) || !entry.fingerprint) continue;
    const StaleFile result = playlists.MayRemoveFileOf(entry.identity) ? RemoveIfUnchanged(folder, entry)
                                                                       : StaleFile::Stays;
    switch (result) {
      case StaleFile::Gone: break;
      case StaleFile::Removed: ++counts.removed; break;
      case StaleFile::Changed: ++counts.staleKept; break;
      case StaleFile::Stays: stay.push_back(entry); break;
      case StaleFile::Refused:
        ++counts.staleKept;
        stay.push_back(entry);
        break;
    }
  }
  return stay;
}

// The earlier files that no playlist of this import maps to, all kept: after
// a parse that failed or met no playlists, nothing is removed.
PlaylistRecord OthersThanThisImports(const PlaylistRecord& earlier, const m3u::PlaylistWriter& playlists) {
  PlaylistRecord others;
  for (const m3u::RecordEntry& entry : earlier) {
    if (!playlists.AnyMapsTo(entry.fileName)) others.push_back(entry);
  }
  return others;
}

// This import's files and the earlier ones that stay. An identity names one
// file: an earlier file keeps its identity where that playlist got no file
// of its own in this import, so that the next import still knows whose it
// is, and its new entry goes without; else the earlier one goes without.
PlaylistRecord NewRecord(m3u::PlaylistWriter& playlists, PlaylistRecord stay) {
  PlaylistRecord record = playlists.TakeRecord();
  std::unordered_map<std::string, size_t> byIdentity;
  for (size_t at = 0; at < record.size(); ++at) {
    if (!record[at].identity.empty()) byIdentity.emplace(record[at].identity, at);
  }
  for (m3u::RecordEntry& entry : stay) {
    const auto same = entry.identity.empty() ? byIdentity.end() : byIdentity.find(entry.identity);
    if (same != byIdentity.end()) {
      if (playlists.LacksFile(entry.identity)) {
        record[same->second].identity.clear();
      } else {
        entry.identity.clear();
      }
    }
    record.push_back(std::move(entry));
  }
  return record;
}

// The record goes to its file as a playlist does: replaced whole, and left
// as it is when it holds the same text. False when it could not be written.
bool WriteRecord(platform::OutputFolder& folder, PlaylistRecord record, ImportOutcome& outcome) {
  m3u::ReadBuffer buffer;
  m3u::PlaylistOutput output(folder, std::string(m3u::kRecordFileName), buffer);
  m3u::WriteRecordText(std::move(record), [&output](std::string_view piece) { output.Append(piece); });
  if (output.End(platform::OutputFile::Existing::Replace) != m3u::PlaylistOutput::Result::Failed) return true;
  outcome.failures.push_back({std::string(m3u::kRecordFileName), output.FailedStep(), output.Error()});
  return false;
}

// The record written ahead of the moves: every earlier entry, and each file
// about to be moved with its new bytes pending, so that an import stopped
// at any moment after leaves no file of the plugin's that the next one does
// not know. A new name's entry keeps its playlist's identity unless an
// earlier entry holds it (the playlist's old name, renamed). The earlier
// entries are lent, and given back as they were.
bool WriteRecordAhead(platform::OutputFolder& folder, std::optional<PlaylistRecord>& earlier,
                      const std::vector<const m3u::RecordEntry*>& staged, ImportOutcome& outcome) {
  PlaylistRecord none;
  PlaylistRecord& lent = earlier ? *earlier : none;
  std::unordered_map<std::string, size_t> byName;
  std::unordered_set<std::string_view> identities;
  std::vector<const m3u::RecordEntry*> entries;
  entries.reserve(lent.size() + staged.size());
  for (size_t at = 0; at < lent.size(); ++at) {
    byName.emplace(text::NameUpperCase(lent[at].fileName), at);
    if (!lent[at].identity.empty()) identities.insert(lent[at].identity);
    entries.push_back(&lent[at]);
  }
  std::vector<size_t> pendingAt;
  PlaylistRecord withoutIdentity;  // the new names whose identity an earlier entry holds
  withoutIdentity.reserve(staged.size());
  for (const m3u::RecordEntry* entry : staged) {
    const auto same = byName.empty() ? byName.end() : byName.find(text::NameUpperCase(entry->fileName));
    if (same != byName.end()) {
      lent[same->second].pending = entry->pending;
      pendingAt.push_back(same->second);
    } else if (identities.count(entry->identity)) {
      withoutIdentity.push_back({{}, entry->fileName, entry->fingerprint, entry->pending});
      entries.push_back(&withoutIdentity.back());
    } else {
      entries.push_back(entry);
    }
  }
  m3u::ReadBuffer buffer;
  m3u::PlaylistOutput output(folder, std::string(m3u::kRecordFileName), buffer);
  m3u::WriteRecordText(std::move(entries), [&output](std::string_view piece) { output.Append(piece); });
  for (const size_t at : pendingAt) lent[at].pending.reset();
  if (output.End(platform::OutputFile::Existing::Replace) != m3u::PlaylistOutput::Result::Failed) return true;
  outcome.failures.push_back({std::string(m3u::kRecordFileName), output.FailedStep(), output.Error()});
  return false;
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
    const std::unique_ptr<platform::OutputFolder> folder = parts.outputs.Open(outcome.libraryFolder, m3u::kLockFileName,
                                                                              parts.lockWait, error);
    if (!folder) {
      outcome.failures.push_back(FolderFailure(error));
      outcome.messages.push_back(Message::PlaylistNotWritten);
      return outcome;
    }
    m3u::RecordRead earlier = m3u::ReadRecord(*folder);
    // A record the system could not open or read may name files that a new
    // record would forget, and names a playlist must not take: nothing is
    // written or removed until it reads.
    if (earlier.state == m3u::RecordRead::State::NotReadable) {
      outcome.failures.push_back({std::string(m3u::kRecordFileName), m3u::PlaylistFailure::Step::Read, earlier.error});
      outcome.messages.push_back(Message::PlaylistNotWritten);
      return outcome;
    }
    // An import stopped between its record written ahead and its end left
    // files that record names as pending: each is the plugin's or not by
    // what it holds now.
    if (earlier.record) m3u::ResolvePending(*folder, *earlier.record);
    library::MovedMedia moved(found->folder, platform::SystemPathStyle(), parts.files);
    moved.ReadTheEndWith([&parts, &path = found->path]() -> std::optional<std::string> {
      const std::optional<std::string> end = parts.files.ReadEnd(path, walker::kEndBytes);
      return end ? walker::MusicFolderAtEnd(*end) : std::nullopt;
    });
    xml::HandedItems items;
    walker::Walk walk(*folder, parts.cp932, parts.shortPaths.get(), earlier.record, &moved);
    walk.Attach(*parser);
    walk.TakeItemsFrom(&items);
    const LibraryRead read = ParseLibrary(found->path, *parser, parts, items);
    if (read == LibraryRead::NotOpened) {
      outcome.messages.push_back(Message::LibraryNotOpened);
      return outcome;
    }
    const bool parsed = read == LibraryRead::Parsed;
    // Before the counts, the failures and the record are taken: a playlist
    // left open by a parse cut short is ended, and those held back for their
    // tracks are written.
    walk.Finish(parsed);
    // No file is moved to its name before the record names it.
    m3u::PlaylistWriter& playlists = walk.Playlists();
    bool recordAhead = true;
    if (playlists.HasStaged()) {
      recordAhead = WriteRecordAhead(*folder, earlier.record, playlists.StagedEntries(), outcome);
      if (recordAhead) {
        playlists.MoveStaged();
      } else {
        playlists.DiscardStaged();
      }
    }

    outcome.playlists = walk.Counts();
    outcome.tracksMoved = moved.Count();
    outcome.failures.insert(outcome.failures.end(), walk.Failures().begin(), walk.Failures().end());
    // A library without playlists is reset or damaged: nothing is removed.
    const bool wholeLibrary = parsed && walk.MetPlaylists();
    PlaylistRecord stay;
    if (!recordAhead) {
      // Nothing was moved, and nothing else is changed: the record stays as it was.
      if (!parsed) outcome.messages.push_back(Message::ParseFailed);
    } else if (earlier.record) {
      stay = wholeLibrary ? RemoveStaleFiles(*folder, *earlier.record, walk.Playlists(), outcome.playlists)
                          : OthersThanThisImports(*earlier.record, walk.Playlists());
    }
    if (recordAhead) {
      PlaylistRecord record = NewRecord(walk.Playlists(), std::move(stay));
      // No record is begun for a library without playlists.
      if (!record.empty() || earlier.present()) WriteRecord(*folder, std::move(record), outcome);
      if (!parsed) outcome.messages.push_back(Message::ParseFailed);
    }
  }  // the folder's lock is released here, so never held while a warning is up
  const bool anyFailed = outcome.playlists.failed > 0 || !outcome.failures.empty();
  if (anyFailed) outcome.messages.push_back(Message::PlaylistNotWritten);
  // The library was read, whole or in part: last, whether what it held is
  // out of date.
  if (parts.musicFolder && library::OlderThanAppleMusicLibrary(found->lastWrite, *parts.musicFolder, parts.files))
    outcome.messages.push_back(Message::OlderThanAppleMusicLibrary);
  return outcome;
}

}  // namespace marovel

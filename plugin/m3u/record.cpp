/*
 * Turns the list of playlist files into tab-separated text and back, and settles what an
 * interrupted import left open. Writing sorts the entries, picks the first format when it can hold
 * them all, hashes the text as it is handed out and closes with a count and that hash. Reading
 * feeds bytes to RecordParser, which cuts them into lines and yields a record only if the closing
 * line agrees; one bad line spoils the whole. Hex16 pairs with Hex and FieldsOf with
 * FingerprintOfFields, so a change to one side needs the other changed too. ResolvePending then
 * works on a record already read, in memory only.
 */
#include "m3u/record.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <unordered_set>

#include "m3u/playlist_file_name.h"
#include "text/ascii.h"
#include "text/name_case.h"
#include "text/utf8.h"

namespace m3u {

namespace {

// The first format's header, still written when nothing needs the second:
// a record of playlists that all have persistent IDs stays as it was.
constexpr std::string_view kHeaderFirst =
    "Marovel playlist record 1\n"
    "# The playlist files the Marovel plugin wrote in this folder: persistent ID, size, hash, file name.\n";
// The second: identities that hold a place's name, and the pending size and
// hash of bytes about to be moved under a name.
constexpr std::string_view kHeaderSecond =
    "Marovel playlist record 2\n"
    "# The playlist files the Marovel plugin wrote in this folder: identity, size, hash, file name"
    " [, pending size, hash].\n";
// The index is the format number that EntryOf and RecordParser use, so the order is fixed. The
// parser compares both lines of a header byte for byte: reword one, and records already on disk
// read back as damaged.
constexpr std::string_view kHeaders[] = {kHeaderFirst, kHeaderSecond};
constexpr std::string_view kClosing = "end\t";
// Stands for a field without a value and also begins every place identity. Alone it fits no
// identity form, so the two uses cannot be confused.
constexpr char kNone = '-';

// Pads to 16 lower-case digits, the only form Hex reads back: 255 gives "00000000000000ff". The
// 17th char is for the terminating zero.
std::string Hex16(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

// Plain range tests do not depend on the locale and accept a negative char, which std::isalnum
// must not be given.
bool IsAsciiAlphanumeric(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether `text` is a decimal number that fits 64 bits, written as
// RecordText writes one: no sign, no leading zero.
std::optional<uint64_t> Decimal(std::string_view text) {
  if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, as unsigned arithmetic would wrap unnoticed. With value
    // 1844674407370955161, a digit 5 passes and gives UINT64_MAX, while a digit 6 lowers the limit
    // to 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<uint64_t> Hex(std::string_view text) {
  if (text.size() != 16) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  return value;
}

bool IsNone(std::string_view field) { return field == std::string_view(&kNone, 1); }

// A size and a hash, or "-" for both: false when they do not read back.
bool FingerprintOfFields(std::string_view size, std::string_view hash, std::optional<Fingerprint>& fingerprint) {
  if (IsNone(size) != IsNone(hash)) return false;
  // Both fields "-" is a valid answer: `fingerprint` stays unset, and EntryOf decides whether that
  // will do.
  if (IsNone(size)) return true;
  const std::optional<uint64_t> bytes = Decimal(size);
  const std::optional<uint64_t> value = Hex(hash);
  if (!bytes || !value) return false;
  fingerprint = Fingerprint{*bytes, *value};
  return true;
}

// A place as the first format wrote one: "-", 16 hex digits, "." and a number from 1.
bool IsLegacyPlaceIdentity(std::string_view identity) {
  // The place's digits start at index 18, after "-", 16 hex digits and ".", so anything of 18
  // bytes or fewer has no place.
  constexpr size_t kPlaceAt = 1 + 16 + 1;
  if (identity.size() <= kPlaceAt || identity[0] != kNone || identity[kPlaceAt - 1] != '.') return false;
  const std::optional<uint64_t> place = Decimal(identity.substr(kPlaceAt));
  return Hex(identity.substr(1, 16)) && place && *place > 0;
}

// A place that holds its name: "-", a number from 1, ":" and the name.
bool IsNamedPlaceIdentity(std::string_view identity) {
  const size_t colon = identity.find(':');
  if (identity.size() > kMostPlaceIdentityBytes || identity.empty() || identity[0] != kNone ||
      colon == std::string_view::npos)
    return false;
  // The first byte is "-", so the colon is at 1 or later and the length cannot wrap below zero.
  // "-2:MIX.M3U" gives place 2 and name "MIX.M3U"; "-:MIX.M3U" gives an empty number, which
  // Decimal refuses. The name may hold no control characters, since a tab or newline would split
  // the field or the line.
  const std::optional<uint64_t> place = Decimal(identity.substr(1, colon - 1));
  const std::string_view name = identity.substr(colon + 1);
  return place && *place > 0 && !name.empty() && text::IsValidUtf8(name) &&
         std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// An entry of a record of `format` (0: the first, 1: the second).
std::optional<RecordEntry> EntryOf(std::string_view line, size_t format) {
  const std::vector<std::string_view> fields = text::SplitAt(line, '\t');
  // Four fields are an entry without pending bytes, six one with them; the first format knows only
  // four.
  if (fields.size() != 4 && (format == 0 || fields.size() != 6)) return std::nullopt;
  RecordEntry entry;
  if (!IsNone(fields[0])) {
    const bool recordable = format == 0 ? IsRecordablePersistentId(fields[0]) || IsLegacyPlaceIdentity(fields[0])
                                        : IsRecordableIdentity(fields[0]);
    if (!recordable) return std::nullopt;
    entry.identity = std::string(fields[0]);
  }
  if (!FingerprintOfFields(fields[1], fields[2], entry.fingerprint)) return std::nullopt;
  if (!IsPlaylistFileNameForm(fields[3])) return std::nullopt;
  entry.fileName = std::string(fields[3]);
  // The two extra fields are there only for pending bytes, so "-" in both, which reads well for
  // the earlier fingerprint, damages the entry here.
  if (fields.size() == 6 && (!FingerprintOfFields(fields[4], fields[5], entry.pending) || !entry.pending))
    return std::nullopt;
  return entry;
}

std::string FieldsOf(const std::optional<Fingerprint>& fingerprint) {
  return fingerprint ? std::to_string(fingerprint->size) + "\t" + Hex16(fingerprint->hash)
                     : std::string{kNone, '\t', kNone};
}

// An entry without identity, of 120 bytes with hash 255, named Mix.m3u, gives "-", "120",
// "00000000000000ff" and "Mix.m3u", split by tabs. Nothing is escaped, so no field may hold a tab
// or newline.
std::string LineOf(const RecordEntry& entry) {
  std::string line = entry.identity.empty() ? std::string(1, kNone) : entry.identity;
  line += '\t';
  line += FieldsOf(entry.fingerprint);
  line += '\t';
  line += entry.fileName;
  if (entry.pending) {
    line += '\t';
    line += FieldsOf(entry.pending);
  }
  line += '\n';
  return line;
}

// Whether the first format holds the entry as it is.
bool FirstFormatHolds(const RecordEntry& entry) {
  return !entry.pending &&
         (entry.identity.empty() || IsRecordablePersistentId(entry.identity) || IsLegacyPlaceIdentity(entry.identity));
}

}  // namespace

bool IsRecordablePersistentId(std::string_view persistentId) {
  return !persistentId.empty() && persistentId.size() <= kMostIdentityBytes &&
         std::all_of(persistentId.begin(), persistentId.end(), IsAsciiAlphanumeric);
}

// PlaceIdentity("Mix.m3u", 2) gives "-2:MIX.M3U". Names differing only in case give the same text,
// so the place alone must tell such playlists apart.
std::string PlaceIdentity(std::string_view fileName, size_t place) {
  return std::string(1, kNone) + std::to_string(place) + ":" + text::NameUpperCase(fileName);
}

std::string LegacyPlaceIdentity(std::string_view fileName, size_t place) {
  return std::string(1, kNone) + Hex16(FingerprintOf(text::NameUpperCase(fileName)).hash) + "." + std::to_string(place);
}

// "-", 16 hex digits, "." and at most 20 digits fit the line's bound.
static_assert(1 + 16 + 1 + 20 <= kMostIdentityBytes);

// The three forms cannot overlap: a persistent ID has no "-", a named place must have a ":", and a
// legacy place has none.
bool IsRecordableIdentity(std::string_view identity) {
  return IsRecordablePersistentId(identity) || IsNamedPlaceIdentity(identity) || IsLegacyPlaceIdentity(identity);
}

void WriteRecordText(std::vector<const RecordEntry*> entries, const std::function<void(std::string_view piece)>& take) {
  constexpr size_t kPieceBytes = 256 * 1024;
  // Sorts only the pointers, leaving the caller's entries in their order. The same entries so give
  // the same text whatever order they came in.
  std::sort(entries.begin(), entries.end(),
            [](const RecordEntry* a, const RecordEntry* b) { return a->fileName < b->fileName; });
  FingerprintBuilder hash;
  // One entry that the first format cannot hold moves the whole record to the second. With no
  // entries at all, the first is used.
  const bool first = std::all_of(entries.begin(), entries.end(),
                                 [](const RecordEntry* e) { return FirstFormatHolds(*e); });
  std::string piece(first ? kHeaderFirst : kHeaderSecond);
  // `take` must be done with the view when it returns, because the buffer is cleared and filled
  // again. The reader hashes line by line instead, so the hash must not depend on how the bytes
  // are divided.
  const auto hand = [&] {
    hash.Add(piece);
    take(piece);
    piece.clear();
  };
  for (const RecordEntry* entry : entries) {
    piece += LineOf(*entry);
    if (piece.size() >= kPieceBytes) hand();
  }
  hand();
  // The closing line cannot be part of the hash it carries, so it goes straight to `take`.
  take(std::string(kClosing) + std::to_string(entries.size()) + "\t" + Hex16(hash.Get().hash) + "\n");
}

void WriteRecordText(const PlaylistRecord& record, const std::function<void(std::string_view piece)>& take) {
  std::vector<const RecordEntry*> entries;
  entries.reserve(record.size());
  for (const RecordEntry& entry : record) entries.push_back(&entry);
  WriteRecordText(std::move(entries), take);
}

std::string RecordText(const PlaylistRecord& record) {
  std::string text;
  WriteRecordText(record, [&text](std::string_view piece) { text += piece; });
  return text;
}

namespace {

// Reads a record line by line as its bytes come, holding no more of its text
// than the line being read.
class RecordParser {
 public:
  void Feed(std::string_view bytes) {
    while (!damaged_ && !bytes.empty()) {
      const size_t lineEnd = bytes.find('\n');
      if (lineEnd == std::string_view::npos) {
        partial_.append(bytes);
        // Checked without waiting for a newline, so that text lacking one cannot pile up in memory
        // beyond the bound and one Feed's bytes.
        if (partial_.size() > kMostLineBytes) damaged_ = true;
        return;
      }
      partial_.append(bytes.substr(0, lineEnd));
      if (partial_.size() > kMostLineBytes) damaged_ = true;
      if (!damaged_) TakeLine();
      partial_.clear();
      bytes.remove_prefix(lineEnd + 1);
    }
  }

  std::optional<PlaylistRecord> Finish() {
    // A record cut short has no closing line, or one without its newline left in partial_; either
    // way nothing is returned. The entries are moved out, so call this once.
    if (damaged_ || !closed_ || !partial_.empty()) return std::nullopt;
    return std::move(record_);
  }

 private:
  static constexpr size_t kMostLineBytes = kMostRecordLineBytes;

  void TakeLine() {
    const std::string_view line = partial_;
    if (closed_) {
      damaged_ = true;  // nothing may follow the closing line
    } else if (headerLines_ == 0) {
      TakeFormat(line);
      ++headerLines_;
    } else if (headerLines_ < kHeaderLines) {
      damaged_ = line != HeaderLine(format_, headerLines_++);
    } else if (IsClosing(line)) {
      closed_ = true;
    } else {
      TakeEntry(line);
    }
    // The newline that Feed cut off is put back, to hash the same bytes as the writer did.
    // IsClosing compares the hash before this point, and the closing line itself stays out.
    if (!closed_) {
      hash_.Add(line);
      hash_.Add("\n");
    }
  }

  static constexpr size_t kHeaderLines = 2;
  static std::string_view HeaderLine(size_t format, size_t at) {
    const std::string_view header = kHeaders[format].substr(0, kHeaders[format].size() - 1);
    const size_t firstEnd = header.find('\n');
    return at == 0 ? header.substr(0, firstEnd) : header.substr(firstEnd + 1);
  }

  void TakeFormat(std::string_view line) {
    for (format_ = 0; format_ < std::size(kHeaders); ++format_) {
      if (line == HeaderLine(format_, 0)) return;
    }
    damaged_ = true;
    format_ = 0;
  }

  // "end", the count of entries and the fingerprint of all before it.
  bool IsClosing(std::string_view line) {
    const std::vector<std::string_view> fields = text::SplitAt(line, '\t');
    if (fields.size() != 3 || fields[0] != kClosing.substr(0, kClosing.size() - 1)) return false;
    // A number that does not read back is an empty optional, which equals no value, so it counts
    // as damage too.
    damaged_ = Decimal(fields[1]) != record_.size() || Hex(fields[2]) != hash_.Get().hash;
    return true;
  }

  void TakeEntry(std::string_view line) {
    std::optional<RecordEntry> entry = EntryOf(line, format_);
    // Names are compared in upper case, so Mix.m3u and MIX.M3U are a duplicate. Entries without an
    // identity may be many and skip the second test.
    damaged_ = !entry || !names_.insert(text::NameUpperCase(entry->fileName)).second ||
               (!entry->identity.empty() && !identities_.insert(entry->identity).second);
    if (!damaged_) record_.push_back(std::move(*entry));
  }

  std::string partial_;
  size_t headerLines_ = 0;
  size_t format_ = 0;  // into kHeaders
  bool closed_ = false;
  bool damaged_ = false;
  FingerprintBuilder hash_;
  PlaylistRecord record_;
  std::unordered_set<std::string> names_, identities_;
};

}  // namespace

std::optional<PlaylistRecord> ParseRecord(std::string_view text) {
  RecordParser parser;
  parser.Feed(text);
  return parser.Finish();
}

std::optional<Fingerprint> FingerprintOfFile(platform::FolderFile& file) {
  FingerprintBuilder builder;
  std::string chunk(size_t{64} << 10, '\0');
  for (;;) {
    size_t delivered = 0;
    platform::SystemError error;  // a file not read is only not known: why matters to nobody
    const platform::InputFile::ReadResult result = file.Read(chunk.data(), chunk.size(), &delivered, error);
    if (result == platform::InputFile::ReadResult::Failed) return std::nullopt;
    // The read that reports End may still deliver bytes, so they are added before End is looked
    // at.
    builder.Add(std::string_view(chunk).substr(0, delivered));
    if (result == platform::InputFile::ReadResult::End) return builder.Get();
  }
}

RecordRead ReadRecord(platform::OutputFolder& folder) {
  using State = RecordRead::State;
  RecordRead read;
  if (!folder.Holds(kRecordFileName)) return read;
  const std::unique_ptr<platform::FolderFile> file = folder.OpenOrSayWhy(kRecordFileName, read.error);
  if (!file) {
    read.state = State::NotReadable;
    return read;
  }
  RecordParser parser;
  std::string chunk(size_t{64} << 10, '\0');
  for (size_t total = 0;;) {
    size_t delivered = 0;
    platform::SystemError error;
    const platform::InputFile::ReadResult result = file->Read(chunk.data(), chunk.size(), &delivered, error);
    if (result == platform::InputFile::ReadResult::Failed) {
      read.state = State::NotReadable;
      read.error = error;
      return read;
    }
    total += delivered;
    // Counted before parsing. Damage found by the parser does not stop the loop, so a later failed
    // read still gives NotReadable rather than Damaged.
    if (total > kMaxRecordBytes) {
      read.state = State::Damaged;
      return read;
    }
    parser.Feed(std::string_view(chunk).substr(0, delivered));
    if (result == platform::InputFile::ReadResult::End) break;
  }
  read.record = parser.Finish();
  read.state = read.record ? State::Read : State::Damaged;
  return read;
}

void ResolvePending(platform::OutputFolder& folder, PlaylistRecord& record) {
  bool anyPending = false;
  for (RecordEntry& entry : record) {
    if (!entry.pending) continue;
    anyPending = true;
    const std::unique_ptr<platform::FolderFile> file = folder.Open(entry.fileName);
    const std::optional<Fingerprint> held = file ? FingerprintOfFile(*file) : std::nullopt;
    // An unreadable file leaves `held` empty and confirms nothing. If the entry had an earlier
    // fingerprint, it keeps that one, and a later comparison with the file shows whether someone
    // changed it.
    if (held && held == entry.pending) {
      entry.fingerprint = entry.pending;  // moved into place: the plugin's
    } else if (!entry.fingerprint && (held || (!file && !folder.Holds(entry.fileName)))) {
      // Reached only when the file was read and holds other bytes, or is gone. One that exists but
      // cannot be read keeps its entry without a fingerprint, and RemoveStaleFiles passes over
      // such entries.
      entry.fileName.clear();  // not moved, and the name was not the plugin's before
    }
    entry.pending.reset();
  }
  if (!anyPending) return;
  // The emptied name was only a mark, so that the loop above need not erase while it walks the
  // vector.
  record.erase(std::remove_if(record.begin(), record.end(), [](const RecordEntry& e) { return e.fileName.empty(); }),
               record.end());
}

}  // namespace m3u

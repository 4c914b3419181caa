// Repairs the bytes of a UTF-8 library between the file and the parser, so
// that a few bad bytes cost a character each instead of the whole import:
// - each maximal invalid UTF-8 subpart, and each raw character XML forbids
//   (C0 controls but TAB, LF and CR; U+FFFE, U+FFFF), becomes U+FFFD;
// - a high-surrogate character reference followed at once by a low one
//   becomes one reference to the character they spell; a lone surrogate
//   reference, or one to a character XML forbids or beyond U+10FFFF, becomes
//   a reference to U+FFFD. A reference is replaced by a reference, so it
//   keeps its meaning wherever it stands (text, attribute value, or a place
//   where the parser rejects any reference);
// - NUL bytes that run to the end of the input are dropped (a writer that
//   stopped and left its padding); other NULs are U+FFFD.
// Everything else passes unchanged, so structure errors still fail the
// parse. A document that expat does not read as UTF-8 (a UTF-16 byte-order
// mark or layout, an encoding declaration other than UTF-8, a declaration
// expat refuses or one longer than kMaxDeclarationBytes) passes through byte
// for byte (xml/encoding_sniff.h).
//
// Comments and CDATA sections are not told apart from text: a reference
// there is literal text, and rewriting one that would be an error elsewhere
// harms nothing a library holds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xml/xml_parser.h"

namespace xml {

// The repair itself, fed the input in pieces of any size. Holds back at most
// the XML declaration (kMaxDeclarationBytes) at the start, and later a
// partial UTF-8 sequence or one partial reference; a run of NULs is kept as a
// count. The output for any split of the input is the same.
class RecoveryFilter {
 public:
  static constexpr size_t kMaxDeclarationBytes = 256;
  // A longer "&#...;" is not one this filter rewrites; it passes unchanged.
  static constexpr size_t kMaxReferenceBytes = 16;

  // Appends to `out` what can be decided of `bytes`.
  void Feed(std::string_view bytes, std::string& out);
  // The input has ended: appends what was held back.
  void Finish(std::string& out);

  // False until the first bytes have shown the encoding, and for a document
  // that passes through unchanged.
  bool Repairs() const { return mode_ == Mode::Repair; }

  // Repairing, with nothing held back: bytes the filter would pass unchanged
  // may then go round it.
  bool IsIdle() const { return mode_ == Mode::Repair && held_.empty() && !pendingHigh_ && pendingNuls_ == 0; }

  // How many bytes at the start of `bytes` an idle filter passes as they are
  // and stays idle after: plain text and complete references to characters
  // XML allows. Not all of a clean input: it stops before anything it would
  // hold back.
  static size_t UnchangedPrefix(std::string_view bytes);

 private:
  enum class Mode { Undecided, Repair, PassThrough };

  void DecideMode(bool inputEnded, std::string& out);
  // Repairs from the start of `input`; returns how many bytes were used.
  // Unless `inputEnded`, an undecided tail shorter than kMaxReferenceBytes
  // is left unused.
  size_t Repair(std::string_view input, bool inputEnded, std::string& out);
  void RepairReference(char32_t value, std::string_view reference, std::string& out);
  void ResolvePendingHigh(std::string& out);
  void FlushNuls(std::string& out);

  Mode mode_ = Mode::Undecided;
  std::string held_;                     // the declaration so far, or an undecided tail
  std::optional<char32_t> pendingHigh_;  // a high-surrogate reference, waiting for its low half
  size_t pendingNuls_ = 0;
};

// An InputSource that hands on the repaired bytes of another:
//   xml::InputRecovery recovered(source, data);
//   xml::Parse(parser, xml::InputRecovery::Read, &recovered);
class InputRecovery {
 public:
  InputRecovery(InputSource source, void* sourceData) : source_(source), sourceData_(sourceData) {}

  static InputStatus Read(char* buffer, size_t wanted, size_t* delivered, void* recovery);

  // Whether the document is read as UTF-8 and repaired; known once a read
  // has given bytes.
  bool Repairs() const { return filter_.Repairs(); }

 private:
  InputStatus Deliver(char* buffer, size_t wanted, size_t* delivered);
  // The source read straight into the parser's buffer while the filter is
  // idle: a clean library is never copied twice.
  InputStatus DeliverDirectly(char* buffer, size_t wanted, size_t* delivered);
  bool ReadSource(size_t wanted);  // false when the source failed
  size_t Available() const { return pending_.size() - pendingStart_; }

  InputSource source_;
  void* sourceData_;
  RecoveryFilter filter_;
  std::vector<char> readBuffer_;
  std::string pending_;  // repaired bytes not yet handed on, from pendingStart_
  size_t pendingStart_ = 0;
  bool sourceEnded_ = false;
};

}  // namespace xml

// The document names of one batch: a conversion never replaces a document that an
// earlier conversion of the same batch wrote from another source. The later document is
// named after its source's whole file name instead ("Chords.gp4" gives "Chords.gp4.svf",
// then "Chords.gp4 (2).svf", ...). A document left by an earlier batch is replaced as
// ever, and a source converted twice writes its document twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace lorvane {

// Says whether the conversion with this ticket wrote its document, waiting for it to
// end when need be.
using WroteDocument = std::function<bool(uint64_t ticket)>;

class DocumentNames {
 private:
  struct Claimed {
    std::string Source;  // as a key: separators run together
    uint64_t Ticket;
    bool Settled;  // Wrote is known
    bool Wrote;
  };
  using Claims = std::unordered_map<std::string, Claimed>;

 public:
  // A claim with all the memory it needs taken, to be recorded once its conversion is
  // queued: recording it then cannot fail.
  struct PendingClaim {
    std::string Key;
    std::string SourceKey;
    Claims::node_type Node;  // for a document not claimed before
  };

  // The document for `source`, whose own document is `document`: that one when it is
  // free, else the first free name after it. A name is free unless an earlier
  // conversion of the batch from another source wrote it (claims still in flight are
  // asked through `wrote`). Names that differ in the case of ASCII letters are one
  // name, as the destination may lie on a file system that does not tell them apart.
  // False when the free name would pass `maxLength` characters; `chosen` is then the
  // first name that did. With `claim`, the keys of its claim are kept there, for Prepare.
  [[nodiscard]] bool Choose(const std::string& source, const std::string& document,
                            size_t maxLength, const WroteDocument& wrote, std::string* chosen,
                            PendingClaim* claim = nullptr);

  // Records that the conversion with `ticket` writes `source` into `document` (as
  // chosen); the conversions of later files ask `wrote` whether it did.
  void Claim(const std::string& source, const std::string& document, uint64_t ticket,
             const WroteDocument& wrote);

  // Takes the memory of the claim of `source` on `document`; throws std::bad_alloc when
  // there is none, having claimed nothing.
  [[nodiscard]] PendingClaim Prepare(const std::string& source, const std::string& document);
  // The same for the keys Choose kept.
  void Prepare(PendingClaim* claim);
  // Records it, as Claim does.
  void Commit(PendingClaim&& claim, uint64_t ticket, const WroteDocument& wrote) noexcept;

 private:
  // Whether the claim's conversion wrote its document, asked once.
  static bool Wrote(Claimed* claim, const WroteDocument& wrote);
  // False when a conversion of another source wrote the claim's document.
  bool IsFree(Claimed* claim, const std::string& sourceKey, const WroteDocument& wrote);

  Claims claims_;    // by the document's key
  size_t room_ = 0;  // claims the map holds without spreading them out anew
};

// The name tried after `document` for `source`, try 1, 2, ...: the folder of the
// document and the source's whole file name, with " (2)", " (3)", ... from try 2 on,
// and ".svf".
std::string AlternativeDocument(const std::string& source, const std::string& document,
                                int attempt);

}  // namespace lorvane

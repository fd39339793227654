#include "shell/batch/document_names.h"

#include "convert/convert_file.h"
#include "shell/batch/file_system.h"

namespace lorvane {

namespace {

// A path as a key: separators run together ("rock//a.gp4", as a tree given with a
// trailing separator names its files, is "rock/a.gp4"), and for documents, letters in
// one case.
std::string KeyOf(const std::string& path, bool foldCase) {
  std::string key;
  key.reserve(path.size());
  for (char c : path) {
    if (IsSeparator(c)) c = kSeparator;  // on Windows, '/' as the backslash
    if (c == kSeparator && !key.empty() && key.back() == kSeparator) continue;
    if (foldCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    key.push_back(c);
  }
  return key;
}

size_t NameStart(const std::string& path) {
  return static_cast<size_t>(LastPart(path.c_str()) - path.c_str());
}

}  // namespace

std::string AlternativeDocument(const std::string& source, const std::string& document,
                                int attempt) {
  std::string name = document.substr(0, NameStart(document)) + source.substr(NameStart(source));
  if (attempt > 1) name += " (" + std::to_string(attempt) + ")";
  return name + kDocumentExtension;
}

bool DocumentNames::Wrote(Claimed* claim, const WroteDocument& wrote) {
  if (!claim->Settled) {
    claim->Wrote = wrote(claim->Ticket);
    claim->Settled = true;
  }
  return claim->Wrote;
}

bool DocumentNames::IsFree(Claimed* claim, const std::string& sourceKey,
                           const WroteDocument& wrote) {
  return claim->Source == sourceKey || !Wrote(claim, wrote);
}

bool DocumentNames::Choose(const std::string& source, const std::string& document, size_t maxLength,
                           const WroteDocument& wrote, std::string* chosen, PendingClaim* claim) {
  std::string sourceKey = KeyOf(source, false);
  std::string key;
  *chosen = document;
  for (int attempt = 1;; ++attempt) {
    key = KeyOf(*chosen, true);
    auto found = claims_.find(key);
    if (found == claims_.end() || IsFree(&found->second, sourceKey, wrote)) break;
    *chosen = AlternativeDocument(source, document, attempt);
    if (chosen->size() > maxLength) return false;
  }
  if (claim) *claim = PendingClaim{std::move(key), std::move(sourceKey), {}};
  return chosen->size() <= maxLength;
}

void DocumentNames::Claim(const std::string& source, const std::string& document, uint64_t ticket,
                          const WroteDocument& wrote) {
  Commit(Prepare(source, document), ticket, wrote);
}

DocumentNames::PendingClaim DocumentNames::Prepare(const std::string& source,
                                                   const std::string& document) {
  PendingClaim pending{KeyOf(document, true), KeyOf(source, false), {}};
  Prepare(&pending);
  return pending;
}

void DocumentNames::Prepare(PendingClaim* pending) {
  if (claims_.find(pending->Key) == claims_.end()) {
    // Room for one more, so that the insertion needs no memory of its own; made twice
    // as large when it runs out, so that the claims are not spread out anew every time.
    if (claims_.size() + 1 > room_) {
      claims_.reserve(2 * (claims_.size() + 1));
      room_ = 2 * (claims_.size() + 1);
    }
    Claims one;
    one.try_emplace(pending->Key);
    pending->Node = one.extract(one.begin());
  }
}

void DocumentNames::Commit(PendingClaim&& pending, uint64_t ticket,
                           const WroteDocument& wrote) noexcept {
  auto found = claims_.find(pending.Key);
  if (found == claims_.end()) {
    pending.Node.mapped() = Claimed{std::move(pending.SourceKey), ticket, false, false};
    claims_.insert(std::move(pending.Node));
    return;
  }
  Claimed& claim = found->second;
  // The same source again: a document it wrote stays written whatever becomes of this
  // conversion of it.
  if (claim.Source == pending.SourceKey && Wrote(&claim, wrote)) return;
  claim = Claimed{std::move(pending.SourceKey), ticket, false, false};
}

}  // namespace lorvane

/*
 * Frees the arrays that the reading steps hang on the shared score, and turns a failure at an XML
 * element into a report with its position.
 */
#include "gpif/gpif_score.h"

#include <cstring>

#include "core/context.h"
#include "core/memory.h"
#include "core/report.h"
#include "gpif/document_text.h"
#include "gpif/score_bytes.h"

namespace lorvane {

// Caches is not freed here: ReadScoreBody points it at a local of its own.
GpifScore::~GpifScore() {
  for (uint32_t k = 0; k < OrderCount; ++k) FreeMem(Order[k].Changes);
  FreeMem(Order);
  FreeMem(RhythmInfo);
  FreeMem(MasterBars);
  FreeMem(TempoChanges);
}

uint16_t FailAt(pugi::xml_node element, const char* message) {
  pP->InPos = OffsetOf(element);
  return ReportFailure(message);
}

uint16_t OutRangeAt(pugi::xml_node element) {
  return FailAt(element, " OutRange");
}

uint16_t BadIdAt(pugi::xml_node element, const char* id, uint32_t length) {
  constexpr char kPrefix[] = "GPIF id ";
  constexpr uint32_t kPrefixLength = sizeof kPrefix - 1;
  // The id is shown whole, however long: the message takes it from the heap.
  char* message = static_cast<char*>(AllocMem(kPrefixLength + length + 1));
  if (!message) return NoMemoryForScore();
  std::memcpy(message, kPrefix, kPrefixLength);
  // A character takes at least one byte in UTF-8 and becomes one byte here, so length bytes and
  // the NUL fit.
  ToDocumentText(std::string_view(id, length), message + kPrefixLength, length);
  uint16_t status = FailAt(element, message);
  FreeMem(message);
  return status;
}

uint16_t NoMemoryForScore() {
  return ReportNoScoreMemory();
}

}  // namespace lorvane

#include "gpif/gpif_reader.h"

#include <cstring>

#include "core/context.h"
#include "core/memory.h"
#include "core/report.h"
#include "gpif/container.h"
#include "gpif/gpif_score.h"
#include "gpif/numbers.h"
#include "gpif/score_body.h"
#include "gpif/score_song.h"
#include "notation/song_info.h"

namespace lorvane {

namespace {

// Frees the score's bytes when the reading ends, however it ends.
class HeldScore {
 public:
  explicit HeldScore(uint8_t* owned) : owned_(owned) {}
  ~HeldScore() { FreeMem(owned_); }
  HeldScore(const HeldScore&) = delete;
  HeldScore& operator=(const HeldScore&) = delete;

 private:
  uint8_t* owned_;
};

// The identification string of a version that has none of its own, without its length
// byte, and the version it gives.
void Identify(ContainerKind kind, pugi::xml_node gpif) {
  uint8_t major = 6;
  if (kind == ContainerKind::Gp) {
    std::string_view version = TrimXmlSpace(TextOf(gpif.child("GPVersion")));
    bool eight = version == "8" || version.substr(0, 2) == "8.";
    major = eight ? 8 : 7;
  }
  std::memset(pP->FileType, 0, sizeof pP->FileType);
  std::memcpy(pP->FileType, "FICHIER GUITAR PRO v6.00", 24);
  pP->FileType[20] = static_cast<char>('0' + major);
  pP->VerMaj = major;
  pP->VerMin = 0;
  pP->Version = static_cast<uint16_t>(major * 100);
  pP->ResultCode = 0;
  StartNotice();
  ReportVersionLine();
}

}  // namespace

bool IsGpifSource() {
  return ContainerOf(pP->InBuf, pP->InSz) != ContainerKind::None;
}

uint16_t ReadGpif() {
  ContainerKind kind = ContainerOf(pP->InBuf, pP->InSz);
  ScoreBytes bytes{};
  if (ExtractScore(pP->InBuf, pP->InSz, kind, &bytes)) return 1;
  HeldScore held(bytes.Owned);
  GpifScore score;
  // A score of its own lies inside the buffer the container made: it is parsed in place.
  uint8_t* own = bytes.Owned ? const_cast<uint8_t*>(bytes.Data) : nullptr;
  switch (score.Xml.Parse(bytes.Data, bytes.Size, own)) {
    case ScoreXml::Load::Parsed:
      break;
    case ScoreXml::Load::NotScoreXml:
      return ReportFailure("GPIF XML");
    case ScoreXml::Load::NoMemory:
      return NoMemoryForScore();
  }
  score.Gpif = score.Xml.Root();
  if (std::strcmp(score.Gpif.name(), "GPIF") != 0) return ReportFailure("GPIF XML");
  Identify(kind, score.Gpif);
  if (ReadScoreSong(&score)) return 1;
  return ReadScoreBody(&score);
}

}  // namespace lorvane

// Runs the reading stages of the converter on one Guitar Pro file and prints what they
// found: "read", then per track its counts of note entries, rests, texts, tempo and
// instrument changes, the tally rows that are not zero, and one line per note entry
// and parked beat item; or, when the reading fails, the failure report. A check of the
// readers against real files (scripts/corpus-read), not part of a conversion.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/beat_event.h"
#include "core/context.h"
#include "core/job.h"
#include "core/note_slot.h"
#include "core/report.h"
#include "core/version.h"
#include "gpif/gpif_reader.h"
#include "gpread/ident.h"
#include "notation/song_structure.h"
#include "gpread/song_v1.h"
#include "gpread/song_v3.h"
#include "gpread/beats_v3.h"

namespace lorvane {
namespace {

void WriteToStdout(void*, const char* text) {
  std::fputs(text, stdout);
}

// The start of a conversion, as the converter makes it, with every option off.
void StartReading(const std::vector<uint8_t>& bytes, const char* name) {
  std::memset(pP, 0, sizeof *pP);
  pP->KeptEffects = ~0u;
  pP->SrcName = name;
  pP->Options = OptReport;
  pP->TrackLimit = 7;
  pP->PairLimit = 48;
  pP->InBuf = bytes.data();
  pP->InSz = static_cast<uint32_t>(bytes.size());
  pP->ResultCode = ResFileType;
  SetSongStartValues();
}

uint16_t ReadSource() {
  if (IsGpifSource()) return ReadGpif();
  if (ReadIdentification()) return 1;
  if (pP->Version < kVersion300) return ReadSongV1();
  if (ReadSongV3()) return 1;
  return ReadBodyV3();
}

// The fret of a note entry, or -1 for an entry that is not a note on a fret.
int FretOf(const NoteSlot& s) {
  if (s.Code == kCodeExtendedFret) return s.Xtra + 24;
  uint8_t code = s.Code & 0x3F;
  if (s.Code == kCodeMidiDrum || code == 0 || code > kCodeMaxFret) return -1;
  return code - 1;
}

void PrintReading() {
  std::printf("read\n");
  for (int32_t t = 0; t < pP->TrkNb; ++t) {
    const TrackState& ts = pP->Tracks[t];
    std::printf("track %d strings %u notes %u rests %u texts %u tempos %u instruments %u\n", t + 1,
                ts.Rec.Strings, ts.NoteCnt, ts.RestCnt, ts.TextCnt, ts.TempoCnt, ts.InstrCnt);
  }
  for (int row = 0; row < kTallyRows; ++row) {
    if (pP->ElementTally[row])
      std::printf("tally %s: %u\n", kTallyNames[row], pP->ElementTally[row]);
  }
  for (int32_t t = 0; t < pP->TrkNb; ++t) {
    int beat = 0;
    int measure = -1;
    for (const BeatEvent* ev = pP->Tracks[t].FirstEvent; ev; ev = ev->Next) {
      beat = ev->Measure == measure ? beat + 1 : 0;
      measure = ev->Measure;
      for (int s = 0; s < kSlotsPerEvent; ++s) {
        const NoteSlot& slot = ev->Slots[s];
        if (!slot.Code) continue;
        int fret = FretOf(slot);
        if (slot.Code == kCodeMidiDrum) {
          std::printf("drum %d %d %d %d %u %u %u\n", t + 1, measure, beat, s + 1, slot.DurDyn,
                      ev->Start, ev->Length);
        } else if (fret >= 0) {
          std::printf("note %d %d %d %d %d %u %u %s\n", t + 1, measure, beat, s + 1, fret,
                      ev->Start, ev->Length, slot.Eff == kEffDead ? "dead" : "");
        } else {
          std::printf("entry %d %d %d %d code %u\n", t + 1, measure, beat, s + 1, slot.Code);
        }
      }
      if (ev->Pending & TextPending)
        std::printf("text %d %d %d %u\n", t + 1, measure, beat, ev->TextIdx);
      if (ev->Pending & TempoPending)
        std::printf("tempo %d %d %d %u\n", t + 1, measure, beat, ev->Tempo);
      if (ev->Pending & InstrPending)
        std::printf("instrument %d %d %d %u\n", t + 1, measure, beat, ev->Instrument);
    }
  }
}

}  // namespace
}  // namespace lorvane

int main(int argc, char** argv) {
  using namespace lorvane;
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_source FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "read_source: cannot read %s\n", argv[1]);
    return 2;
  }
  SetReportSink(WriteToStdout, nullptr);
  StartReading(bytes, argv[1]);
  uint16_t status = bytes.empty() ? 1 : ReadSource();
  if (bytes.empty()) std::printf("Empty file %s\n", argv[1]);
  if (!status) PrintReading();
  FreeContext();
  return status ? 1 : 0;
}

/*
 * Keeps what a conversion gathers as it runs, reached through the context pointer pP: element
 * counts, notice text and output buffer. The two appenders move NoticeLen or SvfEnd on by what
 * they store, so a call continues where the last one ended. The encoders copy a whole struct, then
 * store its 16-bit fields again, low byte first.
 */
#include "target/records.h"

#include <cstring>

#include "core/context.h"
#include "core/report.h"

namespace lorvane {

const char* const kTallyNames[kTallyRows] = {
    "+Track",
    "+Appogiature",
    "-Note out of measure",
    "+Pop",
    "+Hammer On/Pull off",
    "+Slide",
    "+Vibrato stroke",
    "+Fade in",
    "+Slap",
    "+Natural harmonic",
    "+Artificial harmonic",
    "+Text",
    "-Appogiature without note",
    "+Dead appogiature",
    "+Brush",
    "+Tempo change",
    "+Midi change",
    "+Volume change",
    "+Panoramic change",
    "+Chorus change",
    "+Reverb. change",
    "+Too many repetitions",
    "+Bend(/Rel) suppressed or changed",
    "+Phaser change",
    "+Tremolo change",
    "+Remaining data at logical end of tab",
    "+Track with tune not supported by Scrivane",
    "+Let ring",
    "+Tapping",
    "+Vibrato",
    "-Drums added to instrument track",
    "+Drum",
    "+track shifted one octave",
    "-Linked Drum (no effect)",
    "+slide from",
    "+trill",
    "+palm mute",
    "+staccato",
    "+double bar",
    "+tremolo picking",
    "+finger info",
    "+Second voice",
    "+Triplet feel",
    "+Alternate endings",
    "+Direction",
};

void Tally(TallyRow row, uint32_t n) { pP->ElementTally[row] += n; }

void NoticeAppend(const char* text, size_t n) {
  // Unsigned, so it relies on NoticeLen staying within the limit, which the clamp below ensures:
  // with 8190 bytes held, room is 1 and a 5-byte text loses its last four.
  size_t room = kNoticeTextLimit - pP->NoticeLen;
  if (n > room) n = room;
  std::memcpy(pP->NoticeText + pP->NoticeLen, text, n);
  pP->NoticeLen += static_cast<uint32_t>(n);
  // The terminator is not counted in NoticeLen, so the next append overwrites it; a full text has
  // it at index 8191.
  pP->NoticeText[pP->NoticeLen] = '\0';
}

void NoticeAppend(const char* text) { NoticeAppend(text, std::strlen(text)); }

uint16_t AppendOut(const void* bytes, uint32_t n) {
  const char* refusal = nullptr;
  if (!pP->SvfBuf) {
    refusal = "Output not opened";
  } else if (static_cast<uint64_t>(pP->SvfEnd) + n > pP->SvfSz) {
    // The 64-bit sum cannot wrap round to a small value. Filling the buffer exactly to SvfSz is
    // still accepted.
    refusal = "Output:passed EOF";
  }
  if (refusal) {
    // The appends after a refusal follow from it: it is reported once, and the final
    // size check fails the conversion.
    bool first = !pP->AppendRefused;
    pP->AppendRefused = 1;
    return first ? ReportFailure(refusal) : 1;
  }
  if (n) std::memcpy(pP->SvfBuf + pP->SvfEnd, bytes, n);
  pP->SvfEnd += n;
  return 0;
}

void EncodeHeaderBlock(uint8_t out[kHeaderBlockSize]) {
  const SvfHeader& h = pP->Hdr;
  std::memcpy(out, &h, sizeof h);
  Put16(out + offsetof(SvfHeader, MeasureCount), h.MeasureCount);
  // The cast keeps the bit pattern of a negative key: -1 is stored as FF FF.
  Put16(out + offsetof(SvfHeader, KeySig), static_cast<uint16_t>(h.KeySig));
  Put16(out + offsetof(SvfHeader, Tempo), h.Tempo);
  Put16(out + sizeof h, pP->RecordCount);
}

void EncodeTrackRec(const TrackRec& rec, uint8_t out[kTrackRecSize]) {
  std::memcpy(out, &rec, sizeof rec);
  Put16(out + offsetof(TrackRec, Strings), rec.Strings);
  Put16(out + offsetof(TrackRec, FirstString), rec.FirstString);
}

}  // namespace lorvane

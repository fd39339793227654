#include "gpread/beats_v3.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "core/context.h"
#include "core/cursor.h"
#include "core/event_store.h"
#include "core/report.h"
#include "core/tally.h"
#include "core/version.h"
#include "gpread/bend_points.h"
#include "gpread/notes_v3.h"
#include "gpread/text_field.h"
#include "notation/beat_items.h"
#include "notation/beat_start.h"
#include "notation/durations.h"
#include "notation/fields.h"
#include "notation/note_entry.h"

namespace lorvane {

namespace {

// CurBeat is 8 bits wide: a track with more beats than that in one measure cannot be
// followed, so its beat count is refused as out of range.
constexpr uint32_t kMaxBeatsPerMeasure = 255;

// ---- beat flags

constexpr uint8_t kBeatDotted = 0x01;
constexpr uint8_t kBeatChord = 0x02;
constexpr uint8_t kBeatText = 0x04;
constexpr uint8_t kBeatEffects = 0x08;
constexpr uint8_t kBeatMix = 0x10;
constexpr uint8_t kBeatTuplet = 0x20;
constexpr uint8_t kBeatStatus = 0x40;
constexpr uint8_t kBeatFlagsMax = 0x7F;

constexpr uint8_t kStatusRefused = 1;  // neither empty nor rest

// ---- tuplets: 3 to 13; 4 and 8 have no notation

constexpr uint32_t kMinXlet = 3;
constexpr uint32_t kMaxXlet = kMaxTupletXlet;

// ---- chord diagram: read whole and dropped

constexpr int8_t kChordNewFormat = 1;
constexpr uint8_t kChordNameMax = 20;
constexpr uint32_t kChordV4HeadSize = 16;
constexpr uint32_t kChordV4TailSize = 69;
constexpr int kChordV3HeadLongs = 6;
constexpr uint32_t kChordV3AfterName = 2;
constexpr int kChordV3TailLongs = 19;
constexpr uint32_t kChordOldMaxSize = 21;
constexpr int kChordOldFretLongs = 6;

uint16_t ReadChordDiagram() {
  char name[kChordOldMaxSize + 1];
  int8_t format;
  if (ReadByte(&format, kSigned, 0, kChordNewFormat)) return 1;
  if (format == kChordNewFormat && pP->Version >= kVersion400) {
    if (SkipBytes(kChordV4HeadSize)) return 1;
    if (ReadStr(kChordNameMax, name, nullptr, true)) return 1;
    return SkipBytes(kChordV4TailSize);
  }
  if (format == kChordNewFormat) {
    if (ReadAnyLongs(kChordV3HeadLongs)) return 1;
    if (ReadByte(nullptr, kUnsigned, 0, kAnyByte)) return 1;
    if (ReadStr(kChordNameMax, name, nullptr, true)) return 1;
    if (ReadBytes(nullptr, kChordV3AfterName) < kChordV3AfterName)
      return ReportFailure("Diag02AftNme");
    return ReadAnyLongs(kChordV3TailLongs);
  }
  uint32_t size;
  if (ReadLong(&size, kUnsigned, 1, kChordOldMaxSize)) return 1;
  if (ReadStr(static_cast<uint8_t>(size - 1), name, nullptr, true)) return 1;
  uint32_t firstFret;
  if (ReadLong(&firstFret, kUnsigned, 0, kAnyLong)) return 1;
  return firstFret != 0 ? ReadAnyLongs(kChordOldFretLongs) : 0;
}

// ---- text

// The text field's size comes first, as a long; the length byte that follows rules.
uint16_t ReadTextField() {
  if (ReadLong(nullptr, kUnsigned, 0, kAnyLong)) return 1;
  return ReadBeatText();
}

// ---- beat effects

// Effects byte 1.
constexpr uint8_t kEfVibrato = 0x01;  // version 3 only
constexpr uint8_t kEfWideVib = 0x02;
constexpr uint8_t kEfNatHarm = 0x04;  // version 3 only
constexpr uint8_t kEfArtHarm = 0x08;  // version 3 only
constexpr uint8_t kEfFadeIn = 0x10;
constexpr uint8_t kEfTapSlapPop = 0x20;
constexpr uint8_t kEfBrush = 0x40;
constexpr uint8_t kEf1Max = 0x7F;
// Effects byte 2 (version 4); its other bits are ignored.
constexpr uint8_t kEf2PickStroke = 0x02;
constexpr uint8_t kEf2TremBar = 0x04;

constexpr uint32_t kNtryEfctDivV3Tail = 4;
constexpr uint8_t kMaxBrushSpeed = 6;

// Indexed by the NtryEfctDiv byte.
constexpr uint32_t kNtryEfctDivFx[] = {FxTremBar, FxTap, FxSlap, FxPop};
constexpr uint8_t kMaxNtryEfctDiv = 3;

uint16_t ReadTremoloBar() {
  if (ReadBendPoints("TremBar")) return 1;
  pP->EfctFlags |= FxTremBar;
  return 0;
}

uint16_t ReadBeatEffects() {
  bool v4 = pP->Version >= kVersion400;
  uint8_t ef1;
  if (ReadByte(&ef1, kUnsigned, 0, kEf1Max)) return 1;
  uint8_t ef2 = 0;
  if (v4 && ReadByte(&ef2, kUnsigned, 0, kAnyByte)) return 1;
  if (ef1 & kEfTapSlapPop) {
    uint8_t div;
    if (ReadByte(&div, kUnsigned, 0, kMaxNtryEfctDiv)) return 1;
    if (!v4 && ReadBytes(nullptr, kNtryEfctDivV3Tail) < kNtryEfctDivV3Tail)
      return ReportFailure("NEDiv1");
    pP->EfctFlags |= kNtryEfctDivFx[div];
  }
  // The version 4 tremolo bar follows the tapping, slapping or popping byte: that is
  // where Guitar Pro 4 writes it.
  if (v4 && (ef2 & kEf2TremBar) && ReadTremoloBar()) return 1;
  if (ef1 & kEfBrush) {
    // Exactly one of the two stroke bytes gives the stroke's speed. Version 5 gives the
    // up-stroke first: its pair is taken as version 4's (down, up).
    uint8_t first, second;
    if (ReadByte(&first, kUnsigned, 0, kMaxBrushSpeed)) return 1;
    if (ReadByte(&second, kUnsigned, 0, kMaxBrushSpeed)) return 1;
    if ((first != 0) == (second != 0)) return ReportFailure("Brush arg");
    uint8_t down = pP->Version >= kVersion500 ? second : first;
    pP->EfctFlags |= down ? FxBrushLast : FxBrushFirst;
  }
  if (v4 && (ef2 & kEf2PickStroke) && ReadByte(nullptr, kUnsigned, 1, 2)) return 1;
  if (ef1 & kEfFadeIn) pP->EfctFlags |= FxFadeIn;
  if (ef1 & kEfWideVib) pP->EfctFlags |= FxWideVib;
  if (!v4) {
    if (ef1 & kEfArtHarm) pP->EfctFlags |= FxArtHarm;
    if (ef1 & kEfNatHarm) pP->EfctFlags |= FxNatHarm;
    if (ef1 & kEfVibrato) pP->EfctFlags |= FxVibrato;
  }
  return 0;
}

// ---- mix table change

enum MixItem : uint8_t {
  MixInstrument,
  MixVolume,
  MixPan,
  MixChorus,
  MixReverb,
  MixPhaser,
  MixTremolo,
  kMixItems
};

// The tally rows of the items after the instrument (which becomes an instrument change),
// indexed by MixItem - MixVolume.
constexpr TallyRow kMixRows[kMixItems - MixVolume] = {
    TallyVolumeChange, TallyPanChange,    TallyChorusChange,
    TallyReverbChange, TallyPhaserChange, TallyTremoloChange,
};
constexpr int8_t kMaxMixLevel = 16;
constexpr int kMixRseLongs = 4;  // version 5: RSE instrument, variation, sound bank, effect

// Version 5 adds the RSE instrument, the tempo's name, the 5.10 hidden-tempo byte, the
// wah-wah and the 5.10 effect texts.
uint16_t ReadMixTableFields() {
  bool v5 = pP->Version >= kVersion500;
  bool v510 = pP->Version >= kVersion510;
  if (ReadByte(&pP->MixVal[MixInstrument], kSigned, -128, 127)) return 1;
  if (v5 && ReadAnyLongs(kMixRseLongs)) return 1;
  for (int i = MixVolume; i < kMixItems; ++i) {
    if (ReadByte(&pP->MixVal[i], kSigned, -128, kMaxMixLevel)) return 1;
  }
  if (v5 && ReadDroppedTexts(1)) return 1;  // tempo name
  if (ReadLong(&pP->MixTempo, kSigned, INT32_MIN, INT32_MAX)) return 1;
  for (int i = MixVolume; i < kMixItems; ++i) {
    if (pP->MixVal[i] >= 0 && ReadByte(nullptr, kUnsigned, 0, kAnyByte)) return 1;  // transition
  }
  if (pP->MixTempo >= 0) {
    if (ReadByte(nullptr, kUnsigned, 0, kAnyByte)) return 1;          // transition
    if (v510 && ReadByte(nullptr, kUnsigned, 0, kAnyByte)) return 1;  // hidden
  }
  if (pP->Version >= kVersion400 && ReadByte(nullptr, kUnsigned, 0, kAnyByte)) return 1;
  if (!v5) return 0;
  if (ReadByte(nullptr, kUnsigned, 0, kAnyByte)) return 1;  // wah-wah
  if (v510 && ReadDroppedTexts(2)) return 1;                // RSE effect name, category
  return 0;
}

uint16_t ReadMixTableChange() {
  if (ReadMixTableFields()) return 1;
  // Some editors write every change into both voices: the second voice's changes count
  // only where voice 1 of the same measure and track has none, and as dropped, since
  // nothing of the second voice is placed.
  bool second = pP->SecondVoice;
  bool counted = !second || !pP->VoiceOneMix;
  if (!second) pP->VoiceOneMix = 1;
  if (pP->MixVal[MixInstrument] >= 0) {
    pP->EfctFlags |= FxMidi;
    if (second && counted) Tally(TallyMidiChange);
  }
  for (int i = MixVolume; i < kMixItems; ++i) {
    if (pP->MixVal[i] >= 0 && counted) Tally(kMixRows[i - MixVolume]);
  }
  if (pP->MixTempo >= 0) {
    pP->EfctFlags |= FxTempo;
    if (second && counted) Tally(TallyTempoChange);
  }
  return 0;
}

// ---- beat display flags (version 5): beams, ottava, tuplet brackets; none reaches the target

constexpr uint16_t kDisplayBeamBreaks = 0x0800;  // a count of secondary beam breaks follows

uint16_t ReadBeatDisplay() {
  uint16_t display;
  if (ReadWord(&display)) return 1;
  return (display & kDisplayBeamBreaks) ? ReadByte(nullptr, kUnsigned, 0, kAnyByte) : 0;
}

// ---- one beat

uint16_t ReadBeat(TrackState* t) {
  BeatEvent* ev;
  if (StartBeat(t, pP->CurBeat == 0, &ev)) return 1;

  ReadRun in;
  uint8_t flags;
  if (in.Byte(&flags, kUnsigned, 0, kBeatFlagsMax)) return 1;
  if (flags & kBeatStatus) {
    pP->EfctFlags |= FxRest;
    if (in.Byte(&pP->OptSil, kUnsigned, kBeatEmpty, kBeatRest)) return 1;
    if (pP->OptSil == kStatusRefused) return in.Fail("OptSil=1");
  }
  if (in.Byte(&pP->BeatDur, kSigned, kMinBeatDur, kMaxBeatDur)) return 1;
  if (flags & kBeatTuplet) {
    pP->EfctFlags |= FxXlet;
    if (in.Long(&pP->Xlet, kUnsigned, kMinXlet, kMaxXlet)) return 1;
    if (pP->Xlet == 4 || pP->Xlet == 8) return in.Fail("Val Xlet");
  }
  // The beat's optional parts read through the context.
  if (flags & (kBeatChord | kBeatText | kBeatEffects | kBeatMix)) {
    in.Put();
    if ((flags & kBeatChord) && ReadChordDiagram()) return 1;
    if ((flags & kBeatText) && ReadTextField()) return 1;
    if ((flags & kBeatEffects) && ReadBeatEffects()) return 1;
    if ((flags & kBeatMix) && ReadMixTableChange()) return 1;
    in.Take();
  }
  SettleBeatDuration(ev, flags & kBeatDotted);

  uint8_t notes;
  if (in.Byte(&notes, kUnsigned, 0, t->AllStr)) return 1;
  if (notes & ~t->AllStr) return in.Fail("BmpNote & ~AllStr");
  // Only the strings with a note are visited, the first string (bit 6) first; each bit
  // goes as its note is read (the walk keeps its own copy of BmpNote). The string field
  // then stands where a walk over every string of the track would leave it.
  while (notes) {
    auto str = static_cast<uint8_t>(std::countl_zero(notes) - 1);
    notes &= static_cast<uint8_t>(~(1u << (kMaxReadStrings - 1 - str)));
    pP->CurStr = str;
    pP->BmpNote = notes;
    if (ev && TakePlainNote(in, ev, &ev->Slots[str], t)) continue;
    if (ReadNote(in)) return 1;
    if (ev) MapNote(ev, &ev->Slots[str], t);
    if (pP->SecondVoice && (pP->EfctFlags & FxFret)) Tally(TallySecondVoice);
  }
  in.Put();
  pP->BmpNote = 0;
  pP->CurStr = static_cast<uint8_t>(t->Rec.Strings);
  if (pP->Version >= kVersion500 && ReadBeatDisplay()) return 1;
  if (ev) EndBeat(ev);
  return 0;
}

// ---- voices

// A voice: its beat count, then its beats.
uint16_t ReadVoice(TrackState* t, uint32_t* beats) {
  if (ReadLong(beats, kUnsigned, 0, kMaxBeatsPerMeasure)) return 1;
  for (pP->CurBeat = 0; pP->CurBeat < *beats; ++pP->CurBeat) {
    if (ReadBeat(t)) return 1;
  }
  return 0;
}

uint16_t ReadFirstVoice(TrackState* t) {
  pP->VoiceOneMix = 0;
  return ReadVoice(t, &t->BeatNb);
}

// The beat and note working fields, from EfctFlags to AppoDur in the context.
constexpr size_t kWorkingFieldsAt = offsetof(ConversionContext, EfctFlags);
constexpr size_t kWorkingFieldsEnd = offsetof(ConversionContext, AppoDur) + sizeof pP->AppoDur;
constexpr size_t kWorkingFieldsSize = kWorkingFieldsEnd - kWorkingFieldsAt;

// While it lives, the second voice is being read; it then puts back the working fields
// as voice 1 left them, so that voice 1's next beat and note find them unchanged.
struct SecondVoiceScope {
  uint8_t Saved[kWorkingFieldsSize];
  SecondVoiceScope() {
    std::memcpy(Saved, reinterpret_cast<uint8_t*>(&*pP) + kWorkingFieldsAt, kWorkingFieldsSize);
    pP->SecondVoice = 1;
  }
  ~SecondVoiceScope() {
    pP->SecondVoice = 0;
    std::memcpy(reinterpret_cast<uint8_t*>(&*pP) + kWorkingFieldsAt, Saved, kWorkingFieldsSize);
  }
  SecondVoiceScope(const SecondVoiceScope&) = delete;
  SecondVoiceScope& operator=(const SecondVoiceScope&) = delete;
};

// Version 5's second voice: read with every check of the first, mapped to nothing (the
// target has one voice per track), its notes and texts counted as dropped.
uint16_t ReadSecondVoice(TrackState* t) {
  SecondVoiceScope scope;
  uint32_t beats;
  return ReadVoice(t, &beats);
}

// ---- the end of the body

// Many writers end the file right after the last beats: that is a trailer of 0. A
// trailer cut short still fails.
uint16_t ReadTrailer() {
  if (pP->InPos == pP->InSz) return 0;
  uint32_t trailer;
  if (ReadLong(&trailer, kUnsigned, 0, kAnyLong)) return 1;
  if (trailer != 0 || pP->InPos < pP->InSz) Tally(TallyRemainingData);
  return 0;
}

// Version 5 has no trailer, but some editors write the line-break byte after the last
// measure too: one 0 byte is taken for that.
uint16_t ReadEndV5() {
  if (pP->InPos == pP->InSz) return 0;
  uint8_t last;
  if (ReadByte(&last, kUnsigned, 0, kAnyByte)) return 1;
  if (last != 0 || pP->InPos < pP->InSz) Tally(TallyRemainingData);
  return 0;
}

}  // namespace

uint16_t ReadBodyV3() {
  bool v5 = pP->Version >= kVersion500;
  for (pP->CurMeas = 0; pP->CurMeas < pP->Hdr.MeasureCount; ++pP->CurMeas) {
    for (pP->CurTrk = 0; pP->CurTrk < pP->TrkNb; ++pP->CurTrk) {
      TrackState* t = &pP->Tracks[pP->CurTrk];
      if (ReadFirstVoice(t)) return 1;
      if (!v5) continue;
      if (ReadSecondVoice(t)) return 1;
      bool last = pP->CurMeas + 1 == pP->Hdr.MeasureCount && pP->CurTrk + 1 == pP->TrkNb;
      if (!last && ReadByte(nullptr, kUnsigned, 0, kAnyByte)) return 1;  // line break
    }
  }
  return v5 ? ReadEndV5() : ReadTrailer();
}

}  // namespace lorvane

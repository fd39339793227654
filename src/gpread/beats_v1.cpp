#include "gpread/beats_v1.h"

#include "core/beat_event.h"
#include "core/context.h"
#include "core/cursor.h"
#include "core/job.h"
#include "core/report.h"
#include "core/tally.h"
#include "core/version.h"
#include "notation/beat_items.h"
#include "notation/beat_start.h"
#include "gpread/text_field.h"
#include "notation/durations.h"
#include "notation/fields.h"
#include "notation/note_entry.h"

namespace lorvane {

namespace {

// A beat carries its length: in 1/1920 whole notes, or below 1.02 in 1/384.
constexpr uint32_t kMaxBeatLength = 1920;
constexpr uint32_t kTicksPerLengthUnit = kWholeNoteTicks / kMaxBeatLength;  // 6006
constexpr uint32_t kOldLengthUnits = 5;

constexpr uint32_t kTriplet = 3;  // every tuplet of this layout is taken as a triplet

// Beat flags 1.
constexpr uint8_t kFlagText = 0x01;
constexpr uint8_t kFlagChord = 0x02;
constexpr uint8_t kFlagEffect = 0x04;
constexpr uint8_t kFlagRest = 0x08;
constexpr uint8_t kFlagDotted = 0x10;
constexpr uint8_t kFlagTuplet = 0x20;
constexpr uint8_t kFlagTied = 0x40;
constexpr uint8_t kFlagsMax = 0x7F;

// Beat flags 2 (major version 2 and later).
constexpr uint8_t kFlag2Stroke = 0x01;
constexpr uint8_t kFlag2Mix = 0x02;
constexpr uint8_t kFlags2Max = 0x03;

// Mix change flags.
constexpr uint8_t kMixInstrument = 0x01;
constexpr uint8_t kMixVolume = 0x02;
constexpr uint8_t kMixPan = 0x04;
constexpr uint8_t kMixChorus = 0x08;
constexpr uint8_t kMixReverb = 0x10;
constexpr uint8_t kMixTempo = 0x20;
constexpr uint8_t kMixFlagsMax = 0x3F;
constexpr int kMixInstrumentValue = 0;  // index in MixVal

// The changes the target cannot follow, in file order: two bytes each, only counted.
struct CountedMix {
  uint8_t Flag;
  TallyRow Row;
};
constexpr CountedMix kCountedMix[] = {
    {kMixReverb, TallyReverbChange},
    {kMixChorus, TallyChorusChange},
    {kMixPan, TallyPanChange},
    {kMixVolume, TallyVolumeChange},
};
constexpr int kCountedMixBytes = 2;

// Stroke direction.
constexpr uint8_t kStrokeDown = 1;
constexpr uint8_t kStrokeUp = 2;

constexpr uint8_t kTupletKindMin = 1;
constexpr uint8_t kTupletKindMax = 3;

// Beat effect codes 1..9, indexed by the code; 112 means no effect.
constexpr uint32_t kBeatEffectBits[] = {
    0, FxVibrato, FxWideVib, FxTremBar, FxFadeIn, FxTap, FxSlap, FxPop, FxNatHarm, FxArtHarm,
};
constexpr uint8_t kLastKnownBeatEffect = 9;
constexpr uint8_t kBeatEffectTremBar = 3;
constexpr uint32_t kTremBarBytes = 8;
constexpr uint8_t kBeatEffectNone = 112;

// Chord diagrams. Up to 1.03: a field size, the name, the rest of the field. Later: the
// name, a byte, a value that says whether eight fret values follow, then a count that
// says whether six more values follow.
constexpr uint8_t kChordNameWidth = 20;
constexpr uint32_t kChordFretsAbsent = 12;
constexpr uint32_t kChordFretsLimit = 256;
constexpr uint32_t kChordTopBit = 0x80000000;
constexpr int kChordFretValues = 8;
constexpr int kChordBarreValues = 6;

// String data.
constexpr uint8_t kMaxFret = 24;
constexpr uint8_t kDeadFret = 100;
constexpr uint32_t kGraceBytes = 3;  // fret, dynamic, duration
constexpr int8_t kDeadGraceFret = -1;

// Note effect codes 1..7; only the two bends carry data (6 bytes skipped, 2 read).
constexpr uint8_t kNoteEffectMin = 1;
constexpr uint8_t kNoteEffectMax = 7;
constexpr uint8_t kNoteBend = 5;
constexpr uint8_t kNoteBendRelease = 6;
constexpr uint32_t kBendSkipped = 6;
constexpr int kBendIgnored = 2;

uint16_t ReadBeatLength(BeatEvent* ev) {
  uint32_t length;
  if (ReadLong(&length, kUnsigned, 0, kMaxBeatLength)) return 1;
  if (pP->Version < kVersion102) length *= kOldLengthUnits;
  if (ev) ev->Length = length * kTicksPerLengthUnit;
  return 0;
}

uint16_t ReadMixChange() {
  uint8_t flags;
  if (ReadByte(&flags, kUnsigned, 0, kMixFlagsMax)) return 1;
  if (flags & kMixTempo) {
    if (ReadLong(&pP->MixTempo, kUnsigned, 0, kAnyLong)) return 1;
    if (ReadByte(nullptr, kUnsigned, 0, kAnyByte)) return 1;
    pP->EfctFlags |= FxTempo;
  }
  for (const CountedMix& mix : kCountedMix) {
    if (!(flags & mix.Flag)) continue;
    if (ReadAnyBytes(kCountedMixBytes)) return 1;
    Tally(mix.Row);
  }
  if (flags & kMixInstrument) {
    if (ReadByte(&pP->MixVal[kMixInstrumentValue], kUnsigned, 0, kMaxProgram)) return 1;
    pP->EfctFlags |= FxMidi;
  }
  return 0;
}

uint16_t ReadStroke() {
  uint8_t direction;
  if (ReadByte(&direction, kUnsigned, kStrokeDown, kStrokeUp)) return 1;
  pP->EfctFlags |= direction == kStrokeDown ? FxBrushLast : FxBrushFirst;
  return ReadByte(nullptr, kUnsigned, 0, kAnyByte);
}

// Tuplet and dot only choose the note symbol: the length was given explicitly.
void SettleDuration(uint8_t flags1) {
  if ((flags1 & kFlagTuplet) && pP->BeatDur < kMaxBeatDur) {
    pP->EfctFlags |= FxXlet;
    pP->Xlet = kTriplet;
  }
  if (flags1 & kFlagDotted) {
    // A dotted tuplet is written as a plain note; a dotted whole as a plain whole.
    if (pP->EfctFlags & FxXlet) {
      pP->EfctFlags &= ~FxXlet;
    } else if (pP->BeatDur > kMinBeatDur) {
      pP->EfctFlags |= FxDot;
    }
  }
  pP->DurCode = DurationCode(pP->BeatDur, (pP->EfctFlags & FxDot) != 0,
                             (pP->EfctFlags & FxXlet) != 0, kTriplet);
}

uint16_t ReadBeatEffect() {
  uint8_t code;
  if (ReadByte(&code, kUnsigned, 1, kBeatEffectNone)) return 1;
  if (code == kBeatEffectNone) return 0;
  if (code > kLastKnownBeatEffect) {
    if (pP->Options & OptReport) ReportPrintf("NYOpt1Efct inconnu 0x%x\r\n", code);
    return ReportFailure("NYOpt1Efct");
  }
  pP->EfctFlags |= kBeatEffectBits[code];
  if (code == kBeatEffectTremBar && SkipBytes(kTremBarBytes)) return 1;
  return 0;
}

// Read and dropped: nothing of a chord reaches the target.
uint16_t ReadChordDiagram() {
  char name[kChordNameWidth + 1];
  uint32_t nameLen;
  if (pP->Version <= kVersion103) {
    uint8_t size;
    if (ReadByte(&size, kUnsigned, 1, kAnyByte)) return 1;
    if (ReadStr(kChordNameWidth, name, &nameLen, false)) return 1;
    // Deliberately 8-bit: a name longer than its field wraps round to a long skip.
    auto rest = static_cast<uint8_t>(size - 1 - nameLen);
    if (rest != 0 && SkipBytes(rest)) return 1;
    return 0;
  }
  if (ReadStr(kChordNameWidth, name, &nameLen, false)) return 1;
  if (ReadByte(nullptr, kUnsigned, 0, kAnyByte)) return 1;
  uint32_t frets;
  if (ReadLong(&frets, kUnsigned, 0, kAnyLong)) return 1;
  if (frets != kChordFretsAbsent && (frets < kChordFretsLimit || (frets & kChordTopBit))) {
    if (ReadAnyLongs(kChordFretValues)) return 1;
  }
  uint32_t barres;
  if (ReadLong(&barres, kUnsigned, 0, kAnyLong)) return 1;
  return barres == 0 ? 0 : ReadAnyLongs(kChordBarreValues);
}

uint16_t ReadNoteEffect() {
  uint8_t code;
  if (ReadByte(&code, kUnsigned, kNoteEffectMin, kNoteEffectMax)) return 1;
  if (code != kNoteBend && code != kNoteBendRelease) return 0;
  pP->EfctFlags |= FxBend;
  if (SkipBytes(kBendSkipped)) return 1;
  for (int i = 0; i < kBendIgnored; ++i) {
    if (ReadByte(nullptr, kUnsigned, 0, kAnyByte)) return 1;
  }
  return 0;
}

uint16_t ReadGraceNote(const TrackState* track) {
  uint8_t fret;
  pP->EfctFlags |= FxGrace;
  if (ReadByte(&fret, kUnsigned, 0, kAnyByte)) return 1;
  if (fret == kDeadFret) {
    pP->AppoFret = kDeadGraceFret;
  } else if (fret > track->FretNb) {
    return ReportFailure("AppoFret");
  } else {
    pP->AppoFret = static_cast<int8_t>(fret);
  }
  if (ReadByte(&pP->AppoDyn, kUnsigned, kMinDynamic, kMaxDynamic)) return 1;
  return ReadByte(&pP->AppoDur, kUnsigned, kMinGraceDur, kMaxGraceDur);
}

// The note of one string, into the note working fields.
uint16_t ReadNoteV1(const TrackState* track, uint8_t bit) {
  pP->BmpNote = static_cast<uint8_t>(pP->BmpNote & ~bit);
  pP->EfctFlags = (pP->EfctFlags & ~kNoteLevelBits) | FxFret;
  if (ReadByte(&pP->Fret, kUnsigned, 0, kAnyByte)) return 1;
  if (track->Percussion) {
    if (pP->Fret > kMaxSourceDrumNote) return ReportFailure("Bad fret percu");
  } else if (pP->Fret > kMaxFret && pP->Fret != kDeadFret) {
    return ReportFailure("Bad fret");
  }
  pP->NoteType = pP->Fret == kDeadFret ? kNoteDead : kNoteNormal;
  if (pP->VerMaj >= kVerMaj2) {
    if (ReadByte(&pP->Dynamic, kUnsigned, kMinDynamic, kMaxDynamic)) return 1;
  } else {
    pP->Dynamic = kDefaultDynamic;
  }
  if ((pP->BmpEffect & bit) && ReadNoteEffect()) return 1;
  if ((pP->BmpGrace & bit) && ReadGraceNote(track)) return 1;
  return 0;
}

// The three bitmaps and the data of every string, string 1 (the highest bit) first.
uint16_t ReadNotes(TrackState* track, BeatEvent* ev) {
  if (ReadByte(&pP->BmpNote, kUnsigned, 0, track->AllStr)) return 1;
  if (ReadByte(&pP->BmpEffect, kUnsigned, 0, track->AllStr)) return 1;
  pP->BmpGrace = 0;
  if (pP->VerMaj >= kVerMaj2 && ReadByte(&pP->BmpGrace, kUnsigned, 0, track->AllStr)) return 1;
  uint16_t strings = track->Rec.Strings;
  for (pP->CurStr = 0; pP->CurStr < strings; ++pP->CurStr) {
    auto bit = static_cast<uint8_t>(1u << (strings - 1 - pP->CurStr));
    if ((pP->BmpGrace & bit) && !(pP->BmpNote & bit)) {
      if (SkipBytes(kGraceBytes)) return 1;
      Tally(TallyAppogiatureWithoutNote);
    }
    if (!(pP->BmpNote & bit)) continue;
    if (ReadNoteV1(track, bit)) return 1;
    if (ev) MapNote(ev, &ev->Slots[pP->CurStr], track);
  }
  return 0;
}

uint16_t ReadBeat(TrackState* track, uint32_t beatIndex) {
  BeatEvent* ev;
  if (StartBeat(track, beatIndex == 0, &ev)) return 1;
  if (ReadBeatLength(ev)) return 1;

  uint8_t flags1;
  if (ReadByte(&pP->BeatDur, kSigned, kMinBeatDur, kMaxBeatDur)) return 1;
  if (ReadByte(&flags1, kUnsigned, 0, kFlagsMax)) return 1;
  if (flags1 & kFlagTied) pP->EfctFlags |= FxTieBeat;
  if (flags1 & kFlagRest) {
    pP->EfctFlags |= FxRest;
    pP->OptSil = kBeatRest;
  }
  uint8_t flags2 = 0;
  if (pP->VerMaj >= kVerMaj2 && ReadByte(&flags2, kUnsigned, 0, kFlags2Max)) return 1;
  if ((flags2 & kFlag2Mix) && ReadMixChange()) return 1;
  if ((flags2 & kFlag2Stroke) && ReadStroke()) return 1;
  // The tuplet kind is read and dropped even where the beat cannot be a tuplet.
  SettleDuration(flags1);
  if ((flags1 & kFlagTuplet) && ReadByte(nullptr, kUnsigned, kTupletKindMin, kTupletKindMax))
    return 1;
  if ((flags1 & kFlagEffect) && ReadBeatEffect()) return 1;
  if ((flags1 & kFlagChord) && ReadChordDiagram()) return 1;
  if ((flags1 & kFlagText) && ReadBeatText()) return 1;
  if (!(pP->EfctFlags & (FxRest | FxTieBeat)) && ReadNotes(track, ev)) return 1;
  if (ev) EndBeat(ev);
  return 0;
}

}  // namespace

uint16_t ReadMeasureBeatsV1() {
  for (pP->CurTrk = 0; pP->CurTrk < pP->TrkNb; ++pP->CurTrk) {
    TrackState* track = &pP->Tracks[pP->CurTrk];
    // The beat count may pass 255: the count is kept in 32 bits, the 8-bit position wraps.
    pP->CurBeat = 0;
    for (uint32_t b = 0; b < track->BeatNb; pP->CurBeat = static_cast<uint8_t>(++b)) {
      if (ReadBeat(track, b)) return 1;
    }
  }
  return 0;
}

}  // namespace lorvane

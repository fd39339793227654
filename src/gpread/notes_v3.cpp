#include "gpread/notes_v3.h"

#include "core/context.h"
#include "core/cursor.h"
#include "core/report.h"
#include "core/tally.h"
#include "core/version.h"
#include "gpread/bend_points.h"
#include "notation/fields.h"
#include "notation/note_effects.h"

namespace lorvane {

namespace {

// What the second voice of a version 5 file drops is counted once per note, as a note of
// the second voice: the note's own rows count for the first voice only.
void TallyNote(TallyRow row) {
  if (!pP->SecondVoice) Tally(row);
}

// ---- note flags

constexpr uint8_t kNoteOwnDuration = 0x01;  // version 5: a duration percent, after the fingering
constexpr uint8_t kNoteDotted = 0x02;       // version 5: heavy accent, read, not used
constexpr uint8_t kNoteGhost = 0x04;
constexpr uint8_t kNoteEffects = 0x08;
constexpr uint8_t kNoteDynamic = 0x10;
constexpr uint8_t kNoteTypeAndFret = kNoteFlagsTypeAndFret;
constexpr uint8_t kNoteAccent = 0x40;  // read, not used
constexpr uint8_t kNoteFingering = 0x80;
constexpr uint8_t kNoteFlagsMax = 0xDF;
static_assert((kNoteOwnDuration | kNoteDotted | kNoteGhost | kNoteEffects | kNoteDynamic |
               kNoteTypeAndFret | kNoteAccent | kNoteFingering) == 0xFF,
              "every bit of the note flags is named");

constexpr int8_t kMinNoteDur = -2;
constexpr int8_t kMaxNoteDur = 6;
constexpr int8_t kNoDotNoteDur = 6;  // a dot on this duration is disregarded
constexpr int8_t kMinNoteXlet = 1;   // 1: no tuplet of its own
constexpr int8_t kMaxNoteXlet = 13;

// For which own duration values a note's own tuplet keeps its notation.
struct NoteTupletRule {
  int8_t NotatedAs;  // 6 and 12 are written as triplets
  int8_t KeepMin;    // KeepMin > KeepMax: never kept
  int8_t KeepMax;
};

// Indexed by NoteXlet (1 is no tuplet and is never looked up).
constexpr NoteTupletRule kNoteTupletRules[kMaxNoteXlet + 1] = {
    {},
    {},
    {2, kMinNoteDur, kMaxNoteDur},  // 2: always
    {3, 0, 3},                      // 3: quarter to thirty-second
    {4, kMinNoteDur, kMaxNoteDur},  // 4: always
    {5, 2, 2},                      // 5: sixteenth
    {3, 0, 3},                      // 6
    {7, 2, 2},                      // 7: sixteenth
    {8, kMinNoteDur, kMaxNoteDur},  // 8: always
    {9, 3, 3},                      // 9: thirty-second
    {10, 3, 3},                     // 10: thirty-second
    {11, 1, 0},                     // 11: never
    {3, 0, 3},                      // 12
    {13, 1, 0},                     // 13: never
};

// The note's own duration and tuplet; a note's own tuplet counts only inside a tuplet
// beat. Clears *dotCounts when the duration disregards the note's dot.
uint16_t ReadOwnDuration(bool* dotCounts) {
  pP->EfctFlags |= FxNoteDur;
  if (ReadByte(&pP->NoteDur, kSigned, kMinNoteDur, kMaxNoteDur)) return 1;
  if (ReadByte(&pP->NoteXlet, kSigned, kMinNoteXlet, kMaxNoteXlet)) return 1;
  if (pP->NoteDur == kNoDotNoteDur) *dotCounts = false;
  if (pP->NoteXlet != kMinNoteXlet && (pP->EfctFlags & FxXlet)) {
    pP->EfctFlags |= FxNoteXlet;
    const NoteTupletRule& rule = kNoteTupletRules[pP->NoteXlet];
    pP->NoteXlet = rule.NotatedAs;
    if (pP->NoteDur < rule.KeepMin || pP->NoteDur > rule.KeepMax) pP->EfctFlags &= ~FxNoteXlet;
  }
  return 0;
}

// ---- note effects

// NoteEf, low four bits: one effect at most.
constexpr uint8_t kNoteEfKindMask = 0x0F;
constexpr uint8_t kNoteEfBend = 0x01;
constexpr uint8_t kNoteEfHammer = 0x02;
constexpr uint8_t kNoteEfSlide = 0x04;  // version 3 only; version 4 gives slides in NoteEf2
constexpr uint8_t kNoteEfLetRing = 0x08;
constexpr uint8_t kNoteEfGrace = 0x10;  // 0x20 to 0x80 are ignored
constexpr uint8_t kNoteEfMax = 0xDF;

struct NoteEfKind {
  bool Valid;
  uint32_t FxV3;
  uint32_t FxV4;
};

// Indexed by the low four bits of NoteEf (versions 3 and 4: one effect at most).
constexpr NoteEfKind kNoteEfKinds[kNoteEfKindMask + 1] = {
    {true, 0, 0},                // none
    {true, FxBend, FxBend},      // kNoteEfBend
    {true, FxHammer, FxHammer},  // kNoteEfHammer
    {false, 0, 0},
    {true, FxSlide, 0},  // kNoteEfSlide
    {false, 0, 0},
    {false, 0, 0},
    {false, 0, 0},
    {true, FxLetRing, FxLetRing},  // kNoteEfLetRing
    {false, 0, 0},
    {false, 0, 0},
    {false, 0, 0},
    {false, 0, 0},
    {false, 0, 0},
    {false, 0, 0},
    {false, 0, 0},
};
static_assert(kNoteEfKinds[kNoteEfHammer].FxV3 == FxHammer &&
              kNoteEfKinds[kNoteEfSlide].FxV3 == FxSlide &&
              kNoteEfKinds[kNoteEfLetRing].FxV3 == FxLetRing);

// NoteEf2 (version 4).
constexpr uint8_t kNoteEf2Staccato = 0x01;
constexpr uint8_t kNoteEf2PalmMute = 0x02;
constexpr uint8_t kNoteEf2TremPicking = 0x04;
constexpr uint8_t kNoteEf2Slide = 0x08;
constexpr uint8_t kNoteEf2Harmonic = 0x10;
constexpr uint8_t kNoteEf2Trill = 0x20;
constexpr uint8_t kNoteEf2Vibrato = 0x40;
constexpr uint8_t kNoteEf2Refused = 0x80;

constexpr uint8_t kMaxGraceTransition = 3;
// Version 5 grace note flags; "on the beat" is read, not used.
constexpr uint8_t kGraceDead = 0x01;
constexpr uint8_t kGraceOnBeat = 0x02;
constexpr uint8_t kGraceFlagsMax = kGraceDead | kGraceOnBeat;

constexpr uint8_t kMaxTremPickingSpeed = 3;

// Slide values: 1 to 4 are slides, 254 and 255 slides into the note from outside.
constexpr uint8_t kMaxSlide = 4;
constexpr uint8_t kSlideFromBelow = 254;
constexpr uint8_t kSlideFromAbove = 255;

// Harmonic kinds, indexed by the harmonic byte: 0 refused.
constexpr uint32_t kHarmonicFx[] = {
    0, FxNatHarm, 0, FxArtHarm, FxArtHarm, FxArtHarm, 0, 0, 0, 0, 0,         0,
    0, 0,         0, FxArtHarm, 0,         FxArtHarm, 0, 0, 0, 0, FxArtHarm,
};
constexpr uint8_t kHarmonicKinds = sizeof kHarmonicFx / sizeof kHarmonicFx[0];

// Version 5: the artificial harmonic gives its pitch and the tapped one its right-hand
// fret, after the kind; indexed by the kind.
constexpr int kHarmonicExtraBytesV5[kMaxHarmonicKind + 1] = {0, 0, 3, 1, 0, 0};

uint16_t ReadGraceNote() {
  const TrackState& t = pP->Tracks[pP->CurTrk];
  // On a drum track a grace note's fret is a drum note, whatever fret count the track declares.
  uint32_t maxFret = t.Percussion ? kMaxSourceDrumNote : t.FretNb;
  pP->EfctFlags |= FxGrace;
  if (ReadByte(&pP->AppoFret, kSigned, -1, static_cast<int>(maxFret))) return 1;
  if (ReadByte(&pP->AppoDyn, kUnsigned, kMinDynamic, kMaxDynamic)) return 1;
  if (ReadByte(&pP->AppoTrans, kUnsigned, 0, kMaxGraceTransition)) return 1;
  if (ReadByte(&pP->AppoDur, kUnsigned, kMinGraceDur, kMaxGraceDur)) return 1;
  if (pP->Version < kVersion500) return 0;
  // A dead grace note is what a version 4 file gives as fret -1.
  uint8_t flags;
  if (ReadByte(&flags, kUnsigned, 0, kGraceFlagsMax)) return 1;
  if (flags & kGraceDead) pP->AppoFret = -1;
  return 0;
}

uint16_t ReadSlide() {
  uint8_t slide;
  if (ReadByte(&slide, kUnsigned, 0, kAnyByte)) return 1;
  if (pP->Version >= kVersion500) {
    if (slide == 0 || slide > kMaxSlideBits) return ReportFailure("SlidBadArgEf2");
    TakeSlideBits(slide);
  } else if (slide >= 1 && slide <= kMaxSlide) {
    pP->EfctFlags |= FxSlide;
  } else if (slide == kSlideFromBelow || slide == kSlideFromAbove) {
    TallyNote(TallySlideFrom);
  } else {
    return ReportFailure("SlidBadArgEf2");
  }
  return 0;
}

uint16_t ReadHarmonic() {
  uint8_t kind;
  if (ReadByte(&kind, kUnsigned, 0, kAnyByte)) return 1;
  if (pP->Version < kVersion500) {
    if (kind >= kHarmonicKinds || kHarmonicFx[kind] == 0) return ReportFailure("HarmBadArgEf2");
    pP->EfctFlags |= kHarmonicFx[kind];
    return 0;
  }
  if (kind == 0 || kind > kMaxHarmonicKind) return ReportFailure("HarmBadArgEf2");
  if (ReadAnyBytes(kHarmonicExtraBytesV5[kind])) return 1;
  TakeHarmonicKind(kind);
  return 0;
}

uint16_t ReadNoteEf2Items(uint8_t ef2) {
  if (ef2 & kNoteEf2Staccato) pP->EfctFlags |= FxStaccato;
  if (ef2 & kNoteEf2PalmMute) pP->EfctFlags |= FxPalmMute;
  if (ef2 & kNoteEf2TremPicking) {
    if (ReadByte(nullptr, kUnsigned, 1, kMaxTremPickingSpeed)) return 1;
    TallyNote(TallyTremoloPicking);
  }
  if ((ef2 & kNoteEf2Slide) && ReadSlide()) return 1;
  if ((ef2 & kNoteEf2Harmonic) && ReadHarmonic()) return 1;
  if (ef2 & kNoteEf2Trill) {
    int8_t fret;
    if (ReadByte(&fret, kSigned, -128, 127)) return 1;
    if (ReadByte(nullptr, kUnsigned, 0, kAnyByte)) return 1;  // period
    TakeTrill(fret);
  }
  if (ef2 & kNoteEf2Vibrato) pP->EfctFlags |= FxVibrato;
  if (ef2 & kNoteEf2Refused) return ReportFailure("NoteEf2&80");
  return 0;
}

// Version 5 gives the bend, the hammer-on and the let ring as bits that may come
// together; the old slide bit is refused.
uint16_t TakeNoteEfKinds(uint8_t ef, bool* bend) {
  if (pP->Version >= kVersion500) {
    if (ef & kNoteEfSlide) return ReportFailure("NoteEf");
    if (ef & kNoteEfBend) pP->EfctFlags |= FxBend;
    if (ef & kNoteEfHammer) pP->EfctFlags |= FxHammer;
    if (ef & kNoteEfLetRing) pP->EfctFlags |= FxLetRing;
    *bend = ef & kNoteEfBend;
    return 0;
  }
  const NoteEfKind& kind = kNoteEfKinds[ef & kNoteEfKindMask];
  if (!kind.Valid) return ReportFailure("NoteEf");
  pP->EfctFlags |= pP->Version >= kVersion400 ? kind.FxV4 : kind.FxV3;
  *bend = (ef & kNoteEfKindMask) == kNoteEfBend;
  return 0;
}

uint16_t ReadNoteEffects() {
  bool v4 = pP->Version >= kVersion400;
  uint8_t ef;
  if (ReadByte(&ef, kUnsigned, 0, kNoteEfMax)) return 1;
  uint8_t ef2 = 0;
  if (v4 && ReadByte(&ef2, kUnsigned, 0, kAnyByte)) return 1;
  bool bend = false;
  if (TakeNoteEfKinds(ef, &bend)) return 1;
  if (bend && ReadBendPoints("Bend")) return 1;
  if ((ef & kNoteEfGrace) && ReadGraceNote()) return 1;
  return v4 ? ReadNoteEf2Items(ef2) : 0;
}

// Version 5: a duration percent (a double, dropped) in place of the own duration, and
// a second flags byte, of which nothing is used.
uint16_t ReadNoteTailV5(uint8_t flags) {
  if ((flags & kNoteOwnDuration) &&
      (ReadLong(nullptr, kUnsigned, 0, kAnyLong) || ReadLong(nullptr, kUnsigned, 0, kAnyLong))) {
    return 1;
  }
  return ReadByte(nullptr, kUnsigned, 0, kAnyByte);
}

}  // namespace

// The effect flags are worked on in a local, and the note's fields stored once read:
// each change of a field of the context would wait for the one before. The context has
// them before anything else reads them.
uint16_t ReadNote(ReadRun& in) {
  bool v5 = pP->Version >= kVersion500;
  uint32_t fx = pP->EfctFlags & ~kNoteLevelBits;
  uint8_t flags;
  if (in.Byte(&flags, kUnsigned, 0, kNoteFlagsMax)) return 1;
  if (flags & kNoteTypeAndFret) {
    uint8_t type;
    if (in.Byte(&type, kUnsigned, kNoteNormal, kNoteDead)) return 1;
    pP->NoteType = type;
  }
  bool dotCounts = true;
  if ((flags & kNoteOwnDuration) && !v5) {
    pP->EfctFlags = fx;
    in.Put();
    if (ReadOwnDuration(&dotCounts)) return 1;
    in.Take();
    fx = pP->EfctFlags;
  }
  bool dotted = (flags & kNoteDotted) && !v5 && dotCounts;
  if (dotted && !(fx & FxNoteXlet)) fx |= FxNoteDot;
  if (flags & kNoteGhost) fx |= FxGhost;
  uint8_t dynamic = kDefaultDynamic;
  if (flags & kNoteDynamic) {
    if (in.Byte(&dynamic, kUnsigned, 0, kMaxDynamic)) return 1;
    if (dynamic == 0) dynamic = 1;
  }
  pP->Dynamic = dynamic;
  if (flags & kNoteTypeAndFret) {
    fx = (fx | FxFret) & ~FxRest;
    uint8_t fret;
    if (in.Byte(&fret, kUnsigned, 0, kAnyByte)) return 1;
    pP->Fret = fret;
  }
  pP->EfctFlags = fx;
  if (flags & kNoteFingering) {
    if (in.Byte(nullptr, kSigned, -1, 4)) return 1;
    if (in.Byte(nullptr, kSigned, -1, 4)) return 1;
    TallyNote(TallyFingerInfo);
  }
  if (!v5 && !(flags & kNoteEffects)) return 0;
  in.Put();
  if (v5 && ReadNoteTailV5(flags)) return 1;
  if ((flags & kNoteEffects) && ReadNoteEffects()) return 1;
  in.Take();
  return 0;
}

}  // namespace lorvane

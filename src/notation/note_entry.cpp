#include "notation/note_entry.h"

#include <cstddef>

#include "core/context.h"
#include "core/event_store.h"
#include "core/tally.h"
#include "notation/durations.h"
#include "notation/fields.h"

namespace lorvane {

namespace {

// A bit of EfctFlags and what it becomes in one part of the entry.
struct EffectPlace {
  uint32_t Bit;
  uint8_t Value;
};

// The effect code goes to the first of these present.
constexpr EffectPlace kEffectCodes[] = {
    {FxArtHarm, kEffArtHarm}, {FxNatHarm, kEffNatHarm},   {FxVibrato, kEffVibrato},
    {FxSlide, kEffSlide},     {FxWideVib, kEffWideVib},   {FxTap, kEffTap},
    {FxHammer, kEffHammer},   {FxPalmMute, kEffPalmMute},
};

// Low marks of Xtra, first present wins.
constexpr EffectPlace kLowMarks[] = {
    {FxFadeIn, kMarkFadeIn},
    {FxSlap, kMarkSlap},
    {FxStaccato, kMarkStaccato},
    {FxLetRing, kMarkLetRing},
};

// High marks of Xtra (its high four bits), first present wins.
constexpr EffectPlace kHighMarks[] = {
    {FxNatHarm, kMarkNatHarm},
    {FxArtHarm, kMarkArtHarm},
    {FxHammer, kMarkHammer},
};

// What found no place in the entry is counted, one per note.
struct EffectTally {
  uint32_t Bit;
  TallyRow Row;
};
constexpr EffectTally kUnplaced[] = {
    {FxLetRing, TallyLetRing},
    {FxSlide, TallySlide},
    {FxHammer, TallyHammer},
    {FxBend, TallyBend},
    {FxTremBar, TallyVibratoStroke},
    {FxTap, TallyTapping},
    {FxSlap, TallySlap},
    {FxPop, TallyPop},
    {FxFadeIn, TallyFadeIn},
    {FxArtHarm, TallyArtificialHarmonic},
    {FxNatHarm, TallyNaturalHarmonic},
    {FxWideVib, TallyTremoloChange},
    {FxVibrato, TallyVibrato},
    {FxPalmMute, TallyPalmMute},
    {FxStaccato, TallyStaccato},
};

// Grace note transition (AppoTrans) in the high three bits of Xtra: 0 none, 1 slide,
// 2 bend, 3 hammer; a trill is carried as transition 128. A hammer is written like no
// transition, on purpose.
constexpr uint8_t kGraceTransitions[] = {kGracePlain, kGraceSlide, kGraceBend, kGracePlain};
constexpr uint8_t kAppoTransTrill = 128;
constexpr uint8_t kMaxGraceFret = 24;
constexpr uint8_t kDeadGraceFret = 0xFF;  // AppoFret -1

constexpr uint8_t kFretCodeMask = 0x3F;
constexpr uint8_t kMaxDrumNote = 127;  // without the mark and grace bits

uint8_t GraceTransition(uint8_t trans) {
  if (trans == kAppoTransTrill) return kGraceTrill;
  return trans < sizeof kGraceTransitions ? kGraceTransitions[trans] : kGracePlain;
}

// Marks share the one mark bit of Code: a note with both a high and a low mark sets it
// once, so the bit is or-ed rather than added.
void AddMark(NoteSlot* slot, uint8_t value, uint8_t taken) {
  slot->Xtra = static_cast<uint8_t>(slot->Xtra + value);
  slot->Code |= kCodeMarkBit;
  slot->Taken |= taken;
}

// A brush goes to the high mark, or else to the effect code; once placed it is gone
// for the rest of the beat, otherwise a later note may still take it.
void PlaceBrush(NoteSlot* slot, uint32_t brushBit) {
  if (!(pP->EfctFlags & brushBit)) return;
  if (!(slot->Taken & (kTakenXtraWhole | kTakenHighMark))) {
    AddMark(slot, kMarkBrush, kTakenHighMark);
  } else if (!(slot->Taken & kTakenEff)) {
    slot->Eff = kEffBrush;
    slot->Taken |= kTakenEff;
  } else {
    return;
  }
  pP->EfctFlags &= ~brushBit;
}

// Every bit of a table, so that a note with none of them passes it by at once.
template <typename Row, std::size_t N>
constexpr uint32_t BitsOf(const Row (&rows)[N]) {
  uint32_t bits = 0;
  for (const Row& r : rows) bits |= r.Bit;
  return bits;
}

constexpr uint32_t kEffectCodeBits = BitsOf(kEffectCodes);
constexpr uint32_t kLowMarkBits = BitsOf(kLowMarks);
constexpr uint32_t kHighMarkBits = BitsOf(kHighMarks);
constexpr uint32_t kUnplacedBits = BitsOf(kUnplaced);
static_assert(kPlacedEffectBits == (FxBrushFirst | FxBrushLast | FxGrace | kEffectCodeBits |
                                    kLowMarkBits | kHighMarkBits | kUnplacedBits),
              "a plain note is one that none of the placing below reacts to");

// Places the first bit of `places` (whose bits are `bits`) present in `fx`; returns its
// value, 0 when none is.
template <std::size_t N>
uint8_t TakeFirst(uint32_t* fx, const EffectPlace (&places)[N], uint32_t bits) {
  if (!(*fx & bits)) return 0;
  for (const EffectPlace& p : places) {
    if (*fx & p.Bit) {
      *fx &= ~p.Bit;
      return p.Value;
    }
  }
  return 0;
}

void PlaceGrace(NoteSlot* slot) {
  if (slot->Taken & (kTakenXtraWhole | kTakenHighMark | kTakenLowMark)) {
    Tally(TallyAppogiature);
    return;
  }
  auto fret = static_cast<uint8_t>(pP->AppoFret);
  if (fret > kMaxGraceFret) {
    Tally(fret == kDeadGraceFret ? TallyDeadAppogiature : TallyAppogiature);
    return;
  }
  slot->Code = static_cast<uint8_t>(slot->Code + kCodeGraceBit);
  slot->Xtra = static_cast<uint8_t>(fret + GraceTransition(pP->AppoTrans));
  slot->Taken |= kTakenXtraWhole;
}

// A drum track converted as an ordinary track: a MIDI drum entry, with no effect.
void MapMidiDrum(NoteSlot* slot, TrackState* track) {
  if (pP->NoteType != kNoteNormal) return;
  slot->Code = kCodeMidiDrum;
  slot->DurDyn = pP->Fret;
  slot->Eff = static_cast<uint8_t>(2 * pP->Dynamic - 1);
  slot->Taken |= kTakenEff;
  ++track->NoteCnt;
}

// A drum track for drum tablature: an interim entry, which the drum mapping moves onto
// the line of its drum later, so no effect is placed or counted here.
void MapInterimDrum(BeatEvent* ev, NoteSlot* slot, TrackState* track) {
  if (pP->NoteType == kNoteTie) Tally(TallyLinkedDrum);
  if (pP->NoteType != kNoteNormal) return;
  // A drum note is a MIDI note number: above 127 there is no drum for it, and its
  // interim mark would wrap into another note (or into none, counted but never written).
  if (pP->Fret > kMaxDrumNote) {
    Tally(TallyDrum);
    return;
  }
  slot->Eff = static_cast<uint8_t>(pP->Fret + kEffDrumInterim);
  FinishEntry(ev, slot, track);
}

// The code of the note's type: its fret, the fret of the note it is tied to, or a dead
// note. False when the note makes no entry (a tie with nothing to continue).
bool SetNoteCode(NoteSlot* slot, const TrackState* track) {
  switch (pP->NoteType) {
    case kNoteNormal:
      SetNormalNoteCode(slot);
      return true;
    case kNoteTie: {
      pP->Dynamic = 1;
      const NoteSlot* earlier = track->LastNote[pP->CurStr];
      return earlier && CopyTiedNote(slot, earlier) == 1;
    }
    case kNoteDead:
      slot->Code = kCodeDeadOrFret0;
      slot->Eff = kEffDead;
      slot->Taken |= kTakenEff;
      return true;
    default:
      return false;
  }
}

// The beat's brushes: the first stroke on every note, the last one only on the beat's
// last note.
void PlaceBrushes(NoteSlot* slot) {
  if (!(pP->EfctFlags & (FxBrushFirst | FxBrushLast))) return;
  PlaceBrush(slot, FxBrushFirst);
  if (pP->BmpNote == 0) PlaceBrush(slot, FxBrushLast);
}

// The note's effects into the parts of the entry still free, each part to the first of
// its table present; what finds no place is counted. The beat-level bits stay in
// EfctFlags for the beat's later notes: this note's placing and disregarding work on a
// copy.
void PlaceEffects(NoteSlot* slot) {
  uint32_t fx = pP->EfctFlags;
  bool dead = pP->NoteType == kNoteDead;
  if ((fx & FxGrace) && !dead) PlaceGrace(slot);
  if (dead) fx &= ~(FxTremBar | FxWideVib | FxVibrato);

  if (!(slot->Taken & (kTakenLowMark | kTakenEff))) {
    uint8_t eff = TakeFirst(&fx, kEffectCodes, kEffectCodeBits);
    if (eff) {
      slot->Eff = eff;
      slot->Taken |= kTakenEff;
    }
  }
  if (!(slot->Taken & (kTakenXtraWhole | kTakenLowMark | kTakenEff))) {
    uint8_t mark = TakeFirst(&fx, kLowMarks, kLowMarkBits);
    if (mark) AddMark(slot, mark, kTakenLowMark);
  }
  if (!(slot->Taken & (kTakenXtraWhole | kTakenHighMark))) {
    uint8_t mark = TakeFirst(&fx, kHighMarks, kHighMarkBits);
    if (mark) AddMark(slot, mark, kTakenHighMark);
  }
  if (fx & kUnplacedBits) {
    for (const EffectTally& t : kUnplaced) {
      if (fx & t.Bit) Tally(t.Row);
    }
  }
}

}  // namespace

void ShiftSlot(BeatEvent* ev, NoteSlot* slot) {
  ev->TupletShift = TupletShiftTicks(ev->TupletPos, ev->Length, pP->BeatDur);
  slot->Taken |= kTakenShifted;
}

int CopyTiedNote(NoteSlot* newSlot, const NoteSlot* earlier) {
  if (newSlot->Code) return -1;
  bool harmonicEff = earlier->Eff == kEffNatHarm || earlier->Eff == kEffArtHarm;
  if (earlier->Code == kCodeExtendedFret) {
    newSlot->Code = earlier->Code;
    newSlot->Xtra = earlier->Xtra;
    newSlot->Taken |= kTakenXtraWhole;
    if (harmonicEff) {
      newSlot->Eff = earlier->Eff;
      newSlot->Taken |= kTakenEff;
    }
    return 1;
  }
  uint8_t code = earlier->Code & kFretCodeMask;
  if (code == 0 || code > kCodeMaxFret) return 0;
  newSlot->Code = code;
  if (harmonicEff) {
    newSlot->Eff = earlier->Eff;
    newSlot->Taken |= kTakenEff;
  } else if ((earlier->Code & kCodeMarkBit) && (earlier->Xtra & kHighMarkMask) == kMarkNatHarm) {
    newSlot->Eff = kEffNatHarm;
    newSlot->Taken |= kTakenEff;
  }
  return 1;
}

void MapOtherNote(BeatEvent* ev, NoteSlot* slot, TrackState* track) {
  if (track->PercAsInstr) {
    MapMidiDrum(slot, track);
  } else if (track->Percussion) {
    MapInterimDrum(ev, slot, track);
  } else if (SetNoteCode(slot, track)) {
    PlaceBrushes(slot);
    PlaceEffects(slot);
    FinishEntry(ev, slot, track);
  }
}

}  // namespace lorvane

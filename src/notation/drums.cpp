#include "notation/drums.h"

#include "core/context.h"
#include "core/event_store.h"
#include "core/tally.h"
#include "notation/note_entry.h"

namespace lorvane {

namespace {

constexpr uint8_t kDrumLineTune[kDrumLines] = {35, 33, 42, 34, 39, 47, 43, 52};
constexpr bool TunesMatchBases() {
  for (int i = 0; i < kDrumLines; ++i) {
    if (kDrumLineTune[i] != 84 - kDrumLineBase[i]) return false;
  }
  return true;
}
static_assert(TunesMatchBases(), "a line's tuning is 84 minus its lowest note");

// The line of each General MIDI drum note from 32 to 60.
constexpr uint8_t kFirstLinedNote = 32;
constexpr uint8_t kLastLinedNote = 60;
constexpr uint8_t kDrumLineOf[kLastLinedNote - kFirstLinedNote + 1] = {
    7, 7, 7, 7, 7,  // 32-34 below the General MIDI kit, 35-36 bass drums
    5, 5, 5, 5,     // 37-40 side stick, snares, clap
    6, 2, 6, 2,     // 41 floor tom, 42 hi-hat, 43 floor tom, 44 pedal hi-hat
    4, 2, 4, 4,     // 45 tom, 46 open hi-hat, 47-48 toms
    0, 3, 1, 0,     // 49 crash, 50 high tom, 51 ride, 52 chinese
    1, 0, 0, 0,     // 53 ride bell, 54 tambourine, 55 splash, 56 cowbell
    0, 0, 1, 0,     // 57 crash, 58 vibraslap, 59 ride, 60 bongo
};

// Lines tried, in this order, for a note whose own line is taken or that has none.
constexpr uint8_t kDrumLineOrder[kDrumLines] = {1, 3, 0, 4, 2, 6, 5, 7};
constexpr uint8_t kDrumLineWindow = 50;  // a line takes notes up to 50 above its lowest

constexpr uint8_t kDrumTabInstrument = 25;
constexpr uint8_t kMaxVelocityCode = 15;

// Every string a track can be read with carries interim entries, the seventh as well:
// with eight lines there is room for all seven.
constexpr int kCollectedSlots = kMaxReadStrings;

struct DrumNote {
  uint8_t Note;
  uint8_t DurDyn;
  uint8_t Shifted;  // kTakenShifted or 0
  bool Placed;
};

void PlaceOnLine(NoteSlot* slot, DrumNote* d, uint8_t line) {
  slot->DurDyn = d->DurDyn;
  slot->Taken = static_cast<uint8_t>((slot->Taken & ~kTakenShifted) | d->Shifted);
  uint32_t code = d->Note + 1u - kDrumLineBase[line];
  if (code <= kCodeMaxFret) {
    slot->Code = static_cast<uint8_t>(code);
  } else {
    slot->Code = kCodeExtendedFret;
    slot->Xtra = static_cast<uint8_t>(code - kExtendedFretBase);
    slot->Taken |= kTakenXtraWhole;
  }
  d->Placed = true;
}

bool FitsLine(uint8_t note, uint8_t line) {
  return kDrumLineBase[line] <= note && note <= kDrumLineBase[line] + kDrumLineWindow;
}

void MapEvent(BeatEvent* ev, TrackState* track) {
  DrumNote notes[kCollectedSlots];
  int count = 0;
  for (int s = 0; s < kCollectedSlots; ++s) {
    NoteSlot* slot = &ev->Slots[s];
    if (!slot->Eff) continue;
    notes[count++] = DrumNote{static_cast<uint8_t>(slot->Eff & ~kEffDrumInterim), slot->DurDyn,
                              static_cast<uint8_t>(slot->Taken & kTakenShifted), false};
    slot->Code = 0;
    slot->DurDyn = 0;
    slot->Eff = 0;
    slot->Xtra = 0;
  }
  int left = count;

  for (int i = 0; i < count && left > 0; ++i) {
    DrumNote* d = &notes[i];
    if (d->Note < kFirstLinedNote || d->Note > kLastLinedNote) continue;
    uint8_t line = kDrumLineOf[d->Note - kFirstLinedNote];
    if (ev->Slots[line].Code) continue;
    PlaceOnLine(&ev->Slots[line], d, line);
    --left;
  }

  for (int i = 0; i < count && left > 0; ++i) {
    DrumNote* d = &notes[i];
    if (d->Placed) continue;
    for (uint8_t line : kDrumLineOrder) {
      if (!FitsLine(d->Note, line) || ev->Slots[line].Code) continue;
      PlaceOnLine(&ev->Slots[line], d, line);
      --left;
      break;
    }
  }

  for (int i = 0; i < count && left > 0; ++i) {
    DrumNote* d = &notes[i];
    if (d->Placed) continue;
    for (NoteSlot& slot : ev->Slots) {
      if (slot.Code) continue;
      slot.Code = kCodeMidiDrum;
      slot.DurDyn = d->Note;
      // 2 x dynamic - 1, from the dynamic bits (8 - dynamic) of the entry.
      slot.Eff = static_cast<uint8_t>(kMaxVelocityCode - 2 * (d->DurDyn >> 5));
      slot.Taken = static_cast<uint8_t>((slot.Taken & ~kTakenShifted) | d->Shifted);
      d->Placed = true;
      --left;
      break;
    }
  }

  for (int i = 0; i < count; ++i) {
    if (notes[i].Placed) continue;
    --track->NoteCnt;
    Tally(TallyDrum);
  }
}

}  // namespace

void MapDrums(TrackState* track) {
  track->Rec.Strings = kDrumLines;
  track->Rec.DrumTab = kDrumTabMarker;
  track->Rec.Instrument = kDrumTabInstrument;
  for (int i = 0; i < kDrumLines; ++i) track->Rec.Tuning[i] = kDrumLineTune[i];
  for (BeatEvent* ev = track->FirstEvent; ev; ev = ev->Next) MapEvent(ev, track);
}

}  // namespace lorvane

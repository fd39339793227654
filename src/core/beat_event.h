// Beat events: one per beat of each track, in one list per track, each holding the
// note slots of the beat's strings and the beat items parked on it.
#pragma once

#include <cstdint>

#include "core/note_slot.h"

namespace lorvane {

struct BeatEvent;

// Pending beat items (BeatEvent::Pending).
inline constexpr uint8_t TextPending = 0x02;
inline constexpr uint8_t InstrPending = 0x04;
inline constexpr uint8_t TempoPending = 0x08;

inline constexpr int kSlotsPerEvent = 8;

// A node of a track's list is named by its first field: an event's Next, or its
// track's FirstEvent (the list anchor). Both records start with that field, so the
// track stands where an event is expected as the node after which to insert.
using EventLink = BeatEvent*;

struct BeatEvent {
  BeatEvent* Next;  // next event of the track, or none; must stay first
  EventLink* Prev;  // first field of the previous node: an event's Next, or the track's FirstEvent
  uint32_t Start;   // ticks from the start of the measure
  uint32_t Length;  // ticks
  uint32_t TupletShift;            // ticks the slots marked kTakenShifted are moved back from Start
  uint16_t Measure;                // measure index
  uint8_t TupletPos;               // place in a run of equal tuplet beats
  uint8_t Pending;                 // TextPending | InstrPending | TempoPending
  uint8_t TextIdx;                 // text pool index of the pending text
  uint8_t Instrument;              // MIDI program of the pending instrument change
  uint16_t Tempo;                  // pending tempo, 2..500
  NoteSlot Slots[kSlotsPerEvent];  // slot s belongs to string s of the track
};

// Ticks the record of `slot`, one of the event's, is moved back from the event's Start.
inline uint32_t ShiftOf(const BeatEvent& ev, const NoteSlot& slot) {
  return (slot.Taken & kTakenShifted) ? ev.TupletShift : 0;
}

inline constexpr int kEventsPerBlock = 512;

struct EventBlock {
  EventBlock* NextBlock;
  int16_t Filled;  // entries handed out, 0..512
  BeatEvent Events[kEventsPerBlock];
};

// The link field of an event, for AllocEvent.
inline EventLink* LinkOf(BeatEvent* ev) {
  return &ev->Next;
}

}  // namespace lorvane

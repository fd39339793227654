// Note slots: the four data bytes of a document record, kept in a beat event until
// they are written, and the codes they hold.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lorvane {

struct NoteSlot {
  uint8_t Code;    // entry code (below); 0 = slot free
  uint8_t DurDyn;  // bits 0-4 duration code, bits 5-7 dynamic; a value for special entries
  uint8_t Eff;     // effect code, or a value of a special entry
  uint8_t Xtra;    // fret extension, grace note, or marks
  uint8_t Taken;   // which parts of Eff and Xtra are used, and kTakenShifted; never written
};
// The data bytes come first and in the record's order: the writer copies them at once.
static_assert(offsetof(NoteSlot, DurDyn) == 1 && offsetof(NoteSlot, Eff) == 2 &&
              offsetof(NoteSlot, Xtra) == 3);

// Code values.
inline constexpr uint8_t kCodeDeadOrFret0 = 1;  // fret codes are fret + 1 (1..25)
inline constexpr uint8_t kCodeMaxFret = 25;
inline constexpr uint8_t kCodeRest = 26;
inline constexpr uint8_t kCodeText = 29;
inline constexpr uint8_t kCodeInstrument = 126;
inline constexpr uint8_t kCodeExtendedFret = 185;  // fret 25 and above; Xtra = fret - 24
inline constexpr uint8_t kExtendedFretBase = 25;   // Xtra of an extended fret = fret code - 25
inline constexpr uint8_t kCodeMidiDrum = 222;
inline constexpr uint8_t kCodeTempo = 254;
inline constexpr uint8_t kCodeMarkBit = 0x80;   // Xtra holds marks
inline constexpr uint8_t kCodeGraceBit = 0x40;  // Xtra holds a grace note

// Taken bits.
inline constexpr uint8_t kTakenXtraWhole = 0x01;  // fret extension or grace note
inline constexpr uint8_t kTakenHighMark = 0x02;
inline constexpr uint8_t kTakenLowMark = 0x04;
inline constexpr uint8_t kTakenEff = 0x08;
// The record's position is moved back by its event's TupletShift. Every shifted slot of
// an event is moved by the same ticks, so the slot keeps only the bit.
inline constexpr uint8_t kTakenShifted = 0x10;

// Eff codes.
inline constexpr uint8_t kEffHammer = 1;
inline constexpr uint8_t kEffSlide = 3;
inline constexpr uint8_t kEffBrush = 5;
inline constexpr uint8_t kEffNatHarm = 6;
inline constexpr uint8_t kEffArtHarm = 7;
inline constexpr uint8_t kEffPalmMute = 8;
inline constexpr uint8_t kEffTap = 9;
inline constexpr uint8_t kEffVibrato = 10;
inline constexpr uint8_t kEffWideVib = 11;
inline constexpr uint8_t kEffDead = 15;
// Xtra of an entry with kCodeMarkBit: one high mark in its high four bits, one low mark
// in its low four.
inline constexpr uint8_t kHighMarkMask = 0xF0;
inline constexpr uint8_t kLowMarkMask = 0x0F;
inline constexpr uint8_t kMarkHammer = 0x10;
inline constexpr uint8_t kMarkBrush = 0x50;
inline constexpr uint8_t kMarkNatHarm = 0x60;
inline constexpr uint8_t kMarkArtHarm = 0x70;
inline constexpr uint8_t kMarkLetRing = 1;
inline constexpr uint8_t kMarkSlap = 2;
inline constexpr uint8_t kMarkStaccato = 7;
inline constexpr uint8_t kMarkFadeIn = 8;

// Xtra of an entry with kCodeGraceBit: the grace note's fret in the low five bits, the
// way it goes into its note in the high three.
inline constexpr uint8_t kGraceFretMask = 0x1F;
inline constexpr uint8_t kGraceTransitionMask = 0xE0;
inline constexpr uint8_t kGracePlain = 0x20;  // no transition, a hammer, or any other
inline constexpr uint8_t kGraceSlide = 0x40;
inline constexpr uint8_t kGraceBend = 0x60;
inline constexpr uint8_t kGraceTrill = 0xE0;  // a trill, carried as a grace note

// The dynamic in the high three bits of DurDyn, as (8 - dynamic) modulo 8. A tie is
// always written with dynamic 1, so its bits are all set.
inline constexpr uint8_t kDynamicShift = 5;
inline constexpr uint8_t kTieDynamicBits = 7;

// A percussion note waiting for the drum mapping: Eff = drum note + kEffDrumInterim,
// Code 0, so that it is never written as it stands.
inline constexpr uint8_t kEffDrumInterim = 0x80;

}  // namespace lorvane

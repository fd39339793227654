// The element tally: what the conversion had to drop or change, counted by row and
// listed in the notice.
#pragma once

#include <cstdint>

namespace lorvane {

// Rows of the element tally. The index is the row number; the notice lists rows in
// this order, so it is part of the document.
enum TallyRow : uint8_t {
  TallyTrack = 0,
  TallyAppogiature = 1,
  TallyNoteOutOfMeasure = 2,
  TallyPop = 3,
  TallyHammer = 4,
  TallySlide = 5,
  TallyVibratoStroke = 6,
  TallyFadeIn = 7,
  TallySlap = 8,
  TallyNaturalHarmonic = 9,
  TallyArtificialHarmonic = 10,
  TallyText = 11,
  TallyAppogiatureWithoutNote = 12,
  TallyDeadAppogiature = 13,
  TallyBrush = 14,
  TallyTempoChange = 15,
  TallyMidiChange = 16,
  TallyVolumeChange = 17,
  TallyPanChange = 18,
  TallyChorusChange = 19,
  TallyReverbChange = 20,
  TallyTooManyRepetitions = 21,
  TallyBend = 22,
  TallyPhaserChange = 23,
  TallyTremoloChange = 24,
  TallyRemainingData = 25,
  TallyTuneNotSupported = 26,
  TallyLetRing = 27,
  TallyTapping = 28,
  TallyVibrato = 29,
  TallyDrumsAdded = 30,
  TallyDrum = 31,
  TallyOctaveShift = 32,
  TallyLinkedDrum = 33,
  TallySlideFrom = 34,
  TallyTrill = 35,
  TallyPalmMute = 36,
  TallyStaccato = 37,
  TallyDoubleBar = 38,
  TallyTremoloPicking = 39,
  TallyFingerInfo = 40,
  TallySecondVoice = 41,
  TallyTripletFeel = 42,
  TallyAlternateEndings = 43,
  TallyDirection = 44,
  TallyNoteWithoutString = 45,
  TallyRhythm = 46,
  TallySecondStaff = 47,
  TallyOtherEffect = 48,
  kTallyRows = 49
};

// Row names as the notice prints them (without their first character, the class:
// '+' changed or dropped, '-' only reported).
extern const char* const kTallyNames[kTallyRows];

// Counts one (or n) in a tally row; rows never decrease.
void Tally(TallyRow row, uint32_t n = 1);

}  // namespace lorvane

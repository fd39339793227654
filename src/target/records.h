// Records of the Scrivane document that the whole converter fills long before the
// document is written: the header, the track record, the element tally, the notice
// text and the output buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lorvane {

// The document header. It lives at the front of the conversion context and is copied
// to the front of the document last; multi-byte fields are stored little-endian by
// EncodeHeaderBlock, so the in-memory layout only has to match byte positions.
struct SvfHeader {
  char InfoTexts[200];   // 0-199: three information texts, NUL after each, 197 text bytes at most (notice)
  uint16_t MeasureCount; // 200-201: number of measures (readers)
  uint8_t SigNum;        // 202: numerator of the first longest measure (readers)
  uint8_t Unused203;
  uint8_t SigDen;        // 204: its denominator (readers)
  uint8_t FormatLevel;   // 205: 3, or 5 for more than 7 track records or 48 pairs (writer)
  int16_t KeySig;        // 206-207: song key -7..7, or 16 with per-measure keys; bit 3 of 206 = minor (readers, writer)
  uint8_t Unused208[12];
  uint16_t Tempo;        // 220-221: song tempo (readers)
  uint8_t RepPairs;      // 222: playing-order pairs written (writer)
  uint8_t Unused223;
  uint8_t TripletFeel;   // 224: 0 or 1 (readers)
  uint8_t Unused225[3];
  uint8_t TextCount;     // 228: texts in the text pool (text pool)
  uint8_t Unused229;
  uint8_t Always2At230;  // 230: always 2 (track arrangement)
  uint8_t Unused231[7];
  uint8_t HasNotice;     // 238: 1 when the notice block is present (writer)
  uint8_t Always2At239;  // 239: always 2 (track arrangement)
  uint8_t StringCount;   // 240: strings of all written tracks (track arrangement)
  uint8_t LastTrack;     // 241: track records written - 1 (writer)
  uint8_t Chorus;        // 242 (readers)
  uint8_t Reverb;        // 243 (readers)
  uint8_t Unused244[12];
};
static_assert(sizeof(SvfHeader) == 256);
static_assert(offsetof(SvfHeader, MeasureCount) == 200);
static_assert(offsetof(SvfHeader, SigDen) == 204);
static_assert(offsetof(SvfHeader, KeySig) == 206);
static_assert(offsetof(SvfHeader, Tempo) == 220);
static_assert(offsetof(SvfHeader, TripletFeel) == 224);
static_assert(offsetof(SvfHeader, TextCount) == 228);
static_assert(offsetof(SvfHeader, HasNotice) == 238);
static_assert(offsetof(SvfHeader, Reverb) == 243);

inline constexpr uint32_t kHeaderBlockSize = 258;  // SvfHeader and RecordCount

// The 50-byte track record, kept inside each TrackState and written unchanged.
struct TrackRec {
  uint16_t Strings;     // 0-1: string count: 1-7 as read, 8 for drum tablature, up to 12 with a merged partner
  uint16_t FirstString; // 2-3: document-wide number of the first string (track arrangement)
  uint8_t Always99;     // 4: 99 (writer)
  uint8_t Unused5;
  uint8_t DrumTab;      // 6: 98 for a drum tablature track, else 0 (drum mapping)
  uint8_t Unused7;
  uint8_t Instrument;   // 8: MIDI program; 24 percussion as instrument, 25 drum tablature
  uint8_t Unused9[3];
  uint8_t Capo;         // 12: 0-12 (readers)
  uint8_t Unused13[4];
  uint8_t Pan;          // 17: 0-15 (readers)
  uint8_t Volume;       // 18: 0-15 (readers)
  uint8_t Flags;        // 19: bit 0 twelve-string guitar (readers)
  uint8_t Tuning[12];   // 20-31: MIDI notes as read, target tuning numbers once arranged
  char Name[18];        // 32-49: up to 17 characters, NUL-padded
};
static_assert(sizeof(TrackRec) == 50);
static_assert(offsetof(TrackRec, Instrument) == 8);
static_assert(offsetof(TrackRec, Pan) == 17);
static_assert(offsetof(TrackRec, Tuning) == 20);
static_assert(offsetof(TrackRec, Name) == 32);

inline constexpr uint8_t kTrackFlagTwelveString = 0x01;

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
  kTallyRows = 45
};

// Row names as the notice prints them (without their first character, the class:
// '+' changed or dropped, '-' only reported).
extern const char* const kTallyNames[kTallyRows];

inline constexpr uint32_t kNoticeTextLimit = 8191;

// Counts one (or n) in a tally row; rows never decrease.
void Tally(TallyRow row, uint32_t n = 1);

// Appends to the notice text, which never grows past kNoticeTextLimit bytes.
void NoticeAppend(const char* text);
void NoticeAppend(const char* text, size_t n);

// Appends n bytes to the output buffer; refuses when there is no buffer or the planned
// size would be passed. The first refusal is reported and remembered, so that the final
// size check can never pass after one; later refusals are silent.
[[nodiscard]] uint16_t AppendOut(const void* bytes, uint32_t n);

// The 258-byte header block (SvfHeader, then RecordCount) as it stands in the document.
void EncodeHeaderBlock(uint8_t out[kHeaderBlockSize]);

// A track record as it stands in the document.
inline constexpr uint32_t kTrackRecSize = 50;
void EncodeTrackRec(const TrackRec& rec, uint8_t out[kTrackRecSize]);

// Little-endian stores for the document.
inline void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace lorvane

// The document inspector: decodes a Scrivane document in place (header, track records,
// notice, playing order, texts and every record with its measure, track, string and
// offset) and checks that its sections fit together. It allocates nothing and never
// touches the conversion context, so it can look at any document, written now or not.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lorvane {

inline constexpr uint32_t kMaxDocTracks = 256;  // LastTrack is one byte
inline constexpr uint32_t kMaxDocTexts = 255;
inline constexpr uint32_t kInspectMessageSize = 200;

// The largest document the layout allows, every count at its widest: the header and its
// record count, 65535 records of 6 bytes, 255 pairs of two-byte measure numbers, 255
// texts and the notice of 65535 bytes each behind their lengths, the track records and a
// key byte for each of 65535 measures.
inline constexpr uint32_t kMaxDocumentSize = 258 + 6 * 65535u + 2 * 2 * 255u + 255 * (2 + 65535u) +
                                             (2 + 65535u) + 50 * kMaxDocTracks + 65535u;

struct SvfTrackInfo {
  uint16_t Strings;
  uint16_t FirstString;  // document-wide, from 0
  uint8_t Mark;          // byte 4, 99
  uint8_t DrumTab;       // byte 6: 98 for a drum tablature track
  uint8_t Instrument;
  uint8_t Capo;
  uint8_t Pan;
  uint8_t Volume;
  uint8_t Flags;
  uint8_t Tuning[12];
  char Name[19];  // the 18-byte field and a NUL
};

struct SvfDocument {
  const uint8_t* Bytes;
  uint32_t Size;

  // header
  char InfoTexts[3][201];
  uint16_t MeasureCount;
  uint8_t SigNum;
  uint8_t SigDen;
  uint8_t FormatLevel;
  uint16_t KeySig;  // as stored: bit 3 is the minor flag, 16 means per-measure keys
  uint16_t Tempo;
  uint8_t RepPairs;
  uint8_t TripletFeel;
  uint8_t TextCount;
  uint8_t Byte230;
  uint8_t HasNotice;
  uint8_t Byte239;
  uint8_t StringCount;
  uint8_t LastTrack;
  uint8_t Chorus;
  uint8_t Reverb;
  uint16_t RecordCount;

  // derived
  uint32_t MeasureLen;  // positions of every measure on every string (L)
  uint8_t PairWidth;    // bytes per play order measure number
  bool PerMeasureKeys;
  bool Minor;

  // where the sections lie
  uint32_t RecordsAt;
  uint32_t PlayOrderAt;
  uint32_t TextsAt;
  uint32_t NoticeAt;   // the notice text, behind its length
  uint32_t NoticeLen;  // the notice text's bytes, without the closing zero
  uint32_t TracksAt;
  uint32_t KeysAt;
  uint32_t TextOffset[kMaxDocTexts];  // each text's first character
  uint16_t TextLen[kMaxDocTexts];     // without its NUL

  uint32_t TrackCount;
  SvfTrackInfo Tracks[kMaxDocTracks];
  uint8_t StringTrack[256];  // document string -> track record

  uint32_t PageSteps;  // page markers and records standing in for them
};

enum SvfRecordKind : uint8_t {
  SvfNote,
  SvfRest,
  SvfText,
  SvfInstrument,
  SvfTempo,
  SvfDrum,     // MIDI drum note
  SvfMeasure,  // time signature of a measure
  SvfPageMarker,
};

// Names of the kinds as the inspector prints them.
extern const char* const kSvfRecordKindNames[];

struct SvfRecord {
  uint32_t Index;       // among the records, from 0
  uint32_t ByteOffset;  // in the document
  uint32_t Position;    // page and low 16 bits
  uint8_t Bytes[6];
  SvfRecordKind Kind;
  uint32_t Measure;      // from 0
  uint32_t String;       // document-wide, from 0
  uint32_t Track;        // track record, from 0
  uint32_t TrackString;  // string of the track (a merged partner's strings follow the track's)
  uint32_t Offset;       // position inside the measure's slot
  // values, as the kind has them
  int32_t Fret;       // note: fret; -1 otherwise
  uint8_t Duration;   // note, rest: duration code
  uint8_t Dynamic;    // note: bits 5-7 of the second byte
  uint8_t Effect;     // note: effect code
  bool HasMarks;      // note: the extra byte holds marks
  uint8_t Marks;      // note with marks: the extra byte
  int32_t GraceFret;  // note with a grace note: its fret; -1 otherwise
  uint8_t GraceTransition;
  uint32_t Value;    // text index, MIDI program, tempo, drum note; measure: denominator
  uint8_t Velocity;  // drum: velocity code; measure: 1/64 notes short of the longest
  bool StandsIn;     // a record on 0xFFFC that also opens the next page
};

struct SvfWalk {
  uint32_t Next;  // record index
  uint32_t Page;
};

// Decodes the document and checks it whole. Returns 0, or 1 with the first fault
// described in `message` (kInspectMessageSize bytes).
[[nodiscard]] uint16_t InspectDocument(const uint8_t* bytes, uint32_t size, SvfDocument* doc,
                                       char* message);

// The next record from `walk` (zeroed to start); false after the last. The document
// must have passed InspectDocument.
bool NextRecord(const SvfDocument& doc, SvfWalk* walk, SvfRecord* rec);

// Pair i of the playing order, measures counted from 1.
void PlayPairAt(const SvfDocument& doc, uint32_t i, uint32_t* first, uint32_t* last);

}  // namespace lorvane

// Sections of version 1 and 2 Guitar Pro files composed with the byte builder, in
// file order, for fixtures and the bundled examples. Which fields are present depends
// on the version, taken from the identification string as the reader takes it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "byte_builder.h"

namespace lorvane::test {

// The version numbers that decide the layout: VerMaj * 100 + VerMin, and VerMaj.
struct V1Layout {
  uint16_t Version = 221;
  uint8_t VerMaj = 2;
};

// The version of an identification string of either form ("FICHIER GUITARE PRO v1.03",
// "FICHIER GUITAR PRO v2.21"; a lone digit counts as .00).
V1Layout LayoutOf(std::string_view ident);

struct V1TrackSpec {
  // string definition
  int32_t Strings = 6;
  std::array<uint32_t, 6> Tuning = {64, 59, 55, 50, 45, 40};  // string 1 first
  // track details
  int32_t Instrument = 25;  // -1 none
  uint32_t Frets = 24;      // above 1.02; four other bytes when the instrument is -1
  uint8_t NameSize = 41;    // above 1.02, from here on
  std::string Name;
  uint8_t Flags = 0;  // 0x08 twelve-string
  uint32_t Volume = 127;
  uint32_t Pan = 64;
  uint32_t Chorus = 0;
  uint32_t Reverb = 0;
  uint32_t Capo = 0;
};

struct V1MeasureSpec {
  uint8_t Num = 4;
  uint8_t Den = 4;
  uint8_t Flags = 0;     // 0x01 repeat start, 0x02 repeat end, 0x04 alternate ending
  uint8_t RepCount = 2;  // with 0x02
  uint8_t Ending = 1;    // with 0x04
};

struct V1GraceSpec {
  uint8_t Fret = 0;  // 100 dead
  uint8_t Dynamic = 6;
  uint8_t Duration = 1;
};

struct V1NoteSpec {
  int String = 1;       // 1 = highest
  uint8_t Fret = 0;     // 100 dead
  uint8_t Dynamic = 6;  // major version 2 and later
  uint8_t Effect = 0;   // note effect code 1..7, 0 = none; 5 and 6 carry the bend bytes
  std::optional<V1GraceSpec> Grace;  // major version 2 and later
};

struct V1MixSpec {
  uint8_t Flags =
      0;  // 0x01 instrument, 0x02 volume, 0x04 pan, 0x08 chorus, 0x10 reverb, 0x20 tempo
  uint32_t Tempo = 120;    // with 0x20
  uint8_t Instrument = 0;  // with 0x01
};

struct V1ChordSpec {
  std::string Name = "Am";
  // Up to 1.03: the field size byte (default: the name's length byte, the name and the
  // padding), and the padding bytes written after the name.
  std::optional<uint8_t> FieldSize;
  uint8_t Padding = 0;
  // Above 1.03: 12, or 256 and more without the top bit, means no fret values follow;
  // a barre count other than 0 brings six more values.
  uint32_t Frets = 0;
  uint32_t Barres = 0;
};

struct V1BeatSpec {
  std::optional<uint32_t>
      Length;              // in the file's unit; default: the written value, dotted or triplet
  int8_t Duration = 0;     // -2 whole .. 4 sixty-fourth
  uint8_t Flags = 0;       // 0x01 text, 0x02 chord, 0x04 effect, 0x08 rest, 0x10 dotted,
                           // 0x20 tuplet, 0x40 tied to the previous beat
  uint8_t Flags2 = 0;      // major version 2 and later: 0x01 stroke, 0x02 mix change
  V1MixSpec Mix;           // with flags 2 0x02
  uint8_t Stroke = 1;      // with flags 2 0x01: 1 down, 2 up
  uint8_t TupletKind = 1;  // with 0x20
  uint8_t Effect = 1;      // with 0x04: beat effect code
  V1ChordSpec Chord;       // with 0x02
  std::string Text;        // with 0x01
  std::optional<uint8_t> TextInnerLength;  // below 1.04: default the text's length
  std::vector<V1NoteSpec> Notes;           // the bitmaps are made from them
  std::vector<int> GraceOnly;         // strings with a grace note but no note (major version 2)
  std::optional<uint8_t> NoteBitmap;  // replaces the note bitmap made from Notes
};

struct V1SongSpec {
  std::string Ident = "FICHIER GUITAR PRO v2.21";
  std::string Title;
  std::string Author;
  std::string Instructions;
  uint32_t Tempo = 120;
  uint32_t TripletFeel = 0;         // above 1.00
  int32_t Key = 0;                  // above 1.02
  std::vector<V1TrackSpec> Tracks;  // one up to 1.02, eight above
  std::vector<V1MeasureSpec> Measures;
  std::vector<std::vector<std::vector<V1BeatSpec>>> Beats;  // [measure][track] -> beats
};

// Length of a beat in the file's unit when the fixture gives none.
uint32_t DefaultLengthV1(const V1BeatSpec& beat, const V1Layout& layout);

size_t PutSongTextsV1(ByteBuilder& b, const V1SongSpec& song);
size_t PutSongSettingsV1(ByteBuilder& b, const V1SongSpec& song, const V1Layout& layout);
size_t PutStringDefinitionV1(ByteBuilder& b, const V1TrackSpec& track);
size_t PutTrackDetailsV1(ByteBuilder& b, const V1TrackSpec& track, const V1Layout& layout);
// The header of a measure with the beat count of each track.
size_t PutMeasureHeaderV1(ByteBuilder& b, const V1MeasureSpec& m,
                          const std::vector<uint32_t>& beatCounts);
size_t PutMixV1(ByteBuilder& b, const V1MixSpec& mix);
size_t PutChordV1(ByteBuilder& b, const V1ChordSpec& chord, const V1Layout& layout);
size_t PutTextV1(ByteBuilder& b, const V1BeatSpec& beat, const V1Layout& layout);
// One beat of a track of `strings` strings.
size_t PutBeatV1(ByteBuilder& b, const V1BeatSpec& beat, const V1Layout& layout, int strings);

// Where the sections of a song start, for tests that break a field or compute the
// offset a failure report names.
struct V1SongOffsets {
  size_t Texts = 0;
  size_t Settings = 0;
  std::vector<size_t> StringDefinitions;  // [track]
  size_t MeasureCount = 0;
  std::vector<size_t> TrackDetails;                     // [track]
  size_t Closing = 0;                                   // the 10 closing bytes, above 1.02
  std::vector<size_t> Measures;                         // [measure]: its header
  std::vector<std::vector<std::vector<size_t>>> Beats;  // [measure][track][beat]
  size_t End = 0;
};

// The whole file, from the identification block to the last beat.
void PutSongV1(ByteBuilder& b, const V1SongSpec& song, V1SongOffsets* offsets = nullptr);
std::vector<uint8_t> BuildSongV1(const V1SongSpec& song, V1SongOffsets* offsets = nullptr);

// The tracks a version holds: one six-string guitar up to 1.02; above, eight, the
// last of them the drum track.
std::vector<V1TrackSpec> DefaultTracksV1(const V1Layout& layout);

// One 4/4 measure of four quarter notes on string 1 of the first track, for tests that
// need any valid file.
V1SongSpec SimpleSongV1(std::string ident = "FICHIER GUITAR PRO v2.21");

}  // namespace lorvane::test

// Guitar Pro sections composed with the byte builder, in file order, for fixtures and
// the bundled examples. Each Put writes one section as the reader consumes it and
// returns the offset at which it starts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "byte_builder.h"

namespace lorvane::test {

// The identification block: a length byte, 25 bytes of text, then the bytes the
// reader skips (5 for 3.00 and above, 6 below).
size_t PutIdentBlock(ByteBuilder& b, std::string_view ident, int skipped);

// ---- version 3, 4 and 5 files
//
// One SongSpec is written in the layout of the version its identification names, so
// that the same song can be written both as a version 4 and as a version 5 file: a
// version 5 file gets the same content in its own encoding (the repeat count as the
// number of plays, the ending as a bit mask, the song's triplet feel on every measure)
// and the version 5 sections that have no version 4 counterpart in plain values.

// The version number of an identification string, as the reader derives it.
uint16_t VersionOf(std::string_view ident);

inline constexpr uint16_t kLayout4 = 406;  // the layout the section Puts write unless told

struct ChannelSpec {
  int32_t Program = 25;
  uint8_t Volume = 13;
  uint8_t Pan = 8;
  uint8_t Chorus = 0;
  uint8_t Reverb = 0;
  uint8_t Phaser = 0;
  uint8_t Tremolo = 0;
};

struct MeasureSpec {
  uint8_t Flags = 0;  // 0x01 numerator, 0x02 denominator, 0x04 repeat start, 0x08 repeat end,
                      // 0x10 ending, 0x20 marker, 0x40 key, 0x80 double bar
  uint8_t Num = 4;
  uint8_t Den = 4;
  uint8_t RepCount = 0;
  uint8_t Ending = 0;
  std::string Marker;
  int8_t Key = 0;
  uint8_t Minor = 0;
  // version 5
  std::array<uint8_t, 4> Beams = {2, 2, 2, 2};  // with 0x01 or 0x02
  std::optional<uint8_t> EndingMask;            // with 0x10; default: the bit of Ending
  std::optional<uint8_t> TripletFeel;           // default: the song's
};

struct TrackSpec {
  uint8_t Flags = 0;  // 0x01 drums, 0x02 twelve-string
  std::string Name = "Track 1";
  int32_t Strings = 6;
  std::array<uint32_t, 7> Tuning = {64, 59, 55, 50, 45, 40, 0};
  uint32_t Port = 1;
  uint32_t Channel = 1;
  uint32_t EffectChannel = 2;
  uint32_t Frets = 24;
  uint32_t Capo = 0;
  uint32_t Colour = 0xFF;
};

struct NoteSpec {
  int String = 1;                // 1 = highest
  uint8_t Flags = 0x20;          // 0x01 own duration (version 5: duration percent), 0x02 dotted
                                 // (version 5: heavy accent), 0x04 ghost, 0x08 effects,
                                 // 0x10 dynamic, 0x20 type and fret, 0x80 fingering
  uint8_t Type = 1;              // 1 normal, 2 tie, 3 dead
  int8_t Duration = 0;           // with 0x01
  int8_t Tuplet = 1;             // with 0x01
  uint8_t Dynamic = 6;           // with 0x10
  uint8_t Fret = 0;              // with 0x20
  std::vector<uint8_t> Effects;  // with 0x08: the raw note effect bytes
  // version 5
  double Percent = 0.75;  // with 0x01
  uint8_t Flags2 = 0;
};

struct BeatSpec {
  uint8_t Flags = 0;             // 0x01 dotted, 0x02 chord, 0x04 text, 0x08 effects, 0x10 mix,
                                 // 0x20 tuplet, 0x40 status
  uint8_t Status = 2;            // with 0x40
  int8_t Duration = 0;           // -2 whole .. 4 sixty-fourth
  uint32_t Tuplet = 3;           // with 0x20
  std::vector<uint8_t> Chord;    // with 0x02: raw bytes
  std::string Text;              // with 0x04
  std::vector<uint8_t> Effects;  // with 0x08: raw bytes
  std::vector<uint8_t> Mix;      // with 0x10: raw bytes
  std::vector<NoteSpec> Notes;   // the bitmap is made from their strings; written in this order
  // version 5
  uint16_t Display = 0;  // display flags; 0x0800: one more byte follows
};

struct SongSpec {
  std::string Ident = "FICHIER GUITAR PRO v3.00";
  std::array<std::string, 8>
      Info;  // title, subtitle, artist, album, author, copyright, tab, instructions
  std::vector<std::string> Notice;
  uint8_t TripletFeel = 0;
  uint32_t Tempo = 120;
  int32_t Key = 0;
  uint8_t Minor = 0;                  // version 4
  std::array<std::string, 5> Lyrics;  // version 4
  std::array<ChannelSpec, 64> Channels{};
  std::vector<MeasureSpec> Measures;
  std::vector<TrackSpec> Tracks;
  std::vector<std::vector<std::vector<BeatSpec>>> Beats;  // [measure][track] -> beats
  std::optional<uint32_t> Trailer = 0u;                   // none: the file ends after the beats
  // version 5
  std::string Music;                                       // after the words (Info's author)
  std::array<int16_t, 19> Directions = NoDirections();     // measure of each sign, -1 none
  std::vector<std::vector<std::vector<BeatSpec>>> Voice2;  // [measure][track]; none: one empty beat
  std::optional<uint8_t> EndByte;                          // a byte after the last measure

  static constexpr std::array<int16_t, 19> NoDirections() {
    std::array<int16_t, 19> none{};
    none.fill(-1);
    return none;
  }
};

size_t PutSongInfo(ByteBuilder& b, const SongSpec& song);
size_t PutSongSettings(ByteBuilder& b, const SongSpec& song);
size_t PutMidiTable(ByteBuilder& b, const SongSpec& song);
// A version 5 measure header takes the song's triplet feel where the measure gives none.
size_t PutMeasureHeader(ByteBuilder& b, const MeasureSpec& m, uint16_t version = kLayout4,
                        uint8_t songTripletFeel = 0);
size_t PutTrackHeader(ByteBuilder& b, const TrackSpec& t, uint16_t version = kLayout4);
size_t PutBeat(ByteBuilder& b, const BeatSpec& beat, uint16_t version = kLayout4);
size_t PutNote(ByteBuilder& b, const NoteSpec& note, uint16_t version = kLayout4);

// ---- version 5 sections without a version 4 counterpart, in plain values

// 5.10: master volume, an unknown value, the ten-band equalizer and its gain (19 bytes).
size_t PutMasterEffect(ByteBuilder& b);
// Page size, margins, score size, header and footer bits and the ten templates.
size_t PutPageSetup(ByteBuilder& b);
// Display flags, RSE settings and, for 5.10, the equalizer and the effect texts.
size_t PutTrackTail(ByteBuilder& b, uint16_t version);

// ---- beat and note items in the layout of a version, for songs written both ways

struct GraceSpec {
  int8_t Fret = 0;
  uint8_t Dynamic = 6;
  uint8_t Transition = 0;  // 0 none, 1 slide, 2 bend, 3 hammer
  uint8_t Duration = 1;    // 1..3
  bool Dead = false;       // version 4: fret -1; version 5: its flag
  bool OnBeat = false;     // version 5 only
};

struct NoteEffectsSpec {
  bool Bend = false;  // two points
  bool Hammer = false;
  bool LetRing = false;
  std::optional<GraceSpec> Grace;
  bool Staccato = false;
  bool PalmMute = false;
  uint8_t TremoloPicking = 0;  // speed 1..3; 0 none
  uint8_t Slide = 0;           // as version 4 gives it: 1..4, 254, 255; 0 none
  uint8_t Harmonic = 0;        // as version 4 gives it: 1, 3, 4, 5, 15, 17, 22; 0 none
  std::optional<int8_t> TrillFret;
  bool Vibrato = false;
};
std::vector<uint8_t> NoteEffects(const NoteEffectsSpec& fx, uint16_t version);

struct BeatEffectsSpec {
  bool WideVibrato = false;
  bool FadeIn = false;
  std::optional<uint8_t> TapSlapPop;  // 0 tremolo bar, 1 tap, 2 slap, 3 pop
  bool TremoloBar = false;            // three points
  uint8_t StrokeDown = 0;             // speed 1..6; at most one of the two strokes
  uint8_t StrokeUp = 0;
  uint8_t PickStroke = 0;  // 1 up, 2 down; 0 none
};
std::vector<uint8_t> BeatEffects(const BeatEffectsSpec& fx, uint16_t version);

struct MixSpec {
  int8_t Instrument = -1;
  // Volume, pan, chorus, reverb, phaser, tremolo.
  std::array<int8_t, 6> Values = {-1, -1, -1, -1, -1, -1};
  int32_t Tempo = -1;
  uint8_t AllTracks = 0;  // the bits that apply a value to every track
};
std::vector<uint8_t> MixTableChange(const MixSpec& mix, uint16_t version);

// What follows the song information: song settings, MIDI channel table, measure and
// track counts, measure headers and track headers. The first measure gets flags 0x03
// unless its flags say otherwise.
size_t PutSongStructure(ByteBuilder& b, const SongSpec& song);
// The body: per measure and track a beat count and the beats (version 5: both voices and
// the line-break bytes), then the trailer (version 5: the end byte, if any).
size_t PutBody(ByteBuilder& b, const SongSpec& song);

// The whole file.
std::vector<uint8_t> BuildSong(const SongSpec& song);
void PutSong(ByteBuilder& b, const SongSpec& song);

// The bytes that `put` writes, for the raw sections of a beat or note fixture, so that
// they too are written field by field.
template <typename Put>
std::vector<uint8_t> Section(Put put) {
  ByteBuilder b;
  put(b);
  return b.Bytes();
}

// A one-track, one-measure 4/4 song with four quarter notes on string 1, for tests
// that need any valid file.
SongSpec SimpleSong(std::string ident = "FICHIER GUITAR PRO v3.00");

}  // namespace lorvane::test

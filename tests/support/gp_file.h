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

// ---- version 3 and 4 files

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
  uint8_t Flags = 0;      // 0x01 numerator, 0x02 denominator, 0x04 repeat start, 0x08 repeat end,
                          // 0x10 ending, 0x20 marker, 0x40 key, 0x80 double bar
  uint8_t Num = 4;
  uint8_t Den = 4;
  uint8_t RepCount = 0;
  uint8_t Ending = 0;
  std::string Marker;
  int8_t Key = 0;
  uint8_t Minor = 0;
};

struct TrackSpec {
  uint8_t Flags = 0;      // 0x01 drums, 0x02 twelve-string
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
  int String = 1;               // 1 = highest
  uint8_t Flags = 0x20;         // 0x01 own duration, 0x02 dotted, 0x04 ghost, 0x08 effects,
                                // 0x10 dynamic, 0x20 type and fret, 0x80 fingering
  uint8_t Type = 1;             // 1 normal, 2 tie, 3 dead
  int8_t Duration = 0;          // with 0x01
  int8_t Tuplet = 1;            // with 0x01
  uint8_t Dynamic = 6;          // with 0x10
  uint8_t Fret = 0;             // with 0x20
  std::vector<uint8_t> Effects; // with 0x08: the raw note effect bytes
};

struct BeatSpec {
  uint8_t Flags = 0;            // 0x01 dotted, 0x02 chord, 0x04 text, 0x08 effects, 0x10 mix,
                                // 0x20 tuplet, 0x40 status
  uint8_t Status = 2;           // with 0x40
  int8_t Duration = 0;          // -2 whole .. 4 sixty-fourth
  uint32_t Tuplet = 3;          // with 0x20
  std::vector<uint8_t> Chord;   // with 0x02: raw bytes
  std::string Text;             // with 0x04
  std::vector<uint8_t> Effects; // with 0x08: raw bytes
  std::vector<uint8_t> Mix;     // with 0x10: raw bytes
  std::vector<NoteSpec> Notes;  // the bitmap is made from their strings; written in this order
};

struct SongSpec {
  std::string Ident = "FICHIER GUITAR PRO v3.00";
  std::array<std::string, 8> Info;  // title, subtitle, artist, album, author, copyright, tab, instructions
  std::vector<std::string> Notice;
  uint8_t TripletFeel = 0;
  uint32_t Tempo = 120;
  int32_t Key = 0;
  uint8_t Minor = 0;                // version 4
  std::array<std::string, 5> Lyrics;  // version 4
  std::array<ChannelSpec, 64> Channels{};
  std::vector<MeasureSpec> Measures;
  std::vector<TrackSpec> Tracks;
  std::vector<std::vector<std::vector<BeatSpec>>> Beats;  // [measure][track] -> beats
  std::optional<uint32_t> Trailer = 0u;                   // none: the file ends after the beats
};

bool IsVersion4(const SongSpec& song);

size_t PutSongInfo(ByteBuilder& b, const SongSpec& song);
size_t PutSongSettings(ByteBuilder& b, const SongSpec& song);
size_t PutMidiTable(ByteBuilder& b, const SongSpec& song);
size_t PutMeasureHeader(ByteBuilder& b, const MeasureSpec& m);
size_t PutTrackHeader(ByteBuilder& b, const TrackSpec& t);
size_t PutBeat(ByteBuilder& b, const BeatSpec& beat);
size_t PutNote(ByteBuilder& b, const NoteSpec& note);

// What follows the song information: song settings, MIDI channel table, measure and
// track counts, measure headers and track headers. The first measure gets flags 0x03
// unless its flags say otherwise.
size_t PutSongStructure(ByteBuilder& b, const SongSpec& song);
// The body: per measure and track a beat count and the beats, then the trailer.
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

/*
 * Serializes a song description into the bytes of a Guitar Pro file, in the layout of the version
 * that its identification string names. PutSong writes the parts in file order: identification,
 * song information, structure and body. Each part derives the version from the string or is handed
 * it, and that number decides which fields exist, their order and their encoding. Effects and mix
 * changes are built separately as byte vectors, which the caller stores in a note or beat and
 * which PutNote and PutBeat copy when the matching flag is set.
 */
#include "gp_file.h"

#include <cassert>

#include "core/context.h"

namespace lorvane::test {

namespace {

constexpr uint16_t kV4 = 400;
constexpr uint16_t kV5 = 500;
constexpr uint16_t kV510 = 510;

// Version 4 slide values as the bits of version 5: shift, legato, out downwards, out
// upwards, in from below (254), in from above (255).
uint8_t SlideBits(uint8_t slide) {
  switch (slide) {
    case 254:
      return 0x10;
    case 255:
      return 0x20;
    default:
      // Slides 1 and up take one bit each, so 1 gives 0x01 and 4 gives 0x08. A value of 0 must not
      // get here, as the shift count would be negative; NoteEffects calls this only for a nonzero
      // slide.
      return static_cast<uint8_t>(1u << (slide - 1));
  }
}

// Version 4 harmonic values as the kinds of version 5: natural, tapped, pinch and semi
// keep their numbers, the artificial harmonics (15, 17, 22) become kind 2.
uint8_t HarmonicKind(uint8_t harmonic) {
  return harmonic <= 5 ? harmonic : 2;
}

}  // namespace

// Reads the digits at fixed positions: in "FICHIER GUITAR PRO v5.10" index 20 holds '5' and
// indexes 22 and 23 hold '1' and '0', giving 510. A string shorter than 24 characters gives 0,
// which the builders here treat like a version before 4.
uint16_t VersionOf(std::string_view ident) {
  if (ident.size() < 24) return 0;
  return static_cast<uint16_t>((ident[20] - '0') * 100 + (ident[22] - '0') * 10 +
                               (ident[23] - '0'));
}

size_t PutIdentBlock(ByteBuilder& b, std::string_view ident, int skipped) {
  size_t at = b.FixedStr(ident, 25);
  b.Zeros(static_cast<size_t>(skipped));
  return at;
}

size_t PutSongInfo(ByteBuilder& b, const SongSpec& song) {
  // Taken before anything is written, so the caller gets the offset where the section starts and
  // can locate its bytes afterwards.
  size_t at = b.Size();
  for (size_t i = 0; i < song.Info.size(); ++i) {
    b.SizedStr(song.Info[i]);
    // Version 5 has one more string directly after the author. It is tied to the index in the loop
    // because the other strings keep their order in all versions.
    if (i == IdentAuthor && VersionOf(song.Ident) >= kV5) b.SizedStr(song.Music);
  }
  b.I32(static_cast<int32_t>(song.Notice.size()));
  for (const std::string& line : song.Notice) b.SizedStr(line);
  return at;
}

size_t PutSongSettings(ByteBuilder& b, const SongSpec& song) {
  uint16_t version = VersionOf(song.Ident);
  size_t at = b.Size();
  if (version < kV5) b.U8(song.TripletFeel);  // version 5: on every measure instead
  // Lyrics come before the tempo, and each line carries its own starting measure ahead of its
  // text.
  if (version >= kV4) {
    b.I32(0);  // lyrics track
    for (const std::string& line : song.Lyrics) {
      b.I32(1);  // starting measure
      b.LongStr(line);
    }
  }
  if (version >= kV510) PutMasterEffect(b);
  if (version >= kV5) {
    PutPageSetup(b);
    b.SizedStr("Moderate");  // tempo name
  }
  b.U32(song.Tempo);
  if (version >= kV510) b.U8(0);  // hide tempo
  b.I32(song.Key);
  if (version >= kV4) b.U8(song.Minor);
  return at;
}

size_t PutMasterEffect(ByteBuilder& b) {
  size_t at = b.I32(100);                // master volume
  b.I32(0);                              // unknown
  for (int i = 0; i < 10; ++i) b.I8(0);  // equalizer bands
  b.I8(0);                               // equalizer gain
  return at;
}

size_t PutPageSetup(ByteBuilder& b) {
  size_t at = b.I32(210);  // page width
  b.I32(297);              // page height
  for (int32_t margin : {10, 10, 15, 10}) b.I32(margin);
  b.I32(100);     // score size
  b.U16(0x01FF);  // header and footer bits
  for (const char* text :
       {"%TITLE%", "%SUBTITLE%", "%ARTIST%", "%ALBUM%", "Words by %WORDS%", "Music by %MUSIC%",
        "Words & Music by %WORDSMUSIC%", "Copyright %COPYRIGHT%",
        "All Rights Reserved - International Copyright Secured", "Page %N%/%P%"}) {
    b.SizedStr(text);
  }
  return at;
}

// An entry takes 12 bytes per channel: a four-byte program, six settings and two zero bytes.
// Channels are written in list order, so the position in the list is what ties a program to its
// channel.
size_t PutMidiTable(ByteBuilder& b, const SongSpec& song) {
  size_t at = b.Size();
  for (const ChannelSpec& c : song.Channels) {
    b.I32(c.Program);
    b.Raw({c.Volume, c.Pan, c.Chorus, c.Reverb, c.Phaser, c.Tremolo, 0, 0});
  }
  return at;
}

size_t PutMeasureHeader(ByteBuilder& b, const MeasureSpec& m, uint16_t version,
                        uint8_t songTripletFeel) {
  bool v5 = version >= kV5;
  size_t at = b.U8(m.Flags);
  if (m.Flags & 0x01) b.U8(m.Num);
  if (m.Flags & 0x02) b.U8(m.Den);
  // Version 5 stores the count one higher, so a RepCount of 1 is written as 2 there and as 1 in
  // the older versions.
  if (m.Flags & 0x08) b.U8(v5 ? static_cast<uint8_t>(m.RepCount + 1) : m.RepCount);
  // The older versions store the ending as a number at this point; version 5 stores it as a bit
  // mask further down, after the key and the beams.
  if ((m.Flags & 0x10) && !v5) b.U8(m.Ending);
  if (m.Flags & 0x20) {
    b.SizedStr(m.Marker);
    b.U32(0);  // colour
  }
  if (m.Flags & 0x40) {
    b.I8(m.Key);
    b.U8(m.Minor);
  }
  if (!v5) return at;
  // The beam bytes follow a change of either half of the time signature, not only a change of
  // both.
  if (m.Flags & 0x03) b.Raw(m.Beams.data(), m.Beams.size());
  if (m.Flags & 0x10) {
    // An explicit EndingMask wins. Otherwise the ending number becomes one bit: 1 gives 0x01, 2
    // gives 0x02, and 0 gives an empty mask.
    b.U8(m.EndingMask.value_or(m.Ending ? static_cast<uint8_t>(1u << (m.Ending - 1)) : 0));
  } else {
    b.U8(0);  // blank
  }
  // A measure without its own value repeats the song's triplet feel, which version 5 has no
  // song-wide byte for.
  b.U8(m.TripletFeel.value_or(songTripletFeel));
  return at;
}

size_t PutTrackTail(ByteBuilder& b, uint16_t version) {
  size_t at = b.U16(0x0003);  // display flags: tablature and standard notation
  b.U8(0);                    // auto accentuation
  b.U8(0);                    // MIDI bank
  b.U8(0);                    // humanize
  b.I32(0);                   // unknown
  b.I32(0);
  b.I32(100);
  for (uint8_t i = 1; i <= 10; ++i) b.U8(i);  // unknown
  b.U8(255);
  b.U8(3);
  for (int i = 0; i < 4; ++i) b.I32(-1);  // RSE instrument, variation, sound bank, effect
  if (version >= kV510) {
    for (int i = 0; i < 4; ++i) b.I8(0);  // equalizer low, mid, high, gain
    b.SizedStr("");                       // effect name
    b.SizedStr("");                       // effect category
  }
  return at;
}

size_t PutTrackHeader(ByteBuilder& b, const TrackSpec& t, uint16_t version) {
  size_t at = b.U8(t.Flags);
  b.FixedStr(t.Name, 40);
  b.I32(t.Strings);
  // The whole Tuning array is written whatever Strings says; a four-string bass fills the rest
  // with zeros, which keeps the following fields at the same distance.
  for (uint32_t tune : t.Tuning) b.U32(tune);
  b.U32(t.Port);
  b.U32(t.Channel);
  b.U32(t.EffectChannel);
  b.U32(t.Frets);
  b.U32(t.Capo);
  b.U32(t.Colour);
  if (version >= kV5) PutTrackTail(b, version);
  return at;
}

size_t PutNote(ByteBuilder& b, const NoteSpec& note, uint16_t version) {
  // Version 5 orders a note differently: there is no duration and tuplet pair, flag 0x01 announces
  // a floating-point percentage after the fret instead, and a second flags byte is written for
  // every note.
  if (version >= kV5) {
    size_t at = b.U8(note.Flags);
    if (note.Flags & 0x20) b.U8(note.Type);
    if (note.Flags & 0x10) b.U8(note.Dynamic);
    if (note.Flags & 0x20) b.U8(note.Fret);
    if (note.Flags & 0x80) b.Raw({0, 0});
    if (note.Flags & 0x01) b.F64(note.Percent);
    b.U8(note.Flags2);
    if (note.Flags & 0x08) b.Raw(note.Effects.data(), note.Effects.size());
    return at;
  }
  size_t at = b.U8(note.Flags);
  if (note.Flags & 0x20) b.U8(note.Type);
  if (note.Flags & 0x01) {
    b.I8(note.Duration);
    b.I8(note.Tuplet);
  }
  if (note.Flags & 0x10) b.U8(note.Dynamic);
  if (note.Flags & 0x20) b.U8(note.Fret);
  if (note.Flags & 0x80) b.Raw({0, 0});
  // The effects are copied as they are, so they must have been built with NoteEffects for this
  // same version. Without flag 0x08 they are left out even when the vector is filled.
  if (note.Flags & 0x08) b.Raw(note.Effects.data(), note.Effects.size());
  return at;
}

size_t PutBeat(ByteBuilder& b, const BeatSpec& beat, uint16_t version) {
  size_t at = b.U8(beat.Flags);
  if (beat.Flags & 0x40) b.U8(beat.Status);
  b.I8(beat.Duration);
  if (beat.Flags & 0x20) b.U32(beat.Tuplet);
  if (beat.Flags & 0x02) b.Raw(beat.Chord.data(), beat.Chord.size());
  if (beat.Flags & 0x04) {
    // The outer length also counts the text's own length byte: "Intro" has 5 characters and is
    // announced as 6.
    b.U32(static_cast<uint32_t>(beat.Text.size() + 1));
    b.ByteStr(beat.Text);
  }
  if (beat.Flags & 0x08) b.Raw(beat.Effects.data(), beat.Effects.size());
  if (beat.Flags & 0x10) b.Raw(beat.Mix.data(), beat.Mix.size());
  uint8_t bitmap = 0;
  for (const NoteSpec& n : beat.Notes) {
    assert(n.String >= 1 && n.String <= 7);
    // String 1 is bit 0x40 and string 7 is bit 0x01; notes on strings 2 and 3 give 0x30. The map
    // says only which strings sound, while the notes follow in list order, so two notes on one
    // string would set a single bit but still write two notes.
    bitmap |= static_cast<uint8_t>(1u << (7 - n.String));
  }
  b.U8(bitmap);
  for (const NoteSpec& n : beat.Notes) PutNote(b, n, version);
  // The display word closes every version 5 beat, even an empty one, and its bit 0x0800 announces
  // one extra byte.
  if (version >= kV5) {
    b.U16(beat.Display);
    if (beat.Display & 0x0800) b.U8(1);  // secondary beam breaks
  }
  return at;
}

// Writes two bytes of flags and then the data of each effect that is set. The data must follow in
// the fixed order used here, since nothing but the flags tells a reader which effect comes next.
std::vector<uint8_t> NoteEffects(const NoteEffectsSpec& fx, uint16_t version) {
  bool v5 = version >= kV5;
  return Section([&](ByteBuilder& b) {
    b.U8(static_cast<uint8_t>((fx.Bend ? 0x01 : 0) | (fx.Hammer ? 0x02 : 0) |
                              (fx.LetRing ? 0x08 : 0) | (fx.Grace ? 0x10 : 0)));
    b.U8(static_cast<uint8_t>((fx.Staccato ? 0x01 : 0) | (fx.PalmMute ? 0x02 : 0) |
                              (fx.TremoloPicking ? 0x04 : 0) | (fx.Slide ? 0x08 : 0) |
                              (fx.Harmonic ? 0x10 : 0) | (fx.TrillFret ? 0x20 : 0) |
                              (fx.Vibrato ? 0x40 : 0)));
    // The point count has to match the entries after it: two points, from value 0 at position 0 to
    // value 100 at position 60.
    if (fx.Bend) {
      b.U8(1);     // type: bend
      b.I32(100);  // value
      b.I32(2);    // points
      b.I32(0);    // position
      b.I32(0);    // value
      b.U8(0);     // vibrato
      b.I32(60);
      b.I32(100);
      b.U8(0);
    }
    if (fx.Grace) {
      // Before version 5 a dead grace note is written as fret -1, so its real fret is lost.
      // Version 5 keeps the fret and uses bit 0x01 of an extra flags byte; OnBeat is written only
      // there.
      b.I8(fx.Grace->Dead && !v5 ? -1 : fx.Grace->Fret);
      b.U8(fx.Grace->Dynamic);
      b.U8(fx.Grace->Transition);
      b.U8(fx.Grace->Duration);
      uint8_t flags = (fx.Grace->Dead ? 0x01 : 0) | (fx.Grace->OnBeat ? 0x02 : 0);
      if (v5) b.U8(flags);
    }
    if (fx.TremoloPicking) b.U8(fx.TremoloPicking);
    if (fx.Slide) b.U8(v5 ? SlideBits(fx.Slide) : fx.Slide);
    if (fx.Harmonic) {
      uint8_t kind = v5 ? HarmonicKind(fx.Harmonic) : fx.Harmonic;
      b.U8(kind);
      // In version 5 the size depends on the kind: an artificial harmonic has three more bytes, a
      // tapped one has one, and the others have none. A value of 15, for example, becomes kind 2
      // and takes four bytes in all.
      if (v5 && kind == 2) {
        b.U8(0);  // pitch: C
        b.I8(0);  // accidental
        b.U8(1);  // octave: 8va
      } else if (v5 && kind == 3) {
        b.U8(12);  // right-hand fret
      }
    }
    if (fx.TrillFret) {
      b.I8(*fx.TrillFret);
      b.U8(2);  // period
    }
  });
}

std::vector<uint8_t> BeatEffects(const BeatEffectsSpec& fx, uint16_t version) {
  return Section([&](ByteBuilder& b) {
    // A stroke in either direction writes both speed bytes, the unused one as zero.
    bool stroke = fx.StrokeDown || fx.StrokeUp;
    b.U8(static_cast<uint8_t>((fx.WideVibrato ? 0x02 : 0) | (fx.FadeIn ? 0x10 : 0) |
                              (fx.TapSlapPop ? 0x20 : 0) | (stroke ? 0x40 : 0)));
    b.U8(static_cast<uint8_t>((fx.PickStroke ? 0x02 : 0) | (fx.TremoloBar ? 0x04 : 0)));
    // Tested for presence rather than for its value, so a stored 0 still writes its byte.
    if (fx.TapSlapPop) b.U8(*fx.TapSlapPop);
    if (fx.TremoloBar) {
      b.U8(6);     // type: dip
      b.I32(-50);  // value
      b.I32(3);    // points
      for (int32_t value : {0, -50, 0}) {
        b.I32(value == 0 ? 0 : 30);  // position
        b.I32(value);
        b.U8(0);  // vibrato
      }
    }
    if (stroke) {
      // Version 5 gives the up-stroke first.
      b.U8(version >= kV5 ? fx.StrokeUp : fx.StrokeDown);
      b.U8(version >= kV5 ? fx.StrokeDown : fx.StrokeUp);
    }
    if (fx.PickStroke) b.U8(fx.PickStroke);
  });
}

std::vector<uint8_t> MixTableChange(const MixSpec& mix, uint16_t version) {
  bool v5 = version >= kV5;
  return Section([&](ByteBuilder& b) {
    b.I8(mix.Instrument);
    if (v5) {
      for (int i = 0; i < 4; ++i) b.I32(-1);  // RSE instrument, variation, sound bank, effect
    }
    for (int8_t v : mix.Values) b.I8(v);
    if (v5) b.SizedStr("");  // tempo name
    b.I32(mix.Tempo);
    // Transitions come after the tempo, in the order of the values, and only values of 0 or more
    // have one; a negative value means no change. Two changed values therefore give two bytes
    // here. The instrument has no transition byte.
    for (int8_t v : mix.Values) {
      if (v >= 0) b.U8(1);  // transition
    }
    if (mix.Tempo >= 0) {
      b.U8(0);                        // tempo transition
      if (version >= kV510) b.U8(0);  // hide the tempo
    }
    if (version >= kV4) b.U8(mix.AllTracks);
    if (v5) {
      b.I8(-1);  // wah-wah: none
      if (version >= kV510) {
        b.SizedStr("");  // RSE effect name
        b.SizedStr("");  // RSE effect category
      }
    }
  });
}

// Writes what lies between the song information and the beats. Both counts come before the measure
// headers and track headers, because a reader needs them to know how many of each follow.
size_t PutSongStructure(ByteBuilder& b, const SongSpec& song) {
  uint16_t version = VersionOf(song.Ident);
  bool v5 = version >= kV5;
  size_t at = PutSongSettings(b, song);
  PutMidiTable(b, song);
  if (v5) {
    for (int16_t measure : song.Directions) b.U16(static_cast<uint16_t>(measure));
    b.I32(-1);  // master reverb
  }
  b.U32(static_cast<uint32_t>(song.Measures.size()));
  b.I32(static_cast<int32_t>(song.Tracks.size()));
  for (size_t i = 0; i < song.Measures.size(); ++i) {
    MeasureSpec m = song.Measures[i];
    // A first measure without flags is given a numerator and a denominator, so the song starts
    // with a stated time signature. The change is made on a copy and the caller's song stays as it
    // was.
    if (i == 0 && m.Flags == 0) m.Flags = 0x03;
    if (v5 && i > 0) b.U8(0);  // before every header but the first
    PutMeasureHeader(b, m, version, song.TripletFeel);
  }
  if (v5) b.U8(0);  // before the first track
  for (const TrackSpec& t : song.Tracks) PutTrackHeader(b, t, version);
  if (v5) b.U8(0);  // after the last track
  return at;
}

namespace {

const std::vector<BeatSpec>& BeatsAt(const std::vector<std::vector<std::vector<BeatSpec>>>& beats,
                                     size_t m, size_t t, const std::vector<BeatSpec>& none) {
  // A song may list fewer measures or tracks of beats than it declares; the gaps give `none`. It
  // is returned by reference, so the caller must pass an object that outlives the call, as PutBody
  // does with its static vectors.
  return m < beats.size() && t < beats[m].size() ? beats[m][t] : none;
}

void PutVoice(ByteBuilder& b, const std::vector<BeatSpec>& beats, uint16_t version) {
  b.U32(static_cast<uint32_t>(beats.size()));
  for (const BeatSpec& beat : beats) PutBeat(b, beat, version);
}

}  // namespace

// Voices are stored measure by measure, with all tracks of a measure together. Version 5 writes
// two voices per track, and a second voice that the song does not give is filled with the unused
// one.
size_t PutBody(ByteBuilder& b, const SongSpec& song) {
  uint16_t version = VersionOf(song.Ident);
  bool v5 = version >= kV5;
  static const std::vector<BeatSpec> kNone;
  // As Guitar Pro writes a voice it leaves unused: one empty beat.
  static const std::vector<BeatSpec> kUnused = {BeatSpec{.Flags = 0x40, .Status = 0}};
  size_t at = b.Size();
  for (size_t m = 0; m < song.Measures.size(); ++m) {
    for (size_t t = 0; t < song.Tracks.size(); ++t) {
      PutVoice(b, BeatsAt(song.Beats, m, t, kNone), version);
      if (!v5) continue;
      PutVoice(b, BeatsAt(song.Voice2, m, t, kUnused), version);
      bool last = m + 1 == song.Measures.size() && t + 1 == song.Tracks.size();
      // The byte separates the measure and track pairs and is left out after the final pair: 2
      // measures of 2 tracks give 3 of them.
      if (!last) b.U8(0);  // line break
    }
  }
  // The closing value is optional, so a test can also build a file that ends right after the last
  // beat.
  if (v5) {
    if (song.EndByte) b.U8(*song.EndByte);
  } else if (song.Trailer) {
    b.U32(*song.Trailer);
  }
  return at;
}

void PutSong(ByteBuilder& b, const SongSpec& song) {
  PutIdentBlock(b, song.Ident, 5);
  PutSongInfo(b, song);
  PutSongStructure(b, song);
  PutBody(b, song);
}

std::vector<uint8_t> BuildSong(const SongSpec& song) {
  ByteBuilder b;
  PutSong(b, song);
  return b.Bytes();
}

// The smallest useful song: one 4/4 measure on one track, with frets 0 to 3 played in turn on
// string 1. Since the layout follows from `ident`, the same content can be built for different
// versions.
SongSpec SimpleSong(std::string ident) {
  SongSpec song;
  song.Ident = std::move(ident);
  song.Measures = {MeasureSpec{0x03, 4, 4}};
  song.Tracks = {TrackSpec{}};
  std::vector<BeatSpec> beats;
  for (uint8_t fret = 0; fret < 4; ++fret) {
    BeatSpec beat;
    beat.Notes = {NoteSpec{.String = 1, .Fret = fret}};
    beats.push_back(beat);
  }
  song.Beats = {{beats}};
  return song;
}

}  // namespace lorvane::test

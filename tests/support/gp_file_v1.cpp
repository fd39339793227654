/*
 * Writes whole version 1 and 2 Guitar Pro files into a ByteBuilder, section after section, from a
 * V1SongSpec. LayoutOf turns the identification string into a V1Layout, which the writers of
 * version-dependent sections consult to decide which fields exist. PutSongV1 fixes the section
 * order and notes where sections start; BuildSongV1 runs it on a fresh builder. The writers keep
 * no state of their own: each appends at the builder's current end, so the order of calls is the
 * file layout. FieldSize, TextInnerLength and NoteBitmap stand in for computed bytes without
 * changing the data written after them.
 */
#include "gp_file_v1.h"

#include <algorithm>
#include <cassert>

#include "gp_file.h"

namespace lorvane::test {

namespace {

constexpr std::string_view kIdentNew = "FICHIER GUITAR PRO v";
constexpr std::string_view kIdentOld = "FICHIER GUITARE PRO v";

// The bounds of these version tests are strict: version 1.02 fails Above102, 1.03 passes it.
bool Above100(const V1Layout& l) {
  return l.Version > 100;
}
bool Above102(const V1Layout& l) {
  return l.Version > 102;
}
bool Above103(const V1Layout& l) {
  return l.Version > 103;
}
bool Below104(const V1Layout& l) {
  return l.Version < 104;
}
bool Major2(const V1Layout& l) {
  return l.VerMaj >= 2;
}

// Strings are numbered from the highest, the bits from the lowest: of 6 strings, string 1 gives
// 0x20 and string 6 gives 0x01. The last string sits on bit 0 whatever the count, so the track's
// real string count must be passed.
uint8_t StringBit(int string, int strings) {
  assert(string >= 1 && string <= strings);
  return static_cast<uint8_t>(1u << (strings - string));
}

}  // namespace

V1Layout LayoutOf(std::string_view ident) {
  std::string text(ident);
  // rfind with position 0 is a prefix test. Text without the new prefix is measured by the old
  // one, which is one character longer.
  size_t d = text.rfind(kIdentNew, 0) == 0 ? kIdentNew.size() : kIdentOld.size();
  // A lone major digit is padded, v2 to v2.00, so that the digit reads below stay inside the
  // string.
  if (text.size() == d + 1) text += ".00";
  assert(text.size() >= d + 4);
  V1Layout l;
  l.VerMaj = static_cast<uint8_t>(text[d] - '0');
  // The character at d + 1 is passed over as the separator. For 2.21 the sum is 2 * 100 + 2 * 10 +
  // 1 = 221.
  l.Version =
      static_cast<uint16_t>(l.VerMaj * 100 + (text[d + 2] - '0') * 10 + (text[d + 3] - '0'));
  return l;
}

uint32_t DefaultLengthV1(const V1BeatSpec& beat, const V1Layout& layout) {
  uint32_t whole = layout.Version < 102 ? 384 : 1920;
  // Duration -2 shifts by 0 and each step up halves the length: a quarter note (0) is 1920 >> 2 =
  // 480, or 96 before 1.02. Duration must be at least -2, or the shift count turns negative.
  uint32_t length = whole >> (beat.Duration + 2);
  // The tuplet bit is tested first and wins over the dot: 480 becomes 320 with it, 720 with the
  // dot alone.
  if (beat.Flags & 0x20) return length * 2 / 3;
  if (beat.Flags & 0x10) return length * 3 / 2;
  return length;
}

size_t PutSongTextsV1(ByteBuilder& b, const V1SongSpec& song) {
  size_t at = b.FixedStr(song.Title, 100);
  b.U8(0);  // skipped
  b.FixedStr(song.Author, 50);
  b.U8(0);  // skipped
  b.FixedStr(song.Instructions, 100);
  return at;
}

size_t PutSongSettingsV1(ByteBuilder& b, const V1SongSpec& song, const V1Layout& layout) {
  size_t at = b.U32(song.Tempo);
  if (Above100(layout)) b.U32(song.TripletFeel);
  if (Above102(layout)) b.I32(song.Key);
  return at;
}

size_t PutStringDefinitionV1(ByteBuilder& b, const V1TrackSpec& track) {
  size_t at = b.I32(track.Strings);
  // Strings past the end of the tuning array get 0, so that the number of values matches the count
  // just written.
  for (int32_t i = 0; i < track.Strings; ++i) {
    b.U32(static_cast<size_t>(i) < track.Tuning.size() ? track.Tuning[static_cast<size_t>(i)] : 0);
  }
  return at;
}

size_t PutTrackDetailsV1(ByteBuilder& b, const V1TrackSpec& track, const V1Layout& layout) {
  size_t at = b.I32(track.Instrument);
  // Up to 1.02 the instrument is all that is written here.
  if (!Above102(layout)) return at;
  if (track.Instrument == -1) {
    b.U32(0);  // four bytes in place of the fret count
  } else {
    b.U32(track.Frets);
  }
  b.U8(track.NameSize);
  b.FixedStr(track.Name, 40);
  b.U8(track.Flags);
  b.U32(track.Volume);
  b.U32(track.Pan);
  b.U32(track.Chorus);
  b.U32(track.Reverb);
  b.U32(track.Capo);
  return at;
}

size_t PutMeasureHeaderV1(ByteBuilder& b, const V1MeasureSpec& m,
                          const std::vector<uint32_t>& beatCounts) {
  size_t at = b.U8(m.Num);
  b.U8(m.Den);
  b.Zeros(8);  // skipped
  // The counts stand in track order ahead of all beats of the measure, so the caller has to know
  // them before it writes the first beat.
  for (uint32_t count : beatCounts) {
    b.U32(count);
    b.Zeros(8);  // skipped
  }
  b.U8(m.Flags);
  if (m.Flags & 0x02) b.U8(m.RepCount);
  if (m.Flags & 0x04) b.U8(m.Ending);
  return at;
}

size_t PutMixV1(ByteBuilder& b, const V1MixSpec& mix) {
  size_t at = b.U8(mix.Flags);
  // The fields follow the flag bits from high to low: tempo first, instrument last.
  if (mix.Flags & 0x20) {
    b.U32(mix.Tempo);
    b.U8(0);  // ignored
  }
  if (mix.Flags & 0x10) b.Raw({40, 0});   // reverb, ignored
  if (mix.Flags & 0x08) b.Raw({30, 0});   // chorus, ignored
  if (mix.Flags & 0x04) b.Raw({64, 0});   // pan, ignored
  if (mix.Flags & 0x02) b.Raw({100, 0});  // volume, ignored
  if (mix.Flags & 0x01) b.U8(mix.Instrument);
  return at;
}

size_t PutChordV1(ByteBuilder& b, const V1ChordSpec& chord, const V1Layout& layout) {
  if (!Above103(layout)) {
    // FieldSize changes the size byte alone; name and padding are written as given. By default, Am
    // without padding gives 1 + 2 + 0 = 3, the 1 being the name's own length byte.
    auto size =
        chord.FieldSize.value_or(static_cast<uint8_t>(1 + chord.Name.size() + chord.Padding));
    size_t at = b.U8(size);
    b.ByteStr(chord.Name);
    b.Zeros(chord.Padding);
    return at;
  }
  size_t at = b.ByteStr(chord.Name);
  b.U8(0);  // ignored
  b.U32(chord.Frets);
  // A value of 0 or 6 brings the eight fret values, 12 or 256 does not. The top bit needs its own
  // test because the field is unsigned: 0x80000000 would otherwise count as 256 and more.
  if (chord.Frets != 12 && (chord.Frets < 256 || (chord.Frets & 0x80000000u))) {
    for (int i = 0; i < 8; ++i) b.U32(0);  // fret values, ignored
  }
  b.U32(chord.Barres);
  if (chord.Barres != 0) {
    for (int i = 0; i < 6; ++i) b.U32(0);  // barre values, ignored
  }
  return at;
}

size_t PutTextV1(ByteBuilder& b, const V1BeatSpec& beat, const V1Layout& layout) {
  if (!Below104(layout)) return b.ByteStr(beat.Text);
  // Below 1.04 the text starts with a length byte of its own; an empty text is an
  // empty string (an inner length byte of 0 would be read as '_').
  if (beat.Text.empty() && !beat.TextInnerLength) return b.ByteStr("");
  // The inner length counts the text alone, the outer one from ByteStr counts the inner byte too:
  // Hi is written as 3, 2, H, i.
  auto inner = beat.TextInnerLength.value_or(static_cast<uint8_t>(beat.Text.size()));
  return b.ByteStr(std::string(1, static_cast<char>(inner)) + beat.Text);
}

size_t PutBeatV1(ByteBuilder& b, const V1BeatSpec& beat, const V1Layout& layout, int strings) {
  size_t at = b.U32(beat.Length.value_or(DefaultLengthV1(beat, layout)));
  b.I8(beat.Duration);
  b.U8(beat.Flags);
  // Below major version 2 the second flag byte is neither written nor obeyed, so Flags2 in the
  // spec adds no mix or stroke bytes there.
  uint8_t flags2 = Major2(layout) ? beat.Flags2 : 0;
  if (Major2(layout)) b.U8(flags2);
  // The mix change precedes the stroke although its bit is the higher one.
  if (flags2 & 0x02) PutMixV1(b, beat.Mix);
  if (flags2 & 0x01) {
    b.U8(beat.Stroke);
    b.U8(0);  // ignored
  }
  if (beat.Flags & 0x20) b.U8(beat.TupletKind);
  if (beat.Flags & 0x04) {
    b.U8(beat.Effect);
    if (beat.Effect == 3) b.Zeros(8);  // tremolo bar, skipped
  }
  if (beat.Flags & 0x02) PutChordV1(b, beat.Chord, layout);
  if (beat.Flags & 0x01) PutTextV1(b, beat, layout);
  // A rest or tied beat ends here: bitmaps and notes are left out even if the spec lists notes.
  if (beat.Flags & (0x08 | 0x40)) return at;

  std::vector<V1NoteSpec> notes = beat.Notes;
  std::sort(notes.begin(), notes.end(),
            [](const V1NoteSpec& x, const V1NoteSpec& y) { return x.String < y.String; });
  uint8_t noteBits = 0, effectBits = 0, graceBits = 0;
  for (const V1NoteSpec& n : notes) {
    noteBits |= StringBit(n.String, strings);
    if (n.Effect) effectBits |= StringBit(n.String, strings);
    if (n.Grace) graceBits |= StringBit(n.String, strings);
  }
  for (int s : beat.GraceOnly) graceBits |= StringBit(s, strings);
  // Replacing the bitmap leaves the note bytes below as they are, since those follow Notes.
  b.U8(beat.NoteBitmap.value_or(noteBits));
  b.U8(effectBits);
  if (Major2(layout)) b.U8(graceBits);
  // Notes go out from string 1 upwards, whatever their order in the spec. Of two notes on the same
  // string only one is written.
  for (int s = 1; s <= strings; ++s) {
    if (std::find(beat.GraceOnly.begin(), beat.GraceOnly.end(), s) != beat.GraceOnly.end()) {
      b.Raw({3, 6, 1});  // grace note without a note: fret, dynamic, duration, skipped
    }
    auto n = std::find_if(notes.begin(), notes.end(),
                          [s](const V1NoteSpec& x) { return x.String == s; });
    if (n == notes.end()) continue;
    b.U8(n->Fret);
    if (Major2(layout)) b.U8(n->Dynamic);
    if (n->Effect) {
      b.U8(n->Effect);
      if (n->Effect == 5 || n->Effect == 6) {
        b.Zeros(6);     // bend points, skipped
        b.Raw({0, 0});  // ignored
      }
    }
    if (n->Grace) b.Raw({n->Grace->Fret, n->Grace->Dynamic, n->Grace->Duration});
  }
  return at;
}

void PutSongV1(ByteBuilder& b, const V1SongSpec& song, V1SongOffsets* offsets) {
  V1SongOffsets o;
  V1Layout layout = LayoutOf(song.Ident);
  PutIdentBlock(b, song.Ident, 6);
  o.Texts = PutSongTextsV1(b, song);
  o.Settings = PutSongSettingsV1(b, song, layout);
  for (const V1TrackSpec& t : song.Tracks)
    o.StringDefinitions.push_back(PutStringDefinitionV1(b, t));
  o.MeasureCount = b.U32(static_cast<uint32_t>(song.Measures.size()));
  // This needs a second pass over the tracks, since the measure count stands between the last
  // string definition and the first track details.
  for (const V1TrackSpec& t : song.Tracks)
    o.TrackDetails.push_back(PutTrackDetailsV1(b, t, layout));
  // Up to 1.02 no closing bytes follow, and this offset is then the one at which the measures
  // begin.
  o.Closing = b.Size();
  if (Above102(layout)) b.Zeros(10);  // closing bytes, skipped
  for (size_t m = 0; m < song.Measures.size(); ++m) {
    static const std::vector<V1BeatSpec> kNone;
    std::vector<const std::vector<V1BeatSpec>*> beats;
    std::vector<uint32_t> counts;
    for (size_t t = 0; t < song.Tracks.size(); ++t) {
      // A measure or track absent from Beats counts as empty and gets a beat count of 0. Entries
      // beyond the declared measures and tracks are not written.
      beats.push_back(m < song.Beats.size() && t < song.Beats[m].size() ? &song.Beats[m][t]
                                                                        : &kNone);
      counts.push_back(static_cast<uint32_t>(beats.back()->size()));
    }
    o.Measures.push_back(PutMeasureHeaderV1(b, song.Measures[m], counts));
    o.Beats.emplace_back(song.Tracks.size());
    for (size_t t = 0; t < song.Tracks.size(); ++t) {
      for (const V1BeatSpec& beat : *beats[t]) {
        // The track's own string count sets the bit positions in the beat's bitmaps.
        o.Beats.back()[t].push_back(PutBeatV1(b, beat, layout, song.Tracks[t].Strings));
      }
    }
  }
  o.End = b.Size();
  // Offsets count from the start of the builder, so they are file offsets only if the builder was
  // empty on entry.
  if (offsets) *offsets = o;
}

std::vector<uint8_t> BuildSongV1(const V1SongSpec& song, V1SongOffsets* offsets) {
  ByteBuilder b;
  PutSongV1(b, song, offsets);
  return b.Bytes();
}

std::vector<V1TrackSpec> DefaultTracksV1(const V1Layout& layout) {
  if (!Above102(layout)) return {V1TrackSpec{}};
  std::vector<V1TrackSpec> tracks(8);
  for (size_t i = 0; i < tracks.size(); ++i) tracks[i].Name = "Track " + std::to_string(i + 1);
  tracks[7].Instrument = 0;
  tracks[7].Frets = 99;
  tracks[7].Name = "Drums";
  return tracks;
}

V1SongSpec SimpleSongV1(std::string ident) {
  V1SongSpec song;
  song.Ident = std::move(ident);
  // Reads song.Ident because ident has already been moved from.
  song.Tracks = DefaultTracksV1(LayoutOf(song.Ident));
  song.Measures = {V1MeasureSpec{}};
  std::vector<V1BeatSpec> beats;
  for (uint8_t fret = 0; fret < 4; ++fret) {
    V1BeatSpec beat;
    beat.Notes = {V1NoteSpec{.String = 1, .Fret = fret}};
    beats.push_back(beat);
  }
  // One measure holding the beats of one track. Above 1.02 the other seven tracks get a beat count
  // of 0 in PutSongV1.
  song.Beats = {{beats}};
  return song;
}

}  // namespace lorvane::test

#include "gp_file.h"

#include <cassert>

namespace lorvane::test {

size_t PutIdentBlock(ByteBuilder& b, std::string_view ident, int skipped) {
  size_t at = b.FixedStr(ident, 25);
  b.Zeros(static_cast<size_t>(skipped));
  return at;
}

bool IsVersion4(const SongSpec& song) {
  return song.Ident.size() > 20 && song.Ident[20] >= '4';
}

size_t PutSongInfo(ByteBuilder& b, const SongSpec& song) {
  size_t at = b.Size();
  for (const std::string& text : song.Info) b.SizedStr(text);
  b.I32(static_cast<int32_t>(song.Notice.size()));
  for (const std::string& line : song.Notice) b.SizedStr(line);
  return at;
}

size_t PutSongSettings(ByteBuilder& b, const SongSpec& song) {
  size_t at = b.U8(song.TripletFeel);
  if (IsVersion4(song)) {
    b.I32(0);  // lyrics track
    for (const std::string& line : song.Lyrics) {
      b.I32(1);  // starting measure
      b.LongStr(line);
    }
  }
  b.U32(song.Tempo);
  b.I32(song.Key);
  if (IsVersion4(song)) b.U8(song.Minor);
  return at;
}

size_t PutMidiTable(ByteBuilder& b, const SongSpec& song) {
  size_t at = b.Size();
  for (const ChannelSpec& c : song.Channels) {
    b.I32(c.Program);
    b.Raw({c.Volume, c.Pan, c.Chorus, c.Reverb, c.Phaser, c.Tremolo, 0, 0});
  }
  return at;
}

size_t PutMeasureHeader(ByteBuilder& b, const MeasureSpec& m) {
  size_t at = b.U8(m.Flags);
  if (m.Flags & 0x01) b.U8(m.Num);
  if (m.Flags & 0x02) b.U8(m.Den);
  if (m.Flags & 0x08) b.U8(m.RepCount);
  if (m.Flags & 0x10) b.U8(m.Ending);
  if (m.Flags & 0x20) {
    b.SizedStr(m.Marker);
    b.U32(0);  // colour
  }
  if (m.Flags & 0x40) {
    b.I8(m.Key);
    b.U8(m.Minor);
  }
  return at;
}

size_t PutTrackHeader(ByteBuilder& b, const TrackSpec& t) {
  size_t at = b.U8(t.Flags);
  b.FixedStr(t.Name, 40);
  b.I32(t.Strings);
  for (uint32_t tune : t.Tuning) b.U32(tune);
  b.U32(t.Port);
  b.U32(t.Channel);
  b.U32(t.EffectChannel);
  b.U32(t.Frets);
  b.U32(t.Capo);
  b.U32(t.Colour);
  return at;
}

size_t PutNote(ByteBuilder& b, const NoteSpec& note) {
  size_t at = b.U8(note.Flags);
  if (note.Flags & 0x20) b.U8(note.Type);
  if (note.Flags & 0x01) {
    b.I8(note.Duration);
    b.I8(note.Tuplet);
  }
  if (note.Flags & 0x10) b.U8(note.Dynamic);
  if (note.Flags & 0x20) b.U8(note.Fret);
  if (note.Flags & 0x80) b.Raw({0, 0});
  if (note.Flags & 0x08) b.Raw(note.Effects.data(), note.Effects.size());
  return at;
}

size_t PutBeat(ByteBuilder& b, const BeatSpec& beat) {
  size_t at = b.U8(beat.Flags);
  if (beat.Flags & 0x40) b.U8(beat.Status);
  b.I8(beat.Duration);
  if (beat.Flags & 0x20) b.U32(beat.Tuplet);
  if (beat.Flags & 0x02) b.Raw(beat.Chord.data(), beat.Chord.size());
  if (beat.Flags & 0x04) {
    b.U32(static_cast<uint32_t>(beat.Text.size() + 1));
    b.ByteStr(beat.Text);
  }
  if (beat.Flags & 0x08) b.Raw(beat.Effects.data(), beat.Effects.size());
  if (beat.Flags & 0x10) b.Raw(beat.Mix.data(), beat.Mix.size());
  uint8_t bitmap = 0;
  for (const NoteSpec& n : beat.Notes) {
    assert(n.String >= 1 && n.String <= 7);
    bitmap |= static_cast<uint8_t>(1u << (7 - n.String));
  }
  b.U8(bitmap);
  for (const NoteSpec& n : beat.Notes) PutNote(b, n);
  return at;
}

size_t PutSongStructure(ByteBuilder& b, const SongSpec& song) {
  size_t at = PutSongSettings(b, song);
  PutMidiTable(b, song);
  b.U32(static_cast<uint32_t>(song.Measures.size()));
  b.I32(static_cast<int32_t>(song.Tracks.size()));
  for (size_t i = 0; i < song.Measures.size(); ++i) {
    MeasureSpec m = song.Measures[i];
    if (i == 0 && m.Flags == 0) m.Flags = 0x03;
    PutMeasureHeader(b, m);
  }
  for (const TrackSpec& t : song.Tracks) PutTrackHeader(b, t);
  return at;
}

size_t PutBody(ByteBuilder& b, const SongSpec& song) {
  size_t at = b.Size();
  for (size_t m = 0; m < song.Measures.size(); ++m) {
    for (size_t t = 0; t < song.Tracks.size(); ++t) {
      static const std::vector<BeatSpec> kNone;
      const std::vector<BeatSpec>& beats =
          m < song.Beats.size() && t < song.Beats[m].size() ? song.Beats[m][t] : kNone;
      b.U32(static_cast<uint32_t>(beats.size()));
      for (const BeatSpec& beat : beats) PutBeat(b, beat);
    }
  }
  if (song.Trailer) b.U32(*song.Trailer);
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

// Songs written twice, as a 5.10 file and as a GPIF score in both containers: each rule
// that a GPIF score shares with version 5 gives the same document, byte for byte but for
// the notice's version, and the same report but for the version line.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion.h"
#include "core/job.h"
#include "document.h"
#include "gp_file.h"
#include "gpif_builder.h"
#include "gpif_song.h"

namespace lorvane::test {
namespace {

// The version handed to the effect and mix table builders, so that their bytes follow the layout
// of the 5.10 identification Song sets.
constexpr uint16_t k510 = 510;

// A plain note: the flags, type and dynamic stay at NoteSpec's defaults, which the Dynamics twin
// relies on for a note that gives no dynamic.
NoteSpec On(int string, uint8_t fret) {
  return NoteSpec{.String = string, .Fret = fret};
}

// Of flags 0x28, 0x08 announces the effect bytes; a note that carries Effects without it would not
// say that they follow. Flag 0x20 stands in each flag value this file sets on a note.
NoteSpec With(int string, uint8_t fret, const NoteEffectsSpec& fx) {
  return NoteSpec{.String = string, .Flags = 0x28, .Fret = fret, .Effects = NoteEffects(fx, k510)};
}

// A note's effect bytes as given: the two flag bytes, then what they announce.
NoteSpec WithBytes(int string, uint8_t fret, uint8_t ef1, uint8_t ef2,
                   std::initializer_list<uint8_t> items) {
  return NoteSpec{
      .String = string, .Flags = 0x28, .Fret = fret, .Effects = Section([&](ByteBuilder& b) {
                                                       b.U8(ef1);
                                                       b.U8(ef2);
                                                       b.Raw(items);
                                                     })};
}

// Durations are powers of two around the quarter note: -2 is a whole note, -1 a half, 0 a quarter,
// 1 an eighth, up to 4 for a sixty-fourth. Four beats of 0 or two of -1 fill a 4/4 measure.
BeatSpec Beat(int8_t duration, std::vector<NoteSpec> notes) {
  return BeatSpec{.Duration = duration, .Notes = std::move(notes)};
}

// One beat of a tuplet, not the whole group: the caller adds as many as xlet says. Three beats of
// Tuplet(1, 3) are three eighths in the time of two, one quarter together.
BeatSpec Tuplet(int8_t duration, uint32_t xlet, std::vector<NoteSpec> notes) {
  return BeatSpec{.Flags = 0x20, .Duration = duration, .Tuplet = xlet, .Notes = std::move(notes)};
}

// Flag 0x01 is the dot and adds half the value: Dotted(-1) lasts three quarters, Dotted(-2) six.
BeatSpec Dotted(int8_t duration, std::vector<NoteSpec> notes) {
  return BeatSpec{.Flags = 0x01, .Duration = duration, .Notes = std::move(notes)};
}

// Flag 0x40 announces the status byte and status 2 makes the beat a rest. Status 0 under the same
// flag is the empty beat of kEmptyVoice, so the two differ in that byte alone.
BeatSpec Rest(int8_t duration) {
  return BeatSpec{.Flags = 0x40, .Status = 2, .Duration = duration};
}

// Takes the beat by value and returns the changed copy, so a beat used elsewhere stays as it was.
// The flag is added to those already set, so this combines with WithTempo and WithText in either
// order; a second call replaces the first one's effects.
BeatSpec WithBeatEffects(BeatSpec beat, const BeatEffectsSpec& fx) {
  beat.Flags |= 0x08;
  beat.Effects = BeatEffects(fx, k510);
  return beat;
}

// Flag 0x10 announces the mix table change, which gives a tempo and leaves the rest of the table
// at its defaults. It replaces a change the beat already had.
BeatSpec WithTempo(BeatSpec beat, int32_t tempo) {
  beat.Flags |= 0x10;
  beat.Mix = MixTableChange({.Tempo = tempo}, k510);
  return beat;
}

// Flag 0x04 announces the text, so the two are set together; an existing text is replaced.
BeatSpec WithText(BeatSpec beat, std::string text) {
  beat.Flags |= 0x04;
  beat.Text = std::move(text);
  return beat;
}

// Guitar Pro's filler for a voice it leaves unused: one empty beat.
const std::vector<BeatSpec> kEmptyVoice = {BeatSpec{.Flags = 0x40, .Status = 0}};

// A 107-byte chord diagram of the newer layout.
std::vector<uint8_t> ChordDiagram(const char* name) {
  return Section([&](ByteBuilder& b) {
    b.I8(1);               // format: newer
    b.Zeros(16);           // sharp, blanks, root, type, extension, bass, tonality, add
    // The other fields take 1 + 16 + 69 = 86 of the 107 bytes, which leaves 21 for the name: a
    // length byte and its 20 characters.
    b.FixedStr(name, 20);  // name
    b.Zeros(69);           // alterations, first fret, frets, barres, omissions, fingering
  });
}

// A 5.10 song of 4/4 measures on the tracks given (one standard guitar when none), the
// beats [measure][track].
SongSpec Song(std::vector<std::vector<std::vector<BeatSpec>>> beats,
              std::vector<TrackSpec> tracks = {TrackSpec{}}) {
  SongSpec song;
  song.Ident = "FICHIER GUITAR PRO v5.10";
  // The measure count comes from the beats, so the two lists cannot differ in length here. A song
  // that assigns its own Measures later must keep that count itself.
  song.Measures.assign(beats.size(), MeasureSpec{});
  // The first measure states both numbers of the time signature, 0x01 the numerator and 0x02 the
  // denominator, and the later ones inherit it. This needs at least one measure in beats.
  song.Measures[0].Flags = 0x03;
  song.Tracks = std::move(tracks);
  song.Beats = std::move(beats);
  return song;
}

// One track: the beats of each measure.
SongSpec Song(std::vector<std::vector<BeatSpec>> measures) {
  std::vector<std::vector<std::vector<BeatSpec>>> beats;
  // Each measure's beats become a list of one track, the level of nesting the general form
  // expects.
  for (auto& m : measures) beats.push_back({std::move(m)});
  // The added level selects the other Song, not this one again, and its default gives the single
  // guitar.
  return Song(std::move(beats));
}

// One full 4/4 measure, rising over strings 1 to 4: Quarters(5) plays frets 5, 6, 7 and 8.
// Different arguments keep the measures apart, so that a swapped or repeated measure shows in the
// document.
std::vector<BeatSpec> Quarters(uint8_t fret) {
  std::vector<BeatSpec> beats;
  for (uint8_t i = 0; i < 4; ++i)
    beats.push_back(Beat(0, {On(1 + i, static_cast<uint8_t>(fret + i))}));
  return beats;
}

// One song and the ways to write it as a score. The name appears in the trace of a failure, so it
// tells the rule the song is there for.
struct Twin {
  std::string Name;
  SongSpec Song;
  bool Gp6 = true;  // also as a .gpx
  // Each unit listed is a separate conversion that must give the same document, so tempo changes
  // must land on the same beat whichever unit the score uses.
  std::vector<int> TempoUnits = {2};
};

// Tracks of six, seven, four and five strings, where a string number counted from the wrong end
// would land on another string. Tuning has seven places, and those past the track's strings are 0.
SongSpec StringsAndTunings() {
  std::vector<TrackSpec> tracks = {
      TrackSpec{.Name = "Guitar"},
      TrackSpec{
          .Name = "Seven", .Strings = 7, .Tuning = {64, 59, 55, 50, 45, 40, 35}, .Channel = 2},
      TrackSpec{.Name = "Bass", .Strings = 4, .Tuning = {43, 38, 33, 28, 0, 0, 0}, .Channel = 3},
      TrackSpec{
          .Name = "Open D", .Strings = 5, .Tuning = {62, 57, 50, 45, 38, 0, 0}, .Channel = 4}};
  std::vector<NoteSpec> six, seven;
  for (int s = 1; s <= 7; ++s) {
    // The fret depends on the string, so a chord with its strings reversed cannot pass: six holds
    // frets 0 to 5 on strings 1 to 6, seven holds frets 3 to 9 on strings 1 to 7.
    if (s <= 6) six.push_back(On(s, static_cast<uint8_t>(s - 1)));
    seven.push_back(On(s, static_cast<uint8_t>(s + 2)));
  }
  return Song(
      {{{Beat(0, six), Beat(0, {On(1, 12)}), Beat(-1, {On(6, 3)})},
        {Beat(-1, seven), Beat(-1, {On(1, 0), On(7, 0)})},
        {Beat(0, {On(1, 0)}), Beat(0, {On(2, 2)}), Beat(0, {On(3, 4)}), Beat(0, {On(4, 5)})},
        {Beat(-2, {On(1, 0), On(3, 2), On(5, 7)})}},
       {Quarters(3), {Beat(-2, {On(7, 1)})}, Quarters(0), Quarters(2)}},
      tracks);
}

// Nine measures on one string, each for a part of the table. The fret changes from note to note,
// so a lost or misplaced beat can be told from its neighbours.
SongSpec RhythmTable() {
  auto n = [](uint8_t fret) { return std::vector<NoteSpec>{On(2, fret)}; };
  std::vector<std::vector<BeatSpec>> m(9);
  m[0] = {Beat(-2, n(1))};
  // Each value once and the shortest twice, which closes the measure: 2 + 1 + 1/2 + 1/4 + 1/8 +
  // 1/16 + 1/16 = 4 quarters.
  m[1] = {Beat(-1, n(1)), Beat(0, n(2)), Beat(1, n(3)), Beat(2, n(4)),
          Beat(3, n(5)),  Beat(4, n(6)), Beat(4, n(7))};
  m[2] = {Dotted(-1, n(1)), Dotted(1, n(2)), Dotted(2, n(3)), Dotted(3, n(4)), Dotted(4, n(5))};
  for (uint32_t xlet : {3u, 5u, 6u, 7u}) {
    // Each group lasts one quarter, so the four fill the measure: 3 eighths in the time of 2, then
    // 5, 6 and 7 sixteenths in the time of 4.
    for (uint32_t i = 0; i < xlet; ++i)
      m[3].push_back(Tuplet(xlet == 3 ? 1 : 2, xlet, n(static_cast<uint8_t>(i))));
  }
  for (uint32_t xlet : {9u, 10u, 11u}) {
    for (uint32_t i = 0; i < xlet; ++i) m[4].push_back(Tuplet(3, xlet, n(static_cast<uint8_t>(i))));
  }
  for (uint32_t xlet : {12u, 13u}) {
    for (uint32_t i = 0; i < xlet; ++i) m[5].push_back(Tuplet(3, xlet, n(static_cast<uint8_t>(i))));
  }
  // Three quarters in the time of two, a half note in all, after the two groups of thirty-seconds.
  for (uint8_t i = 0; i < 3; ++i) m[5].push_back(Tuplet(0, 3, n(i)));
  // A whole-note triplet keeps its length but not its notation.
  m[6] = {Tuplet(-2, 3, n(1)), Tuplet(0, 3, n(2))};
  // A dotted triplet lasts its plain value.
  BeatSpec dottedTriplet = Tuplet(1, 3, n(3));
  dottedTriplet.Flags |= 0x01;
  m[7] = {dottedTriplet, dottedTriplet, Beat(-1, n(4))};
  m[8] = {Dotted(-2, n(5))};
  SongSpec song = Song(m);
  // A 6/4 measure, since the dotted whole note in it lasts six quarters. Flag 0x01 alone changes
  // the numerator and keeps the 4 below it.
  song.Measures[8] = MeasureSpec{.Flags = 0x01, .Num = 6};
  song.Measures[0] = MeasureSpec{.Flags = 0x03};
  return song;
}

// The first measure varies the transition, dynamic and duration of single grace notes. The second
// has two grace notes before one chord, then a dead one, one on the beat, and one that meets a
// trill.
SongSpec GraceNotes() {
  auto grace = [](int s, uint8_t fret, GraceSpec g) { return With(s, fret, {.Grace = g}); };
  return Song({{Beat(0, {grace(1, 5, {.Fret = 3})}),
                Beat(0, {grace(2, 7, {.Fret = 5, .Dynamic = 4, .Transition = 1, .Duration = 2})}),
                Beat(0, {grace(3, 9, {.Fret = 7, .Transition = 2, .Duration = 3})}),
                Beat(0, {grace(4, 4, {.Fret = 2, .Dynamic = 8, .Transition = 3})})},
               {Beat(0, {grace(1, 3, {.Fret = 1}), grace(2, 3, {.Fret = 2, .Transition = 1})}),
                Beat(0, {grace(3, 2, {.Fret = 0, .Dead = true})}),
                Beat(0, {grace(5, 7, {.Fret = 5, .OnBeat = true})}),
                // A grace note and a trill on one note: the trill has no room.
                Beat(0, {With(1, 5, {.Grace = GraceSpec{.Fret = 3}, .TrillFret = 7})})}});
}

SongSpec Dynamics() {
  // Flag 0x10 announces the dynamic byte, beside the 0x20 the other notes have too.
  auto loud = [](int s, uint8_t fret, uint8_t d) {
    return NoteSpec{.String = s, .Flags = 0x30, .Dynamic = d, .Fret = fret};
  };
  std::vector<BeatSpec> first, second;
  // The fret equals the dynamic, so each of the eight levels sits on its own note and a mismatch
  // names the level.
  for (uint8_t d = 1; d <= 4; ++d) first.push_back(Beat(0, {loud(1, d, d)}));
  for (uint8_t d = 5; d <= 8; ++d) second.push_back(Beat(0, {loud(2, d, d)}));
  return Song(
      {first,
       second,
       {Beat(0, {On(1, 1), On(2, 1)}), Beat(0, {loud(1, 2, 7), loud(3, 2, 7), loud(4, 2, 7)}),
        Beat(-1, {loud(6, 0, 6)})}});
}

SongSpec NoteEffectsSong() {
  // Type 2 ties the note to the one before it on its string. In the fifth measure it follows a
  // note on string 4, fret 7, which is what it continues.
  NoteSpec tied = On(4, 7);
  tied.Type = 2;
  // Type 3 is a dead note. It shares a beat with the tied one, so one chord holds two note types.
  NoteSpec dead = On(5, 3);
  dead.Type = 3;
  // Sets the flag byte directly, for the marks that are single bits in it and bring no effect
  // bytes; 0xA2, for one, joins the bits of 0xA0 and 0x22.
  auto flagged = [](int s, uint8_t fret, uint8_t flags) {
    return NoteSpec{.String = s, .Flags = flags, .Fret = fret};
  };
  return Song({{Beat(0, {With(1, 3, {.LetRing = true})}), Beat(0, {With(2, 3, {.PalmMute = true})}),
                Beat(0, {With(3, 3, {.Vibrato = true})}), Beat(1, {With(4, 5, {.Hammer = true})}),
                Beat(1, {On(4, 7)})},
               {Beat(0, {With(1, 5, {.Slide = 1})}), Beat(0, {With(1, 7, {.Slide = 2})}),
                Beat(0, {With(2, 5, {.Slide = 3})}), Beat(0, {With(2, 7, {.Slide = 4})})},
               {Beat(0, {With(3, 5, {.Slide = 254})}), Beat(0, {With(3, 7, {.Slide = 255})}),
                Beat(0, {WithBytes(4, 5, 0x00, 0x08, {0x14})}),   // out downwards, in from below
                Beat(0, {WithBytes(4, 7, 0x00, 0x08, {0x28})})},  // out upwards, in from above
               {Beat(1, {With(1, 12, {.Harmonic = 1})}), Beat(1, {With(2, 12, {.Harmonic = 15})}),
                Beat(1, {With(3, 5, {.Harmonic = 3})}), Beat(1, {With(4, 7, {.Harmonic = 4})}),
                Beat(1, {With(5, 12, {.Harmonic = 5})}),
                Beat(1, {With(6, 5, {.Harmonic = 15, .Vibrato = true})})},
               {Beat(0, {With(2, 7, {.Bend = true})}), Beat(0, {With(2, 2, {.TrillFret = 4})}),
                Beat(0, {With(3, 5, {.Staccato = true})}), Beat(1, {flagged(4, 7, 0x24)}),
                Beat(1, {tied, dead})},
               {Beat(1, {flagged(1, 3, 0x22)}), Beat(1, {flagged(2, 3, 0x60)}),
                Beat(1, {flagged(3, 3, 0xA0)}), Beat(1, {flagged(4, 3, 0xA2)}),
                Beat(1, {flagged(5, 3, 0x21)}),  // a duration percent, which nothing keeps
                Beat(1, {With(1, 5, {.TremoloPicking = 1}), With(2, 5, {.TremoloPicking = 1})}),
                Beat(1, {With(3, 5, {.TremoloPicking = 2})}),
                Beat(1, {With(4, 5, {.TremoloPicking = 3})})}});
}

SongSpec BeatEffectsSong() {
  std::vector<NoteSpec> chord = {On(1, 0), On(2, 1), On(3, 0), On(4, 2)};
  BeatSpec diagram = WithText(Beat(0, chord), "Am");
  // Flag 0x02 announces the diagram. The beat also has a text from WithText, so both must survive
  // on one beat.
  diagram.Flags |= 0x02;
  diagram.Chord = ChordDiagram("Am");
  return Song({{WithText(Beat(0, {On(1, 3)}), "Intro"),
                WithBeatEffects(Beat(0, {On(2, 3)}), {.FadeIn = true}),
                WithBeatEffects(Beat(0, chord), {.StrokeUp = 3}),
                WithBeatEffects(Beat(0, chord), {.StrokeDown = 2})},
               {WithBeatEffects(Beat(0, {On(1, 5)}), {.PickStroke = 1}),
                WithBeatEffects(Beat(0, {On(1, 7)}), {.PickStroke = 2}),
                WithBeatEffects(Beat(0, {On(2, 5)}), {.TremoloBar = true}),
                WithBeatEffects(Beat(0, {On(2, 7)}), {.TapSlapPop = 0})},
               {WithBeatEffects(Beat(0, {On(3, 12), On(4, 12)}), {.TapSlapPop = 1}),
                WithBeatEffects(Beat(0, {On(4, 5)}), {.TapSlapPop = 2}),
                WithBeatEffects(Beat(0, {On(3, 7)}), {.TapSlapPop = 3}),
                WithBeatEffects(Beat(0, {On(2, 9)}), {.WideVibrato = true})},
               {diagram, WithText(Beat(0, {On(1, 1)}), "second text"), Beat(-1, chord)}});
}

SongSpec TempoChanges() {
  // Six eighths of a triplet, two groups of three.
  std::vector<BeatSpec> triplets;
  for (uint8_t i = 0; i < 6; ++i) triplets.push_back(Tuplet(1, 3, {On(2, i)}));
  // The change falls on the second note of a group, a twelfth of a whole note into the measure.
  // That position has no finite decimal form, so the reader must still find the right beat from a
  // rounded one.
  triplets[1] = WithTempo(triplets[1], 150);
  SongSpec song =
      Song({{WithTempo(Beat(0, {On(1, 0)}), 100), Beat(0, {On(1, 1)}), Beat(-1, {On(1, 2)})},
            {Beat(0, {On(1, 0)}), Beat(0, {On(1, 1)}), WithTempo(Beat(0, {On(1, 2)}), 140),
             Beat(0, {On(1, 3)})},
            triplets,
            {Dotted(0, {On(3, 1)}), Beat(1, {On(3, 2)}), WithTempo(Beat(-1, {On(3, 3)}), 72)},
            {Beat(1, {On(1, 0)}), WithTempo(Beat(1, {On(1, 1)}), 90), Beat(0, {On(1, 2)}),
             WithTempo(Beat(-1, {On(1, 3)}), 208)}});
  // Differs from the 100 on the first beat, so the song's own tempo and a change at the very start
  // can be told apart.
  song.Tempo = 96;
  return song;
}

SongSpec RepeatsAndEndings() {
  SongSpec song = Song(
      {Quarters(0), Quarters(1), Quarters(2), Quarters(3), Quarters(4), Quarters(5), Quarters(6)});
  // Replaces the list Song made, so it needs seven entries again and the first must repeat 0x03.
  // Flag 0x04 opens a repeat, 0x08 closes one with RepCount, 0x10 marks an ending and 0x80 a
  // double bar; 0x18 is an ending that also closes.
  song.Measures = {MeasureSpec{.Flags = 0x07},
                   MeasureSpec{.Flags = 0x08, .RepCount = 1},
                   MeasureSpec{.Flags = 0x04},
                   MeasureSpec{.Flags = 0x10, .Ending = 1},
                   MeasureSpec{.Flags = 0x18, .RepCount = 2, .Ending = 2},
                   MeasureSpec{.Flags = 0x10, .EndingMask = 0x05},  // 1 and 3: not a run
                   MeasureSpec{.Flags = 0x80}};
  return song;
}

// Flag 0x40 announces a key and a measure without it keeps the last one. So three flats hold for
// two measures, two sharps in minor follow, and key 0 must be stated to return to no accidentals.
SongSpec Keys() {
  SongSpec song = Song({Quarters(0), Quarters(1), Quarters(2), Quarters(3), Quarters(4)});
  song.Measures = {MeasureSpec{.Flags = 0x43, .Key = -3}, MeasureSpec{},
                   MeasureSpec{.Flags = 0x40, .Key = 2, .Minor = 1},
                   MeasureSpec{.Flags = 0x40, .Key = 0}, MeasureSpec{}};
  return song;
}

// Key 0 has the same signature in major and minor, so only the mode tells this song from one
// without a key; no later measure changes it.
SongSpec MinorThroughout() {
  SongSpec song = Song({Quarters(0), Quarters(1), Quarters(2)});
  song.Measures = {MeasureSpec{.Flags = 0x43, .Key = 0, .Minor = 1}, MeasureSpec{}, MeasureSpec{}};
  return song;
}

// The first measure states the key that an unmarked song has anyway, flag 0x40 with key 0, and the
// next moves to one sharp.
SongSpec CMajorMarked() {
  SongSpec song = Song({Quarters(0), Quarters(1)});
  song.Measures = {MeasureSpec{.Flags = 0x43}, MeasureSpec{.Flags = 0x40, .Key = 1}};
  return song;
}

// The song has a triplet feel of its own and two measures set theirs, one of them back to 0.
SongSpec TripletFeels() {
  SongSpec song = Song({Quarters(0), Quarters(1), Quarters(2), Quarters(3)});
  song.TripletFeel = 1;
  song.Measures[1].TripletFeel = 2;
  song.Measures[2].TripletFeel = 0;
  return song;
}

SongSpec Texts(std::string words, std::string music) {
  SongSpec song = Song({Quarters(0)});
  // Each entry is different, so two exchanged fields show. Bytes from 0x80 up test characters
  // outside ASCII, which the score must bring back to the same single bytes.
  song.Info = {"Caf\xE9 \x80", "sub", "artist\x92s", "album", words, "\xA9 2024", "tab", "slowly"};
  // The music has its own field beside the words in Info; Twins passes the two different, equal,
  // and with the words empty.
  song.Music = std::move(music);
  song.Notice = {"first", "", "third \xE9\x8C"};
  song.Tracks[0].Name = "Lead guitar with a name of forty chars!";
  return song;
}

// On the drum track the fret holds the drum's note number, as 36 or 38, and the string only keeps
// the notes of one beat apart.
SongSpec Percussion() {
  std::vector<TrackSpec> tracks = {
      TrackSpec{.Name = "Guitar"},
      TrackSpec{.Flags = 0x01, .Name = "Drums", .Channel = 10, .EffectChannel = 10}};
  // String 1 again, because the beat before has its 36 there and a tie needs a note to continue.
  NoteSpec tied = On(1, 36);
  tied.Type = 2;
  NoteSpec dead = On(1, 38);
  dead.Type = 3;
  auto loud = [](int s, uint8_t note) {
    return NoteSpec{.String = s, .Flags = 0x30, .Dynamic = 8, .Fret = note};
  };
  SongSpec song = Song({{Quarters(0),
                         {Beat(0, {On(1, 36), On(2, 38)}), Beat(0, {On(1, 42)}),
                          Beat(0, {On(1, 35), On(2, 46), On(3, 49)}),
                          Beat(0, {On(1, 40), On(2, 51), On(3, 57), On(4, 127)})}},
                        {Quarters(2),
                         {Beat(0, {loud(1, 36), loud(2, 44)}), Beat(0, {tied}), Beat(0, {dead}),
                          Beat(0, {On(1, 41), On(2, 99), On(3, 93)})}}},
                       tracks);
  // Channels count from 0 and a track's Channel from 1, so index 9 is the drum track's channel 10.
  song.Channels[9].Program = 0;
  return song;
}

SongSpec MarkersSignaturesDirections() {
  SongSpec song = Song({Quarters(0),
                        {Beat(0, {On(1, 0)}), Beat(-1, {On(2, 0)})},
                        {Dotted(-1, {On(3, 0)})},
                        {Beat(-1, {On(1, 2)}), Dotted(0, {On(2, 2)})},
                        Quarters(1),
                        {Dotted(-2, {On(4, 4)})}});
  // The beats above are cut to these signatures: the half and the dotted quarter make the 3 1/2
  // quarters of 7/8, the dotted whole the six of 12/8. A measure with 0x01 but not 0x02 keeps the
  // denominator before it, as 7/8 does after 6/8.
  song.Measures = {MeasureSpec{.Flags = 0x23, .Marker = "Intro"},
                   MeasureSpec{.Flags = 0x21, .Num = 3, .Marker = "Verse \xE9"},
                   MeasureSpec{.Flags = 0x03, .Num = 6, .Den = 8},
                   MeasureSpec{.Flags = 0x01, .Num = 7, .Den = 8},
                   MeasureSpec{.Flags = 0x83, .Num = 2, .Den = 2},
                   MeasureSpec{.Flags = 0x03, .Num = 12, .Den = 8}};
  // The values are measure numbers counted from 1, so 6 is the last measure here. Two directions
  // share it, and both must be kept.
  song.Directions[0] = 2;   // coda
  song.Directions[2] = 1;   // segno
  song.Directions[4] = 5;   // fine
  song.Directions[5] = 6;   // da capo
  song.Directions[18] = 6;  // da double coda
  return song;
}

SongSpec Channels() {
  std::vector<TrackSpec> tracks = {TrackSpec{.Name = "Quiet", .Channel = 1, .Capo = 5},
                                   TrackSpec{.Name = "Loud", .Channel = 2},
                                   TrackSpec{.Name = "Third", .Channel = 3, .Capo = 12}};
  SongSpec song = Song({{Quarters(0), Quarters(1), Quarters(2)}}, tracks);
  // The three channels take the ends of each range used here, 0 and 127 for the program, 0 and 16
  // for volume and pan, and one uneven value between.
  song.Channels[0] = ChannelSpec{.Program = 30, .Volume = 0, .Pan = 0};
  song.Channels[1] = ChannelSpec{.Program = 0, .Volume = 16, .Pan = 16};
  song.Channels[2] = ChannelSpec{.Program = 127, .Volume = 10, .Pan = 3};
  return song;
}

// Frets 28 to 30 lie beyond the usual 24, for a note and for a grace note, so the track must state
// its 30 frets. Twins leaves this song out of the .gpx variants.
SongSpec FretCount() {
  SongSpec song =
      Song({{Beat(0, {With(1, 29, {.Grace = GraceSpec{.Fret = 28}})}), Beat(0, {On(2, 30)})}});
  song.Tracks[0].Frets = 30;
  return song;
}

// Sets real rests against voices left unused: an empty voice beside a played track, in either
// track, then a measure of rests alone, then a dotted rest, whose 0x41 joins the status flag and
// the dot.
SongSpec RestsAndEmptyVoices() {
  std::vector<TrackSpec> tracks = {TrackSpec{.Name = "One"},
                                   TrackSpec{.Name = "Two", .Channel = 2}};
  return Song(
      {{{Rest(0), Beat(0, {On(1, 1)}), Dotted(1, {On(2, 2)}), Rest(2)}, kEmptyVoice},
       {kEmptyVoice, Quarters(0)},
       {{Rest(-1), Rest(-1)}, {Rest(-2)}},
       {{BeatSpec{.Flags = 0x41, .Status = 2, .Duration = 1}, Beat(0, {On(3, 3)})}, Quarters(1)}},
      tracks);
}

// Bars and beats that repeat, as Guitar Pro 6 writes them once: a tie continues the note
// before it in each bar, a text is pooled for each use, a tempo change falls on one use.
SongSpec Repeated() {
  // The fret is 0 whatever note comes before, so the tied beat is identical in each bar and can be
  // written once, yet it must sound as fret 5 in one bar and 7 in another.
  NoteSpec tied = On(1, 0);
  tied.Type = 2;
  auto bar = [&](uint8_t before, bool tempo) {
    BeatSpec text = WithText(Beat(0, {On(2, 3)}), "x");
    return std::vector<BeatSpec>{Beat(0, {On(1, before)}), Beat(0, {tied}),
                                 tempo ? WithTempo(text, 150) : text,
                                 Beat(0, {With(3, 5, {.Grace = GraceSpec{.Fret = 3}})})};
  };
  // The first and last bars are alike, the second differs in its first note, and the third only in
  // its tempo change, which must not spread to the other uses of a shared bar.
  return Song({bar(5, false), bar(7, false), bar(5, true), bar(5, false)});
}

// The fields left out take Twin's defaults: written as a .gpx too, with tempo unit 2 alone.
std::vector<Twin> Twins() {
  return {
      {"strings numbered from the lowest, tunings lowest first", StringsAndTunings()},
      {"the rhythm table: values, dots and tuplets", RhythmTable()},
      {"grace beats onto the notes they precede", GraceNotes()},
      {"dynamics, F for a note that gives none", Dynamics()},
      {"note effects", NoteEffectsSong()},
      {"beat effects and texts", BeatEffectsSong()},
      {"tempo automations in every unit", TempoChanges(), true, {1, 2, 3, 4, 5}},
      {"repeats and endings", RepeatsAndEndings()},
      {"key changes", Keys()},
      {"a minor key throughout", MinorThroughout()},
      {"C major marked on the first bar", CMajorMarked()},
      {"triplet feels", TripletFeels()},
      {"song texts, words and music apart", Texts("the words", "music \x8C")},
      {"song texts, words and music alike", Texts("same", "same")},
      {"song texts, music alone", Texts("", "composer")},
      {"percussion", Percussion()},
      {"markers, time signatures, directions", MarkersSignaturesDirections()},
      {"programs, volumes, pans and capos", Channels()},
      {"a fret count other than 24", FretCount(), false},
      {"rests and empty voices", RestsAndEmptyVoices()},
      {"bars and beats that repeat", Repeated()},
  };
}

struct Variant {
  gpif::Flavour Kind;
  gpif::Sharing Shared;
  const char* Version;  // as the notice and option r's line give it
};

// Indexed by the value of gpif::Sharing, so the order must follow that enumeration: none, beats
// and notes, all.
constexpr const char* kSharingNames[] = {"", ", beat and note ids shared", ", ids shared"};

constexpr Variant kVariants[] = {
    {gpif::Flavour::Gp6, gpif::Sharing::All, "6.00"},
    {gpif::Flavour::Gp6, gpif::Sharing::None, "6.00"},
    {gpif::Flavour::Gp7, gpif::Sharing::None, "7.00"},
    {gpif::Flavour::Gp7, gpif::Sharing::BeatsAndNotes, "7.00"},
    {gpif::Flavour::Gp8, gpif::Sharing::All, "8.00"},
};

// Changes the first match only and returns the text as it came when there is none, so a report
// without a version line is compared whole.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The 5.10 document with the notice's first line naming another version: both are five
// characters, so nothing else moves.
std::vector<uint8_t> WithVersion(std::vector<uint8_t> document, const char* version) {
  const std::string from = "Translated from GUITAR PRO v5.10";
  std::string to = "Translated from GUITAR PRO v" + std::string(version);
  auto at = std::search(document.begin(), document.end(), from.begin(), from.end());
  // Overwrites in place, which holds only while both versions have the same length; a longer one
  // would run over the bytes after it.
  if (at != document.end()) std::copy(to.begin(), to.end(), at);
  return document;
}

TEST(GpifTwinsTest, EachSharedRuleGivesTheVersion5Document) {
  for (const Twin& twin : Twins()) {
    SCOPED_TRACE(twin.Name);
    // No options, then drums as tablature with the 2.62 format option, then the version line
    // without the stamp, so the twins must also agree where an option changes the document or the
    // report.
    for (uint32_t options : {0u, OptDrumsTab | OptSv262, OptVerLine | OptNoStamp}) {
      SCOPED_TRACE("options " + std::to_string(options));
      Conversion v5 = Convert(BuildSong(twin.Song), options, "song");
      // Ends the whole test, because without the 5.10 document there is nothing to compare the
      // scores with.
      ASSERT_EQ(v5.Result, 0) << v5.Report;
      for (const Variant& v : kVariants) {
        if (v.Kind == gpif::Flavour::Gp6 && !twin.Gp6) continue;
        for (int unit : twin.TempoUnits) {
          SCOPED_TRACE(std::string("as ") + v.Version + kSharingNames[static_cast<int>(v.Shared)] +
                       ", tempo unit " + std::to_string(unit));
          gpif::ScoreSpec score;
          // A song the builder cannot express in this variant throws. That counts as a failure of
          // the twin, not as a skip, and the other variants still run.
          try {
            score =
                GpifFromSong(twin.Song, {.Kind = v.Kind, .TempoUnit = unit, .Shared = v.Shared});
          } catch (const std::invalid_argument& e) {
            ADD_FAILURE() << e.what();
            continue;
          }
          Conversion g = Convert(gpif::ScoreFile(score), options, "song");
          EXPECT_EQ(g.Result, 0) << g.Report;
          // Only the version may differ: "V5.10 " becomes "V7.00 " for a Gp7 score, and every
          // other line, warnings included, must match.
          EXPECT_EQ(g.Report, Replaced(v5.Report, "V5.10 ", std::string("V") + v.Version + " "));
          EXPECT_TRUE(SameDocuments(WithVersion(v5.Document, v.Version), g.Document));
        }
      }
    }
  }
}

}  // namespace
}  // namespace lorvane::test

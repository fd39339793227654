/*
 * Turns a song held in version 5.10 terms into the GPIF score structure of the chosen flavour, and
 * throws where it finds a feature it has no GPIF form for. One pass fills texts, tracks and master
 * bars, then walks the bars measure by measure and track by track, adding beats and notes. Tempo
 * and instrument changes met in a beat's mix table are only noted by measure and beat index. After
 * the walk they become automations, whose positions need the bar lengths gathered with the master
 * bars. Raw effect bytes are parsed in strict field order, and leftover bytes count as an error.
 */
#include "gpif_song.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include "core/ident_rec.h"
#include "core/ticks.h"
#include "notation/durations.h"

namespace lorvane::test {

namespace {

using gpif::Flavour;

// Throws std::invalid_argument. Because it never returns, code after a failed check can rely on
// the condition, as kNoteValues is indexed right after the duration range check.
[[noreturn]] void NoForm(const std::string& what) {
  throw std::invalid_argument("no GPIF form: " + what);
}

// The song's raw effect and mix table bytes, read back in the 5.10 layout.
class Bytes {
 public:
  // Keeps a reference, not a copy, so the vector must outlive the reader.
  explicit Bytes(const std::vector<uint8_t>& b) : b_(b) {}
  // The other reads all go through here, so this one bounds check covers them too.
  uint8_t U8() {
    if (at_ >= b_.size()) NoForm("raw bytes cut short");
    return b_[at_++];
  }
  int8_t I8() { return static_cast<int8_t>(U8()); }
  int32_t I32() {
    uint32_t v = 0;
    // Little-endian: bytes 10 27 00 00 (hex) give 0x2710, which is 10000. The sum is unsigned so
    // that a top byte of 0x80 or more does not shift into a sign bit.
    for (int i = 0; i < 4; ++i) v |= uint32_t{U8()} << (8 * i);
    return static_cast<int32_t>(v);
  }
  // Steps byte by byte through U8, so a count larger than what is left throws at the end of the
  // data.
  void Skip(size_t n) {
    for (size_t i = 0; i < n; ++i) U8();
  }
  // A 32-bit field size, then a length byte and the text.
  void SkipSizedText() {
    // The field size is read only to get past it; the length byte alone decides how much text is
    // skipped.
    I32();
    Skip(U8());
  }
  // Call after the last field. Bytes left over mean that a flag bit and the fields it announces
  // disagree, which would otherwise go unnoticed.
  void End() const {
    if (at_ != b_.size()) NoForm("raw bytes after the fields");
  }

 private:
  const std::vector<uint8_t>& b_;
  size_t at_ = 0;
};

// Nine bytes per point, so 3 points skip 27. The points are read only to reach the next field; the
// callers put a fixed default shape in their place.
void SkipBendPoints(Bytes& in) {
  in.U8();   // type
  in.I32();  // value
  int32_t points = in.I32();
  in.Skip(9 * static_cast<size_t>(points));
}

// Windows-1252 bytes 0x80 to 0x9F; 0 where it defines none.
constexpr char32_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Writes one, two or three bytes, enough for code points up to 0xFFFF; the largest in kHigh1252 is
// 0x2122. 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
void PutUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Indexed by the song's duration plus 2: -2 is Whole, 0 is Quarter, 4 is 64th.
constexpr const char* kNoteValues[] = {"Whole", "Half", "Quarter", "Eighth",
                                       "16th",  "32nd", "64th"};
// Indexed by the song's dynamic minus 1, so 1 is PPP and the default 6 is F.
constexpr const char* kDynamics[] = {"PPP", "PP", "P", "MP", "MF", "F", "FF", "FFF"};
// Here and in the next two tables the byte values start at 1; the empty entry 0 only keeps the
// index equal to the byte.
constexpr const char* kHarmonics[] = {"", "Natural", "Artificial", "Tap", "Pinch", "Semi"};
constexpr const char* kGraceValues[] = {"", "64th", "32nd", "16th"};
constexpr const char* kTremolos[] = {"", "1/2", "1/4", "1/8"};
// The 19 musical directions in the order of the version 5 table.
constexpr const char* kDirections[19] = {
    "Coda",
    "DoubleCoda",
    "Segno",
    "SegnoSegno",
    "Fine",
    "DaCapo",
    "DaCapoAlCoda",
    "DaCapoAlDoubleCoda",
    "DaCapoAlFine",
    "DaSegno",
    "DaSegnoAlCoda",
    "DaSegnoAlDoubleCoda",
    "DaSegnoAlFine",
    "DaSegnoSegno",
    "DaSegnoSegnoAlCoda",
    "DaSegnoSegnoAlDoubleCoda",
    "DaSegnoSegnoAlFine",
    "DaCoda",
    "DaDoubleCoda",
};
// The first five entries of kDirections, Coda to Fine, are places to jump to and go to Targets;
// the rest go to Jumps.
constexpr int kDirectionTargets = 5;
// The quarter notes of each tempo unit, 1 to 5.
constexpr double kUnitQuarters[] = {0, 0.5, 1, 1.5, 2, 3};

// The Guitar Pro 6 drum Element and Variation that give a drum note, where one does.
struct DrumPiece {
  // Row and column in the table of DrumPieceOf, both from 0.
  int Element, Variation;
};
// The first match in row order wins, so a number that stands in several cells has one fixed
// result: 100 is in rows 2 and 3 and gives Element 2, Variation 1. A number in no cell, such as
// 36, gives nullopt, and DrumNote then falls back to the fret.
std::optional<DrumPiece> DrumPieceOf(int note) {
  static const int kTable[17][3] = {
      {35, 35, 35}, {38, 91, 37}, {99, 100, 99}, {56, 100, 56}, {102, 103, 102}, {43, 43, 43},
      {45, 45, 45}, {47, 47, 47}, {48, 48, 48},  {50, 50, 50},  {42, 92, 46},    {44, 44, 44},
      {57, 98, 57}, {49, 97, 49}, {55, 95, 55},  {51, 93, 127}, {52, 96, 52},
  };
  for (int e = 0; e < 17; ++e) {
    for (int v = 0; v < 3; ++v) {
      if (kTable[e][v] == note) return DrumPiece{e, v};
    }
  }
  return std::nullopt;
}

// A change noted while the beats are walked. Measure and Beat count from 0, and Value is a tempo
// or a program, depending on the list that holds it.
struct TimedChange {
  size_t Measure;
  size_t Beat;  // among the voice's beats
  int Value;
};

// Good for one Convert call: the score and the lists of changes are members that only grow. The
// song is held by reference and must outlive the object; the options are copied.
class SongToScore {
 public:
  SongToScore(const SongSpec& song, const GpifOptions& options)
      : song_(song), o_(options), gp6_(options.Kind == Flavour::Gp6) {}

  gpif::ScoreSpec Convert() {
    // Checked first, because the effect and mix bytes are later read in the 5.10 layout without
    // looking at the version again.
    if (VersionOf(song_.Ident) != 510) NoForm("a version other than 5.10");
    s_.Kind = o_.Kind;
    s_.Shared = o_.Shared;
    Texts();
    if (song_.Key != 0 || song_.Minor != 0) NoForm("a song key (GPIF gives the key on bar 0)");
    s_.Automations = {gpif::Tempo(0, "0", Bpm(song_.Tempo))};
    for (size_t t = 0; t < song_.Tracks.size(); ++t) s_.Tracks.push_back(Track(t));
    // Must run before Bar, which appends to the master bars made here, and before PositionOf,
    // which divides by the bar lengths stored here.
    MasterBars();
    for (size_t m = 0; m < song_.Measures.size(); ++m) {
      // Tracks form the inner loop so that each master bar receives its bars in track order, one
      // per track, since every track keeps a single staff.
      for (size_t t = 0; t < song_.Tracks.size(); ++t) Bar(m, t);
    }
    // Mix accepts tempo changes on the first track only, hence track 0 for the position.
    for (const TimedChange& c : tempos_) {
      s_.Automations.push_back(
          gpif::Tempo(static_cast<int>(c.Measure), PositionOf(c.Measure, 0, c.Beat), Bpm(c.Value)));
    }
    InstrumentChanges();
    return s_;
  }

 private:
  // Converts quarter notes per minute to the chosen unit and appends the unit's number. Tempo 120
  // with unit 3 (1.5 quarters) gives "80 3".
  std::string Bpm(int tempo) const {
    if (o_.TempoUnit < 1 || o_.TempoUnit > 5) NoForm("a tempo unit outside 1..5");
    std::string bpm = gpif::Num(tempo / kUnitQuarters[o_.TempoUnit]);
    // Reads the text back and rounds to a whole tempo, to prove that nothing is lost: 100 in unit
    // 3 is written as 66.66..., and times 1.5 that rounds to 100 again.
    double back = std::strtod(bpm.c_str(), nullptr) * kUnitQuarters[o_.TempoUnit];
    if (std::floor(back + 0.5) != tempo) NoForm("a tempo the unit cannot carry");
    return bpm + " " + std::to_string(o_.TempoUnit);
  }

  void Texts() {
    s_.Title = Utf8FromWindows1252(song_.Info[IdentTitle]);
    s_.SubTitle = Utf8FromWindows1252(song_.Info[IdentSubtitle]);
    s_.Artist = Utf8FromWindows1252(song_.Info[IdentArtist]);
    s_.Album = Utf8FromWindows1252(song_.Info[IdentAlbum]);
    s_.Words = Utf8FromWindows1252(song_.Info[IdentAuthor]);
    s_.Music = Utf8FromWindows1252(song_.Music);
    s_.Copyright = Utf8FromWindows1252(song_.Info[IdentCopyright]);
    s_.Tabber = Utf8FromWindows1252(song_.Info[IdentTab]);
    s_.Instructions = Utf8FromWindows1252(song_.Info[IdentInstructions]);
    for (size_t i = 0; i < song_.Notice.size(); ++i) {
      const std::string& line = song_.Notice[i];
      // Lines are joined with a line end, so one inside a line would look like two lines. A lone
      // empty line would join to the same text as no lines at all.
      if (line.find_first_of("\r\n") != std::string::npos) NoForm("a line end in a notice line");
      if (i + 1 == song_.Notice.size() && line.empty()) NoForm("a last notice line that is empty");
      if (i) s_.Notices += '\n';
      s_.Notices += Utf8FromWindows1252(line);
    }
  }

  gpif::TrackSpec Track(size_t index) {
    const TrackSpec& t = song_.Tracks[index];
    bool drums = t.Flags & 0x01;
    if (t.Flags & 0x02) NoForm("a twelve-string track");
    if (t.Strings < 1 || t.Strings > 7) NoForm("a string count outside 1..7");
    if (gp6_ && t.Frets != 24) NoForm("a Guitar Pro 6 fret count other than 24");
    // Channel numbers start at 1. at() makes a number outside the list throw instead of reading
    // past it.
    const ChannelSpec& c = song_.Channels.at(t.Channel - 1);
    if (c.Chorus || c.Reverb) NoForm("a chorus or reverb send");
    if (drums && c.Program != 0) NoForm("a drum track's program other than 0");
    if (c.Program < 0 || c.Program > 127) NoForm("a program outside 0..127");
    gpif::TrackSpec g;
    g.Name = Utf8FromWindows1252(t.Name);
    g.ShortName = drums ? "Dr" : "Gt";
    g.Drums = drums;
    g.ChannelStrip = gpif::ChannelStrip(c.Volume, c.Pan);
    g.Program = c.Program;
    g.Tuning.clear();
    // The song lists the highest string first and GPIF the lowest, so the loop runs backwards:
    // with six strings, Tuning[5] goes in first. Drum strings in Guitar Pro 7 and 8 get pitch 0.
    for (int i = t.Strings - 1; i >= 0; --i) {
      g.Tuning.push_back(drums && !gp6_ ? 0 : static_cast<int>(t.Tuning[static_cast<size_t>(i)]));
    }
    // Guitar Pro 6 writes no tuning on a drum track: the reading then takes the standard
    // guitar's, which the song must hold.
    if (drums && gp6_) {
      std::vector<int> standard = {40, 45, 50, 55, 59, 64};
      if (g.Tuning != standard) NoForm("a Guitar Pro 6 drum track's tuning other than E A D G B E");
      g.Tuning.clear();
    }
    // A capo of 0 stays unset, so no capo is written.
    if (t.Capo) g.Capo = static_cast<int>(t.Capo);
    g.FretCount = static_cast<int>(t.Frets);
    if (!gp6_) {
      // The first Sound carries the program in force from the start; InstrumentChanges refers to
      // it and adds further ones after it.
      g.Sounds = {gpif::SoundSpec{.Name = SoundName(c.Program), .Program = c.Program}};
      if (drums) g.Sounds[0].Path = "Drums/Kits/Drum Kit";
    }
    return g;
  }

  // The name depends on the program alone, so comparing names, as InstrumentChanges does, is the
  // same as comparing programs.
  static std::string SoundName(int program) { return "Program " + std::to_string(program); }

  void MasterBars() {
    // Time and key carry over from measure to measure, and a flag replaces only its own part: 4/4
    // followed by a measure with flag 0x02 and Den 8 gives 4/8.
    uint8_t num = 4, den = 4;
    int key = 0, minor = 0;
    for (size_t i = 0; i < song_.Measures.size(); ++i) {
      // A copy, because the flags of the first measure may be changed below and the song must stay
      // as given.
      MeasureSpec m = song_.Measures[i];
      if (i == 0 && m.Flags == 0) m.Flags = 0x03;  // as the byte builder writes it
      gpif::MasterBarSpec g;
      if (m.Flags & 0x01) num = m.Num;
      if (m.Flags & 0x02) den = m.Den;
      g.Time = std::to_string(num) + "/" + std::to_string(den);
      g.RepeatStart = m.Flags & 0x04;
      if (m.Flags & 0x08) {
        // RepCount counts the repeats after the first play, so 1 becomes a RepeatCount of 2, and
        // less than 1 would not repeat at all.
        if (m.RepCount < 1) NoForm("a repeat end of fewer than two plays");
        g.RepeatEnd = true;
        g.RepeatCount = m.RepCount + 1;  // plays, as 5.10 holds them
      }
      if (m.Flags & 0x10) {
        // An explicit mask wins over the single ending number. Ending 3 gives mask 4 and the text
        // "3"; mask 5 gives "1 3".
        uint8_t mask =
            m.EndingMask.value_or(m.Ending ? static_cast<uint8_t>(1u << (m.Ending - 1)) : 0);
        std::vector<std::string> endings;
        for (int bit = 0; bit < 8; ++bit) {
          if (mask & (1 << bit)) endings.push_back(std::to_string(bit + 1));
        }
        if (endings.empty()) NoForm("an empty ending mask");
        for (const std::string& e : endings) {
          if (!g.AlternateEndings.empty()) g.AlternateEndings += ' ';
          g.AlternateEndings += e;
        }
      }
      if (m.Flags & 0x20) g.Section = Utf8FromWindows1252(m.Marker);
      if (m.Flags & 0x40) {
        // The key is written on every master bar, so a mark repeating the current key would leave
        // no trace. The exception is a mark with key 0 and minor 0, which passes even when nothing
        // changes.
        bool same = m.Key == key && m.Minor == minor;
        if (same && (key != 0 || minor != 0)) NoForm("a key mark that changes nothing");
        key = m.Key;
        minor = m.Minor;
      }
      g.AccidentalCount = key;
      g.Mode = minor ? "Minor" : "Major";
      g.DoubleBar = m.Flags & 0x80;
      // The measure's own feel overrides the song's; values other than 1 and 2 write none.
      uint8_t feel = m.TripletFeel.value_or(song_.TripletFeel);
      g.TripletFeel = feel == 1 ? "Triplet8th" : feel == 2 ? "Triplet16th" : "";
      // Bar length in ticks: 3/4 is three quarters of a whole note. PositionOf looks it up by
      // measure index, so exactly one entry is added per measure.
      lengths_.push_back(num * kWholeNoteTicks / den);
      s_.MasterBars.push_back(g);
    }
    for (size_t i = 0; i < song_.Directions.size(); ++i) {
      // Measure numbers start at 1, and -1 means that the direction is not used.
      int16_t measure = song_.Directions[i];
      if (measure == -1) continue;
      if (measure < 1 || static_cast<size_t>(measure) > song_.Measures.size())
        NoForm("a direction outside the measures");
      gpif::MasterBarSpec& g = s_.MasterBars[static_cast<size_t>(measure - 1)];
      (static_cast<int>(i) < kDirectionTargets ? g.Targets : g.Jumps).push_back(kDirections[i]);
    }
  }

  // A measure or track without an entry yields a shared empty list, so Voice2 may be shorter than
  // Beats or missing. The list is static so that the returned reference stays valid.
  static const std::vector<BeatSpec>& Voice(
      const std::vector<std::vector<std::vector<BeatSpec>>>& beats, size_t m, size_t t) {
    static const std::vector<BeatSpec> kNone;
    return m < beats.size() && t < beats[m].size() ? beats[m][t] : kNone;
  }

  // A voice without content is stored as a single beat with flag 0x40 and status 0. A rest has the
  // same flag but status 2, and is kept as a beat.
  static bool IsEmptyVoice(const std::vector<BeatSpec>& beats) {
    return beats.size() == 1 && beats[0].Flags == 0x40 && beats[0].Status == 0 &&
           beats[0].Duration == 0 && beats[0].Notes.empty();
  }

  // Voice 2 may only be absent or an empty placeholder. An empty voice 1 leaves Voices empty, but
  // the bar is still appended, or the bars of the following tracks would shift.
  void Bar(size_t m, size_t t) {
    const std::vector<BeatSpec>& beats = Voice(song_.Beats, m, t);
    const std::vector<BeatSpec>& second = Voice(song_.Voice2, m, t);
    if (!second.empty() && !IsEmptyVoice(second)) NoForm("a second voice");
    if (beats.empty()) NoForm("a voice of no beats");
    gpif::BarSpec bar;
    bar.Clef = song_.Tracks[t].Flags & 0x01 ? "Neutral" : "G2";
    if (!IsEmptyVoice(beats)) {
      gpif::VoiceSpec voice;
      for (size_t i = 0; i < beats.size(); ++i) Beat(m, t, i, &voice);
      bar.Voices = {voice};
    }
    s_.MasterBars[m].Bars.push_back(bar);
  }

  // The GPIF string of version 5 string s (1 = highest).
  int GpifString(size_t t, int s) const { return song_.Tracks[t].Strings - s; }

  // Appends the beat, preceded by its grace beats. Positions in voice->Beats can therefore run
  // ahead of `index`, which counts the song's beats and is what recorded changes refer to.
  void Beat(size_t m, size_t t, size_t index, gpif::VoiceSpec* voice) {
    const BeatSpec& b = Voice(song_.Beats, m, t)[index];
    const TrackSpec& track = song_.Tracks[t];
    bool drums = track.Flags & 0x01;
    gpif::BeatSpec g;
    if (b.Flags & 0x80) NoForm("beat flag 0x80");
    if (b.Flags & 0x40) {
      if (b.Status != 2) NoForm("an empty beat that is not its voice's only beat");
      if (!b.Notes.empty()) NoForm("a rest with notes");
    }
    if (b.Duration < -2 || b.Duration > 4) NoForm("a duration outside -2..4");
    g.Rhythm.NoteValue = kNoteValues[b.Duration + 2];
    if (b.Flags & 0x01) g.Rhythm.Dots = 1;
    if (b.Flags & 0x20) {
      uint32_t n = b.Tuplet;
      if (n < 3 || n > 13 || n == 4 || n == 8) NoForm("a tuplet outside the table");
      g.Rhythm.TupletNum = static_cast<int>(n);
      // Gives 3:2, then 5, 6 and 7 to 4, and 9 to 13 to 8. With this rule 4 and 8 would come out
      // as 4:4 and 8:8, which change nothing.
      g.Rhythm.TupletDen = n == 3 ? 2 : n <= 7 ? 4 : 8;
    }
    if (b.Flags & 0x02) g.Chord = 0;
    if (b.Flags & 0x04) g.FreeText = Utf8FromWindows1252(b.Text);
    // The tapping cannot go onto a note yet, so the result is kept until the first note is built
    // below.
    bool tapped = (b.Flags & 0x08) && BeatEffects(b, &g);
    if (b.Flags & 0x10) Mix(b, m, t, index);

    // String numbers start at 1, so starting from 0 refuses a string below 1; requiring a rise
    // also refuses two notes on one string.
    int previous = 0;
    std::optional<int> dynamic;
    std::optional<uint8_t> tremolo;
    size_t tremoloNotes = 0;
    std::vector<gpif::BeatSpec> graces;
    for (size_t i = 0; i < b.Notes.size(); ++i) {
      const NoteSpec& n = b.Notes[i];
      if (n.String <= previous || n.String > track.Strings) NoForm("notes out of string order");
      // The string of a drum note is not carried over, so only strings that follow from the note's
      // place in the beat are accepted.
      if (drums && n.String != static_cast<int>(i) + 1) NoForm("drum notes off strings 1, 2, ...");
      previous = n.String;
      if (!(n.Flags & 0x20)) NoForm("a note without type and fret");
      // A note without flag 0x10 plays at 6 (F), and a flagged dynamic of 0 counts as 1. GPIF
      // holds one dynamic per beat, so all the notes must agree.
      int dyn = (n.Flags & 0x10) ? (n.Dynamic ? n.Dynamic : 1) : 6;
      if (dynamic && *dynamic != dyn) NoForm("notes of one beat with different dynamics");
      dynamic = dyn;
      gpif::NoteSpec note;
      if (drums) {
        DrumNote(n.Fret, &note);
      } else {
        // The pitch is the open string plus the fret: fret 3 on an open string of 64 gives 67.
        note.String = GpifString(t, n.String);
        note.Fret = n.Fret;
        if (!gp6_)
          note.Midi = static_cast<int>(track.Tuning[static_cast<size_t>(n.String - 1)]) + n.Fret;
      }
      if (!gp6_) note.InstrumentArticulation = 0;
      note.Tapped = tapped && i == 0;  // the beat's tapping, on its first note
      if (n.Type == 2) note.TieDestination = true;
      if (n.Type == 3) note.Muted = true;
      if (n.Flags & 0x04) note.AntiAccent = true;
      // Both flags together give 12. NoteEffects may add the staccato bit, so the accent is stored
      // only after that call.
      int accent = (n.Flags & 0x02 ? 4 : 0) | (n.Flags & 0x40 ? 8 : 0);
      if (n.Flags & 0x80) {
        note.LeftFingering = "P";
        note.RightFingering = "P";
      }
      if (n.Flags & 0x08) {
        // Must follow the position set above, because a grace note takes its string from this
        // note.
        uint8_t speed = NoteEffects(n, t, &note, &accent, &graces);
        if (speed) {
          tremolo = speed;
          ++tremoloNotes;
        }
      }
      if (accent) note.Accent = accent;
      g.Notes.push_back(note);
    }
    if (tremolo) {
      // GPIF holds the tremolo on the beat, so marks on just some of the notes cannot be
      // expressed.
      if (tremoloNotes != b.Notes.size()) NoForm("tremolo picking on some notes of a beat only");
      g.Tremolo = kTremolos[*tremolo];
    }
    // A rest has no note to take a dynamic from and gets F.
    g.Dynamic = kDynamics[dynamic.value_or(6) - 1];
    // Grace beats come before the main beat in the order of its notes, each with a single note.
    for (gpif::BeatSpec& grace : graces) voice->Beats.push_back(grace);
    voice->Beats.push_back(g);
  }

  void DrumNote(int number, gpif::NoteSpec* note) const {
    if (!gp6_) {
      note->String = 0;  // Guitar Pro 7 puts every drum note on its kit's string 0
      note->Fret = number;
      note->Midi = number;
      return;
    }
    // 38 becomes Element 1, Variation 0; a number outside the table, such as 36, is kept in Fret.
    if (std::optional<DrumPiece> piece = DrumPieceOf(number)) {
      note->Element = piece->Element;
      note->Variation = piece->Variation;
    } else {
      note->Fret = number;
    }
  }

  // The beat effect bytes onto the beat; true for a tapping, which goes on a note.
  bool BeatEffects(const BeatSpec& b, gpif::BeatSpec* g) {
    // The blocks below follow the order of the fields in the bytes, not of the flag bits. Moving
    // one that reads a byte would make every later field read the wrong data.
    Bytes in(b.Effects);
    bool tapped = false;
    uint8_t ef1 = in.U8();
    uint8_t ef2 = in.U8();
    if (ef1 & 0x20) {
      switch (in.U8()) {
        case 0:
          g->Whammy = gpif::WhammySpec{};
          break;
        case 1:
          if (b.Notes.empty()) NoForm("a tapping without notes");
          tapped = true;
          break;
        case 2:
          g->Slapped = true;
          break;
        case 3:
          g->Popped = true;
          break;
        default:
          NoForm("a tap, slap or pop byte above 3");
      }
    }
    if (ef2 & 0x04) {
      SkipBendPoints(in);
      g->Whammy = gpif::WhammySpec{};
    }
    if (ef1 & 0x40) {
      uint8_t up = in.U8();
      uint8_t down = in.U8();
      // Exactly one of the two speeds may be set, since Brush holds a single direction.
      if ((up != 0) == (down != 0)) NoForm("a stroke both ways or neither");
      g->Brush = up ? "Up" : "Down";
    }
    if (ef2 & 0x02) g->PickStroke = in.U8() == 1 ? "Up" : "Down";
    if (ef1 & 0x10) g->Fadding = "FadeIn";
    if (ef1 & 0x02) g->VibratoWTremBar = "Wide";
    in.End();
    return tapped;
  }

  void Mix(const BeatSpec& b, size_t m, size_t t, size_t index) {
    Bytes in(b.Mix);
    // A negative value means no change, here and for the six values and the tempo below.
    int8_t instrument = in.I8();
    for (int i = 0; i < 4; ++i) in.I32();  // RSE
    int8_t values[6];
    for (int8_t& v : values) {
      v = in.I8();
      if (v >= 0) NoForm("a volume, pan, chorus, reverb, phaser or tremolo change");
    }
    in.SkipSizedText();  // tempo name
    int32_t tempo = in.I32();
    // These two bytes exist only when the tempo changes; reading them regardless would shift all
    // the fields after them.
    if (tempo >= 0) in.Skip(2);  // transition, hidden
    in.U8();                     // all tracks
    in.U8();                     // wah-wah
    in.SkipSizedText();
    in.SkipSizedText();
    in.End();
    if (tempo >= 0) {
      // Convert works out tempo positions from the beats of track 0, so an index into another
      // track's beats would point elsewhere.
      if (t != 0) NoForm("a tempo change off the first track");
      tempos_.push_back({m, index, tempo});
    }
    if (instrument >= 0) {
      // Changes are expressed by naming a Sound, and Track creates Sounds for Guitar Pro 7 and 8
      // only.
      if (gp6_) NoForm("an instrument change in a Guitar Pro 6 score");
      instruments_[t].push_back({m, index, instrument});
    }
  }

  // The note's effect bytes onto the note; the grace note as a grace beat. Returns the
  // tremolo picking speed, 0 for none.
  uint8_t NoteEffects(const NoteSpec& n, size_t t, gpif::NoteSpec* note, int* accent,
                      std::vector<gpif::BeatSpec>* graces) {
    // As in BeatEffects, the order of the reading blocks is the order of the fields and must stay.
    Bytes in(n.Effects);
    uint8_t ef1 = in.U8();
    uint8_t ef2 = in.U8();
    if (ef1 & 0x04) NoForm("the old slide bit");
    if (ef1 & 0x02) note->HopoOrigin = true;
    if (ef1 & 0x08) note->LetRing = true;
    if (ef1 & 0x01) {
      SkipBendPoints(in);
      note->Bend = gpif::BendSpec{.OriginOffset = 0, .DestinationOffset = 100};
    }
    if (ef1 & 0x10) {
      if (song_.Tracks[t].Flags & 0x01) NoForm("a grace note on a drum track");
      int fret = in.U8();
      uint8_t dyn = in.U8();
      uint8_t transition = in.U8();
      uint8_t duration = in.U8();
      uint8_t flags = in.U8();
      if (dyn < 1 || dyn > 8 || transition > 3 || duration < 1 || duration > 3)
        NoForm("a grace note field out of range");
      // The grace note becomes a beat of its own with one note on the main note's string. Its
      // transition is 1 for a slide, 2 for a bend, 3 for a hammer-on or pull-off, and 0 for none.
      gpif::BeatSpec grace{.GraceNotes = flags & 0x02 ? "OnBeat" : "BeforeBeat",
                           .Dynamic = kDynamics[dyn - 1]};
      grace.Rhythm.NoteValue = kGraceValues[duration];
      gpif::NoteSpec gn{.String = note->String, .Fret = fret};
      if (!gp6_) gn.InstrumentArticulation = 0;
      if (flags & 0x01) gn.Muted = true;
      if (transition == 1) gn.SlideFlags = 2;
      if (transition == 2) gn.Bend = gpif::BendSpec{};
      if (transition == 3) gn.HopoOrigin = true;
      grace.Notes = {gn};
      graces->push_back(grace);
    }
    // Adds to the accent bits the caller has already set instead of replacing them.
    if (ef2 & 0x01) *accent |= 1;
    if (ef2 & 0x02) note->PalmMuted = true;
    uint8_t tremolo = 0;
    if (ef2 & 0x04) {
      tremolo = in.U8();
      if (tremolo < 1 || tremolo > 3) NoForm("a tremolo picking speed outside 1..3");
    }
    if (ef2 & 0x08) {
      uint8_t bits = in.U8();
      if (bits == 0 || bits > 63) NoForm("slide bits outside 1..63");
      note->SlideFlags = bits;
    }
    if (ef2 & 0x10) {
      uint8_t kind = in.U8();
      if (kind < 1 || kind > 5) NoForm("a harmonic kind outside 1..5");
      // Kinds 2 and 3 have extra bytes of their own, three and one, which must be passed even
      // though the harmonic fret is always written as 12.
      if (kind == 2) in.Skip(3);
      if (kind == 3) in.Skip(1);
      note->HarmonicType = kHarmonics[kind];
      if (kind == 2 || kind == 3) note->HarmonicFret = 12;
    }
    if (ef2 & 0x20) {
      int8_t fret = in.I8();
      in.U8();  // period
      if (fret < 0) NoForm("a negative trill fret");
      const TrackSpec& track = song_.Tracks[t];
      // Trill holds a pitch and not a fret: fret 5 on an open string of 59 gives 64.
      note->Trill = static_cast<int>(track.Tuning[static_cast<size_t>(n.String - 1)]) + fret;
    }
    if (ef2 & 0x40) note->Vibrato = "Slight";
    if (ef2 & 0x80) NoForm("note effect bit 0x80");
    in.End();
    return tremolo;
  }

  // The point of beat `index` of the track's voice 1 in measure m, as a ratio of the
  // bar that the reading's rounding brings back to the beat's start.
  std::string PositionOf(size_t m, size_t t, size_t index) const {
    const std::vector<BeatSpec>& beats = Voice(song_.Beats, m, t);
    uint32_t start = 0;
    // Adds up the song's own beats before `index`; grace beats are not among them and take no time
    // here.
    for (size_t i = 0; i < index; ++i) {
      const BeatSpec& b = beats[i];
      uint32_t xlet = (b.Flags & 0x20) ? b.Tuplet : 0;
      start += BeatLength(b.Duration, xlet, b.Flags & 0x01);
    }
    uint32_t length = lengths_[m];
    // Only the last beat may start at or after the bar's end, which gives a ratio of 1 or more.
    if (start >= length && index + 1 != beats.size()) NoForm("a change on a beat past its bar");
    if (start == 0) return "0";
    // The division can land just below the true ratio, and rounding down would then lose a tick:
    // 1.0 / 49 * 49 is slightly under 1. The loop moves the ratio up by the smallest steps until
    // the start comes back, and Num keeps that exact double in the text.
    double ratio = static_cast<double>(start) / length;
    while (std::floor(ratio * length) < start) ratio = std::nextafter(ratio, 2.0);
    return gpif::Num(ratio);
  }

  // Guitar Pro 7 and 8: every instrument change as a Sound automation naming a Sound of
  // its program.
  void InstrumentChanges() {
    // Tracks without changes do not appear in the map and keep Automations unset, which stands for
    // one automation at bar 0.
    for (auto& [t, changes] : instruments_) {
      gpif::TrackSpec& g = s_.Tracks[t];
      // A list given here replaces that default, so it has to open with the first Sound itself.
      std::vector<gpif::AutomationSpec> automations = {
          gpif::AutomationSpec{.Type = "Sound", .Value = gpif::SoundRef(g.Sounds[0])}};
      int inForce = *g.Program;
      for (const TimedChange& c : changes) {
        if (c.Value == inForce) NoForm("an instrument change to the program in force");
        // That point is already taken by the automation that opens the list.
        if (c.Measure == 0 && c.Beat == 0) NoForm("an instrument change at the song's start");
        inForce = c.Value;
        std::string name = SoundName(c.Value);
        bool known = false;
        // A program that returns reuses its Sound, so each program is listed once.
        for (const gpif::SoundSpec& s : g.Sounds) known |= s.Name == name;
        if (!known) g.Sounds.push_back(gpif::SoundSpec{.Name = name, .Program = c.Value});
        gpif::SoundSpec named{.Name = name};
        automations.push_back(gpif::AutomationSpec{.Type = "Sound",
                                                   .Bar = static_cast<int>(c.Measure),
                                                   .Position = PositionOf(c.Measure, t, c.Beat),
                                                   .Value = gpif::SoundRef(named)});
      }
      g.Automations = automations;
    }
  }

  const SongSpec& song_;
  GpifOptions o_;
  bool gp6_;
  gpif::ScoreSpec s_;
  std::vector<uint32_t> lengths_;  // each bar's ticks
  std::vector<TimedChange> tempos_;
  std::map<size_t, std::vector<TimedChange>> instruments_;
};

}  // namespace

std::string Utf8FromWindows1252(std::string_view text) {
  std::string out;
  for (char ch : text) {
    auto c = static_cast<uint8_t>(ch);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') NoForm("a control character in a text");
    if (c >= 0x80 && c < 0xA0) {
      char32_t u = kHigh1252[c - 0x80];
      if (!u) NoForm("a byte Windows-1252 leaves undefined");
      PutUtf8(&out, u);
    } else {
      PutUtf8(&out, c);
    }
  }
  return out;
}

// Uses a fresh converter for each call, so no changes or bar lengths carry over from an earlier
// song.
gpif::ScoreSpec GpifFromSong(const SongSpec& song, const GpifOptions& options) {
  return SongToScore(song, options).Convert();
}

}  // namespace lorvane::test

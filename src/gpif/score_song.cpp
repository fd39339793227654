/*
 * Turns a parsed GPIF tree into the song-level fields of pP and of the GpifScore, stopping at the
 * first failure. A failing step returns nonzero, and its callers pass that on as 1. Id tables come
 * first because listed tracks are looked up through them. Track headers then leave their starting
 * programs, and the master bars leave the measure count, for the two automation passes at the end.
 * pP->CurTrk and pP->CurMeas serve as the loop counters, so they name the track or measure in hand
 * while a step runs and return to 0 once it succeeds.
 */
#include "gpif/score_song.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/context.h"
#include "core/job.h"
#include "core/memory.h"
#include "core/report.h"
#include "core/tally.h"
#include "core/ticks.h"
#include "gpif/document_text.h"
#include "gpif/gpif_score.h"
#include "gpif/numbers.h"
#include "notation/repeats.h"
#include "notation/song_info.h"
#include "notation/song_structure.h"
#include "notation/track_setup.h"

namespace lorvane {

namespace {

// ---- values

// Whether an element's trimmed text is `word`.
bool TextIs(pugi::xml_node element, std::string_view word) {
  // A missing element reads as empty text, so it matches no non-empty word and callers need no
  // separate test for it.
  return TrimXmlSpace(TextOf(element)) == word;
}

// An integer element within [min, max]; " OutRange" at it otherwise.
uint16_t IntegerAt(pugi::xml_node element, int64_t min, int64_t max, int64_t* value) {
  // On failure *value is left unset, so a caller must test the result before using it.
  GpifInteger n;
  if (!ParseInteger(TextOf(element), &n) || !n.Within(min, max)) return OutRangeAt(element);
  *value = n.Value();
  return 0;
}

// No range is applied here: ChannelLevel clamps its levels, and the automation passes judge
// positions and tempos themselves.
uint16_t FloatAt(pugi::xml_node element, double* value) {
  return ParseFloat(TextOf(element), value) ? 0 : OutRangeAt(element);
}

// An automation's bar, an integer of any size at least 0 (one past every bar is kept as
// such); missing: 0.
uint16_t AutomationBar(pugi::xml_node automation, uint64_t* bar) {
  pugi::xml_node element = automation.child("Bar");
  *bar = 0;
  if (!element) return 0;
  GpifInteger n;
  // A negative zero passes as 0; any other negative number is refused.
  if (!ParseInteger(TextOf(element), &n) || (n.Negative && n.Magnitude != 0)) {
    return OutRangeAt(element);
  }
  *bar = n.Huge ? UINT64_MAX : n.Magnitude;
  return 0;
}

// A missing Position counts as 0. Callers treat a position of 0 or less in bar 0 as the start of
// the song.
uint16_t AutomationPosition(pugi::xml_node automation, double* position) {
  pugi::xml_node element = automation.child("Position");
  *position = 0;
  return element ? FloatAt(element, position) : 0;
}

// ---- id tables

uint16_t BuildIdTables(GpifScore* s) {
  // Indexes the six sections by id through pointers to members, so one loop serves all of them.
  // The order of kTables decides which fault is told when several sections have one.
  struct Table {
    IdTable GpifScore::*Member;
    const char* Section;
    const char* Item;
  };
  static const Table kTables[] = {
      {&GpifScore::Tracks, "Tracks", "Track"}, {&GpifScore::Bars, "Bars", "Bar"},
      {&GpifScore::Voices, "Voices", "Voice"}, {&GpifScore::Beats, "Beats", "Beat"},
      {&GpifScore::Notes, "Notes", "Note"},    {&GpifScore::Rhythms, "Rhythms", "Rhythm"},
  };
  for (const Table& t : kTables) {
    pugi::xml_node fault;
    switch ((s->*t.Member).Build(s->Gpif.child(t.Section), t.Item, &fault)) {
      case IdTable::Built::Done:
        break;
      case IdTable::Built::Repeated: {
        const char* id = fault.attribute("id").value();
        return BadIdAt(fault, id, static_cast<uint32_t>(std::strlen(id)));
      }
      case IdTable::Built::NoId:
        return BadIdAt(fault, "none", 4);
      case IdTable::Built::NoMemory:
        return NoMemoryForScore();
    }
  }
  // At least one entry is requested even with no rhythms, so a null RhythmInfo can only mean that
  // memory was refused. The entries start zeroed.
  uint32_t rhythms = s->Rhythms.Count();
  s->RhythmInfo =
      static_cast<GpifRhythm*>(AllocZeroed((rhythms ? rhythms : 1) * sizeof(GpifRhythm)));
  return s->RhythmInfo ? 0 : NoMemoryForScore();
}

// ---- song texts

constexpr uint32_t kSongTextWidth = 255;
// Lines past this many would make the notice's heap size pass 32 bits.
constexpr uint64_t kMaxNoticeLines = 16711935;

void ReadSongText(pugi::xml_node score, const char* name, IdentRec* rec) {
  rec->Len = ToDocumentText(TextOf(score.child(name)), rec->Text, kSongTextWidth);
}

// The line at *rest (up to CR LF, LF or CR) and *rest past its end.
std::string_view NextLine(std::string_view* rest) {
  // CR LF counts as one line end, and a lone CR or LF as one each: "a\r\n\rb" gives "a", an empty
  // line and "b".
  size_t end = 0;
  while (end < rest->size() && (*rest)[end] != '\r' && (*rest)[end] != '\n') ++end;
  std::string_view line = rest->substr(0, end);
  if (end < rest->size()) {
    end += (*rest)[end] == '\r' && end + 1 < rest->size() && (*rest)[end + 1] == '\n' ? 2 : 1;
  }
  *rest = rest->substr(end);
  return line;
}

// Works in two passes over the same text: the first counts lines and converted bytes for
// StartNoticeLines, the second converts again and appends. Both must split and convert alike, or
// the announced sizes would not match what is appended. "A\n\nB\n" loses its last line end and
// gives three lines, the middle one empty.
uint16_t ReadNotices(pugi::xml_node notices) {
  std::string_view text = TextOf(notices);
  // Trailing empty lines are dropped: the lines run up to the last character that is not
  // a line end.
  size_t used = text.size();
  while (used > 0 && (text[used - 1] == '\r' || text[used - 1] == '\n')) --used;
  text = text.substr(0, used);
  if (text.empty()) return 0;
  uint64_t lines = 0;
  size_t bytes = 0;
  char line[kSongTextWidth + 1];
  std::string_view rest = text;
  // The text is not empty and does not end in a line end, so the rest runs out exactly with the
  // last line and no empty line is counted after it.
  do {
    bytes += ToDocumentText(NextLine(&rest), line, kSongTextWidth);
    ++lines;
  } while (!rest.empty());
  // Tested before StartNoticeLines, which is handed the line count to set up the notice.
  if (lines >= kMaxNoticeLines) return FailAt(notices, "Malloc pP->Notice2");
  pP->InPos = OffsetOf(notices);
  if (StartNoticeLines(lines, bytes)) return 1;
  rest = text;
  for (uint64_t i = 0; i < lines; ++i) {
    uint32_t n = ToDocumentText(NextLine(&rest), line, kSongTextWidth);
    AppendNoticeLine(line, n);
  }
  EndNoticeLines();
  return 0;
}

// Words is read straight into the author record, while Music goes into a temporary record that
// JoinAuthor receives. That call has to follow the loop, once the author record holds this score's
// Words.
uint16_t ReadSongTexts(const GpifScore& s) {
  pugi::xml_node score = s.Gpif.child("Score");
  static const struct {
    const char* Name;
    IdentIndex Index;
  } kTexts[] = {
      {"Title", IdentTitle},   {"SubTitle", IdentSubtitle},
      {"Artist", IdentArtist}, {"Album", IdentAlbum},
      {"Words", IdentAuthor},  {"Copyright", IdentCopyright},
      {"Tabber", IdentTab},    {"Instructions", IdentInstructions},
  };
  for (const auto& t : kTexts) ReadSongText(score, t.Name, &pP->Ident[t.Index]);
  IdentRec music{};
  ReadSongText(score, "Music", &music);
  JoinAuthor(music);
  return ReadNotices(score.child("Notices"));
}

// ---- tracks

constexpr uint32_t kDefaultFrets = 24;
constexpr int64_t kMaxFrets = 99;
constexpr int64_t kMaxPitch = 127;
constexpr int64_t kMaxChannelProgram = 255;
// Volume and pan are on the channel's 0 to 16 scale, so the default pan of 8 is the middle.
constexpr uint8_t kDefaultVolume = 13;
constexpr uint8_t kDefaultPan = 8;
// Pan and volume are the last two of these 13 words, so a list with fewer words lacks at least one
// of them and the defaults stay.
constexpr uint32_t kChannelStripWords = 13;
constexpr uint32_t kPanWord = 11;  // counted from 0
constexpr uint32_t kVolumeWord = 12;
// As MIDI pitches these are the guitar's E A D G B E. SetStrings reverses them as it does a tuning
// from the file.
constexpr uint8_t kGpifStandardTuning[] = {40, 45, 50, 55, 59, 64};  // lowest string first

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Where a Staves element exists, its Staff children are counted, and none gives 0. Only without
// that element does the instrument's reference decide: a name ending in "-gs" or "GrandStaff" has
// two staves, any other one.
uint32_t StavesOf(pugi::xml_node track, pugi::xml_node staves) {
  if (staves) {
    uint32_t n = 0;
    for (pugi::xml_node staff = staves.child("Staff"); staff; staff = staff.next_sibling("Staff")) {
      ++n;
    }
    return n;
  }
  std::string_view instrument = track.child("Instrument").attribute("ref").value();
  return EndsWith(instrument, "-gs") || EndsWith(instrument, "GrandStaff") ? 2 : 1;
}

// Either sign is enough: the General MIDI table, compared exactly, or the instrument set's type,
// compared after trimming.
bool IsDrumTrack(pugi::xml_node track) {
  return std::strcmp(track.child("GeneralMidi").attribute("table").value(), "Percussion") == 0 ||
         TextIs(track.child("InstrumentSet").child("Type"), "drumKit");
}

// The property on the track, else on its first staff.
pugi::xml_node TrackProperty(const GpifTrack& g, const char* name) {
  pugi::xml_node p = PropertyOf(g.Element, name);
  return p ? p : PropertyOf(g.FirstStaff, name);
}

// Leaves the pitches lowest string first, as the file has them. A missing or empty tuning gives a
// count of 0, which SetStrings replaces with the standard one.
uint16_t ReadTuning(const GpifTrack& g, uint8_t* pitches, uint32_t* count) {
  pugi::xml_node list = TrackProperty(g, "Tuning").child("Pitches");
  *count = 0;
  std::string_view rest = TextOf(list);
  std::string_view word;
  while (NextWord(&rest, &word)) {
    GpifInteger n;
    if (!ParseInteger(word, &n) || !n.Within(0, kMaxPitch)) return OutRangeAt(list);
    // Strings beyond the array are still counted but not stored; the count then makes the return
    // below refuse the tuning.
    if (*count < kMaxReadStrings) pitches[*count] = static_cast<uint8_t>(n.Value());
    ++*count;
  }
  return *count > kMaxReadStrings ? OutRangeAt(list) : 0;
}

// Version 5's strings are numbered from the highest, the file's pitches from the lowest.
void SetStrings(TrackState* t, GpifTrack* g, const uint8_t* pitches, uint32_t count) {
  if (count == 0) {
    pitches = kGpifStandardTuning;
    count = sizeof kGpifStandardTuning;
  }
  // With the standard tuning, string 0 takes pitches[5], which is 64, and string 5 takes
  // pitches[0], which is 40.
  t->Rec.Strings = static_cast<uint16_t>(count);
  for (int i = 0; i < kMaxReadStrings; ++i) {
    // The shift is made for absent strings too, so the first string's bit ends in the same place
    // whatever the count; absent strings leave zeros in the low bits.
    t->AllStr = static_cast<uint8_t>(t->AllStr << 1);
    if (i >= static_cast<int>(count)) continue;
    t->AllStr |= 1;
    g->Pitch[i] = pitches[count - 1 - i];
    SetStringTuning(t, i, g->Pitch[i]);
  }
}

// The capo may stand on the track or its first staff, but the fret count is read from the first
// staff only. A missing capo leaves Rec.Capo as it was, while a missing fret count gives 24.
uint16_t ReadCapoAndFrets(TrackState* t, const GpifTrack& g) {
  pugi::xml_node capo = TrackProperty(g, "CapoFret").child("Fret");
  if (capo) {
    int64_t fret;
    if (IntegerAt(capo, 0, kMaxCapo, &fret)) return 1;
    t->Rec.Capo = static_cast<uint8_t>(fret);
  }
  pugi::xml_node frets = PropertyOf(g.FirstStaff, "FretCount").child("Number");
  t->FretNb = kDefaultFrets;
  if (frets) {
    int64_t n;
    if (IntegerAt(frets, 1, kMaxFrets, &n)) return 1;
    t->FretNb = static_cast<uint32_t>(n);
  }
  return 0;
}

bool IsSoundAutomation(pugi::xml_node automation) {
  return TextIs(automation.child("Type"), "Sound");
}

// Whether `value` is the sound's Path, Name and Role, each trimmed, joined by ';'.
bool NamesSound(std::string_view value, pugi::xml_node sound) {
  const char* const kParts[] = {"Path", "Name", "Role"};
  for (int i = 0; i < 3; ++i) {
    std::string_view part = TrimXmlSpace(TextOf(sound.child(kParts[i])));
    // Comparing prefixes instead of splitting at ';' lets a part contain a ';' itself. With Path
    // "a/b", Name "Lead" and Role "User", only "a/b;Lead;User" matches.
    if (value.substr(0, part.size()) != part) return false;
    value.remove_prefix(part.size());
    if (i < 2) {
      if (value.empty() || value[0] != ';') return false;
      value.remove_prefix(1);
    }
  }
  // Text left after the Role means the automation names another sound, even though all three parts
  // matched as prefixes.
  return value.empty();
}

// The first Sound of the track that the automation names, or none.
pugi::xml_node SoundOf(pugi::xml_node track, pugi::xml_node automation) {
  std::string_view value = TrimXmlSpace(TextOf(automation.child("Value")));
  pugi::xml_node sounds = track.child("Sounds");
  for (pugi::xml_node sound = sounds.child("Sound"); sound; sound = sound.next_sibling("Sound")) {
    if (NamesSound(value, sound)) return sound;
  }
  return {};
}

// Every Sound automation's bar and position, in document order, then the element that
// gives the program the track starts with: the General MIDI program, else the program of
// the first Sound that an automation at the start names, else of the first Sound.
uint16_t ReadSoundStart(pugi::xml_node track, pugi::xml_node* program) {
  pugi::xml_node automations = track.child("Automations");
  pugi::xml_node startSound;
  for (pugi::xml_node a = automations.child("Automation"); a; a = a.next_sibling("Automation")) {
    if (!IsSoundAutomation(a)) continue;
    uint64_t bar;
    double position;
    // Bar and position are checked before any automation is skipped, even when the General MIDI
    // program will win. ReadInstrumentChanges relies on this and ignores the results when it reads
    // them again.
    if (AutomationBar(a, &bar)) return 1;
    if (AutomationPosition(a, &position)) return 1;
    if (startSound || bar != 0 || position > 0) continue;
    pugi::xml_node sound = SoundOf(track, a);
    // A named sound without a program is passed over, so a later automation at the start can still
    // supply one.
    if (sound.child("MIDI").child("Program")) startSound = sound;
  }
  *program = track.child("GeneralMidi").child("Program");
  if (*program) return 0;
  // With no Sound at all the node stays empty and so does *program; ReadChannel then uses program
  // 0.
  if (!startSound) startSound = track.child("Sounds").child("Sound");
  *program = startSound.child("MIDI").child("Program");
  return 0;
}

// A level of the channel strip, 0..1 as the file gives it, in the channel's 0..16.
uint8_t ChannelLevel(double fraction) {
  // Rounds down, so 0.5 gives 8 and 0.79 (12.64) gives 12. The limits are applied before the cast
  // to a byte, and the negated test also turns a NaN into 0.
  double level = std::floor(fraction * 16);
  if (!(level > 0)) return 0;
  return level >= kChannelMaxLevel ? kChannelMaxLevel : static_cast<uint8_t>(level);
}

uint16_t ReadChannel(TrackState* t, GpifTrack* g) {
  pugi::xml_node programElement;
  if (ReadSoundStart(g->Element, &programElement)) return 1;
  int64_t program = 0;
  if (programElement) {
    // A drum track's program may go up to 255 because it is only checked: the channel entry below
    // takes 0 in its place.
    int64_t max = t->Percussion ? kMaxChannelProgram : kMaxProgram;
    if (IntegerAt(programElement, 0, max, &program)) return 1;
  }
  ChannelEntry entry{t->Percussion ? 0u : static_cast<uint32_t>(program), kDefaultVolume,
                     kDefaultPan, 0, 0};
  pugi::xml_node parameters = g->Element.child("RSE").child("ChannelStrip").child("Parameters");
  std::string_view rest = TextOf(parameters);
  // A shorter list keeps the default volume and pan without a failure. In a long enough list only
  // the pan and volume words are parsed; the others may hold anything.
  if (CountWords(rest) >= kChannelStripWords) {
    std::string_view word, pan, volume;
    for (uint32_t i = 0; i <= kVolumeWord && NextWord(&rest, &word); ++i) {
      if (i == kPanWord) pan = word;
      if (i == kVolumeWord) volume = word;
    }
    double p, v;
    if (!ParseFloat(pan, &p) || !ParseFloat(volume, &v)) return OutRangeAt(parameters);
    entry.Pan = ChannelLevel(p);
    entry.Volume = ChannelLevel(v);
  }
  // Kept as the program in force at the start, against which ReadInstrumentChanges compares the
  // first change. It is 0 for a drum track.
  g->Program = static_cast<uint8_t>(entry.Program);
  return ApplyChannel(t, entry);
}

uint16_t ReadTrackHeader(GpifScore* s, uint32_t k, pugi::xml_node element) {
  TrackState* t = &pP->Tracks[k];
  GpifTrack* g = &s->Order[k];
  g->Element = element;
  pugi::xml_node staves = element.child("Staves");
  g->FirstStaff = staves.child("Staff");
  g->Staves = StavesOf(element, staves);
  // The running total of staves gives each track its offset: tracks with 1, 2 and 1 staves start
  // at 0, 1 and 3. Headers must therefore be read in playing order, once each.
  g->FirstBarWord = s->StaffCount;
  s->StaffCount += g->Staves;
  // Comes before ReadChannel, where t->Percussion chooses the program's range and whether it is
  // used.
  if (IsDrumTrack(element)) MarkDrumTrack(t);
  // pP->TrkNme is one buffer shared by all tracks, so KeepTrackName has to run before the next
  // header converts its name into it.
  uint32_t name = ToDocumentText(TextOf(element.child("Name")), pP->TrkNme, kTrackNameWidth);
  KeepTrackName(t, name);
  uint8_t pitches[kMaxReadStrings];
  uint32_t count;
  if (ReadTuning(*g, pitches, &count)) return 1;
  SetStrings(t, g, pitches, count);
  if (ReadCapoAndFrets(t, *g)) return 1;
  return ReadChannel(t, g);
}

// The master track's list of ids sets the order. If it is missing or has no words, the tracks are
// taken in the order of the id table.
uint16_t ReadTracks(GpifScore* s) {
  pugi::xml_node list = s->Gpif.child("MasterTrack").child("Tracks");
  std::string_view words = TextOf(list);
  bool listed = CountWords(words) > 0;
  uint32_t count = listed ? CountWords(words) : s->Tracks.Count();
  // The upper limit is tested before the allocation and before pP->Tracks is indexed by this
  // count.
  if (count == 0 || count > static_cast<uint32_t>(kMaxTracks)) {
    return OutRangeAt(list ? list : s->Gpif);
  }
  s->Order = static_cast<GpifTrack*>(AllocZeroed(count * sizeof(GpifTrack)));
  if (!s->Order) return NoMemoryForScore();
  s->OrderCount = count;
  pP->TrkNb = static_cast<int32_t>(count);
  std::string_view word;
  for (pP->CurTrk = 0; pP->CurTrk < count; ++pP->CurTrk) {
    pugi::xml_node element;
    if (listed) {
      // The result needs no test: the loop runs exactly as many times as CountWords found words in
      // this same text.
      NextWord(&words, &word);
      int32_t index = s->Tracks.Find(word);
      if (index < 0) return BadIdAt(list, word.data(), static_cast<uint32_t>(word.size()));
      element = s->Tracks.Element(index);
    } else {
      element = s->Tracks.Element(pP->CurTrk);
    }
    if (ReadTrackHeader(s, pP->CurTrk, element)) return 1;
  }
  pP->CurTrk = 0;
  return 0;
}

// ---- master bars

constexpr uint32_t kMaxMeasures = 65535;
constexpr int64_t kMaxPlays = 100;
constexpr int64_t kMinPlays = 2;
// Each ending from 1 to 8 has its own bit in the eight-bit mask.
constexpr int64_t kMaxEndingBit = 8;
constexpr uint8_t kNoTripletFeel = 0;

uint16_t ReadMasterBarCount(GpifScore* s) {
  pugi::xml_node bars = s->Gpif.child("MasterBars");
  uint32_t count = 0;
  for (pugi::xml_node b = bars.child("MasterBar"); b; b = b.next_sibling("MasterBar")) {
    // Counting stops at 65536, which is enough to refuse the score without walking the rest.
    if (++count > kMaxMeasures) break;
  }
  if (count == 0 || count > kMaxMeasures) return OutRangeAt(bars ? bars : s->Gpif);
  s->MasterBars = static_cast<pugi::xml_node*>(AllocMem(count * sizeof(pugi::xml_node)));
  if (!s->MasterBars) return NoMemoryForScore();
  uint32_t i = 0;
  for (pugi::xml_node b = bars.child("MasterBar"); b; b = b.next_sibling("MasterBar")) {
    // AllocMem returns raw memory, so each node is constructed in place instead of assigned.
    new (&s->MasterBars[i++]) pugi::xml_node(b);
  }
  // Has to succeed before ReadMasterBars, which runs up to pP->Hdr.MeasureCount and writes into
  // pP->Measures.
  return StartMeasures(count);
}

// "N/D": two integers of any size.
bool SplitSignature(std::string_view time, std::string_view* num, std::string_view* den) {
  size_t slash = time.find('/');
  if (slash == std::string_view::npos) return false;
  *num = time.substr(0, slash);
  *den = time.substr(slash + 1);
  GpifInteger n;
  return ParseInteger(*num, &n) && ParseInteger(*den, &n);
}

uint8_t TripletFeelOf(pugi::xml_node element) {
  std::string_view feel = TrimXmlSpace(TextOf(element));
  if (feel.empty() || feel == "NoTripletFeel") return kNoTripletFeel;
  if (feel == "Triplet8th") return 1;
  if (feel == "Triplet16th") return 2;
  Tally(TallyTripletFeel);  // dotted, Scottish and any other feel
  return kNoTripletFeel;
}

// The key signature of one bar, kept while the next is read so that a change can be noticed. Key
// is a signed number of accidentals.
struct BarKey {
  int8_t Key;
  uint8_t Minor;
};

// Reads and checks everything that can fail before the first Mark call, so a bar refused here has
// had nothing written to its MeasureInfo.
uint16_t ReadMasterBar(pugi::xml_node bar, MeasureInfo* m, BarKey* previous) {
  pugi::xml_node time = bar.child("Time");
  if (!time) return OutRangeAt(bar);
  std::string_view num, den;
  if (!SplitSignature(TextOf(time), &num, &den)) return OutRangeAt(time);

  pugi::xml_node key = bar.child("Key");
  // A bar without a Key element counts as major with no accidentals; it does not inherit the key
  // of the bar before.
  BarKey here{0, TextIs(key.child("Mode"), "Minor") ? uint8_t{1} : uint8_t{0}};
  pugi::xml_node accidentals = key.child("AccidentalCount");
  if (accidentals) {
    int64_t count;
    if (IntegerAt(accidentals, kMinKey, kMaxKey, &count)) return 1;
    here.Key = static_cast<int8_t>(count);
  }

  pugi::xml_node repeat = bar.child("Repeat");
  bool start = std::strcmp(repeat.attribute("start").value(), "true") == 0;
  bool end = std::strcmp(repeat.attribute("end").value(), "true") == 0;
  int64_t plays = 0;
  // The count matters only on a bar that ends a repeat. Without one, plays stays 0 and is raised
  // to the minimum below.
  if (end && repeat.attribute("count")) {
    GpifInteger n;
    if (!ParseInteger(repeat.attribute("count").value(), &n) || (n.Negative && n.Magnitude)) {
      return OutRangeAt(repeat);
    }
    // Tests Huge first, so Value() is never asked for a number too large to hold; such a count
    // becomes 100.
    plays = n.Huge ? kMaxPlays : std::min<int64_t>(n.Value(), kMaxPlays);
  }

  pugi::xml_node endings = bar.child("AlternateEndings");
  uint8_t mask = 0;
  std::string_view rest = TextOf(endings);
  std::string_view word;
  while (NextWord(&rest, &word)) {
    GpifInteger n;
    if (!ParseInteger(word, &n) || n.Negative || n.Magnitude == 0) return OutRangeAt(endings);
    // An ending above 8 has no bit, so it is tallied and the bar goes on. The endings "1 2 3" give
    // the mask 7.
    if (n.Huge || n.Value() > kMaxEndingBit) {
      Tally(TallyAlternateEndings);
    } else {
      mask |= static_cast<uint8_t>(1u << (n.Value() - 1));
    }
  }

  if (start) MarkRepeatStart(m);
  // Passes the repeats after the first playing: 3 plays give 2, a count of 0, 1 or none gives 1,
  // and 1000 is limited to 100 and gives 99.
  if (end) MarkRepeatEnd(m, static_cast<uint8_t>(std::max(plays, kMinPlays) - 1));
  // A key is given only where it differs from the bar before. The first bar is compared with major
  // and no accidentals, so a plain C major opening gives none.
  bool keyGiven = pP->CurMeas == 0 ? here.Key != 0 || here.Minor
                                   : here.Key != previous->Key || here.Minor != previous->Minor;
  TakeMeasureKey(m, keyGiven, here.Key, here.Minor);
  *previous = here;
  if (mask) MarkEndingMask(m, mask, end);
  TakeTripletFeel(TripletFeelOf(bar.child("TripletFeel")));
  pugi::xml_node directions = bar.child("Directions");
  for (pugi::xml_node d = directions.first_child(); d; d = d.next_sibling()) {
    if (std::strcmp(d.name(), "Target") == 0 || std::strcmp(d.name(), "Jump") == 0) {
      Tally(TallyDirection);
    }
  }
  if (bar.child("DoubleBar")) Tally(TallyDoubleBar);
  return 0;
}

uint16_t ReadMasterBars(const GpifScore& s) {
  BarKey previous{0, 0};
  for (pP->CurMeas = 0; pP->CurMeas < pP->Hdr.MeasureCount; ++pP->CurMeas) {
    if (ReadMasterBar(s.MasterBars[pP->CurMeas], &pP->Measures[pP->CurMeas], &previous)) return 1;
  }
  pP->CurMeas = 0;
  return 0;
}

// ---- tempo automations

constexpr double kDefaultTempo = 120;

// Quarter notes a minute of a tempo of `bpm` beats of `unit`.
double QuarterTempo(double bpm, bool unitGiven, const GpifInteger& unit) {
  // Units 1 to 5 scale the tempo to quarter notes: 80 beats of unit 3 give 120, and 120 beats of
  // unit 1 give 60. A missing unit or one outside that range leaves the tempo as written.
  double f = 1;
  if (unitGiven && !unit.Huge && !unit.Negative) {
    static const double kUnits[] = {1, 0.5, 1, 1.5, 2, 3};
    if (unit.Magnitude >= 1 && unit.Magnitude <= 5) f = kUnits[unit.Magnitude];
  }
  double v = bpm * f;
  // A negative product becomes -1 instead of being rounded, because -0.3 would otherwise round to
  // 0 and pass as a valid tempo.
  return v < 0 ? -1 : std::floor(v + 0.5);
}

bool IsTempoAutomation(pugi::xml_node automation) {
  return TextIs(automation.child("Type"), "Tempo");
}

// Compares bars only; the stable sort keeps changes within one bar in document order.
bool ByBar(const GpifChange& a, const GpifChange& b) {
  return a.Bar < b.Bar;
}

uint16_t ReadTempoAutomations(GpifScore* s) {
  pugi::xml_node automations = s->Gpif.child("MasterTrack").child("Automations");
  uint32_t n = 0;
  for (pugi::xml_node a = automations.child("Automation"); a; a = a.next_sibling("Automation")) {
    if (IsTempoAutomation(a)) ++n;
  }
  // Sized for every tempo automation, so the filling loop needs no bounds check, though some will
  // set the song tempo or be tallied instead.
  s->TempoChanges = static_cast<GpifChange*>(AllocMem((n ? n : 1) * sizeof(GpifChange)));
  if (!s->TempoChanges) return NoMemoryForScore();
  bool songTempo = false;
  pP->Hdr.Tempo = static_cast<uint16_t>(kDefaultTempo);
  for (pugi::xml_node a = automations.child("Automation"); a; a = a.next_sibling("Automation")) {
    if (!IsTempoAutomation(a)) continue;
    uint64_t bar;
    double position;
    if (AutomationBar(a, &bar)) return 1;
    if (AutomationPosition(a, &position)) return 1;
    pugi::xml_node value = a.child("Value");
    std::string_view rest = TextOf(value);
    std::string_view bpmWord, unitWord;
    if (!value || !NextWord(&rest, &bpmWord)) return OutRangeAt(a);
    double bpm;
    if (!ParseFloat(bpmWord, &bpm)) return OutRangeAt(value);
    GpifInteger unit{};
    bool unitGiven = NextWord(&rest, &unitWord);
    if (unitGiven && !ParseInteger(unitWord, &unit)) return OutRangeAt(value);
    double tempo = QuarterTempo(bpm, unitGiven, unit);
    // Only the first automation at the start sets the song tempo. A later one at the same place
    // becomes an ordinary change in bar 0.
    if (!songTempo && bar == 0 && position <= 0) {
      if (!(tempo >= 0 && tempo <= kMaxSongTempo)) return OutRangeAt(value);
      pP->Hdr.Tempo = static_cast<uint16_t>(tempo);
      songTempo = true;
    } else if (bar < pP->Hdr.MeasureCount) {
      // A change out of range is brought to the nearest limit, whereas the song tempo out of range
      // fails the score.
      double limited = tempo < 0 ? 0 : tempo > kMaxSongTempo ? kMaxSongTempo : tempo;
      s->TempoChanges[s->TempoChangeCount++] =
          GpifChange{static_cast<uint32_t>(bar), position, static_cast<int32_t>(limited)};
    } else {
      Tally(TallyTempoChange);
    }
  }
  std::stable_sort(s->TempoChanges, s->TempoChanges + s->TempoChangeCount, ByBar);
  return 0;
}

// ---- time signatures

// "Measure N/D " before the failure report, as the measure headers write it, N and D in all
// their digits; true when the heap refuses the room for them.
bool ReportSignature(std::string_view num, std::string_view den) {
  std::string_view numSign, numDigits, denSign, denDigits;
  IntegerDigits(num, &numSign, &numDigits);
  IntegerDigits(den, &denSign, &denDigits);
  constexpr std::string_view kMeasure = "Measure ";
  // The two single characters added are the slash and the closing space: "Measure 300/4 " takes 8
  // + 3 + 1 + 1 + 1 = 14, and the allocation adds one for the terminator.
  size_t length = kMeasure.size() + numSign.size() + numDigits.size() + 1 + denSign.size() +
                  denDigits.size() + 1;
  char* lead = static_cast<char*>(AllocMem(length + 1));
  if (!lead) return true;
  char* at = lead;
  for (std::string_view part : {kMeasure, numSign, numDigits, std::string_view("/"), denSign,
                                denDigits, std::string_view(" ")}) {
    std::memcpy(at, part.data(), part.size());
    at += part.size();
  }
  *at = '\0';
  ReportAppend(lead);
  FreeMem(lead);
  return false;
}

uint16_t SettleSignatures(const GpifScore& s) {
  for (pP->CurMeas = 0; pP->CurMeas < pP->Hdr.MeasureCount; ++pP->CurMeas) {
    MeasureInfo* m = &pP->Measures[pP->CurMeas];
    std::string_view num, den;
    // ReadMasterBar has already refused any Time that does not split into two integers, so the
    // result is not tested.
    SplitSignature(TextOf(s.MasterBars[pP->CurMeas].child("Time")), &num, &den);
    GpifInteger n, d;
    bool parsed = ParseInteger(num, &n) && ParseInteger(den, &d);
    // The range has to hold before the casts to a byte below, which would otherwise cut a large
    // number down to a different signature.
    if (parsed && n.Within(1, kMaxSignaturePart) && d.Within(1, kMaxSignaturePart)) {
      m->Num = static_cast<uint8_t>(n.Value());
      m->Den = static_cast<uint8_t>(d.Value());
      if (SettleTimeSignature(m)) return 1;
      continue;
    }
    // Shown as written, however large: no byte of version 5 could hold it.
    pP->ResultCode = ResMeasure;
    // The measure text is built only when reports are wanted; the result code and the failure come
    // either way. pP->CurMeas stays at the offending measure.
    if ((pP->Options & OptReport) && ReportSignature(num, den)) return NoMemoryForScore();
    return ReportFailure("is unknown to Scrivane");
  }
  pP->CurMeas = 0;
  return 0;
}

// ---- instrument automations

struct SoundAutomation {
  pugi::xml_node Element;
  uint64_t Bar;
  double Position;
};

bool ByBarThenPosition(const SoundAutomation& a, const SoundAutomation& b) {
  return a.Bar != b.Bar ? a.Bar < b.Bar : a.Position < b.Position;
}

// Sorts the Sound automations by place and keeps only those that change the program. From program
// 24, sounds of program 24 in bar 4, 30 in bar 8 and 30 in bar 12 leave a single change, in bar 8.
uint16_t ReadInstrumentChanges(GpifTrack* g) {
  pugi::xml_node automations = g->Element.child("Automations");
  uint32_t n = 0;
  for (pugi::xml_node a = automations.child("Automation"); a; a = a.next_sibling("Automation")) {
    if (IsSoundAutomation(a)) ++n;
  }
  // A track without Sound automations keeps its Changes pointer and count as they were from the
  // zeroed allocation.
  if (n == 0) return 0;
  auto* sorted = static_cast<SoundAutomation*>(AllocMem(n * sizeof(SoundAutomation)));
  g->Changes = static_cast<GpifChange*>(AllocMem(n * sizeof(GpifChange)));
  if (!sorted || !g->Changes) {
    // Only the temporary array is released here; g->Changes stays with the track's record.
    FreeMem(sorted);
    return NoMemoryForScore();
  }
  uint32_t i = 0;
  for (pugi::xml_node a = automations.child("Automation"); a; a = a.next_sibling("Automation")) {
    if (!IsSoundAutomation(a)) continue;
    SoundAutomation& s = sorted[i++];
    new (&s.Element) pugi::xml_node(a);
    // Both were checked with the track's header.
    (void)AutomationBar(a, &s.Bar);
    (void)AutomationPosition(a, &s.Position);
  }
  std::stable_sort(sorted, sorted + n, ByBarThenPosition);
  int64_t inForce = g->Program;
  uint16_t status = 0;
  // The loop ends on a bad status instead of returning, so the temporary array is freed on that
  // path too.
  for (i = 0; i < n && status == 0; ++i) {
    const SoundAutomation& a = sorted[i];
    pugi::xml_node sound = SoundOf(g->Element, a.Element);
    pugi::xml_node programElement = sound.child("MIDI").child("Program");
    // An automation that names no known sound, a sound without a program, or a bar past the last
    // is skipped without a failure, and its program is not range checked.
    if (!programElement || a.Bar >= pP->Hdr.MeasureCount) continue;
    // Automations at the start are left out because ReadSoundStart has already settled the
    // starting program, where the General MIDI program can outrank them.
    if (a.Bar == 0 && a.Position <= 0) continue;
    int64_t program;
    status = IntegerAt(programElement, 0, kMaxProgram, &program);
    if (status || program == inForce) continue;
    g->Changes[g->ChangeCount++] =
        GpifChange{static_cast<uint32_t>(a.Bar), a.Position, static_cast<int32_t>(program)};
    inForce = program;
  }
  FreeMem(sorted);
  return status;
}

uint16_t ReadInstrumentAutomations(GpifScore* s) {
  for (pP->CurTrk = 0; pP->CurTrk < s->OrderCount; ++pP->CurTrk) {
    if (ReadInstrumentChanges(&s->Order[pP->CurTrk])) return 1;
  }
  pP->CurTrk = 0;
  return 0;
}

}  // namespace

// The order carries dependencies: both automation passes compare bars with the measure count,
// SettleSignatures splits the Time texts that ReadMasterBars has checked, and the instrument
// changes start from the program ReadTracks stored.
uint16_t ReadScoreSong(GpifScore* score) {
  if (BuildIdTables(score)) return 1;
  if (ReadSongTexts(*score)) return 1;
  if (ReadTracks(score)) return 1;
  if (ReadMasterBarCount(score)) return 1;
  if (ReadMasterBars(*score)) return 1;
  if (ReadTempoAutomations(score)) return 1;
  if (SettleSignatures(*score)) return 1;
  return ReadInstrumentAutomations(score);
}

}  // namespace lorvane

#include "svf/tab_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/note_slot.h"
#include "notation/drums.h"

namespace lorvane {

namespace {

// ---- marks

// Every mark a cell can carry, in the order the legend lists them.
enum Mark : uint8_t {
  MarkHit,
  MarkMidiDrum,
  MarkGrace,
  MarkGraceSlide,
  MarkGraceBend,
  MarkTie,
  MarkNatHarm,
  MarkArtHarm,
  MarkDead,
  MarkHammer,
  MarkSlide,
  MarkVibrato,
  MarkWideVibrato,
  MarkPalmMute,
  MarkTap,
  MarkSlap,
  MarkTrill,
  // the effects with no common mark, all written "*"
  StarBrush,
  StarFadeIn,
  StarStaccato,
  StarLetRing,
  StarGraceTransition,  // a grace note's transition the mapping never writes
  StarEffect,           // an effect code the mapping never writes
  StarMark,             // a mark value the mapping never writes
  MarkNone,
};
constexpr uint8_t kStarMarks = StarBrush;  // the marks below it have their own sign

constexpr const char* kMarkLegend[] = {
    "x hit",
    "o MIDI drum note",
    "(n) grace note on fret n",
    "(n)/ grace note sliding into its note",
    "(n)b grace note bent into its note",
    "_ tied note",
    "<n> natural harmonic",
    "[n] artificial harmonic",
    "x dead note",
    "h hammer-on/pull-off",
    "/ slide",
    "~ vibrato",
    "~~ wide vibrato",
    "PM palm mute",
    "t tap",
    "s slap",
    "tr(n) trill with fret n",
    "brush",
    "fade in",
    "staccato",
    "let ring",
};
static_assert(sizeof kMarkLegend / sizeof kMarkLegend[0] == StarGraceTransition,
              "every mark but the unknown values has its legend text");

constexpr uint32_t Bit(Mark m) {
  return 1u << m;
}

// The mark of each effect code, by the code.
constexpr Mark kEffectMarks[] = {
    MarkNone,    MarkHammer,  StarEffect,   MarkSlide, StarEffect,  StarBrush,
    MarkNatHarm, MarkArtHarm, MarkPalmMute, MarkTap,   MarkVibrato, MarkWideVibrato,
    StarEffect,  StarEffect,  StarEffect,   MarkDead,
};
static_assert(kEffectMarks[kEffHammer] == MarkHammer && kEffectMarks[kEffSlide] == MarkSlide &&
              kEffectMarks[kEffBrush] == StarBrush && kEffectMarks[kEffNatHarm] == MarkNatHarm &&
              kEffectMarks[kEffArtHarm] == MarkArtHarm &&
              kEffectMarks[kEffPalmMute] == MarkPalmMute && kEffectMarks[kEffTap] == MarkTap &&
              kEffectMarks[kEffVibrato] == MarkVibrato &&
              kEffectMarks[kEffWideVib] == MarkWideVibrato && kEffectMarks[kEffDead] == MarkDead);
constexpr uint32_t kEffectCodes = sizeof kEffectMarks / sizeof kEffectMarks[0];

// The marks of the extra byte, by its high and by its low four bits.
constexpr Mark kHighMarks[] = {
    MarkNone, MarkHammer, StarMark, StarMark, StarMark, StarBrush, MarkNatHarm, MarkArtHarm,
    StarMark, StarMark,   StarMark, StarMark, StarMark, StarMark,  StarMark,    StarMark,
};
static_assert(kHighMarks[kMarkHammer >> 4] == MarkHammer &&
              kHighMarks[kMarkBrush >> 4] == StarBrush &&
              kHighMarks[kMarkNatHarm >> 4] == MarkNatHarm &&
              kHighMarks[kMarkArtHarm >> 4] == MarkArtHarm);
constexpr Mark kLowMarks[] = {
    MarkNone,   StarLetRing, MarkSlap, StarMark, StarMark, StarMark, StarMark, StarStaccato,
    StarFadeIn, StarMark,    StarMark, StarMark, StarMark, StarMark, StarMark, StarMark,
};
static_assert(kLowMarks[kMarkLetRing] == StarLetRing && kLowMarks[kMarkSlap] == MarkSlap &&
              kLowMarks[kMarkStaccato] == StarStaccato && kLowMarks[kMarkFadeIn] == StarFadeIn);

// The mark of a grace note's transition, by its three bits.
constexpr Mark kGraceMarks[] = {
    StarGraceTransition, MarkGrace,           MarkGraceSlide,      MarkGraceBend,
    StarGraceTransition, StarGraceTransition, StarGraceTransition, MarkTrill,
};
constexpr uint8_t kGraceTransitionShift = 5;
static_assert(kGraceMarks[kGracePlain >> kGraceTransitionShift] == MarkGrace &&
              kGraceMarks[kGraceSlide >> kGraceTransitionShift] == MarkGraceSlide &&
              kGraceMarks[kGraceBend >> kGraceTransitionShift] == MarkGraceBend &&
              kGraceMarks[kGraceTrill >> kGraceTransitionShift] == MarkTrill);

// The marks a track uses, and the values behind its "*" that have no name.
struct TrackMarks {
  uint32_t Bits = 0;
  uint32_t Effects[8] = {};  // effect codes, one bit each
  uint16_t High = 0;         // high four bits of the extra byte, one bit each
  uint16_t Low = 0;
  uint8_t Grace = 0;  // grace transitions
};

void AppendNumber(std::string* out, uint32_t n) {
  char digits[10];
  int i = 0;
  do {
    digits[i++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n);
  while (i) out->push_back(digits[--i]);
}

uint32_t Digits(uint32_t n) {
  uint32_t d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

// ---- cells: what one record shows on its line

// A note of an ordinary track: its fret, or "x" for a dead note, with every mark its
// codes give, each once, in a fixed order.
void AppendNoteCell(const SvfRecord& r, TrackMarks* marks, std::string* out) {
  uint32_t bits = 0;
  if (r.Effect < kEffectCodes) {
    bits |= Bit(kEffectMarks[r.Effect]);
  } else {
    bits |= Bit(StarEffect);
  }
  if (bits & Bit(StarEffect)) marks->Effects[r.Effect >> 5] |= 1u << (r.Effect & 31);
  if (r.HasMarks) {
    uint8_t high = r.Marks >> 4;
    uint8_t low = r.Marks & kLowMarkMask;
    bits |= Bit(kHighMarks[high]) | Bit(kLowMarks[low]);
    if (kHighMarks[high] == StarMark) marks->High |= static_cast<uint16_t>(1u << high);
    if (kLowMarks[low] == StarMark) marks->Low |= static_cast<uint16_t>(1u << low);
  }
  Mark grace = MarkNone;
  if (r.GraceFret >= 0) {
    uint8_t transition = r.GraceTransition >> kGraceTransitionShift;
    grace = kGraceMarks[transition];
    bits |= Bit(grace);
    if (grace == StarGraceTransition) marks->Grace |= static_cast<uint8_t>(1u << transition);
  }
  bool tie = r.Dynamic == kTieDynamicBits;
  if (tie) bits |= Bit(MarkTie);
  bits &= ~Bit(MarkNone);
  marks->Bits |= bits;

  if (grace != MarkNone && grace != MarkTrill) {
    out->push_back('(');
    AppendNumber(out, static_cast<uint32_t>(r.GraceFret));
    out->push_back(')');
    if (grace == MarkGraceSlide) out->push_back('/');
    if (grace == MarkGraceBend) out->push_back('b');
    if (grace == StarGraceTransition) out->push_back('*');
  }
  if (tie) out->push_back('_');
  if (bits & Bit(MarkNatHarm)) out->push_back('<');
  if (bits & Bit(MarkArtHarm)) out->push_back('[');
  if (bits & Bit(MarkDead)) {
    out->push_back('x');
  } else {
    AppendNumber(out, static_cast<uint32_t>(r.Fret));
  }
  if (bits & Bit(MarkArtHarm)) out->push_back(']');
  if (bits & Bit(MarkNatHarm)) out->push_back('>');
  if (bits & Bit(MarkHammer)) out->push_back('h');
  if (bits & Bit(MarkSlide)) out->push_back('/');
  if (bits & Bit(MarkVibrato)) out->push_back('~');
  if (bits & Bit(MarkWideVibrato)) out->append("~~");
  if (bits & Bit(MarkPalmMute)) out->append("PM");
  if (bits & Bit(MarkTap)) out->push_back('t');
  if (bits & Bit(MarkSlap)) out->push_back('s');
  if (grace == MarkTrill) {
    out->append("tr(");
    AppendNumber(out, static_cast<uint32_t>(r.GraceFret));
    out->push_back(')');
  }
  // The grace note's own "*" stands beside it; every other one closes the cell.
  if (bits & ~(Bit(StarGraceTransition) | (Bit(StarBrush) - 1))) out->push_back('*');
}

// The text of a record's cell on its line; nothing for a rest, which only takes a place.
void AppendCell(const SvfRecord& r, bool drumTab, TrackMarks* marks, std::string* out) {
  if (r.Kind == SvfDrum) {
    marks->Bits |= Bit(MarkMidiDrum);
    out->push_back('o');
  } else if (r.Kind == SvfNote && drumTab) {
    // A drum line's fret picks a drum of the line's kind; the line is what a drummer reads.
    marks->Bits |= Bit(MarkHit);
    out->push_back('x');
  } else if (r.Kind == SvfNote) {
    AppendNoteCell(r, marks, out);
  }
}

// ---- repeats

// The signs of the plain repeats of the playing order, by measure from 0; all empty when
// its stretches are anything else (endings, jumps ahead, nested repeats).
struct RepeatSigns {
  std::vector<uint8_t> Opens;
  std::vector<uint8_t> Closes;
  std::vector<uint32_t> Plays;  // at the closing measure: how often the stretch is played
};

struct Run {
  uint32_t First, Last;  // measures from 1
  bool operator==(const Run&) const = default;
};

struct Repeated {
  uint32_t First, Last, Plays;
};

// Every jump of the playing order goes back to the start of the stretch it ends, and the
// stretches follow one another: then the order is the song with these stretches played
// several times, which the pairs, played through, must give again exactly.
RepeatSigns FindRepeats(const SvfDocument& doc) {
  RepeatSigns signs;
  uint32_t m = doc.MeasureCount;
  signs.Opens.assign(m, 0);
  signs.Closes.assign(m, 0);
  signs.Plays.assign(m, 0);
  if (doc.RepPairs == 0) return signs;

  std::vector<Run> runs;
  for (uint32_t i = 0; i < doc.RepPairs; ++i) {
    Run r;
    PlayPairAt(doc, i, &r.First, &r.Last);
    if (!runs.empty() && runs.back().Last + 1 == r.First) {
      runs.back().Last = r.Last;
    } else {
      runs.push_back(r);
    }
  }
  std::vector<Repeated> repeated;
  for (size_t i = 0; i + 1 < runs.size(); ++i) {
    uint32_t back = runs[i + 1].First;
    uint32_t from = runs[i].Last;
    if (back > from) return signs;
    if (!repeated.empty() && repeated.back().First == back && repeated.back().Last == from) {
      ++repeated.back().Plays;
      continue;
    }
    if (!repeated.empty() && back <= repeated.back().Last) return signs;
    repeated.push_back({back, from, 2});
  }
  std::vector<Run> expected;
  uint32_t from = 1;
  for (const Repeated& r : repeated) {
    expected.push_back({from, r.Last});
    for (uint32_t k = 2; k < r.Plays; ++k) expected.push_back({r.First, r.Last});
    from = r.First;
  }
  expected.push_back({from, m});
  if (expected != runs) return signs;
  for (const Repeated& r : repeated) {
    signs.Opens[r.First - 1] = 1;
    signs.Closes[r.Last - 1] = 1;
    signs.Plays[r.Last - 1] = r.Plays;
  }
  return signs;
}

// ---- the track's heading and string names

constexpr const char* kNoteNames[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                      "F#", "G",  "G#", "A",  "A#", "B"};
constexpr uint32_t kOpenStringBase = 96;  // a tuning number t is 96 - t - capo as a MIDI note

// Named after the kind of drum each line holds.
constexpr const char* kDrumLineNames[kDrumLines] = {"CC", "RC", "HH", "HT", "MT", "SD", "FT", "BD"};

const char* NoteName(const SvfTrackInfo& t, uint32_t s) {
  int note = static_cast<int>(kOpenStringBase) - t.Tuning[s] - t.Capo;
  return kNoteNames[(note % 12 + 12) % 12];
}

// The label of each string: its note name, in lower case where a lower string has the
// same name (the high e of E A D G B E), or the drum of its line.
std::vector<std::string> StringLabels(const SvfTrackInfo& t, bool drumTab) {
  std::vector<std::string> labels(t.Strings);
  for (uint32_t s = 0; s < t.Strings; ++s) {
    if (drumTab) {
      labels[s] = s < kDrumLines ? kDrumLineNames[s] : std::to_string(s + 1);
      continue;
    }
    labels[s] = NoteName(t, s);
    for (uint32_t lower = s + 1; lower < t.Strings; ++lower) {
      if (std::strcmp(NoteName(t, lower), NoteName(t, s)) == 0) {
        labels[s][0] = static_cast<char>(labels[s][0] - 'A' + 'a');
        break;
      }
    }
  }
  size_t width = 0;
  for (const std::string& l : labels) width = std::max(width, l.size());
  for (std::string& l : labels) l.resize(width, ' ');
  return labels;
}

// The name as text safe on any terminal: what is no printable ASCII, quotes and
// backslashes as escapes.
void AppendQuotedName(std::string* out, const char* name) {
  out->push_back('"');
  for (const char* c = name; *c; ++c) {
    auto b = static_cast<unsigned char>(*c);
    if (b == '"' || b == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(b));
    } else if (b < 0x20 || b >= 0x7F) {
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\x%02x", b);
      out->append(esc);
    } else {
      out->push_back(static_cast<char>(b));
    }
  }
  out->push_back('"');
}

std::string Heading(uint32_t number, const SvfTrackInfo& t, bool drumTab) {
  std::string h = "Track ";
  AppendNumber(&h, number);
  h.push_back(' ');
  AppendQuotedName(&h, t.Name);
  h.append(": ");
  AppendNumber(&h, t.Strings);
  h.append(t.Strings == 1 ? " string, " : " strings, ");
  if (drumTab) {
    h.append("drum tablature");
  } else {
    h.append("tuning");
    for (uint32_t s = t.Strings; s-- > 0;) {
      h.push_back(' ');
      h.append(NoteName(t, s));
    }
  }
  if (t.Capo) {
    h.append(", capo ");
    AppendNumber(&h, t.Capo);
  } else {
    h.append(", no capo");
  }
  return h;
}

std::vector<std::string> MarkList(const TrackMarks& marks) {
  std::vector<std::string> list;
  for (uint8_t m = 0; m < kStarMarks; ++m) {
    if (marks.Bits & Bit(static_cast<Mark>(m))) list.emplace_back(kMarkLegend[m]);
  }
  std::string star;
  auto add = [&star](const char* text) {
    star.append(star.empty() ? "* " : " or ");
    star.append(text);
  };
  char value[40];
  for (uint8_t m = kStarMarks; m < StarGraceTransition; ++m) {
    if (marks.Bits & Bit(static_cast<Mark>(m))) add(kMarkLegend[m]);
  }
  for (uint32_t t = 0; t < 8; ++t) {
    if (!(marks.Grace & (1u << t))) continue;
    std::snprintf(value, sizeof value, "grace transition 0x%02x", t << kGraceTransitionShift);
    add(value);
  }
  for (uint32_t code = 0; code < 256; ++code) {
    if (!(marks.Effects[code >> 5] & (1u << (code & 31)))) continue;
    std::snprintf(value, sizeof value, "effect code %u", code);
    add(value);
  }
  for (uint32_t v = 0; v < 16; ++v) {
    if (marks.High & (1u << v)) {
      std::snprintf(value, sizeof value, "mark 0x%02x", v << 4);
      add(value);
    }
  }
  for (uint32_t v = 0; v < 16; ++v) {
    if (marks.Low & (1u << v)) {
      std::snprintf(value, sizeof value, "mark 0x%02x", v);
      add(value);
    }
  }
  if (!star.empty()) list.push_back(star);
  return list;
}

// The entries joined by ", " in lines of at most `width` columns, broken between entries,
// or between the words of an entry longer than a line.
std::vector<std::string> WrapLegend(const std::vector<std::string>& marks, uint32_t width) {
  std::vector<std::string> units;
  for (size_t i = 0; i < marks.size(); ++i) {
    std::string entry = marks[i] + (i + 1 < marks.size() ? "," : "");
    if (entry.size() <= width) {
      units.push_back(entry);
      continue;
    }
    size_t at = 0;
    while (at < entry.size()) {
      size_t space = entry.find(' ', at);
      if (space == std::string::npos) space = entry.size();
      units.push_back(entry.substr(at, space - at));
      at = space + 1;
    }
  }
  std::vector<std::string> lines;
  for (const std::string& unit : units) {
    if (!lines.empty() && lines.back().size() + 1 + unit.size() <= width) {
      lines.back() += ' ';
      lines.back() += unit;
    } else {
      lines.push_back(unit);
    }
  }
  return lines;
}

// ---- layout

struct Cell {
  uint32_t Measure;
  uint32_t Key;  // offset in the high half, the low half counts earlier records on its place
  uint32_t TextAt;
  uint16_t Pos;  // among the places of its measure
  uint8_t Len;
  uint8_t String;
};

struct TrackCells {
  std::vector<Cell> Cells;
  TrackMarks Marks;
};

// A measure's places: every offset that some record of the track shows on, in order,
// each as wide as its widest cell.
struct MeasureCols {
  uint32_t FirstCell, EndCell;
  uint32_t FirstPos, PosCount;  // into the track's widths
};

// A measure, or the part of it that one system holds.
struct Piece {
  uint32_t Measure;
  uint32_t FirstPos, EndPos;  // places of the measure
  bool Starts, Ends;          // the piece begins, ends the measure
  uint32_t Body;              // columns between its bars
};

constexpr uint32_t kEmptyBody = 3;  // a measure with nothing on it, as wide as one note

class TrackLayout {
 public:
  TrackLayout(const SvfDocument& doc, const RepeatSigns& repeats, const std::string& texts,
              TrackCells* cells, uint32_t width)
      : doc_(doc), repeats_(repeats), texts_(texts), cells_(cells->Cells), width_(width) {}

  void Render(const SvfTrackInfo& info, bool drumTab, TabTrack* out) {
    labels_ = StringLabels(info, drumTab);
    strings_ = info.Strings;
    labelWidth_ = static_cast<uint32_t>(labels_.empty() ? 0 : labels_[0].size());
    PlaceCells();
    PlanSystems();
    for (const std::vector<Piece>& system : systems_) out->Systems.push_back(Draw(system));
  }

 private:
  // The places of every measure, and each cell's place among them.
  void PlaceCells() {
    measures_.resize(doc_.MeasureCount);
    std::vector<uint32_t> keys;
    uint32_t c = 0;
    for (uint32_t m = 0; m < doc_.MeasureCount; ++m) {
      MeasureCols& mc = measures_[m];
      mc.FirstCell = c;
      keys.clear();
      while (c < cells_.size() && cells_[c].Measure == m) keys.push_back(cells_[c++].Key);
      mc.EndCell = c;
      std::sort(keys.begin(), keys.end());
      keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
      mc.FirstPos = static_cast<uint32_t>(widths_.size());
      mc.PosCount = static_cast<uint32_t>(keys.size());
      widths_.resize(widths_.size() + keys.size(), 1);
      for (uint32_t i = mc.FirstCell; i < mc.EndCell; ++i) {
        Cell& cell = cells_[i];
        cell.Pos = static_cast<uint16_t>(std::lower_bound(keys.begin(), keys.end(), cell.Key) -
                                         keys.begin());
        uint32_t& w = widths_[mc.FirstPos + cell.Pos];
        w = std::max<uint32_t>(w, cell.Len);
      }
    }
  }

  uint32_t PlacesBody(const MeasureCols& mc, uint32_t first, uint32_t end) const {
    uint32_t body = 1;
    for (uint32_t p = first; p < end; ++p) body += widths_[mc.FirstPos + p] + 1;
    return body;
  }

  // A measure that closes a repeat is wide enough for its play count and, should it open
  // its system, its number beside it.
  uint32_t LastPieceBody(uint32_t m, uint32_t body) const {
    if (measures_[m].PosCount == 0) body = kEmptyBody;
    if (!repeats_.Closes[m]) return body;
    uint32_t count = 1 + Digits(repeats_.Plays[m]);
    return std::max(body, Digits(m + 1) + count - 1);
  }

  uint32_t CloseWidth(uint32_t m) const { return repeats_.Closes[m] ? 2 : 1; }
  uint32_t LeftWidth(const Piece& first) const {
    return labelWidth_ + (first.Starts && repeats_.Opens[first.Measure] ? 2 : 1);
  }
  // What the bar before a measure takes for its opening sign ("|:", ":||:").
  uint32_t OpenWidth(uint32_t m) const {
    if (!repeats_.Opens[m]) return 0;
    return m > 0 && repeats_.Closes[m - 1] ? 2 : 1;
  }

  void PlanSystems() {
    std::vector<Piece> system;
    uint32_t used = 0;
    for (uint32_t m = 0; m < doc_.MeasureCount; ++m) {
      const MeasureCols& mc = measures_[m];
      Piece whole{m, 0, mc.PosCount, true, true, LastPieceBody(m, PlacesBody(mc, 0, mc.PosCount))};
      if (!system.empty()) {
        uint32_t need = OpenWidth(m) + whole.Body + CloseWidth(m);
        if (used + need <= width_) {
          system.push_back(whole);
          used += need;
          continue;
        }
        systems_.push_back(std::move(system));
        system.clear();
      }
      uint32_t need = LeftWidth(whole) + whole.Body + CloseWidth(m);
      if (need <= width_) {
        system.push_back(whole);
        used = need;
        continue;
      }
      used = CutMeasure(m, &system);
    }
    if (!system.empty()) systems_.push_back(std::move(system));
  }

  // A measure too wide for a system of its own goes on in the next, broken between two
  // places; every part holds at least one. The last part stays open for the measures
  // behind it. Returns the columns its system has used.
  uint32_t CutMeasure(uint32_t m, std::vector<Piece>* system) {
    const MeasureCols& mc = measures_[m];
    uint32_t p = 0;
    bool starts = true;
    for (;;) {
      Piece piece{m, p, p, starts, false, 1};
      uint32_t left = LeftWidth(piece);
      uint32_t q = p;
      uint32_t body = 1;
      while (q < mc.PosCount) {
        uint32_t next = body + widths_[mc.FirstPos + q] + 1;
        bool last = q + 1 == mc.PosCount;
        uint32_t need = left + (last ? LastPieceBody(m, next) + CloseWidth(m) : next);
        if (need > width_ && q > p) break;
        body = next;
        ++q;
      }
      piece.EndPos = q;
      piece.Ends = q == mc.PosCount;
      piece.Body = piece.Ends ? LastPieceBody(m, body) : body;
      system->push_back(piece);
      if (piece.Ends) return left + piece.Body + CloseWidth(m);
      systems_.push_back(std::move(*system));
      system->clear();
      p = q;
      starts = false;
    }
  }

  TabSystem Draw(const std::vector<Piece>& pieces) {
    TabSystem out;
    out.FirstMeasure = pieces.front().Measure + 1;
    out.LastMeasure = pieces.back().Measure + 1;
    std::vector<std::string> lines(strings_);
    bool opens = pieces.front().Starts && repeats_.Opens[pieces.front().Measure];
    for (uint32_t s = 0; s < strings_; ++s) {
      lines[s] = labels_[s];
      lines[s] += opens ? "|:" : "|";
    }
    std::string numbers(labelWidth_ + (opens ? 2 : 1), ' ');
    AppendNumber(&numbers, pieces.front().Measure + 1);
    std::vector<uint32_t> starts(strings_ + 1);
    for (size_t i = 0; i < pieces.size(); ++i) {
      const Piece& piece = pieces[i];
      const MeasureCols& mc = measures_[piece.Measure];
      // Cells lie by string, then by place: where each string's cells begin.
      uint32_t c = mc.FirstCell;
      for (uint32_t s = 0; s <= strings_; ++s) {
        while (c < mc.EndCell && cells_[c].String < s) ++c;
        starts[s] = c;
      }
      for (uint32_t s = 0; s < strings_; ++s) {
        std::string& line = lines[s];
        size_t begin = line.size();
        uint32_t cell = starts[s];
        uint32_t end = starts[s + 1];
        while (cell < end && cells_[cell].Pos < piece.FirstPos) ++cell;
        line.push_back('-');
        for (uint32_t p = piece.FirstPos; p < piece.EndPos; ++p) {
          uint32_t w = widths_[mc.FirstPos + p];
          if (cell < end && cells_[cell].Pos == p) {
            line.append(texts_, cells_[cell].TextAt, cells_[cell].Len);
            w -= cells_[cell].Len;
            ++cell;
          }
          line.append(w + 1, '-');
        }
        line.append(begin + piece.Body - line.size(), '-');
      }
      if (!piece.Ends) continue;
      bool closes = repeats_.Closes[piece.Measure];
      if (closes) {
        // The play count stands over the closing sign, ending at its bar.
        size_t bar = lines[0].size() + 1;
        std::string count = "x";
        AppendNumber(&count, repeats_.Plays[piece.Measure]);
        numbers.resize(bar + 1 - count.size(), ' ');
        numbers += count;
      }
      bool nextOpens = i + 1 < pieces.size() && repeats_.Opens[pieces[i + 1].Measure];
      const char* bar = closes ? (nextOpens ? ":||:" : ":|") : (nextOpens ? "|:" : "|");
      for (std::string& line : lines) line += bar;
    }
    for (uint32_t s = 0; s < strings_; ++s) out.Lines.push_back({s + 1, std::move(lines[s])});
    out.Numbers = std::move(numbers);
    return out;
  }

  const SvfDocument& doc_;
  const RepeatSigns& repeats_;
  const std::string& texts_;
  std::vector<Cell>& cells_;
  uint32_t width_;
  std::vector<std::string> labels_;
  uint32_t strings_ = 0;
  uint32_t labelWidth_ = 0;
  std::vector<MeasureCols> measures_;
  std::vector<uint32_t> widths_;
  std::vector<std::vector<Piece>> systems_;
};

}  // namespace

std::vector<TabTrack> RenderTab(const SvfDocument& doc, uint32_t width) {
  width = std::clamp(width, kTabMinWidth, kTabMaxWidth);
  RepeatSigns repeats = FindRepeats(doc);

  // One walk of the records gives every track its cells, in the document's order: by
  // measure, then string, then offset.
  std::vector<TrackCells> tracks(doc.TrackCount);
  std::string texts;
  SvfWalk walk{};
  SvfRecord r;
  uint32_t lastPosition = 0;
  uint32_t sameFor = 0;
  bool any = false;
  while (NextRecord(doc, &walk, &r)) {
    if (r.Kind != SvfNote && r.Kind != SvfDrum && r.Kind != SvfRest) continue;
    TrackCells& t = tracks[r.Track];
    bool drumTab = doc.Tracks[r.Track].DrumTab == kDrumTabMarker;
    // Records on one place are kept apart as places of their own, in order.
    sameFor = any && r.Position == lastPosition ? sameFor + 1 : 0;
    lastPosition = r.Position;
    any = true;
    auto at = static_cast<uint32_t>(texts.size());
    AppendCell(r, drumTab, &t.Marks, &texts);
    t.Cells.push_back(Cell{r.Measure, r.Offset << 16 | sameFor, at, 0,
                           static_cast<uint8_t>(texts.size() - at),
                           static_cast<uint8_t>(r.TrackString)});
  }

  std::vector<TabTrack> out(doc.TrackCount);
  for (uint32_t i = 0; i < doc.TrackCount; ++i) {
    const SvfTrackInfo& info = doc.Tracks[i];
    TabTrack& t = out[i];
    t.Number = i + 1;
    t.Name = info.Name;
    t.Strings = info.Strings;
    t.Capo = info.Capo;
    t.DrumTab = info.DrumTab == kDrumTabMarker;
    t.Heading = Heading(t.Number, info, t.DrumTab);
    TrackLayout(doc, repeats, texts, &tracks[i], width).Render(info, t.DrumTab, &t);
    t.Marks = MarkList(tracks[i].Marks);
    t.Legend = WrapLegend(t.Marks, width);
  }
  return out;
}

void AppendTabText(const TabTrack& track, std::string* out) {
  out->push_back('\n');
  out->append(track.Heading);
  out->push_back('\n');
  for (const TabSystem& system : track.Systems) {
    out->push_back('\n');
    out->append(system.Numbers);
    out->push_back('\n');
    for (const TabLine& line : system.Lines) {
      out->append(line.Text);
      out->push_back('\n');
    }
  }
  if (track.Legend.empty()) return;
  out->push_back('\n');
  for (const std::string& line : track.Legend) {
    out->append(line);
    out->push_back('\n');
  }
}

}  // namespace lorvane

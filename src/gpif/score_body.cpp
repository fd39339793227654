#include "gpif/score_body.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "core/beat_event.h"
#include "core/context.h"
#include "core/measure_info.h"
#include "core/tally.h"
#include "core/ticks.h"
#include "gpif/document_text.h"
#include "gpif/element_view.h"
#include "gpif/gpif_score.h"
#include "gpif/numbers.h"
#include "notation/beat_items.h"
#include "notation/beat_start.h"
#include "notation/beat_text.h"
#include "notation/durations.h"
#include "notation/fields.h"
#include "notation/note_effects.h"
#include "notation/note_entry.h"
#include "notation/text_pool.h"
#include "core/memory.h"

namespace lorvane {

namespace {

constexpr uint32_t kMaxMainBeats = 255;
constexpr int64_t kMaxAugmentationDots = 4;
constexpr int64_t kMaxTupletPart = 255;
constexpr uint32_t kMaxFret = 255;
constexpr const char* kNone = "-1";

bool TextIs(pugi::xml_node element, std::string_view word) {
  return TrimXmlSpace(TextOf(element)) == word;
}

// The words of an element's text, one at a time.
class Words {
 public:
  explicit Words(pugi::xml_node element) : rest_(TextOf(element)) {}
  bool Next(std::string_view* word) { return NextWord(&rest_, word); }

 private:
  std::string_view rest_;
};

uint16_t BadWord(pugi::xml_node list, std::string_view word) {
  return BadIdAt(list, word.data(), static_cast<uint32_t>(word.size()));
}

// ---- rhythms

struct NoteValue {
  const char* Name;
  int8_t BeatDur;
  bool Unheld;
  uint32_t Ticks;
  uint8_t GraceDur;
};

constexpr NoteValue kNoteValues[] = {
    {"DoubleWhole", -2, true, 2 * kWholeNoteTicks, 1},
    {"Whole", -2, false, kWholeNoteTicks, 1},
    {"Half", -1, false, kWholeNoteTicks / 2, 1},
    {"Quarter", 0, false, kWholeNoteTicks / 4, 1},
    {"Eighth", 1, false, kWholeNoteTicks / 8, 1},
    {"16th", 2, false, kWholeNoteTicks / 16, 3},
    {"32nd", 3, false, kWholeNoteTicks / 32, 2},
    {"64th", 4, false, kWholeNoteTicks / 64, 1},
    {"128th", 4, true, kWholeNoteTicks / 128, 1},
    {"256th", 4, true, kWholeNoteTicks / 256, 1},
};

// The tuplets version 5 holds, num:den -> Xlet.
struct HeldTuplet {
  int64_t Num;
  int64_t Den;
};
constexpr HeldTuplet kHeldTuplets[] = {{3, 2},  {5, 4},  {6, 4},  {7, 4}, {9, 8},
                                       {10, 8}, {11, 8}, {12, 8}, {13, 8}};

uint16_t DecodeRhythm(pugi::xml_node rhythm, GpifRhythm* r) {
  pugi::xml_node value = rhythm.child("NoteValue");
  const NoteValue* v = nullptr;
  std::string_view name = TrimXmlSpace(TextOf(value));
  for (const NoteValue& nv : kNoteValues) {
    if (value && name == nv.Name) v = &nv;
  }
  if (!v) return OutRangeAt(value ? value : rhythm);

  pugi::xml_node dot = rhythm.child("AugmentationDot");
  int64_t dots = 0;
  if (dot.attribute("count")) {
    GpifInteger n;
    if (!ParseInteger(dot.attribute("count").value(), &n) || !n.Within(0, kMaxAugmentationDots)) {
      return OutRangeAt(dot);
    }
    dots = n.Value();
  }

  pugi::xml_node tuplet = rhythm.child("PrimaryTuplet");
  int64_t num = 1, den = 1;
  if (tuplet) {
    GpifInteger n, d;
    if (!ParseInteger(tuplet.attribute("num").value(), &n) || !n.Within(1, kMaxTupletPart)) {
      return OutRangeAt(tuplet);
    }
    if (!ParseInteger(tuplet.attribute("den").value(), &d) || !d.Within(1, kMaxTupletPart)) {
      return OutRangeAt(tuplet);
    }
    num = n.Value();
    den = d.Value();
  }

  r->BeatDur = v->BeatDur;
  r->GraceDur = v->GraceDur;
  r->Dotted = dots > 0;
  bool unheld = v->Unheld || dots > 1 || rhythm.child("SecondaryTuplet");
  r->Xlet = 0;
  if (num != den) {
    bool held = false;
    for (const HeldTuplet& t : kHeldTuplets) {
      if (t.Num == num && t.Den == den) held = true;
    }
    if (held) {
      r->Xlet = static_cast<uint8_t>(num);
    } else {
      unheld = true;
    }
  }
  r->Unheld = unheld;
  // Each dot adds half the addition before it.
  uint64_t length = v->Ticks;
  uint64_t add = v->Ticks;
  for (int64_t i = 0; i < dots; ++i) {
    add /= 2;
    length += add;
  }
  r->Exact =
      static_cast<uint32_t>(length * static_cast<uint64_t>(den) / static_cast<uint64_t>(num));
  r->Checked = 1;
  return 0;
}

// The beat's Rhythm (its `rhythm` child), looked up and (at its first use) checked: its
// index in the table.
uint16_t RhythmOf(GpifScore* s, pugi::xml_node beat, pugi::xml_node rhythm, int32_t* index) {
  if (!rhythm) return BadIdAt(beat, "none", 4);
  pugi::xml_attribute ref = rhythm.attribute("ref");
  *index = ref ? s->Rhythms.Find(ref.value()) : -1;
  if (*index < 0) {
    return BadIdAt(rhythm, ref.value(), static_cast<uint32_t>(std::strlen(ref.value())));
  }
  GpifRhythm* r = &s->RhythmInfo[*index];
  return r->Checked ? 0 : DecodeRhythm(s->Rhythms.Element(*index), r);
}

uint32_t LengthOf(const GpifRhythm& r) {
  return r.Unheld ? r.Exact : BeatLength(r.BeatDur, r.Xlet, r.Dotted);
}

// ---- voices that are not converted

// Voices 2 to 4 and the other staves: their references and rhythms are checked, their
// notes and texts counted.
uint16_t CheckVoice(GpifScore* s, pugi::xml_node voice, bool firstStaff) {
  pugi::xml_node beats = voice.child("Beats");
  Words ids(beats);
  std::string_view id;
  for (uint32_t j = 0; ids.Next(&id); ++j) {
    pP->CurBeat = static_cast<uint8_t>(j);
    int32_t index = s->Beats.Find(id);
    pugi::xml_node beat = s->Beats.Element(index);
    int32_t rhythm;
    if (RhythmOf(s, beat, beat.child("Rhythm"), &rhythm)) return 1;
    uint32_t notes = CountWords(TextOf(beat.child("Notes")));
    Tally(firstStaff ? TallySecondVoice : TallySecondStaff, notes);
    if (firstStaff && beat.child("FreeText")) Tally(TallyText);
  }
  pP->CurBeat = 0;
  return 0;
}

uint16_t LookUpBeats(GpifScore* s, pugi::xml_node voice) {
  pugi::xml_node beats = voice.child("Beats");
  Words ids(beats);
  std::string_view id;
  while (ids.Next(&id)) {
    if (s->Beats.Find(id) < 0) return BadWord(beats, id);
  }
  return 0;
}

// ---- what a note and a beat hold

enum NoteChild : uint8_t {
  kTie,
  kAntiAccent,
  kLeftFingering,
  kRightFingering,
  kLetRing,
  kAccent,
  kTrill,
  kVibrato,
  kOrnament,
  kNoteChildren
};
constexpr ViewName kNoteChildNames[kNoteChildren] = {
    Named("Tie"),     Named("AntiAccent"), Named("LeftFingering"), Named("RightFingering"),
    Named("LetRing"), Named("Accent"),     Named("Trill"),         Named("Vibrato"),
    Named("Ornament")};

// The bend's curve, in the order its values are checked.
enum NoteProperty : uint8_t {
  kString,
  kFret,
  kMidi,
  kElement,
  kVariation,
  kTapped,
  kMuted,
  kHopoOrigin,
  kBended,
  kPalmMuted,
  kSlide,
  kHarmonicType,
  kLeftHandTapped,
  kBendCurve,
  kNoteProperties = kBendCurve + 7
};
constexpr ViewName kNotePropertyNames[kNoteProperties] = {Named("String"),
                                                          Named("Fret"),
                                                          Named("Midi"),
                                                          Named("Element"),
                                                          Named("Variation"),
                                                          Named("Tapped"),
                                                          Named("Muted"),
                                                          Named("HopoOrigin"),
                                                          Named("Bended"),
                                                          Named("PalmMuted"),
                                                          Named("Slide"),
                                                          Named("HarmonicType"),
                                                          Named("LeftHandTapped"),
                                                          Named("BendOriginValue"),
                                                          Named("BendMiddleValue"),
                                                          Named("BendDestinationValue"),
                                                          Named("BendOriginOffset"),
                                                          Named("BendDestinationOffset"),
                                                          Named("BendMiddleOffset1"),
                                                          Named("BendMiddleOffset2")};

using NoteView = ElementView<kNoteChildren, kNoteProperties>;

NoteView ViewOfNote(pugi::xml_node note) {
  return ViewOf(note, kNoteChildNames, kNotePropertyNames);
}

enum BeatChild : uint8_t {
  kRhythm,
  kNotes,
  kGraceNotes,
  kFreeText,
  kTremolo,
  kFadding,
  kArpeggio,
  kWhammy,
  kGolpe,
  kDeadSlapped,
  kDynamic,
  kBeatChildren
};
constexpr ViewName kBeatChildNames[kBeatChildren] = {
    Named("Rhythm"),  Named("Notes"),       Named("GraceNotes"), Named("FreeText"),
    Named("Tremolo"), Named("Fadding"),     Named("Arpeggio"),   Named("Whammy"),
    Named("Golpe"),   Named("DeadSlapped"), Named("Dynamic")};

// The whammy bar's curve, in the order its values are checked.
enum BeatProperty : uint8_t {
  kBrush,
  kWhammyBar,
  kVibratoWTremBar,
  kSlapped,
  kPopped,
  kWhammyCurve,
  kBeatProperties = kWhammyCurve + 7
};
constexpr ViewName kBeatPropertyNames[kBeatProperties] = {Named("Brush"),
                                                          Named("WhammyBar"),
                                                          Named("VibratoWTremBar"),
                                                          Named("Slapped"),
                                                          Named("Popped"),
                                                          Named("WhammyBarOriginValue"),
                                                          Named("WhammyBarMiddleValue"),
                                                          Named("WhammyBarDestinationValue"),
                                                          Named("WhammyBarOriginOffset"),
                                                          Named("WhammyBarDestinationOffset"),
                                                          Named("WhammyBarMiddleOffset1"),
                                                          Named("WhammyBarMiddleOffset2")};

using BeatView = ElementView<kBeatChildren, kBeatProperties>;

BeatView ViewOfBeat(pugi::xml_node beat) {
  return ViewOf(beat, kBeatChildNames, kBeatPropertyNames);
}

struct BeatCache {
  BeatView View;
  bool Viewed;
  bool RhythmKnown;  // Rhythm is the index of a rhythm already checked
  int32_t Rhythm;
};

// ---- positions

// Version 6 drum elements and their variations 0, 1 and 2.
constexpr uint8_t kDrumElements[17][3] = {
    {35, 35, 35}, {38, 91, 37}, {99, 100, 99}, {56, 100, 56}, {102, 103, 102}, {43, 43, 43},
    {45, 45, 45}, {47, 47, 47}, {48, 48, 48},  {50, 50, 50},  {42, 92, 46},    {44, 44, 44},
    {57, 98, 57}, {49, 97, 49}, {55, 95, 55},  {51, 93, 127}, {52, 96, 52},
};
constexpr uint8_t kUnknownDrumElement = 38;

struct NoteValues {
  int64_t Accent;
  int64_t SlideFlags;
  bool Trill;
  int64_t TrillPitch;
};

}  // namespace

// What a note element gives: its view, and its values once read. Nothing of one occurrence
// is kept here.
struct GpifNoteCache {
  NoteView View;
  bool Viewed;
  bool StringedRead;  // String and Fret read
  bool DrumRead;      // the drum note read
  bool ValuesRead;    // NoteValues read
  bool HasString, HasFret, HasDrum;
  double String, Fret, Drum;
  NoteValues Values;
  bool KindsRead;  // Vibrato and HarmonicKind read
  bool Vibrato;
  bool Feedback;
  uint8_t HarmonicKind;
};

// The same note or beat often stands in many bars (Guitar Pro 6 shares every one it can):
// what an element gives is kept from the second time it is met, in chunks that never move,
// so that a score that shares nothing takes no room for it. T starts all zero.
template <typename T>
class SharedElements {
 public:
  explicit SharedElements(uint32_t elements) : notes_(elements) {}
  ~SharedElements() {
    for (uint32_t i = 0; i < chunkCount_; ++i) FreeMem(chunks_[i]);
    FreeMem(chunks_);
    FreeMem(slots_);
  }
  SharedElements(const SharedElements&) = delete;
  SharedElements& operator=(const SharedElements&) = delete;

  enum class Seen : uint8_t { First, Kept, NoMemory };
  // The kept entry of element `index` (*kept), or First when it was not met before.
  Seen Find(uint32_t index, T** kept) {
    if (!slots_) {
      slots_ = static_cast<uint32_t*>(AllocZeroed((notes_ ? notes_ : 1) * sizeof(uint32_t)));
      if (!slots_) return Seen::NoMemory;
    }
    uint32_t& slot = slots_[index];
    if (slot == kUnseen) {
      slot = kSeenOnce;
      return Seen::First;
    }
    if (slot == kSeenOnce) {
      if (used_ == chunkCount_ * kChunk && !Grow()) return Seen::NoMemory;
      slot = kFirstEntry + used_++;
    }
    uint32_t entry = slot - kFirstEntry;
    *kept = &chunks_[entry / kChunk][entry % kChunk];
    return Seen::Kept;
  }

 private:
  static constexpr uint32_t kUnseen = 0;
  static constexpr uint32_t kSeenOnce = 1;
  static constexpr uint32_t kFirstEntry = 2;
  static constexpr uint32_t kChunk = 1024;

  bool Grow() {
    auto** chunks = static_cast<T**>(AllocMem((chunkCount_ + 1) * sizeof(void*)));
    auto* chunk = static_cast<T*>(AllocZeroed(kChunk * sizeof(T)));
    if (!chunks || !chunk) {
      FreeMem(chunks);
      FreeMem(chunk);
      return false;
    }
    if (chunks_) std::memcpy(chunks, chunks_, chunkCount_ * sizeof(void*));
    FreeMem(chunks_);
    chunks_ = chunks;
    chunks_[chunkCount_++] = chunk;
    return true;
  }

  uint32_t notes_;
  uint32_t* slots_ = nullptr;
  T** chunks_ = nullptr;
  uint32_t chunkCount_ = 0;
  uint32_t used_ = 0;
};

namespace {

using NoteCache = GpifNoteCache;
using SharedNotes = SharedElements<NoteCache>;

}  // namespace

// What the body keeps of the score's shared elements while it is read.
struct GpifSharedElements {
  SharedElements<GpifNoteCache> Notes;
  SharedElements<BeatCache> Beats;
};

namespace {

// A note of a beat with the version 5 position it takes, if any.
struct NotePlace {
  NoteCache* Note;
  uint8_t Fret;  // the fret, or on a drum track the drum note
};

// Places taken in one beat: a bit per string (bit 6 - s for string s, as BmpNote), and on a
// drum track the next string to give.
struct BeatPlaces {
  NotePlace At[kMaxReadStrings];   // a string's, when Taken has its bit
  NoteCache Own[kMaxReadStrings];  // a placed note no beat held before: kept for this one only
  uint8_t Taken;
  uint8_t NextDrumString;
  void Clear() {
    Taken = 0;
    NextDrumString = 0;
  }
};

uint8_t BitOf(uint8_t str) {
  return static_cast<uint8_t>(1u << (kMaxReadStrings - 1 - str));
}

bool WholeWithin(double v, double min, double max) {
  return v == std::floor(v) && v >= min && v <= max;
}

// A float property's value element, when there is one; " OutRange" when its text is not a
// float.
uint16_t FloatProperty(pugi::xml_node property, const char* value, bool* present, double* out) {
  pugi::xml_node element = property.child(value);
  *present = static_cast<bool>(element);
  if (!element) return 0;
  return ParseFloat(TextOf(element), out) ? 0 : OutRangeAt(element);
}

uint16_t DrumElement(const NoteView& note, bool* present, double* drum) {
  pugi::xml_node element = note.Property[kElement].Node().child("Element");
  *present = static_cast<bool>(element);
  if (!element) return 0;
  GpifInteger e, v{};
  if (!ParseInteger(TextOf(element), &e) || (e.Negative && e.Magnitude)) return OutRangeAt(element);
  pugi::xml_node variation = note.Property[kVariation].Node().child("Variation");
  if (variation) {
    if (!ParseInteger(TextOf(variation), &v) || (v.Negative && v.Magnitude)) {
      return OutRangeAt(variation);
    }
  }
  uint64_t col = v.Huge || v.Magnitude > 2 ? 0 : v.Magnitude;
  *drum = e.Huge || e.Magnitude > 16 ? kUnknownDrumElement : kDrumElements[e.Magnitude][col];
  return 0;
}

// Reads the note's position values and gives it its place in `places`, or counts it as a
// note without one.
uint16_t PlaceNote(const TrackState& t, NoteCache* cache, BeatPlaces* places) {
  const NoteView& note = cache->View;
  bool placed = false;
  uint8_t str = 0;
  double fret = -1;
  if (t.Percussion) {
    if (!cache->DrumRead) {
      bool present;
      double drum = -1;
      if (FloatProperty(note.Property[kMidi], "Number", &present, &drum)) return 1;
      if (!present && DrumElement(note, &present, &drum)) return 1;
      if (!present && FloatProperty(note.Property[kFret], "Fret", &present, &drum)) return 1;
      cache->HasDrum = present;
      cache->Drum = drum;
      cache->DrumRead = true;
    }
    fret = cache->Drum;
    if (cache->HasDrum && WholeWithin(fret, 0, kMaxFret) &&
        places->NextDrumString < t.Rec.Strings) {
      str = places->NextDrumString++;
      placed = true;
    }
  } else {
    if (!cache->StringedRead) {
      cache->String = -1;
      cache->Fret = -1;
      if (FloatProperty(note.Property[kString], "String", &cache->HasString, &cache->String)) {
        return 1;
      }
      if (FloatProperty(note.Property[kFret], "Fret", &cache->HasFret, &cache->Fret)) return 1;
      cache->StringedRead = true;
    }
    double string = cache->String;
    fret = cache->Fret;
    if (cache->HasString && cache->HasFret && WholeWithin(string, 0, t.Rec.Strings - 1) &&
        WholeWithin(fret, 0, kMaxFret)) {
      str = static_cast<uint8_t>(t.Rec.Strings - 1 - static_cast<int>(string));
      placed = !(places->Taken & BitOf(str));
    }
  }
  if (!placed) {
    Tally(TallyNoteWithoutString);
    return 0;
  }
  places->Taken |= BitOf(str);
  places->At[str] = NotePlace{cache, static_cast<uint8_t>(fret)};
  return 0;
}

// The notes of a beat, each looked up and placed. *tapped tells whether one of them is
// tapped.
uint16_t PlaceNotes(GpifScore* s, const TrackState& t, pugi::xml_node list, BeatPlaces* places,
                    bool* tapped) {
  Words ids(list);
  std::string_view id;
  while (ids.Next(&id)) {
    int32_t index = s->Notes.Find(id);
    if (index < 0) return BadWord(list, id);
    NoteCache fresh;
    NoteCache* note = &fresh;
    switch (s->Caches->Notes.Find(static_cast<uint32_t>(index), &note)) {
      case SharedNotes::Seen::First:
        std::memset(&fresh, 0, sizeof fresh);
        break;
      case SharedNotes::Seen::Kept:
        break;
      case SharedNotes::Seen::NoMemory:
        return NoMemoryForScore();
    }
    if (!note->Viewed) {
      note->View = ViewOfNote(s->Notes.Element(index));
      note->Viewed = true;
    }
    if (tapped && note->View.Property[kTapped]) *tapped = true;
    uint8_t before = places->Taken;
    if (PlaceNote(t, note, places)) return 1;
    uint8_t placed = places->Taken & static_cast<uint8_t>(~before);
    if (note == &fresh && placed) {
      uint8_t str = static_cast<uint8_t>(std::countl_zero(placed) - 1);
      places->Own[str] = fresh;
      places->At[str].Note = &places->Own[str];
    }
  }
  return 0;
}

// ---- grace notes

constexpr uint8_t kGraceTransitionSlide = 1;
constexpr uint8_t kGraceTransitionBend = 2;
constexpr uint8_t kGraceTransitionHammer = 3;

uint8_t DynamicOf(const BeatView& beat) {
  static const char* const kDynamics[] = {"PPP", "PP", "P", "MP", "MF", "F", "FF", "FFF"};
  std::string_view d = TrimXmlSpace(TextOf(beat.Child[kDynamic]));
  for (uint8_t i = 0; i < 8; ++i) {
    if (d == kDynamics[i]) return static_cast<uint8_t>(i + 1);
  }
  return kDefaultDynamic;
}

struct GraceNote {
  bool Given;
  bool Dead;
  uint8_t Transition;
  uint8_t Fret;
  uint8_t Dynamic;
  uint8_t Duration;
};

// The grace beats before a main beat (`count` of them, with their rhythms), each grace
// note given to the main beat's note on its string, or counted.
uint16_t ReadGraceBeats(GpifScore* s, const TrackState& t, const BeatView* graces,
                        const int32_t* rhythms, uint32_t count, const BeatPlaces& main,
                        GraceNote* onString) {
  for (uint32_t i = 0; i < count; ++i) {
    BeatPlaces places;
    places.Clear();
    if (PlaceNotes(s, t, graces[i].Child[kNotes], &places, nullptr)) return 1;
    int32_t rhythm = rhythms[i];
    for (uint8_t str = 0; str < kMaxReadStrings; ++str) {
      if (!(places.Taken & BitOf(str))) continue;
      if (t.Percussion || !(main.Taken & BitOf(str))) {
        Tally(TallyAppogiature);
        continue;
      }
      if (onString[str].Given) Tally(TallyAppogiature);  // a later one on the string wins
      const NoteView& note = places.At[str].Note->View;
      uint8_t transition = note.Property[kSlide]        ? kGraceTransitionSlide
                           : note.Property[kBended]     ? kGraceTransitionBend
                           : note.Property[kHopoOrigin] ? kGraceTransitionHammer
                                                        : uint8_t{0};
      onString[str] = GraceNote{true,
                                static_cast<bool>(note.Property[kMuted]),
                                transition,
                                places.At[str].Fret,
                                DynamicOf(graces[i]),
                                s->RhythmInfo[rhythm].GraceDur};
    }
  }
  return 0;
}

// ---- the checks of a placed note

uint16_t IntegerElement(pugi::xml_node element, int64_t min, int64_t* value) {
  GpifInteger n;
  if (!ParseInteger(TextOf(element), &n) || (n.Negative && min >= 0 && n.Magnitude)) {
    return OutRangeAt(element);
  }
  *value = n.Huge ? INT64_MAX : n.Value();
  return 0;
}

// The curve values of a bend or a whammy bar given as properties: origin, middle and
// destination values, origin and destination offsets, then the middle offsets when there is
// a middle value.
uint16_t CheckCurveProperties(const ViewNode curve[7]) {
  bool middle = false;
  for (int i = 0; i < 7; ++i) {
    if (i >= 5 && !middle) break;
    bool present;
    double v;
    if (FloatProperty(curve[i], "Float", &present, &v)) return 1;
    if (i == 1) middle = present;
  }
  return 0;
}

constexpr const char* kWhammyAttributes[7] = {
    "originValue",       "middleValue",   "destinationValue", "originOffset",
    "destinationOffset", "middleOffset1", "middleOffset2"};

uint16_t CheckWhammy(const BeatView& beat) {
  pugi::xml_node whammy = beat.Child[kWhammy];
  if (whammy) {
    bool middle = false;
    for (int i = 0; i < 7; ++i) {
      if (i >= 5 && !middle) break;
      pugi::xml_attribute a = whammy.attribute(kWhammyAttributes[i]);
      if (i == 1) middle = !a.empty();
      double v;
      if (a && !ParseFloat(a.value(), &v)) return OutRangeAt(whammy);
    }
    return 0;
  }
  return beat.Property[kWhammyBar] ? CheckCurveProperties(beat.Property + kWhammyCurve) : 0;
}

uint16_t CheckPlacedNote(const NoteView& note, NoteValues* v) {
  *v = NoteValues{};
  pugi::xml_node accent = note.Child[kAccent];
  if (accent && IntegerElement(accent, 0, &v->Accent)) return 1;
  if (note.Property[kBended] && CheckCurveProperties(note.Property + kBendCurve)) return 1;
  pugi::xml_node flags = note.Property[kSlide].Node().child("Flags");
  if (flags && IntegerElement(flags, 0, &v->SlideFlags)) return 1;
  pugi::xml_node trill = note.Child[kTrill];
  if (trill) {
    GpifInteger n;
    if (!ParseInteger(TextOf(trill), &n)) return OutRangeAt(trill);
    v->Trill = true;
    v->TrillPitch = n.Huge ? (n.Negative ? INT64_MIN / 2 : INT64_MAX / 2) : n.Value();
  }
  return 0;
}

// ---- beat effects

constexpr uint8_t kMaxBeatText = kMaxTextLength;

// The beat's effects into EfctFlags, and what has no version 5 field counted. Returns
// whether the beat's notes have tremolo picking.
bool TakeBeatEffects(const BeatView& beat, bool tapped) {
  std::string_view tremolo = TrimXmlSpace(TextOf(beat.Child[kTremolo]));
  bool picking = tremolo == "1/2" || tremolo == "1/4" || tremolo == "1/8";
  pugi::xml_node fading = beat.Child[kFadding];
  if (TextIs(fading, "FadeIn")) pP->EfctFlags |= FxFadeIn;
  if (TextIs(fading, "FadeOut") || TextIs(fading, "VolumeSwell")) Tally(TallyOtherEffect);
  pugi::xml_node brush = beat.Property[kBrush];
  if (brush) pP->EfctFlags |= TextIs(brush.child("Direction"), "Up") ? FxBrushFirst : FxBrushLast;
  if (beat.Child[kArpeggio]) Tally(TallyOtherEffect);
  if (beat.Child[kWhammy] || beat.Property[kWhammyBar]) pP->EfctFlags |= FxTremBar;
  if (beat.Property[kVibratoWTremBar]) pP->EfctFlags |= FxWideVib;
  // Version 5 has one byte for a tap, a slap or a pop: the first present takes it.
  const bool strokes[3] = {tapped, static_cast<bool>(beat.Property[kSlapped]),
                           static_cast<bool>(beat.Property[kPopped])};
  const uint32_t strokeBits[3] = {FxTap, FxSlap, FxPop};
  bool taken = false;
  for (int i = 0; i < 3; ++i) {
    if (!strokes[i]) continue;
    if (taken) {
      Tally(TallyOtherEffect);
    } else {
      pP->EfctFlags |= strokeBits[i];
      taken = true;
    }
  }
  if (beat.Child[kGolpe]) Tally(TallyOtherEffect);
  if (beat.Child[kDeadSlapped]) Tally(TallyOtherEffect);
  pugi::xml_node text = beat.Child[kFreeText];
  if (text) {
    char kept[kMaxBeatText + 1];
    bool cut;
    uint32_t n = ToDocumentText(TextOf(text), kept, kMaxBeatText, &cut);
    if (cut) Tally(TallyText);
    TakeBeatText(kept, n);
  }
  return picking;
}

// ---- notes

constexpr int64_t kAccentStaccato = 1;
constexpr int64_t kSlideBitsHeld = 0x3F;
constexpr int64_t kSlideBitsPick = 0xC0;

uint8_t HarmonicKindOf(const NoteView& note, bool* feedback) {
  static const char* const kKinds[] = {"Natural", "Artificial", "Tap", "Pinch", "Semi"};
  std::string_view kind = TrimXmlSpace(TextOf(note.Property[kHarmonicType].Node().child("HType")));
  *feedback = kind == "Feedback";
  for (uint8_t i = 0; i < 5; ++i) {
    if (kind == kKinds[i]) return static_cast<uint8_t>(i + 1);
  }
  return 0;
}

void TakeGrace(const GraceNote& grace, const TrackState& t) {
  if (grace.Fret > t.FretNb) {
    Tally(TallyAppogiature);
    return;
  }
  pP->EfctFlags |= FxGrace;
  pP->AppoFret = grace.Dead ? int8_t{-1} : static_cast<int8_t>(grace.Fret);
  pP->AppoDyn = grace.Dynamic;
  pP->AppoTrans = grace.Transition;
  pP->AppoDur = grace.Duration;
}

// The note's fields, as the version 5 note reader leaves them for a note of this content.
void TakeNote(const NotePlace& place, const NoteValues& v, const GraceNote& grace,
              const TrackState& t, uint8_t pitch, uint8_t dynamic, bool picking) {
  const NoteView& note = place.Note->View;
  uint32_t fx = pP->EfctFlags & ~kNoteLevelBits;
  if (std::strcmp(note.Child[kTie].Node().attribute("destination").value(), "true") == 0) {
    pP->NoteType = kNoteTie;
  } else {
    pP->NoteType = note.Property[kMuted] ? kNoteDead : kNoteNormal;
  }
  if (note.Child[kAntiAccent]) fx |= FxGhost;
  pP->Dynamic = dynamic;
  fx = (fx | FxFret) & ~FxRest;
  pP->Fret = place.Fret;
  if (note.Child[kLeftFingering] || note.Child[kRightFingering]) Tally(TallyFingerInfo);
  if (note.Child[kLetRing]) fx |= FxLetRing;
  if (note.Property[kHopoOrigin]) fx |= FxHammer;
  if (note.Property[kBended]) fx |= FxBend;
  pP->EfctFlags = fx;
  if (grace.Given) TakeGrace(grace, t);
  if (v.Accent & kAccentStaccato) pP->EfctFlags |= FxStaccato;
  if (note.Property[kPalmMuted]) pP->EfctFlags |= FxPalmMute;
  if (picking) Tally(TallyTremoloPicking);
  TakeSlideBits(static_cast<uint8_t>(v.SlideFlags & kSlideBitsHeld));
  if (v.SlideFlags & kSlideBitsPick) Tally(TallyOtherEffect);
  NoteCache* cache = place.Note;
  if (!cache->KindsRead) {
    cache->HarmonicKind = HarmonicKindOf(note, &cache->Feedback);
    cache->Vibrato = TextIs(note.Child[kVibrato], "Slight") || TextIs(note.Child[kVibrato], "Wide");
    cache->KindsRead = true;
  }
  if (cache->HarmonicKind) TakeHarmonicKind(cache->HarmonicKind);
  if (cache->Feedback) Tally(TallyOtherEffect);
  if (v.Trill) {
    int64_t fret = v.TrillPitch - pitch;
    if (fret >= 0 && fret <= kMaxFret) {
      TakeTrill(static_cast<int8_t>(fret));
    } else {
      Tally(TallyTrill);
    }
  }
  if (cache->Vibrato) pP->EfctFlags |= FxVibrato;
  if (note.Child[kOrnament]) Tally(TallyOtherEffect);
  if (note.Property[kLeftHandTapped]) Tally(TallyOtherEffect);
}

// ---- mix table changes

// The changes of one bar and track, each on the main beat it lands on.
struct BeatChanges {
  int32_t Tempo[kMaxMainBeats];  // -1 none
  int32_t Program[kMaxMainBeats];
};

// The main beat a change at `position` (a ratio of the bar) lands on: the last that
// starts at or before its point, or the last beat when the point is past the bar.
uint32_t LandingBeat(const uint32_t* starts, uint32_t count, double position, uint32_t length) {
  double point = position <= 0 ? 0 : std::floor(position * length);
  if (point >= length) return count - 1;
  uint32_t beat = 0;
  while (beat + 1 < count && starts[beat + 1] <= point) ++beat;
  return beat;
}

// Takes the changes of bar `bar` from *next on; a later one on a beat replaces an earlier
// one, which is counted in `replaced`.
void PlaceChanges(const GpifChange* changes, uint32_t count, uint32_t* next, uint32_t bar,
                  const uint32_t* starts, uint32_t beats, uint32_t length, int32_t* on,
                  TallyRow replaced) {
  for (; *next < count && changes[*next].Bar == bar; ++*next) {
    uint32_t beat = beats ? LandingBeat(starts, beats, changes[*next].Position, length) : 0;
    if (on[beat] >= 0) Tally(replaced);
    on[beat] = changes[*next].Value;
  }
}

void TakeChanges(const BeatChanges& changes, uint32_t beat) {
  if (changes.Tempo[beat] >= 0) {
    pP->EfctFlags |= FxTempo;
    pP->MixTempo = changes.Tempo[beat];
  }
  if (changes.Program[beat] >= 0) {
    pP->EfctFlags |= FxMidi;
    pP->MixVal[0] = static_cast<int8_t>(changes.Program[beat]);
  }
}

// ---- voice 1

struct VoiceOne {
  pugi::xml_node Beats;  // the Beats list of the voice
  BeatView* Beat;        // every beat of the list, grace beats included
  int32_t* Rhythm;       // the rhythm of each
  uint32_t Count;
  uint32_t MainCount;
};

// A main beat: its notes and those of the grace beats before it, then the beat and its
// notes into the working fields and the mapping.
uint16_t ReadMainBeat(GpifScore* s, TrackState* t, const GpifTrack& g, const VoiceOne& voice,
                      uint32_t j, uint32_t graceFrom, uint32_t main, const BeatChanges& changes) {
  const BeatView& beat = voice.Beat[j];
  pP->CurBeat = static_cast<uint8_t>(j);
  pP->CurStr = 0;
  BeatPlaces places;
  places.Clear();
  bool tapped = false;
  if (PlaceNotes(s, *t, beat.Child[kNotes], &places, &tapped)) return 1;
  if (CheckWhammy(beat)) return 1;
  GraceNote graces[kMaxReadStrings] = {};
  if (ReadGraceBeats(s, *t, voice.Beat + graceFrom, voice.Rhythm + graceFrom, j - graceFrom, places,
                     graces)) {
    return 1;
  }
  NoteValues values[kMaxReadStrings] = {};
  for (uint8_t str = 0; str < kMaxReadStrings; ++str) {
    if (!(places.Taken & BitOf(str))) continue;
    pP->CurStr = str;
    NoteCache* note = places.At[str].Note;
    if (!note->ValuesRead) {
      if (CheckPlacedNote(note->View, &note->Values)) return 1;
      note->ValuesRead = true;
    }
    values[str] = note->Values;
  }
  pP->CurStr = 0;

  BeatEvent* ev;
  if (StartBeat(t, main == 0, &ev)) return 1;
  if (CountWords(TextOf(beat.Child[kNotes])) == 0) {
    pP->EfctFlags |= FxRest;
    pP->OptSil = kBeatRest;
  }
  const GpifRhythm& r = s->RhythmInfo[voice.Rhythm[j]];
  pP->BeatDur = r.BeatDur;
  if (r.Xlet) {
    pP->EfctFlags |= FxXlet;
    pP->Xlet = r.Xlet;
  }
  bool picking = TakeBeatEffects(beat, tapped);
  TakeChanges(changes, main);
  SettleBeatDuration(ev, r.Dotted);
  uint8_t dynamic = DynamicOf(beat);
  uint8_t left = places.Taken;
  for (uint8_t str = 0; str < kMaxReadStrings; ++str) {
    if (!(left & BitOf(str))) continue;
    left &= static_cast<uint8_t>(~BitOf(str));
    pP->CurStr = str;
    pP->BmpNote = left;
    TakeNote(places.At[str], values[str], graces[str], *t, g.Pitch[str], dynamic, picking);
    if (ev) MapNote(ev, &ev->Slots[str], t);
  }
  pP->BmpNote = 0;
  pP->CurStr = static_cast<uint8_t>(t->Rec.Strings);
  if (r.Unheld) {
    Tally(TallyRhythm);
    if (ev) ev->Length = r.Exact;
  }
  if (ev) EndBeat(ev);
  return 0;
}

// Version 5's empty voice: one empty quarter, which carries the bar's changes.
uint16_t ReadEmptyVoice(TrackState* t, const BeatChanges& changes) {
  pP->CurBeat = 0;
  BeatEvent* ev;
  if (StartBeat(t, true, &ev)) return 1;
  pP->EfctFlags |= FxRest;
  pP->OptSil = kBeatEmpty;
  pP->BeatDur = 0;
  TakeChanges(changes, 0);
  SettleBeatDuration(ev, false);
  pP->CurStr = static_cast<uint8_t>(t->Rec.Strings);
  if (ev) EndBeat(ev);
  return 0;
}

void CountGraceNotes(const VoiceOne& voice, uint32_t from) {
  for (uint32_t j = from; j < voice.Count; ++j) {
    Tally(TallyAppogiature, CountWords(TextOf(voice.Beat[j].Child[kNotes])));
  }
}

uint16_t ReadVoiceOne(GpifScore* s, uint32_t k, VoiceOne* voice, uint32_t* nextTempo,
                      uint32_t* nextProgram) {
  TrackState* t = &pP->Tracks[k];
  GpifTrack& g = s->Order[k];
  for (uint32_t j = 0; j < voice->Count; ++j) {
    pP->CurBeat = static_cast<uint8_t>(j);
    const BeatView& beat = voice->Beat[j];
    if (voice->Rhythm[j] < 0 && RhythmOf(s, beat.Element, beat.Child[kRhythm], &voice->Rhythm[j])) {
      return 1;
    }
    if (!voice->Beat[j].Child[kGraceNotes]) ++voice->MainCount;
  }
  pP->CurBeat = 0;
  if (voice->MainCount > kMaxMainBeats) return OutRangeAt(voice->Beats);

  uint32_t starts[kMaxMainBeats];
  uint32_t at = 0;
  for (uint32_t j = 0, main = 0; j < voice->Count; ++j) {
    if (voice->Beat[j].Child[kGraceNotes]) continue;
    starts[main++] = at;
    at += LengthOf(s->RhythmInfo[voice->Rhythm[j]]);
  }
  // Only the beats the bar has (the empty voice's one at least) are looked at.
  BeatChanges changes;
  uint32_t beats = voice->MainCount ? voice->MainCount : 1;
  std::memset(changes.Tempo, 0xFF, beats * sizeof changes.Tempo[0]);
  std::memset(changes.Program, 0xFF, beats * sizeof changes.Program[0]);
  uint32_t length = pP->Measures[pP->CurMeas].Length;
  if (k == 0) {
    PlaceChanges(s->TempoChanges, s->TempoChangeCount, nextTempo, pP->CurMeas, starts,
                 voice->MainCount, length, changes.Tempo, TallyTempoChange);
  }
  PlaceChanges(g.Changes, g.ChangeCount, nextProgram, pP->CurMeas, starts, voice->MainCount, length,
               changes.Program, TallyMidiChange);

  if (voice->MainCount == 0) {
    CountGraceNotes(*voice, 0);
    return ReadEmptyVoice(t, changes);
  }
  uint32_t graceFrom = 0;
  for (uint32_t j = 0, main = 0; j < voice->Count; ++j) {
    if (voice->Beat[j].Child[kGraceNotes]) continue;
    if (ReadMainBeat(s, t, g, *voice, j, graceFrom, main++, changes)) return 1;
    graceFrom = j + 1;
  }
  CountGraceNotes(*voice, graceFrom);
  return 0;
}

// The checked rhythm a kept beat refers to, found without reporting anything: a beat
// whose rhythm is not known this way goes through RhythmOf, which reports in its turn.
bool KnownRhythm(const GpifScore* s, const BeatView& beat, int32_t* index) {
  pugi::xml_attribute ref = beat.Child[kRhythm].Node().attribute("ref");
  if (!ref) return false;
  int32_t found = s->Rhythms.Find(ref.value());
  if (found < 0 || !s->RhythmInfo[found].Checked) return false;
  *index = found;
  return true;
}

// The beats of voice 1, looked up, into the heap arrays of `voice`; the rhythm of each
// where a kept beat knows it, else -1.
uint16_t ListBeats(GpifScore* s, pugi::xml_node voiceElement, VoiceOne* voice) {
  voice->Beats = voiceElement.child("Beats");
  voice->Count = CountWords(TextOf(voice->Beats));
  if (voice->Count == 0) return 0;
  voice->Beat = static_cast<BeatView*>(AllocMem(voice->Count * sizeof(BeatView)));
  voice->Rhythm = static_cast<int32_t*>(AllocMem(voice->Count * sizeof(int32_t)));
  if (!voice->Beat || !voice->Rhythm) return NoMemoryForScore();
  Words ids(voice->Beats);
  std::string_view id;
  for (uint32_t j = 0; ids.Next(&id); ++j) {
    int32_t index = s->Beats.Find(id);
    if (index < 0) return BadWord(voice->Beats, id);
    BeatCache* kept = nullptr;
    switch (s->Caches->Beats.Find(static_cast<uint32_t>(index), &kept)) {
      case SharedElements<BeatCache>::Seen::First:
        new (&voice->Beat[j]) BeatView(ViewOfBeat(s->Beats.Element(index)));
        voice->Rhythm[j] = -1;
        continue;
      case SharedElements<BeatCache>::Seen::Kept:
        break;
      case SharedElements<BeatCache>::Seen::NoMemory:
        return NoMemoryForScore();
    }
    if (!kept->Viewed) {
      kept->View = ViewOfBeat(s->Beats.Element(index));
      kept->Viewed = true;
    }
    if (!kept->RhythmKnown) kept->RhythmKnown = KnownRhythm(s, kept->View, &kept->Rhythm);
    new (&voice->Beat[j]) BeatView(kept->View);
    voice->Rhythm[j] = kept->RhythmKnown ? kept->Rhythm : -1;
  }
  return 0;
}

// The staves of the track in the bar: every reference looked up, every voice but the
// first staff's first checked, that one's beats listed into *voiceOne (their lookup is
// its check, in the same order).
uint16_t ReadStaves(GpifScore* s, const GpifTrack& g, pugi::xml_node barsList, VoiceOne* voiceOne) {
  Words words(barsList);
  std::string_view word;
  for (uint32_t i = 0; i < g.FirstBarWord; ++i) words.Next(&word);
  for (uint32_t staff = 0; staff < g.Staves; ++staff) {
    words.Next(&word);
    if (word == kNone) continue;
    int32_t barIndex = s->Bars.Find(word);
    if (barIndex < 0) return BadWord(barsList, word);
    pugi::xml_node voices = s->Bars.Element(barIndex).child("Voices");
    Words voiceIds(voices);
    std::string_view voiceId;
    for (uint32_t v = 0; voiceIds.Next(&voiceId); ++v) {
      if (voiceId == kNone) continue;
      int32_t voiceIndex = s->Voices.Find(voiceId);
      if (voiceIndex < 0) return BadWord(voices, voiceId);
      pugi::xml_node voice = s->Voices.Element(voiceIndex);
      if (staff == 0 && v == 0) {
        if (ListBeats(s, voice, voiceOne)) return 1;
      } else if (LookUpBeats(s, voice) || CheckVoice(s, voice, staff == 0)) {
        return 1;
      }
    }
  }
  return 0;
}

uint16_t ReadTrackBar(GpifScore* s, uint32_t k, uint32_t* nextTempo, uint32_t* nextProgram) {
  pP->CurTrk = static_cast<uint8_t>(k);
  pP->CurBeat = 0;
  pP->CurStr = 0;
  pugi::xml_node master = s->MasterBars[pP->CurMeas];
  pugi::xml_node barsList = master.child("Bars");
  if (k == 0 && CountWords(TextOf(barsList)) != s->StaffCount) {
    pP->CurTrk = 0;
    return FailAt(barsList ? barsList : master, "GPIF bars");
  }
  VoiceOne voice{};
  uint16_t status = ReadStaves(s, s->Order[k], barsList, &voice);
  if (status == 0) status = ReadVoiceOne(s, k, &voice, nextTempo, nextProgram);
  FreeMem(voice.Beat);
  FreeMem(voice.Rhythm);
  return status;
}

}  // namespace

uint16_t ReadScoreBody(GpifScore* score) {
  GpifSharedElements caches{SharedElements<GpifNoteCache>(score->Notes.Count()),
                            SharedElements<BeatCache>(score->Beats.Count())};
  score->Caches = &caches;
  uint32_t nextTempo = 0;
  uint32_t* nextProgram = static_cast<uint32_t*>(AllocZeroed(score->OrderCount * sizeof(uint32_t)));
  if (!nextProgram) return NoMemoryForScore();
  uint16_t status = 0;
  for (pP->CurMeas = 0; pP->CurMeas < pP->Hdr.MeasureCount && status == 0; ++pP->CurMeas) {
    for (uint32_t k = 0; k < score->OrderCount && status == 0; ++k) {
      status = ReadTrackBar(score, k, &nextTempo, &nextProgram[k]);
    }
  }
  FreeMem(nextProgram);
  if (status) return 1;
  // Where the version 5 reader leaves them after its last bar, for the document's steps.
  pP->CurMeas = pP->Hdr.MeasureCount;
  pP->CurTrk = static_cast<uint8_t>(score->OrderCount);
  pP->CurBeat = 0;
  pP->CurStr = static_cast<uint8_t>(pP->Tracks[score->OrderCount - 1].Rec.Strings);
  pP->InPos = score->Xml.Size();
  return 0;
}

}  // namespace lorvane

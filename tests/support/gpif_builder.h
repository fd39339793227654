// Composes GPIF scores (score.gpif, the XML inside a .gpx or a .gp) for fixtures, in the
// shape Guitar Pro writes them: the sections Score, MasterTrack, Tracks, MasterBars, Bars,
// Voices, Beats, Notes, Rhythms in that order, everything below the master bars a flat
// table of elements with ids that the level above references, texts in CDATA, properties
// as <Property name="X"><Child>..</Child></Property>. One struct per level, its fields
// in document order; ids are given out as the score is written (rhythms always shared,
// identical bars, voices, beats and notes shared on request, as Guitar Pro 6 does), and
// every element has raw hooks so that a test can build any fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lorvane::test::gpif {

// Gp6: a .gpx (no GPVersion, tuning and capo in the track's properties, GeneralMidi, no
// staves, the whammy bar as properties). Gp7 and Gp8: a .gp (GPVersion, staves and their
// properties, InstrumentSet, Sounds and Sound automations, the Whammy element).
enum class Flavour : uint8_t { Gp6, Gp7, Gp8 };

// What the typed fields cannot say, written as given: a fault, an element the builder
// does not know.
struct Raw {
  std::string Attributes;              // added to the start tag, e.g. " extra=\"1\""
  std::string Children;                // inside the element, after the children it writes
  std::optional<std::string> Element;  // the whole element written as this text instead
};

// One Property of a Properties list: its name and its content, written as given.
struct Property {
  std::string Name;
  std::string Content;  // e.g. "<String>3.5</String>"
};

// Rhythms/Rhythm. Beats with equal rhythms share one.
struct RhythmSpec {
  std::optional<std::string> Id;      // unset: given out; "" writes no id
  std::string NoteValue = "Quarter";  // DoubleWhole .. 256th; "" writes no NoteValue
  int Dots = 0;                       // AugmentationDot@count; 0 writes none
  int TupletNum = 0;                  // PrimaryTuplet@num and @den; 0 writes none
  int TupletDen = 0;
  Raw Xml;
};

// A bend's Float properties (Bended is written with them).
struct BendSpec {
  double OriginValue = 0;
  std::optional<double> MiddleValue;
  double DestinationValue = 100;
  std::optional<double> OriginOffset;
  std::optional<double> MiddleOffset1;
  std::optional<double> MiddleOffset2;
  std::optional<double> DestinationOffset;
};

// Notes/Note. String counts from 0, the lowest string.
struct NoteSpec {
  std::optional<std::string> Id;  // unset: given out; "" writes no id
  bool TieOrigin = false;         // Tie, written when either is set
  bool TieDestination = false;
  bool LetRing = false;
  bool AntiAccent = false;    // ghost
  std::optional<int> Accent;  // bits: 1 staccato, 4 heavy accent, 8 accent, 16 tenuto
  std::string Vibrato;        // Slight, Wide; "" none
  std::optional<int> Trill;   // the MIDI pitch trilled with
  std::string LeftFingering;  // P I M A C Open; "" none
  std::string RightFingering;
  std::string Ornament;
  std::optional<int> InstrumentArticulation;
  // Properties, in this order
  std::optional<int> String;
  std::optional<int> Fret;
  std::optional<int> Midi;       // Midi/Number
  std::optional<int> Element;    // Guitar Pro 6 drums
  std::optional<int> Variation;  // Guitar Pro 6 drums
  std::string ToneStep;          // Tone/Step of a Guitar Pro 6 note without a position
  std::optional<int> Octave;     // Octave/Number, with it
  bool Muted = false;            // dead note
  bool PalmMuted = false;
  bool HopoOrigin = false;
  bool HopoDestination = false;
  std::optional<int> SlideFlags;  // Slide/Flags
  std::string HarmonicType;       // HarmonicType/HType: Natural, Artificial, Tap, Pinch, Semi
  std::optional<double> HarmonicFret;
  std::optional<BendSpec> Bend;
  bool Tapped = false;
  bool LeftHandTapped = false;
  std::vector<Property> Properties;  // after the ones above
  Raw Xml;
};

// The whammy bar: Guitar Pro 6 writes it as the WhammyBar properties, 7 and 8 as the
// Whammy element's attributes.
struct WhammySpec {
  double OriginValue = 0;
  double MiddleValue = -50;
  double DestinationValue = 0;
  double OriginOffset = 0;
  double MiddleOffset1 = 50;
  double MiddleOffset2 = 50;
  double DestinationOffset = 100;
};

// Beats/Beat. A beat without notes writes no Notes element: a rest.
struct BeatSpec {
  std::optional<std::string> Id;  // unset: given out; "" writes no id
  std::string GraceNotes;         // BeforeBeat, OnBeat; "" a main beat
  std::string Dynamic = "F";      // PPP .. FFF; "" none
  std::optional<int> Chord;
  std::optional<std::string> FreeText;
  std::string Fadding;  // FadeIn, FadeOut, VolumeSwell
  std::string Arpeggio;
  std::string Golpe;
  bool DeadSlapped = false;
  RhythmSpec Rhythm;
  std::optional<std::string> RhythmElement;  // the beat's Rhythm element as this text ("" none)
  std::string Tremolo;                       // 1/2, 1/4, 1/8
  std::optional<WhammySpec> Whammy;
  std::vector<NoteSpec> Notes;
  std::optional<std::string> NotesText;  // Notes written with this text, whatever Notes holds
  // Properties, in this order
  std::string Brush;            // Brush/Direction: Up, Down
  std::string PickStroke;       // PickStroke/Direction
  std::string VibratoWTremBar;  // VibratoWTremBar/Strength: Slight, Wide
  bool Slapped = false;
  bool Popped = false;
  std::vector<Property> Properties;  // after the ones above
  Raw Xml;
};

// Voices/Voice.
struct VoiceSpec {
  std::optional<std::string> Id;  // unset: given out; "" writes no id
  std::vector<BeatSpec> Beats;
  std::optional<std::string> BeatsText;  // Beats written with this text ("" none)
  Raw Xml;
};

// Bars/Bar. Voices lists voice 1 first; unset voices and the slots after the last are -1,
// so that the element always lists four.
struct BarSpec {
  std::optional<std::string> Id;  // unset: given out; "" writes no id
  std::string Clef = "G2";
  std::vector<std::optional<VoiceSpec>> Voices;
  std::optional<std::string> VoicesText;  // Voices written with this text ("" none)
  Raw Xml;
};

// MasterBars/MasterBar: one per measure, no id.
struct MasterBarSpec {
  int AccidentalCount = 0;     // Key
  std::string Mode = "Major";  // Key
  std::string Time = "4/4";    // "" writes no Time
  bool DoubleBar = false;
  bool RepeatStart = false;  // Repeat, written when start or end is set
  bool RepeatEnd = false;
  int RepeatCount = 0;
  std::string AlternateEndings;        // space-separated numbers; "" none
  std::optional<std::string> Section;  // Section/Text
  std::vector<std::string> Targets;    // Directions/Target
  std::vector<std::string> Jumps;      // Directions/Jump
  std::string TripletFeel;             // Triplet8th, Triplet16th, Dotted8th, ...; "" none
  // One bar per staff of every track, in track order; unset: -1.
  std::vector<std::optional<BarSpec>> Bars;
  std::optional<std::string> BarsText;  // Bars written with this text ("" none)
  Raw Xml;
};

// MasterTrack/Automations/Automation (tempo) and Track/Automations/Automation (sound).
struct AutomationSpec {
  std::string Type = "Tempo";
  std::optional<int> Bar = 0;                 // unset: no Bar
  std::optional<std::string> Position = "0";  // unset: no Position
  std::optional<std::string> Value;           // "bpm unit", or a sound's "Path;Name;Role"
  Raw Xml;
};

AutomationSpec Tempo(int bar, std::string position, std::string value);

// Track/Sounds/Sound (Guitar Pro 7 and 8).
struct SoundSpec {
  std::string Name = "Steel Guitar";
  std::string Path = "Stringed/Acoustic Guitars/Steel Guitar";
  std::string Role = "User";
  std::optional<int> Program = 25;  // MIDI/Program; unset: no MIDI
  Raw Xml;
};

// The Value of a Sound automation that names `sound`.
std::string SoundRef(const SoundSpec& sound);

// Tracks/Track.
struct TrackSpec {
  std::optional<std::string> Id;  // unset: its index; "" writes no id
  std::string Name = "Track 1";
  std::string ShortName = "Gt";
  bool Drums = false;         // GeneralMidi@table Percussion (6), InstrumentSet/Type drumKit (7, 8)
  std::string Instrument;     // 6: Instrument@ref; "": s-gtr6, or drmkt for drums
  std::string InstrumentSet;  // 7, 8: InstrumentSet/Type; "": steelGuitar, or drumKit
  std::optional<std::string> ChannelStrip;  // RSE/ChannelStrip/Parameters; unset: none
  std::optional<int> Program = 25;          // 6: GeneralMidi/Program
  // 7, 8: Sounds; none given: one Sound with Program.
  std::vector<SoundSpec> Sounds;
  // Tuning pitches, lowest string first; none: no Tuning (6: on the track, 7 and 8: on
  // every staff).
  std::vector<int> Tuning = {40, 45, 50, 55, 59, 64};
  std::optional<int> Capo;            // CapoFret/Fret (6: on the track, 7 and 8: every staff)
  std::optional<int> FretCount = 24;  // 7, 8: FretCount/Number on every staff
  int Staves = 1;                     // 7, 8: Staves/Staff elements
  // 7, 8: Sound automations; unset: one at bar 0 naming the first Sound.
  std::optional<std::vector<AutomationSpec>> Automations;
  std::vector<Property> Properties;  // on the track (6) or on every staff (7, 8), after the others
  Raw Xml;
};

// The whole score.
// Which elements keep one id for every identical copy.
enum class Sharing {
  None,
  BeatsAndNotes,  // as Guitar Pro 7 and 8 write them: each bar and voice its own
  All,            // bars and voices too, as Guitar Pro 6 writes them
};

struct ScoreSpec {
  Flavour Kind = Flavour::Gp7;
  std::optional<std::string> GPVersion;  // unset: none (6), "7" (7), "8.1.4" (8)
  std::string Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  // Score
  std::string Title;
  std::string SubTitle;
  std::string Artist;
  std::string Album;
  std::string Words;
  std::string Music;
  std::string WordsAndMusic;
  std::string Copyright;
  std::string Tabber;
  std::string Instructions;
  std::string Notices;
  // MasterTrack
  std::optional<std::string> TracksText;  // MasterTrack/Tracks; unset: every track's id
  std::vector<AutomationSpec> Automations = {Tempo(0, "0", "120 2")};
  // The tables
  std::vector<TrackSpec> Tracks;
  std::vector<MasterBarSpec> MasterBars;
  Sharing Shared = Sharing::None;
  // Written at the end of each table, as given: elements nothing references, duplicates.
  std::string MoreTracks, MoreBars, MoreVoices, MoreBeats, MoreNotes, MoreRhythms;
  Raw Xml;  // on GPIF
};

std::string ScoreXml(const ScoreSpec& score);

// The score in its flavour's container: a .gpx for Gp6, a .gp for the others.
std::vector<uint8_t> ScoreFile(const ScoreSpec& score);
std::vector<uint8_t> ScoreFile(const ScoreSpec& score, std::string_view xml);

// A number as Guitar Pro writes it in a text: whole numbers without a point, the others
// as the shortest text that reads back as the same double.
std::string Num(double v);

// The ChannelStrip parameters that carry a track's volume and pan (the 13th and 12th
// words) on a 0..16 scale, the other words filler.
std::string ChannelStrip(int volume, int pan);

// The offset of the `nth` occurrence (from 0) of `text` in `xml`; throws when there is none.
size_t OffsetOf(std::string_view xml, std::string_view text, size_t nth = 0);

}  // namespace lorvane::test::gpif

/*
 * Turns a ScoreSpec into the GPIF XML of a Guitar Pro 6, 7 or 8 score and, through GpxFile or
 * GpFile, into the bytes of a score file. ScoreWriter writes the header and the tracks, then walks
 * the master bars down through bars, voices and beats to notes and rhythms. Children go into their
 * Table first, because the parent's text holds the ids that Table::Add returns. The five Tables
 * are therefore complete, and can be written out, only after the last master bar. Writer produces
 * the lines; fragments built on the side start at the depth at which they are later inserted
 * verbatim.
 */
#include "gpif_builder.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "container_builder.h"

namespace lorvane::test::gpif {

namespace {

// Guitar Pro 6 indents with tabs, 7 and 8 write every element on a line of its own.
class Writer {
 public:
  // `depth` is the number of tabs before the first line. A fragment needs the depth of the place
  // it will be pasted into, since pasting does not indent it again: 2 for master bars, 3 for the
  // children of a table element, 4 for the properties of a note.
  Writer(bool indent, int depth) : indent_(indent), depth_(depth) {}

  void Open(std::string_view name, std::string_view attributes = {}) {
    Line("<" + std::string(name) + std::string(attributes) + ">");
    ++depth_;
  }
  // The depth drops before the line is written, so the closing tag lines up with its opening tag.
  // Each call has to pair with an earlier Open: with indentation on, a negative depth would turn
  // into a huge tab count in Line.
  void Close(std::string_view name) {
    --depth_;
    Line("</" + std::string(name) + ">");
  }
  // An element whose content is `text`, already escaped or in CDATA.
  void Leaf(std::string_view name, std::string_view text, std::string_view attributes = {}) {
    Line("<" + std::string(name) + std::string(attributes) + ">" + std::string(text) + "</" +
         std::string(name) + ">");
  }
  void Empty(std::string_view name, std::string_view attributes = {}) {
    Line("<" + std::string(name) + std::string(attributes) + " />");
  }
  // The content gets a line of its own, one level below the Property tag. Name and content go out
  // as they are, so callers escape any text they put into them.
  void Property(std::string_view name, std::string_view content) {
    Open("Property", " name=\"" + std::string(name) + "\"");
    Line(std::string(content));
    Close("Property");
  }
  // Adds neither tabs nor a line break, so the text has to bring its own. This is how finished
  // fragments and raw XML from the spec enter the output.
  void Verbatim(std::string_view text) { out_ += text; }
  const std::string& Text() const { return out_; }

 private:
  void Line(const std::string& s) {
    if (indent_) out_.append(static_cast<size_t>(depth_), '\t');
    out_ += s;
    out_ += '\n';
  }
  bool indent_;
  int depth_;
  std::string out_;
};

// Works in one pass over the input, so the ampersand of an entity it has just written is not
// escaped again. Single quotes stay as they are, which is enough because Attr puts its values in
// double quotes.
std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A CDATA section cannot hold "]]>": it is split there into two.
std::string Cdata(std::string_view text) {
  // Each cut falls between "]]" and ">", so neither half contains the full end mark. For "a]]>b"
  // the mark is found at 1, "a]]" is written, the section is closed and reopened, and the search
  // goes on at 3 with ">b". Empty text gives an empty CDATA section.
  std::string out = "<![CDATA[";
  size_t at = 0;
  for (size_t end; (end = text.find("]]>", at)) != std::string_view::npos; at = end + 2) {
    out += text.substr(at, end + 2 - at);
    out += "]]><![CDATA[";
  }
  out += text.substr(at);
  out += "]]>";
  return out;
}

// The leading space lets calls be chained directly after a tag name or after one another.
std::string Attr(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + Escape(value) + "\"";
}

std::string IdAttr(const std::string& id, bool written) {
  return written ? Attr("id", id) : "";
}

// The separator depends on the output so far, not on the position, so empty words at the front
// leave no leading space.
std::string Join(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

std::string Enabled() {
  return "<Enable />";
}

// One id table (Bars, Voices, Beats, Notes, Rhythms): its elements in the order they are
// first referenced, ids given out from 0.
class Table {
 public:
  Table(std::string name, bool indent) : name_(std::move(name)), indent_(indent) {}

  // The id the element gets: the one it names, or an earlier equal element's when shared,
  // or the next one. `body` is written at the element's child depth.
  std::string Add(const std::optional<std::string>& id, const Raw& xml, const std::string& body,
                  bool share) {
    // Two elements count as equal when their extra attributes and their body text match. The body
    // already contains the ids of the children, so equal bars, for instance, must refer to the
    // same voices.
    std::string key = xml.Attributes + '\n' + body;
    // Only elements without an id of their own and without raw XML may reuse an earlier one. On a
    // hit nothing is written and the counter stays where it is.
    if (!id && !xml.Element && share) {
      auto found = shared_.find(key);
      if (found != shared_.end()) return found->second;
    }
    // A named id does not advance the counter. With ids none, "7", none, and no sharing, the
    // elements get 0, 7 and 1.
    std::string given = id ? *id : std::to_string(next_++);
    // Elements with a named id are not recorded, so a later equal element does not pick up that
    // id.
    if (!id && share) shared_[key] = given;
    // Raw XML replaces the whole element, and the id is not inserted into it. The parent still
    // refers to the returned id, so the raw text has to carry the same one if the reference is to
    // resolve.
    if (xml.Element) {
      out_ += *xml.Element;
      return given;
    }
    std::string tabs = indent_ ? "\t\t" : "";
    // An id given as an empty string suppresses the id attribute, while a generated id is written.
    // The two tabs match the depth of an element inside its table, and the body comes with its own
    // tabs at depth 3.
    out_ += tabs + "<" + name_ + IdAttr(given, !id || !id->empty()) + xml.Attributes + ">\n";
    out_ += body;
    out_ += xml.Children;
    out_ += tabs + "</" + name_ + ">\n";
    return given;
  }
  const std::string& Text() const { return out_; }

 private:
  std::string name_;
  bool indent_;
  int next_ = 0;
  std::map<std::string, std::string> shared_;
  std::string out_;
};

// Holds the state of one conversion: the spec, the flavour and the five tables that fill up during
// the walk. The tables are not cleared, so an instance serves a single call of Write.
class ScoreWriter {
 public:
  explicit ScoreWriter(const ScoreSpec& s)
      : s_(s),
        gp6_(s.Kind == Flavour::Gp6),
        indent_(gp6_),
        bars_("Bar", indent_),
        voices_("Voice", indent_),
        beats_("Beat", indent_),
        notes_("Note", indent_),
        rhythms_("Rhythm", indent_) {}

  std::string Write() {
    Writer w(indent_, 0);
    w.Verbatim(s_.Declaration);
    w.Open("GPIF", s_.Xml.Attributes);
    // A version given in the spec wins. Otherwise Gp7 and Gp8 get a default, and Gp6 gets no
    // GPVersion element at all.
    std::optional<std::string> version = s_.GPVersion;
    if (!version && s_.Kind == Flavour::Gp7) version = "7";
    if (!version && s_.Kind == Flavour::Gp8) version = "8.1.4";
    if (version) w.Leaf("GPVersion", Escape(*version));
    w.Leaf("GPRevision", gp6_ ? "10100" : "12100");
    if (!gp6_) {
      w.Open("Encoding");
      w.Leaf("EncodingDescription", "GP7");
      w.Close("Encoding");
    }
    WriteScore(w);
    WriteMasterTrack(w);
    WriteTracks(w);
    // The master bars reference the bars, which the tables then hold.
    Writer masterBars(indent_, 2);
    // Fills all five tables as a side effect, so it must run before the first WriteTable call. The
    // text goes to a separate writer at depth 2 because it belongs inside the MasterBars element
    // opened below.
    for (const MasterBarSpec& m : s_.MasterBars) WriteMasterBar(masterBars, m);
    w.Open("MasterBars");
    w.Verbatim(masterBars.Text());
    w.Close("MasterBars");
    WriteTable(w, "Bars", bars_, s_.MoreBars);
    WriteTable(w, "Voices", voices_, s_.MoreVoices);
    WriteTable(w, "Beats", beats_, s_.MoreBeats);
    WriteTable(w, "Notes", notes_, s_.MoreNotes);
    WriteTable(w, "Rhythms", rhythms_, s_.MoreRhythms);
    w.Verbatim(s_.Xml.Children);
    w.Close("GPIF");
    return w.Text();
  }

 private:
  // `more` is raw XML placed after the generated elements. It is not entered in the table, so it
  // takes part in neither id numbering nor sharing.
  void WriteTable(Writer& w, std::string_view name, const Table& t, const std::string& more) {
    w.Open(name);
    w.Verbatim(t.Text());
    w.Verbatim(more);
    w.Close(name);
  }

  void WriteScore(Writer& w) {
    w.Open("Score");
    w.Leaf("Title", Cdata(s_.Title));
    w.Leaf("SubTitle", Cdata(s_.SubTitle));
    w.Leaf("Artist", Cdata(s_.Artist));
    w.Leaf("Album", Cdata(s_.Album));
    w.Leaf("Words", Cdata(s_.Words));
    w.Leaf("Music", Cdata(s_.Music));
    w.Leaf("WordsAndMusic", Cdata(s_.WordsAndMusic));
    w.Leaf("Copyright", Cdata(s_.Copyright));
    w.Leaf("Tabber", Cdata(s_.Tabber));
    w.Leaf("Instructions", Cdata(s_.Instructions));
    w.Leaf("Notices", Cdata(s_.Notices));
    w.Leaf("PageHeader", Cdata(""));
    w.Leaf("ScoreSystemsDefaultLayout", "3");
    w.Leaf("ScoreSystemsLayout", "1");
    w.Close("Score");
  }

  // Bar, Position and Value are left out when unset, which lets a fixture describe an incomplete
  // automation. A Sound value goes into CDATA, other values are escaped.
  void WriteAutomation(Writer& w, const AutomationSpec& a) {
    if (a.Xml.Element) {
      w.Verbatim(*a.Xml.Element);
      return;
    }
    w.Open("Automation", a.Xml.Attributes);
    w.Leaf("Type", Escape(a.Type));
    w.Leaf("Linear", "false");
    if (a.Bar) w.Leaf("Bar", std::to_string(*a.Bar));
    if (a.Position) w.Leaf("Position", Escape(*a.Position));
    w.Leaf("Visible", "true");
    if (a.Value) w.Leaf("Value", a.Type == "Sound" ? Cdata(*a.Value) : Escape(*a.Value));
    w.Verbatim(a.Xml.Children);
    w.Close("Automation");
  }

  void WriteMasterTrack(Writer& w) {
    w.Open("MasterTrack");
    std::vector<std::string> ids;
    for (size_t i = 0; i < s_.Tracks.size(); ++i) ids.push_back(TrackId(i));
    // TracksText replaces the whole list of ids when set, even by an empty string, so a score can
    // list tracks that differ from those written.
    w.Leaf("Tracks", Escape(s_.TracksText.value_or(Join(ids))));
    if (!s_.Automations.empty()) {
      w.Open("Automations");
      for (const AutomationSpec& a : s_.Automations) WriteAutomation(w, a);
      w.Close("Automations");
    }
    w.Close("MasterTrack");
  }

  // The index stands in for a missing id. The master track list and the Track elements both take
  // ids from here, which keeps them in agreement.
  std::string TrackId(size_t i) const { return s_.Tracks[i].Id.value_or(std::to_string(i)); }

  // Gp6 calls this once for the track, the later flavours once per staff. `staff` tells the two
  // apart, and the fret count is written only for a staff.
  void WriteTrackProperties(Writer& w, const TrackSpec& t, bool staff) {
    w.Open("Properties");
    if (t.Capo) w.Property("CapoFret", "<Fret>" + std::to_string(*t.Capo) + "</Fret>");
    if (staff && t.FretCount) {
      w.Property("FretCount", "<Number>" + std::to_string(*t.FretCount) + "</Number>");
    }
    if (!t.Tuning.empty()) {
      std::vector<std::string> pitches;
      for (int p : t.Tuning) pitches.push_back(std::to_string(p));
      w.Property("Tuning", "<Pitches>" + Join(pitches) + "</Pitches>");
    }
    for (const auto& p : t.Properties) w.Property(p.Name, p.Content);
    w.Close("Properties");
  }

  void WriteTrack(Writer& w, const TrackSpec& t, size_t index) {
    // Raw track XML replaces the element, but the track keeps its place in the spec, so it still
    // counts for the ids and channels of the tracks after it.
    if (t.Xml.Element) {
      w.Verbatim(*t.Xml.Element);
      return;
    }
    std::string id = TrackId(index);
    w.Open("Track", IdAttr(id, !id.empty()) + t.Xml.Attributes);
    w.Leaf("Name", Cdata(t.Name));
    w.Leaf("ShortName", Cdata(t.ShortName));
    w.Leaf("Color", "200 60 40");
    // Each track gets a pair of neighbouring channels from its index: track 0 has 0 and 1, track 3
    // has 6 and 7. The numbers are not wrapped or limited, and the port stays 0.
    std::string channel = std::to_string(2 * index);
    std::string second = std::to_string(2 * index + 1);
    if (gp6_) {
      // An explicit instrument wins over the drum flag, which in turn only picks between the two
      // defaults. The instrument set of the later flavours is chosen in the same order.
      std::string ref = !t.Instrument.empty() ? t.Instrument : t.Drums ? "drmkt" : "s-gtr6";
      w.Empty("Instrument", Attr("ref", ref));
    } else {
      w.Open("InstrumentSet");
      w.Leaf("Name", t.Drums ? "Drums" : "Guitar");
      w.Leaf("Type", !t.InstrumentSet.empty() ? t.InstrumentSet
                     : t.Drums                ? "drumKit"
                                              : "steelGuitar");
      w.Leaf("LineCount", "5");
      w.Close("InstrumentSet");
    }
    if (t.ChannelStrip) {
      w.Open("RSE");
      w.Open("ChannelStrip", Attr("version", "E56"));
      w.Leaf("Parameters", Escape(*t.ChannelStrip));
      w.Close("ChannelStrip");
      w.Close("RSE");
    }
    if (gp6_) {
      w.Open("GeneralMidi", Attr("table", t.Drums ? "Percussion" : "Instrument"));
      if (t.Program) w.Leaf("Program", std::to_string(*t.Program));
      w.Leaf("Port", "0");
      w.Leaf("PrimaryChannel", channel);
      w.Leaf("SecondaryChannel", second);
      w.Close("GeneralMidi");
      WriteTrackProperties(w, t, false);
    } else {
      std::vector<SoundSpec> sounds = t.Sounds;
      // Without sounds in the spec, one is made from the track's program. The list is thus never
      // empty, which the access to sounds[0] below relies on.
      if (sounds.empty()) sounds.push_back(SoundSpec{.Program = t.Program});
      w.Open("Sounds");
      for (const SoundSpec& sound : sounds) WriteSound(w, sound);
      w.Close("Sounds");
      w.Open("MidiConnection");
      w.Leaf("Port", "0");
      w.Leaf("PrimaryChannel", channel);
      w.Leaf("SecondaryChannel", second);
      w.Close("MidiConnection");
      w.Open("Staves");
      // The staves of a track all repeat the same properties, as the spec holds one tuning, capo
      // and fret count per track.
      for (int i = 0; i < t.Staves; ++i) {
        w.Open("Staff");
        WriteTrackProperties(w, t, true);
        w.Close("Staff");
      }
      w.Close("Staves");
      // Unset automations give one Sound automation that selects the first sound. A list that is
      // set but empty means none, and then the Automations element is dropped too.
      std::vector<AutomationSpec> automations =
          t.Automations ? *t.Automations
                        : std::vector<AutomationSpec>{
                              AutomationSpec{.Type = "Sound", .Value = SoundRef(sounds[0])}};
      if (!automations.empty()) {
        w.Open("Automations");
        for (const AutomationSpec& a : automations) WriteAutomation(w, a);
        w.Close("Automations");
      }
    }
    w.Verbatim(t.Xml.Children);
    w.Close("Track");
  }

  void WriteSound(Writer& w, const SoundSpec& sound) {
    if (sound.Xml.Element) {
      w.Verbatim(*sound.Xml.Element);
      return;
    }
    w.Open("Sound", sound.Xml.Attributes);
    w.Leaf("Name", Cdata(sound.Name));
    w.Leaf("Label", Cdata(sound.Name));
    w.Leaf("Path", Escape(sound.Path));
    w.Leaf("Role", Escape(sound.Role));
    // Without a program the whole MIDI element is missing, not just its Program child.
    if (sound.Program) {
      w.Open("MIDI");
      w.Leaf("LSB", "0");
      w.Leaf("MSB", "0");
      w.Leaf("Program", std::to_string(*sound.Program));
      w.Close("MIDI");
    }
    w.Verbatim(sound.Xml.Children);
    w.Close("Sound");
  }

  void WriteTracks(Writer& w) {
    w.Open("Tracks");
    for (size_t i = 0; i < s_.Tracks.size(); ++i) WriteTrack(w, s_.Tracks[i], i);
    w.Verbatim(s_.MoreTracks);
    w.Close("Tracks");
  }

  void WriteMasterBar(Writer& w, const MasterBarSpec& m) {
    // Returns before the Bars of the spec are added, so a raw master bar puts nothing into the
    // tables. Bars it refers to have to come from elsewhere, such as MoreBars.
    if (m.Xml.Element) {
      w.Verbatim(*m.Xml.Element);
      return;
    }
    std::vector<std::string> bars;
    // A missing bar is written as -1 and keeps its place, so the bars after it stay in their
    // position in the list.
    for (const std::optional<BarSpec>& bar : m.Bars) bars.push_back(bar ? AddBar(*bar) : "-1");
    w.Open("MasterBar", m.Xml.Attributes);
    w.Open("Key");
    w.Leaf("AccidentalCount", std::to_string(m.AccidentalCount));
    w.Leaf("Mode", Escape(m.Mode));
    w.Close("Key");
    if (!m.Time.empty()) w.Leaf("Time", Escape(m.Time));
    if (m.DoubleBar) w.Empty("DoubleBar");
    // One element carries both ends of a repeat. The count is written even when only the start is
    // set.
    if (m.RepeatStart || m.RepeatEnd) {
      w.Empty("Repeat", Attr("start", m.RepeatStart ? "true" : "false") +
                            Attr("end", m.RepeatEnd ? "true" : "false") +
                            Attr("count", std::to_string(m.RepeatCount)));
    }
    if (!m.AlternateEndings.empty()) w.Leaf("AlternateEndings", Escape(m.AlternateEndings));
    if (m.Section) {
      w.Open("Section");
      w.Leaf("Letter", Cdata(""));
      w.Leaf("Text", Cdata(*m.Section));
      w.Close("Section");
    }
    if (!m.Targets.empty() || !m.Jumps.empty()) {
      w.Open("Directions");
      for (const std::string& t : m.Targets) w.Leaf("Target", Escape(t));
      for (const std::string& j : m.Jumps) w.Leaf("Jump", Escape(j));
      w.Close("Directions");
    }
    if (!m.TripletFeel.empty()) w.Leaf("TripletFeel", Escape(m.TripletFeel));
    // BarsText has three cases: unset writes the collected ids, a non-empty text replaces them,
    // and an empty text drops the element. The bars are in their table in each case. VoicesText
    // works the same way for a bar.
    if (!m.BarsText || !m.BarsText->empty())
      w.Leaf("Bars", Escape(m.BarsText.value_or(Join(bars))));
    w.Verbatim(m.Xml.Children);
    w.Close("MasterBar");
  }

  std::string AddBar(const BarSpec& bar) {
    std::vector<std::string> voices;
    // Missing voices become -1, and the list is then padded to four entries: a bar with one voice
    // of id 5 gives "5 -1 -1 -1". More than four voices are kept.
    for (const std::optional<VoiceSpec>& v : bar.Voices) voices.push_back(v ? AddVoice(*v) : "-1");
    while (voices.size() < 4) voices.push_back("-1");
    Writer w(indent_, 3);
    w.Leaf("Clef", Escape(bar.Clef));
    if (!bar.VoicesText || !bar.VoicesText->empty())
      w.Leaf("Voices", Escape(bar.VoicesText.value_or(Join(voices))));
    // Bars and voices are shared only under Sharing::All, whereas beats and notes are shared under
    // any setting but None.
    return bars_.Add(bar.Id, bar.Xml, w.Text(), s_.Shared == Sharing::All);
  }

  std::string AddVoice(const VoiceSpec& voice) {
    std::vector<std::string> beats;
    for (const BeatSpec& b : voice.Beats) beats.push_back(AddBeat(b));
    Writer w(indent_, 3);
    // The Beats element is dropped whenever the text is empty, be it through an empty BeatsText or
    // a voice without beats.
    std::string text = voice.BeatsText.value_or(Join(beats));
    if (!text.empty()) w.Leaf("Beats", Escape(text));
    return voices_.Add(voice.Id, voice.Xml, w.Text(), s_.Shared == Sharing::All);
  }

  std::string AddRhythm(const RhythmSpec& r) {
    Writer w(indent_, 3);
    if (!r.NoteValue.empty()) w.Leaf("NoteValue", Escape(r.NoteValue));
    if (r.Dots) w.Empty("AugmentationDot", Attr("count", std::to_string(r.Dots)));
    if (r.TupletNum) {
      w.Empty("PrimaryTuplet",
              Attr("num", std::to_string(r.TupletNum)) + Attr("den", std::to_string(r.TupletDen)));
    }
    // Rhythms are shared whatever the setting of the score, so beats of equal length refer to one
    // Rhythm element unless the spec names an id or gives raw XML.
    return rhythms_.Add(r.Id, r.Xml, w.Text(), true);
  }

  // The Gp6 form of a whammy bar: the same seven numbers that the later flavours carry as
  // attributes of a Whammy element, here one property each after an enabling one.
  void WriteWhammyProperties(Writer& w, const WhammySpec& x) {
    w.Property("WhammyBar", Enabled());
    const std::pair<const char*, double> values[] = {
        {"WhammyBarOriginValue", x.OriginValue},
        {"WhammyBarMiddleValue", x.MiddleValue},
        {"WhammyBarDestinationValue", x.DestinationValue},
        {"WhammyBarOriginOffset", x.OriginOffset},
        {"WhammyBarMiddleOffset1", x.MiddleOffset1},
        {"WhammyBarMiddleOffset2", x.MiddleOffset2},
        {"WhammyBarDestinationOffset", x.DestinationOffset},
    };
    for (const auto& [name, v] : values) w.Property(name, "<Float>" + Num(v) + "</Float>");
  }

  std::string AddBeat(const BeatSpec& b) {
    std::vector<std::string> notes;
    for (const NoteSpec& n : b.Notes) notes.push_back(AddNote(n));
    // The rhythm enters its table even when RhythmElement replaces the reference below, so such a
    // beat can leave a Rhythm that it does not refer to.
    std::string rhythm = AddRhythm(b.Rhythm);
    Writer w(indent_, 3);
    if (!b.GraceNotes.empty()) w.Leaf("GraceNotes", Escape(b.GraceNotes));
    if (!b.Dynamic.empty()) w.Leaf("Dynamic", Escape(b.Dynamic));
    if (b.Chord) w.Leaf("Chord", std::to_string(*b.Chord));
    if (b.FreeText) w.Leaf("FreeText", Cdata(*b.FreeText));
    if (!b.Fadding.empty()) w.Leaf("Fadding", Escape(b.Fadding));
    if (!b.Arpeggio.empty()) w.Leaf("Arpeggio", Escape(b.Arpeggio));
    if (!b.Golpe.empty()) w.Leaf("Golpe", Escape(b.Golpe));
    if (b.DeadSlapped) w.Empty("DeadSlapped");
    if (b.RhythmElement) {
      w.Verbatim(*b.RhythmElement);
    } else {
      w.Empty("Rhythm", Attr("ref", rhythm));
    }
    if (!b.Tremolo.empty()) w.Leaf("Tremolo", Escape(b.Tremolo));
    if (b.Whammy && !gp6_) {
      const WhammySpec& x = *b.Whammy;
      w.Empty("Whammy", Attr("originValue", Num(x.OriginValue)) +
                            Attr("middleValue", Num(x.MiddleValue)) +
                            Attr("destinationValue", Num(x.DestinationValue)) +
                            Attr("originOffset", Num(x.OriginOffset)) +
                            Attr("middleOffset1", Num(x.MiddleOffset1)) +
                            Attr("middleOffset2", Num(x.MiddleOffset2)) +
                            Attr("destinationOffset", Num(x.DestinationOffset)));
    }
    // Unlike BarsText and VoicesText, an empty NotesText still writes an empty Notes element. Only
    // a beat without notes and without this text has none.
    if (b.NotesText) {
      w.Leaf("Notes", Escape(*b.NotesText));
    } else if (!notes.empty()) {
      w.Leaf("Notes", Join(notes));
    }
    // Written even when no property follows, in contrast to a note, whose Properties element
    // appears only with content.
    w.Open("Properties");
    if (!b.Brush.empty()) w.Property("Brush", "<Direction>" + Escape(b.Brush) + "</Direction>");
    if (!b.PickStroke.empty())
      w.Property("PickStroke", "<Direction>" + Escape(b.PickStroke) + "</Direction>");
    if (!b.VibratoWTremBar.empty())
      w.Property("VibratoWTremBar", "<Strength>" + Escape(b.VibratoWTremBar) + "</Strength>");
    if (b.Slapped) w.Property("Slapped", Enabled());
    if (b.Popped) w.Property("Popped", Enabled());
    if (b.Whammy && gp6_) WriteWhammyProperties(w, *b.Whammy);
    for (const auto& p : b.Properties) w.Property(p.Name, p.Content);
    w.Close("Properties");
    return beats_.Add(b.Id, b.Xml, w.Text(), s_.Shared != Sharing::None);
  }

  std::string AddNote(const NoteSpec& n) {
    Writer w(indent_, 3);
    if (n.TieOrigin || n.TieDestination) {
      w.Empty("Tie", Attr("origin", n.TieOrigin ? "true" : "false") +
                         Attr("destination", n.TieDestination ? "true" : "false"));
    }
    if (n.LetRing) w.Empty("LetRing");
    if (n.AntiAccent) w.Leaf("AntiAccent", "Normal");
    if (n.Accent) w.Leaf("Accent", std::to_string(*n.Accent));
    if (!n.Vibrato.empty()) w.Leaf("Vibrato", Escape(n.Vibrato));
    if (n.Trill) w.Leaf("Trill", std::to_string(*n.Trill));
    if (!n.LeftFingering.empty()) w.Leaf("LeftFingering", Escape(n.LeftFingering));
    if (!n.RightFingering.empty()) w.Leaf("RightFingering", Escape(n.RightFingering));
    if (!n.Ornament.empty()) w.Leaf("Ornament", Escape(n.Ornament));
    if (n.InstrumentArticulation)
      w.Leaf("InstrumentArticulation", std::to_string(*n.InstrumentArticulation));
    // Properties are collected in a writer of their own so that the enclosing element can be
    // skipped when there are none. Depth 4 is one below the Properties tag that is opened at depth
    // 3.
    Writer p(indent_, 4);
    auto number = [&](const char* name, const char* child, int v) {
      p.Property(name, "<" + std::string(child) + ">" + std::to_string(v) + "</" + child + ">");
    };
    auto real = [&](const char* name, double v) {
      p.Property(name, "<Float>" + Num(v) + "</Float>");
    };
    if (n.String) number("String", "String", *n.String);
    if (n.Fret) number("Fret", "Fret", *n.Fret);
    if (n.Midi) number("Midi", "Number", *n.Midi);
    if (n.Element) number("Element", "Element", *n.Element);
    if (n.Variation) number("Variation", "Variation", *n.Variation);
    if (!n.ToneStep.empty()) p.Property("Tone", "<Step>" + Escape(n.ToneStep) + "</Step>");
    if (n.Octave) number("Octave", "Number", *n.Octave);
    if (n.Muted) p.Property("Muted", Enabled());
    if (n.PalmMuted) p.Property("PalmMuted", Enabled());
    if (n.HopoOrigin) p.Property("HopoOrigin", Enabled());
    if (n.HopoDestination) p.Property("HopoDestination", Enabled());
    if (n.SlideFlags) number("Slide", "Flags", *n.SlideFlags);
    if (!n.HarmonicType.empty())
      p.Property("HarmonicType", "<HType>" + Escape(n.HarmonicType) + "</HType>");
    if (n.HarmonicFret) p.Property("HarmonicFret", "<HFret>" + Num(*n.HarmonicFret) + "</HFret>");
    // The origin and destination values are written for every bend. The middle value and the
    // offsets appear only when set, so a fixture can leave any of them out.
    if (n.Bend) {
      const BendSpec& bend = *n.Bend;
      p.Property("Bended", Enabled());
      real("BendOriginValue", bend.OriginValue);
      if (bend.OriginOffset) real("BendOriginOffset", *bend.OriginOffset);
      if (bend.MiddleValue) real("BendMiddleValue", *bend.MiddleValue);
      if (bend.MiddleOffset1) real("BendMiddleOffset1", *bend.MiddleOffset1);
      if (bend.MiddleOffset2) real("BendMiddleOffset2", *bend.MiddleOffset2);
      real("BendDestinationValue", bend.DestinationValue);
      if (bend.DestinationOffset) real("BendDestinationOffset", *bend.DestinationOffset);
    }
    if (n.Tapped) p.Property("Tapped", Enabled());
    if (n.LeftHandTapped) p.Property("LeftHandTapped", Enabled());
    for (const auto& extra : n.Properties) p.Property(extra.Name, extra.Content);
    if (!p.Text().empty()) {
      w.Open("Properties");
      w.Verbatim(p.Text());
      w.Close("Properties");
    }
    return notes_.Add(n.Id, n.Xml, w.Text(), s_.Shared != Sharing::None);
  }

  const ScoreSpec& s_;
  // Members are initialized in the order of declaration: gp6_ has to come before indent_, which
  // copies it, and both before the tables, which take indent_ in their constructors.
  bool gp6_;
  bool indent_;
  Table bars_, voices_, beats_, notes_, rhythms_;
};

}  // namespace

AutomationSpec Tempo(int bar, std::string position, std::string value) {
  return AutomationSpec{
      .Type = "Tempo", .Bar = bar, .Position = std::move(position), .Value = std::move(value)};
}

// Joins the same three fields that WriteSound writes as Path, Name and Role, so a Sound automation
// can point to its sound. Path "p", name "n" and role "r" give "p;n;r".
std::string SoundRef(const SoundSpec& sound) {
  return sound.Path + ";" + sound.Name + ";" + sound.Role;
}

std::string ScoreXml(const ScoreSpec& score) {
  return ScoreWriter(score).Write();
}

// Takes the XML separately so that a test can alter the text before it is packed. Only the Kind of
// `score` is used here, to choose the container.
std::vector<uint8_t> ScoreFile(const ScoreSpec& score, std::string_view xml) {
  return score.Kind == Flavour::Gp6 ? GpxFile(xml) : GpFile(xml);
}

std::vector<uint8_t> ScoreFile(const ScoreSpec& score) {
  return ScoreFile(score, ScoreXml(score));
}

std::string Num(double v) {
  char text[32];
  // Whole numbers are printed in full, because the loop below would accept "1e+02" for 100. The
  // limit of 1e15 keeps the text well within the buffer.
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
  }
  // Looks for the shortest text that reads back as the same value: 0.8125 fails with one to three
  // digits and stops at four. Seventeen significant digits are enough for any finite IEEE double,
  // so the loop ends there.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::strtod(text, nullptr) == v) break;
  }
  return text;
}

std::string ChannelStrip(int volume, int pan) {
  // Sixteen words, of which only those at index 11 (pan) and 12 (volume), counted from 0, depend
  // on the arguments. Dividing by 16.0 keeps the fraction: volume 13 gives 0.8125 and pan 8 gives
  // 0.5.
  std::vector<std::string> words(16, "0.5");
  words[11] = Num(pan / 16.0);
  words[12] = Num(volume / 16.0);
  return Join(words);
}

size_t OffsetOf(std::string_view xml, std::string_view text, size_t nth) {
  size_t at = xml.find(text);
  // `nth` counts from 0, so 0 is the first match. The search resumes one character after the last
  // match, so overlapping matches count: "aa" in "aaa" is found at 0 and at 1. Too few matches end
  // in the exception, not in a wrong offset.
  for (size_t i = 0; i < nth && at != std::string_view::npos; ++i) at = xml.find(text, at + 1);
  if (at == std::string_view::npos)
    throw std::out_of_range("no \"" + std::string(text) + "\" in the score");
  return at;
}

}  // namespace lorvane::test::gpif

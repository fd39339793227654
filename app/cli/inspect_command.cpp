/*
 * Decodes each named document and prints it as a listing of its parts and records, or as
 * tablature, in text or as JSON lines. Each file is read whole, checked by the inspector into one
 * shared decoded document, and only then printed, so the printing code can rely on offsets and
 * counts that passed the check. A file that fails gets an error line in the output and a message
 * on standard error, and the run goes on with the next one. Any failure makes the final status 1.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "convert/document_file.h"
#include "option_reader.h"
#include "svf/inspector.h"
#include "svf/tab_text.h"
#include "terminal.h"

namespace lorvane::cli {

namespace {

void PrintInspectUsage(FILE* out) {
  std::fprintf(out,
               "Usage: lorvane-cli inspect [--tab [--width N]] [--json] FILE.svf...\n\n"
               "Decodes Scrivane documents and checks their structure: the header, the track\n"
               "records, the playing order, the texts, the notice, the key bytes and every\n"
               "record with its measure, track, string (counted from 1) and offset.\n\n"
               "  --tab       show each track as tablature instead\n"
               "  --width N   tablature lines of at most N columns, 40 to 65535 (default:\n"
               "              the terminal's width, 100 when the output is no terminal)\n"
               "  --json      one JSON object per line instead of text (with --tab: one\n"
               "              per track)\n"
               "  --help      show this help\n\n"
               "Exit status: 0 every document is sound, 1 a document is malformed or cannot\n"
               "be read, or the output was not written in full, 2 usage error.\n");
}

// Text with control characters and non-ASCII bytes written as escapes.
std::string Quoted(const char* text, size_t n, bool json) {
  std::string out = "\"";
  for (size_t i = 0; i < n; ++i) {
    // Taken as unsigned so that bytes from 0x80 up compare as 128 to 255; as a signed char they
    // would be negative and the range tests below would depend on the platform.
    unsigned char c = static_cast<unsigned char>(text[i]);
    char esc[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7F) {
      std::snprintf(esc, sizeof esc, json ? "\\u%04x" : "\\x%02x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

// For terminated strings only. Texts that lie inside the document's bytes go through the form with
// a length, which also keeps embedded zero bytes.
std::string Quoted(const char* text, bool json) {
  return Quoted(text, std::strlen(text), json);
}

// One line of output: text "name: a b, c d" or JSON {"file":..,"section":name,"a":b,...}.
class Line {
 public:
  // The JSON form opens with the file and section members, so every later field can start with a
  // comma. The brace opened here is closed by Print. The section name is written unescaped.
  Line(bool json, const std::string& file, const char* section) : json_(json) {
    if (json_) {
      text_ = "{\"file\":";
      text_ += Quoted(file.c_str(), true);
      text_ += ",\"section\":\"";
      text_ += section;
      text_ += '"';
    } else {
      text_ = section;
      text_ += ":";
    }
  }
  // Like the other field methods it returns the line itself, so that fields can be chained and
  // come out in call order.
  Line& Num(const char* name, long value) {
    Sep(name);
    text_ += std::to_string(value);
    return *this;
  }
  Line& Str(const char* name, const char* value, size_t n) {
    Sep(name);
    text_ += Quoted(value, n, json_);
    return *this;
  }
  Line& Str(const char* name, const char* value) { return Str(name, value, std::strlen(value)); }
  // The value is written as it stands, quoted in JSON but not escaped, so it must be a plain word
  // such as a record kind's name. Text from a document belongs in Str.
  Line& Word(const char* name, const char* value) {
    Sep(name);
    if (json_) text_ += '"';
    text_ += value;
    if (json_) text_ += '"';
    return *this;
  }
  // The values 64, 59, 55 come out as [64,59,55] in JSON and as 64 59 55 in text. An empty list
  // gives [] in JSON and nothing after the name in text.
  Line& List(const char* name, const std::vector<long>& values) {
    Sep(name);
    text_ += json_ ? "[" : "";
    for (size_t i = 0; i < values.size(); ++i) {
      if (i) text_ += json_ ? "," : " ";
      text_ += std::to_string(values[i]);
    }
    text_ += json_ ? "]" : "";
    return *this;
  }
  // Nothing reaches the output until this is called. It closes the JSON object without changing
  // the stored text, so fields have to be added before it.
  void Print() { std::printf("%s%s\n", text_.c_str(), json_ ? "}" : ""); }

 private:
  // Starts a field. In text the first one follows the colon after a space and the others follow a
  // comma, as in "info: number 1, text ...".
  void Sep(const char* name) {
    if (json_) {
      text_ += ",\"";
      text_ += name;
      text_ += "\":";
    } else {
      text_ += first_ ? " " : ", ";
      text_ += name;
      text_ += " ";
    }
    first_ = false;
  }
  bool json_;
  // Matters to the text form only; in JSON a member always comes before the first field.
  bool first_ = true;
  std::string text_;
};

// Expects a document that InspectDocument has accepted: the offsets and lengths in it are used
// here without another check. Sections that are optional, the notice and the keys, print no line
// when they are absent.
void PrintDocument(const std::string& file, const SvfDocument& d, bool json) {
  // Bit 0x0008 is masked out of the key before the rest is read as a signed 16-bit number; minor
  // has a field of its own.
  Line(json, file, "header")
      .Num("bytes", d.Size)
      .Num("measures", d.MeasureCount)
      .Num("signature_num", d.SigNum)
      .Num("signature_den", d.SigDen)
      .Num("positions_per_measure", d.MeasureLen)
      .Num("format", d.FormatLevel)
      .Num("key", static_cast<int16_t>(d.KeySig & ~0x0008))
      .Num("minor", d.Minor)
      .Num("per_measure_keys", d.PerMeasureKeys)
      .Num("tempo", d.Tempo)
      .Num("triplet_feel", d.TripletFeel)
      .Num("chorus", d.Chorus)
      .Num("reverb", d.Reverb)
      .Num("strings", d.StringCount)
      .Num("tracks", d.TrackCount)
      .Num("records", d.RecordCount)
      .Num("page_steps", d.PageSteps)
      .Num("pairs", d.RepPairs)
      .Num("texts", d.TextCount)
      .Num("notice", d.HasNotice)
      .Print();
  for (int i = 0; i < 3; ++i) {
    Line(json, file, "info").Num("number", i + 1).Str("text", d.InfoTexts[i]).Print();
  }
  for (uint32_t i = 0; i < d.TrackCount; ++i) {
    const SvfTrackInfo& t = d.Tracks[i];
    std::vector<long> tuning;
    // The second limit keeps the index inside Tuning if the string count is larger. sizeof counts
    // bytes, so it equals the number of elements only while each element is one byte.
    for (uint32_t s = 0; s < t.Strings && s < sizeof t.Tuning; ++s) tuning.push_back(t.Tuning[s]);
    Line(json, file, "track")
        .Num("number", i + 1)
        .Num("strings", t.Strings)
        .Num("first_string", t.FirstString + 1)
        .Num("instrument", t.Instrument)
        .Num("drum_tab", t.DrumTab)
        .Num("capo", t.Capo)
        .Num("pan", t.Pan)
        .Num("volume", t.Volume)
        .Num("flags", t.Flags)
        .List("tuning", tuning)
        .Str("name", t.Name)
        .Print();
  }
  for (uint32_t i = 0; i < d.RepPairs; ++i) {
    uint32_t first, last;
    PlayPairAt(d, i, &first, &last);
    Line(json, file, "play").Num("number", i + 1).Num("first", first).Num("last", last).Print();
  }
  for (uint32_t i = 0; i < d.TextCount; ++i) {
    // A text is a range in the document's bytes, given by offset and length, so the length is
    // passed along and no terminator is looked for.
    Line(json, file, "text")
        .Num("number", i + 1)
        .Str("text", reinterpret_cast<const char*>(d.Bytes + d.TextOffset[i]), d.TextLen[i])
        .Print();
  }
  if (d.HasNotice) {
    Line(json, file, "notice")
        .Str("text", reinterpret_cast<const char*>(d.Bytes + d.NoticeAt), d.NoticeLen)
        .Print();
  }
  // One byte per measure, starting at KeysAt. The bytes are read as signed, so 0xFE is listed as
  // -2.
  if (d.PerMeasureKeys) {
    std::vector<long> keys;
    for (uint32_t m = 0; m < d.MeasureCount; ++m) {
      keys.push_back(static_cast<int8_t>(d.Bytes[d.KeysAt + m]));
    }
    Line(json, file, "keys").List("keys", keys).Print();
  }
  // The walk must start zeroed and be the same object for every call, as it carries the place in
  // the document from one record to the next.
  SvfWalk walk{};
  SvfRecord r;
  while (NextRecord(d, &walk, &r)) {
    Line line(json, file, "record");
    line.Num("number", r.Index + 1).Word("kind", kSvfRecordKindNames[r.Kind]);
    // A marker's line ends with its page number; the continue skips the measure, track and string
    // fields, which are printed for every other kind.
    if (r.Kind == SvfPageMarker) {
      line.Num("page", walk.Page).Print();
      continue;
    }
    // Measure, track and string are held counted from 0 and printed counted from 1; the offset is
    // printed as it is.
    line.Num("measure", r.Measure + 1)
        .Num("track", r.Track + 1)
        .Num("string", r.TrackString + 1)
        .Num("offset", r.Offset);
    // Value and Velocity change meaning with the kind: for a measure they are the denominator and
    // the sixty-fourths it is short by, for a drum the note and its velocity. A text's Value is an
    // index from 0, printed plus one so that it matches the number on the "text" line above.
    switch (r.Kind) {
      case SvfNote:
        line.Num("fret", r.Fret)
            .Num("duration", r.Duration)
            .Num("dynamic", r.Dynamic)
            .Num("effect", r.Effect);
        if (r.HasMarks) line.Num("marks", r.Marks);
        // A negative grace fret means the note has no grace note, so fret 0 still counts as one.
        if (r.GraceFret >= 0) {
          line.Num("grace_fret", r.GraceFret).Num("grace_transition", r.GraceTransition);
        }
        break;
      case SvfRest:
        line.Num("duration", r.Duration);
        break;
      case SvfText:
        line.Num("text", r.Value + 1);
        break;
      case SvfInstrument:
        line.Num("program", r.Value);
        break;
      case SvfTempo:
        line.Num("tempo", r.Value);
        break;
      case SvfDrum:
        line.Num("drum_note", r.Value).Num("velocity", r.Velocity);
        break;
      case SvfMeasure:
        line.Num("denominator", r.Value).Num("sixty_fourths_short", r.Velocity);
        break;
      case SvfPageMarker:
        break;
    }
    // The page number comes from the walk and not from the record, so it has to be printed before
    // the next call moves the walk on.
    if (r.StandsIn) line.Num("opens_page", walk.Page);
    line.Print();
  }
}

// The tablature of every track, as text or one JSON object a line per track.
void PrintTab(const std::string& file, const SvfDocument& d, uint32_t width, bool json) {
  // The lines are laid out by RenderTab; the loop only turns them into text or JSON. Everything is
  // gathered in one string and written at the end.
  std::vector<TabTrack> tracks = RenderTab(d, width);
  std::string out;
  for (const TabTrack& t : tracks) {
    if (!json) {
      AppendTabText(t, &out);
      continue;
    }
    out += "{\"document\":" + Quoted(file.c_str(), true);
    out += ",\"track\":" + std::to_string(t.Number);
    out += ",\"name\":" + Quoted(t.Name.c_str(), true);
    out += ",\"heading\":" + Quoted(t.Heading.c_str(), true);
    out += ",\"strings\":" + std::to_string(t.Strings);
    out += ",\"capo\":" + std::to_string(t.Capo);
    out += t.DrumTab ? ",\"drum_tab\":true" : ",\"drum_tab\":false";
    out += ",\"systems\":[";
    for (size_t i = 0; i < t.Systems.size(); ++i) {
      const TabSystem& s = t.Systems[i];
      // The comma goes before every element but the first, here and in the two lists below, so an
      // empty list stays valid JSON.
      if (i) out += ',';
      out += "{\"measures\":[" + std::to_string(s.FirstMeasure) + "," +
             std::to_string(s.LastMeasure) + "]";
      out += ",\"numbers\":" + Quoted(s.Numbers.c_str(), true);
      out += ",\"lines\":[";
      for (size_t j = 0; j < s.Lines.size(); ++j) {
        if (j) out += ',';
        out += "{\"string\":" + std::to_string(s.Lines[j].String) +
               ",\"text\":" + Quoted(s.Lines[j].Text.c_str(), true) + "}";
      }
      out += "]}";
    }
    out += "],\"marks\":[";
    for (size_t i = 0; i < t.Marks.size(); ++i) {
      if (i) out += ',';
      out += Quoted(t.Marks[i].c_str(), true);
    }
    out += "]}\n";
  }
  // Written by length, so the content is never taken for a format string. A short write is not
  // noticed here but by the StdoutComplete call at the end of the command.
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// From 256 up, clear of the letter 'h' that the same switch handles.
enum LongOnly { kOptJson = 256, kOptTab, kOptWidth };

constexpr option kLongOptions[] = {
    {"json", no_argument, nullptr, kOptJson},
    {"tab", no_argument, nullptr, kOptTab},
    {"width", required_argument, nullptr, kOptWidth},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

// Prints the document (as tablature of `tabWidth` columns unless 0), or the line that
// says why it cannot be; false for the latter.
bool InspectFile(const char* path, bool json, uint32_t tabWidth) {
  // Text output names the file once, ahead of its lines; in JSON each object carries the path
  // itself.
  if (!json) std::printf("%s\n", path);
  std::vector<uint8_t> bytes;
  std::string why;
  bool malformed = false;
  // The failure is told twice: as an error line in the output, so that a reader of the JSON sees
  // it in the file's place, and on standard error.
  if (!ReadDocumentFile(path, &bytes, &why, &malformed)) {
    Line(json, path, "error").Str("message", why.c_str()).Print();
    std::fprintf(stderr, "%s\n", DocumentRefusal(path, why, malformed).c_str());
    return false;
  }
  // The decoded document is large; one per run is enough.
  static SvfDocument doc;
  char message[kInspectMessageSize];
  // A nonzero return means the document was refused and message holds the reason; doc is not
  // printed then. The next file decodes into the same doc, so nothing may keep a pointer into it
  // between files.
  if (InspectDocument(bytes.data(), static_cast<uint32_t>(bytes.size()), &doc, message)) {
    Line(json, path, "error").Str("message", message).Print();
    std::fprintf(stderr, "%s\n", DocumentRefusal(path, message, true).c_str());
    return false;
  }
  if (tabWidth) {
    PrintTab(path, doc, tabWidth, json);
  } else {
    PrintDocument(path, doc, json);
  }
  return true;
}

// The format must hold exactly one %s for value. A message without a value is passed as the value,
// with "%s" as the format.
int UsageError(const char* format, const char* value) {
  std::fprintf(stderr, "lorvane-cli inspect: ");
  std::fprintf(stderr, format, value);
  std::fprintf(stderr, "\n");
  PrintInspectUsage(stderr);
  return 2;
}

// -1 to go on, or the exit status.
int TakeWidth(const char* text, uint32_t* width) {
  char* end = nullptr;
  unsigned long n = std::strtoul(text, &end, 10);
  // strtoul alone would take leading blanks and a sign, so the first character has to be a digit;
  // this also refuses an empty text. "80x" stops at the x and fails the end test, and a number too
  // large for the type comes back as its maximum, above the limit. On refusal the width is left as
  // it was.
  if (*text < '0' || *text > '9' || *end != '\0' || n < kTabMinWidth || n > kTabMaxWidth) {
    return UsageError("--width takes a number of columns from 40 to 65535, not '%s'", text);
  }
  *width = static_cast<uint32_t>(n);
  return -1;
}

// A terminal's own width, so that a system fills its lines; a file or a pipe gets a width
// that does not depend on where it was made.
uint32_t DefaultTabWidth() {
  constexpr uint32_t kNoTerminalWidth = 100;
  int columns = TerminalColumns(stdout);
  if (columns <= 0) return kNoTerminalWidth;
  // A terminal narrower than the least width, say 30 columns, still gets that least width, so its
  // lines will wrap.
  return static_cast<uint32_t>(columns) < kTabMinWidth ? kTabMinWidth
                                                       : static_cast<uint32_t>(columns);
}

}  // namespace

int RunInspectCommand(int argc, char** argv) {
  bool json = false;
  bool tab = false;
  uint32_t width = 0;  // 0: the default
  std::vector<const char*> files;
  OptionReader reader(argc, argv, "h", kLongOptions);
  int c;
  while ((c = reader.Next()) != OptionReader::kEnd) {
    switch (c) {
      case OptionReader::kArgument:
        files.push_back(reader.Value());
        break;
      case kOptJson:
        json = true;
        break;
      case kOptTab:
        tab = true;
        break;
      // The braces give status a scope of its own; without them the jump to a later case would
      // cross its initialization and not compile.
      case kOptWidth: {
        int status = TakeWidth(reader.Value(), &width);
        if (status >= 0) return status;
        break;
      }
      case OptionReader::kMissingValue:
        return UsageError("option '%s' needs a value", reader.Word().c_str());
      case 'h':
        PrintInspectUsage(stdout);
        return 0;
      default:
        std::fprintf(stderr, "lorvane-cli inspect: unknown option '%s'\n", reader.Word().c_str());
        PrintInspectUsage(stderr);
        return 2;
    }
  }
  for (int i = reader.Rest(); i < argc; ++i) files.push_back(argv[i]);
  // Checked after all options are read, so --width may come before --tab. Zero can stand for "not
  // given" because TakeWidth refuses it.
  if (width && !tab) return UsageError("%s", "--width needs --tab");
  if (files.empty()) {
    PrintInspectUsage(stderr);
    return 2;
  }
  if (tab && !width) width = DefaultTabWidth();
  int status = 0;
  // A file that fails sets the status but does not stop the loop, and a later good file does not
  // reset it.
  for (const char* path : files) {
    if (!InspectFile(path, json, tab ? width : 0)) status = 1;
  }
  if (!StdoutComplete("lorvane-cli inspect")) status = 1;
  return status;
}

}  // namespace lorvane::cli

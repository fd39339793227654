/*
 * Turns the lines that a failed conversion or tree walk left behind into one sentence a user can
 * act on. The table pairs the printf format of each failure line with a sentence; a line is
 * matched backwards against those formats, which recovers the values once printed into it. These
 * captures, the position lines of a converter report and, for some rows, a fresh look at the path
 * or error number go into Fields, from which Fill completes the sentence. The three public
 * functions differ in the stage whose rows they search and in their fallback when no row matches.
 * Captures are views into the text being searched, so that text must outlive them; the sentences
 * returned own their characters.
 */
#include "shell/batch/failure_reasons.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/job.h"
#include "shell/batch/file_system.h"

namespace lorvane {

namespace {

// The stage limits which lines a row may explain, as RowOfLine skips the rows of other stages.
// TreeFailureReason searches kTree, PassedOverReason searches kPassedOver, and FileFailureReason
// searches kConverter when the report has the converter's closing line, else kFile. A row filed
// under the wrong stage is therefore not found, even when its text fits the line exactly.
constexpr FailureStage kFile = FailureStage::File;
constexpr FailureStage kConverter = FailureStage::Converter;
constexpr FailureStage kTree = FailureStage::Tree;
constexpr FailureStage kPassedOver = FailureStage::PassedOver;

constexpr const char* kNotAGuitarProFile = "Not a Guitar Pro file (it does not start like one)";
// Replaces kEndsEarly when the conversion's result is ResFileType: a file that ends while it is
// still being identified is told to be no Guitar Pro file, rather than a damaged one.
// kNotAGuitarProFile stands in for kOutOfRange in the same way.
constexpr const char* kTooShort = "Not a Guitar Pro file (it is too short to be one)";
// The letters in braces are the places Fill knows: {N} is the byte, {M} the measure and {T} the
// track, all three taken from the report's position line.
constexpr const char* kEndsEarly =
    "The file ends too early (cut short or damaged) at byte {N}, in measure {M} of track {T}";
constexpr const char* kOutOfRange =
    "A value the format does not allow at byte {N} (measure {M}, track {T}): the file is "
    "damaged or was written by another program";
constexpr const char* kNoMemory =
    "Not enough memory to convert this song: close other programs and convert it again";
constexpr const char* kWrongSize =
    "The converter made a document of the wrong size and did not write it: please report this "
    "file";
constexpr const char* kCurrentFolderGone =
    "The folder the program runs in cannot be found (it was removed or renamed meanwhile): "
    "start the program again from an existing folder";
constexpr const char* kPathTooLong =
    "The path would be longer than 260 characters: move the files to a folder with a shorter "
    "path, or choose a shorter destination";

}  // namespace

// Every failure text the batch and its conversions write, with its sentence.
const FailureText kFailureTexts[] = {
    // Loading the source and writing the document.
    {"Can't open %s", kFile, nullptr, "The file cannot be opened: {R}", nullptr,
     FailureProbe::Readable},
    {"Empty file %s", kFile, nullptr, "The file is empty (0 bytes)", nullptr, FailureProbe::None},
    {"Can't allocate file in memory (0x%" PRIx64 " bytes)", kFile, nullptr,
     "The file is too large to be loaded ({B} bytes): no Guitar Pro file is nearly as large",
     nullptr, FailureProbe::None},
    {"Can't read %s", kFile, nullptr,
     "The file could not be read to its end: the system reported an error (a failing disk, a "
     "network folder gone) or the file was cut short meanwhile",
     nullptr, FailureProbe::None},
    {"%d Strange file...", kFile, nullptr,
     "The conversion stopped without saying why (code {C}): please report this file", nullptr,
     FailureProbe::None},
    {"Can't create/open %s", kFile, nullptr, "The document {P} cannot be written: {R}", nullptr,
     FailureProbe::Writable},
    {"Write error %s", kFile, nullptr, "The document {P} could not be written in full: {R}",
     nullptr, FailureProbe::Writable},
    {"%s is the source file: not written", kFile, nullptr,
     "The document would take the place of its own source file, so it was not written", nullptr,
     FailureProbe::None},
    {"Output file name too long", kFile, nullptr,
     "The document's name would be longer than 260 characters", nullptr, FailureProbe::None},

    // The identification and the version.
    {"Bad file type", kConverter, nullptr, kNotAGuitarProFile, nullptr, FailureProbe::None},
    {"not yet translatable", kConverter, "V%d.%02d ", "Guitar Pro {V} files are not read yet",
     nullptr, FailureProbe::None},
    {"Bad GPX container", kConverter, nullptr,
     "Not a Guitar Pro 6 file that can be read: its container is damaged or cut short", nullptr,
     FailureProbe::None},
    {"Bad GP container", kConverter, nullptr,
     "Not a Guitar Pro 7 or 8 file that can be read: its zip container is damaged, cut short or "
     "of a kind that is not read",
     nullptr, FailureProbe::None},
    {"No score in container", kConverter, nullptr,
     "Not a Guitar Pro 6 to 8 file that can be read: its container holds no score", nullptr,
     FailureProbe::None},
    {"GPIF XML", kConverter, nullptr,
     "Not a Guitar Pro 6 to 8 file that can be read: its score is damaged (it is not well-formed "
     "XML)",
     nullptr, FailureProbe::None},
    {"Can't get memory for the score", kConverter, nullptr,
     "Not enough memory to unpack the score of this Guitar Pro 6 to 8 file: close other programs "
     "and convert it again",
     nullptr, FailureProbe::None},

    // Reading the song: a checked read that fails.
    {" OutRange", kConverter, nullptr, kOutOfRange, kNotAGuitarProFile, FailureProbe::None},
    {" EOF", kConverter, nullptr, kEndsEarly, kTooShort, FailureProbe::None},
    {"RSEOF2", kConverter, nullptr, kEndsEarly, kTooShort, FailureProbe::None},

    // Reading the song: the checks of its sections.
    {"Malloc pP->Notice2", kConverter, nullptr,
     "The song's notice cannot be held in memory (byte {N}): the file is damaged, or memory ran "
     "out",
     nullptr, FailureProbe::None},
    {"Can't get memory for measures", kConverter, nullptr,
     "The song's measures cannot be held in memory: the file is damaged, or memory ran out",
     nullptr, FailureProbe::None},
    {"V3 Tuning table", kConverter, nullptr,
     "The file ends too early (cut short or damaged) at byte {N}, in its table of MIDI channels",
     nullptr, FailureProbe::None},
    {"V3 volume", kConverter, nullptr,
     "A MIDI channel's volume the format does not allow at byte {N}: the file is damaged or was "
     "written by another program",
     nullptr, FailureProbe::None},
    {"V3 panoramic", kConverter, nullptr,
     "A MIDI channel's balance the format does not allow at byte {N}: the file is damaged or was "
     "written by another program",
     nullptr, FailureProbe::None},
    {"V3 reverb", kConverter, nullptr,
     "A MIDI channel's reverb the format does not allow at byte {N}: the file is damaged or was "
     "written by another program",
     nullptr, FailureProbe::None},
    {"V3 chorus", kConverter, nullptr,
     "A MIDI channel's chorus the format does not allow at byte {N}: the file is damaged or was "
     "written by another program",
     nullptr, FailureProbe::None},
    {"Sig V3 no 1rst", kConverter, nullptr,
     "The first measure has no time signature (byte {N}): the file is damaged or was written by "
     "another program",
     nullptr, FailureProbe::None},
    {"is unknown to Scrivane", kConverter, "Measure %d/%d ",
     "Scrivane has no time signature {S}, which this song uses: it cannot be converted", nullptr,
     FailureProbe::None},
    {"MIDI V3", kConverter, nullptr,
     "A track's instrument the format does not allow at byte {N} (track {T}): the file is "
     "damaged or was written by another program",
     nullptr, FailureProbe::None},
    {"GPIF id %s", kConverter, nullptr,
     "The score names an element ({X}) that it does not hold, or holds twice, at byte {N} "
     "(measure {M}, track {T}): the file is damaged or was written by another program",
     nullptr, FailureProbe::None},
    {"GPIF bars", kConverter, nullptr,
     "A bar of the score lists another number of bars than its tracks have staves, at byte {N} "
     "(measure {M}): the file is damaged or was written by another program",
     nullptr, FailureProbe::None},

    // Reading beats and notes.
    {"Diag02AftNme", kConverter, nullptr,
     "The file ends too early (cut short or damaged) inside a chord diagram at byte {N}, in "
     "measure {M} of track {T}",
     nullptr, FailureProbe::None},
    {"NEDiv1", kConverter, nullptr,
     "The file ends too early (cut short or damaged) inside a beat effect at byte {N}, in "
     "measure {M} of track {T}",
     nullptr, FailureProbe::None},
    {"TremBar", kConverter, nullptr,
     "The file ends too early (cut short or damaged) inside a tremolo bar at byte {N}, in "
     "measure {M} of track {T}",
     nullptr, FailureProbe::None},
    {"Bend", kConverter, nullptr,
     "The file ends too early (cut short or damaged) inside a bend at byte {N}, in measure {M} "
     "of track {T}",
     nullptr, FailureProbe::None},
    {"Brush arg", kConverter, nullptr,
     "A strum with both or neither of its directions at byte {N} (measure {M}, track {T}): the "
     "file is damaged or was written by another program",
     nullptr, FailureProbe::None},
    {"OptSil=1", kConverter, nullptr,
     "A beat of a kind the format does not allow at byte {N} (measure {M}, track {T}): the file "
     "is damaged or was written by another program",
     nullptr, FailureProbe::None},
    {"Val Xlet", kConverter, nullptr,
     "A tuplet of 4 or 8 notes, which the format does not allow, at byte {N} (measure {M}, track "
     "{T}): the file is damaged or was written by another program",
     nullptr, FailureProbe::None},
    {"BmpNote & ~AllStr", kConverter, nullptr,
     "A note on a string the track does not have at byte {N} (measure {M}, track {T}): the file "
     "is damaged or was written by another program",
     nullptr, FailureProbe::None},
    {"AddText", kConverter, nullptr,
     "A text of the song that cannot be read or kept at byte {N} (measure {M}, track {T}): the "
     "file is damaged, or the song has more texts than a document holds",
     nullptr, FailureProbe::None},
    {"SlidBadArgEf2", kConverter, nullptr,
     "A slide of a kind the format does not allow at byte {N} (measure {M}, track {T}): the file "
     "is damaged or was written by another program",
     nullptr, FailureProbe::None},
    {"HarmBadArgEf2", kConverter, nullptr,
     "A harmonic of a kind the format does not allow at byte {N} (measure {M}, track {T}): the "
     "file is damaged or was written by another program",
     nullptr, FailureProbe::None},
    {"NoteEf2&80", kConverter, nullptr,
     "A note effect the format does not allow at byte {N} (measure {M}, track {T}): the file is "
     "damaged or was written by another program",
     nullptr, FailureProbe::None},
    {"NoteEf", kConverter, nullptr,
     "A note effect of a kind the format does not allow at byte {N} (measure {M}, track {T}): "
     "the file is damaged or was written by another program",
     nullptr, FailureProbe::None},
    {"NYOpt1Efct", kConverter, nullptr,
     "A beat effect the format does not know at byte {N} (measure {M}, track {T}): the file is "
     "damaged or was written by another program",
     nullptr, FailureProbe::None},
    {"AppoFret", kConverter, nullptr,
     "A grace note above the track's highest fret at byte {N} (measure {M}, track {T}): the file "
     "is damaged or was written by another program",
     nullptr, FailureProbe::None},
    {"Bad fret percu", kConverter, nullptr,
     "A drum note the format does not know at byte {N} (measure {M}, track {T}): the file is "
     "damaged or was written by another program",
     nullptr, FailureProbe::None},
    {"Bad fret", kConverter, nullptr,
     "A fret above the highest one at byte {N} (measure {M}, track {T}): the file is damaged or "
     "was written by another program",
     nullptr, FailureProbe::None},

    // Making the document.
    {"No active and compatible track", kConverter, nullptr,
     "No track can be converted: every track is empty, or of a kind a Scrivane document has no "
     "place for",
     nullptr, FailureProbe::None},
    {"Can't translate without modification", kConverter, nullptr,
     "The document would leave out or change parts of the song, which option c refuses: convert "
     "without it to get a document that lists the changes in its notice",
     nullptr, FailureProbe::None},
    {"Notice too long", kConverter, nullptr,
     "The document's notice (what was changed, and the song's own texts) would be longer than a "
     "document holds",
     nullptr, FailureProbe::None},
    {"TotRepNb", kConverter, nullptr,
     "The song's repeats and alternate endings play more stretches of measures than a document "
     "holds (48, or 96 with \"SV >= 2.62\")",
     nullptr, FailureProbe::None},
    {"PostAlloc", kConverter, nullptr, kNoMemory, nullptr, FailureProbe::None},
    {"Can't allocate BM", kConverter, nullptr, kNoMemory, nullptr, FailureProbe::None},
    {"Can't alloc Svf memory", kConverter, nullptr, kNoMemory, nullptr, FailureProbe::None},
    {"Output not opened", kConverter, nullptr, kWrongSize, nullptr, FailureProbe::None},
    {"Output:passed EOF", kConverter, nullptr, kWrongSize, nullptr, FailureProbe::None},
    {"fwrite/pP->SvfEnd!=pP->SvfSz", kConverter, nullptr, kWrongSize, nullptr, FailureProbe::None},

    // A tree entry, and the folders of its walk.
    {"%s Dest dir can't pertain to tree", kTree, nullptr,
     "The destination folder lies inside this folder tree: choose a destination outside it",
     nullptr, FailureProbe::None},
    {"Can't expand ODIR", kTree, nullptr,
     "The folder's full path cannot be found, or is longer than 260 characters", nullptr,
     FailureProbe::None},
    {"Bad ODIR", kTree, nullptr, "The folder no longer exists", nullptr, FailureProbe::None},
    {"Can't expand DDIR", kTree, nullptr,
     "The destination folder's full path cannot be found, or is longer than 260 characters",
     nullptr, FailureProbe::None},
    {"CreateDirectory DDIR error", kTree, nullptr,
     "The folder of this tree cannot be made in the destination folder: the destination does not "
     "exist, is not writable or is full",
     nullptr, FailureProbe::None},
    {"Bad DDIR", kTree, nullptr,
     "Something other than a folder stands where this tree's folder goes in the destination",
     nullptr, FailureProbe::None},
    {"Pathname too long : %s%.*s", kTree, nullptr, kPathTooLong, nullptr, FailureProbe::None},
    {"GetCurrentDirectory error", kTree, nullptr, kCurrentFolderGone, nullptr, FailureProbe::None},
    {"GetFullPathname initial dir error", kTree, nullptr, kCurrentFolderGone, nullptr,
     FailureProbe::None},
    {"Can't restore initial dir", kTree, nullptr, kCurrentFolderGone, nullptr, FailureProbe::None},
    {"Can't change directory", kTree, nullptr,
     "A folder of the tree cannot be entered (no permission, or it was removed meanwhile): its "
     "files were passed over",
     nullptr, FailureProbe::None},
    {"Can't restore directory", kTree, nullptr,
     "The walk could not go back into a folder of the tree (it was removed or renamed "
     "meanwhile): the rest of that folder was passed over",
     nullptr, FailureProbe::None},

    // What the walk passed over.
    {"Pathname too long : %s", kPassedOver, nullptr, kPathTooLong, nullptr, FailureProbe::None},
    {"Pathname too long : %s%s%s", kPassedOver, nullptr, kPathTooLong, nullptr, FailureProbe::None},
    {"CreateDir impossible %s", kPassedOver, nullptr,
     "A folder of the tree cannot be made in the destination: {R}", nullptr,
     FailureProbe::Writable},
    {"Pas un directory %s", kPassedOver, nullptr,
     "Something other than a folder stands where a folder of the tree goes in the destination",
     nullptr, FailureProbe::None},
    {"Invalid File Handle for \"%s\" LastError %d", kPassedOver, nullptr,
     "A folder of the tree cannot be listed: {R}", nullptr, FailureProbe::ErrorNumber},
};

// Follows the table by itself. A new row needs no other change here, but its place counts: among
// rows of one stage, the first whose format matches gives the sentence.
const size_t kFailureTextCount = std::size(kFailureTexts);

const char* const kFailureDetails[] = {
    "NYOpt1Efct inconnu 0x%x",  // before "NYOpt1Efct": the effect's code
    "txtsz:%ld V < 104",        // before "AddText": the length a text gave itself
};
const size_t kFailureDetailCount = std::size(kFailureDetails);

namespace {

constexpr const char* kUnknown = "The file was not converted: its lines in the report tell why";
// The converter's closing line. Finding it in a report is what sends FileFailureReason to the
// converter rows, and what stands before it is where the failure line is looked for.
constexpr std::string_view kNotTranslated = "Tab was not translated\r\n";
constexpr std::string_view kPositionStart = "Ofs 0x";
// Used as a pattern to match, not to print with. Its five numbers must all be present for the line
// to count as a position; the last two are matched but not used in the sentences.
constexpr const char* kPositionFormat = "Ofs 0x%lx M:%d T:%d Nt:%d S:%d";
constexpr std::string_view kIdentificationStart = "FICHIER GUITAR PRO v";

// ---- formats matched against the lines they wrote

struct Capture {
  // Points into the line that was matched, so a capture kept for later is good only as long as
  // that line's text.
  std::string_view Text;
  // True for a numeric conversion such as %d or %x, false for %s. SentenceOf sorts the captures by
  // it into numbers and names.
  bool Number;
};
using Captures = std::vector<Capture>;

bool IsDigit(char c, bool hex) {
  return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// Whether `text` from `at` on is what `format` writes; every conversion's text goes into
// `captures`. A text conversion takes as little as lets the rest match.
bool MatchFrom(std::string_view text, size_t at, const char* format, Captures* captures) {
  // Works through the format one character or conversion at a time. With "V%d.%02d not yet
  // translatable" and the line "V2.21 not yet translatable", the literal V matches, "2" is
  // captured, the dot matches, "21" is captured and the rest must be equal. Only %s has a choice
  // to make, so only it recurses, and the depth is bounded by the number of text conversions in
  // the format.
  while (*format) {
    if (*format != '%' || format[1] == '%') {
      if (at >= text.size() || text[at] != *format) return false;
      // A doubled percent sign in the format stands for one in the text, so the format moves on by
      // two characters and the text by one.
      format += *format == '%' ? 2 : 1;
      ++at;
      continue;
    }
    // Flags, width, precision and length are skipped and not checked: "%.*s" is taken as %s, and
    // %02d accepts a single digit too. The list has to hold the length letters of PRIx64, which
    // differ between platforms. Testing `*letter` first matters, because strchr also finds the
    // terminating zero of its list.
    const char* letter = format + 1;
    while (*letter && std::strchr("-+ #0123456789.*hlqjzt", *letter)) ++letter;
    char conversion = *letter;
    // A format that ends within a conversion leaves the pointer on its terminator instead of
    // stepping past it.
    format = *letter ? letter + 1 : letter;
    if (conversion == 's') {
      // Starts with the empty text and grows by one character, up to and including the whole rest.
      // For "%s Dest dir can't pertain to tree" and a line that begins with "rock/live Dest dir",
      // the tries are "", "r", "ro" and so on until "rock/live" lets the remaining format match.
      for (size_t end = at; end <= text.size(); ++end) {
        captures->push_back({text.substr(at, end - at), false});
        if (MatchFrom(text, end, format, captures)) return true;
        captures->pop_back();
      }
      return false;
    }
    bool hex = conversion == 'x' || conversion == 'X';
    size_t start = at;
    // A sign is accepted for decimal numbers only. It becomes part of the capture, but `digits`
    // starts after it, so a lone minus is not a number.
    if (!hex && at < text.size() && text[at] == '-') ++at;
    size_t digits = at;
    while (at < text.size() && IsDigit(text[at], hex)) ++at;
    if (at == digits) return false;
    captures->push_back({text.substr(start, at - start), true});
  }
  // The format must use up the whole line. That is why "Bad fret" does not match the line "Bad
  // fret percu", whichever of the two rows comes first.
  return at == text.size();
}

// Empties `captures` before each try, so one vector can serve a whole search, but what an earlier
// match left there is lost. The captures have a meaning only when the result is true.
bool Match(std::string_view text, const std::string& format, Captures* captures) {
  captures->clear();
  return MatchFrom(text, 0, format.c_str(), captures);
}

// The lines of a text, without their line ends.
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at < text.size()) {
    // A last line without a feed counts as a line, while a feed at the very end does not start
    // another one. Empty lines in between are kept: "a\r\n\r\nb" gives "a", "" and "b".
    size_t feed = text.find('\n', at);
    size_t end = feed == std::string_view::npos ? text.size() : feed;
    size_t next = feed == std::string_view::npos ? end : end + 1;
    // Drops one carriage return at most, and only one that belongs to this line; `end > at` keeps
    // an empty line from looking at the character before it.
    if (end > at && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(at, end - at));
    at = next;
  }
  return lines;
}

// Removes however many line ends close the text, so that a following search for the last '\n'
// finds the start of the last line with something in it and not that line's own end.
std::string_view WithoutLineEnds(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// ---- sentences

// The values a sentence is filled with.
struct Fields {
  // These are copies, not views, so they stay good after the captures are cleared for the next
  // match. A value the line did not name stays empty, and Fill then puts nothing in its place.
  std::string Byte;
  std::string Measure;
  std::string Track;
  std::string Lead;  // the lead's values, joined
  std::string Signature;
  std::string Named;  // the text conversions' span
  std::string Number;
  std::string Size;
  std::string Reason;
};

// Copies the sentence and replaces each letter in braces. Values put in are not searched again, so
// a file name that itself contains "{N}" appears as it is.
std::string Fill(const char* sentence, const Fields& f) {
  std::string out;
  for (const char* c = sentence; *c; ++c) {
    // The order of the tests keeps the reading inside the string: c[2] is looked at only when c[1]
    // is not the terminator. A brace that does not enclose exactly one character is ordinary text.
    if (c[0] != '{' || !c[1] || c[2] != '}') {
      out += *c;
      continue;
    }
    switch (c[1]) {
      case 'N':
        out += f.Byte;
        break;
      case 'M':
        out += f.Measure;
        break;
      case 'T':
        out += f.Track;
        break;
      case 'V':
        out += f.Lead;
        break;
      case 'S':
        out += f.Signature;
        break;
      case 'X':
      // Both letters give the same value, the name taken from the line; the sentences use {P} for
      // a document's path and {X} for an element's id.
      case 'P':
        out += f.Named;
        break;
      case 'C':
        out += f.Number;
        break;
      case 'B':
        out += f.Size;
        break;
      case 'R':
        out += f.Reason;
        break;
      default:
        // A letter without a value is left standing with its braces, which makes a mistyped one
        // visible in the sentence.
        out.append(c, 3);
        break;
    }
    // Steps over two of the three characters; the loop's own increment takes the third.
    c += 2;
  }
  return out;
}

// The formats of the rows as the lines show them: a converter text with its lead.
const std::vector<std::string>& LineFormats() {
  // Built at the first call and kept, as joining the texts for each line would be repeated work.
  // Entry i belongs to row i of the table, and RowOfLine relies on that. The lead goes in front:
  // "Measure %d/%d " and "is unknown to Scrivane" give "Measure %d/%d is unknown to Scrivane".
  static const std::vector<std::string> formats = [] {
    std::vector<std::string> all;
    for (const FailureText& row : kFailureTexts) {
      all.push_back(std::string(row.Lead ? row.Lead : "") + row.Text);
    }
    return all;
  }();
  return formats;
}

// Tells how many captures at the front come from the lead and not from the row's own text: 2 for
// "V%d.%02d ", 0 for a null lead. A doubled percent sign is stepped over as a pair, so that its
// second half is not taken for the start of a conversion.
size_t LeadConversions(const char* lead) {
  size_t n = 0;
  for (const char* c = lead ? lead : ""; *c; ++c) {
    if (c[0] == '%' && c[1] != '%') ++n;
    if (c[0] == '%' && c[1] == '%') ++c;
  }
  return n;
}

// The row whose format writes `line`, of one of the stages; null for none.
const FailureText* RowOfLine(std::string_view line, FailureStage stage, Captures* captures) {
  const std::vector<std::string>& formats = LineFormats();
  for (size_t i = 0; i < kFailureTextCount; ++i) {
    // The stage is compared first, which spares the matching for rows that cannot apply. Where
    // several rows fit, the earliest wins: "Pathname too long : %s" also takes the lines written
    // with three %s in its stage, and both rows have the same sentence.
    if (kFailureTexts[i].Stage == stage && Match(line, formats[i], captures))
      return &kFailureTexts[i];
  }
  return nullptr;
}

// The system is asked now, some time after the failure, so the cause may be gone by then. An empty
// answer from either path check is replaced by a general reason, so that {R} does not leave a gap
// in the sentence.
std::string ReasonOf(const FailureText& row, const Fields& f) {
  std::string why;
  switch (row.Why) {
    case FailureProbe::None:
      return "";
    case FailureProbe::Readable:
      why = WhyNotReadable(f.Named.c_str());
      return why.empty() ? "the system refused it when the batch came to it" : why;
    case FailureProbe::Writable:
      why = WhyNotWritable(f.Named.c_str());
      return why.empty() ? "the system refused it" : why;
    case FailureProbe::ErrorNumber:
      // Needs no look at the path: the line itself carries the error number, as in "LastError 13".
      return SystemReason(std::atoi(f.Number.c_str()));
  }
  return "";
}

// The sentence of a row, filled from what the line named (into `f`).
std::string SentenceOf(const FailureText& row, const Captures& captures, Fields* fields,
                       bool identification) {
  Fields& f = *fields;
  size_t lead = LeadConversions(row.Lead);
  // The same two numbers are joined in both ways, and the row's sentence uses the one that suits
  // it. A lead with "5" and "00" gives the version "5.00"; one with "7" and "16" gives the time
  // signature "7/16".
  if (lead == 2 && captures.size() >= 2) {
    f.Lead = std::string(captures[0].Text) + "." + std::string(captures[1].Text);
    f.Signature = std::string(captures[0].Text) + "/" + std::string(captures[1].Text);
  }
  const char* first = nullptr;
  const char* last = nullptr;
  for (size_t i = lead; i < captures.size(); ++i) {
    const Capture& c = captures[i];
    if (c.Number) {
      // The first number outside the lead is kept as {C} or as the error number, whereas the size
      // below is overwritten by each later number. The size is read in base 16 whatever the
      // conversion was, so it means something only for the row that uses {B}: there "100000000"
      // becomes "4294967296".
      if (f.Number.empty()) f.Number = c.Text;
      // A size is written in hexadecimal; the sentence gives it in decimal.
      f.Size = std::to_string(std::strtoull(std::string(c.Text).c_str(), nullptr, 16));
      continue;
    }
    if (!first) first = c.Text.data();
    last = c.Text.data() + c.Text.size();
  }
  // The name runs from the start of the first text capture to the end of the last, with whatever
  // stands between them. A path printed in pieces with "%s%s%s" thus comes back whole, however the
  // matcher divided it. The pointers can be subtracted because all the captures lie in one line.
  if (first) f.Named.assign(first, static_cast<size_t>(last - first));
  // Has to come after the loop and the assignment of the name, since the reason is found from
  // f.Named or f.Number, and before Fill, which puts it into the sentence.
  f.Reason = ReasonOf(row, f);
  const char* sentence =
      identification && row.AtIdentification ? row.AtIdentification : row.Sentence;
  return Fill(sentence, f);
}

// The position line of a failure report: where in the source it arose.
void ReadPosition(std::string_view line, bool scoreInside, Fields* f) {
  Captures c;
  // Any other line leaves the fields as they were. "Ofs 0x1a4 M:12 T:2 Nt:3 S:5" gives byte "420",
  // measure "12" and track "2".
  if (!Match(line, kPositionFormat, &c) || c.size() != 5) return;
  uint64_t offset = std::strtoull(std::string(c[0].Text).c_str(), nullptr, 16);
  // A Guitar Pro 6 to 8 file holds its score packed: the offset is in the score.
  f->Byte = std::to_string(offset) + (scoreInside ? " of the score inside the file" : "");
  f->Measure = c[1].Text;
  f->Track = c[2].Text;
}

bool IsScoreInside(std::string_view identification) {
  if (identification.substr(0, kIdentificationStart.size()) != kIdentificationStart) return false;
  std::string_view rest = identification.substr(kIdentificationStart.size());
  // Looks only at the first character after the "v", so "v6" to "v9" count as packed scores and
  // "v5.00" does not. The prefix is compared first, and a line that stops right after it gives
  // false.
  return !rest.empty() && rest[0] >= '6' && rest[0] <= '9';
}

// Expects the failure text followed by " in ", the source and a line end, then the file type and
// the position, then the closing line at `closing`. For " OutRange in a.gp4", a position of "Ofs
// 0x1a4 M:12 T:2 Nt:3 S:5" and a type line of version 4, the message is " OutRange", and the
// sentence tells of a value not allowed at byte 420 (measure 12, track 2).
std::string ConverterReason(const FileOutcome& file, size_t closing) {
  std::string_view report = file.Report;
  const std::string in = " in " + file.Source + "\r\n";
  // Searches backwards from the closing line, so the last mention of the source that ends a line
  // is the one used.
  size_t at = report.rfind(in, closing);
  // Without a source name the failure line ends at its own line end.
  size_t after = at == std::string_view::npos ? closing : at + in.size();
  std::string_view before =
      WithoutLineEnds(report.substr(0, at == std::string_view::npos ? closing : at));
  size_t lineStart = before.rfind('\n');
  // The message keeps its leading blank, which the formats " OutRange" and " EOF" require. When
  // the text has no line feed, it starts at the first character.
  std::string_view message = before.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1);
  if (at == std::string_view::npos) {
    // The failure line is the last line before the closing one that is neither the file
    // type nor the position.
    std::vector<std::string_view> lines = LinesOf(before);
    while (!lines.empty() &&
           (lines.back().substr(0, kPositionStart.size()) == kPositionStart ||
            lines.back().substr(0, kIdentificationStart.size()) == kIdentificationStart)) {
      lines.pop_back();
    }
    // When every line was a type or position line, the message stays the last of them; no
    // converter row matches that, and the result is kUnknown.
    if (!lines.empty()) message = lines.back();
  }

  Fields fields;
  bool scoreInside = false;
  for (std::string_view line : LinesOf(report.substr(after, closing - after))) {
    if (line.substr(0, kPositionStart.size()) == kPositionStart) {
      ReadPosition(line, scoreInside, &fields);
    } else {
      // Each line that is not a position sets this anew, so the type line has to come directly
      // before the position it applies to. Otherwise the offset would be told as one in the file
      // itself.
      scoreInside = IsScoreInside(line);
    }
  }
  Captures captures;
  const FailureText* row = RowOfLine(message, kConverter, &captures);
  if (!row) return kUnknown;
  // The result code, not the text, tells whether the failure arose during identification, since
  // the same " EOF" can be written there and later in the song.
  return SentenceOf(*row, captures, &fields, file.Result == ResFileType);
}

}  // namespace

std::string FileFailureReason(const FileOutcome& file) {
  // Decides which rows can apply: with the closing line present the converter wrote the failure,
  // and without it the loading or the writing of the file did.
  size_t closing = file.Report.find(kNotTranslated);
  if (closing != std::string::npos) return ConverterReason(file, closing);
  Captures captures;
  // A conversion that fails without naming the failure is told by its code alone.
  const FailureText* strange = nullptr;
  Captures strangeCaptures;
  for (std::string_view line : LinesOf(file.Report)) {
    const FailureText* row = RowOfLine(line, kFile, &captures);
    if (!row) continue;
    // This line says only that a code came back, so the search goes on, and a later line that
    // names the failure takes precedence over it.
    if (std::strstr(row->Text, "Strange file")) {
      strange = row;
      // Copied because the next call of RowOfLine clears `captures`. The copied views stay good,
      // as they point into the file's report and not into the vector.
      strangeCaptures = captures;
      continue;
    }
    Fields fields;
    return SentenceOf(*row, captures, &fields, false);
  }
  Fields fields;
  // Reached when no line named a cause. "7 Strange file..." then gives the sentence with code 7,
  // and a report without even that line gives kUnknown.
  return strange ? SentenceOf(*strange, strangeCaptures, &fields, false) : kUnknown;
}

std::string TreeFailureReason(const std::string& text, bool* known) {
  Captures captures;
  // Set before the search and taken back only after it has failed, so each return leaves it right.
  // A caller that passes null just gets the sentence.
  if (known) *known = true;
  for (std::string_view line : LinesOf(text)) {
    if (const FailureText* row = RowOfLine(line, kTree, &captures)) {
      Fields fields;
      return SentenceOf(*row, captures, &fields, false);
    }
  }
  if (known) *known = false;
  return "The folder tree was not converted: its lines in the report tell why";
}

std::string PassedOverReason(const std::string& message, std::string* path) {
  Captures captures;
  for (std::string_view line : LinesOf(message)) {
    if (const FailureText* row = RowOfLine(line, kPassedOver, &captures)) {
      Fields fields;
      std::string sentence = SentenceOf(*row, captures, &fields, false);
      // Can be read only after SentenceOf, which fills the name while making the sentence. For a
      // folder "rock/live" that could not be listed, the path is "rock/live", without the quotes
      // of the line.
      if (path) *path = fields.Named;
      return sentence;
    }
  }
  // An unknown message names no path, so one left by an earlier call is cleared. The message
  // itself then becomes the reason, without its closing line ends.
  if (path) path->clear();
  return "Passed over: " + std::string(WithoutLineEnds(message));
}

}  // namespace lorvane

/*
 * Holds the table of failure texts to two sides: the calls in the sources that write such texts,
 * and the sentences a user reads. The first part walks the src folder under LORVANE_SOURCE_DIR,
 * cuts the arguments out of the writing calls, folds the one that holds the text into a format
 * string, and compares the resulting set with the table in both directions. The second part goes
 * the other way, filling each table row into a report and asking for its reason. The last tests
 * use real conversions and tree messages.
 */
#include "shell/batch/failure_reasons.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "conversion.h"
#include "core/job.h"
#include "examples.h"
#include "gp_file.h"
#include "shell/batch/conversion_pool.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

// ---- the texts the sources hand to the report and the diagnostics

// The calls that write a failure text, and the argument that holds it.
const std::map<std::string, size_t> kWritingCalls = {
    {"ReportFailure", 0}, {"Fail", 0},         {"ReadBendPoints", 0},   {"ReportLine", 0},
    {"ReportPrintf", 0},  {"ReportAppend", 0}, {"DiagnosticPrintf", 0}, {"Refuse", 1},
    {"RefuseTree", 1},    {"FailAt", 1},
};

// What a call writes before the text it is given: a tree's refusal follows its entry.
const std::map<std::string, std::string> kCallLeads = {{"RefuseTree", "%s "}};

// The calls that pass on a text they were given; where it comes from is collected at
// the calls of the routine that received it (ReadBendPoints, Fail, Refuse) or at the
// assignment below.
const std::set<std::string> kPassingOn = {
    "src/core/cursor.h ReportFailure(message)",
    "src/core/output_buffer.cpp ReportFailure(refusal)",
    "src/gpread/bend_points.cpp ReportFailure(failure)",
    "src/shell/batch/tree.cpp ReportLine(message)",
    "src/gpif/gpif_score.cpp ReportFailure(message)",  // FailAt's, and "GPIF id %s" made whole
    "src/gpif/gpif_score.cpp FailAt(message)",
    "src/gpif/score_song.cpp ReportAppend(lead)",  // the "Measure %d/%d " lead, any size
};

// Texts made whole in a buffer before they are written, with the value they name.
const std::set<std::string> kComposed = {"GPIF id %s"};

// Report texts that tell of no failure.
const std::set<std::string> kNoFailure = {
    "V%d.%02d %s",  // the version line of option r
};

// A file that cannot be opened gives an empty string, not an error, so a wrong path shows up later
// as texts or sentences that are not found.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The cast is needed because isalnum is undefined for a negative char, and bytes above 127 can
// occur in UTF-8 sources.
bool IsName(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The end of the string literal that starts at `at`, and its text.
size_t ReadLiteral(const std::string& s, size_t at, std::string* text) {
  // Starts one past the opening quote and appends to the text without clearing it, so literals
  // that stand side by side join into one, as they do in the language.
  for (size_t i = at + 1; i < s.size(); ++i) {
    if (s[i] == '"') return i + 1;
    if (s[i] != '\\') {
      *text += s[i];
      continue;
    }
    // The character after a backslash is consumed here together with it, so an escaped quote does
    // not end the literal; apart from n, r and t it stands for itself.
    char e = s[++i];
    *text += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
  }
  // Without a closing quote the end of the string is the answer, which also ends the loops of the
  // callers.
  return s.size();
}

// The macros of <cinttypes> that formats are written with.
std::string MacroText(const std::string& name) {
  // The values come from the header because they differ between platforms; the scanned text then
  // has the same length modifiers as a table text compiled with these macros.
  static const std::map<std::string, std::string> macros = {{"PRIx64", PRIx64}, {"PRIu64", PRIu64},
                                                            {"PRId64", PRId64}, {"PRIu32", PRIu32},
                                                            {"PRIx32", PRIx32}, {"PRId32", PRId32}};
  auto found = macros.find(name);
  // An unknown name gives nothing, so variables and function names in an argument leave no trace
  // in its text.
  return found == macros.end() ? "" : found->second;
}

// The text an argument makes: its literals and format macros joined; each operand of a
// "+" without a literal stands for a text the program fills in, as "%s" would. Empty when
// the argument holds no literal at all.
std::string TextOfArgument(const std::string& argument) {
  // An argument of "Can't open " + path runs like this: the literal fills the first operand, the
  // plus closes it, the name path adds nothing to the second, and that one closes as %s. The
  // result is "Can't open %s".
  std::string text;
  bool anyLiteral = false;
  std::string operand;
  bool operandLiteral = false;
  // An operand without a literal is dropped whole, whatever its macros added, and replaced by %s;
  // both variables are then reset for the next operand.
  auto endOperand = [&] {
    text += operandLiteral ? operand : "%s";
    operand.clear();
    operandLiteral = false;
  };
  for (size_t i = 0; i < argument.size();) {
    char c = argument[i];
    if (c == '"') {
      // Reading a literal moves past its closing quote, so a plus sign inside the text is never
      // taken for an operator.
      i = ReadLiteral(argument, i, &operand);
      operandLiteral = anyLiteral = true;
    } else if (c == '+') {
      endOperand();
      ++i;
    } else if (IsName(c)) {
      size_t end = i;
      while (end < argument.size() && IsName(argument[end])) ++end;
      // Lets a format broken up by a macro come out whole: "(0x%" PRIx64 " bytes)" is one operand,
      // since no plus stands between its pieces.
      operand += MacroText(argument.substr(i, end - i));
      i = end;
    } else {
      ++i;
    }
  }
  // The last operand has no plus behind it and must be closed by hand.
  endOperand();
  // By now the text holds at least one %s even for a bare variable, so the flag decides. The empty
  // answer tells CollectTexts to look the argument up as a named constant.
  if (!anyLiteral) return "";
  // Line ends frame a text; they are no part of it.
  size_t first = text.find_first_not_of("\r\n");
  size_t last = text.find_last_not_of("\r\n");
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// The arguments of the call whose "(" is at `open`, split at the commas outside
// parentheses and literals.
std::vector<std::string> ArgumentsOf(const std::string& s, size_t open) {
  // Begins with one empty argument, so the result is never empty: a call without arguments gives a
  // single empty string.
  std::vector<std::string> arguments(1);
  int depth = 1;
  // The depth starts at 1 for the parenthesis at open. For (at(1, 2), "a, b") the comma inside at(
  // stands at depth 2 and the one in the literal is skipped with it, which leaves two arguments;
  // the second keeps its leading space.
  for (size_t i = open + 1; i < s.size() && depth > 0; ++i) {
    char c = s[i];
    if (c == '"') {
      std::string ignored;
      size_t end = ReadLiteral(s, i, &ignored);
      arguments.back() += s.substr(i, end - i);
      // One less than the end, because the loop adds one before the next character.
      i = end - 1;
      continue;
    }
    if (c == '(') ++depth;
    // Only the parenthesis that brings the depth to 0 ends the call; an inner one fails this test
    // and is copied into its argument below.
    if (c == ')' && --depth == 0) break;
    if (c == ',' && depth == 1) {
      arguments.emplace_back();
      continue;
    }
    arguments.back() += c;
  }
  return arguments;
}

// A declaration names types where a call passes values: what its literals leave tells.
bool IsDeclaration(const std::vector<std::string>& arguments) {
  // Looks at the code of each argument with its literals cut out, so that a star or three dots
  // within a message do not make a call look like a declaration. A parameter such as const
  // std::string& message is recognised by its "const ".
  for (const std::string& a : arguments) {
    std::string code;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != '"') {
        code += a[i];
        continue;
      }
      std::string ignored;
      // ReadLiteral returns the place after the closing quote; one less makes the loop go on
      // exactly there.
      i = ReadLiteral(a, i, &ignored) - 1;
    }
    if (code.find("const ") != std::string::npos || code.find("...") != std::string::npos ||
        code.find('*') != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Result of one scan of the sources. The set folds together a text written at several places,
// while Unknown has one entry per call site, in the same spelling as kPassingOn.
struct Collected {
  std::set<std::string> Texts;
  std::vector<std::string> Unknown;  // calls that pass on a text from nowhere known
};

// The named texts of the sources: `kName = "text"` and `kName[] = "text"`.
std::map<std::string, std::string> NamedTexts(const fs::path& root) {
  std::map<std::string, std::string> named;
  // Matches names that start with k and are set to a single literal without a quote inside, closed
  // by a semicolon. The optional brackets let the array form through, and only the bare name is
  // captured, as a call would pass it.
  const std::regex definition(R"(\b(k[A-Za-z0-9]+)(?:\[\])? = ("[^"]*");)");
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / "src")) {
    if (!e.is_regular_file()) continue;
    const std::string s = ReadText(e.path());
    // The iterator refers to the string and the regex and copies neither, so both must be named
    // variables that live as long as the loop.
    for (std::sregex_iterator it(s.begin(), s.end(), definition), none; it != none; ++it) {
      // The captured literal still has its quotes, which TextOfArgument needs to see it as text;
      // escapes are decoded and line ends trimmed just as for a direct argument.
      named[(*it)[1]] = TextOfArgument((*it)[2]);
    }
  }
  return named;
}

// Finds writing calls by name and sorts each into one of three: its argument holds a literal, it
// names a constant from NamedTexts, or it passes on a variable. The third kind must be listed in
// kPassingOn, otherwise it is reported as unknown.
Collected CollectTexts(const fs::path& root) {
  Collected found;
  const std::map<std::string, std::string> named = NamedTexts(root);
  // Covers texts that are first stored in a variable called refusal and reported later; the call
  // that reports them is one of the sites in kPassingOn.
  const std::regex assignment(R"(\brefusal = ("[^"]*"))");
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / "src")) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    // Taken relative to the root, so the path can be compared with the prefixes below and with the
    // sites in kPassingOn wherever the sources lie. Searching backwards from position 0 tests only
    // the start of the path.
    const std::string rel = fs::relative(e.path(), root).string();
    // The failure report's own frame, the window's texts (none of them the report's) and
    // the table itself.
    if (rel.rfind("src/core/report.", 0) == 0 || rel.rfind("src/shell/window/", 0) == 0 ||
        rel.rfind("src/shell/batch/failure_reasons.", 0) == 0) {
      continue;
    }
    const std::string s = ReadText(e.path());
    for (size_t at = 0; at < s.size(); ++at) {
      // Goes on only from the first character of a name, so Fail is not found inside a longer name
      // that ends in it.
      if (!IsName(s[at]) || (at > 0 && IsName(s[at - 1]))) continue;
      size_t end = at;
      while (end < s.size() && IsName(s[end])) ++end;
      auto call = kWritingCalls.find(s.substr(at, end - at));
      size_t open = end;
      while (open < s.size() && s[open] == ' ') ++open;
      if (call == kWritingCalls.end() || open >= s.size() || s[open] != '(') {
        // Jumps to the last character of the name, and the loop steps past it. This serves names
        // that are not in the table as well as those mentioned without a call.
        at = end - 1;
        continue;
      }
      std::vector<std::string> arguments = ArgumentsOf(s, open);
      // Skips the name alone and not its arguments, so a writing call nested in the arguments of
      // another is still visited.
      at = end - 1;
      // The size test guards the index used next: a Refuse with a single argument has nothing at
      // position 1.
      if (IsDeclaration(arguments) || arguments.size() <= call->second) continue;
      std::string text = TextOfArgument(arguments[call->second]);
      if (!text.empty()) {
        // RefuseTree given "Dest dir can't pertain to tree" is stored as "%s Dest dir can't
        // pertain to tree", the form the table has to hold.
        auto lead = kCallLeads.find(call->first);
        found.Texts.insert(lead == kCallLeads.end() ? text : lead->second + text);
        continue;
      }
      std::string argument = arguments[call->second];
      // ArgumentsOf keeps the space after a comma; without this a second argument would match
      // neither a constant's name nor a listed site. An argument of spaces alone becomes empty.
      argument.erase(0, argument.find_first_not_of(' '));
      auto constant = named.find(argument);
      if (constant != named.end()) {
        found.Texts.insert(constant->second);
        continue;
      }
      // Path, call and argument as spelled in the source. Renaming the passed variable or moving
      // the call to another file therefore calls for the same change in kPassingOn.
      std::string site = rel + " " + call->first + "(" + argument + ")";
      if (!kPassingOn.count(site)) found.Unknown.push_back(site);
    }
    for (std::sregex_iterator it(s.begin(), s.end(), assignment), none; it != none; ++it) {
      found.Texts.insert(TextOfArgument((*it)[1]));
    }
  }
  return found;
}

// The texts the table knows: its failure texts, the leads written before some of them,
// and the lines that only add a detail.
std::set<std::string> TableTexts() {
  // A lead and its text go in as two entries, because the scan meets them in separate calls; the
  // row test further down joins them into one line instead.
  std::set<std::string> known;
  for (size_t i = 0; i < kFailureTextCount; ++i) {
    known.insert(kFailureTexts[i].Text);
    if (kFailureTexts[i].Lead) known.insert(kFailureTexts[i].Lead);
  }
  for (size_t i = 0; i < kFailureDetailCount; ++i) known.insert(kFailureDetails[i]);
  return known;
}

// Compares in both directions: a text in the sources without an entry in the table fails, and so
// does a table entry that no source writes. Adding, rewording or removing a message thus means
// touching both places.
TEST(FailureReasons, EveryTextTheSourcesWriteHasItsSentenceAndEveryRowATextTheyWrite) {
  const char* root = std::getenv("LORVANE_SOURCE_DIR");
  ASSERT_NE(root, nullptr) << "LORVANE_SOURCE_DIR is not set";
  Collected found = CollectTexts(root);
  // Comparing with an empty list rather than testing for emptiness makes a failure print the sites
  // themselves.
  EXPECT_EQ(found.Unknown, std::vector<std::string>{})
      << "a call passes on a text: collect its texts where they come from";
  const std::set<std::string> known = TableTexts();
  for (const std::string& text : found.Texts) {
    EXPECT_TRUE(known.count(text) || kNoFailure.count(text))
        << "no sentence for \"" << text << "\"";
  }
  // Some of the texts are sure to be found, or the scan would prove nothing.
  for (const char* text :
       {" OutRange", "Can't open %s", "Bad DDIR", "CreateDir impossible %s",
        "%s Dest dir can't pertain to tree", "Notice too long", "TremBar", "Output:passed EOF",
        "Can't allocate file in memory (0x%" PRIx64 " bytes)", "Bad GPX container", "GPIF bars"}) {
    EXPECT_TRUE(found.Texts.count(text)) << text;
  }
  for (const std::string& text : known) {
    // A composed text is put together in a buffer, so the scan cannot meet it whole and the
    // reverse check passes over it.
    if (!kComposed.count(text)) {
      EXPECT_TRUE(found.Texts.count(text)) << "unused: " << text;
    }
  }
  std::set<std::string> texts;
  // Inserting into a set answers false for a text it already holds, so the second of two equal
  // rows is the one named.
  for (size_t i = 0; i < kFailureTextCount; ++i) {
    EXPECT_TRUE(texts.insert(kFailureTexts[i].Text).second) << "twice: " << kFailureTexts[i].Text;
  }
}

// The manual page gives each sentence on a line of its own, its values in italics.
TEST(FailureReasons, TheManualPageListsEverySentence) {
  const char* root = std::getenv("LORVANE_SOURCE_DIR");
  ASSERT_NE(root, nullptr) << "LORVANE_SOURCE_DIR is not set";
  std::set<std::string> lines;
  // Sentences are looked up as whole lines, so one that is wrapped in the page's source, or shares
  // its line with other words, is not found.
  std::istringstream page(ReadText(fs::path(root) / "app/cli/lorvane-cli.1"));
  for (std::string line; std::getline(page, line);) {
    // Undoes the page's markup before the comparison: font switches vanish, \(dq becomes a quote
    // and, in the last step, \- becomes a plain hyphen.
    line = std::regex_replace(line, std::regex(R"(\\f[IPBR])"), "");
    line = std::regex_replace(line, std::regex(R"(\\\(dq)"), "\"");
    lines.insert(std::regex_replace(line, std::regex(R"(\\-)"), "-"));
  }
  for (size_t i = 0; i < kFailureTextCount; ++i) {
    // The second sentence is optional and null where a row has none.
    for (const char* sentence : {kFailureTexts[i].Sentence, kFailureTexts[i].AtIdentification}) {
      if (!sentence) continue;
      // Strips the braces from a placeholder, so {N} is compared as N, which is what an italic N
      // in the page has become above.
      const std::string shown = std::regex_replace(sentence, std::regex(R"(\{([A-Z])\})"), "$1");
      EXPECT_TRUE(lines.count(shown)) << shown;
    }
  }
}

// ---- every row finds its own sentence

// A line that `format` writes, each conversion filled in.
std::string Filled(const std::string& format) {
  // For example, "V%d.%02d %s" becomes "V7.7 /m/x", and "(0x%lx bytes)" becomes "(0x1f bytes)".
  // Widths and flags are skipped, not applied.
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    while (std::strchr("-+ #0123456789.*hlqjzt", format[i + 1])) ++i;
    // The loop above stops just before the conversion letter, having passed flags, width,
    // precision and length, so this step lands on the letter.
    char conversion = format[++i];
    out += conversion == 's' ? "/m/x" : conversion == 'x' ? "1f" : "7";
  }
  return out;
}

// Used both in the report's first line and as the source asked about, so the two agree as they
// would in a conversion.
const std::string kSource = "/music/song.gp4";

// The closing lines of a failure report; the report's own frame.
std::string ConverterReport(const std::string& line, const std::string& identification,
                            const std::string& position) {
  // An empty identification or position leaves out its whole line, line end included. Failures
  // during the identification are built that way, as neither is known yet at that point.
  return line + " in " + kSource + "\r\n" +
         (identification.empty() ? "" : identification + "\r\n") +
         (position.empty() ? "" : position + "\r\n") + kNotTranslated;
}

// The tally is all zeros, so the answer depends on the report and the result alone.
std::string ReasonFor(const std::string& report, uint16_t result) {
  uint32_t tally[kTallyRows] = {};
  return FileFailureReason({kSource, nullptr, result, false, report, tally});
}

// Guards against a row that is hidden by another: each text, filled with sample values, must lead
// to the sentence of its own row.
TEST(FailureReasons, EveryRowOfTheTableIsFoundByItsOwnText) {
  for (size_t i = 0; i < kFailureTextCount; ++i) {
    const FailureText& row = kFailureTexts[i];
    SCOPED_TRACE(row.Text);
    const std::string line = Filled(std::string(row.Lead ? row.Lead : "") + row.Text);
    std::string reason;
    // Each stage has its own entry point and its own line ends around the text. Only converter
    // failures get the full closing frame, with an identification and a position to take values
    // from.
    switch (row.Stage) {
      case FailureStage::File:
        reason = ReasonFor(line + "\n", 1);
        break;
      case FailureStage::Converter:
        reason = ReasonFor(
            ConverterReport(line, "FICHIER GUITAR PRO v4.06", "Ofs 0x00000020 M:2 T:3 Nt:1 S:1"),
            0);
        break;
      case FailureStage::Tree:
        reason = TreeFailureReason("\r\n" + line + "\r\n");
        break;
      case FailureStage::PassedOver:
        reason = PassedOverReason(line + "\n");
        break;
    }
    // The sentence up to its first value to fill, and every value filled.
    const std::string sentence = row.Sentence;
    // Where the sentence has no placeholder, find gives npos and both sides are compared whole.
    // Otherwise the comparison stops at the first brace, and the two checks below catch a
    // placeholder or a conversion left unfilled after it.
    EXPECT_EQ(reason.substr(0, sentence.find('{')), sentence.substr(0, sentence.find('{')));
    EXPECT_EQ(reason.find('{'), std::string::npos) << reason;
    EXPECT_EQ(reason.find("%"), std::string::npos) << reason;
  }
}

// ---- the values a sentence names

TEST(FailureReasons, ConverterFailuresNameWhereTheyAroseAndWhatTheyNamed) {
  // Each row pairs a complete report and result with the exact sentence, so here the filled values
  // are checked too, which the test above does not do.
  struct Row {
    const char* Name;
    std::string Report;
    uint16_t Result;
    std::string Reason;
  };
  // Offsets are hexadecimal in the report and decimal in the sentence: 0x000004d2 gives 1234,
  // 0x00000100 gives 256. M and T supply measure and track. The same " OutRange" appears twice,
  // and the result ResFileType with no identification line turns it into "not a Guitar Pro file".
  const Row rows[] = {
      {"a value out of range, in decimal",
       ConverterReport(" OutRange", "FICHIER GUITAR PRO v4.06", "Ofs 0x000004d2 M:12 T:3 Nt:2 S:4"),
       0,
       "A value the format does not allow at byte 1234 (measure 12, track 3): the file is damaged "
       "or was written by another program"},
      {"the same text during the identification", ConverterReport(" OutRange", "", ""), ResFileType,
       "Not a Guitar Pro file (it does not start like one)"},
      {"an end too early",
       ConverterReport(" EOF", "FICHIER GUITAR PRO v5.10", "Ofs 0x00000100 M:1 T:2 Nt:1 S:1") +
           "1 Strange file...\r\n",
       1, "The file ends too early (cut short or damaged) at byte 256, in measure 1 of track 2"},
      {"an end too early during the identification", ConverterReport("RSEOF2", "", ""), ResFileType,
       "Not a Guitar Pro file (it is too short to be one)"},
      {"a version not read",
       ConverterReport("V5.20 not yet translatable", "FICHIER GUITAR PRO v5.20", ""), ResVersion,
       "Guitar Pro 5.20 files are not read yet"},
      {"a time signature",
       ConverterReport("Measure 21/4 is unknown to Scrivane", "FICHIER GUITAR PRO v4.06", ""),
       ResMeasure,
       "Scrivane has no time signature 21/4, which this song uses: it cannot be converted"},
      {"a detail line before the failure",
       "NYOpt1Efct inconnu 0x1f\r\n" + ConverterReport("NYOpt1Efct", "FICHIER GUITARE PRO v1.00",
                                                       "Ofs 0x00000040 M:3 T:1 Nt:2 S:1"),
       0,
       "A beat effect the format does not know at byte 64 (measure 3, track 1): the file is "
       "damaged or was written by another program"},
      {"a text that spans its own line end",
       ConverterReport("Notice too long\r\n", "FICHIER GUITAR PRO v4.06",
                       "Ofs 0x00000500 M:4 T:1 Nt:1 S:1"),
       0,
       "The document's notice (what was changed, and the song's own texts) would be longer than a "
       "document holds"},
      {"the packed score of a Guitar Pro 7 file",
       ConverterReport("GPIF id 12", "FICHIER GUITAR PRO v7.00", "Ofs 0x00000100 M:3 T:2 Nt:1 S:1"),
       0,
       "The score names an element (12) that it does not hold, or holds twice, at byte 256 of the "
       "score inside the file (measure 3, track 2): the file is damaged or was written by another "
       "program"},
      {"a container during the identification", ConverterReport("Bad GPX container", "", ""),
       ResFileType,
       "Not a Guitar Pro 6 file that can be read: its container is damaged or cut short"},
      {"a text the table does not know", ConverterReport("Something new", "", ""), 1,
       "The file was not converted: its lines in the report tell why"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(ReasonFor(row.Report, row.Result), row.Reason);
  }
}

// ---- real conversions

struct Converted {
  std::string Report;
  uint16_t Result;
};

// Runs the real converter with its report kept in a string; the tally has to be passed but is not
// used afterwards.
Converted ConvertInto(const std::string& source, const std::string& document) {
  Converted c;
  uint32_t tally[kTallyRows];
  c.Result =
      ConvertKept(source.c_str(), document.c_str(), "", OutputKinds::FilesOnly, &c.Report, tally);
  return c;
}

std::string ReasonOf(const std::string& source, const Converted& c) {
  uint32_t tally[kTallyRows] = {};
  return FileFailureReason({source, nullptr, c.Result, false, c.Report, tally});
}

// Provokes the failures with real files, so the report lines come from the converter itself and
// not from ConverterReport. A change in the wording or framing of a report shows here even when
// the table tests still pass.
TEST(FailureReasons, TheFilesAUserMeetsAreToldInWords) {
  TempDir dir;
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "folder.gp4");
  const std::vector<uint8_t> song = BuildSong(SimpleSong("FICHIER GUITAR PRO v4.06"));
  // Only the last 10 bytes are missing, so the header is read normally and the failure comes from
  // the song's data, with a place to name.
  std::vector<uint8_t> cut(song.begin(), song.begin() + static_cast<long>(song.size() - 10));
  std::vector<uint8_t> v520 = BuildSong(SimpleSong("FICHIER GUITAR PRO v5.20"));
  WriteFile(dir / "notes.gp4", std::string("Some notes, no tab at all.\n"));
  WriteFile(dir / "cut.gp4", cut);
  WriteFile(dir / "v520.gp5", v520);
  WriteFile(dir / "empty.gp4", std::string());
  WriteFile(dir / "song.gp4", song);
  struct Row {
    const char* Name;
    std::string Source;
    std::string Document;
    std::string Reason;  // up to the place named, when it follows
  };
  const Row rows[] = {
      {"a text file", dir / "notes.gp4", dir / "out/notes.svf",
       "Not a Guitar Pro file (it does not start like one)"},
      {"a file cut short", dir / "cut.gp4", dir / "out/cut.svf",
       "The file ends too early (cut short or damaged) at byte "},
      {"a version not read", dir / "v520.gp5", dir / "out/v520.svf",
       "Guitar Pro 5.20 files are not read yet"},
      {"an empty file", dir / "empty.gp4", dir / "out/empty.svf", "The file is empty (0 bytes)"},
      {"a missing file", dir / "gone.gp4", dir / "out/gone.svf",
       "The file cannot be opened: no such file or directory"},
      {"a folder", dir / "folder.gp4", dir / "out/folder.svf",
       "The file cannot be opened: it is a folder"},
      {"a missing destination", dir / "song.gp4", dir / "none/song.svf",
       "The document " + (dir / "none/song.svf") + " cannot be written: the folder " +
           (dir / "none") + " does not exist"},
      {"a folder in the document's place", dir / "song.gp4", dir / "folder.gp4",
       "The document " + (dir / "folder.gp4") +
           " cannot be written: a folder of that name is in its place"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    Converted c = ConvertInto(row.Source, row.Document);
    // Each row has to fail; a result of 0 stops the test and shows the report.
    ASSERT_NE(c.Result, 0) << c.Report;
    std::string reason = ReasonOf(row.Source, c);
    // Compares only as much as the row gives, because the cut file's sentence goes on with a place
    // that depends on the song built above.
    EXPECT_EQ(reason.substr(0, row.Reason.size()), row.Reason) << reason;
  }
  // The place of the end, from the report's own position line.
  Converted c = ConvertInto(dir / "cut.gp4", dir / "out/cut.svf");
  unsigned long offset = 0;
  int measure = 0;
  int track = 0;
  size_t at = c.Report.find("Ofs 0x");
  ASSERT_NE(at, std::string::npos) << c.Report;
  // All three numbers must be read, or the sentence expected below would be built from zeros.
  // Taking them from the report keeps the check valid when the sample song changes its length.
  ASSERT_EQ(std::sscanf(c.Report.c_str() + at, "Ofs 0x%lx M:%d T:%d", &offset, &measure, &track),
            3);
  EXPECT_EQ(ReasonOf(dir / "cut.gp4", c),
            "The file ends too early (cut short or damaged) at byte " + std::to_string(offset) +
                ", in measure " + std::to_string(measure) + " of track " + std::to_string(track));
}

TEST(FailureReasons, AFolderThatRefusesTheDocumentGetsTheSystemsReason) {
  TempDir dir;
  fs::create_directories(dir / "locked");
  WriteFile(dir / "song.gp4", BuildSong(SimpleSong("FICHIER GUITAR PRO v4.06")));
  // Read and execute without write: the folder can be entered and looked at, but no document can
  // be created in it.
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  std::string reason;
  // Permission bits do not hold back root, so the conversion runs without privileges. The string
  // the lambda returns arrives in reason.
  ASSERT_TRUE(RunUnprivileged(
      dir.Path(),
      [&] {
        Converted c = ConvertInto(dir / "song.gp4", dir / "locked/song.svf");
        return ReasonOf(dir / "song.gp4", c);
      },
      &reason));
  EXPECT_EQ(reason,
            "The document " + (dir / "locked/song.svf") + " cannot be written: permission denied");
}

// Covers messages that concern a whole tree or an entry left out of it, not a single conversion.
// Line ends around the text must not disturb the match.
TEST(FailureReasons, TreesAndWhatTheWalkPassedOver) {
  EXPECT_EQ(TreeFailureReason("\r\n/music/rock/ Dest dir can't pertain to tree\r\n"),
            "The destination folder lies inside this folder tree: choose a destination outside it");
  EXPECT_EQ(TreeFailureReason("Bad ODIR\r\n"), "The folder no longer exists");
  std::string path;
  // The optional second argument receives the path taken from the message, with the quotes removed
  // where the message has them, as in the handle case below.
  EXPECT_EQ(PassedOverReason("Pathname too long : /out/deep/song.svf\n", &path),
            "The path would be longer than 260 characters: move the files to a folder with a "
            "shorter path, or choose a shorter destination");
  EXPECT_EQ(path, "/out/deep/song.svf");
  // The number at the end of the message is turned into the system's words: 13 is told as
  // "permission denied".
  EXPECT_EQ(PassedOverReason("Invalid File Handle for \"/m/x\" LastError 13\n", &path),
            "A folder of the tree cannot be listed: permission denied");
  EXPECT_EQ(path, "/m/x");
  TempDir dir;
  // Called without the second argument. The sentence names the missing parent, none, and not the
  // folder sub that was to be made in it.
  EXPECT_EQ(PassedOverReason("CreateDir impossible " + (dir / "none/sub") + "\n"),
            "A folder of the tree cannot be made in the destination: the folder " + (dir / "none") +
                " does not exist");
}

}  // namespace
}  // namespace lorvane::test

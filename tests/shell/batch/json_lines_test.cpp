/*
 * Checks the JSON text that describes a batch, from one quoted string up to whole lines of output.
 * The first test also runs each expected literal through a JSON reader, so the table itself is
 * proved to be readable JSON. The second compares whole file objects as text, which fixes the
 * order of the fields as well as their values. The last one collects what JsonLines hands to its
 * callback, so the line feed that ends each object is part of the comparison.
 */
#include "shell/batch/json_lines.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion.h"
#include "core/tally.h"
#include "json.h"

namespace lorvane::test {
namespace {

TEST(JsonLinesTest, TextsAreQuotedSoThatTheyReadBackAsWritten) {
  struct Row {
    const char* Name;
    std::string Text;
    std::string Quoted;
    std::string ReadBack;  // what a JSON reader makes of it
  };
  const Row rows[] = {
      {"plain", "a b", "\"a b\"", "a b"},
      {"quote and backslash", "say \"a\\b\"", "\"say \\\"a\\\\b\\\"\"", "say \"a\\b\""},
      {"line ends and tab", "x\r\n\t", "\"x\\r\\n\\t\"", "x\r\n\t"},
      {"other control characters", std::string("\x01\x1f", 2), "\"\\u0001\\u001f\"",
       std::string("\x01\x1f", 2)},
      {"UTF-8 as it stands", "Chansons \xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8",
       "\"Chansons \xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8\"",
       "Chansons \xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8"},
      {"a byte that is no UTF-8", "caf\xe9", "\"caf\\u00e9\"", "caf\xc3\xa9"},
      {"a sequence cut short", "\xe2\x82", "\"\\u00e2\\u0082\"", "\xc3\xa2\xc2\x82"},
      {"an overlong form", "\xc0\xaf", "\"\\u00c0\\u00af\"", "\xc3\x80\xc2\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\"", "\xc3\xad\xc2\xa0\xc2\x80"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(JsonString(r.Text), r.Quoted);
    Json v;
    std::string error;
    ASSERT_TRUE(ParseJson(r.Quoted, &v, &error)) << error;
    EXPECT_EQ(v.String, r.ReadBack);
  }
}

// A file's object names every field, splits its report after each line end (a text
// that ends in "\n" alone, or in none, stays as it was) and lists the tally rows that
// counted, with their class.
TEST(JsonLinesTest, AFileObjectHoldsItsReportLineByLineAndItsTally) {
  // Rows left at zero must not appear in the object, so the two set here are the whole expected
  // tally.
  uint32_t tally[kTallyRows] = {};
  tally[TallySlide] = 3;
  tally[TallyNoteOutOfMeasure] = 1;
  const std::string source = "in/a.gp4";
  const std::string document = "out/a.svf";
  // Three pieces, one for each way a piece can end: "\n", "\r\n" and nothing.
  const std::string report = "Can't open x\nV4.06 in/a.gp4\r\nno end";
  std::string object = FileObject({source, &document, 0, true, report, tally});
  EXPECT_EQ(object,
            "{\"type\":\"file\",\"source\":\"in/a.gp4\",\"document\":\"out/"
            "a.svf\",\"result\":0,\"renamed\":true,"
            "\"report\":[\"Can't open x\\n\",\"V4.06 in/a.gp4\\r\\n\",\"no end\"],"
            "\"tally\":[{\"row\":\"Note out of measure\",\"changed\":false,\"count\":1},"
            "{\"row\":\"Slide\",\"changed\":true,\"count\":3}]}");
  // A file not converted says why, after its result.
  uint32_t none[kTallyRows] = {};
  // A null document pointer becomes a JSON null, and the non-zero result adds the "reason" field
  // that the first object lacks.
  const std::string refused = "Bad file type in in/a.gp4\r\n" + std::string(kNotTranslated);
  EXPECT_EQ(FileObject({source, nullptr, 260, false, refused, none}),
            "{\"type\":\"file\",\"source\":\"in/"
            "a.gp4\",\"document\":null,\"result\":260,"
            "\"reason\":\"Not a Guitar Pro file (it does not start like one)\",\"renamed\":false,"
            "\"report\":[\"Bad file type in in/a.gp4\\r\\n\",\"Tab was not translated\\r\\n\",\"/"
            "*****************************************************************************/"
            "\\r\\n\"],\"tally\":[]}");
}

TEST(JsonLinesTest, EveryPieceOfABatchIsOneLine) {
  std::string out;
  // The user pointer carries the string to a lambda that captures nothing; appending keeps the
  // order of the calls.
  JsonLines lines([](void* user, const char* text) { *static_cast<std::string*>(user) += text; },
                  &out);
  lines.Tree("music/rock", true, "\r\nmusic/rock OK\r\n");
  lines.Tree("music", false, "Bad ODIR\r\n");
  lines.Report("*** Halted by user ***\r\n");
  lines.PassedOver("Pathname too long : out/x\n");
  EXPECT_EQ(out,
            "{\"type\":\"tree\",\"entry\":\"music/"
            "rock\",\"ok\":true,\"report\":[\"\\r\\n\",\"music/rock OK\\r\\n\"]}\n"
            "{\"type\":\"tree\",\"entry\":\"music\",\"ok\":false,\"report\":[\"Bad ODIR\\r\\n\"]}\n"
            "{\"type\":\"report\",\"report\":[\"*** Halted by user ***\\r\\n\"]}\n"
            "{\"type\":\"passed_over\",\"message\":\"Pathname too long : out/x\\n\"}\n");
}

}  // namespace
}  // namespace lorvane::test

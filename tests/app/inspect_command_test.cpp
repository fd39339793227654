/*
 * Runs the built command line's inspect on documents made here and compares its exit status,
 * standard output and standard error with exact expected text. Most tests take their bytes from
 * the fixture's small document, write them to a temporary folder and pass the path to RunCli. The
 * listing is checked as text and as JSON lines, then the refusals, lost output, the tab drawing
 * and the usage errors. The expected strings depend on the small document's exact contents, such
 * as its 347 bytes and four records, so a change to it has to be carried through them.
 */
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_run.h"
#include "context_fixture.h"
#include "core/beat_event.h"
#include "core/note_slot.h"
#include "core/notice_text.h"
#include "event_song.h"
#include "svf/writer.h"
#include "temp_dir.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

// A path as a JSON string's contents: Windows' backslashes escaped.
std::string InJson(const std::string& path) {
  std::string text;
  // Only the backslash and the quote are escaped, so C:\a becomes C:\\a. A path holding a control
  // character would need more than this to match JSON output.
  for (char c : path) {
    if (c == '\\' || c == '"') text += '\\';
    text += c;
  }
  return text;
}

// Builds documents in memory through the context behind pP and hands them to the tests as plain
// bytes. The program under test is a separate process, so it sees them only after a test has
// written them to a file.
class InspectCommandTest : public ContextTest {
 protected:
  // One measure of 4/4 and one of 3/4, a two-string track with a note, a text and a
  // rest, and the notice.
  std::vector<uint8_t> SmallDocument() {
    pP->TrackLimit = 7;
    pP->PairLimit = 48;
    pP->Hdr.Tempo = 90;
    // The second measure is shorter on purpose: its change of signature is what puts a record of
    // kind measure in the listing.
    SetMeasures({{4, 4}, {3, 4}});
    AddPoolText("Go");
    TrackState& t = AddTrack(2, {32, 37}, "Bass \"B\"");
    BeatEvent* a = AddEvent(t, 0, 0, kQuarter);
    // The stored values differ from the printed ones: code 4 is listed as fret 3, and 0x49 as
    // duration 9 with dynamic 2.
    PutNote(t, a, 0, 4, 0x49);
    // The text goes straight into the second string's slot, beside the note on the first, so the
    // track's text count is raised by hand on the next line. The listing shows it as text 1, the
    // "Go" added to the pool above.
    a->Slots[1] = NoteSlot{kCodeText, 0, 0, 0, 0};
    ++t.TextCnt;
    // Measure index 1 is listed as measure 2, and the 6 as the rest's duration.
    PutRest(t, AddEvent(t, 1, 0, kQuarter), 6);
    Activate({&t});
    NoticeAppend("Hello\r\n");
    EXPECT_EQ(WriteDocument(), 0);
    // The bytes are copied out before FreeContext, since the buffer belongs to the context. A test
    // that wants to build another document after this call has to set the context up again, as the
    // tab width test does with Reset.
    std::vector<uint8_t> doc(pP->SvfBuf, pP->SvfBuf + pP->SvfSz);
    FreeContext();
    return doc;
  }
};

// Two numbers follow from the 3/4 measure. It lasts 48 sixty-fourths against the 64 of 4/4, hence
// sixty_fourths_short 16. The rest, placed at position 0 of that measure, is listed at offset 64:
// the missing quarter of the 256 positions comes first. The first measure has no measure record,
// as its 4/4 is already in the header.
TEST_F(InspectCommandTest, PrintsEverySection) {
  TempDir dir;
  std::string path = dir / "small.svf";
  WriteFile(path, SmallDocument());
  CliRun run = RunCli({"inspect", path});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(
      run.Out,
      path +
          "\n"
          "header: bytes 347, measures 2, signature_num 4, signature_den 4, positions_per_measure "
          "256, format 3, "
          "key 0, minor 0, per_measure_keys 0, tempo 90, triplet_feel 0, chorus 0, reverb 0, "
          "strings 2, "
          "tracks 1, records 4, page_steps 0, pairs 0, texts 1, notice 1\n"
          "info: number 1, text \"\"\n"
          "info: number 2, text \"\"\n"
          "info: number 3, text \"\"\n"
          "track: number 1, strings 2, first_string 1, instrument 0, drum_tab 0, capo 0, pan 0, "
          "volume 0, "
          "flags 0, tuning 32 37, name \"Bass \\\"B\\\"\"\n"
          "text: number 1, text \"Go\"\n"
          "notice: text \"Hello\\r\\n\"\n"
          "record: number 1, kind note, measure 1, track 1, string 1, offset 0, fret 3, duration "
          "9, dynamic 2, "
          "effect 0\n"
          "record: number 2, kind text, measure 1, track 1, string 2, offset 0, text 1\n"
          "record: number 3, kind measure, measure 2, track 1, string 1, offset 0, denominator 4, "
          "sixty_fourths_short 16\n"
          "record: number 4, kind rest, measure 2, track 1, string 2, offset 64, duration 6\n");
}

// The same sections, order and values as the text listing, one object a line. The path is not a
// line of its own here: each object repeats it as "file", so a line can be read apart from its
// neighbours. Numbers stay unquoted and the tuning becomes an array.
TEST_F(InspectCommandTest, JsonLines) {
  TempDir dir;
  std::string path = dir / "small.svf";
  WriteFile(path, SmallDocument());
  CliRun run = RunCli({"inspect", "--json", path});
  EXPECT_EQ(run.Status, 0);
  std::string f = "{\"file\":\"" + InJson(path) + "\",";
  EXPECT_EQ(
      run.Out,
      f +
          "\"section\":\"header\",\"bytes\":347,\"measures\":2,\"signature_num\":4,"
          "\"signature_den\":4,\"positions_per_measure\":256,\"format\":3,\"key\":0,\"minor\":0,"
          "\"per_measure_keys\":0,"
          "\"tempo\":90,\"triplet_feel\":0,\"chorus\":0,\"reverb\":0,\"strings\":2,\"tracks\":1,"
          "\"records\":4,\"page_steps\":0,\"pairs\":0,\"texts\":1,\"notice\":1}\n" +
          f + "\"section\":\"info\",\"number\":1,\"text\":\"\"}\n" + f +
          "\"section\":\"info\",\"number\":2,\"text\":\"\"}\n" + f +
          "\"section\":\"info\",\"number\":3,\"text\":\"\"}\n" + f +
          "\"section\":\"track\",\"number\":1,\"strings\":2,\"first_string\":1,\"instrument\":0,"
          "\"drum_tab\":0,\"capo\":0,\"pan\":0,\"volume\":0,\"flags\":0,\"tuning\":[32,37],"
          "\"name\":\"Bass \\\"B\\\"\"}\n" +
          f + "\"section\":\"text\",\"number\":1,\"text\":\"Go\"}\n" + f +
          "\"section\":\"notice\",\"text\":\"Hello\\r\\n\"}\n" + f +
          "\"section\":\"record\",\"number\":1,\"kind\":\"note\",\"measure\":1,\"track\":1,"
          "\"string\":1,\"offset\":0,\"fret\":3,\"duration\":9,\"dynamic\":2,\"effect\":0}\n" +
          f +
          "\"section\":\"record\",\"number\":2,\"kind\":\"text\",\"measure\":1,\"track\":1,"
          "\"string\":2,\"offset\":0,\"text\":1}\n" +
          f +
          "\"section\":\"record\",\"number\":3,\"kind\":\"measure\",\"measure\":2,\"track\":1,"
          "\"string\":1,\"offset\":0,\"denominator\":4,\"sixty_fourths_short\":16}\n" +
          f +
          "\"section\":\"record\",\"number\":4,\"kind\":\"rest\",\"measure\":2,\"track\":1,"
          "\"string\":2,\"offset\":64,\"duration\":6}\n");
}

TEST_F(InspectCommandTest, MalformedOrMissingDocumentsFail) {
  TempDir dir;
  std::string good = dir / "good.svf";
  std::string bad = dir / "bad.svf";
  std::string none = dir / "none.svf";
  std::vector<uint8_t> bytes = SmallDocument();
  WriteFile(good, bytes);
  // One byte past the last section is enough for a refusal: 348 bytes against sections that end at
  // 347.
  bytes.push_back(0);
  WriteFile(bad, bytes);
  // The good document comes last, which shows two things: a refused file does not stop the ones
  // after it, and a later success does not clear the failing status.
  CliRun run = RunCli({"inspect", "--json", bad, none, good});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(FirstLine(run.Out),
            "{\"file\":\"" + InJson(bad) +
                "\",\"section\":\"error\",\"message\":\"the document is 348 bytes, its sections "
                "end at 347\"}\n");
  EXPECT_NE(run.Out.find("{\"file\":\"" + InJson(none) +
                         "\",\"section\":\"error\",\"message\":\"cannot be read\"}\n"),
            std::string::npos);
  EXPECT_NE(run.Out.find("{\"file\":\"" + InJson(good) + "\",\"section\":\"header\""),
            std::string::npos);

  // In text form the path is a line of its own and the error follows it, where JSON puts both in
  // one object.
  CliRun text = RunCli({"inspect", bad});
  EXPECT_EQ(text.Status, 1);
  EXPECT_EQ(text.Out,
            bad + "\nerror: message \"the document is 348 bytes, its sections end at 347\"\n");
}

// Only a regular file is read, and never more than a document can hold: a pipe would
// wait for a writer, a device would never end, and a file of another size is no
// document, whatever it starts with.
TEST_F(InspectCommandTest, ReadsRegularFilesOfADocumentsSizeOnly) {
  TempDir dir;
  std::vector<uint8_t> document = SmallDocument();
  std::string huge = dir / "huge.svf";
  WriteFile(huge, document);
  constexpr uint64_t k4GiB = uint64_t{1} << 32;
  // The size is 4294967296 + 347 = 4294967643 bytes. Held in 32 bits it would wrap to 347, the
  // size of the intact document at the start of the file, and the file would pass for a good one.
  fs::resize_file(fs::path(huge), k4GiB + document.size());  // sparse where the system can
  struct Row {
    const char* Name;
    std::string Path;
    std::string Message;
  };
  std::vector<Row> rows = {
      {"a folder", Utf8Path(dir.Path()), "is not a regular file"},
      {"a document and 4 GiB more", huge,
       "the document is 4294967643 bytes, more than a document can hold (17250295)"},
  };
#ifdef _WIN32
  rows.push_back({"a device", "NUL", "is not a regular file"});
#else
  std::string pipe = dir / "pipe.svf";
  // Nothing ever opens this pipe for writing, so a program that opened it for a plain blocking
  // read would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  rows.push_back({"a pipe", pipe, "is not a regular file"});
  rows.push_back({"a device", "/dev/zero", "is not a regular file"});
#endif
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    CliRun run = RunCli({"inspect", "--json", r.Path});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "{\"file\":\"" + InJson(r.Path) + "\",\"section\":\"error\",\"message\":\"" +
                           r.Message + "\"}\n");
  }
}

TEST_F(InspectCommandTest, OutputThatCannotBeWrittenFails) {
  TempDir dir;
  std::string path = dir / "small.svf";
  WriteFile(path, SmallDocument());
  // The document is a good one, so status 1 can come only from the output. Standard error has to
  // hold the write error and nothing else.
  for (const LostOutput& r : LostOutputs("lorvane-cli inspect")) {
    SCOPED_TRACE(r.Name);
    CliRun run = RunCli({"inspect", path}, r.Start);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, r.Err);
  }
}

TEST_F(InspectCommandTest, TabOfEachDocument) {
  TempDir dir;
  std::string path = dir / "small.svf";
  WriteFile(path, SmallDocument());
  // The leading line end is the blank line between a document's path and its first track. The
  // track's name is printed with its quotes escaped, as in the listing.
  std::string tab =
      "\n"
      "Track 1 \"Bass \\\"B\\\"\": 2 strings, tuning B E, no capo\n"
      "\n"
      "  1\n"
      "E|-3-|---|\n"
      "B|---|---|\n";
  CliRun run = RunCli({"inspect", "--tab", path, path});
  EXPECT_EQ(run.Status, 0);
  // The path is given twice to show that each argument gets its own heading and tab, even when
  // both name one file.
  EXPECT_EQ(run.Out, path + "\n" + tab + path + "\n" + tab);
  EXPECT_EQ(run.Err, "");

  CliRun json = RunCli({"inspect", "--tab", "--json", path});
  EXPECT_EQ(json.Status, 0);
  // The heading is text whose quotes are already escaped, and JSON escapes it once more: \"
  // becomes \\\", which takes seven backslashes and a quote in this literal. The name field holds
  // the bare name and is escaped once. The path's key is "document" here, not "file" as in the
  // listing.
  EXPECT_EQ(json.Out, "{\"document\":\"" + InJson(path) +
                          "\",\"track\":1,\"name\":\"Bass \\\"B\\\"\","
                          "\"heading\":\"Track 1 \\\"Bass \\\\\\\"B\\\\\\\"\\\": 2 strings, "
                          "tuning B E, no capo\",\"strings\":2,\"capo\":0,\"drum_tab\":false,"
                          "\"systems\":[{\"measures\":[1,2],\"numbers\":\"  1\",\"lines\":["
                          "{\"string\":1,\"text\":\"E|-3-|---|\"},"
                          "{\"string\":2,\"text\":\"B|---|---|\"}]}],\"marks\":[]}\n");
}

// A document that inspect refuses gets the same refusal under --tab, and no tab.
TEST_F(InspectCommandTest, TabOfAMalformedDocumentIsTheSameRefusal) {
  TempDir dir;
  std::string bad = dir / "bad.svf";
  std::vector<uint8_t> bytes = SmallDocument();
  bytes.push_back(0);
  WriteFile(bad, bytes);
  for (const char* json : {"", " --json"}) {
    SCOPED_TRACE(json);
    auto inspect = [&](const std::string& options) {
      // Words drops the empty pieces between spaces, so the suffix may be empty or begin with a
      // space. The path is added after the split because a temporary folder's name may hold
      // spaces.
      std::vector<std::string> args = Words(options + json);
      args.push_back(bad);
      return RunCli(args);
    };
    CliRun plain = inspect("inspect");
    CliRun tab = inspect("inspect --tab");
    // The status is pinned to 1 first: comparing the two runs alone would also pass if both
    // wrongly succeeded.
    EXPECT_EQ(tab.Status, 1);
    EXPECT_EQ(tab.Status, plain.Status);
    EXPECT_EQ(tab.Out, plain.Out);
    EXPECT_EQ(tab.Err, plain.Err);
  }
}

// Without --width the tab fills the terminal's lines (never fewer than 40 columns), and
// anywhere else is 100 columns wide, wherever it was made.
TEST_F(InspectCommandTest, TabWidthIsTheTerminalsOrElse100) {
  TempDir dir;
  std::string path = dir / "small.svf";
  WriteFile(path, SmallDocument());
  // RunCli's output is not a terminal by default, so the run without --width has to match the one
  // that asks for 100.
  std::string wide = RunCli({"inspect", "--tab", "--width", "100", path}).Out;
  EXPECT_EQ(RunCli({"inspect", "--tab", path}).Out, wide);
#ifdef _WIN32
  GTEST_SKIP() << "a terminal is a console on Windows, which these tests do not read back";
#else
  // A track whose systems break at the width: 40 measures of a whole note.
  Reset();
  // The small document is too short to break at any of the widths tried, and building it freed the
  // context, so a longer one is built in a fresh context with the same limits.
  pP->TrackLimit = 7;
  pP->PairLimit = 48;
  SetMeasures(40);
  TrackState& t = AddTrack(1, {32}, "Long");
  for (uint16_t m = 0; m < 40; ++m) PutNote(t, AddEvent(t, m, 0, kWhole), 0, 1);
  Activate({&t});
  ASSERT_EQ(WriteDocument(), 0);
  std::string longPath = dir / "long.svf";
  WriteFile(longPath, std::vector<uint8_t>(pP->SvfBuf, pP->SvfBuf + pP->SvfSz));
  // 60 is used as it is, while 30 lies under the minimum and has to give the layout of 40 columns.
  for (unsigned short columns : {60, 30}) {
    SCOPED_TRACE(columns);
    CliRun run = RunCli({"inspect", "--tab", longPath},
                        {.Out = OutputTo::Terminal, .TerminalColumns = columns});
    ASSERT_EQ(run.Status, 0);
    std::string terminal;
    // A terminal turns "\n" into "\r\n" on its way out. The carriage returns are dropped so that
    // the text can be compared with a run whose output is not a terminal.
    for (char c : run.Shown) {
      if (c != '\r') terminal += c;  // the terminal's line ends
    }
    int width = columns < 40 ? 40 : columns;
    // The reference run names the width outright and does not write to a terminal, so it does not
    // depend on the detection being tested.
    EXPECT_EQ(terminal,
              RunCli({"inspect", "--tab", "--width", std::to_string(width), longPath}).Out);
  }
#endif
}

TEST_F(InspectCommandTest, UsageErrors) {
  // The usage is a single line, so it can be compared whole with the first line of either stream.
  constexpr const char* kUsage =
      "Usage: lorvane-cli inspect [--tab [--width N]] [--json] FILE.svf...\n";
  struct Row {
    const char* Args;
    int Status;
    const char* FirstOut;
    const char* FirstErr;
  };
  // Status 2 is for a wrong command line and 1 for a file that fails. 39 and 65536 lie just
  // outside the accepted widths; 40 is accepted, so that row gets as far as reading a.svf, which
  // must not exist in the working folder. Options are still recognised after a file name, but
  // after "--" even --json is a file.
  const Row rows[] = {
      {"inspect --help", 0, kUsage, ""},
      {"inspect -h", 0, kUsage, ""},
      {"inspect", 2, "", kUsage},
      {"inspect --json", 2, "", kUsage},
      {"inspect --tab", 2, "", kUsage},
      {"inspect --width 80 a.svf", 2, "", "lorvane-cli inspect: --width needs --tab\n"},
      {"inspect --tab --width 39 a.svf", 2, "",
       "lorvane-cli inspect: --width takes a number of columns from 40 to 65535, not '39'\n"},
      {"inspect --tab --width 65536 a.svf", 2, "",
       "lorvane-cli inspect: --width takes a number of columns from 40 to 65535, not '65536'\n"},
      {"inspect --tab --width=-50 a.svf", 2, "",
       "lorvane-cli inspect: --width takes a number of columns from 40 to 65535, not '-50'\n"},
      {"inspect --tab a.svf --width", 2, "",
       "lorvane-cli inspect: option '--width' needs a value\n"},
      {"inspect --tab --width 40 a.svf", 1, "a.svf\n", "a.svf: cannot be read\n"},
      {"inspect --bogus a.svf", 2, "", "lorvane-cli inspect: unknown option '--bogus'\n"},
      {"inspect --json=1 a.svf", 2, "", "lorvane-cli inspect: unknown option '--json=1'\n"},
      {"inspect a.svf -j", 2, "", "lorvane-cli inspect: unknown option '-j'\n"},
      {"inspect -- --json", 1, "--json\n", "--json: cannot be read\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Args);
    CliRun run = RunCli(Words(r.Args));
    EXPECT_EQ(run.Status, r.Status);
    EXPECT_EQ(FirstLine(run.Out), r.FirstOut);
    EXPECT_EQ(FirstLine(run.Err), r.FirstErr);
    // Where an error has its own message, that message is the first line and the usage has to come
    // after it.
    if (r.Status == 2 && std::string(r.FirstErr) != r.FirstOut) {
      EXPECT_NE(run.Err.find(kUsage), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace lorvane::test

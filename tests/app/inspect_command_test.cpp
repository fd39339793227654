#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

class InspectCommandTest : public ContextTest {
 protected:
  // One measure of 4/4 and one of 3/4, a two-string track with a note, a text and a
  // rest, and the notice.
  std::vector<uint8_t> SmallDocument() {
    pP->TrackLimit = 7;
    pP->PairLimit = 48;
    pP->Hdr.Tempo = 90;
    SetMeasures({{4, 4}, {3, 4}});
    AddPoolText("Go");
    TrackState& t = AddTrack(2, {32, 37}, "Bass \"B\"");
    BeatEvent* a = AddEvent(t, 0, 0, kQuarter);
    PutNote(t, a, 0, 4, 0x49);
    a->Slots[1] = NoteSlot{kCodeText, 0, 0, 0, 0};
    ++t.TextCnt;
    PutRest(t, AddEvent(t, 1, 0, kQuarter), 6);
    Activate({&t});
    NoticeAppend("Hello\r\n");
    EXPECT_EQ(WriteDocument(), 0);
    std::vector<uint8_t> doc(pP->SvfBuf, pP->SvfBuf + pP->SvfSz);
    FreeContext();
    return doc;
  }
};

TEST_F(InspectCommandTest, PrintsEverySection) {
  TempDir dir;
  std::string path = dir / "small.svf";
  WriteFile(path, SmallDocument());
  CliRun run = RunCli("inspect '" + path + "'");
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

TEST_F(InspectCommandTest, JsonLines) {
  TempDir dir;
  std::string path = dir / "small.svf";
  WriteFile(path, SmallDocument());
  CliRun run = RunCli("inspect --json '" + path + "'");
  EXPECT_EQ(run.Status, 0);
  std::string f = "{\"file\":\"" + path + "\",";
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
  bytes.push_back(0);
  WriteFile(bad, bytes);
  CliRun run = RunCli("inspect --json '" + bad + "' '" + none + "' '" + good + "'");
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(FirstLine(run.Out),
            "{\"file\":\"" + bad +
                "\",\"section\":\"error\",\"message\":\"the document is 348 bytes, its sections "
                "end at 347\"}\n");
  EXPECT_NE(run.Out.find("{\"file\":\"" + none +
                         "\",\"section\":\"error\",\"message\":\"cannot be read\"}\n"),
            std::string::npos);
  EXPECT_NE(run.Out.find("{\"file\":\"" + good + "\",\"section\":\"header\""), std::string::npos);

  CliRun text = RunCli("inspect '" + bad + "'");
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
  std::string pipe = dir / "pipe.svf";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string huge = dir / "huge.svf";
  WriteFile(huge, document);
  constexpr uint64_t k4GiB = uint64_t{1} << 32;
  ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(k4GiB + document.size())), 0);  // sparse
  struct Row {
    const char* Name;
    std::string Path;
    std::string Message;
  };
  const Row rows[] = {
      {"a pipe", pipe, "is not a regular file"},
      {"a device", "/dev/zero", "is not a regular file"},
      {"a folder", dir.Path().string(), "is not a regular file"},
      {"a document and 4 GiB more", huge,
       "the document is 4294967643 bytes, more than a document can hold (17250295)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    CliRun run = RunCli("inspect --json '" + r.Path + "'");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "{\"file\":\"" + r.Path + "\",\"section\":\"error\",\"message\":\"" +
                           r.Message + "\"}\n");
  }
}

TEST_F(InspectCommandTest, OutputThatCannotBeWrittenFails) {
  TempDir dir;
  std::string path = dir / "small.svf";
  WriteFile(path, SmallDocument());
  for (const LostOutput& r : LostOutputs("lorvane-cli inspect")) {
    SCOPED_TRACE(r.Name);
    CliRun run = RunCli("inspect '" + path + "'", ".", r.Redirection);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, r.Err);
  }
}

TEST_F(InspectCommandTest, UsageErrors) {
  struct Row {
    const char* Args;
    int Status;
    const char* FirstOut;
    const char* FirstErr;
  };
  const Row rows[] = {
      {"inspect --help", 0, "Usage: lorvane-cli inspect [--json] FILE.svf...\n", ""},
      {"inspect -h", 0, "Usage: lorvane-cli inspect [--json] FILE.svf...\n", ""},
      {"inspect", 2, "", "Usage: lorvane-cli inspect [--json] FILE.svf...\n"},
      {"inspect --json", 2, "", "Usage: lorvane-cli inspect [--json] FILE.svf...\n"},
      {"inspect --bogus a.svf", 2, "", "lorvane-cli inspect: unknown option '--bogus'\n"},
      {"inspect --json=1 a.svf", 2, "", "lorvane-cli inspect: unknown option '--json=1'\n"},
      {"inspect a.svf -j", 2, "", "lorvane-cli inspect: unknown option '-j'\n"},
      {"inspect -- --json", 1, "--json\n", "--json: cannot be read\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Args);
    CliRun run = RunCli(r.Args);
    EXPECT_EQ(run.Status, r.Status);
    EXPECT_EQ(FirstLine(run.Out), r.FirstOut);
    EXPECT_EQ(FirstLine(run.Err), r.FirstErr);
    if (r.Status == 2 && std::string(r.FirstErr) != r.FirstOut) {
      EXPECT_NE(run.Err.find("Usage: lorvane-cli inspect [--json] FILE.svf...\n"),
                std::string::npos);
    }
  }
}

}  // namespace
}  // namespace lorvane::test

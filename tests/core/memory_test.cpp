#include "core/memory.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "byte_builder.h"
#include "conversion.h"
#include "convert/convert_file.h"
#include "core/event_store.h"
#include "examples.h"
#include "failure_text.h"
#include "gp_file.h"
#include "gp_file_v1.h"
#include "temp_dir.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kV4 = "FICHIER GUITAR PRO v4.06";
constexpr const char* kStrange = "1 Strange file...\r\n";

// Turns the hook off again whatever a test does.
class MemoryTest : public ::testing::Test {
 protected:
  void TearDown() override { FailAllocationAt(0); }

  // The n-th allocation of the next conversion is refused (0: none), counted from a
  // thread that keeps no event block, so that the conversion takes every block anew.
  static void RefuseAllocation(long n) {
    FreeKeptBlocks();
    FailAllocationAt(n);
  }
};

TEST_F(MemoryTest, TheHookRefusesExactlyTheNthAllocation) {
  FailAllocationAt(3);
  void* first = AllocMem(8);
  void* second = AllocZeroed(8);
  void* third = AllocMem(8);
  void* fourth = AllocZeroed(8);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(third, nullptr);
  EXPECT_NE(fourth, nullptr);
  EXPECT_EQ(AllocationCount(), 4);
  FreeMem(first);
  FreeMem(second);
  FreeMem(fourth);

  FailAllocationAt(0);
  void* any = AllocMem(0);
  EXPECT_NE(any, nullptr);
  EXPECT_EQ(AllocationCount(), 1);
  FreeMem(any);
}

// A sample conversion and the report of a refusal of each of its allocations, in the
// order the conversion takes them.
struct Sample {
  std::string Name;
  std::vector<uint8_t> Bytes;
  std::vector<std::string> Refusals;  // [n - 1]: the report when allocation n is refused
};

std::string FileRefusal(size_t size) {
  char text[64];
  std::snprintf(text, sizeof text, "Can't allocate file in memory (0x%zx bytes)\n", size);
  return text;
}

// Song information of a version 4 file whose source notice has `lines` lines; returns
// the offset just behind the line count, where the notice buffer is asked for.
size_t PutInfoWithNotice(ByteBuilder& b, const std::vector<std::string>& lines) {
  for (int i = 0; i < 8; ++i) b.SizedStr(i == 0 ? "Title" : "");  // title .. instructions
  size_t count = b.I32(static_cast<int32_t>(lines.size()));       // notice lines
  for (const std::string& line : lines) b.SizedStr(line);
  return count + 4;
}

// Song settings, the channel table, the counts and the headers of a version 4 song;
// returns the offset just behind the measure count, where the measures are asked for.
size_t PutStructure(ByteBuilder& b, const SongSpec& song) {
  PutSongSettings(b, song);
  PutMidiTable(b, song);
  size_t count = b.U32(static_cast<uint32_t>(song.Measures.size()));  // measures
  b.I32(static_cast<int32_t>(song.Tracks.size()));                    // tracks
  for (const MeasureSpec& m : song.Measures) PutMeasureHeader(b, m);
  for (const TrackSpec& t : song.Tracks) PutTrackHeader(b, t);
  return count + 4;
}

// One track of `measures` measures of `beats` beats; returns where each beat starts
// ([measure][beat]).
std::vector<std::vector<size_t>> PutOneTrackBody(ByteBuilder& b, uint32_t measures,
                                                 const std::vector<BeatSpec>& beats) {
  std::vector<std::vector<size_t>> at(measures);
  for (uint32_t m = 0; m < measures; ++m) {
    b.U32(static_cast<uint32_t>(beats.size()));  // beat count
    for (const BeatSpec& beat : beats) at[m].push_back(PutBeat(b, beat));
  }
  b.U32(0);  // trailer
  return at;
}

SongSpec OneTrackSong(uint32_t measures, TrackSpec track) {
  SongSpec song;
  song.Ident = kV4;
  song.Measures.assign(measures, MeasureSpec{});
  song.Measures[0].Flags = 0x03;  // 4/4
  song.Tracks = {track};
  return song;
}

BeatSpec Note(int8_t duration, uint8_t fret) {
  BeatSpec beat;
  beat.Duration = duration;
  beat.Notes = {NoteSpec{.String = 1, .Fret = fret}};
  return beat;
}

// Version 4, one measure of four quarters and a source notice: the file, the notice, the
// measures, one event block, the document.
Sample NoticeSample(const std::string& path) {
  SongSpec song = OneTrackSong(1, TrackSpec{});
  ByteBuilder b;
  PutIdentBlock(b, kV4, 5);
  size_t notice = PutInfoWithNotice(b, {"Transcribed by ear"});
  size_t measures = PutStructure(b, song);
  auto beats = PutOneTrackBody(b, 1, {Note(0, 0), Note(0, 1), Note(0, 2), Note(0, 3)});
  uint32_t end = static_cast<uint32_t>(b.Size());
  // The document is asked for once everything is read: the positions are where the
  // reading loops left them (past the last measure, beat and string).
  return {
      "notice",
      b.Bytes(),
      {FileRefusal(b.Size()),
       FailureText("Malloc pP->Notice2", path, kV4, static_cast<uint32_t>(notice), 1, 1, 1, 1) +
           kStrange,
       FailureText("Can't get memory for measures", path, kV4, static_cast<uint32_t>(measures), 1,
                   1, 1, 1) +
           kStrange,
       FailureText("Can't allocate BM", path, kV4, static_cast<uint32_t>(beats[0][0]), 1, 1, 1, 1) +
           kStrange,
       FailureText("Can't alloc Svf memory", path, kV4, end, 2, 1, 5, 7) + kStrange}};
}

// 65 measures of eight eighths: the 513th beat takes a second event block.
Sample LongSample(const std::string& path) {
  SongSpec song = OneTrackSong(65, TrackSpec{});
  ByteBuilder b;
  PutIdentBlock(b, kV4, 5);
  PutInfoWithNotice(b, {});
  size_t measures = PutStructure(b, song);
  std::vector<BeatSpec> eighths;
  for (uint8_t i = 0; i < 8; ++i) eighths.push_back(Note(1, i));
  auto beats = PutOneTrackBody(b, 65, eighths);
  uint32_t end = static_cast<uint32_t>(b.Size());
  return {
      "long",
      b.Bytes(),
      {FileRefusal(b.Size()),
       FailureText("Can't get memory for measures", path, kV4, static_cast<uint32_t>(measures), 1,
                   1, 1, 1) +
           kStrange,
       FailureText("Can't allocate BM", path, kV4, static_cast<uint32_t>(beats[0][0]), 1, 1, 1, 1) +
           kStrange,
       FailureText("Can't allocate BM", path, kV4, static_cast<uint32_t>(beats[64][0]), 65, 1, 1,
                   7) +
           kStrange,
       FailureText("Can't alloc Svf memory", path, kV4, end, 66, 1, 9, 7) + kStrange}};
}

// A one-string track of 128 measures of four quarters fills one block exactly; the text
// of the first beat finds its string taken, so the beat is split, and the new event
// needs a second block.
Sample SplitSample(const std::string& path) {
  TrackSpec track;
  track.Strings = 1;
  track.Tuning = {64, 0, 0, 0, 0, 0, 0};
  SongSpec song = OneTrackSong(128, track);
  ByteBuilder b;
  PutIdentBlock(b, kV4, 5);
  PutInfoWithNotice(b, {});
  size_t measures = PutStructure(b, song);
  BeatSpec text = Note(0, 5);
  text.Flags = 0x04;
  text.Text = "split";
  auto beats = PutOneTrackBody(b, 128, {text, Note(0, 1), Note(0, 2), Note(0, 3)});
  uint32_t end = static_cast<uint32_t>(b.Size());
  // The settling walks the strings down on the 8-bit string field: past string 1 it is
  // 255. Once the split is made, the text lands on string 1 of the new event.
  std::string split = FailureText("Can't allocate BM", path, kV4, end, 129, 1, 5, 256) +
                      FailureText("PostAlloc", path, kV4, end, 129, 1, 5, 256);
  return {
      "split",
      b.Bytes(),
      {FileRefusal(b.Size()),
       FailureText("Can't get memory for measures", path, kV4, static_cast<uint32_t>(measures), 1,
                   1, 1, 1) +
           kStrange,
       FailureText("Can't allocate BM", path, kV4, static_cast<uint32_t>(beats[0][0]), 1, 1, 1, 1) +
           kStrange,
       split + kStrange,
       FailureText("Can't alloc Svf memory", path, kV4, end, 129, 1, 5, 1) + kStrange}};
}

// Version 1.03: eight tracks, the first with four quarters.
Sample VersionOneSample(const std::string& path) {
  const char* ident = "FICHIER GUITARE PRO v1.03";
  V1SongOffsets at;
  std::vector<uint8_t> bytes = BuildSongV1(SimpleSongV1(ident), &at);
  uint32_t end = static_cast<uint32_t>(bytes.size());
  // The measure count follows the string definitions of the eight tracks.
  return {"version 1",
          bytes,
          {FileRefusal(bytes.size()),
           FailureText("Can't get memory for measures", path, ident,
                       static_cast<uint32_t>(at.MeasureCount + 4), 1, 9, 1, 1) +
               kStrange,
           FailureText("Can't allocate BM", path, ident, static_cast<uint32_t>(at.Beats[0][0][0]),
                       1, 1, 1, 1) +
               kStrange,
           FailureText("Can't alloc Svf memory", path, ident, end, 2, 8, 1, 7) + kStrange}};
}

// Every allocation of each sample conversion is refused in turn: each refusal gives its
// own report, no document and result 1; the conversion takes exactly the allocations
// listed and succeeds when none is refused. The sanitizer build checks that nothing leaks.
TEST_F(MemoryTest, EveryRefusedAllocationFailsTheConversionWithItsReport) {
  TempDir dir;
  std::string source = dir / "song.gp4";
  std::string document = dir / "song.svf";
  using MakeSample = Sample (*)(const std::string&);
  for (MakeSample make : {NoticeSample, LongSample, SplitSample, VersionOneSample}) {
    Sample sample = make(source);
    SCOPED_TRACE(sample.Name);
    WriteFile(source, sample.Bytes);
    RefuseAllocation(0);
    {
      ReportCapture capture;
      ASSERT_EQ(ConvertFile(source.c_str(), document.c_str(), nullptr, 0), 0) << capture.Text();
    }
    EXPECT_EQ(AllocationCount(), static_cast<long>(sample.Refusals.size()));
    fs::remove(document);
    for (size_t n = 1; n <= sample.Refusals.size(); ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n));
      RefuseAllocation(static_cast<long>(n));
      ReportCapture capture;
      EXPECT_EQ(ConvertFile(source.c_str(), document.c_str(), nullptr, 0), 1);
      EXPECT_EQ(capture.Text(), sample.Refusals[n - 1]);
      EXPECT_FALSE(fs::exists(document));
    }
    RefuseAllocation(static_cast<long>(sample.Refusals.size() + 1));
    ReportCapture capture;
    EXPECT_EQ(ConvertFile(source.c_str(), document.c_str(), nullptr, 0), 0) << capture.Text();
    EXPECT_EQ(capture.Text(), "");
    fs::remove(document);
  }
}

// The bundled examples, in memory: whichever allocation is refused, the conversion fails
// with one failure report naming memory (a refused split adds "PostAlloc") and hands
// back no document.
TEST_F(MemoryTest, EveryExampleFailsCleanlyWhereverMemoryIsRefused) {
  const std::string messages[] = {"Malloc pP->Notice2 in ", "Can't get memory for measures in ",
                                  "Can't allocate BM in ", "Can't alloc Svf memory in ",
                                  "Can't get memory for the score in "};
  for (const Example& e : BundledExamples()) {
    SCOPED_TRACE(e.Name);
    RefuseAllocation(0);
    ASSERT_EQ(Convert(e.Bytes).Result, 0);
    long count = AllocationCount();
    EXPECT_GE(count, 3);  // the measures, an event block, the document
    for (long n = 1; n <= count; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n));
      RefuseAllocation(n);
      Conversion run = Convert(e.Bytes, 0, "song.gp4");
      EXPECT_EQ(run.Result, 1);
      EXPECT_TRUE(run.Document.empty());
      bool named = false;
      for (const std::string& m : messages) named = named || run.Report.rfind(m, 0) == 0;
      EXPECT_TRUE(named) << run.Report;
      size_t closing = run.Report.find(kNotTranslated);
      ASSERT_NE(closing, std::string::npos) << run.Report;
      EXPECT_EQ(closing + std::string(kNotTranslated).size(), run.Report.size()) << run.Report;
    }
  }
}

}  // namespace
}  // namespace lorvane::test

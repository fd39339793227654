#include "convert/translate.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "context_fixture.h"
#include "conversion.h"
#include "core/memory.h"
#include "document.h"
#include "examples.h"
#include "gp_file.h"
#include "version_songs.h"

namespace lorvane::test {
namespace {

TEST(TranslateTest, StartStepsSetLimitsAndClearTheContext) {
  std::vector<uint8_t> bytes = BuildSong(SimpleSong());
  pP->ElementTally[5] = 9;  // left over from an earlier conversion
  ConversionJob job{};
  job.InBuf = bytes.data();
  job.InSz = static_cast<uint32_t>(bytes.size());
  job.EffMask = 0x00200000;
  job.Options = OptSv262 | OptVerLine | OptUnused10;  // no OptReport: silent
  ReportCapture capture;
  TranslateJob(&job);
  FreeMem(job.OutBuf);  // the song converts: the document is the caller's
  EXPECT_EQ(pP->ElementTally[5], 0u);
  EXPECT_EQ(pP->KeptEffects, ~0x00200000u);
  EXPECT_STREQ(pP->SrcName, "(unknown file name)");
  EXPECT_EQ(pP->Options, OptSv262);
  EXPECT_EQ(pP->TrackLimit, 16);
  EXPECT_EQ(pP->PairLimit, 96);
  EXPECT_EQ(pP->RepNb, 1);
  EXPECT_EQ(pP->RepList[0].Kind, kRepStart);
  EXPECT_EQ(pP->Tracks[63].SrcIndex, 63);
  EXPECT_EQ(capture.Text(), "");

  job.Options = OptDrumsTab | OptReport;
  TranslateJob(&job);
  FreeMem(job.OutBuf);
  EXPECT_EQ(pP->TrackLimit, 7);
  EXPECT_EQ(pP->PairLimit, 48);
  EXPECT_EQ(pP->DrumsTab, 1);
}

TEST(TranslateTest, ResultCodeWinsOverStatusAndBuffersAreReleased) {
  Conversion conv = Convert({'\n', 'x'});
  EXPECT_EQ(conv.Result, ResFileType);
  EXPECT_EQ(pP->FirstBlock, nullptr);
  EXPECT_EQ(pP->Measures, nullptr);
  EXPECT_EQ(pP->SvfBuf, nullptr);
  EXPECT_EQ(pP->Notice2, nullptr);
}

// Each thread converts through a context and a report of its own: the examples, whole
// and cut short, under two option sets, converted on several threads at once in
// different orders give each thread the outcome of a conversion on one thread alone.
TEST(TranslateTest, ThreadsConvertAtOnceEachThroughItsOwnContextAndReport) {
  struct Case {
    std::vector<uint8_t> Source;
    uint32_t Options;
    std::string Name;
    Conversion Alone;
  };
  std::vector<Case> cases;
  for (const Example& e : BundledExamples()) {
    std::vector<uint8_t> cut(e.Bytes.begin(),
                             e.Bytes.begin() + static_cast<long>(e.Bytes.size() / 2));
    for (uint32_t options : {0u, OptDrumsTab | OptSv262 | OptVerLine}) {
      cases.push_back({e.Bytes, options, e.Name, {}});
      cases.push_back({cut, options, e.Name + " cut", {}});
    }
  }
  for (Case& c : cases) c.Alone = Convert(c.Source, c.Options, c.Name.c_str());

  constexpr size_t kThreads = 6;
  constexpr size_t kRounds = 8;
  std::vector<std::vector<Conversion>> seen(kThreads);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (size_t i = 0; i < kRounds * cases.size(); ++i) {
        const Case& c = cases[(i + t * 5) % cases.size()];
        seen[t].push_back(Convert(c.Source, c.Options, c.Name.c_str()));
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (size_t t = 0; t < kThreads; ++t) {
    for (size_t i = 0; i < seen[t].size(); ++i) {
      const Case& c = cases[(i + t * 5) % cases.size()];
      SCOPED_TRACE("thread " + std::to_string(t) + ", " + c.Name);
      EXPECT_EQ(seen[t][i].Result, c.Alone.Result);
      EXPECT_EQ(seen[t][i].Report, c.Alone.Report);
      EXPECT_TRUE(seen[t][i].Document == c.Alone.Document);
    }
  }
}

// The same song as a version 4 and as a version 5 file: the documents are the same
// byte for byte once the notice leaves out the source's version.
TEST(TranslateTest, SongsWrittenAsVersion4And5ConvertAlike) {
  for (uint32_t options : {OptNoStamp, OptNoStamp | OptDrumsTab, OptNoStamp | OptSv262}) {
    SCOPED_TRACE(options);
    Conversion v4 = Convert(BuildSong(SharedSong("FICHIER GUITAR PRO v4.06")), options);
    ASSERT_EQ(v4.Result, 0) << v4.Report;
    ASSERT_GT(v4.Document.size(), 1000u);
    for (const char* ident : {"FICHIER GUITAR PRO v5.00", "FICHIER GUITAR PRO v5.10"}) {
      SCOPED_TRACE(ident);
      Conversion v5 = Convert(BuildSong(SharedSong(ident)), options);
      ASSERT_EQ(v5.Result, 0) << v5.Report;
      EXPECT_EQ(v5.Report, v4.Report);
      EXPECT_TRUE(v5.Document == v4.Document);
    }
  }
}

// A prefix of any bundled example, of each generation, that fails (all but those that
// lose only bytes the reader never reaches) has a failure report that names the source:
// no cut, however placed, ends a conversion without one.
TEST(TranslateTest, EveryCutSourceIsReportedByName) {
  for (const Example& e : BundledExamples()) {
    SCOPED_TRACE(e.Name);
    for (size_t n = 1; n < e.Bytes.size(); ++n) {
      Conversion c =
          Convert(std::vector<uint8_t>(e.Bytes.begin(), e.Bytes.begin() + static_cast<long>(n)), 0,
                  "cut.gp4");
      if (c.Result == 0) continue;
      ASSERT_NE(c.Report.find(" in cut.gp4\r\n"), std::string::npos) << n << ": " << c.Report;
      ASSERT_EQ(c.Report.size() - c.Report.rfind(kNotTranslated), std::strlen(kNotTranslated)) << n;
    }
  }
}

// Of the second voice only its notes with a fret, its texts and (in the second measure,
// where voice 1 has none) its mix table change count; the version 5 song sections count
// their own rows.
TEST(TranslateTest, EveryEffectOfAVersion5Song) {
  std::vector<uint8_t> bytes = BuildSong(EveryEffectSong());
  Conversion conv = Convert(bytes);
  ASSERT_EQ(conv.Result, 0) << conv.Report;
  Decoded doc = Decode(conv.Document);
  ASSERT_TRUE(doc.Sound) << doc.Fault;
  EXPECT_EQ(doc.Texts, std::vector<std::string>{"everything"});
  EXPECT_EQ(
      doc.Notice,
      "Translated from GUITAR PRO v5.10 by LVN V1.61\r\n\r\n"
      "Following tablature elements or effects have been suppressed\r\n"
      "- Appogiature:1\r\n- Hammer On/Pull off:1\r\n- Slide:2\r\n- Vibrato stroke:5\r\n- Text:2\r\n"
      "- Tempo change:1\r\n- Midi change:2\r\n- Volume change:2\r\n- Panoramic change:2\r\n"
      "- Chorus change:1\r\n- Reverb. change:1\r\n- Bend(/Rel) suppressed or changed:1\r\n"
      "- Phaser change:1\r\n- Tremolo change:1\r\n- Let ring:1\r\n- Tapping:6\r\n- Vibrato:5\r\n"
      "- slide from:2\r\n- trill:1\r\n- palm mute:1\r\n- staccato:1\r\n- double bar:1\r\n"
      "- tremolo picking:1\r\n- finger info:1\r\n- Second voice:8\r\n- Triplet feel:3\r\n"
      "- Alternate endings:1\r\n- Direction:2\r\n\r\n"
      "Original artist:\"lorvane\"\r\n");
  Conversion refused = Convert(bytes, OptNoChange);
  EXPECT_EQ(refused.Result, ResChanged);
}

// Every prefix of a small 5.00 song, a small 5.10 song and the song with every effect
// fails with the report of a cut and writes nothing; the whole file converts, and so
// does the file without its end byte.
TEST(TranslateTest, EveryPrefixOfAVersion5SongFails) {
  SongSpec small500 = SimpleSong("FICHIER GUITAR PRO v5.00");
  small500.Measures[0].Flags = 0x13;
  small500.Measures[0].Ending = 1;
  SongSpec small510 = SimpleSong("FICHIER GUITAR PRO v5.10");
  small510.Beats[0][0][1].Flags = 0x04;
  small510.Beats[0][0][1].Text = "x";
  for (const SongSpec& song : {small500, small510, EveryEffectSong()}) {
    std::vector<uint8_t> bytes = BuildSong(song);
    size_t end = song.EndByte ? bytes.size() - 1 : bytes.size();
    for (size_t n = 0; n < end; ++n) {
      SCOPED_TRACE(song.Ident + " prefix " + std::to_string(n));
      Conversion conv =
          Convert(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
      EXPECT_NE(conv.Result, 0);
      EXPECT_TRUE(conv.Document.empty());
      const std::string& r = conv.Report;
      bool known = r.rfind(" EOF in ", 0) == 0 || r.rfind("RSEOF2 in ", 0) == 0 ||
                   r.rfind("TremBar in ", 0) == 0 || r.rfind("Bend in ", 0) == 0 ||
                   r.rfind("V3 Tuning table in ", 0) == 0;
      EXPECT_TRUE(known) << r;
    }
    Conversion withoutEnd =
        Convert(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(end)));
    EXPECT_EQ(withoutEnd.Result, 0) << withoutEnd.Report;
    Conversion whole = Convert(bytes);
    EXPECT_EQ(whole.Result, 0) << whole.Report;
  }
}

}  // namespace
}  // namespace lorvane::test

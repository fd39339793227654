#include "convert/translate.h"

#include <cstring>
#include <string>
#include <vector>

#include "context_fixture.h"
#include "conversion.h"
#include "core/memory.h"
#include "examples.h"
#include "gp_file.h"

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

}  // namespace
}  // namespace lorvane::test

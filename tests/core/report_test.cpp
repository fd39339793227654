/*
 * Checks the text of failure reports: the message with the source name, the file type, the
 * position line and the closing line. Each report call returns 1, so a caller can return its
 * result directly as a failure.
 */
#include "core/report.h"

#include "context_fixture.h"

namespace lorvane::test {
namespace {

class ReportTest : public ContextTest {};

TEST_F(ReportTest, FailureWithPositionCountsElementsFromOne) {
  Attach({1, 2, 3});
  pP->InPos = 0x1234;
  pP->VerMaj = 4;
  pP->VerMin = 6;
  std::strcpy(pP->FileType, "FICHIER GUITAR PRO v4.06");
  // These counters start at zero and are printed one higher: 2, 0, 9 and 5 become M:3 T:1 Nt:10
  // S:6.
  pP->CurMeas = 2;
  pP->CurTrk = 0;
  pP->CurBeat = 9;
  pP->CurStr = 5;
  EXPECT_EQ(ReportFailure("Brush arg"), 1);
  EXPECT_EQ(Report(), std::string("Brush arg in t.gp4\r\n"
                                  "FICHIER GUITAR PRO v4.06\r\n"
                                  "Ofs 0x00001234 M:3 T:1 Nt:10 S:6\r\n") +
                          kNotTranslated);
}

TEST_F(ReportTest, ResultCodeOrMissingInputDropsThePositionLine) {
  Attach({1});
  // With a result code set, the position line is left out even though an input is attached.
  pP->ResultCode = 257;
  pP->VerMaj = 3;
  std::strcpy(pP->FileType, "FICHIER GUITAR PRO v3.00");
  EXPECT_EQ(ReportFailure("No active and compatible track"), 1);
  EXPECT_EQ(Report(),
            std::string("No active and compatible track in t.gp4\r\nFICHIER GUITAR PRO v3.00\r\n") +
                kNotTranslated);

  capture_.Clear();
  pP->ResultCode = 0;
  pP->InBuf = nullptr;
  pP->SrcName = nullptr;
  EXPECT_EQ(ReportFailure("X"), 1);
  EXPECT_EQ(Report(), std::string("X\r\n") + kNotTranslated);  // no source: no identification line
}

TEST_F(ReportTest, SilentWithoutReportOption) {
  // The result is still 1, so callers fail the same way without any text.
  pP->Options = 0;
  EXPECT_EQ(ReportFailure("Bad fret"), 1);
  EXPECT_EQ(Report(), "");
}

TEST_F(ReportTest, LineAndLongTextsAreAppendedWhole) {
  EXPECT_EQ(ReportLine("Bad ODIR"), 1);
  // Long enough to show that a formatted text is not cut. ReportLine adds the line end itself,
  // ReportPrintf does not.
  std::string path(3000, 'p');
  ReportPrintf("Can't open %s\n", path.c_str());
  EXPECT_EQ(Report(), "Bad ODIR\r\nCan't open " + path + "\n");
}

}  // namespace
}  // namespace lorvane::test

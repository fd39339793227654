/*
 * Checks the report pane, which keeps the text it is given byte for byte and shows it in a
 * QPlainTextEdit with the line ends made uniform. Text arrives in arbitrary pieces, so a line, a
 * CR LF pair or even one UTF-8 character may be split between two Append calls. A line gets its
 * look from LookOfReportLine once it ends, and ColourOf turns the look into a colour that suits
 * the palette. Asides are shown among the report lines but kept out of Text(). ShownLines reads
 * the finished lines and their looks back from the document, and several tests compare against it.
 */
#include "shell/window/report_pane.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace lorvane {
namespace {

using Line = std::pair<std::string, LineLook>;

// The finished lines the pane shows, each with its look.
std::vector<Line> ShownLines(const QPlainTextEdit& edit) {
  std::vector<Line> lines;
  // A document always ends in a block that no line end has closed: "a\n" makes two blocks, "a" and
  // an empty one. That last block is left out, so a half-written line never appears in the result.
  for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
    if (!block.next().isValid()) break;  // the line being written
    LineLook look = LineLook::Plain;
    // A blank line has no fragment to read, so it keeps the Plain set above.
    if (block.begin() != block.end()) {
      // Only the first fragment is read, so the look is checked at the start of the line and not
      // along its whole length.
      look =
          static_cast<LineLook>(block.begin().fragment().charFormat().intProperty(kLookProperty));
    }
    lines.emplace_back(block.text().toStdString(), look);
  }
  return lines;
}

TEST(LineBreaksOf, TurnsEveryLineEndIntoOneLineFeed) {
  struct Row {
    const char* Name;
    std::vector<std::string> Pieces;
    std::string Shown;
  };
  // Only a CR directly followed by an LF makes a pair. So "\r\r\n" is two line ends, a CR and a CR
  // LF, and "\n\r" is two as well. The rows with several pieces show that a pair may be split:
  // "a\r" then "\nb" gives "a\nb", even with an empty piece in between.
  const Row rows[] = {
      {"CR LF", {"a\r\nb\r\n"}, "a\nb\n"},
      {"a lone LF", {"Can't open x\n"}, "Can't open x\n"},
      {"a lone CR", {"a\rb"}, "a\nb"},
      {"CR LF split across two pieces", {"a\r", "\nb"}, "a\nb"},
      {"CR then CR LF", {"a\r\r\nb"}, "a\n\nb"},
      {"LF CR: two line ends", {"a\n\rb"}, "a\n\nb"},
      {"text that ends no line", {"V5.00 ", "not yet translatable"}, "V5.00 not yet translatable"},
      {"an empty piece keeps a pending CR", {"a\r", "", "\nb"}, "a\nb"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // Carries a CR at the end of one piece over to the next. It lives as long as the row, so
    // nothing leaks from one case into another.
    bool pending = false;
    std::string shown;
    for (const std::string& piece : row.Pieces) shown += LineBreaksOf(piece, &pending);
    EXPECT_EQ(shown, row.Shown);
  }
}

TEST(ReportPane, KeepsTheTextVerbatimAndShowsItLineByLine) {
  QPlainTextEdit edit;
  ReportPane pane(&edit);
  pane.Append("Bad file type in /m/a.gp4\r\n");
  pane.Append("Can't open /m/b.gp3\n");
  // One line built from three appends, with its CR LF split between the last two.
  pane.Append("V5.00 ");
  pane.Append("not yet translatable in /m/c.gp4\r");
  pane.Append("\n");
  EXPECT_EQ(pane.Text(),
            "Bad file type in /m/a.gp4\r\nCan't open /m/b.gp3\nV5.00 not yet translatable in "
            "/m/c.gp4\r\n");
  EXPECT_EQ(
      edit.toPlainText().toStdString(),
      "Bad file type in /m/a.gp4\nCan't open /m/b.gp3\nV5.00 not yet translatable in /m/c.gp4\n");
  // Three lines and the empty block after the last line end. Counting the split CR LF twice would
  // make it five.
  EXPECT_EQ(edit.blockCount(), 4);
}

TEST(ReportPane, ShowsACharacterSplitAcrossTwoAppendsWhole) {
  QPlainTextEdit edit;
  ReportPane pane(&edit);
  // \xC3 is the first byte of a two-byte UTF-8 character and \xA9 in the next append is the
  // second. Decoding each piece by itself would show replacement characters instead of one letter.
  pane.Append("/m/\xC3");
  pane.Append("\xA9t\xC3\xA9.gp4\r\n");
  EXPECT_EQ(pane.Text(), "/m/\xC3\xA9t\xC3\xA9.gp4\r\n");
  EXPECT_EQ(edit.toPlainText(), QString::fromUtf8("/m/\xC3\xA9t\xC3\xA9.gp4\n"));
}

TEST(ReportPane, ClearEmptiesBothAndForgetsAPendingLineEnd) {
  QPlainTextEdit edit;
  ReportPane pane(&edit);
  pane.Append("a\r");
  // Ends in the middle of a character, so the pane is holding half of one when Clear comes.
  pane.Append("/m/\xC3");
  pane.Clear();
  EXPECT_EQ(pane.Text(), "");
  EXPECT_EQ(edit.toPlainText().toStdString(), "");
  // Text after Clear starts afresh: the LF is a line end of its own and makes a blank first line,
  // with nothing of the held byte in front of it.
  pane.Append("\nb");
  EXPECT_EQ(pane.Text(), "\nb");
  EXPECT_EQ(edit.toPlainText().toStdString(), "\nb");
}

TEST(ReportPane, KeepsTheEndOfTheReportInView) {
  QPlainTextEdit edit;
  // Far too low for fifty lines, so the view has to scroll to show the end.
  edit.resize(200, 60);
  edit.show();
  ReportPane pane(&edit);
  for (int i = 0; i < 50; ++i) pane.Append(("line " + std::to_string(i) + "\r\n").c_str());
  // Lets outstanding layout and scrolling take effect before positions are measured.
  QCoreApplication::processEvents();
  EXPECT_GT(edit.verticalScrollBar()->value(), 0);
  QTextCursor end(edit.document());
  end.movePosition(QTextCursor::End);
  EXPECT_TRUE(edit.viewport()->rect().contains(edit.cursorRect(end)));
  // Blocks count from 0, so block 49 is the last written line and block 50 the empty one after it.
  // Both must be in view, not just the empty one.
  QTextCursor lastLine(edit.document()->findBlockByNumber(49));
  EXPECT_EQ(lastLine.block().text().toStdString(), "line 49");
  EXPECT_TRUE(edit.viewport()->rect().contains(edit.cursorRect(lastLine)));
}

TEST(LookOfReportLine, OkAndBlankLinesArePlainTheRenameANoticeAllElseFailure) {
  struct Row {
    const char* Line;
    LineLook Look;
  };
  // What counts is how the line ends: a path followed by " OK" is plain, while " OK" with nothing
  // before it is a failure, and so is a line that merely contains "OK" elsewhere. A line that fits
  // no known form falls to Failure.
  const Row rows[] = {
      {"/out/song.svf OK", LineLook::Plain},
      {"/music/rock/ OK", LineLook::Plain},
      {"", LineLook::Plain},
      {" OK", LineLook::Failure},
      {"Bad file type in /m/a.gp4", LineLook::Failure},
      {"/m/a.gp4 Dest dir can't pertain to tree", LineLook::Failure},
      {"*** Halted by user ***", LineLook::Failure},
      {"/m/OK.gp4 failed: OKAY", LineLook::Failure},
      {"/m/Song.gp4: name taken by an earlier file of this batch, written as /out/Song.gp4.svf",
       LineLook::Notice},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Line);
    EXPECT_EQ(LookOfReportLine(row.Line), row.Look);
  }
}

TEST(ReportPane, MarksEachLineByItsLookOnceItEnds) {
  QPlainTextEdit edit;
  ReportPane pane(&edit);
  pane.Append("/out/a.svf OK\r\n");
  pane.Append("V5.00 ");
  // "V5.00 " is still being written, so only the first line is finished and has a look.
  EXPECT_EQ(ShownLines(edit), (std::vector<Line>{{"/out/a.svf OK", LineLook::Plain}}));
  pane.Append("not yet translatable in /m/b.gp4\r");
  // Its first byte completes the CR that ended the previous append, so no blank line appears
  // there. The blank line expected below comes from the doubled CR LF.
  pane.Append("\nTab was not translated\r\n\r\n/m/rock/ OK\r\n");
  const std::vector<Line> lines = {
      {"/out/a.svf OK", LineLook::Plain},
      {"V5.00 not yet translatable in /m/b.gp4", LineLook::Failure},
      {"Tab was not translated", LineLook::Failure},
      {"", LineLook::Plain},
      {"/m/rock/ OK", LineLook::Plain},
  };
  EXPECT_EQ(ShownLines(edit), lines);
  // The failure line is in a colour of its own; OK lines keep the text colour.
  const QTextBlock failure = edit.document()->findBlockByNumber(1);
  const QTextBlock ok = edit.document()->findBlockByNumber(0);
  EXPECT_EQ(failure.begin().fragment().charFormat().foreground().color(),
            ColourOf(LineLook::Failure, edit.palette()));
  // An OK line carries no colour of its own, so it follows the palette.
  EXPECT_FALSE(ok.begin().fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush));
}

TEST(ReportPane, AsidesStandApartBeforeTheLineBeingWrittenAndStayOutOfTheText) {
  QPlainTextEdit edit;
  ReportPane pane(&edit);
  pane.AppendAside("Invalid File Handle for \"/m/x\" LastError 13\n");
  pane.Append("/out/a.svf OK\r\n");
  pane.Append("V5.00 ");
  // Arrives while "V5.00 " is unfinished. Both of its lines go in above that line, each with its
  // own mark, and the next append still continues "V5.00 ".
  pane.AppendAside("Pathname too long : /out/d/song.gp4\nPas un directory /out/e\n");
  pane.Append("not yet translatable in /m/b.gp4\r\n");
  // An empty aside adds no line, not even a bare mark.
  pane.AppendAside("");
  pane.AppendAside("CreateDir impossible /out/f\n");
  EXPECT_EQ(pane.Text(), "/out/a.svf OK\r\nV5.00 not yet translatable in /m/b.gp4\r\n");
  const std::vector<Line> lines = {
      {"\u00bb Invalid File Handle for \"/m/x\" LastError 13", LineLook::Aside},
      {"/out/a.svf OK", LineLook::Plain},
      {"\u00bb Pathname too long : /out/d/song.gp4", LineLook::Aside},
      {"\u00bb Pas un directory /out/e", LineLook::Aside},
      {"V5.00 not yet translatable in /m/b.gp4", LineLook::Failure},
      {"\u00bb CreateDir impossible /out/f", LineLook::Aside},
  };
  EXPECT_EQ(ShownLines(edit), lines);
  const QTextCharFormat aside =
      edit.document()->findBlockByNumber(0).begin().fragment().charFormat();
  EXPECT_EQ(aside.foreground().color(), ColourOf(LineLook::Aside, edit.palette()));
  EXPECT_TRUE(aside.fontItalic());
  // A report line after an aside is plain text again.
  pane.Append("/out/g.svf OK\r\n");
  EXPECT_EQ(ShownLines(edit).back(), Line("/out/g.svf OK", LineLook::Plain));
  // The last block is the empty one awaiting text, so the finished line is the one before it.
  EXPECT_FALSE(
      edit.document()->lastBlock().previous().begin().fragment().charFormat().fontItalic());

  // An aside after Clear must land on the first line again, not at a place remembered from the old
  // text.
  pane.Clear();
  pane.AppendAside("Pas un directory /out/h\n");
  pane.Append("a OK\r\n");
  EXPECT_EQ(ShownLines(edit),
            (std::vector<Line>{{"\u00bb Pas un directory /out/h", LineLook::Aside},
                               {"a OK", LineLook::Plain}}));
}

// A batch hands the pane many lines at once: each line still gets its own look, a line
// begun in one block and ended in the next too, and the user's place and selection stay.
TEST(ReportPane, ABlockOfLinesGetsEachLineItsLookAndLeavesTheUsersPlace) {
  QPlainTextEdit edit;
  edit.resize(300, 80);
  edit.show();
  ReportPane pane(&edit);
  const std::string notice =
      "/m/b.gp4: name taken by an earlier file of this batch, written as /out/b.gp4.svf";
  // Six finished lines and the start of a seventh in one append; the next append ends the seventh
  // and adds an eighth.
  pane.Append("/out/a.svf OK\r\nBad file type in /m/x.gp4\r\nTab was not translated\r\n" + notice +
              "\r\n\r\n/m/ OK\r\nV5.20 ");
  pane.Append("not yet translatable in /m/c.gp5\r\n/out/d.svf OK\r\n");
  const std::vector<Line> lines = {
      {"/out/a.svf OK", LineLook::Plain},
      {"Bad file type in /m/x.gp4", LineLook::Failure},
      {"Tab was not translated", LineLook::Failure},
      {notice, LineLook::Notice},
      {"", LineLook::Plain},
      {"/m/ OK", LineLook::Plain},
      {"V5.20 not yet translatable in /m/c.gp5", LineLook::Failure},
      {"/out/d.svf OK", LineLook::Plain},
  };
  EXPECT_EQ(ShownLines(edit), lines);
  EXPECT_EQ(
      edit.document()->findBlockByNumber(3).begin().fragment().charFormat().foreground().color(),
      ColourOf(LineLook::Notice, edit.palette()));

  // Scrolled back to the top with a line selected, the user keeps both as the report grows.
  for (int i = 0; i < 40; ++i) pane.Append("/out/e.svf OK\r\n");
  QCoreApplication::processEvents();
  // Moves the view away from the end. From here on, new lines must not pull it down as they do
  // while the end is in view.
  edit.verticalScrollBar()->setValue(0);
  QTextCursor select(edit.document()->findBlockByNumber(1));
  select.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  // Text inserted through the edit's own cursor would replace this selection, so the pane has to
  // leave that cursor alone.
  edit.setTextCursor(select);
  pane.Append("Can't open /m/f.gp4\n/out/g.svf OK\r\n");
  QCoreApplication::processEvents();
  EXPECT_EQ(edit.verticalScrollBar()->value(), 0);
  EXPECT_EQ(edit.textCursor().selectedText().toStdString(), "Bad file type in /m/x.gp4");
}

TEST(ColourOf, ReadsOnLightAndDarkBasesAndTellsTheLooksApart) {
  for (const QColor& base : {QColor(Qt::white), QColor(0x24, 0x24, 0x24)}) {
    SCOPED_TRACE(base.name().toStdString());
    QPalette palette;
    palette.setColor(QPalette::Base, base);
    const QColor failure = ColourOf(LineLook::Failure, palette);
    const QColor aside = ColourOf(LineLook::Aside, palette);
    const QColor notice = ColourOf(LineLook::Notice, palette);
    // An invalid colour stands for none, leaving the line in the palette's text colour.
    EXPECT_FALSE(ColourOf(LineLook::Plain, palette).isValid());
    EXPECT_NE(failure, aside);
    EXPECT_NE(failure, notice);
    EXPECT_NE(aside, notice);
    for (const QColor& colour : {failure, aside, notice}) {
      // Lightness runs from 0 to 255. On white (255) a colour must stay below 175, and on the dark
      // base (0x24, which is 36) it must exceed 116.
      EXPECT_GT(std::abs(colour.lightness() - base.lightness()), 80) << colour.name().toStdString();
    }
  }
}

}  // namespace
}  // namespace lorvane

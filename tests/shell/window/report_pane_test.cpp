#include "shell/window/report_pane.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <string>
#include <vector>

namespace lorvane {
namespace {

TEST(LineBreaksOf, TurnsEveryLineEndIntoOneLineFeed) {
  struct Row {
    const char* Name;
    std::vector<std::string> Pieces;
    std::string Shown;
  };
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
  pane.Append("V5.00 ");
  pane.Append("not yet translatable in /m/c.gp4\r");
  pane.Append("\n");
  EXPECT_EQ(pane.Text(),
            "Bad file type in /m/a.gp4\r\nCan't open /m/b.gp3\nV5.00 not yet translatable in /m/c.gp4\r\n");
  EXPECT_EQ(edit.toPlainText().toStdString(),
            "Bad file type in /m/a.gp4\nCan't open /m/b.gp3\nV5.00 not yet translatable in /m/c.gp4\n");
  EXPECT_EQ(edit.blockCount(), 4);
}

TEST(ReportPane, ShowsACharacterSplitAcrossTwoAppendsWhole) {
  QPlainTextEdit edit;
  ReportPane pane(&edit);
  pane.Append("/m/\xC3");
  pane.Append("\xA9t\xC3\xA9.gp4\r\n");
  EXPECT_EQ(pane.Text(), "/m/\xC3\xA9t\xC3\xA9.gp4\r\n");
  EXPECT_EQ(edit.toPlainText(), QString::fromUtf8("/m/\xC3\xA9t\xC3\xA9.gp4\n"));
}

TEST(ReportPane, ClearEmptiesBothAndForgetsAPendingLineEnd) {
  QPlainTextEdit edit;
  ReportPane pane(&edit);
  pane.Append("a\r");
  pane.Append("/m/\xC3");
  pane.Clear();
  EXPECT_EQ(pane.Text(), "");
  EXPECT_EQ(edit.toPlainText().toStdString(), "");
  pane.Append("\nb");
  EXPECT_EQ(pane.Text(), "\nb");
  EXPECT_EQ(edit.toPlainText().toStdString(), "\nb");
}

TEST(ReportPane, KeepsTheEndOfTheReportInView) {
  QPlainTextEdit edit;
  edit.resize(200, 60);
  edit.show();
  ReportPane pane(&edit);
  for (int i = 0; i < 50; ++i) pane.Append(("line " + std::to_string(i) + "\r\n").c_str());
  QCoreApplication::processEvents();
  EXPECT_GT(edit.verticalScrollBar()->value(), 0);
  QTextCursor end(edit.document());
  end.movePosition(QTextCursor::End);
  EXPECT_TRUE(edit.viewport()->rect().contains(edit.cursorRect(end)));
  QTextCursor lastLine(edit.document()->findBlockByNumber(49));
  EXPECT_EQ(lastLine.block().text().toStdString(), "line 49");
  EXPECT_TRUE(edit.viewport()->rect().contains(edit.cursorRect(lastLine)));
}

}  // namespace
}  // namespace lorvane

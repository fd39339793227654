/*
 * Checks how the outcomes of a batch become table rows and how ResultsModel serves them to a view.
 * The RowOf functions and RowsOfReport turn a file's outcome or a piece of report text into
 * ResultRow records with an explanation in words. The model keeps every appended row and, while
 * the failures filter is on, exposes only some of them by a shown index. DocumentOfReportLine goes
 * the other way, from a line of the report to the document that a row holds.
 */
#include "shell/window/results_model.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <string>
#include <vector>

#include "conversion.h"
#include "core/tally.h"

namespace lorvane {
namespace {

using Texts = std::vector<std::string>;

// A row as the view shows it: outcome, source, document, details.
Texts Shown(const ResultsModel& model, int row) {
  Texts cells;
  for (int c = 0; c < ResultsModel::kColumnCount; ++c) {
    // Asks through data() with its default display role, the same way a view gets its text.
    cells.push_back(model.data(model.index(row, c)).toString().toStdString());
  }
  return cells;
}

TEST(RowOfFile, SaysWhatBecameOfTheFileAndWhy) {
  const std::string source = "/m/a.gp4";
  const std::string document = "/out/a.svf";
  uint32_t none[kTallyRows] = {};
  // Indexed by the tally's constants. Let ring is set first here, yet the details list Note out of
  // measure first, so they follow an order of their own.
  uint32_t changes[kTallyRows] = {};
  changes[TallyLetRing] = 12;
  changes[TallyNoteOutOfMeasure] = 1;
  // This count alone appears in the details but leaves the outcome at plain Converted; in
  // `changes` it is Let ring that makes the difference.
  uint32_t reported[kTallyRows] = {};
  reported[TallyNoteOutOfMeasure] = 2;
  const std::string refused = "Bad file type in /m/a.gp4\r\n" + std::string(test::kNotTranslated);
  struct Row {
    const char* Name;
    FileOutcome File;
    Outcome What;
    std::string Details;
  };
  // Renamed wins over ConvertedWithChanges when both apply, and the tally then follows the
  // explanation of the new name. For the failed file, the message in its report text is replaced
  // by an explanation in words.
  const Row rows[] = {
      {"converted", {source, &document, 0, false, "", none}, Outcome::Converted, ""},
      {"with changes: the tally's rows",
       {source, &document, 0, false, "", changes},
       Outcome::ConvertedWithChanges,
       "Note out of measure: 1, Let ring: 12"},
      {"only rows that change nothing",
       {source, &document, 0, false, "", reported},
       Outcome::Converted,
       "Note out of measure: 2"},
      {"renamed",
       {source, &document, 0, true, "", changes},
       Outcome::Renamed,
       "An earlier file of this batch wrote a document of the same name: this one is /out/a.svf. "
       "Note out of measure: 1, Let ring: 12"},
      {"failed: why in words",
       {source, nullptr, 260, false, refused, none},
       Outcome::Failed,
       "Not a Guitar Pro file (it does not start like one)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    ResultRow r = RowOfFile(row.File);
    EXPECT_EQ(r.What, row.What);
    EXPECT_EQ(r.Source, source);
    // A file that failed has a null Document, which becomes an empty cell.
    EXPECT_EQ(r.Document, row.File.Document ? document : "");
    EXPECT_EQ(r.Details, row.Details);
  }
}

TEST(RowOfFile, WhatWasPassedOverNamesItsPathAndWhy) {
  ResultRow tree = RowOfRefusedTree("/m/rock/", "Bad ODIR\r\n");
  EXPECT_EQ(tree.What, Outcome::PassedOver);
  EXPECT_EQ(tree.Source, "/m/rock/");
  EXPECT_EQ(tree.Details, "The folder no longer exists");
  // Here the path is taken out of the message itself, whereas RowOfRefusedTree gets it as an
  // argument.
  ResultRow passed = RowOfPassedOver("Pas un directory /out/rock/sub\n");
  EXPECT_EQ(passed.What, Outcome::PassedOver);
  EXPECT_EQ(passed.Source, "/out/rock/sub");
  EXPECT_EQ(passed.Details,
            "Something other than a folder stands where a folder of the tree goes in the "
            "destination");
  // Two lines but one row: the halt line concerns no path and adds none.
  std::vector<ResultRow> report =
      RowsOfReport("Can't change directory\r\n*** Halted by user ***\r\n");
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].What, Outcome::PassedOver);
  // The 38 characters are the whole of the expected phrase, so any words after it are left
  // unchecked.
  EXPECT_EQ(report[0].Details.substr(0, 38), "A folder of the tree cannot be entered");
}

// The failed and the passed-over row stand at 1 and 3, between others, so the filter has rows to
// skip and an order to keep.
std::vector<ResultRow> SomeRows() {
  return {{Outcome::Converted, "/m/a.gp4", "/out/a.svf", ""},
          {Outcome::Failed, "/m/b.gp4", "", "The file is empty (0 bytes)"},
          {Outcome::ConvertedWithChanges, "/m/c.gp4", "/out/c.svf", "Let ring: 1"},
          {Outcome::PassedOver, "/out/d", "", "Something other than a folder stands"}};
}

// A line names a document when it is the "OK" line or the new-name line of a document that
// a row holds; a tree's "OK" line, a failure and a passed-over folder name none.
TEST(DocumentOfReportLine, IsTheDocumentOfARowThatTheLineNames) {
  const std::vector<ResultRow> rows = {
      {Outcome::Converted, "/m/a.gp4", "/out/a.svf", ""},
      {Outcome::Failed, "/m/b.gp4", "", "Not a Guitar Pro file (it does not start like one)"},
      {Outcome::Renamed, "/m/x/a.gp4", "/out/a.gp4.svf", ""},
      {Outcome::PassedOver, "/m/t/", "", ""},
  };
  struct Case {
    const char* Line;
    const char* Document;
  };
  // A match needs the exact form and a row holding that document: a space after "OK" or a path
  // that no row has gives an empty string. The renamed line yields the path after "written as",
  // not the source it starts with.
  const Case cases[] = {
      {"/out/a.svf OK", "/out/a.svf"},
      {"/out/a.gp4.svf OK", "/out/a.gp4.svf"},
      {"/m/x/a.gp4: name taken by an earlier file of this batch, written as /out/a.gp4.svf",
       "/out/a.gp4.svf"},
      {"/out/gone.svf OK", ""},  // no row's document
      {"/m/t/ OK", ""},          // a tree
      {"/out/a.svf", ""},
      {"/out/a.svf OK ", ""},
      {" OK", ""},
      {"", ""},
      {"Bad file type in /m/b.gp4", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(DocumentOfReportLine(c.Line, rows), c.Document);
  }
  EXPECT_EQ(DocumentOfReportLine("/out/a.svf OK", {}), "");
}
TEST(ResultsModel, ShowsTheRowsInOrderAndTheFailuresAloneWhenAsked) {
  ResultsModel model;
  model.Append(SomeRows());
  ASSERT_EQ(model.rowCount(), 4);
  EXPECT_EQ(Shown(model, 0), (Texts{"converted", "/m/a.gp4", "/out/a.svf", ""}));
  EXPECT_EQ(Shown(model, 1), (Texts{"failed", "/m/b.gp4", "", "The file is empty (0 bytes)"}));
  EXPECT_EQ(Shown(model, 2),
            (Texts{"converted with changes", "/m/c.gp4", "/out/c.svf", "Let ring: 1"}));
  // Only the failure has a foreground colour; the converted row returns nothing for that role.
  EXPECT_EQ(model.data(model.index(1, ResultsModel::ColumnOutcome), Qt::ForegroundRole).isValid(),
            true);
  EXPECT_FALSE(
      model.data(model.index(0, ResultsModel::ColumnOutcome), Qt::ForegroundRole).isValid());

  model.SetFailuresOnly(true);
  // Passed-over rows count as failures too, so rows 1 and 3 remain and RowAt numbers them 0 and 1.
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.RowAt(0).Source, "/m/b.gp4");
  EXPECT_EQ(model.RowAt(1).Source, "/out/d");
  // Rows that come while the filter is on are filtered as they come.
  model.Append({{Outcome::Renamed, "/m/e.gp4", "/out/e.gp4.svf", ""},
                {Outcome::Failed, "/m/f.gp4", "", "x"}});
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.RowAt(2).Source, "/m/f.gp4");
  model.SetFailuresOnly(false);
  // The renamed row that came under the filter was hidden, not dropped: four rows and two make
  // six, and it stands at 4.
  EXPECT_EQ(model.rowCount(), 6);
  EXPECT_EQ(model.RowAt(4).Source, "/m/e.gp4");
  // Cells are joined by tabs and each row ends in a line feed. Empty cells keep their tabs, so the
  // columns still line up when pasted.
  EXPECT_EQ(model.TextOfRows({1, 4}).toStdString(),
            "failed\t/m/b.gp4\t\tThe file is empty (0 bytes)\n"
            "renamed\t/m/e.gp4\t/out/e.gp4.svf\t\n");
  model.Clear();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_TRUE(model.Rows().empty());
}

// A batch of hundreds of thousands of files costs the view no more than a few rows: the
// model holds records that the view reads as it paints, never a widget a row.
TEST(ResultsModel, HoldsAHugeBatchWithoutAWidgetARow) {
  ResultsModel model;
  QTableView view;
  view.setModel(&model);
  // Fixed heights keep the header from sizing rows by their contents.
  view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view.resize(600, 300);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // Counted once the window is exposed, so the view's own parts are in the number and later growth
  // would come from the rows.
  const auto widgets = view.findChildren<QWidget*>().size();
  std::vector<ResultRow> block;
  for (int i = 0; i < 200000; ++i) {
    block.push_back({i % 7 ? Outcome::Converted : Outcome::Failed,
                     "/m/" + std::to_string(i) + ".gp4", "/out/" + std::to_string(i) + ".svf", ""});
    // 200000 is a multiple of 5000, so the loop makes 40 appends and leaves nothing over.
    if (block.size() == 5000) {
      model.Append(std::move(block));
      // Brings the moved-from vector back to a known empty state before it is filled again.
      block.clear();
    }
  }
  ASSERT_EQ(model.rowCount(), 200000);
  view.scrollToBottom();
  QApplication::processEvents();
  EXPECT_EQ(view.findChildren<QWidget*>().size(), widgets);
  EXPECT_EQ(Shown(model, 199999)[1], "/m/199999.gp4");
  EXPECT_TRUE(view.viewport()->rect().intersects(view.visualRect(model.index(199999, 1))));
  model.SetFailuresOnly(true);
  // Every seventh row from 0 on failed. The last is 28571 * 7 = 199997, so with row 0 there are
  // 28572.
  EXPECT_EQ(model.rowCount(), 200000 / 7 + 1);
}

}  // namespace
}  // namespace lorvane

// The results of a batch, one row a file in the order of the report: what became of it,
// its source, its document, and in words why it failed or what its conversion changed.
// Entries and folders the batch passed over have rows too. The rows are plain records
// that a view reads as it paints, so that a batch of hundreds of thousands of files costs
// no more than its records; they come in blocks, each added at once.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/batch/batch_output.h"

namespace lorvane {

enum class Outcome : unsigned char {
  Converted,
  ConvertedWithChanges,  // the document leaves out or changes something the source has
  Renamed,               // written under a name of its own
  Failed,
  PassedOver,  // an entry, a folder or a file the batch did not hand to a conversion
};

// As the view shows it: "converted", "converted with changes", "renamed", "failed",
// "passed over".
const char* OutcomeText(Outcome outcome);

struct ResultRow {
  Outcome What;
  std::string Source;
  std::string Document;  // none for a file not converted
  std::string Details;   // why it failed; what it changed; the name it was written under
};

// The row of a file of the batch.
ResultRow RowOfFile(const FileOutcome& file);

// The row of a tree entry refused by `text`.
ResultRow RowOfRefusedTree(const std::string& entry, const std::string& text);

// The row of a message about something the walk passed over.
ResultRow RowOfPassedOver(const std::string& message);

// The rows of report text that belongs to no file: the folders of a tree the walk could
// not go through ("Can't change directory"); none for the rest (the halt).
std::vector<ResultRow> RowsOfReport(const std::string& text);

// The document a line of the report names, when it is a document of the rows: its
// "DOCUMENT OK" line, or the line of its new name; empty for any other line.
std::string DocumentOfReportLine(std::string_view line, const std::vector<ResultRow>& rows);

class ResultsModel : public QAbstractTableModel {
 public:
  enum Column { ColumnOutcome, ColumnSource, ColumnDocument, ColumnDetails, kColumnCount };

  explicit ResultsModel(QObject* parent = nullptr);

  // Adds the rows after the others, as one insertion.
  void Append(std::vector<ResultRow> rows);
  void Clear();

  // Shows the failures alone (the files that failed and what was passed over), or every row.
  void SetFailuresOnly(bool only);
  bool FailuresOnly() const { return failuresOnly_; }

  // The row the view shows at `row`.
  const ResultRow& RowAt(int row) const;
  // The rows shown at `rows`, one line each: outcome, source, document and details,
  // separated by tabs.
  QString TextOfRows(const std::vector<int>& rows) const;
  // Every row, shown or not.
  const std::vector<ResultRow>& Rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  static bool IsFailure(const ResultRow& row);

  std::vector<ResultRow> rows_;
  std::vector<uint32_t> shown_;  // with failures only: the rows shown, in order
  bool failuresOnly_ = false;
};

}  // namespace lorvane

/*
 * Turns what a batch reports into rows and serves them to a Qt table view. The free functions
 * build a ResultRow from an outcome or a message, and Append stores such rows in rows_. While
 * failures alone are shown, shown_ holds indices into rows_, and rowCount and RowAt go through it,
 * so a view row is not always the same row of rows_. Changes to what the view sees stand between
 * Qt's begin and end calls, which keeps attached views in step.
 */
#include "shell/window/results_model.h"

#include <QColor>
#include <QPalette>
#include <QString>

#include "core/tally.h"
#include "shell/batch/failure_reasons.h"
#include "shell/window/native_path.h"
#include "shell/window/report_pane.h"

namespace lorvane {

namespace {

// The first character of a name in kTallyNames is its class; this one marks a kind that counts as
// a change to the document.
constexpr char kChangedClass = '+';

QString Shown(const std::string& text) {
  return TextOf(text);
}

// "Let ring: 12, Slide: 3": every kind the notice lists, with its count.
std::string ChangesText(const uint32_t* tally, bool* changed) {
  std::string text;
  *changed = false;
  for (int row = 0; row < kTallyRows; ++row) {
    if (!tally[row]) continue;
    if (kTallyNames[row][0] == kChangedClass) *changed = true;
    if (!text.empty()) text += ", ";
    // The + 1 steps over the class character: a name "+Slide" counted 3 times would read "Slide:
    // 3".
    text += std::string(kTallyNames[row] + 1) + ": " + std::to_string(tally[row]);
  }
  return text;
}

}  // namespace

const char* OutcomeText(Outcome outcome) {
  switch (outcome) {
    case Outcome::Converted:
      return "converted";
    case Outcome::ConvertedWithChanges:
      return "converted with changes";
    case Outcome::Renamed:
      return "renamed";
    case Outcome::Failed:
      return "failed";
    case Outcome::PassedOver:
      return "passed over";
  }
  return "";
}

ResultRow RowOfFile(const FileOutcome& file) {
  // Without a document the file failed; returning here also keeps the dereferences of Document
  // below valid.
  if (!file.Document) return {Outcome::Failed, file.Source, "", FileFailureReason(file)};
  bool changed = false;
  std::string tally = ChangesText(file.Tally, &changed);
  // A new name outranks changes in the outcome, but the tally still goes into the details, so
  // neither fact is lost.
  Outcome what = file.Renamed ? Outcome::Renamed
                 : changed    ? Outcome::ConvertedWithChanges
                              : Outcome::Converted;
  std::string details;
  if (file.Renamed) {
    details = "An earlier file of this batch wrote a document of the same name: this one is " +
              *file.Document;
  }
  if (!tally.empty()) details += (details.empty() ? "" : ". ") + tally;
  return {what, file.Source, *file.Document, details};
}

ResultRow RowOfRefusedTree(const std::string& entry, const std::string& text) {
  return {Outcome::PassedOver, entry, "", TreeFailureReason(text)};
}

ResultRow RowOfPassedOver(const std::string& message) {
  std::string path;
  std::string sentence = PassedOverReason(message, &path);
  return {Outcome::PassedOver, path, "", sentence};
}

std::vector<ResultRow> RowsOfReport(const std::string& text) {
  std::vector<ResultRow> rows;
  // Each line is passed on with its newline, and a last line without one runs to the end of the
  // text: "a\nb" gives "a\n" and then "b".
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    bool failure = false;
    std::string sentence = TreeFailureReason(text.substr(at, end - at), &failure);
    if (failure) rows.push_back({Outcome::PassedOver, "", "", sentence});
    at = end;
  }
  return rows;
}

std::string DocumentOfReportLine(std::string_view line, const std::vector<ResultRow>& rows) {
  constexpr std::string_view kOk = " OK";
  const std::string_view notice = kNameTakenNotice;
  std::string_view document;
  // The notice is looked for first, and all that follows it is taken as the name. The line must
  // come without its newline, as the ending and the name are compared exactly: "a.txt OK" has 8
  // characters and leaves the first 5.
  if (size_t at = line.find(notice); at != std::string_view::npos) {
    document = line.substr(at + notice.size());
  } else if (line.size() > kOk.size() && line.substr(line.size() - kOk.size()) == kOk) {
    document = line.substr(0, line.size() - kOk.size());
  } else {
    return "";
  }
  // A tree's line ends in " OK" too: only a document that a row names is one.
  for (const ResultRow& row : rows) {
    if (!row.Document.empty() && row.Document == document) return row.Document;
  }
  return "";
}

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

bool ResultsModel::IsFailure(const ResultRow& row) {
  return row.What == Outcome::Failed || row.What == Outcome::PassedOver;
}

void ResultsModel::Append(std::vector<ResultRow> rows) {
  if (rows.empty()) return;
  size_t first = rows_.size();
  std::vector<uint32_t> shown;
  if (failuresOnly_) {
    for (size_t i = 0; i < rows.size(); ++i) {
      // The index is the row's coming place in rows_: with 5 rows stored, a failure second among
      // the new ones gets 5 + 1 = 6.
      if (IsFailure(rows[i])) shown.push_back(static_cast<uint32_t>(first + i));
    }
  }
  int at = rowCount();
  int added = failuresOnly_ ? static_cast<int>(shown.size()) : static_cast<int>(rows.size());
  // Qt counts the last row in: 3 rows added after 2 are announced as 2 to 4. When the filter hides
  // all the new rows nothing is announced, yet they are stored below.
  if (added > 0) beginInsertRows(QModelIndex(), at, at + added - 1);
  rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
  shown_.insert(shown_.end(), shown.begin(), shown.end());
  if (added > 0) endInsertRows();
}

void ResultsModel::Clear() {
  beginResetModel();
  rows_.clear();
  shown_.clear();
  endResetModel();
}

void ResultsModel::SetFailuresOnly(bool only) {
  if (only == failuresOnly_) return;
  beginResetModel();
  failuresOnly_ = only;
  // Built afresh when the filter goes on, and left empty when it goes off, as RowAt then reads
  // rows_ directly.
  shown_.clear();
  if (only) {
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (IsFailure(rows_[i])) shown_.push_back(static_cast<uint32_t>(i));
    }
  }
  endResetModel();
}

// The caller keeps `row` from 0 to rowCount() - 1. The reference holds only until the next Append
// or Clear, which may move or drop the records.
const ResultRow& ResultsModel::RowAt(int row) const {
  return failuresOnly_ ? rows_[shown_[static_cast<size_t>(row)]] : rows_[static_cast<size_t>(row)];
}

QString ResultsModel::TextOfRows(const std::vector<int>& rows) const {
  QString text;
  for (int row : rows) {
    if (row < 0 || row >= rowCount()) continue;
    const ResultRow& r = RowAt(row);
    text += QString::fromUtf8(OutcomeText(r.What)) + QLatin1Char('\t') + Shown(r.Source) +
            QLatin1Char('\t') + Shown(r.Document) + QLatin1Char('\t') +
            QString::fromUtf8(r.Details.c_str()) + QLatin1Char('\n');
  }
  return text;
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
  // A valid parent asks for the children of a cell, and a table's cells have none.
  if (parent.isValid()) return 0;
  return static_cast<int>(failuresOnly_ ? shown_.size() : rows_.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return QVariant();
  const ResultRow& row = RowAt(index.row());
  if (role == Qt::ForegroundRole && index.column() == ColumnOutcome) {
    LineLook look = row.What == Outcome::Failed       ? LineLook::Failure
                    : row.What == Outcome::PassedOver ? LineLook::Aside
                    : row.What == Outcome::Renamed    ? LineLook::Notice
                                                      : LineLook::Plain;
    QColor colour = ColourOf(look, QPalette());
    // An empty QVariant leaves the view to use its own colour.
    return colour.isValid() ? QVariant(colour) : QVariant();
  }
  // The tool tip repeats the cell, so text cut short by a narrow column can be read whole.
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    switch (index.column()) {
      case ColumnOutcome:
        return QString::fromUtf8(OutcomeText(row.What));
      case ColumnSource:
        return Shown(row.Source);
      case ColumnDocument:
        return Shown(row.Document);
      case ColumnDetails:
        return QString::fromUtf8(row.Details.c_str());
      default:
        break;
    }
  }
  return QVariant();
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  switch (section) {
    case ColumnOutcome:
      return QStringLiteral("Outcome");
    case ColumnSource:
      return QStringLiteral("Source");
    case ColumnDocument:
      return QStringLiteral("Document");
    case ColumnDetails:
      return QStringLiteral("Why, or what changed");
    default:
      return QVariant();
  }
}

}  // namespace lorvane

// Where a batch hands on what it has to say, piece by piece and in the order of a batch
// that converts one file after another: what became of each file, of each tree entry,
// the other lines of the report, and the messages about what the walk passed over.
#pragma once

#include <cstdint>
#include <string>

#include "core/report.h"

namespace lorvane {

// The line of a file written under a name of its own: "<source>" this "<document>".
inline constexpr const char* kNameTakenNotice =
    ": name taken by an earlier file of this batch, written as ";

// One file of the batch, converted or not.
struct FileOutcome {
  const std::string& Source;
  const std::string* Document;  // the document written; none when the conversion failed
  uint16_t Result;              // as ConvertFile returned it
  bool Renamed;                 // written under a name of its own: another source had taken its own
  const std::string& Report;    // all the report says about the file, line ends included
  const uint32_t* Tally;        // the element tally's rows; all 0 when the converter did not run
};

class BatchOutput {
 public:
  virtual ~BatchOutput() = default;
  virtual void File(const FileOutcome& file) = 0;
  // A tree entry ended: its "OK" line, or the text of what refused it (maybe none).
  virtual void Tree(const std::string& entry, bool ok, const std::string& text) = 0;
  // Report text that belongs to no file or tree entry: a subfolder the walk could not
  // enter, the halt.
  virtual void Report(const std::string& text) = 0;
  // A message about an entry the walk passed over; not part of the report.
  virtual void PassedOver(const std::string& text) = 0;
};

// The report as text, through a report sink, and the messages through another.
class TextOutput : public BatchOutput {
 public:
  TextOutput(ReportSink report, void* reportUser, ReportSink passedOver, void* passedOverUser)
      : report_(report),
        reportUser_(reportUser),
        passedOver_(passedOver),
        passedOverUser_(passedOverUser) {}
  void File(const FileOutcome& file) override { Write(report_, reportUser_, file.Report); }
  void Tree(const std::string&, bool, const std::string& text) override {
    Write(report_, reportUser_, text);
  }
  void Report(const std::string& text) override { Write(report_, reportUser_, text); }
  void PassedOver(const std::string& text) override { Write(passedOver_, passedOverUser_, text); }

 private:
  static void Write(ReportSink sink, void* user, const std::string& text) {
    if (sink && !text.empty()) sink(user, text.c_str());
  }
  ReportSink report_;
  void* reportUser_;
  ReportSink passedOver_;
  void* passedOverUser_;
};

}  // namespace lorvane

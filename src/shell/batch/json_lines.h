// What a batch says as JSON lines, for scripts: one object per line for each file, each
// tree entry, each other piece of the report and each entry passed over, in the order
// of the report. Every object that holds report text holds it whole, split after each
// line end, so that the report is the texts of the objects put together.
//
//   {"type":"file","source":S,"document":D or null,"result":N,["reason":R,]"renamed":B,
//    "report":[lines],"tally":[{"row":NAME,"changed":B,"count":N},...]}
//   where a file that was not converted has R, the sentence that tells why
//   {"type":"tree","entry":E,"ok":B,"report":[lines]}
//   {"type":"report","report":[lines]}
//   {"type":"passed_over","message":M}
//
// Texts are UTF-8 as they stand; a byte that is no part of UTF-8 text is written as the
// character of its value (\u00XX).
#pragma once

#include <string>

#include "core/report.h"
#include "shell/batch/batch_output.h"

namespace lorvane {

// The object of one file, without its line end.
std::string FileObject(const FileOutcome& file);

// `text` as a JSON string.
std::string JsonString(const std::string& text);

// Writes each object and a "\n" to a sink.
class JsonLines : public BatchOutput {
 public:
  JsonLines(ReportSink sink, void* user) : sink_(sink), user_(user) {}
  void File(const FileOutcome& file) override;
  void Tree(const std::string& entry, bool ok, const std::string& text) override;
  void Report(const std::string& text) override;
  void PassedOver(const std::string& text) override;

 private:
  void Line(const std::string& object);
  ReportSink sink_;
  void* user_;
};

}  // namespace lorvane

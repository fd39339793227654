// The failures a batch can meet, each told in one sentence a user understands: what went
// wrong and, where there is something to do, what to do. The report keeps the system's
// own terse texts (" OutRange", "Bad DDIR"); the window's results and the batch's JSON
// lines add the sentence. One table holds every failure text beside its sentence.
#pragma once

#include <cstddef>
#include <string>

#include "shell/batch/batch_output.h"

namespace lorvane {

// Where a failure text arises.
enum class FailureStage : unsigned char {
  File,        // one-file conversion: the source could not be loaded, the document not written
  Converter,   // the converter's failure report: "<text> in <source>", then its lines
  Tree,        // a tree entry refused, or a folder of its walk
  PassedOver,  // a message about something the walk passed over
};

// What a sentence's "{R}" is taken from.
enum class FailureProbe : unsigned char {
  None,
  Readable,     // why the path the text names cannot be opened now
  Writable,     // why nothing can be written at the path the text names now
  ErrorNumber,  // the system's text for the error number the text names
};

// A failure text as the system writes it, without its line end: a printf format whose
// conversions stand for the paths and values it names.
struct FailureText {
  const char* Text;
  FailureStage Stage;
  // What the converter writes on the same line just before the text (a format), or none.
  const char* Lead;
  // The sentence. "{N}" the byte of the source where the failure arose, "{M}" and "{T}"
  // its measure and track, "{V}" the version, "{S}" the time signature, "{X}" the value
  // the text names, "{B}" a size in bytes, "{P}" the path the text names, "{R}" the
  // system's reason.
  const char* Sentence;
  // The sentence for a failure during the identification (result 260), or none: then
  // the one above.
  const char* AtIdentification;
  FailureProbe Why;
};

extern const FailureText kFailureTexts[];
extern const size_t kFailureTextCount;

// Lines the converter writes before a failure report to give a detail of it; the
// sentence is that of the failure after them.
extern const char* const kFailureDetails[];
extern const size_t kFailureDetailCount;

// The sentence for a file the batch did not convert (`file.Document` is none).
std::string FileFailureReason(const FileOutcome& file);

// The sentence for what refused a tree entry, or a folder of its walk (`text` as the
// report has it); `known` (when given) says whether the text is one of the table's.
std::string TreeFailureReason(const std::string& text, bool* known = nullptr);

// The sentence for a message about something the walk passed over; `path` (when given)
// gets the path the message names.
std::string PassedOverReason(const std::string& message, std::string* path = nullptr);

}  // namespace lorvane

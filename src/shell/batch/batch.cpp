#include "shell/batch/batch.h"

#include <cstring>
#include <string>

#include "convert/convert_file.h"
#include "core/job.h"
#include "core/report.h"
#include "shell/batch/batch_run.h"
#include "shell/batch/diagnostics.h"
#include "shell/batch/file_system.h"
#include "shell/batch/path_text.h"
#include "shell/batch/tree.h"

namespace lorvane {

namespace {

// The longest file name an entry may have; ".svf" may still be appended to it.
constexpr size_t kNameCapacity = kMaxPath + 1;

}  // namespace

// The texts are compared as they stand first. A destination written differently from
// the folder (relative, through "..", through a link) can still lie inside it, and a
// tree converted into itself would mirror its own mirror folder over and over: so the
// resolved paths are compared as well, when both exist.
bool DestPertainsToTree(const char* dest, const char* folder) {
  if (DestInTree(dest, folder)) return true;
  char resolvedDest[kCurrentDirRoom];
  char resolvedFolder[kCurrentDirRoom];
  return ResolvedPath(dest, resolvedDest, sizeof resolvedDest) &&
         ResolvedPath(folder, resolvedFolder, sizeof resolvedFolder) &&
         DestInTree(resolvedDest, resolvedFolder);
}

namespace {

// Returns false when the batch is to end.
bool ConvertEntryFile(const char* entry, const char* dest, BatchRun* run) {
  BatchTally* tally = run->Tally();
  char name[kNameCapacity + 4];
  if (!FilePart(entry, name, kNameCapacity)) {
    // Deliberately passed over without a message.
    ++tally->Refused;
    return true;
  }
  if (!ReplaceExt(name, sizeof name, kDocumentExtension + 1)) {
    ++tally->Refused;
    return true;
  }
  size_t destLength = std::strlen(dest);
  const char* join = destLength > 0 && dest[destLength - 1] != kSeparator ? "/" : "";
  size_t outLength = destLength + std::strlen(join) + std::strlen(name);
  if (outLength > kMaxPath) {
    DiagnosticPrintf("Pathname too long : %s%s%s\n", dest, join, name);
    ++tally->Refused;
    return true;
  }
  char out[kMaxPath + 1];
  std::memcpy(out, dest, destLength);
  std::strcpy(out + destLength, join);
  std::strcat(out, name);

  if (run->ConvertFile(entry, out, kMaxPath, true) != kProgressGoOn) {
    run->Halt();
    return false;
  }
  return true;
}

}  // namespace

BatchTally RunBatch(const char* const* entries, size_t count, const char* dest, const char* options,
                    const Progress& progress, const BatchSettings& settings) {
  BatchRun run(options, progress, settings.Threads, settings.Output);
  for (size_t i = 0; i < count; ++i) {
    const char* entry = entries[i];
    if (KindOf(entry) != PathKind::Folder) {
      if (!ConvertEntryFile(entry, dest, &run)) break;
      continue;
    }
    if (DestPertainsToTree(dest, entry)) {
      run.RefuseTree(entry, std::string("\r\n") + entry + " Dest dir can't pertain to tree\r\n");
      ++run.Tally()->Refused;
      continue;
    }
    // The walk moves the current directory, from which the paths of file entries start.
    run.BeforeDirectoryChange();
    uint16_t result = ConvertTree(entry, dest, &run);
    run.EndTree(entry, result);
    if (result == ResHalted) break;
  }
  return run.Finish();
}

}  // namespace lorvane

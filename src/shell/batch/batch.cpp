#include "shell/batch/batch.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "convert/convert_file.h"
#include "convert/file_io.h"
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
// the folder (relative, through "..", through a link or a mount) can still lie inside
// it, and a tree converted into itself would mirror its own mirror folder over and over:
// so the resolved paths are compared as well, when both exist, and last the folders
// themselves, as the file system identifies them.
bool DestPertainsToTree(const char* dest, const char* folder) {
  if (DestInTree(dest, folder)) return true;
  char resolvedDest[kCurrentDirRoom];
  char resolvedFolder[kCurrentDirRoom];
  if (ResolvedPath(dest, resolvedDest, sizeof resolvedDest) &&
      ResolvedPath(folder, resolvedFolder, sizeof resolvedFolder) &&
      DestInTree(resolvedDest, resolvedFolder)) {
    return true;
  }
  return TreeHoldsFolder(folder, dest);
}

// The destination of the file entries, once: what temporary files a killed batch left
// in it are removed before the first document goes there.
void ClearDestination(const char* dest, bool* cleared) {
  if (*cleared) return;
  *cleared = true;
  int error = 0;
  SharedFolder folder;
  if (folder.Adopt(OpenFolder(*dest ? dest : ".", &error))) RemoveOrphanedTemporaries(folder.Fd());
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
  const char* join = destLength > 0 && !IsSeparator(dest[destLength - 1]) ? kSeparatorText : "";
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
  // Once the batch's own records are set up, every shortage of memory is met where it
  // arises; only their setting up, before anything was converted, fails as a whole. It
  // is tried twice, as what found no memory once may find it the next time.
  std::unique_ptr<BatchRun> held;
  for (int attempt = 0; attempt < 2 && !held; ++attempt) {
    try {
      held = std::make_unique<BatchRun>(options, progress, settings.Threads, settings.Output);
    } catch (const std::bad_alloc&) {
    }
  }
  if (!held) {
    BatchTally failed{};
    failed.Failed = 1;
    return failed;
  }
  BatchRun& run = *held;
  bool destinationCleared = false;
  for (size_t i = 0; i < count; ++i) {
    const char* entry = entries[i];
    if (KindOf(entry) != PathKind::Folder) {
      ClearDestination(dest, &destinationCleared);
      if (!ConvertEntryFile(entry, dest, &run)) break;
      continue;
    }
    if (DestPertainsToTree(dest, entry)) {
      run.RefuseTree(entry, "Dest dir can't pertain to tree");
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

#include "shell/batch/tree.h"

#include <cstring>

#include "core/job.h"
#include "core/report.h"
#include "shell/batch/diagnostics.h"
#include "shell/batch/file_system.h"

namespace lorvane {

namespace {

// The extensions the walk takes, matched after lower-casing the last three letters.
constexpr const char* kTakenExtensions[] = {".gtp", ".gp3", ".gp4", ".gp5"};
constexpr size_t kExtensionLength = 4;
constexpr const char kDocumentExt[] = "svf";

uint16_t Refuse(BatchTally* tally, const char* message) {
  ++tally->Refused;
  return ReportLine(message);
}

bool IsDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsGuitarProName(const char* name, size_t length) {
  if (length < kExtensionLength) return false;
  char tail[kExtensionLength + 1];
  tail[0] = name[length - kExtensionLength];
  for (size_t i = 1; i < kExtensionLength; ++i) tail[i] = LowerAscii(name[length - kExtensionLength + i]);
  tail[kExtensionLength] = '\0';
  for (const char* ext : kTakenExtensions) {
    if (std::strcmp(tail, ext) == 0) return true;
  }
  return false;
}

// Appends a separator and the name. A source given with a trailing separator (as the
// window adds trees, and the root) gets a doubled one, which names the same file.
size_t Extend(char* path, size_t length, const char* name, size_t nameLength) {
  path[length++] = kSeparator;
  std::memcpy(path + length, name, nameLength + 1);
  return length + nameLength;
}

uint16_t ConvertListedFile(const char* source, char* dest, size_t destLength, const char* options,
                           const Progress& progress, BatchTally* tally) {
  // The output keeps the source name's case and gets the document extension.
  std::memcpy(dest + destLength - (kExtensionLength - 1), kDocumentExt, kExtensionLength - 1);
  uint16_t answer = AskProgress(progress, kProgressFile, dest);
  if (answer != kProgressGoOn) return answer;
  uint16_t result = ConvertFile(source, dest, options, 0);
  if (result == 0) {
    ++tally->Converted;
  } else {
    ++tally->Failed;
  }
  return result;
}

}  // namespace

const char* MirrorTail(const char* fullSource) {
  // The last character is passed over, so that a trailing separator is not taken.
  size_t length = std::strlen(fullSource);
  for (size_t i = length >= 2 ? length - 1 : 0; i-- > 0;) {
    if (fullSource[i] == kSeparator) return fullSource + i;
  }
  return nullptr;
}

uint16_t WalkTree(char* source, size_t sourceLength, char* dest, size_t destLength, const char* options,
                  const Progress& progress, BatchTally* tally) {
  if (!SetCurrentDir(source)) return Refuse(tally, "Can't change directory");
  if (destLength > 0 && dest[destLength - 1] == kSeparator) dest[--destLength] = '\0';

  int error = 0;
  Listing* listing = OpenListing(&error);
  if (!listing) {
    DiagnosticPrintf("Invalid File Handle for \"%s\" LastError %d\n", source, error);
    ++tally->Refused;
    return 1;
  }
  uint16_t result = 0;
  ListedEntry entry;
  while (NextEntry(listing, &entry)) {
    const char* name = entry.Name;
    size_t nameLength = std::strlen(name);
    // Links to folders are not followed, so that every walk ends; entries the walk
    // would not use are passed over before any check, so they draw no diagnostic.
    bool isFolder = entry.Kind == EntryKind::Folder && !IsDotEntry(name);
    bool isTaken = entry.Kind == EntryKind::Other && IsGuitarProName(name, nameLength);
    if (!isFolder && !isTaken) continue;

    // Every path the walk builds stays below kMaxPath characters: its room, terminator included.
    if (destLength + 1 + nameLength >= kMaxPath) {
      DiagnosticPrintf("Pathname too long : %s/%s\n", dest, name);
      ++tally->Refused;
      continue;
    }
    if (sourceLength + 1 + nameLength >= kMaxPath) {
      DiagnosticPrintf("Pathname too long : %s/%s\n", source, name);
      ++tally->Refused;
      continue;
    }
    size_t subSourceLength = Extend(source, sourceLength, name, nameLength);
    size_t subDestLength = Extend(dest, destLength, name, nameLength);

    uint16_t answer = kProgressGoOn;
    bool restore = false;
    if (isTaken) {
      answer = ConvertListedFile(source, dest, subDestLength, options, progress, tally);
    } else {
      PathKind kind = KindOf(dest);
      if (kind == PathKind::Missing && MakeDir(dest) != 0) {
        DiagnosticPrintf("CreateDir impossible %s\n", dest);
        ++tally->Refused;
      } else if (kind == PathKind::Other) {
        DiagnosticPrintf("Pas un directory %s\n", dest);  // deliberately French
        ++tally->Refused;
      } else {
        answer = AskProgress(progress, kProgressFolder, dest);
        // What failed inside was reported there; only a halt travels up.
        if (answer == kProgressGoOn &&
            WalkTree(source, subSourceLength, dest, subDestLength, options, progress, tally) == ResHalted) {
          answer = ResHalted;
        }
        restore = true;
      }
    }
    source[sourceLength] = '\0';
    dest[destLength] = '\0';
    if (restore && !SetCurrentDir(source)) {
      CloseListing(listing);
      return Refuse(tally, "Can't restore directory");
    }
    if (answer == ResHalted) {
      result = ResHalted;
      break;
    }
  }
  CloseListing(listing);
  return result;
}

uint16_t ConvertTree(const char* source, const char* dest, const char* options, const Progress& progress,
                     BatchTally* tally) {
  char src[kWalkRoom];
  char dst[kWalkRoom];
  if (!FullPath(source, src, kMaxPath + 1)) return Refuse(tally, "Can't expand ODIR");
  if (KindOf(src) != PathKind::Folder) return Refuse(tally, "Bad ODIR");
  if (!FullPath(dest, dst, kMaxPath + 2)) return Refuse(tally, "Can't expand DDIR");

  size_t srcLength = std::strlen(src);
  size_t dstLength = std::strlen(dst);
  if (const char* tail = MirrorTail(src)) {
    if (dstLength > 0 && dst[dstLength - 1] == kSeparator) ++tail;
    size_t tailLength = std::strlen(tail);
    // The mirror folder is held to the walk's own limit, as any subfolder would be.
    size_t named = tail[tailLength - 1] == kSeparator ? tailLength - 1 : tailLength;
    if (dstLength + named >= kMaxPath) {
      ReportPrintf("Pathname too long : %s%.*s\r\n", dst, static_cast<int>(named), tail);
      ++tally->Refused;
      return 1;
    }
    std::memcpy(dst + dstLength, tail, tailLength + 1);
    dstLength += tailLength;
    int error = MakeDir(dst);
    if (error != 0 && !IsAlreadyExists(error)) return Refuse(tally, "CreateDirectory DDIR error");
  }
  if (KindOf(dst) != PathKind::Folder) return Refuse(tally, "Bad DDIR");

  char initial[kCurrentDirRoom];
  char initialFull[kCurrentDirRoom];
  if (!GetCurrentDir(initial, sizeof initial)) return Refuse(tally, "GetCurrentDirectory error");
  if (!FullPath(initial, initialFull, sizeof initialFull)) {
    return Refuse(tally, "GetFullPathname initial dir error");
  }
  uint16_t result = WalkTree(src, srcLength, dst, dstLength, options, progress, tally);
  if (!SetCurrentDir(initialFull)) return Refuse(tally, "Can't restore initial dir");
  return result;
}

}  // namespace lorvane

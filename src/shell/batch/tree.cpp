#include "shell/batch/tree.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "convert/file_io.h"
#include "core/job.h"
#include "core/report.h"
#include "shell/batch/diagnostics.h"
#include "shell/batch/file_system.h"

namespace lorvane {

namespace {

// The extensions the walk takes, matched after lower-casing their letters; versions 6 to 8
// have ".gp", one letter fewer than the others.
constexpr const char* kTakenExtensions[] = {".gtp", ".gp3", ".gp4", ".gp5", ".gpx", ".gp"};
constexpr size_t kMaxExtensionLength = 4;
// A document's name takes the place of its source's extension letters.
static_assert(std::char_traits<char>::length(kDocumentExtension) == kMaxExtensionLength);

uint16_t Refuse(BatchTally* tally, const char* message) {
  ++tally->Refused;
  return ReportLine(message);
}

bool IsDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The length of the Guitar Pro extension the name ends in, or 0.
size_t GuitarProExtension(const char* name, size_t length) {
  for (const char* ext : kTakenExtensions) {
    size_t n = std::strlen(ext);
    if (length < n) continue;
    const char* tail = name + length - n;
    bool same = true;
    for (size_t i = 0; i < n && same; ++i) same = LowerAscii(tail[i]) == ext[i];
    if (same) return n;
  }
  return 0;
}

}  // namespace

bool WalkOrderBefore(std::string_view a, std::string_view b) {
  auto folded = [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? u - 'a' + 'A' : u;
  };
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (folded(a[i]) != folded(b[i])) return folded(a[i]) < folded(b[i]);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return false;
}

bool IsGuitarProName(const char* name, size_t length) {
  return GuitarProExtension(name, length) != 0;
}

namespace {

// Appends a separator and the name. A source given with a trailing separator (as the
// window adds trees, and the root) gets a doubled one, which names the same file.
size_t Extend(char* path, size_t length, const char* name, size_t nameLength) {
  path[length++] = kSeparator;
  std::memcpy(path + length, name, nameLength + 1);
  return length + nameLength;
}

// A folder level's two paths: the texts that grow by an entry's name and shrink back,
// and the mirror folder held open.
struct LevelPaths {
  char* Source;
  size_t SourceLength;
  char* Dest;
  size_t DestLength;
  const SharedFolder* Folder;
};

struct ListingCloser {
  void operator()(Listing* listing) const { CloseListing(listing); }
};
using ListingHolder = std::unique_ptr<Listing, ListingCloser>;

// A folder's entries, read whole and sorted (WalkOrderBefore): the walk, its report, its
// renames and its documents are the same on every machine, whatever order the file
// system lists them in. False, with the error number in `error`, when the folder cannot
// be listed or no memory can hold its entries.
struct SortedEntry {
  std::string Name;
  EntryKind Kind;
};

bool ReadSortedListing(std::vector<SortedEntry>* entries, int* error) {
  ListingHolder listing(OpenListing(error));
  if (!listing) return false;
  try {
    ListedEntry entry;
    while (NextEntry(listing.get(), &entry)) entries->push_back({entry.Name, entry.Kind});
    std::sort(entries->begin(), entries->end(), [](const SortedEntry& a, const SortedEntry& b) {
      return WalkOrderBefore(a.Name, b.Name);
    });
  } catch (const std::bad_alloc&) {
    std::vector<SortedEntry>().swap(*entries);
    *error = NoMemoryError();
    return false;
  }
  return true;
}

enum class EntryUse { PassOver, Folder, GuitarProFile };

// Links to folders are not followed, so that every walk ends. *extension is the length of
// a Guitar Pro file's extension.
EntryUse UseOf(const ListedEntry& entry, size_t nameLength, size_t* extension) {
  if (entry.Kind == EntryKind::Folder && !IsDotEntry(entry.Name)) return EntryUse::Folder;
  *extension = entry.Kind == EntryKind::Other ? GuitarProExtension(entry.Name, nameLength) : 0;
  return *extension ? EntryUse::GuitarProFile : EntryUse::PassOver;
}

// Every path the walk builds stays below kMaxPath characters: its room, terminator included.
// A document's name is `longer` characters longer than its source's.
bool NamesFit(const LevelPaths& level, const char* name, size_t nameLength, size_t longer,
              BatchTally* tally) {
  const char* over = nullptr;
  if (level.DestLength + 1 + nameLength + longer >= kMaxPath) {
    over = level.Dest;
  } else if (level.SourceLength + 1 + nameLength >= kMaxPath) {
    over = level.Source;
  }
  if (!over) return true;
  DiagnosticPrintf("Pathname too long : %s%s%s\n", over, kSeparatorText, name);
  ++tally->Refused;
  return false;
}

uint16_t ConvertListedFile(const LevelPaths& file, size_t extension, BatchRun* run) {
  // The output keeps the source name's case and gets the document extension.
  std::memcpy(file.Dest + file.DestLength - (extension - 1), kDocumentExtension + 1,
              kMaxExtensionLength);
  // A name given in its place is held to the walk's own limit.
  return run->ConvertFile(file.Source, file.Dest, kMaxPath - 1, false, *file.Folder);
}

// The mirror folder `name` in the folder held open as `parent`, opened: made, or found
// already there (made by an earlier run, or a moment ago by another batch into the same
// destination), never a link. What temporary files a killed batch left in a folder that
// was there already are removed. With no descriptor free, tried again as soon as a
// conversion gives some back.
MirrorStatus OpenMirror(const SharedFolder& parent, const char* name, BatchRun* run,
                        SharedFolder* folder) {
  int fd = -1;
  bool made = false;
  int error = 0;
  MirrorStatus status;
  run->BeforeFolderOpens();
  while ((status = OpenMirrorFolder(parent.Fd(), name, &fd, &made, &error)) ==
             MirrorStatus::NotMade &&
         IsDescriptorShortage(error) && run->WaitForDescriptors()) {
  }
  if (status != MirrorStatus::Ready) return status;
  if (!folder->Adopt(fd, BatchRun::GiveMemoryBack, run)) return MirrorStatus::NotMade;
  if (!made) RemoveOrphanedTemporaries(folder->Fd());
  return MirrorStatus::Ready;
}

// The mirror folder of a subfolder, reported when it cannot be had.
bool MirrorFolderReady(const SharedFolder& parent, const char* name, const char* dest,
                       BatchRun* run, SharedFolder* folder) {
  MirrorStatus status = OpenMirror(parent, name, run, folder);
  if (status == MirrorStatus::Ready) return true;
  if (status == MirrorStatus::NotAFolder) {
    DiagnosticPrintf("Pas un directory %s\n", dest);  // deliberately French
  } else {
    DiagnosticPrintf("CreateDir impossible %s\n", dest);
  }
  ++run->Tally()->Refused;
  return false;
}

// A subfolder: its mirror made, then walked when the callback lets it. `entered` says
// whether the current directory may have moved. What failed inside was reported there;
// only a halt travels up.
uint16_t WalkSubfolder(const LevelPaths& sub, const char* name, BatchRun* run, bool* entered) {
  SharedFolder folder;
  if (!MirrorFolderReady(*sub.Folder, name, sub.Dest, run, &folder)) return kProgressGoOn;
  *entered = true;
  uint16_t answer = AskProgress(run->Answers(), kProgressFolder, sub.Dest);
  if (answer != kProgressGoOn) return answer;
  uint16_t result = WalkTree(sub.Source, sub.SourceLength, sub.Dest, sub.DestLength, folder, run);
  return result == ResHalted ? ResHalted : kProgressGoOn;
}

// One entry of a folder level: the paths extended with its name, then the file converted
// or the subfolder walked. Returns the entry's answer.
uint16_t WalkEntry(const ListedEntry& entry, const LevelPaths& level, BatchRun* run,
                   bool* entered) {
  size_t nameLength = std::strlen(entry.Name);
  // Entries the walk would not use are passed over before any check: they draw no diagnostic.
  size_t extension = 0;
  EntryUse use = UseOf(entry, nameLength, &extension);
  size_t longer = extension ? kMaxExtensionLength - extension : 0;
  if (use == EntryUse::PassOver || !NamesFit(level, entry.Name, nameLength, longer, run->Tally())) {
    return kProgressGoOn;
  }
  const LevelPaths sub{level.Source,
                       Extend(level.Source, level.SourceLength, entry.Name, nameLength), level.Dest,
                       Extend(level.Dest, level.DestLength, entry.Name, nameLength), level.Folder};
  if (use == EntryUse::GuitarProFile) return ConvertListedFile(sub, extension, run);
  return WalkSubfolder(sub, entry.Name, run, entered);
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

uint16_t WalkTree(char* source, size_t sourceLength, char* dest, size_t destLength,
                  const SharedFolder& destFolder, BatchRun* run) {
  BatchTally* tally = run->Tally();
  if (!SetCurrentDir(source)) return Refuse(tally, "Can't change directory");
  if (destLength > 0 && dest[destLength - 1] == kSeparator) dest[--destLength] = '\0';

  int error = 0;
  std::vector<SortedEntry> entries;
  bool listed = false;
  // With no descriptor free, tried again as soon as a conversion gives some back; with
  // no memory, once more when all the batch holds was given back.
  bool memoryGivenBack = false;
  for (;;) {
    listed = ReadSortedListing(&entries, &error);
    if (listed) break;
    if (IsDescriptorShortage(error) && run->WaitForDescriptors()) continue;
    if (!IsMemoryShortage(error) || memoryGivenBack) break;
    BatchRun::GiveMemoryBack(run);
    memoryGivenBack = true;
  }
  if (!listed) {
    DiagnosticPrintf("Invalid File Handle for \"%s\" LastError %d\n", source, error);
    ++tally->Refused;
    return 1;
  }
  const LevelPaths level{source, sourceLength, dest, destLength, &destFolder};
  for (const SortedEntry& sorted : entries) {
    const ListedEntry entry{sorted.Name.c_str(), sorted.Kind};
    bool entered = false;
    uint16_t answer = WalkEntry(entry, level, run, &entered);
    source[sourceLength] = '\0';
    dest[destLength] = '\0';
    if (entered && !SetCurrentDir(source)) return Refuse(tally, "Can't restore directory");
    if (answer == ResHalted) return ResHalted;
  }
  return 0;
}

uint16_t ConvertTree(const char* source, const char* dest, const char* options,
                     const Progress& progress, BatchTally* tally) {
  BatchRun run(options, progress, 1, nullptr);
  uint16_t result = ConvertTree(source, dest, &run);
  BatchTally t = run.Finish();
  tally->Converted += t.Converted;
  tally->Failed += t.Failed;
  tally->Refused += t.Refused;
  tally->Renamed += t.Renamed;
  return result;
}

uint16_t ConvertTree(const char* source, const char* dest, BatchRun* run) {
  BatchTally* tally = run->Tally();
  char src[kWalkRoom];
  char dst[kWalkRoom];
  if (!FullPath(source, src, kMaxPath + 1)) return Refuse(tally, "Can't expand ODIR");
  if (KindOf(src) != PathKind::Folder) return Refuse(tally, "Bad ODIR");
  if (!FullPath(dest, dst, kMaxPath + 2)) return Refuse(tally, "Can't expand DDIR");

  size_t srcLength = std::strlen(src);
  size_t dstLength = std::strlen(dst);
  int error = 0;
  SharedFolder folder;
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
    SharedFolder destination;
    if (!destination.Adopt(OpenFolder(dst, &error), BatchRun::GiveMemoryBack, run)) {
      return Refuse(tally, "CreateDirectory DDIR error");
    }
    std::memcpy(dst + dstLength, tail, tailLength + 1);
    dstLength += tailLength;
    char name[kWalkRoom];
    const char* start = tail[0] == kSeparator ? tail + 1 : tail;
    size_t nameLength = named - static_cast<size_t>(start - tail);
    std::memcpy(name, start, nameLength);
    name[nameLength] = '\0';
    switch (OpenMirror(destination, name, run, &folder)) {
      case MirrorStatus::Ready:
        break;
      case MirrorStatus::NotMade:
        return Refuse(tally, "CreateDirectory DDIR error");
      case MirrorStatus::NotAFolder:
        return Refuse(tally, "Bad DDIR");
    }
  } else {
    // The root's tree goes straight into the destination.
    if (!folder.Adopt(OpenFolder(dst, &error), BatchRun::GiveMemoryBack, run)) {
      return Refuse(tally, "Bad DDIR");
    }
    RemoveOrphanedTemporaries(folder.Fd());
  }

  char initial[kCurrentDirRoom];
  char initialFull[kCurrentDirRoom];
  if (!GetCurrentDir(initial, sizeof initial)) return Refuse(tally, "GetCurrentDirectory error");
  if (!FullPath(initial, initialFull, sizeof initialFull)) {
    return Refuse(tally, "GetFullPathname initial dir error");
  }
  uint16_t result = WalkTree(src, srcLength, dst, dstLength, folder, run);
  if (!SetCurrentDir(initialFull)) return Refuse(tally, "Can't restore initial dir");
  return result;
}

}  // namespace lorvane

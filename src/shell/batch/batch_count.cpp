#include "shell/batch/batch_count.h"

#include <cstring>
#include <memory>
#include <system_error>

#include "convert/convert_file.h"
#include "shell/batch/batch.h"
#include "shell/batch/file_system.h"
#include "shell/batch/termination.h"
#include "shell/batch/tree.h"

namespace lorvane {

namespace {

struct ListingCloser {
  void operator()(Listing* listing) const { CloseListing(listing); }
};

bool IsDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

struct Walk {
  const std::atomic<bool>& Stop;
  std::atomic<uint64_t>* Counted;
};

// One folder level, as WalkTree goes through it: `source` and `dest` without the
// separator that the names are appended with.
bool CountFolder(const std::string& source, const std::string& dest, const Walk& walk) {
  int error = 0;
  std::unique_ptr<Listing, ListingCloser> listing(OpenListingOf(source.c_str(), &error));
  if (!listing) return true;
  ListedEntry entry;
  while (NextEntry(listing.get(), &entry)) {
    if (walk.Stop.load(std::memory_order_relaxed)) return false;
    size_t length = std::strlen(entry.Name);
    bool folder = entry.Kind == EntryKind::Folder && !IsDotEntry(entry.Name);
    bool file = entry.Kind == EntryKind::Other && IsGuitarProName(entry.Name, length);
    // The paths the walk builds stay below the longest path, or the entry is passed over.
    if ((!folder && !file) || dest.size() + 1 + length >= kMaxPath ||
        source.size() + 1 + length >= kMaxPath) {
      continue;
    }
    if (file) {
      walk.Counted->fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    std::string sub = dest + kSeparator + entry.Name;
    if (!CountFolder(source + kSeparator + entry.Name, sub, walk)) return false;
  }
  return true;
}

// A tree entry, set up as ConvertTree sets it up.
bool CountTree(const std::string& entry, const std::string& dest, const Walk& walk) {
  char src[kWalkRoom];
  char dst[kWalkRoom];
  if (!FullPath(entry.c_str(), src, kMaxPath + 1) || !FullPath(dest.c_str(), dst, kMaxPath + 2)) {
    return true;
  }
  std::string source = src;
  std::string mirror = dst;
  if (const char* tail = MirrorTail(src)) {
    if (!mirror.empty() && mirror.back() == kSeparator) ++tail;
    mirror += tail;
    size_t named = mirror.back() == kSeparator ? mirror.size() - 1 : mirror.size();
    if (named >= kMaxPath) return true;
  }
  if (!mirror.empty() && mirror.back() == kSeparator) mirror.pop_back();
  // A source with its separator gets a doubled one before each name, as in the walk.
  return CountFolder(source, mirror, walk);
}

}  // namespace

bool CountBatchFiles(const std::vector<std::string>& entries, const std::string& dest,
                     const std::atomic<bool>& stop, std::atomic<uint64_t>* counted) {
  const Walk walk{stop, counted};
  for (const std::string& entry : entries) {
    if (stop.load()) return false;
    if (KindOf(entry.c_str()) != PathKind::Folder) {
      counted->fetch_add(1);
      continue;
    }
    if (DestPertainsToTree(dest.c_str(), entry.c_str())) continue;
    if (!CountTree(entry, dest, walk)) return false;
  }
  return true;
}

FileCount::FileCount(std::vector<std::string> entries, std::string dest) {
  try {
    thread_ = std::thread([this, entries = std::move(entries), dest = std::move(dest)] {
      // The count saves nothing: a termination signal is for the batch's threads to take.
      TerminationWatch::HoldInThisThread();
      finished_.store(CountBatchFiles(entries, dest, stop_, &counted_));
    });
  } catch (const std::system_error&) {
    // No thread: the progress goes without a total.
  }
}

FileCount::~FileCount() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

}  // namespace lorvane

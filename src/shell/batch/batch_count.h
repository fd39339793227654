// The number of files a batch will convert, counted ahead of it so that its progress can
// show a total: a walk of its own, by the batch's rules, that takes whole paths and never
// the current directory, so that it can run on a thread of its own while the batch walks.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace lorvane {

// Counts the files a batch over `entries` into `dest` hands to a conversion, converted or
// failed, into `counted` as it goes; stops early when `stop` becomes true. Each entry and
// the destination must be absolute paths. A file entry counts as one; a tree counts the
// files its walk takes, as the batch would find them now (a mirror folder the batch
// cannot make is not foreseen). True when the count went through.
bool CountBatchFiles(const std::vector<std::string>& entries, const std::string& dest,
                     const std::atomic<bool>& stop, std::atomic<uint64_t>* counted);

// CountBatchFiles on a thread of its own, from construction on; it stops and is waited
// for when the count goes.
class FileCount {
 public:
  FileCount(std::vector<std::string> entries, std::string dest);
  ~FileCount();
  FileCount(const FileCount&) = delete;
  FileCount& operator=(const FileCount&) = delete;

  // The files counted so far, and whether that is all of them.
  [[nodiscard]] uint64_t Files() const { return counted_.load(); }
  [[nodiscard]] bool Finished() const { return finished_.load(); }

 private:
  std::atomic<uint64_t> counted_{0};
  std::atomic<bool> finished_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace lorvane

/*
 * Shares one open folder descriptor among SharedFolder objects through a counted heap block. Adopt
 * starts the count at one, copying raises it, moving passes the hold on, and the last Release
 * closes the descriptor.
 */
#include <atomic>
#include <new>

#include "convert/file_io.h"
#include "shell/batch/file_system.h"

namespace lorvane {

struct SharedFolder::Held {
  int Fd;
  std::atomic<long> Holders;
};

namespace {
std::atomic<long> gFoldersHeld{0};
}  // namespace

long SharedFolder::HeldNow() {
  return gFoldersHeld.load(std::memory_order_relaxed);
}

SharedFolder& SharedFolder::operator=(const SharedFolder& other) noexcept {
  if (this != &other) {
    // When both share one block, `other` still counts as a holder, so this cannot free it.
    Release();
    held_ = other.held_;
    Retain();
  }
  return *this;
}

SharedFolder& SharedFolder::operator=(SharedFolder&& other) noexcept {
  if (this != &other) {
    Release();
    held_ = other.held_;
    other.held_ = nullptr;
  }
  return *this;
}

bool SharedFolder::Adopt(int fd, void (*giveBack)(void* user), void* user) {
  Release();
  if (fd < 0) return false;
  held_ = new (std::nothrow) Held{fd, {1}};
  if (!held_ && giveBack) {
    giveBack(user);
    held_ = new (std::nothrow) Held{fd, {1}};
  }
  // The descriptor is taken over even on failure, so the caller must not close it.
  if (!held_) {
    (void)FileHandle(fd).Close();
    return false;
  }
  gFoldersHeld.fetch_add(1, std::memory_order_relaxed);
  return true;
}

int SharedFolder::Fd() const {
  return held_ ? held_->Fd : -1;
}

void SharedFolder::Retain() noexcept {
  if (held_) held_->Holders.fetch_add(1, std::memory_order_relaxed);
}

void SharedFolder::Release() noexcept {
  // fetch_sub gives the count before: of two holders the first sees 2, the last sees 1 and closes.
  if (held_ && held_->Holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    (void)FileHandle(held_->Fd).Close();
    delete held_;
    gFoldersHeld.fetch_sub(1, std::memory_order_relaxed);
  }
  held_ = nullptr;
}

}  // namespace lorvane

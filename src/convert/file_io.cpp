#include "convert/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "convert/save_names.h"

namespace lorvane {

FileHandle::~FileHandle() {
  if (fd_ >= 0) close(fd_);
}

bool FileHandle::Close() {
  int fd = fd_;
  fd_ = -1;
  return fd < 0 || close(fd) == 0;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as for any new file
constexpr mode_t kPermissionBits = 07777;
constexpr int kNameAttempts = 100;

FileId IdOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

thread_local bool tDescriptorShortage = false;

// A descriptor from an open call, the shortage of descriptors noted when there was none.
int Noted(int fd) {
  if (fd < 0 && (errno == EMFILE || errno == ENFILE)) tDescriptorShortage = true;
  return fd;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t n) {
  while (n > 0) {
    ssize_t done = write(fd, bytes, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

// A write past the file-size limit raises SIGXFSZ, which by default ends the process:
// held back meanwhile, and the one the write raised taken back, so that only the write
// fails, on whichever thread.
bool WriteDocumentBytes(int fd, const uint8_t* bytes, size_t n) {
  sigset_t limit;
  sigset_t before;
  sigemptyset(&limit);
  sigaddset(&limit, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &limit, &before);
  bool written = WriteAll(fd, bytes, n);
  if (!written && errno == EFBIG) {
    int error = errno;
    const timespec none{0, 0};
    while (sigtimedwait(&limit, nullptr, &none) == SIGXFSZ) {
    }
    errno = error;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return written;
}

// Documents that hold a temporary name now, and whether a termination waits for them all
// to end (StopSaves): with several threads converting, the thread a signal reaches need
// not be the one that saves.
std::atomic<int> gSavesHoldingNames{0};
std::atomic<bool> gSavesStopped{false};

void Pause() {
  timespec pause{0, 1000000};
  nanosleep(&pause, nullptr);
}

// The signals that end a process by default and can be held back, for the moments when a
// document holds a temporary name: delivered once it has its own name or none. SIGKILL
// cannot be held: what it leaves is found by a later batch (RemoveOrphanedTemporaries).
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    TerminationSignals(&held);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
    for (;;) {
      gSavesHoldingNames.fetch_add(1);
      if (!gSavesStopped.load()) break;
      gSavesHoldingNames.fetch_sub(1);
      Pause();
    }
  }
  ~SignalsHeld() {
    gSavesHoldingNames.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// A path held without the heap: the converter's file calls take no memory beyond the
// document's, and never fail in a way they could not report.
struct PathText {
  char Text[PATH_MAX];
  // False, leaving an empty text, when the result would not fit.
  bool Set(const char* text, size_t n) {
    bool fits = n < sizeof Text;
    if (!fits) n = 0;
    std::memcpy(Text, text, n);
    Text[n] = '\0';
    return fits;
  }
  bool Set(const char* text) { return Set(text, std::strlen(text)); }
};

// Where a file is, or goes: `Name` from `Dir`, a folder held open or AT_FDCWD. `Folder`
// names, from `Dir` too, the folder that holds it ("." for a name in a folder held open).
struct Place {
  int Dir;
  PathText Folder;
  PathText Name;
};

bool SetFolderOf(const char* path, PathText* folder) {
  const char* slash = std::strrchr(path, '/');
  if (!slash) return folder->Set(".");
  return slash == path ? folder->Set("/") : folder->Set(path, static_cast<size_t>(slash - path));
}

// False when a path does not fit.
bool PlaceOf(const char* destination, int folder, Place* at) {
  at->Dir = folder;
  if (folder == AT_FDCWD) return SetFolderOf(destination, &at->Folder) && at->Name.Set(destination);
  const char* slash = std::strrchr(destination, '/');
  return at->Folder.Set(".") && at->Name.Set(slash ? slash + 1 : destination);
}

// A temporary name beside the file `at` names; false when it does not fit.
bool TemporaryName(const Place& at, PathText* temp) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t seed = static_cast<uint64_t>(getpid()) << 32 ^ static_cast<uint64_t>(now.tv_sec) << 20 ^
                  static_cast<uint64_t>(now.tv_nsec) ^ reinterpret_cast<uintptr_t>(&now);
  return FormatTemporaryName(at.Folder.Text, '/', static_cast<long>(getpid()),
                             NextTemporaryRandom(seed), temp->Text, sizeof temp->Text);
}

// What stands at a destination, links followed.
struct Destination {
  bool Missing;  // nothing at all: a new document
  Place Final;   // the file to replace: the destination, or the file a link there names
  mode_t Kind;   // S_IFREG, S_IFIFO, ...
  mode_t Permissions;
};

// The path by which a link at `at` is followed: from the folder held open where the
// system shows its descriptors, else `shown`, the destination as given.
bool SetLinkPath(const Place& at, const char* shown, PathText* path) {
  if (at.Dir == AT_FDCWD) return path->Set(at.Name.Text);
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d/", at.Dir);
  if (access(self, F_OK) != 0) return path->Set(shown);
  int n = std::snprintf(path->Text, sizeof path->Text, "%s%s", self, at.Name.Text);
  return n > 0 && static_cast<size_t>(n) < sizeof path->Text;
}

// An older document may be replaced only where the conversion could open it for
// writing, as it once did to write it in place: a document the user may not write is
// never replaced.
bool MayBeWritten(const Place& file, const struct stat& seen) {
  FileHandle out(Noted(
      openat(file.Dir, file.Name.Text, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)));
  struct stat st;
  return out.IsOpen() && fstat(out.Fd(), &st) == 0 && IdOf(st) == IdOf(seen);
}

SaveStatus LookAt(const Place& at, const char* shown, const FileId& source, Destination* d) {
  struct stat st;
  d->Final = at;
  if (fstatat(at.Dir, at.Name.Text, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    d->Missing = errno == ENOENT;
    return d->Missing ? SaveStatus::Saved : SaveStatus::NotOpened;
  }
  d->Missing = false;
  bool linked = S_ISLNK(st.st_mode);
  if (linked) {
    // A link that leads nowhere is not followed to make a file at the place it names.
    PathText link;
    char resolved[PATH_MAX];
    if (!SetLinkPath(at, shown, &link) || !realpath(link.Text, resolved)) {
      return SaveStatus::NotOpened;
    }
    d->Final.Dir = AT_FDCWD;
    if (!d->Final.Name.Set(resolved) || !SetFolderOf(resolved, &d->Final.Folder) ||
        stat(resolved, &st) != 0) {
      return SaveStatus::NotOpened;
    }
  }
  if (IdOf(st) == source) return SaveStatus::IsSource;
  d->Kind = st.st_mode & S_IFMT;
  d->Permissions = st.st_mode & kPermissionBits;
  if (d->Kind != S_IFREG) return SaveStatus::Saved;
  // Through a link only a document is replaced, never another file the link may name
  // (a source of the same batch, say).
  if (linked && !NamedAsDocument(d->Final.Name.Text)) return SaveStatus::NotOpened;
  return MayBeWritten(d->Final, st) ? SaveStatus::Saved : SaveStatus::NotOpened;
}

bool IsStream(mode_t kind) {
  return kind == S_IFIFO || kind == S_IFCHR;
}

// A pipe or a character device the user named: written in place. The open waits for a
// pipe's reader, as asked; what was opened is looked at again, so that nothing else
// swapped in meanwhile is written over.
SaveStatus WriteInPlace(const char* destination, const uint8_t* bytes, size_t n) {
  FileHandle out(Noted(open(destination, O_WRONLY | O_CLOEXEC | O_NOCTTY)));
  struct stat st;
  if (!out.IsOpen() || fstat(out.Fd(), &st) != 0 || !IsStream(st.st_mode & S_IFMT)) {
    return SaveStatus::NotOpened;
  }
  return WriteDocumentBytes(out.Fd(), bytes, n) ? SaveStatus::Saved : SaveStatus::WriteFailed;
}

// Set once the system is found to have no unnamed files (or no /proc to link them in
// through), so that later documents go straight to a temporary name; and once an unnamed
// file is found to need /proc to be linked in (the process may not link it from its
// descriptor alone).
std::atomic<bool> gNoUnnamedFiles{false};
std::atomic<bool> gLinkThroughProc{false};

bool LacksUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// An unnamed file in the folder of `at` holding the whole document.
SaveStatus WriteUnnamed(const Place& at, const uint8_t* bytes, size_t n, FileHandle* out) {
  *out = FileHandle(
      Noted(openat(at.Dir, at.Folder.Text, O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode)));
  if (!out->IsOpen()) {
    if (LacksUnnamedFiles(errno)) gNoUnnamedFiles = true;
    return SaveStatus::NotOpened;
  }
  return WriteDocumentBytes(out->Fd(), bytes, n) ? SaveStatus::Saved : SaveStatus::WriteFailed;
}

// Gives the unnamed file the name `name` from `dir`; fails with EEXIST when the name is
// taken. Straight from its descriptor where the process may (it needs
// CAP_DAC_READ_SEARCH), else through /proc.
bool LinkUnnamed(const FileHandle& file, int dir, const char* name) {
  if (!gLinkThroughProc.load(std::memory_order_relaxed)) {
    if (linkat(file.Fd(), "", dir, name, AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
  }
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", file.Fd());
  if (linkat(AT_FDCWD, self, dir, name, AT_SYMLINK_FOLLOW) == 0) {
    gLinkThroughProc.store(true, std::memory_order_relaxed);
    return true;
  }
  if (errno == ENOENT && access("/proc/self/fd", F_OK) != 0) {
    gNoUnnamedFiles = true;
    errno = ENOENT;
  }
  return false;
}

// The permission bits a new file gets: kNewFileMode narrowed by the umask, which is read
// once (it can only be read by setting it).
mode_t NewFilePermissions() {
  static const mode_t permissions = [] {
    mode_t mask = umask(0);
    umask(mask);
    return kNewFileMode & ~mask;
  }();
  return permissions;
}

// A new file for an older document takes the older one's permission bits.
bool KeepPermissions(const FileHandle& file, const Destination& d) {
  return d.Permissions == NewFilePermissions() || fchmod(file.Fd(), d.Permissions) == 0;
}

// A file under a temporary name is held locked while its save lives, so that a later
// batch never takes it for one left behind.
bool HoldAsTemporary(const FileHandle& file) {
  return flock(file.Fd(), LOCK_EX | LOCK_NB) == 0;
}

// The complete unnamed file takes the place of the older document: linked in under a
// temporary name beside it, then renamed over it.
SaveStatus ReplaceWithUnnamed(const FileHandle& file, const Destination& d) {
  if (!KeepPermissions(file, d) || !HoldAsTemporary(file)) return SaveStatus::NotOpened;
  const Place& final = d.Final;
  SignalsHeld held;
  PathText temp;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (!TemporaryName(final, &temp)) return SaveStatus::NotOpened;
    if (!LinkUnnamed(file, final.Dir, temp.Text)) {
      if (errno == EEXIST) continue;
      return SaveStatus::NotOpened;
    }
    if (renameat(final.Dir, temp.Text, final.Dir, final.Name.Text) == 0) {
      return SaveStatus::Saved;
    }
    unlinkat(final.Dir, temp.Text, 0);
    return SaveStatus::NotOpened;
  }
  return SaveStatus::NotOpened;
}

// Where the system has no unnamed files: the document is written under a temporary name
// beside its own and renamed when complete. The termination signals wait meanwhile.
SaveStatus SaveByTemporaryName(const Place& at, const char* shown, const uint8_t* bytes, size_t n,
                               const FileId& source) {
  SignalsHeld held;
  Destination d;
  SaveStatus looked = LookAt(at, shown, source, &d);
  if (looked != SaveStatus::Saved) return looked;
  if (!d.Missing && d.Kind != S_IFREG) return SaveStatus::NotOpened;
  const Place& final = d.Final;
  PathText temp;
  FileHandle out;
  for (int attempt = 0; attempt < kNameAttempts && !out.IsOpen(); ++attempt) {
    if (!TemporaryName(final, &temp)) break;
    out = FileHandle(
        Noted(openat(final.Dir, temp.Text, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode)));
    if (!out.IsOpen() && errno != EEXIST) break;
  }
  if (!out.IsOpen()) return SaveStatus::NotOpened;
  SaveStatus status = HoldAsTemporary(out) ? SaveStatus::Saved : SaveStatus::NotOpened;
  if (status == SaveStatus::Saved && !d.Missing && !KeepPermissions(out, d)) {
    status = SaveStatus::NotOpened;
  }
  if (status == SaveStatus::Saved && !WriteDocumentBytes(out.Fd(), bytes, n)) {
    status = SaveStatus::WriteFailed;
  }
  if (!out.Close() && status == SaveStatus::Saved) status = SaveStatus::WriteFailed;
  if (status == SaveStatus::Saved &&
      renameat(final.Dir, temp.Text, final.Dir, final.Name.Text) != 0) {
    status = SaveStatus::NotOpened;
  }
  if (status != SaveStatus::Saved) unlinkat(final.Dir, temp.Text, 0);
  return status;
}

// The document as an unnamed file, linked in under its name or put in place of the older
// one; `looked`, when given, is what stands at the destination. NotOpened, with
// gNoUnnamedFiles set, when the system turns out to have no unnamed files.
SaveStatus SaveUnnamed(const Place& at, const char* shown, const uint8_t* bytes, size_t n,
                       const FileId& source, const Destination* looked) {
  Destination d;
  if (looked) {
    d = *looked;
  } else {
    d.Missing = false;
    d.Final = at;
    d.Kind = 0;
    d.Permissions = 0;
  }
  FileHandle out;
  const Place written = looked ? d.Final : at;
  SaveStatus status = WriteUnnamed(written, bytes, n, &out);
  if (status != SaveStatus::Saved) return status;

  if (!looked || d.Missing) {
    if (LinkUnnamed(out, at.Dir, at.Name.Text)) return SaveStatus::Saved;
    if (errno != EEXIST) return SaveStatus::NotOpened;
    status = LookAt(at, shown, source, &d);
    if (status != SaveStatus::Saved) return status;
    if (d.Missing) return SaveStatus::NotOpened;  // there a moment ago, gone now
  }
  if (d.Kind != S_IFREG) return SaveStatus::NotOpened;
  // A link to a file in another folder: the new content is made beside that file, as a
  // name can only be given to a file on its own file system.
  if (d.Final.Dir != written.Dir || std::strcmp(d.Final.Folder.Text, written.Folder.Text) != 0) {
    status = WriteUnnamed(d.Final, bytes, n, &out);
    if (status != SaveStatus::Saved) return status;
  }
  return ReplaceWithUnnamed(out, d);
}

}  // namespace

bool TakeDescriptorShortage() {
  bool met = tDescriptorShortage;
  tDescriptorShortage = false;
  return met;
}

void TerminationSignals(sigset_t* set) {
  sigemptyset(set);
  for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE}) {
    sigaddset(set, s);
  }
}

void StopSaves() {
  gSavesStopped.store(true);
  while (gSavesHoldingNames.load() > 0) Pause();
}

void ResumeSaves() {
  gSavesStopped.store(false);
}

OpenStatus OpenRegularFile(const char* path, OpenedFile* file) {
  FileHandle in(Noted(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)));
  struct stat st;
  if (!in.IsOpen() || fstat(in.Fd(), &st) != 0) return OpenStatus::Failed;
  if (!S_ISREG(st.st_mode)) return OpenStatus::NotRegular;
  file->Handle = std::move(in);
  file->Size = static_cast<uint64_t>(st.st_size);
  file->Id = IdOf(st);
  return OpenStatus::Opened;
}

bool ReadExactly(const FileHandle& file, uint8_t* into, size_t n) {
  while (n > 0) {
    ssize_t got = read(file.Fd(), into, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

SaveStatus SaveDocumentFile(const char* destination, const uint8_t* bytes, size_t n,
                            const FileId& source, OutputKinds kinds, SaveMethod method,
                            int folder) {
  Place at;
  if (!PlaceOf(destination, folder, &at)) return SaveStatus::NotOpened;
  // Only a name the user gave may be a stream, so only then is it looked at first; in a
  // batch a new document costs no look at all.
  Destination d{};
  bool looked = false;
  if (kinds == OutputKinds::StreamsToo) {
    SaveStatus status = LookAt(at, destination, source, &d);
    if (status != SaveStatus::Saved) return status;
    if (!d.Missing && IsStream(d.Kind)) return WriteInPlace(destination, bytes, n);
    if (!d.Missing && d.Kind != S_IFREG) return SaveStatus::NotOpened;
    looked = true;
  }
  if (method == SaveMethod::Unnamed && !gNoUnnamedFiles) {
    SaveStatus status = SaveUnnamed(at, destination, bytes, n, source, looked ? &d : nullptr);
    // Whichever step found that the system has no unnamed files, nothing took a name.
    if (status != SaveStatus::NotOpened || !gNoUnnamedFiles) return status;
  }
  return SaveByTemporaryName(at, destination, bytes, n, source);
}

void RemoveOrphanedTemporaries(int folder) {
  int listed = Noted(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listed < 0) return;
  DIR* dir = fdopendir(listed);
  if (!dir) {
    close(listed);
    return;
  }
  while (const dirent* e = readdir(dir)) {
    auto maker = static_cast<pid_t>(MakerOf(e->d_name));
    // A process that still runs (or that this one may not signal) may still be saving.
    if (maker == 0 || kill(maker, 0) == 0 || errno != ESRCH) continue;
    FileHandle left(openat(folder, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat held;
    struct stat named;
    if (!left.IsOpen() || fstat(left.Fd(), &held) != 0 || !S_ISREG(held.st_mode)) continue;
    // A save of another machine sharing the folder holds its lock.
    if (!HoldAsTemporary(left)) continue;
    if (fstatat(folder, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && IdOf(named) == IdOf(held)) {
      unlinkat(folder, e->d_name, 0);
    }
  }
  closedir(dir);
}

SaveStatus WriteDocumentToStdout(const uint8_t* bytes, size_t n, const FileId& source) {
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0) return SaveStatus::NotOpened;
  if (IdOf(st) == source) return SaveStatus::IsSource;
  if (S_ISBLK(st.st_mode) || S_ISDIR(st.st_mode)) return SaveStatus::NotOpened;
  return WriteDocumentBytes(STDOUT_FILENO, bytes, n) ? SaveStatus::Saved : SaveStatus::WriteFailed;
}

}  // namespace lorvane

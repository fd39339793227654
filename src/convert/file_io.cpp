#include "convert/file_io.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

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
// cannot be held; a file-size limit then makes the write fail rather than end the run
// with the name still taken.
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

// Temporary names are drawn at random, so that names left behind by runs that were killed
// can never use them all up.
std::string TemporaryName(const std::string& folder) {
  thread_local uint64_t state = 0;
  if (state == 0) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    state = static_cast<uint64_t>(getpid()) << 32 ^ static_cast<uint64_t>(now.tv_sec) << 20 ^
            static_cast<uint64_t>(now.tv_nsec) ^ reinterpret_cast<uintptr_t>(&now);
  }
  // splitmix64
  uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  z ^= z >> 31;
  char name[32];
  std::snprintf(name, sizeof name, ".lvn-%016llx", static_cast<unsigned long long>(z));
  return folder + "/" + name;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// What stands at a destination, links followed.
struct Destination {
  bool Missing;           // nothing at all: a new document
  std::string FinalPath;  // the file to replace: the destination, or the file a link there names
  mode_t Kind;            // S_IFREG, S_IFIFO, ...
  mode_t Permissions;
};

SaveStatus LookAt(const char* destination, const FileId& source, Destination* d) {
  struct stat st;
  d->FinalPath = destination;
  if (lstat(destination, &st) != 0) {
    d->Missing = errno == ENOENT;
    return d->Missing ? SaveStatus::Saved : SaveStatus::NotOpened;
  }
  d->Missing = false;
  if (S_ISLNK(st.st_mode)) {
    // A link that leads nowhere is not followed to make a file at the place it names.
    if (stat(destination, &st) != 0) return SaveStatus::NotOpened;
    char* resolved = realpath(destination, nullptr);
    if (!resolved) return SaveStatus::NotOpened;
    d->FinalPath = resolved;
    std::free(resolved);
  }
  if (IdOf(st) == source) return SaveStatus::IsSource;
  d->Kind = st.st_mode & S_IFMT;
  d->Permissions = st.st_mode & kPermissionBits;
  return SaveStatus::Saved;
}

bool IsStream(mode_t kind) {
  return kind == S_IFIFO || kind == S_IFCHR;
}

// A pipe or a character device the user named: written in place. The open waits for a
// pipe's reader, as asked; what was opened is looked at again, so that nothing else
// swapped in meanwhile is written over.
SaveStatus WriteInPlace(const char* destination, const uint8_t* bytes, size_t n) {
  FileHandle out(open(destination, O_WRONLY | O_CLOEXEC | O_NOCTTY));
  struct stat st;
  if (!out.IsOpen() || fstat(out.Fd(), &st) != 0 || !IsStream(st.st_mode & S_IFMT)) {
    return SaveStatus::NotOpened;
  }
  return WriteAll(out.Fd(), bytes, n) ? SaveStatus::Saved : SaveStatus::WriteFailed;
}

// Set once the system is found to have no unnamed files (or no /proc to link them in
// through), so that later documents go straight to a temporary name.
std::atomic<bool> gNoUnnamedFiles{false};

bool LacksUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// An unnamed file in `folder` holding the whole document.
SaveStatus WriteUnnamed(const std::string& folder, const uint8_t* bytes, size_t n,
                        FileHandle* out) {
  *out = FileHandle(open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode));
  if (!out->IsOpen()) {
    if (LacksUnnamedFiles(errno)) gNoUnnamedFiles = true;
    return SaveStatus::NotOpened;
  }
  return WriteAll(out->Fd(), bytes, n) ? SaveStatus::Saved : SaveStatus::WriteFailed;
}

// Gives the unnamed file a name; fails with EEXIST when the name is taken.
bool LinkUnnamed(const FileHandle& file, const char* name) {
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", file.Fd());
  if (linkat(AT_FDCWD, self, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) return true;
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

// The complete unnamed file takes the place of the older document: linked in under a
// temporary name beside it, then renamed over it.
SaveStatus ReplaceWithUnnamed(const FileHandle& file, const Destination& d) {
  if (!KeepPermissions(file, d)) return SaveStatus::NotOpened;
  std::string folder = FolderOf(d.FinalPath);
  SignalsHeld held;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string temp = TemporaryName(folder);
    if (!LinkUnnamed(file, temp.c_str())) {
      if (errno == EEXIST) continue;
      return SaveStatus::NotOpened;
    }
    if (rename(temp.c_str(), d.FinalPath.c_str()) == 0) return SaveStatus::Saved;
    unlink(temp.c_str());
    return SaveStatus::NotOpened;
  }
  return SaveStatus::NotOpened;
}

// Where the system has no unnamed files: the document is written under a temporary name
// beside its own and renamed when complete. The termination signals wait meanwhile.
SaveStatus SaveByTemporaryName(const char* destination, const uint8_t* bytes, size_t n,
                               const FileId& source) {
  SignalsHeld held;
  Destination d;
  SaveStatus looked = LookAt(destination, source, &d);
  if (looked != SaveStatus::Saved) return looked;
  if (!d.Missing && d.Kind != S_IFREG) return SaveStatus::NotOpened;
  std::string folder = FolderOf(d.FinalPath);
  std::string temp;
  FileHandle out;
  for (int attempt = 0; attempt < kNameAttempts && !out.IsOpen(); ++attempt) {
    temp = TemporaryName(folder);
    out = FileHandle(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode));
    if (!out.IsOpen() && errno != EEXIST) break;
  }
  if (!out.IsOpen()) return SaveStatus::NotOpened;
  SaveStatus status = SaveStatus::Saved;
  if (!d.Missing && !KeepPermissions(out, d)) status = SaveStatus::NotOpened;
  if (status == SaveStatus::Saved && !WriteAll(out.Fd(), bytes, n)) {
    status = SaveStatus::WriteFailed;
  }
  if (!out.Close() && status == SaveStatus::Saved) status = SaveStatus::WriteFailed;
  if (status == SaveStatus::Saved && rename(temp.c_str(), d.FinalPath.c_str()) != 0) {
    status = SaveStatus::NotOpened;
  }
  if (status != SaveStatus::Saved) unlink(temp.c_str());
  return status;
}

// The document as an unnamed file, linked in under its name or put in place of the older
// one; `looked`, when given, is what stands at the destination. NotOpened, with
// gNoUnnamedFiles set, when the system turns out to have no unnamed files.
SaveStatus SaveUnnamed(const char* destination, const uint8_t* bytes, size_t n,
                       const FileId& source, const Destination* looked) {
  Destination d = looked ? *looked : Destination{};
  FileHandle out;
  std::string folder = FolderOf(looked ? d.FinalPath : std::string(destination));
  SaveStatus status = WriteUnnamed(folder, bytes, n, &out);
  if (status != SaveStatus::Saved) return status;

  if (!looked || d.Missing) {
    if (LinkUnnamed(out, destination)) return SaveStatus::Saved;
    if (errno != EEXIST) return SaveStatus::NotOpened;
    status = LookAt(destination, source, &d);
    if (status != SaveStatus::Saved) return status;
    if (d.Missing) return SaveStatus::NotOpened;  // there a moment ago, gone now
  }
  if (d.Kind != S_IFREG) return SaveStatus::NotOpened;
  // A link to a file in another folder: the new content is made beside that file, as a
  // name can only be given to a file on its own file system.
  std::string finalFolder = FolderOf(d.FinalPath);
  if (finalFolder != folder) {
    status = WriteUnnamed(finalFolder, bytes, n, &out);
    if (status != SaveStatus::Saved) return status;
  }
  return ReplaceWithUnnamed(out, d);
}

}  // namespace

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
  FileHandle in(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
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
                            const FileId& source, OutputKinds kinds, SaveMethod method) {
  // Only a name the user gave may be a stream, so only then is it looked at first; in a
  // batch a new document costs no look at all.
  Destination d{};
  bool looked = false;
  if (kinds == OutputKinds::StreamsToo) {
    SaveStatus status = LookAt(destination, source, &d);
    if (status != SaveStatus::Saved) return status;
    if (!d.Missing && IsStream(d.Kind)) return WriteInPlace(destination, bytes, n);
    if (!d.Missing && d.Kind != S_IFREG) return SaveStatus::NotOpened;
    looked = true;
  }
  if (method == SaveMethod::Unnamed && !gNoUnnamedFiles) {
    SaveStatus status = SaveUnnamed(destination, bytes, n, source, looked ? &d : nullptr);
    // Whichever step found that the system has no unnamed files, nothing took a name.
    if (status != SaveStatus::NotOpened || !gNoUnnamedFiles) return status;
  }
  return SaveByTemporaryName(destination, bytes, n, source);
}

SaveStatus WriteDocumentToStdout(const uint8_t* bytes, size_t n, const FileId& source) {
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0) return SaveStatus::NotOpened;
  if (IdOf(st) == source) return SaveStatus::IsSource;
  if (S_ISBLK(st.st_mode) || S_ISDIR(st.st_mode)) return SaveStatus::NotOpened;
  return WriteAll(STDOUT_FILENO, bytes, n) ? SaveStatus::Saved : SaveStatus::WriteFailed;
}

}  // namespace lorvane

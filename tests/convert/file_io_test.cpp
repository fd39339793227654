#include "convert/file_io.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_dir.h"
#include "unprivileged.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

const SaveMethod kMethods[] = {SaveMethod::Unnamed, SaveMethod::TemporaryName};

const char* NameOf(SaveMethod m) {
  return m == SaveMethod::Unnamed ? "unnamed file" : "temporary name";
}

// Every entry of a folder (links not followed), sorted: what a save left behind.
std::vector<std::string> EntriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> Document(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

// No file is the source of these saves.
constexpr FileId kNoSource{~uint64_t{0}, ~uint64_t{0}};

SaveStatus Save(const std::string& destination, const std::vector<uint8_t>& bytes,
                SaveMethod method, OutputKinds kinds = OutputKinds::FilesOnly,
                const FileId& source = kNoSource) {
  return SaveDocumentFile(destination.c_str(), bytes.data(), bytes.size(), source, kinds, method);
}

FileId IdOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Runs `work` in a child process and hands back how it ended (a wait status).
int InChild(const std::function<void()>& work) {
  pid_t child = fork();
  if (child == 0) {
    work();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(FileIoTest, OpenRegularFileDecidesOnTheOpenedFile) {
  TempDir dir;
  WriteFile(dir / "song.gp4", std::string("12345"));
  std::string pipe = dir / "pipe.gp4";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink(dir / "song.gp4", dir.Path() / "link.gp4");
  struct Row {
    const char* Name;
    std::string Path;
    OpenStatus Status;
  };
  const Row rows[] = {
      {"a file", dir / "song.gp4", OpenStatus::Opened},
      {"a link to one", dir / "link.gp4", OpenStatus::Opened},
      {"a pipe with no writer", pipe, OpenStatus::NotRegular},  // opened without waiting
      {"a folder", dir.Path().string(), OpenStatus::NotRegular},
      {"a device", "/dev/null", OpenStatus::NotRegular},
      {"nothing", dir / "none.gp4", OpenStatus::Failed},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    OpenedFile file;
    ASSERT_EQ(OpenRegularFile(r.Path.c_str(), &file), r.Status);
    if (r.Status != OpenStatus::Opened) continue;
    EXPECT_EQ(file.Size, 5u);
    EXPECT_EQ(file.Id, IdOf(dir / "song.gp4"));
    uint8_t bytes[6] = {};
    EXPECT_TRUE(ReadExactly(file.Handle, bytes, 5));
    EXPECT_EQ(std::string(bytes, bytes + 5), "12345");
    EXPECT_FALSE(ReadExactly(file.Handle, bytes, 1));  // the end
  }
}

// A save stopped by a file-size limit in the middle of writing leaves no partial document
// under the name and no temporary file: a new document is not there at all, an older one
// is as it was. Whether the limit's signal (SIGXFSZ) comes as by default, ending the
// process, or is ignored, only the write fails, and the save says so.
TEST(FileIoTest, ADocumentAppearsOnlyWhenComplete) {
  const std::vector<uint8_t> document = Document(4096);
  for (bool ignored : {false, true}) {
    for (SaveMethod method : kMethods) {
      for (bool older : {false, true}) {
        SCOPED_TRACE(std::string(ignored ? "SIGXFSZ ignored, " : "SIGXFSZ, ") + NameOf(method) +
                     (older ? ", over an older document" : ", a new document"));
        TempDir dir;
        std::string out = dir / "song.svf";
        if (older) WriteFile(out, std::string("older"));
        int status = InChild([&] {
          signal(SIGXFSZ, ignored ? SIG_IGN : SIG_DFL);
          rlimit limit{100, 100};
          setrlimit(RLIMIT_FSIZE, &limit);
          _exit(Save(out, document, method) == SaveStatus::WriteFailed ? 0 : 1);
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(EntriesOf(dir.Path()),
                  older ? std::vector<std::string>{"song.svf"} : std::vector<std::string>{});
        if (older) {
          EXPECT_EQ(ReadFile(out), std::vector<uint8_t>({'o', 'l', 'd', 'e', 'r'}));
        }
      }
    }
  }
}

TEST(FileIoTest, NewAndReplacedDocuments) {
  const std::vector<uint8_t> document = Document(300);
  for (SaveMethod method : kMethods) {
    SCOPED_TRACE(NameOf(method));
    TempDir dir;
    std::string out = dir / "song.svf";
    ASSERT_EQ(Save(out, document, method), SaveStatus::Saved);
    EXPECT_EQ(ReadFile(out), document);
    WriteFile(out, std::string(1000, 'o'));  // older and longer
    ASSERT_EQ(Save(out, document, method), SaveStatus::Saved);
    EXPECT_EQ(ReadFile(out), document);
    EXPECT_EQ(EntriesOf(dir.Path()), std::vector<std::string>{"song.svf"});
  }
}

// Names left by earlier runs under the old scheme of numbered temporary names do not
// stand in the way.
TEST(FileIoTest, LeftoverTemporaryNamesNeverBlockAnUpdate) {
  const std::vector<uint8_t> document = Document(300);
  for (SaveMethod method : kMethods) {
    SCOPED_TRACE(NameOf(method));
    TempDir dir;
    std::string out = dir / "song.svf";
    WriteFile(out, std::string("older"));
    for (int i = 0; i < 150; ++i) WriteFile(out + ".lvn-" + std::to_string(i), std::string("left"));
    ASSERT_EQ(Save(out, document, method), SaveStatus::Saved);
    EXPECT_EQ(ReadFile(out), document);
    EXPECT_EQ(EntriesOf(dir.Path()).size(), 151u);
  }
}

// Replacing an older document keeps what the user set: its permission bits, and a link
// at its place, whose file gets the new content.
TEST(FileIoTest, ReplacingKeepsPermissionsAndLinks) {
  const std::vector<uint8_t> document = Document(300);
  struct Row {
    const char* Name;
    const char* Destination;  // in the folder "out"
    const char* Target;       // the file that holds the document afterwards
    fs::perms Mode;
  };
  const Row rows[] = {
      {"read and write for the owner only", "song.svf", "song.svf",
       fs::perms::owner_read | fs::perms::owner_write},
      {"read-only for group and others", "song.svf", "song.svf",
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
           fs::perms::others_read},
      {"a link with a name in capitals", "CAPS.SVF", "song.svf",
       fs::perms::owner_read | fs::perms::owner_write},
      {"set-group-ID and group writable", "song.svf", "song.svf",
       fs::perms::set_gid | fs::perms::owner_all | fs::perms::group_all},
      {"a link beside its file", "link.svf", "song.svf",
       fs::perms::owner_read | fs::perms::owner_write},
      {"a link to a file in another folder", "far.svf", "../keep/song.svf", fs::perms::owner_all},
      {"a link to a link", "chain.svf", "song.svf", fs::perms::owner_read | fs::perms::owner_write},
  };
  for (SaveMethod method : kMethods) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(NameOf(method)) + ", " + r.Name);
      TempDir dir;
      fs::create_directories(dir.Path() / "out");
      fs::create_directories(dir.Path() / "keep");
      WriteFile(dir / "out/song.svf", std::string("older"));
      WriteFile(dir / "keep/song.svf", std::string("older"));
      std::string target = (dir.Path() / "out" / r.Target).lexically_normal().string();
      fs::permissions(target, r.Mode);
      fs::create_symlink("song.svf", dir.Path() / "out/link.svf");
      fs::create_symlink("../keep/song.svf", dir.Path() / "out/far.svf");
      fs::create_symlink("link.svf", dir.Path() / "out/chain.svf");
      fs::create_symlink("song.svf", dir.Path() / "out/CAPS.SVF");
      std::string destination = dir / (std::string("out/") + r.Destination);
      bool wasLink = fs::is_symlink(destination);
      ASSERT_EQ(Save(destination, document, method), SaveStatus::Saved);
      EXPECT_EQ(fs::is_symlink(destination), wasLink);
      EXPECT_EQ(ReadFile(target), document);
      EXPECT_EQ(fs::status(target).permissions(), r.Mode);
      EXPECT_EQ(
          EntriesOf(dir.Path() / "out"),
          std::vector<std::string>({"CAPS.SVF", "chain.svf", "far.svf", "link.svf", "song.svf"}));
      EXPECT_EQ(EntriesOf(dir.Path() / "keep"), std::vector<std::string>{"song.svf"});
    }
  }
}

// The source file is never written over, however the destination names it.
TEST(FileIoTest, TheSourceIsNeverWrittenOver) {
  const std::vector<uint8_t> document = Document(300);
  for (SaveMethod method : kMethods) {
    for (OutputKinds kinds : {OutputKinds::FilesOnly, OutputKinds::StreamsToo}) {
      SCOPED_TRACE(std::string(NameOf(method)) +
                   (kinds == OutputKinds::FilesOnly ? ", files" : ", streams"));
      TempDir dir;
      std::string source = dir / "song.gp3";
      WriteFile(source, std::string("source"));
      fs::create_symlink("song.gp3", dir.Path() / "link.svf");
      fs::create_hard_link(source, dir.Path() / "hard.svf");
      fs::create_directories(dir.Path() / "sub");
      for (std::string destination :
           {source, dir / "link.svf", dir / "hard.svf", dir / "sub/../song.gp3"}) {
        SCOPED_TRACE(destination);
        EXPECT_EQ(Save(destination, document, method, kinds, IdOf(source)), SaveStatus::IsSource);
      }
      EXPECT_EQ(ReadFile(source), std::vector<uint8_t>({'s', 'o', 'u', 'r', 'c', 'e'}));
      EXPECT_EQ(EntriesOf(dir.Path()),
                std::vector<std::string>({"hard.svf", "link.svf", "song.gp3", "sub"}));
    }
  }
}

// Only a name the user gave may be a pipe or a character device, written in place; a
// block device, a folder or a socket never is, nor, in a batch, anything but a file.
TEST(FileIoTest, DestinationsThatAreNoFile) {
  TempDir dir;
  std::string pipe = dir / "pipe.svf";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink(pipe, dir.Path() / "to-pipe.svf");
  fs::create_symlink("/dev/null", dir.Path() / "to-null.svf");
  fs::create_directories(dir.Path() / "folder.svf");
  std::string block = dir / "block.svf";
  bool haveBlock = geteuid() == 0 && mknod(block.c_str(), S_IFBLK | 0600, makedev(7, 200)) == 0;
  if (haveBlock) fs::create_symlink(block, dir.Path() / "to-block.svf");
  fs::create_symlink(dir / "none", dir.Path() / "dangling.svf");
  struct Row {
    std::string Name;
    OutputKinds Kinds;
    SaveStatus Status;
    bool NeedsReader;
  };
  const OutputKinds files = OutputKinds::FilesOnly;
  const OutputKinds streams = OutputKinds::StreamsToo;
  std::vector<Row> rows = {
      {"pipe.svf", files, SaveStatus::NotOpened, false},
      {"to-pipe.svf", files, SaveStatus::NotOpened, false},
      {"to-null.svf", files, SaveStatus::NotOpened, false},
      {"folder.svf", files, SaveStatus::NotOpened, false},
      {"dangling.svf", files, SaveStatus::NotOpened, false},
      {"pipe.svf", streams, SaveStatus::Saved, true},
      {"to-pipe.svf", streams, SaveStatus::Saved, true},
      {"to-null.svf", streams, SaveStatus::Saved, false},
      {"folder.svf", streams, SaveStatus::NotOpened, false},
      {"dangling.svf", streams, SaveStatus::NotOpened, false},
  };
  if (haveBlock) {
    for (OutputKinds k : {files, streams}) {
      rows.push_back({"block.svf", k, SaveStatus::NotOpened, false});
      rows.push_back({"to-block.svf", k, SaveStatus::NotOpened, false});
    }
  }
  const std::vector<uint8_t> document = Document(3000);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name + (r.Kinds == files ? ", files" : ", streams"));
    // A reader takes what comes through the pipe; every other case must not wait.
    std::string got = dir / "got";
    pid_t reader = -1;
    if (r.NeedsReader) {
      reader = fork();
      if (reader == 0) {
        std::string taken;
        char buf[4096];
        int from = open(pipe.c_str(), O_RDONLY);
        ssize_t n;
        while (from >= 0 && (n = read(from, buf, sizeof buf)) > 0) {
          taken.append(buf, static_cast<size_t>(n));
        }
        WriteFile(got, taken);
        _exit(0);
      }
    }
    alarm(20);  // a save that waits forever ends the test
    EXPECT_EQ(Save(dir / r.Name, document, SaveMethod::Unnamed, r.Kinds), r.Status);
    alarm(0);
    if (reader > 0) {
      waitpid(reader, nullptr, 0);
      EXPECT_EQ(ReadFile(got), document);
    }
  }
  EXPECT_TRUE(fs::is_directory(dir / "folder.svf"));
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_FALSE(fs::exists(dir / "none"));
}

// Through a link only a document is replaced: a link at a document's place that names
// any other file (another source of the batch, say) is refused, and that file kept.
TEST(FileIoTest, ThroughALinkOnlyADocumentIsReplaced) {
  const std::vector<uint8_t> document = Document(300);
  struct Row {
    const char* Name;
    const char* Target;  // the link's, from the folder
    SaveStatus Status;
  };
  const Row rows[] = {
      {"a Guitar Pro file", "b.gp5", SaveStatus::NotOpened},
      {"a file without an extension", "notes", SaveStatus::NotOpened},
      {"a name ending in svf without the dot", "notsvf", SaveStatus::NotOpened},
      {"a link to a link to a Guitar Pro file", "to-b.svf", SaveStatus::NotOpened},
      {"a folder named as a document", "folder.svf", SaveStatus::NotOpened},
      {"a document", "old.svf", SaveStatus::Saved},
      {"a document in capitals", "OLD.Svf", SaveStatus::Saved},
  };
  for (SaveMethod method : kMethods) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(NameOf(method)) + ", " + r.Name);
      TempDir dir;
      for (const char* name : {"b.gp5", "notes", "notsvf", "old.svf", "OLD.Svf"}) {
        WriteFile(dir / name, std::string(name));
      }
      fs::create_directory(dir.Path() / "folder.svf");
      fs::create_symlink("b.gp5", dir.Path() / "to-b.svf");
      fs::create_symlink(r.Target, dir.Path() / "a.svf");
      EXPECT_EQ(Save(dir / "a.svf", document, method), r.Status);
      EXPECT_TRUE(fs::is_symlink(dir.Path() / "a.svf"));
      std::string target = fs::canonical(dir.Path() / "a.svf").string();
      if (r.Status == SaveStatus::Saved) {
        EXPECT_EQ(ReadFile(target), document);
      } else if (fs::is_regular_file(target)) {
        std::string name = fs::path(target).filename().string();
        EXPECT_EQ(ReadFile(target), std::vector<uint8_t>(name.begin(), name.end()));
      }
      EXPECT_EQ(EntriesOf(dir.Path()).size(), 8u);  // nothing left beside them
    }
  }
}

// An older document the user may not write is never replaced, as opening it for writing
// fails: run as a user whom permissions refuse, in a folder that user may write.
TEST(FileIoTest, AnOlderDocumentThatMayNotBeWrittenIsKept) {
  const std::vector<uint8_t> document = Document(300);
  for (SaveMethod method : kMethods) {
    for (bool linked : {false, true}) {
      SCOPED_TRACE(std::string(NameOf(method)) + (linked ? ", through a link" : ""));
      TempDir dir;
      WriteFile(dir / "s.svf", std::string("older"));
      fs::create_symlink("s.svf", dir.Path() / "link.svf");
      WriteFile(dir / "w.svf", std::string("older"));
      std::string text;
      ASSERT_TRUE(RunUnprivileged(
          dir.Path(),
          [&] {
            fs::permissions("s.svf",
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            std::string out = std::to_string(
                static_cast<int>(Save(dir / (linked ? "link.svf" : "s.svf"), document, method)));
            return out + " " +
                   std::to_string(static_cast<int>(Save(dir / "w.svf", document, method)));
          },
          &text));
      EXPECT_EQ(text, std::to_string(static_cast<int>(SaveStatus::NotOpened)) + " " +
                          std::to_string(static_cast<int>(SaveStatus::Saved)));
      EXPECT_EQ(ReadFile(dir / "s.svf"), std::vector<uint8_t>({'o', 'l', 'd', 'e', 'r'}));
      EXPECT_EQ(ReadFile(dir / "w.svf"), document);
      EXPECT_EQ(EntriesOf(dir.Path()), std::vector<std::string>({"link.svf", "s.svf", "w.svf"}));
    }
  }
}

// A document made in a folder held open lands there, however its path was changed
// since: the folder moved away and a link to another put in its place.
TEST(FileIoTest, ADocumentInAFolderHeldOpenIsNeverMadeThroughItsPath) {
  const std::vector<uint8_t> document = Document(300);
  for (SaveMethod method : kMethods) {
    for (bool older : {false, true}) {
      SCOPED_TRACE(std::string(NameOf(method)) + (older ? ", over an older document" : ""));
      TempDir dir;
      fs::create_directories(dir.Path() / "out/d");
      fs::create_directories(dir.Path() / "other");
      if (older) WriteFile(dir / "out/d/song.svf", std::string("older"));
      FileHandle folder(open((dir / "out/d").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      ASSERT_TRUE(folder.IsOpen());
      fs::rename(dir.Path() / "out/d", dir.Path() / "out/moved");
      fs::create_directory_symlink(dir.Path() / "other", dir.Path() / "out/d");
      std::string shown = dir / "out/d/song.svf";
      EXPECT_EQ(SaveDocumentFile(shown.c_str(), document.data(), document.size(), kNoSource,
                                 OutputKinds::FilesOnly, method, folder.Fd()),
                SaveStatus::Saved);
      EXPECT_EQ(ReadFile(dir / "out/moved/song.svf"), document);
      EXPECT_EQ(EntriesOf(dir.Path() / "out/moved"), std::vector<std::string>{"song.svf"});
      EXPECT_TRUE(EntriesOf(dir.Path() / "other").empty());
    }
  }
}

// A process that is gone (its number found by running one that ends at once).
pid_t GoneProcess() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

std::string TemporaryOf(pid_t pid, const char* random = "0123456789abcdef") {
  return ".lvn-" + std::to_string(pid) + "-" + random;
}

// What a killed save left is removed: a temporary of ours whose process is gone and that
// no save holds. A live process's, one still held, any other name and anything but a
// file stay.
TEST(FileIoTest, OnlyOrphanedTemporariesAreRemoved) {
  TempDir dir;
  const pid_t gone = GoneProcess();
  const std::string orphan = TemporaryOf(gone);
  const std::string live = TemporaryOf(getpid());
  const std::string held = TemporaryOf(gone, "fedcba9876543210");
  const std::string linked = TemporaryOf(gone, "00000000aaaaaaaa");
  const std::string folder = TemporaryOf(gone, "11111111bbbbbbbb");
  const std::vector<std::string> kept = {
      ".lvn-0123456789abcdef",                // the older scheme: not known to be ours
      TemporaryOf(gone, "0123456789ABCDEF"),  // not our digits
      TemporaryOf(gone, "0123456789abcde"),   // too short
      "song.svf" + TemporaryOf(gone),         // another name
      "song.svf",
      live,
      held,
      linked,
      folder};
  for (const std::string& name : kept) WriteFile(dir / name, std::string("left"));
  WriteFile(dir / orphan, std::string("left"));
  fs::remove(dir.Path() / linked);
  fs::create_symlink("song.svf", dir.Path() / linked);
  fs::remove(dir.Path() / folder);
  fs::create_directory(dir.Path() / folder);
  FileHandle holding(open((dir / held).c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(flock(holding.Fd(), LOCK_EX), 0);
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  // A lock is the file's own, whoever holds it: the check is made from another process.
  int status = InChild([&] {
    FileHandle folderHeld(open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    RemoveOrphanedTemporaries(folderHeld.Fd());
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(EntriesOf(dir.Path()), expected);
}

// In this process only, an empty /proc, through which no unnamed file can be given a
// name (as in a chroot or a bare container). False where the system allows no such view.
bool HideProcForThisProcess() {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("none", "/proc", "tmpfs", 0, nullptr) == 0 && access("/proc/self/fd", F_OK) != 0;
}

// Without /proc an unnamed file is linked in from its descriptor where the process may,
// and where it cannot be given a name at all the first save finds out and takes a
// temporary name instead, whatever stands at its destination: either way every save
// succeeds and nothing is left behind.
TEST(FileIoTest, WithoutProcEverySaveSucceeds) {
  const std::vector<uint8_t> document = Document(300);
  const OutputKinds files = OutputKinds::FilesOnly;
  const OutputKinds streams = OutputKinds::StreamsToo;
  struct Row {
    const char* Name;
    const char* Destination;  // in the folder "out"
    OutputKinds Kinds;
    const char* Target;  // the file that holds the document afterwards
  };
  const Row rows[] = {
      {"a new document", "new.svf", files, "new.svf"},
      {"a new document the user named", "new.svf", streams, "new.svf"},
      {"an older document", "song.svf", files, "song.svf"},
      {"an older document the user named", "song.svf", streams, "song.svf"},
      {"a link to a file in another folder", "far.svf", files, "../keep/song.svf"},
      {"a link to a file in another folder, named", "far.svf", streams, "../keep/song.svf"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    TempDir dir;
    fs::create_directories(dir.Path() / "out");
    fs::create_directories(dir.Path() / "keep");
    WriteFile(dir / "out/song.svf", std::string("older"));
    WriteFile(dir / "keep/song.svf", std::string("older"));
    fs::create_symlink("../keep/song.svf", dir.Path() / "out/far.svf");
    std::string destination = dir / (std::string("out/") + r.Destination);
    std::string target = (dir.Path() / "out" / r.Target).lexically_normal().string();
    // A child of its own for each row: the first save of a process is the one that finds out.
    std::string text;
    ASSERT_TRUE(RunInChild(
        [&] {
          if (!HideProcForThisProcess()) return std::string("no view without /proc");
          SaveStatus status = Save(destination, document, SaveMethod::Unnamed, r.Kinds);
          return std::to_string(static_cast<int>(status));
        },
        &text));
    if (text == "no view without /proc") GTEST_SKIP() << text;
    EXPECT_EQ(text, std::to_string(static_cast<int>(SaveStatus::Saved)));
    EXPECT_EQ(ReadFile(target), document);
    std::vector<std::string> left = EntriesOf(dir.Path() / "out");
    if (std::string(r.Destination) == "new.svf") {
      EXPECT_EQ(left, std::vector<std::string>({"far.svf", "new.svf", "song.svf"}));
    } else {
      EXPECT_EQ(left, std::vector<std::string>({"far.svf", "song.svf"}));
    }
    EXPECT_EQ(EntriesOf(dir.Path() / "keep"), std::vector<std::string>{"song.svf"});
  }
}

}  // namespace
}  // namespace lorvane::test

/*
 * Exercises the file system layer under the batch conversion against real folders, links and pipes
 * in a temporary directory. Paths are first checked as plain text, then against the current
 * directory and through links; after that come the kinds of entries, the making of folders,
 * listings and the reasons given for failures. Several tests change the current directory, which
 * belongs to the whole process, and hold a CurrentDirGuard while they do. A theme in many of them
 * is whether a link is followed or left alone.
 */
#include "shell/batch/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "batch_fixture.h"

namespace lorvane::test {
namespace {

// The room is the size told to FullPath, while the array keeps its full size, so a test can
// pretend to have a smaller buffer but must not ask for a larger one. "(failed)" cannot be
// confused with a result, since a full path starts with a slash.
std::string Full(const char* path, size_t room = kCurrentDirRoom) {
  char out[kCurrentDirRoom];
  return FullPath(path, out, room) ? std::string(out) : std::string("(failed)");
}

TEST(FileSystemTest, FullPathRemovesDotsAsTexts) {
  struct Row {
    const char* Path;
    const char* Full;
  };
  // The paths need not exist, as only their text is worked on. A final ".." leaves no separator
  // behind, whereas "../" keeps the one it was written with.
  const Row rows[] = {
      {"/music/rock", "/music/rock"},
      {"/music/rock/", "/music/rock/"},  // a trailing separator is kept
      {"/music/./rock", "/music/rock"},
      {"/music/rock/..", "/music"},
      {"/music/rock/../", "/music/"},
      {"/music/../..", "/"},  // nothing above the root
      {"/..", "/"},
      {"/", "/"},
      {"//music///rock", "/music/rock"},
      {"/music/rock/.", "/music/rock"},
      {"/a b/été", "/a b/été"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Path);
    EXPECT_EQ(Full(r.Path), r.Full);
  }
  EXPECT_EQ(Full(""), "(failed)");
}

TEST(FileSystemTest, FullPathTakesARelativePathFromTheCurrentDirectory) {
  TempDir dir;
  CurrentDirGuard guard;
  fs::create_directories(dir.Path() / "music/rock");
  fs::current_path(dir.Path() / "music");
  const std::string base = dir.Path().string();
  EXPECT_EQ(Full("rock"), base + "/music/rock");
  EXPECT_EQ(Full("rock/"), base + "/music/rock/");
  EXPECT_EQ(Full("."), base + "/music");
  EXPECT_EQ(Full(".."), base);
  // Step by step from music: ".." leads to the base, "music" back down, "." changes nothing,
  // "rock/.." cancels out, and "x" is added although no such entry exists.
  EXPECT_EQ(Full("../music/./rock/../x"), base + "/music/x");
}

TEST(FileSystemTest, FullPathKeepsLinksAndResolvedPathFollowsThem) {
  TempDir dir;
  fs::create_directories(dir.Path() / "real/inner");
  fs::create_directory_symlink(dir.Path() / "real/inner", dir.Path() / "link");
  const std::string base = dir.Path().string();
  // "link/.." is the folder holding the link, not the one above its target.
  EXPECT_EQ(Full((base + "/link/..").c_str()), base);
  char resolved[kCurrentDirRoom];
  ASSERT_TRUE(ResolvedPath((base + "/link").c_str(), resolved, sizeof resolved));
  // The expected path is made canonical too, because the temporary directory may itself be reached
  // through a link.
  EXPECT_EQ(std::string(resolved), fs::canonical(dir.Path() / "real/inner").string());
  EXPECT_FALSE(ResolvedPath((base + "/none").c_str(), resolved, sizeof resolved));
  // The link is valid here; only the room of 4 is too small for the result.
  EXPECT_FALSE(ResolvedPath((base + "/link").c_str(), resolved, 4));
}

TEST(FileSystemTest, FullPathFailsWhenTheResultDoesNotFit) {
  // One slash and 259 letters. With the terminating null this needs exactly 261 bytes, so 261
  // succeeds and 260 fails, and one more slash no longer fits in 261.
  const std::string path = "/" + std::string(259, 'p');  // 260 characters
  EXPECT_EQ(Full(path.c_str(), 261), path);
  EXPECT_EQ(Full(path.c_str(), 260), "(failed)");
  EXPECT_EQ(Full((path + "/").c_str(), 261), "(failed)");
  EXPECT_EQ(Full((path + "/x/..").c_str(), 261), path);  // only the result counts
}

TEST(FileSystemTest, CurrentDirectoryRoundTrip) {
  TempDir dir;
  CurrentDirGuard guard;
  ASSERT_TRUE(SetCurrentDir(dir.Path().c_str()));
  char cwd[kCurrentDirRoom];
  ASSERT_TRUE(GetCurrentDir(cwd, sizeof cwd));
  // The system reports the current directory without links, so it is compared with the canonical
  // form of the path that was set.
  EXPECT_EQ(fs::path(cwd), fs::canonical(dir.Path()));
  EXPECT_FALSE(GetCurrentDir(cwd, 4));
  EXPECT_FALSE(SetCurrentDir((dir / "none").c_str()));
  WriteFile(dir / "file", kNotATab);
  // An existing path is not enough: a regular file is refused just like a missing one.
  EXPECT_FALSE(SetCurrentDir((dir / "file").c_str()));
}

TEST(FileSystemTest, KindOfFollowsLinks) {
  TempDir dir;
  fs::create_directory(dir.Path() / "folder");
  WriteFile(dir / "file", kNotATab);
  fs::create_directory_symlink(dir.Path() / "folder", dir.Path() / "to-folder");
  fs::create_symlink(dir.Path() / "file", dir.Path() / "to-file");
  // The link itself exists but its target does not; since links are followed, it counts as
  // missing.
  fs::create_symlink(dir.Path() / "none", dir.Path() / "dangling");
  // A pipe with no writer would block anyone opening it for reading, so this entry also shows that
  // the kind is found without waiting.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  const std::map<std::string, PathKind> kinds = {
      {"folder", PathKind::Folder},    {"file", PathKind::Other},
      {"to-folder", PathKind::Folder}, {"to-file", PathKind::Other},
      {"dangling", PathKind::Missing}, {"pipe", PathKind::Other},
      {"none", PathKind::Missing},
  };
  for (const auto& [name, kind] : kinds) {
    SCOPED_TRACE(name);
    EXPECT_EQ(KindOf((dir / name).c_str()), kind);
  }
}

// A mirror folder is made or found in the folder held open, and never taken through a
// link: what stands in its place decides.
TEST(FileSystemTest, AMirrorFolderIsMadeOrFoundButNeverALink) {
  TempDir dir;
  fs::create_directory(dir.Path() / "out");
  fs::create_directory(dir.Path() / "out/there");
  fs::create_directory(dir.Path() / "elsewhere");
  WriteFile(dir / "out/file", kNotATab);
  fs::create_directory_symlink(dir.Path() / "elsewhere", dir.Path() / "out/to-folder");
  fs::create_symlink(dir.Path() / "out/file", dir.Path() / "out/to-file");
  fs::create_symlink(dir.Path() / "none", dir.Path() / "out/dangling");
  struct Row {
    const char* Name;
    MirrorStatus Status;
    bool Made;
  };
  // A regular file in the way is told apart as NotAFolder, while links of any target give NotMade.
  // The last row has no parent folder, and that parent must not be made on the way.
  const Row rows[] = {
      {"new", MirrorStatus::Ready, true},
      {"there", MirrorStatus::Ready, false},
      {"file", MirrorStatus::NotAFolder, false},
      {"to-folder", MirrorStatus::NotMade, false},
      {"to-file", MirrorStatus::NotMade, false},
      {"dangling", MirrorStatus::NotMade, false},
      {"none/deeper", MirrorStatus::NotMade, false},
  };
  int error = 0;
  SharedFolder out;
  ASSERT_TRUE(out.Adopt(OpenFolder((dir / "out").c_str(), &error)));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    int fd = -1;
    bool made = false;
    // Names are resolved from the open descriptor and not from a path, so the answer concerns the
    // folder held, wherever the current directory is.
    EXPECT_EQ(OpenMirrorFolder(out.Fd(), r.Name, &fd, &made, &error), r.Status);
    EXPECT_EQ(made, r.Made);
    // Only a Ready answer comes with a descriptor to take over.
    if (r.Status != MirrorStatus::Ready) continue;
    SharedFolder folder;
    ASSERT_TRUE(folder.Adopt(fd));
    struct stat held {};
    struct stat named {};
    ASSERT_EQ(fstat(folder.Fd(), &held), 0);
    ASSERT_EQ(stat((dir / (std::string("out/") + r.Name)).c_str(), &named), 0);
    // Equal inode numbers show that the descriptor belongs to the folder of that name in out, and
    // not to something else that could be opened.
    EXPECT_EQ(held.st_ino, named.st_ino);
  }
  // Had a link been followed, something would have appeared in elsewhere, or the dangling link's
  // target would have been created.
  EXPECT_TRUE(fs::is_empty(dir.Path() / "elsewhere"));
  EXPECT_FALSE(fs::exists(dir.Path() / "none"));
  EXPECT_EQ(OpenFolder((dir / "out/file").c_str(), &error), -1);
  EXPECT_EQ(error, ENOTDIR);
}

TEST(FileSystemTest, MakeFoldersCreatesTheFolderWithTheFoldersAboveIt) {
  TempDir dir;
  MakeTree(dir.Path(), {"there/", "file"});
  struct Row {
    std::string Path;
    int Error;
  };
  // The answer is 0 or an error number. The rows share one tree and run in order, so the second
  // a/b/c meets the folders made by the first and must succeed as well.
  const Row rows[] = {
      {dir / "a/b/c", 0}, {dir / "a/b/c", 0},  // already there
      {dir / "there", 0}, {dir / "d//e/", 0}, {dir / "file", ENOTDIR}, {dir / "file/f", ENOTDIR},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Path);
    EXPECT_EQ(MakeFolders(row.Path.c_str()), row.Error);
    EXPECT_EQ(fs::is_directory(row.Path), row.Error == 0);
  }
}

TEST(FileSystemTest, ListingShowsEveryEntryWithoutFollowingLinks) {
  TempDir dir;
  CurrentDirGuard guard;
  fs::create_directory(dir.Path() / "folder");
  fs::create_directory(dir.Path() / ".hidden-folder");
  WriteFile(dir / "file.gp4", kNotATab);
  WriteFile(dir / ".hidden.gp3", kNotATab);
  fs::create_directory_symlink(dir.Path() / "folder", dir.Path() / "to-folder");
  fs::create_directory_symlink(dir.Path(), dir.Path() / "loop");
  fs::create_symlink(dir.Path() / "file.gp4", dir.Path() / "to-file.gp4");
  // Its target is missing, yet the entry must still be listed; it is expected as Other, like a
  // link to a file.
  fs::create_symlink(dir.Path() / "none", dir.Path() / "dangling.gp4");
  ASSERT_EQ(mkfifo((dir / "pipe.gp4").c_str(), 0600), 0);
  ASSERT_TRUE(SetCurrentDir(dir.Path().c_str()));

  int error = -1;
  // No path is passed: the listing is that of the current directory, which is why it was set just
  // before.
  Listing* listing = OpenListing(&error);
  ASSERT_NE(listing, nullptr);
  std::map<std::string, EntryKind> seen;
  ListedEntry entry;
  while (NextEntry(listing, &entry)) seen[entry.Name] = entry.Kind;
  CloseListing(listing);

  // A map makes the check independent of the order in which the system hands out entries. The
  // entries "." and ".." are listed too, so a caller that walks down has to skip them itself.
  const std::map<std::string, EntryKind> expected = {
      {".", EntryKind::Folder},
      {"..", EntryKind::Folder},
      {"folder", EntryKind::Folder},
      {".hidden-folder", EntryKind::Folder},
      {"file.gp4", EntryKind::Other},
      {".hidden.gp3", EntryKind::Other},
      {"to-folder", EntryKind::LinkToFolder},
      {"loop", EntryKind::LinkToFolder},
      {"to-file.gp4", EntryKind::Other},
      {"dangling.gp4", EntryKind::Other},
      {"pipe.gp4", EntryKind::Other},
  };
  EXPECT_EQ(seen, expected);
}

TEST(FileSystemTest, ListingOfAFolderGoneUnderfootIsEmpty) {
  TempDir dir;
  CurrentDirGuard guard;
  fs::create_directory(dir.Path() / "gone");
  ASSERT_TRUE(SetCurrentDir((dir / "gone").c_str()));
  // The process stays inside a folder that no longer has a name. Opening the listing still
  // succeeds, and the first request for an entry says there is none.
  fs::remove(dir.Path() / "gone");
  int error = 0;
  Listing* listing = OpenListing(&error);
  ASSERT_NE(listing, nullptr);
  ListedEntry entry;
  EXPECT_FALSE(NextEntry(listing, &entry));
  CloseListing(listing);
}

TEST(FileSystemTest, WhyAFileCannotBeReadOrWrittenIsToldInTheSystemsWords) {
  TempDir dir;
  MakeTree(dir.Path(), {"song.gp4", "folder/", "out/"});
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  struct Row {
    std::string Path;
    std::string Read;
    std::string Write;
  };
  // An empty string means nothing stands in the way. The same path can differ by purpose:
  // out/new.svf cannot be read because it is missing, but can be written because its folder
  // exists.
  const Row rows[] = {
      {dir / "song.gp4", "", ""},
      {dir / "out/new.svf", "no such file or directory", ""},
      {dir / "folder", "it is a folder", "a folder of that name is in its place"},
      {dir / "pipe", "it is not a regular file (a pipe, a device or a socket)",
       "something other than a file is in its place (a pipe, a device or a socket)"},
      {dir / "none/new.svf", "no such file or directory",
       "the folder " + (dir / "none") + " does not exist"},
      {dir / "song.gp4/new.svf", "not a directory", dir / "song.gp4" + " is not a folder"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Path);
    EXPECT_EQ(WhyNotReadable(row.Path.c_str()), row.Read);
    EXPECT_EQ(WhyNotWritable(row.Path.c_str()), row.Write);
  }
  // The system's message is given with a small first letter, so that it can follow a colon within
  // a sentence.
  EXPECT_EQ(SystemReason(ENOSPC), "no space left on device");
  EXPECT_EQ(SystemReason(EACCES), "permission denied");
}

}  // namespace
}  // namespace lorvane::test

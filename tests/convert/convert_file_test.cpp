#include "convert/convert_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "byte_builder.h"
#include "container_builder.h"
#include "conversion.h"
#include "core/job.h"
#include "gp_file.h"
#include "temp_dir.h"
#include "unprivileged.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LORVANE_HAS_ASAN
#endif
#endif

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

struct FileRun {
  uint16_t Result;
  std::string Report;
};

FileRun ConvertPath(const std::string& source, const char* destination = nullptr,
                    const char* options = nullptr, OutputKinds kinds = OutputKinds::FilesOnly) {
  ReportCapture capture;
  uint16_t result = ConvertFile(source.c_str(), destination, options, 0, kinds);
  return {result, capture.Text()};
}

TEST(ConvertFileTest, LoadFailures) {
  TempDir dir;
  WriteFile(dir / "empty.gp4", std::string());
  fs::create_directory(dir / "folder.gp4");

  FileRun missing = ConvertPath(dir / "missing.gp4");
  EXPECT_EQ(missing.Result, 1);
  EXPECT_EQ(missing.Report, "Can't open " + (dir / "missing.gp4") + "\n");

  FileRun empty = ConvertPath(dir / "empty.gp4");
  EXPECT_EQ(empty.Result, 1);
  EXPECT_EQ(empty.Report, "Empty file " + (dir / "empty.gp4") + "\n");
  EXPECT_FALSE(fs::exists(dir / "empty.svf"));

  FileRun folder = ConvertPath(dir / "folder.gp4");
  EXPECT_EQ(folder.Result, 1);
  EXPECT_EQ(folder.Report, "Can't open " + (dir / "folder.gp4") + "\n");

  std::string pipe = dir / "pipe.gp4";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  FileRun fifo = ConvertPath(pipe);  // a pipe with no writer: refused, not waited for
  EXPECT_EQ(fifo.Result, 1);
  EXPECT_EQ(fifo.Report, "Can't open " + pipe + "\n");
}

// The source's place is taken by a pipe and back again while it is converted over and
// over: each conversion opens what it finds without waiting and decides on what it
// opened, so none hangs. Run in a child that an alarm ends should one wait.
TEST(ConvertFileTest, ASourceSwappedForAPipeIsNeverWaitedFor) {
  TempDir dir;
  const std::vector<uint8_t> song = BuildSong(SimpleSong());
  const std::string path = dir / "song.gp3";
  const std::string out = dir / "song.svf";
  WriteFile(path, song);
  pid_t swapper = fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    const std::string pipe = dir / "pipe.tmp";
    if (mkfifo(pipe.c_str(), 0600) != 0) _exit(1);
    for (;;) {
      if (renameat2(AT_FDCWD, pipe.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) _exit(1);
    }
  }
  std::string text;
  bool ran = RunInChild(
      [&] {
        alarm(10);  // a conversion that waits for a writer ends the child
        for (int i = 0; i < 1000; ++i) {
          FileRun run = ConvertPath(path, out.c_str());
          if (run.Result != 0 && run.Report != "Can't open " + path + "\n") return run.Report;
        }
        return std::string("done");
      },
      &text);
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  EXPECT_TRUE(ran);
  EXPECT_EQ(text, "done");
}

// Inside a child: no more address space than `bytes`. The sanitizers reserve far more
// than any limit a test could set, so there the limit is left out.
bool LimitAddressSpace(rlim_t bytes) {
#if defined(__SANITIZE_ADDRESS__) || defined(LORVANE_HAS_ASAN)
  (void)bytes;
  return true;
#else
  rlimit memory{bytes, bytes};
  return setrlimit(RLIMIT_AS, &memory) == 0;
#endif
}

// The first bytes of a large source are read and checked first: a file that is no
// Guitar Pro file is refused without being read, let alone held in memory, and every
// report stays what it is when the file is converted from memory whole.
TEST(ConvertFileTest, LargeSourcesAreCheckedFromTheirStart) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  std::vector<uint8_t> song = BuildSong(SimpleSong("FICHIER GUITAR PRO v4.06"));
  std::vector<uint8_t> unknown = BuildSong(SimpleSong("FICHIER GUITAR PRO v9.99"));
  // A version 7 file whose archive holds a large entry beside its score: its first bytes
  // tell nothing of its score.
  constexpr const char* kScore =
      "<GPIF><MasterTrack><Tracks>0</Tracks></MasterTrack><Tracks><Track id=\"0\"/></Tracks>"
      "<MasterBars><MasterBar><Time>4/4</Time><Bars>0</Bars></MasterBar></MasterBars>"
      "<Bars><Bar id=\"0\"><Voices>0 -1 -1 -1</Voices></Bar></Bars>"
      "<Voices><Voice id=\"0\"><Beats>0</Beats></Voice></Voices>"
      "<Beats><Beat id=\"0\"><Rhythm ref=\"0\"/><Notes>0</Notes></Beat></Beats>"
      "<Notes><Note id=\"0\"><Properties><Property name=\"String\"><String>5</String>"
      "</Property><Property name=\"Fret\"><Fret>3</Fret></Property></Properties></Note></Notes>"
      "<Rhythms><Rhythm id=\"0\"><NoteValue>Quarter</NoteValue></Rhythm></Rhythms></GPIF>";
  std::vector<uint8_t> archive =
      ZipArchive({{"Content/BinaryStylesheet", std::string(2 * kMiB, 'x'), false},
                  {"Content/score.gpif", kScore}});
  struct Row {
    const char* Name;
    std::vector<uint8_t> Start;  // then zeros up to Size
    uint64_t Size;
    std::string Report;  // empty: as the converter says from memory
  };
  const Row rows[] = {
      {"2 GiB of zeros", {}, 2 * kGiB, ""},
      {"5 GiB of zeros", {}, 5 * kGiB, "Can't allocate file in memory (0x140000000 bytes)\n"},
      {"4 GiB and one byte", song, 4 * kGiB + 1,
       "Can't allocate file in memory (0x100000001 bytes)\n"},
      {"a song and zeros to 1 MiB", song, kMiB, ""},
      {"a song and zeros to 1 MiB and one byte", song, kMiB + 1, ""},
      {"an unknown version and 3 MiB", unknown, 3 * kMiB, ""},
      {"a version 7 archive of 2 MiB", archive, archive.size(), ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    TempDir dir;
    std::string source = dir / "big.gp4";
    WriteFile(source, r.Start);
    ASSERT_EQ(truncate(source.c_str(), static_cast<off_t>(r.Size)), 0);  // sparse: no disk taken
    Conversion expected;
    if (r.Report.empty()) {
      // The first megabytes say all: the converter stops at the song's end or earlier.
      std::vector<uint8_t> start = r.Start;
      start.resize(static_cast<size_t>(std::min<uint64_t>(r.Size, 4 * kMiB)));
      expected = Convert(start, 0, source.c_str());
      if (r.Start == archive) {
        ASSERT_EQ(expected.Result, 0) << expected.Report;
      }
    } else {
      expected.Result = 1;
      expected.Report = r.Report;
    }
    std::string text;
    ASSERT_TRUE(RunUnprivileged(
        dir.Path(),
        [&] {
          // Less than the largest source: it is never held whole.
          if (!LimitAddressSpace(kGiB)) return std::string("no limit");
          FileRun run = ConvertPath(source, (dir / "big.svf").c_str());
          return std::to_string(run.Result) + "|" + run.Report;
        },
        &text));
    EXPECT_EQ(text, std::to_string(expected.Result) + "|" + expected.Report);
    if (expected.Result == 0) {
      EXPECT_EQ(ReadFile(dir / "big.svf"), expected.Document);
    }
  }
}

TEST(ConvertFileTest, NotAGuitarProFileGivesItsCodeAndNoStrangeLine) {
  TempDir dir;
  std::string source = dir / "notes.txt";
  WriteFile(source, std::string("\tnot a tab at all, only some text\n"));
  FileRun run = ConvertPath(source);
  EXPECT_EQ(run.Result, ResFileType);
  EXPECT_EQ(run.Report, "Bad file type in " + source + "\r\n" + kNotTranslated);
  EXPECT_FALSE(fs::exists(dir / "notes.svf"));
}

TEST(ConvertFileTest, UnnamedFailureAddsTheStrangeLine) {
  TempDir dir;
  std::string source = dir / "cut.gp3";
  ByteBuilder b;
  PutIdentBlock(b, "FICHIER GUITAR PRO v3.00", 5);
  b.U32(10);  // the title's field size, then the file ends
  WriteFile(source, b.Bytes());
  FileRun run = ConvertPath(source);
  EXPECT_EQ(run.Result, 1);
  EXPECT_EQ(run.Report, " EOF in " + source +
                            "\r\nFICHIER GUITAR PRO v3.00\r\nOfs 0x00000023 M:1 T:1 Nt:1 S:1\r\n" +
                            kNotTranslated + "1 Strange file...\r\n");
}

TEST(ConvertFileTest, FailedConversionLeavesAnExistingDestinationAlone) {
  TempDir dir;
  std::string source = dir / "bad.gp4";
  WriteFile(source, std::vector<uint8_t>{'\n', 'x'});
  WriteFile(dir / "bad.svf", std::string("keep me"));
  FileRun run = ConvertPath(source);
  EXPECT_EQ(run.Result, ResFileType);
  EXPECT_EQ(ReadFile(dir / "bad.svf"), (std::vector<uint8_t>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
}

// Every file and folder under `root`, relative and sorted, folders with a trailing '/'.
std::vector<std::string> EntriesUnder(const fs::path& root) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(e.path(), root).string();
    names.push_back(e.is_directory() ? name + "/" : name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ConvertFileTest, UnreadableSourceIsReportedAndNothingIsWritten) {
  TempDir dir;
  std::string source = dir / "song.gp4";
  WriteFile(source, BuildSong(SimpleSong()));
  fs::permissions(source, fs::perms::none);
  std::string text;
  ASSERT_TRUE(RunUnprivileged(
      dir.Path(),
      [&] {
        FileRun run = ConvertPath(source);
        return std::to_string(run.Result) + "|" + run.Report;
      },
      &text));
  EXPECT_EQ(text, "1|Can't open " + source + "\n");
  EXPECT_EQ(EntriesUnder(dir.Path()), std::vector<std::string>{"song.gp4"});
}

// A converted document that cannot be saved: the failure is reported, no partial or
// temporary file is left, and a document already in its place stays as it was. Run in a
// child process, as a user that permissions refuse and with a limit on file sizes.
TEST(ConvertFileTest, FailedSavesAreReportedAndLeaveNothingBehind) {
  struct Case {
    const char* Name;
    std::string Destination;           // under the folder "out"; absolute when it starts with '/'
    std::vector<std::string> Folders;  // made under "out" first
    bool OldDocument;                  // "out/song.svf" holds an older document
    bool ReadOnly;                     // "out" may be read and entered, not written
    rlim_t SizeLimit;                  // 0: none
    std::string Report;                // with "OUT/" for the folder
    std::vector<std::string> Left;     // what "out" holds afterwards
    bool DocumentReadOnly = false;     // the older document may be read, not written
  };
  const Case cases[] = {
      {"folder missing",
       "none/song.svf",
       {},
       false,
       false,
       0,
       "Can't create/open OUT/none/song.svf\n",
       {}},
      {"destination is a folder",
       "song.svf",
       {"song.svf"},
       false,
       false,
       0,
       "Can't create/open OUT/song.svf\n",
       {"song.svf/"}},
      {"folder read-only",
       "song.svf",
       {},
       true,
       true,
       0,
       "Can't create/open OUT/song.svf\n",
       {"song.svf"}},
      {"derived name in a read-only folder",
       "",
       {},
       true,
       true,
       0,
       "Can't create/open OUT/song.svf\n",
       {"song.gp4", "song.svf"}},
      {"short write", "song.svf", {}, true, false, 100, "Write error OUT/song.svf\n", {"song.svf"}},
      {"short write on a new file",
       "song.svf",
       {},
       false,
       false,
       100,
       "Write error OUT/song.svf\n",
       {}},
      {"older document read-only",
       "song.svf",
       {},
       true,
       false,
       0,
       "Can't create/open OUT/song.svf\n",
       {"song.svf"},
       true},
      {"a device, as in a batch",
       "/dev/full",
       {},
       false,
       false,
       0,
       "Can't create/open /dev/full\n",
       {}},
  };
  const std::vector<uint8_t> song = BuildSong(SimpleSong());
  const std::string old = "an older document, kept";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Destination == "/dev/full" && !fs::exists("/dev/full")) continue;
    TempDir dir;
    std::string out = dir / "out";
    fs::create_directory(out);
    for (const std::string& f : c.Folders) fs::create_directory(out + "/" + f);
    if (c.OldDocument) WriteFile(out + "/song.svf", old);
    // Without a destination the document is named after a source in "out" itself.
    std::string source = c.Destination.empty() ? out + "/song.gp4" : dir / "song.gp4";
    WriteFile(source, song);
    if (c.ReadOnly) fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
    if (c.DocumentReadOnly) fs::permissions(out + "/song.svf", fs::perms::owner_read);
    std::string destination = c.Destination.empty() || c.Destination[0] == '/'
                                  ? c.Destination
                                  : out + "/" + c.Destination;
    std::string text;
    ASSERT_TRUE(RunUnprivileged(
        dir.Path(),
        [&] {
          if (c.SizeLimit && !LimitFileSize(c.SizeLimit)) return std::string("no limit");
          FileRun run = ConvertPath(source, destination.empty() ? nullptr : destination.c_str());
          return std::to_string(run.Result) + "|" + run.Report;
        },
        &text));
    std::string report = c.Report;
    if (report.find("OUT/") != std::string::npos) report.replace(report.find("OUT/"), 3, out);
    EXPECT_EQ(text, "1|" + report);
    fs::permissions(out, fs::perms::owner_all);
    EXPECT_EQ(EntriesUnder(out), c.Left);
    if (c.OldDocument) {
      EXPECT_EQ(ReadFile(out + "/song.svf"), std::vector<uint8_t>(old.begin(), old.end()));
    }
  }
}

TEST(DeriveDestinationTest, ExtensionOfTheFileNameOnly) {
  struct Case {
    const char* Source;
    const char* Derived;
  };
  const Case cases[] = {
      {"/tabs/song.gp4", "/tabs/song.svf"},       {"/tabs/song", "/tabs/song.svf"},
      {"/tabs/my.song.GP3", "/tabs/my.song.svf"}, {"./song", "./song.svf"},
      {"../v1.2/song", "../v1.2/song.svf"},       {"song.gtp", "song.svf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Source);
    char out[kMaxPath + 1];
    ASSERT_TRUE(DeriveDestination(c.Source, out, sizeof out));
    EXPECT_STREQ(out, c.Derived);
  }
}

TEST(DeriveDestinationTest, LimitIs260Characters) {
  char out[kMaxPath + 1];
  std::string fits = "/" + std::string(255, 'a') + ".gp4";  // derives 256 + 4 = 260
  EXPECT_TRUE(DeriveDestination(fits.c_str(), out, sizeof out));
  EXPECT_EQ(std::strlen(out), 260u);
  std::string over = "/" + std::string(256, 'a') + ".gp4";
  EXPECT_FALSE(DeriveDestination(over.c_str(), out, sizeof out));
}

class SaveDocumentTest : public ::testing::Test {
 protected:
  FileRun Save(const std::string& destination, const std::vector<uint8_t>& bytes,
               OutputKinds kinds = OutputKinds::FilesOnly, const FileId& source = {0, 0}) {
    ReportCapture capture;
    uint16_t result = SaveDocument(destination.c_str(), bytes.data(),
                                   static_cast<uint32_t>(bytes.size()), source, kinds);
    return {result, capture.Text()};
  }
  // Nothing but the named entries is left in the folder (no temporary file).
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.Path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  TempDir dir_;
  const std::vector<uint8_t> doc_ = {1, 2, 3, 4};
};

TEST_F(SaveDocumentTest, WritesAndReplaces) {
  std::string out = dir_ / "song.svf";
  ASSERT_EQ(Save(out, doc_).Result, 0);
  EXPECT_EQ(ReadFile(out), doc_);
  WriteFile(out, std::string("older and longer content"));
  ASSERT_EQ(Save(out, doc_).Result, 0);
  EXPECT_EQ(ReadFile(out), doc_);
  EXPECT_EQ(Entries(), std::vector<std::string>{"song.svf"});
}

// A device is written only when the user named it, and a short write is reported then.
TEST_F(SaveDocumentTest, ADeviceIsWrittenOnlyWhenNamed) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  FileRun named = Save("/dev/full", doc_, OutputKinds::StreamsToo);
  EXPECT_EQ(named.Result, 1);
  EXPECT_EQ(named.Report, "Write error /dev/full\n");
  FileRun batch = Save("/dev/full", doc_);
  EXPECT_EQ(batch.Result, 1);
  EXPECT_EQ(batch.Report, "Can't create/open /dev/full\n");
  EXPECT_TRUE(fs::exists("/dev/full"));
}

TEST_F(SaveDocumentTest, TheSourceHasALineOfItsOwn) {
  std::string source = dir_ / "song.gp3";
  WriteFile(source, std::string("source"));
  struct stat st {};
  ASSERT_EQ(stat(source.c_str(), &st), 0);
  FileRun run = Save(source, doc_, OutputKinds::FilesOnly, {st.st_dev, st.st_ino});
  EXPECT_EQ(run.Result, 1);
  EXPECT_EQ(run.Report, source + " is the source file: not written\r\n");
}

TEST_F(SaveDocumentTest, UnwritablePlaces) {
  fs::create_directory(dir_ / "folder.svf");
  FileRun folder = Save(dir_ / "folder.svf", doc_);
  EXPECT_EQ(folder.Result, 1);
  EXPECT_EQ(folder.Report, "Can't create/open " + (dir_ / "folder.svf") + "\n");

  FileRun missing = Save(dir_ / "no/such/folder.svf", doc_);
  EXPECT_EQ(missing.Result, 1);
  EXPECT_EQ(missing.Report, "Can't create/open " + (dir_ / "no/such/folder.svf") + "\n");

  if (geteuid() != 0) {  // root writes into read-only folders anyway
    fs::create_directory(dir_ / "ro");
    WriteFile(dir_ / "ro/song.svf", std::string("old"));
    fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    FileRun readOnly = Save(dir_ / "ro/song.svf", doc_);
    EXPECT_EQ(readOnly.Result, 1);
    EXPECT_EQ(ReadFile(dir_ / "ro/song.svf"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  }
}

}  // namespace
}  // namespace lorvane::test

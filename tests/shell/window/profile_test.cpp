/*
 * Checks how single keys and whole sections of an ini file are read and written, using real files
 * in temporary directories. The larger tests walk a table whose rows give a starting file or value
 * and the expected result. What the writers leave on disk is compared byte for byte, so blank
 * lines, line ends and comments count as much as the values. The table tests of the writers also
 * read the result back, which ties the reader and the writer to the same rules for quotes, blanks
 * and the case of names.
 */
#include "shell/window/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes = test::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// The room counts the terminator. The buffer starts full of 'x' with no NUL in it, so the returned
// text is right only if the call writes a terminated result, even when the file, section or key is
// missing.
std::string Read(const std::string& path, const char* section, const char* key, size_t room = 255) {
  std::vector<char> out(room, 'x');
  ReadProfileString(path, section, key, out.data(), room);
  return out.data();
}

TEST(ReadProfileString, FindsTheKeyOfTheSection) {
  struct Row {
    const char* Name;
    std::optional<std::string> File;  // none: no file at all
    std::string Value;
  };
  // The first match wins at both levels: once the first [lorvane] is found to lack the key, a
  // later section of the same name is not searched, so that row expects an empty text. A line
  // splits at its first equal sign, which is why "/a=b/" survives whole. Blanks are trimmed before
  // one matching pair of quotes is taken off, so blanks inside the quotes stay. A missing key and
  // an empty value both read as "".
  const Row rows[] = {
      {"no file", std::nullopt, ""},
      {"empty file", "", ""},
      {"no such section", "[other]\nszDestDir=/out/\n", ""},
      {"section without the key", "[lorvane]\nszSourceDir=/music/\n", ""},
      {"the key", "[lorvane]\nszDestDir=/out/\n", "/out/"},
      {"among other sections and keys",
       "[a]\nszDestDir=/a/\n[lorvane]\nx=1\nszDestDir=/out/\n[b]\nszDestDir=/b/\n", "/out/"},
      {"names in any case", "[LORVANE]\nSZDESTDIR=/out/\n", "/out/"},
      {"blanks around the names and the value", "  [ lorvane ]  \n\t szDestDir \t= \t/out/ \t\n",
       "/out/"},
      {"lines ending in CR LF", "[lorvane]\r\nszDestDir=/out/\r\n", "/out/"},
      {"last line without its end", "[lorvane]\nszDestDir=/out/", "/out/"},
      {"an empty value", "[lorvane]\nszDestDir=\n", ""},
      {"an equal sign inside the value", "[lorvane]\nszDestDir=/a=b/\n", "/a=b/"},
      {"double quotes taken off", "[lorvane]\nszDestDir=\" /my folder/ \"\n", " /my folder/ "},
      {"single quotes taken off", "[lorvane]\nszDestDir='/out/'\n", "/out/"},
      {"quotes that do not match are kept", "[lorvane]\nszDestDir=\"/out/'\n", "\"/out/'"},
      {"a lone quote is kept", "[lorvane]\nszDestDir=\"\n", "\""},
      {"the first of two keys", "[lorvane]\nszDestDir=/one/\nszDestDir=/two/\n", "/one/"},
      {"only the first section of the name", "[lorvane]\nx=1\n[b]\n[lorvane]\nszDestDir=/out/\n",
       ""},
      {"a comment is no key", "[lorvane]\n;szDestDir=/out/\n", ""},
      {"a line without an equal sign is no key", "[lorvane]\nszDestDir\n", ""},
      {"a key before any section", "szDestDir=/out/\n[lorvane]\n", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TempDir dir;
    std::string path = dir / "lorvane.ini";
    // Without a File the path stays absent, which is a different case from a file of no bytes.
    if (row.File) test::WriteFile(path, *row.File);
    EXPECT_EQ(Read(path, "lorvane", "szDestDir"), row.Value);
  }
}

// A value that is too long gives an empty text, not a shortened one, since a cut path would name
// another place. With a room of 255, 254 characters and the terminator fill it exactly (254 + 1 =
// 255), while 255 characters would need 256 and read as "".
TEST(ReadProfileString, AValueThatDoesNotFitItsRoomReadsAsEmpty) {
  struct Row {
    const char* Name;
    size_t Length;
    bool Read;
  };
  const Row rows[] = {
      {"room less two", 253, true},
      {"room less one: the terminator fills the room", 254, true},
      {"as long as the room", 255, false},
      {"longer", 300, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TempDir dir;
    std::string path = dir / "lorvane.ini";
    std::string value(row.Length, 'v');
    value.front() = '/';
    test::WriteFile(path, "[lorvane]\nszDestDir=" + value + "\n");
    EXPECT_EQ(Read(path, "lorvane", "szDestDir", 255), row.Read ? value : "");
  }
}

TEST(WriteProfileString, ChangesOneKeyAndKeepsEveryOtherLine) {
  struct Row {
    const char* Name;
    std::optional<std::string> Before;  // none: no file at all
    std::string Value;
    std::string After;
  };
  // A replaced key keeps its place, but its line is written anew from the caller's spelling: "
  // SZDESTDIR = /old/ " becomes "szDestDir=/out/" while the header stays [LorVane]. A new key goes
  // above the blank lines that end its section, so the gap before the next section remains. Quotes
  // are added only where the reader would otherwise change the value: " /out/ " would lose its
  // blanks and "'/out/'" its own quotes, but a quote at one end has no partner and is left alone.
  const Row rows[] = {
      {"no file", std::nullopt, "/out/", "[lorvane]\nszDestDir=/out/\n"},
      {"empty file", "", "/out/", "[lorvane]\nszDestDir=/out/\n"},
      {"the value replaced in its place",
       "[a]\nx=1\n[lorvane]\nszSourceDir=/s/\nszDestDir=/old/\nz=3\n[b]\ny=2\n", "/out/",
       "[a]\nx=1\n[lorvane]\nszSourceDir=/s/\nszDestDir=/out/\nz=3\n[b]\ny=2\n"},
      {"a key written in another case", "[LorVane]\n  SZDESTDIR = /old/ \n", "/out/",
       "[LorVane]\nszDestDir=/out/\n"},
      {"the key added after the last line of its section",
       "[lorvane]\nszSourceDir=/s/\n\n[b]\ny=2\n", "/out/",
       "[lorvane]\nszSourceDir=/s/\nszDestDir=/out/\n\n[b]\ny=2\n"},
      {"the key added to a section that holds none", "[lorvane]\n[b]\ny=2\n", "/out/",
       "[lorvane]\nszDestDir=/out/\n[b]\ny=2\n"},
      {"the key added to a last line without its end", "[lorvane]\nszSourceDir=/s/", "/out/",
       "[lorvane]\nszSourceDir=/s/\nszDestDir=/out/\n"},
      {"the section added after a blank line", "[b]\ny=2\n", "/out/",
       "[b]\ny=2\n\n[lorvane]\nszDestDir=/out/\n"},
      {"the section added after a last line without its end", "[b]\ny=2", "/out/",
       "[b]\ny=2\n\n[lorvane]\nszDestDir=/out/\n"},
      {"no second blank line before the section", "[b]\ny=2\n\n", "/out/",
       "[b]\ny=2\n\n[lorvane]\nszDestDir=/out/\n"},
      {"comments kept", "; mine\n[lorvane]\n; where to\nszDestDir=/old/\n", "/out/",
       "; mine\n[lorvane]\n; where to\nszDestDir=/out/\n"},
      {"lines ending in CR LF keep them", "[b]\r\ny=2\r\n", "/out/",
       "[b]\r\ny=2\r\n\r\n[lorvane]\r\nszDestDir=/out/\r\n"},
      {"a value replaced in a CR LF file", "[lorvane]\r\nszDestDir=/old/\r\n", "/out/",
       "[lorvane]\r\nszDestDir=/out/\r\n"},
      {"an empty value", "[lorvane]\nszDestDir=/old/\n", "", "[lorvane]\nszDestDir=\n"},
      {"outer blanks kept by quotes", std::nullopt, " /out/ ",
       "[lorvane]\nszDestDir=\" /out/ \"\n"},
      {"enclosing quotes kept by quotes", std::nullopt, "'/out/'",
       "[lorvane]\nszDestDir=\"'/out/'\"\n"},
      {"a quote at one end only needs none", std::nullopt, "\"/out/",
       "[lorvane]\nszDestDir=\"/out/\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TempDir dir;
    std::string path = dir / "lorvane.ini";
    if (row.Before) test::WriteFile(path, *row.Before);
    ASSERT_TRUE(WriteProfileString(path, "lorvane", "szDestDir", row.Value.c_str()));
    EXPECT_EQ(ReadText(path), row.After);
    // The bytes alone do not show that the quoting can be undone, so the value must also come back
    // exactly as it was given.
    EXPECT_EQ(Read(path, "lorvane", "szDestDir"), row.Value);
    // The directory is new for each row, so its listing must hold the ini file and nothing else.
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.Path()))
      names.push_back(test::Utf8Path(e.path().filename()));
    EXPECT_EQ(names, std::vector<std::string>{"lorvane.ini"}) << "no new file left beside it";
  }
}

// These values look like other parts of the format: quotes, an equal sign, a comment, a section
// header. They are harmless after "szSourceDir=" only if a line is judged by its start. The file
// is shared by all the values, so from the second one on an older value is being replaced.
TEST(WriteProfileString, ReadsBackEveryValueAsWritten) {
  const char* values[] = {"/plain/",
                          "",
                          " lead",
                          "trail ",
                          "\tboth\t",
                          "\"q\"",
                          "'q'",
                          "\"half",
                          "half'",
                          "a=b",
                          "; not a comment",
                          "[not a section]",
                          "\xC3\xA9t\xC3\xA9/"};
  TempDir dir;
  std::string path = dir / "lorvane.ini";
  for (const char* value : values) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(WriteProfileString(path, "lorvane", "szSourceDir", value));
    // Writing a second key makes the writer parse a file that already holds the odd value. If that
    // value were taken for a header or a comment, one of the two reads below would fail.
    ASSERT_TRUE(WriteProfileString(path, "lorvane", "szDestDir", "/out/"));
    EXPECT_EQ(Read(path, "lorvane", "szSourceDir"), value);
    EXPECT_EQ(Read(path, "lorvane", "szDestDir"), "/out/");
  }
}

// A line break cannot be stored in a format of one line per key: "/a\nb/" would become
// "szDestDir=/a" followed by a stray line "b/". The call has to refuse before it touches the file,
// and a lone CR counts as a break as well.
TEST(WriteProfileString, RefusesALineBreakAndLeavesTheFile) {
  const char* values[] = {"/a\nb/", "/a\rb/", "\n"};
  for (const char* value : values) {
    SCOPED_TRACE(value);
    TempDir dir;
    std::string path = dir / "lorvane.ini";
    test::WriteFile(path, "[lorvane]\nszDestDir=/old/\n");
    EXPECT_FALSE(WriteProfileString(path, "lorvane", "szDestDir", value));
    EXPECT_EQ(ReadText(path), "[lorvane]\nszDestDir=/old/\n");
  }
}

TEST(WriteProfileString, FailsWhereNoFileCanBeWrittenOrRead) {
  TempDir dir;
  // The writer creates the file but not the folder it belongs in, so a missing parent is a failure
  // and stays missing.
  EXPECT_FALSE(WriteProfileString(dir / "missing/lorvane.ini", "lorvane", "szDestDir", "/out/"));
  EXPECT_FALSE(fs::exists(dir / "missing"));
  // A folder in the file's place can be neither read nor replaced.
  fs::create_directory(dir / "lorvane.ini");
  EXPECT_FALSE(WriteProfileString(dir / "lorvane.ini", "lorvane", "szDestDir", "/out/"));
  EXPECT_TRUE(fs::is_directory(dir / "lorvane.ini"));
}

#ifndef _WIN32
// Writing through a symbolic link must change the file it points to. Replacing the path itself
// would turn the link into a plain file and leave the target with its old text.
TEST(WriteProfileString, ReplacesTheFileALinkLeadsToAndKeepsItsMode) {
  TempDir dir;
  std::string target = dir / "kept.ini";
  std::string link = dir / "lorvane.ini";
  test::WriteFile(target, "[b]\ny=2\n");
  // 0640 differs from the 0644 that a new file gets under the common umask of 022, so a mode that
  // was not carried over would be noticed.
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  fs::create_symlink(target, link);
  ASSERT_TRUE(WriteProfileString(link, "lorvane", "szDestDir", "/out/"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadText(target), "[b]\ny=2\n\n[lorvane]\nszDestDir=/out/\n");
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  // st_mode also holds the file type; the mask leaves only the permission bits and the set-id and
  // sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}
#endif

// Unlike the writer of a single key, this one owns the whole section: old keys and comments inside
// it go, and the header is rewritten in the caller's spelling, so [LIST] becomes [list]. The
// section keeps its position between its neighbours. An empty list removes the header too, instead
// of leaving a bare section.
TEST(WriteProfileSection, MakesTheSectionHoldExactlyItsKeysAndKeepsEveryOtherLine) {
  struct Row {
    const char* Name;
    std::optional<std::string> Before;
    ProfileKeys Keys;
    std::string After;
  };
  const Row rows[] = {
      {"a new file", std::nullopt, {{"a", "1"}, {"b", " 2 "}}, "[list]\na=1\nb=\" 2 \"\n"},
      {"after the other sections",
       "[lorvane]\nszDestDir=/out/\n",
       {{"a", "1"}},
       "[lorvane]\nszDestDir=/out/\n\n[list]\na=1\n"},
      {"in place of the old keys, between two sections",
       "[x]\nk=1\n[LIST]\nold=1\n; a note\nolder=2\n[y]\nk=2\n",
       {{"a", "1"}},
       "[x]\nk=1\n[list]\na=1\n[y]\nk=2\n"},
      {"an empty list takes the section out",
       "[x]\nk=1\n[list]\nold=1\n[y]\nk=2\n",
       {},
       "[x]\nk=1\n[y]\nk=2\n"},
      {"the file's own line ends",
       "[x]\r\nk=1\r\n",
       {{"a", "1"}},
       "[x]\r\nk=1\r\n\r\n[list]\r\na=1\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TempDir dir;
    std::string path = dir / "lorvane.ini";
    if (row.Before) test::WriteFile(path, *row.Before);
    ASSERT_TRUE(WriteProfileSection(path, "list", row.Keys));
    EXPECT_EQ(ReadText(path), row.After);
    // The keys come back in their order with the quotes taken off, so b is " 2 " again. After an
    // empty list the section is gone, and that reads as no keys.
    EXPECT_EQ(ReadProfileSection(path, "list"), row.Keys);
  }
}

TEST(WriteProfileSection, RefusesALineBreakAndLeavesTheFile) {
  TempDir dir;
  std::string path = dir / "lorvane.ini";
  test::WriteFile(path, "[list]\na=1\n");
  // The good key comes first on purpose: one bad value refuses the whole list, so "a" must not
  // have changed to 2 either.
  EXPECT_FALSE(WriteProfileSection(path, "list", {{"a", "2"}, {"b", "x\ny"}}));
  EXPECT_EQ(ReadText(path), "[list]\na=1\n");
  // A file that does not exist reads as a section without keys.
  EXPECT_EQ(ReadProfileSection(dir / "none.ini", "list"), ProfileKeys{});
}

}  // namespace
}  // namespace lorvane

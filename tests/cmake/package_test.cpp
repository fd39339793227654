// The Debian package that cpack makes of the installation (the PackageBuild test builds
// it first): its fields, what it holds, and its programs and manual page run unpacked,
// as dpkg would install them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/job.h"
#include "temp_dir.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

// Examines the package through dpkg-deb, without installing it: one test reads its control fields,
// the others unpack it into a temporary folder and look at or run what is there. Shell commands go
// through RunCommand, whose captured output Lines, Fields and PackageNames turn into values to
// compare. PackageTest unpacks afresh for each of its tests, so they can run in any order, but the
// package file must already exist. This flag widens what is expected to the window's program,
// files and libraries.
constexpr bool kWithWindow = LORVANE_WITH_WINDOW;
// Side lengths in pixels. They give both the icon paths the package must hold and the sizes
// checked in the PNG headers, so a size added to the package has to be added here too.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// No leading slash: the path is joined to the unpacking folder and also compared with paths
// relative to it.
const std::string kManPage = "usr/share/man/man1/lorvane-cli.1.gz";

struct CommandRun {
  int Status;  // -1 when the command did not exit
  std::string Out;
  std::string Err;
};

std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Makes one shell word of the text. A single quote inside closes the quoting, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The redirections are appended to the end of the text, so `command` should be a single simple
// command. With /dev/null as its input, a command that reads input meets the end at once instead
// of waiting.
CommandRun RunCommand(const std::string& command) {
  TempDir io;
  std::string line =
      command + " >" + Quoted(io / "out") + " 2>" + Quoted(io / "err") + " </dev/null";
  int status = std::system(line.c_str());
  // std::system gives a wait status, not the exit code: an exit with 1 arrives as 256 on Linux,
  // and WEXITSTATUS turns it back into 1. Both files are read here, while `io` still exists.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Text(ReadFile(io / "out")),
          Text(ReadFile(io / "err"))};
}

// Empty lines within the text are kept, which the reading of the help's command list relies on. A
// newline at the very end adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The package's control fields, by name.
std::map<std::string, std::string> Fields() {
  CommandRun run = RunCommand("dpkg-deb -f " + Quoted(LORVANE_PACKAGE));
  // An ASSERT can't be used in a function that returns a value, so a failure is noted and the
  // fields found are returned, perhaps none.
  EXPECT_EQ(run.Status, 0) << run.Err;
  std::map<std::string, std::string> fields;
  for (const std::string& line : Lines(run.Out)) {
    size_t colon = line.find(": ");
    // A line that starts with a space continues the field above, as in a long Description, and is
    // passed over: only a field's first line is kept.
    if (line.empty() || line[0] == ' ' || colon == std::string::npos) continue;
    fields[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return fields;
}

// "libc6 (>= 2.34), libqt6core6 (>= 6.2.0) | x" -> {"libc6", "libqt6core6", "x"}
std::set<std::string> PackageNames(const std::string& relation) {
  std::set<std::string> names;
  // A name counts only at the start or after a comma or a bar, so the version in "(>= 2.34)" is
  // not taken for one. The plus signs are needed for "libstdc++6".
  std::regex name("(^|[,|]) *([a-z0-9][a-z0-9+.-]*)");
  for (std::sregex_iterator it(relation.begin(), relation.end(), name), end; it != end; ++it) {
    names.insert((*it)[2]);
  }
  return names;
}

bool IsExecutable(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

// Whether `word` stands in `text` on its own, not as part of a longer option or word.
bool Mentions(const std::string& text, const std::string& word) {
  // A hit inside a longer word doesn't end the search. For "-o" in "--out -o", the hit at 1
  // follows a hyphen and is refused, and the one at 6 is accepted.
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    auto isWordChar = [](char c) {
      // isalnum is undefined for negative values, which a plain char above 127 may have, hence the
      // cast.
      return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
    };
    bool before = at == 0 || !isWordChar(text[at - 1]);
    bool after = at + word.size() == text.size() || !isWordChar(text[at + word.size()]);
    if (before && after) return true;
  }
  return false;
}

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test's body from running, so the tests may take the
    // unpacked files for granted.
    ASSERT_TRUE(fs::is_regular_file(LORVANE_PACKAGE)) << LORVANE_PACKAGE;
    CommandRun unpack =
        RunCommand("dpkg-deb -x " + Quoted(LORVANE_PACKAGE) + " " + Quoted(root_.Path().string()));
    ASSERT_EQ(unpack.Status, 0) << unpack.Err;
  }

  // Already quoted for the shell, so that arguments can be appended directly.
  std::string Cli() const { return Quoted((root_.Path() / "usr/bin/lorvane-cli").string()); }

  TempDir root_;
};

TEST(Package, IsNamedAndVersionedAsTheConverterAndDependsOnWhatItsProgramsLinkTo) {
  EXPECT_EQ(fs::path(LORVANE_PACKAGE).filename().string(),
            std::string("lorvane_") + LORVANE_PACKAGE_VERSION + "_" + LORVANE_PACKAGE_ARCHITECTURE +
                ".deb");
  // Ties the version given to the package to the one compiled into the converter, so that raising
  // just one of them fails.
  EXPECT_EQ(std::string("V") + LORVANE_PACKAGE_VERSION, kConverterVersion);

  std::map<std::string, std::string> fields = Fields();
  // A field the package lacks is read from the map as an empty string, so it fails the comparison.
  EXPECT_EQ(fields["Package"], "lorvane");
  EXPECT_EQ(fields["Version"], LORVANE_PACKAGE_VERSION);
  EXPECT_EQ(fields["Architecture"], LORVANE_PACKAGE_ARCHITECTURE);
  EXPECT_FALSE(fields["Maintainer"].empty());
  EXPECT_FALSE(fields["Description"].empty());

  // dpkg-shlibdeps found these in the programs, with the versions they need.
  const std::string depends = fields["Depends"];
  EXPECT_NE(depends.find("libc6 (>= "), std::string::npos) << depends;
  std::set<std::string> wanted = {"libc6", "libstdc++6"};
  if (kWithWindow) wanted.insert({"libqt6core6", "libqt6gui6", "libqt6widgets6"});
  std::set<std::string> names = PackageNames(depends);
  // Only these names are required; further dependencies are accepted.
  for (const std::string& name : wanted)
    EXPECT_TRUE(names.count(name)) << name << " in " << depends;
}

TEST_F(PackageTest,
       HoldsTheProgramsTheDesktopEntryItsFileTypesTheIconsAndTheManualPageAndNothingElse) {
  std::set<std::string> wanted = {"usr/bin/lorvane-cli", kManPage};
  if (kWithWindow) {
    wanted.insert({"usr/bin/lorvane", "usr/share/applications/lorvane.desktop",
                   "usr/share/mime/packages/lorvane.xml",
                   "usr/share/icons/hicolor/scalable/apps/lorvane.svg"});
    for (int size : kIconSizes) {
      std::string folder = std::to_string(size) + "x" + std::to_string(size);
      wanted.insert("usr/share/icons/hicolor/" + folder + "/apps/lorvane.png");
    }
  }
  std::set<std::string> held;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root_.Path())) {
    // Folders are left out, so only files and links are compared.
    if (!e.is_directory()) held.insert(fs::relative(e.path(), root_.Path()).string());
  }
  // Comparing whole sets makes an extra file fail as well as a missing one.
  EXPECT_EQ(held, wanted);
  EXPECT_TRUE(IsExecutable(root_.Path() / "usr/bin/lorvane-cli"));
  if (kWithWindow) {
    EXPECT_TRUE(IsExecutable(root_.Path() / "usr/bin/lorvane"));
  }
}

TEST_F(PackageTest, TheDesktopEntryNamesTheIconWhichComesInEverySizeItClaims) {
  if (!kWithWindow) GTEST_SKIP() << "the window is not built";
  std::vector<std::string> entry =
      Lines(Text(ReadFile(root_ / "usr/share/applications/lorvane.desktop")));
  EXPECT_EQ(std::count(entry.begin(), entry.end(), "Icon=lorvane"), 1);

  std::string drawing = Text(ReadFile(root_ / "usr/share/icons/hicolor/scalable/apps/lorvane.svg"));
  EXPECT_NE(drawing.find("<svg"), std::string::npos);
  for (int size : kIconSizes) {
    SCOPED_TRACE(size);
    std::string folder = std::to_string(size) + "x" + std::to_string(size);
    std::vector<uint8_t> png =
        ReadFile(root_ / ("usr/share/icons/hicolor/" + folder + "/apps/lorvane.png"));
    // The checks below read up to byte 23: 8 bytes of signature, then 4 each for the chunk's
    // length, name, width and height.
    ASSERT_GE(png.size(), 24u);
    // The signature, then the IHDR chunk: its length, its name, width and height.
    EXPECT_EQ(std::string(png.begin(), png.begin() + 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    // PNG stores numbers with the highest byte first: 0, 0, 0, 48 gives 48. The bytes are widened
    // to unsigned 32 bits before the shift, as an int could overflow when shifted by 24.
    auto bigEndian = [&](size_t i) {
      return uint32_t{png[i]} << 24 | uint32_t{png[i + 1]} << 16 | uint32_t{png[i + 2]} << 8 |
             png[i + 3];
    };
    EXPECT_EQ(bigEndian(16), static_cast<uint32_t>(size));
    EXPECT_EQ(bigEndian(20), static_cast<uint32_t>(size));
  }
}

TEST_F(PackageTest, TheUnpackedCliRuns) {
  CommandRun version = RunCommand(Cli() + " --version");
  EXPECT_EQ(version.Status, 0) << version.Err;
  EXPECT_EQ(version.Out, std::string(kConverterVersion) + "\n");
}

TEST_F(PackageTest, TheManualPageFormatsWithoutWarnings) {
  // The fixed locale and width keep the output the same on differently set up machines. Warnings
  // go to standard error, which is why that must be empty below.
  CommandRun man = RunCommand("LC_ALL=C MANWIDTH=80 man --warnings -l " + Quoted(root_ / kManPage));
  EXPECT_EQ(man.Status, 0);
  EXPECT_EQ(man.Err, "");
  std::vector<std::string> lines = Lines(man.Out);
  ASSERT_FALSE(lines.empty());
  // Searching backwards from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(lines[0].rfind("LORVANE-CLI(1)", 0), 0u) << lines[0];
  EXPECT_NE(man.Out.find("lorvane-cli - convert Guitar Pro tablature into Scrivane documents"),
            std::string::npos);
  for (const char* section :
       {"SYNOPSIS", "COMMANDS", "OPTIONS", "OPTION LETTERS", "THE REPORT", "EXIT STATUS"}) {
    // Headings stand alone at the left margin, so the same words in indented text don't count.
    EXPECT_TRUE(std::count(lines.begin(), lines.end(), section)) << section;
  }
}

// The page is read as written, its escaped hyphens as hyphens, against what the program
// itself says it takes, so that a command or an option added without its page fails here.
TEST_F(PackageTest, TheManualPageDocumentsEveryCommandAndOptionTheHelpNames) {
  CommandRun page = RunCommand("gzip -dc " + Quoted(root_ / kManPage));
  ASSERT_EQ(page.Status, 0) << page.Err;
  // Font changes such as \fB, \f(CW and \f[BI] are removed first: \fB\-\-out\fR ends up as --out.
  // Left in, the B would touch the option, and Mentions would take both for one longer word.
  std::string source = std::regex_replace(page.Out, std::regex(R"(\\f(\(..|\[[^\]]*\]|.))"), "");
  source = std::regex_replace(source, std::regex(R"(\\-)"), "-");

  CommandRun help = RunCommand(Cli() + " --help");
  ASSERT_EQ(help.Status, 0);
  std::vector<std::string> commands;
  bool inCommands = false;
  for (const std::string& line : Lines(help.Out)) {
    if (line == "Commands:") {
      inCommands = true;
    } else if (inCommands && line.empty()) {
      inCommands = false;
    } else if (inCommands) {
      // Expects each command indented by two spaces: in "  abc  text" the next space is at 5,
      // which gives 3 letters from position 2. Without a space after the name, the rest of the
      // line is taken.
      commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  // With no commands found, the loop below would pass without checking anything.
  ASSERT_FALSE(commands.empty());

  // An option must follow the start, white space or one of [ ( | and a comma, so the hyphen in
  // "lorvane-cli" starts none. "[-o|--out]" gives both "-o" and "--out".
  std::regex option(R"((^|[\s\[(|,])(--?[a-z][a-z0-9-]*))");
  auto optionsOf = [&](const std::string& text) {
    std::set<std::string> names;
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
      names.insert((*it)[2]);
    return names;
  };
  for (const std::string& name : optionsOf(help.Out)) EXPECT_TRUE(Mentions(source, name)) << name;
  size_t exitStatus = source.find(".SH EXIT STATUS");
  ASSERT_NE(exitStatus, std::string::npos);
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    // The space after the name keeps a longer command that begins alike from matching. The newline
    // in the next check does the same for the exit status section, where the search starts at that
    // heading.
    EXPECT_NE(source.find(".SS \"" + command + " "), std::string::npos);
    EXPECT_NE(source.find(".B " + command + "\n", exitStatus), std::string::npos);
    CommandRun commandHelp = RunCommand(Cli() + " " + command + " --help");
    ASSERT_EQ(commandHelp.Status, 0);
    std::set<std::string> names = optionsOf(commandHelp.Out);
    EXPECT_FALSE(names.empty());
    for (const std::string& name : names) EXPECT_TRUE(Mentions(source, name)) << name;
  }
}

}  // namespace
}  // namespace lorvane::test

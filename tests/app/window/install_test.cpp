// The installation of the build: both programs and the window's desktop entry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

// Installs the finished build into a temporary prefix and checks the files that land there, then
// checks the file type definitions in the source tree. The two tests share no state: each works in
// a TempDir of its own. Installed text files are compared byte for byte with their sources through
// ReadText, which reads in binary and gives an empty string for a file it can't open. The type
// definitions are first searched as text, then handed to update-mime-database where that tool is
// found.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The owner's execute bit decides. stat follows symbolic links, so a link to a program passes,
// while a missing path gives false.
bool IsExecutable(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

TEST(Install, PutsBothProgramsInBinWithADesktopEntryForTheWindowItsIconAndTheManualPage) {
  TempDir prefix;
  // The quotes keep paths with spaces whole. Only standard output is dropped, so messages on
  // standard error still show in the test's output.
  std::string command = std::string("\"") + LORVANE_CMAKE + "\" --install \"" + LORVANE_BUILD_DIR +
                        "\" --prefix \"" + prefix.Path().string() + "\" >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(IsExecutable(prefix.Path() / "bin/lorvane"));
  EXPECT_TRUE(IsExecutable(prefix.Path() / "bin/lorvane-cli"));

  const fs::path entry = prefix.Path() / "share/applications/lorvane.desktop";
  // Checked before reading, because ReadText gives the same empty string for a missing file as for
  // an empty one.
  ASSERT_TRUE(fs::is_regular_file(entry));
  const std::string text = ReadText(entry);
  EXPECT_EQ(text, ReadText(fs::path(LORVANE_SOURCE_DIR) / "app/window/lorvane.desktop"));
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "[Desktop Entry]");
  // A file manager's "Open with" hands the files on as paths, for the types named.
  for (const char* wanted : {"Type=Application", "Name=Lorvane", "Exec=lorvane %F", "Icon=lorvane",
                             "Terminal=false", "MimeType=application/x-guitar-pro;"}) {
    SCOPED_TRACE(wanted);
    // Whole lines are compared, so "Name=Lorvane" inside a longer key's line doesn't count, and a
    // line that stands twice fails as a missing one does.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), wanted), 1);
  }
  EXPECT_EQ(ReadText(prefix.Path() / "share/icons/hicolor/scalable/apps/lorvane.svg"),
            ReadText(fs::path(LORVANE_SOURCE_DIR) / "app/window/icons/lorvane.svg"));
  EXPECT_TRUE(fs::is_regular_file(prefix.Path() / "share/icons/hicolor/48x48/apps/lorvane.png"));
  EXPECT_TRUE(fs::is_regular_file(prefix.Path() / "share/man/man1/lorvane-cli.1.gz"));
  EXPECT_EQ(ReadText(prefix.Path() / "share/mime/packages/lorvane.xml"),
            ReadText(fs::path(LORVANE_SOURCE_DIR) / "app/window/lorvane.xml"));
}

// The package file of the types, under the program's name, defines the type the desktop
// entry names for every extension the window reads, as shared-mime-info reads it.
TEST(Install, TheFileTypesAreOnesSharedMimeInfoTakes) {
  const std::string types = ReadText(fs::path(LORVANE_SOURCE_DIR) / "app/window/lorvane.xml");
  EXPECT_NE(types.find("<mime-type type=\"application/x-guitar-pro\">"), std::string::npos);
  for (const char* glob : {"*.gtp", "*.gp3", "*.gp4", "*.gp5"}) {
    EXPECT_NE(types.find(std::string("<glob pattern=\"") + glob + "\"/>"), std::string::npos)
        << glob;
  }
  // The text checks above need no tool, so they have run even where the rest is skipped.
  if (std::system("command -v update-mime-database >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "update-mime-database is not installed";
  }
  TempDir share;
  // update-mime-database takes the "mime" folder, reads the XML files in its "packages" folder and
  // writes globs2 beside that.
  fs::create_directories(share.Path() / "mime/packages");
  fs::copy_file(fs::path(LORVANE_SOURCE_DIR) / "app/window/lorvane.xml",
                share.Path() / "mime/packages/lorvane.xml");
  std::string command = "update-mime-database '" + (share.Path() / "mime").string() + "' 2>&1";
  // The order of redirections matters: standard error goes to the old standard output first, and
  // only then is standard output dropped, so error messages stay visible.
  ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0);
  const std::string globs = ReadText(share.Path() / "mime/globs2");
  for (const char* glob : {"*.gtp", "*.gp3", "*.gp4", "*.gp5"}) {
    // A line of globs2 reads weight, type, pattern, such as "50:application/x-guitar-pro:*.gp3".
    // The search starts at the type, so the weight may be anything.
    EXPECT_NE(globs.find(std::string("application/x-guitar-pro:") + glob), std::string::npos)
        << glob << " in " << globs;
  }
}

}  // namespace
}  // namespace lorvane::test

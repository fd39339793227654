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

// Runs the build's own install step into a temporary prefix and then checks the resulting tree on
// disk. The desktop entry and the drawing are compared byte for byte with their sources, while the
// 48x48 icon and the manual page need only exist as regular files.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Looks at the owner's execute bit only, and stat follows a symbolic link to its target.
bool IsExecutable(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

TEST(Install, PutsBothProgramsInBinWithADesktopEntryForTheWindowItsIconAndTheManualPage) {
  TempDir prefix;
  // Double quotes keep paths with spaces whole in the shell. Only stdout is dropped, so a failing
  // install still shows its errors.
  std::string command = std::string("\"") + LORVANE_CMAKE + "\" --install \"" + LORVANE_BUILD_DIR +
                        "\" --prefix \"" + prefix.Path().string() + "\" >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(IsExecutable(prefix.Path() / "bin/lorvane"));
  EXPECT_TRUE(IsExecutable(prefix.Path() / "bin/lorvane-cli"));

  const fs::path entry = prefix.Path() / "share/applications/lorvane.desktop";
  ASSERT_TRUE(fs::is_regular_file(entry));
  const std::string text = ReadText(entry);
  EXPECT_EQ(text, ReadText(fs::path(LORVANE_SOURCE_DIR) / "app/window/lorvane.desktop"));
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "[Desktop Entry]");
  for (const char* wanted :
       {"Type=Application", "Name=Lorvane", "Exec=lorvane", "Icon=lorvane", "Terminal=false"}) {
    SCOPED_TRACE(wanted);
    // Whole lines are compared, so "Exec=lorvane %f" would count 0 and a repeated key 2.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), wanted), 1);
  }
  EXPECT_EQ(ReadText(prefix.Path() / "share/icons/hicolor/scalable/apps/lorvane.svg"),
            ReadText(fs::path(LORVANE_SOURCE_DIR) / "app/window/icons/lorvane.svg"));
  EXPECT_TRUE(fs::is_regular_file(prefix.Path() / "share/icons/hicolor/48x48/apps/lorvane.png"));
  EXPECT_TRUE(fs::is_regular_file(prefix.Path() / "share/man/man1/lorvane-cli.1.gz"));
}

}  // namespace
}  // namespace lorvane::test

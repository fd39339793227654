// What the window tests share: a window opened on a settings file in a temporary
// folder, answered by fake dialogs; clicks and keys through Qt Test; and the report
// texts of the failing files the batches run over.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "conversion.h"
#include "env_guard.h"
#include "fake_dialogs.h"
#include "shell/batch/file_system.h"
#include "shell/window/main_dialog.h"
#include "shell/window/settings_file.h"
#include "temp_dir.h"
#include "test_paths.h"

namespace lorvane::test {

namespace fs = std::filesystem;

// A file that is no Guitar Pro file: its first byte gives a short identification that
// matches none, so its conversion fails with "Bad file type".
inline const std::string kNotATab = "\tplain text, not a tab\n";

inline std::string CurrentDir() {
  return Utf8Path(fs::current_path());
}

// The system's reason for a file that is not there, as a report gives it.
inline std::string NotFoundReason() {
#ifdef _WIN32
  return SystemReason(2);  // ERROR_FILE_NOT_FOUND
#else
  return "no such file or directory";
#endif
}

// Brings the current directory back when a test has moved it.
class CurrentDirGuard {
 public:
  CurrentDirGuard() : saved_(fs::current_path()) {}
  ~CurrentDirGuard() { fs::current_path(saved_); }
  CurrentDirGuard(const CurrentDirGuard&) = delete;
  CurrentDirGuard& operator=(const CurrentDirGuard&) = delete;

 private:
  fs::path saved_;
};

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() : config_(kSettingsFolderVariable, temp_ / "config") {}

  std::string SettingsFile() const { return temp_ / "config/lorvane.ini"; }

  // Opens the window on the settings file and shows it. A batch shows every step as it
  // comes, so that a test can act between two files; the tests of the refreshes in
  // blocks set the window's own interval again.
  std::unique_ptr<MainDialog> Open() {
    auto window = std::make_unique<MainDialog>(dialogs_, SettingsFile());
    window->SetRefreshInterval(0);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
  }

  static void Click(MainDialog& window, int id) {
    QTest::mouseClick(window.Control(id), Qt::LeftButton);
  }

  static bool Enabled(MainDialog& window, int id) { return window.Control(id)->isEnabled(); }

  static void Tick(MainDialog& window, int id, bool ticked) {
    auto* box = static_cast<QAbstractButton*>(window.Control(id));
    if (box->isChecked() != ticked) Click(window, id);
  }

  // Replaces the destination box's text as the user would.
  static void TypeDestination(MainDialog& window, const std::string& text) {
    auto* box = static_cast<QLineEdit*>(window.Control(kIdDestDir));
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, QString::fromStdString(text));
  }

  static std::string BoxText(MainDialog& window, int id) {
    return static_cast<QLineEdit*>(window.Control(id))->text().toStdString();
  }

  // Adds the paths to the list through Add files, one dialog each.
  void AddFiles(MainDialog& window, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      dialogs_.OpenAnswers.push_back(std::vector<std::string>{path});
      Click(window, kIdAddFiles);
    }
  }

  TempDir temp_;
  EnvGuard config_;
  FakeDialogs dialogs_;
};

}  // namespace lorvane::test

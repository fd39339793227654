/*
 * Runs the program from start to exit inside the test process, works its window as a user would
 * and compares the settings file left behind. A timer started ahead of the program reaches the
 * window from within the event loop, and a lambda from the test then clicks, types or looks. File
 * and folder dialogs are answered from queues in `dialogs_`, which also records the calls. Some
 * tests run the program twice on the same settings file to show that one start picks up what the
 * last one saved.
 */
#include "shell/window/program.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "shell/window/settings.h"
#include "window_fixture.h"

namespace lorvane::test {
namespace {

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

class ProgramTest : public WindowTest {
 protected:
  // The temporary folder becomes the current one, which gives relative arguments and the default
  // destination a known base. `cwd_` is constructed before this body runs, so the guard is in
  // place before the folder changes.
  ProgramTest() { fs::current_path(temp_.Path()); }

  // Runs the program with `paths` as its arguments; `act` works the window once it is
  // open, and then the user presses Escape (or `act` has ended the window already).
  int Run(const std::function<void(MainDialog&)>& act, const std::vector<std::string>& paths = {}) {
    // RunProgram does not return until the window has ended, so the work must be scheduled
    // beforehand. The timer polls every 10 ms because the window does not exist yet.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
      auto* window = dynamic_cast<MainDialog*>(QApplication::activeModalWidget());
      if (!window || !window->isVisible()) return;
      // Stopping comes before `act`, which may run an event loop of its own; a timer still ticking
      // there would call `act` a second time. Deletion is deferred because the lambda now running
      // belongs to this timer's connection.
      timer->stop();
      timer->deleteLater();
      act(*window);
      if (window->isVisible()) QTest::keyClick(window, Qt::Key_Escape);
    });
    timer->start();
    return RunProgram(dialogs_, paths);
  }

  // Gives the full text expected of a file holding this section alone. `options` needs at least
  // two characters, the first for bDrumsTab and the second for bSv262: "10" gives bDrumsTab=1 and
  // bSv262=0.
  std::string Saved(const std::string& dest, const std::string& source,
                    const char* options = "00") const {
    return "[lorvane]\nszDestDir=" + dest + "\nszSourceDir=" + source +
           "\nbDrumsTab=" + options[0] + "\nbSv262=" + options[1] + "\n";
  }

  // As a member of the derived class it is destroyed before the members of WindowTest.
  CurrentDirGuard cwd_;
};

TEST_F(ProgramTest, WritesBothFoldersAtExitEvenWhenNothingChanged) {
  const std::string here = CurrentDir() + "/";
  std::string box;
  EXPECT_EQ(Run([&](MainDialog& window) { box = BoxText(window, kIdDestDir); }), 0);
  EXPECT_EQ(box, here);
  EXPECT_EQ(ReadText(SettingsFile()), Saved(here, ""));
}

// The stored "/out" has no closing slash, yet the box and the saved file show "/out/". The browser
// is opened on "/music" without the slash, and its answer is saved with one. Both folder keys keep
// their places, source first, and the two option keys are added at the end of the section.
TEST_F(ProgramTest, ReadsTheFoldersAtStartAndKeepsTheRestOfTheFile) {
  fs::create_directories(temp_ / "config");
  WriteFile(SettingsFile(), "[mine]\nkey=1\n[lorvane]\nszSourceDir=/music/\nszDestDir=/out\n");
  std::string box;
  std::string offered;
  EXPECT_EQ(Run([&](MainDialog& window) {
              box = BoxText(window, kIdDestDir);
              // The answer is queued ahead of the click that asks for it.
              dialogs_.BrowseAnswers.push_back("/music/rock");
              Click(window, kIdAddTree);
            }),
            0);
  EXPECT_EQ(box, "/out/");
  ASSERT_EQ(dialogs_.BrowseCalls.size(), 1u);
  EXPECT_EQ(dialogs_.BrowseCalls[0].Folder, "/music");
  EXPECT_EQ(ReadText(SettingsFile()),
            "[mine]\nkey=1\n[lorvane]\nszSourceDir=/music/rock/\nszDestDir=/out/"
            "\nbDrumsTab=0\nbSv262=0\n");
}

// What counts is that a convert took the destination, not that it succeeded: a.gp4 is no tab and
// is reported as a bad file type, yet the typed folder is saved. The source folder changes in both
// rows, because adding the file is enough for that.
TEST_F(ProgramTest, SavesATypedDestinationOnlyOnceAConvertHasTakenIt) {
  fs::create_directories(temp_ / "typed");
  WriteFile(temp_ / "a.gp4", kNotATab);
  WriteSettings(SettingsFile(), "/out/", "/music/");
  struct Row {
    const char* Name;
    bool Convert;
    std::string Saved;
  };
  const Row rows[] = {
      {"typed and used", true, temp_ / "typed"},
      {"typed and never used", false, "/out/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // The run of the previous row has saved over these settings, so each row starts from them
    // afresh.
    WriteSettings(SettingsFile(), "/out/", "/music/");
    std::string report;
    EXPECT_EQ(Run([&](MainDialog& window) {
                AddFiles(window, {temp_ / "a.gp4"});
                TypeDestination(window, temp_ / "typed");
                if (row.Convert) Click(window, kIdConvert);
                report = window.ReportText();
              }),
              0);
    EXPECT_EQ(report, row.Convert ? BadFileType(temp_ / "a.gp4") : "");
    EXPECT_EQ(ReadText(SettingsFile()), Saved(row.Saved, temp_ / ""));
  }
}

// A browsed destination needs no convert to be saved, unlike a typed one.
TEST_F(ProgramTest, SavesADestinationChosenWithTheBrowser) {
  WriteSettings(SettingsFile(), "/out/", "");
  EXPECT_EQ(Run([&](MainDialog& window) {
              dialogs_.BrowseAnswers.push_back("/elsewhere");
              Click(window, kIdBrowseDest);
            }),
            0);
  EXPECT_EQ(ReadText(SettingsFile()), Saved("/elsewhere/", ""));
}

TEST_F(ProgramTest, TheNextStartShowsWhatTheLastOneSaved) {
  fs::create_directories(temp_ / "typed");
  WriteFile(temp_ / "a.gp4", kNotATab);
  EXPECT_EQ(Run([&](MainDialog& window) {
              AddFiles(window, {temp_ / "a.gp4"});
              TypeDestination(window, temp_ / "typed/");
              Click(window, kIdConvert);
            }),
            0);
  std::string box;
  std::string start;
  EXPECT_EQ(Run([&](MainDialog& window) {
              box = BoxText(window, kIdDestDir);
              dialogs_.OpenAnswers.push_back(std::nullopt);
              Click(window, kIdAddFiles);
              // The open request should start in the folder of the file added during the first
              // run.
              start = dialogs_.OpenCalls.back().Request.StartDir;
            }),
            0);
  EXPECT_EQ(box, temp_ / "typed/");
  EXPECT_EQ(start, temp_ / "");
}

TEST_F(ProgramTest, TheCloseBoxEndsTheProgramToo) {
  WriteSettings(SettingsFile(), "/out/", "/music/");
  EXPECT_EQ(Run([&](MainDialog& window) {
              dialogs_.BrowseAnswers.push_back("/music/jazz");
              Click(window, kIdAddTree);
              // The window is already gone when `act` returns, so Run sends no Escape and closing
              // has to save by itself.
              window.close();
            }),
            0);
  EXPECT_EQ(ReadText(SettingsFile()), Saved("/out/", "/music/jazz/"));
}

TEST_F(ProgramTest, KeepsTheOptionsAcrossStarts) {
  struct Row {
    bool DrumsTab;
    bool Sv262;
    const char* Saved;
  };
  // The rows share one settings file, so each starts from the options saved by the one before:
  // going from "10" to "01" has to clear one box and tick the other.
  const Row rows[] = {
      {true, false, "10"}, {false, true, "01"}, {true, true, "11"}, {false, false, "00"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Saved);
    EXPECT_EQ(Run([&](MainDialog& window) {
                Tick(window, kIdDrumsTab, row.DrumsTab);
                Tick(window, kIdSv262, row.Sv262);
              }),
              0);
    EXPECT_EQ(ReadText(SettingsFile()), Saved(CurrentDir() + "/", "", row.Saved));
    SavedOptions shown{};
    // This second start changes nothing; it shows whether the saved options reach the boxes.
    EXPECT_EQ(Run([&](MainDialog& window) { shown = window.TickedOptions(); }), 0);
    EXPECT_EQ(shown.DrumsTab, row.DrumsTab);
    EXPECT_EQ(shown.Sv262, row.Sv262);
  }
}

TEST_F(ProgramTest, KeepsADestinationOfEveryLengthTheBoxTakes) {
  // A read needs room for the terminator as well, so a value of 260 characters takes a buffer of
  // at least 261.
  for (size_t length : {size_t{255}, size_t{256}, size_t{259}, size_t{260}}) {
    SCOPED_TRACE(length);
    std::string dest = temp_ / "";
    // Pads to the exact length: with a prefix of 20 characters, 255 takes 234 letters and the
    // closing slash. The prefix must be shorter than `length`, or the unsigned subtraction wraps.
    dest += std::string(length - dest.size() - 1, 'd') + "/";
    ASSERT_EQ(dest.size(), length);
    // The first start types the folder and converts; the second touches nothing, so its box can be
    // filled from the settings file alone.
    for (int start = 0; start < 2; ++start) {
      std::string box;
      EXPECT_EQ(Run([&](MainDialog& window) {
                  if (start == 0) {
                    TypeDestination(window, dest);
                    // This file is never created; the convert still takes the destination.
                    AddFiles(window, {temp_ / "gone.gp4"});
                    Click(window, kIdConvert);
                  }
                  box = BoxText(window, kIdDestDir);
                }),
                0);
      EXPECT_EQ(box, dest) << "start " << start;
      EXPECT_EQ(ReadText(SettingsFile()), Saved(dest, temp_ / "")) << "start " << start;
    }
  }
}

TEST_F(ProgramTest, TakesTheFilesAndFoldersItIsGiven) {
  fs::create_directories(temp_ / "rock");
  WriteFile(temp_ / "a.gp4", kNotATab);
  std::vector<std::string> entries;
  bool convert = false;
  EXPECT_EQ(Run(
                [&](MainDialog& window) {
                  entries = window.Entries();
                  convert = window.Control(kIdConvert)->isEnabled();
                },
                {"a.gp4", temp_ / "rock"}),
            0);
  // The relative name is completed with the current folder, the folder gains a closing slash, and
  // the order of the arguments is kept.
  EXPECT_EQ(entries, (std::vector<std::string>{temp_ / "a.gp4", temp_ / "rock/"}));
  EXPECT_TRUE(convert);
}

}  // namespace
}  // namespace lorvane::test

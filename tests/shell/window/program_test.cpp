/*
 * Runs the whole program in the test process, works its window the way a user would, and checks
 * both what the window shows and what is in the settings file afterwards. RunProgram does not
 * return until the window has ended, so the fixture's Run sets a timer beforehand that hands the
 * open window to the test's function and then closes it. Dialog answers have to be queued in
 * dialogs_ before the click that asks for them. Tests that start the program twice pass state
 * between the starts through the settings file, so they also cover reading back what was saved.
 */
#include "shell/window/program.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QUrl>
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
  // The temporary directory becomes the current one because the program uses the current directory
  // as its default destination and resolves relative arguments against it.
  ProgramTest() { fs::current_path(temp_.Path()); }

  // Runs the program with `paths` as its arguments; `act` works the window once it is
  // open, and then the user closes it (or `act` has ended the window already).
  int Run(const std::function<void(MainDialog&)>& act, const std::vector<std::string>& paths = {}) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
      // The cast gives null both when no modal window is active and when the active one is of
      // another type. In either case the next tick, 10 ms later, tries again.
      auto* window = dynamic_cast<MainDialog*>(QApplication::activeModalWidget());
      if (!window || !window->isVisible()) return;
      // Stopped before `act` runs: if a click in there runs an event loop of its own, another tick
      // would call `act` a second time.
      timer->stop();
      // The timer is still emitting its signal here, so it is deleted later by the event loop and
      // not at once.
      timer->deleteLater();
      act(*window);
      if (window->isVisible()) window->close();
    });
    timer->start();
    return RunProgram(dialogs_, paths);
  }

  // Builds the complete expected file for a section written in the default key order. The two
  // characters of `options` are the two flags in turn: "10" gives bDrumsTab=1 and bSv262=0. A file
  // that already had its keys in another order keeps that order and cannot be compared with this
  // text.
  std::string Saved(const std::string& dest, const std::string& source, const char* options = "00",
                    const std::vector<std::string>& entries = {}) const {
    return "[lorvane]\nszDestDir=" + dest + "\nszSourceDir=" + source +
           "\nbDrumsTab=" + options[0] + "\nbSv262=" + options[1] + "\n" + EntriesOf(entries);
  }

  // The list's own section, after a blank line.
  static std::string EntriesOf(const std::vector<std::string>& entries) {
    // An empty list leaves out the blank line as well as the header.
    if (entries.empty()) return "";
    std::string section = "\n[entries]\n";
    for (size_t i = 0; i < entries.size(); ++i) {
      // Keys are numbered from 1, so two entries become szEntry1 and szEntry2.
      section += "szEntry" + std::to_string(i + 1) + "=" + entries[i] + "\n";
    }
    return section;
  }

  // As a member it is built before the constructor's body changes the current directory, and
  // destroyed before the base class and the temporary directory it holds.
  CurrentDirGuard cwd_;
};

// With no settings file to start from, the destination falls back to the current directory with a
// separator at its end, and the source folder is saved as an empty value.
TEST_F(ProgramTest, WritesBothFoldersAtExitEvenWhenNothingChanged) {
  const std::string here = CurrentDir() + kSeparatorText;
  std::string box;
  EXPECT_EQ(Run([&](MainDialog& window) { box = BoxText(window, kIdDestDir); }), 0);
  EXPECT_EQ(box, here);
  EXPECT_EQ(ReadText(SettingsFile()), Saved(here, ""));
}

// The source stands above the destination in this file and must stay there, since keys are
// replaced in place; the two option keys are new and go to the end of the section. Folders gain a
// closing separator when taken in ("/out" shows as "/out/"), but the browser is offered "/music"
// without one.
TEST_F(ProgramTest, ReadsTheFoldersAtStartAndKeepsTheRestOfTheFile) {
  fs::create_directories(temp_ / "config");
  WriteFile(SettingsFile(), "[mine]\nkey=1\n[lorvane]\nszSourceDir=" + Native("/music/") +
                                "\nszDestDir=" + Native("/out") + "\n");
  std::string box;
  std::string offered;
  EXPECT_EQ(Run([&](MainDialog& window) {
              box = BoxText(window, kIdDestDir);
              dialogs_.BrowseAnswers.push_back(Native("/music/rock"));
              Click(window, kIdAddTree);
            }),
            0);
  EXPECT_EQ(box, Native("/out/"));
  ASSERT_EQ(dialogs_.BrowseCalls.size(), 1u);
  EXPECT_EQ(dialogs_.BrowseCalls[0].Folder, Native("/music"));
  EXPECT_EQ(ReadText(SettingsFile()),
            "[mine]\nkey=1\n[lorvane]\nszSourceDir=" + Native("/music/rock/") +
                "\nszDestDir=" + Native("/out/") + "\nbDrumsTab=0\nbSv262=0\n" +
                EntriesOf({Native("/music/rock/")}));
}

// Typing alone changes only the box; Convert is what makes the text the destination to save. The
// file is not a valid tab, so the conversion reports an error, and the destination is kept all the
// same. It is saved as typed, with no separator added, unlike a folder picked in the browser.
TEST_F(ProgramTest, SavesATypedDestinationOnlyOnceAConvertHasTakenIt) {
  fs::create_directories(temp_ / "typed");
  WriteFile(temp_ / "a.gp4", kNotATab);
  WriteSettings(SettingsFile(), Native("/out/").c_str(), Native("/music/").c_str());
  struct Row {
    const char* Name;
    bool Convert;
    std::string Saved;
  };
  const Row rows[] = {
      {"typed and used", true, temp_ / "typed"},
      {"typed and never used", false, Native("/out/")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    WriteSettings(SettingsFile(), Native("/out/").c_str(), Native("/music/").c_str());
    std::string report;
    EXPECT_EQ(Run([&](MainDialog& window) {
                AddFiles(window, {temp_ / "a.gp4"});
                TypeDestination(window, temp_ / "typed");
                if (row.Convert) Click(window, kIdConvert);
                report = window.ReportText();
              }),
              0);
    EXPECT_EQ(report, row.Convert ? BadFileType(temp_ / "a.gp4") : "");
    EXPECT_EQ(ReadText(SettingsFile()), Saved(row.Saved, temp_ / "", "00", {temp_ / "a.gp4"}));
    // The list is saved too, so without this the second row would start with the first row's file
    // already in it.
    WriteEntries(SettingsFile(), {});
  }
}

// A folder picked in the browser counts at once, without a Convert.
TEST_F(ProgramTest, SavesADestinationChosenWithTheBrowser) {
  WriteSettings(SettingsFile(), Native("/out/").c_str(), "");
  EXPECT_EQ(Run([&](MainDialog& window) {
              dialogs_.BrowseAnswers.push_back(Native("/elsewhere"));
              Click(window, kIdBrowseDest);
            }),
            0);
  EXPECT_EQ(ReadText(SettingsFile()), Saved(Native("/elsewhere/"), ""));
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
              // An answer without a value is enough, as only the folder the dialog is asked to
              // start in matters here.
              dialogs_.OpenAnswers.push_back(std::nullopt);
              Click(window, kIdAddFiles);
              start = dialogs_.OpenCalls.back().Request.StartDir;
            }),
            0);
  EXPECT_EQ(box, temp_ / "typed/");
  EXPECT_EQ(start, temp_ / "");
}

TEST_F(ProgramTest, TheCloseBoxEndsTheProgramToo) {
  WriteSettings(SettingsFile(), Native("/out/").c_str(), Native("/music/").c_str());
  EXPECT_EQ(Run([&](MainDialog& window) {
              dialogs_.BrowseAnswers.push_back(Native("/music/jazz"));
              Click(window, kIdAddTree);
              // The window is closed here already, so Run finds it invisible and does not close it
              // again. Exit code and saved file must be the same as after a normal run.
              window.close();
            }),
            0);
  EXPECT_EQ(ReadText(SettingsFile()),
            Saved(Native("/out/"), Native("/music/jazz/"), "00", {Native("/music/jazz/")}));
}

// Settings carry over from row to row, so both boxes are set explicitly each time. The last row
// follows one with both ticked and so shows that clearing a box is saved as well.
TEST_F(ProgramTest, KeepsTheOptionsAcrossStarts) {
  struct Row {
    bool DrumsTab;
    bool Sv262;
    const char* Saved;
  };
  const Row rows[] = {
      {true, false, "10"}, {false, true, "01"}, {true, true, "11"}, {false, false, "00"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Saved);
    EXPECT_EQ(Run([&](MainDialog& window) {
                Tick(window, kIdDrumsTab, row.DrumsTab);
                Tick(window, kIdSv262, row.Sv262);
              }),
              0);
    EXPECT_EQ(ReadText(SettingsFile()), Saved(CurrentDir() + kSeparatorText, "", row.Saved));
    SavedOptions shown{};
    EXPECT_EQ(Run([&](MainDialog& window) { shown = window.TickedOptions(); }), 0);
    EXPECT_EQ(shown.DrumsTab, row.DrumsTab);
    EXPECT_EQ(shown.Sv262, row.Sv262);
  }
}

// With a room of 255 bytes ReadProfileString would give an empty text for all four lengths, so the
// program has to read its folders with more room than that.
TEST_F(ProgramTest, KeepsADestinationOfEveryLengthTheBoxTakes) {
  for (size_t length : {size_t{255}, size_t{256}, size_t{259}, size_t{260}}) {
    SCOPED_TRACE(length);
    std::string dest = temp_ / "";
    // Pads the path to the exact length: if the temporary path with its separator has 20
    // characters, 255 - 20 - 1 = 234 letters and one closing separator make 255. The subtraction
    // is unsigned, so the temporary path must be shorter than the wanted length.
    dest += std::string(length - dest.size() - 1, 'd') + kSeparatorText;
    ASSERT_EQ(dest.size(), length);
    fs::create_directories(dest);
    WriteEntries(SettingsFile(), {});
    // The first start types the folder and converts, so that it is taken; the second touches
    // nothing and must show the same text from the file, then save it again unchanged.
    for (int start = 0; start < 2; ++start) {
      std::string box;
      EXPECT_EQ(Run([&](MainDialog& window) {
                  if (start == 0) {
                    TypeDestination(window, dest);
                    AddFiles(window, {temp_ / "gone.gp4"});
                    Click(window, kIdConvert);
                  }
                  box = BoxText(window, kIdDestDir);
                }),
                0);
      EXPECT_EQ(box, dest) << "start " << start;
      EXPECT_EQ(ReadText(SettingsFile()), Saved(dest, temp_ / "", "00", {temp_ / "gone.gp4"}))
          << "start " << start;
    }
  }
}

// The relative "a.gp4" becomes a full path and the folder gains its closing separator. Entries
// given as arguments also enable Convert, just as a list built by hand does.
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
  EXPECT_EQ(entries, (std::vector<std::string>{temp_ / "a.gp4", temp_ / "rock/"}));
  EXPECT_TRUE(convert);
}

TEST_F(ProgramTest, TakesFileUrisAsTheLocalPathsTheyName) {
  fs::create_directories(temp_ / "My Songs");
  WriteFile(temp_ / "My Songs/\u00e9t\u00e9.gp4", kNotATab);
  std::vector<std::string> entries;
  const std::string uri =
      QUrl::fromLocalFile(QString::fromStdString(temp_ / "My Songs/\u00e9t\u00e9.gp4"))
          .toString(QUrl::FullyEncoded)
          .toStdString();
  // Makes sure the URI really is encoded; with a plain space in it the test would not show that
  // decoding takes place.
  ASSERT_NE(uri.find("%20"), std::string::npos) << uri;
  EXPECT_EQ(Run([&](MainDialog& window) { entries = window.Entries(); },
                PathsOfArguments({QString::fromStdString(uri)})),
            0);
  EXPECT_EQ(entries, std::vector<std::string>{temp_ / "My Songs/\u00e9t\u00e9.gp4"});
}

TEST(PathsOfArguments, AFileUriIsItsLocalPathAnythingElseAPath) {
  struct Row {
    std::string Argument;
    std::string Path;
  };
  // Only a leading file scheme, in any case, marks a URI: the third row swaps its first four
  // letters for "FILE". A path with "file:" further in stays as it is, and a URI of another scheme
  // is treated as a path. Percent escapes are decoded as UTF-8 bytes, so %C3%A9 is one letter.
  const Row rows[] = {
      {FileUri("/home/u/song.gp5"), Native("/home/u/song.gp5")},
      {FileUri("/home/u/My%20Songs/%C3%A9t%C3%A9.gp4"),
       Native("/home/u/My Songs/\u00e9t\u00e9.gp4")},
      {"FILE" + FileUri("/home/u/a.gp4").substr(4), Native("/home/u/a.gp4")},
      {Native("/home/u/file:name.gp4"), Native("/home/u/file:name.gp4")},
      {"song.gp4", "song.gp4"},
      {Seps("rock/"), Seps("rock/")},
      {"https://example.org/a.gp4", Seps("https://example.org/a.gp4")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Argument);
    EXPECT_EQ(PathsOfArguments({QString::fromStdString(row.Argument)}),
              std::vector<std::string>{row.Path});
  }
}

// The hand-built list is kept in its own section across starts, before what the program
// is given; an empty list leaves no section.
TEST_F(ProgramTest, KeepsTheListAcrossStarts) {
  fs::create_directories(temp_ / "rock");
  WriteFile(temp_ / "a.gp4", kNotATab);
  WriteFile(temp_ / "b.gp4", kNotATab);
  WriteSettings(SettingsFile(), Native("/out/").c_str(), Native("/music/").c_str());
  EXPECT_EQ(Run([&](MainDialog& window) {
              AddFiles(window, {temp_ / "a.gp4"});
              dialogs_.BrowseAnswers.push_back(temp_ / "rock");
              Click(window, kIdAddTree);
            }),
            0);
  const std::vector<std::string> list = {temp_ / "a.gp4", temp_ / "rock/"};
  // The saved source is the folder used last: adding the tree came after adding the file, so it is
  // "rock" and not the folder of a.gp4.
  EXPECT_EQ(ReadText(SettingsFile()), Saved(Native("/out/"), temp_ / "rock/", "00", list));

  std::vector<std::string> entries;
  bool convert = false;
  EXPECT_EQ(Run(
                [&](MainDialog& window) {
                  entries = window.Entries();
                  convert = window.Control(kIdConvert)->isEnabled();
                },
                {temp_ / "b.gp4"}),
            0);
  EXPECT_EQ(entries, (std::vector<std::string>{temp_ / "a.gp4", temp_ / "rock/", temp_ / "b.gp4"}));
  EXPECT_TRUE(convert);

  EXPECT_EQ(Run([&](MainDialog& window) { Click(window, kIdClear); }), 0);
  // The start before this one saved three entries, so Clear has a section to remove. The blank
  // line that stood above [entries] belongs to the section before it and stays, hence the extra
  // line end.
  EXPECT_EQ(ReadText(SettingsFile()), Saved(Native("/out/"), temp_ / "rock/") + "\n");
  EXPECT_EQ(Run([&](MainDialog& window) { entries = window.Entries(); }), 0);
  EXPECT_EQ(entries, std::vector<std::string>{});
}

}  // namespace
}  // namespace lorvane::test

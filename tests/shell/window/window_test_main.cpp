// The window tests' entry: one application object for every test, on the offscreen
// platform unless another is asked for, and a configuration folder of their own so
// that no test can reach the user's settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "env_guard.h"
#include "shell/window/settings_file.h"
#include "temp_dir.h"

int main(int argc, char** argv) {
  using lorvane::test::GetEnv;
  using lorvane::test::SetEnv;
  testing::InitGoogleTest(&argc, argv);
  if (!GetEnv("QT_QPA_PLATFORM")) SetEnv("QT_QPA_PLATFORM", "offscreen");
  lorvane::test::TempDir config;
#ifdef _WIN32
  // Windows' dialog font is wider than Linux's, and the window at its own size would not
  // fit on the offscreen platform's screen of 800 pixels: a screen as wide as a desktop's.
  // Named from the folder it is in, as a drive's colon would end the platform's option.
  std::filesystem::path started = std::filesystem::current_path();
  if (GetEnv("QT_QPA_PLATFORM") == "offscreen") {
    lorvane::test::WriteFile(config / "screen.json",
                             std::string(R"({"screens": [{"name": "desktop", "x": 0, "y": 0,)"
                                         R"( "width": 1280, "height": 1024}]})"));
    std::filesystem::current_path(config.Path());
    SetEnv("QT_QPA_PLATFORM", "offscreen:configfile=screen.json");
  }
#endif
  SetEnv(lorvane::kSettingsFolderVariable, lorvane::test::Utf8Path(config.Path()));
  lorvane::test::TempDir runtime;  // made for the user alone, as Qt wants it
  if (!GetEnv("XDG_RUNTIME_DIR"))
    SetEnv("XDG_RUNTIME_DIR", lorvane::test::Utf8Path(runtime.Path()));
  QApplication app(argc, argv);
#ifdef _WIN32
  std::filesystem::current_path(started);
#endif
  return RUN_ALL_TESTS();
}

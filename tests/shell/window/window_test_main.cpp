// The window tests' entry: one application object for every test, on the offscreen
// platform unless another is asked for, and a configuration folder of their own so
// that no test can reach the user's settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "env_guard.h"
#include "shell/window/settings_file.h"
#include "temp_dir.h"

int main(int argc, char** argv) {
  using lorvane::test::GetEnv;
  using lorvane::test::SetEnv;
  testing::InitGoogleTest(&argc, argv);
  if (!GetEnv("QT_QPA_PLATFORM")) SetEnv("QT_QPA_PLATFORM", "offscreen");
  lorvane::test::TempDir config;
  SetEnv(lorvane::kSettingsFolderVariable, lorvane::test::Utf8Path(config.Path()));
  lorvane::test::TempDir runtime;  // made for the user alone, as Qt wants it
  if (!GetEnv("XDG_RUNTIME_DIR"))
    SetEnv("XDG_RUNTIME_DIR", lorvane::test::Utf8Path(runtime.Path()));
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

// The window tests' entry: one application object for every test, on the offscreen
// platform unless another is asked for, and a configuration folder of their own so
// that no test can reach the user's settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "temp_dir.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  lorvane::test::TempDir config;
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  lorvane::test::TempDir runtime;  // made for the user alone, as Qt wants it
  if (!std::getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

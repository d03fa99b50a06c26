// Test programs that build Qt windows need one QApplication for the whole program.
#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // ctest sets the offscreen platform; test discovery at build time may run without it.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Questions must wait for the tests' answers, and no demo hooks may run.
  unsetenv("CORVAN_AUTOPILOT");
  unsetenv("CORVAN_SNAPSHOT");
  unsetenv("CORVAN_WORLD");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The launcher window as the user sees it: drawn offscreen and looked at
// pixel by pixel where the layout of its lines matters.
#include <QGuiApplication>
#include <QImage>
#include <QProgressBar>
#include <QScreen>

#include <gtest/gtest.h>

#include "LauncherDlg.h"
#include "TestUtil.h"
#include "platform/Platform.h"
#include "platform/World.h"

namespace {

constexpr int kPictureHeight = 170;

class LauncherDlgTest : public testing::Test {
 protected:
  QImage Picture() { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // Pixels of the download line's colour in a column range of its row.
  static int DownloadInk(const QImage& image, int fromX, int toX) {
    int ink = 0;
    for (int y = kPictureHeight + 10; y < kPictureHeight + 30; ++y)
      for (int x = fromX; x < toX; ++x) {
        const QColor c = image.pixelColor(x, y);
        ink += c.red() < 0x90 && c.blue() < 0xA0 && std::abs(c.blue() - c.red()) < 0x40;
      }
    return ink;
  }
  static QImage Status(const QImage& image) { return image.copy(180, 26, image.width() - 190, 40); }

  testutil::TempDir temp;
  testutil::ScopedEnv data{"XDG_DATA_HOME", temp / "data"};
  PlatformContext platform = CreateSimPlatform(ParseWorld("{}", temp / "world.json"));
  CLauncherDlg window{platform, ManagerSettings{temp / "app", "127.0.0.1", 9}};
};

TEST_F(LauncherDlgTest, LayoutAndDownloadLine) {
  EXPECT_FALSE(window.isVisible());   // hidden while it only checks
  EXPECT_EQ(window.size(), QSize(592, kPictureHeight + 50));
  EXPECT_EQ(window.windowTitle(), "Firmware Updater Launcher");
  auto* progress = window.findChild<QProgressBar*>();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->value(), 0);
  EXPECT_EQ(DownloadInk(Picture(), 10, 582), 0);   // no download line before the first download

  window.FileStarted(std::string(200, 'W') + ".exe");
  const QImage drawn = Picture();
  EXPECT_GT(DownloadInk(drawn, 10, 120), 0);
  EXPECT_GT(DownloadInk(drawn, 500, 582), 0);     // one line, to the end of its place...
  EXPECT_EQ(DownloadInk(drawn, 583, 592), 0);     // ...and clipped there

  const std::uint64_t gib = std::uint64_t{1} << 30;
  window.ProgressRange(5 * gib);
  window.ProgressPos(5 * gib / 2);
  EXPECT_EQ(progress->value() * 2, progress->maximum());
  window.ProgressPos(5 * gib);
  EXPECT_EQ(progress->value(), progress->maximum());
}

TEST_F(LauncherDlgTest, StatusLineFollowsTheListedVersion) {
  const QImage verifying = Status(Picture());
  window.MainVersion("2.7.0.0");
  const QImage updating = Status(Picture());
  EXPECT_NE(updating, verifying);
  window.MainVersion("");
  EXPECT_EQ(Status(Picture()), verifying);   // "Verifying version." again
}

TEST_F(LauncherDlgTest, OnlyTheEndOfTheRunClosesIt) {
  window.ShowWindow();
  EXPECT_TRUE(window.isVisible());
  const QRect screen = window.screen()->availableGeometry();
  EXPECT_LE(std::abs(window.frameGeometry().center().x() - screen.center().x()), 1);
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  window.Disappear();
  EXPECT_FALSE(window.isVisible());
}

}  // namespace

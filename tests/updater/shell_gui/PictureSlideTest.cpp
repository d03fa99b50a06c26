// The picture panel's slide: its schedule, and one slide frame by frame.
#include <QTest>

#include <gtest/gtest.h>

#include "shell/PictureSlide.h"
#include "shell/SlideSchedule.h"

namespace {

TEST(SlideSchedule, OffsetsGrowByAFifthPlusOneUpToThePanelWidth) {
  // Each offset adds a fifth of the previous one, by integer division, plus one. For example, 5 +
  // 1 + 1 = 7, 100 + 20 + 1 = 121 and 146 + 29 + 1 = 176.
  EXPECT_EQ(SlideOffsets(), (std::vector<int>{0, 1, 2, 3, 4, 5, 7, 9, 11, 14, 17, 21, 26, 32, 39, 47, 57, 69, 83,
                                              100, 121, 146, 176}));
}

QImage Filled(QColor colour) {
  QImage image(kSlideWidth, 300, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// Columns of the frame in `colour`, counted along row 150.
int Columns(const QImage& frame, QColor colour) {
  int n = 0;
  for (int x = 0; x < frame.width(); ++x) n += frame.pixelColor(x, 150) == colour ? 1 : 0;
  return n;
}

TEST(PictureSlide, OldPictureLeavesThenTheNewOneComesIn) {
  std::vector<QImage> frames;
  CPictureSlide* slide = nullptr;
  // The callback runs once per frame and reads the frame through slide. slide is set right after
  // construction and before Start, so the callback never reads it as null.
  CPictureSlide owner([&] { frames.push_back(slide->Frame()); });
  slide = &owner;
  int done = 0;
  owner.Start({Filled(Qt::red), Filled(Qt::blue), [&] { ++done; }});
  ASSERT_TRUE(QTest::qWaitFor([&] { return done == 1; }, 5000));
  EXPECT_FALSE(owner.Running());

  const std::vector<int> offsets = SlideOffsets();
  const std::size_t n = offsets.size();
  // There are n frames while the red picture leaves, n while the blue one enters, and one final
  // frame with blue filling the panel.
  ASSERT_EQ(frames.size(), 2 * n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(Columns(frames[i], Qt::red), kSlideWidth - offsets[i]) << "out " << i;
    EXPECT_EQ(Columns(frames[n + i], Qt::blue), offsets[i]) << "in " << i;
    // No red remains while the new picture enters, so the old one has left completely before any
    // blue appears.
    EXPECT_EQ(Columns(frames[n + i], Qt::red), 0) << "in " << i;
  }
  EXPECT_EQ(Columns(frames.back(), Qt::blue), kSlideWidth);
}

TEST(PictureSlide, WithoutANewPictureTheOldOneStopsAtItsLastPlace) {
  std::vector<QImage> frames;
  CPictureSlide* slide = nullptr;
  CPictureSlide owner([&] { frames.push_back(slide->Frame()); });
  slide = &owner;
  bool done = false;
  // With an empty image as the new picture, the slide stops after the leaving frames. That gives n
  // + 1 frames, and the last one keeps kSlideWidth minus the last offset of red columns.
  owner.Start({Filled(Qt::red), QImage(), [&] { done = true; }});
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  ASSERT_EQ(frames.size(), SlideOffsets().size() + 1);
  EXPECT_EQ(Columns(frames.back(), Qt::red), kSlideWidth - SlideOffsets().back());
}

}  // namespace

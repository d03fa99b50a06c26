/*
 * Animates the panel picture on a timer. Start resets the step and draws the first frame at once.
 * Each Tick composes one frame over the "MAIN" backdrop at the next offset and asks the page to
 * show it. The rest frame stops the timer and runs the plan's done callback.
 */
#include "shell/PictureSlide.h"

#include <QPainter>

#include "shell/Pictures.h"
#include "shell/SlideSchedule.h"

namespace {
constexpr int kPanelHeight = 300;
}  // namespace

CPictureSlide::CPictureSlide(std::function<void()> show) : show_(std::move(show)), offsets_(SlideOffsets()) {
  timer_.setInterval(kSlideFrameMs);
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

void CPictureSlide::Start(Plan plan) {
  plan_ = std::move(plan);
  step_ = 0;
  Tick();   // the first frame at once
  // When the plan needs only the rest frame, the Tick above has already finished it, so the timer
  // never starts.
  if (FramesLeft() > 0) timer_.start();
}

// The out phase, the in phase, then the picture at rest.
int CPictureSlide::FramesLeft() const {
  const std::size_t n = offsets_.size();
  // The count is one frame per offset for each non-null image, plus one rest frame. With 10
  // offsets: both images give 21, only one gives 11, neither gives 1.
  const std::size_t total = (plan_.out.isNull() ? 0 : n) + (plan_.in.isNull() ? 0 : n) + 1;
  return step_ >= total ? 0 : static_cast<int>(total - step_);
}

void CPictureSlide::Tick() {
  const std::size_t n = offsets_.size();
  std::size_t step = step_++;
  if (!plan_.out.isNull()) {
    // The old picture shifts left by each offset. The new one starts a full slide width to the
    // left and moves right, so offset 0 places it at -kSlideWidth.
    if (step < n) return Compose(plan_.out, -offsets_[step]);
    step -= n;
  }
  if (!plan_.in.isNull()) {
    if (step < n) return Compose(plan_.in, offsets_[step] - kSlideWidth);
    step -= n;
  }
  // At rest: the new picture in place, or the old one where it stopped.
  if (!plan_.in.isNull()) Compose(plan_.in, 0);
  else if (!plan_.out.isNull()) Compose(plan_.out, -offsets_.back());
  timer_.stop();
  // done is moved out before the call, so it runs once even if it calls Start and replaces plan_.
  if (auto done = std::move(plan_.done)) done();
}

void CPictureSlide::Compose(const QImage& picture, int x) {
  // A fresh image for every frame; Frame() returns the one composed last.
  frame_ = QImage(kSlideWidth, kPanelHeight, QImage::Format_RGB32);
  QPainter p(&frame_);
  p.drawImage(QRect(0, 0, kSlideWidth, kPanelHeight), LoadPicture("MAIN", PIC_MAIN));
  p.drawImage(QRect(x, 0, kSlideWidth, kPanelHeight), picture);
  p.end();
  if (show_) show_();
}

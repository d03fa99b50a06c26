#pragma once
#include <QImage>
#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

// One slide of the picture panel, on the user-interface thread: the old
// picture leaves to the left, then the new one comes in from the left. Each
// frame is composed off-screen over "MAIN" and shown by the current page.
class CPictureSlide : public QObject {
 public:
  struct Plan {
    QImage out;                   // leaves to the left; null: nothing leaves
    QImage in;                    // comes in; null: nothing comes in
    std::function<void()> done;   // after the last frame
  };
  // `show` asks the current page to paint the new frame.
  explicit CPictureSlide(std::function<void()> show);

  void Start(Plan plan);   // in place of a slide still running: the last one drawn wins
  bool Running() const { return timer_.isActive(); }
  const QImage& Frame() const { return frame_; }
  int FramesLeft() const;

 private:
  void Tick();
  void Compose(const QImage& picture, int x);

  std::function<void()> show_;
  QTimer timer_;
  Plan plan_;
  std::vector<int> offsets_;
  std::size_t step_ = 0;
  QImage frame_;
};

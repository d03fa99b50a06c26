#pragma once
#include <QColor>
#include <QProgressBar>
#include <string>

// The percentage bar of the download, format and install pages.
class CPercentBar : public QProgressBar {
 public:
  CPercentBar(int id, QWidget* parent);
  int Id() const { return id_; }
  void SetText(const std::string& text);
  void SetTextColor(const QColor& color);
  std::string Text() const;
  // "%2d %%": a leading blank below 10, "100 %" when full.
  static std::string FormatPercent(int percent);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int id_;
  std::string text_;
  QColor textColor_ = Qt::black;
};

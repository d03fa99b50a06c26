#pragma once
#include <QColor>
#include <QDialog>
#include <QRect>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

class CUpdaterHostDlg;
class CInfoField;
class CPercentBar;
class QPushButton;
class QCheckBox;
struct UpdateContext;

struct TextBlock {
  int shown = 0;
  std::string text;
  QColor colour = Qt::black;
  int row = -1;
  int left = 0;            // explicit position: the link only
  int top = 0;
  int width = 0;           // least clickable width: the link only
  int boldFirstLine = 0;   // the note only
  void Set(const std::string& t, QColor c, int r) { shown = 1, text = t, colour = c, row = r; }
};

struct CheckItem {
  int shown = 0;
  std::string text;
  QColor colour = Qt::white;
  int row = -1;
  QRect textRect;
  QRect clickRect;
  int checked = 0;
  void Set(const std::string& t, QColor c, int r) { shown = 1, text = t, colour = c, row = r, checked = 0; }
};

inline constexpr QColor kWhite{255, 255, 255};
inline constexpr QColor kYellow{255, 255, 0};
inline constexpr QColor kRed{255, 0, 0};

// The common page of the wizard: picture band, text blocks, check items, a
// link, value fields and the button row below the band.
class CWizardPage : public QDialog {
 public:
  CWizardPage(int dialogId, CUpdaterHostDlg& host);
  ~CWizardPage() override;

  int DialogId() const { return dialogId_; }
  // Once, when the host's device objects exist (the dialog's initialisation).
  virtual void InitDialog() {}
  virtual void PreparePage() {}
  virtual int StartWork() { return 1; }
  virtual void OnCancelRequest();

  // Controls of the page's template; null when the template has none.
  QPushButton* Button(int id) const;
  CInfoField* Field(int id) const;
  void SetFieldText(int id, const std::string& text);   // and shows the field
  CPercentBar* Bar() const { return bar_; }
  QCheckBox* IncludeFontsBox() const { return fontsBox_; }
  void ClickButton(int id);   // what a click on the button does
  void ClickLink();
  bool ClickCheckItem(int index);   // false for an item not shown
  // Painted once off screen, laid out as it will show: what a first paint
  // loads (pictures, faces, glyphs) is then ready when it shows.
  void Prepaint();

  TextBlock title, body, link, note;
  CheckItem checks[3];
  QRect linkRect;
  int isInfoWindow = 0;
  int customWidth = 0;
  int customHeight = 0;
  std::string caption;
  std::string pictureType;
  int pictureId = 0;

 protected:
  using MessageHandler = std::function<void(std::uintptr_t wParam, std::intptr_t lParam)>;
  void OnMessage(unsigned message, MessageHandler handler) { messageMap_[message] = std::move(handler); }
  void OnCommand(int id, std::function<void()> handler) { commandMap_[id] = std::move(handler); }
  // A check item was clicked (index 0..2).
  virtual void OnCheckItem(int) {}
  // Shows another page, or the Welcome page (the usual Back).
  bool Show(int dialogId);
  // The page's texts from the string table on the usual rows (title 1, body 7, note 13, link 16).
  void SetStandardTexts(int titleId, int bodyId = 0, int noteId = 0, int linkId = 0);
  UpdateContext& Ctx() const;
  CUpdaterHostDlg& host_;

  bool event(QEvent* e) override;
  void showEvent(QShowEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void closeEvent(QCloseEvent*) override;
  void reject() override {}

 private:
  void CreateControls();
  void LayoutButtons();
  void PaintBackBuffer();   // the paint copies the back buffer on screen
  void PaintBand(QPainter& p);
  void PaintTexts(QPainter& p);
  void PaintCheckItems(QPainter& p);
  void PlaceFieldsBelow(int y);
  virtual void PaintPanel(QPainter& p);

  int dialogId_;
  std::map<int, QPushButton*> buttons_;
  std::map<int, CInfoField*> fields_;
  CPercentBar* bar_ = nullptr;
  QCheckBox* fontsBox_ = nullptr;
  std::map<unsigned, MessageHandler> messageMap_;
  std::map<int, std::function<void()>> commandMap_;
};

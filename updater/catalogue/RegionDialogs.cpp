/*
 * Builds and runs the two modal region questions. Each public function fills a RegionQuestion and
 * passes it to Ask. Ask either answers at once under autopilot or shows a dialog with a USA and a
 * Europe button. A clicked button writes its region code into a string owned by Ask's frame and
 * accepts the dialog, so the answer is read only after exec returns.
 */
#include "catalogue/RegionDialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QFont>
#include <cstdio>
#include <vector>

#include "shell/Messages.h"
#include "shell/QtUiPort.h"
#include "shell/StringIds.h"
#include "shell/StringTable.h"

namespace {

// Used only as the buttons' object names, just as the dialog is named after its dialog id.
constexpr int kUsaButton = 1000;
constexpr int kEuropeButton = 1001;

const char* const kJ40Question = "Please select the region you bought your J40 :";
const char* const kJ40NoteSure =
    "*If you are not sure, select either USA or Europe to close\n  this pop-up window, and click Cancel to exit the "
    "utility.\n  Then, disconnect your J40 from the computer and turn it off.";
const char* const kJ40NoteDisplay =
    "  Please refer to the display while the J40 is turning off, as\n  it indicates whether the device is for US or "
    "for EU.";
const char* const kK50Question =
    "Unable to recognize the firmware on your K50.\nPlease select the specification of your K50 in the following "
    "questions:\n\nWhere did you buy your K50?";

// What one question shows: its notes become extra labels below the buttons, in order.
struct RegionQuestion {
  int dialogId;
  std::string caption;
  std::string text;
  std::vector<std::string> notes;
};

// The handler captures `dialog` and `result` by reference; both live in Ask's frame until exec
// returns. `answer` is stored as a pointer, so it must point to a constant that outlives the
// dialog, such as kRegionUsa. setAutoDefault(false) keeps the button from becoming the dialog's
// default, so Enter alone does not pick a region.
QPushButton* AnswerButton(QDialog& dialog, const char* label, int id, const char* answer, std::string& result) {
  auto* button = new QPushButton(QString::fromLatin1(label), &dialog);
  button->setObjectName(QString::number(id));
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &result, answer] {
    result = answer;
    dialog.accept();
  });
  return button;
}

std::string Ask(const RegionQuestion& question, QWidget* owner) {
  // Autopilot shows no window at all. The line is flushed so it appears on stdout at once, before
  // any later output of the run.
  if (AutopilotOn()) {
    std::printf("question: %s -> USA\n", question.text.c_str());
    std::fflush(stdout);
    return kRegionUsa;
  }
  std::string result;
  // Every widget is parented to `dialog`, directly or through its layouts, so all of them go when
  // Ask returns.
  QDialog dialog(owner);
  dialog.setObjectName(QString::number(question.dialogId));
  dialog.setWindowTitle(QString::fromStdString(question.caption));
  dialog.setFont(QFont("Arial", 9));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QString::fromStdString(question.text), &dialog));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(AnswerButton(dialog, "USA", kUsaButton, kRegionUsa, result));
  buttons->addWidget(AnswerButton(dialog, "Europe", kEuropeButton, kRegionEurope, result));
  layout->addLayout(buttons);
  for (const std::string& note : question.notes) layout->addWidget(new QLabel(QString::fromStdString(note), &dialog));
  // exec blocks in its own event loop until a button accepts or the dialog is closed some other
  // way; in that case `result` stays empty.
  dialog.exec();
  return result;
}

}  // namespace

// The J40 question carries a fixed caption and two notes; the K50 question takes its caption from
// the string table and has no notes.
std::string AskJ40Region(QWidget* owner) {
  return Ask({IDD_J40_REGION, "Corvan J40", kJ40Question, {kJ40NoteSure, kJ40NoteDisplay}}, owner);
}

std::string AskK50Region(QWidget* owner) {
  return Ask({IDD_K50_REGION, LoadString(IDS_K50_REGION_CAPTION), kK50Question, {}}, owner);
}

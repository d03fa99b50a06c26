// The wizard host with all twenty pages on the offscreen platform: page
// switching, the cancel question, the end of the run, the Welcome page's
// navigation and the button row.
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Pages.h"
#include "TestUtil.h"
#include "platform/Platform.h"
#include "shell/Messages.h"
#include "shell/StringTable.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardPage.h"
#include "sim/SimBackends.h"

using testutil::ScopedEnv;
using testutil::TempDir;

namespace {

// Passed to every host as the system version. It matches the "major" number of the simulated world
// built below.
constexpr int kWinXP = 5;
constexpr int kWaitMs = 10000;   // only keeps a broken run from hanging

// Answers every message box that becomes modal with `answer` and records what it asked.
class MessageBoxAnswerer {
 public:
  struct Question {
    std::string text;
    std::string caption;
  };

  // The timer fires every 10 ms from the event loop. A box opened with exec() during a click still
  // gets answered, because the modal loop keeps dispatching timer events.
  explicit MessageBoxAnswerer(QMessageBox::StandardButton answer) : answer_(answer) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(10);
  }
  const std::vector<Question>& Asked() const { return asked_; }

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Nothing happens until a visible message box is the active modal widget. The click closes the
    // box, so each question is recorded once.
    if (box == nullptr || !box->isVisible()) return;
    asked_.push_back({box->text().toStdString(), box->windowTitle().toStdString()});
    QAbstractButton* button = box->button(answer_);
    // If the box has no button for the chosen answer, its first button is clicked so that a run
    // never waits on the box.
    if (button == nullptr) button = box->buttons().value(0);
    if (button != nullptr) button->click();
  }

  QMessageBox::StandardButton answer_;
  QTimer timer_;
  std::vector<Question> asked_;
};

// A simulated machine with the host's folders inside a temp folder.
class HostTest : public testing::Test {
 protected:
  // Every host shares the simulated platform and version. A test passes its own factory or
  // services to replace the pages, or the recognition and catalogue steps.
  std::unique_ptr<CUpdaterHostDlg> MakeHost(PageFactory factory = CreateWizardPage, WizardServices services = {}) {
    return std::make_unique<CUpdaterHostDlg>(platform, kWinXP, std::move(factory), std::move(services));
  }
  CWizardPage* Page(int id) {
    CWizardPage* page = host->Page(id);
    EXPECT_NE(page, nullptr) << "no page " << id;
    return page;
  }
  std::vector<CWizardPage*> VisiblePages() const {
    std::vector<CWizardPage*> visible;
    for (CWizardPage* p : host->Pages())
      if (p->isVisible()) visible.push_back(p);
    return visible;
  }
  bool WaitForEnding() {
    return QTest::qWaitFor([this] { return host->Ending(); }, kWaitMs);
  }
  // Gives 0 when no page has been shown, so comparing with a page id fails instead of
  // dereferencing null.
  int CurrentId() const { return host->GetCurrentPage() ? host->GetCurrentPage()->DialogId() : 0; }

  TempDir temp;
  // Members are built in declaration order. The XDG variables therefore point every per-user
  // folder into the temp folder before the platform and host below are created.
  ScopedEnv config{"XDG_CONFIG_HOME", temp / "config"};
  ScopedEnv cache{"XDG_CACHE_HOME", temp / "cache"};
  ScopedEnv data{"XDG_DATA_HOME", temp / "data"};
  ScopedEnv runtime{"XDG_RUNTIME_DIR", temp / "runtime"};
  PlatformContext platform = CreateSimPlatform(
      ParseWorld(R"({"os": {"platform": "nt", "major": 5, "minor": 1}})", temp / "world.json"));
  // The host is built last, from the members above. WelcomeNextGoesWhereTheRecordSays replaces it
  // for each case.
  std::unique_ptr<CUpdaterHostDlg> host = MakeHost();
};

// ---------------------------------------------------------------- pages

TEST_F(HostTest, TwentyPagesInTemplateOrder) {
  std::vector<int> ids;
  for (CWizardPage* p : host->Pages()) ids.push_back(p->DialogId());
  // The host creates one page per id, in this order. It keeps every page hidden until ShowPage is
  // called.
  EXPECT_EQ(ids, (std::vector<int>{103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 137, 138,
                                   140, 141, 142, 143}));
  for (CWizardPage* p : host->Pages()) EXPECT_FALSE(p->isVisible()) << p->DialogId();
}

TEST_F(HostTest, DeviceMatchedNeedsTheWelcomePage) {
  UpdateContext& ctx = host->Context();
  EXPECT_EQ(host->SetDeviceMatched(1), 1);
  EXPECT_EQ(ctx.catalogueMatched, 1);
  EXPECT_EQ(ctx.devicePresent, 1);

  // A factory that returns null for every id leaves the host with no pages. SetDeviceMatched then
  // returns 0 and changes neither field, whether it is asked to set or to clear.
  auto empty = MakeHost([](int, CUpdaterHostDlg&) -> std::unique_ptr<CWizardPage> { return nullptr; });
  EXPECT_TRUE(empty->Pages().empty());
  EXPECT_EQ(empty->SetDeviceMatched(1), 0);
  EXPECT_EQ(empty->Context().catalogueMatched, 0);
  EXPECT_EQ(empty->Context().devicePresent, 0);
  // Both fields are set by hand so the call with 0 can be seen to leave them alone rather than
  // clear them.
  empty->Context().catalogueMatched = empty->Context().devicePresent = 1;
  EXPECT_EQ(empty->SetDeviceMatched(0), 0);
  EXPECT_EQ(empty->Context().catalogueMatched, 1);
  EXPECT_EQ(empty->Context().devicePresent, 1);
}

TEST_F(HostTest, ShowPageSwitchesToExactlyOnePageInPlace) {
  // A null page is refused with 0.
  EXPECT_EQ(host->ShowPage(nullptr), 0);
  CWizardPage* a = Page(IDD_CONNECT);
  CWizardPage* b = Page(IDD_UP_TO_DATE);
  ASSERT_TRUE(a && b);

  host->ShowPage(a);
  // Moving the page by hand gives it a position that the next page must take over.
  a->move(140, 90);
  const QPoint place = a->pos();
  // ShowPage is expected to clear this flag when it switches pages.
  host->Context().pictureAnimating = 1;
  host->ShowPage(b);

  EXPECT_EQ(host->GetPreviousPage(), a);
  EXPECT_EQ(host->GetCurrentPage(), b);
  EXPECT_EQ(VisiblePages(), std::vector<CWizardPage*>{b});
  EXPECT_EQ(b->pos(), place) << "the new page must land where the old one was, frame included";
  EXPECT_EQ(host->Context().pictureAnimating, 0);
}

TEST_F(HostTest, EscapeNeverClosesAPage) {
  CWizardPage* page = Page(IDD_CONNECT);
  ASSERT_TRUE(page);
  host->ShowPage(page);
  QTest::keyClick(page, Qt::Key_Escape);
  // Processing events lets any queued close or reject run before visibility is checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(host->GetCurrentPage(), page);
}

// ---------------------------------------------------------------- cancel and the end of the run

TEST_F(HostTest, CancelAsksAndNoStays) {
  CWizardPage* page = Page(IDD_CONNECT);
  ASSERT_TRUE(page);
  host->ShowPage(page);
  // The answerer must exist before the click, because the question opens during the click and is
  // answered from inside its modal loop.
  MessageBoxAnswerer answerer(QMessageBox::No);
  page->Button(IDC_CANCEL)->click();
  ASSERT_EQ(answerer.Asked().size(), 1u);
  EXPECT_EQ(answerer.Asked()[0].text, LoadString(154));
  EXPECT_EQ(answerer.Asked()[0].caption, LoadString(155));
  EXPECT_EQ(CurrentId(), IDD_CONNECT);
  EXPECT_TRUE(page->isVisible());
}

TEST_F(HostTest, CancelYesShowsTheCancelledPage) {
  host->ShowPage(Page(IDD_CONNECT));
  MessageBoxAnswerer answerer(QMessageBox::Yes);
  Page(IDD_CONNECT)->Button(IDC_CANCEL)->click();
  EXPECT_EQ(answerer.Asked().size(), 1u);
  EXPECT_EQ(CurrentId(), IDD_CANCELLED);
  // Yes does not end the run. The cancelled page is shown instead, and only its Finish button ends
  // the run.
  EXPECT_FALSE(host->Ending());
}

TEST_F(HostTest, ClosingTheCompletionPageEndsWithoutAQuestion) {
  CWizardPage* page = Page(IDD_COMPLETION);
  ASSERT_TRUE(page);
  host->ShowPage(page);
  // An answer of No would keep the run going if a question appeared; the empty list of questions
  // shows that none did.
  MessageBoxAnswerer answerer(QMessageBox::No);
  page->close();
  // The test waits for Ending rather than reading it at once, since it may only be set once the
  // close event has been handled.
  EXPECT_TRUE(WaitForEnding());
  EXPECT_TRUE(answerer.Asked().empty());
}

TEST_F(HostTest, CancelledPageFinishEndsAndBackGoesHome) {
  CWizardPage* cancelled = Page(IDD_CANCELLED);
  ASSERT_TRUE(cancelled);
  host->ShowPage(cancelled);
  cancelled->Button(IDC_BACK)->click();
  EXPECT_EQ(CurrentId(), IDD_WELCOME);
  EXPECT_FALSE(host->Ending());

  // The same page is shown again to check that Finish, unlike Back, ends the run.
  host->ShowPage(cancelled);
  cancelled->Button(IDC_FINISH)->click();
  EXPECT_TRUE(WaitForEnding());
}

// ---------------------------------------------------------------- Welcome page

TEST_F(HostTest, WelcomeTexts) {
  // A picture path is set so the last check can show that showing the Welcome page clears it.
  host->Context().productPicturePath = "/pictures/k50.gif";
  CWizardPage* welcome = Page(IDD_WELCOME);
  ASSERT_TRUE(welcome);
  host->ShowPage(welcome);
  EXPECT_TRUE(welcome->title.shown);
  EXPECT_EQ(welcome->title.text, LoadString(103));
  EXPECT_EQ(welcome->title.row, 1);
  EXPECT_EQ(welcome->title.colour, QColor(Qt::white));
  EXPECT_TRUE(welcome->body.shown);
  EXPECT_EQ(welcome->body.row, 7) << "English";
  EXPECT_TRUE(welcome->link.shown);
  EXPECT_EQ(welcome->link.text, LoadString(262));
  EXPECT_EQ(welcome->link.colour, QColor(Qt::yellow));
  EXPECT_EQ(welcome->link.row, 16);
  EXPECT_TRUE(host->Context().productPicturePath.empty());
}

TEST_F(HostTest, WelcomeNextGoesWhereTheRecordSays) {
  // These services stand in for the real steps: recognition marks the player present and matched,
  // and the catalogue check reports 1.
  WizardServices found;   // recognition finds a player that the catalogue knows
  found.recognisePlayer = [](CUpdaterHostDlg& host) {
    host.Context().devicePresent = 1;
    host.Context().catalogueMatched = 1;
  };
  found.checkCatalogue = [](CUpdaterHostDlg&, bool) { return 1; };
  struct Case {
    const char* name;
    std::function<void(CUpdaterHostDlg&)> setup;
    int shown;
    WizardServices services;
  };
  // An expired updater keeps the Welcome page shown. No network leads to the connection page even
  // without services.
  const Case cases[] = {
      {"no recognition, no catalogue", [](CUpdaterHostDlg&) {}, IDD_CONNECT, {}},
      {"updater expired", [](CUpdaterHostDlg& h) { h.Context().updaterExpired = 1; }, IDD_WELCOME, {}},
      {"no network", [](CUpdaterHostDlg& h) { h.Context().networkAvailable = 0; }, IDD_CONNECTION_REQUIRED, {}},
      {"player found in the catalogue", [](CUpdaterHostDlg&) {}, IDD_FOUND_DEVICE, found},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh host, so record changes from one case do not carry into the next.
    // Replacing the pointer destroys the old host.
    host = MakeHost(CreateWizardPage, c.services);
    c.setup(*host);
    CWizardPage* welcome = Page(IDD_WELCOME);
    ASSERT_TRUE(welcome);
    host->ShowPage(welcome);
    welcome->Button(IDC_NEXT)->click();
    EXPECT_EQ(CurrentId(), c.shown);
    // After each switch, exactly one page is visible.
    EXPECT_EQ(VisiblePages().size(), 1u);
  }
}

// ---------------------------------------------------------------- controls

TEST_F(HostTest, ButtonRowOfTheNewFirmwarePage) {
  CWizardPage* page = Page(IDD_NEW_FIRMWARE);
  ASSERT_TRUE(page);
  host->ShowPage(page);
  QPushButton* back = page->Button(IDC_BACK);
  QPushButton* recovery = page->Button(IDC_RECOVERY);
  QPushButton* update = page->Button(IDC_UPDATE);
  QPushButton* cancel = page->Button(IDC_CANCEL);
  ASSERT_TRUE(back && recovery && update && cancel);

  // Changing the page width or the button spacing breaks these numbers. For example, on a
  // 600-pixel page Cancel's right edge must sit at 595.
  EXPECT_EQ(page->width(), 600);
  EXPECT_EQ(back->x(), 190);
  EXPECT_EQ(recovery->x(), back->x() + back->width() + 2) << "1015 follows 1004";
  EXPECT_EQ(update->x(), recovery->x() + recovery->width() + 2) << "1028 follows 1015";
  EXPECT_EQ(cancel->x() + cancel->width(), 600 - 5);
  for (QPushButton* b : {back, recovery, update, cancel})
    EXPECT_EQ(b->y(), 300 + b->height() / 2) << b->objectName().toStdString();
  EXPECT_EQ(back->text().toStdString(), LoadString(270));
}

TEST_F(HostTest, CompletionOpensBothReadmesButNoProgram) {
  // The simulated shell records every path it is asked to open, so the test can read back both
  // read-mes.
  auto* shell = dynamic_cast<CSimShell*>(platform.shell.get());
  ASSERT_NE(shell, nullptr);
  testutil::WriteFile(temp / "post_readme.txt", "thank you");
  testutil::WriteFile(temp / "readme.txt", "notes");
  // The post read-me is given with a backslash separator. The expected list shows it is opened as
  // temp/post_readme.txt.
  host->Context().postReadmePath = temp.path() + "\\post_readme.txt";   // the system's form, as the record holds it
  host->Context().readmePath = temp / "readme.txt";
  host->ShowPage(Page(IDD_COMPLETION));
  EXPECT_EQ(shell->Opened(), (std::vector<std::string>{temp / "post_readme.txt", temp / "readme.txt"}));

  // After readme.txt becomes a script, preparing the page again raises the count from 2 only to 3,
  // so just one of the two files is opened again.
  testutil::WriteFile(temp / "readme.txt", "#!/bin/sh\necho a package's program\n");
  Page(IDD_COMPLETION)->PreparePage();
  EXPECT_EQ(shell->Opened().size(), 3u);   // the post read-me again, never the program
}

TEST_F(HostTest, IncludeFontsBoxSetsTheRecord) {
  CWizardPage* page = Page(IDD_UP_TO_DATE);
  ASSERT_TRUE(page);
  host->ShowPage(page);
  // The box is found by its object name.
  auto* box = page->findChild<QCheckBox*>("check1023");
  ASSERT_NE(box, nullptr);
  // Each click toggles the record's includeFonts between 1 and 0.
  box->click();
  EXPECT_EQ(host->Context().includeFonts, 1);
  box->click();
  EXPECT_EQ(host->Context().includeFonts, 0);
}

}  // namespace

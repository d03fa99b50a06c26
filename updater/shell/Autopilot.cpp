#include "shell/Autopilot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/AsciiText.h"
#include "platform/HostFolders.h"
#include "platform/UniqueFd.h"
#include "shell/Messages.h"
#include "shell/QtUiPort.h"
#include "shell/Snapshot.h"
#include "shell/UpdaterHostDlg.h"
#include "shell/WizardPage.h"

namespace {

constexpr int kForwardButtons[] = {IDC_NEXT, IDC_UPDATE, IDC_MODE_UPDATE, IDC_FINISH, IDC_CLOSE};
constexpr int kAutopilotPauseMs = 400;

bool PressIfLive(CWizardPage* page, int id) {
  QPushButton* b = page ? page->Button(id) : nullptr;
  if (!b || !b->isVisible() || !b->isEnabled()) return false;
  std::printf("press: %s\n", b->text().toUtf8().constData());
  std::fflush(stdout);
  page->ClickButton(id);
  return true;
}

// "press ID" presses a button of the page, "check N" clicks its check item N (0-2).
bool Perform(CWizardPage* page, const std::string& action) {
  int n = 0;
  if (std::sscanf(action.c_str(), "press %d", &n) == 1) return PressIfLive(page, n);
  if (std::sscanf(action.c_str(), "check %d", &n) == 1 && page && page->ClickCheckItem(n)) {
    std::printf("check: %s\n", Trim(page->checks[n].text, " \t\r\n").c_str());
    std::fflush(stdout);
    return true;
  }
  return false;
}

// CORVAN_AUTOPILOT_ROUTE: "PAGE:ACTION,ACTION;PAGE:..." done on the first
// visit of each page instead of the forward button, for roads the forward
// buttons do not take (the mode change).
using Route = std::map<int, std::vector<std::string>>;

Route ParseRoute(const std::string& text) {
  Route route;
  std::stringstream pages(text);
  for (std::string entry; std::getline(pages, entry, ';');) {
    const auto colon = entry.find(':');
    if (colon == std::string::npos) continue;
    std::stringstream actions(entry.substr(colon + 1));
    std::vector<std::string>& list = route[std::atoi(entry.substr(0, colon).c_str())];
    for (std::string action; std::getline(actions, action, ',');) list.push_back(action);
  }
  return route;
}

// Lines "press ID" from a FIFO press that button on the current page, for
// runs that must leave a page by a button other than the forward one; lines
// "check N" as well.
class CAutopilotControl : public QObject {
 public:
  CAutopilotControl(CUpdaterHostDlg& host, const std::string& path) : QObject(&host), host_(host), path_(path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 && mkfifo(path.c_str(), 0600) == 0) made_ = true;
    // Read and write, so the FIFO never reports a hang-up between writers.
    fd_.Reset(open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!fd_) {
      std::perror(path.c_str());
      return;
    }
    auto* notifier = new QSocketNotifier(fd_.Get(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { Consume(); });
  }
  ~CAutopilotControl() override {
    if (made_) unlink(path_.c_str());
  }

 private:
  void Consume() {
    char buffer[256];
    for (ssize_t n; (n = read(fd_.Get(), buffer, sizeof buffer)) > 0;) pending_.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1)) {
      if (!Perform(host_.GetCurrentPage(), pending_.substr(0, end)))
        std::fprintf(stderr, "autopilot: \"%s\" not done\n", pending_.substr(0, end).c_str());
    }
  }

  CUpdaterHostDlg& host_;
  std::string path_;
  std::string pending_;
  CUniqueFd fd_;
  bool made_ = false;
};

void AfterPage(CUpdaterHostDlg& host, CWizardPage& page, const std::string& snapshot) {
  static bool snapped = false;
  if (!snapshot.empty() && !snapped) {
    snapped = true;
    // Once the event loop has laid the shown page out: grab() draws it whole by itself.
    QTimer::singleShot(0, &page, [&host, &page, snapshot] {
      SaveSnapshot(page, snapshot.c_str());
      host.CloseRequest();
    });
    return;
  }
  if (!AutopilotOn()) return;
  std::printf("page %d: %s\n", page.DialogId(), page.title.text.c_str());
  std::fflush(stdout);
  if (page.isInfoWindow) return;
  static Route route = ParseRoute(Setting("CORVAN_AUTOPILOT_ROUTE", ""));
  QTimer::singleShot(kAutopilotPauseMs, &page, [&host, &page] {
    if (host.GetCurrentPage() != &page) return;
    if (auto planned = route.extract(page.DialogId())) {
      for (const std::string& action : planned.mapped())
        if (!Perform(&page, action)) std::fprintf(stderr, "autopilot: \"%s\" not done\n", action.c_str());
      return;
    }
    for (int id : kForwardButtons)
      if (PressIfLive(&page, id)) return;
  });
}

}  // namespace

void AddDemoServices(WizardServices& services) {
  const std::string snapshot = Setting("CORVAN_SNAPSHOT", "");
  if (snapshot.empty() && !AutopilotOn()) return;
  services.afterPageShown = [snapshot](CUpdaterHostDlg& host, CWizardPage& page) { AfterPage(host, page, snapshot); };
  if (const std::string control = Setting("CORVAN_AUTOPILOT_CONTROL", ""); AutopilotOn() && !control.empty())
    services.prepareHost = [prepare = services.prepareHost, control](CUpdaterHostDlg& host) {
      if (prepare) prepare(host);
      new CAutopilotControl(host, control);   // a child of the host
    };
  if (auto fetch = services.fetchHeadCatalogue)
    services.fetchHeadCatalogue = [fetch](CUpdaterHostDlg& h) {
      fetch(h);
      std::printf("head catalogue: %zu sections\n", h.Context().catalogueSections.size());
      std::fflush(stdout);
    };
}

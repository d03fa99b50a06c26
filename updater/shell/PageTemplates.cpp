/*
 * Holds each page's start state: its buttons with enabled and visible flags, its value fields, its
 * progress bar, and whether it shows the fonts box. The table is built on the first lookup and
 * only read after that. An unknown dialog id gets an empty default template.
 */
#include "shell/PageTemplates.h"

#include <map>

#include "shell/Messages.h"

namespace {

// The three value fields in the order the download, format and install pages list them.
const std::vector<int> kAllFields = {IDC_FIELD_DEVICE, IDC_FIELD_CURRENT, IDC_FIELD_NEW};
// Off keeps a button visible but disabled; Hidden keeps it enabled but unshown. A bare {IDC_NEXT}
// takes the defaults, enabled and visible.
constexpr ButtonSpec Off(int id) { return {id, false, true}; }
constexpr ButtonSpec Hidden(int id) { return {id, true, false}; }

std::map<int, PageTemplate> BuildTemplates() {
  std::map<int, PageTemplate> t;
  // A second add for the same dialog id would replace the first; each id appears once below. The
  // info window is included even though it is not in the page order.
  auto add = [&](PageTemplate p) { t[p.dialogId] = std::move(p); };
  add({IDD_WELCOME, {{IDC_NEXT}, Off(IDC_BACK), {IDC_EXIT}}, {}});
  add({IDD_CONNECT, {{IDC_BACK}, {IDC_CANCEL}, Off(IDC_NEXT)}, {}});
  add({IDD_FOUND_DEVICE, {{IDC_NEXT}, {IDC_BACK}, {IDC_CANCEL}, Hidden(IDC_MODE_CHANGE)}, {IDC_FIELD_DEVICE}});
  add({IDD_DOWNLOAD, {Off(IDC_NEXT), Off(IDC_BACK), {IDC_CANCEL}}, kAllFields, IDC_PROGRESS_DOWNLOAD});
  add({IDD_FORMAT, {Off(IDC_BACK), Off(IDC_NEXT), Off(IDC_CANCEL)}, kAllFields, IDC_PROGRESS_FORMAT});
  add({IDD_INSTALL, {Off(IDC_BACK), Off(IDC_NEXT), Off(IDC_CANCEL)}, kAllFields, IDC_PROGRESS_INSTALL});
  // The trailing 0, true mean no progress bar but the fonts box shown; only this page and the
  // new-firmware page set it.
  add({IDD_UP_TO_DATE, {{IDC_REINSTALL}, {IDC_RECOVERY}, {IDC_BACK}, {IDC_CANCEL}}, kAllFields, 0, true});
  add({IDD_NEW_FIRMWARE, {{IDC_UPDATE}, {IDC_RECOVERY}, {IDC_BACK}, {IDC_CANCEL}}, kAllFields, 0, true});
  add({IDD_COMPLETION, {{IDC_FINISH}}, {IDC_FIELD_DEVICE, IDC_FIELD_CURRENT}});
  add({IDD_FAILURE, {{IDC_RETRY}, {IDC_FINISH}}, kAllFields});
  add({IDD_FORMAT_WARNING, {{IDC_NEXT}, {IDC_BACK}, {IDC_CANCEL}}, kAllFields});
  add({IDD_CANCELLED, {{IDC_FINISH}, {IDC_BACK}}, {}});
  add({IDD_MANUAL_UPDATE, {{IDC_OPEN}, {IDC_BACK}, {IDC_CANCEL}}, {IDC_FIELD_DEVICE, IDC_FIELD_CURRENT}});
  add({IDD_MANUAL_CONFIRM, {{IDC_NEXT}, {IDC_BACK}, {IDC_CANCEL}}, kAllFields});
  add({IDD_NO_SPACE, {{IDC_RETRY}, {IDC_BACK}, {IDC_CANCEL}}, kAllFields});
  add({IDD_CONNECTION_REQUIRED, {{IDC_FINISH}, {IDC_HOME}, Hidden(IDC_CANCEL)}, {}});
  add({IDD_MODE_WARNING, {Off(IDC_NEXT), {IDC_BACK}, {IDC_CANCEL}}, {}});
  add({IDD_MODE_CONFIRM, {{IDC_MODE_UPDATE}, {IDC_BACK}, {IDC_CANCEL}}, kAllFields});
  add({IDD_PFD_WARNING, {Off(IDC_NEXT), {IDC_BACK}, {IDC_CANCEL}}, {}});
  add({IDD_MODE_SELECT, {Off(IDC_NEXT), {IDC_BACK}, {IDC_CANCEL}}, {}});
  add({IDD_INFO_WINDOW, {{IDC_CLOSE}}, {}});
  return t;
}

}  // namespace

const PageTemplate& TemplateFor(int dialogId) {
  // Built on the first call and kept for the program's life, so the references handed out stay
  // valid.
  static const std::map<int, PageTemplate> templates = BuildTemplates();
  // Returned for unknown ids: dialog id 0, with no buttons, fields or progress bar.
  static const PageTemplate none;
  auto it = templates.find(dialogId);
  return it == templates.end() ? none : it->second;
}

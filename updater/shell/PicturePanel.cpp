/*
 * Picks the left panel's resting picture by page id: embedded pictures for four page groups,
 * otherwise the product picture file, or "DEFAULT" when no path is given.
 */
#include "shell/PicturePanel.h"

#include "shell/Messages.h"
#include "shell/Pictures.h"

QImage StaticPanelPicture(int page, const std::string& productPicturePath) {
  switch (page) {
    case IDD_WELCOME: return LoadPicture("DEFAULT", PIC_DEFAULT);
    case IDD_CANCELLED:
    case IDD_CONNECTION_REQUIRED: return LoadPicture("CANCEL", PIC_CANCEL);
    case IDD_COMPLETION: return LoadPicture("END", PIC_END);
    case IDD_CONNECT: return LoadPicture("CONNECTING", PIC_CONNECTING);
    default:
      if (productPicturePath.empty()) return LoadPicture("DEFAULT", PIC_DEFAULT);
      return LoadPictureFile(QString::fromStdString(productPicturePath));
  }
}

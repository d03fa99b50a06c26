#include "device/WmdmNoticeSink.h"

#include <iterator>

#include "shell/Messages.h"
#include "shell/WizardEvent.h"

CWmdmNoticeSink::CWmdmNoticeSink(QObject* window) : window_(window) {}

HResult CWmdmNoticeSink::WMDMMessage(std::uint32_t messageType, const std::string&) {
  static constexpr unsigned kMessages[] = {UM_PLAYER_ARRIVED, UM_PLAYER_REMOVED, UM_MEDIA_ARRIVED,
                                           UM_MEDIA_REMOVED};
  if (messageType < std::size(kMessages)) PostWizardMessage(window_.data(), kMessages[messageType], 0, 0);
  return mdm::S_OK;
}

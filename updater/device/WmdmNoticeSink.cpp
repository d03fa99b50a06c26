/*
 * Maps the device manager's notice types 0 to 3, in order, onto the wizard's player and media
 * arrival and removal messages. Other types and a missing poster post nothing.
 */
#include "device/WmdmNoticeSink.h"

#include <iterator>

#include "shell/Messages.h"

HResult CWmdmNoticeSink::WMDMMessage(std::uint32_t messageType, const std::string&) {
  static constexpr unsigned kMessages[] = {UM_PLAYER_ARRIVED, UM_PLAYER_REMOVED, UM_MEDIA_ARRIVED,
                                           UM_MEDIA_REMOVED};
  if (messageType < std::size(kMessages) && post_) post_(kMessages[messageType]);
  return mdm::S_OK;
}

// (placeholder: replaced by the MTP engineer)
#include "platform/MediaDevices.h"
#include "platform/SimDeviceBoard.h"
namespace {
// Declares no members of its own, so both factories below return an object that behaves only as
// IMediaDeviceManager itself defines.
class CStubMtp : public IMediaDeviceManager {};
}  // namespace
std::unique_ptr<IMediaDeviceManager> CreateLibmtpDevices() { return std::make_unique<CStubMtp>(); }
std::unique_ptr<IMediaDeviceManager> CreateSimMediaDevices(const SimWorld&, std::shared_ptr<CSimDeviceBoard>) { return std::make_unique<CStubMtp>(); }

// (placeholder: replaced by the volumes engineer)
#include "platform/Aspi.h"
#include "platform/FileSystem.h"
#include "platform/Volumes.h"
#include "platform/SimDeviceBoard.h"
namespace {
class CStubVolumes : public IVolumes {};
class CStubFs : public IFileSystem {};
class CStubAspi : public IAspiManager {};
class CStubDos : public IDosIoctl {};
}  // namespace
std::unique_ptr<IVolumes> CreateLinuxVolumes() { return std::make_unique<CStubVolumes>(); }
// The simulated factories ignore the world and board they are given and return the same classes as
// the Linux ones.
std::unique_ptr<IVolumes> CreateSimVolumes(const SimWorld&, std::shared_ptr<CSimDeviceBoard>) { return std::make_unique<CStubVolumes>(); }
// The volumes argument is not used.
std::unique_ptr<IFileSystem> CreateHostFileSystem(IVolumes&) { return std::make_unique<CStubFs>(); }
std::unique_ptr<IAspiManager> CreateLinuxAspi() { return std::make_unique<CStubAspi>(); }
std::unique_ptr<IAspiManager> CreateSimAspi(const SimWorld&) { return std::make_unique<CStubAspi>(); }
// Each factory returns a new, independent object on every call.
std::unique_ptr<IDosIoctl> CreateLinuxDosIoctl() { return std::make_unique<CStubDos>(); }
std::unique_ptr<IDosIoctl> CreateSimDosIoctl(const SimWorld&) { return std::make_unique<CStubDos>(); }

/*
 * Hands out the Windows and System32 folders as fixed paths under the data folder given at
 * construction, creating the folder again on each request before returning its path. For example,
 * a data folder "/d" gives "/d/Windows" and "/d/Windows/System32".
 */
#include "linux/LinuxBackends.h"
#include "platform/HostFolders.h"

namespace {

class CLinuxSystemFolders : public ISystemFolders {
 public:
  explicit CLinuxSystemFolders(const std::string& dataFolder)
      : windowsFolder(dataFolder + "/Windows"), systemFolder(dataFolder + "/Windows/System32") {}

  std::string WindowsFolder() override { return Made(windowsFolder); }
  std::string SystemFolder() override { return Made(systemFolder); }

 private:
  // Made on every use: the user may delete the folder while a program runs.
  static std::string Made(const std::string& folder) {
    // The path is returned whatever MakeFolders manages, since its outcome is not looked at.
    MakeFolders(folder);
    return folder;
  }

  std::string windowsFolder;
  std::string systemFolder;
};

}  // namespace

std::unique_ptr<ISystemFolders> CreateLinuxSystemFolders(const std::string& dataFolder) {
  return std::make_unique<CLinuxSystemFolders>(dataFolder);
}

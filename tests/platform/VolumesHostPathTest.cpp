// The file-system port: system paths on the host.
#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/Volumes.h"

namespace {

// Two volumes: one at a folder, one at the host's root folder.
class CTwoVolumes : public IVolumes {
 public:
  std::vector<VolumeInfo> List() override {
    return {{'E', DRIVE_REMOVABLE, "E:\\", "/media/u/STICK/"}, {'F', DRIVE_REMOVABLE, "F:\\", "/"}};
  }
  std::optional<DiskSpace> GetDiskSpace(char) override { return std::nullopt; }
  std::unique_ptr<IVolumeHandle> OpenVolume(char, int&) override { return nullptr; }
};

TEST(HostPath, SystemPathsOnTheHost) {
  CTwoVolumes volumes;
  auto fileSystem = CreateHostFileSystem(volumes);
  struct {
    const char* system;
    const char* host;
  } cases[] = {
      {"E:\\a\\b.mi4", "/media/u/STICK/a/b.mi4"},
      {"e:/a/b.mi4", "/media/u/STICK/a/b.mi4"},
      {"E:\\", "/media/u/STICK"},
      {"E:", "/media/u/STICK"},
      {"E:a\\b", "/media/u/STICK/a/b"},
      {"E:\\\\a\\.\\b\\", "/media/u/STICK/a/b"},
      // ".." never climbs above the drive's root, as at a real drive root
      {"E:\\a\\..\\b", "/media/u/STICK/b"},
      {"E:\\..\\..\\etc\\passwd", "/media/u/STICK/etc/passwd"},
      {"F:\\System\\x", "/System/x"},
      {"F:\\", "/"},
      // a letter no volume has
      {"G:\\a", ""},
      {"A:\\", ""},
      // host folders with the system's parts appended
      {"/home/u/.cache/Corvan\\head_firmware.inf", "/home/u/.cache/Corvan/head_firmware.inf"},
      {"relative\\x", "relative/x"},
      // a ".." part would leave the folder the path is anchored to: no host place
      {"/home/u/../u/x", ""},
      {"/home/u/.cache/Corvan\\..\\..\\..\\tmp\\x.zip", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fileSystem->HostPath(c.system), c.host) << c.system;
}

// Programs in the install folder carry no ".exe" on the host; elsewhere names stay as they are.
TEST(HostPath, ProgramNamesInTheInstallFolder) {
  CTwoVolumes volumes;
  auto fileSystem = CreateHostFileSystem(volumes, "/opt/corvan");
  const struct {
    const char* system;
    const char* host;
  } cases[] = {
      {"/opt/corvan\\CorvanFirmwareUpdater.exe", "/opt/corvan/CorvanFirmwareUpdater"},
      {"/opt/corvan\\FwLauncher.EXE", "/opt/corvan/FwLauncher"},
      {"/opt/corvan\\FwLauncher.ex_", "/opt/corvan/FwLauncher.ex_"},
      {"/opt/corvan\\dock3.inf", "/opt/corvan/dock3.inf"},
      {"/opt/corvan\\Fonts\\a.exe", "/opt/corvan/Fonts/a.exe"},
      {"/home/u/.cache/Corvan\\setup.exe", "/home/u/.cache/Corvan/setup.exe"},
      {"E:\\setup.exe", "/media/u/STICK/setup.exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(fileSystem->HostPath(c.system), c.host) << c.system;
}

TEST(DriveLetters, RootsAndLetters) {
  EXPECT_EQ(DriveLetterOf("e:\\x"), 'E');
  EXPECT_EQ(DriveLetterOf("E:"), 'E');
  EXPECT_EQ(DriveLetterOf("E"), 0);
  EXPECT_EQ(DriveLetterOf("1:\\"), 0);
  EXPECT_EQ(DriveLetterOf("/e:"), 0);
  EXPECT_EQ(DriveRoot('e'), "E:\\");
}

}  // namespace

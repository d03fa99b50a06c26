/*
 * Converts drive letters and looks volumes up by letter, searching a fresh List() on each call.
 */
#include "platform/Volumes.h"

// Lower case becomes upper case. Anything that is not a letter gives 0.
char DriveLetter(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return c >= 'A' && c <= 'Z' ? c : 0;
}

char DriveLetterOf(std::string_view systemPath) {
  // "c:\x" gives 'C', while "\x" and "1:" give 0.
  return systemPath.size() >= 2 && systemPath[1] == ':' ? DriveLetter(systemPath[0]) : 0;
}

std::string DriveRoot(char letter) { return std::string(1, DriveLetter(letter)) + ":\\"; }

std::optional<VolumeInfo> IVolumes::Find(char letter) {
  letter = DriveLetter(letter);
  if (letter == 0) return std::nullopt;
  // The first volume with that letter is moved out of the temporary list.
  for (VolumeInfo& volume : List())
    if (volume.letter == letter) return std::move(volume);
  return std::nullopt;
}

DriveType IVolumes::GetDriveType(char letter) {
  const auto volume = Find(letter);
  // An unknown or invalid letter reads as DRIVE_NO_ROOT_DIR.
  return volume ? volume->type : DRIVE_NO_ROOT_DIR;
}

std::string IVolumes::HostFolder(char letter) {
  const auto volume = Find(letter);
  return volume ? volume->folder : std::string();
}

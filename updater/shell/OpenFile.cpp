/*
 * Opens a document with the desktop only after mapping its system path to a host path and refusing
 * anything that looks runnable. The program test checks, in order, a lowercased extension list,
 * any execute permission bit, and the file's first bytes.
 */
#include "shell/OpenFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "platform/AsciiText.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/Shell.h"

namespace {

// Extensions of files that run code when opened.
constexpr const char* kProgramExtensions[] = {
    "exe", "com", "dll", "sys", "ocx", "cpl", "drv", "scr", "pif", "msi", "msp", "mst", "bat",
    "cmd", "vbs", "vbe", "js",  "jse", "wsf", "wsh", "ps1", "psm1", "hta", "lnk", "url", "reg",
    "jar", "sh",  "bash", "csh", "ksh", "zsh", "py", "pl", "rb", "so", "desktop", "appimage", "run",
};

// Lowercased text after the last dot: "Notes.TXT" gives "txt", and a name without a dot gives an
// empty string.
std::string LowerExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : Lower(name.substr(dot + 1));
}

// A missing or short file reads fewer bytes than needed. gcount guards each magic check, so such a
// file does not count as a program by content.
bool StartsLikeProgram(const std::string& hostPath) {
  char head[4] = {};
  std::ifstream in(hostPath, std::ios::binary);
  in.read(head, sizeof head);
  const auto n = in.gcount();
  return (n >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') ||
         (n >= 2 && head[0] == '#' && head[1] == '!');
}

}  // namespace

bool IsProgramFile(const std::string& hostPath) {
  // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is treated as the
  // name.
  const std::string ext = LowerExtension(hostPath.substr(hostPath.rfind('/') + 1));
  if (std::find(std::begin(kProgramExtensions), std::end(kProgramExtensions), ext) != std::end(kProgramExtensions))
    return true;
  struct stat info {};
  // A failed stat skips the permission test and leaves the decision to the content check.
  if (stat(hostPath.c_str(), &info) == 0 && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))) return true;
  return StartsLikeProgram(hostPath);
}

bool OpenDocument(PlatformContext& platform, const std::string& systemPath) {
  const std::string hostPath = platform.fileSystem->HostPath(systemPath);
  // An empty host path means the system path has no host place; nothing is opened.
  if (hostPath.empty() || IsProgramFile(hostPath)) return false;
  return platform.shell->Open(hostPath);
}

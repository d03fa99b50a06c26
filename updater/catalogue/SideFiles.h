#pragma once
#include <memory>
#include <optional>
#include <string>

class CUpdaterHostDlg;

// What a side file is for.
enum SideFileKind : int {
  kSidePicture = 1,         // the player picture
  kSideReadmeNow = 2,       // FIRMWARE_README_PRE: opened at once
  kSideReadmeLater = 3,     // FIRMWARE_README_POST: opened on the completion page
  kSideExpiryReadme = 4,    // EXPIRE_README: opened at once
};

struct SideFileRequest {
  CUpdaterHostDlg* host = nullptr;
  std::string url;
  int kind = 0;
  std::string section;   // informational ("ENV" for the expiry read-me)
};

// Fetches the file on a detached thread of its own and hands it on.
void StartSideFileFetch(std::unique_ptr<SideFileRequest> request);
// The thread's work, on the calling thread.
void RunSideFileWorker(std::unique_ptr<SideFileRequest> request);


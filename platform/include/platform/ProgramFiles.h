#pragma once
#include <string>

// Deletes a program file unless a running process was started from it, as
// Windows refuses to delete the image of a running program.
bool DeleteProgramFile(const std::string& hostPath);
// True when a running process was started from this file.
bool IsProgramRunning(const std::string& hostPath);

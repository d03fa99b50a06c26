#pragma once
#include <string>
#include <vector>

// Runs a program from an argument list (never through a shell), found through
// PATH and then sbin, and waits for its end without a time limit. Exit status,
// or -1 when it could not be started or did not exit normally. Its output is
// dropped unless `showOutput`, for programs that talk to the user.
int RunProgram(const std::vector<std::string>& args, bool showOutput = false);

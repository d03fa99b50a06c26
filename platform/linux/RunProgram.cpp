/*
 * Starts a program with posix_spawn from an argument vector, optionally sends its standard output
 * and error to /dev/null, and blocks until it ends. The result is its exit status.
 */
#include "linux/RunProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

int RunProgram(const std::vector<std::string>& args, bool showOutput) {
  if (args.empty()) return -1;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!showOutput) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  // posix_spawnp searches PATH. When it reports ENOENT for a bare name, the loop below tries
  // /usr/sbin and then /sbin.
  int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  // The system tools live in sbin, which a user's PATH often lacks.
  for (const char* folder : {"/usr/sbin/", "/sbin/"}) {
    // A name containing a slash is never retried, and any result other than ENOENT ends the
    // search.
    if (started != ENOENT || args[0].find('/') != std::string::npos) break;
    const std::string path = folder + args[0];
    started = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  // waitpid is retried after interruptions by signals; any other failure gives -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A program killed by a signal has no exit status and yields -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/*
 * Runs this program again as a child with posix_spawn, calls the function registered for the mode
 * named on its command line, and waits for, kills or inspects processes by pid. Modes enter a map
 * during static initialization; runChildModeIfRequested later looks up argv[2] there and leaves
 * the exit code to its caller. waitChild and killChild both reap, so a child's pid should go to
 * one of them, once.
 */
#include "testsupport/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>

#include "testsupport/child_status.h"

extern char **environ;

namespace korvane::test {
namespace {

// A function's static is built at its first use, so registrations from other files' initializers
// find the map ready whatever order those run in.
std::map<std::string, ChildModeFunction> &modes() {
  static std::map<std::string, ChildModeFunction> m;
  return m;
}

constexpr const char *kChildFlag = kChildModeFlag;

}  // namespace

bool registerChildMode(const char *name, ChildModeFunction fn) {
  modes()[name] = fn;
  return true;
}

bool startedInChildMode() {
  // The command line's words, each ended by a zero: the program, then the flag when a child.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string word;
  return std::getline(in, word, '\0') && std::getline(in, word, '\0') && word == kChildFlag;
}

bool runChildModeIfRequested(int argc, char **argv, int *exitCode) {
  if (argc < 3 || std::strcmp(argv[1], kChildFlag) != 0) {
    return false;
  }
  auto it = modes().find(argv[2]);
  if (it == modes().end()) {
    *exitCode = 127;
    return true;
  }
  *exitCode = it->second(argc - 3, argv + 3);
  return true;
}

pid_t spawnChild(const std::string &mode, const std::vector<std::string> &args) {
  std::vector<std::string> all = {"/proc/self/exe", kChildFlag, mode};
  all.insert(all.end(), args.begin(), args.end());
  // These point into the strings of all, which must not change before posix_spawn returns.
  std::vector<char *> argv;
  for (auto &a : all) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) {
    return -1;
  }
  return pid;
}

int waitChild(pid_t pid, int timeoutMs) {
  int status = 0;
  for (int waited = 0;; waited += 5) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      break;
    }
    if (r < 0 && errno != EINTR) {
      return -1;
    }
    if (waited >= timeoutMs) {
      // If the child ended just before this, it is still an unreaped zombie: the signal does
      // nothing and the wait below returns its real status.
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    struct timespec ts = {0, 5 * 1000 * 1000};
    nanosleep(&ts, nullptr);
  }
  return shellStatus(status);
}

void killChild(pid_t pid) {
  // kill with 0 or -1 would signal a whole process group or every process it may, so a failed
  // spawn's -1 stops here.
  if (pid <= 0) {
    return;
  }
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

bool processEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  // The state follows the name, which is in parentheses and may hold any character.
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && (text[close + 2] == 'Z' || text[close + 2] == 'X');
}

std::string processNetNamespace(pid_t pid) {
  char link[128];
  const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/ns/net").c_str(), link, sizeof link - 1);
  return n > 0 ? std::string(link, static_cast<size_t>(n)) : std::string();
}

}  // namespace korvane::test

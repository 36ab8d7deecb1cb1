// Child processes for tests that need more than one process.
//
// A test starts a child by running its own program again (/proc/self/exe) in a named child mode;
// the mode's function runs instead of the tests and its return value is the child's exit status.
// This works under every sanitizer and leaves no inherited lock or descriptor in the child.
//
//   KORVANE_CHILD_MODE(writer) { ... argv[0] is the first argument given to spawnChild ...; return 0; }
//   pid_t pid = korvane::test::spawnChild("writer", {"42"});
//   EXPECT_EQ(0, korvane::test::waitChild(pid));
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace korvane::test {

using ChildModeFunction = int (*)(int argc, char **argv);

// The first argument of a child's command line, before its mode's name.
inline constexpr const char *kChildModeFlag = "--korvane-child";

// Registers a child mode; used through KORVANE_CHILD_MODE.
bool registerChildMode(const char *name, ChildModeFunction fn);

// Whether this process was started as a child (its command line names a child mode). Usable before
// main, in the initializers of a program's globals, e.g. to leave out what only the parent makes.
bool startedInChildMode();

// Runs the named mode if argv asks for one; returns true and sets *exitCode when it did.
bool runChildModeIfRequested(int argc, char **argv, int *exitCode);

// Starts this program in the given child mode. Returns the child's pid, or -1 on failure.
pid_t spawnChild(const std::string &mode, const std::vector<std::string> &args = {});

// Waits for the child to end, at most timeoutMs milliseconds (then kills it with SIGKILL).
// Returns its exit status, 128 + signal when a signal ended it, or -1 when waiting failed.
int waitChild(pid_t pid, int timeoutMs = 60000);

// Sends SIGKILL to the child and reaps it.
void killChild(pid_t pid);

// True once the process (anyone's, not only a child) has ended: gone, or a zombie not yet reaped.
bool processEnded(pid_t pid);

// The network namespace a process is in ("net:[...]"); empty when it has none (ended) or is gone.
std::string processNetNamespace(pid_t pid);

}  // namespace korvane::test

#define KORVANE_CHILD_MODE(name)                                                         \
  static int korvaneChildMode_##name(int argc, char **argv);                             \
  static const bool korvaneChildModeRegistered_##name =                                  \
      ::korvane::test::registerChildMode(#name, &korvaneChildMode_##name);               \
  static int korvaneChildMode_##name([[maybe_unused]] int argc, [[maybe_unused]] char **argv)

// A child's state as tests and benchmarks read it: header only, so that a program that links none
// of the test support can use it.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>

namespace korvane::test {

// A wait status as the shell gives it: the exit code, 128 + the signal that ended the process, or
// -1 for neither.
inline int shellStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

// True while the child pid runs (a wait that does not block). Once it has ended it is reaped,
// *status is set to its shell status and *pid to -1; a pid that is no child of ours (or -1) gives
// false and is left as it is.
inline bool childRuns(pid_t *pid, int *status) {
  if (*pid <= 0) return false;
  int waitStatus = 0;
  const pid_t r = waitpid(*pid, &waitStatus, WNOHANG);
  if (r == *pid) {
    *pid = -1;
    *status = shellStatus(waitStatus);
    return false;
  }
  return r == 0;
}

}  // namespace korvane::test

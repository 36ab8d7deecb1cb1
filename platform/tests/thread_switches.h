// How often the threads of this process have been switched out so far (voluntary and involuntary
// context switches, from /proc): a thread blocked without a time-out is switched out once and stays
// so until something wakes it, so the difference between two readings counts its wake-ups. Free of
// GoogleTest, so the benchmark programs use it too.
#pragma once

#include <dirent.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace korvane::test {

inline pid_t currentThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// The switches of one thread of this process; -1 when it is gone.
inline long long threadSwitches(pid_t tid) {
  std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
  if (!status) return -1;
  long long switches = 0;
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
      switches += std::strtoll(line.c_str() + line.find(':') + 1, nullptr, 10);
    }
  }
  return switches;
}

struct ThreadSwitches {
  std::string name;
  long long switches = 0;
};

// Every thread of this process but the caller, by thread id, with its name.
inline std::map<pid_t, ThreadSwitches> otherThreadSwitches() {
  std::map<pid_t, ThreadSwitches> out;
  const pid_t self = currentThreadId();
  DIR *tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return out;
  while (dirent *e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    const auto tid = static_cast<pid_t>(std::strtol(e->d_name, nullptr, 10));
    if (tid == self) continue;
    ThreadSwitches t;
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::getline(comm, t.name);
    t.switches = threadSwitches(tid);
    if (t.switches >= 0) out[tid] = t;
  }
  closedir(tasks);
  return out;
}

}  // namespace korvane::test

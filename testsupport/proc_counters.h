// What the kernel counts of a process and of the network namespace, for the benchmarks' counters
// and the tests: the threads of this process, the peak resident set of a process, the UDP
// counters of /proc/net/snmp (inside the tests' private network namespace they count only the
// namespace's own sockets), the largest receive buffer the kernel grants; the CPU time of two processes over some legs of a
// benchmark; and the placement of a process's threads on CPUs.
#pragma once

#include <dirent.h>
#include <sched.h>
#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace korvane::test {

// The peak resident set (VmHWM) of the process, in KiB; -1 when it cannot be read.
inline int64_t residentPeakKiB(pid_t pid = 0) {
  const std::string path = pid > 0 ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status");
  FILE *f = std::fopen(path.c_str(), "re");
  if (f == nullptr) return -1;
  char line[256];
  long long kib = -1;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::sscanf(line, "VmHWM: %lld kB", &kib) == 1) break;
  }
  std::fclose(f);
  return kib;
}

// The UDP line of /proc/net/snmp: datagrams in and out, and those dropped because a receive
// buffer was full.
struct UdpCounters {
  bool valid = false;
  uint64_t inDatagrams = 0;
  uint64_t outDatagrams = 0;
  uint64_t receiveBufferErrors = 0;
};

inline UdpCounters udpCounters() {
  UdpCounters c;
  FILE *f = std::fopen("/proc/net/snmp", "re");
  if (f == nullptr) return c;
  char names[1024], values[1024];
  // "Udp: InDatagrams NoPorts ..." is followed by "Udp: <values>"; the columns are named in the
  // first of the two lines.
  while (std::fgets(names, sizeof names, f) != nullptr) {
    if (std::strncmp(names, "Udp: ", 5) != 0) continue;
    if (std::fgets(values, sizeof values, f) == nullptr || std::strncmp(values, "Udp: ", 5) != 0) break;
    char *nameSave = nullptr, *valueSave = nullptr;
    char *name = strtok_r(names + 5, " \n", &nameSave);
    char *value = strtok_r(values + 5, " \n", &valueSave);
    for (; name != nullptr && value != nullptr;
         name = strtok_r(nullptr, " \n", &nameSave), value = strtok_r(nullptr, " \n", &valueSave)) {
      const uint64_t v = std::strtoull(value, nullptr, 10);
      if (std::strcmp(name, "InDatagrams") == 0) c.inDatagrams = v;
      if (std::strcmp(name, "OutDatagrams") == 0) c.outDatagrams = v;
      if (std::strcmp(name, "RcvbufErrors") == 0) c.receiveBufferErrors = v;
    }
    c.valid = true;
    break;
  }
  std::fclose(f);
  return c;
}

// The threads the process has now; -1 when they cannot be counted. The first call creates and
// joins a thread, so that the threads a sanitizer's runtime starts at the process's first thread
// creation exist before anything is counted.
inline int threadCount() {
  static const bool runtimeThreadsStarted = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)runtimeThreadsStarted;
  DIR *d = opendir("/proc/self/task");
  if (d == nullptr) return -1;
  int n = 0;
  while (dirent *e = readdir(d)) {
    if (e->d_name[0] != '.') ++n;
  }
  closedir(d);
  return n;
}

// The thread count once it has come down to `expected`, or the last count read when it has not
// within the time-out: a thread that was joined has ended, but the kernel lists it among the
// process's tasks for a moment longer.
inline int threadCountSettledAt(int expected, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int n = threadCount();
  while (n != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    n = threadCount();
  }
  return n;
}

// net.core.rmem_max: the largest receive buffer a socket may ask for; 0 when it cannot be read.
inline int64_t receiveBufferMax() {
  FILE *f = std::fopen("/proc/sys/net/core/rmem_max", "re");
  if (f == nullptr) return 0;
  long long v = 0;
  if (std::fscanf(f, "%lld", &v) != 1) v = 0;
  std::fclose(f);
  return v;
}

// Moves every thread the process has now onto the CPUs of the set (threads it starts later
// inherit their creator's); false when a thread could not be moved.
inline bool placeProcessThreads(pid_t pid, const cpu_set_t &set) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR *d = opendir(tasks.c_str());
  if (d == nullptr) return false;
  bool ok = true;
  while (dirent *e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const pid_t tid = static_cast<pid_t>(std::strtol(e->d_name, nullptr, 10));
    if (sched_setaffinity(tid, sizeof set, &set) != 0) ok = false;
  }
  closedir(d);
  return ok;
}

// Moves every thread of the process onto the one CPU, or onto the CPUs of unpinned for a CPU of
// -1; false when a thread could not be moved.
inline bool placeProcessOnCpu(pid_t pid, int cpu, const cpu_set_t &unpinned) {
  cpu_set_t set = unpinned;
  if (cpu >= 0) {
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
  }
  return placeProcessThreads(pid, set);
}

// The CPU time a process has used so far, in microseconds (this one's for pid 0); -1 when it
// cannot be read. Another process's clock is read with one system call.
inline double processCpuMicroseconds(pid_t pid = 0) {
  clockid_t clock = CLOCK_PROCESS_CPUTIME_ID;
  if (pid > 0 && clock_getcpuclockid(pid, &clock) != 0) return -1;
  timespec t{};
  if (clock_gettime(clock, &t) != 0) return -1;
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The CPU time this process and another one spend on some legs of a benchmark, summed over the
// legs: start() before a leg's clock starts, stop() after it stopped, so that the readings
// themselves stay out of the timed legs.
struct CpuOfLegs {
  pid_t other = -1;
  double own = 0, others = 0;  // sums, in microseconds
  bool valid = true;           // false once a clock could not be read
  void start() {
    othersStart_ = processCpuMicroseconds(other);
    ownStart_ = processCpuMicroseconds();
  }
  void stop() {
    const double ownEnd = processCpuMicroseconds(), othersEnd = processCpuMicroseconds(other);
    if (ownStart_ < 0 || othersStart_ < 0 || ownEnd < 0 || othersEnd < 0) valid = false;
    own += ownEnd - ownStart_;
    others += othersEnd - othersStart_;
  }

 private:
  double ownStart_ = 0, othersStart_ = 0;
};

}  // namespace korvane::test

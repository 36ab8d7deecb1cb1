// What the function interface's round-trip benchmarks share: the placement of their processes and
// the medians of another benchmark program of the same build folder, run beside them so that each
// reports its time over that program's.
#pragma once

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/sibling_benchmark.h"

namespace korvane::test {

// Puts this process on the CPU it runs on when the placement asked is "same-cpu" or "cpu-each":
// with "same-cpu" the child it starts inherits it, with "cpu-each" *otherCpu receives the next CPU
// this process may use, for the child to run on (-1 in the other placements). The placement as the
// benchmark context names it.
inline std::string placeBenchmarkProcesses(const std::string &asked, int *otherCpu = nullptr) {
  if (otherCpu != nullptr) *otherCpu = -1;
  const bool each = asked == "cpu-each";
  if (asked != "same-cpu" && !each) return "unpinned";
  const int cpu = sched_getcpu();
  int other = -1;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (each && cpu >= 0 && sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    for (int i = 1; i < CPU_SETSIZE && other < 0; ++i) {
      if (CPU_ISSET((cpu + i) % CPU_SETSIZE, &allowed)) other = (cpu + i) % CPU_SETSIZE;
    }
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  if (cpu < 0 || (each && (other < 0 || otherCpu == nullptr)) || sched_setaffinity(0, sizeof one, &one) != 0) {
    std::fprintf(stderr, "cannot place the processes as %s: running unpinned\n", asked.c_str());
    return "unpinned";
  }
  if (!each) return "same CPU " + std::to_string(cpu);
  *otherCpu = other;
  return "one CPU each (" + std::to_string(cpu) + " and " + std::to_string(other) + ")";
}

// The medians of a sibling benchmark program's runs (its median_us counter); see
// runSiblingBenchmarkCounter.
inline std::map<std::string, double> runSiblingBenchmarkMedians(const std::string &name, const std::string &filter,
                                                                const std::string &prefix, const std::string &placement,
                                                                int argc, char **argv, const char *leftOut,
                                                                const std::vector<std::string> &extra = {}) {
  return runSiblingBenchmarkCounter(name, filter, prefix, placement, argc, argv, leftOut, "median_us", extra);
}

}  // namespace korvane::test

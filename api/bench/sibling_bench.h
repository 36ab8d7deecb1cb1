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

#include "testsupport/wire_capture.h"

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

// Runs the benchmark program `name` of this program's folder with the benchmark filter and the
// placement given, passing on this run's minimum time and repetitions, and reads the median of each
// of its benchmarks from its console lines ("<prefix><name>/manual_time <time> ... median_us=2.21k
// ..."): by the name after the prefix, up to "/manual_time"; with repetitions the "_median"
// aggregate wins. Empty, with a line naming `leftOut`, when the program is missing or fails.
inline std::map<std::string, double> runSiblingBenchmarkMedians(const std::string &name, const std::string &filter,
                                                                const std::string &prefix, const std::string &placement,
                                                                int argc, char **argv, const char *leftOut,
                                                                const std::vector<std::string> &extra = {}) {
  std::map<std::string, double> medians;
  char exe[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string folder = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
  folder = folder.substr(0, folder.rfind('/') + 1);
  const std::string program = folder + name;
  if (access(program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "no %s: %s is left out\n", program.c_str(), leftOut);
    return medians;
  }
  char pattern[] = "/tmp/korvane-sibling-bench-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) return medians;
  close(fd);
  std::vector<std::string> args = {"--benchmark_filter=" + filter, "--placement=" + placement};
  args.insert(args.end(), extra.begin(), extra.end());
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0 ||
        std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) {
      args.push_back(argv[i]);
    }
  }
  std::string output;
  const int status = runProgram(program, args, pattern, &output, 600000);
  std::remove(pattern);
  if (status != 0) {
    std::fprintf(stderr, "%s did not finish: %s is left out\n", name.c_str(), leftOut);
    return medians;
  }
  std::stringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::string benchmarkName = line.substr(prefix.size(), line.find(' ') - prefix.size());
    const size_t at = line.find(" median_us=");
    if (at == std::string::npos) continue;
    char *end = nullptr;
    double medianUs = std::strtod(line.c_str() + at + 11, &end);
    if (end != nullptr && *end == 'k') medianUs *= 1000;
    if (benchmarkName.find("_mean") != std::string::npos || benchmarkName.find("_stddev") != std::string::npos ||
        benchmarkName.find("_cv") != std::string::npos || benchmarkName.find("_p99") != std::string::npos) {
      continue;
    }
    const bool median = benchmarkName.find("_median") != std::string::npos;
    if (const size_t t = benchmarkName.find("/manual_time"); t != std::string::npos) benchmarkName.resize(t);
    if (median || medians.find(benchmarkName) == medians.end()) medians[benchmarkName] = medianUs;
  }
  return medians;
}

}  // namespace korvane::test

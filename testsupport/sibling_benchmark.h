// A benchmark program run beside another of the same build folder: the other's figures read from
// its console lines, so that each reports its own over the other's from the same run.
#pragma once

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

// Runs the benchmark program `name` of this program's folder with the benchmark filter, the
// placement given and the extra arguments, passing on this run's minimum time and repetitions, and
// reads a counter of each of its benchmarks from its console lines ("<prefix><name>/manual_time
// <time> ... median_us=2.21k ...", the suffixes k and M scaled): by the name after the prefix, up
// to "/manual_time" or "/real_time"; with repetitions the "_median" aggregate wins. Empty, with a
// line naming `leftOut`, when the program is missing or fails.
inline std::map<std::string, double> runSiblingBenchmarkCounter(const std::string &name, const std::string &filter,
                                                                const std::string &prefix, const std::string &placement,
                                                                int argc, char **argv, const char *leftOut,
                                                                const std::string &counter,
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
    const std::string key = " " + counter + "=";
    const size_t at = line.find(key);
    if (at == std::string::npos) continue;
    char *end = nullptr;
    double value = std::strtod(line.c_str() + at + key.size(), &end);
    if (end != nullptr && *end == 'k') value *= 1000;
    if (end != nullptr && *end == 'M') value *= 1000000;
    if (benchmarkName.find("_mean") != std::string::npos || benchmarkName.find("_stddev") != std::string::npos ||
        benchmarkName.find("_cv") != std::string::npos || benchmarkName.find("_p99") != std::string::npos) {
      continue;
    }
    const bool median = benchmarkName.find("_median") != std::string::npos;
    if (const size_t t = benchmarkName.find("/manual_time"); t != std::string::npos) benchmarkName.resize(t);
    if (const size_t t = benchmarkName.find("/real_time"); t != std::string::npos) benchmarkName.resize(t);
    if (median || medians.find(benchmarkName) == medians.end()) medians[benchmarkName] = value;
  }
  return medians;
}

}  // namespace korvane::test

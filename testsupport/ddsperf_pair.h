// The independent implementation's own benchmark tool beside ours: ddsperf (Debian package
// cyclonedds-tools) as a ping/pong pair or a pub/sub stream, run by a benchmark program in the
// same network namespace as its own pair (a child inherits it), on a domain of its own, for the
// benchmark's paired repetitions: each of ours followed by one of the tool's, so that every ratio
// comes from one stretch of the machine's load. Free of GoogleTest and of Google Benchmark.
//
//   DdsperfPair perf;
//   if (perf.available()) {
//     DdsperfRoundTrip r = perf.roundTrip({DdsperfTrigger::WAITSET, DdsperfTrigger::LISTENER, 64});
//     if (r.valid) state.counters["over_cyclone"] = ourMedian / r.medianUs;
//   }
//
// ddsperf prints half a round trip (the time a ping took to come back, over two); the figures here
// are whole round trips. Its 1 Hz lines are read from its output file; its first second (matching
// and warm-up) is left out where it printed more than one line. The domain is one of a few whose
// ports (11900 to 13200) no test uses, held through a lock file while the pair runs, so that two
// benchmark programs side by side never see each other's tool. The tool's participants have their
// unicast ports from the ephemeral range, where the tests' namespace keeps no test's port block.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::test {

// How each side of the tool's pair learns of a sample: a listener on its receive thread (no
// hand-off), or a wait set woken on the application's thread (one hand-off).
enum class DdsperfTrigger { LISTENER, WAITSET };
const char *ddsperfTriggerName(DdsperfTrigger t);

struct DdsperfRoundTripSpec {
  DdsperfTrigger ping = DdsperfTrigger::LISTENER;
  DdsperfTrigger pong = DdsperfTrigger::LISTENER;
  int64_t size = 64;  // octets of sample (the tool's KS topic, its fixed part included)
  int pingCpu = -1;   // the CPU each side runs on; -1: this thread's CPUs
  int pongCpu = -1;
  int seconds = 2;    // how long the ping runs (its first line comes after two)
};

struct DdsperfRoundTrip {
  bool valid = false;
  std::string why;            // when not valid
  double medianUs = 0;        // the median round trip, over the intervals' medians
  double p99Us = 0;           // the largest of the intervals' 99th percentiles
  int64_t roundTrips = 0;     // counted by the tool in the intervals read
  double datagramsPerRoundTrip = 0;  // from the namespace's UDP counters; 0 where there are none
};

struct DdsperfStreamSpec {
  int64_t size = 64;
  int pubCpu = -1;
  int subCpu = -1;
  int seconds = 3;
};

struct DdsperfStream {
  bool valid = false;
  std::string why;
  double samplesPerSecond = 0;     // the median of the intervals' rates
  int64_t samples = 0;             // received in the whole run
  double datagramsPerSample = 0;   // from the namespace's UDP counters; 0 where there are none
};

// The resident sets of the two sides after a count of round trips.
struct DdsperfResident {
  bool valid = false;
  std::string why;
  int64_t roundTrips = 0;  // counted by the tool when the sets were read
  int64_t pingRssKiB = 0, pingHwmKiB = 0, pongRssKiB = 0, pongHwmKiB = 0;
};

// One line of the tool's ping output ("... size 64 mean 20.5us min ... 50% 21.1us 90% ... 99%
// 41.7us max ... cnt 24188"), halves as printed; false for any other line.
struct DdsperfPingLine {
  int64_t size = 0;
  double halfMedianUs = 0;
  double halfP99Us = 0;
  int64_t count = 0;
};
bool parseDdsperfPingLine(const std::string &line, DdsperfPingLine *out);
// One line of the tool's sub output ("... size 64 total 1372834 lost 0 delta 755097 lost 0 rate
// 755.09 kS/s ..."); false for any other line.
struct DdsperfSubLine {
  int64_t size = 0;
  int64_t total = 0;
  int64_t delta = 0;
  double samplesPerSecond = 0;
};
bool parseDdsperfSubLine(const std::string &line, DdsperfSubLine *out);

// The figures of the tool's output: round trips from its ping lines, the stream from its sub lines
// (up to the line that says its peer is gone).
DdsperfRoundTrip ddsperfRoundTripOf(const std::string &pingOutput);
DdsperfStream ddsperfStreamOf(const std::string &subOutput);

// How a benchmark program pairs its runs with the tool's (its --cyclone= option): "paired" (each
// run followed by the tool's), "once" (the first run only) or "off"; without the option, "once"
// for a short run (--benchmark_min_time below 0.1 s, as the tests' smoke run gives) and "paired"
// otherwise. Empty for an unknown mode.
std::string ddsperfPairingMode(const std::string &asked, int argc, char **argv);

// The minimum time of a benchmark program's runs (--benchmark_min_time, 0.5 s by default, as Google
// Benchmark takes it). Google Benchmark runs a benchmark's function a few times with growing
// iteration counts and reports the first run whose (manual) time reaches it: a run pairs with the
// tool only when its time reached it, so the tool runs once per reported run.
double benchmarkMinTime(int argc, char **argv);

// VmRSS and VmHWM of a process, in KiB; false when they cannot be read.
bool residentSetKiB(pid_t pid, int64_t *rssKiB, int64_t *hwmKiB);

class DdsperfPair {
 public:
  DdsperfPair();
  DdsperfPair(const DdsperfPair &) = delete;
  DdsperfPair &operator=(const DdsperfPair &) = delete;
  ~DdsperfPair();

  // True when the tool is installed; else, the first time it is asked in this process, it says on
  // standard error that `leftOut` is left out, and why.
  bool available(const char *leftOut = "over_cyclone");
  const std::string &program() const { return program_; }

  // A ping/pong pair for spec.seconds.
  DdsperfRoundTrip roundTrip(const DdsperfRoundTripSpec &spec);
  // A reliable keep-all stream, published as fast as the tool goes, for spec.seconds.
  DdsperfStream stream(const DdsperfStreamSpec &spec);
  // A ping/pong pair run until the ping counted roundTrips (at most timeoutSeconds), then both
  // sides' resident sets.
  DdsperfResident residentAfter(const DdsperfRoundTripSpec &spec, int64_t roundTrips, int timeoutSeconds);

 private:
  // Holds a free domain of the few (its lock file); -1 when none is free.
  int claimDomain();
  void releaseDomain();
  // Starts the tool with the arguments on the CPU given (-1: this thread's), its output in the
  // file; its pid or -1.
  pid_t start(const std::vector<std::string> &args, int cpu, const std::string &output);

  std::string program_;
  std::string directory_;
  int domain_ = -1;
  int domainLock_ = -1;
};

}  // namespace korvane::test

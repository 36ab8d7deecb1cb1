/*
 * Runs ddsperf as a pair of processes and turns what it prints, along with UDP and memory
 * counters, into round-trip times, stream rates and resident sizes. Each measurement claims a DDS
 * domain through a lock file, starts the answering or receiving side first, sends both outputs to
 * files in one temporary directory, and parses one of them during or after the run. The domain
 * lock has to be held until both processes have been stopped. Failures are reported through valid
 * and why in the result.
 */
#include "testsupport/ddsperf_pair.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "testsupport/child_process.h"
#include "testsupport/proc_counters.h"
#include "testsupport/test_env.h"
#include "testsupport/wire_capture.h"

namespace korvane::test {

namespace {

// The domains the pairs take: 18 to 23, whose discovery and data multicast ports (7400 + 250 per
// domain, and the next) lie between the default ports' tests and the first block of test ports.
constexpr int kFirstDomain = 18;
constexpr int kDomains = 6;

// The number after the word in the line, with its unit scaled to microseconds ("us", "ms", "s",
// "ns") or to samples per second ("kS/s", "MS/s", "S/s"); false when the word is not there or no
// number follows it.
bool numberAfter(const std::string &line, const char *word, double *out) {
  // The spaces on both sides make this a whole-word match, so a word that starts the line or ends
  // it is not found.
  const std::string key = std::string(" ") + word + " ";
  const size_t at = line.find(key);
  if (at == std::string::npos) return false;
  const char *p = line.c_str() + at + key.size();
  char *end = nullptr;
  double v = std::strtod(p, &end);
  if (end == p) return false;
  // Times have their unit directly after the number while rates have a space before it: "12.5us"
  // gives 12.5, "2ms" gives 2000 and "250 kS/s" gives 250000. A number with no known unit, such as
  // a size or count, stays as it is.
  if (std::strncmp(end, "ns", 2) == 0) {
    v /= 1000;
  } else if (std::strncmp(end, "ms", 2) == 0) {
    v *= 1000;
  } else if (std::strncmp(end, "us", 2) == 0) {
  } else if (std::strncmp(end, "s", 1) == 0 && (end[1] == ' ' || end[1] == '\0')) {
    v *= 1e6;
  } else if (std::strncmp(end, " kS/s", 5) == 0) {
    v *= 1e3;
  } else if (std::strncmp(end, " MS/s", 5) == 0) {
    v *= 1e6;
  }
  *out = v;
  return true;
}

bool integerAfter(const std::string &line, const char *word, int64_t *out) {
  double v = 0;
  if (!numberAfter(line, word, &v) || v < 0) return false;
  *out = static_cast<int64_t>(v);
  return true;
}

double medianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // With an even count this is the upper of the two middle values: 1, 2, 3, 4 gives 3.
  return v[v.size() / 2];
}

std::vector<std::string> linesOf(const std::string &text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

}  // namespace

const char *ddsperfTriggerName(DdsperfTrigger t) { return t == DdsperfTrigger::LISTENER ? "listener" : "waitset"; }

// Filled in a local first, so *out is untouched when a field is missing. The times are kept as
// printed, for half a round trip; ddsperfRoundTripOf doubles them.
bool parseDdsperfPingLine(const std::string &line, DdsperfPingLine *out) {
  DdsperfPingLine l;
  if (line.find(" mean ") == std::string::npos || !integerAfter(line, "size", &l.size) ||
      !numberAfter(line, "50%", &l.halfMedianUs) || !numberAfter(line, "99%", &l.halfP99Us) ||
      !integerAfter(line, "cnt", &l.count)) {
    return false;
  }
  *out = l;
  return true;
}

bool parseDdsperfSubLine(const std::string &line, DdsperfSubLine *out) {
  DdsperfSubLine l;
  if (!integerAfter(line, "size", &l.size) || !integerAfter(line, "total", &l.total) ||
      !integerAfter(line, "delta", &l.delta) || !numberAfter(line, "rate", &l.samplesPerSecond)) {
    return false;
  }
  *out = l;
  return true;
}

DdsperfRoundTrip ddsperfRoundTripOf(const std::string &pingOutput) {
  std::vector<DdsperfPingLine> intervals;
  for (const std::string &line : linesOf(pingOutput)) {
    DdsperfPingLine l;
    if (parseDdsperfPingLine(line, &l) && l.count > 0) intervals.push_back(l);
  }
  DdsperfRoundTrip r;
  if (intervals.empty()) {
    r.why = "ddsperf printed no round trips";
    return r;
  }
  // The first interval holds the matching and the first pings: left out when there are others.
  if (intervals.size() > 1) intervals.erase(intervals.begin());
  std::vector<double> medians;
  for (const DdsperfPingLine &l : intervals) {
    // A printed 50% of 12.5us becomes a round trip of 25 us. The result is the median of the
    // interval medians, and its p99 is the worst interval's, not a percentile over all pings.
    medians.push_back(2 * l.halfMedianUs);
    r.p99Us = std::max(r.p99Us, 2 * l.halfP99Us);
    r.roundTrips += l.count;
  }
  r.medianUs = medianOf(medians);
  r.valid = r.medianUs > 0;
  if (!r.valid) r.why = "ddsperf printed no time";
  return r;
}

DdsperfStream ddsperfStreamOf(const std::string &subOutput) {
  std::vector<DdsperfSubLine> intervals;
  int64_t total = 0;
  for (const std::string &line : linesOf(subOutput)) {
    // Once the publisher is gone the lines count nothing more.
    if (line.find(": gone") != std::string::npos) break;
    DdsperfSubLine l;
    if (!parseDdsperfSubLine(line, &l)) continue;
    // total is a running count, so the largest seen covers the whole run, including the first
    // interval that is dropped from the rates below.
    total = std::max(total, l.total);
    if (l.delta > 0) intervals.push_back(l);
  }
  DdsperfStream s;
  s.samples = total;
  if (intervals.empty()) {
    s.why = "ddsperf's subscriber received nothing";
    return s;
  }
  if (intervals.size() > 1) intervals.erase(intervals.begin());
  std::vector<double> rates;
  for (const DdsperfSubLine &l : intervals) rates.push_back(l.samplesPerSecond);
  s.samplesPerSecond = medianOf(rates);
  s.valid = s.samplesPerSecond > 0;
  if (!s.valid) s.why = "ddsperf printed no rate";
  return s;
}

std::string ddsperfPairingMode(const std::string &asked, int argc, char **argv) {
  // A word other than the three gives an empty string, which lets the caller tell a bad setting
  // from the default chosen below.
  if (!asked.empty()) return asked == "paired" || asked == "once" || asked == "off" ? asked : std::string();
  for (int i = 1; i < argc; ++i) {
    // 21 is the length of the flag with its equals sign. strtod stops at a suffix, so "0.05s"
    // reads as 0.05 and gives once.
    if (std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0 && std::strtod(argv[i] + 21, nullptr) < 0.1) {
      return "once";
    }
  }
  return "paired";
}

double benchmarkMinTime(int argc, char **argv) {
  double t = 0.5;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0) t = std::strtod(argv[i] + 21, nullptr);
  }
  return t;
}

bool residentSetKiB(pid_t pid, int64_t *rssKiB, int64_t *hwmKiB) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  FILE *f = std::fopen(path.c_str(), "re");
  if (f == nullptr) return false;
  char line[256];
  // -1 marks a line not seen: a process that has ended but is not reaped still has a status file,
  // without these lines, and must give false.
  long long rss = -1, hwm = -1, v = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::sscanf(line, "VmRSS: %lld kB", &v) == 1) rss = v;
    if (std::sscanf(line, "VmHWM: %lld kB", &v) == 1) hwm = v;
  }
  std::fclose(f);
  if (rss < 0 || hwm < 0) return false;
  *rssKiB = rss;
  *hwmKiB = hwm;
  return true;
}

DdsperfPair::DdsperfPair() : program_(findExecutable("ddsperf")) {}

DdsperfPair::~DdsperfPair() {
  releaseDomain();
  removeTemporaryDirectory(directory_);
}

bool DdsperfPair::available(const char *leftOut) {
  if (!program_.empty()) return true;
  static bool said = false;
  if (!said) {
    said = true;
    std::fprintf(stderr, "ddsperf is not installed here (Debian package cyclonedds-tools): %s is left out\n", leftOut);
  }
  return false;
}

int DdsperfPair::claimDomain() {
  if (domain_ >= 0) return domain_;
  const std::string locks = temporaryDirectory() + "/korvane-test-ports";
  // mkdir's mode is cut by the umask, so the creator sets it again to let other users' runs make
  // lock files here; the sticky bit keeps them from removing each other's.
  if (::mkdir(locks.c_str(), 01777) == 0) ::chmod(locks.c_str(), 01777);
  for (int i = 0; i < kDomains; ++i) {
    // Starting at the pid spreads concurrent runs over the domains: pid 100 tries 22, 23, then 18
    // to 21.
    const int domain = kFirstDomain + (getpid() + i) % kDomains;
    const std::string path = locks + "/ddsperf-domain-" + std::to_string(domain) + ".lock";
    // Close-on-exec matters because a flock belongs to the open file, which an inherited
    // descriptor would share: a ddsperf process left running would keep the domain locked after
    // releaseDomain.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    // A domain in use is passed over, not waited for. The kernel drops the lock when its holder
    // dies, so a lock file left behind claims nothing.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    domain_ = domain;
    domainLock_ = fd;
    return domain_;
  }
  return -1;
}

void DdsperfPair::releaseDomain() {
  // Closing the descriptor drops the lock. The file stays: if it were removed, one process could
  // lock the old file and another a new one of the same name.
  if (domainLock_ >= 0) ::close(domainLock_);
  domainLock_ = -1;
  domain_ = -1;
}

pid_t DdsperfPair::start(const std::vector<std::string> &args, int cpu, const std::string &output) {
  // A spawned program starts on the CPUs of the thread that spawns it: this thread's are set to
  // the one asked for around the spawn.
  cpu_set_t before;
  const bool place = cpu >= 0 && pthread_getaffinity_np(pthread_self(), sizeof before, &before) == 0;
  if (place) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
  }
  const pid_t pid = startProgram(program_, args, output);
  if (place) pthread_setaffinity_np(pthread_self(), sizeof before, &before);
  return pid;
}

DdsperfRoundTrip DdsperfPair::roundTrip(const DdsperfRoundTripSpec &spec) {
  DdsperfRoundTrip r;
  if (program_.empty()) {
    r.why = "no ddsperf";
    return r;
  }
  if (directory_.empty()) directory_ = makeTemporaryDirectory("korvane-ddsperf-");
  const int domain = claimDomain();
  if (directory_.empty() || domain < 0) {
    r.why = "no directory or no free domain for ddsperf";
    return r;
  }
  const std::string d = std::to_string(domain);
  const std::string size = std::to_string(spec.size);
  const UdpCounters before = udpCounters();
  const pid_t pong = start({"-i", d, "pong", ddsperfTriggerName(spec.pong)}, spec.pongCpu, directory_ + "/pong");
  if (pong <= 0) {
    r.why = "cannot start ddsperf";
    return r;
  }
  // At least 2 seconds, so that an interval can remain after the first is dropped.
  const int seconds = std::max(2, spec.seconds);
  const pid_t ping = start({"-i", d, "-D", std::to_string(seconds), "ping", "size", size, ddsperfTriggerName(spec.ping)},
                           spec.pingCpu, directory_ + "/ping");
  // The 30 seconds over the run's length allow for start-up; a ping still running then is killed
  // by waitChild, which gives 137, 128 + SIGKILL.
  const int status = ping > 0 ? waitChild(ping, (seconds + 30) * 1000) : -1;
  killChild(pong);
  const UdpCounters after = udpCounters();
  r = ddsperfRoundTripOf(readTextFile(directory_ + "/ping"));
  // A ping that failed to start has status -1, so figures in an output file left by an earlier
  // call are not taken as this run's. A reason already set by the parser is kept.
  if (status != 0 && r.valid) {
    r.valid = false;
    r.why = "ddsperf's ping ended with " + std::to_string(status);
  }
  if (r.valid && before.valid && after.valid && r.roundTrips > 0) {
    // Over the whole run, matching included, per round trip of the intervals read: an upper bound.
    r.datagramsPerRoundTrip =
        static_cast<double>(after.outDatagrams - before.outDatagrams) / static_cast<double>(r.roundTrips);
  }
  releaseDomain();
  return r;
}

DdsperfStream DdsperfPair::stream(const DdsperfStreamSpec &spec) {
  DdsperfStream s;
  if (program_.empty()) {
    s.why = "no ddsperf";
    return s;
  }
  if (directory_.empty()) directory_ = makeTemporaryDirectory("korvane-ddsperf-");
  const int domain = claimDomain();
  if (directory_.empty() || domain < 0) {
    s.why = "no directory or no free domain for ddsperf";
    return s;
  }
  const std::string d = std::to_string(domain);
  const UdpCounters before = udpCounters();
  const pid_t sub = start({"-i", d, "-k", "all", "sub", "listener"}, spec.subCpu, directory_ + "/sub");
  if (sub <= 0) {
    s.why = "cannot start ddsperf";
    return s;
  }
  const int seconds = std::max(2, spec.seconds);
  const pid_t pub = start({"-i", d, "-k", "all", "-D", std::to_string(seconds), "pub", "size", std::to_string(spec.size)},
                          spec.pubCpu, directory_ + "/pub");
  const int status = pub > 0 ? waitChild(pub, (seconds + 30) * 1000) : -1;
  // The subscriber, started first, has printed its last full interval when the publisher ends;
  // a moment for the line that says the publisher is gone.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  killChild(sub);
  const UdpCounters after = udpCounters();
  s = ddsperfStreamOf(readTextFile(directory_ + "/sub"));
  if (status != 0 && s.valid) {
    s.valid = false;
    s.why = "ddsperf's publisher ended with " + std::to_string(status);
  }
  // samples is the subscriber's total for the whole run, so unlike in roundTrip the datagrams and
  // the count cover the same span.
  if (s.valid && before.valid && after.valid && s.samples > 0) {
    s.datagramsPerSample = static_cast<double>(after.outDatagrams - before.outDatagrams) / static_cast<double>(s.samples);
  }
  releaseDomain();
  return s;
}

// Neither process is given a duration: both must still be alive when their memory is read, so this
// method polls ping's output and kills them itself. With roundTrips of 0 or less it does not wait
// at all.
DdsperfResident DdsperfPair::residentAfter(const DdsperfRoundTripSpec &spec, int64_t roundTrips, int timeoutSeconds) {
  DdsperfResident r;
  if (program_.empty()) {
    r.why = "no ddsperf";
    return r;
  }
  if (directory_.empty()) directory_ = makeTemporaryDirectory("korvane-ddsperf-");
  const int domain = claimDomain();
  if (directory_.empty() || domain < 0) {
    r.why = "no directory or no free domain for ddsperf";
    return r;
  }
  const std::string d = std::to_string(domain);
  const pid_t pong = start({"-i", d, "pong", ddsperfTriggerName(spec.pong)}, spec.pongCpu, directory_ + "/pong");
  const pid_t ping = start({"-i", d, "ping", "size", std::to_string(spec.size), ddsperfTriggerName(spec.ping)},
                           spec.pingCpu, directory_ + "/ping");
  if (pong <= 0 || ping <= 0) {
    if (pong > 0) killChild(pong);
    if (ping > 0) killChild(ping);
    r.why = "cannot start ddsperf";
    releaseDomain();
    return r;
  }
  // The ping's count so far, summed over its 1 Hz lines, read a few times a second: the sets are
  // read within a second's round trips of the count (the tool says no more often).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int64_t counted = 0;
  while (counted < roundTrips && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The whole file is read again each time, so the sum starts over; adding to the old one would
    // count earlier lines twice.
    counted = 0;
    for (const std::string &line : linesOf(readTextFile(directory_ + "/ping"))) {
      DdsperfPingLine l;
      if (parseDdsperfPingLine(line, &l)) counted += l.count;
    }
  }
  r.roundTrips = counted;
  // Has to come before the kills, as an ended process has no resident set to read.
  const bool read = residentSetKiB(ping, &r.pingRssKiB, &r.pingHwmKiB) && residentSetKiB(pong, &r.pongRssKiB, &r.pongHwmKiB);
  killChild(ping);
  killChild(pong);
  releaseDomain();
  // After a timeout the sizes and the count reached are still filled in, but the result is not
  // valid.
  r.valid = read && counted >= roundTrips;
  if (!read) r.why = "the resident sets of ddsperf could not be read";
  if (read && !r.valid) r.why = "ddsperf counted " + std::to_string(counted) + " round trips in the time";
  return r;
}

}  // namespace korvane::test

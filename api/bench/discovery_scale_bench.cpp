// Discovery of N participants started together, each a process of its own in one private network
// namespace, over the public interface (lot_exchange in its "discover" role: a participant alone,
// UDPv4, the built-in entities on) and, in the same run, over the independent implementation's C
// API (cyclonedds_discovery_peer, its domain's default configuration), the two on domains of their
// own. Each process prints one line once it has seen the N - 1 others through its built-in
// participant reader; a run is over when all N have.
//
//   BM_DiscoveryAtScale/<N>   N = 10, 50, 100
//
// The benchmark's time is ours: from the first process started to the last line (manual time).
// Counters: seconds and cyclone_s, the two times, and over_cyclone, ours over theirs; rss_mb and
// cyclone_rss_mb, the mean resident set (VmRSS) of a participant's process read once all N have
// discovered the others (each side's program, and the independent one's library, read through just
// before its processes start, so that the reading does not depend on the page cache's state), and
// rss_over_cyclone. Each repetition runs both sides, so with
// --benchmark_repetitions the ratios are paired. The goals are over_cyclone and rss_over_cyclone at
// most 1.5 at every N; nothing here checks them. Where the independent implementation is not
// installed its side is left out, and the label says so.
//
// It runs in the tests' private namespace (KORVANE_TEST_NETNS=1); started elsewhere as root, it
// starts itself again in one of its own (scripts/lib.sh's korvane_in_test_namespace), else it
// skips with its reason.
// KORVANE_BENCH_OWN_MAIN
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

// The build names the programs; without lot_exchange (a build without the tools) nothing runs.
#ifndef KORVANE_LOT_EXCHANGE
#define KORVANE_LOT_EXCHANGE ""
#endif
#ifndef KORVANE_SOURCE_DIR
#define KORVANE_SOURCE_DIR "."
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Our participants and theirs on domains of their own, which no test uses (ports 19900 to 20400).
constexpr int kOurDomain = 50;
constexpr int kTheirDomain = 51;
// What a process may take at most; a run that has not seen all lines by then fails.
constexpr int kProcessSeconds = 120;
constexpr auto kRunTimeout = std::chrono::seconds(100);

std::string g_skipReason;

// One participant's process: its pid, the pipe ends this side keeps and what it printed.
struct Participant {
  pid_t pid = -1;
  int input = -1;   // its standard input: closed to tell it to go
  int output = -1;  // its standard output and error
  std::string text;
  bool discovered = false;
};

// Starts program with args, its standard input and output on pipes of ours (close-on-exec here,
// so no other child holds them).
bool startParticipant(const std::string &program, const std::vector<std::string> &args, Participant *p) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  const int rc = posix_spawn(&p->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    p->pid = -1;
    return false;
  }
  p->input = in[1];
  p->output = out[0];
  (void)fcntl(p->output, F_SETFL, O_NONBLOCK);
  return true;
}

// VmRSS of a process in kB; -1 when it cannot be read.
long residentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Tells every process to go and reaps it (killing one still there after a while).
void stopAll(std::vector<Participant> &all) {
  for (Participant &p : all) {
    if (p.input >= 0) close(p.input);
    p.input = -1;
  }
  const auto until = Clock::now() + std::chrono::seconds(30);
  for (Participant &p : all) {
    if (p.pid <= 0) continue;
    int status = 0;
    while (waitpid(p.pid, &status, WNOHANG) == 0) {
      if (Clock::now() >= until) {
        kill(p.pid, SIGKILL);
        (void)waitpid(p.pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    p.pid = -1;
    if (p.output >= 0) close(p.output);
    p.output = -1;
  }
}

struct RunResult {
  bool ok = false;
  double seconds = 0;
  double meanRssMb = 0;
  std::string error;
};

// Reads each file through once. A process's resident set counts the pages of its program and
// libraries that the kernel maps, and on a fault it maps the pages around the one touched that the
// page cache holds: without this, what a side's processes hold would depend on which pages of its
// files earlier runs happened to read (half a megabyte of ours has been seen to come and go).
void readThrough(const std::vector<std::string> &files) {
  std::vector<char> buffer(1 << 20);
  for (const std::string &file : files) {
    std::ifstream in(file, std::ios::binary);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
  }
}

// Starts n processes of program (args given the domain and n), waits for each one's discovered
// line, reads their resident sets and stops them.
RunResult runParticipants(const std::string &program, int domain, int n) {
  RunResult r;
  std::vector<Participant> all(static_cast<size_t>(n));
  const std::vector<std::string> args = program.find("lot_exchange") != std::string::npos
                                            ? std::vector<std::string>{std::to_string(domain), "discover",
                                                                       std::to_string(n),
                                                                       std::to_string(kProcessSeconds)}
                                            : std::vector<std::string>{std::to_string(domain), std::to_string(n),
                                                                       std::to_string(kProcessSeconds)};
  const std::string line = "discovered " + std::to_string(n - 1) + " participants after ";
  const Clock::time_point start = Clock::now();
  for (Participant &p : all) {
    if (!startParticipant(program, args, &p)) {
      r.error = "cannot start " + program;
      stopAll(all);
      return r;
    }
  }
  int discovered = 0;
  Clock::time_point last = start;
  std::vector<pollfd> fds;
  while (discovered < n && Clock::now() - start < kRunTimeout) {
    fds.clear();
    for (const Participant &p : all) {
      if (!p.discovered && p.output >= 0) fds.push_back({p.output, POLLIN, 0});
    }
    if (fds.empty()) break;
    if (poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) break;
    const Clock::time_point now = Clock::now();
    for (Participant &p : all) {
      if (p.discovered || p.output < 0) continue;
      char buffer[4096];
      ssize_t got;
      while ((got = read(p.output, buffer, sizeof buffer)) > 0) p.text.append(buffer, static_cast<size_t>(got));
      if (got == 0) {  // it ended before it discovered the others
        close(p.output);
        p.output = -1;
      }
      if (p.text.find(line) != std::string::npos) {
        p.discovered = true;
        ++discovered;
        last = now;
      }
    }
  }
  if (discovered < n) {
    r.error = std::to_string(discovered) + " of " + std::to_string(n) + " participants discovered the others";
    for (const Participant &p : all) {
      if (!p.discovered) {
        r.error += "; one printed: " + p.text.substr(0, 300);
        break;
      }
    }
    stopAll(all);
    return r;
  }
  long totalKb = 0;
  for (const Participant &p : all) totalKb += std::max(0L, residentKb(p.pid));
  stopAll(all);
  r.ok = true;
  r.seconds = std::chrono::duration<double>(last - start).count();
  r.meanRssMb = static_cast<double>(totalKb) / n / 1024.0;
  return r;
}

void BM_DiscoveryAtScale(benchmark::State &state) {
  if (!g_skipReason.empty()) {
    state.SkipWithError(g_skipReason.c_str());
    return;
  }
  const int n = static_cast<int>(state.range(0));
  const std::string ours = KORVANE_LOT_EXCHANGE;
  if (ours.empty() || access(ours.c_str(), X_OK) != 0) {
    state.SkipWithError("no lot_exchange in this build");
    return;
  }
#ifdef KORVANE_CYCLONEDDS_DISCOVERY_PEER
  const std::string theirs = KORVANE_CYCLONEDDS_DISCOVERY_PEER;
#else
  const std::string theirs;
#endif
  const bool withTheirs = !theirs.empty() && access(theirs.c_str(), X_OK) == 0;
  double ourSeconds = 0, theirSeconds = 0, ourRss = 0, theirRss = 0;
  int64_t runs = 0;
#ifdef KORVANE_CYCLONEDDS_LIBRARY
  const std::vector<std::string> theirFiles = {theirs, KORVANE_CYCLONEDDS_LIBRARY};
#else
  const std::vector<std::string> theirFiles = {theirs};
#endif
  for (auto _ : state) {
    readThrough({ours});
    const RunResult a = runParticipants(ours, kOurDomain, n);
    if (!a.ok) {
      state.SkipWithError(("ours: " + a.error).c_str());
      return;
    }
    state.SetIterationTime(a.seconds);
    ourSeconds += a.seconds;
    ourRss += a.meanRssMb;
    if (withTheirs) {
      readThrough(theirFiles);
      const RunResult b = runParticipants(theirs, kTheirDomain, n);
      if (!b.ok) {
        state.SkipWithError(("theirs: " + b.error).c_str());
        return;
      }
      theirSeconds += b.seconds;
      theirRss += b.meanRssMb;
    }
    ++runs;
  }
  if (runs == 0) return;
  state.counters["seconds"] = ourSeconds / runs;
  state.counters["rss_mb"] = ourRss / runs;
  if (withTheirs) {
    state.counters["cyclone_s"] = theirSeconds / runs;
    state.counters["cyclone_rss_mb"] = theirRss / runs;
    state.counters["over_cyclone"] = theirSeconds > 0 ? ourSeconds / theirSeconds : 0;
    state.counters["rss_over_cyclone"] = theirRss > 0 ? ourRss / theirRss : 0;
  } else {
    state.SetLabel("no Cyclone DDS participant program: its side left out");
  }
}
BENCHMARK(BM_DiscoveryAtScale)->Arg(10)->Arg(50)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

bool inTestNamespace() {
  const char *netns = std::getenv("KORVANE_TEST_NETNS");
  return netns != nullptr && std::strcmp(netns, "1") == 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (!inTestNamespace()) {
    // Again, in a private namespace of its own, where that can be made.
    if (geteuid() == 0 && std::system("unshare -n -m true 2>/dev/null") == 0) {
      char self[4096] = {};
      const ssize_t got = readlink("/proc/self/exe", self, sizeof self - 1);
      if (got > 0) {
        const std::string script = std::string(KORVANE_SOURCE_DIR) + "/scripts/lib.sh";
        std::vector<std::string> args = {"bash", "-c", ". \"$0\" && korvane_in_test_namespace \"$@\"", script, self};
        for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
        std::vector<char *> v;
        for (std::string &a : args) v.push_back(a.data());
        v.push_back(nullptr);
        execvp("bash", v.data());
      }
    }
    g_skipReason = "needs a private network namespace (the tests' one, or root to make one)";
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// How long the production line takes for one lot: the recipe feeder and the five stations run as
// child processes, started as a user starts the line (the feeder, then `keldrane --controller-type
// N` for N = 1..5, each awaited until it waits for data, then the lots once the feeder says the
// five stations have the recipes), in a scratch directory that holds a copy of src/ and the run
// directory r/a/b below it. This program writes the lots as Ordovant writes them (its lot-state
// writer, its start state, its recipes in turn, the same documents), one lot in flight, and times
// each from its write to the take, by an unfiltered lot-state reader (kind 0, Ordovant's monitor),
// of its completion.
//
//   BM_LotLatency/step_s:0   every step 0 s (recipe_feeder --seconds 0)
//   BM_LotLatency/step_s:1   every step 1 s
//
// The baseline comes from the same run, before the stations start: lot_relay, a child made of the
// same classes and documents, takes each lot as the Sugar station would (kind 1) and writes it back
// completed at once; its median round trip is R. A lot on the line makes steps + 1 hops (four
// hand-overs and the completion), so the baseline is the recipe's seconds + (steps + 1) * R: the
// time of the steps plus what the bus takes to carry the lot that often.
//
// Counters, in milliseconds: median and p99 (nearest rank) of the lots' times, round_trip (R),
// baseline; over_baseline is median over baseline. The goals are over_baseline <= 1.5 at 0 s and
// <= 1.01 at 1 s steps; nothing here checks them. Each case runs a fixed number of lots (its
// iterations), after warm-up lots (one of each recipe) that are not counted.
//
// It uses domain 0's default ports (the line's programs have no other), so CTest runs it under the
// lock of those ports. Inside the tests' private namespace the line runs with the multicast
// documents, elsewhere with --no-multicast on 127.0.0.1.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "apps/common/chocolate_lot_state_reader.h"
#include "apps/common/chocolate_lot_state_writer.h"
#include "apps/common/communicator.h"
#include "apps/generated/chocolate_factory_support.h"
#include "apps/ordovant/ordovant_lots.h"
#include "testsupport/child_status.h"

extern char **environ;

#ifndef KORVANE_APPS_SOURCE_DIR
#define KORVANE_APPS_SOURCE_DIR "."
#endif
#ifndef KORVANE_APPS_BINARY_DIR
#define KORVANE_APPS_BINARY_DIR "."
#endif

namespace {

using namespace com::qex::pralinova::generated;
using Clock = std::chrono::steady_clock;

constexpr const char *kQosLibrary = "QEXExampleQosLibrary";
constexpr const char *kQosProfile = "FactoryStateData";
constexpr int kStations = 5;
// Every recipe of the feeder has four steps, each of the case's length.
constexpr int kRecipeSteps = 4;
// Round trips through the relay for R, after three not counted.
constexpr int kRelayRoundTrips = 100;
constexpr int kWarmUpRoundTrips = 3;
// Lots before the counted ones: one of each recipe, so that every station's endpoints have
// matched the others' before the clock runs.
constexpr int kWarmUpLots = 3;
// How long a start-up step, or one lot beyond its steps, may take; past that the run fails.
constexpr auto kStartPatience = std::chrono::seconds(60);
constexpr auto kLotPatience = std::chrono::seconds(30);

bool multicastAvailable() {
  for (const char *name : {"KORVANE_TEST_NETNS", "KORVANE_TEST_MULTICAST"}) {
    const char *value = std::getenv(name);
    if (value != nullptr && std::strcmp(value, "1") == 0) return true;
  }
  return false;
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The value at the nearest rank of the fraction (0.5 the median, 0.99 the p99) of sorted times.
double rank(const std::vector<double> &sorted, double fraction) {
  if (sorted.empty()) return 0;
  const auto at = static_cast<size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
  return sorted[std::min(sorted.size(), std::max<size_t>(at, 1)) - 1];
}

// A scratch directory with a copy of the source tree's src/ and the run directory r/a/b, from
// which the programs' relative profile URLs reach the copy. Removed with the object.
class LineDirectory {
 public:
  LineDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-lot-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    std::error_code error;
    std::filesystem::create_directories(runDirectory(), error);
    std::filesystem::copy(std::filesystem::path(KORVANE_APPS_SOURCE_DIR) / "src", root_ / "src",
                          std::filesystem::copy_options::recursive, error);
  }
  LineDirectory(const LineDirectory &) = delete;
  LineDirectory &operator=(const LineDirectory &) = delete;
  ~LineDirectory() {
    std::error_code error;
    if (!root_.empty()) std::filesystem::remove_all(root_, error);
  }
  bool valid() const {
    return !root_.empty() && std::filesystem::is_directory(runDirectory()) &&
           std::filesystem::is_directory(root_ / "src" / "Config");
  }
  std::filesystem::path root() const { return root_; }
  std::filesystem::path runDirectory() const { return root_ / "r" / "a" / "b"; }
  // The two documents of a line program, by absolute URL into the copy.
  std::vector<std::string> documents(bool multicast) const {
    const std::string config = "file://" + (root_ / "src" / "Config").string() + "/";
    const std::string suffix = multicast ? "multicast.xml" : "no_multicast.xml";
    return {config + "base_profile_" + suffix, config + "recipe_profiles_" + suffix};
  }

 private:
  std::filesystem::path root_;
};

// One program of the line as a child process: in the run directory, the middleware's profile and
// peer variables unset, its standard output and standard error in a file of the scratch
// directory (so that nothing it prints can block it), stopped by its pid, and killed with this
// process.
class Child {
 public:
  Child(std::string name, const std::string &program, const std::vector<std::string> &arguments,
        const LineDirectory &directory)
      : name_(std::move(name)), output_(directory.root() / (name_ + ".out")) {
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (char **e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "ZOVAHOME=", 9) == 0 || std::strncmp(*e, "ZOVA_QOS_PROFILES=", 18) == 0 ||
          std::strncmp(*e, "ZOVA_DISCOVERY_PEERS=", 21) == 0) {
        continue;
      }
      envp.push_back(*e);
    }
    envp.push_back(nullptr);
    const std::string out = output_.string();
    const std::string cwd = directory.runDirectory().string();
    const pid_t parent = getpid();
    // Between fork and exec the child makes only async-signal-safe calls (this process has the
    // middleware's threads). It is killed when this process ends, however that happens, so that a
    // benchmark stopped half-way leaves no station on the default ports.
    const pid_t pid = fork();
    if (pid == 0) {
      if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(125);
      const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
      const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (in < 0 || fd < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(fd, STDOUT_FILENO) < 0 ||
          dup2(fd, STDERR_FILENO) < 0 || chdir(cwd.c_str()) != 0) {
        _exit(126);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    pid_ = pid;
  }
  Child(const Child &) = delete;
  Child &operator=(const Child &) = delete;
  ~Child() { stop(); }

  const std::string &name() const { return name_; }
  bool started() const { return pid_ > 0; }

  bool running() { return korvane::test::childRuns(&pid_, &status_); }

  std::string output() const {
    std::ifstream in(output_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Waits until the output holds the text; false when the program ended or the time ran out.
  bool waitForText(const std::string &text, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
      if (output().find(text) != std::string::npos) return true;
      if (!running() || Clock::now() > deadline) return output().find(text) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // SIGTERM, SIGKILL after five seconds; reaped. The exit status (128 + signal after one).
  int stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      for (int i = 0; i < 100 && running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        if (waitpid(pid_, &status, 0) == pid_) status_ = 128 + SIGKILL;
        pid_ = -1;
      }
    }
    return status_;
  }

  // The last lines of the output, for a failure's report.
  std::string tail(size_t lines) const {
    const std::string text = output();
    size_t at = text.size();
    for (size_t n = 0; n <= lines && at > 0; ++n) {
      const size_t nl = text.rfind('\n', at - 1);
      if (nl == std::string::npos) {
        at = 0;
        break;
      }
      at = nl;
      if (n == lines) ++at;
    }
    return text.substr(at);
  }

 private:
  std::string name_;
  std::filesystem::path output_;
  pid_t pid_ = -1;
  int status_ = -1;
};

std::string program(const char *name) { return std::string(KORVANE_APPS_BINARY_DIR) + "/" + name; }

// This program's side of the bus: Ordovant's participant, publisher and subscriber from the same
// documents, a lot-state writer as Ordovant's and its unfiltered lot-state reader.
struct Bus {
  Communicator communicator;
  std::unique_ptr<ChocolateLotStateWriter> writer;
  std::unique_ptr<ChocolateLotStateReader> reader;
  DDSPublisher *publisher = nullptr;
  std::vector<std::string> recipeNames = OrdovantRecipeNames();
  int nextLot = 0;
  // Completions of lots that were not in flight: a lot completed twice, or a late one.
  int strayCompletions = 0;

  explicit Bus(const std::vector<std::string> &documents) {
    if (communicator.CreateParticipant(0, documents, kQosLibrary, kQosProfile) == nullptr) {
      throw std::string("the benchmark's participant could not be made");
    }
    publisher = communicator.CreatePublisher();
    DDSSubscriber *subscriber = communicator.CreateSubscriber();
    if (publisher == nullptr || subscriber == nullptr) {
      throw std::string("the benchmark's publisher or subscriber could not be made");
    }
    reader = std::make_unique<ChocolateLotStateReader>(&communicator, subscriber, kQosLibrary, kQosProfile,
                                                       INVALID_CONTROLLER);
    reader->SetWaitTimeout(DDS_Duration_t{0, 100000000});
  }
  ~Bus() {
    writer.reset();
    reader.reset();
  }

  // A new lot-state writer: what the writer before it held (lots a relay took, instances that
  // stay registered as Ordovant's do) goes with the old one and reaches no station that starts
  // later.
  void renewWriter() {
    writer.reset();
    writer = std::make_unique<ChocolateLotStateWriter>(&communicator, publisher, kQosLibrary, kQosProfile);
  }

  // Starts the next lot as Ordovant does and waits for its completion; the time from the write to
  // the take, in milliseconds, or a negative value when none came within the patience.
  double runLot(std::chrono::milliseconds patience, int *lotId) {
    ChocolateLotStateHolder lot;
    *lotId = nextLot++;
    if (!PrepareStartLot(lot, *lotId, recipeNames)) throw std::string("a lot could not be prepared");
    const Clock::time_point start = Clock::now();
    writer->PublishLotState(lot);
    const Clock::time_point deadline = start + patience;
    bool completed = false;
    Clock::time_point taken{};
    while (!completed && Clock::now() < deadline) {
      std::vector<ChocolateLotStateHolder> states;
      reader->WaitForChocolateLotUpdates(states);
      const Clock::time_point now = Clock::now();
      for (const ChocolateLotStateHolder &state : states) {
        if (state.lotStatus != LOT_COMPLETED) continue;
        if (state.lotID == *lotId && !completed) {
          completed = true;
          taken = now;
        } else {
          ++strayCompletions;
          std::fprintf(stderr, "lot_latency_bench: lot #%d completed while lot #%d was in flight\n",
                       static_cast<int>(state.lotID), *lotId);
        }
      }
    }
    return completed ? millisecondsBetween(start, taken) : -1;
  }
};

// Everything one case starts, stopped in the reverse order.
struct LineRun {
  LineDirectory directory;
  bool multicast = multicastAvailable();
  std::vector<std::unique_ptr<Child>> children;
  std::unique_ptr<Bus> bus;

  ~LineRun() {
    bus.reset();
    while (!children.empty()) children.pop_back();
  }

  std::vector<std::string> arguments(std::vector<std::string> args) const {
    if (!multicast) args.emplace_back("--no-multicast");
    return args;
  }

  Child *start(const std::string &name, const char *programName, const std::vector<std::string> &args,
               const std::string &readyText) {
    children.push_back(std::make_unique<Child>(name, program(programName), arguments(args), directory));
    Child *child = children.back().get();
    if (!child->started() || !child->waitForText(readyText, kStartPatience)) {
      throw std::string(name + " did not say \"" + readyText + "\"; its last lines:\n" + child->tail(20));
    }
    return child;
  }

  // The report of a lot that did not complete: which programs still run, and their last lines.
  std::string lostLotReport(int lotId) {
    std::string text = "lot #" + std::to_string(lotId) + " did not complete in time (lost, or the line hangs)\n";
    for (const std::unique_ptr<Child> &child : children) {
      text += "-- " + child->name() + (child->running() ? " (running)" : " (ended)") + ", last lines:\n" +
              child->tail(12);
    }
    return text;
  }
};

void fail(benchmark::State &state, const std::string &text) {
  std::fprintf(stderr, "lot_latency_bench: %s\n", text.c_str());
  state.SkipWithError(text.substr(0, text.find('\n')).c_str());
}

void BM_LotLatency(benchmark::State &state) {
  const int stepSeconds = static_cast<int>(state.range(0));
  LineRun line;
  if (!line.directory.valid()) {
    state.SkipWithError("no scratch directory with a copy of src/");
    return;
  }
  std::vector<double> times;
  double roundTrip = 0;
  try {
    line.start("feeder", "recipe_feeder", {"--seconds", std::to_string(stepSeconds)},
               "feeder ready: Dark Milk White\n");
    Child *feeder = line.children.back().get();
    line.bus = std::make_unique<Bus>(line.directory.documents(line.multicast));
    Bus &bus = *line.bus;

    // The baseline: lots through the relay and back.
    bus.renewWriter();
    Child *relay = line.start("relay", "lot_relay", {}, "lot relay ready\n");
    std::vector<double> trips;
    for (int i = 0; i < kWarmUpRoundTrips + kRelayRoundTrips; ++i) {
      int lotId = 0;
      const double ms = bus.runLot(i < kWarmUpRoundTrips ? kStartPatience : kLotPatience, &lotId);
      if (ms < 0) throw line.lostLotReport(lotId);
      if (i >= kWarmUpRoundTrips) trips.push_back(ms);
    }
    std::sort(trips.begin(), trips.end());
    roundTrip = rank(trips, 0.5);
    if (relay->stop() != 0) throw std::string("lot_relay did not end cleanly:\n" + relay->tail(12));

    // The line.
    bus.renewWriter();
    for (int kind = 1; kind <= kStations; ++kind) {
      line.start("station-" + std::to_string(kind), "keldrane", {"--controller-type", std::to_string(kind)},
                 "waiting for data\n");
    }
    if (!feeder->waitForText("recipes acknowledged by 5 stations\n", kStartPatience)) {
      throw std::string("the feeder saw no five stations; its last lines:\n" + feeder->tail(12));
    }
    const auto lotPatience = std::chrono::seconds(kRecipeSteps * stepSeconds) + kLotPatience;
    for (int i = 0; i < kWarmUpLots; ++i) {
      int lotId = 0;
      if (bus.runLot(std::chrono::seconds(kRecipeSteps * stepSeconds) + kStartPatience, &lotId) < 0) {
        throw line.lostLotReport(lotId);
      }
    }
    for (auto _ : state) {
      int lotId = 0;
      const double ms = bus.runLot(lotPatience, &lotId);
      if (ms < 0) throw line.lostLotReport(lotId);
      times.push_back(ms);
      state.SetIterationTime(ms / 1000);
    }
    if (bus.strayCompletions > 0) {
      state.SetLabel(std::to_string(bus.strayCompletions) + " completions of lots not in flight");
    }
  } catch (const std::string &text) {
    fail(state, text);
    return;
  } catch (const std::exception &error) {
    fail(state, error.what());
    return;
  }
  std::sort(times.begin(), times.end());
  const double baseline = kRecipeSteps * stepSeconds * 1000.0 + (kRecipeSteps + 1) * roundTrip;
  const double median = rank(times, 0.5);
  state.counters["median"] = median;
  state.counters["p99"] = rank(times, 0.99);
  state.counters["round_trip"] = roundTrip;
  state.counters["baseline"] = baseline;
  state.counters["over_baseline"] = baseline > 0 ? median / baseline : 0;
}

BENCHMARK(BM_LotLatency)->ArgName("step_s")->Arg(0)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LotLatency)->ArgName("step_s")->Arg(1)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  // This program's own participant reads its documents by the URLs it gives, like the children.
  unsetenv("ZOVAHOME");
  unsetenv("ZOVA_QOS_PROFILES");
  unsetenv("ZOVA_DISCOVERY_PEERS");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const char *name : {"recipe_feeder", "keldrane", "lot_relay"}) {
    if (access(program(name).c_str(), X_OK) != 0) {
      std::fprintf(stderr, "lot_latency_bench: no %s\n", program(name).c_str());
      return 1;
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The middleware's threads are gone with the participants; nothing else to tear down.
  return 0;
}

// Round trips of keyed samples between two participants in two processes: a sample written on A
// (this process) with the write road, taken on B (a child process), written back on B's writer of
// the way back and taken again on A. Beside each presentation round trip, in the same loop, a plain
// UDP datagram makes the same trip to a socket echo in the child, and the protocol layer's reliable
// benchmark (its own program, same placement) runs its matching round trips after each reported
// run, as its pair (--protocol=paired, the default), or all of them once before the first
// (--protocol=once, the default of a short run: --benchmark_min_time below 0.1 s), or not at all
// (--protocol=off, as another benchmark program that runs this one for its own pairs asks).
//
//   BM_M1RoundTrip_BothOnReceiveThread_<path>/<size>  chains of 16 round trips with no hand-off on
//                                               either side: B writes the reply from its reader
//                                               listener, and A's reader listener writes the next
//                                               sample as soon as it takes the reply, both on their
//                                               receive threads (the protocol benchmark's
//                                               RoundTripOnReceiveThread)
//   BM_M1RoundTrip_ReceiveThread_<path>/<size>  B writes the reply from its reader listener's
//                                               data available, on its receive thread; A's reader
//                                               listener wakes the benchmark's thread, which
//                                               writes the next (the protocol benchmark's RoundTrip)
//   BM_M1RoundTrip_WaitSet_<path>/<size>        each side's application thread waits on a wait set
//                                               on its reader's status condition, takes, and (on
//                                               B) writes the reply; the wait sets have the status
//                                               conditions attached only in this variant
//
// The path is UDPv4 loopback or shared memory (each process's participant reaches the other's on
// that transport alone); the plain datagram goes over UDPv4 loopback in both.
//
// Sizes are 64 and 8192 octets of serialized sample (the key, the value, the payload's length and
// the payload). The benchmark's time is the presentation round trip (manual time); each
// repetition's counters hold the median and 99th percentile of the presentation round trips and
// of the plain datagram's, the ratio of the presentation's median over the datagram's, and over
// the protocol benchmark's matching median, the CPU time per presentation round trip of each
// process (a_cpu_us for this one, b_cpu_us for the echo's, cpu_us for both) and its ratio over the
// protocol benchmark's (cpu_over_protocol), and the peak resident set (VmHWM) of each process
// after the repetition (a_vmhwm_MiB, b_vmhwm_MiB), and on UDPv4 the datagrams both processes sent
// per round trip (datagrams_per_round_trip: every datagram of the run from the namespace's UDP
// counters, /proc/net/snmp, less the plain datagrams; inside the tests' private namespace,
// scripts/lib.sh's korvane_in_test_namespace, they count this run alone when nothing else runs
// there). Beside each reported run, the independent implementation's ping/pong pair (ddsperf,
// Debian package cyclonedds-tools) runs with the same hand-offs, size and placement, over UDPv4
// loopback (its only path here, also beside the shared-memory runs), on a domain of its own:
// listener on both sides for BothOnReceiveThread, its ping on a wait set and its pong on a
// listener for ReceiveThread, wait sets on both sides for WaitSet; its median round trip
// (cyclone_median_us, twice the half it prints), the presentation's median over it (over_cyclone)
// and its datagrams per round trip. --cyclone=paired (the default) pairs every reported run,
// once only the first (the default of a short run, --benchmark_min_time below 0.1 s), off none;
// --cyclone_seconds=N runs each ping for N seconds (2). Where ddsperf is not installed the program
// says so once and leaves those counters out. With --benchmark_repetitions the aggregates add the
// median and the 99th percentile over the repetitions. No goal is checked here.
//
// Placements (--placement=, handed to the protocol benchmark too): same-cpu, the default, puts
// both processes on the CPU this one starts on; cpu-each puts the echo's process on the next CPU
// this one may use; unpinned (--unpinned says the same) lets the scheduler place every thread.
// The child is bound to this process (it dies with it), ends on this process's last datagram, and
// is killed and reaped when the run ends, whatever way it ends. No thread of either process polls:
// each waits for what it answers. KORVANE_BENCH_OWN_MAIN KORVANE_BENCH_TEST_FIXTURES
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/ddsperf_pair.h"
#include "testsupport/loopback_address.h"
#include "testsupport/proc_counters.h"
#include "testsupport/round_trip_chain.h"
#include "presentation/conditions/condition.h"
#include "presentation/reader/reader_read.h"
#include "presentation/tests/fixtures/process_pair.h"
#include "presentation/writer/write_road.h"
#include "testsupport/child_process.h"
#include "testsupport/wire_capture.h"

namespace korvane::test {
namespace {

using Clock = std::chrono::steady_clock;

// The octets of a sample before its payload: the eight key octets, the value and the payload's
// length.
constexpr uint32_t kSampleHead = 16;
// A reply that does not come in this time ends the benchmark with an error.
constexpr auto kReplyTimeout = std::chrono::seconds(5);
// The status bit of data available.
constexpr PRESStatusKind kDataAvailable = 0x0080;

// The writers keep every sample until its reader acknowledges it, which it does on the writer's
// next heartbeat: room for every sample of a run, one instance.
constexpr PRESResourceLimitsQosPolicy kRoundTripLimits = {64, -1, -1, 1, -1, -1, -1, 1};

// The placement asked for (--placement=same-cpu, cpu-each or unpinned), handed to the protocol
// benchmark as it stands, and the one in force, named beside every figure.
std::string g_placementArgument = "same-cpu";
std::string g_placement = "unpinned";
// The variable that hands the echo's process its CPU in the cpu-each placement.
constexpr const char *kEchoCpuVariable = "KORVANE_M1_BENCH_ECHO_CPU";

// The independent implementation's ping/pong pair, run after each of the benchmark's runs with the
// same hand-offs, size and placement (--cyclone=paired, the default), after the first run only
// (--cyclone=once, the default of a short run: --benchmark_min_time below 0.1 s) or not at all
// (--cyclone=off); each ping runs for --cyclone_seconds (2 by default).
DdsperfPair g_ddsperf;
std::string g_cyclone = "";
int g_cycloneSeconds = 2;
int g_cycloneRuns = 0;
double g_minTime = 0.5;
// The echo's CPU in the cpu-each placement, -1 in the others.
int g_echoCpu = -1;

// The protocol benchmark's medians of its round trips and its CPU time per round trip (both
// processes), by its benchmark name and size.
struct ProtocolFigures {
  double medianUs = 0;
  double cpuUs = 0;
};
std::map<std::string, ProtocolFigures> g_protocol;
// Whether the protocol benchmark runs again after each reported run, for that run's matching
// benchmark alone (--protocol=paired, the default), or once before all (--protocol=once, the
// default of a short run: --benchmark_min_time below 0.1 s). The CPUs this process could use
// before it was pinned, which the protocol benchmark starts with.
bool g_protocolPaired = true;
bool g_protocolOff = false;
int g_argc = 0;
char **g_argv = nullptr;
cpu_set_t g_startingSet;
void runProtocolBenchmark(int argc, char **argv, const std::string &filter, bool repeated);

double percentile(std::vector<double> v, int p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}
double p99(const std::vector<double> &v) { return percentile(v, 99); }

using korvane::test::loopbackTo;
// A UDP socket on a loopback port the system chooses, with a receive time-out of 100 ms; -1
// when there is none.
int loopbackSocket(int *port) {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopbackTo(0);
  if (s < 0 || bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    if (s >= 0) close(s);
    return -1;
  }
  socklen_t l = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr *>(&a), &l);
  *port = ntohs(a.sin_port);
  timeval t{0, 100000};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  return s;
}

// Writes the sample with the write road: the nil handle (the key names the instance), no time
// stamp, identities left to the writer.
int writeSample(PRESLocalEndpoint *writer, const TestTypeSample &data, REDAWorker *worker,
                int32_t *failReasonOut = nullptr) {
  PRESTypePluginInstanceHandle nil{};
  PRESTypePluginInstanceHandle_setNil(&nil);
  PRESPsWriterWriteParams params{};
  params.handle = &nil;
  params.identity.sn = {-1, 0xFFFFFFFFu};
  params.relatedIdentity.sn = {-1, 0xFFFFFFFFu};
  int32_t failReason = 0;
  const int ok = PRESPsWriter_writeInternal(reinterpret_cast<PRESPsWriter *>(writer), &failReason, -1, nullptr,
                                            nullptr, &data, &params, worker);
  if (failReasonOut != nullptr) *failReasonOut = failReason;
  return ok;
}

// Takes what the reader holds and hands each valid sample to use, then returns the loan; the
// number of samples (and pseudo-samples) taken, -1 when the take failed.
template <typename Use>
int takeEach(PRESPsReader *reader, REDAWorker *worker, Use use) {
  void **data = nullptr;
  PRESSampleInfo **info = nullptr;
  int32_t dataCount = 0, infoCount = 0;
  int failReason = 0;
  if (!PRESPsReader_take(reader, &failReason, &data, &dataCount, &info, &infoCount, -1, PRES_ANY_STATE_MASK,
                         PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, worker)) {
    return -1;
  }
  for (int32_t i = 0; i < infoCount && i < dataCount; ++i) {
    if (info[i]->valid_data && data[i] != nullptr) use(*static_cast<const TestTypeSample *>(data[i]));
  }
  if (infoCount > 0) PRESPsReader_finish(reader, data, dataCount, info, infoCount, 0, worker);
  return infoCount;
}

// The echo's reader listener: every sample that arrives is written back on the writer of the way
// back, from the receive thread that delivered it.
struct EchoListener {
  PRESPsReaderListener listener{};  // first: the service hands its address
  PRESLocalEndpoint *replyWriter = nullptr;
  std::atomic<int64_t> failures{0};
  EchoListener() {
    listener.onDataAvailable = [](PRESPsReaderListener *l, PRESPsReader *reader, REDAWorker *worker) {
      auto *me = reinterpret_cast<EchoListener *>(l);
      const int taken = takeEach(reader, worker, [&](const TestTypeSample &s) {
        if (writeSample(me->replyWriter, s, worker) != 1) me->failures.fetch_add(1);
      });
      if (taken < 0) me->failures.fetch_add(1);
    };
  }
};

// The benchmark side's reader listener: keeps the highest value that came back and wakes the
// thread waiting for it. While a chain runs, the listener itself writes the next sample as soon as
// the reply to the last one is taken, on the receive thread that delivered it (as an application
// answering from its data listener does), and wakes the waiting thread only at the chain's end.
struct ReplyListener {
  PRESPsReaderListener listener{};  // first: the service hands its address
  std::mutex mutex;
  std::condition_variable arrived;
  int32_t highest = -1;
  // The chain's writer and sample (its value raised for each), set before a chain starts.
  PRESLocalEndpoint *chainWriter = nullptr;
  TestTypeSample *chainSample = nullptr;
  RoundTripChain chain;
  ReplyListener() {
    listener.onDataAvailable = [](PRESPsReaderListener *l, PRESPsReader *reader, REDAWorker *worker) {
      auto *me = reinterpret_cast<ReplyListener *>(l);
      int32_t highest = -1;
      takeEach(reader, worker, [&](const TestTypeSample &s) { highest = std::max(highest, s.value); });
      if (highest < 0) return;
      {
        std::lock_guard<std::mutex> g(me->mutex);
        me->highest = std::max(me->highest, highest);
      }
      bool chained = false, more = false;
      {
        std::lock_guard<std::mutex> g(me->chain.mutex);
        chained = me->chain.runs && highest >= me->chainSample->value;
        if (chained) more = me->chain.replied();
        if (more) ++me->chainSample->value;
      }
      if (more) {
        if (writeSample(me->chainWriter, *me->chainSample, worker) != 1) me->chain.breakOff();
        return;
      }
      if (chained) me->chain.ended.notify_one();
      me->arrived.notify_one();
    };
  }
  bool waitFor(int32_t value) {
    std::unique_lock<std::mutex> g(mutex);
    return arrived.wait_for(g, kReplyTimeout, [&] { return highest >= value; });
  }
  // Runs a chain of length round trips from the sample's next value on; false when a write
  // failed or a reply did not come back in time.
  bool runChain(PRESLocalEndpoint *writer, TestTypeSample *sample, int length, REDAWorker *worker) {
    chainWriter = writer;
    chainSample = sample;
    {
      std::lock_guard<std::mutex> g(chain.mutex);
      ++sample->value;
      chain.begin(length);
    }
    if (writeSample(writer, *sample, worker) != 1) {
      std::lock_guard<std::mutex> g(chain.mutex);
      chain.runs = false;
      return false;
    }
    return chain.waitForEnd(kReplyTimeout);
  }
};

// How each side learns of a sample: from its reader listener on the receive thread (where the
// echo also writes the reply, and where A writes the next sample in BOTH_ON_RECEIVE_THREAD), or on
// an application thread woken by a wait set on the reader's status condition.
enum class Wakeup { RECEIVE_THREAD, BOTH_ON_RECEIVE_THREAD, WAIT_SET };

// The one-octet datagrams that switch the echo between the two, and the one that lets it finish
// (each answered with the same octet once done).
constexpr char kSwitchToListener = 'R';
constexpr char kSwitchToWaitSet = 'W';
constexpr char kFinish = 'Q';

// A wait set, in an area of its own, on the endpoint's status condition (enabled for data
// available alone) while attached, and on a guard condition that wakes its waiter. The status
// condition is attached only while the wait set is in use: an attached wait set is signalled on
// every status change of the reader, which costs the round trips that do not wait on it.
struct StatusWaitSet {
  REDAWorkerFactory *factory = nullptr;
  REDAExclusiveArea *ea = nullptr, *guardEa = nullptr;
  PRESWaitSet *waitSet = nullptr;
  PRESCondition *condition = nullptr;
  PRESGuardCondition *guard = nullptr;
  bool attached = false;
  bool make(REDAWorkerFactory *f, PRESLocalEndpoint *endpoint, REDAWorker *worker) {
    factory = f;
    ea = REDAWorkerFactory_createExclusiveArea(factory, 70);
    guardEa = REDAWorkerFactory_createExclusiveArea(factory, 60);
    const QEXNtpTime noDelay{0, 0};
    waitSet = ea != nullptr ? PRESWaitSet_new(1, &noDelay, ea, worker) : nullptr;
    guard = guardEa != nullptr ? PRESGuardCondition_new(this, guardEa, worker) : nullptr;
    PRESStatusCondition *status = &endpoint->parent.statusCondition;
    condition = &status->_base;
    // Data available alone: the statuses nobody reads here (the matches, say) would hold the
    // condition triggered and every wait would return at once.
    return waitSet != nullptr && guard != nullptr &&
           PRESStatusCondition_set_enabled_statuses(status, PRES_DATA_AVAILABLE_STATUS, status->triggeredStatuses,
                                                    worker) == PRES_RETCODE_OK &&
           PRESWaitSet_attach_condition(waitSet, &guard->_base, worker) == PRES_RETCODE_OK;
  }
  // The status condition attached or detached; false when that failed.
  bool attach(bool on, REDAWorker *worker) {
    if (on == attached) return true;
    const int32_t r = on ? PRESWaitSet_attach_condition(waitSet, condition, worker)
                         : PRESWaitSet_detach_condition(waitSet, condition, worker);
    if (r != PRES_RETCODE_OK) return false;
    attached = on;
    return true;
  }
  // Wakes the waiter (until the guard is reset).
  void wake(bool on, REDAWorker *worker) { PRESGuardCondition_set_trigger_value(guard, on ? 1 : 0, worker); }
  // Waits (at most the seconds given) for a condition; true when one triggered.
  bool wait(int32_t seconds, REDAWorker *worker) {
    const QEXNtpTime timeout{seconds, 0};
    if (PRESWaitSet_wait(waitSet, &timeout, worker) != PRES_RETCODE_OK) return false;
    PRESWaitSet_end_wait(waitSet, worker);
    return true;
  }
  void destroy(REDAWorker *worker) {
    if (waitSet != nullptr) {
      attach(false, worker);
      if (guard != nullptr) PRESWaitSet_detach_condition(waitSet, &guard->_base, worker);
      PRESWaitSet_delete(waitSet, worker);
    }
    if (guard != nullptr) PRESGuardCondition_delete(guard, worker);
    if (ea != nullptr) REDAWorkerFactory_destroyExclusiveArea(factory, ea);
    if (guardEa != nullptr) REDAWorkerFactory_destroyExclusiveArea(factory, guardEa);
    waitSet = nullptr;
    guard = nullptr;
    ea = guardEa = nullptr;
  }
};

enum class Path { UDPv4, SHMEM };

// The protocol benchmark's round trip that matches: its chains answered on the receive thread on
// both sides, or its echo's answers waking its benchmark thread.
const char *protocolBenchmarkOf(Wakeup wakeup, Path path) {
  if (wakeup == Wakeup::BOTH_ON_RECEIVE_THREAD) {
    return path == Path::UDPv4 ? "BM_RoundTripOnReceiveThread_ReliableUDPv4_PlainSocket"
                               : "BM_RoundTripOnReceiveThread_ReliableShmem_PlainSocket";
  }
  return path == Path::UDPv4 ? "BM_RoundTrip_ReliableUDPv4_PlainSocket" : "BM_RoundTrip_ReliableShmem_PlainSocket";
}

// The key delta of the shared-memory objects of a pair, handed from the benchmark's process to
// the echo's in its environment (both must use the same).
constexpr const char *kShmemDeltaVariable = "KORVANE_M1_BENCH_SHMEM_KEY_DELTA";

class M1RoundTrip : public ProcessPairTest {
 public:
  // Round trips of the variant, each beside a plain datagram's.
  void roundTrips(benchmark::State &state, Wakeup wakeup, Path path) {
    state.SetLabel(g_placement);
    const int64_t size = state.range(0);
    auto sample = std::make_unique<TestTypeSample>();
    sample->key[0] = 7;
    for (int k = 1; k < 8; ++k) sample->key[k] = static_cast<uint8_t>(0xA0 + k);
    sample->payloadLength = static_cast<uint32_t>(size - kSampleHead);
    std::memset(sample->payload, 'p', sample->payloadLength);
    std::vector<char> datagram(static_cast<size_t>(size), 'd'), buffer(65536);
    const sockaddr_in to = loopbackTo(echoPort_);
    std::vector<double> us, socketUs;
    int64_t lost = 0;
    if (!switchTo(wakeup)) {
      state.SkipWithError("the echo did not switch its wake-up");
      return;
    }
    CpuOfLegs cpu;
    cpu.other = child_.pid();
    double manualSeconds = 0;  // the run's time as the benchmark counts it
    const UdpCounters udpBefore = udpCounters();
    // A round trip of the plain datagram, beside each presentation round trip.
    const auto plainRoundTrip = [&] {
      const Clock::time_point socketStart = Clock::now();
      sendto(socket_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
      if (recv(socket_, buffer.data(), buffer.size(), 0) == static_cast<ssize_t>(datagram.size())) {
        socketUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - socketStart).count());
      } else {
        ++lost;
      }
    };
    if (wakeup == Wakeup::BOTH_ON_RECEIVE_THREAD) {
      // Chains of round trips, each reply taken and the next sample written by A's listener; the
      // iteration's time is the chain's mean round trip.
      constexpr int kChain = 16;
      replies_.chain.takeRoundTrips();
      sample->value = value_;  // every value above those of the runs before
      for (auto _ : state) {
        cpu.start();
        const Clock::time_point start = Clock::now();
        const bool ok = replies_.runChain(a_.endpoint, sample.get(), kChain, worker_);
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        cpu.stop();
        if (!ok) {
          state.SkipWithError("a chain of round trips broke or did not come back in time");
          break;
        }
        state.SetIterationTime(t / kChain);
        manualSeconds += t / kChain;
        for (int i = 0; i < kChain; ++i) plainRoundTrip();
      }
      value_ = sample->value;
      us = replies_.chain.takeRoundTrips();
      if (state.error_occurred()) return;
    } else {
      for (auto _ : state) {
        sample->value = ++value_;
        cpu.start();
        const Clock::time_point start = Clock::now();
        int32_t failReason = 0;
        if (writeSample(a_.endpoint, *sample, worker_, &failReason) != 1) {
          char why[96];
          std::snprintf(why, sizeof why, "write %d failed (reason 0x%x)", value_, static_cast<unsigned>(failReason));
          state.SkipWithError(why);
          return;
        }
        if (!(wakeup == Wakeup::RECEIVE_THREAD ? replies_.waitFor(value_) : waitForReply(value_))) {
          state.SkipWithError("a reply did not come back in time");
          return;
        }
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        cpu.stop();
        state.SetIterationTime(t);
        manualSeconds += t;
        us.push_back(t * 1e6);
        plainRoundTrip();
      }
    }
    const UdpCounters udpAfter = udpCounters();
    if (us.empty() || socketUs.empty()) {
      state.SkipWithError("no round trip came back");
      return;
    }
    const double roundTrips = static_cast<double>(us.size());
    if (path == Path::UDPv4 && udpBefore.valid && udpAfter.valid) {
      // Every datagram both processes sent over the run (samples, heartbeats, acknowledgements,
      // repairs), less the plain datagrams' (one each way, or one where the echo's was lost).
      const double plain = 2.0 * static_cast<double>(socketUs.size()) + static_cast<double>(lost);
      state.counters["datagrams_per_round_trip"] =
          (static_cast<double>(udpAfter.outDatagrams - udpBefore.outDatagrams) - plain) / roundTrips;
    }
    const double cpuUs = cpu.valid ? (cpu.own + cpu.others) / roundTrips : 0;
    if (cpu.valid) {
      state.counters["a_cpu_us"] = cpu.own / roundTrips;
      state.counters["b_cpu_us"] = cpu.others / roundTrips;
      state.counters["cpu_us"] = cpuUs;
    }
    const double median = percentile(us, 50), socketMedian = percentile(socketUs, 50);
    state.counters["median_us"] = median;
    state.counters["p99_us"] = percentile(us, 99);
    state.counters["udp_median_us"] = socketMedian;
    state.counters["udp_p99_us"] = percentile(socketUs, 99);
    state.counters["over_udp"] = median / socketMedian;
    const std::string protocolName = std::string(protocolBenchmarkOf(wakeup, path)) + "/" + std::to_string(size);
    if (g_protocolPaired && manualSeconds >= g_minTime) {
      // The protocol layer's matching round trips, run now as this run's pair.
      g_protocol.erase(protocolName);
      runProtocolBenchmark(g_argc, g_argv, "^" + protocolName + "/", false);
    }
    const auto protocol = g_protocol.find(protocolName);
    if (protocol != g_protocol.end() && protocol->second.medianUs > 0) {
      state.counters["protocol_median_us"] = protocol->second.medianUs;
      state.counters["over_protocol"] = median / protocol->second.medianUs;
      if (protocol->second.cpuUs > 0 && cpu.valid) {
        state.counters["protocol_cpu_us"] = protocol->second.cpuUs;
        state.counters["cpu_over_protocol"] = cpuUs / protocol->second.cpuUs;
      }
    }
    state.counters["udp_lost"] = static_cast<double>(lost);
    // The peak resident set of each process so far (both grow over the variants that ran before).
    state.counters["a_vmhwm_MiB"] = static_cast<double>(residentPeakKiB()) / 1024;
    state.counters["b_vmhwm_MiB"] = static_cast<double>(residentPeakKiB(child_.pid())) / 1024;
    if (manualSeconds >= g_minTime) besideCyclone(state, wakeup, size, median);
  }

  // The independent implementation's pair with the same hand-offs as the variant, run now (after
  // this run, as its pair), over UDPv4 loopback (the only path its Debian build has, also beside
  // the shared-memory runs), its median round trip and this one's over it.
  static void besideCyclone(benchmark::State &state, Wakeup wakeup, int64_t size, double median) {
    if (g_cyclone == "off" || (g_cyclone == "once" && g_cycloneRuns > 0) || !g_ddsperf.available()) return;
    ++g_cycloneRuns;
    DdsperfRoundTripSpec spec;
    // No hand-off: both answer on the receive thread; one on A: its wait set, B's listener; the
    // wait sets on both sides.
    spec.ping = wakeup == Wakeup::BOTH_ON_RECEIVE_THREAD ? DdsperfTrigger::LISTENER : DdsperfTrigger::WAITSET;
    spec.pong = wakeup == Wakeup::WAIT_SET ? DdsperfTrigger::WAITSET : DdsperfTrigger::LISTENER;
    spec.size = size;
    spec.pongCpu = g_echoCpu;
    spec.seconds = g_cycloneSeconds;
    const DdsperfRoundTrip c = g_ddsperf.roundTrip(spec);
    if (!c.valid) {
      std::fprintf(stderr, "ddsperf beside the round trips of %lld octets: %s; over_cyclone is left out\n",
                   static_cast<long long>(size), c.why.c_str());
      return;
    }
    state.counters["cyclone_median_us"] = c.medianUs;
    state.counters["over_cyclone"] = median / c.medianUs;
    if (c.datagramsPerRoundTrip > 0) state.counters["cyclone_datagrams_per_round_trip"] = c.datagramsPerRoundTrip;
  }

 protected:
  M1RoundTrip() {
    withReply_ = true;
    pairLimits_ = &kRoundTripLimits;
    pairWriterAdjust_ = &pairWriterWithDefaultWatermarks;
  }

  // Both sides to the wake-up given: A's reader listener set or taken away and its wait set
  // attached or detached here, the echo's switched by a datagram it answers; false when
  // something failed or the echo did not answer.
  bool switchTo(Wakeup wakeup) {
    int failReason = 0;
    const bool listener = wakeup != Wakeup::WAIT_SET;
    if (replyA_.ops()->setLocalEndpointListener(replyA_.ops(), &failReason, replyA_.endpoint,
                                                listener ? &replies_.listener : nullptr,
                                                listener ? kDataAvailable : 0, worker_) != 1 ||
        !replyWaitSet_.attach(!listener, worker_)) {
      return false;
    }
    return tellEcho(listener ? kSwitchToListener : kSwitchToWaitSet);
  }
  // Sends the word to the echo until it answers with it (a lost datagram is sent again); false
  // when it never answered.
  bool tellEcho(char word) {
    const sockaddr_in to = loopbackTo(echoPort_);
    for (int attempt = 0; attempt < 50; ++attempt) {
      sendto(socket_, &word, 1, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
      char answer[16];
      if (recv(socket_, answer, sizeof answer, 0) == 1 && answer[0] == word) return true;
    }
    return false;
  }
  // Waits on the wait set of A's reader of the way back until the value came back (at most the
  // reply time-out); taken here, on the benchmark's thread.
  bool waitForReply(int32_t value) {
    const auto deadline = Clock::now() + kReplyTimeout;
    int32_t highest = -1;
    while (highest < value && Clock::now() < deadline) {
      if (!replyWaitSet_.wait(5, worker_)) continue;
      takeEach(reinterpret_cast<PRESPsReader *>(replyA_.endpoint), worker_,
               [&](const TestTypeSample &sample) { highest = std::max(highest, sample.value); });
    }
    return highest >= value;
  }

  // Both sides' endpoints, the child's echo and A's listener in place; false when something is
  // missing (and the test has failed).
  bool startParent() {
    startWithChild("m1_echo");
    if (HasFatalFailure()) return false;
    EXPECT_TRUE(waitUntil([&] { return access(resultFile().c_str(), F_OK) == 0; }, 20000))
        << "the child did not report its socket";
    std::ifstream(resultFile()) >> echoPort_;
    if (echoPort_ <= 0) {
      ADD_FAILURE() << "the child's socket port is not in its result file";
      return false;
    }
    int ownPort = 0;
    socket_ = loopbackSocket(&ownPort);
    if (socket_ < 0) {
      ADD_FAILURE() << "no loopback socket";
      return false;
    }
    EXPECT_TRUE(replyWaitSet_.make(factory_, replyA_.endpoint, worker_)) << "no wait set\n" << log_.text();
    return !HasFailure();
  }
  void TearDown() override {
    if (replyA_.endpoint != nullptr && !isChild()) {
      int failReason = 0;
      replyA_.ops()->setLocalEndpointListener(replyA_.ops(), &failReason, replyA_.endpoint, nullptr, 0, worker_);
    }
    replyWaitSet_.destroy(worker_);
    if (!isChild() && socket_ >= 0 && echoPort_ > 0) tellEcho(kFinish);
    if (socket_ >= 0) close(socket_);
    finishChild(20000, "the echo's process failed");
    ProcessPairTest::TearDown();
    if (!isChild() && withShmem_) {
      // What a killed echo may have left of both participants' shared-memory ports.
      for (uint32_t port = role_.portBase; port < role_.portBase + 4; ++port) unlinkShmemPort(shmemProperty_, port);
    }
  }

  // Runs the variants of the path, with this pair.
  void runBenchmarks(Path path) {
    if (!startParent()) return;
    g_pair = this;
    registerBenchmarks(path);
    // One reporter for the runs of both paths.
    static benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();
    g_pair = nullptr;
  }
  static void registerBenchmarks(Path path);
  static M1RoundTrip *g_pair;

  int socket_ = -1;
  int echoPort_ = 0;
  int32_t value_ = 0;
  ReplyListener replies_;
  StatusWaitSet replyWaitSet_;
  EchoListener echo_;
};

M1RoundTrip *M1RoundTrip::g_pair = nullptr;

void M1RoundTrip::registerBenchmarks(Path path) {
  struct Variant {
    const char *name;
    Wakeup wakeup;
    Path path;
  };
  for (const Variant &v :
       {Variant{"BM_M1RoundTrip_BothOnReceiveThread_UDPv4", Wakeup::BOTH_ON_RECEIVE_THREAD, Path::UDPv4},
        Variant{"BM_M1RoundTrip_ReceiveThread_UDPv4", Wakeup::RECEIVE_THREAD, Path::UDPv4},
        Variant{"BM_M1RoundTrip_WaitSet_UDPv4", Wakeup::WAIT_SET, Path::UDPv4},
        Variant{"BM_M1RoundTrip_BothOnReceiveThread_Shmem", Wakeup::BOTH_ON_RECEIVE_THREAD, Path::SHMEM},
        Variant{"BM_M1RoundTrip_ReceiveThread_Shmem", Wakeup::RECEIVE_THREAD, Path::SHMEM},
        Variant{"BM_M1RoundTrip_WaitSet_Shmem", Wakeup::WAIT_SET, Path::SHMEM}}) {
    if (v.path != path) continue;
    benchmark::RegisterBenchmark(v.name, [v](benchmark::State &state) { g_pair->roundTrips(state, v.wakeup, v.path); })
        ->Arg(64)
        ->Arg(8192)
        ->UseManualTime()
        ->ComputeStatistics("p99", &p99);
  }
}

// The pair over UDPv4 loopback.
class M1RoundTripUDPv4 : public M1RoundTrip {
 protected:
  M1RoundTripUDPv4() { unsetenv(kShmemDeltaVariable); }
};
TEST_F(M1RoundTripUDPv4, DISABLED_Benchmarks) { runBenchmarks(Path::UDPv4); }

// The pair over shared memory: the participants have UDPv4 too, but each reaches the other on
// shared memory alone.
class M1RoundTripShmem : public M1RoundTrip {
 protected:
  M1RoundTripShmem() {
    withShmem_ = true;
    shmemKeyDelta_ = shmemKeyDelta();
    setenv(kShmemDeltaVariable, std::to_string(shmemKeyDelta_).c_str(), 1);
  }
  ~M1RoundTripShmem() override { unsetenv(kShmemDeltaVariable); }
};
TEST_F(M1RoundTripShmem, DISABLED_Benchmarks) { runBenchmarks(Path::SHMEM); }

// The echo's pair in the child: over shared memory when the benchmark's process says so.
class M1RoundTripEcho : public M1RoundTrip {
 protected:
  M1RoundTripEcho() {
    if (const char *delta = std::getenv(kShmemDeltaVariable); delta != nullptr) {
      withShmem_ = true;
      shmemKeyDelta_ = static_cast<int32_t>(std::strtol(delta, nullptr, 10));
    }
  }
};

KORVANE_CHILD_MODE(m1_echo) { return ProcessPair_runChild(argc, argv, "M1RoundTripEcho.DISABLED_EchoInTheChild"); }

// The echo's side, run only in the child: every sample that arrives goes back, from the receive
// thread or from an application thread woken by a wait set as the benchmark switches it, every
// datagram from a thread of its own, until the parent lets it finish (or dies). No thread of the
// echo wakes but for a sample, a datagram or a switch.
TEST_F(M1RoundTripEcho, DISABLED_EchoInTheChild) {
  int port = 0;
  const int s = loopbackSocket(&port);
  ASSERT_GE(s, 0) << "no loopback socket";
  // The echo's socket blocks until a datagram comes: the parent's last one lets it finish.
  timeval forever{0, 0};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &forever, sizeof forever);
  startInChild([&] {
    echo_.replyWriter = replyB_.endpoint;
    int failReason = 0;
    EXPECT_EQ(1, b_.ops()->setLocalEndpointListener(b_.ops(), &failReason, b_.endpoint, &echo_.listener,
                                                    kDataAvailable, worker_))
        << std::hex << failReason;
  });
  StatusWaitSet waitSet;
  EXPECT_TRUE(waitSet.make(factory_, b_.endpoint, worker_)) << "no wait set";
  if (HasFatalFailure()) {
    close(s);
    return;
  }
  {
    std::ofstream out(resultFile() + ".part");
    out << port << '\n';
  }
  std::rename((resultFile() + ".part").c_str(), resultFile().c_str());
  // What the plain thread asks of the application thread, and what the latter has done.
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  bool wantWaitSet = false;  // replies from the listener on the receive thread until told otherwise
  bool onWaitSet = false;    // the application thread has the status condition attached
  std::atomic<int64_t> failures{0};
  // Switches the application thread to the wait set or away from it, and waits until it did.
  const auto switchApplication = [&](bool toWaitSet, REDAWorker *worker) {
    std::unique_lock<std::mutex> g(mutex);
    wantWaitSet = toWaitSet;
    changed.notify_all();
    if (!toWaitSet && onWaitSet) waitSet.wake(true, worker);  // out of its wait
    changed.wait(g, [&] { return onWaitSet == toWaitSet; });
  };
  std::thread plain([&] {
    REDAWorker *worker = REDAWorkerFactory_createWorker(factory_, "plain echo");
    std::vector<char> buffer(65536);
    for (;;) {
      sockaddr_in from{};
      socklen_t l = sizeof from;
      const ssize_t n = recvfrom(s, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr *>(&from), &l);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failures.fetch_add(1);
        break;
      }
      const char word = n == 1 ? buffer[0] : '\0';
      if (word == kSwitchToListener || word == kSwitchToWaitSet) {
        const bool listener = word == kSwitchToListener;
        int failReason = 0;
        // Away from the wait set before the listener is set, onto it after the listener is gone,
        // so that every sample has one taker.
        if (listener) switchApplication(false, worker);
        if (b_.ops()->setLocalEndpointListener(b_.ops(), &failReason, b_.endpoint, listener ? &echo_.listener : nullptr,
                                               listener ? kDataAvailable : 0, worker) != 1) {
          failures.fetch_add(1);
          continue;  // unanswered: the benchmark reports that the switch failed
        }
        if (!listener) switchApplication(true, worker);
      }
      sendto(s, buffer.data(), static_cast<size_t>(n), 0, reinterpret_cast<sockaddr *>(&from), l);
      if (word == kFinish) break;
    }
    {
      std::lock_guard<std::mutex> g(mutex);
      released = true;
      wantWaitSet = false;
    }
    changed.notify_all();
    waitSet.wake(true, worker);
    REDAWorkerFactory_destroyWorker(factory_, worker);
  });
  // Replies from this application thread, woken by the wait set, while the echo is switched to it.
  std::thread application([&] {
    REDAWorker *worker = REDAWorkerFactory_createWorker(factory_, "wait set echo");
    std::unique_lock<std::mutex> g(mutex);
    for (;;) {
      changed.wait(g, [&] { return released || wantWaitSet != onWaitSet; });
      if (released) break;
      if (!waitSet.attach(wantWaitSet, worker)) failures.fetch_add(1);
      waitSet.wake(false, worker);
      onWaitSet = wantWaitSet;
      changed.notify_all();
      if (!onWaitSet) continue;
      g.unlock();
      for (;;) {
        waitSet.wait(3600, worker);
        {
          std::lock_guard<std::mutex> l(mutex);
          if (!wantWaitSet || released) break;
        }
        const int taken = takeEach(reinterpret_cast<PRESPsReader *>(b_.endpoint), worker, [&](const TestTypeSample &sample) {
          if (writeSample(replyB_.endpoint, sample, worker) != 1) failures.fetch_add(1);
        });
        if (taken < 0) failures.fetch_add(1);
      }
      g.lock();
    }
    if (onWaitSet) waitSet.attach(false, worker);
    onWaitSet = false;
    changed.notify_all();
    g.unlock();
    REDAWorkerFactory_destroyWorker(factory_, worker);
  });
  // The whole run waits here, until the parent's last datagram; the child dies with the parent in
  // any case.
  plain.join();
  application.join();
  close(s);
  int failReason = 0;
  b_.ops()->setLocalEndpointListener(b_.ops(), &failReason, b_.endpoint, nullptr, 0, worker_);
  waitSet.destroy(worker_);
  EXPECT_EQ(0, failures.load()) << "wake-up switches or replies that failed";
  EXPECT_EQ(0, echo_.failures.load()) << "replies that could not be taken or written";
}

// The protocol benchmark's round trips of the filter, run as its own program beside this one's
// (built in the same folder), with the same placement, starting on the CPUs this process started
// with, and this run's minimum time (and repetitions when repeated): its medians by benchmark
// name and size.
void runProtocolBenchmark(int argc, char **argv, const std::string &filter, bool repeated) {
  char exe[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string folder = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
  folder = folder.substr(0, folder.rfind('/') + 1);
  const std::string program = folder + "protocol_reliable_bench";
  if (access(program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "no %s: the ratios over the protocol benchmark are left out\n", program.c_str());
    return;
  }
  char pattern[] = "/tmp/korvane-m1bench-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) return;
  close(fd);
  std::vector<std::string> args = {"--benchmark_filter=" + filter, "--benchmark_format=csv", std::string("--benchmark_out=") + pattern,
                                   "--benchmark_out_format=csv", "--benchmark_report_aggregates_only=true"};
  args.push_back("--placement=" + g_placementArgument);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0 ||
        (repeated && std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0)) {
      args.push_back(argv[i]);
    }
  }
  // A spawned program starts on the CPUs of the thread that spawns it.
  cpu_set_t pinned;
  const bool restore = pthread_getaffinity_np(pthread_self(), sizeof pinned, &pinned) == 0 &&
                       pthread_setaffinity_np(pthread_self(), sizeof g_startingSet, &g_startingSet) == 0;
  const pid_t pid = startProgram(program, args, "/dev/null");
  if (restore) pthread_setaffinity_np(pthread_self(), sizeof pinned, &pinned);
  if (pid <= 0 || waitChild(pid, 600000) != 0) {
    std::fprintf(stderr, "the protocol benchmark did not finish: the ratios over it are left out\n");
    std::remove(pattern);
    return;
  }
  // CSV: a header line with "name" and the counters' columns, then one line per run or aggregate.
  std::ifstream in(pattern);
  std::string line;
  std::vector<std::string> columns;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream row(line);
    std::string cell;
    while (std::getline(row, cell, ',')) {
      if (cell.size() >= 2 && cell.front() == '"') cell = cell.substr(1, cell.size() - 2);
      cells.push_back(cell);
    }
    if (!cells.empty() && cells[0] == "name") {
      columns = cells;
      continue;
    }
    if (columns.empty() || cells.empty()) continue;
    // The value of a column of the row; 0 when there is none.
    const auto valueOf = [&](const char *columnName) {
      const auto column = std::find(columns.begin(), columns.end(), columnName);
      const size_t at = static_cast<size_t>(column - columns.begin());
      if (column == columns.end() || at >= cells.size() || cells[at].empty()) return 0.0;
      return std::strtod(cells[at].c_str(), nullptr);
    };
    const double medianUs = valueOf("reliable_median_us");
    if (medianUs <= 0) continue;
    std::string name = cells[0];
    // A run's row (with /real_time), or an aggregate over repetitions: the median wins, the others
    // are left out.
    const auto endsWith = [&](const char *tail) {
      const size_t n = std::strlen(tail);
      return name.size() > n && name.compare(name.size() - n, n, tail) == 0;
    };
    const bool median = endsWith("_median");
    if (endsWith("_mean") || endsWith("_stddev") || endsWith("_cv") || endsWith("_p99")) continue;
    if (median) name.resize(name.size() - 7);
    if (const size_t t = name.find("/real_time"); t != std::string::npos) name.resize(t);
    if (median || g_protocol.find(name) == g_protocol.end()) g_protocol[name] = {medianUs, valueOf("reliable_cpu_us")};
  }
  std::remove(pattern);
  if (!repeated) return;
  for (const auto &[name, figures] : g_protocol) {
    std::printf("protocol benchmark: %s median %.1f us, CPU %.1f us per round trip\n", name.c_str(), figures.medianUs,
                figures.cpuUs);
  }
  std::fflush(stdout);
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// Puts the calling thread (and every thread it starts later) on one CPU.
bool pinTo(int cpu) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return cpu >= 0 && sched_setaffinity(0, sizeof one, &one) == 0;
}

// Places this process as asked, before any thread starts: same-cpu puts both processes on the CPU
// this one runs on (the echo inherits it), cpu-each the echo's process on the next CPU this one
// may use (named in the echo's environment); what the machine does not allow leaves both
// unpinned, and says so. False for an unknown placement.
bool place(const std::string &name) {
  const bool same = name == "same-cpu", each = name == "cpu-each";
  unsetenv(kEchoCpuVariable);
  if (!same && !each) return name == "unpinned";
  const int cpu = sched_getcpu();
  int other = -1;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (each && cpu >= 0 && sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    for (int i = 1; i < CPU_SETSIZE && other < 0; ++i) {
      if (CPU_ISSET((cpu + i) % CPU_SETSIZE, &allowed)) other = (cpu + i) % CPU_SETSIZE;
    }
  }
  if (cpu < 0 || (each && other < 0) || !pinTo(cpu)) {
    std::fprintf(stderr, "cannot place the processes as %s: running unpinned\n", name.c_str());
    return true;
  }
  if (each) setenv(kEchoCpuVariable, std::to_string(other).c_str(), 1);
  if (each) g_echoCpu = other;
  g_placement = same ? "same CPU " + std::to_string(cpu)
                     : "one CPU each (" + std::to_string(cpu) + " and " + std::to_string(other) + ")";
  return true;
}

}  // namespace
}  // namespace korvane::test

int main(int argc, char **argv) {
  int exitCode = 0;
  // The echo's process on its own CPU, before any of its threads starts.
  if (const char *cpu = std::getenv(korvane::test::kEchoCpuVariable); cpu != nullptr) {
    const int n = static_cast<int>(std::strtol(cpu, nullptr, 10));
    if (!korvane::test::pinTo(n)) std::fprintf(stderr, "echo process: cannot run on CPU %d\n", n);
  }
  if (korvane::test::runChildModeIfRequested(argc, argv, &exitCode)) return exitCode;
  // --placement=same-cpu (the default), cpu-each or unpinned; --unpinned says the same as the last.
  int kept = 1;
  std::string protocol;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--unpinned") == 0) {
      korvane::test::g_placementArgument = "unpinned";
    } else if (std::strncmp(argv[i], "--placement=", 12) == 0) {
      korvane::test::g_placementArgument = argv[i] + 12;
    } else if (std::strncmp(argv[i], "--protocol=", 11) == 0) {
      protocol = argv[i] + 11;
    } else if (std::strncmp(argv[i], "--cyclone=", 10) == 0) {
      korvane::test::g_cyclone = argv[i] + 10;
    } else if (std::strncmp(argv[i], "--cyclone_seconds=", 18) == 0) {
      korvane::test::g_cycloneSeconds = std::max(2, static_cast<int>(std::strtol(argv[i] + 18, nullptr, 10)));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  korvane::test::g_cyclone = korvane::test::ddsperfPairingMode(korvane::test::g_cyclone, argc, argv);
  korvane::test::g_minTime = korvane::test::benchmarkMinTime(argc, argv);
  protocol = korvane::test::ddsperfPairingMode(protocol, argc, argv);
  if (protocol.empty()) {
    std::fprintf(stderr, "unknown --protocol (paired, once or off)\n");
    return 1;
  }
  korvane::test::g_protocolPaired = protocol == "paired";
  korvane::test::g_protocolOff = protocol == "off";
  if (korvane::test::g_cyclone.empty()) {
    std::fprintf(stderr, "unknown --cyclone (paired, once or off)\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  const std::string &asked = korvane::test::g_placementArgument;
  if (asked != "same-cpu" && asked != "cpu-each" && asked != "unpinned") {
    std::fprintf(stderr, "unknown placement %s (same-cpu, cpu-each or unpinned)\n", asked.c_str());
    return 1;
  }
  // The protocol benchmark places its own two processes the same way, from the CPUs this process
  // may use before it is pinned.
  sched_getaffinity(0, sizeof korvane::test::g_startingSet, &korvane::test::g_startingSet);
  korvane::test::g_argc = argc;
  korvane::test::g_argv = argv;
  if (!korvane::test::g_protocolPaired && !korvane::test::g_protocolOff) {
    korvane::test::runProtocolBenchmark(argc, argv, "^BM_RoundTrip(OnReceiveThread)?_Reliable", true);
  }
  korvane::test::place(asked);
  benchmark::AddCustomContext("placement", korvane::test::g_placement);
  std::string filter = "--gtest_filter=M1RoundTripUDPv4.DISABLED_Benchmarks:M1RoundTripShmem.DISABLED_Benchmarks";
  char program[] = "m1-round-trip";
  char alsoDisabled[] = "--gtest_also_run_disabled_tests";
  char brief[] = "--gtest_brief=1";
  char *gtestArgv[] = {program, filter.data(), alsoDisabled, brief, nullptr};
  int gtestArgc = 4;
  testing::InitGoogleTest(&gtestArgc, gtestArgv);
  return RUN_ALL_TESTS();
}

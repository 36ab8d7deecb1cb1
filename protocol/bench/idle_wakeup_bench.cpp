// What an idle process costs the machine: two participants in one process, each with its
// database thread, a threaded facade receiving on a UDPv4 port (loopback) and a shared-memory
// port, its event thread, and a reliable writer and reader; the first participant's writer is
// matched with the second's reader over UDPv4, the second's writer with the first's reader over
// shared memory. A few samples go each way and are acknowledged; then nothing is written for an
// idle window, and the counter wakeups_per_s is the context switches (voluntary and involuntary)
// of every thread of the process but the benchmark's own during that window, per second. The
// switches of each thread name are printed on stderr, so that a rise can be traced to its thread.
// The participants are the reliable benchmark's (reliable_bench_pair.h) with two transports each:
// the writers' periodic heartbeat is 3 seconds (the service's own default is 30); the other
// properties are those the participant starts from, the services' defaults.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/tests/thread_switches.h"
#include "protocol/bench/reliable_bench_pair.h"

namespace {

using namespace korvane::bench;
using namespace std::chrono_literals;

// How long the process stays idle for one measurement.
constexpr auto kIdleWindow = 3s;

// What both participants are made with: the writers' periodic, fast and late-joiner heartbeat
// every 3 seconds, and otherwise defaultProperties() (whose 10 ms shutdown poll of the facade lets
// the program end soon after its window).
ParticipantProperties idleProperties() {
  ParticipantProperties p = defaultProperties();
  p.writer.heartbeatRate = {3, 0};
  p.writer.fastHeartbeatRate = {3, 0};
  p.writer.lateJoinerHeartbeatRate = {3, 0};
  return p;
}

// A loopback UDP port that was free a moment ago.
uint32_t freeUdpPort() {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t l = sizeof a;
  uint32_t port = 0;
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr *>(&a), &l) == 0) {
    port = ntohs(a.sin_port);
  }
  if (s >= 0) close(s);
  return port;
}

void BM_IdleWakeups_TwoParticipants(benchmark::State &state) {
  REDAWorkerFactory *factory = REDAWorkerFactory_new(256);
  REDAWorker *worker = factory != nullptr ? REDAWorkerFactory_createWorker(factory, "bench") : nullptr;
  QEXClock *clock = QEXMonotonicClock_new();
  {
    // Each participant receives on a UDPv4 port (transport 0) and a shared-memory port (1); the
    // first one's writer reaches the second's reader over UDPv4, the second's writer the first's
    // reader over shared memory.
    PairAddress a[2];
    const uint32_t shmemBase = 0x200000u + (static_cast<uint32_t>(getpid()) % 0x40000u) * 2u;
    for (int side = 0; side < 2; ++side) {
      a[side].hostId = 0x0A000001u + static_cast<uint32_t>(side);
      a[side].appId = 0x301u + static_cast<uint32_t>(side);
      a[side].transports[0] = {Path::UDPv4, freeUdpPort(), 0};
      a[side].transports[1] = {Path::SHMEM, shmemBase + static_cast<uint32_t>(side), 0};
      a[side].transportCount = 2;
      a[side].writeOn = side;
      a[side].readOn = 1 - side;
    }
    for (int side = 0; side < 2; ++side) {
      a[side].peerHostId = a[1 - side].hostId;
      a[side].peerAppId = a[1 - side].appId;
      for (int t = 0; t < 2; ++t) a[side].transports[t].peerPort = a[1 - side].transports[t].port;
    }
    std::unique_ptr<ReliableParticipant> p[2];
    bool ok = worker != nullptr && clock != nullptr;
    for (int side = 0; side < 2 && ok; ++side) {
      p[side] = std::make_unique<ReliableParticipant>(factory, worker, clock);
      ok = p[side]->make(a[side], idleProperties());
    }
    // A little traffic first, acknowledged, so that the idle state is the one after a burst.
    char sample[64] = {};
    for (int i = 0; i < 8 && ok; ++i) ok = p[0]->write(sample, sizeof sample) && p[1]->write(sample, sizeof sample);
    ok = ok && p[0]->storeOf(Writing::SYNCHRONOUS).waitForAcknowledgements(0, 10s) &&
         p[1]->storeOf(Writing::SYNCHRONOUS).waitForAcknowledgements(0, 10s);
    if (!ok) {
      state.SkipWithError("the participants could not be set up, or their samples were not acknowledged");
    } else {
      std::this_thread::sleep_for(500ms);  // the last acknowledgements and their events settle
      double perSecond = 0;
      int threads = 0;
      for (auto _ : state) {
        std::map<pid_t, korvane::test::ThreadSwitches> before = korvane::test::otherThreadSwitches();
        auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kIdleWindow);
        std::map<pid_t, korvane::test::ThreadSwitches> after = korvane::test::otherThreadSwitches();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::map<std::string, long long> byName;
        long long total = 0;
        for (const auto &[tid, t] : after) {
          auto b = before.find(tid);
          long long n = t.switches - (b != before.end() ? b->second.switches : 0);
          byName[t.name] += n;
          total += n;
        }
        perSecond = static_cast<double>(total) / seconds;
        threads = static_cast<int>(after.size());
        std::fprintf(stderr, "idle wake-ups per second by thread:");
        for (const auto &[name, n] : byName) std::fprintf(stderr, " %s=%.2f", name.c_str(), n / seconds);
        std::fprintf(stderr, "\n");
      }
      state.counters["wakeups_per_s"] = perSecond;
      state.counters["threads"] = threads;
    }
  }
  if (clock != nullptr) QEXMonotonicClock_delete(clock);
  if (factory != nullptr) {
    if (worker != nullptr) REDAWorkerFactory_destroyWorker(factory, worker);
    REDAWorkerFactory_delete(factory);
  }
}

BENCHMARK(BM_IdleWakeups_TwoParticipants)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

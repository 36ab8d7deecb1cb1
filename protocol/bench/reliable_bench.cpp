// Reliable samples between two processes, beside plain UDP sockets with no middleware in the same
// run. Each process has two participants (one over UDPv4 on the loopback interface, one over
// shared memory), each with a reliable writer matched with the peer's reliable reader and a
// reliable reader matched with the peer's writer; the benchmark's participants also have an
// asynchronous writer (its send agent on a publishing thread, drawing on a token bucket), matched
// with a reader of the echo's:
// - RoundTrip: a sample to the echo process, whose reader writes it back on its own writer from
//   the receive thread, and the benchmark's reader wakes the benchmark thread; a plain-socket round
//   trip to the echo process in the same loop (which goes first alternates), so that both meet the
//   same machine load. Medians and 99th percentiles of both, and their ratio;
//   Both round trips also count the CPU time of each process per reliable round trip;
// - RoundTripOnReceiveThread: the same, but the benchmark's receive thread writes the next sample
//   as soon as it takes the echo of the last one (chains of 16), as an application answering from
//   its data listener does: no hand-off to the benchmark thread in each round trip;
// - AsyncRoundTrip: the same round trip through the asynchronous writers of both processes (the
//   echo's answers a sample marked for it on its own asynchronous writer), with samples of up to
//   a megabyte that go out as fragments; there is no plain-socket leg (no datagram is that large);
// - OneWayRate, through the synchronous writer, and AsyncOneWayRate, through the asynchronous one:
//   a stream of samples to the echo process in segments of many windows, the writer waiting only
//   while a window of samples is unacknowledged, each segment timed until its last sample is
//   acknowledged; beside each segment, as many datagrams on plain sockets in bursts that the echo
//   process counts and answers at the end of each burst, as the transport benchmark measures them.
//   Samples and datagrams per second, their ratio, and per sample the messages the writing
//   participant handed to its transport (datagrams, or shared-memory messages) and those it took
//   from it (the reader's acknowledgements).
// Placements (--placement=): same-cpu, the default, puts both processes on the CPU the program
// starts on; cpu-each puts the echo process on a CPU of its own; unpinned lets the scheduler place
// every thread (--unpinned says the same). Receive, publishing and event threads meet differently
// on one CPU than on several, so each is worth a run; every figure is labelled with its placement.
// --full is the measurement mode: ten repetitions of at least half a second, reported as their
// median, mean, deviation and 99th percentile; CI's single short run only shows the benchmark
// works.
// The echo process is this program run again through /proc/self/exe; it dies with its parent. A
// lost plain datagram never hangs the program (a receive time-out), nor does a reliable sample
// that never comes back (the protocol repairs losses; a wait past the time-out ends the benchmark
// with an error). KORVANE_BENCH_OWN_MAIN
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/loopback_address.h"
#include "testsupport/proc_counters.h"
#include "testsupport/round_trip_chain.h"
#include "protocol/bench/reliable_bench_pair.h"

extern char **environ;

namespace {

using korvane::bench::Path;
using korvane::bench::ReliableParticipant;
using korvane::bench::Writing;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kLossTimeout{1000};
// How long a reliable sample or acknowledgement may take before the run counts it lost.
constexpr std::chrono::milliseconds kReliableTimeout{5000};

// The fifth payload byte says what the echo process does with a sample or datagram: echo it,
// count it, or count it and answer with the count. Byte 0 to 3 are the encapsulation.
constexpr size_t kMarkAt = 4;
constexpr char kEcho = 'e';
constexpr char kEchoAsync = 'E';  // echoed through the echo's asynchronous writer
constexpr char kCounted = 'r';
constexpr char kBurstEnd = 'L';
constexpr int kCountLength = 32;  // the answer to a burst
constexpr int kStopLength = 20;   // ends the echo process

// Puts the calling thread (and every thread it starts later) on one CPU.
bool pinTo(int cpu) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return sched_setaffinity(0, sizeof one, &one) == 0;
}

// ---------------------------------------------------------------------------------------------
// Plain sockets

int bindLoopback(int port) {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s < 0 || bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    if (s >= 0) close(s);
    return -1;
  }
  return s;
}

int boundPort(int s) {
  sockaddr_in a{};
  socklen_t l = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr *>(&a), &l);
  return ntohs(a.sin_port);
}

// A loopback UDP port that was free a moment ago, for a participant's entry port.
int freePort() {
  int s = bindLoopback(0);
  if (s < 0) return -1;
  int port = boundPort(s);
  close(s);
  return port;
}

using korvane::test::loopbackTo;

void setReceiveTimeout(int s) {
  timeval t{};
  t.tv_sec = kLossTimeout.count() / 1000;
  t.tv_usec = (kLossTimeout.count() % 1000) * 1000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
}

// The count in a burst's answer, at most the burst; -1 for another message.
int countIn(const char *data, ssize_t length, int burst) {
  if (length != kCountLength) return -1;
  int32_t n = 0;
  std::memcpy(&n, data, sizeof n);
  return n < 0 ? 0 : std::min(n, burst);
}

// ---------------------------------------------------------------------------------------------
// The two processes' participants

struct Ports {
  int udp[2] = {0, 0};    // the participants' UDPv4 ports: this process's, the echo's
  uint32_t shmem[2] = {0, 0};
  int32_t shmemKeyDelta = 0;
};

// Each participant has one transport, its writers and readers meet the peer's on it.
korvane::bench::PairAddress addressOf(Path path, const Ports &ports, int side) {
  korvane::bench::PairAddress a;
  a.hostId = 0x0A000001u + static_cast<uint32_t>(side);
  a.appId = 0x101u * static_cast<uint32_t>(side + 1);
  a.peerHostId = 0x0A000001u + static_cast<uint32_t>(1 - side);
  a.peerAppId = 0x101u * static_cast<uint32_t>(2 - side);
  a.instanceId = a.peerInstanceId = path == Path::UDPv4 ? 1 : 2;
  a.transports[0].path = path;
  a.transports[0].port = path == Path::UDPv4 ? static_cast<uint32_t>(ports.udp[side]) : ports.shmem[side];
  a.transports[0].peerPort = path == Path::UDPv4 ? static_cast<uint32_t>(ports.udp[1 - side]) : ports.shmem[1 - side];
  a.transportCount = 1;
  a.writeOn = a.readOn = 0;
  return a;
}

// Every this many samples of the synchronous writer carries a heartbeat, which the reader
// answers with its acknowledgement.
constexpr int32_t kSamplesPerHeartbeat = 8;

// What both processes' participants are made with: a facade whose messages hold an 8 KiB sample
// whole; writers that heartbeat every 50 ms (20 ms fast and to late joiners), retry without limit
// and set no limit on an asynchronous writer's outstanding jobs; readers that ask for repairs
// every 250 ms; a shared-memory port that holds a window of samples; and every message counted.
korvane::bench::ParticipantProperties propertiesOf(const Ports &ports) {
  korvane::bench::ParticipantProperties p = korvane::bench::defaultProperties();
  // Both processes are given the same key offset.
  p.shmem = korvane::test::shmemProperty(ports.shmemKeyDelta);
  // Room for a window of unacknowledged samples, each in a message of its own when written
  // synchronously: the default 64 messages drop most of a window of 256, and each loss then
  // waits for a heartbeat.
  p.shmem.received_message_count_max = 1024;
  p.facade.generatorProperty.messageSizeMax = 16384;  // an 8 KiB sample goes whole
  p.writer.heartbeatRate = {0, 0x0CCCCCCDu};          // 50 ms
  p.writer.fastHeartbeatRate = {0, 0x051EB852u};      // 20 ms
  p.writer.lateJoinerHeartbeatRate = {0, 0x051EB852u};
  p.writer.samplesPerPiggybackHeartbeat = kSamplesPerHeartbeat;  // the asynchronous one's is in its address
  p.writer.maxHeartbeatRetries = -1;
  p.writer.jobGroupPriority = -1;  // no limit on the asynchronous writer's outstanding jobs
  // Larger samples go out as fragments that fit the facade's messages.
  p.writer.fragmentationAllowed = 1;
  p.writer.maxFragmentSize = 8192;
  p.reader.nackPeriod = {0, 0x40000000u};  // 250 ms
  p.countMessages = true;
  return p;
}

// The benchmark's participants have the asynchronous writer, the echo's its reader.
// Both have an asynchronous writer and a reader matched with the other's, for the asynchronous
// round trips.
korvane::bench::PairAddress benchmarkAddressOf(Path path, const Ports &ports) {
  korvane::bench::PairAddress a = addressOf(path, ports, 0);
  a.asyncWriter = true;
  a.asyncReader = true;
  return a;
}
korvane::bench::PairAddress echoAddressOf(Path path, const Ports &ports) {
  korvane::bench::PairAddress a = addressOf(path, ports, 1);
  a.asyncWriter = true;
  a.asyncReader = true;
  return a;
}

// A worker factory, a worker and a clock for the participants of one process.
struct Runtime {
  REDAWorkerFactory *factory = REDAWorkerFactory_new(256);
  REDAWorker *worker = factory != nullptr ? REDAWorkerFactory_createWorker(factory, "bench") : nullptr;
  QEXClock *clock = QEXMonotonicClock_new();
  bool ok() const { return factory != nullptr && worker != nullptr && clock != nullptr; }
  ~Runtime() {
    if (clock != nullptr) QEXMonotonicClock_delete(clock);
    if (factory != nullptr) {
      if (worker != nullptr) REDAWorkerFactory_destroyWorker(factory, worker);
      REDAWorkerFactory_delete(factory);
    }
  }
};

// ---------------------------------------------------------------------------------------------
// The echo process

// The echo's readers: a sample marked kEcho goes back, of the same bytes, on the participant's own
// writer, from the receive thread that took it, one marked kEchoAsync on its asynchronous writer;
// the others are only taken.
void echoSample(void *context, MIGGeneratorSample *s, REDAWorker *worker) {
  auto *p = static_cast<ReliableParticipant *>(context);
  const auto length = static_cast<size_t>(s->data.length);
  if (length <= kMarkAt) return;
  if (s->data.pointer[kMarkAt] == kEcho) p->write(s->data.pointer, length, worker);
  if (s->data.pointer[kMarkAt] == kEchoAsync) p->write(Writing::ASYNCHRONOUS, s->data.pointer, length, worker);
}

// The plain-socket echo: echoes, or counts a burst and answers its last datagram with the count,
// until a stop datagram.
void plainEcho(int s, int peerPort) {
  std::vector<char> buffer(65536);
  sockaddr_in to = loopbackTo(peerPort);
  int32_t counted = 0;
  char count[kCountLength] = {};
  for (;;) {
    ssize_t n = recv(s, buffer.data(), buffer.size(), 0);
    if (n == kStopLength) return;
    if (n <= static_cast<ssize_t>(kMarkAt)) continue;
    const char mark = buffer[kMarkAt];
    if (mark == kCounted || mark == kBurstEnd) {
      ++counted;
      if (mark == kCounted) continue;
      std::memcpy(count, &counted, sizeof counted);
      counted = 0;
      sendto(s, count, kCountLength, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    } else {
      sendto(s, buffer.data(), static_cast<size_t>(n), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }
  }
}

int runEcho(const Ports &ports, int plainPeer, int readyFd, pid_t parent, int cpu) {
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) return 1;
  // Before any thread starts: every thread of the process inherits the CPU.
  if (cpu >= 0 && !pinTo(cpu)) std::fprintf(stderr, "echo process: cannot run on CPU %d\n", cpu);
  Runtime rt;
  if (!rt.ok()) return 1;
  int plain = bindLoopback(0);
  ReliableParticipant udp(rt.factory, rt.worker, rt.clock), shmem(rt.factory, rt.worker, rt.clock);
  for (ReliableParticipant *p : {&udp, &shmem}) {
    p->arrivals.hook = p->asyncArrivals.hook = &echoSample;
    p->arrivals.context = p->asyncArrivals.context = p;
  }
  if (plain < 0 || !udp.make(echoAddressOf(Path::UDPv4, ports), propertiesOf(ports)) ||
      !shmem.make(echoAddressOf(Path::SHMEM, ports), propertiesOf(ports))) {
    return 1;
  }
  const int port = boundPort(plain);
  if (write(readyFd, &port, sizeof port) != sizeof port) return 1;
  close(readyFd);
  plainEcho(plain, plainPeer);
  close(plain);
  return 0;  // the participants go with their destructors
}

// ---------------------------------------------------------------------------------------------
// The benchmark's side

// What the benchmark's readers have taken: the benchmark thread waits on it. In a chain, the
// receive thread itself writes the next sample as soon as the echo of the last one is taken (as
// an application answering from its data listener does), and wakes the benchmark thread only at
// the end of the chain.
struct Returns {
  std::mutex mutex;
  std::condition_variable arrived;
  int64_t count = 0;
  // The chain's writer and sample; set before a chain starts, read by the receive thread.
  ReliableParticipant *chainParticipant = nullptr;
  const std::vector<char> *chainPayload = nullptr;
  korvane::test::RoundTripChain chain;
  static void onSample(void *context, MIGGeneratorSample *, REDAWorker *worker) {
    auto *me = static_cast<Returns *>(context);
    {
      std::lock_guard<std::mutex> g(me->mutex);
      ++me->count;
    }
    bool chained = false, more = false;
    {
      std::lock_guard<std::mutex> g(me->chain.mutex);
      chained = me->chain.runs;
      if (chained) more = me->chain.replied();
    }
    if (more) {
      if (!me->chainParticipant->write(me->chainPayload->data(), me->chainPayload->size(), worker)) {
        me->chain.breakOff();
      }
      return;
    }
    if (chained) me->chain.ended.notify_one();
    me->arrived.notify_one();
  }
  // Runs a chain of length round trips; false when it broke or stalled.
  bool runChain(ReliableParticipant &p, const std::vector<char> &payload, int length) {
    chainParticipant = &p;
    chainPayload = &payload;
    {
      std::lock_guard<std::mutex> g(chain.mutex);
      chain.begin(length);
    }
    if (!p.write(payload.data(), payload.size())) {
      std::lock_guard<std::mutex> g(chain.mutex);
      chain.runs = false;
      return false;
    }
    return chain.waitForEnd(kReliableTimeout);
  }
  int64_t now() {
    std::lock_guard<std::mutex> g(mutex);
    return count;
  }
  bool waitBeyond(int64_t before) {
    std::unique_lock<std::mutex> l(mutex);
    return arrived.wait_for(l, kReliableTimeout, [&] { return count > before; });
  }
};

struct Side {
  Runtime rt;
  Returns udpReturns, shmemReturns;  // outlive the participants whose receive threads fill them
  ReliableParticipant udp{rt.factory, rt.worker, rt.clock}, shmem{rt.factory, rt.worker, rt.clock};
  int socket = -1;
  pid_t peer = -1;
  int peerSocketPort = 0;
  ReliableParticipant &on(Path p) { return p == Path::UDPv4 ? udp : shmem; }
  Returns &returnsOf(Path p) { return p == Path::UDPv4 ? udpReturns : shmemReturns; }
};

Side *g_side = nullptr;

// The placement of the two processes, named beside every figure, and the CPU of the echo process
// when it has one of its own.
struct Placement {
  const char *name = "unpinned";
  int echoCpu = -1;
};
Placement g_placement;
std::string g_placementCpus;  // the CPUs of a pinned placement

bool startPeer(Side &side) {
  if (!side.rt.ok()) return false;
  Ports ports;
  ports.udp[0] = freePort();
  ports.udp[1] = freePort();
  while (ports.udp[1] == ports.udp[0] && ports.udp[0] > 0) ports.udp[1] = freePort();
  const auto pid = static_cast<uint32_t>(getpid());
  ports.shmem[0] = 0x100000u + (pid % 0x40000u) * 2u;
  ports.shmem[1] = ports.shmem[0] + 1;
  ports.shmemKeyDelta = static_cast<int32_t>((pid % 0x2F0u + 1u) << 12);
  side.socket = bindLoopback(0);
  if (ports.udp[0] <= 0 || ports.udp[1] <= 0 || side.socket < 0) return false;
  setReceiveTimeout(side.socket);
  side.udpReturns.count = side.shmemReturns.count = 0;
  side.udp.arrivals.hook = side.shmem.arrivals.hook = &Returns::onSample;
  side.udp.asyncArrivals.hook = side.shmem.asyncArrivals.hook = &Returns::onSample;
  side.udp.arrivals.context = side.udp.asyncArrivals.context = &side.udpReturns;
  side.shmem.arrivals.context = side.shmem.asyncArrivals.context = &side.shmemReturns;
  if (!side.udp.make(benchmarkAddressOf(Path::UDPv4, ports), propertiesOf(ports)) ||
      !side.shmem.make(benchmarkAddressOf(Path::SHMEM, ports), propertiesOf(ports))) {
    return false;
  }
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::vector<std::string> args = {"/proc/self/exe",
                                   "--echo",
                                   std::to_string(ports.udp[0]),
                                   std::to_string(ports.udp[1]),
                                   std::to_string(ports.shmem[0]),
                                   std::to_string(ports.shmemKeyDelta),
                                   std::to_string(boundPort(side.socket)),
                                   std::to_string(fds[1]),
                                   std::to_string(getpid()),
                                   std::to_string(g_placement.echoCpu)};
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&side.peer, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) return false;
  close(fds[1]);
  bool ok = read(fds[0], &side.peerSocketPort, sizeof side.peerSocketPort) == sizeof side.peerSocketPort;
  close(fds[0]);
  return ok;
}

void stopPeer(Side &side) {
  char stop[kStopLength] = "stop";
  sockaddr_in to = loopbackTo(side.peerSocketPort);
  if (side.socket >= 0 && side.peerSocketPort > 0) {
    sendto(side.socket, stop, kStopLength, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
  }
  if (side.peer > 0) {
    // The stop datagram may be lost: give the echo process a few seconds to take its
    // participants down, then end it.
    for (int i = 0; i < 500 && waitpid(side.peer, nullptr, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(side.peer, SIGKILL);
    waitpid(side.peer, nullptr, 0);
  }
  if (side.socket >= 0) close(side.socket);
}

double percentile(std::vector<double> &v, int p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}

double microsecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

std::vector<char> payloadOf(int64_t size, char mark) {
  std::vector<char> p(static_cast<size_t>(size), 'p');
  p[0] = 0;
  p[1] = 1;  // CDR little-endian
  p[2] = p[3] = 0;
  p[kMarkAt] = mark;
  return p;
}

bool plainRoundTrip(const std::vector<char> &payload, std::vector<char> &buffer, const sockaddr_in &to) {
  sendto(g_side->socket, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
  return recv(g_side->socket, buffer.data(), buffer.size(), 0) == static_cast<ssize_t>(payload.size());
}

bool reliableRoundTrip(Path path, const std::vector<char> &payload) {
  Returns &r = g_side->returnsOf(path);
  const int64_t before = r.now();
  return g_side->on(path).write(payload.data(), payload.size()) && r.waitBeyond(before);
}

// The medians and 99th percentiles of both paths' round trips and the ratio of the medians, and
// the CPU time of each process per reliable round trip.
void reportRoundTrips(benchmark::State &state, std::vector<double> &reliableUs, std::vector<double> &socketUs,
                      int64_t lost, const korvane::test::CpuOfLegs &cpu) {
  if (reliableUs.empty() || socketUs.empty()) {
    state.SkipWithError("no round trip came back");
    return;
  }
  const double reliableMedian = percentile(reliableUs, 50), socketMedian = percentile(socketUs, 50);
  state.counters["reliable_median_us"] = reliableMedian;
  state.counters["socket_median_us"] = socketMedian;
  state.counters["reliable_p99_us"] = percentile(reliableUs, 99);
  state.counters["socket_p99_us"] = percentile(socketUs, 99);
  state.counters["median_ratio"] = reliableMedian / socketMedian;
  state.counters["lost"] = static_cast<double>(lost);
  if (cpu.valid) {
    const double n = static_cast<double>(reliableUs.size());
    state.counters["reliable_own_cpu_us"] = cpu.own / n;
    state.counters["reliable_echo_cpu_us"] = cpu.others / n;
    state.counters["reliable_cpu_us"] = (cpu.own + cpu.others) / n;
  }
}

// Round trips of a reliable sample and of a plain datagram in turn.
void roundTrip(benchmark::State &state, Path path) {
  state.SetLabel(g_placement.name);
  const std::vector<char> payload = payloadOf(state.range(0), kEcho);
  std::vector<char> buffer(65536);
  std::vector<double> reliableUs, socketUs;
  const sockaddr_in to = loopbackTo(g_side->peerSocketPort);
  int64_t lost = 0;
  korvane::test::CpuOfLegs cpu;
  cpu.other = g_side->peer;
  bool reliableFirst = true;
  for (auto _ : state) {
    for (int leg = 0; leg < 2; ++leg) {
      const bool reliable = (leg == 0) == reliableFirst;
      if (reliable) cpu.start();
      const Clock::time_point start = Clock::now();
      const bool ok = reliable ? reliableRoundTrip(path, payload) : plainRoundTrip(payload, buffer, to);
      const double us = microsecondsSince(start);
      if (reliable) cpu.stop();
      if (ok) {
        (reliable ? reliableUs : socketUs).push_back(us);
      } else if (reliable) {
        // The reliable protocol repairs a lost sample well within the time-out.
        state.SkipWithError("a reliable sample did not come back in time");
        return;
      } else {
        ++lost;
      }
    }
    reliableFirst = !reliableFirst;
  }
  reportRoundTrips(state, reliableUs, socketUs, lost, cpu);
}

void BM_RoundTrip_ReliableUDPv4_PlainSocket(benchmark::State &state) { roundTrip(state, Path::UDPv4); }

// Round trips through both processes' asynchronous writers: the medians and 99th percentiles.
void asyncRoundTrip(benchmark::State &state, Path path) {
  state.SetLabel(g_placement.name);
  const std::vector<char> payload = payloadOf(state.range(0), kEchoAsync);
  Returns &r = g_side->returnsOf(path);
  std::vector<double> us;
  for (auto _ : state) {
    const int64_t before = r.now();
    const Clock::time_point start = Clock::now();
    if (!g_side->on(path).write(Writing::ASYNCHRONOUS, payload.data(), payload.size()) || !r.waitBeyond(before)) {
      state.SkipWithError("an asynchronous sample did not come back in time");
      return;
    }
    const double t = microsecondsSince(start);
    state.SetIterationTime(t / 1e6);
    us.push_back(t);
  }
  if (us.empty()) return;
  state.counters["median_us"] = percentile(us, 50);
  state.counters["p99_us"] = percentile(us, 99);
  state.counters["MB_per_s"] = 2.0 * static_cast<double>(state.range(0)) / percentile(us, 50);
}
void BM_AsyncRoundTrip_ReliableUDPv4(benchmark::State &state) { asyncRoundTrip(state, Path::UDPv4); }
void BM_RoundTrip_ReliableShmem_PlainSocket(benchmark::State &state) { roundTrip(state, Path::SHMEM); }

// Chains of round trips answered on the receive thread, beside as many plain-socket round trips.
void roundTripChains(benchmark::State &state, Path path) {
  state.SetLabel(g_placement.name);
  constexpr int kChain = 16;
  const std::vector<char> payload = payloadOf(state.range(0), kEcho);
  std::vector<char> buffer(65536);
  std::vector<double> socketUs;
  const sockaddr_in to = loopbackTo(g_side->peerSocketPort);
  Returns &r = g_side->returnsOf(path);
  r.chain.takeRoundTrips();
  int64_t lost = 0;
  korvane::test::CpuOfLegs cpu;
  cpu.other = g_side->peer;
  for (auto _ : state) {
    cpu.start();
    const bool ok = r.runChain(g_side->on(path), payload, kChain);
    cpu.stop();
    if (!ok) {
      state.SkipWithError("a reliable chain did not come back in time");
      return;
    }
    for (int i = 0; i < kChain; ++i) {
      const Clock::time_point start = Clock::now();
      if (plainRoundTrip(payload, buffer, to)) {
        socketUs.push_back(microsecondsSince(start));
      } else {
        ++lost;
      }
    }
  }
  std::vector<double> reliableUs = r.chain.takeRoundTrips();
  reportRoundTrips(state, reliableUs, socketUs, lost, cpu);
}

void BM_RoundTripOnReceiveThread_ReliableUDPv4_PlainSocket(benchmark::State &state) {
  roundTripChains(state, Path::UDPv4);
}
void BM_RoundTripOnReceiveThread_ReliableShmem_PlainSocket(benchmark::State &state) {
  roundTripChains(state, Path::SHMEM);
}

// The one-way stream: segments of samples, never more than a window of them unacknowledged (the
// writer waits only when its window is full); a segment's time ends when its last sample is
// acknowledged, so that every sample counted has been delivered. A segment is many windows long,
// so that its start and its end weigh little.
int64_t segmentFor(int64_t size) { return size <= 1024 ? 4096 : 1024; }
int64_t windowFor(int64_t size) { return size <= 1024 ? 256 : 32; }
// Plain datagrams in one burst: as many as the receive buffers hold without dropping any.
int plainBurstFor(int64_t size) { return size <= 1024 ? 32 : 8; }

// Writes at least count samples, at most window of them unacknowledged, and waits until the last
// one is acknowledged; the samples written, -1 on a refused write or a time-out. The segment ends
// on a sample that carries the writer's heartbeat (every n-th sample, numbered from the first the
// writer wrote, round trips included), so that the acknowledgement of its tail follows at once
// instead of at the next periodic heartbeat.
int64_t reliableSegment(ReliableParticipant &p, Writing w, const std::vector<char> &payload, int64_t count,
                        int64_t window) {
  korvane::bench::SampleStore &store = p.storeOf(w);
  const int64_t everyNth = p.samplesPerHeartbeat(w);
  int64_t written = 0;
  while (written < count || store.written() % everyNth != 0) {
    if (!store.waitForAcknowledgements(window - 1, kReliableTimeout)) return -1;
    if (!p.write(w, payload.data(), payload.size())) return -1;
    ++written;
  }
  return store.waitForAcknowledgements(0, kReliableTimeout) ? written : -1;
}

// A burst of plain datagrams, the last one asking for the count; the datagrams counted by the
// echo process, -1 when its answer was lost.
int plainBurst(std::vector<char> &payload, int burst, std::vector<char> &buffer, const sockaddr_in &to) {
  for (int i = 0; i < burst; ++i) {
    payload[kMarkAt] = i + 1 < burst ? kCounted : kBurstEnd;
    sendto(g_side->socket, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
  }
  ssize_t n = recv(g_side->socket, buffer.data(), buffer.size(), 0);
  return n > 0 ? countIn(buffer.data(), n, burst) : -1;
}

void oneWayRate(benchmark::State &state, Path path, Writing writing) {
  state.SetLabel(g_placement.name);
  ReliableParticipant &p = g_side->on(path);
  std::vector<char> reliablePayload = payloadOf(state.range(0), kCounted), plainPayload = reliablePayload,
                    buffer(65536);
  const sockaddr_in to = loopbackTo(g_side->peerSocketPort);
  const int64_t segment = segmentFor(state.range(0)), window = windowFor(state.range(0));
  const int plain = plainBurstFor(state.range(0));
  int64_t acknowledged = 0, counted = 0, lost = 0;
  uint64_t sent = 0, received = 0;
  double reliableS = 0, plainS = 0;
  const COMMENDLocalWriterStatistics before = p.statistics(writing);
  for (auto _ : state) {
    const uint64_t sentBefore = p.sent(), receivedBefore = p.received();
    Clock::time_point start = Clock::now();
    const int64_t n = reliableSegment(p, writing, reliablePayload, segment, window);
    reliableS += microsecondsSince(start) / 1e6;
    sent += p.sent() - sentBefore;
    received += p.received() - receivedBefore;
    if (n < 0) {
      state.SkipWithError("a reliable segment was not acknowledged in time");
      return;
    }
    acknowledged += n;
    // As many plain datagrams as samples, so that both meet the same load.
    start = Clock::now();
    for (int64_t sent = 0; sent < segment; sent += plain) {
      const int c = plainBurst(plainPayload, plain, buffer, to);
      counted += c < 0 ? 0 : c;
      lost += c < 0 ? plain : plain - c;
    }
    plainS += microsecondsSince(start) / 1e6;
  }
  const COMMENDLocalWriterStatistics after = p.statistics(writing);
  const double reliableRate = reliableS > 0 ? static_cast<double>(acknowledged) / reliableS : 0;
  const double plainRate = plainS > 0 ? static_cast<double>(counted) / plainS : 0;
  const auto perSample = [&](uint64_t n) {
    return acknowledged > 0 ? static_cast<double>(n) / static_cast<double>(acknowledged) : 0;
  };
  state.counters["reliable_per_s"] = reliableRate;
  state.counters["socket_per_s"] = plainRate;
  state.counters["rate_ratio"] = plainRate > 0 ? reliableRate / plainRate : 0;
  state.counters["datagrams_per_sample"] = perSample(sent);
  state.counters["returned_per_sample"] = perSample(received);  // the reader's acknowledgements
  state.counters["heartbeats_per_sample"] = perSample(after.sent_heartbeat_count - before.sent_heartbeat_count);
  state.counters["repaired"] = static_cast<double>(after.pulled_sample_count - before.pulled_sample_count);
  state.counters["socket_lost"] = static_cast<double>(lost);
  state.counters["held"] = static_cast<double>(p.storeOf(writing).held());
}

void BM_OneWayRate_ReliableUDPv4_PlainSocket(benchmark::State &state) {
  oneWayRate(state, Path::UDPv4, Writing::SYNCHRONOUS);
}
void BM_OneWayRate_ReliableShmem_PlainSocket(benchmark::State &state) {
  oneWayRate(state, Path::SHMEM, Writing::SYNCHRONOUS);
}
void BM_AsyncOneWayRate_ReliableUDPv4_PlainSocket(benchmark::State &state) {
  oneWayRate(state, Path::UDPv4, Writing::ASYNCHRONOUS);
}
void BM_AsyncOneWayRate_ReliableShmem_PlainSocket(benchmark::State &state) {
  oneWayRate(state, Path::SHMEM, Writing::ASYNCHRONOUS);
}

// The 99th percentile over the repetitions of a benchmark.
double p99(const std::vector<double> &v) {
  std::vector<double> copy = v;
  return percentile(copy, 99);
}

void registerAll() {
  for (auto *b : {benchmark::RegisterBenchmark("BM_RoundTrip_ReliableUDPv4_PlainSocket",
                                               &BM_RoundTrip_ReliableUDPv4_PlainSocket),
                  benchmark::RegisterBenchmark("BM_RoundTrip_ReliableShmem_PlainSocket",
                                               &BM_RoundTrip_ReliableShmem_PlainSocket),
                  benchmark::RegisterBenchmark("BM_RoundTripOnReceiveThread_ReliableUDPv4_PlainSocket",
                                               &BM_RoundTripOnReceiveThread_ReliableUDPv4_PlainSocket),
                  benchmark::RegisterBenchmark("BM_RoundTripOnReceiveThread_ReliableShmem_PlainSocket",
                                               &BM_RoundTripOnReceiveThread_ReliableShmem_PlainSocket),
                  benchmark::RegisterBenchmark("BM_OneWayRate_ReliableUDPv4_PlainSocket",
                                               &BM_OneWayRate_ReliableUDPv4_PlainSocket),
                  benchmark::RegisterBenchmark("BM_OneWayRate_ReliableShmem_PlainSocket",
                                               &BM_OneWayRate_ReliableShmem_PlainSocket),
                  benchmark::RegisterBenchmark("BM_AsyncOneWayRate_ReliableUDPv4_PlainSocket",
                                               &BM_AsyncOneWayRate_ReliableUDPv4_PlainSocket),
                  benchmark::RegisterBenchmark("BM_AsyncOneWayRate_ReliableShmem_PlainSocket",
                                               &BM_AsyncOneWayRate_ReliableShmem_PlainSocket)}) {
    b->Arg(64)->Arg(8192)->UseRealTime()->ComputeStatistics("p99", &p99);
  }
  benchmark::RegisterBenchmark("BM_AsyncRoundTrip_ReliableUDPv4", &BM_AsyncRoundTrip_ReliableUDPv4)
      ->Arg(64 * 1024 + 4)  // a sample's serialized bytes come in fours
      ->Arg(200000)
      ->Arg(1024 * 1024)
      ->UseManualTime()
      ->ComputeStatistics("p99", &p99);
}

// Where the two processes run; false for an unknown placement. A placement the machine does not
// allow (no CPU to spare, or pinning refused) leaves the processes unpinned, and says so.
bool place(const char *name) {
  const bool same = std::strcmp(name, "same-cpu") == 0, each = std::strcmp(name, "cpu-each") == 0;
  if (!same && !each) return std::strcmp(name, "unpinned") == 0;
  const int cpu = sched_getcpu();
  int other = -1;
  if (each) {
    // This process on the CPU it runs on, the echo on the next one it may use.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (cpu >= 0 && sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
      for (int i = 1; i < CPU_SETSIZE && other < 0; ++i) {
        if (CPU_ISSET((cpu + i) % CPU_SETSIZE, &allowed)) other = (cpu + i) % CPU_SETSIZE;
      }
    }
  }
  if (cpu < 0 || (each && other < 0) || !pinTo(cpu)) {
    std::fprintf(stderr, "cannot place the processes as %s: running unpinned\n", name);
    return true;
  }
  // In the same-CPU placement the echo process inherits the CPU.
  g_placement = {same ? "same CPU" : "one CPU each", other};
  g_placementCpus = "CPU " + std::to_string(cpu) + (each ? " and " + std::to_string(other) : "");
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 10 && std::strcmp(argv[1], "--echo") == 0) {
    Ports ports;
    ports.udp[0] = std::atoi(argv[2]);
    ports.udp[1] = std::atoi(argv[3]);
    ports.shmem[0] = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
    ports.shmem[1] = ports.shmem[0] + 1;
    ports.shmemKeyDelta = static_cast<int32_t>(std::strtol(argv[5], nullptr, 10));
    return runEcho(ports, std::atoi(argv[6]), std::atoi(argv[7]), static_cast<pid_t>(std::atoi(argv[8])),
                   std::atoi(argv[9]));
  }
  // --placement=same-cpu (the default), cpu-each or unpinned; --unpinned is the last.
  // --full: the measurement mode, ten repetitions of at least half a second each, reported as
  // their aggregates (benchmark flags given explicitly still count).
  const char *placement = "same-cpu";
  std::vector<char *> args = {argv[0]};
  static char repetitions[] = "--benchmark_repetitions=10", minTime[] = "--benchmark_min_time=0.5",
              aggregates[] = "--benchmark_report_aggregates_only=true";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--unpinned") == 0) {
      placement = "unpinned";
    } else if (std::strncmp(argv[i], "--placement=", 12) == 0) {
      placement = argv[i] + 12;
    } else if (std::strcmp(argv[i], "--full") == 0) {
      args.insert(args.begin() + 1, {repetitions, minTime, aggregates});
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  if (!place(placement)) {
    std::fprintf(stderr, "unknown placement %s (same-cpu, cpu-each or unpinned)\n", placement);
    return 1;
  }
  benchmark::AddCustomContext("placement", g_placementCpus.empty()
                                               ? std::string(g_placement.name)
                                               : std::string(g_placement.name) + " (" + g_placementCpus + ")");
  registerAll();
  Side side;
  g_side = &side;
  const bool started = startPeer(side);
  if (!started) std::fprintf(stderr, "cannot start the echo process\n");
  if (started) benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stopPeer(side);
  g_side = nullptr;
  return started ? 0 : 1;
}

// Reliable samples between two processes, beside plain UDP sockets with no middleware in the same
// run. Each process has two participants (one over UDPv4 on the loopback interface, one over
// shared memory), each with a reliable writer matched with the peer's reliable reader and a
// reliable reader matched with the peer's writer:
// - RoundTrip: a sample to the echo process, whose reader writes it back on its own writer from
//   the receive thread, and the benchmark's reader wakes the benchmark thread; a plain-socket round
//   trip to the echo process in the same loop (which goes first alternates), so that both meet the
//   same machine load. Medians and 99th percentiles of both, and their ratio;
// - RoundTripOnReceiveThread: the same, but the benchmark's receive thread writes the next sample
//   as soon as it takes the echo of the last one (chains of 16), as an application answering from
//   its data listener does: no hand-off to the benchmark thread in each round trip;
// - OneWayRate: a stream of samples to the echo process, at most a window of them unacknowledged,
//   each burst of the stream ending only when the echo's reader has acknowledged all of it; beside
//   it, bursts of datagrams on plain sockets that the echo process counts and answers at the end
//   of each burst, as the transport benchmark measures them. Samples and datagrams per second and
//   their ratio.
// Every process runs on one CPU unless --unpinned is given: receive and event threads meet
// differently on one CPU than on several, so both are worth a run.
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

#include "protocol/bench/reliable_bench_pair.h"

extern char **environ;

namespace {

using korvane::bench::Path;
using korvane::bench::ReliableParticipant;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kLossTimeout{1000};
// How long a reliable sample or acknowledgement may take before the run counts it lost.
constexpr std::chrono::milliseconds kReliableTimeout{5000};

// The fifth payload byte says what the echo process does with a sample or datagram: echo it,
// count it, or count it and answer with the count. Byte 0 to 3 are the encapsulation.
constexpr size_t kMarkAt = 4;
constexpr char kEcho = 'e';
constexpr char kCounted = 'r';
constexpr char kBurstEnd = 'L';
constexpr int kCountLength = 32;  // the answer to a burst
constexpr int kStopLength = 20;   // ends the echo process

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

sockaddr_in loopbackTo(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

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

korvane::bench::PairAddress addressOf(Path path, const Ports &ports, int side) {
  korvane::bench::PairAddress a;
  a.path = path;
  a.hostId = 0x0A000001u + static_cast<uint32_t>(side);
  a.appId = 0x101u * static_cast<uint32_t>(side + 1);
  a.peerHostId = 0x0A000001u + static_cast<uint32_t>(1 - side);
  a.peerAppId = 0x101u * static_cast<uint32_t>(2 - side);
  a.instanceId = a.peerInstanceId = path == Path::UDPv4 ? 1 : 2;
  a.port = path == Path::UDPv4 ? static_cast<uint32_t>(ports.udp[side]) : ports.shmem[side];
  a.peerPort = path == Path::UDPv4 ? static_cast<uint32_t>(ports.udp[1 - side]) : ports.shmem[1 - side];
  a.shmemKeyDelta = ports.shmemKeyDelta;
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

// The echo's reader: a sample marked kEcho goes back, of the same bytes, on the participant's own
// writer, from the receive thread that took it; the others are only taken.
void echoSample(void *context, MIGGeneratorSample *s, REDAWorker *worker) {
  auto *p = static_cast<ReliableParticipant *>(context);
  const auto length = static_cast<size_t>(s->data.length);
  if (length > kMarkAt && s->data.pointer[kMarkAt] == kEcho) p->write(s->data.pointer, length, worker);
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

int runEcho(const Ports &ports, int plainPeer, int readyFd, pid_t parent) {
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) return 1;
  Runtime rt;
  if (!rt.ok()) return 1;
  int plain = bindLoopback(0);
  ReliableParticipant udp(rt.factory, rt.worker, rt.clock), shmem(rt.factory, rt.worker, rt.clock);
  for (ReliableParticipant *p : {&udp, &shmem}) {
    p->arrivals.hook = &echoSample;
    p->arrivals.context = p;
  }
  if (plain < 0 || !udp.make(addressOf(Path::UDPv4, ports, 1)) || !shmem.make(addressOf(Path::SHMEM, ports, 1))) {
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
  struct Chain {
    ReliableParticipant *participant = nullptr;
    const std::vector<char> *payload = nullptr;
    int remaining = 0;  // samples still to write after the one in flight
    Clock::time_point sent{};
    std::vector<double> us;  // the chain's round trips
    bool broken = false;
  };
  Chain chain;  // written by the receive thread while a chain runs, read once it ended
  bool chainRuns = false;
  static void onSample(void *context, MIGGeneratorSample *, REDAWorker *worker) {
    auto *me = static_cast<Returns *>(context);
    bool more = false;
    {
      std::lock_guard<std::mutex> g(me->mutex);
      ++me->count;
      if (me->chainRuns) {
        Chain &c = me->chain;
        const Clock::time_point now = Clock::now();
        c.us.push_back(std::chrono::duration<double, std::micro>(now - c.sent).count());
        more = c.remaining > 0;
        if (more) {
          --c.remaining;
          c.sent = now;
        } else {
          me->chainRuns = false;
        }
      }
    }
    if (more) {
      Chain &c = me->chain;
      if (c.participant->write(c.payload->data(), c.payload->size(), worker)) return;
      std::lock_guard<std::mutex> g(me->mutex);
      c.broken = true;
      me->chainRuns = false;
    }
    me->arrived.notify_one();
  }
  // Runs a chain of length round trips; false when it broke or stalled.
  bool runChain(ReliableParticipant &p, const std::vector<char> &payload, int length) {
    {
      std::lock_guard<std::mutex> g(mutex);
      chain.participant = &p;
      chain.payload = &payload;
      chain.remaining = length - 1;
      chain.broken = false;
      chain.sent = Clock::now();
      chainRuns = true;
    }
    if (!p.write(payload.data(), payload.size())) {
      std::lock_guard<std::mutex> g(mutex);
      chainRuns = false;
      return false;
    }
    std::unique_lock<std::mutex> l(mutex);
    return arrived.wait_for(l, kReliableTimeout, [&] { return !chainRuns; }) && !chain.broken;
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
  side.udp.arrivals.context = &side.udpReturns;
  side.shmem.arrivals.context = &side.shmemReturns;
  if (!side.udp.make(addressOf(Path::UDPv4, ports, 0)) || !side.shmem.make(addressOf(Path::SHMEM, ports, 0))) {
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
                                   std::to_string(getpid())};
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

// The medians and 99th percentiles of both paths' round trips and the ratio of the medians.
void reportRoundTrips(benchmark::State &state, std::vector<double> &reliableUs, std::vector<double> &socketUs,
                      int64_t lost) {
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
}

// Round trips of a reliable sample and of a plain datagram in turn.
void roundTrip(benchmark::State &state, Path path) {
  const std::vector<char> payload = payloadOf(state.range(0), kEcho);
  std::vector<char> buffer(65536);
  std::vector<double> reliableUs, socketUs;
  const sockaddr_in to = loopbackTo(g_side->peerSocketPort);
  int64_t lost = 0;
  bool reliableFirst = true;
  for (auto _ : state) {
    for (int leg = 0; leg < 2; ++leg) {
      const bool reliable = (leg == 0) == reliableFirst;
      const Clock::time_point start = Clock::now();
      const bool ok = reliable ? reliableRoundTrip(path, payload) : plainRoundTrip(payload, buffer, to);
      const double us = microsecondsSince(start);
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
  reportRoundTrips(state, reliableUs, socketUs, lost);
}

void BM_RoundTrip_ReliableUDPv4_PlainSocket(benchmark::State &state) { roundTrip(state, Path::UDPv4); }
void BM_RoundTrip_ReliableShmem_PlainSocket(benchmark::State &state) { roundTrip(state, Path::SHMEM); }

// Chains of round trips answered on the receive thread, beside as many plain-socket round trips.
void roundTripChains(benchmark::State &state, Path path) {
  constexpr int kChain = 16;
  const std::vector<char> payload = payloadOf(state.range(0), kEcho);
  std::vector<char> buffer(65536);
  std::vector<double> socketUs;
  const sockaddr_in to = loopbackTo(g_side->peerSocketPort);
  Returns &r = g_side->returnsOf(path);
  r.chain.us.clear();
  int64_t lost = 0;
  for (auto _ : state) {
    if (!r.runChain(g_side->on(path), payload, kChain)) {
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
  std::vector<double> reliableUs;
  {
    std::lock_guard<std::mutex> g(r.mutex);
    reliableUs.swap(r.chain.us);
  }
  reportRoundTrips(state, reliableUs, socketUs, lost);
}

void BM_RoundTripOnReceiveThread_ReliableUDPv4_PlainSocket(benchmark::State &state) {
  roundTripChains(state, Path::UDPv4);
}
void BM_RoundTripOnReceiveThread_ReliableShmem_PlainSocket(benchmark::State &state) {
  roundTripChains(state, Path::SHMEM);
}

// Reliable stream: a burst ends where the writer puts a heartbeat on its sample (the piggyback
// count is a divisor of the burst), so the echo's acknowledgement of the whole burst follows at
// once; in between at most window samples are unacknowledged.
int64_t reliableBurstFor(int64_t size) { return size <= 1024 ? 256 : 64; }
int64_t reliableWindowFor(int64_t size) { return size <= 1024 ? 32 : 16; }
// Plain datagrams in one burst: as many as the receive buffers hold without dropping any.
int plainBurstFor(int64_t size) { return size <= 1024 ? 32 : 8; }

// Writes up to the end of the next burst and waits until all of it is acknowledged; the samples
// written, -1 on a refused write or a time-out.
int64_t reliableBurst(ReliableParticipant &p, std::vector<char> &payload, int64_t burst, int64_t window) {
  static_assert(256 % ReliableParticipant::kSamplesPerHeartbeat == 0 &&
                64 % ReliableParticipant::kSamplesPerHeartbeat == 0);
  int64_t written = 0;
  do {
    if (!p.store.waitForAcknowledgements(window - 1, kReliableTimeout)) return -1;
    if (!p.write(payload.data(), payload.size())) return -1;
    ++written;
  } while (p.store.written() % burst != 0);
  return p.store.waitForAcknowledgements(0, kReliableTimeout) ? written : -1;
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

void oneWayRate(benchmark::State &state, Path path) {
  ReliableParticipant &p = g_side->on(path);
  std::vector<char> reliablePayload = payloadOf(state.range(0), kCounted), plainPayload = reliablePayload,
                    buffer(65536);
  const sockaddr_in to = loopbackTo(g_side->peerSocketPort);
  const int64_t burst = reliableBurstFor(state.range(0)), window = reliableWindowFor(state.range(0));
  const int plain = plainBurstFor(state.range(0));
  int64_t acknowledged = 0, counted = 0, lost = 0;
  double reliableS = 0, plainS = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    const int64_t n = reliableBurst(p, reliablePayload, burst, window);
    reliableS += microsecondsSince(start) / 1e6;
    if (n < 0) {
      state.SkipWithError("a reliable burst was not acknowledged in time");
      return;
    }
    acknowledged += n;
    // About as many plain datagrams as samples, so that both meet the same load.
    start = Clock::now();
    for (int64_t sent = 0; sent < n; sent += plain) {
      const int c = plainBurst(plainPayload, plain, buffer, to);
      counted += c < 0 ? 0 : c;
      lost += c < 0 ? plain : plain - c;
    }
    plainS += microsecondsSince(start) / 1e6;
  }
  const double reliableRate = reliableS > 0 ? static_cast<double>(acknowledged) / reliableS : 0;
  const double plainRate = plainS > 0 ? static_cast<double>(counted) / plainS : 0;
  state.counters["reliable_per_s"] = reliableRate;
  state.counters["socket_per_s"] = plainRate;
  state.counters["rate_ratio"] = plainRate > 0 ? reliableRate / plainRate : 0;
  state.counters["socket_lost"] = static_cast<double>(lost);
  state.counters["held"] = static_cast<double>(p.store.held());
}

void BM_OneWayRate_ReliableUDPv4_PlainSocket(benchmark::State &state) { oneWayRate(state, Path::UDPv4); }
void BM_OneWayRate_ReliableShmem_PlainSocket(benchmark::State &state) { oneWayRate(state, Path::SHMEM); }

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
                                               &BM_OneWayRate_ReliableShmem_PlainSocket)}) {
    b->Arg(64)->Arg(8192)->UseRealTime()->ComputeStatistics("p99", &p99);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 9 && std::strcmp(argv[1], "--echo") == 0) {
    Ports ports;
    ports.udp[0] = std::atoi(argv[2]);
    ports.udp[1] = std::atoi(argv[3]);
    ports.shmem[0] = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
    ports.shmem[1] = ports.shmem[0] + 1;
    ports.shmemKeyDelta = static_cast<int32_t>(std::strtol(argv[5], nullptr, 10));
    return runEcho(ports, std::atoi(argv[6]), std::atoi(argv[7]), static_cast<pid_t>(std::atoi(argv[8])));
  }
  // --unpinned: let the scheduler place the threads of both processes on any CPU.
  bool pinned = true;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--unpinned") == 0) {
      pinned = false;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (pinned) {
    // The echo process inherits the CPU.
    const int cpu = sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    if (cpu >= 0) CPU_SET(cpu, &one);
    if (cpu < 0 || sched_setaffinity(0, sizeof one, &one) != 0) std::fprintf(stderr, "running unpinned\n");
  }
  benchmark::AddCustomContext("cpus", pinned ? "every process on one CPU" : "unpinned");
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

// The UDPv4 transport beside plain UDP sockets with no middleware, on the loopback interface, and
// beside them the shared-memory transport (between the same two processes) and the intra-process
// transport (between two threads of this process):
// - SendReceive: one thread sends a message to its own receive port and reads it back, so the
//   numbers are the cost of the two paths with no thread wake-up in them;
// - RoundTrip: round trips to an echo process, the transport's and the plain sockets' taken in
//   turn in one loop, so that both meet the same machine load; the medians and 99th percentiles
//   of both are reported side by side (shared memory and intra-process: their own round trips,
//   with the same figures);
// - OneWayRate: bursts of messages to the echo process, which echoes none of them but answers the
//   last of each burst with the number it received, so the rate is that of one direction.
// Every process of the program runs on one CPU: on a virtual machine a wake-up on another CPU
// takes tens of microseconds more or less from run to run, depending on where the scheduler puts
// the processes, which would hide the difference between the paths.
// The echo process is this program run again through /proc/self/exe. No receive of either path
// arms a timer, and a lost datagram still never hangs the program: a watchdog unblocks a transport
// receive that waits too long, and wakes a plain socket's with a one-byte datagram (which counts as
// lost); the echo process dies with its parent. KORVANE_BENCH_OWN_MAIN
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
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/loopback_address.h"
#include "containers/worker.h"
#include "transports/intra.h"
#include "transports/shmem.h"
#include "transports/udp.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// How long a receive may wait for a datagram before it counts as lost.
constexpr std::chrono::milliseconds kLossTimeout{1000};

REDAWorker *worker() {
  static char name[] = "bench";
  static REDAWorker w = [] {
    REDAWorker x{};
    x._name = name;
    return x;
  }();
  return &w;
}

ZOVA_Transport_UDP_Property loopbackProperty() {
  static char lo[] = "127.0.0.1";
  static char *list[] = {lo};
  ZOVA_Transport_UDP_Property p = ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT;
  p.parent.allow_interfaces_list = list;
  p.parent.allow_interfaces_list_length = 1;
  p.disable_interface_tracking = 1;
  p.multicast_enabled = 0;
  p.send_ping = 0;
  return p;
}

// The length of the datagram that wakes a plain socket's receive that waited too long.
constexpr int kWakeLength = 1;

// Ends a receive that waits past its deadline: a transport receive is unblocked (it then returns
// -1), a plain socket's is sent a one-byte datagram; either way the message counts as lost.
class Watchdog {
 public:
  Watchdog() : thread_([this] { run(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    close(wakeSocket_);
  }
  void arm(ZOVA_Transport_Plugin *p, const ZOVA_Transport_RecvResource_t *resource) {
    plugin_.store(p, std::memory_order_relaxed);
    resource_.store(resource, std::memory_order_relaxed);
    deadline_.store((Clock::now() + kLossTimeout).time_since_epoch().count(), std::memory_order_release);
  }
  // A plain socket's receive on the loopback port.
  void arm(int port) {
    plugin_.store(nullptr, std::memory_order_relaxed);
    port_.store(port, std::memory_order_relaxed);
    deadline_.store((Clock::now() + kLossTimeout).time_since_epoch().count(), std::memory_order_release);
  }
  void disarm() { deadline_.store(0, std::memory_order_release); }
  bool armed() const { return deadline_.load(std::memory_order_acquire) != 0; }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; })) {
      Clock::rep d = deadline_.load(std::memory_order_acquire);
      if (d != 0 && Clock::now().time_since_epoch().count() > d &&
          deadline_.compare_exchange_strong(d, 0, std::memory_order_acq_rel)) {
        ZOVA_Transport_Plugin *p = plugin_.load(std::memory_order_relaxed);
        if (p != nullptr) {
          p->unblock_receive_rrEA(p, resource_.load(std::memory_order_relaxed), worker());
        } else {
          sockaddr_in to{};
          to.sin_family = AF_INET;
          to.sin_port = htons(static_cast<uint16_t>(port_.load(std::memory_order_relaxed)));
          to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
          const char wake = 'w';
          sendto(wakeSocket_, &wake, kWakeLength, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
        }
      }
    }
  }
  std::atomic<Clock::rep> deadline_{0};
  std::atomic<ZOVA_Transport_Plugin *> plugin_{nullptr};
  std::atomic<const ZOVA_Transport_RecvResource_t *> resource_{nullptr};
  std::atomic<int> port_{0};
  int wakeSocket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

ZOVA_Transport_Plugin *newUdp() {
  ZOVA_Transport_UDP_Property property = loopbackProperty();
  return ZOVA_Transport_UDPv4_newI(&property, nullptr, nullptr, nullptr);
}

ZOVA_Transport_Plugin *newShmem() { return ZOVA_Transport_Shmem_newI(nullptr, nullptr); }

// Shared-memory ports of this run: the two processes' own, away from those of other runs.
ZOVA_Transport_Port_t shmemPortBase() {
  return 0x100000u + (static_cast<ZOVA_Transport_Port_t>(getpid()) % 0x40000u) * 2u;
}

// One endpoint over a transport: a receive resource on its own port and a send resource to the
// peer. A message lent by the transport stays lent until the next receive.
struct TransportEnd {
  ZOVA_Transport_Plugin *p = nullptr;
  ZOVA_Transport_RecvResource_t in = nullptr;
  ZOVA_Transport_SendResource_t out = nullptr;
  ZOVA_Transport_Port_t port = 0, peer = 0;
  ZOVA_Transport_Address loopback{};
  std::vector<char> bytes = std::vector<char>(65536);
  Watchdog *watchdog = nullptr;
  ZOVA_Transport_Message lent{{0, nullptr}, -1};
  explicit TransportEnd(ZOVA_Transport_Port_t requested, ZOVA_Transport_Plugin *plugin = newUdp())
      : p(plugin), port(requested) {
    ZOVA_Transport_Address_setIpv4(&loopback, 0x7F000001u);
    if (p != nullptr) p->create_recvresource_rrEA(p, &in, &port, nullptr, 0);
  }
  void giveBack() {
    if (lent.loaned_buffer_param != -1 && p->return_loaned_buffer_rEA != nullptr) {
      p->return_loaned_buffer_rEA(p, &in, &lent, worker());
    }
    lent.loaned_buffer_param = -1;
  }
  bool connect(ZOVA_Transport_Port_t to) {
    peer = to;
    return p->create_sendresource_srEA(p, &out, &loopback, peer, 0) != 0;
  }
  bool send(char *data, int length) {
    ZOVA_Transport_Buffer b{length, data};
    return p->send(p, &out, &loopback, peer, 0, &b, 1, worker()) != 0;
  }
  // 1 with a message; -1 when the watchdog gave up on it.
  int receive(ZOVA_Transport_Message *m) {
    giveBack();
    ZOVA_Transport_Buffer b{static_cast<int32_t>(bytes.size()), bytes.data()};
    if (watchdog != nullptr) watchdog->arm(p, &in);
    int r;
    do {
      r = p->receive_rEA(p, m, &b, &in, worker());
      // A receive that an unblock ended comes back with nothing: shared memory says 1, UDP -1.
      if (r == 1 && m->buffer.length <= 0 && watchdog != nullptr && !watchdog->armed()) r = -1;
    } while (r == 0 || (r == 1 && m->buffer.length <= 0));
    if (watchdog != nullptr) watchdog->disarm();
    lent = *m;
    return r;
  }
  ~TransportEnd() {
    if (p != nullptr) giveBack();
    if (out != nullptr) p->destroy_sendresource_srEA(p, &out);
    if (in != nullptr) p->destroy_recvresource_rrEA(p, &in);
    if (p != nullptr) p->delete_(p, nullptr);
  }
};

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

void setReceiveTimeout(int s) {
  timeval t{};
  t.tv_sec = kLossTimeout.count() / 1000;
  t.tv_usec = (kLossTimeout.count() % 1000) * 1000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
}

int boundPort(int s) {
  sockaddr_in a{};
  socklen_t l = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr *>(&a), &l);
  return ntohs(a.sin_port);
}

using korvane::test::loopbackTo;

// Ends this process when the given parent goes away.
bool dieWithParent(pid_t parent) { return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent; }

constexpr int kStopLength = 20;

// The messages of a one-way burst begin with kCounted, its last one with kBurstEnd; the echo side
// counts them and answers only the last, with a kCountLength-byte message that holds the count
// (long enough for the UDP transport, which drops datagrams of 16 bytes or less). Every other
// message is echoed as it came.
constexpr char kCounted = 'r';
constexpr char kBurstEnd = 'L';
constexpr int kCountLength = 32;

// What the echo side does with one message: true with the reply in reply/replyLength, false when
// nothing goes back.
struct EchoRule {
  int32_t counted = 0;
  char count[kCountLength] = {};
  bool reply(char *data, int length, char **reply, int *replyLength) {
    if (length > 0 && (data[0] == kCounted || data[0] == kBurstEnd)) {
      ++counted;
      if (data[0] == kCounted) return false;
      std::memcpy(count, &counted, sizeof counted);
      counted = 0;
      *reply = count;
      *replyLength = kCountLength;
      return true;
    }
    *reply = data;
    *replyLength = length;
    return true;
  }
};

// The count in a one-way burst's answer, at most the burst; -1 for another message.
int countIn(const char *data, int length, int burst) {
  if (length != kCountLength) return -1;
  int32_t n = 0;
  std::memcpy(&n, data, sizeof n);
  return n < 0 ? 0 : std::min(n, burst);
}

// Echoes messages of the transport end until a 20-byte "stop" message.
void echoUntilStop(TransportEnd &t) {
  ZOVA_Transport_Message m{};
  EchoRule rule;
  for (;;) {
    if (t.receive(&m) != 1) continue;
    if (m.buffer.length == kStopLength) break;
    char *reply = nullptr;
    int length = 0;
    if (rule.reply(m.buffer.pointer, m.buffer.length, &reply, &length)) t.send(reply, length);
  }
}

// The echo process: echoes on every path until it receives a 20-byte "stop" message on each.
int runEcho(int transportPeer, int socketPeer, int readyFd, pid_t parent, ZOVA_Transport_Port_t shmemPort) {
  if (!dieWithParent(parent)) return 1;
  TransportEnd t(0);
  TransportEnd shmem(shmemPort + 1, newShmem());
  int s = bindLoopback(0);
  if (t.p == nullptr || t.in == nullptr || s < 0 || !t.connect(static_cast<ZOVA_Transport_Port_t>(transportPeer)) ||
      shmem.in == nullptr || !shmem.connect(shmemPort)) {
    return 1;
  }
  int ports[2] = {static_cast<int>(t.port), boundPort(s)};
  pid_t self = getpid();
  pid_t plain = fork();
  if (plain == 0) {  // the plain-socket echo, in its own process so that both run at once
    if (!dieWithParent(self)) _exit(1);
    std::vector<char> buffer(65536);
    sockaddr_in to = loopbackTo(socketPeer);
    EchoRule rule;
    for (;;) {
      ssize_t n = recv(s, buffer.data(), buffer.size(), 0);
      if (n == kStopLength) _exit(0);
      char *reply = nullptr;
      int length = 0;
      if (n > 0 && rule.reply(buffer.data(), static_cast<int>(n), &reply, &length)) {
        sendto(s, reply, static_cast<size_t>(length), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
      }
    }
  }
  if (plain < 0 || write(readyFd, ports, sizeof ports) != sizeof ports) return 1;
  close(readyFd);
  std::thread shmemEcho([&] { echoUntilStop(shmem); });
  echoUntilStop(t);
  shmemEcho.join();
  waitpid(plain, nullptr, 0);
  return 0;
}

struct Peer {
  pid_t pid = -1;
  int transportPort = 0, socketPort = 0;
};

Watchdog *g_watchdog = nullptr;
TransportEnd *g_transport = nullptr;
TransportEnd *g_shmem = nullptr;
int g_socket = -1;
Peer g_peer;

bool startPeer() {
  g_watchdog = new Watchdog;
  g_transport = new TransportEnd(0);
  g_transport->watchdog = g_watchdog;
  ZOVA_Transport_Port_t shmemPort = shmemPortBase();
  g_shmem = new TransportEnd(shmemPort, newShmem());
  g_shmem->watchdog = g_watchdog;
  g_socket = bindLoopback(0);
  if (g_transport->p == nullptr || g_transport->in == nullptr || g_socket < 0 || g_shmem->in == nullptr) return false;
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::string a = std::to_string(g_transport->port), b = std::to_string(boundPort(g_socket)),
              c = std::to_string(fds[1]), d = std::to_string(getpid()), e = std::to_string(shmemPort);
  char mode[] = "--echo";
  char *argv[] = {const_cast<char *>("/proc/self/exe"), mode, a.data(), b.data(), c.data(), d.data(), e.data(),
                  nullptr};
  if (posix_spawn(&g_peer.pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) return false;
  close(fds[1]);
  int ports[2];
  bool ok = read(fds[0], ports, sizeof ports) == sizeof ports;
  close(fds[0]);
  if (!ok) return false;
  g_peer.transportPort = ports[0];
  g_peer.socketPort = ports[1];
  return g_transport->connect(static_cast<ZOVA_Transport_Port_t>(ports[0])) && g_shmem->connect(shmemPort + 1);
}

void stopPeer() {
  char stop[kStopLength] = "stop";
  if (g_transport != nullptr && g_transport->out != nullptr) g_transport->send(stop, kStopLength);
  if (g_shmem != nullptr && g_shmem->out != nullptr) g_shmem->send(stop, kStopLength);
  sockaddr_in to = loopbackTo(g_peer.socketPort);
  if (g_socket >= 0) sendto(g_socket, stop, kStopLength, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
  if (g_peer.pid > 0) {
    // A stop message may be lost too: give the echo process a moment, then end it.
    for (int i = 0; i < 100 && waitpid(g_peer.pid, nullptr, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(g_peer.pid, SIGKILL);
    waitpid(g_peer.pid, nullptr, 0);
  }
  delete g_transport;
  delete g_shmem;
  delete g_watchdog;
  if (g_socket >= 0) close(g_socket);
}

double percentile(std::vector<double> &v, int p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}

double mean(const std::vector<double> &v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// A plain-socket receive of the benchmark's socket, which the watchdog wakes when it waits too
// long: the length read, or -1 for that wake-up.
ssize_t plainReceive(std::vector<char> &buffer) {
  g_watchdog->arm(boundPort(g_socket));
  ssize_t n;
  do {
    n = recv(g_socket, buffer.data(), buffer.size(), 0);
  } while (n < 0 && errno == EINTR);
  g_watchdog->disarm();
  return n > kWakeLength ? n : -1;
}

// A plain-socket round trip: send, then wait for the echo.
bool plainRoundTrip(const std::vector<char> &payload, std::vector<char> &buffer, const sockaddr_in &to) {
  sendto(g_socket, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
  return plainReceive(buffer) > 0;
}

bool transportRoundTrip(std::vector<char> &payload, ZOVA_Transport_Message *m) {
  return g_transport->send(payload.data(), static_cast<int>(payload.size())) && g_transport->receive(m) == 1;
}

double microsecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The cost of each path without a wake-up: send to this thread's own receive port, read it back.
void sendReceive(benchmark::State &state, TransportEnd &t) {
  if (t.p == nullptr || t.in == nullptr || !t.connect(t.port)) {
    state.SkipWithError("no transport");
    return;
  }
  std::vector<char> payload(static_cast<size_t>(state.range(0)), 's');
  ZOVA_Transport_Message m{};
  for (auto _ : state) {
    if (!t.send(payload.data(), static_cast<int>(payload.size())) || t.receive(&m) != 1) {
      state.SkipWithError("send or receive failed");
      break;
    }
    benchmark::DoNotOptimize(m.buffer.pointer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_SendReceive_UDPv4Transport(benchmark::State &state) {
  TransportEnd t(0);
  sendReceive(state, t);
}

void BM_SendReceive_PlainSocket(benchmark::State &state) {
  int s = bindLoopback(0);
  if (s < 0) {
    state.SkipWithError("no socket");
    return;
  }
  setReceiveTimeout(s);
  sockaddr_in to = loopbackTo(boundPort(s));
  std::vector<char> payload(static_cast<size_t>(state.range(0)), 's'), buffer(65536);
  for (auto _ : state) {
    sendto(s, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    if (recv(s, buffer.data(), buffer.size(), 0) <= 0) {
      state.SkipWithError("send or receive failed");
      break;
    }
  }
  close(s);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Round trips to the echo process over both paths in turn (which one goes first alternates).
void BM_RoundTrip_SideBySide(benchmark::State &state) {
  std::vector<char> payload(static_cast<size_t>(state.range(0)), 'p'), buffer(65536);
  std::vector<double> transportUs, socketUs;
  sockaddr_in to = loopbackTo(g_peer.socketPort);
  ZOVA_Transport_Message m{};
  int64_t lost = 0;
  bool transportFirst = true;
  for (auto _ : state) {
    for (int leg = 0; leg < 2; ++leg) {
      bool transport = (leg == 0) == transportFirst;
      Clock::time_point start = Clock::now();
      bool ok = transport ? transportRoundTrip(payload, &m) : plainRoundTrip(payload, buffer, to);
      double us = microsecondsSince(start);
      if (!ok) {
        ++lost;
      } else {
        (transport ? transportUs : socketUs).push_back(us);
      }
    }
    transportFirst = !transportFirst;
  }
  // Wake-up times on a virtual machine are often bimodal, and which leg of an iteration meets the
  // slow mode depends on its place: the order alternates, and the means compare the two paths.
  state.counters["transport_mean_us"] = mean(transportUs);
  state.counters["socket_mean_us"] = mean(socketUs);
  state.counters["transport_median_us"] = percentile(transportUs, 50);
  state.counters["socket_median_us"] = percentile(socketUs, 50);
  state.counters["transport_p99_us"] = percentile(transportUs, 99);
  state.counters["socket_p99_us"] = percentile(socketUs, 99);
  const double socketMean = mean(socketUs), socketMedian = percentile(socketUs, 50);
  state.counters["mean_ratio"] = socketMean > 0 ? mean(transportUs) / socketMean : 0;
  state.counters["median_ratio"] = socketMedian > 0 ? percentile(transportUs, 50) / socketMedian : 0;
  state.counters["lost"] = static_cast<double>(lost);
}

// Messages in one burst: as many as the receive buffers hold without dropping any.
int burstFor(int64_t size) { return size <= 1024 ? 32 : 8; }

// The one-way rate loop: send sends message i of a burst (the last one marked as such), answer
// waits for the burst's answer and gives its count, -1 when it was lost.
template <typename Send, typename Answer>
void oneWayBursts(benchmark::State &state, int burst, Send send, Answer answer) {
  std::vector<char> payload(static_cast<size_t>(state.range(0)), kCounted);
  int64_t received = 0, lost = 0;
  for (auto _ : state) {
    for (int i = 0; i < burst; ++i) {
      payload[0] = i + 1 < burst ? kCounted : kBurstEnd;
      send(payload);
    }
    int n = answer(burst);
    received += n < 0 ? 0 : n;
    lost += n < 0 ? burst : burst - n;
  }
  state.counters["messages_per_s"] = benchmark::Counter(static_cast<double>(received), benchmark::Counter::kIsRate);
  state.counters["lost"] = static_cast<double>(lost);
}

// Bursts of messages to the echo process over a transport.
void oneWayRate(benchmark::State &state, TransportEnd *t) {
  ZOVA_Transport_Message m{};
  oneWayBursts(
      state, burstFor(state.range(0)),
      [&](std::vector<char> &payload) { t->send(payload.data(), static_cast<int>(payload.size())); },
      [&](int burst) { return t->receive(&m) == 1 ? countIn(m.buffer.pointer, m.buffer.length, burst) : -1; });
}

void BM_OneWayRate_UDPv4Transport(benchmark::State &state) { oneWayRate(state, g_transport); }

void BM_OneWayRate_PlainSocket(benchmark::State &state) {
  std::vector<char> buffer(65536);
  sockaddr_in to = loopbackTo(g_peer.socketPort);
  oneWayBursts(
      state, burstFor(state.range(0)),
      [&](std::vector<char> &payload) {
        sendto(g_socket, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
      },
      [&](int burst) {
        ssize_t n = plainReceive(buffer);
        return n > 0 ? countIn(buffer.data(), static_cast<int>(n), burst) : -1;
      });
}

// --- Shared memory (between the two processes) and intra-process (between two threads) ---

// Two intra-process transports, one per direction, and a thread that echoes from one to the other.
struct IntraPair {
  ZOVA_Transport_Plugin *there = ZOVA_Transport_Intra_newI(nullptr, nullptr);
  ZOVA_Transport_Plugin *back = ZOVA_Transport_Intra_newI(nullptr, nullptr);
  std::thread echo;
  IntraPair() {
    if (there == nullptr || back == nullptr) return;
    echo = std::thread([this] {
      ZOVA_Transport_Message m{};
      EchoRule rule;
      for (;;) {
        if (there->receive_rEA(there, &m, nullptr, nullptr, worker()) != 1 || m.buffer.length <= 0) continue;
        bool stop = m.buffer.length == kStopLength;
        ZOVA_Transport_Buffer b{0, nullptr};
        if (!stop && rule.reply(m.buffer.pointer, m.buffer.length, &b.pointer, &b.length)) {
          back->send(back, nullptr, nullptr, 0, 0, &b, 1, worker());
        }
        there->return_loaned_buffer_rEA(there, nullptr, &m, worker());
        if (stop) return;
      }
    });
  }
  ~IntraPair() {
    if (echo.joinable()) {
      char stop[kStopLength] = "stop";
      send(stop, kStopLength);
      echo.join();
    }
    if (there != nullptr) there->delete_(there, nullptr);
    if (back != nullptr) back->delete_(back, nullptr);
  }
  bool send(char *data, int length) {
    ZOVA_Transport_Buffer b{length, data};
    return there->send(there, nullptr, nullptr, 0, 0, &b, 1, worker()) == 1;
  }
  // The echo of a message, its loan given back at once; count (when given) receives the count of a
  // one-way burst's answer, at most burst.
  bool receive(int *count = nullptr, int burst = 0) {
    ZOVA_Transport_Message m{};
    int r = back->receive_rEA(back, &m, nullptr, nullptr, worker());
    bool ok = r == 1 && m.buffer.length > 0;
    if (count != nullptr) *count = ok ? countIn(m.buffer.pointer, m.buffer.length, burst) : -1;
    back->return_loaned_buffer_rEA(back, nullptr, &m, worker());
    return ok;
  }
};

void BM_SendReceive_ShmemTransport(benchmark::State &state) {
  TransportEnd t(shmemPortBase() + 0x80000u, newShmem());
  sendReceive(state, t);
}

void BM_SendReceive_IntraTransport(benchmark::State &state) {
  ZOVA_Transport_Plugin *p = ZOVA_Transport_Intra_newI(nullptr, nullptr);
  if (p == nullptr) {
    state.SkipWithError("no transport");
    return;
  }
  std::vector<char> payload(static_cast<size_t>(state.range(0)), 's');
  ZOVA_Transport_Buffer b{static_cast<int32_t>(payload.size()), payload.data()};
  ZOVA_Transport_Message m{};
  for (auto _ : state) {
    if (p->send(p, nullptr, nullptr, 0, 0, &b, 1, worker()) != 1 ||
        p->receive_rEA(p, &m, nullptr, nullptr, worker()) != 1) {
      state.SkipWithError("send or receive failed");
      break;
    }
    benchmark::DoNotOptimize(m.buffer.pointer);
    p->return_loaned_buffer_rEA(p, nullptr, &m, worker());
  }
  p->delete_(p, nullptr);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void reportRoundTrips(benchmark::State &state, std::vector<double> &us, int64_t lost) {
  state.counters["transport_mean_us"] = mean(us);
  state.counters["transport_median_us"] = percentile(us, 50);
  state.counters["transport_p99_us"] = percentile(us, 99);
  state.counters["lost"] = static_cast<double>(lost);
}

void BM_RoundTrip_ShmemTransport(benchmark::State &state) {
  std::vector<char> payload(static_cast<size_t>(state.range(0)), 'p');
  std::vector<double> us;
  ZOVA_Transport_Message m{};
  int64_t lost = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    if (g_shmem->send(payload.data(), static_cast<int>(payload.size())) && g_shmem->receive(&m) == 1) {
      us.push_back(microsecondsSince(start));
    } else {
      ++lost;
    }
  }
  reportRoundTrips(state, us, lost);
}

void BM_RoundTrip_IntraTransport(benchmark::State &state) {
  IntraPair pair;
  if (pair.there == nullptr || pair.back == nullptr) {
    state.SkipWithError("no transport");
    return;
  }
  std::vector<char> payload(static_cast<size_t>(state.range(0)), 'p');
  std::vector<double> us;
  int64_t lost = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    if (pair.send(payload.data(), static_cast<int>(payload.size())) && pair.receive()) {
      us.push_back(microsecondsSince(start));
    } else {
      ++lost;
    }
  }
  reportRoundTrips(state, us, lost);
}

void BM_OneWayRate_ShmemTransport(benchmark::State &state) { oneWayRate(state, g_shmem); }

void BM_OneWayRate_IntraTransport(benchmark::State &state) {
  IntraPair pair;
  if (pair.there == nullptr || pair.back == nullptr) {
    state.SkipWithError("no transport");
    return;
  }
  bool endSent = false;
  oneWayBursts(
      state, 8,  // within the queue's ten messages
      [&](std::vector<char> &payload) {
        bool sent = pair.send(payload.data(), static_cast<int>(payload.size()));
        if (payload[0] == kBurstEnd) endSent = sent;
      },
      [&](int burst) {
        int count = -1;
        // A burst whose last message the full queue refused has no answer to wait for.
        return endSent && pair.receive(&count, burst) ? count : -1;
      });
}

BENCHMARK(BM_SendReceive_UDPv4Transport)->Arg(64)->Arg(8192);
BENCHMARK(BM_SendReceive_PlainSocket)->Arg(64)->Arg(8192);
BENCHMARK(BM_RoundTrip_SideBySide)->Arg(64)->Arg(8192)->UseRealTime();
BENCHMARK(BM_OneWayRate_UDPv4Transport)->Arg(64)->Arg(8192)->UseRealTime();
BENCHMARK(BM_OneWayRate_PlainSocket)->Arg(64)->Arg(8192)->UseRealTime();
BENCHMARK(BM_SendReceive_ShmemTransport)->Arg(64)->Arg(8192);
BENCHMARK(BM_SendReceive_IntraTransport)->Arg(64)->Arg(8192);
BENCHMARK(BM_RoundTrip_ShmemTransport)->Arg(64)->Arg(8192)->UseRealTime();
BENCHMARK(BM_RoundTrip_IntraTransport)->Arg(64)->Arg(8192)->UseRealTime();
BENCHMARK(BM_OneWayRate_ShmemTransport)->Arg(64)->Arg(8192)->UseRealTime();
BENCHMARK(BM_OneWayRate_IntraTransport)->Arg(64)->Arg(8192)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  if (argc == 7 && std::strcmp(argv[1], "--echo") == 0) {
    return runEcho(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), static_cast<pid_t>(std::atoi(argv[5])),
                   static_cast<ZOVA_Transport_Port_t>(std::strtoul(argv[6], nullptr, 10)));
  }
  benchmark::Initialize(&argc, argv);
  // The echo process and its helper inherit the CPU.
  int cpu = sched_getcpu();
  cpu_set_t one;
  CPU_ZERO(&one);
  if (cpu >= 0) CPU_SET(cpu, &one);
  if (cpu < 0 || sched_setaffinity(0, sizeof one, &one) != 0) std::fprintf(stderr, "running unpinned\n");
  if (!startPeer()) {
    std::fprintf(stderr, "cannot start the echo process\n");
    stopPeer();
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stopPeer();
  return 0;
}

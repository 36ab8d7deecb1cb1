// Transport round trips and message rates between two processes: the UDPv4 transport and, for
// comparison, plain UDP sockets with no middleware. The child (this program run again through
// /proc/self/exe) echoes every message back. KORVANE_BENCH_OWN_MAIN
#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "containers/worker.h"
#include "transports/udp.h"

extern char **environ;

namespace {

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

// One endpoint over the transport: a receive resource on its own port and a send resource to the peer.
struct TransportEnd {
  ZOVA_Transport_Plugin *p = nullptr;
  ZOVA_Transport_RecvResource_t in = nullptr;
  ZOVA_Transport_SendResource_t out = nullptr;
  ZOVA_Transport_Port_t port = 0, peer = 0;
  ZOVA_Transport_Address loopback{};
  std::vector<char> bytes = std::vector<char>(65536);
  explicit TransportEnd(ZOVA_Transport_Port_t requested) : port(requested) {
    ZOVA_Transport_UDP_Property property = loopbackProperty();
    p = ZOVA_Transport_UDPv4_newI(&property, nullptr, nullptr, nullptr);
    ZOVA_Transport_Address_setIpv4(&loopback, 0x7F000001u);
    if (p != nullptr) p->create_recvresource_rrEA(p, &in, &port, nullptr, 0);
  }
  bool connect(ZOVA_Transport_Port_t to) {
    peer = to;
    return p->create_sendresource_srEA(p, &out, &loopback, peer, 0) != 0;
  }
  bool send(char *data, int length) {
    ZOVA_Transport_Buffer b{length, data};
    return p->send(p, &out, &loopback, peer, 0, &b, 1, worker()) != 0;
  }
  int receive(ZOVA_Transport_Message *m) {
    ZOVA_Transport_Buffer b{static_cast<int32_t>(bytes.size()), bytes.data()};
    int r;
    do {
      r = p->receive_rEA(p, m, &b, &in, worker());
    } while (r == 1 && m->buffer.length <= 0);
    return r;
  }
  ~TransportEnd() {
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
  if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    close(s);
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

sockaddr_in loopbackTo(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// The child: echoes on both paths until it receives a 20-byte "stop" message on each.
int runEcho(int transportPeer, int socketPeer, int readyFd) {
  TransportEnd t(0);
  int s = bindLoopback(0);
  if (t.p == nullptr || t.in == nullptr || s < 0 || !t.connect(static_cast<ZOVA_Transport_Port_t>(transportPeer))) {
    return 1;
  }
  int ports[2] = {static_cast<int>(t.port), boundPort(s)};
  if (write(readyFd, ports, sizeof ports) != sizeof ports) return 1;
  close(readyFd);
  if (fork() == 0) {  // the plain-socket echo, in its own process so both run at once
    std::vector<char> buffer(65536);
    sockaddr_in to = loopbackTo(socketPeer);
    for (;;) {
      ssize_t n = recv(s, buffer.data(), buffer.size(), 0);
      if (n == 20) _exit(0);
      if (n > 0) sendto(s, buffer.data(), static_cast<size_t>(n), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }
  }
  ZOVA_Transport_Message m{};
  for (;;) {
    if (t.receive(&m) != 1) continue;
    if (m.buffer.length == 20) break;
    t.send(m.buffer.pointer, m.buffer.length);
  }
  wait(nullptr);
  return 0;
}

struct Peer {
  pid_t pid = -1;
  int transportPort = 0, socketPort = 0;
};

TransportEnd *g_transport = nullptr;
int g_socket = -1;
Peer g_peer;

bool startPeer() {
  g_transport = new TransportEnd(0);
  g_socket = bindLoopback(0);
  if (g_transport->p == nullptr || g_transport->in == nullptr || g_socket < 0) return false;
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::string a = std::to_string(g_transport->port), b = std::to_string(boundPort(g_socket)),
              c = std::to_string(fds[1]);
  char mode[] = "--echo";
  char *argv[] = {const_cast<char *>("/proc/self/exe"), mode, a.data(), b.data(), c.data(), nullptr};
  if (posix_spawn(&g_peer.pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) return false;
  close(fds[1]);
  int ports[2];
  bool ok = read(fds[0], ports, sizeof ports) == sizeof ports;
  close(fds[0]);
  if (!ok) return false;
  g_peer.transportPort = ports[0];
  g_peer.socketPort = ports[1];
  return g_transport->connect(static_cast<ZOVA_Transport_Port_t>(ports[0]));
}

void stopPeer() {
  char stop[20] = "stop";
  if (g_transport != nullptr && g_transport->out != nullptr) g_transport->send(stop, 20);
  sockaddr_in to = loopbackTo(g_peer.socketPort);
  if (g_socket >= 0) sendto(g_socket, stop, 20, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
  if (g_peer.pid > 0) waitpid(g_peer.pid, nullptr, 0);
  delete g_transport;
  if (g_socket >= 0) close(g_socket);
}

void reportLatencies(benchmark::State &state, std::vector<double> &us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["rtt_median_us"] = us[us.size() / 2];
  state.counters["rtt_p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_RoundTrip_UDPv4Transport(benchmark::State &state) {
  std::vector<char> payload(static_cast<size_t>(state.range(0)), 'p');
  std::vector<double> us;
  ZOVA_Transport_Message m{};
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!g_transport->send(payload.data(), static_cast<int>(payload.size())) || g_transport->receive(&m) != 1) {
      state.SkipWithError("round trip failed");
      break;
    }
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  reportLatencies(state, us);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 2);
}

void BM_RoundTrip_PlainSocket(benchmark::State &state) {
  std::vector<char> payload(static_cast<size_t>(state.range(0)), 'p'), buffer(65536);
  std::vector<double> us;
  sockaddr_in to = loopbackTo(g_peer.socketPort);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    sendto(g_socket, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    if (recv(g_socket, buffer.data(), buffer.size(), 0) <= 0) {
      state.SkipWithError("round trip failed");
      break;
    }
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  reportLatencies(state, us);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 2);
}

// One-way rate: bursts of messages, each burst closed by waiting for its last echo.
void BM_OneWayRate_UDPv4Transport(benchmark::State &state) {
  std::vector<char> payload(static_cast<size_t>(state.range(0)), 'r');
  ZOVA_Transport_Message m{};
  constexpr int burst = 32;
  for (auto _ : state) {
    for (int i = 0; i < burst; ++i) g_transport->send(payload.data(), static_cast<int>(payload.size()));
    for (int i = 0; i < burst; ++i) {
      if (g_transport->receive(&m) != 1) break;
    }
  }
  state.counters["messages_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * burst, benchmark::Counter::kIsRate);
}

void BM_OneWayRate_PlainSocket(benchmark::State &state) {
  std::vector<char> payload(static_cast<size_t>(state.range(0)), 'r'), buffer(65536);
  sockaddr_in to = loopbackTo(g_peer.socketPort);
  constexpr int burst = 32;
  for (auto _ : state) {
    for (int i = 0; i < burst; ++i) {
      sendto(g_socket, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }
    for (int i = 0; i < burst; ++i) recv(g_socket, buffer.data(), buffer.size(), 0);
  }
  state.counters["messages_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * burst, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RoundTrip_UDPv4Transport)->Arg(64)->Arg(8192)->UseRealTime();
BENCHMARK(BM_RoundTrip_PlainSocket)->Arg(64)->Arg(8192)->UseRealTime();
BENCHMARK(BM_OneWayRate_UDPv4Transport)->Arg(64)->Arg(8192)->UseRealTime();
BENCHMARK(BM_OneWayRate_PlainSocket)->Arg(64)->Arg(8192)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  if (argc == 5 && std::strcmp(argv[1], "--echo") == 0) {
    return runEcho(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  }
  if (!startPeer()) {
    std::fprintf(stderr, "cannot start the echo process\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stopPeer();
  return 0;
}

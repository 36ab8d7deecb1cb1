#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/filter.h>
#include <net/if.h>
#include <poll.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/interface_tracker.h"
#include "platform/interfaces.h"
#include "platform/tests/eventually.h"
#include "platform/tests/thread_switches.h"
#include "testsupport/test_env.h"
#include "transports/tests/udp_fixture.h"

namespace {

using namespace korvane::test;

struct Receiver {
  std::vector<char> bytes = std::vector<char>(65536);
  ZOVA_Transport_Buffer buffer{65536, bytes.data()};
  ZOVA_Transport_Message message{};
};

// An unblock whose datagram is lost: only the request remains.
void requestUnblockWithoutTheDatagram(RecvResource &in) {
  static_cast<ZOVA_Transport_UDP_RecvResource_t *>(in.r)->_unblockRequested.store(1);
}

TEST(UdpConcurrency, UnblockReturnsABlockedReceiveOnceThenItBlocksAgain) {
  Plugin a(loopbackProperty());
  ASSERT_NE(nullptr, a.p);
  RecvResource in(a.p);
  ASSERT_NE(nullptr, in.r);
  std::atomic<int> results[2] = {{99}, {99}};
  std::atomic<int> done{0};
  std::thread t([&] {
    Receiver rx;
    for (int i = 0; i < 2; ++i) {
      results[i] = a.p->receive_rEA(a.p, &rx.message, &rx.buffer, &in.r, testWorker());
      if (i == 0) {
        EXPECT_EQ(0, rx.message.buffer.length);
        EXPECT_EQ(nullptr, rx.message.buffer.pointer);
      }
      done.fetch_add(1);
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(0, done.load()) << "the receive blocks";
  ASSERT_TRUE(a.p->unblock_receive_rrEA(a.p, &in.r, testWorker()));
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (done.load() < 1 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  ASSERT_EQ(1, done.load());
  EXPECT_EQ(-1, results[0].load());
  // Longer than an unblock waits for its datagram.
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * ZOVA_TRANSPORT_UDP_UNBLOCK_WAIT_MS));
  EXPECT_EQ(1, done.load()) << "the next receive blocks again (the unblock datagram is not a second wake)";
  EXPECT_EQ(0, static_cast<ZOVA_Transport_UDP_RecvResource_t *>(in.r)->_readShut.load())
      << "an unblock whose datagram came leaves the socket as it was";
  RawSender raw;
  std::string data(20, 'd');
  raw.send(in.port, data.data(), data.size());
  t.join();
  EXPECT_EQ(1, results[1].load());
}

// The result of a receive blocked in the resource that an unblock from this thread ends; 99 when it
// did not end (its socket's read side is then shut down, so that the thread can be joined).
int receiveEndedByUnblock(Plugin &a, RecvResource &in) {
  std::atomic<int> result{99};
  std::thread t([&] {
    Receiver rx;
    result = a.p->receive_rEA(a.p, &rx.message, &rx.buffer, &in.r, testWorker());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(99, result.load()) << "the receive blocks";
  EXPECT_EQ(1, a.p->unblock_receive_rrEA(a.p, &in.r, testWorker()));
  if (!eventually([&] { return result.load() != 99; })) {
    shutdown(static_cast<ZOVA_Transport_UDP_RecvResource_t *>(in.r)->_socket, SHUT_RD);
    t.join();
    return 99;
  }
  t.join();
  return result.load();
}

// Drops every datagram with a payload of the given length that reaches the socket, as a loss on
// the way would.
void dropDatagramsOfLength(int socket, uint32_t length) {
  sock_filter code[] = {BPF_STMT(BPF_LD | BPF_W | BPF_LEN, 0),
                        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 8 + length, 0, 1),  // the UDP header, then the payload
                        BPF_STMT(BPF_RET | BPF_K, 0), BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu)};
  sock_fprog program{4, code};
  ASSERT_EQ(0, setsockopt(socket, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program));
}

// An unblock whose datagram is lost still ends the receive blocked in the socket (its read side is
// shut down once the unblock's wait for the datagram is over). What the socket receives afterwards
// is still delivered; once it is empty every receive returns at once, and the resource is not
// shared any more.
TEST(UdpConcurrency, AnUnblockWhoseDatagramIsLostStillEndsTheBlockedReceive) {
  Plugin a(loopbackProperty());
  ASSERT_NE(nullptr, a.p);
  RecvResource in(a.p);
  ASSERT_NE(nullptr, in.r);
  auto *resource = static_cast<ZOVA_Transport_UDP_RecvResource_t *>(in.r);
  dropDatagramsOfLength(resource->_socket, ZOVA_TRANSPORT_UDP_UNBLOCK_MESSAGE_SIZE);
  EXPECT_EQ(-1, receiveEndedByUnblock(a, in)) << "the receive waits for the lost datagram";

  RawSender raw;
  for (char c : {'d', 'e'}) {
    std::string data(20, c);
    raw.send(in.port, data.data(), data.size());
  }
  Receiver rx;
  for (char c : {'d', 'e'}) {
    ASSERT_EQ(1, a.p->receive_rEA(a.p, &rx.message, &rx.buffer, &in.r, testWorker()));
    ASSERT_EQ(20, rx.message.buffer.length);
    EXPECT_EQ(c, rx.message.buffer.pointer[0]);
  }
  EXPECT_EQ(-1, a.p->receive_rEA(a.p, &rx.message, &rx.buffer, &in.r, testWorker()));
  EXPECT_EQ(-1, a.p->receive_rEA(a.p, &rx.message, &rx.buffer, &in.r, testWorker()));
  EXPECT_EQ(0, a.p->share_recvresource_rrEA(a.p, &in.r, in.port, nullptr, 0));
}

// A receive in its read that a datagram waiting in its socket does not wake (Linux can leave a
// reader asleep so when another thread looks into the socket just as the datagram comes) is ended
// as one whose unblock datagram was lost: the unblock waits for the request to be taken, never
// taking a datagram in the socket for a sign that the read will end, and then shuts the read side
// down. What waits in the socket is still delivered afterwards.
TEST(UdpConcurrency, AnUnblockDoesNotTakeADatagramInTheSocketForTheEndOfTheRead) {
  Plugin a(loopbackProperty());
  ASSERT_NE(nullptr, a.p);
  RecvResource in(a.p);
  ASSERT_NE(nullptr, in.r);
  auto *resource = static_cast<ZOVA_Transport_UDP_RecvResource_t *>(in.r);
  RawSender raw;
  std::string data(20, 'w');
  raw.send(in.port, data.data(), data.size());
  pollfd fd{resource->_socket, POLLIN, 0};
  ASSERT_EQ(1, poll(&fd, 1, 5000)) << "the datagram waits in the socket";
  resource->_receiving.store(1);  // a receive in its read, asleep beside the datagram
  EXPECT_EQ(1, a.p->unblock_receive_rrEA(a.p, &in.r, testWorker()));
  // (Without the shutdown the receives below would block in the emptied socket.)
  ASSERT_EQ(1, resource->_readShut.load()) << "the read side is shut down, which wakes the sleeping read";
  EXPECT_EQ(1, resource->_unblockRequested.load()) << "the request waits for the receive";
  resource->_receiving.store(0);

  Receiver rx;
  EXPECT_EQ(-1, a.p->receive_rEA(a.p, &rx.message, &rx.buffer, &in.r, testWorker())) << "the request";
  ASSERT_EQ(1, a.p->receive_rEA(a.p, &rx.message, &rx.buffer, &in.r, testWorker()));
  ASSERT_EQ(20, rx.message.buffer.length);
  EXPECT_EQ('w', rx.message.buffer.pointer[0]);
  EXPECT_EQ(-1, a.p->receive_rEA(a.p, &rx.message, &rx.buffer, &in.r, testWorker())) << "the socket is empty";
  EXPECT_EQ(0, a.p->share_recvresource_rrEA(a.p, &in.r, in.port, nullptr, 0));
}

// Another socket of the host on a multicast port, as another participant has it: bound beside
// ours and in the groups.
struct GroupNeighbour {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  GroupNeighbour(ZOVA_Transport_Port_t port, std::initializer_list<const char *> groups) {
    int on = 1;
    EXPECT_EQ(0, setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on));
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    EXPECT_EQ(0, bind(s, reinterpret_cast<sockaddr *>(&at), sizeof at));
    for (const char *group : groups) {
      ip_mreq request{};
      request.imr_multiaddr.s_addr = inet_addr(group);
      request.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
      EXPECT_EQ(0, setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request)) << group;
    }
  }
  ~GroupNeighbour() { close(s); }
  // The lengths of the datagrams that reach it within the time.
  std::vector<ssize_t> heard(int milliseconds) const {
    std::vector<ssize_t> lengths;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd fd{s, POLLIN, 0};
      if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) != 1) return lengths;
      char bytes[2048];
      lengths.push_back(recv(s, bytes, sizeof bytes, 0));
    }
  }
};

// The unblock of a multicast resource, and the share of the resource for another group, send
// nothing that another socket of the group or the port receives; the blocked receive ends all the
// same, with its socket's read side shut down.
TEST(UdpConcurrency, AMulticastResourceIsUnblockedWithoutADatagramToItsGroupOrPort) {
  if (!loopbackMulticastAvailable()) GTEST_SKIP() << "no multicast on loopback here";
  Plugin a(loopbackProperty());
  ASSERT_NE(nullptr, a.p);
  ZOVA_Transport_Address group = address("239.255.0.31");
  RecvResource in(a.p, 0, &group);
  ASSERT_NE(nullptr, in.r);
  GroupNeighbour neighbour(in.port, {"239.255.0.31", "239.255.0.32"});
  {
    // The neighbour hears the group.
    SendResource out(a.p, group, in.port);
    ASSERT_NE(nullptr, out.r);
    std::string text(40, 'g');
    ZOVA_Transport_Buffer one{static_cast<int32_t>(text.size()), text.data()};
    ASSERT_TRUE(a.p->send(a.p, &out.r, &group, in.port, 0, &one, 1, testWorker()));
    EXPECT_EQ(std::vector<ssize_t>{40}, neighbour.heard(2000));
    Receiver rx;
    ASSERT_EQ(1, a.p->receive_rEA(a.p, &rx.message, &rx.buffer, &in.r, testWorker()));
    EXPECT_EQ(40, rx.message.buffer.length);
  }
  ZOVA_Transport_Address second = address("239.255.0.32");
  ASSERT_TRUE(a.p->share_recvresource_rrEA(a.p, &in.r, in.port, &second, 0));

  EXPECT_EQ(-1, receiveEndedByUnblock(a, in));
  EXPECT_EQ(1, static_cast<ZOVA_Transport_UDP_RecvResource_t *>(in.r)->_readShut.load());
  EXPECT_EQ(std::vector<ssize_t>{}, neighbour.heard(300)) << "what the share and the unblock sent";
}

// A receive blocked in its socket sleeps until a datagram comes: no timer wakes it meanwhile.
TEST(UdpConcurrency, ABlockedReceiveSleepsUntilADatagramComes) {
  Plugin a(loopbackProperty());
  ASSERT_NE(nullptr, a.p);
  RecvResource in(a.p);
  ASSERT_NE(nullptr, in.r);
  std::atomic<pid_t> tid{0};
  std::atomic<int> result{99};
  Receiver rx;
  std::thread t([&] {
    tid = currentThreadId();
    result = a.p->receive_rEA(a.p, &rx.message, &rx.buffer, &in.r, testWorker());
  });
  ASSERT_TRUE(eventually([&] { return tid.load() != 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const long long before = threadSwitches(tid.load());
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  EXPECT_LE(threadSwitches(tid.load()) - before, 1) << "the receive woke with nothing sent";
  EXPECT_EQ(99, result.load());
  RawSender raw;
  std::string data(20, 'd');
  raw.send(in.port, data.data(), data.size());
  t.join();
  EXPECT_EQ(1, result.load());
  EXPECT_EQ(20, rx.message.buffer.length);
}

// A resource whose socket never runs dry still returns -1 at the next receive after an unblock,
// even when the unblock datagram is lost in the full queue.
TEST(UdpConcurrency, UnblockStopsAReceiveThatNeverRunsDry) {
  Plugin a(loopbackProperty());
  ASSERT_NE(nullptr, a.p);
  RecvResource in(a.p);
  ASSERT_NE(nullptr, in.r);
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    RawSender raw;
    std::string data(200, 'f');
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(in.port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    while (!stop.load()) {
      sendto(raw.s, data.data(), data.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }
  });
  std::atomic<int> received{0};
  std::atomic<int> result{99};
  std::thread rx([&] {
    Receiver r;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      int x = a.p->receive_rEA(a.p, &r.message, &r.buffer, &in.r, testWorker());
      if (x == 1 && r.message.buffer.length > 0) {
        received.fetch_add(1);
        continue;
      }
      if (x == -1) {
        result = -1;
        return;
      }
    }
    result = 0;  // never unblocked
  });
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (received.load() < 1000 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  requestUnblockWithoutTheDatagram(in);  // as if it were lost in the full queue
  rx.join();
  stop = true;
  flood.join();
  EXPECT_GE(received.load(), 1000) << "the flood reached the receive";
  EXPECT_EQ(-1, result.load());
}

TEST(UdpConcurrency, SendsRaceInterfaceUpdatesThatReplaceTheSocketArrays) {
  FakeInterfaceSource source;
  {
    Plugin a(FakeInterfaceSource::property());
    ASSERT_NE(nullptr, a.p);
    ZOVA_Transport_Address group = address("239.255.0.9"), loopback = address("127.0.0.1");
    RecvResource in(a.p);
    ASSERT_NE(nullptr, in.r);
    SendResource multicast(a.p, group, in.port);
    SendResource unicast(a.p, loopback, in.port);
    SendResource prioritised(a.p, group, in.port, 3);  // owns a per-interface socket array
    ASSERT_NE(nullptr, multicast.r);
    ASSERT_NE(nullptr, unicast.r);
    std::atomic<bool> stop{false};
    std::atomic<int> sends{0}, started{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 3; ++t) {
      senders.emplace_back([&, t] {
        char text[] = "a message that races an update";
        ZOVA_Transport_Buffer one{static_cast<int32_t>(sizeof text), text};
        const ZOVA_Transport_SendResource_t *r = t == 0 ? &multicast.r : t == 1 ? &unicast.r : &prioritised.r;
        const ZOVA_Transport_Address *d = t == 1 ? &loopback : &group;
        started.fetch_add(1);
        while (!stop.load()) {
          if (*r != nullptr) a.p->send(a.p, r, d, in.port, 0, &one, 1, testWorker());
          sends.fetch_add(1);
        }
      });
    }
    // Every sender runs before the first update, and the updates go on (in pairs, a bound on the
    // run) until the senders have sent beside them: on a loaded machine two hundred updates can
    // be over before a sender's thread is first scheduled, and then nothing raced.
    while (started.load() < 3) std::this_thread::yield();
    SecondInterfaceEvent added;
    QEXOsapiInterfaceTrackerEvent &event = added.event;
    int counts[2] = {0, 0};
    const int sendsBefore = sends.load();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; i < 200 || ((i % 2 != 0 || sends.load() - sendsBefore < 100) &&
                                std::chrono::steady_clock::now() < until);
         ++i) {
      g_fakeWithSecond.store(i % 2 == 0);
      ZOVA_Transport_UDP_OnInterfaceChangeCallback(a.p, nullptr, &event);
      counts[i % 2] = a.udp()->_interfaceCount;
    }
    const int sendsDuring = sends.load() - sendsBefore;
    stop.store(true);
    for (auto &t : senders) t.join();
    EXPECT_GT(sendsDuring, 0) << "no send raced the updates";
    EXPECT_EQ(1, counts[0]);  // the second interface alone (loopback is not needed then)
    EXPECT_EQ(1, counts[1]);  // loopback alone
  }
}

// A busy transport always has some send inside the interface lock: an interface update (which also
// holds the mutex that resource creation needs) must still get its turn, not wait for a pause in
// the sends that never comes.
TEST(UdpConcurrency, InterfaceUpdatesAreNotStarvedByBusySenders) {
  FakeInterfaceSource source;
  Plugin a(FakeInterfaceSource::property());
  ASSERT_NE(nullptr, a.p);
  ZOVA_Transport_Address loopback = address("127.0.0.1");
  RecvResource in(a.p);
  ASSERT_NE(nullptr, in.r);
  SendResource out(a.p, loopback, in.port);
  ASSERT_NE(nullptr, out.r);
  std::atomic<bool> stop{false};
  std::atomic<int> sending{0};
  std::vector<std::thread> senders;
  const int count = 16;
  for (int t = 0; t < count; ++t) {
    senders.emplace_back([&] {
      char text[] = "a message among very many others";
      ZOVA_Transport_Buffer one{static_cast<int32_t>(sizeof text), text};
      sending.fetch_add(1);
      while (!stop.load()) a.p->send(a.p, &out.r, &loopback, in.port, 0, &one, 1, testWorker());
    });
  }
  while (sending.load() < count) std::this_thread::yield();
  std::atomic<int> updates{0};
  std::thread updater([&] {
    SecondInterfaceEvent added;
    for (int i = 0; i < 20 && !stop.load(); ++i) {
      g_fakeWithSecond.store(i % 2 == 0);
      ZOVA_Transport_UDP_OnInterfaceChangeCallback(a.p, nullptr, &added.event);
      updates.fetch_add(1);
    }
  });
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (updates.load() < 20 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  int done = updates.load();
  stop.store(true);  // a starved update gets its turn now
  for (auto &t : senders) t.join();
  updater.join();
  EXPECT_EQ(20, done) << "updates done while the senders kept sending";
}

// Multicast receive resources are made and destroyed while interface updates join and leave their
// groups: an update must never reach the socket of a resource that is being destroyed (its
// descriptor may already belong to another socket or file by then).
TEST(UdpConcurrency, MulticastReceiveResourcesComeAndGoDuringInterfaceUpdates) {
  FakeInterfaceSource source;
  {
    Plugin a(FakeInterfaceSource::property());
    ASSERT_NE(nullptr, a.p);
    ZOVA_Transport_Address group = address("239.255.0.9");
    std::atomic<bool> stop{false};
    std::atomic<int> made{0};
    std::thread churn([&] {
      while (!stop.load()) {
        ZOVA_Transport_RecvResource_t r = nullptr;
        ZOVA_Transport_Port_t port = 0;
        // While the made-up interface is in the list its join fails and the creation with it.
        if (a.p->create_recvresource_rrEA(a.p, &r, &port, &group, 0)) {
          made.fetch_add(1);
          a.p->destroy_recvresource_rrEA(a.p, &r);
        }
      }
    });
    SecondInterfaceEvent added;
    for (int i = 0; i < 200 || made.load() < 50; ++i) {
      g_fakeWithSecond.store(i % 2 == 0);
      ZOVA_Transport_UDP_OnInterfaceChangeCallback(a.p, nullptr, &added.event);
      if (i > 100000) break;
    }
    stop.store(true);
    churn.join();
    EXPECT_GE(made.load(), 50);
    EXPECT_EQ(nullptr, REDAInlineList_getFirst(&a.udp()->_multicastRecvResources)) << "every resource left the list";
  }
}

TEST(UdpConcurrency, InterfaceChangesReachTheListener) {
  FakeInterfaceSource source;
  {
    Plugin a(FakeInterfaceSource::property());
    ASSERT_NE(nullptr, a.p);
    struct Seen {
      int calls = 0;
      int32_t status = -1;
      uint32_t address = 0;
    } seen;
    ZOVA_Transport_Listener listener{&seen, [](void *data, ZOVA_Transport_Plugin *, const ZOVA_Transport_Interface *c) {
                                        auto *s = static_cast<Seen *>(data);
                                        ++s->calls;
                                        s->status = c->status;
                                        s->address = ZOVA_Transport_Address_getIpv4(&c->address);
                                      }};
    ASSERT_TRUE(a.p->register_listener_cEA(a.p, &listener));
    SecondInterfaceEvent added;
    QEXOsapiInterfaceTrackerEvent &event = added.event;
    g_fakeWithSecond.store(true);
    ZOVA_Transport_UDP_OnInterfaceChangeCallback(a.p, nullptr, &event);
    EXPECT_EQ(1, seen.calls);
    EXPECT_EQ(1, seen.status);
    EXPECT_EQ(0xC633644Du, seen.address);
    ASSERT_EQ(1, a.udp()->_interfaceCount) << "the non-loopback multicast interface replaces loopback";
    EXPECT_EQ(0xC633644Du, ZOVA_Transport_Address_getIpv4(&a.udp()->_interfaceArray[0].address));
    event.kind = QEX_OSAPI_INTERFACE_TRACKER_EVENT_REMOVED;
    g_fakeWithSecond.store(false);
    ZOVA_Transport_UDP_OnInterfaceChangeCallback(a.p, nullptr, &event);
    EXPECT_EQ(2, seen.calls);
    EXPECT_EQ(0, seen.status);
  }
}

// An interface filter that keeps 127.0.0.1 and hands the plug-in it first sees to a thread that
// plays the tracker: interface changes come in as soon as the creation lets go of the mutex.
struct PublishingLoopbackFilter {
  ZOVA_Transport_UDP_InterfaceFilter parent{&isAllowed};
  std::atomic<ZOVA_Transport_Plugin *> plugin{nullptr};
  static int isAllowed(ZOVA_Transport_UDP_InterfaceFilter *filter, ZOVA_Transport_Plugin *plugin, int *multicast_out,
                       const ZOVA_Transport_IP_Interface_t *interface, const char *) {
    reinterpret_cast<PublishingLoopbackFilter *>(filter)->plugin.store(plugin);
    bool keep = ZOVA_Transport_Address_getIpv4(&interface->address) == 0x7F000001u;
    *multicast_out = keep ? 1 : 0;
    return keep ? 1 : 0;
  }
};

// The tracker calls back from its own thread once it runs, which is before the creation returns:
// what the creation sets up or reads after the interfaces must not race those calls (the thread
// sanitizer reports it if it does).
TEST(UdpConcurrency, InterfaceChangesDuringTheCreationDoNotRaceIt) {
  PublishingLoopbackFilter filter;
  std::atomic<bool> stop{false};
  std::atomic<int> calls{0};
  std::thread tracker([&] {
    ZOVA_Transport_Plugin *p;
    while ((p = filter.plugin.load()) == nullptr && !stop.load()) std::this_thread::yield();
    LoopbackInterfaceEvent eventLoopback(QEX_OSAPI_INTERFACE_TRACKER_EVENT_CHANGED);
    QEXOsapiInterfaceTrackerEvent &event = eventLoopback.event;
    while (p != nullptr && !stop.load()) {
      ZOVA_Transport_UDP_OnInterfaceChangeCallback(p, nullptr, &event);
      calls.fetch_add(1);
    }
  });
  ZOVA_Transport_UDP_Property p = loopbackProperty();
  p.disable_interface_tracking = 0;
  p.send_ping = 0;
  ZOVA_Transport_Plugin *plugin = ZOVA_Transport_UDPv4_newI(&p, nullptr, &filter.parent, nullptr);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (calls.load() < 20 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  stop.store(true);
  tracker.join();
  ASSERT_NE(nullptr, plugin);
  EXPECT_GE(calls.load(), 20);
  EXPECT_EQ(1, reinterpret_cast<ZOVA_Transport_UDP *>(plugin)->_interfaceCount);
  plugin->delete_(plugin, nullptr);
}

TEST(UdpConcurrency, TrackedTransportStartsAndStops) {
  ZOVA_Transport_UDP_Property p = loopbackProperty();
  p.disable_interface_tracking = 0;
  p.interface_poll_period = 10;
  Plugin a(p);
  ASSERT_NE(nullptr, a.p);
  EXPECT_NE(nullptr, a.udp()->_interfaceTracker);
  EXPECT_EQ(1, a.udp()->_interfaceCount);
}

}  // namespace

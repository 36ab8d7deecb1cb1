// The sender, the receiver and the registry over the real built-in transports (UDPv4 on the
// loopback interface, shared memory, intra-process), with receive threads of the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "netio/configurator_util.h"
#include "netio/receiver.h"
#include "netio/sender.h"
#include "netio/tests/netio_fixture.h"
#include "transports/tests/shmem_fixture.h"

namespace {

using korvane::test::loopbackProperty;
using korvane::test::NetioTest;
using korvane::test::shmemProperty;
using korvane::test::ShmemPorts;

// Ports of these tests; other programs' tests use their own.
constexpr uint32_t PORT_BASE = 31417;

struct Transport {
  const char *name;
  ZOVA_Transport_Plugin *plugin = nullptr;
  REDAWeakReference handle{};
  ZOVA_Transport_Address networkAddress{};
};

class NetioBuiltinTransports : public NetioTest {
 protected:
  void SetUp() override {
    NetioTest::SetUp();
    ZOVA_Transport_UDP_Property udp = loopbackProperty();
    udp_.plugin = QEXNetioConfiguratorUtil_setupUDPv4Plugin(&udp_.handle, registry_, nullptr, nullptr,
                                                            "builtin.udpv4", &udp, worker_);
    ASSERT_NE(nullptr, udp_.plugin);
    udp_.networkAddress = korvane::test::address("127.0.0.1");
    shmem_.plugin = QEXNetioConfiguratorUtil_setupShmemPlugin(&shmem_.handle, &shmem_.networkAddress, registry_, 0x2a,
                                                              nullptr, "builtin.shmem", &shmemProperty_, worker_);
    ASSERT_NE(nullptr, shmem_.plugin);
    intra_.plugin = QEXNetioConfiguratorUtil_setupIntraPlugin(&intra_.handle, &intra_.networkAddress, registry_, 1, 2,
                                                              3, nullptr, "builtin.intra", nullptr, worker_);
    ASSERT_NE(nullptr, intra_.plugin);
    sender_ = QEXNetioSender_new(nullptr, tableEA_, database_, nullptr, registry_, nullptr, worker_);
    receiver_ = QEXNetioReceiver_new(nullptr, tableEA_, database_, nullptr, registry_, nullptr, worker_);
    ASSERT_NE(nullptr, sender_);
    ASSERT_NE(nullptr, receiver_);
  }
  void TearDown() override {
    if (receiver_ != nullptr) {
      if (receiver_->state.load() == QEX_NETIO_RECEIVER_STATE_RUNNING) {
        EXPECT_EQ(1, QEXNetioReceiver_preShutdownWakeup(receiver_, worker_));
      }
      EXPECT_EQ(1, QEXNetioReceiver_shutdown(receiver_, worker_));
    }
    if (sender_ != nullptr) {
      EXPECT_EQ(1, QEXNetioSender_shutdown(sender_, worker_));
    }
    cleanup();
    QEXNetioReceiver_delete(receiver_, worker_);
    QEXNetioSender_delete(sender_, worker_);
    for (Transport *t : {&udp_, &shmem_, &intra_}) {
      if (t->plugin != nullptr) {
        EXPECT_EQ(1, QEXNetioConfiguratorUtil_cleanupTransportPlugin(registry_, &t->handle, worker_)) << t->name;
      }
    }
    deleteRegistry();
    for (Transport *t : {&udp_, &shmem_, &intra_}) {
      if (t->plugin != nullptr) {
        t->plugin->delete_(t->plugin, worker_);
      }
    }
    NetioTest::TearDown();
  }
  QEXNetioLocatorInfo locatorOf(const Transport &t, uint32_t port) {
    QEXNetioLocatorInfo i{};
    i.locator.kind = t.plugin->property->classid;
    i.locator.address = t.networkAddress;
    i.locator.port = port;
    return i;
  }
  // Receives on the worker until a message arrives (its text), the receiver goes down or the
  // deadline passes (both empty).
  std::string receiveOne(REDAWorker *worker, int *last = nullptr) {
    std::vector<char> storage(65536);
    ZOVA_Transport_Buffer buffer = {static_cast<int32_t>(storage.size()), storage.data()};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      QEXNetioReceiverMessage m{};
      REDAWeakReference resource{};
      int r = QEXNetioReceiver_receiveFast(receiver_, &m, &resource, &buffer, worker);
      if (last != nullptr) {
        *last = r;
      }
      if (r < 0) {
        return "";
      }
      if (r > 0 && m.message.buffer.length > 0) {
        std::string text(m.message.buffer.pointer, static_cast<size_t>(m.message.buffer.length));
        QEXNetioReceiver_returnLoan(receiver_, &resource, &m, worker);
        QEXNetioReceiver_disownResource(receiver_, &resource, worker);
        return text;
      }
    }
    return "";
  }

  ZOVA_Transport_Shmem_Property shmemProperty_ = shmemProperty();
  ShmemPorts shmemPorts_{shmemProperty_, {PORT_BASE + 2, PORT_BASE + 5}};
  Transport udp_{"udpv4"}, shmem_{"shmem"}, intra_{"intra"};
  QEXNetioSender *sender_ = nullptr;
  QEXNetioReceiver *receiver_ = nullptr;
};

// For each transport: a message gathered from two buffers and sent to an entry port arrives
// through receiveFast as one message, and only that transport carried it.
TEST_F(NetioBuiltinTransports, MessageSentToAnEntryPortArrivesThroughReceiveFast) {
  struct Case {
    Transport *transport;
    uint32_t port;
  } cases[] = {{&udp_, PORT_BASE}, {&shmem_, PORT_BASE + 2}, {&intra_, PORT_BASE + 3}};
  REDAWorker *receiveWorker = REDAWorkerFactory_createWorker(factory_, "rR00test");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.transport->name);
    QEXNetioLocatorInfo port = locatorOf(*c.transport, c.port);
    REDAWeakReference entryport{};
    ASSERT_EQ(1, QEXNetioReceiver_addEntryport(receiver_, &entryport, &port, worker_));
    ASSERT_EQ(1, QEXNetioReceiver_getEntryportCount(receiver_, worker_));
    REDAWeakReference destination{};
    ZOVA_Transport_Plugin *plugins[4] = {};
    int pluginCount = 0;
    ASSERT_EQ(1, QEXNetioSender_addDestination(sender_, nullptr, &pluginCount, plugins, 4, &destination, nullptr,
                                               &port, worker_));
    ASSERT_EQ(1, pluginCount);
    EXPECT_EQ(c.transport->plugin, plugins[0]);

    std::string head = "RTPS-like header ";
    std::string body = std::string("over ") + c.transport->name + " and a body of more than sixteen bytes";
    ZOVA_Transport_Buffer gather[2] = {{static_cast<int32_t>(head.size()), head.data()},
                                       {static_cast<int32_t>(body.size()), body.data()}};
    std::atomic<bool> received{false};
    std::string text;
    std::thread receiveThread([&] {
      text = receiveOne(receiveWorker);
      received.store(true);
    });
    // Send until it arrives: the first message may go out before the thread blocks, which is fine.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!received.load() && std::chrono::steady_clock::now() < deadline) {
      ASSERT_EQ(1, QEXNetioSender_send(sender_, nullptr, &destination, 1, gather, 2, 0, worker_));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    QEXNetioSender_removeDestination(sender_, nullptr, &destination, worker_);
    EXPECT_EQ(QEX_NETIO_FAIL_REASON_OK, QEXNetioReceiver_removeEntryport(receiver_, &entryport, worker_));
    receiveThread.join();
    EXPECT_EQ(head + body, text);
    EXPECT_EQ(0, QEXNetioReceiver_getEntryportCount(receiver_, worker_));
  }
  REDAWorkerFactory_destroyWorker(factory_, receiveWorker);
}

// One receive thread per receive resource, each blocked in its transport: the pre-shutdown wake-up
// brings every one back, and every later receive returns -1.
TEST_F(NetioBuiltinTransports, PreShutdownWakeupReturnsEveryBlockedReceive) {
  const QEXNetioLocatorInfo ports[] = {locatorOf(udp_, PORT_BASE + 4), locatorOf(shmem_, PORT_BASE + 5),
                                       locatorOf(intra_, PORT_BASE + 6)};
  for (const QEXNetioLocatorInfo &port : ports) {
    REDAWeakReference entryport{};
    ASSERT_EQ(1, QEXNetioReceiver_addEntryport(receiver_, &entryport, &port, worker_));
  }
  ASSERT_EQ(3, QEXNetioReceiver_getEntryportCount(receiver_, worker_));
  struct Thread {
    REDAWorker *worker = nullptr;
    std::thread thread;
    std::atomic<bool> returned{false};
    int first = 1, second = 1;
    int32_t firstLength = -1;
  } threads[3];
  char name[] = "rR0Xtest";
  for (int i = 0; i < 3; ++i) {
    name[3] = static_cast<char>('0' + i);
    threads[i].worker = REDAWorkerFactory_createWorker(factory_, name);
  }
  for (Thread &t : threads) {
    t.thread = std::thread([&] {
      std::vector<char> storage(65536);
      ZOVA_Transport_Buffer buffer = {static_cast<int32_t>(storage.size()), storage.data()};
      QEXNetioReceiverMessage m{};
      REDAWeakReference resource{};
      // Each thread claims a resource of its own and blocks in it; one that finds none free (the
      // others were quicker) sleeps briefly and tries again.
      do {
        t.first = QEXNetioReceiver_receiveFast(receiver_, &m, &resource, &buffer, t.worker);
      } while (t.first == 0);
      t.firstLength = m.message.buffer.length;
      t.returned.store(true);
      t.second = QEXNetioReceiver_receiveFast(receiver_, &m, &resource, &buffer, t.worker);
    });
  }
  // Give the threads time to block in their transports' receives.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (Thread &t : threads) {
    EXPECT_FALSE(t.returned.load());
  }
  ASSERT_EQ(1, QEXNetioReceiver_preShutdownWakeup(receiver_, worker_));
  for (Thread &t : threads) {
    t.thread.join();
    // The blocked receive came back without a message (shared memory reports an unblock as 1
    // with an empty message, the others as -1).
    EXPECT_EQ(0, t.firstLength);
    EXPECT_NE(0, t.first);
    EXPECT_EQ(-1, t.second);
    REDAWorkerFactory_destroyWorker(factory_, t.worker);
  }
  EXPECT_EQ(0, QEXNetioReceiver_getEntryportCount(receiver_, worker_));
  EXPECT_EQ(3, log().count("unremoved EP"));
}

}  // namespace

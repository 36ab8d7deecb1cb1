// The sender, the receiver and the registry over the real UDPv4 transport on the loopback
// interface, with a receive thread of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "netio/configurator_util.h"
#include "netio/receiver.h"
#include "netio/sender.h"
#include "netio/tests/netio_fixture.h"
#include "transports/udp.h"

namespace {

using korvane::test::NetioTest;

// Ports of these tests; other programs' tests use their own.
constexpr uint32_t PORT_BASE = 31417;

// The property keeps the raw pointer to the interface list and the function returns it by value,
// so both arrays are static; as locals they would be gone before the caller hands the property to
// the plugin. The address is a char array because the list holds pointers to non-const char.
ZOVA_Transport_UDP_Property loopbackOnly() {
  static char loopback[] = "127.0.0.1";
  static char *list[] = {loopback};
  ZOVA_Transport_UDP_Property p = ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT;
  p.parent.allow_interfaces_list = list;
  p.parent.allow_interfaces_list_length = 1;
  p.disable_interface_tracking = 1;
  return p;
}

// Builds one plugin, one sender and one receiver over the registry and tables of the base fixture.
// The pointers start out null and are filled in step by step, so TearDown can tell how far SetUp
// got.
class NetioUdp : public NetioTest {
 protected:
  void SetUp() override {
    NetioTest::SetUp();
    ZOVA_Transport_UDP_Property p = loopbackOnly();
    plugin_ = QEXNetioConfiguratorUtil_setupUDPv4Plugin(&handle_, registry_, nullptr, nullptr, "builtin.udpv4", &p,
                                                       worker_);
    // A fatal assertion in SetUp skips the test body, but gtest still runs TearDown, which is why
    // the shutdowns and the plugin steps there test their pointers first.
    ASSERT_NE(nullptr, plugin_);
    sender_ = QEXNetioSender_new(nullptr, tableEA_, database_, nullptr, registry_, nullptr, worker_);
    receiver_ = QEXNetioReceiver_new(nullptr, tableEA_, database_, nullptr, registry_, nullptr, worker_);
    ASSERT_NE(nullptr, sender_);
    ASSERT_NE(nullptr, receiver_);
  }
  void TearDown() override {
    // Teardown runs from the users to what they use: the receiver and the sender are shut down,
    // then deleted, and after that the transport is taken out of the registry, the registry is
    // deleted and last the plugin itself. Deleting the plugin earlier would leave the registry
    // with a transport that no longer exists.
    if (receiver_ != nullptr) {
      // The wakeup belongs to a receiver that is still running; in any other state teardown goes
      // straight to the shutdown.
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
    if (plugin_ != nullptr) {
      EXPECT_EQ(1, QEXNetioConfiguratorUtil_cleanupTransportPlugin(registry_, &handle_, worker_));
    }
    deleteRegistry();
    if (plugin_ != nullptr) {
      plugin_->delete_(plugin_, nullptr);
    }
    NetioTest::TearDown();
  }

  ZOVA_Transport_Plugin *plugin_ = nullptr;
  REDAWeakReference handle_{};
  QEXNetioSender *sender_ = nullptr;
  QEXNetioReceiver *receiver_ = nullptr;
};

TEST_F(NetioUdp, MessageSentToAnEntryPortArrivesThroughReceiveFast) {
  // The same locator serves both sides: the receiver opens it as an entry port and the sender
  // takes it as its destination, so the test sends to itself.
  QEXNetioLocatorInfo port = info(1, "127.0.0.1", PORT_BASE);
  REDAWeakReference entryport{};
  ASSERT_EQ(1, QEXNetioReceiver_addEntryport(receiver_, &entryport, &port, worker_));
  ASSERT_EQ(1, QEXNetioReceiver_getEntryportCount(receiver_, worker_));
  REDAWeakReference destination{};
  ASSERT_EQ(1, QEXNetioSender_addDestination(sender_, nullptr, nullptr, nullptr, 0, &destination, nullptr, &port,
                                             worker_));

  std::string head = "RTPS-like header ";
  std::string body = "and a body of more than sixteen bytes";
  // Two buffers, of 17 and 37 characters, go out as one message. The receiving side must see them
  // joined as 54 characters, in this order.
  ZOVA_Transport_Buffer gather[2] = {{static_cast<int32_t>(head.size()), head.data()},
                                     {static_cast<int32_t>(body.size()), body.data()}};
  std::atomic<int> received{0};
  std::string text;
  // The receive thread gets a worker of its own, while worker_ stays with the test thread that
  // sends at the same time. It is destroyed only after the join.
  REDAWorker *receiveWorker = REDAWorkerFactory_createWorker(factory_, "rR00test");
  std::thread receiveThread([&] {
    static char storage[65536];
    ZOVA_Transport_Buffer buffer = {sizeof storage, storage};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      QEXNetioReceiverMessage m{};
      REDAWeakReference resource{};
      int r = QEXNetioReceiver_receiveFast(receiver_, &m, &resource, &buffer, receiveWorker);
      if (r < 0) {
        return;
      }
      if (r > 0 && m.message.buffer.length > 0) {
        // The text is copied out while the loan is held, since the message's pointer refers to
        // lent memory. Only then are the loan and the resource given back.
        text.assign(m.message.buffer.pointer, static_cast<size_t>(m.message.buffer.length));
        QEXNetioReceiver_returnLoan(receiver_, &resource, &m, receiveWorker);
        QEXNetioReceiver_disownResource(receiver_, &resource, receiveWorker);
        // Set after the text is complete and the loan returned; it is what ends the sending loop.
        // The test thread reads the text only after joining.
        received.store(1);
        return;
      }
    }
  });
  // Send until it arrives: the first datagram may go out before the thread blocks, which is fine.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Repeats the datagram about every 20 ms for at most 20 seconds, since UDP itself resends
  // nothing.
  while (received.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(1, QEXNetioSender_send(sender_, nullptr, &destination, 1, gather, 2, 0, worker_));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  receiveThread.join();
  ASSERT_EQ(1, received.load());
  EXPECT_EQ(head + body, text);
  QEXNetioSender_removeDestination(sender_, nullptr, &destination, worker_);
  EXPECT_EQ(QEX_NETIO_FAIL_REASON_OK, QEXNetioReceiver_removeEntryport(receiver_, &entryport, worker_));
  EXPECT_EQ(0, QEXNetioReceiver_getEntryportCount(receiver_, worker_));
  REDAWorkerFactory_destroyWorker(factory_, receiveWorker);
}

TEST_F(NetioUdp, PreShutdownWakeupReturnsABlockedReceive) {
  // One port above the other test's, so a datagram left over from its repeated sends can't end
  // this receive.
  QEXNetioLocatorInfo port = info(1, "127.0.0.1", PORT_BASE + 1);
  REDAWeakReference entryport{};
  ASSERT_EQ(1, QEXNetioReceiver_addEntryport(receiver_, &entryport, &port, worker_));
  REDAWorker *receiveWorker = REDAWorkerFactory_createWorker(factory_, "rR01test");
  std::atomic<bool> returned{false};
  // Both start at 1, a value that neither expectation below accepts, so a receive that never
  // stored its result fails the test. They need no atomics because they are read after the join.
  int first = 1, second = 1;
  std::thread receiveThread([&] {
    static char storage[65536];
    ZOVA_Transport_Buffer buffer = {sizeof storage, storage};
    QEXNetioReceiverMessage m{};
    REDAWeakReference resource{};
    first = QEXNetioReceiver_receiveFast(receiver_, &m, &resource, &buffer, receiveWorker);
    returned.store(true);
    // The second call comes after the wakeup and must fail with -1, which tells a receive loop to
    // stop rather than to try again.
    second = QEXNetioReceiver_receiveFast(receiver_, &m, &resource, &buffer, receiveWorker);
  });
  // Give the thread time to block in the transport's receive.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Shows that the receive was still waiting after 200 ms, so that its return can be put down to
  // the wakeup that follows.
  EXPECT_FALSE(returned.load());
  ASSERT_EQ(1, QEXNetioReceiver_preShutdownWakeup(receiver_, worker_));
  receiveThread.join();
  EXPECT_LE(first, 0);  // the blocked receive came back without a message
  EXPECT_EQ(-1, second);
  // The test never removes its entry port, yet the count is 0 after the wakeup, and the log must
  // mention the port that was left.
  EXPECT_EQ(0, QEXNetioReceiver_getEntryportCount(receiver_, worker_));
  EXPECT_TRUE(log().contains("unremoved EP"));
  REDAWorkerFactory_destroyWorker(factory_, receiveWorker);
}

}  // namespace

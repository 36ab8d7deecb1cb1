// The receiver on the netio test fixture: a receiver made on demand with its stop listener, the
// fake UDP plug-ins it routes to and a receive buffer.
#pragma once

#include <gtest/gtest.h>

#include "netio/receiver.h"
#include "netio/tests/netio_fixture.h"

namespace korvane::test {

class NetioReceiver : public NetioTest {
 protected:
  void make(int32_t flags = 2) {
    QEXNetioReceiverProperty p = QEX_NETIO_RECEIVER_PROPERTY_DEFAULT;
    p.flags = flags;
    receiver_ = QEXNetioReceiver_new(clock_.clock(), tableEA_, database_, &stop_.listener, registry_, &p, worker_);
    ASSERT_NE(nullptr, receiver_);
  }
  void TearDown() override {
    if (receiver_ != nullptr) {
      EXPECT_EQ(1, QEXNetioReceiver_preShutdownWakeup(receiver_, worker_));
      EXPECT_EQ(1, QEXNetioReceiver_shutdown(receiver_, worker_));
      cleanup();
      EXPECT_EQ(QEX_NETIO_RECEIVER_STATE_STOPPED, receiver_->state.load());
      EXPECT_EQ(1, stop_.stopped.load());
      QEXNetioReceiver_delete(receiver_, worker_);
    }
    NetioTest::TearDown();
  }
  REDAWeakReference add(const QEXNetioLocatorInfo &e, int expected = 1) {
    REDAWeakReference h{};
    EXPECT_EQ(expected, QEXNetioReceiver_addEntryport(receiver_, &h, &e, worker_));
    return h;
  }
  void routed(FakePlugin &p, const char *aliasList) {
    install(p, aliasList);
    QEXNetioConfigurator_addDefaultRoutes(registry_, worker_);
  }
  int receive(QEXNetioReceiverMessage *m, REDAWeakReference *r) {
    ZOVA_Transport_Buffer buffer = {sizeof buffer_, buffer_};
    return QEXNetioReceiver_receiveFast(receiver_, m, r, &buffer, worker_);
  }

  FakePlugin udp{1, 32, 65507, "udpv4"};
  FakePlugin udp2{1, 32, 65507, "udpv4"};  // outlives the receiver's entry ports, like udp
  StepClock clock_;
  StopCounter stop_;
  QEXNetioReceiver *receiver_ = nullptr;
  char buffer_[1024] = {};
};

}  // namespace korvane::test

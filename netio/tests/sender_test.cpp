#include "netio/sender.h"

#include <gtest/gtest.h>

#include <string>

#include "netio/tests/netio_fixture.h"

namespace {

using korvane::test::FakePlugin;
using korvane::test::NetioStatisticsOn;
using korvane::test::NetioStatisticsUnavailable;
using korvane::test::NetioTest;
using korvane::test::StepClock;
using korvane::test::StopCounter;

class NetioSender : public NetioTest {
 protected:
  void SetUp() override {
    NetioTest::SetUp();
    sender_ = QEXNetioSender_new(clock_.clock(), tableEA_, database_, &stop_.listener, registry_, nullptr, worker_);
    ASSERT_NE(nullptr, sender_);
  }
  void TearDown() override {
    if (sender_ != nullptr) {
      EXPECT_EQ(1, QEXNetioSender_shutdown(sender_, worker_));
      cleanup();
      EXPECT_EQ(1, stop_.stopped.load());
      QEXNetioSender_delete(sender_, worker_);
    }
    NetioTest::TearDown();
  }
  void route(FakePlugin &p, const char *aliasList, const char *networkAddress = "::") {
    install(p, aliasList, networkAddress);
  }
  REDAWeakReference add(const QEXNetioLocatorInfo &d, QEXNetioSenderDestinationGroup *group = nullptr,
                        int expected = 1) {
    REDAWeakReference h{};
    EXPECT_EQ(expected, QEXNetioSender_addDestination(sender_, nullptr, nullptr, nullptr, 0, &h, group, &d, worker_));
    return h;
  }
  int send(const REDAWeakReference *handles, int count, const char *text = "hello") {
    char b1[8];
    std::string s(text);
    std::memcpy(b1, s.data(), 2);
    ZOVA_Transport_Buffer buffers[2] = {{2, b1}, {static_cast<int32_t>(s.size() - 2), const_cast<char *>(s.data()) + 2}};
    return QEXNetioSender_send(sender_, nullptr, handles, count, buffers, 2, 0, worker_);
  }

  FakePlugin udpA{1, 32, 65507, "udpv4"};
  FakePlugin udpB{1, 32, 1400, "udpv4"};
  StepClock clock_;
  StopCounter stop_;
  QEXNetioSender *sender_ = nullptr;
};

TEST_F(NetioSender, SameDestinationTwiceGivesOneHandleAndNeedsTwoRemoves) {
  route(udpA, "builtin.udpv4");
  QEXNetioConfigurator_addDefaultRoutes(registry_, worker_);
  QEXNetioLocatorInfo d = info(1, "10.0.0.1", 7400);
  REDAWeakReference h1 = add(d);
  REDAWeakReference h2 = add(d);
  EXPECT_TRUE(QEXNetioWeakReference_sameReferent(&h1, &h2));
  EXPECT_TRUE(log().contains("NetioSender_Destination reused"));
  EXPECT_EQ(1, udpA.liveSendResources());

  QEXNetioLocator back{};
  ASSERT_EQ(1, QEXNetioSender_getLocatorFromWR(sender_, &back, &h1, worker_));
  EXPECT_EQ(0, QEXNetioLocator_compare(&back, &d.locator));

  QEXNetioSender_removeDestination(sender_, nullptr, &h1, worker_);
  EXPECT_EQ(1, udpA.liveSendResources());
  ASSERT_EQ(1, send(&h1, 1));
  EXPECT_EQ(1u, udpA.sendCount());
  QEXNetioSender_removeDestination(sender_, nullptr, &h1, worker_);
  EXPECT_EQ(0, udpA.liveSendResources());
  // Sending to the removed handle warns and sends nothing, yet succeeds: no resource was missing.
  EXPECT_EQ(1, send(&h1, 1));
  EXPECT_EQ(1u, udpA.sendCount());
  EXPECT_TRUE(log().contains("!goto WR NetioSender_Destination"));
}

TEST_F(NetioSender, TwoTransportsReceiveTheMessageOnceEachAndQueryTakesTheSmallerLimits) {
  route(udpA, "a");
  route(udpB, "b");
  QEXNetioConfigurator_addDefaultRoutes(registry_, worker_);
  QEXNetioLocatorInfo d = info(1, "10.0.0.1", 7400);
  ZOVA_Transport_Plugin *plugins[4] = {};
  int count = 0;
  int excess = 0;
  REDAWeakReference h{};
  ASSERT_EQ(1, QEXNetioSender_addDestination(sender_, &excess, &count, plugins, 4, &h, nullptr, &d, worker_));
  EXPECT_EQ(2, count);
  EXPECT_EQ(0, excess);
  ASSERT_EQ(1, send(&h, 1, "gathered"));
  ASSERT_EQ(1u, udpA.sendCount());
  ASSERT_EQ(1u, udpB.sendCount());
  EXPECT_EQ("gathered", udpA.sends[0].bytes);
  EXPECT_EQ(7400u, udpB.sends[0].port);
  EXPECT_EQ(0, std::memcmp(&udpB.sends[0].address, &d.locator.address, sizeof d.locator.address));

  udpB.property.gather_send_buffer_count_max = 3;
  int32_t size = 0, gather = 0;
  ASSERT_EQ(1, QEXNetioSender_queryLeastCommonCapability(sender_, &size, &gather, nullptr, &h, 1, worker_));
  EXPECT_EQ(1400, size);
  EXPECT_EQ(3, gather);
  ASSERT_EQ(1, QEXNetioSender_queryLeastCommonCapability(sender_, &size, &gather, nullptr, &h, 0, worker_));
  EXPECT_EQ(0x7FFFFFFF, size);
  EXPECT_EQ(0x7FFFFFFF, gather);

  // A plug-in list of capacity 1: the first plug-in, a warning and the excess flag.
  QEXNetioLocatorInfo other = info(1, "10.0.0.2", 7400);
  count = 0;
  ASSERT_EQ(1, QEXNetioSender_addDestination(sender_, &excess, &count, plugins, 1, &h, nullptr, &other, worker_));
  EXPECT_EQ(1, count);
  EXPECT_EQ(udpA.plugin(), plugins[0]);
  EXPECT_EQ(1, excess);
  EXPECT_TRUE(log().contains("ignoring excess plugins > capacity 1"));
  // A failed plug-in send is only printed.
  udpA.failSend = true;
  udpB.failSend = true;
  EXPECT_EQ(1, send(&h, 1));
}

TEST_F(NetioSender, SharedSendResourceIsUnsharedBeforeItIsDestroyed) {
  udpA.shareSend = true;
  route(udpA, "builtin.udpv4");
  QEXNetioConfigurator_addDefaultRoutes(registry_, worker_);
  REDAWeakReference h1 = add(info(1, "10.0.0.1", 7400));
  REDAWeakReference h2 = add(info(1, "10.0.0.2", 7400));
  EXPECT_FALSE(QEXNetioWeakReference_sameReferent(&h1, &h2));
  EXPECT_EQ(1, udpA.sendResourcesCreated);
  EXPECT_EQ(1, udpA.sendShares);
  QEXNetioSender_removeDestination(sender_, nullptr, &h1, worker_);
  EXPECT_EQ(1, udpA.sendUnshares);
  EXPECT_EQ(1, udpA.liveSendResources());
  EXPECT_TRUE(log().contains("NetioSender_SendResource ref count 1"));
  QEXNetioSender_removeDestination(sender_, nullptr, &h2, worker_);
  EXPECT_EQ(0, udpA.liveSendResources());
}

// A plug-in that refuses to unshare stops the release: its resource stays, still counted, until
// shutdown destroys every send resource whatever its count.
TEST_F(NetioSender, RefusedUnshareKeepsTheResourceUntilShutdown) {
  udpA.shareSend = true;
  route(udpA, "builtin.udpv4");
  QEXNetioConfigurator_addDefaultRoutes(registry_, worker_);
  REDAWeakReference h1 = add(info(1, "10.0.0.1", 7400));
  REDAWeakReference h2 = add(info(1, "10.0.0.2", 7400));
  udpA.refuseUnshare = true;
  QEXNetioSender_removeDestination(sender_, nullptr, &h1, worker_);
  EXPECT_EQ(0, udpA.sendUnshares);
  EXPECT_EQ(1, udpA.liveSendResources());
  ASSERT_EQ(1, send(&h2, 1));
  EXPECT_EQ(1u, udpA.sendCount());
  udpA.refuseUnshare = false;
  QEXNetioSender_removeDestination(sender_, nullptr, &h2, worker_);
  EXPECT_EQ(1, udpA.sendUnshares);
  EXPECT_EQ(1, udpA.liveSendResources());  // the first destination's record still holds it
  ASSERT_EQ(1, QEXNetioSender_shutdown(sender_, worker_));
  EXPECT_EQ(0, udpA.liveSendResources());
  cleanup();
  EXPECT_EQ(1, stop_.stopped.load());
  QEXNetioSender_delete(sender_, worker_);
  sender_ = nullptr;
}

TEST_F(NetioSender, NoTransportForTheDestination) {
  route(udpA, "builtin.udpv4");
  QEXNetioConfigurator_addDefaultRoutes(registry_, worker_);
  add(info(1, "10.0.0.1", 7400, "builtin.udpv6"), nullptr, 0);
  EXPECT_TRUE(log().contains("no transport for destination request udpv4://10.0.0.1:7400"));
  log().clear();
  add(info(0x01000000, "::1", 7400), nullptr, 0);
  EXPECT_FALSE(log().contains("no transport"));
  // A plug-in that cannot create the resource costs only its route.
  udpA.failCreateSend = true;
  route(udpB, "b");
  QEXNetioConfigurator_addDefaultRoutes(registry_, worker_);
  REDAWeakReference h = add(info(1, "10.0.0.3", 7400));
  ASSERT_EQ(1, send(&h, 1));
  EXPECT_EQ(0u, udpA.sendCount());
  EXPECT_EQ(1u, udpB.sendCount());
}

TEST_F(NetioSender, GroupsCountTheirDestinations) {
  route(udpA, "builtin.udpv4");
  QEXNetioConfigurator_addDefaultRoutes(registry_, worker_);
  QEXNetioSenderDestinationGroup *group = QEXNetioSender_createDestinationGroup(sender_);
  ASSERT_NE(nullptr, group);
  REDAWeakReference h1 = add(info(1, "10.0.0.1", 7400), group);
  add(info(1, "10.0.0.1", 7400), group);
  add(info(1, "10.0.0.2", 7400), group);
  EXPECT_EQ(2, group->destinations._size);
  char byte = 'x';
  ZOVA_Transport_Buffer buffer = {1, &byte};
  ASSERT_EQ(1, QEXNetioSender_send(sender_, group, nullptr, 0, &buffer, 1, 0, worker_));
  EXPECT_EQ(2u, udpA.sendCount());
  QEXNetioSender_removeDestination(sender_, group, &h1, worker_);
  EXPECT_EQ(2, group->destinations._size);
  QEXNetioSender_removeDestination(sender_, group, &h1, worker_);
  EXPECT_EQ(1, group->destinations._size);
  EXPECT_EQ(1, udpA.liveSendResources());

  // Exactly one of a group and an array; at least one buffer.
  EXPECT_EQ(0, QEXNetioSender_send(sender_, group, &h1, 1, &buffer, 1, 0, worker_));
  EXPECT_EQ(0, QEXNetioSender_send(sender_, nullptr, nullptr, 0, &buffer, 1, 0, worker_));
  EXPECT_EQ(0, QEXNetioSender_send(sender_, group, nullptr, 0, &buffer, 0, 0, worker_));
  int32_t size = 0, gather = 0;
  EXPECT_EQ(0, QEXNetioSender_queryLeastCommonCapability(sender_, &size, &gather, group, &h1, 1, worker_));
  QEXNetioSender_destroyDestinationGroup(sender_, group);
}

TEST_F(NetioSender, StatisticsCountTheBytesAndMarkEachSend) {
  route(udpA, "builtin.udpv4");
  QEXNetioConfigurator_addDefaultRoutes(registry_, worker_);
  REDAWeakReference h = add(info(1, "10.0.0.1", 7400));
  {
    // Off (the level bit is clear): the worker gets no record.
    NetioStatisticsOn records(factory_, worker_);
    QEXNetioLog_setBitmaps(0xFFFFFFFFu, 0xFFFFFFFFu & ~QEXNetioLog_LEVEL_STATISTICS);
    ASSERT_EQ(1, send(&h, 1, "hello"));
    EXPECT_EQ(nullptr, records.of(worker_));
  }
  NetioStatisticsOn statistics(factory_, worker_);
  ASSERT_EQ(1, send(&h, 1, "hello"));
  QEXNetioWorkerStat *stat = statistics.of(worker_);
  ASSERT_NE(nullptr, stat);
  EXPECT_EQ(5, REDASequenceNumber_toInt64(stat->sent));
  const QEXNtpTime firstExit = stat->timeSendExited;
  EXPECT_LT(0, stat->timeSendEntered.sec);
  EXPECT_LT(stat->timeSendEntered.sec, firstExit.sec);
  // Bytes add up across sends, also when the plug-in fails (they count what was handed over), and
  // carry into the high word.
  udpA.failSend = true;
  ASSERT_EQ(1, send(&h, 1, "seven b"));
  EXPECT_EQ(12, REDASequenceNumber_toInt64(stat->sent));
  EXPECT_LT(firstExit.sec, stat->timeSendEntered.sec);
  EXPECT_LT(stat->timeSendEntered.sec, stat->timeSendExited.sec);
  stat->sent = REDASequenceNumber{0, 0xFFFFFFFEu};
  ASSERT_EQ(1, send(&h, 1, "abc"));
  EXPECT_EQ(1, stat->sent.high);
  EXPECT_EQ(1u, stat->sent.low);
  // A clock that fails leaves the marks unset and only warns.
  clock_.fail = true;
  const QEXNtpTime exited = stat->timeSendExited;
  ASSERT_EQ(1, send(&h, 1, "abc"));
  EXPECT_EQ(exited.sec, stat->timeSendExited.sec);
  EXPECT_TRUE(log().contains("!getTime"));
}

TEST_F(NetioSender, SendWithStatisticsOnButNoRecordForTheWorkerSendsNothing) {
  route(udpA, "builtin.udpv4");
  QEXNetioConfigurator_addDefaultRoutes(registry_, worker_);
  REDAWeakReference h = add(info(1, "10.0.0.1", 7400));
  NetioStatisticsOn statistics(factory_, worker_);
  NetioStatisticsUnavailable unavailable(factory_, worker_);
  EXPECT_EQ(0, send(&h, 1));
  EXPECT_EQ(0u, udpA.sendCount());
  EXPECT_TRUE(log().contains("!workerStat"));
}

}  // namespace

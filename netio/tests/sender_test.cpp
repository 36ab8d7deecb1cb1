#include "netio/sender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/thread_counters.h"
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

// A group's query walks its destinations once and then takes the limits from the transport
// properties it kept, as they are now, without a cursor, until a destination is added or removed.
TEST_F(NetioSender, AGroupKeepsItsResourcesPropertiesUntilItsDestinationsChange) {
  route(udpA, "a");
  route(udpB, "b");
  QEXNetioConfigurator_addDefaultRoutes(registry_, worker_);
  QEXNetioSenderDestinationGroup *group = QEXNetioSender_createDestinationGroup(sender_);
  ASSERT_NE(nullptr, group);
  add(info(1, "10.0.0.1", 7400, "a"), group);
  struct Answer {
    int32_t size;
    int32_t gather;
    uint64_t cursorStarts;
  };
  auto query = [&] {
    Answer a{0, 0, 0};
    const REDAThreadCounters before = REDAThreadCounters_get();
    EXPECT_EQ(1, QEXNetioSender_queryLeastCommonCapability(sender_, &a.size, &a.gather, group, nullptr, 0, worker_));
    a.cursorStarts = REDAThreadCounters_difference(REDAThreadCounters_get(), before).cursorStarts;
    return a;
  };
  Answer first = query();
  EXPECT_EQ(65507, first.size);
  EXPECT_EQ(16, first.gather);
  EXPECT_EQ(2u, first.cursorStarts);
  Answer again = query();
  EXPECT_EQ(65507, again.size);
  EXPECT_EQ(0u, again.cursorStarts);
  // The kept properties are read as they are now.
  udpA.property.message_size_max = 60000;
  udpA.property.gather_send_buffer_count_max = 5;
  again = query();
  EXPECT_EQ(60000, again.size);
  EXPECT_EQ(5, again.gather);
  EXPECT_EQ(0u, again.cursorStarts);

  // A memo another query holds is neither read nor filled.
  group->memo.busy.store(true);
  EXPECT_EQ(2u, query().cursorStarts);
  group->memo.busy.store(false);
  EXPECT_EQ(0u, query().cursorStarts);

  // A destination on the smaller transport joins: the next query walks and finds its limit.
  REDAWeakReference small = add(info(1, "10.0.0.2", 7400, "b"), group);
  Answer joined = query();
  EXPECT_EQ(1400, joined.size);
  EXPECT_EQ(5, joined.gather);
  EXPECT_EQ(2u, joined.cursorStarts);
  EXPECT_EQ(0u, query().cursorStarts);
  // ... and leaves again.
  QEXNetioSender_removeDestination(sender_, group, &small, worker_);
  Answer left = query();
  EXPECT_EQ(60000, left.size);
  EXPECT_EQ(2u, left.cursorStarts);

  // A destination of another group changes the tables too: the group walks once more.
  QEXNetioSenderDestinationGroup *other = QEXNetioSender_createDestinationGroup(sender_);
  ASSERT_NE(nullptr, other);
  add(info(1, "10.0.0.3", 7400, "b"), other);
  EXPECT_EQ(2u, query().cursorStarts);
  EXPECT_EQ(60000, query().size);
  QEXNetioSender_destroyDestinationGroup(sender_, other);
  QEXNetioSender_destroyDestinationGroup(sender_, group);
}

// What a group cannot keep: a destination whose record went while the group still names it (each
// query warns and walks), and more resources than the group has room for.
TEST_F(NetioSender, AGroupWithAMissingDestinationOrManyResourcesWalksOnEveryQuery) {
  route(udpA, "a");
  QEXNetioConfigurator_addDefaultRoutes(registry_, worker_);
  QEXNetioSenderDestinationGroup *group = QEXNetioSender_createDestinationGroup(sender_);
  ASSERT_NE(nullptr, group);
  for (int i = 0; i <= QEX_NETIO_SENDER_MEMO_MAX; ++i) {
    add(info(1, ("10.0.1." + std::to_string(i + 1)).c_str(), 7400, "a"), group);
  }
  int32_t size = 0, gather = 0;
  for (int round = 0; round < 3; ++round) {
    const REDAThreadCounters before = REDAThreadCounters_get();
    ASSERT_EQ(1, QEXNetioSender_queryLeastCommonCapability(sender_, &size, &gather, group, nullptr, 0, worker_));
    EXPECT_EQ(65507, size);
    EXPECT_EQ(2u, REDAThreadCounters_difference(REDAThreadCounters_get(), before).cursorStarts) << "round " << round;
  }
  QEXNetioSender_destroyDestinationGroup(sender_, group);

  group = QEXNetioSender_createDestinationGroup(sender_);
  ASSERT_NE(nullptr, group);
  REDAWeakReference gone = add(info(1, "10.0.2.1", 7400, "a"), group);
  add(info(1, "10.0.2.2", 7400, "a"), group);
  QEXNetioSender_removeDestination(sender_, nullptr, &gone, worker_);  // the record goes, the group keeps its node
  for (int round = 0; round < 2; ++round) {
    const REDAThreadCounters before = REDAThreadCounters_get();
    ASSERT_EQ(1, QEXNetioSender_queryLeastCommonCapability(sender_, &size, &gather, group, nullptr, 0, worker_));
    EXPECT_EQ(65507, size);
    EXPECT_EQ(2u, REDAThreadCounters_difference(REDAThreadCounters_get(), before).cursorStarts) << "round " << round;
  }
  EXPECT_TRUE(log().contains("!goto WR NetioSender_Destination"));
  QEXNetioSender_destroyDestinationGroup(sender_, group);
}

// A caller's memo serves an array query of the same destinations until the tables change; other
// destinations, more than the memo holds, or no memo walk.
TEST_F(NetioSender, AMemoServesTheSameArrayOfDestinationsUntilTheTablesChange) {
  route(udpA, "a");
  route(udpB, "b");
  QEXNetioConfigurator_addDefaultRoutes(registry_, worker_);
  REDAWeakReference both[2] = {add(info(1, "10.0.0.1", 7400, "a")), add(info(1, "10.0.0.2", 7400, "b"))};
  QEXNetioSenderCapabilityMemo memo{};
  int32_t size = 0;
  auto query = [&](const REDAWeakReference *destinations, int count, QEXNetioSenderCapabilityMemo *m) {
    int32_t gather = 0;
    const REDAThreadCounters before = REDAThreadCounters_get();
    EXPECT_EQ(1, QEXNetioSender_queryLeastCommonCapabilityWithMemo(sender_, &size, &gather, nullptr, destinations,
                                                                   count, m, worker_));
    return REDAThreadCounters_difference(REDAThreadCounters_get(), before).cursorStarts;
  };
  EXPECT_EQ(2u, query(both, 1, &memo));
  EXPECT_EQ(65507, size);
  EXPECT_EQ(0u, query(both, 1, &memo));
  EXPECT_EQ(65507, size);
  // Two destinations are other destinations than the first alone.
  EXPECT_EQ(2u, query(both, 2, &memo));
  EXPECT_EQ(1400, size);
  EXPECT_EQ(0u, query(both, 2, &memo));
  EXPECT_EQ(1400, size);
  // ... and so is the second alone, though the count is the same as the first's.
  EXPECT_EQ(2u, query(both + 1, 1, &memo));
  EXPECT_EQ(1400, size);
  EXPECT_EQ(2u, query(both, 1, &memo));
  EXPECT_EQ(65507, size);
  // A destination added anywhere moves the epoch on.
  add(info(1, "10.0.0.3", 7400, "b"));
  EXPECT_EQ(2u, query(both, 1, &memo));
  EXPECT_EQ(0u, query(both, 1, &memo));
  // No memo, or more destinations than a memo holds: a walk each time.
  EXPECT_EQ(2u, query(both, 1, nullptr));
  EXPECT_EQ(2u, query(both, 1, nullptr));
  std::vector<REDAWeakReference> many;
  for (int i = 0; i <= QEX_NETIO_SENDER_MEMO_MAX; ++i) {
    many.push_back(add(info(1, ("10.0.3." + std::to_string(i + 1)).c_str(), 7400, "a")));
  }
  EXPECT_EQ(2u, query(many.data(), static_cast<int>(many.size()), &memo));
  EXPECT_EQ(2u, query(many.data(), static_cast<int>(many.size()), &memo));
  EXPECT_EQ(65507, size);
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

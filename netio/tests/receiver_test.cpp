#include "netio/receiver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "netio/tests/netio_fixture.h"
#include "platform/heap.h"
#include "netio/tests/receiver_fixture.h"

namespace {

using korvane::test::FakePlugin;
using korvane::test::NetioStatisticsOn;
using korvane::test::NetioReceiver;
using korvane::test::NetioStatisticsUnavailable;
using korvane::test::NetioTest;
using korvane::test::StepClock;
using korvane::test::StopCounter;

TEST_F(NetioReceiver, SameEntryPortTwiceIsCountedWhateverItsPriority) {
  make();
  routed(udp, "builtin.udpv4");
  QEXNetioLocatorInfo e = info(1, "10.0.0.1", 7410);
  REDAWeakReference h1 = add(e);
  e.transport_priority = 9;
  REDAWeakReference h2 = add(e);
  EXPECT_TRUE(QEXNetioWeakReference_sameReferent(&h1, &h2));
  EXPECT_TRUE(log().contains("NetioReceiver_Entryport reused"));
  EXPECT_EQ(1, QEXNetioReceiver_getEntryportCount(receiver_, worker_));
  EXPECT_EQ(QEX_NETIO_FAIL_REASON_OK, QEXNetioReceiver_removeEntryport(receiver_, &h1, worker_));
  EXPECT_EQ(1, udp.liveRecvResources());
  EXPECT_EQ(QEX_NETIO_FAIL_REASON_OK, QEXNetioReceiver_removeEntryport(receiver_, &h1, worker_));
  EXPECT_EQ(0, udp.liveRecvResources());
  EXPECT_EQ(1, udp.unblocks);
  EXPECT_EQ(0, QEXNetioReceiver_getEntryportCount(receiver_, worker_));
}

TEST_F(NetioReceiver, MulticastEntryPortSharesTheUnicastResourceOfItsPort) {
  make();
  udp.shareRecv = true;
  routed(udp, "builtin.udpv4");
  REDAWeakReference unicast = add(info(1, "10.0.0.1", 7400));
  REDAWeakReference multicast = add(info(1, "239.255.0.1", 7400));
  EXPECT_EQ(1, udp.recvResourcesCreated);
  EXPECT_EQ(1, udp.recvShares);
  QEXNetioReceiver_removeEntryport(receiver_, &multicast, worker_);
  ASSERT_EQ(1u, udp.unsharedGroups.size());
  EXPECT_EQ(239, udp.unsharedGroups[0].network_ordered_value[12]);
  EXPECT_EQ(1, udp.liveRecvResources());
  // A unicast entry port is created with no group.
  EXPECT_FALSE(udp.recvResources[0]->multicast);
  QEXNetioReceiver_removeEntryport(receiver_, &unicast, worker_);
  EXPECT_EQ(0, udp.liveRecvResources());
}

TEST_F(NetioReceiver, EntryPortWithoutRouteAndFailedCreation) {
  make();
  add(info(1, "10.0.0.1", 7400));  // no plug-in at all: recorded without resources
  EXPECT_EQ(0, QEXNetioReceiver_getEntryportCount(receiver_, worker_));
  int found = 1;
  ASSERT_EQ(1, QEXNetioReceiver_checkEntryports(receiver_, &found, nullptr, worker_));
  EXPECT_EQ(0, found);

  FakePlugin &second = udp2;
  routed(udp, "a");
  routed(second, "b");
  second.failCreateRecv = true;
  // The first plug-in's resource is released again when the second fails.
  add(info(1, "10.0.0.2", 7400), 0);
  EXPECT_EQ(1, udp.recvResourcesCreated);
  EXPECT_EQ(0, udp.liveRecvResources());
  EXPECT_EQ(0, QEXNetioReceiver_getEntryportCount(receiver_, worker_));
  second.failCreateRecv = false;
  add(info(1, "10.0.0.2", 7400));
  REDAWeakReference handle{};
  QEXNetioConfigurator_queryTransportPlugin(registry_, nullptr, nullptr, &handle, second.plugin(), worker_);
  ASSERT_EQ(1, QEXNetioReceiver_checkEntryports(receiver_, &found, &handle, worker_));
  EXPECT_EQ(1, found);
}

// Each allocation of an entry port's addition failed in turn, with the receive resource already
// created where the failure comes after it: the addition fails with nothing left, the resource
// destroyed again (a resource no entry port names would stay open, and its receive thread would
// never be woken at the shutdown), or it succeeds and its removal leaves nothing.
TEST_F(NetioReceiver, AFailedAdditionLeavesNoReceiveResourceOpen) {
  make();
  routed(udp, "builtin.udpv4");
  int failures = 0;
  bool succeeded = false;
  for (int64_t n = 0; !succeeded && n < 200; ++n) {
    REDAWeakReference h{};
    const QEXNetioLocatorInfo e = info(1, "10.0.0.1", static_cast<uint32_t>(7400 + n));
    QEXOsapiHeap_setFailureCountdown(n);
    const int added = QEXNetioReceiver_addEntryport(receiver_, &h, &e, worker_);
    const bool injected = QEXOsapiHeap_getFailureCountdown() == -1;
    QEXOsapiHeap_setFailureCountdown(-1);
    if (added == 0) {
      ++failures;
      EXPECT_EQ(0, udp.liveRecvResources()) << "allocation " << n;
      EXPECT_EQ(0, QEXNetioReceiver_getEntryportCount(receiver_, worker_)) << "allocation " << n;
      continue;
    }
    EXPECT_EQ(1, udp.liveRecvResources()) << "allocation " << n;
    EXPECT_EQ(QEX_NETIO_FAIL_REASON_OK, QEXNetioReceiver_removeEntryport(receiver_, &h, worker_));
    EXPECT_EQ(0, udp.liveRecvResources()) << "allocation " << n;
    succeeded = !injected;
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GT(failures, 0);
  EXPECT_GT(udp.recvResourcesCreated, 1) << "some failures came after the resource was made";
}

TEST_F(NetioReceiver, ActiveReceiverWithNothingToServiceSleeps) {
  make();
  QEXNetioReceiverMessage m{};
  REDAWeakReference r{};
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, receive(&m, &r));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
  EXPECT_TRUE(QEXNetioWeakReference_isInvalid(&r));
  EXPECT_EQ(0, m.message.buffer.length);
}

TEST_F(NetioReceiver, ReceiveClaimsAResourceUntilItIsDisowned) {
  make();
  routed(udp, "builtin.udpv4");
  REDAWeakReference e = add(info(1, "10.0.0.1", 7400));
  udp.incoming = {"first", "second"};
  QEXNetioReceiverMessage m{};
  REDAWeakReference r{};
  ASSERT_EQ(1, receive(&m, &r));
  EXPECT_EQ("first", std::string(m.message.buffer.pointer, static_cast<size_t>(m.message.buffer.length)));
  EXPECT_FALSE(QEXNetioWeakReference_isInvalid(&r));
  // Claimed: another worker finds nothing free.
  REDAWorker *other = REDAWorkerFactory_createWorker(factory_, "other");
  ZOVA_Transport_Buffer buffer = {sizeof buffer_, buffer_};
  QEXNetioReceiverMessage m2{};
  REDAWeakReference r2{};
  EXPECT_EQ(0, QEXNetioReceiver_receiveFast(receiver_, &m2, &r2, &buffer, other));
  // Removing the last entry port unblocks the resource but keeps it while it is serviced.
  QEXNetioReceiver_removeEntryport(receiver_, &e, worker_);
  EXPECT_EQ(1, udp.unblocks);
  EXPECT_EQ(1, udp.liveRecvResources());
  QEXNetioReceiver_returnLoan(receiver_, &r, &m, worker_);  // not lent: nothing to do
  QEXNetioReceiver_disownResource(receiver_, &r, worker_);
  EXPECT_EQ(0, udp.liveRecvResources());
  QEXNetioReceiver_disownResource(receiver_, &r, worker_);  // gone: quietly nothing
  REDAWorkerFactory_destroyWorker(factory_, other);
}

TEST_F(NetioReceiver, LentBuffersAreReturnedOnlyWhenTheLoanMatches) {
  make();
  udp.lendBuffers = true;
  routed(udp, "builtin.udpv4");
  REDAWeakReference e = add(info(1, "10.0.0.1", 7400));
  udp.incoming = {"lent"};
  QEXNetioReceiverMessage m{};
  REDAWeakReference r{};
  ASSERT_EQ(1, receive(&m, &r));
  EXPECT_EQ(udp.lent, m.message.buffer.pointer);
  QEXNetioReceiverMessage wrong = m;
  wrong.message.buffer.length = 1;
  QEXNetioReceiver_returnLoan(receiver_, &r, &wrong, worker_);
  EXPECT_EQ(0, udp.loansReturned);
  EXPECT_TRUE(log().contains("!precondition"));
  QEXNetioReceiver_disownResource(receiver_, &r, worker_);
  // Still lent: the last entry port's removal leaves the resource for the loan's return.
  QEXNetioReceiver_removeEntryport(receiver_, &e, worker_);
  EXPECT_EQ(1, udp.liveRecvResources());
  QEXNetioReceiver_returnLoan(receiver_, &r, &m, worker_);
  EXPECT_EQ(1, udp.loansReturned);
  EXPECT_EQ(0, udp.liveRecvResources());
}

TEST_F(NetioReceiver, PassiveReceiverServicesTheOldestResourceInTurn) {
  make(QEX_NETIO_RECEIVER_FLAG_PASSIVE);
  routed(udp, "builtin.udpv4");
  add(info(1, "10.0.0.1", 7401));
  add(info(1, "10.0.0.1", 7402));
  add(info(1, "10.0.0.1", 7403));
  EXPECT_EQ(-1, QEXNetioReceiver_getEntryportCount(receiver_, worker_));
  for (int i = 0; i < 6; ++i) {
    QEXNetioReceiverMessage m{};
    REDAWeakReference r{};
    EXPECT_EQ(0, receive(&m, &r));  // nothing arrives; the pick still stamps the resource
  }
  // Every resource was serviced twice, in turn: the stamps tell the order.
  REDACursor *c = static_cast<REDACursor *>(
      REDAWorker_assertObject(worker_, receiver_->receiveResourceCursor->_objectPerWorker));
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  REDACursor_gotoTop(c);
  std::set<uint32_t> stamps;
  while (REDACursor_gotoNext(c)) {
    QEXNetioRecvResourceState s{};
    ASSERT_EQ(1, REDACursor_copyReadWriteArea(c, nullptr, &s, sizeof s, 0, 0));
    stamps.insert(s.serviced);
    EXPECT_EQ(nullptr, s.worker);
  }
  REDACursor_finish(c);
  EXPECT_EQ((std::set<uint32_t>{5, 6, 7}), stamps);
  EXPECT_EQ(0, udp.unblocks);
}

// A plug-in's receive returns -1 when it is unblocked, which UDP also does when a resource joins a
// group: only a receiver that is going down passes it on; a running one received nothing, and
// the resource is free for the next receive.
TEST_F(NetioReceiver, UnblockedPluginReceiveMeansGoingDownOnlyWhenTheReceiverIs) {
  make();
  routed(udp, "builtin.udpv4");
  add(info(1, "10.0.0.1", 7400));
  udp.emptyResult = -1;
  QEXNetioReceiverMessage m{};
  REDAWeakReference r{};
  EXPECT_EQ(0, receive(&m, &r));
  EXPECT_TRUE(QEXNetioWeakReference_isInvalid(&r));
  EXPECT_EQ(0, m.message.buffer.length);
  udp.incoming = {"after the wake-up"};
  ASSERT_EQ(1, receive(&m, &r)) << "the resource was given back";
  EXPECT_EQ("after the wake-up", std::string(m.message.buffer.pointer, static_cast<size_t>(m.message.buffer.length)));
  QEXNetioReceiver_disownResource(receiver_, &r, worker_);
  // The receiver leaves the running state while the plug-in's receive is blocked: -1.
  udp.onEmptyReceive = [this] { receiver_->state.store(QEX_NETIO_RECEIVER_STATE_WOKEN); };
  EXPECT_EQ(-1, receive(&m, &r));
  udp.onEmptyReceive = nullptr;
  receiver_->state.store(QEX_NETIO_RECEIVER_STATE_RUNNING);
}

TEST_F(NetioReceiver, WakeupRemovesEveryEntryPortAndReceivesEndAtOnce) {
  make();
  routed(udp, "builtin.udpv4");
  QEXNetioLocatorInfo e = info(1, "10.0.0.1", 7400);
  add(e);
  add(e);
  add(info(1, "10.0.0.2", 7400));
  EXPECT_EQ(0, QEXNetioReceiver_shutdown(receiver_, worker_));  // before the wake-up
  ASSERT_EQ(1, QEXNetioReceiver_preShutdownWakeup(receiver_, worker_));
  EXPECT_EQ(3, log().count("unremoved EP"));
  EXPECT_EQ(0, udp.liveRecvResources());
  QEXNetioReceiverMessage m{};
  REDAWeakReference r{};
  udp.incoming = {"late"};
  EXPECT_EQ(-1, receive(&m, &r));
  QEXNetioReceiver_delete(receiver_, worker_);  // refused while woken
  EXPECT_TRUE(log().contains("!precondition"));
}

TEST_F(NetioReceiver, StatisticsCountTheBytesAndMarkEachReceiveThatEnds) {
  make();
  routed(udp, "builtin.udpv4");
  add(info(1, "10.0.0.1", 7400));
  NetioStatisticsOn statistics(factory_, worker_);
  udp.incoming = {"first", "second"};
  QEXNetioReceiverMessage m{};
  REDAWeakReference r{};
  ASSERT_EQ(1, receive(&m, &r));
  QEXNetioWorkerStat *stat = statistics.of(worker_);
  ASSERT_NE(nullptr, stat);
  EXPECT_EQ(5, REDASequenceNumber_toInt64(stat->received));
  // Entered, then the reception time, then exited: three reads in that order.
  EXPECT_LT(0, stat->timeReceiveEntered.sec);
  EXPECT_LT(stat->timeReceiveEntered.sec, m.receptionTime.sec);
  EXPECT_LT(m.receptionTime.sec, stat->timeReceiveExited.sec);
  QEXNetioReceiver_disownResource(receiver_, &r, worker_);
  ASSERT_EQ(1, receive(&m, &r));
  EXPECT_EQ(11, REDASequenceNumber_toInt64(stat->received));
  QEXNetioReceiver_disownResource(receiver_, &r, worker_);

  // Nothing received (result 0): entered is marked, exited is not, nothing is counted.
  QEXNtpTime exited = stat->timeReceiveExited;
  ASSERT_EQ(0, receive(&m, &r));
  EXPECT_LT(exited.sec, stat->timeReceiveEntered.sec);
  EXPECT_EQ(exited.sec, stat->timeReceiveExited.sec);
  EXPECT_EQ(11, REDASequenceNumber_toInt64(stat->received));
  // A receive that the plug-in unblocked (its result -1) ends the call: exited is marked, and
  // while the receiver runs it received nothing.
  udp.emptyResult = -1;
  ASSERT_EQ(0, receive(&m, &r));
  EXPECT_LT(exited.sec, stat->timeReceiveExited.sec);
  EXPECT_EQ(11, REDASequenceNumber_toInt64(stat->received));
}

TEST_F(NetioReceiver, ReceiveWithStatisticsOnButNoRecordForTheWorkerTakesNothing) {
  make();
  routed(udp, "builtin.udpv4");
  add(info(1, "10.0.0.1", 7400));
  NetioStatisticsOn statistics(factory_, worker_);
  udp.incoming = {"kept"};
  {
    NetioStatisticsUnavailable unavailable(factory_, worker_);
    QEXNetioReceiverMessage m{};
    REDAWeakReference r{};
    EXPECT_EQ(0, receive(&m, &r));
    EXPECT_TRUE(log().contains("!workerStat"));
  }
  // The message was left with the transport and no resource stayed claimed.
  QEXNetioReceiverMessage m{};
  REDAWeakReference r{};
  ASSERT_EQ(1, receive(&m, &r));
  EXPECT_EQ("kept", std::string(m.message.buffer.pointer, static_cast<size_t>(m.message.buffer.length)));
  QEXNetioReceiver_disownResource(receiver_, &r, worker_);
}

}  // namespace

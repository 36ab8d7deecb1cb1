// Lazy GAPs, liveliness HEARTBEATs, the keep-liveliness event on an injected clock, writer
// property changes and shutdown of the best-effort writer.
#include <gtest/gtest.h>

#include <algorithm>

#include "protocol/tests/be_writer_fixture.h"

namespace korvane::test {
namespace {

using BeWriterLiveliness = BeWriterFixture;


// Each group remembers which number it expects next. A sample beyond that number is preceded by a
// GAP over the missing range, sent only when the sample itself is written.
TEST_F(BeWriterLiveliness, LazyGapCoversTheSamplesAGroupMissed) {
  ASSERT_TRUE(createWriter());
  // The writer has written 1 to 4 before the reader came.
  for (int64_t sn = 1; sn <= 4; ++sn) {
    BeSample s(sn, 8);
    ASSERT_EQ(1, write(s));
  }
  // Writes without a destination succeed and advance the writer's number, but put nothing on the
  // wire.
  EXPECT_TRUE(sent().empty());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  BeSample s5(5, 8), s6(6, 8);
  ASSERT_EQ(1, write(s5));
  std::vector<BeDatagram> d = sent();
  ASSERT_EQ(2u, d.size());
  ASSERT_EQ(1u, d[0].of(0x08).size());
  const BeSubmessage &gap = *d[0].of(0x08)[0];
  // In a GAP the start is at offset 8, the base of the list at 16 and its bit count at 24. Start 1
  // with base 5 and no bits declares 1 to 4 irrelevant.
  EXPECT_EQ(1, gap.sn(8)) << "from the first number the group never got";
  EXPECT_EQ(5, gap.sn(16)) << "up to the new sample";
  EXPECT_EQ(0u, gap.u32(24)) << "no bits";
  ASSERT_EQ(1, write(s6));
  d = sent();
  ASSERT_EQ(1u, d.size()) << "nothing missed: no GAP";
  EXPECT_TRUE(d[0].of(0x08).empty());
}

// The readers share port 7500 and so form one group with one destination, yet each is addressed by
// a GAP of its own. Writing 4 first leaves 1 to 3 missing, and 20 GAPs split into messages of 8, 8
// and 4.
TEST_F(BeWriterLiveliness, UnicastGroupOfTwentyReadersGetsEightGapsPerMessage) {
  ASSERT_TRUE(createWriter());
  for (uint32_t i = 0; i < 20; ++i) ASSERT_EQ(1, assertReader(readerGuid(200 + i), {7500}));
  BeSample s(4, 8);
  ASSERT_EQ(1, write(s));
  std::vector<BeDatagram> d = sent();
  ASSERT_EQ(4u, d.size()) << "three GAP messages, then the DATA";
  EXPECT_EQ(8u, d[0].of(0x08).size());
  EXPECT_EQ(8u, d[1].of(0x08).size());
  EXPECT_EQ(4u, d[2].of(0x08).size());
  EXPECT_EQ(1u, d[3].of(0x15).size());
  // Counts GAP submessages, not the three datagrams that carried them.
  EXPECT_EQ(20u, localStats().sent_gap_count);
}

// The unicast ports differ, but the common multicast locator decides the group, so neither 7500
// nor 7501 receives anything.
TEST_F(BeWriterLiveliness, MulticastGroupGetsOneGapForAll) {
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}, 0, {0, 0}, nullptr, nullptr, {7400}));
  ASSERT_EQ(1, assertReader(readerGuid(2), {7501}, 0, {0, 0}, nullptr, nullptr, {7400}));
  BeSample s(3, 8);
  ASSERT_EQ(1, write(s));
  std::vector<BeDatagram> d = sent();
  ASSERT_EQ(2u, d.size()) << "one GAP message and one DATA message, both to the multicast destination";
  for (const BeDatagram &m : d) EXPECT_EQ(7400u, m.port);
  ASSERT_EQ(1u, d[0].of(0x08).size());
  // Reader id 0 is the unknown entity, which addresses every matching reader, so one GAP is enough
  // for both.
  EXPECT_EQ(0u, d[0].of(0x08)[0]->readerId());
  COMMENDBeGroupRW g{};
  ASSERT_TRUE(groupByPort(7400, &g));
  EXPECT_EQ(-2, g.readerCount) << "a multicast group counts its readers downward";
  EXPECT_EQ(1u, localStats().sent_gap_count);
}

TEST_F(BeWriterLiveliness, WithoutForcedLivelinessNoGapIsSent) {
  // Has to be set before createWriter. Writing 9 first would otherwise call for a GAP over 1 to 8.
  property.forceFilteredLiveliness = 0;
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  BeSample s(9, 8);
  ASSERT_EQ(1, write(s));
  std::vector<BeDatagram> d = sent();
  ASSERT_EQ(1u, d.size());
  EXPECT_TRUE(d[0].of(0x08).empty());
}

// A liveliness HEARTBEAT announces no sample: first is one above the last written number.
TEST_F(BeWriterLiveliness, AssertLivelinessSendsHeartbeatsInBatchesOfGatheredDestinations) {
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, COMMENDBeWriterService_assertLiveliness(&service->methods, &writer, worker));
  EXPECT_TRUE(sent().empty()) << "no destination";
  // A port for each reader makes 20 separate destinations, unlike the shared port of the GAP test.
  for (uint32_t i = 0; i < 20; ++i) ASSERT_EQ(1, assertReader(readerGuid(300 + i), {7500 + i}));
  ASSERT_EQ(1, COMMENDBeWriterService_assertLiveliness(&service->methods, &writer, worker));
  std::vector<BeDatagram> d = sent();
  ASSERT_EQ(20u, d.size());
  std::vector<uint32_t> counts;
  for (const BeDatagram &m : d) {
    ASSERT_EQ(1u, m.of(0x07).size());
    const BeSubmessage &hb = *m.of(0x07)[0];
    EXPECT_EQ(0x06, hb.flags & 0x06) << "final and liveliness";
    // First 1 with last 0 is an empty range, as nothing has been written yet. In a HEARTBEAT the
    // two numbers are at offsets 8 and 16, and the count is at 24.
    EXPECT_EQ(1, hb.sn(8)) << "first";
    EXPECT_EQ(0, hb.sn(16)) << "last";
    counts.push_back(hb.u32(24));
  }
  // One message goes to up to 16 gathered destinations and carries the same count to each, so 20
  // destinations show count 1 sixteen times and count 2 four times.
  EXPECT_EQ(16, std::count(counts.begin(), counts.end(), 1u));
  EXPECT_EQ(4, std::count(counts.begin(), counts.end(), 2u)) << "two messages, consecutive counts";

  BeSample s(7, 8);
  ASSERT_EQ(1, write(s));
  // Drops the GAP and DATA traffic of the write, so that the next result holds only HEARTBEATs.
  sent();
  ASSERT_EQ(1, COMMENDBeWriterService_assertLiveliness(&service->methods, &writer, worker));
  d = sent();
  ASSERT_FALSE(d.empty());
  // After sample 7 the empty range moves on: first is 7 + 1 = 8 and last stays 7.
  EXPECT_EQ(8, d[0].of(0x07)[0]->sn(8));
  EXPECT_EQ(7, d[0].of(0x07)[0]->sn(16));
}

// The keep-liveliness event runs on the injected clock: posted at creation for a finite period,
// it sends a HEARTBEAT to the groups the time-based filter left without a sample, and always comes
// back one period later.
TEST_F(BeWriterLiveliness, KeepLivelinessEventOnAnInjectedClock) {
  property.filterBypassTime = {1, 0};  // keep-liveliness period
  // The clock is set before the writer is created because the first event is timed from that
  // moment: 10 + 1 makes it due at 11, so 10.5 below is too early.
  clock.now = {10, 0};
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}, 0, {5, 0}));
  ASSERT_EQ(1, assertReader(readerGuid(2), {7501}));
  fireEventsAt({10, 0x80000000u});
  EXPECT_TRUE(sent().empty()) << "not due yet";
  fireEventsAt({11, 0});
  EXPECT_TRUE(sent().empty()) << "no group waits for liveliness";

  // Mark the first group as the time-based filter does.
  REDACursor *c = COMMENDBeWriterService_startCursor(service->groupCursor3, worker, "test", "test", false);
  ASSERT_NE(nullptr, c);
  REDACursor_gotoTop(c);
  int marked = 0;
  while (REDACursor_gotoNext(c)) {
    const auto *key = static_cast<const COMMENDBeGroupKey *>(REDACursor_getKey(c));
    QEXNetioLocator l{};
    if (!COMMENDBeWriterService_isValidReference(key->destination) ||
        !QEXNetioSender_getLocatorFromWR(capture.sender(), &l, &key->destination, worker) || l.port != 7500) {
      continue;
    }
    auto *g = static_cast<COMMENDBeGroupRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    // Set by hand, so the test doesn't depend on the time-based filter dropping a sample.
    g->livelinessPending = 1;
    REDACursor_finishReadWriteArea(c);
    ++marked;
  }
  // The area and the cursor are released before the event fires, since its handler has to modify
  // the same group record.
  REDACursor_finish(c);
  ASSERT_EQ(1, marked);
  fireEventsAt({12, 0});
  std::vector<BeDatagram> d = sent();
  ASSERT_EQ(1u, d.size());
  EXPECT_EQ(7500u, d[0].port);
  ASSERT_EQ(1u, d[0].of(0x07).size());
  // Count 1 shows that the firing at 11, which found no pending group, used up no number.
  EXPECT_EQ(1u, d[0].of(0x07)[0]->u32(24));
  COMMENDBeGroupRW g{};
  ASSERT_TRUE(groupByPort(7500, &g));
  EXPECT_EQ(0, g.livelinessPending) << "served";
  fireEventsAt({13, 0});
  EXPECT_TRUE(sent().empty());
}

TEST_F(BeWriterLiveliness, KeepLivelinessEventAlwaysSetsItsNextTime) {
  property.filterBypassTime = {2, 0};
  ASSERT_TRUE(createWriter());  // no remote reader, no destination group
  // Calls the handler directly with the storage the event would carry: the writer's reference and
  // the destroy count it was posted under.
  COMMENDBeWriterLivelinessStorage s{writer, 0};
  QEXEventGeneratorListenerStorage storage{};
  std::memcpy(&storage, &s, sizeof s);
  const QEXNtpTime now = {10, 0}, time = {10, 0}, snooze = {0, 0};
  // The snooze starts non-zero, so the check for 0 proves that the handler wrote it.
  QEXNtpTime newTime = {0, 0}, newSnooze = {9, 9};
  EXPECT_EQ(1, COMMENDBeWriterService_onKeepLivelinessEvent(&service->keepLivelinessListener.base, &newTime,
                                                            &newSnooze, &now, &time, &snooze, &storage, worker));
  // The next time is the current time plus the period: 10 + 2 = 12.
  EXPECT_EQ(12, newTime.sec) << "a writer without destinations keeps its period";
  EXPECT_EQ(0, newSnooze.sec);

  // A period that turns infinite parks the event; a destroyed writer ends it.
  COMMENDSrWriterServiceWriterProperty changed = property;
  changed.filterBypassTime = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
  changed.transportPriority = 5;
  ASSERT_EQ(1, COMMENDBeWriterService_setWriterProperty(&service->methods, &writer, &changed, worker));
  EXPECT_EQ(1, COMMENDBeWriterService_onKeepLivelinessEvent(&service->keepLivelinessListener.base, &newTime,
                                                            &newSnooze, &now, &time, &snooze, &storage, worker));
  // The handler still returns 1 here, so the event stays posted at a time that is never reached.
  EXPECT_EQ(QEX_NTP_TIME_SEC_MAX, newTime.sec);
  // The writer still exists; a count that differs from its own stands for an event left over from
  // another life of the record, and the handler returns 0 to end it.
  s.destroyCount = 1;
  std::memcpy(&storage, &s, sizeof s);
  EXPECT_EQ(0, COMMENDBeWriterService_onKeepLivelinessEvent(&service->keepLivelinessListener.base, &newTime,
                                                            &newSnooze, &now, &time, &snooze, &storage, worker));
}

TEST_F(BeWriterLiveliness, NewTransportPriorityReachesTheNextMessage) {
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  COMMENDSrWriterServiceWriterProperty changed = property;
  changed.transportPriority = 5;
  ASSERT_EQ(1, COMMENDBeWriterService_setWriterProperty(&service->methods, &writer, &changed, worker));
  BeSample s(1, 8);
  ASSERT_EQ(1, write(s));
  // Reads the raw messages because BeDatagram doesn't keep the transport priority.
  const std::vector<CapturedMessage> m = capture.messages();
  ASSERT_EQ(1u, m.size());
  EXPECT_EQ(5, m[0].transportPriority);
}

TEST_F(BeWriterLiveliness, ShutdownRemovesTheTables) {
  ASSERT_TRUE(createWriter());
  // The shutdown below takes the writer along, so TearDown must not destroy it again.
  writerMade = false;
  COMMENDBeWriterService_shutdown(&service->methods, worker);
  for (const char *name : {COMMEND_BEW_WRITER_TABLE_NAME, COMMEND_BEW_GROUP_TABLE_NAME,
                           COMMEND_BEW_REMOTE_READER_TABLE_NAME, COMMEND_BEW_WRITER_READER_GROUP_TABLE_NAME}) {
    int canBeDeleted = 0;
    // Cleanup runs before each lookup, so that a removed table is gone from the database by the
    // time its name is searched.
    REDADatabase_cleanup(capture.database(), &canBeDeleted, worker);
    REDAWeakReference t{};
    EXPECT_EQ(0, REDADatabase_findTable(capture.database(), &t, name, worker)) << name;
  }
  COMMENDBeWriterService_delete(&service->methods, worker);  // only delete follows a shutdown
  // Cleared so that destroyService skips the service and releases only the generators.
  service = nullptr;
}

}  // namespace
}  // namespace korvane::test

// The reliable writer's local statistics, and the counting of a sent sample in the writer's,
// its locators' and its readers' statistics.
#include "protocol/tests/writer_fixture.h"

namespace korvane::test {
namespace {

// Drives the writer's statistics through the service's get, set and counting operations and reads
// the results back from the records. No message is sent: a test names the locators and readers a
// sample is supposed to have reached, and count passes them to the service inside the writer's
// read-write area. The helpers that read a locator or a reader open a cursor, copy what they need
// and close it again, so a test can look at the state between two counts. Locators and readers are
// added under the object id of the writer made in set-up, 0x102.
class WriterStatisticsTest : public WriterServiceFixture {
 protected:
  void SetUp() override {
    WriterServiceFixture::SetUp();
    ASSERT_TRUE(makeService());
    writer = addWriter(0x102);
  }

  // The 0xEE fill makes a field the service does not copy visible, since zero is a valid count. A
  // nonzero clear resets the change counters after the copy is taken, so the caller still receives
  // them.
  COMMENDLocalWriterStatistics get(int32_t clear) {
    COMMENDLocalWriterStatistics s;
    std::memset(static_cast<void *>(&s), 0xEE, sizeof s);
    EXPECT_EQ(1, COMMENDSrWriterService_getLocalWriterStatistics(&service->methods, &s, &writer, clear, worker));
    return s;
  }

  // The writer's read-write area, for the counting operation (opened and closed around it).
  template <typename F>
  void withWriter(F f) {
    // The callback runs while the writer's area is open, so the pointer it receives must not be
    // kept after it returns.
    change<COMMENDSrWriterRW>(service->_writerCursorPW[0], writer, f);
  }

  COMMENDMatchedLocatorStats locatorStats(const REDAWeakReference &wr) {
    REDACursor *c = cursorOf(service->_locatorCursorPW[1]);
    EXPECT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &wr));
    auto *rw = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    // The record holds a pointer to its statistics, so they are copied by value while the area is
    // still open. The area is finished before the cursor that opened it.
    COMMENDMatchedLocatorStats s = *rw->matchedStats;
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
    return s;
  }

  // The locator's last heartbeat and last virtual heartbeat times.
  std::pair<QEXNtpTime, QEXNtpTime> heartbeatTimes(const REDAWeakReference &wr) {
    REDACursor *c = cursorOf(service->_locatorCursorPW[1]);
    EXPECT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &wr));
    auto *rw = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    std::pair<QEXNtpTime, QEXNtpTime> times{rw->lastHbTime, rw->lastVirtualHbTime};
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
    return times;
  }

  COMMENDMatchedSubscriptionStats readerStats(const REDAWeakReference &wr) {
    REDACursor *c = cursorOf(service->_remoteReaderCursorPW[1]);
    EXPECT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &wr));
    auto *rw = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    COMMENDMatchedSubscriptionStats s = *rw->stats;
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
    return s;
  }

  // An assertion that fails inside the callback leaves just the callback, since it is a lambda
  // returning nothing; the test goes on with its later expectations. Either time pointer may be
  // null, which leaves the corresponding time of the locators as it is.
  void count(int32_t size, const std::vector<REDAWeakReference> &locators,
             const std::vector<REDAWeakReference> &readers, int32_t heartbeat,
             const QEXNtpTime *heartbeatTime = nullptr, const QEXNtpTime *virtualHeartbeatTime = nullptr) {
    withWriter([&](COMMENDSrWriterRW *rw) {
      REDACursor *lc = cursorOf(service->_locatorCursorPW[1]);
      REDACursor *rc = cursorOf(service->_remoteReaderCursorPW[1]);
      ASSERT_NE(nullptr, lc);
      ASSERT_NE(nullptr, rc);
      COMMENDSrWriterService_updateWriteStatistics(service, rw, size, lc, static_cast<int32_t>(locators.size()),
                                                   locators.data(), rc, static_cast<int32_t>(readers.size()),
                                                   readers.data(), heartbeat, heartbeatTime, virtualHeartbeatTime);
      REDACursor_finish(rc);
      REDACursor_finish(lc);
    });
  }

  REDAWeakReference writer{};
};

TEST_F(WriterStatisticsTest, StartEmptyWithEverySequenceNumberUnknown) {
  COMMENDLocalWriterStatistics s = get(0);
  EXPECT_EQ(0u, s.pushed_sample_count);
  EXPECT_EQ(0u, s.rejected_sample_count_change);
  EXPECT_EQ(0, s.send_window_size);
  // An unknown sequence number has -1 in the high word and all bits set in the low word, which
  // keeps it apart from number 0.
  EXPECT_EQ(-1, s.first_unacknowledged_sample_sequence_number.high);
  EXPECT_EQ(0xFFFFFFFFu, s.first_unelapsed_keep_duration_sample_sequence_number.low);
  EXPECT_EQ(0u, s.first_unacknowledged_sample_subscription_handle[0]);
}

TEST_F(WriterStatisticsTest, ClearingTheChangesKeepsTheTotalsAndTheCopy) {
  COMMENDLocalWriterStatistics in = get(0);
  // The thirty 64-bit words starting at pushed_sample_count are treated as one array, with a total
  // at each even index and its change at the odd index after it. A field inserted among them would
  // break this pairing.
  uint64_t *words = &in.pushed_sample_count;
  for (int i = 0; i < 30; ++i) words[i] = 1000 + i;  // counters and changes alike
  in.send_window_size = 40;
  in.first_available_sample_sequence_number = {0, 7};
  in.first_unacknowledged_sample_subscription_handle[3] = 0x1C7;
  ASSERT_EQ(1, COMMENDSrWriterService_setLocalWriterStatistics(&service->methods, &in, &writer, worker));

  COMMENDLocalWriterStatistics a = get(0), b = get(0);
  EXPECT_EQ(0, std::memcmp(&a, &in, sizeof a));  // set, then get: the same record
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
  COMMENDLocalWriterStatistics cleared = get(1);
  EXPECT_EQ(0, std::memcmp(&cleared, &in, sizeof in));  // the copy keeps the changes
  COMMENDLocalWriterStatistics after = get(0);
  const uint64_t *w = &after.pushed_sample_count;
  for (int i = 0; i < 30; ++i) {
    // Words 0 and 1 were set to 1000 and 1001; after the clearing read, word 0 is still 1000 and
    // word 1 is 0.
    EXPECT_EQ(i % 2 == 0 ? static_cast<uint64_t>(1000 + i) : 0u, w[i]) << "word " << i;
  }
  EXPECT_EQ(40, after.send_window_size);
  EXPECT_EQ(7u, after.first_available_sample_sequence_number.low);
}

TEST_F(WriterStatisticsTest, AWriterThatIsGoneIsReported) {
  WriterLogCapture log;
  // The reference is kept after its record is removed, so both operations get past the argument
  // check and fail when the cursor tries to go to the writer.
  removeRecord(service->_writerCursorPW[0], writer);
  COMMENDLocalWriterStatistics s{};
  EXPECT_EQ(0, COMMENDSrWriterService_getLocalWriterStatistics(&service->methods, &s, &writer, 0, worker));
  EXPECT_EQ(0, COMMENDSrWriterService_setLocalWriterStatistics(&service->methods, &s, &writer, worker));
  EXPECT_EQ(2, log.count("!goto WR srw writer")) << log.text();
  EXPECT_EQ(0, COMMENDSrWriterService_getLocalWriterStatistics(&service->methods, nullptr, &writer, 0, worker));
  EXPECT_TRUE(log.contains("!precondition")) << log.text();
}

TEST_F(WriterStatisticsTest, ASentSampleCountsInTheWriterItsLocatorsAndItsReaders) {
  REDAWeakReference l1 = addLocator(0x102, 1, 0), l2 = addLocator(0x102, 2, 1);
  MIGRtpsGuid g1 = {{0x11, 0x22, 0x33}, 0x107}, g2 = {{0x44, 0x55, 0x66}, 0x207};
  REDAWeakReference r1 = addRemoteReader(0x102, g1), r2 = addRemoteReader(0x102, g2);

  count(100, {l1, l2}, {r1, r2}, 1);
  // The sample goes to two locators but adds 1 sample and 100 bytes to the writer, which counts a
  // sample once and not per destination.
  COMMENDLocalWriterStatistics s = get(0);
  EXPECT_EQ(1u, s.pushed_sample_count);
  EXPECT_EQ(1u, s.pushed_sample_count_change);
  EXPECT_EQ(100u, s.pushed_sample_bytes);
  EXPECT_EQ(100u, s.pushed_sample_bytes_change);
  EXPECT_EQ(1u, s.sent_heartbeat_count);
  EXPECT_EQ(32u, s.sent_heartbeat_bytes_change);
  // The handle names the first reader counted while it was zero.
  EXPECT_EQ(0x11u, s.first_unacknowledged_sample_subscription_handle[0]);
  // Words 0 to 2 of the handle are the GUID prefix and word 3 the object id, here 0x107 from g1.
  EXPECT_EQ(0x107u, s.first_unacknowledged_sample_subscription_handle[3]);
  for (const REDAWeakReference &l : {l1, l2}) {
    COMMENDMatchedLocatorStats ls = locatorStats(l);
    EXPECT_EQ(1u, ls.pushed_sample_count);
    EXPECT_EQ(100u, ls.pushed_sample_bytes_change);
    EXPECT_EQ(1u, ls.sent_heartbeat_count_change);
    EXPECT_EQ(32u, ls.sent_heartbeat_bytes);
  }
  for (const REDAWeakReference &r : {r1, r2}) {
    COMMENDMatchedSubscriptionStats rs = readerStats(r);
    EXPECT_EQ(1u, rs.pushed_sample_count_change);
    EXPECT_EQ(100u, rs.pushed_sample_bytes);
    EXPECT_EQ(32u, rs.sent_heartbeat_bytes);
  }

  // Without a heartbeat only the pushed counters move; the handle stays once set.
  count(50, {l1}, {r2}, 0);
  s = get(0);
  EXPECT_EQ(2u, s.pushed_sample_count);
  EXPECT_EQ(150u, s.pushed_sample_bytes);
  EXPECT_EQ(1u, s.sent_heartbeat_count);
  EXPECT_EQ(0x11u, s.first_unacknowledged_sample_subscription_handle[0]);
  // Only l1 and r2 took part in the second count: 100 + 50 = 150 for them, while l2 and r1 stay at
  // 100.
  EXPECT_EQ(150u, locatorStats(l1).pushed_sample_bytes);
  EXPECT_EQ(100u, locatorStats(l2).pushed_sample_bytes);
  EXPECT_EQ(150u, readerStats(r2).pushed_sample_bytes);
  EXPECT_EQ(100u, readerStats(r1).pushed_sample_bytes);

  // Cleared, the handle is taken from the next reader counted.
  COMMENDLocalWriterStatistics cleared = s;
  // The service takes a handle of zeros as not yet set, so writing one back lets the next count
  // choose again. That count is given r2 alone, hence 0x44.
  std::memset(cleared.first_unacknowledged_sample_subscription_handle, 0,
              sizeof cleared.first_unacknowledged_sample_subscription_handle);
  ASSERT_EQ(1, COMMENDSrWriterService_setLocalWriterStatistics(&service->methods, &cleared, &writer, worker));
  count(1, {l1}, {r2}, 0);
  EXPECT_EQ(0x44u, get(0).first_unacknowledged_sample_subscription_handle[0]);
}

TEST_F(WriterStatisticsTest, TheHeartbeatTimesAreKeptInTheLocatorsCounted) {
  REDAWeakReference l1 = addLocator(0x102, 1, 0), l2 = addLocator(0x102, 2, 0), l3 = addLocator(0x102, 3, 0);
  const QEXNtpTime t1 = {7, 0x100}, t2 = {9, 0x200};
  REDAWeakReference r = addRemoteReader(0x102, {{1, 2, 3}, 0x107});
  // l3 is in none of the counts below. Its times from before them also serve as the starting times
  // of l1 and l2, which relies on new locators starting alike.
  const std::pair<QEXNtpTime, QEXNtpTime> before = heartbeatTimes(l3);
  count(10, {l1, l2}, {r}, 1, &t1, nullptr);
  for (const REDAWeakReference &l : {l1, l2}) {
    EXPECT_EQ(7, heartbeatTimes(l).first.sec);
    EXPECT_EQ(0x100u, heartbeatTimes(l).first.frac);
    EXPECT_EQ(before.second.sec, heartbeatTimes(l).second.sec);  // no virtual heartbeat went
  }
  count(10, {l2}, {r}, 0, nullptr, &t2);
  EXPECT_EQ(7, heartbeatTimes(l2).first.sec);  // no heartbeat went with this one
  EXPECT_EQ(9, heartbeatTimes(l2).second.sec);
  EXPECT_EQ(0x200u, heartbeatTimes(l2).second.frac);
  EXPECT_EQ(before.second.sec, heartbeatTimes(l1).second.sec);
  // A locator the message did not go to keeps its times.
  EXPECT_EQ(before.first.sec, heartbeatTimes(l3).first.sec);
  EXPECT_EQ(before.first.frac, heartbeatTimes(l3).first.frac);
  EXPECT_EQ(20u, locatorStats(l2).pushed_sample_bytes);
}

TEST_F(WriterStatisticsTest, AGoneLocatorOrReaderIsSkippedAndTheOthersAreCounted) {
  REDAWeakReference l1 = addLocator(0x102, 1, 0), l2 = addLocator(0x102, 2, 0);
  REDAWeakReference r1 = addRemoteReader(0x102, {{1, 2, 3}, 0x107});
  REDAWeakReference r2 = addRemoteReader(0x102, {{4, 5, 6}, 0x107});
  // The removed records stand first in the lists counted below, so stopping at a failed lookup
  // would leave l2 and r2 uncounted.
  removeRecord(service->_locatorCursorPW[0], l1);
  removeRecord(service->_remoteReaderCursorPW[0], r1);
  WriterLogCapture log;
  count(10, {l1, l2}, {r1, r2}, 0);
  EXPECT_TRUE(log.contains("!goto WR srw writer locator table")) << log.text();
  EXPECT_TRUE(log.contains("!goto WR srw remote reader")) << log.text();
  EXPECT_EQ(10u, locatorStats(l2).pushed_sample_bytes);
  EXPECT_EQ(10u, readerStats(r2).pushed_sample_bytes);
  COMMENDLocalWriterStatistics s = get(0);
  EXPECT_EQ(10u, s.pushed_sample_bytes);
  EXPECT_EQ(4u, s.first_unacknowledged_sample_subscription_handle[0]);  // the reader that was there
}

}  // namespace
}  // namespace korvane::test

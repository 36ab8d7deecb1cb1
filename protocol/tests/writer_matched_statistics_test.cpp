// The matched statistics of remote readers and writer locators: events carried from one to the
// other, and the get and set operations by reader and by locator.
#include "protocol/tests/writer_fixture.h"

namespace korvane::test {
namespace {

// Drives the matched-statistics functions of the writer service on records put into its tables,
// then checks the counters left there. An event goes in at one record, a reader or a locator, and
// the function under test carries it to the records which that one refers to. The get and set
// operations are called through the service's method table, as its users call them. The assertions
// on single records work on copies taken after the event, so each shows the state at that moment.
class WriterMatchedStatisticsTest : public WriterRecordFixture {
 protected:
  // The copy starts zeroed and is filled inside the callback, so later events do not change a
  // result already taken.
  COMMENDMatchedLocatorStats locatorStats(const REDAWeakReference &wr) {
    COMMENDMatchedLocatorStats s{};
    locator(wr, [&](COMMENDSrWriterLocatorRW *rw) { s = *rw->matchedStats; });
    return s;
  }
  COMMENDMatchedSubscriptionStats readerStats(const REDAWeakReference &wr) {
    COMMENDMatchedSubscriptionStats s{};
    reader(wr, [&](COMMENDSrWriterRemoteReaderRW *rw) { s = *rw->stats; });
    return s;
  }
  // The result starts at -1, which is neither the 1 of success nor the 0 of failure, so a callback
  // that did not run cannot pass for either.
  int fromReader(const REDAWeakReference &r, uint32_t kind, uint32_t bytes) {
    int result = -1;
    reader(r, [&](COMMENDSrWriterRemoteReaderRW *rw) {
      result = COMMENDSrWriterServiceMatchedStats_updateLocatorFromRemoteReader(service, nullptr, rw, kind, bytes,
                                                                               nullptr, worker);
    });
    return result;
  }
  // Needs two positions at once: the locator record is held by the callback while rc moves over
  // the remote reader table. The cursor is opened before and finished after, so one cursor serves
  // the whole walk.
  int fromLocator(const REDAWeakReference &l, uint32_t kind, uint32_t bytes) {
    int result = -1;
    REDACursor *rc = cursorOf(service->_remoteReaderCursorPW[2]);
    locator(l, [&](COMMENDSrWriterLocatorRW *rw) {
      result = COMMENDSrWriterServiceMatchedStats_updateRemoteReaderFromLocator(service, rw, kind, bytes, rc, worker);
    });
    REDACursor_finish(rc);
    return result;
  }
};

TEST_F(WriterMatchedStatisticsTest, AReadersEventReachesItsMulticastLocatorsWhenItHasAny) {
  REDAWeakReference u = addLocator(0x102, 1, 0), m = addLocator(0x102, 2, 1), u2 = addLocator(0x102, 3, 0);
  REDAWeakReference both = addRemoteReader(0x102, {{1, 1, 1}, 0x107});
  REDAWeakReference unicastOnly = addRemoteReader(0x102, {{2, 2, 2}, 0x107});
  // Wires this reader to u and m by hand. With both lists filled, the test can tell which one an
  // event follows.
  reader(both, [&](COMMENDSrWriterRemoteReaderRW *rw) {
    rw->unicastLocatorWRs[0] = u;
    rw->unicastLocatorCount = 1;
    rw->multicastLocatorWRs[0] = m;
    rw->multicastLocatorCount = 1;
  });
  reader(unicastOnly, [&](COMMENDSrWriterRemoteReaderRW *rw) {
    rw->unicastLocatorWRs[0] = u;
    rw->unicastLocatorWRs[1] = u2;
    rw->unicastLocatorCount = 2;
  });
  ASSERT_EQ(1, fromReader(both, COMMEND_SRW_STATS_EVENT_HEARTBEAT, 32));
  EXPECT_EQ(1u, locatorStats(m).sent_heartbeat_count);
  // The unicast locator stays at 0 although the reader lists it: one multicast locator is enough
  // for the unicast list to be left alone.
  EXPECT_EQ(0u, locatorStats(u).sent_heartbeat_count);
  // The multicast walk counts filtered samples, the unicast walk does not.
  ASSERT_EQ(1, fromReader(both, COMMEND_SRW_STATS_EVENT_FILTERED, 10));
  // Returns 1 although nothing is counted. An event that the unicast walk passes over is not a
  // failure.
  ASSERT_EQ(1, fromReader(unicastOnly, COMMEND_SRW_STATS_EVENT_FILTERED, 10));
  EXPECT_EQ(10u, locatorStats(m).filtered_sample_bytes);
  EXPECT_EQ(0u, locatorStats(u).filtered_sample_count);
  // Of several kinds only the first counts; byte amounts are unsigned.
  ASSERT_EQ(1, fromReader(unicastOnly, COMMEND_SRW_STATS_EVENT_GAP | COMMEND_SRW_STATS_EVENT_PUSHED, 0xFFFFFFFFu));
  // Both unicast locators get the full event, not a share of it. 0xFFFFFFFF must arrive as
  // 4294967295; read as signed it would be -1. The gap count stays 0 because the pushed kind was
  // taken.
  for (const REDAWeakReference &l : {u, u2}) {
    COMMENDMatchedLocatorStats s = locatorStats(l);
    EXPECT_EQ(1u, s.pushed_sample_count);
    EXPECT_EQ(4294967295u, s.pushed_sample_bytes);
    EXPECT_EQ(4294967295u, s.pushed_sample_bytes_change);
    EXPECT_EQ(0u, s.sent_gap_count);
  }
  // A locator that is gone ends the walk.
  removeRecord(service->_locatorCursorPW[0], u);
  WriterLogCapture log;
  // u is the first entry of the reader's unicast list, so the walk meets the missing record at
  // once and the call returns 0.
  EXPECT_EQ(0, fromReader(unicastOnly, COMMEND_SRW_STATS_EVENT_PULLED, 5));
  EXPECT_TRUE(log.contains("!goto WR srw writer locator table")) << log.text();
}

TEST_F(WriterMatchedStatisticsTest, ALocatorsEventReachesItsFirstFourReadersAndSkipsOnesThatLeft) {
  REDAWeakReference l = addLocator(0x102, 1, 0);
  REDAWeakReference r[6];
  for (int i = 0; i < 6; ++i) r[i] = addRemoteReader(0x102, {{static_cast<uint32_t>(i + 1), 0, 0}, 0x107});
  locator(l, [&](COMMENDSrWriterLocatorRW *rw) {
    for (int i = 0; i < 4; ++i) rw->remoteReaderWR[i] = r[i];
    // The count may exceed the named entries, so the walk must be bounded by the four slots and
    // not by the count alone.
    rw->remoteReaderCount = 6;  // six readers share it, four are named
  });
  ASSERT_EQ(1, fromLocator(l, COMMEND_SRW_STATS_EVENT_PUSHED, 100));
  // r[0] to r[3] receive the full 100 octets each. r[4] and r[5] share the locator by count only
  // and stay at 0.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(i < 4 ? 100u : 0u, readerStats(r[i]).pushed_sample_bytes) << i;
  // Repairs and filtered samples are the readers' own to count.
  ASSERT_EQ(1, fromLocator(l, COMMEND_SRW_STATS_EVENT_PULLED, 7));
  // Both calls succeed without changing a reader, so a result of 1 does not mean that something
  // was counted.
  ASSERT_EQ(1, fromLocator(l, COMMEND_SRW_STATS_EVENT_FILTERED, 7));
  EXPECT_EQ(0u, readerStats(r[0]).pulled_sample_count);
  EXPECT_EQ(0u, readerStats(r[0]).filtered_sample_count);
  // The second named reader leaves the locator's readers: the others are still counted.
  removeRecord(service->_remoteReaderCursorPW[0], r[1]);
  {
    WriterLogCapture log;
    // Unlike a missing locator in the other direction, a missing reader is logged and skipped, and
    // the call still returns 1.
    ASSERT_EQ(1, fromLocator(l, COMMEND_SRW_STATS_EVENT_GAP, 40));
    EXPECT_TRUE(log.contains("!goto WR srw remote reader")) << log.text();
  }
  EXPECT_EQ(40u, readerStats(r[0]).sent_gap_bytes);
  // r[3] stands behind the removed r[1] in the list, so its 40 octets show that the walk went on
  // past the gap.
  EXPECT_EQ(40u, readerStats(r[3]).sent_gap_bytes);

  // The function called below is given no time, so the 321 seconds found in the reader must come
  // from this clock. r[1] is still missing, and r[2] behind it is reached all the same.
  clock.now = {321, 5};
  REDACursor *rc = cursorOf(service->_remoteReaderCursorPW[2]);
  locator(l, [&](COMMENDSrWriterLocatorRW *rw) {
    EXPECT_EQ(1, COMMENDSrWriterServiceMatchedStats_updateRemoteReaderTimeOfLastVirtualHbFromLocator(service, rw, rc,
                                                                                                    worker));
  });
  REDACursor_finish(rc);
  reader(r[2], [](COMMENDSrWriterRemoteReaderRW *rw) { EXPECT_EQ(321, rw->timeOfLastVirtualHeartbeat.sec); });
}

TEST_F(WriterMatchedStatisticsTest, ReadersStatisticsAreReadClearedAndSet) {
  const MIGRtpsGuid g1 = {{1, 1, 1}, 0x107}, g2 = {{2, 2, 2}, 0x107};
  addRemoteReader(0x102, g1);
  REDAWeakReference r2 = addRemoteReader(0x102, g2);
  addWriter(0x202);
  // Shares its GUID with r2, so a lookup by GUID alone could return the wrong record; the writer
  // has to be part of the match.
  addRemoteReader(0x202, g2);  // the same reader matched with another writer
  reader(r2, [](COMMENDSrWriterRemoteReaderRW *rw) {
    COMMENDStatistics_add(&rw->stats->received_nack_count, 3);
    rw->stats->first_unacknowledged_sample_sequence_number = {0, 17};
  });
  // Fills the status with 0xAB before the call, so bytes the operation did not write can be told
  // from zeros it did write.
  auto get = [&](const MIGRtpsGuid &g, int32_t clear, int expected = 1) {
    COMMENDMatchedSubscriptionStats s;
    std::memset(static_cast<void *>(&s), 0xAB, sizeof s);
    EXPECT_EQ(expected,
              service->methods.getMatchedSubscriptionStatistics(&service->methods, &s, &g, &writer, clear, worker));
    return s;
  };
  // Clearing takes effect after the copy: this reading still shows a change of 3, and the next
  // shows the total of 3 with a change of 0.
  COMMENDMatchedSubscriptionStats s = get(g2, 1);
  EXPECT_EQ(3u, s.received_nack_count);
  EXPECT_EQ(3u, s.received_nack_count_change);
  EXPECT_EQ(17u, s.first_unacknowledged_sample_sequence_number.low);
  s = get(g2, 0);
  EXPECT_EQ(3u, s.received_nack_count);
  EXPECT_EQ(0u, s.received_nack_count_change);
  // A GUID that no reader of the writer has is not found (the caller asks the best-effort writer
  // of the same endpoint next): 0, the status untouched, and nothing set.
  const MIGRtpsGuid unknown = {{9, 9, 9}, 0x107};
  COMMENDMatchedSubscriptionStats untouched = get(unknown, 0, 0);
  const auto *bytes = reinterpret_cast<const unsigned char *>(&untouched);
  // The first and the last byte still hold the fill pattern, which is how a status left unwritten
  // shows.
  EXPECT_EQ(0xAB, bytes[0]);
  EXPECT_EQ(0xAB, bytes[sizeof untouched - 1]);

  COMMENDMatchedSubscriptionStats in;
  COMMENDMatchedSubscriptionStats_initialize(&in);
  in.pushed_sample_count = 77;
  ASSERT_EQ(1, service->methods.setMatchedSubscriptionStatistics(&service->methods, &in, &g2, &writer, worker));
  COMMENDMatchedSubscriptionStats out = get(g2, 0);
  // The comparison covers the whole structure. As get filled the target with 0xAB, a field that
  // was not stored or not copied back would differ.
  EXPECT_EQ(0, std::memcmp(&in, &out, sizeof in));
  // Setting g2 must not reach the writer's other reader.
  EXPECT_EQ(0u, get(g1, 0).pushed_sample_count);
  EXPECT_EQ(0, service->methods.setMatchedSubscriptionStatistics(&service->methods, &in, &unknown, &writer, worker));

  // A writer that is gone: 0 without a message.
  REDAWeakReference gone = addWriter(0x302);
  removeRecord(service->_writerCursorPW[0], gone);
  WriterLogCapture log;
  EXPECT_EQ(0, service->methods.getMatchedSubscriptionStatistics(&service->methods, &out, &g1, &gone, 0, worker));
  EXPECT_EQ(0, service->methods.setMatchedSubscriptionStatistics(&service->methods, &in, &g1, &gone, worker));
  EXPECT_TRUE(log.all().empty()) << log.text();
}

TEST_F(WriterMatchedStatisticsTest, LocatorStatisticsAddUpOverTheWritersLocatorsOfOneAddress) {
  REDAWeakReference d1 = destination("127.0.0.1", 7410), d2 = destination("127.0.0.1", 7411);
  // a and b share destination d1 and differ in the last argument, so they are two records with one
  // address. c differs from them by port alone.
  REDAWeakReference a = addLocatorOn(0x102, d1, 0), b = addLocatorOn(0x102, d1, 1), c = addLocatorOn(0x102, d2, 0);
  for (const REDAWeakReference &l : {a, b, c}) {
    locator(l, [](COMMENDSrWriterLocatorRW *rw) { COMMENDStatistics_add(&rw->matchedStats->sent_gap_count, 2); });
  }
  QEXNetioLocator where{};
  // The operations by locator take an address and not a weak reference, so the address is fetched
  // from the sender.
  ASSERT_EQ(1, QEXNetioSender_getLocatorFromWR(sender, &where, &d1, worker));
  // Has to start zeroed, since the operation adds to what it finds here.
  COMMENDMatchedLocatorStats sum{};
  ASSERT_EQ(1, service->methods.getMatchedSubscriptionStatisticsByLocator(&service->methods, &sum, &where, &writer, 1,
                                                                          worker));
  EXPECT_EQ(4u, sum.sent_gap_count);  // the unicast and the multicast record of that destination
  EXPECT_EQ(4u, sum.sent_gap_count_change);
  // A second reading into the same sum adds the totals again; the changes were cleared.
  ASSERT_EQ(1, service->methods.getMatchedSubscriptionStatisticsByLocator(&service->methods, &sum, &where, &writer, 0,
                                                                          worker));
  // The total goes from 4 to 8, as the records kept their 2 each. The change stays 4, because the
  // first reading cleared both records and the second adds 0.
  EXPECT_EQ(8u, sum.sent_gap_count);
  EXPECT_EQ(4u, sum.sent_gap_count_change);
  // c has another port, so the clearing did not touch it.
  EXPECT_EQ(2u, locatorStats(c).sent_gap_count_change);

  COMMENDMatchedLocatorStats in{};
  in.pushed_sample_bytes = 5;
  ASSERT_EQ(1, service->methods.setMatchedSubscriptionStatisticsByLocator(&service->methods, &in, &where, &writer,
                                                                          worker));
  // A set writes the same values to each matching record and does not divide them: a and b both
  // hold 5, and a later sum over the address would give 10.
  EXPECT_EQ(5u, locatorStats(a).pushed_sample_bytes);
  EXPECT_EQ(5u, locatorStats(b).pushed_sample_bytes);
  // The whole structure is replaced, so the earlier gap count of 2 is gone from b, while c keeps
  // its own.
  EXPECT_EQ(0u, locatorStats(b).sent_gap_count);
  EXPECT_EQ(2u, locatorStats(c).sent_gap_count);
}

}  // namespace
}  // namespace korvane::test

// The remote readers of a reliable writer: the destinations it lists and the filter policy it
// gives up for a reader.
#include <cstring>

#include "netio/sender.h"
#include "protocol/tests/writer_fixture.h"

namespace korvane::test {
namespace {

// Tests the writer with object id 0x102 by placing reader and locator records straight into the
// service's tables, calling the service through its method table, and then reading the same
// records back. The state checked is spread over three places that must agree: the writer's counts
// and pending-acknowledgement lists, the reader records, and the reader arrays inside the
// locators. A test that uses addActiveReader prepares the writer's lists and first unacknowledged
// number beforehand, because the helper copies from and links into them.
class WriterRemoteReaderTest : public WriterRecordFixture {
 protected:
  // Hands the writer's mutable record to f, so one helper serves both to prepare state before a
  // call and to check it afterwards.
  template <typename F>
  void writerState(F f) {
    change<COMMENDSrWriterRW>(service->_writerCursorPW[1], writer, f);
  }
  // Searches by key rather than by weak reference, so it also answers for a reader whose reference
  // the test did not keep. The key includes the writer's id, so the same guid under another writer
  // does not count.
  bool readerExists(const MIGRtpsGuid &guid) {
    REDACursor *c = cursorOf(service->_remoteReaderCursorPW[1]);
    COMMENDSrWriterRemoteReaderKey key{0x102, guid};
    const bool found = REDACursor_gotoKeyEqual(c, nullptr, &key) != 0;
    REDACursor_finish(c);
    return found;
  }
  // An active reader at the writer's first unacknowledged sample, listed for acknowledgements.
  REDAWeakReference addActiveReader(const MIGRtpsGuid &guid, int32_t disablePositiveAcks) {
    REDAWeakReference r = addRemoteReader(0x102, guid);
    if (disablePositiveAcks) {
      REDACursor *c = cursorOf(service->_remoteReaderCursorPW[1]);
      EXPECT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &r));
      // The flag lives in the record's read-only area, which is handed out as const. The cast lets
      // the test change it in place after the record has been created.
      auto *ro = const_cast<COMMENDSrWriterRemoteReaderRO *>(
          static_cast<const COMMENDSrWriterRemoteReaderRO *>(REDACursor_getReadOnlyArea(c)));
      ro->disablePositiveAcks = 1;
      REDACursor_finish(c);
    }
    // The two records are open together because the reader takes its sequence number from the
    // writer, and its list node is linked into the writer's list.
    writerState([&](COMMENDSrWriterRW *w) {
      reader(r, [&](COMMENDSrWriterRemoteReaderRW *rw) {
        rw->flags = COMMEND_SRW_RR_FLAG_VALID | COMMEND_SRW_RR_FLAG_ACTIVE;
        rw->firstUnackedSn = w->_firstUnackedSn;
        REDAInlineListNode_init(&rw->pendingAckNode);
        // The node is embedded in the reader's record, so the writer's list points into that
        // record. It has to be unlinked before the record goes away.
        REDAInlineList_addNodeToBackEA(&w->_unicastPendingAckList, &rw->pendingAckNode);
      });
      ++w->_numActiveRR;
      // A reader without positive acknowledgements is active and listed, but is not counted among
      // those at the current unacknowledged sample. Two acknowledging readers and one quiet one
      // give 3 active, 1 disabled and 2 at the sample.
      if (disablePositiveAcks) {
        ++w->_numPositiveAcksDisabledRR;
      } else {
        ++w->_numRRAtCurUnackedSn;
      }
    });
    return r;
  }
};

// The application and instance ids are fixed at 2 and 3; the log checks below look for them as
// 0X2,0X3 after the host id.
MIGRtpsGuid guidOf(uint32_t host, uint32_t object) {
  MIGRtpsGuid g{};
  g.prefix.hostId = host;
  g.prefix.appId = 2;
  g.prefix.instanceId = 3;
  g.objectId = object;
  return g;
}

TEST_F(WriterRemoteReaderTest, MatchedDestinationsAreTheWritersOwnLocatorsUnicastAndMulticast) {
  REDAWeakReference d1 = destination("127.0.0.1", 7410), d2 = destination("127.0.0.1", 7411),
                    d3 = destination("239.255.0.1", 7400);
  addLocatorOn(0x102, d1, 0);
  addLocatorOn(0x102, d2, 0);
  addLocatorOn(0x102, d3, 1);
  // Locators of the writers on either side of it in key order are not listed.
  addWriter(0x101);
  addWriter(0x103);
  addLocatorOn(0x101, d1, 0);
  addLocatorOn(0x103, d2, 1);

  // Starting from -1 shows that the call itself stored the count. A null array asks for the count
  // alone.
  int32_t count = -1;
  ASSERT_EQ(1, service->methods.getMatchedDestinations(&service->methods, &count, nullptr, &writer, worker));
  EXPECT_EQ(3, count);

  QEXNetioLocator got[4]{};
  // The fourth element gets a known byte pattern. The count goes back in as the room, here 3 from
  // the counting call, so this element lies just past it.
  std::memset(static_cast<void *>(&got[3]), 0x5A, sizeof got[3]);
  const QEXNetioLocator guard = got[3];
  ASSERT_EQ(1, service->methods.getMatchedDestinations(&service->methods, &count, got, &writer, worker));
  ASSERT_EQ(3, count);
  EXPECT_EQ(0, std::memcmp(&guard, &got[3], sizeof guard));  // nothing past the count is written
  // The order of the results is not assumed. Each result is compared with each expected locator,
  // and a tally of exactly one apiece rules out both a missing and a repeated destination.
  int seen[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      QEXNetioLocator want{};
      ASSERT_EQ(1, QEXNetioSender_getLocatorFromWR(sender, &want, j == 0 ? &d1 : j == 1 ? &d2 : &d3, worker));
      if (QEXNetioLocator_compare(&want, &got[i]) == 0) ++seen[j];
    }
  }
  EXPECT_EQ(1, seen[0]);
  EXPECT_EQ(1, seen[1]);
  EXPECT_EQ(1, seen[2]);
}

// Destinations can grow between a caller's counting call and its filling call: the array's room
// bounds what is written, and the full count tells the caller how much room it needs.
TEST_F(WriterRemoteReaderTest, MatchedDestinationsWriteNoMoreThanTheRoomAndReportTheFullCount) {
  addLocatorOn(0x102, destination("127.0.0.1", 7410), 0);
  addLocatorOn(0x102, destination("127.0.0.1", 7411), 0);
  addLocatorOn(0x102, destination("239.255.0.1", 7400), 1);
  QEXNetioLocator room[2]{};
  std::memset(static_cast<void *>(&room[1]), 0x5A, sizeof room[1]);
  const QEXNetioLocator guard = room[1];
  // The room is given as 1 although the array has two elements, so the second can serve as the
  // guard.
  int32_t count = 1;
  ASSERT_EQ(1, service->methods.getMatchedDestinations(&service->methods, &count, room, &writer, worker));
  EXPECT_EQ(3, count) << "the full count, beyond the room given";
  EXPECT_EQ(0, std::memcmp(&guard, &room[1], sizeof guard)) << "nothing past the room is written";
  EXPECT_TRUE(room[0].port == 7410 || room[0].port == 7411 || room[0].port == 7400) << room[0].port;
  count = -1;
  ASSERT_EQ(1, service->methods.getMatchedDestinations(&service->methods, &count, room, &writer, worker));
  EXPECT_EQ(3, count);
  EXPECT_EQ(0, std::memcmp(&guard, &room[1], sizeof guard)) << "a negative room is none";
}

TEST_F(WriterRemoteReaderTest, MatchedDestinationsOfAWriterWithoutLocatorsOrGoneAreNoneAndSilent) {
  int32_t count = -1;
  ASSERT_EQ(1, service->methods.getMatchedDestinations(&service->methods, &count, nullptr, &writer, worker));
  EXPECT_EQ(0, count);

  // The writer's record is removed while the test still holds its weak reference. The call then
  // returns 0 with a count of 0 and logs nothing, unlike a writer that exists without locators,
  // which returns 1.
  REDAWeakReference gone = addWriter(0x202);
  addLocatorOn(0x202, destination("127.0.0.1", 7412), 0);
  removeRecord(service->_writerCursorPW[0], gone);
  WriterLogCapture log;
  count = -1;
  EXPECT_EQ(0, service->methods.getMatchedDestinations(&service->methods, &count, nullptr, &gone, worker));
  EXPECT_EQ(0, count);
  EXPECT_TRUE(log.all().empty()) << log.text();
  // A null count is a caller's mistake and is logged. The capture was empty just before, so the
  // message comes from this call.
  EXPECT_EQ(0, service->methods.getMatchedDestinations(&service->methods, nullptr, nullptr, &writer, worker));
  EXPECT_FALSE(log.all().empty());
}

TEST_F(WriterRemoteReaderTest, InvalidatingTheFilterPolicyTakesTheReaderOutOfItsUnicastLocatorsOnly) {
  REDAWeakReference d1 = destination("127.0.0.1", 7410), d2 = destination("127.0.0.1", 7411),
                    dm = destination("239.255.0.1", 7400);
  REDAWeakReference l1 = addLocatorOn(0x102, d1, 0), l2 = addLocatorOn(0x102, d2, 0), lm = addLocatorOn(0x102, dm, 1);
  const MIGRtpsGuid filtered = guidOf(1, 0x107), other = guidOf(1, 0x207);
  REDAWeakReference r = addRemoteReader(0x102, filtered), o = addRemoteReader(0x102, other);
  // The reader's record names destinations, not locator records, so the locators to visit are
  // those of the same writer on these destinations.
  reader(r, [&](COMMENDSrWriterRemoteReaderRW *rw) {
    rw->filterIndex = 3;
    rw->unicastLocatorCount = 2;
    rw->unicastDestinationWRs[0] = d1;
    rw->unicastDestinationWRs[1] = d2;
    rw->multicastLocatorCount = 1;
    rw->multicastDestinationWRs[0] = dm;
  });
  // Each locator starts with o in slot 0 and r in slot 1, and counts r as its one filtered reader.
  // Taking r out must leave one reader, no filtered ones, and o still in slot 0.
  for (const REDAWeakReference &l : {l1, l2, lm}) {
    locator(l, [&](COMMENDSrWriterLocatorRW *rw) {
      rw->remoteReaderWR[0] = o;
      rw->remoteReaderWR[1] = r;
      rw->remoteReaderCount = 2;
      rw->filteredReaderCount = 1;
    });
  }

  ASSERT_EQ(1, service->methods.invalidateRemoteReaderFilter(&service->methods, 0x102, &filtered, worker));
  reader(r, [](COMMENDSrWriterRemoteReaderRW *rw) { EXPECT_EQ(COMMEND_SRW_FILTER_INDEX_NONE, rw->filterIndex); });
  for (const REDAWeakReference &l : {l1, l2}) {
    locator(l, [&](COMMENDSrWriterLocatorRW *rw) {
      EXPECT_EQ(1, rw->remoteReaderCount);
      EXPECT_EQ(0, rw->filteredReaderCount);
      EXPECT_EQ(0, REDAWeakReference_compare(&rw->remoteReaderWR[0], &o));
    });
  }
  locator(lm, [&](COMMENDSrWriterLocatorRW *rw) {  // multicast locators are not visited
    EXPECT_EQ(2, rw->remoteReaderCount);
    EXPECT_EQ(1, rw->filteredReaderCount);
  });
}

// Covers two failures: a guid with no reader record, and a reader listing two destinations of
// which only the first has a locator. Each call has its own log capture, so a message from the
// first cannot satisfy the check on the second.
TEST_F(WriterRemoteReaderTest, InvalidatingTheFilterPolicyFailsForAnUnknownReaderOrALocatorThatIsGone) {
  const MIGRtpsGuid known = guidOf(1, 0x107), unknown = guidOf(9, 0x107);
  REDAWeakReference d1 = destination("127.0.0.1", 7410), d2 = destination("127.0.0.1", 7411);
  addLocatorOn(0x102, d1, 0);
  REDAWeakReference r = addRemoteReader(0x102, known);
  reader(r, [&](COMMENDSrWriterRemoteReaderRW *rw) {
    rw->filterIndex = 3;
    rw->unicastLocatorCount = 2;
    rw->unicastDestinationWRs[0] = d1;
    rw->unicastDestinationWRs[1] = d2;  // no locator record of the writer on it
  });
  {
    WriterLogCapture log;
    EXPECT_EQ(0, service->methods.invalidateRemoteReaderFilter(&service->methods, 0x102, &unknown, worker));
    EXPECT_NE(std::string::npos, log.text().find("0X102,0X9,0X2,0X3")) << log.text();
  }
  {
    WriterLogCapture log;
    EXPECT_EQ(0, service->methods.invalidateRemoteReaderFilter(&service->methods, 0x102, &known, worker));
    EXPECT_FALSE(log.all().empty());
  }
  // The operation stopped at the missing locator: the filter index stays.
  reader(r, [](COMMENDSrWriterRemoteReaderRW *rw) { EXPECT_EQ(3, rw->filterIndex); });
}

// The base must stay the first member, because the callback receives a pointer to it and casts
// that back to the spy. The values start at -1 so that an unreported mode differs from a reported
// 0.
struct AckModeSpy {
  COMMENDWriterActivityListener base{};
  int calls = 0;
  int32_t someAcking = -1, someNotAcking = -1;
};

TEST_F(WriterRemoteReaderTest, RemovingAReaderTakesItOutOfTheCountsListsLocatorsAndTable) {
  AckModeSpy spy;
  spy.base.onRemoteReaderAckModeChanged = [](COMMENDWriterActivityListener *l, const COMMENDWriterInfo *,
                                             int32_t acking, int32_t notAcking, REDAWorker *) {
    auto *s = reinterpret_cast<AckModeSpy *>(l);
    ++s->calls;
    s->someAcking = acking;
    s->someNotAcking = notAcking;
    return 1;
  };
  // This runs before the readers are added, since addActiveReader appends to these lists and
  // copies this first unacknowledged number.
  writerState([&](COMMENDSrWriterRW *w) {
    REDAInlineList_init(&w->_unicastPendingAckList);
    REDAInlineList_init(&w->_multicastPendingAckList);
    w->_firstUnackedSn = {0, 5};
    w->_aListener = &spy.base;
    w->_numAwaitingFirstAckRR = 1;  // reader a, below
  });
  const MIGRtpsGuid a = guidOf(1, 0x107), b = guidOf(1, 0x207), quiet = guidOf(1, 0x307);
  REDAWeakReference d1 = destination("127.0.0.1", 7410);
  REDAWeakReference l1 = addLocatorOn(0x102, d1, 0);
  REDAWeakReference ra = addActiveReader(a, 0);
  addActiveReader(b, 0);
  addActiveReader(quiet, 1);
  reader(ra, [&](COMMENDSrWriterRemoteReaderRW *rw) {
    rw->unicastLocatorCount = 1;
    rw->unicastDestinationWRs[0] = d1;
    rw->awaitingFirstAck = 1;  // not heard from since its match
  });
  // Reader a is the one user of this locator, so removing a should remove the locator too, which
  // the destination count below confirms.
  locator(l1, [&](COMMENDSrWriterLocatorRW *rw) {
    rw->refcount = 1;
    rw->usagecount = 1;
    rw->remoteReaderWR[0] = ra;
    rw->remoteReaderCount = 1;
  });

  // Another reader is still at the first unacknowledged sample: no heartbeat is due.
  ASSERT_EQ(1, service->methods.removeRemoteReader(&service->methods, 0x102, &a, worker));
  EXPECT_FALSE(readerExists(a));
  EXPECT_TRUE(readerExists(b));
  // From three readers, a leaves b and quiet: active goes from 3 to 2 and the list holds 2. The
  // count at the unacknowledged sample goes from 2 to 1, as quiet was not in it.
  writerState([&](COMMENDSrWriterRW *w) {
    EXPECT_EQ(2, w->_numActiveRR);
    EXPECT_EQ(0, w->_numAwaitingFirstAckRR) << "a reader gone is awaited no more";
    EXPECT_EQ(1, w->_numRRAtCurUnackedSn);
    EXPECT_EQ(1, w->_recomputeFirstUnackedByAll);
    int listed = 0;
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&w->_unicastPendingAckList); n != nullptr; n = n->next) {
      ++listed;
    }
    EXPECT_EQ(2, listed);
  });
  // With b acknowledging and quiet not, both kinds of reader remain, so the mode is unchanged and
  // the listener is not called.
  EXPECT_EQ(0, spy.calls);
  int32_t count = -1;  // its only locator went with it
  ASSERT_EQ(1, service->methods.getMatchedDestinations(&service->methods, &count, nullptr, &writer, worker));
  EXPECT_EQ(0, count);

  // The last reader without positive acknowledgements changes the writer's mode.
  ASSERT_EQ(1, service->methods.removeRemoteReader(&service->methods, 0x102, &quiet, worker));
  EXPECT_EQ(1, spy.calls);
  EXPECT_EQ(1, spy.someAcking);
  EXPECT_EQ(0, spy.someNotAcking);
  writerState([&](COMMENDSrWriterRW *w) {
    EXPECT_EQ(1, w->_numActiveRR);
    EXPECT_EQ(0, w->_numPositiveAcksDisabledRR);
    // Still 1, for b: removing quiet must not lower a count it was not part of.
    EXPECT_EQ(1, w->_numRRAtCurUnackedSn);
  });

  // A reader that is not there: named in the message, nothing changes.
  WriterLogCapture log;
  // Reader a was already removed above, so this second removal must fail and leave b and the
  // active count as they were.
  EXPECT_EQ(0, service->methods.removeRemoteReader(&service->methods, 0x102, &a, worker));
  EXPECT_NE(std::string::npos, log.text().find("0X102,0X1,0X2,0X3")) << log.text();
  writerState([&](COMMENDSrWriterRW *w) { EXPECT_EQ(1, w->_numActiveRR); });
  EXPECT_TRUE(readerExists(b));
}

}  // namespace
}  // namespace korvane::test

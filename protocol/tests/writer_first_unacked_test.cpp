// The first unacknowledged sequence number of readers and of the writer.
#include <vector>

#include "protocol/tests/writer_fixture.h"

namespace korvane::test {
namespace {

// The high word is fixed at zero, so the tests can compare the low word alone.
REDASequenceNumber sn(uint32_t v) { return {0, v}; }

// The listener slot takes a plain function, so the announced numbers are kept in a static vector.
// SetUp clears it; otherwise the numbers of one test would turn up in the next. Every announcement
// is expected to carry 0 in perReader.
struct Announced {
  static inline std::vector<uint32_t> values;
  static int call(COMMENDWriterSampleListener *, REDASequenceNumber *, const COMMENDWriterInfo *, const MIGRtpsGuid *,
                  int32_t perReader, const REDASequenceNumber *first, REDAWorker *) {
    EXPECT_EQ(0, perReader);
    values.push_back(first->low);
    return 1;
  }
};

class WriterFirstUnackedTest : public ::testing::Test {
 protected:
  // Both lists have to be initialised before reader() adds a node. The last available number of 20
  // is what makes 21 the value of a writer that waits for nobody.
  void SetUp() override {
    REDAInlineList_init(&rw._unicastPendingAckList);
    REDAInlineList_init(&rw._multicastPendingAckList);
    rw.parent._lastAvailableSn = sn(20);
    rw.parent._stats = &stats;
    COMMENDLocalWriterStatistics_initialize(&stats);
    sl.onFirstUnackedSnChange = &Announced::call;
    rw.parent._sListener = &sl;
    Announced::values.clear();
  }
  struct Reader {
    COMMENDSrWriterRemoteReaderKey key{};
    COMMENDSrWriterRemoteReaderRO ro{};
    COMMENDSrWriterRemoteReaderRW rw{};
  };
  // Makes a reader and lists it at once. Listing counts the reader against the writer's current
  // first unacknowledged number, so a test sets rw._firstUnackedSn first. Each Reader has its own
  // heap block because the list node and the key, ro and rw pointers must stay put while the
  // vector grows.
  Reader &reader(uint32_t host, uint32_t first, bool caughtUp = true, uint32_t lateJoinerLast = 0) {
    readers.emplace_back(new Reader);
    Reader &r = *readers.back();
    r.key.readerGuid = {{host, 0, 0}, 0x107};
    r.rw.keyPtr = &r.key;
    r.rw.roPtr = &r.ro;
    r.rw.rwPtr = &r.rw;
    r.rw.firstUnackedSn = sn(first);
    r.rw.flags = COMMEND_SRW_RR_FLAG_ACTIVE | COMMEND_SRW_RR_FLAG_VALID;
    r.rw.caughtUp = caughtUp ? 1 : 0;
    // An argument of 0 means the reader has no last late-joiner number, which is written as {-1,
    // 0xFFFFFFFF}.
    r.rw.lateJoinerLastSn = lateJoinerLast != 0 ? sn(lateJoinerLast) : REDASequenceNumber{-1, 0xFFFFFFFFu};
    r.rw.pendingAckRemovable = 1;
    REDAInlineListNode_init(&r.rw.pendingAckNode);
    EXPECT_EQ(1, COMMENDWriterService_addRRToUnicastPendingAckList(&rw, nullptr, nullptr, nullptr, &r.rw, 0, 0));
    // Listing does not raise the active count for the test, so it is kept in step by hand here.
    ++rw._numActiveRR;
    return r;
  }
  void TearDown() override {
    // The lists in rw still link to these nodes, so nothing may walk them after this point.
    for (Reader *r : readers) delete r;
  }

  // The full recount reads neither the service nor the worker; they only have to be given.
  COMMENDSrWriterService *fakeService() { return reinterpret_cast<COMMENDSrWriterService *>(&placeholder); }
  REDAWorker *fakeWorker() { return reinterpret_cast<REDAWorker *>(&placeholder); }

  uint32_t oid = 0x102;
  int placeholder = 0;
  COMMENDSrWriterRW rw{};
  COMMENDSrWriterRO ro{};
  COMMENDLocalWriterStatistics stats{};
  COMMENDWriterSampleListener sl{};
  std::vector<Reader *> readers;
};

TEST_F(WriterFirstUnackedTest, TheReaderAtTheMinimumMovingOnRecomputesTheWritersValue) {
  // Chosen so that the three readers below fall on both sides: the one at 5 counts as at the
  // minimum, those at 7 and 9 as ahead of it.
  rw._firstUnackedSn = sn(5);
  Reader &a = reader(1, 5);
  reader(2, 7);
  reader(3, 9);
  EXPECT_EQ(1, rw._numRRAtCurUnackedSn);  // counted as they were listed
  EXPECT_EQ(0, rw._numRRBehindCurUnackedSn);
  // a acknowledges up to 8.
  const int prev = REDASequenceNumber_compare(a.rw.firstUnackedSn, rw._firstUnackedSn);
  // The position has to be compared both before and after this assignment. Here prev is 0 (5
  // against 5) and now is 1 (8 against 5), which takes the reader out of the "at" counter.
  a.rw.firstUnackedSn = sn(8);
  const int now = REDASequenceNumber_compare(a.rw.firstUnackedSn, rw._firstUnackedSn);
  ASSERT_EQ(1, COMMENDSrWriterService_updateUnackedCounters(&rw, prev, now, "test"));
  EXPECT_EQ(0, rw._numRRAtCurUnackedSn);
  EXPECT_EQ(0, rw._numRRBehindCurUnackedSn);
  // With the counters at 0 and 0 nobody holds the writer at 5 any more. The readers now stand at
  // 8, 7 and 9, so the new minimum is 7.
  COMMENDSrWriterService_recomputeFirstUnackedSn(&rw, &ro, &a.ro.virtualGuid, nullptr);
  EXPECT_EQ(7u, rw._firstUnackedSn.low);
  EXPECT_EQ(1, rw._numRRAtCurUnackedSn);
  EXPECT_EQ(std::vector<uint32_t>{7}, Announced::values);
  EXPECT_EQ(7u, stats.first_unacknowledged_sample_sequence_number.low);
  // The handle starts with the host word of the reader that sets the minimum, here the second one.
  EXPECT_EQ(2u, stats.first_unacknowledged_sample_subscription_handle[0]);
}

TEST_F(WriterFirstUnackedTest, ALateJoinerDoesNotHoldTheWriterBeyondItsLastNumber) {
  rw._firstUnackedSn = sn(2);
  rw.parent._lastAvailableSn = sn(30);
  reader(1, 20);
  // This reader still lacks 3, but its last late-joiner number is 10, so it holds the writer at 10
  // and not at 3. The minimum of 20 and 10 is 10, and the reader itself, being at 3, counts as
  // behind.
  reader(2, 3, false, 10);
  COMMENDSrWriterService_recomputeFirstUnackedSn(&rw, &ro, nullptr, nullptr);
  EXPECT_EQ(10u, rw._firstUnackedSn.low);
  EXPECT_EQ(1, rw._numRRBehindCurUnackedSn);
  EXPECT_EQ(0, rw._numRRAtCurUnackedSn);
  // The full recount comes to the same.
  rw._firstUnackedSn = sn(2);
  // A wrong count on purpose: the full recount has to replace it with 1, not add to it.
  rw._numRRBehindCurUnackedSn = -1;
  ASSERT_EQ(1, COMMENDSrWriterService_updateLowestUnackedSnByAll(&rw, &ro, &oid, fakeService(), fakeWorker()));
  EXPECT_EQ(10u, rw._firstUnackedSn.low);
  EXPECT_EQ(1, rw._numRRBehindCurUnackedSn);
  EXPECT_EQ(0, rw._numRRAtCurUnackedSn);
  EXPECT_EQ((std::vector<uint32_t>{10, 10}), Announced::values);
}

TEST_F(WriterFirstUnackedTest, ReadersWithoutPositiveAcknowledgementsNeverSetTheMinimum) {
  rw._firstUnackedSn = sn(1);
  Reader &silent = reader(1, 2);
  // Set after the reader was listed, so the matching count on the next line is raised by hand. Its
  // 2 is then passed over and the 6 of the other reader wins.
  silent.ro.disablePositiveAcks = 1;
  ++rw._numPositiveAcksDisabledRR;
  reader(2, 6);
  ASSERT_EQ(1, COMMENDSrWriterService_updateLowestUnackedSnByAll(&rw, &ro, &oid, fakeService(), fakeWorker()));
  EXPECT_EQ(6u, rw._firstUnackedSn.low);
  EXPECT_EQ(1, rw._numRRAtCurUnackedSn);
  // An empty list moves the writer to the last available number + 1.
  COMMENDSrWriterRW empty = rw;
  // The copied head still refers to the nodes of rw, so the list is started afresh to make it
  // truly empty.
  REDAInlineList_init(&empty._unicastPendingAckList);
  empty._firstUnackedSn = sn(3);
  ASSERT_EQ(1, COMMENDSrWriterService_updateLowestUnackedSnByAll(&empty, &ro, &oid, fakeService(), fakeWorker()));
  EXPECT_EQ(21u, empty._firstUnackedSn.low);
}

// Counters that do not match the reader's place force a recount instead of dropping the
// acknowledgement with the counters left stale.
TEST_F(WriterFirstUnackedTest, MismatchedCountersAskForARecount) {
  rw._firstUnackedSn = sn(5);
  reader(1, 5);
  reader(2, 9);
  rw._numRRAtCurUnackedSn = 0;  // lost track
  // Moving from 0 to 1 would take the "at" counter from 0 to -1. The result 2 asks the caller for
  // a recount, and the flag on the writer records the same.
  EXPECT_EQ(2, COMMENDSrWriterService_updateUnackedCounters(&rw, 0, 1, "test"));
  EXPECT_EQ(1, rw._recomputeFirstUnackedByAll);
  // A negative number of active readers cannot be repaired by a recount, so the call fails with 0
  // and logs the condition.
  rw._numActiveRR = -1;
  WriterLogCapture log;
  EXPECT_EQ(0, COMMENDSrWriterService_updateUnackedCounters(&rw, 0, 1, "test"));
  EXPECT_TRUE(log.contains("rwWriter->_numActiveRR < 0")) << log.text();
}

// In prev and next, -1 is behind the writer's number, 0 at it and 1 ahead of it; at and behind are
// the expected changes. In {-1, 0, 1, -1} a reader catches up: "at" goes from 1 to 2 and "behind"
// from 1 to 0.
TEST(WriterCounterTableTest, ListedReadersMoveBetweenAtAndBehind) {
  struct Case {
    int prev, next, at, behind;
  } cases[] = {{-1, -1, 0, 0}, {-1, 0, 1, -1}, {-1, 1, 0, -1}, {0, -1, -1, 1}, {0, 0, 0, 0},
               {0, 1, -1, 0},  {1, -1, 0, 1},  {1, 0, 1, 0},   {1, 1, 0, 0}};
  for (const Case &c : cases) {
    COMMENDSrWriterRW rw{};
    // Three readers, one in each position. No case then takes a counter below 0 or the two
    // counters together above 3.
    rw._numActiveRR = 3;
    rw._numRRAtCurUnackedSn = 1;
    rw._numRRBehindCurUnackedSn = 1;
    ASSERT_EQ(1, COMMENDSrWriterService_updateUnackedCounters(&rw, c.prev, c.next, "test"));
    EXPECT_EQ(1 + c.at, rw._numRRAtCurUnackedSn) << c.prev << "," << c.next;
    EXPECT_EQ(1 + c.behind, rw._numRRBehindCurUnackedSn) << c.prev << "," << c.next;
  }
}

// Runs against a real service, because the highest written numbers are read from locator records
// through a cursor.
class WriterReaderUnackedTest : public WriterServiceFixture {
 protected:
  void SetUp() override {
    WriterServiceFixture::SetUp();
    ASSERT_TRUE(makeService());
    REDAInlineList_init(&rw._unicastPendingAckList);
    REDAInlineList_init(&rw._multicastPendingAckList);
    rw.parent._lastAvailableSn = sn(20);
    rr.stats = &readerStats;
    REDAInlineListNode_init(&rr.pendingAckNode);
    rr.pendingAckRemovable = 1;
    locators = cursorOf(service->_locatorCursorPW[1]);
  }
  void TearDown() override {
    // The cursor came from a handle of the service, so it is finished before the base class
    // destroys the service.
    REDACursor_finish(locators);
    WriterServiceFixture::TearDown();
  }
  // Gives a new locator record the state it would have after sending: numbers up to `written` sent
  // and announced, with the last heartbeat at 50 seconds.
  REDAWeakReference locatorWritten(uint32_t destination, int32_t multicast, uint32_t written) {
    REDAWeakReference wr = addLocator(0x102, destination, multicast);
    REDACursor *c = cursorOf(service->_locatorCursorPW[0]);
    EXPECT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &wr));
    auto *l = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    l->highestWrittenSn = sn(written);
    l->highestSnAnnounced = sn(written);
    l->lastHbTime = {50, 0};
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
    return wr;
  }
  // Runs one update with the given lead and returns the reader's new number. State in rr carries
  // over between calls, yet the result can go down again: the test below sees 21, 12, 21 and 11.
  uint32_t update(uint32_t lead, int32_t track, REDASequenceNumber *announced = nullptr) {
    const REDASequenceNumber l = sn(lead);
    EXPECT_EQ(1, COMMENDSrWriterService_updateLowestUnackSn(announced, nullptr, track, &rw, locators, &ro, &rr, &l));
    return rr.firstUnackedSn.low;
  }
  COMMENDSrWriterRW rw{};
  COMMENDSrWriterRemoteReaderRO ro{};
  COMMENDSrWriterRemoteReaderRW rr{};
  COMMENDMatchedSubscriptionStats readerStats{};
  REDACursor *locators = nullptr;
};

TEST_F(WriterReaderUnackedTest, AReaderThatAcknowledgedAllItWasSentIsUpToDate) {
  // No locator at all: the lead, capped at the last available number + 1.
  EXPECT_EQ(21u, update(25, 1));
  // 12 lies below the cap of 21, so without locators the lead is taken as it is.
  EXPECT_EQ(12u, update(12, 1));
  // Everything sent through its unicast locators acknowledged: up to date.
  rr.unicastLocatorWRs[0] = locatorWritten(1, 0, 11);
  rr.unicastLocatorCount = 1;
  REDASequenceNumber announced{};
  // The locator sent up to 11 and the lead of 12 says that all of it arrived, so the reader jumps
  // to 20 + 1.
  EXPECT_EQ(21u, update(12, 1, &announced));
  EXPECT_EQ(11u, announced.low);
  EXPECT_EQ(21u, readerStats.first_unacknowledged_sample_sequence_number.low);
  EXPECT_EQ(50, rr.timeOfLastHeartbeat.sec);
  EXPECT_EQ(11u, update(11, 1));  // not past what was written
  // A reader with multicast locators is judged on those alone.
  rr.multicastLocatorWRs[0] = locatorWritten(2, 1, 15);
  rr.multicastLocatorCount = 1;
  // The multicast locator has sent up to 15, so a lead of 12 leaves 12 to 15 open. Judged on the
  // unicast locator's 11, the answer would again be 21.
  EXPECT_EQ(12u, update(12, 1));
  // Once everything written is acknowledged the reader leaves the pending list.
  ASSERT_EQ(1, COMMENDWriterService_addRRToUnicastPendingAckList(&rw, nullptr, nullptr, nullptr, &rr, 0, 0));
  EXPECT_EQ(1, rw._unicastPendingAckList._size);
  // A lead of 16 is past the 15 written, so the reader becomes up to date and is unlinked in the
  // same call.
  EXPECT_EQ(21u, update(16, 1));
  EXPECT_EQ(0, rw._unicastPendingAckList._size);
  EXPECT_EQ(nullptr, rr.pendingAckNode.inlineList);
}

}  // namespace
}  // namespace korvane::test

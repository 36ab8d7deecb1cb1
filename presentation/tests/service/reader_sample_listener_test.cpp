// The reader sample listener over the fixture's keyed reader: a DATA at a pair whose queues are
// not yet active, two local readers on one remote writer, a session index the writer never
// announced, losses a peer can state in any 32-bit count, the free count of a pair's stores, and
// the inline-QoS reader against hostile lists.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "presentation/service/reader_queue_notification.h"
#include "presentation/service/reader_sample_listener.h"
#include "presentation/tests/fixtures/reader_fixture.h"

namespace korvane::test {
namespace {

// Who a reader's listener heard from, by operation.
struct ReaderCalls {
  // This stays the first member, because of() casts the listener's address straight to the
  // enclosing object, and that only works at offset zero.
  PRESPsReaderListener listener{};
  std::vector<std::string> calls;
  int32_t lastLostTotal = 0;
  static ReaderCalls *of(PRESPsReaderListener *l) { return reinterpret_cast<ReaderCalls *>(l); }
  ReaderCalls() {
    // The lambdas capture nothing, so each one finds its own ReaderCalls through the listener
    // pointer it is passed.
    listener.onDataAvailable = [](PRESPsReaderListener *l, PRESPsReader *, REDAWorker *) {
      of(l)->calls.push_back("data");
    };
    listener.onLivelinessChanged = [](PRESPsReaderListener *l, PRESPsReader *, const void *, REDAWorker *) {
      of(l)->calls.push_back("liveliness");
    };
    listener.onSampleLost = [](PRESPsReaderListener *l, PRESPsReader *, const void *status, REDAWorker *) {
      of(l)->calls.push_back("lost");
      of(l)->lastLostTotal = static_cast<const PRESSampleLostStatus *>(status)->totalCount;
    };
  }
  // Matches the label exactly; a label that no callback pushes gives 0 rather than an error, so a
  // misspelt one would quietly satisfy an expectation of zero.
  int count(const std::string &what) const {
    int n = 0;
    for (const std::string &c : calls) n += c == what ? 1 : 0;
    return n;
  }
};

class ReaderSampleListenerTest : public ReaderFixture {
 protected:
  COMMENDReaderServiceSampleListener *sampleListener() { return &service_->protocolListeners.readerSampleListener; }
  void listenTo(PRESLocalEndpoint *e, ReaderCalls *calls, PRESStatusKind mask) {
    // The record keeps the address of the caller's object, so calls must stay alive and in place
    // while a delivery can still reach this reader. The mask replaces the one set before it.
    recordOf(e)->listener = &calls->listener;
    recordOf(e)->listenerMask = mask;
  }
  // A DATA of the writer's session as the reliable protocol hands it over.
  int deliver(const REDAWeakReference &match, int64_t sn, uint8_t key, int32_t value) {
    const REDASequenceNumber first = snOf(sn);
    // The step covers a single number: for sn 1 the call states 1 as the first and 2 as the next.
    const REDASequenceNumber next = snOf(sn + 1);
    const QEXNtpTime t = now();
    // The operation takes a mutable reference, so it gets a local copy; the caller's match stays
    // unchanged and can be used for a second delivery.
    REDAWeakReference storage = match;
    return sampleListener()->onNewData(sampleListener(), &first, &next, &sample(sn, key, value), -1, &t, &storage,
                                       worker_);
  }
};

TEST_F(ReaderSampleListenerTest, ADataActivatesThePairAndLandsInTheCollator) {
  ReaderCalls calls;
  listenTo(reader_, &calls, 0x80);
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w);
  // The pair has to start inactive, otherwise finding it active after the delivery would prove
  // nothing.
  ASSERT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE, matchOf(match)._state);

  EXPECT_EQ(1, deliver(match, 1, 7, 70)) << log_.text();
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, matchOf(match)._state);
  // This is a copy taken after the first DATA, so the check after the second DATA has to fetch the
  // record again.
  const PRESPsServiceRemoteWriterRW rw = remoteWriterOf(w);
  EXPECT_EQ(1, rw._matchedReaderCount);
  EXPECT_EQ(1, REDASequenceNumber_toInt64(rw.sessionSn[0]) == 1 ? 1 : 0) << "the session's highest number";
  EXPECT_EQ(1, calls.count("data"));
  EXPECT_EQ(0, reader_->parent.statusCondition.triggeredStatuses & 0x80u) << "the listener took it";
  // The listener only noted the call and took no data, so the one stored sample is still there to
  // be taken.
  EXPECT_EQ(1, takeAllCount());

  // A second DATA: the pair stays active, the writer's count stays, one more notification.
  EXPECT_EQ(1, deliver(match, 2, 7, 71));
  // The count moves when a pair becomes active, not with each sample.
  EXPECT_EQ(1, remoteWriterOf(w)._matchedReaderCount);
  EXPECT_EQ(2, calls.count("data"));
}

TEST_F(ReaderSampleListenerTest, OnlyTheFirstLocalReaderOfAWriterReportsItActive) {
  PRESLocalEndpoint *second = makeReader();
  ASSERT_NE(nullptr, second);
  ReaderCalls first, other;
  listenTo(reader_, &first, 0x1000 | 0x80);
  listenTo(second, &other, 0x1000 | 0x80);
  FixtureRemoteWriter &w = addRemoteWriter(1);
  // Both pairs refer to the same remote writer, so its matched reader count is shared and ends at
  // 2.
  const REDAWeakReference a = addMatch(w, reader_);
  const REDAWeakReference b = addMatch(w, second);
  // Both pairs are marked as reported before any DATA arrives, so the readers start alike and only
  // the order of delivery tells them apart.
  for (const REDAWeakReference &m : {a, b}) {
    modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], m,
                                     [](PRESPsServiceRrwRW &rw, const void *, const void *) { rw._isMatchReported = 1; });
  }
  // The order matters: the delivery to reader_ makes the writer active and raises that reader's
  // alive count to 1, while the later one finds it active and leaves the second reader at 0.
  EXPECT_EQ(1, deliver(a, 1, 1, 1));
  EXPECT_EQ(1, deliver(b, 1, 1, 1));
  EXPECT_EQ(1, recordOf(reader_)->statuses.livelinessChanged.aliveCount);
  EXPECT_EQ(0, recordOf(second)->statuses.livelinessChanged.aliveCount) << "the writer was already active";
  EXPECT_EQ(2, remoteWriterOf(w)._matchedReaderCount);
  EXPECT_EQ(1, first.count("data"));
  EXPECT_EQ(1, other.count("data"));
}

TEST_F(ReaderSampleListenerTest, ASessionTheWriterNeverAnnouncedStoresNothing) {
  FixtureRemoteWriter &w = addRemoteWriter(1, 1);
  // Session indexes start at 0, so a writer added with one session has no index 1.
  const REDAWeakReference session1 = addMatch(w, reader_, 1);
  log_.clear();
  EXPECT_EQ(0, deliver(session1, 1, 1, 1));
  EXPECT_TRUE(log_.contains("Internal failure: invalid remote writer's session id")) << log_.text();
  EXPECT_EQ(0, takeAllCount());
  // The refusal comes before activation, so a bad session index leaves the pair's state alone.
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE, matchOf(session1)._state);
}

TEST_F(ReaderSampleListenerTest, AnUnmatchedPairIsIgnored) {
  FixtureRemoteWriter &w = addRemoteWriter(1);
  // Invalid differs from inactive here: a DATA activates an inactive pair, but is turned away from
  // an invalid one.
  const REDAWeakReference match = addMatch(w, reader_, 0, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID);
  EXPECT_EQ(0, deliver(match, 1, 1, 1));
  EXPECT_TRUE(log_.contains("invalid pres psRemoteWriter")) << log_.text();
  EXPECT_EQ(0, takeAllCount());
}

// A peer states lost counts in 32 bits; "too many to count" and counts past the signed range
// saturate the reader's totals instead of turning them negative.
TEST_F(ReaderSampleListenerTest, LostCountsNeverMakeATotalNegative) {
  struct Row {
    int32_t lost;
    int32_t expectedTotal;
  };
  // A count past the signed range arrives as a negative int32_t: 2^31 as INT32_MIN and 2^32 - 1 as
  // -1. Read as unsigned, each exceeds INT32_MAX, so the total stops there.
  const Row rows[] = {
      {5, 5},
      {-1, INT32_MAX},                              // too many to count
      {INT32_MIN, INT32_MAX},                       // 2^31
      {static_cast<int32_t>(0xFFFFFFFFu), INT32_MAX},  // 2^32 - 1
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.lost);
    // The id grows with the number of writers already added, so no two rows share a writer.
    FixtureRemoteWriter &w = addRemoteWriter(static_cast<uint32_t>(writers_.size() + 1));
    const REDAWeakReference match = addMatch(w);
    // All rows use the same reader, so its totals are cleared first; otherwise a row's expected
    // total would include the losses of the rows before it.
    recordOf(reader_)->statuses.sampleLost = {};
    const REDASequenceNumber first = snOf(1);
    const QEXNtpTime t = now();
    REDAWeakReference storage = match;
    sampleListener()->onLostData(sampleListener(), &first, -1, &t, row.lost, &storage, worker_);
    EXPECT_EQ(row.expectedTotal, recordOf(reader_)->statuses.sampleLost.totalCount);
    // A second loss keeps the total where it saturated.
    sampleListener()->onLostData(sampleListener(), &first, -1, &t, row.lost, &storage, worker_);
    // The row with 5 losses reaches 10 here, which is why the check is not for equality. For the
    // saturated rows, at least INT32_MAX can only mean exactly INT32_MAX.
    EXPECT_GE(recordOf(reader_)->statuses.sampleLost.totalCount, row.expectedTotal);
    // The change count accumulates separately from the total and must not wrap either.
    EXPECT_GE(recordOf(reader_)->statuses.sampleLost.totalCountChange, 0);
  }
}

TEST(SaturatedCount, AddsWithinTheSignedRange) {
  EXPECT_EQ(7, PRESPsService_addSaturatedCount(5, 2));
  // The plain sum would be one past INT32_MAX.
  EXPECT_EQ(INT32_MAX, PRESPsService_addSaturatedCount(INT32_MAX - 1, 2));
  EXPECT_EQ(INT32_MAX, PRESPsService_addSaturatedCount(0, -1));
  // A total that is already negative gives the maximum too, not the arithmetic result of -4.
  EXPECT_EQ(INT32_MAX, PRESPsService_addSaturatedCount(-5, 1));
  EXPECT_EQ(0, PRESPsService_addSaturatedCount(0, 0));
}

TEST_F(ReaderSampleListenerTest, TheFreeCountIsTheLeastOverThePairsQueues) {
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w);
  REDAWeakReference storage = match;
  auto *queue = static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(matchOf(match)._collatorRemoteWriterQueue);
  // With a single collator queue, the least free count is simply that queue's own.
  EXPECT_EQ(PRESCstReaderCollator_getFreeCount(collator(), queue),
            sampleListener()->onGetFreeCount(sampleListener(), &storage, worker_));
  // Without queues nothing limits.
  const QEXNtpTime t = now();
  // The queues are handed back by hand, leaving the pair in place but with nothing to take a
  // minimum over.
  modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], match,
                                   [&](PRESPsServiceRrwRW &rw, const void *, const void *) {
                                     PRESPsService_returnMatchingRemoteWriterQueues(nullptr, nullptr, nullptr, &rw, &t,
                                                                                    &t, 1, 1);
                                   });
  // The minimum over no queues is the largest int32_t, so a caller sees no limit rather than no
  // room.
  EXPECT_EQ(0x7FFFFFFF, sampleListener()->onGetFreeCount(sampleListener(), &storage, worker_));
}

}  // namespace
}  // namespace korvane::test

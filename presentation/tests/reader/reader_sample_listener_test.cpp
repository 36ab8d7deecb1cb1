// The reader sample listener over the fixture's keyed reader: a DATA at a pair whose queues are
// not yet active, two local readers on one remote writer, a session index the writer never
// announced, losses a peer can state in any 32-bit count, the free count of a pair's stores, a
// keyed reader's commit and acknowledgement reaching only its collator, and the inline-QoS reader
// against hostile lists.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "presentation/conditions/condition.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/reader/reader_index_conditions.h"
#include "presentation/reader/reader_queue_notification.h"
#include "presentation/reader/reader_sample_listener.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/tests/fixtures/reader_fixture.h"
#include "presentation/tests/service/service_entity_fixture.h"

namespace korvane::test {
namespace {

// Who a reader's listener heard from, by operation.
struct ReaderCalls {
  PRESPsReaderListener listener{};
  std::vector<std::string> calls;
  int32_t lastLostTotal = 0;
  static ReaderCalls *of(PRESPsReaderListener *l) { return reinterpret_cast<ReaderCalls *>(l); }
  ReaderCalls() {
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
  int count(const std::string &what) const {
    int n = 0;
    for (const std::string &c : calls) n += c == what ? 1 : 0;
    return n;
  }
};

class ReaderSampleListenerTest : public ReaderFixture {
 protected:
  int32_t partitionReferenceCountOf(const char *text) { return partitionReferenceCount(service_, worker_, text); }
  COMMENDReaderServiceSampleListener *sampleListener() { return &service_->protocolListeners.readerSampleListener; }
  void listenTo(PRESLocalEndpoint *e, ReaderCalls *calls, PRESStatusKind mask) {
    recordOf(e)->listener = &calls->listener;
    recordOf(e)->listenerMask = mask;
  }
};

TEST_F(ReaderSampleListenerTest, ADataActivatesThePairAndLandsInTheCollator) {
  ReaderCalls calls;
  listenTo(reader_, &calls, 0x80);
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w);
  ASSERT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE, matchOf(match)._state);

  EXPECT_EQ(1, deliver(match, 1, 7, 70)) << log_.text();
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, matchOf(match)._state);
  const PRESPsServiceRemoteWriterRW rw = remoteWriterOf(w);
  EXPECT_EQ(1, rw._matchedReaderCount);
  EXPECT_EQ(1, REDASequenceNumber_toInt64(rw.sessionSn[0]) == 1 ? 1 : 0) << "the session's highest number";
  EXPECT_EQ(1, calls.count("data"));
  EXPECT_EQ(0, reader_->parent.statusCondition.triggeredStatuses & 0x80u) << "the listener took it";
  EXPECT_EQ(1, takeAllCount());

  // A second DATA: the pair stays active, the writer's count stays, one more notification.
  EXPECT_EQ(1, deliver(match, 2, 7, 71));
  EXPECT_EQ(1, remoteWriterOf(w)._matchedReaderCount);
  EXPECT_EQ(2, calls.count("data"));
  // The writer goes with its match, as matching removes them.
  removeRemoteWriter(w);
  EXPECT_EQ(0, tableRecordCount(worker_, service_->tables.readerMatchCursor[0]));
  EXPECT_EQ(0, tableRecordCount(worker_, service_->tables.remoteWriterCursor[0]));
}

TEST_F(ReaderSampleListenerTest, OnlyTheFirstLocalReaderOfAWriterReportsItActive) {
  PRESLocalEndpoint *second = makeReader();
  ASSERT_NE(nullptr, second);
  ReaderCalls first, other;
  listenTo(reader_, &first, 0x1000 | 0x80);
  listenTo(second, &other, 0x1000 | 0x80);
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference a = addMatch(w, reader_);
  const REDAWeakReference b = addMatch(w, second);
  for (const REDAWeakReference &m : {a, b}) {
    modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], m,
                                     [](PRESPsServiceRrwRW &rw, const void *, const void *) { rw._isMatchReported = 1; });
  }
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
  const REDAWeakReference session1 = addMatch(w, reader_, 1);
  log_.clear();
  EXPECT_EQ(0, deliver(session1, 1, 1, 1));
  EXPECT_TRUE(log_.contains("Internal failure: invalid remote writer's session id")) << log_.text();
  EXPECT_EQ(0, takeAllCount());
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE, matchOf(session1)._state);
}

TEST_F(ReaderSampleListenerTest, AnUnmatchedPairIsIgnored) {
  FixtureRemoteWriter &w = addRemoteWriter(1);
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
  const Row rows[] = {
      {5, 5},
      {-1, INT32_MAX},                              // too many to count
      {INT32_MIN, INT32_MAX},                       // 2^31
      {static_cast<int32_t>(0xFFFFFFFFu), INT32_MAX},  // 2^32 - 1
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.lost);
    FixtureRemoteWriter &w = addRemoteWriter(static_cast<uint32_t>(writers_.size() + 1));
    const REDAWeakReference match = addMatch(w);
    recordOf(reader_)->statuses.sampleLost = {};
    const REDASequenceNumber first = snOf(1);
    const QEXNtpTime t = now();
    REDAWeakReference storage = match;
    sampleListener()->onLostData(sampleListener(), &first, -1, &t, row.lost, &storage, worker_);
    EXPECT_EQ(row.expectedTotal, recordOf(reader_)->statuses.sampleLost.totalCount);
    // A second loss keeps the total where it saturated.
    sampleListener()->onLostData(sampleListener(), &first, -1, &t, row.lost, &storage, worker_);
    EXPECT_GE(recordOf(reader_)->statuses.sampleLost.totalCount, row.expectedTotal);
    EXPECT_GE(recordOf(reader_)->statuses.sampleLost.totalCountChange, 0);
  }
}

TEST(SaturatedCount, AddsWithinTheSignedRange) {
  EXPECT_EQ(7, PRESPsService_addSaturatedCount(5, 2));
  EXPECT_EQ(INT32_MAX, PRESPsService_addSaturatedCount(INT32_MAX - 1, 2));
  EXPECT_EQ(INT32_MAX, PRESPsService_addSaturatedCount(0, -1));
  EXPECT_EQ(INT32_MAX, PRESPsService_addSaturatedCount(-5, 1));
  EXPECT_EQ(0, PRESPsService_addSaturatedCount(0, 0));
}

// A store's outputs added to a committal record: the query-condition words the store reported
// (bit i-1 of its word 0 for word i, up to word 32) replace the record's, the others stay.
TEST(StoreOutputs, AnAddedStoreOverwritesOnlyTheQueryWordsItReported) {
  PRESReaderQueueComittalInfo ci{};
  for (int i = 1; i < PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS; ++i) ci.queryConditionState[i] = 0x100u + i;
  ci.queryConditionState[0] = 0x2;
  PRESReaderQueueStoreOutputs out;
  out.queryState[0] = (1u << 0) | (1u << 6) | (1u << 31);
  for (int i = 1; i < PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS; ++i) out.queryState[i] = 0xA00u + i;
  out.into(&ci, false);
  EXPECT_EQ((1u << 0) | (1u << 1) | (1u << 6) | (1u << 31), ci.queryConditionState[0]);
  for (int i = 1; i < PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS; ++i) {
    const bool reported = i == 1 || i == 7 || i == 32;
    EXPECT_EQ(reported ? 0xA00u + i : 0x100u + i, ci.queryConditionState[i]) << "word " << i;
  }
}

TEST_F(ReaderSampleListenerTest, TheFreeCountIsTheLeastOverThePairsQueues) {
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w);
  REDAWeakReference storage = match;
  auto *queue = static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(matchOf(match)._collatorRemoteWriterQueue);
  const int32_t own = PRESCstReaderCollator_getFreeCount(collator(), queue);
  EXPECT_EQ(own, sampleListener()->onGetFreeCount(sampleListener(), &storage, worker_));
  // A second store of the pair that holds at most 3 samples of a writer limits the pair.
  PRESLocalEndpoint *other = makeReader();
  ASSERT_NE(nullptr, other);
  PRESCstReaderCollator *small =
      remakeCollator(other, [](PRESCstReaderCollatorProperty &p) { p.maxSamplesPerRemoteWriter = 3; });
  ASSERT_NE(nullptr, small);
  withRemoteWriter(w, [&](const PRESPsServiceRemoteWriterRO &ro, const PRESPsServiceRemoteWriterRW &rw) {
    int failReason = 0;
    REDASequenceNumber lastSn{};
    const PRESLifespanQosPolicy lifespan = {rw.lifespanQosPolicy};
    PRESCstReaderCollatorRemoteWriterQueue *q = PRESCstReaderCollator_getRemoteWriterQueue(
        small, &failReason, &lastSn, &w.guid, &ro.virtualGuid, &ro.groupVirtualGuid, &lifespan, nullptr,
        &ro.serviceQosPolicy, &ro.entityName.roleName, &ro.presentationQosPolicy, &rw.propertyQosPolicy, 0);
    ASSERT_NE(nullptr, q) << log_.text();
    modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], match,
                                     [&](PRESPsServiceRrwRW &m, const void *, const void *) {
                                       REDAInlineList_addNodeToBackEA(
                                           &m._remoteWriterQueueList,
                                           &PRESCstReaderCollator_getRemoteWriterQueueNode(small, q)->node);
                                     });
  });
  ASSERT_GT(own, 3);
  EXPECT_EQ(3, sampleListener()->onGetFreeCount(sampleListener(), &storage, worker_)) << "the least of the stores";
  // Without queues nothing limits.
  const QEXNtpTime t = now();
  modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], match,
                                   [&](PRESPsServiceRrwRW &rw, const void *, const void *) {
                                     PRESPsService_returnMatchingRemoteWriterQueues(nullptr, nullptr, nullptr, &rw, &t,
                                                                                    &t, 1, 1);
                                   });
  EXPECT_EQ(0x7FFFFFFF, sampleListener()->onGetFreeCount(sampleListener(), &storage, worker_));
}

TEST_F(ReaderSampleListenerTest, AnAnonymousSampleGoesToTheReadersCollator) {
  ReaderCalls calls;
  listenTo(reader_, &calls, 0x80);
  COMMENDReaderServiceSampleListener *anon = &service_->protocolListeners.anonReaderSampleListener;
  REDAWeakReference storage = reinterpret_cast<PRESPsReader *>(reader_)->selfReference;
  const QEXNtpTime t = now();
  const REDASequenceNumber sn = snOf(1);
  const REDASequenceNumber unknown = {-1, 0xFFFFFFFFu};
  EXPECT_EQ(1, anon->onNewData(anon, &sn, &unknown, &sample(1, 4, 40), -1, &t, &storage, worker_)) << log_.text();
  EXPECT_EQ(1, calls.count("data"));
  EXPECT_EQ(1, takeAllCount());
  // A reader that is gone takes nothing.
  reader_->parent.state.store(PRES_ENTITY_STATE_DESTROYED);
  EXPECT_EQ(0, anon->onNewData(anon, &sn, &unknown, &sample(2, 4, 41), -1, &t, &storage, worker_));
  EXPECT_TRUE(log_.contains("pres psReader already destroyed"));
  reader_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
}

// A keyed reader's commit, virtual heartbeat and application acknowledgement (explicit, so that
// taking acknowledges nothing) go to its collator:
// a sample held behind a missing one becomes available with the commit that passes the gap, and
// none of them reaches the plain queue (whose stand-ins fail the test when reached).
TEST_F(ReaderSampleListenerTest, AKeyedReaderCommitsAndAcknowledgesThroughItsCollator) {
  ASSERT_NE(nullptr, remakeCollator(reader_, [](PRESCstReaderCollatorProperty &property) {
    property.reliabilityQos.acknowledgmentKind = PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
  }));
  ReaderCalls calls;
  listenTo(reader_, &calls, 0x80);
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w);
  REDAWeakReference storage = match;
  const QEXNtpTime t = now();
  // Sample 2 while 1 is still missing: stored, held back.
  const REDASequenceNumber one = snOf(1);
  EXPECT_EQ(1, sampleListener()->onNewData(sampleListener(), &one, &one, &sample(2, 3, 30), -1, &t, &storage,
                                           worker_))
      << log_.text();
  EXPECT_EQ(0, calls.count("data"));
  EXPECT_EQ(0, takeAllCount());
  // The writer's gap moves the first relevant number past both: the held sample is delivered.
  const REDASequenceNumber three = snOf(3);
  EXPECT_EQ(1, sampleListener()->onCommitData(sampleListener(), &three, -1, &t, &storage, worker_));
  EXPECT_EQ(1, calls.count("data")) << log_.text();
  EXPECT_EQ(1, takeAllCount());
  // A virtual heartbeat for a reader without virtual writers makes nothing available.
  REDAInlineList writers;
  REDAInlineList_init(&writers);
  MIGRtpsWriterInfoList infoList{};
  infoList.writerInfoList = &writers;
  EXPECT_EQ(1, sampleListener()->onHbVirtual(sampleListener(), &infoList, &t, &storage, worker_));
  EXPECT_EQ(1, calls.count("data"));
  // The active pair's acknowledgement is its collator queue's.
  auto *queue = static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(matchOf(match)._collatorRemoteWriterQueue);
  ASSERT_NE(nullptr, queue);
  MIGRtpsAppAck appAck{};
  appAck.virtualWriterCount = 77;
  EXPECT_EQ(1, sampleListener()->onGetAppAck(sampleListener(), &storage, &appAck, worker_)) << log_.text();
  EXPECT_EQ(queue->acknowledgementState.virtualWriterCount, appAck.virtualWriterCount);
  EXPECT_EQ(queue->acknowledgementState.hasIntervals, appAck.hasIntervals);
  // A confirmation that names no virtual writer changes nothing and succeeds.
  REDAInlineList confirmed;
  REDAInlineList_init(&confirmed);
  MIGRtpsAppAck confirmation{};
  ASSERT_EQ(1, MIGRtpsAppAck_setFromList(&confirmation, &confirmed));
  EXPECT_EQ(1, sampleListener()->onAppAckConf(sampleListener(), &storage, &confirmation, &t, worker_)) << log_.text();
  EXPECT_FALSE(log_.contains("acknowledgement")) << log_.text();
}

// A DATA that the reader's index holds sets the index condition on it, once every record of the
// notification was handled.
TEST_F(ReaderSampleListenerTest, ADataSetsTheIndexConditionThatHoldsIt) {
  auto *reader = reinterpret_cast<PRESPsReader *>(reader_);
  ASSERT_EQ(1, PRESPsReader_createIndexI(
                   reader, "by value", [](const PRESSampleInfo *, const PRESSampleInfo *) { return 0; }, worker_))
      << log_.text();
  const PRESSampleInfo reference{};
  PRESPsIndexCondition *condition = PRESPsReader_createIndexConditionI(reader, "by value", &reference, -1, -1, -1,
                                                                      worker_);
  ASSERT_NE(nullptr, condition) << log_.text();
  EXPECT_EQ(0, PRESCondition_get_trigger_value(&condition->_base, worker_));
  FixtureRemoteWriter &w = addRemoteWriter(1);
  EXPECT_EQ(1, deliver(addMatch(w), 1, 5, 50));
  EXPECT_EQ(1, PRESCondition_get_trigger_value(&condition->_base, worker_)) << "the notification set it";
  EXPECT_EQ(1, takeAllCount());
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteIndexCondition(reader, &condition->_base, worker_));
  EXPECT_EQ(1, PRESPsReader_deleteIndexI(reader, "by value", worker_));
}

// The application takes what is available inside its data-available callback, so that each retry
// of the collator's committal brings the next held sample: one notification per successful retry,
// none once a retry brings nothing.
TEST_F(ReaderSampleListenerTest, AKeyedReaderIsNotifiedOncePerSuccessfulRetry) {
  // One sample per instance: writer A's second and third samples of key 1 wait in its queue.
  ASSERT_NE(nullptr, remakeCollator(reader_, [](PRESCstReaderCollatorProperty &property) {
    property.historyQos.kind = PRES_KEEP_ALL_HISTORY_QOS;
    property.maxSamplesPerInstance = 1;
  }));
  static std::function<int32_t()> takeEverything;
  static std::vector<int32_t> takenPerCall;
  static bool taking;
  takeEverything = [this] { return takeAllCount(); };
  takenPerCall.clear();
  taking = false;
  PRESPsReaderListener listener{};
  listener.onDataAvailable = [](PRESPsReaderListener *, PRESPsReader *, REDAWorker *) {
    takenPerCall.push_back(taking ? takeEverything() : 0);
  };
  reader()->listener = &listener;
  reader()->listenerMask = 0x80;
  FixtureRemoteWriter &a = addRemoteWriter(1);
  FixtureRemoteWriter &b = addRemoteWriter(2);
  const REDAWeakReference ma = addMatch(a);
  const REDAWeakReference mb = addMatch(b);
  EXPECT_EQ(1, deliver(ma, 1, 1, 11));
  ASSERT_EQ(1u, takenPerCall.size()) << "the first sample, left unread; its retry brings nothing";
  // Refused for the instance limit: no data available, no notification, nothing retried.
  deliver(ma, 2, 1, 12);
  deliver(ma, 3, 1, 13);
  EXPECT_EQ(1u, takenPerCall.size());
  EXPECT_EQ(nullptr, REDAInlineList_getFirst(PRESCstReaderCollator_getCommittalInfoList(collator())))
      << "a record without data available leaves the list";
  // Writer B's sample of another instance: the application takes everything each time.
  taking = true;
  EXPECT_EQ(1, deliver(mb, 1, 2, 21));
  EXPECT_EQ((std::vector<int32_t>{0, 2, 1, 1}), takenPerCall);
  EXPECT_EQ(nullptr, REDAInlineList_getFirst(PRESCstReaderCollator_getCommittalInfoList(collator())));
  reader()->listener = nullptr;
}

// A record whose store made nothing available is reported and removed without a retry: a held
// sample that a retry of the collator's committal would release stays held.
TEST_F(ReaderSampleListenerTest, ARecordWithNothingAvailableIsNotRetried) {
  ASSERT_NE(nullptr, remakeCollator(reader_, [](PRESCstReaderCollatorProperty &property) {
    property.historyQos.kind = PRES_KEEP_ALL_HISTORY_QOS;
    property.maxSamplesPerInstance = 1;
  }));
  ReaderCalls calls;
  listenTo(reader_, &calls, 0x80 | 0x2);
  FixtureRemoteWriter &a = addRemoteWriter(1);
  FixtureRemoteWriter &b = addRemoteWriter(2);
  const REDAWeakReference ma = addMatch(a);
  REDAWeakReference mb = addMatch(b);
  EXPECT_EQ(1, deliver(ma, 1, 1, 11));
  deliver(ma, 2, 1, 12);  // held: the instance holds its one sample
  EXPECT_EQ(1, calls.count("data"));
  EXPECT_EQ(1, takeAllCount()) << "the first; the second waits for a retry";
  // A loss at the other writer: reported, and no retry releases the held sample.
  const REDASequenceNumber first = snOf(1);
  const QEXNtpTime t = now();
  sampleListener()->onLostData(sampleListener(), &first, -1, &t, 1, &mb, worker_);
  EXPECT_EQ(1, calls.count("lost"));
  EXPECT_EQ(1, calls.count("data"));
  EXPECT_EQ(0, takeAllCount());
  EXPECT_EQ(nullptr, REDAInlineList_getFirst(PRESCstReaderCollator_getCommittalInfoList(collator())));
  // Data at the other writer retries the committal, which releases it.
  EXPECT_EQ(1, deliver(mb, 1, 2, 21));
  EXPECT_EQ(2, takeAllCount());
  reader()->listener = nullptr;
}

// The inline-QoS reader against lists a peer can send: each row a list, what the reader answers,
// the bits it reports and the values it applied.
TEST_F(ReaderSampleListenerTest, TheInlineQosReaderStaysWithinEachParameter) {
  auto le16 = [](std::vector<char> &b, uint16_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
  };
  auto le32 = [](std::vector<char> &b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto param = [&](uint16_t id, std::vector<uint32_t> words) {
    std::vector<char> b;
    le16(b, id);
    le16(b, static_cast<uint16_t>(4 * words.size()));
    for (uint32_t w : words) le32(b, w);
    return b;
  };
  auto header = [&](uint16_t id, uint16_t length) {
    std::vector<char> b;
    le16(b, id);
    le16(b, length);
    return b;
  };
  auto cat = [](std::initializer_list<std::vector<char>> parts) {
    std::vector<char> out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const std::vector<char> sentinel = header(1, 0);
  // Two names, "A" and "B", each with its terminator and padded to four octets.
  std::vector<char> partition = header(0x29, 20);
  le32(partition, 2);
  le32(partition, 2);
  partition.insert(partition.end(), {'A', 0, 0, 0});
  le32(partition, 2);
  partition.insert(partition.end(), {'B', 0, 0, 0});
  struct Row {
    const char *what;
    std::vector<char> list;
    int result;
    uint32_t bitmap;
    int32_t strength;
    int32_t deadlineSec;
  };
  const Row rows[] = {
      {"every value", cat({param(0x6, {9}), param(0x23, {3, 0}), param(0x27, {0, 5}), param(0x2B, {4, 0}), sentinel}),
       1, 0x4 | 0x8 | 0x20 | 0x400, 9, 3},
      {"a length near 0xFFFC runs past the list", cat({param(0x6, {9}), header(0x23, 0xFFFC), param(0x23, {3, 0}), sentinel}),
       0, 0x20, 9, -1},
      {"a value past its parameter", cat({header(0x23, 4), std::vector<char>{1, 0, 0, 0}, param(0x6, {9}), sentinel}), 0,
       0x20, 9, -1},
      {"no sentinel: the last parameter has no list after it", cat({param(0x6, {9})}), 0, 0, 0, -1},
      {"skipped and unknown parameters", cat({param(0x70, {1, 2, 3, 4}), param(0x1A, {0}), param(0x7777, {5}), sentinel}),
       1, 0, 0, -1},
      {"a partition list", cat({partition, sentinel}), 1, 0x80, 0, -1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<char> bytes = row.list;
    MIGGeneratorSample s{};
    s.flags = 0x01 | 0x02;
    s.inlineQos = {static_cast<int32_t>(bytes.size()), bytes.data()};
    s.inlineQosLength = static_cast<int32_t>(bytes.size());
    PRESPsServiceRemoteWriterRW rw{};
    rw.deadlineQosPolicy = {-1, 0};
    uint32_t bitmap = 0;
    EXPECT_EQ(row.result, PRESPsService_readerDeserializeInlineQos(service_, &bitmap, &s, &rw, worker_));
    EXPECT_EQ(row.bitmap, bitmap);
    EXPECT_EQ(row.strength, rw.strength);
    EXPECT_EQ(row.deadlineSec, rw.deadlineQosPolicy.sec);
    if ((bitmap & 0x80) != 0) {
      EXPECT_EQ(1, partitionReferenceCountOf("A,B"));
      PRESPsQosTable_removePartition(service_, &rw.partitionWR, worker_);
    }
  }
  // No inline QoS: nothing to read.
  MIGGeneratorSample none{};
  PRESPsServiceRemoteWriterRW rw{};
  EXPECT_EQ(1, PRESPsService_readerDeserializeInlineQos(service_, nullptr, &none, &rw, worker_));
  EXPECT_EQ(0, PRESPsService_readerDeserializeInlineQos(service_, nullptr, nullptr, &rw, worker_));
}

}  // namespace
}  // namespace korvane::test

// Loans, take and pruning of a real unkeyed reader queue: samples are stored through the queue's
// own store and committed in order, then read, taken, lent and expired while the count oracle
// checks the queue after every step; the delete is refused while a loan is out and gives back
// every heap block afterwards.
#include <gtest/gtest.h>

#include <functional>

#include "presentation/reader_queue/reader_queue_prune.h"
#include "presentation/tests/collator/collator_read_fixture.h"
#include "presentation/tests/fixtures/reader_queue_fixture.h"
#include "presentation/tests/fixtures/received_data_builder.h"

namespace korvane::test {
namespace {

constexpr QEXNtpTime kNever = {0x7FFFFFFF, 0xFFFFFFFFu};

class ReaderQueueTakeTest : public ReaderQueueTest {
 protected:
  // A matched writer n whose virtual GUID is its own (none announced).
  PRESPsReaderQueueRemoteWriterQueue *addWriter(uint32_t n, QEXNtpTime lifespan = kNever,
                                                PRESPsReaderQueue *target = nullptr) {
    const MIGRtpsGuid guid = guidOf(n);
    const MIGRtpsGuid none{};
    const PRESLifespanQosPolicy lifespanQos = {lifespan};
    const PRESServiceQosPolicy service{0};
    const PRESPresentationQosPolicy presentation = prop_.presentationQos;
    const char *const roleName = nullptr;
    int reason = 0;
    return PRESPsReaderQueue_getRemoteWriterQueue(target != nullptr ? target : queue_, &reason, nullptr, &guid, &none,
                                                  &none, &lifespanQos, nullptr, &service, &roleName, &presentation,
                                                  nullptr, 0);
  }
  // Stores the DATA of sample sn with value in the writer's queue, as the receive path stores it,
  // and commits the writer's samples below sn + 1.
  int storeAndCommit(PRESPsReaderQueueRemoteWriterQueue *w, int64_t sn, int32_t value) {
    return storeAndCommit(w, build(sampleSpec(sn, value)), sn + 1);
  }
  // The same into another queue of the test.
  int storeAndCommitInto(PRESPsReaderQueue *target, PRESPsReaderQueueRemoteWriterQueue *w, int64_t sn, int32_t value) {
    PRESPsReaderQueue *own = queue_;
    queue_ = target;
    const int r = storeAndCommit(w, sn, value);
    queue_ = own;
    return r;
  }
  // A DATA_BATCH from sn on with one sample per value (records with data only), committed.
  int storeBatchAndCommit(PRESPsReaderQueueRemoteWriterQueue *w, int64_t sn, const std::vector<int32_t> &values) {
    MIGGeneratorSample &data = build(sampleSpec(sn, 0));
    batchPayload_.assign(data.data.pointer, data.data.pointer + 4);  // the encapsulation header
    batchInfo_.clear();
    for (int32_t v : values) {
      const std::vector<char> sample = builder_.payloadOf(0, v, false);
      appendBatchRecord(&batchInfo_, kRecordData, 4, static_cast<uint32_t>(sample.size() - 4), 0, {});
      batchPayload_.insert(batchPayload_.end(), sample.begin() + 4, sample.end());
    }
    data.data = {static_cast<int32_t>(batchPayload_.size()), batchPayload_.data()};
    data.batchSampleInfo = {static_cast<int32_t>(batchInfo_.size()), batchInfo_.data()};
    data.batchSampleCount = static_cast<int32_t>(values.size());
    return storeAndCommit(w, data, sn + static_cast<int64_t>(values.size()), 1);
  }
  int storeAndCommit(PRESPsReaderQueueRemoteWriterQueue *w, MIGGeneratorSample &data, int64_t firstRelevant,
                     int inBatch = 0, const std::function<void(PRESPsReaderQueueEntry *)> &tweak = {}) {
    const int64_t sn = REDASequenceNumber_toInt64(data.sn);
    REDAInlineList list;
    REDAInlineList_init(&list);
    int failReason = 0;
    int32_t count = 0;
    if (!PRESPsReaderQueue_storeSampleToEntry(queue_, &failReason, &count, &list, w, &data, nullptr, nullptr, 0,
                                              inBatch, 0, 1, 1, worker_)) {
      ADD_FAILURE() << "sample " << sn << " not stored";
      return 0;
    }
    while (REDAInlineListNode *n = REDAInlineList_getFirst(&list)) {
      REDAInlineList_removeNodeEA(&list, n);
      auto *entry = reinterpret_cast<PRESPsReaderQueueEntry *>(n);
      if (tweak) tweak(entry);
      EXPECT_NE(REDASkiplist_assertNodeEA(&w->entryList, nullptr, entry, 0, 0), nullptr);
      w->storedSampleCount += entry->sampleCount;
      w->heldSampleCount += entry->sampleCount;
      q()._sampleCount += entry->sampleCount;
    }
    int32_t lost = 0, lostReason = 0, rejected = 0, rejectedReason = 0;
    const REDASequenceNumber first = snOf(firstRelevant);
    const QEXNtpTime now = manual_.now;
    return PRESPsReaderQueue_commitData(queue_, &lost, &lostReason, &rejected, &rejectedReason, w, &first, -1, &now,
                                        &now, &readConditionState_, queryConditionState_, worker_);
  }
  int prune() {
    const QEXNtpTime now = manual_.now;
    return PRESPsReaderQueue_pruneAndUpdate(queue_, &now, 0, 0, nullptr, 0, nullptr, 0, &readConditionState_,
                                            queryConditionState_);
  }
  std::vector<char> batchPayload_;
  std::vector<char> batchInfo_;

  int32_t infosInUse() {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(q()._infoPool, &info);
    return info.buffersInUse;
  }
};

TEST_F(ReaderQueueTakeTest, KeepLastOneWithASampleLentReplacesItAndReturnsItAtTheLoansEnd) {
  keepLast(1);
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(storeAndCommit(w, 1, 10), 1);
  std::vector<TakenSample> lent = readOrTake(false, -1, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK,
                                             PRES_ANY_STATE_MASK, nullptr, true);
  ASSERT_EQ(valuesOf(lent), (std::vector<int32_t>{10}));
  expectOracle("sample 1 lent");
  // The depth withdraws the lent sample; its storage waits for the loan.
  storeAndCommit(w, 2, 20);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{20}));
  EXPECT_EQ(q()._sampleCount, 2) << "the lent sample still occupies its room";
  expectOracle("sample 2 replaced the lent one");
  finishLoan();
  EXPECT_EQ(q()._sampleCount, 1);
  EXPECT_EQ(q()._outstandingLoanCount, 0);
  expectOracle("loan returned");
  EXPECT_EQ(valuesOf(takeAll()), (std::vector<int32_t>{20}));
  expectOracle("taken");
}

TEST_F(ReaderQueueTakeTest, DeleteIsRefusedWhileALoanIsOutAndLeavesNothingAfterwards) {
  keepAll();
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  storeAndCommit(w, 1, 10);
  storeAndCommit(w, 2, 20);
  readOrTake(true, 1, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, nullptr, true);
  EXPECT_EQ(PRESPsReaderQueue_hasOutstandingLoans(queue_), 1);
  PRESPsReaderQueue_delete(queue_);
  EXPECT_TRUE(log_.contains("me->_outstandingLoanCount != 0"));
  // Still whole: the loan ends and the rest is taken.
  finishLoan();
  EXPECT_EQ(valuesOf(takeAll()), (std::vector<int32_t>{20}));
  expectOracle("after the refused delete");
  // destroyQueue (TearDown) checks that every heap block came back.
}

TEST_F(ReaderQueueTakeTest, ATakeRemovesEntriesAtOnceAndTheirStorageGoesAtFinish) {
  keepAll();
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  for (int64_t sn = 1; sn <= 3; ++sn) storeAndCommit(w, sn, static_cast<int32_t>(10 * sn));
  std::vector<TakenSample> taken = readOrTake(true, 2, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK,
                                              PRES_ANY_STATE_MASK, nullptr, true);
  EXPECT_EQ(valuesOf(taken), (std::vector<int32_t>{10, 20}));
  EXPECT_EQ(q()._polledSampleCount, 1);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{30}));
  EXPECT_EQ(q()._sampleCount, 3) << "taken samples keep their room while lent";
  EXPECT_EQ(infosInUse(), 2);
  expectOracle("two taken, lent");
  finishLoan();
  EXPECT_EQ(q()._sampleCount, 1);
  EXPECT_EQ(infosInUse(), 0);
  expectOracle("loan returned");
  // The NOT_READ-only read starts at the first unread entry.
  EXPECT_EQ(valuesOf(readOrTake(false, -1, PRES_NOT_READ_SAMPLE_STATE)), (std::vector<int32_t>{30}));
  EXPECT_TRUE(readOrTake(false, -1, PRES_NOT_READ_SAMPLE_STATE).empty());
  expectOracle("read");
}

TEST_F(ReaderQueueTakeTest, ExpiredSamplesGoAtTheReadThatMeetsThemOrAtTheFinishOfTheirLoan) {
  keepAll();
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1, QEXNtpTime{5, 0});
  storeAndCommit(w, 1, 10);
  manual_.now.sec += 3;
  storeAndCommit(w, 2, 20);
  // Lent, then the first one expires while out: the finish prunes it.
  readOrTake(false, 1, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, nullptr, true);
  manual_.now.sec += 3;
  finishLoan();
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{20}));
  EXPECT_EQ(q()._sampleCount, 1);
  expectOracle("expired at the loan's end");
  // The second one expires unlent: the read that meets it removes it and returns nothing.
  manual_.now.sec += 3;
  EXPECT_TRUE(readAll().empty());
  EXPECT_EQ(q()._polledSampleCount, 0);
  EXPECT_EQ(q()._sampleCount, 0);
  expectOracle("expired at the read");
}

TEST_F(ReaderQueueTakeTest, OnePassRemovesEveryExpiredSampleAndTheReadConditionStopsTriggering) {
  keepAll();
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1, QEXNtpTime{1, 0});
  for (int64_t sn = 1; sn <= 3; ++sn) storeAndCommit(w, sn, static_cast<int32_t>(sn));
  EXPECT_NE(readConditionState_, 0u);
  manual_.now.sec += 1;  // an expiration equal to now has passed
  EXPECT_EQ(prune(), 1);
  EXPECT_EQ(readConditionState_, 0u) << "nothing left for a read condition";
  EXPECT_EQ(q()._polledSampleCount, 0);
  EXPECT_EQ(q()._sampleCount, 0);
  expectOracle("after the pass");
}

TEST_F(ReaderQueueTakeTest, AFiniteAutopurgeDelaySetAfterCreationPurgesWhenTheWritersGo) {
  keepAll();
  ASSERT_TRUE(create());  // every lifecycle delay infinite
  const QEXNtpTime now = manual_.now;
  const PRESReaderDataLifecycleQosPolicy purgeAtOnce{QEXNtpTime{0, 0}, kNever, kNever};
  uint32_t state = 0;
  PRESPsReaderQueue_setReaderDataLifecyclePolicy(queue_, &purgeAtOnce, &now, &state, worker_);
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  storeAndCommit(w, 1, 10);
  storeAndCommit(w, 2, 20);
  // The last writer goes: the instance has no writers and its samples are purged at once.
  removeWriter(w);
  EXPECT_EQ(q()._instanceState, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE);
  EXPECT_TRUE(visibleValues().empty()) << "the samples without writers stayed";
  EXPECT_EQ(q()._pseudoSamplePresent, 1) << "the pseudo-sample goes at the next pass";
  expectOracle("writers gone");
  prune();
  EXPECT_EQ(q()._pseudoSamplePresent, 0);
  expectOracle("pseudo-sample purged");
}

TEST_F(ReaderQueueTakeTest, ThePseudoSampleFollowsTheRealSamplesAndLeavesWithTheirTake) {
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  storeAndCommit(w, 1, 10);
  removeWriter(w);
  expectOracle("writers gone");
  std::vector<TakenSample> read = readAll();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_TRUE(read[0].validData);
  EXPECT_FALSE(read[1].validData);
  EXPECT_EQ(read[1].instanceState, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE);
  expectOracle("read");
  std::vector<TakenSample> taken = takeAll();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[1].sampleState, PRES_READ_SAMPLE_STATE);
  EXPECT_EQ(q()._pseudoSamplePresent, 0);
  EXPECT_TRUE(takeAll().empty());
  expectOracle("taken");
}

// A take that fails part way (a read number that cannot be recorded) lends what it gathered, with
// the failure reported: the finish gives every information record back and the samples it did
// not reach stay with their counts right.
TEST_F(ReaderQueueTakeTest, AFailureMidTakeLendsWhatItGathered) {
  makeReliable();
  prop_.reliabilityQos.acknowledgmentKind = PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
  keepAll();
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *a = addWriter(1);
  PRESPsReaderQueueRemoteWriterQueue *b = addWriter(2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  storeAndCommit(a, 1, 1);
  storeAndCommit(a, 2, 2);
  storeAndCommit(b, 1, 3);
  storeAndCommit(b, 2, 4);
  ASSERT_EQ(visibleValues(), (std::vector<int32_t>{1, 2, 3, 4}));
  ASSERT_NE(b->virtualWriter, nullptr);
  b->virtualWriter->appAckIntervalListInitialized = 0;  // writer B's read numbers cannot be recorded
  void **data = nullptr;
  void **infos = nullptr;
  int32_t dataCount = 0, infoCount = 0, failReason = 0;
  ASSERT_EQ(PRESPsReaderQueue_take(queue_, &failReason, &data, &dataCount, &infos, &infoCount, -1,
                                   PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, -1, nullptr,
                                   &readConditionState_, queryConditionState_, worker_),
            1)
      << "what was gathered is lent";
  EXPECT_TRUE(log_.contains("Assert sequence number of read sample"));
  EXPECT_EQ(failReason, PRES_RETCODE_ERROR);
  std::vector<int32_t> values;
  for (int32_t i = 0; i < infoCount; ++i) {
    values.push_back(takenSampleOf(static_cast<PRESSampleInfo *>(infos[i]), data[i]).value);
  }
  EXPECT_EQ(values, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(q()._outstandingLoanCount, 3);
  EXPECT_EQ(infosInUse(), 3);
  PRESPsReaderQueue_finish(queue_, data, dataCount, infos, infoCount, &readConditionState_, queryConditionState_,
                           worker_);
  PRESPsReaderQueue_returnSampleArrays(queue_, &infos, &data);
  b->virtualWriter->appAckIntervalListInitialized = 1;
  EXPECT_EQ(infosInUse(), 0) << "every information record went back";
  EXPECT_EQ(q()._outstandingLoanCount, 0);
  expectOracle("failed take returned");
  EXPECT_EQ(valuesOf(takeAll()), (std::vector<int32_t>{4})) << "the sample the walk did not reach is kept";
  expectOracle("rest taken");
}

// The samples of one batch are one entry and are counted one by one: each taken sample keeps its
// room until its own loan ends.
TEST_F(ReaderQueueTakeTest, TheSamplesOfABatchAreTakenAndGivenBackOneByOne) {
  keepAll();
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  storeBatchAndCommit(w, 1, {1, 2, 3});
  ASSERT_EQ(q()._polledEntryFirst, q()._polledEntryLast) << "one entry";
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(q()._sampleCount, 3);
  expectOracle("batch visible");
  EXPECT_EQ(valuesOf(readOrTake(true, 2, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, nullptr,
                                true)),
            (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{3}));
  EXPECT_EQ(q()._sampleCount, 3);
  expectOracle("two taken, lent");
  finishLoan();
  EXPECT_EQ(q()._sampleCount, 1);
  expectOracle("loan returned");
  EXPECT_EQ(valuesOf(readAll()), (std::vector<int32_t>{3}));
  EXPECT_EQ(valuesOf(takeAll()), (std::vector<int32_t>{3}));
  EXPECT_EQ(q()._sampleCount, 0);
  EXPECT_EQ(q()._polledEntryFirst, nullptr);
  expectOracle("all taken");
}

TEST_F(ReaderQueueTakeTest, NextSampleCopiesTheNextUnreadSampleAndNothingForThePseudoSample) {
  keepAll();
  ASSERT_TRUE(create());
  int valid = -1;
  TestTypeSample copy{};
  PRESSampleInfo info{};
  ASSERT_EQ(PRESPsReaderQueue_takeNextSample(queue_, &valid, &copy, &info, &readConditionState_,
                                             queryConditionState_, worker_),
            1);
  EXPECT_EQ(valid, 0) << "an empty queue";
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  storeAndCommit(w, 1, 10);
  storeAndCommit(w, 2, 20);
  ASSERT_EQ(PRESPsReaderQueue_readNextSample(queue_, &valid, &copy, &info, &readConditionState_,
                                             queryConditionState_, worker_),
            1);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(copy.value, 10);
  EXPECT_EQ(info.sample_state, PRES_NOT_READ_SAMPLE_STATE);
  ASSERT_EQ(PRESPsReaderQueue_takeNextSample(queue_, &valid, &copy, &info, &readConditionState_,
                                             queryConditionState_, worker_),
            1);
  EXPECT_EQ(copy.value, 20) << "the next unread one";
  expectOracle("two next samples");
  removeWriter(w);
  copy.value = -7;
  ASSERT_EQ(PRESPsReaderQueue_takeNextSample(queue_, &valid, &copy, &info, &readConditionState_,
                                             queryConditionState_, worker_),
            1);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(info.valid_data, 0);
  EXPECT_EQ(copy.value, -7) << "no data copied for the pseudo-sample";
  EXPECT_EQ(q()._outstandingLoanCount, 0);
  EXPECT_EQ(infosInUse(), 0);
  expectOracle("pseudo-sample taken");
}

TEST_F(ReaderQueueTakeTest, AQueryFilterSelectsItsSamplesAndItsWordFollowsTheirTake) {
  keepAll();
  prop_.maxQueryConditionFilters = 4;
  ASSERT_TRUE(create());
  ValueFilter even;
  uint32_t state[33] = {};
  PRESPsReaderQueue_addQueryConditionFilter(queue_, 2, nullptr, nullptr, ValueFilter::evaluate, nullptr, &even, 0,
                                            nullptr, state);
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  for (int64_t sn = 1; sn <= 4; ++sn) storeAndCommit(w, sn, static_cast<int32_t>(sn));
  expectOracle("stored");
  void **data = nullptr;
  void **infos = nullptr;
  int32_t dataCount = 0, infoCount = 0, failReason = 0;
  for (uint32_t &word : queryConditionState_) word = 0;
  ASSERT_EQ(PRESPsReaderQueue_take(queue_, &failReason, &data, &dataCount, &infos, &infoCount, -1,
                                   PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, 2, nullptr,
                                   &readConditionState_, queryConditionState_, worker_),
            1);
  std::vector<int32_t> values;
  for (int32_t i = 0; i < infoCount; ++i) {
    values.push_back(takenSampleOf(static_cast<PRESSampleInfo *>(infos[i]), data[i]).value);
  }
  EXPECT_EQ(values, (std::vector<int32_t>{2, 4}));
  EXPECT_NE(queryConditionState_[0] & (1u << 2), 0u) << "the filter's last samples went";
  EXPECT_EQ(queryConditionState_[1 + 2], 0u);
  PRESPsReaderQueue_finish(queue_, data, dataCount, infos, infoCount, &readConditionState_, queryConditionState_,
                           worker_);
  PRESPsReaderQueue_returnSampleArrays(queue_, &infos, &data);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{1, 3}));
  expectOracle("filter taken");
  EXPECT_EQ(valuesOf(takeAll()), (std::vector<int32_t>{1, 3}));
  expectOracle("rest taken");
}

// A read that turns the instance NOT_NEW changes the state word of every filter (the word names
// the view state), also of a filter none of whose samples was read: each is reported again.
TEST_F(ReaderQueueTakeTest, TurningTheInstanceNotNewReportsEveryFiltersWordAgain) {
  keepAll();
  prop_.maxQueryConditionFilters = 4;
  ASSERT_TRUE(create());
  ValueFilter even;
  uint32_t state[33] = {};
  PRESPsReaderQueue_addQueryConditionFilter(queue_, 1, nullptr, nullptr, ValueFilter::evaluate, nullptr, &even, 0,
                                            nullptr, state);
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  storeAndCommit(w, 1, 1);
  storeAndCommit(w, 2, 2);
  for (uint32_t &word : queryConditionState_) word = 0;
  EXPECT_EQ(valuesOf(readOrTake(false, 1)), (std::vector<int32_t>{1})) << "only the odd sample, outside the filter";
  EXPECT_EQ(q()._viewState, PRES_NOT_NEW_VIEW_STATE);
  ASSERT_NE(queryConditionState_[0] & (1u << 1), 0u) << "the filter's word changed with the view state";
  EXPECT_EQ(queryConditionState_[1 + 1], stateWordOf(0, 1));
  expectOracle("read outside the filter");
}

// Virtual reliability: every committed entry passes through its virtual writer, which delivers each
// virtual sequence number once, whichever of two writers that share it brings it first; an entry
// of another topic query goes back without being counted.
TEST_F(ReaderQueueTakeTest, VirtualWritersDeliverASampleOfTwoWritersOnce) {
  keepAll();
  makeReliable();
  prop_.virtualReliabilityKind = PRES_RELIABLE_VIRTUAL_RELIABILITY;
  RecordingReaderQueueListener listener;
  listener_ = &listener;
  ASSERT_TRUE(create());
  ASSERT_NE(q()._virtualWriterList, nullptr);
  const MIGRtpsGuid shared = guidOf(1);
  PRESPsReaderQueueRemoteWriterQueue *a = addWriter(1);
  ASSERT_NE(a, nullptr);
  const MIGRtpsGuid guidB = guidOf(2);
  const MIGRtpsGuid none{};
  const PRESLifespanQosPolicy lifespan = {kNever};
  const PRESServiceQosPolicy service{0};
  const char *const roleName = nullptr;
  int reason = 0;
  PRESPsReaderQueueRemoteWriterQueue *b = PRESPsReaderQueue_getRemoteWriterQueue(
      queue_, &reason, nullptr, &guidB, &shared, &none, &lifespan, nullptr, &service, &roleName,
      &prop_.presentationQos, nullptr, 0);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(a->virtualWriter, b->virtualWriter) << "one virtual writer for both";
  EXPECT_EQ(storeAndCommit(a, 1, 10), 1);
  EXPECT_EQ(storeAndCommit(b, 1, 10), 0) << "already delivered";
  EXPECT_EQ(storeAndCommit(b, 2, 20), 1);
  EXPECT_EQ(storeAndCommit(a, 2, 20), 0);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{10, 20}));
  EXPECT_EQ(a->virtualQueueSampleCount, 0);
  EXPECT_EQ(b->virtualQueueSampleCount, 0);
  expectOracle("two writers, each sample once");
  // An entry of another topic query.
  MIGGeneratorSample &data = build(sampleSpec(3, 30));
  storeAndCommit(a, data, 4, 0, [](PRESPsReaderQueueEntry *e) { e->isTopicQuerySample = 1; });
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{10, 20}));
  expectOracle("another topic query's entry");
  EXPECT_EQ(valuesOf(takeAll()), (std::vector<int32_t>{10, 20}));
  expectOracle("taken");
}

// An index condition lends only the samples its index selects, in the index's order; they leave
// the index when taken, and an expired one met through the index goes without being lent.
TEST_F(ReaderQueueTakeTest, AnIndexConditionSelectsItsWritersSamplesInIndexOrder) {
  keepAll();
  ASSERT_TRUE(create());
  ASSERT_EQ(1, PRESPsReaderQueue_createIndex(queue_, "by writer", &compareByWriter, nullptr, 0, 1));
  PRESSampleInfo reference{};
  const MIGRtpsGuid second = guidOf(2);
  PRESOctetGuid_fromRtpsGuid(&reference.publication_virtual_guid, &second);
  int owner = 0;
  PRESPsIndexCondition *condition = PRESPsReaderQueue_createIndexCondition(
      queue_, &owner, "by writer", &reference, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK);
  ASSERT_NE(condition, nullptr);
  PRESPsReaderQueueRemoteWriterQueue *a = addWriter(1);
  PRESPsReaderQueueRemoteWriterQueue *b = addWriter(2, QEXNtpTime{5, 0});
  storeAndCommit(b, 1, 21);
  storeAndCommit(a, 1, 11);
  storeAndCommit(b, 2, 22);
  storeAndCommit(a, 2, 12);
  storeAndCommit(b, 3, 23);
  EXPECT_EQ(condition->matchingSampleCount, 3);
  auto lend = [&](bool take, int32_t max) {
    void **data = nullptr;
    void **infos = nullptr;
    int32_t dataCount = 0, infoCount = 0, failReason = 0;
    std::vector<int32_t> values;
    const int r = (take ? PRESPsReaderQueue_take : PRESPsReaderQueue_read)(
        queue_, &failReason, &data, &dataCount, &infos, &infoCount, max, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK,
        PRES_ANY_STATE_MASK, -1, condition, &readConditionState_, queryConditionState_, worker_);
    EXPECT_EQ(r, 1);
    for (int32_t i = 0; i < infoCount; ++i) {
      values.push_back(takenSampleOf(static_cast<PRESSampleInfo *>(infos[i]), data[i]).value);
    }
    PRESPsReaderQueue_finish(queue_, data, dataCount, infos, infoCount, &readConditionState_, queryConditionState_,
                             worker_);
    PRESPsReaderQueue_returnSampleArrays(queue_, &infos, &data);
    return values;
  };
  EXPECT_EQ(lend(false, -1), (std::vector<int32_t>{21, 22, 23}));
  EXPECT_EQ(lend(true, 1), (std::vector<int32_t>{21}));
  EXPECT_EQ(condition->matchingSampleCount, 2);
  expectOracle("one taken through the index");
  // Writer B's first remaining sample expires; the index walk removes it and lends the next.
  manual_.now.sec += 5;
  storeAndCommit(b, 4, 24);
  EXPECT_EQ(lend(true, -1), (std::vector<int32_t>{24}));
  EXPECT_EQ(condition->matchingSampleCount, 0);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{11, 12}));
  expectOracle("the index's samples gone");
  ASSERT_EQ(1, PRESPsReaderQueue_deleteIndexCondition(queue_, &owner, condition));
}

// Group-ordered access: two readers of one subscriber share its virtual writer list, whose group
// sample list keeps their samples in commit order; inside the subscriber's access bracket a read
// of one reader lends its samples only while they come next in that order.
TEST_F(ReaderQueueTakeTest, GroupOrderedAccessLendsEachReadersSamplesInTheSubscribersOrder) {
  keepAll();
  makeReliable();
  prop_.virtualReliabilityKind = PRES_RELIABLE_VIRTUAL_RELIABILITY;
  prop_.presentationQos = {PRES_GROUP_PRESENTATION_QOS, 0, 1};
  RecordingReaderQueueListener listener;
  listener_ = &listener;
  const int64_t heapAtStart = QEXOsapiHeap_g_outstandingAllocations.load();
  PRESReaderQueueVirtualWriterListProperty listProp = listProperty(0);
  listProp.presentationQos = prop_.presentationQos;
  PRESReaderQueueVirtualWriterList *list =
      PRESReaderQueueVirtualWriterList_new(&listProp, &listener.listener, &listener.storage);
  ASSERT_NE(list, nullptr);
  REDAObjectPerWorker *iterators = REDAWorkerFactory_createObjectPerWorker(
      factory_, "group sample iterator", &PRESPsReaderQueueGroupSampleIterator_new, nullptr,
      &PRESPsReaderQueueGroupSampleIterator_delete, nullptr);
  ASSERT_NE(iterators, nullptr);
  list->groupSampleList.iteratorFactory = iterators;
  ASSERT_TRUE(create(nullptr, nullptr, list));
  PRESPsReaderQueueProperty otherProp = prop_;
  otherProp.guid = guidOf(101, 0x00000104u);
  otherProp.virtualGuid = otherProp.guid;
  int otherReader = 0;
  PRESPsReaderQueue *other = PRESPsReaderQueue_new(&otherProp, &listener.listener, &listener.storage, &type_.plugin,
                                                   type_.endpointData(), &manual_.base, nullptr, nullptr, nullptr,
                                                   list, nullptr, &otherReader);
  ASSERT_NE(other, nullptr);
  PRESPsReaderQueueRemoteWriterQueue *a = addWriter(1);
  PRESPsReaderQueueRemoteWriterQueue *b = addWriter(2, kNever, other);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  storeAndCommitInto(queue_, a, 1, 11);
  storeAndCommitInto(other, b, 1, 21);
  storeAndCommitInto(queue_, a, 2, 12);
  EXPECT_EQ(list->groupSampleList.sampleList._size, 3);
  // The subscriber's access bracket, as the reader group opens it for this worker.
  auto *iterator = static_cast<PRESPsReaderQueueGroupSampleIterator *>(REDAWorker_assertObject(worker_, iterators));
  ASSERT_NE(iterator, nullptr);
  iterator->list = &list->groupSampleList;
  iterator->accessCount = 1;
  REDAInlineList_addNodeToBackEA(&list->groupSampleList.iteratorList, &iterator->node);
  iterator->current =
      reinterpret_cast<PRESPsReaderQueueGroupSample *>(REDAInlineList_getFirst(&list->groupSampleList.sampleList));
  auto readFrom = [&](PRESPsReaderQueue *store) {
    void **data = nullptr;
    void **infos = nullptr;
    int32_t dataCount = 0, infoCount = 0, failReason = 0;
    std::vector<int32_t> values;
    EXPECT_EQ(1, PRESPsReaderQueue_read(store, &failReason, &data, &dataCount, &infos, &infoCount, -1,
                                        PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, -1, nullptr,
                                        nullptr, nullptr, worker_));
    for (int32_t i = 0; i < infoCount; ++i) {
      values.push_back(takenSampleOf(static_cast<PRESSampleInfo *>(infos[i]), data[i]).value);
    }
    PRESPsReaderQueue_finish(store, data, dataCount, infos, infoCount, nullptr, nullptr, worker_);
    PRESPsReaderQueue_returnSampleArrays(store, &infos, &data);
    return values;
  };
  EXPECT_EQ(readFrom(other), std::vector<int32_t>{}) << "the first sample in the subscriber's order is the other's";
  EXPECT_EQ(readFrom(queue_), std::vector<int32_t>{11});
  EXPECT_EQ(readFrom(queue_), std::vector<int32_t>{}) << "the other reader's sample comes next";
  EXPECT_EQ(readFrom(other), std::vector<int32_t>{21});
  EXPECT_EQ(readFrom(queue_), std::vector<int32_t>{12});
  // Outside the bracket the reader lends in its own order.
  REDAInlineList_removeNodeEA(&list->groupSampleList.iteratorList, &iterator->node);
  iterator->list = nullptr;
  iterator->accessCount = 0;
  EXPECT_EQ(readFrom(queue_), (std::vector<int32_t>{11, 12}));
  // As the service ends a reader: its writer queues go back first, which takes them out of the
  // subscriber's virtual writers.
  EXPECT_EQ(1, PRESPsReaderQueue_returnAllRemoteWriterQueues(other));
  EXPECT_EQ(1, PRESPsReaderQueue_returnAllRemoteWriterQueues(queue_));
  PRESPsReaderQueue_delete(other);
  REDAWorkerFactory_destroyObjectPerWorker(factory_, iterators, worker_);
  list->groupSampleList.iteratorFactory = nullptr;
  // The subscriber's list outlives its readers' queues: every block is back once it goes too.
  PRESPsReaderQueue_delete(queue_);
  queue_ = nullptr;
  PRESReaderQueueVirtualWriterList_delete(list);
  EXPECT_EQ(heapAtStart, QEXOsapiHeap_g_outstandingAllocations.load()) << "heap blocks left";
}

}  // namespace
}  // namespace korvane::test

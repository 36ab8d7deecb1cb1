// Read and take of the keyed collator: masks, ranks and the NOT_NEW transition, the walk over
// instances in table order, info budgets, a walk that fails part way, lent samples that expire
// with query filters and an index, deletion while a loan is out, and the query-condition state
// after a filter's last sample is taken. The read-condition and query-condition counts are
// recounted from the visible records after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "presentation/tests/collator/collator_read_fixture.h"
#include "presentation/tests/pres_log_capture.h"

namespace korvane::test {
namespace {

using KeyValue = std::pair<int, int>;  // key, value (-1: no data)

std::vector<KeyValue> keyValuesOf(const std::vector<TakenSample> &samples) {
  std::vector<KeyValue> out;
  for (const TakenSample &t : samples) out.emplace_back(t.instanceHandle.keyHash[0], t.validData ? t.value : -1);
  return out;
}

class CollatorReadTestCase : public CollatorReadTest {
 protected:
  void SetUp() override {
    CollatorReadTest::SetUp();
    prop_.historyQos.kind = PRES_KEEP_ALL_HISTORY_QOS;
  }
  DataSpec data(int64_t sn, uint8_t keyByte, int32_t value) { return dataSpec(sn, keyByte, value); }
  DataSpec lifecycle(int64_t sn, uint8_t keyByte, uint32_t status) { return lifecycleSpec(sn, keyByte, status); }
  // Stores each DATA through the writer's queue.
  void writeEach(PRESCstReaderCollatorRemoteWriterQueue *w, std::initializer_list<DataSpec> specs) {
    for (const DataSpec &spec : specs) ASSERT_EQ(write(w, spec).result, 1) << "sn " << spec.sn;
  }
  // The first octet of the key hash of the Key8 sample with this key byte.
  int hashByteOf(uint8_t keyByte) { return keyHashOf(keyByte).value[0]; }
};

// A query filter that decides by the instance alone: it passes the samples of one key byte.
struct KeyByteFilter {
  uint8_t keyByte;
  static int evaluate(void *filterData, void *, const void *sample, const void *) {
    return static_cast<const TestTypeSample *>(sample)->key[0] == static_cast<const KeyByteFilter *>(filterData)->keyByte
               ? 1
               : 0;
  }
};

// Two filters that cache their results per instance: each instance keeps each filter's own
// result, so the second filter evaluated for an instance is not answered with the first's cache.
TEST_F(CollatorReadTestCase, PerInstanceFiltersEachKeepTheirOwnResult) {
  ASSERT_TRUE(create());
  KeyByteFilter two{2}, three{3};
  PRESCstReaderCollator_addQueryConditionFilter(collator_, 0, nullptr, &two, &KeyByteFilter::evaluate, nullptr, &two,
                                                1, nullptr, queryConditionState_);
  PRESCstReaderCollator_addQueryConditionFilter(collator_, 1, nullptr, &three, &KeyByteFilter::evaluate, nullptr,
                                                &three, 1, nullptr, queryConditionState_);
  PRESCstReaderCollatorRemoteWriterQueue *w = addWriter(1);
  ASSERT_NE(w, nullptr);
  writeEach(w, {data(1, 1, 10), data(2, 2, 20), data(3, 3, 30), data(4, 3, 31)});
  const std::pair<int, std::vector<int32_t>> expected[] = {{0, {20}}, {1, {30, 31}}};
  for (const auto &[index, values] : expected) {
    ReadRequest r;
    r.queryIndex = index;
    std::vector<int32_t> got;
    for (const TakenSample &t : fetch(r)) got.push_back(t.value);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(values, got) << "filter " << index;
  }
  PRESCstReaderCollator_removeQueryConditionFilter(collator_, 1);
  PRESCstReaderCollator_removeQueryConditionFilter(collator_, 0);
}

// Five unread samples of one instance: a read of three returns the oldest three with ranks 2, 1,
// 0 and NEW in their records; the instance is NOT_NEW afterwards and the rest are still unread.
TEST_F(CollatorReadTestCase, ThreeOfFiveGiveRanksTwoOneZeroAndNotNewAfterwards) {
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *w = addWriter(1);
  ASSERT_NE(w, nullptr);
  for (int v = 1; v <= 5; ++v) ASSERT_EQ(write(w, data(v, 3, v)).result, 1);
  checkCounts("stored");

  ReadRequest three;
  three.max = 3;
  const std::vector<TakenSample> first = fetch(three);
  ASSERT_EQ(valuesOf(first), (std::vector<int32_t>{1, 2, 3}));
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].sampleRank, 2 - static_cast<int32_t>(i));
    EXPECT_EQ(first[i].generationRank, 0);
    EXPECT_EQ(first[i].absoluteGenerationRank, 0);
    EXPECT_EQ(first[i].viewState, PRES_NEW_VIEW_STATE) << "records show the view state the read saw";
    EXPECT_EQ(first[i].sampleState, PRES_NOT_READ_SAMPLE_STATE);
  }
  EXPECT_EQ(instanceOf(3)->viewState, PRES_NOT_NEW_VIEW_STATE);
  checkCounts("three read");

  ReadRequest unread;
  unread.sampleMask = PRES_NOT_READ_SAMPLE_STATE;
  const std::vector<TakenSample> rest = fetch(unread);
  ASSERT_EQ(valuesOf(rest), (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(rest[0].viewState, PRES_NOT_NEW_VIEW_STATE);
  EXPECT_EQ(rest[0].sampleRank, 1);
  EXPECT_EQ(rest[1].sampleRank, 0);
  checkCounts("rest read");
  EXPECT_TRUE(fetch(unread).empty()) << "nothing unread is left";
  EXPECT_EQ(readConditionState_ & 0xAAAu, 0u) << "no NOT_READ slot stays set";

  ReadRequest takeAll;
  takeAll.take = true;
  const std::vector<TakenSample> taken = fetch(takeAll);
  EXPECT_EQ(valuesOf(taken), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  for (const TakenSample &t : taken) EXPECT_EQ(t.sampleState, PRES_READ_SAMPLE_STATE);
  checkCounts("taken");
  EXPECT_EQ(collator_->_polledSampleCount, 0);
  EXPECT_EQ(readConditionState_, 0u);
}

// The masks select by sample, view and instance state; each row runs on a fresh collator in which
// key 1 is ALIVE and NOT_NEW with one READ and one unread sample, key 2 disposed and key 3
// without writers, both NEW with a data sample and the sample of the state change.
TEST_F(CollatorReadTestCase, MasksSelectBySampleViewAndInstanceState) {
  struct Row {
    int32_t sampleMask, viewMask, instanceMask;
    std::vector<KeyValue> expected;  // in reception order, by key byte of the hash
  };
  const int k1 = hashByteOf(1), k2 = hashByteOf(2), k3 = hashByteOf(3);
  const int32_t any = PRES_ANY_STATE_MASK;
  const std::vector<Row> rows = {
      {any, any, any, {{k1, 10}, {k1, 11}, {k2, 20}, {k3, 30}, {k2, -1}, {k3, -1}}},
      {PRES_READ_SAMPLE_STATE, any, any, {{k1, 10}}},
      {PRES_NOT_READ_SAMPLE_STATE, any, any, {{k1, 11}, {k2, 20}, {k3, 30}, {k2, -1}, {k3, -1}}},
      {any, PRES_NEW_VIEW_STATE, any, {{k2, 20}, {k3, 30}, {k2, -1}, {k3, -1}}},
      {any, PRES_NOT_NEW_VIEW_STATE, any, {{k1, 10}, {k1, 11}}},
      {any, any, PRES_ALIVE_INSTANCE_STATE, {{k1, 10}, {k1, 11}}},
      {any, any, PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE, {{k2, 20}, {k2, -1}}},
      {any, any, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE, {{k3, 30}, {k3, -1}}},
      {any, any, PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE | PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE,
       {{k2, 20}, {k3, 30}, {k2, -1}, {k3, -1}}},
      {PRES_NOT_READ_SAMPLE_STATE, PRES_NOT_NEW_VIEW_STATE, PRES_ALIVE_INSTANCE_STATE, {{k1, 11}}},
      {PRES_READ_SAMPLE_STATE, PRES_NEW_VIEW_STATE, any, {}},
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    destroyCollator();
    ASSERT_TRUE(create());
    PRESCstReaderCollatorRemoteWriterQueue *w = addWriter(1);
    ASSERT_NE(w, nullptr);
    writeEach(w, {data(1, 1, 10), data(2, 1, 11), data(3, 2, 20), data(4, 3, 30)});
    ReadRequest one;
    one.max = 1;
    ASSERT_EQ(valuesOf(fetch(one)), (std::vector<int32_t>{10}));
    ASSERT_EQ(write(w, lifecycle(5, 2, kStatusDisposed)).result, 1);
    ASSERT_EQ(write(w, lifecycle(6, 3, kStatusUnregistered)).result, 1);
    ASSERT_EQ(instanceOf(1)->viewState, PRES_NOT_NEW_VIEW_STATE);
    ASSERT_EQ(instanceOf(2)->instanceState, PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE);
    ASSERT_EQ(instanceOf(3)->instanceState, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE);
    checkCounts("set up");

    ReadRequest request;
    request.sampleMask = rows[r].sampleMask;
    request.viewMask = rows[r].viewMask;
    request.instanceMask = rows[r].instanceMask;
    const std::vector<TakenSample> got = fetch(request);
    EXPECT_EQ(keyValuesOf(got), rows[r].expected);
    for (const TakenSample &t : got) {
      EXPECT_NE(t.sampleState & rows[r].sampleMask, 0);
      EXPECT_NE(t.viewState & rows[r].viewMask, 0);
      EXPECT_NE(t.instanceState & rows[r].instanceMask, 0);
    }
    checkCounts("read");
    // A take with the same masks removes exactly those.
    request.take = true;
    request.sampleMask = PRES_ANY_STATE_MASK;
    const size_t before = liveSamples().size();
    const size_t taken = fetch(request).size();
    checkCounts("taken");
    EXPECT_EQ(liveSamples().size(), before - taken);
  }
}

// The short answers: a maximum of 0 and an empty collator lend nothing; an instance that was
// never seen is refused with its reason; one without samples in a query filter reads nothing.
TEST_F(CollatorReadTestCase, ShortAnswersLendNothing) {
  ASSERT_TRUE(create());
  ValueFilter even;
  addQueryFilter(0, &even);
  Loan empty = lend(ReadRequest{});
  EXPECT_EQ(empty.result, 1);
  EXPECT_EQ(empty.successReason, PRES_RETCODE_OK);
  EXPECT_EQ(empty.data, nullptr);
  EXPECT_EQ(empty.infos, nullptr);

  PRESCstReaderCollatorRemoteWriterQueue *w = addWriter(1);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(write(w, data(1, 1, 3)).result, 1);
  ReadRequest none;
  none.max = 0;
  Loan zero = lend(none);
  EXPECT_EQ(zero.result, 1);
  EXPECT_EQ(zero.count, 0);
  EXPECT_EQ(zero.data, nullptr);

  PRESTypePluginInstanceHandle unknown{};
  pres_collator::handleFromKeyHash(&unknown, keyHashOf(9), 1);
  ReadRequest byHandle;
  byHandle.handle = &unknown;
  {
    PresLogCapture log;
    Loan refused = lend(byHandle);
    EXPECT_EQ(refused.result, 0);
    EXPECT_EQ(refused.failReason, PRES_RETCODE_NO_INSTANCE);
    EXPECT_TRUE(log.contains("no such instance"));
    EXPECT_EQ(refused.data, nullptr) << "a refused read keeps no array";
  }
  PRESTypePluginInstanceHandle known{};
  pres_collator::handleFromKeyHash(&known, keyHashOf(1), 1);
  byHandle.handle = &known;
  byHandle.queryIndex = 0;
  Loan filtered = lend(byHandle);
  EXPECT_EQ(filtered.result, 1);
  EXPECT_EQ(filtered.count, 0) << "the instance has no sample that the filter passes";
  REDAFastBufferPoolInfo arrays{};
  REDAFastBufferPool_getInfo(collator_->_ptrArrayPool, &arrays);
  EXPECT_EQ(arrays.buffersInUse, 0);
  checkCounts("short answers");
}

// Next-instance mode walks the instance table in its order across every bucket, also when it
// starts from an instance that is gone and was the last of its bucket.
TEST_F(CollatorReadTestCase, NextInstanceVisitsEveryBucketInTableOrder) {
  prop_.instanceHashBuckets = 7;
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *w = addWriter(1);
  ASSERT_NE(w, nullptr);
  for (uint8_t k = 1; k <= 24; ++k) ASSERT_EQ(write(w, data(k, k, k)).result, 1);

  // The table order and the buckets of its nodes.
  std::vector<MIGRtpsKeyHash> tableOrder;
  std::vector<int> buckets;
  REDASkiplistNode *node = nullptr;
  REDAHashedSkiplist_gotoTopNode(collator_->_keyedList, &node);
  while (REDAHashedSkiplist_gotoNextNode(collator_->_keyedList, &node)) {
    const PRESCstReaderCollatorKeyedEntry *keyed = pres_collator::keyedEntryOfNode(node);
    tableOrder.push_back(keyed->keyHash);
    buckets.push_back(PRESCstReaderCollatorKeyedEntry_hash(keyed, collator_->_keyedList->bucketCount));
  }
  ASSERT_EQ(tableOrder.size(), 24u);
  ASSERT_GT(std::set<int>(buckets.begin(), buckets.end()).size(), 3u) << "the keys must spread over buckets";

  auto walk = [&](PRESTypePluginInstanceHandle start, bool take) {
    std::vector<std::vector<uint8_t>> seen;
    PRESTypePluginInstanceHandle handle = start;
    for (int guard = 0; guard < 64; ++guard) {
      void **dataArray = nullptr, **infoArray = nullptr;
      int32_t dataCount = 0, infoCount = 0, reason = 0;
      const int ok = take ? PRESCstReaderCollator_takeNextInstance(collator_, &reason, &dataArray, &dataCount,
                                                                   &infoArray, &infoCount, -1, &handle, -1, -1, -1,
                                                                   -1, &readConditionState_, queryConditionState_,
                                                                   worker_)
                          : PRESCstReaderCollator_readNextInstance(collator_, &reason, &dataArray, &dataCount,
                                                                   &infoArray, &infoCount, -1, &handle, -1, -1, -1,
                                                                   -1, &readConditionState_, queryConditionState_,
                                                                   worker_);
      EXPECT_EQ(ok, 1);
      if (dataCount == 0) break;
      const auto *info = static_cast<const PRESSampleInfo *>(infoArray[0]);
      for (int32_t i = 1; i < infoCount; ++i) {
        EXPECT_EQ(std::memcmp(static_cast<const PRESSampleInfo *>(infoArray[i])->instance_handle.keyHash,
                              info->instance_handle.keyHash, 16),
                  0)
            << "one instance per call";
      }
      handle = info->instance_handle;
      seen.emplace_back(handle.keyHash, handle.keyHash + 16);
      PRESCstReaderCollator_finish(collator_, dataArray, dataCount, infoArray, infoCount, &readConditionState_,
                                   queryConditionState_, worker_);
      PRESCstReaderCollator_returnSampleArrays(collator_, &infoArray, &dataArray);
    }
    return seen;
  };
  std::vector<std::vector<uint8_t>> expected;
  for (const MIGRtpsKeyHash &h : tableOrder) expected.emplace_back(h.value, h.value + 16);
  EXPECT_EQ(walk(PRES_CST_READER_COLLATOR_NIL_HANDLE, false), expected);
  checkCounts("walked");

  // An instance that is the last of its bucket goes away (unregistered, then taken whole).
  size_t last = tableOrder.size();
  for (size_t i = 0; i + 1 < tableOrder.size(); ++i) {
    if (buckets[i] != buckets[i + 1]) {
      last = i;
      break;
    }
  }
  ASSERT_LT(last, tableOrder.size());
  uint8_t keyByte = 0;
  for (uint8_t k = 1; k <= 24; ++k) {
    if (std::memcmp(keyHashOf(k).value, tableOrder[last].value, 16) == 0) keyByte = k;
  }
  ASSERT_NE(keyByte, 0);
  ASSERT_EQ(write(w, lifecycle(25, keyByte, kStatusUnregistered)).result, 1);
  PRESTypePluginInstanceHandle goneHandle{};
  pres_collator::handleFromKeyHash(&goneHandle, tableOrder[last], 1);
  ReadRequest takeIt;
  takeIt.take = true;
  takeIt.handle = &goneHandle;
  EXPECT_EQ(fetch(takeIt).size(), 2u);
  ASSERT_EQ(instanceOf(keyByte), nullptr) << "the emptied instance without writers is removed";
  checkCounts("removed");

  const std::vector<std::vector<uint8_t>> after = walk(goneHandle, true);
  ASSERT_FALSE(after.empty()) << "the walk from a gone handle stopped at the end of its bucket";
  EXPECT_EQ(after, std::vector<std::vector<uint8_t>>(expected.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                                                     expected.end()));
  checkCounts("taken in table order");
}

// Next-instance mode with a query filter lends the filtered samples of one instance per call:
// the first instance after the handle with a sample the filter passes and the masks take.
TEST_F(CollatorReadTestCase, NextInstanceWithAQueryFilterLendsOneInstance) {
  prop_.presentationQos.orderedAccess = 0;
  ASSERT_TRUE(create());
  ValueFilter even;
  addQueryFilter(0, &even);
  PRESCstReaderCollatorRemoteWriterQueue *w = addWriter(1);
  ASSERT_NE(w, nullptr);
  // Key 1 has only an odd value; keys 2 and 3 have even ones.
  writeEach(w, {data(1, 1, 1), data(2, 2, 2), data(3, 2, 4), data(4, 3, 6)});
  const PRESTypePluginInstanceHandle nil = PRES_CST_READER_COLLATOR_NIL_HANDLE;
  void **dataArray = nullptr, **infoArray = nullptr;
  int32_t dataCount = 0, infoCount = 0, reason = 0;
  ASSERT_EQ(1, PRESCstReaderCollator_readNextInstance(collator_, &reason, &dataArray, &dataCount, &infoArray,
                                                      &infoCount, -1, &nil, -1, -1, -1, 0, &readConditionState_,
                                                      queryConditionState_, worker_));
  std::vector<TakenSample> got;
  for (int32_t i = 0; i < infoCount; ++i) {
    got.push_back(copyOf(static_cast<const PRESSampleInfo *>(infoArray[i]), dataArray[i]));
  }
  if (infoCount > 0) {
    PRESCstReaderCollator_finish(collator_, dataArray, dataCount, infoArray, infoCount, &readConditionState_,
                                 queryConditionState_, worker_);
  }
  PRESCstReaderCollator_returnSampleArrays(collator_, &infoArray, &dataArray);
  ASSERT_FALSE(got.empty());
  for (const TakenSample &t : got) {
    EXPECT_EQ(std::memcmp(t.instanceHandle.keyHash, got[0].instanceHandle.keyHash, 16), 0)
        << "samples of several instances in one call";
    EXPECT_EQ(t.value % 2, 0);
  }
  checkCounts("next instance with a filter");
}

// The info budget stops lending: a read gets what the budget allows and says so; while those are
// out nothing more is lent; the finish gives the budget back.
TEST_F(CollatorReadTestCase, InfoBudgetStopsLendingUntilTheLoanReturns) {
  prop_.infoCount = {2, 2, -1};
  prop_.outstandingReadCount = {2, 2, -1};
  prop_.instanceCount = {4, 4, -1};
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *w = addWriter(1);
  ASSERT_NE(w, nullptr);
  for (int v = 1; v <= 5; ++v) ASSERT_EQ(write(w, data(v, 1, v)).result, 1);

  PresLogCapture log;
  Loan first = lend(ReadRequest{});
  ASSERT_EQ(first.result, 1);
  EXPECT_EQ(first.successReason, PRES_RETCODE_OUT_OF_RESOURCES);
  EXPECT_EQ(valuesOf(first.samples), (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(log.contains("info"));
  checkCounts("two lent");

  Loan second = lend(ReadRequest{});
  ASSERT_EQ(second.result, 1);
  EXPECT_EQ(second.successReason, PRES_RETCODE_OUT_OF_RESOURCES);
  EXPECT_TRUE(second.samples.empty());
  EXPECT_EQ(second.data, nullptr) << "no array stays lent for nothing";
  TestTypeSample copy{};
  PRESSampleInfo info{};
  int valid = -1;
  EXPECT_EQ(PRESCstReaderCollator_readNextSample(collator_, &valid, &copy, &info, &readConditionState_,
                                                 queryConditionState_, worker_),
            0)
      << "the next-sample read fails while no info can be lent";

  giveBack(first);
  EXPECT_EQ(collator_->_maxInfos, 2);
  EXPECT_EQ(collator_->_outstandingLoanCount, 0);
  ReadRequest unread;
  unread.sampleMask = PRES_NOT_READ_SAMPLE_STATE;
  EXPECT_EQ(valuesOf(fetch(unread)), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(PRESCstReaderCollator_takeNextSample(collator_, &valid, &copy, &info, &readConditionState_,
                                                 queryConditionState_, worker_),
            1);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(copy.value, 5);
  checkCounts("all read");
}

// A take that fails part way (a read number that cannot be recorded) lends what it gathered: the
// caller gets those samples, the finish gives every information record back, and the samples it
// did not reach are still there with their counts right.
TEST_F(CollatorReadTestCase, AFailureMidTakeLendsWhatItGatheredAndGivesTheRecordsBack) {
  makeReliable();
  prop_.reliabilityQos.acknowledgmentKind = PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
  prop_.presentationQos.orderedAccess = 0;
  ASSERT_TRUE(create());
  ValueFilter even;
  addQueryFilter(0, &even);
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  PRESCstReaderCollatorRemoteWriterQueue *b = addWriter(2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(write(a, data(1, 1, 2)).result, 1);
  ASSERT_EQ(write(a, data(2, 1, 4)).result, 1);
  ASSERT_EQ(write(b, data(1, 2, 6)).result, 1);
  ASSERT_EQ(write(b, data(2, 2, 8)).result, 1);
  checkCounts("stored");

  // Writer B's read numbers cannot be recorded: the walk fails at its first sample.
  PRESCstReaderCollatorRegisteredInstance *second = instanceOf(2);
  ASSERT_NE(second, nullptr);
  PRESReaderQueueVirtualWriter *vw = pres_collator::firstEntryOf(second)->originalVirtualWriter;
  ASSERT_NE(vw, nullptr);
  vw->appAckIntervalListInitialized = 0;
  REDAFastBufferPoolInfo pool{};
  {
    PresLogCapture log;
    ReadRequest take;
    take.take = true;
    Loan loan = lend(take);
    EXPECT_TRUE(log.contains("Assert sequence number of read sample"));
    ASSERT_EQ(loan.result, 1) << "what was gathered is lent";
    EXPECT_EQ(loan.failReason, PRES_RETCODE_ERROR);
    EXPECT_EQ(valuesOf(loan.samples), (std::vector<int32_t>{2, 4, 6}));
    checkCounts("failed take, loan out");
    REDAFastBufferPool_getInfo(collator_->_infoPool, &pool);
    EXPECT_EQ(pool.buffersInUse, 3);
    giveBack(loan);
  }
  vw->appAckIntervalListInitialized = 1;
  REDAFastBufferPool_getInfo(collator_->_infoPool, &pool);
  EXPECT_EQ(pool.buffersInUse, 0) << "every information record went back";
  EXPECT_EQ(collator_->_outstandingLoanCount, 0);
  checkCounts("failed take returned");

  ReadRequest byFilter;
  byFilter.take = true;
  byFilter.queryIndex = 0;
  EXPECT_EQ(valuesOf(fetch(byFilter)), (std::vector<int32_t>{8})) << "the sample the walk did not reach is kept";
  checkCounts("rest taken");
  EXPECT_EQ(collator_->_polledSampleCount, 0);
}

// A lent sample whose lifespan ends before the loan returns leaves the condition counts, the
// query filter and the index when the finish gives it back: nothing keeps a freed sample.
TEST_F(CollatorReadTestCase, AnExpiredLentSampleLeavesCountsFiltersAndIndex) {
  ASSERT_TRUE(create());
  ValueFilter even;
  addQueryFilter(0, &even);
  ASSERT_TRUE(addWriterIndex());
  PRESPsIndexCondition *ofA = writerCondition(1);
  ASSERT_NE(ofA, nullptr);
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1, 0, QEXNtpTime{10, 0});
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(write(a, data(1, 1, 2)).result, 1);
  ASSERT_EQ(write(a, data(2, 1, 3)).result, 1);
  ASSERT_EQ(write(a, data(3, 2, 4)).result, 1);
  EXPECT_EQ(ofA->matchingSampleCount, 3);
  checkCounts("stored");

  Loan loan = lend(ReadRequest{});
  ASSERT_EQ(loan.samples.size(), 3u);
  checkCounts("lent");
  manual_.now.sec += 20;
  giveBack(loan);
  checkCounts("expired at finish");
  EXPECT_EQ(collator_->_polledSampleCount, 0);
  EXPECT_EQ(ofA->matchingSampleCount, 0);
  EXPECT_EQ(collator_->_queryConditionFilterInfo[0].state, 0u);
  EXPECT_EQ(readConditionState_, 0u);

  // The walks over the filter and the index find nothing, and new samples come through both.
  ReadRequest byFilter;
  byFilter.queryIndex = 0;
  EXPECT_TRUE(fetch(byFilter).empty());
  ReadRequest byIndex;
  byIndex.indexCondition = ofA;
  EXPECT_TRUE(fetch(byIndex).empty());
  PRESCstReaderCollatorRemoteWriterQueue *b = addWriter(2);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(write(a, data(4, 1, 6)).result, 1);
  ASSERT_EQ(write(b, data(1, 1, 8)).result, 1);
  EXPECT_EQ(valuesOf(fetch(byIndex)), (std::vector<int32_t>{6}));
  byFilter.take = true;
  EXPECT_EQ(valuesOf(fetch(byFilter)), (std::vector<int32_t>{6, 8}));
  checkCounts("new samples taken");
  ASSERT_EQ(1, PRESCstReaderCollator_deleteIndexCondition(collator_, &owner_, ofA));
}

// Two collators lend into the same arrays (a reader of several stores): the second appends after
// the first, and each finish gives back only its own records.
TEST_F(CollatorReadTestCase, ArraysSharedByTwoCollatorsAreFinishedByEachForItsOwn) {
  ASSERT_TRUE(create());
  PRESCstReaderCollator *first = collator_;
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  ASSERT_NE(a, nullptr);
  writeEach(a, {data(1, 1, 1), data(2, 2, 2)});
  ASSERT_TRUE(create());
  PRESCstReaderCollator *second = collator_;
  PRESCstReaderCollatorRemoteWriterQueue *b = addWriter(2);
  ASSERT_NE(b, nullptr);
  writeEach(b, {data(1, 3, 3)});

  void **dataArray = nullptr, **infoArray = nullptr;
  int32_t dataCount = 0, infoCount = 0, reason = 0;
  ASSERT_EQ(1, PRESCstReaderCollator_take(first, &reason, &dataArray, &dataCount, &infoArray, &infoCount, -1, -1, -1,
                                          -1, -1, nullptr, &readConditionState_, queryConditionState_, worker_));
  ASSERT_EQ(dataCount, 2);
  void **lentData = dataArray;
  ASSERT_EQ(1, PRESCstReaderCollator_take(second, &reason, &dataArray, &dataCount, &infoArray, &infoCount, -1, -1, -1,
                                          -1, -1, nullptr, &readConditionState_, queryConditionState_, worker_));
  ASSERT_EQ(dataCount, 3);
  ASSERT_EQ(infoCount, 3);
  EXPECT_EQ(dataArray, lentData) << "the second store appends to the arrays it was given";
  std::vector<int32_t> values;
  for (int32_t i = 0; i < 3; ++i) values.push_back(static_cast<const TestTypeSample *>(dataArray[i])->value);
  EXPECT_EQ(values, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(static_cast<PRESSampleInfo *>(infoArray[2])->owner, second);
  EXPECT_EQ(first->_outstandingLoanCount, 2);
  EXPECT_EQ(second->_outstandingLoanCount, 1);

  PRESCstReaderCollator_finish(first, dataArray, 3, infoArray, 3, &readConditionState_, queryConditionState_, worker_);
  EXPECT_EQ(first->_outstandingLoanCount, 0);
  EXPECT_EQ(second->_outstandingLoanCount, 1) << "the first store touched a record of the second";
  EXPECT_EQ(infoArray[0], nullptr);
  ASSERT_NE(infoArray[2], nullptr);
  EXPECT_EQ(static_cast<PRESSampleInfo *>(infoArray[2])->owner, second);
  PRESCstReaderCollator_finish(second, dataArray, 3, infoArray, 3, &readConditionState_, queryConditionState_,
                               worker_);
  EXPECT_EQ(second->_outstandingLoanCount, 0);
  PRESCstReaderCollator_returnSampleArrays(first, &infoArray, &dataArray);
  checkCounts("second store");
  collator_ = first;
  checkCounts("first store");
  destroyCollator();
  collator_ = second;
}

// The collator is not deleted while a loan is out: the refused delete changes nothing, and the
// loan can still be read and given back.
TEST_F(CollatorReadTestCase, DeletionIsRefusedWhileALoanIsOut) {
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *w = addWriter(1);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(write(w, data(1, 1, 7)).result, 1);
  Loan loan = lend(ReadRequest{});
  ASSERT_EQ(loan.count, 1);
  EXPECT_EQ(PRESCstReaderCollator_hasOutstandingLoans(collator_), 1);
  {
    PresLogCapture log;
    PRESCstReaderCollator_delete(collator_);
    EXPECT_TRUE(log.contains("_outstandingLoanCount"));
  }
  EXPECT_EQ(static_cast<const TestTypeSample *>(loan.data[0])->value, 7) << "the lent sample is still there";
  ASSERT_EQ(write(w, data(2, 1, 8)).result, 1);
  checkCounts("after the refused delete");
  giveBack(loan);
  EXPECT_EQ(PRESCstReaderCollator_hasOutstandingLoans(collator_), 0);
  ReadRequest take;
  take.take = true;
  EXPECT_EQ(valuesOf(fetch(take)), (std::vector<int32_t>{7, 8}));
}

// A purge removes an instance, alive and with its writer, only once it holds no sample: not while
// a sample is unread or on loan. The writer's queue goes later without the instance; a later
// sample of the key makes a new instance.
TEST_F(CollatorReadTestCase, APurgedInstanceGoesOnlyOnceItHoldsNoSample) {
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *w = addWriter(1);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(write(w, data(1, 4, 7)).result, 1);
  const MIGRtpsKeyHash key = keyHashOf(4);
  int reason = 0;
  EXPECT_EQ(0, PRESCstReaderCollator_purgeInstance(collator_, &reason, &key));
  EXPECT_EQ(PRES_RETCODE_PRECONDITION_NOT_MET, reason) << "an unread sample";

  ReadRequest take;
  take.take = true;
  Loan loan = lend(take);
  ASSERT_EQ(loan.count, 1);
  EXPECT_EQ(0, PRESCstReaderCollator_purgeInstance(collator_, &reason, &key));
  EXPECT_EQ(PRES_RETCODE_PRECONDITION_NOT_MET, reason) << "a sample on loan";
  EXPECT_EQ(static_cast<const TestTypeSample *>(loan.data[0])->value, 7);
  giveBack(loan);
  ASSERT_NE(nullptr, PRESCstReaderCollator_findInstance(collator_, &key)) << "alive, with a writer: kept";
  EXPECT_EQ(1, collator_->_registeredInstanceCount);

  EXPECT_EQ(1, PRESCstReaderCollator_purgeInstance(collator_, &reason, &key));
  EXPECT_EQ(PRES_RETCODE_OK, reason);
  EXPECT_EQ(nullptr, PRESCstReaderCollator_findInstance(collator_, &key));
  EXPECT_EQ(0, collator_->_registeredInstanceCount);
  EXPECT_EQ(0, PRESCstReaderCollator_purgeInstance(collator_, &reason, &key));
  EXPECT_EQ(PRES_RETCODE_NO_INSTANCE, reason);
  checkCounts("purged");

  ASSERT_EQ(write(w, data(2, 4, 8)).result, 1);
  const std::vector<TakenSample> again = fetch(take);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].value, 8);
  EXPECT_EQ(again[0].viewState, PRES_NEW_VIEW_STATE) << "a new instance";
  EXPECT_EQ(1, removeWriter(w));
  checkCounts("writer gone");
}

// A query filter whose last sample is taken is still reported, with an empty state, so that its
// condition resets.
TEST_F(CollatorReadTestCase, AFilterWhoseLastSampleIsTakenIsReportedEmpty) {
  ASSERT_TRUE(create());
  ValueFilter even;
  addQueryFilter(0, &even);
  ValueFilter odd{2, 1};
  addQueryFilter(1, &odd);
  PRESCstReaderCollatorRemoteWriterQueue *w = addWriter(1);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(write(w, data(1, 1, 2)).result, 1);
  ASSERT_EQ(write(w, data(2, 1, 3)).result, 1);
  checkCounts("stored");
  EXPECT_NE(collator_->_queryConditionFilterInfo[0].state, 0u);

  std::fill(std::begin(queryConditionState_), std::end(queryConditionState_), 0u);
  ReadRequest take;
  take.take = true;
  take.queryIndex = 0;
  EXPECT_EQ(valuesOf(fetch(take)), (std::vector<int32_t>{2}));
  EXPECT_NE(queryConditionState_[0] & 1u, 0u) << "the change of filter 0 is recorded";
  EXPECT_EQ(queryConditionState_[1], 0u);
  uint32_t reported[33] = {};
  PRESCstReaderCollator_getQueryConditionState(collator_, reported);
  EXPECT_EQ(reported[0] & 3u, 3u) << "both active filters are listed";
  EXPECT_EQ(reported[1], 0u);
  EXPECT_NE(reported[2], 0u);
  checkCounts("filter 0 emptied");
}

}  // namespace
}  // namespace korvane::test

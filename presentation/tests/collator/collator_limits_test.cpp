// The collator's resource limits: each limit reached gives its result, its lost and rejected
// reasons and the refused instance's key hash, and changes nothing else; pool sizes from large
// legal limits are computed without overflow.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "presentation/tests/collator/store_harness.h"
#include "presentation/tests/pres_log_capture.h"

namespace korvane::test {
namespace {

class CollatorLimits : public StoreHarness {
 protected:
  // What the collator holds, to compare before and after a refused DATA.
  struct Counts {
    int32_t sampleCount;
    int32_t entryCount;
    int32_t polledSampleCount;
    int32_t instances;
    bool operator==(const Counts &) const = default;
  };
  Counts counts() {
    return {collator_->_sampleCount, collator_->_entryCount, collator_->_polledSampleCount,
            static_cast<int32_t>(instances().size())};
  }
  // A KEEP_ALL collator (reliable or not) with the limit set, and writers 1 and 2 (writers[0] is
  // unused).
  void makeWithLimit(const std::function<void(PRESCstReaderCollatorProperty *)> &limit, bool reliable,
                     PRESCstReaderCollatorRemoteWriterQueue *writers[3]) {
    destroyCollator();
    resetProperty();
    if (reliable) makeReliable();
    keepAll();
    limit(&prop_);
    ASSERT_TRUE(create());
    writers[1] = addWriter(1);
    writers[2] = addWriter(2);
    ASSERT_NE(writers[1], nullptr);
    ASSERT_NE(writers[2], nullptr);
  }
  static std::string text(const Counts &c) {
    return "samples " + std::to_string(c.sampleCount) + ", entries " + std::to_string(c.entryCount) + ", visible " +
           std::to_string(c.polledSampleCount) + ", instances " + std::to_string(c.instances);
  }
};

// One limit: the property that sets it, the DATA that fill it (each from writer 1 unless the
// writer is 2), the DATA that meets it and what the collator must report for that one (a limit
// met exactly refuses nothing).
struct LimitRow {
  const char *name;
  std::function<void(PRESCstReaderCollatorProperty *)> limit;
  std::vector<std::tuple<int, int64_t, uint8_t>> fill;  // writer, sn, key
  std::tuple<int, int64_t, uint8_t> over;
  int32_t reserved;  // the protocol's reservation handed with the last DATA (-1: none)
  int result;
  int32_t lostCount, lostReason, rejectedCount, rejectedReason;
  bool keyHashReported;
  bool countsUnchanged;  // the refused DATA left every count as it was
};

TEST_F(CollatorLimits, EachLimitGivesItsResultReasonsAndKeyHashAndChangesNothingElse) {
  const std::vector<LimitRow> rows = {
      {"KEEP_ALL max_samples 2",
       [](PRESCstReaderCollatorProperty *p) { p->sampleCount.maximal = 2; },
       {{1, 1, 1}, {1, 2, 2}},
       {1, 3, 3},
       -1, 0, 0, 0, 1, PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT, true, true},
      {"KEEP_ALL max_samples_per_instance 2",
       [](PRESCstReaderCollatorProperty *p) { p->maxSamplesPerInstance = 2; },
       {{1, 1, 1}, {1, 2, 1}},
       {1, 3, 1},
       -1, 1, 0, 0, 1, PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_INSTANCE_LIMIT, true, false},
      {"max_samples_per_remote_writer 2, one sample reserved",
       [](PRESCstReaderCollatorProperty *p) { p->maxSamplesPerRemoteWriter = 2; },
       {{1, 2, 2}, {1, 3, 3}},  // 1 is missing: both wait in the queue
       {1, 4, 4},
       1, 0, 0, 0, 1, PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT, true, false},
      {"max_samples_per_remote_writer 1 takes a DATA of one sample",
       [](PRESCstReaderCollatorProperty *p) { p->maxSamplesPerRemoteWriter = 1; },
       {},
       {1, 2, 2},  // 1 is missing: it waits in the queue
       -1, 1, 0, 0, 0, 0, false, false},
      {"max_samples_per_remote_writer 2 met exactly by one stored sample and one reserved",
       [](PRESCstReaderCollatorProperty *p) { p->maxSamplesPerRemoteWriter = 2; },
       {{1, 2, 2}},
       {1, 3, 3},
       1, 1, 0, 0, 0, 0, false, false},
      // A reliable writer's sample that would find no instance is refused, not taken: the
      // protocol asks for it again instead of acknowledging a sample the reader then drops.
      {"max_instances 1",
       [](PRESCstReaderCollatorProperty *p) {
         p->instanceCount = {1, 1, -1};
         p->totalInstanceCount = {1, 1, -1};
       },
       {{1, 1, 1}},
       {1, 2, 2},
       -1, 0, 0, 0, 1, PRES_SAMPLE_REJECTED_BY_INSTANCES_LIMIT, true, true},
      {"max_instances 1, the refused sample behind a gap",
       [](PRESCstReaderCollatorProperty *p) {
         p->instanceCount = {1, 1, -1};
         p->totalInstanceCount = {1, 1, -1};
       },
       {{1, 1, 1}},
       {1, 3, 2},
       -1, 0, 0, 0, 1, PRES_SAMPLE_REJECTED_BY_INSTANCES_LIMIT, true, true},
      {"max_remote_writers_per_instance 1",
       [](PRESCstReaderCollatorProperty *p) { p->remoteWritersPerInstance.maximal = 1; },
       {{1, 1, 1}},
       {2, 1, 1},
       -1, 0, 0, 0, 1, PRES_SAMPLE_REJECTED_BY_REMOTE_WRITERS_PER_INSTANCE_LIMIT, true, true},
  };
  for (const LimitRow &row : rows) {
    SCOPED_TRACE(row.name);
    say("-- %s", row.name);
    PRESCstReaderCollatorRemoteWriterQueue *writers[3] = {};
    makeWithLimit(row.limit, true, writers);
    if (HasFatalFailure()) return;
    for (const auto &[w, sn, key] : row.fill) {
      const StoreOutcome o = write(writers[w], data(sn, key, static_cast<int32_t>(10 * w + sn)));
      say("writer %d DATA sn %lld key %u: %s", w, static_cast<long long>(sn), key, outcome(o).c_str());
      ASSERT_EQ(o.rejectedCount, 0);
    }
    const Counts before = counts();
    const auto &[w, sn, key] = row.over;
    const StoreOutcome o = write(writers[w], data(sn, key, 99), 0, row.reserved);
    const Counts after = counts();
    say("writer %d DATA sn %lld key %u: %s; key hash %02x%02x.. valid %d", w, static_cast<long long>(sn), key,
        outcome(o).c_str(), o.rejectedKeyHash.keyHash[0], o.rejectedKeyHash.keyHash[1], o.rejectedKeyHash.isValid);
    say("before: %s; after: %s", text(before).c_str(), text(after).c_str());
    EXPECT_EQ(o.result, row.result);
    EXPECT_EQ(o.dataAvailable, 0);
    EXPECT_EQ(o.lostCount, row.lostCount);
    if (row.lostCount > 0) {
      EXPECT_EQ(o.lostReason, row.lostReason);
    }
    EXPECT_EQ(o.rejectedCount, row.rejectedCount);
    EXPECT_EQ(o.rejectedReason, row.rejectedReason);
    if (row.keyHashReported) {
      const MIGRtpsKeyHash expected = keyHashOf(key);
      EXPECT_EQ(std::memcmp(o.rejectedKeyHash.keyHash, expected.value, 16), 0);
      EXPECT_EQ(o.rejectedKeyHash.length, 16u);
      EXPECT_NE(o.rejectedKeyHash.isValid, 0);
    }
    if (row.countsUnchanged) {
      EXPECT_EQ(text(after), text(before));
    }
    // Nothing of the refused DATA is visible: only the samples that filled the limit.
    std::vector<int32_t> visible = valuesOf(takeAll());
    EXPECT_EQ(std::count(visible.begin(), visible.end(), 99), 0);
    say("visible %s", list(visible).c_str());
  }
}

// KEEP_LAST at max_samples: the new sample takes the place of the oldest of its own instance;
// another instance's sample is refused (reason 2) when its instance has none to give, and a DATA
// behind a gap of a reliable writer may not make room.
TEST_F(CollatorLimits, KeepLastAtMaxSamplesReplacesTheOldestOfTheSameInstance) {
  makeReliable();
  prop_.historyQos.depth = 2;
  prop_.sampleCount.maximal = 2;
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  ASSERT_NE(a, nullptr);
  write(a, data(1, 1, 10));
  write(a, data(2, 2, 20));
  const StoreOutcome replaced = write(a, data(3, 1, 12));
  say("KEEP_LAST 2, max_samples 2 held by keys 1 and 2, a second sample of key 1: %s", outcome(replaced).c_str());
  EXPECT_EQ(replaced.result, 1);
  EXPECT_EQ(replaced.rejectedCount, 0);
  const StoreOutcome gapped = write(a, data(5, 1, 14));
  say("sn 5 behind the gap at 4: %s", outcome(gapped).c_str());
  EXPECT_EQ(gapped.result, 0);
  EXPECT_EQ(gapped.rejectedReason, PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT);
  std::vector<int32_t> values = valuesOf(readAll());
  say("visible %s", list(values).c_str());
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<int32_t>{12, 20})) << "key 1's oldest made room, key 2 kept its sample";
  EXPECT_EQ(collator_->_sampleCount, 2);
}

// Rejections that a reliable writer offers again: the writer's queue keeps what it held, and the
// refused sample is accepted once room is made.
TEST_F(CollatorLimits, ASampleRefusedForTheInstanceLimitIsCommittedOnceRoomIsMade) {
  makeReliable();
  keepAll();
  prop_.maxSamplesPerInstance = 1;
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(write(a, data(1, 1, 1)).dataAvailable, 1);
  const StoreOutcome refused = write(a, data(2, 1, 2));
  say("sn 2 on a full instance: %s, retry %d", outcome(refused).c_str(), a->inRetryList);
  EXPECT_EQ(refused.rejectedReason, PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_INSTANCE_LIMIT);
  EXPECT_EQ(a->storedSampleCount, 1) << "the refused sample waits in its queue";
  EXPECT_EQ(a->inRetryList, 1);
  EXPECT_EQ(valuesOf(takeAll()), (std::vector<int32_t>{1}));
  StoreOutcome retried;
  const QEXNtpTime now = manual_.now;
  const int available = PRESCstReaderCollator_retryCommittal(
      collator_, &retried.lostCount, &retried.lostReason, &retried.rejectedCount, &retried.rejectedReason,
      &retried.rejectedKeyHash, &now, &now, &readConditionState_, queryConditionState_, worker_);
  EXPECT_EQ(available, 1);
  EXPECT_EQ(valuesOf(takeAll()), (std::vector<int32_t>{2}));
  EXPECT_EQ(a->storedSampleCount, 0);
  EXPECT_EQ(collator_->_sampleCount, 0);
}

// A reliable writer's sample refused for the instance limit is not lost: nothing of it is kept
// or acknowledged, and when the writer offers it again after room was made (the one instance
// disposed, unregistered and taken) it is taken. Only a sample given up after reception (the
// instance taken by a sample that came between) is counted as rejected and logged, once per
// writer.
TEST_F(CollatorLimits, AReliableSampleRefusedForTheInstanceLimitIsTakenWhenOfferedAgain) {
  PresLogCapture log;
  makeReliable();
  keepAll();
  prop_.instanceCount = {1, 1, -1};
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  PRESCstReaderCollatorRemoteWriterQueue *b = addWriter(2);
  ASSERT_TRUE(a != nullptr && b != nullptr);
  EXPECT_EQ(write(a, data(1, 1, 10)).dataAvailable, 1);
  const StoreOutcome refused = write(b, data(1, 2, 20));
  say("writer 2's sn 1 of a second instance: %s", outcome(refused).c_str());
  EXPECT_EQ(refused.result, 0) << "refused: the protocol asks for it again";
  EXPECT_EQ(refused.lostCount, 0);
  EXPECT_EQ(refused.rejectedReason, PRES_SAMPLE_REJECTED_BY_INSTANCES_LIMIT);
  EXPECT_EQ(b->storedSampleCount, 0);
  EXPECT_EQ(b->heldSampleCount, 0);

  // Room: writer 1 disposes and unregisters its instance, the reader takes what it holds.
  write(a, lifecycleSpec(2, 1, 3));
  takeAll();
  ASSERT_EQ(instances().size(), 0u) << "the disposed instance without writers or samples is gone";

  const StoreOutcome again = write(b, data(1, 2, 20));
  say("offered again: %s", outcome(again).c_str());
  EXPECT_EQ(again.result, 1);
  EXPECT_EQ(again.dataAvailable, 1);
  EXPECT_EQ(valuesOf(takeAll()), (std::vector<int32_t>{20}));
  EXPECT_EQ(0, log.count("given up after reception")) << log.text();
}

// Samples of a reliable writer that wait behind a gap passed the instance check one by one when
// they came; when another writer's sample took the last instance in between, those that find no
// instance at commit are given up, as the visibility step does: counted as rejected, and logged
// once for the writer.
TEST_F(CollatorLimits, ASampleGivenUpAfterReceptionIsRejectedAndLoggedOncePerWriter) {
  PresLogCapture log;
  makeReliable();
  keepAll();
  prop_.instanceCount = {2, 2, -1};
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  PRESCstReaderCollatorRemoteWriterQueue *b = addWriter(2);
  ASSERT_TRUE(a != nullptr && b != nullptr);
  EXPECT_EQ(write(a, data(1, 1, 10)).dataAvailable, 1);
  EXPECT_EQ(write(b, data(2, 2, 21)).result, 1) << "behind writer 2's gap at 1: stored";
  EXPECT_EQ(write(b, data(3, 3, 31)).result, 1);
  EXPECT_EQ(write(a, data(2, 4, 12)).dataAvailable, 1) << "writer 1 takes the second instance";
  const StoreOutcome late = write(b, data(1, 1, 20));
  say("writer 2's gap filled: %s", outcome(late).c_str());
  EXPECT_EQ(late.rejectedCount, 2);
  EXPECT_EQ(late.rejectedReason, PRES_SAMPLE_REJECTED_BY_INSTANCES_LIMIT);
  EXPECT_EQ(late.lostCount, 2) << "keys 2 and 3 found no instance";
  EXPECT_EQ(1, log.count("reliable writer 0x0A0B0C0D,0x00000007,0x00000002,0x000001C2: 1 sample given up after "
                         "reception: the reader holds its maximum of instances"))
      << log.text();
  EXPECT_EQ(1, log.count("given up after reception")) << "once per writer\n" << log.text();
}

// A reliable writer's batch larger than max_samples_per_remote_writer can never fit: the Parts give
// it up (the protocol takes it as received), counted as lost and rejected; the give-up is an
// error line once for the writer, not for every batch.
TEST_F(CollatorLimits, ABatchThatCanNeverFitIsLoggedOncePerWriter) {
  PresLogCapture log;
  makeReliable();
  keepAll();
  prop_.maxSamplesPerRemoteWriter = 2;
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  ASSERT_NE(a, nullptr);
  for (int64_t sn = 1; sn <= 2; ++sn) {
    MIGGeneratorSample batch = build(data(sn, 1, 1));
    char info[16] = {};
    batch.batchSampleInfo = {static_cast<int32_t>(sizeof info), info};
    batch.batchSampleCount = 3;
    const StoreOutcome o = store(a, batch);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.rejectedCount, 3);
    EXPECT_EQ(o.rejectedReason, PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT);
  }
  EXPECT_EQ(1, log.count("3 samples given up after reception: the writer holds its maximum of samples in the reader"))
      << log.text();
  EXPECT_EQ(1, log.count("given up after reception")) << log.text();
}

// Initial counts sized for a busy reader are preallocated only a page deep: the pools of entries,
// samples and sample information start small and grow as samples come and loans take them, and
// max_samples still refuses exactly the sample beyond it.
TEST_F(CollatorLimits, LargeInitialCountsArePreallocatedAPageDeepAndTheLimitHolds) {
  constexpr int32_t kMax = 300;
  PRESCstReaderCollatorRemoteWriterQueue *writers[3] = {};
  makeWithLimit(
      [](PRESCstReaderCollatorProperty *p) {
        p->sampleCount = {256, kMax, -1};
        p->infoCount = {256, -1, -1};
      },
      true, writers);
  if (HasFatalFailure()) return;
  for (REDAFastBufferPool *pool : {collator_->_entryPool, collator_->_samplePool, collator_->_infoPool}) {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(pool, &info);
    say("%d-byte buffers: %d made at creation", info.bufferSize, info.bufferCount);
    EXPECT_LE(static_cast<int64_t>(info.bufferCount) * info.bufferSize,
              std::max<int64_t>(REDA_FAST_BUFFER_POOL_ON_DEMAND_INITIAL_BYTES, info.bufferSize));
    EXPECT_LT(info.bufferCount, 256);
  }
  for (int64_t sn = 1; sn <= kMax; ++sn) {
    const StoreOutcome o = write(writers[1], data(sn, static_cast<uint8_t>(sn % 7), static_cast<int32_t>(sn)));
    ASSERT_EQ(o.rejectedCount, 0) << sn;
  }
  EXPECT_EQ(collator_->_sampleCount, kMax);
  const StoreOutcome over = write(writers[1], data(kMax + 1, 1, 99), 0, -1);
  EXPECT_EQ(over.rejectedCount, 1);
  EXPECT_EQ(over.rejectedReason, PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT);
  size_t taken = 0;
  for (int reads = 0; reads < 10; ++reads) taken += valuesOf(takeAll()).size();
  EXPECT_EQ(taken, static_cast<size_t>(kMax)) << "every stored sample is taken, a read at a time";
}

// Large legal limits: the products and sums that size the pools are computed in 64 bits; a
// maximum that passes 32 bits is unlimited, an initial count that does too fails creation cleanly.
TEST_F(CollatorLimits, PoolSizesFromLargeLegalLimitsDoNotOverflow) {
  prop_.instanceCount = {1, 100000000, -1};
  prop_.totalInstanceCount = {1, 100000000, -1};
  // (42 + 1) x 100000000 invalid-data infos: 4.3e9, which wraps 32 bits to a small positive count.
  prop_.outstandingReadCount = {1, 42, -1};
  prop_.infoCount = {1, 1000, -1};
  prop_.remoteWritersPerInstance = {1, 100000, -1};
  prop_.remoteVirtualWritersPerInstance = {1, 100000, -1};
  prop_.sampleCount = {1, 2000000000, -1};
  prop_.maxQueryConditionFilters = 4;
  ASSERT_TRUE(create()) << "legal limits whose products pass 32 bits";
  say("max infos %d, max invalid-data infos %d", collator_->_maxInfos, collator_->_maxInvalidDataInfos);
  EXPECT_EQ(collator_->_maxInfos, -1);
  EXPECT_EQ(collator_->_maxInvalidDataInfos, -1);
  PRESCstReaderCollatorRemoteWriterQueue *a = addWriter(1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(write(a, data(1, 1, 1)).dataAvailable, 1);
  EXPECT_EQ(valuesOf(takeAll()), (std::vector<int32_t>{1}));
  destroyCollator();

  // Initial counts whose product passes 32 bits: refused, nothing left behind.
  prop_.instanceCount = {70000, 100000000, -1};
  prop_.outstandingReadCount = {70000, 1000000, -1};
  EXPECT_FALSE(create());
  say("initial (70000 + 1) x 70000 infos: creation refused");
}

// A writer whose every sample meets a limit of the reader (a new instance each time, or one more
// writer of a full instance) writes one warning per limit, then a count with the first sample
// after the 10 s period.
TEST_F(CollatorLimits, AFloodOfSamplesAtALimitWritesOneLineAndThenACount) {
  constexpr int kFlood = 100;
  const struct {
    const char *name;
    std::function<void(PRESCstReaderCollatorProperty *)> limit;
    int writer;           // of the flood; writer 1 fills the limit first
    bool newInstances;    // each DATA of the flood a new instance, else instance 1
    const char *line;
  } rows[] = {{"max_instances 1",
               [](PRESCstReaderCollatorProperty *p) {
                 p->instanceCount = {1, 1, -1};
                 p->totalInstanceCount = {1, 1, -1};
               },
               1, true, "exceeded max total"},
              {"max_remote_writers_per_instance 1",
               [](PRESCstReaderCollatorProperty *p) { p->remoteWritersPerInstance.maximal = 1; }, 2, false,
               "exceeded max remoteWritersPerInstance"}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    PRESCstReaderCollatorRemoteWriterQueue *writers[3] = {};
    makeWithLimit(row.limit, false, writers);
    if (HasFatalFailure()) return;
    ASSERT_EQ(write(writers[1], data(1, 1, 1)).rejectedCount, 0);
    log_.clear();
    int64_t sn = row.writer == 1 ? 1 : 0;
    int rejected = 0;
    auto flood = [&] {
      ++sn;
      rejected += write(writers[row.writer], data(sn, row.newInstances ? static_cast<uint8_t>(1 + sn) : 1, 7))
                      .rejectedCount;
    };
    for (int i = 0; i < kFlood; ++i) flood();
    EXPECT_EQ(kFlood, rejected);
    // Nothing of the flood is written per sample: its lines are the limit's and those of what
    // its callers gave up, each once.
    const int kinds = static_cast<int>(log_.all().size());
    EXPECT_LE(kinds, 4) << log_.text();
    EXPECT_EQ(1, log_.count(row.line)) << log_.text();
    manual_.now.sec += QEX_LOG_RATE_PERIOD_SEC + 1;
    flood();
    EXPECT_EQ(2, log_.count(row.line)) << log_.text();
    EXPECT_EQ(kinds, log_.count(std::to_string(kFlood) + " times in the last 11 s")) << log_.text();
  }
}

}  // namespace
}  // namespace korvane::test

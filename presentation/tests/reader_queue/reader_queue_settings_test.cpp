// The unkeyed reader queue's enable step, setters, statistics, free count, accessors and entry
// order, on a queue record as creation leaves it.
#include <gtest/gtest.h>

#include <climits>

#include "presentation/reader/condition_trigger_state.h"
#include "presentation/reader/sample_info.h"
#include "presentation/tests/fixtures/reader_queue_fixture.h"

namespace korvane::test {
namespace {

// Both fields are at their maximum, which the tests below use as "no limit": a deadline period
// that switches the deadline off, and a purge delay that never runs out. It lies above the largest
// finite duration they use, 100000000 seconds, so a setter has to single it out to accept it.
constexpr QEXNtpTime kInfinite{QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

using ReaderQueueSettingsTest = ReaderQueueRecordFixture;

// Each pair is compared in both directions, so the comparator must be antisymmetric as well as
// right one way round. An order that failed this could not keep entries sorted.
TEST(ReaderQueueEntryOrder, SequenceNumberHighWordSignedLowWordUnsignedThenBatchIndex) {
  struct Row {
    REDASequenceNumber leftSn;
    int32_t leftIndex;
    REDASequenceNumber rightSn;
    int32_t rightIndex;
    int expected;
  };
  // The high words decide first, then the low words, then the batch index. For {-1, 0xFFFFFFFF}
  // against {0, 0} the high words give -1 < 0 and the low words no longer matter. For {0, 5} index
  // 3 against {0, 5} index 2 the numbers tie, so the index gives 1.
  const Row rows[] = {
      {{0, 1}, 1, {0, 2}, 1, -1},
      {{0, 0xFFFFFFFFu}, 1, {1, 0}, 1, -1},      // the low word is unsigned
      {{0, 0x80000000u}, 1, {0, 1}, 1, 1},       // still unsigned in its top bit
      {{-1, 0xFFFFFFFFu}, 1, {0, 0}, 1, -1},     // the high word is signed
      {{0, 5}, 1, {0, 5}, 2, -1},                // equal numbers: the index within the batch
      {{0, 5}, 3, {0, 5}, 2, 1},
      {{0, 5}, -1, {0, 5}, 1, -1},               // the index compares signed
      {{0, 5}, 2, {0, 5}, 2, 0},                 // one batch position
  };
  for (const Row &row : rows) {
    PRESPsReaderQueueEntry left{};
    PRESPsReaderQueueEntry right{};
    left.sn = row.leftSn;
    left.indexInData = row.leftIndex;
    right.sn = row.rightSn;
    right.indexInData = row.rightIndex;
    const int got = PRESPsReaderQueueEntry_compare(&left, &right);
    // Only the sign is checked, so the comparator may return any negative or positive number.
    const int sign = got < 0 ? -1 : (got > 0 ? 1 : 0);
    EXPECT_EQ(sign, row.expected) << row.leftSn.high << ":" << row.leftSn.low << "/" << row.leftIndex << " vs "
                                  << row.rightSn.high << ":" << row.rightSn.low << "/" << row.rightIndex;
    // With the arguments swapped the sign must flip, and the row for one batch position must stay
    // 0.
    const int back = PRESPsReaderQueueEntry_compare(&right, &left);
    EXPECT_EQ(back < 0 ? -1 : (back > 0 ? 1 : 0), -row.expected);
  }
}

// Enabling is idempotent: a repeated call succeeds but leaves the time stored by the first one, so
// a later enable cannot push the deadline base forward from 10 s to 20 s.
TEST_F(ReaderQueueSettingsTest, SecondEnableKeepsTheDeadlineBase) {
  const QEXNtpTime first{10, 0};
  const QEXNtpTime later{20, 5};
  EXPECT_EQ(PRESPsReaderQueue_enable(&q(), &first), 1);
  EXPECT_EQ(q()._isEnabled, 1);
  EXPECT_EQ(QEXNtpTime_compare(q()._lastSampleTime, first), 0);
  EXPECT_EQ(PRESPsReaderQueue_enable(&q(), &later), 1);
  EXPECT_EQ(QEXNtpTime_compare(q()._lastSampleTime, first), 0);
  EXPECT_EQ(PRESPsReaderQueue_enable(&q(), nullptr), 0);
  EXPECT_EQ(PRESPsReaderQueue_enable(nullptr, &first), 0);
  // Two messages for the two null arguments; the successful calls, the repeated one included, add
  // none.
  EXPECT_EQ(log.count("!precondition"), 2);
}

// The steps share one queue, and each refusal is checked against the value that the step before it
// stored.
TEST_F(ReaderQueueSettingsTest, DeadlinePeriodTurnsTheDeadlineOnWhenFiniteAndRefusesTooLong) {
  const QEXNtpTime period{2, 0};
  PRESPsReaderQueue_setDeadlinePeriod(&q(), &period);
  EXPECT_EQ(q()._deadlineEnabled, 1);
  EXPECT_EQ(QEXNtpTime_compare(q()._property.deadlineQos.period, period), 0);

  // One fraction unit over the limit, the smallest excess the time type can express. The refused
  // value must change neither the period nor the enabled flag.
  const QEXNtpTime tooLong{100000000, 1};
  PRESPsReaderQueue_setDeadlinePeriod(&q(), &tooLong);
  EXPECT_EQ(QEXNtpTime_compare(q()._property.deadlineQos.period, period), 0);
  EXPECT_EQ(q()._deadlineEnabled, 1);
  EXPECT_TRUE(log.contains("!precondition"));

  // The limit is inclusive: exactly 100000000 seconds is accepted.
  const QEXNtpTime longest{100000000, 0};
  PRESPsReaderQueue_setDeadlinePeriod(&q(), &longest);
  EXPECT_EQ(q()._property.deadlineQos.period.sec, 100000000);

  // The infinite period is exempt from the limit that refused the slightly too long one. It is
  // stored like a finite period, but clears the flag.
  PRESPsReaderQueue_setDeadlinePeriod(&q(), &kInfinite);
  EXPECT_EQ(q()._deadlineEnabled, 0);
  EXPECT_EQ(q()._property.deadlineQos.period.sec, QEX_NTP_TIME_SEC_MAX);
}

TEST_F(ReaderQueueSettingsTest, MinimumSeparationAndContentFilterSetters) {
  // Half a second, as the fraction counts units of 2^-32 s.
  const QEXNtpTime separation{0, 0x80000000u};
  PRESPsReaderQueue_setMinimumSeparation(&q(), &separation);
  EXPECT_EQ(QEXNtpTime_compare(q()._property.timeBasedFilterQos.minimumSeparation, separation), 0);
  // Not above the largest finite duration; the infinite one is above it too.
  const QEXNtpTime tooLong{100000000, 1};
  PRESPsReaderQueue_setMinimumSeparation(&q(), &tooLong);
  // Unlike the deadline setter, this one has no exemption for the infinite duration, so both calls
  // are refused and the half second stays.
  PRESPsReaderQueue_setMinimumSeparation(&q(), &kInfinite);
  EXPECT_EQ(QEXNtpTime_compare(q()._property.timeBasedFilterQos.minimumSeparation, separation), 0);
  EXPECT_EQ(log.count("!precondition"), 2);

  // The statistics object only lends its address. The test compares the stored pointer and never
  // reads a policy through it.
  PRESContentFilterPolicy *policy = reinterpret_cast<PRESContentFilterPolicy *>(&statistics);
  PRESPsReaderQueue_setContentFilterPolicy(&q(), policy);
  EXPECT_EQ(q()._contentFilter, policy);
  // Null does not remove the filter: the call is refused and the earlier policy stays in force.
  PRESPsReaderQueue_setContentFilterPolicy(&q(), nullptr);
  EXPECT_EQ(q()._contentFilter, policy);
  EXPECT_TRUE(log.contains("me == ((void *)0) || policy == ((void *)0)"));
}

TEST_F(ReaderQueueSettingsTest, StatisticsCopyOutClearingTheChangeCountsAndOverwriteIn) {
  // Consecutive numbers make each field recognisable: 4 and 5 are the content-filtered count and
  // its change, 10 and 11 the time-filtered bytes and their change.
  PRESPsDataReaderCacheStatus in{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  PRESPsReaderQueue_setStatistics(&q(), &in);
  PRESPsDataReaderCacheStatus out{};
  // When both flags are set, keeping wins over clearing: the changes are copied out and stay in
  // the queue's record.
  PRESPsReaderQueue_getStatistics(&q(), &out, /*keepChanges=*/1, /*clearChanges=*/1);
  EXPECT_EQ(out.timeFilteredSampleBytesChange, 11);
  EXPECT_EQ(statistics.contentFilteredSampleCountChange, 5);  // kept

  // The copy is taken before the clearing, so the caller still receives the change of 5 that the
  // record then loses. Only the four change fields drop to 0; the totals 4 and 10 remain.
  PRESPsReaderQueue_getStatistics(&q(), &out, 0, 1);
  EXPECT_EQ(out.contentFilteredSampleCountChange, 5);
  EXPECT_EQ(out.sampleCount, 1);
  EXPECT_EQ(statistics.contentFilteredSampleCountChange, 0);
  EXPECT_EQ(statistics.contentFilteredSampleBytesChange, 0);
  EXPECT_EQ(statistics.timeFilteredSampleCountChange, 0);
  EXPECT_EQ(statistics.timeFilteredSampleBytesChange, 0);
  EXPECT_EQ(statistics.contentFilteredSampleCount, 4);
  EXPECT_EQ(statistics.timeFilteredSampleBytes, 10);
}

// The writer's side is its limit less the samples held, the queue's side its limit less the
// samples stored. Each is divided by its own batch size when that is above 0, and the smaller
// result is returned, but at least 0.
TEST_F(ReaderQueueSettingsTest, FreeCountIsTheSmallerSideInBatchesAndNeverNegative) {
  struct Row {
    int32_t maxPerWriter, held, writerBatch, maxSamples, sampleCount, polled, historyKind, batch, expected;
  };
  // A limit of -1 means unlimited. Division rounds down: 100 - 90 leaves 10 samples, which is 2
  // whole batches of 4. Negative room is cut to 0: 5 - 9 gives -4, and 1 - INT32_MAX is negative
  // without overflowing.
  const Row rows[] = {
      {-1, 0, 0, -1, 0, 0, PRES_KEEP_LAST_HISTORY_QOS, 0, INT32_MAX},  // unlimited both sides
      {10, 4, 0, -1, 0, 0, PRES_KEEP_LAST_HISTORY_QOS, 0, 6},
      {10, 4, 3, -1, 0, 0, PRES_KEEP_LAST_HISTORY_QOS, 0, 2},          // in the writer's batches
      {-1, 0, 0, 100, 90, 5, PRES_KEEP_LAST_HISTORY_QOS, 0, 15},       // polled ones count as room
      {-1, 0, 0, 100, 90, 5, PRES_KEEP_LAST_HISTORY_QOS + 1, 0, 10},   // not with keep-all
      {-1, 0, 0, 100, 90, 0, PRES_KEEP_LAST_HISTORY_QOS + 1, 4, 2},
      {5, 9, 0, 100, 0, 0, PRES_KEEP_LAST_HISTORY_QOS, 0, 0},          // held above the limit
      {-1, 0, 0, 1, INT32_MAX, 0, PRES_KEEP_LAST_HISTORY_QOS, 0, 0},
  };
  for (const Row &row : rows) {
    PRESPsReaderQueueRemoteWriterQueue writer{};
    writer.heldSampleCount = row.held;
    writer.maxBatchSampleCount = row.writerBatch;
    // The queue record is shared by all rows, so each row sets every field it depends on; a value
    // left over from the row before would distort the result.
    q()._property.maxSamplesPerRemoteWriter = row.maxPerWriter;
    q()._maxSamples = row.maxSamples;
    q()._sampleCount = row.sampleCount;
    q()._polledSampleCount = row.polled;
    q()._property.historyQos.kind = row.historyKind;
    q()._maxBatchSampleCount = row.batch;
    EXPECT_EQ(PRESPsReaderQueue_getFreeCount(&q(), &writer), row.expected)
        << row.maxPerWriter << " " << row.held << " " << row.maxSamples << " " << row.sampleCount;
  }
  // A missing writer queue reads as no room, so the return value alone does not tell it from a
  // full queue.
  EXPECT_EQ(PRESPsReaderQueue_getFreeCount(&q(), nullptr), 0);
}

TEST_F(ReaderQueueSettingsTest, AccessorsGiveTheQueueFieldsAndRefuseANullQueue) {
  // The committal information shares the address of the queue record itself; the casts let the two
  // pointer types be compared.
  EXPECT_EQ(static_cast<void *>(PRESPsReaderQueue_getCommittalInfo(&q())), static_cast<void *>(queue.get()));
  EXPECT_EQ(PRESPsReaderQueue_getCommittalInfoList(&q()), &q()._committalInfoList);
  EXPECT_EQ(PRESPsReaderQueue_getAckedRemoteWriterList(&q()), &q()._ackedRemoteWriterList);
  EXPECT_EQ(PRESPsReaderQueue_getTopicQueryQueueInfo(&q()), &q()._topicQueryQueueInfo);
  // Null is the field's own value on this record, not a refusal; the message count at the end of
  // the test tells the two apart.
  EXPECT_EQ(PRESPsReaderQueue_getVirtualWriterList(&q()), nullptr);
  EXPECT_EQ(PRESPsReaderQueue_getVirtualReader(&q()), nullptr);
  EXPECT_EQ(PRESPsReaderQueue_hasOutstandingLoans(&q()), 0);
  // Two loans still give 1: the result is a flag, not the number of loans.
  q()._outstandingLoanCount = 2;
  EXPECT_EQ(PRESPsReaderQueue_hasOutstandingLoans(&q()), 1);

  EXPECT_EQ(PRESPsReaderQueue_getCommittalInfo(nullptr), nullptr);
  EXPECT_EQ(PRESPsReaderQueue_getCommittalInfoList(nullptr), nullptr);
  EXPECT_EQ(PRESPsReaderQueue_getAckedRemoteWriterList(nullptr), nullptr);
  EXPECT_EQ(PRESPsReaderQueue_getTopicQueryQueueInfo(nullptr), nullptr);
  EXPECT_EQ(PRESPsReaderQueue_getVirtualWriterList(nullptr), nullptr);
  EXPECT_EQ(PRESPsReaderQueue_getVirtualReader(nullptr), nullptr);
  EXPECT_EQ(PRESPsReaderQueue_hasOutstandingLoans(nullptr), 0);
  // One message from each of the seven null calls, and none from the calls on the real queue.
  EXPECT_EQ(log.count("me == ((void *)0)"), 7);
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

using ReaderQueueSettingsTest = ReaderQueueRecordFixture;

// The source's type name is left null to reach the "unknown" substitute.
TEST_F(ReaderQueueSettingsTest, PropertyCopyDuplicatesTheNamesAndNamesNullUnknown) {
  PRESPsReaderQueueProperty src{};
  char topic[] = "Temperatures";
  src.topicName = topic;
  src.maxSamplesPerRead = 7;
  PRESPsReaderQueueProperty to{};
  ASSERT_EQ(PRESPsReaderQueueProperty_copy(&to, &src), 1);
  // The copy must hold its own string, since the source's is a local array that may go away first.
  // That is why a copied property has to be finalized.
  EXPECT_NE(to.topicName, topic);
  EXPECT_STREQ(to.topicName, "Temperatures");
  EXPECT_STREQ(to.typeName, "unknown");
  EXPECT_EQ(to.maxSamplesPerRead, 7);
  PRESPsReaderQueueProperty_finalize(&to);
  EXPECT_EQ(to.topicName, nullptr);
  EXPECT_EQ(to.typeName, nullptr);
  EXPECT_EQ(PRESPsReaderQueueProperty_copy(nullptr, &src), 0);
  EXPECT_TRUE(log.contains("to == ((void *)0)"));
}

TEST_F(ReaderQueueSettingsTest, LifecycleWithTheSameNoWriterDelayStoresTheOthersWithoutRetiming) {
  // The queue's no-writer delay is infinite; an unchanged one re-times nothing (the pruning
  // operation is not reached), while the other two delays are stored.
  q()._property.readerDataLifecycleQos.autopurgeNowriterSamplesDelay = kInfinite;
  // These four fields feed the read condition state that the setter reports, and the expected
  // value below is computed from the same numbers.
  q()._readEntryCount = 1;
  q()._viewState = 1;
  q()._instanceState = 1;
  q()._queueKind = 1;
  const PRESReaderDataLifecycleQosPolicy policy{kInfinite, {3, 0}, {0, 0}};
  // A marker value, so that the later comparison shows the setter wrote its result.
  uint32_t readConditionState = 0xDEAD;
  const QEXNtpTime now{5, 0};
  PRESPsReaderQueue_setReaderDataLifecyclePolicy(&q(), &policy, &now, &readConditionState, nullptr);
  EXPECT_EQ(q()._property.readerDataLifecycleQos.autopurgeDisposedSamplesDelay.sec, 3);
  EXPECT_EQ(q()._property.readerDataLifecycleQos.autopurgeDisposedInstancesDelay.sec, 0);
  EXPECT_EQ(readConditionState, PRESReadCondition_computeQueueState(1, 0, 1, 1, 1));
  EXPECT_EQ(q()._checkExpiration, 1);  // a finite disposed-samples delay must be able to purge

  // The no-writer delay is again the unchanged infinite one, so only the disposed-samples delay,
  // one second over the limit, can cause the refusal. The stored 3 seconds survive.
  const PRESReaderDataLifecycleQosPolicy tooLong{kInfinite, {100000001, 0}, {0, 0}};
  PRESPsReaderQueue_setReaderDataLifecyclePolicy(&q(), &tooLong, &now, &readConditionState, nullptr);
  EXPECT_EQ(q()._property.readerDataLifecycleQos.autopurgeDisposedSamplesDelay.sec, 3);
  EXPECT_TRUE(log.contains("!precondition"));
}

// Setting the same lifespan again breaks a precondition and is logged; it is not accepted as a
// harmless repeat. Callers have to compare the durations first.
TEST_F(ReaderQueueSettingsTest, WriterLifespanEqualToTheCurrentOneIsRefusedUnchanged) {
  PRESPsReaderQueueRemoteWriterQueue writer{};
  writer.lifespanQos.duration = QEXNtpTime{4, 0};
  // The writer is the only one in the chain, so it is both first and last.
  q()._remoteWriterQueueChainFirst = &writer;
  q()._remoteWriterQueueChainLast = &writer;
  const MIGRtpsGuid guid{};
  const PRESLifespanQosPolicy same{{4, 0}};
  const QEXNtpTime now{1, 0};
  PRESPsReaderQueue_setRemoteWriterLifespan(&q(), &writer, &guid, &same, &now, nullptr, nullptr);
  EXPECT_EQ(q()._checkExpiration, 0);
  EXPECT_EQ(writer.lifespanQos.duration.sec, 4);
  EXPECT_TRUE(log.contains("remoteWriterQueue->lifespanQos.duration) == 0"));
  const PRESLifespanQosPolicy tooLong{{100000000, 1}};
  PRESPsReaderQueue_setRemoteWriterLifespan(&q(), &writer, &guid, &tooLong, &now, nullptr, nullptr);
  EXPECT_EQ(writer.lifespanQos.duration.sec, 4);
  // Both refusals, the equal duration and the one above the limit, quote the new policy's duration
  // in their message.
  EXPECT_EQ(log.count("lifespanQos->duration"), 2);
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

using ReaderQueueSettingsTest = ReaderQueueRecordFixture;

// The hooks are plain function pointers, so their lambdas cannot capture locals of the test; the
// counters live at namespace scope instead.
int g_initialized = 0;
int g_finalized = 0;

TEST_F(ReaderQueueSettingsTest, InfoPoolNotificationsCallTheHooksOnTheExtension) {
  PRESSampleInfo info{};
  EXPECT_EQ(PRESPsReaderQueue_initializeSampleInfo(&info, queue.get()), 1);  // no hooks: nothing
  PRESSampleInfoHooks hooks{};
  // The hook receives the address of the extension field, not its value, so what it writes through
  // the pointer lands in info.extension.
  hooks.initializeFnc = [](void *extension, void *param) {
    *static_cast<void **>(extension) = param;
    ++g_initialized;
    return 1;
  };
  hooks.initializeParam = &statistics;
  hooks.finalizeFnc = [](void *extension, void *) {
    *static_cast<void **>(extension) = nullptr;
    ++g_finalized;
    return 1;
  };
  // The queue keeps a pointer to this local structure, which therefore has to outlive the
  // notifications below.
  q()._infoHooks = &hooks;
  EXPECT_EQ(PRESPsReaderQueue_initializeSampleInfo(&info, queue.get()), 1);
  EXPECT_EQ(info.extension, &statistics);
  PRESPsReaderQueue_finalizeSampleInfo(&info, queue.get());
  EXPECT_EQ(info.extension, nullptr);
  // Exactly one call: the first initialization, made before the hooks were installed, succeeded
  // without reaching one.
  EXPECT_EQ(g_initialized, 1);
  EXPECT_EQ(g_finalized, 1);
}

}  // namespace
}  // namespace korvane::test

// Receiving in the unkeyed reader queue, on a real queue with the oracle checked after every
// step: DATA of reliable writers stored and committed in order over gaps, the per-writer and
// max_samples limits (counted, refused for a resend, or making room with KEEP_LAST), coherent
// sets refused by the per-writer limit, best-effort and anonymous DATA made visible at once,
// samples added inside the participant (time-based filter, destination order, depth, the
// not-alive notification and its pseudo-sample), virtual writer information (new virtual writers
// only from relays, within their limit), and the queue's deletion with a loan out and after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/tests/collator/writer_info_announcement.h"
#include "presentation/tests/fixtures/reader_queue_fixture.h"
#include "rtps/writer_info.h"

namespace korvane::test {
namespace {

using ReaderQueueReceiveTest = ReaderQueueTest;

constexpr QEXNtpTime kInfiniteTime = {0x7FFFFFFF, 0xFFFFFFFFu};

// A DATA of one sample in the coherent set that begins at setSn.
DataSpec coherentSpec(int64_t sn, int32_t value, int64_t setSn) {
  DataSpec spec = dataSpec(sn, 0, value);
  spec.extraQos.coherentSet(setSn);
  return spec;
}

// Two reliable writers fed out of order (1, 3, 2) and over a GAP (5, GAP 6, 7): every sample
// becomes visible exactly once and in each writer's order.
TEST_F(ReaderQueueReceiveTest, ReliableWritersCommitInOrderOverGaps) {
  makeReliable();
  keepAll();
  ASSERT_TRUE(create()) << log_.text();
  PRESPsReaderQueueRemoteWriterQueue *a = addWriter(1);
  PRESPsReaderQueueRemoteWriterQueue *b = addWriter(2);
  ASSERT_TRUE(a && b) << log_.text();
  firstAvailable(b, 5);

  StoreOutcome o = write(a, 1, 11);
  EXPECT_EQ(1, o.result);
  EXPECT_EQ(1, o.dataAvailable);
  expectOracle("a 1");
  o = write(a, 3, 13);
  EXPECT_EQ(1, o.result);
  EXPECT_EQ(0, o.dataAvailable) << "3 waits for 2";
  EXPECT_EQ(1, a->storedSampleCount);
  expectOracle("a 3");
  EXPECT_EQ(std::vector<int32_t>({11}), visibleValues());
  o = write(a, 2, 12);
  EXPECT_EQ(1, o.dataAvailable);
  EXPECT_EQ(0, a->storedSampleCount);
  expectOracle("a 2");
  EXPECT_EQ(std::vector<int32_t>({11, 12, 13}), visibleValues());

  o = write(b, 5, 25);
  EXPECT_EQ(1, o.dataAvailable);
  o = write(b, 7, 27);
  EXPECT_EQ(0, o.dataAvailable) << "7 waits for the fate of 6";
  expectOracle("b 7");
  EXPECT_EQ(1, gap(b, 6, 6)) << "the GAP releases 7";
  expectOracle("b gap 6");
  EXPECT_EQ(std::vector<int32_t>({11, 12, 13, 25, 27}), visibleValues());
  EXPECT_EQ(std::vector<int32_t>({11, 12, 13, 25, 27}), valuesOf(takeAll()));
  expectOracle("taken");
}

// The same number twice while stored: the second is dropped as a duplicate.
TEST_F(ReaderQueueReceiveTest, ADuplicateStoredNumberIsDropped) {
  makeReliable();
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  ASSERT_NE(nullptr, w);
  received_[w].insert(3);  // the protocol forgot it had it, and hands it again
  EXPECT_EQ(1, write(w, 3, 1).result);
  received_[w].erase(3);
  EXPECT_EQ(1, write(w, 3, 2).result);
  EXPECT_TRUE(log_.contains("node already created")) << log_.text();
  EXPECT_EQ(1, w->storedSampleCount);
  expectOracle("duplicate");
}

// The per-writer limit and the accept flag, for plain DATA and inside coherent sets.
TEST_F(ReaderQueueReceiveTest, ThePerWriterLimitCountsLostOrRefusesForAResend) {
  struct Row {
    const char *name;
    bool reliable;
    int64_t sn;
    int64_t setSn;  // 0: no coherent set
    int expectedResult;
    int32_t expectedCounted;
    bool marksLostSet;
  };
  const std::vector<Row> rows = {
      {"best effort", false, 5, 0, 1, 1, false},
      {"reliable without a coherent set", true, 5, 0, 1, 1, false},
      {"reliable, set begun below the first relevant number", true, 5, 1, 1, 1, true},
      {"reliable, set beginning at the first relevant number", true, 5, 5, 1, 1, true},
      {"reliable, set beginning above the first relevant number", true, 7, 6, 0, 0, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PRESPsReaderQueueProperty_getDefault(&prop_);
    if (row.reliable) makeReliable();
    ASSERT_TRUE(create()) << log_.text();
    PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
    ASSERT_NE(nullptr, w);
    const DataSpec spec = row.setSn != 0 ? coherentSpec(row.sn, 1, row.setSn) : sampleSpec(row.sn, 1);
    received_[w] = {1, 2, 3, 4};  // the first relevant number is 5
    const StoreOutcome o = store(w, build(spec), 0, /*accept=*/0);
    EXPECT_EQ(row.expectedResult, o.result);
    EXPECT_EQ(row.expectedCounted, o.lostCount);
    EXPECT_EQ(row.expectedCounted, o.rejectedCount);
    if (row.expectedCounted > 0) {
      EXPECT_EQ(PRES_SAMPLE_LOST_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT, o.lostReason);
      EXPECT_EQ(PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT, o.rejectedReason);
    }
    if (row.marksLostSet) {
      EXPECT_EQ(row.setSn + 1, REDASequenceNumber_toInt64(w->lostSetLimitSn)) << "the set's first number plus one";
    } else {
      EXPECT_TRUE(pres_collator::snIsUnknown(w->lostSetLimitSn));
    }
    EXPECT_EQ(0, w->storedSampleCount);
    expectOracle(row.name);
    received_.clear();
    base_.clear();
    destroyQueue();
  }
}

// A batch of more samples than max_samples_per_remote_writer, in no coherent set: every sample of
// it is lost and rejected, with the warning that names the limit; the DATA is consumed.
TEST_F(ReaderQueueReceiveTest, ABatchOverThePerWriterLimitIsCountedWhole) {
  makeReliable();
  prop_.maxSamplesPerRemoteWriter = 2;
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  ASSERT_NE(nullptr, w);
  MIGGeneratorSample batch = build(sampleSpec(1, 0));
  char info[16] = {};
  batch.batchSampleInfo = {static_cast<int32_t>(sizeof info), info};
  batch.batchSampleCount = 3;
  const StoreOutcome o = store(w, batch);
  EXPECT_EQ(1, o.result);
  EXPECT_EQ(3, o.lostCount);
  EXPECT_EQ(3, o.rejectedCount);
  EXPECT_EQ(PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT, o.rejectedReason);
  EXPECT_TRUE(log_.contains("Batch rejected. The number of samples in the batch, 3, exceeds the DataReader's "
                            "max_samples_per_remote_writer resource limit, 2"))
      << log_.text();
  EXPECT_EQ(0, w->storedSampleCount);
  // The protocol takes the batch as received: its give-up is an error, once for the writer.
  MIGGeneratorSample next = build(sampleSpec(2, 0));
  next.batchSampleInfo = {static_cast<int32_t>(sizeof info), info};
  next.batchSampleCount = 3;
  EXPECT_EQ(1, store(w, next).result);
  EXPECT_EQ(1, log_.count("3 samples given up after reception: the writer holds its maximum of samples in the "
                          "reader"))
      << log_.text();
  EXPECT_EQ(1, log_.count("given up after reception")) << log_.text();
  expectOracle("batch refused");
}

// max_samples 2: KEEP_ALL refuses (reason 2, result 0, counts unchanged); KEEP_LAST makes room for
// the next in-order DATA of a reliable writer and refuses one that would wait.
TEST_F(ReaderQueueReceiveTest, MaxSamplesRefusesOrMakesRoom) {
  for (bool keepLastHistory : {false, true}) {
    SCOPED_TRACE(keepLastHistory ? "KEEP_LAST" : "KEEP_ALL");
    PRESPsReaderQueueProperty_getDefault(&prop_);
    makeReliable();
    prop_.sampleCount = {2, 2, 1};
    if (keepLastHistory) {
      keepLast(2);
    } else {
      keepAll();
    }
    ASSERT_TRUE(create()) << log_.text();
    PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(1, write(w, 1, 1).result);
    EXPECT_EQ(1, write(w, 2, 2).result);
    expectOracle("full");
    const int32_t counted = q()._sampleCount;
    // Out of order: 4 would wait for 3.
    StoreOutcome o = write(w, 4, 4);
    EXPECT_EQ(0, o.result);
    EXPECT_EQ(1, o.rejectedCount);
    EXPECT_EQ(PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT, o.rejectedReason);
    EXPECT_EQ(counted, q()._sampleCount) << "a refusal leaves the counts as they were";
    received_[w].erase(4);
    expectOracle("out of order refused");
    o = write(w, 3, 3);
    if (keepLastHistory) {
      EXPECT_EQ(1, o.result) << log_.text();
      EXPECT_EQ(1, o.dataAvailable);
      EXPECT_EQ(std::vector<int32_t>({2, 3}), visibleValues()) << "the oldest made room";
    } else {
      EXPECT_EQ(0, o.result);
      EXPECT_EQ(PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT, o.rejectedReason);
      EXPECT_EQ(counted, q()._sampleCount);
      EXPECT_EQ(std::vector<int32_t>({1, 2}), visibleValues());
    }
    expectOracle("in order");
    received_.clear();
    base_.clear();
    destroyQueue();
  }
}

// The protocol's reservation moves the writer's held count and the queue's count with it.
TEST_F(ReaderQueueReceiveTest, AReservationIsHeldAgainstTheLimits) {
  makeReliable();
  keepAll();
  prop_.sampleCount = {4, 4, 1};
  prop_.maxSamplesPerRemoteWriter = 3;
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  ASSERT_NE(nullptr, w);
  // 2 waits for 1; the protocol holds two more in reserve.
  StoreOutcome o = write(w, 2, 2, /*reservedCount=*/2);
  EXPECT_EQ(1, o.result) << log_.text();
  EXPECT_EQ(1, w->storedSampleCount);
  EXPECT_EQ(3, w->heldSampleCount) << "one stored and two reserved";
  expectOracle("reserved 2");
  o = write(w, 3, 3, /*reservedCount=*/3);
  EXPECT_EQ(0, o.result);
  EXPECT_EQ(1, o.rejectedCount);
  EXPECT_EQ(PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT, o.rejectedReason);
  EXPECT_EQ(3, w->heldSampleCount) << "restored";
  EXPECT_EQ(1, w->storedSampleCount);
  expectOracle("over the writer's limit");
}

TEST_F(ReaderQueueReceiveTest, BestEffortDataIsVisibleAtOnceButAnOpenCoherentSetIsNot) {
  prop_.presentationQos.coherentAccess = 1;
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  ASSERT_NE(nullptr, w);
  StoreOutcome o = write(w, 4, 40);
  EXPECT_EQ(1, o.result);
  EXPECT_EQ(1, o.dataAvailable);
  EXPECT_EQ(std::vector<int32_t>({40}), visibleValues());
  expectOracle("best effort");
  o = store(w, build(coherentSpec(5, 50, 5)));
  EXPECT_EQ(0, o.result);
  EXPECT_EQ(std::vector<int32_t>({40}), visibleValues());
  expectOracle("coherent best effort");
}

TEST_F(ReaderQueueReceiveTest, AnonymousDataIsVisibleAndCountedAgainstTheLimit) {
  prop_.sampleCount = {1, 1, 1};
  keepAll();
  ASSERT_TRUE(create());
  DataSpec spec = sampleSpec(1, 7);
  MIGGeneratorSample &data = build(spec);
  const MIGRtpsGuid writer = guidOf(9);
  MIGRtps_writeBigEndian32(reinterpret_cast<char *>(data.keyHash.value), writer.prefix.hostId);
  MIGRtps_writeBigEndian32(reinterpret_cast<char *>(data.keyHash.value) + 4, writer.prefix.appId);
  MIGRtps_writeBigEndian32(reinterpret_cast<char *>(data.keyHash.value) + 8, writer.prefix.instanceId);
  MIGRtps_writeBigEndian32(reinterpret_cast<char *>(data.keyHash.value) + 12, writer.objectId);
  StoreOutcome o = storeAnonymous(data);
  EXPECT_EQ(1, o.result) << log_.text();
  EXPECT_EQ(1, o.dataAvailable);
  ASSERT_NE(nullptr, q()._polledEntryFirst);
  EXPECT_TRUE(pres_collator::guidEquals(writer, q()._polledEntryFirst->originalVirtualWriterGuid))
      << "the writer named behind the descriptor";
  // Known though unmatched: the sample's publication handle names that writer.
  EXPECT_EQ(1, q()._polledEntryFirst->hasRemoteWriterGuids);
  EXPECT_TRUE(pres_collator::guidEquals(writer, q()._polledEntryFirst->remoteWriterGuid));
  readConditionState_ = PRESReadCondition_computeQueueState(0, 1, 1, 1, 1);
  expectOracle("anonymous");
  o = storeAnonymous(build(sampleSpec(2, 8)));
  EXPECT_EQ(0, o.result);
  EXPECT_EQ(1, o.rejectedCount);
  EXPECT_EQ(PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT, o.rejectedReason);
  EXPECT_EQ(std::vector<int32_t>({7}), visibleValues());
  expectOracle("anonymous at the limit");
}

// A sample added inside the participant: the unkeyed test sample copied by the transform.
int copyTestSample(void *userData, const void *data, void *) {
  if (userData == nullptr || data == nullptr) return 0;
  *static_cast<TestTypeSample *>(userData) = *static_cast<const TestTypeSample *>(data);
  return 1;
}

class ReaderQueueAddSampleTest : public ReaderQueueTest {
 protected:
  // Adds a data sample of that value (or a not-alive notification with sampleKind 1).
  int add(int32_t value, const QEXNtpTime *sourceTimestamp = nullptr, int32_t sampleKind = 0) {
    auto sample = makeTestSample(0, value);
    const MIGRtpsGuid writer = guidOf(3);
    const QEXNtpTime now = manual_.now;
    dataAvailable_ = 0;
    rejected_ = 0;
    rejectedReason_ = 0;
    return PRESPsReaderQueue_addSample(queue_, &dataAvailable_, &rejected_, &rejectedReason_, copyTestSample,
                                       sample.get(), nullptr, &writer, sourceTimestamp, sampleKind, &now, &now,
                                       &readConditionState_, queryConditionState_);
  }
  int dataAvailable_ = 0;
  int rejected_ = 0;
  int32_t rejectedReason_ = 0;
};

// The pseudo-sample's life: a not-alive notification adds it (the instance has no writers), a
// read marks it READ, the next data sample withdraws it and brings the instance back with a
// new generation; a notification for an instance already without writers changes nothing.
TEST_F(ReaderQueueAddSampleTest, ThePseudoSampleComesWithTheNotAliveNotificationAndGoesWithData) {
  keepAll();
  ASSERT_TRUE(create());
  ASSERT_EQ(1, add(1));
  EXPECT_EQ(1, dataAvailable_);
  EXPECT_EQ(PRES_ALIVE_INSTANCE_STATE, q()._instanceState);
  expectOracle("alive");
  ASSERT_EQ(1, add(0, nullptr, 1));
  EXPECT_EQ(1, dataAvailable_);
  EXPECT_EQ(PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE, q()._instanceState);
  EXPECT_EQ(1, q()._pseudoSamplePresent);
  EXPECT_EQ(2, q()._unreadEntryCount) << "the sample and the pseudo-sample";
  expectOracle("not alive");
  ASSERT_EQ(1, add(0, nullptr, 1));
  EXPECT_EQ(0, dataAvailable_) << "already without writers";
  expectOracle("second notification");
  const std::vector<TakenSample> read = readAll();
  ASSERT_EQ(2u, read.size());
  EXPECT_FALSE(read[1].validData) << "the pseudo-sample reads as an invalid sample";
  expectOracle("read");
  ASSERT_EQ(1, add(2));
  EXPECT_EQ(0, q()._pseudoSamplePresent);
  EXPECT_EQ(PRES_ALIVE_INSTANCE_STATE, q()._instanceState);
  EXPECT_EQ(1, q()._noWritersGenerationCount);
  EXPECT_EQ(1, q()._polledEntryLast->noWritersGeneration);
  expectOracle("alive again");
}

TEST_F(ReaderQueueAddSampleTest, TimeFilterDestinationOrderDepthAndTheLimit) {
  prop_.timeBasedFilterQos.minimumSeparation = {2, 0};
  prop_.destinationOrderQos.kind = PRES_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS;
  prop_.destinationOrderQos.sourceTimestampTolerance = {1, 0};
  keepLast(2);
  ASSERT_TRUE(create());
  QEXNtpTime ts{100, 0};
  ASSERT_EQ(1, add(1, &ts));
  EXPECT_EQ(1, dataAvailable_);
  // Within the minimum separation: filtered and counted.
  manual_.now.sec += 1;
  ts.sec = 101;
  EXPECT_EQ(0, add(2, &ts));
  EXPECT_EQ(1u, q()._statistics->timeFilteredSampleCount);
  expectOracle("filtered");
  // Past it; an earlier source timestamp is out of order and dropped, one too far ahead too.
  manual_.now.sec += 2;
  ts.sec = 99;
  EXPECT_EQ(1, add(3, &ts));
  EXPECT_EQ(0, dataAvailable_);
  ts = manual_.now;
  ts.sec += 5;
  EXPECT_EQ(1, add(4, &ts));
  EXPECT_EQ(0, dataAvailable_) << "beyond the tolerance ahead of the reception time";
  EXPECT_EQ(1, add(5, nullptr));
  EXPECT_EQ(0, dataAvailable_) << "no source timestamp to order by";
  ts = manual_.now;
  EXPECT_EQ(1, add(6, &ts));
  EXPECT_EQ(1, dataAvailable_);
  manual_.now.sec += 3;
  ts = manual_.now;
  EXPECT_EQ(1, add(7, &ts));
  EXPECT_EQ(std::vector<int32_t>({6, 7}), visibleValues()) << "the depth of 2 keeps the newest";
  expectOracle("depth");
}

// A queue made with infinite autopurge delays and given a finite no-writer delay later purges
// its samples once the instance has been without writers for that long.
TEST_F(ReaderQueueAddSampleTest, AFiniteAutopurgeDelaySetLaterPurges) {
  keepAll();
  ASSERT_TRUE(create());
  ASSERT_EQ(0, q()._checkExpiration);
  const PRESReaderDataLifecycleQosPolicy policy = {{5, 0}, kInfiniteTime, kInfiniteTime};
  const QEXNtpTime set = manual_.now;
  PRESPsReaderQueue_setReaderDataLifecyclePolicy(queue_, &policy, &set, &readConditionState_, worker_);
  EXPECT_EQ(1, q()._checkExpiration);
  ASSERT_EQ(1, add(1));
  ASSERT_EQ(1, add(0, nullptr, 1));  // the instance loses its writers
  expectOracle("no writers");
  manual_.now.sec += 4;
  QEXNtpTime now = manual_.now;
  PRESPsReaderQueue_pruneAndUpdate(queue_, &now, 0, 0, nullptr, 0, nullptr, 0, &readConditionState_,
                                   queryConditionState_);
  EXPECT_EQ(std::vector<int32_t>({1}), visibleValues()) << "not yet";
  manual_.now.sec += 2;
  now = manual_.now;
  PRESPsReaderQueue_pruneAndUpdate(queue_, &now, 0, 0, nullptr, 0, nullptr, 0, &readConditionState_,
                                   queryConditionState_);
  EXPECT_TRUE(visibleValues().empty()) << "purged after the no-writer delay";
  expectOracle("purged");
}

TEST_F(ReaderQueueAddSampleTest, AtTheLimitKeepAllRejects) {
  keepAll();
  prop_.sampleCount = {1, 1, 1};
  ASSERT_TRUE(create());
  ASSERT_EQ(1, add(1));
  EXPECT_EQ(1, add(2));
  EXPECT_EQ(1, rejected_);
  EXPECT_EQ(PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT, rejectedReason_);
  EXPECT_EQ(std::vector<int32_t>({1}), visibleValues());
  expectOracle("rejected");
}

// The lookup of a visible sample by its original writer and virtual number.
TEST_F(ReaderQueueReceiveTest, AVisibleSampleIsFoundByItsVirtualNumber) {
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  ASSERT_NE(nullptr, w);
  ASSERT_EQ(1, write(w, 4, 40).result);
  ASSERT_EQ(1, write(w, 5, 50).result);
  const MIGRtpsGuid writer = guidOf(1);
  const REDASequenceNumber five = snOf(5);
  PRESPsReaderQueueSample *found = PRESPsReaderQueue_findEntrySampleByVirtualSn(queue_, &writer, &five);
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(50, static_cast<const TestTypeSample *>(found->userData)->value);
  const REDASequenceNumber six = snOf(6);
  EXPECT_EQ(nullptr, PRESPsReaderQueue_findEntrySampleByVirtualSn(queue_, &writer, &six));
  const MIGRtpsGuid other = guidOf(2);
  EXPECT_EQ(nullptr, PRESPsReaderQueue_findEntrySampleByVirtualSn(queue_, &other, &five));
}

// Writer information: nothing to do without virtual writers; under application acknowledgement
// the queue's writer must be listed, and a virtual writer a relay announces gets the relay as a
// physical writer (new the first time).
TEST_F(ReaderQueueReceiveTest, WriterInformationReachesTheVirtualWriters) {
  ASSERT_TRUE(create());
  const PRESServiceQosPolicy relayService = {PRES_PERSISTENCE_SERVICE_QOS};
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1, kInfiniteTime, relayService);
  ASSERT_NE(nullptr, w);
  WriterInfoAnnouncement a;
  a.announce(guidOf(1), guidOf(7), 3);  // a relayed writer behind the queue's writer
  int32_t lost = 0, lostReason = 0, rejected = 0, rejectedReason = 0;
  int fresh = 0;
  const QEXNtpTime now = manual_.now;
  EXPECT_EQ(0, PRESPsReaderQueue_newWriterInfo(queue_, &lost, &lostReason, &rejected, &rejectedReason, &fresh, w,
                                               &now, &now, &readConditionState_, queryConditionState_, a.list()));
  EXPECT_EQ(0, fresh) << "no virtual writers: nothing happens";
  removeWriter(w);
  destroyQueue();

  prop_.reliabilityQos.acknowledgmentKind = 1;
  ASSERT_TRUE(create()) << log_.text();
  w = addWriter(1, kInfiniteTime, relayService);
  PRESPsReaderQueueRemoteWriterQueue *stranger = addWriter(2);
  ASSERT_TRUE(w && stranger);
  EXPECT_EQ(0, PRESPsReaderQueue_newWriterInfo(queue_, &lost, &lostReason, &rejected, &rejectedReason, &fresh,
                                               stranger, &now, &now, &readConditionState_, queryConditionState_,
                                               a.list()));
  EXPECT_TRUE(log_.contains("!get writer info")) << log_.text();
  const int32_t physical = w->physicalWriterList._size;
  PRESPsReaderQueue_newWriterInfo(queue_, &lost, &lostReason, &rejected, &rejectedReason, &fresh, w, &now, &now,
                                  &readConditionState_, queryConditionState_, a.list());
  EXPECT_EQ(1, fresh) << "the queue's writer became a physical writer of the announced virtual writer";
  EXPECT_EQ(physical + 1, w->physicalWriterList._size);
  const MIGRtpsGuid relayed = guidOf(7);
  EXPECT_NE(nullptr, PRESReaderQueueVirtualWriterList_findVirtualWriter(q()._virtualWriterList, &relayed));
  PRESPsReaderQueue_newWriterInfo(queue_, &lost, &lostReason, &rejected, &rejectedReason, &fresh, w, &now, &now,
                                  &readConditionState_, queryConditionState_, a.list());
  EXPECT_EQ(0, fresh) << "known the second time";
  EXPECT_EQ(physical + 1, w->physicalWriterList._size);
  expectOracle("writer info");
}

// A matched writer's virtual heartbeat lists its own virtual writer, that of another matched
// writer and 5,000 more. From a writer that is no relay only the two the reader knows are taken;
// a relay adds virtual writers up to the relays' limit (1024). When the writer goes, those it
// added, left without physical writer and samples, go too: only the matched writers' own stay.
// For a reader with reliable virtual ordering and for one with application acknowledgement.
TEST_F(ReaderQueueReceiveTest, AnnouncedVirtualWritersAreTakenOnlyFromRelaysWithinTheirLimit) {
  RecordingReaderQueueListener listener;  // virtual ordering times its waits through it
  listener_ = &listener;
  makeReliable();
  for (const AnnouncementFloodRow &row : kAnnouncementFloodRows) {
    SCOPED_TRACE(row.name);
    prop_.virtualReliabilityKind = row.virtualReliability;
    prop_.reliabilityQos.acknowledgmentKind = row.acknowledgment;
    ASSERT_TRUE(create()) << log_.text();
    PRESPsReaderQueueRemoteWriterQueue *other = addWriter(2);
    PRESPsReaderQueueRemoteWriterQueue *writer = addWriter(1, kInfiniteTime, {row.service});
    ASSERT_TRUE(other != nullptr && writer != nullptr);
    auto count = [&] { return PRESReaderQueueVirtualWriterList_getVirtualWriterCount(q()._virtualWriterList); };
    ASSERT_EQ(count(), 2);
    WriterInfoAnnouncement a;
    announceFlood(&a, writer->writerGuid, writer->virtualGuid, other->virtualGuid);
    log_.clear();
    int32_t lost = 0, lostReason = 0, rejected = 0, rejectedReason = 0;
    int fresh = 0;
    const QEXNtpTime now = manual_.now;
    PRESPsReaderQueue_newWriterInfo(queue_, &lost, &lostReason, &rejected, &rejectedReason, &fresh, writer, &now, &now,
                                    &readConditionState_, queryConditionState_, a.list());
    EXPECT_EQ(count(), row.taken);
    EXPECT_EQ(writer->physicalWriterList._size, row.taken) << "a record in each virtual writer taken";
    EXPECT_EQ(fresh, 1) << "the writer became a physical writer of the other writer's virtual writer";
    // The relay's thousands of refused names write one line.
    EXPECT_EQ(log_.count("exceeded max remote virtual writers"), row.service == PRES_PERSISTENCE_SERVICE_QOS ? 1 : 0)
        << log_.text();
    PRESPsReaderQueue_newWriterInfo(queue_, &lost, &lostReason, &rejected, &rejectedReason, &fresh, writer, &now, &now,
                                    &readConditionState_, queryConditionState_, a.list());
    EXPECT_EQ(count(), row.taken) << "the same announcement again adds nothing";
    EXPECT_EQ(fresh, 0);
    removeWriter(writer);
    EXPECT_EQ(count(), 2) << "the two matched writers' own";
    EXPECT_EQ(other->physicalWriterList._size, 1);
    expectOracle(row.name);
    removeWriter(other);
    destroyQueue();
  }
}

// A relay of this vendor may name original writers in its samples; the virtual writers it adds
// are capped (the samples past the cap are lost and rejected with reason 7), a take makes room for
// new ones, and when the relay goes, those left without physical writers and samples go too.
TEST_F(ReaderQueueReceiveTest, RelayedVirtualWritersAreCappedAndDeletedWhenNothingNamesThem) {
  prop_.virtualReliabilityKind = PRES_FILTER_REDUNDANT_VIRTUAL_RELIABILITY;
  prop_.maxRelayedVirtualWriters = 3;
  keepAll();
  ASSERT_TRUE(create()) << log_.text();
  PRESPsReaderQueueRemoteWriterQueue *relay = addWriter(9, kInfiniteTime, {PRES_PERSISTENCE_SERVICE_QOS});
  ASSERT_NE(relay, nullptr);
  auto count = [&] { return PRESReaderQueueVirtualWriterList_getVirtualWriterCount(q()._virtualWriterList); };
  auto relayed = [&](uint32_t n) {
    DataSpec spec = sampleSpec(n + 1, static_cast<int32_t>(n));
    spec.extraQos.add(0x0061, originalWriterValue(guidOf(1000 + n), 1));
    return store(relay, build(spec));
  };
  int delivered = 0;
  int32_t lost = 0, rejected = 0;
  for (uint32_t n = 0; n < 50; ++n) {
    const StoreOutcome o = relayed(n);
    delivered += o.dataAvailable;
    lost += o.lostCount;
    rejected += o.rejectedCount;
    if (o.lostCount > 0) {
      EXPECT_EQ(o.lostReason, PRES_SAMPLE_LOST_BY_REMOTE_VIRTUAL_WRITERS_LIMIT) << n;
    }
  }
  EXPECT_EQ(count(), 1 + 3) << "the relay's own and three relayed ones";
  EXPECT_EQ(delivered, 3);
  EXPECT_EQ(lost, 47);
  EXPECT_EQ(rejected, 47);
  expectOracle("capped");
  EXPECT_EQ(valuesOf(takeAll()), (std::vector<int32_t>{0, 1, 2}));
  // Taken, the samples no longer hold their virtual writers: new original writers find room.
  int later = 0;
  for (uint32_t n = 50; n < 53; ++n) later += relayed(n).dataAvailable;
  EXPECT_EQ(later, 3);
  EXPECT_EQ(count(), 1 + 3);
  EXPECT_EQ(valuesOf(takeAll()), (std::vector<int32_t>{50, 51, 52}));
  removeWriter(relay);
  EXPECT_EQ(count(), 1) << "only the relay's own virtual writer stays, as every matched writer's does";
  expectOracle("relay gone");
}

// KEEP_LAST at max_samples stores each DATA once to learn how much room it needs, and checks the
// relayed samples for duplicates there: the virtual writers that check makes count against the
// relays' limit too.
TEST_F(ReaderQueueReceiveTest, RelayedVirtualWritersStayCappedWhenKeepLastMakesRoom) {
  prop_.virtualReliabilityKind = PRES_FILTER_REDUNDANT_VIRTUAL_RELIABILITY;
  prop_.maxRelayedVirtualWriters = 3;
  prop_.sampleCount = {1, 1, -1};
  keepLast(1);
  ASSERT_TRUE(create()) << log_.text();
  PRESPsReaderQueueRemoteWriterQueue *relay = addWriter(9, kInfiniteTime, {PRES_PERSISTENCE_SERVICE_QOS});
  ASSERT_NE(relay, nullptr);
  for (uint32_t n = 0; n < 50; ++n) {
    DataSpec spec = sampleSpec(n + 1, static_cast<int32_t>(n));
    spec.extraQos.add(0x0061, originalWriterValue(guidOf(1000 + n), 1));
    store(relay, build(spec));
  }
  EXPECT_LE(PRESReaderQueueVirtualWriterList_getVirtualWriterCount(q()._virtualWriterList), 1 + 3);
  expectOracle("capped");
  takeAll();
  removeWriter(relay);
  EXPECT_EQ(PRESReaderQueueVirtualWriterList_getVirtualWriterCount(q()._virtualWriterList), 1);
}

// The queue refuses deletion while a loan is out; once it ends, deletion gives back every block.
TEST_F(ReaderQueueReceiveTest, DeletionIsRefusedWithALoanOutAndLeavesNothingAfter) {
  makeReliable();
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  ASSERT_NE(nullptr, w);
  ASSERT_EQ(1, write(w, 1, 1).result);
  ASSERT_EQ(1, write(w, 3, 3).result);  // stored, waiting for 2
  int result = 0;
  const std::vector<TakenSample> lent = readOrTake(true, -1, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK,
                                                   PRES_ANY_STATE_MASK, &result, /*keepLoan=*/true);
  ASSERT_EQ(1, result);
  ASSERT_EQ(1u, lent.size());
  const int64_t held = QEXOsapiHeap_g_outstandingAllocations.load();
  PRESPsReaderQueue_delete(queue_);
  EXPECT_TRUE(log_.contains("me->_outstandingLoanCount != 0")) << log_.text();
  EXPECT_EQ(held, QEXOsapiHeap_g_outstandingAllocations.load());
  finishLoan();
  expectOracle("loan returned");
  destroyQueue();  // also the sample still stored in the writer queue: no block is left
}

}  // namespace
}  // namespace korvane::test

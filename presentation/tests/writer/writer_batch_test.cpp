// The batch road on the injected clock: a batch goes to the protocol writers when it is full,
// when the application flushes and when the flush event fires; the first sample of a batch arms
// the event and a flush disarms it; the event on a full history tries again one delay later; a
// flush that times out after its sample was written leaves the batch pending for the next write,
// which flushes it first.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "presentation/service/events/service_event_time.h"
#include "presentation/tests/writer/batch_writer_fixture.h"

namespace korvane::test {
namespace {

constexpr QEXNtpTime kTenMilliseconds = {0, 42949673};  // 10 ms as a core time fraction

class WriterBatchTest : public BatchWriterFixture {};

TEST_F(WriterBatchTest, AFullBatchGoesOutAtOnceWithItsSamplesInOrder) {
  ASSERT_NO_FATAL_FAILURE(enableBatching(4, 8, PRES_PS_SERVICE_TIME_INFINITE));
  int32_t fr = 0;
  for (int32_t i = 1; i <= 3; ++i) ASSERT_EQ(1, batchWrite(1, i, &fr)) << std::hex << fr << log_.text();
  EXPECT_TRUE(reliableWrites().empty()) << "a batch that is not full stays open";
  EXPECT_EQ(PRES_RETCODE_OK, fr);
  for (int32_t i = 4; i <= 8; ++i) ASSERT_EQ(1, batchWrite(1, i, &fr)) << std::hex << fr << log_.text();
  const std::vector<RoadWrite> w = reliableWrites();
  ASSERT_EQ(2u, w.size()) << "eight samples in batches of four" << log_.text();
  // Batches are numbered on their own: the protocol repairs batches, not samples.
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 1}, w[0].sn));
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 2}, w[1].sn));
  EXPECT_EQ(4u, roadWrites().size()) << "each batch best effort, then reliable";
  EXPECT_TRUE(batchGenerator_.copy().empty()) << "no flush event with an infinite delay";
}

// A write that joins the open batch, neither opening nor flushing one, reads no clock: neither the
// service's (the write's time serves the flush and the flush event) nor the history's (the batch
// keeps one timestamp at the default resolution).
TEST_F(WriterBatchTest, AWriteThatJoinsTheOpenBatchReadsNoClock) {
  ASSERT_NO_FATAL_FAILURE(enableBatching(4, 8, PRES_PS_SERVICE_TIME_INFINITE));
  int32_t fr = 0;
  int reads = manual_.reads;
  ASSERT_EQ(1, batchWrite(1, 1, &fr)) << log_.text();
  EXPECT_GT(manual_.reads, reads) << "the sample that opens the batch reads the clock";
  for (int32_t i = 2; i <= 3; ++i) {
    reads = manual_.reads;
    ASSERT_EQ(1, batchWrite(1, i, &fr)) << log_.text();
    EXPECT_EQ(reads, manual_.reads) << "sample " << i;
  }
  EXPECT_TRUE(reliableWrites().empty());
  reads = manual_.reads;
  ASSERT_EQ(1, batchWrite(1, 4, &fr)) << log_.text();
  EXPECT_GT(manual_.reads, reads) << "the sample that fills the batch flushes it at the write's time";
  ASSERT_EQ(1u, reliableWrites().size());
}

TEST_F(WriterBatchTest, AnExplicitFlushSendsTheOpenBatchAndAnEmptyOneIsNoError) {
  ASSERT_NO_FATAL_FAILURE(enableBatching(4, 8, PRES_PS_SERVICE_TIME_INFINITE));
  int32_t fr = 0;
  ASSERT_EQ(1, batchWrite(1, 1, &fr)) << log_.text();
  ASSERT_EQ(1, batchWrite(2, 2, &fr)) << log_.text();
  EXPECT_TRUE(reliableWrites().empty());
  fr = 0;
  ASSERT_EQ(1, PRESPsWriter_flushBatchInternal(psWriter(), &fr, 1, worker_)) << log_.text();
  EXPECT_EQ(PRES_RETCODE_OK, fr);
  ASSERT_EQ(1u, reliableWrites().size());
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 1}, reliableWrites()[0].sn));
  ASSERT_EQ(1, PRESPsWriter_flushBatchInternal(psWriter(), &fr, 1, worker_)) << log_.text();
  EXPECT_EQ(1u, reliableWrites().size()) << "nothing open, nothing sent";
  // The next batch starts after the flushed one.
  ASSERT_EQ(1, batchWrite(1, 3, &fr)) << log_.text();
  ASSERT_EQ(1, PRESPsWriter_flushBatchInternal(psWriter(), &fr, 1, worker_)) << log_.text();
  ASSERT_EQ(2u, reliableWrites().size());
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 2}, reliableWrites()[1].sn));
}

TEST_F(WriterBatchTest, TheFirstSampleArmsTheFlushEventAndTheEventFlushes) {
  ASSERT_NO_FATAL_FAILURE(enableBatching(4, 8, kTenMilliseconds));
  int32_t fr = 0;
  ASSERT_EQ(1, batchWrite(1, 1, &fr)) << log_.text();
  std::vector<RecordingBatchGenerator::Post> posts = batchGenerator_.copy();
  ASSERT_EQ(1u, posts.size());
  EXPECT_EQ(0, QEXNtpTime_compare(PRESPsServiceTime_add(manual_.now, kTenMilliseconds), posts[0].time));
  EXPECT_EQ(12, posts[0].compareLength);
  EXPECT_EQ(0, std::memcmp(&posts[0].storage, &psWriter()->selfReference, sizeof(REDAWeakReference)))
      << "the event names the writer's record";
  ASSERT_EQ(1, batchWrite(1, 2, &fr)) << log_.text();
  EXPECT_EQ(1u, batchGenerator_.copy().size()) << "a batch already open arms nothing";

  manual_.now = PRESPsServiceTime_add(manual_.now, kTenMilliseconds);
  QEXNtpTime next{};
  ASSERT_EQ(1, fireFlushEvent(manual_.now, &next)) << log_.text();
  EXPECT_TRUE(PRESPsServiceTime_isInfinite(next));
  ASSERT_EQ(1u, reliableWrites().size()) << "the event flushed the open batch";
  EXPECT_EQ(1u, batchGenerator_.copy().size()) << "the event's own flush does not post again";

  // The next batch arms the event again; an explicit flush disarms it with the infinite time.
  manual_.now = {2000, 0};
  ASSERT_EQ(1, batchWrite(1, 3, &fr)) << log_.text();
  ASSERT_EQ(1, PRESPsWriter_flushBatchInternal(psWriter(), &fr, 1, worker_)) << log_.text();
  posts = batchGenerator_.copy();
  ASSERT_EQ(3u, posts.size());
  EXPECT_EQ(2000, posts[1].time.sec);
  EXPECT_TRUE(PRESPsServiceTime_isInfinite(posts[2].time)) << "a flush disarms the pending event";
  EXPECT_EQ(2u, reliableWrites().size());
}

TEST_F(WriterBatchTest, TheEventOnAFullHistoryTriesAgainOneDelayLater) {
  // A history of one batch, kept until acknowledged.
  ASSERT_NO_FATAL_FAILURE(enableBatching(2, 1, kTenMilliseconds));
  int32_t fr = 0;
  ASSERT_EQ(1, batchWrite(1, 1, &fr)) << log_.text();
  ASSERT_EQ(1, batchWrite(1, 2, &fr)) << log_.text();
  ASSERT_EQ(1u, reliableWrites().size()) << "the full batch went out and fills the history";
  ASSERT_EQ(1, batchWrite(1, 3, &fr)) << log_.text();

  const QEXNtpTime eventTime = PRESPsServiceTime_add(manual_.now, kTenMilliseconds);
  manual_.now = eventTime;
  QEXNtpTime next{};
  log_.clear();
  ASSERT_EQ(1, fireFlushEvent(eventTime, &next)) << log_.text();
  EXPECT_EQ(0, QEXNtpTime_compare(PRESPsServiceTime_add(eventTime, kTenMilliseconds), next))
      << "retried one delay after the event's time";
  EXPECT_EQ(1u, reliableWrites().size());
  EXPECT_EQ(std::string::npos, log_.text().find("error flushing batch")) << "a full history is no error";
  EXPECT_EQ(1, rw_->_historyFull) << "the reliable queue counts as full";

  acknowledgeUpTo(REDASequenceNumber{0, 2});
  manual_.now = next;
  ASSERT_EQ(1, fireFlushEvent(next, &next)) << log_.text();
  EXPECT_TRUE(PRESPsServiceTime_isInfinite(next));
  ASSERT_EQ(2u, reliableWrites().size());
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 2}, reliableWrites()[1].sn));
  EXPECT_EQ(0, rw_->_historyFull);
}

TEST_F(WriterBatchTest, AFlushTimingOutAfterItsSampleLeavesTheBatchPendingForTheNextWrite) {
  ASSERT_NO_FATAL_FAILURE(enableBatching(2, 1, PRES_PS_SERVICE_TIME_INFINITE));
  int32_t fr = 0;
  ASSERT_EQ(1, batchWrite(1, 1, &fr)) << log_.text();
  ASSERT_EQ(1, batchWrite(1, 2, &fr)) << log_.text();
  ASSERT_EQ(1u, reliableWrites().size());
  // The second batch fills while the history is full: its sample is written, the flush waits.
  ASSERT_EQ(1, batchWrite(1, 3, &fr)) << log_.text();
  ASSERT_EQ(1, batchWrite(1, 4, &fr)) << std::hex << fr << log_.text();
  EXPECT_EQ(PRES_RETCODE_OK, fr);
  EXPECT_EQ(1u, reliableWrites().size());
  EXPECT_EQ(1, PRESWriterHistoryDriver_getFlushBatch(rw_->_whDriver)) << "the flush is pending";
  // The next write must flush first and cannot: with no blocking time it times out at once.
  EXPECT_EQ(0, batchWrite(1, 5, &fr));
  EXPECT_EQ(PRES_RETCODE_TIMEOUT, fr);
  // Once acknowledged, the next write sends the pending batch before it opens its own.
  acknowledgeUpTo(REDASequenceNumber{0, 2});
  ASSERT_EQ(1, batchWrite(1, 5, &fr)) << std::hex << fr << log_.text();
  ASSERT_EQ(2u, reliableWrites().size());
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 2}, reliableWrites()[1].sn));
  EXPECT_EQ(0, PRESWriterHistoryDriver_getFlushBatch(rw_->_whDriver));
}

TEST_F(WriterBatchTest, AWaitingFlushTimesOutAfterTheMaximumBlockingTime) {
  ASSERT_NO_FATAL_FAILURE(useMonotonicClock());
  ASSERT_NO_FATAL_FAILURE(enableBatching(2, 1, PRES_PS_SERVICE_TIME_INFINITE));
  withoutRemoteStatusLog();
  int32_t fr = 0;
  for (int32_t i = 1; i <= 4; ++i) ASSERT_EQ(1, batchWrite(1, i, &fr)) << log_.text();
  rw_->_maxBlockingTime = {0, 214748365};  // 50 ms
  log_.clear();
  EXPECT_EQ(0, PRESPsWriter_flushBatchInternal(psWriter(), &fr, 1, worker_));
  EXPECT_EQ(PRES_RETCODE_TIMEOUT, fr);
  EXPECT_NE(std::string::npos, log_.text().find("max blocking time expired")) << log_.text();
  EXPECT_EQ(std::string::npos, log_.text().find("error flushing batch")) << "a timeout is reported, not logged";
  EXPECT_EQ(0, semaphoreRecordCount()) << "the wait's semaphore record is gone";
  EXPECT_EQ(0, rw_->_whDriver->unblockRequestList._size);
  EXPECT_EQ(1u, reliableWrites().size());
}

TEST_F(WriterBatchTest, AWriterNotEnabledNeitherFlushesByEventNorWrites) {
  ASSERT_NO_FATAL_FAILURE(enableBatching(4, 8, kTenMilliseconds));
  int32_t fr = 0;
  ASSERT_EQ(1, batchWrite(1, 1, &fr)) << log_.text();
  writer_->parent.state.store(PRES_ENTITY_STATE_CREATED);
  QEXNtpTime next{};
  EXPECT_EQ(0, fireFlushEvent(manual_.now, &next));
  log_.clear();
  EXPECT_EQ(0, batchWrite(1, 2, &fr));
  EXPECT_EQ(PRES_RETCODE_ERROR, fr);
  EXPECT_NE(std::string::npos, log_.text().find("pres psWriter already destroyed")) << log_.text();
  writer_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  EXPECT_TRUE(reliableWrites().empty());
  ASSERT_EQ(1, PRESPsWriter_flushBatchInternal(psWriter(), &fr, 1, worker_)) << log_.text();
  EXPECT_EQ(1u, reliableWrites().size()) << "the batch was kept";
}

// Under GROUP access scope the samples are numbered across the publisher: each takes the group's
// next number as its original writer's, under the group's virtual GUID; an application's number
// given without a writer moves the count.
TEST_F(WriterBatchTest, GroupAccessScopeNumbersTheSamplesAcrossThePublisher) {
  ASSERT_NO_FATAL_FAILURE(enableBatching(4, 8, PRES_PS_SERVICE_TIME_INFINITE));
  rw_->_groupAccessScope = 2;
  group_->originalWriterInfo.writerGuid = MIGRtpsGuid{{0x0A, 0x0B, 0x0C}, 0x7F};
  int32_t fr = 0;
  PRESOriginalWriterInfo out[4]{};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(1, batchWrite(1, i, &fr, PRES_PS_WRITER_BATCH_KIND_WRITE, worker_, nullptr, nullptr, &out[i]))
        << log_.text();
  }
  PRESOriginalWriterInfo given{};
  given.sn = {0, 10};
  ASSERT_EQ(1, batchWrite(1, 2, &fr, PRES_PS_WRITER_BATCH_KIND_WRITE, worker_, nullptr, &given, &out[2])) << log_.text();
  ASSERT_EQ(1, batchWrite(1, 3, &fr, PRES_PS_WRITER_BATCH_KIND_WRITE, worker_, nullptr, nullptr, &out[3])) << log_.text();
  const uint32_t expected[4] = {1, 2, 10, 11};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(0, MIGRtpsGuid_compare(&group_->originalWriterInfo.writerGuid, &out[i].writerGuid)) << "write " << i;
    EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, expected[i]}, out[i].sn)) << "write " << i;
  }
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 11}, group_->originalWriterInfo.sn));
  // A writer exempt from the group numbering keeps its own.
  psWriter()->writeState.groupNumberingExemption = 1;
  PRESOriginalWriterInfo own{};
  ASSERT_EQ(1, batchWrite(1, 4, &fr, PRES_PS_WRITER_BATCH_KIND_WRITE, worker_, nullptr, nullptr, &own)) << log_.text();
  EXPECT_NE(0, MIGRtpsGuid_compare(&group_->originalWriterInfo.writerGuid, &own.writerGuid));
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 11}, group_->originalWriterInfo.sn));
}

// A batch write of a GROUP-scope writer that fails before its sample is in a batch gives its group
// number back: the next sample takes the number after the last one stored.
TEST_F(WriterBatchTest, AFailedGroupScopeBatchWriteLeavesNoGapInTheGroupsNumbers) {
  driverProperty_.destinationOrderKind = 1;  // by source time stamp, over the topic: an earlier clock fails
  driverProperty_.destinationOrderScope = 1;
  driverProperty_.sourceTimestampTolerance = {0, 0};
  ASSERT_NO_FATAL_FAILURE(enableBatching(4, 8, PRES_PS_SERVICE_TIME_INFINITE));
  rw_->_groupAccessScope = 2;
  group_->originalWriterInfo.writerGuid = MIGRtpsGuid{{0x0A, 0x0B, 0x0C}, 0x7F};
  int32_t fr = 0;
  PRESOriginalWriterInfo out{};
  manual_.now = {2000, 0};
  ASSERT_EQ(1, batchWrite(1, 0, &fr, PRES_PS_WRITER_BATCH_KIND_WRITE, worker_, nullptr, nullptr, &out)) << log_.text();
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 1}, out.sn));
  manual_.now = {1990, 0};
  EXPECT_EQ(0, batchWrite(2, 1, &fr));  // a new instance: its registration checks the order
  EXPECT_EQ(PRES_WRITE_RETCODE_CLOCK_TIME_ORDER, fr) << log_.text();
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 1}, group_->originalWriterInfo.sn))
      << "the failed write kept the group's number " << group_->originalWriterInfo.sn.low;
  manual_.now = {2001, 0};
  ASSERT_EQ(1, batchWrite(1, 2, &fr, PRES_PS_WRITER_BATCH_KIND_WRITE, worker_, nullptr, nullptr, &out)) << log_.text();
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 2}, out.sn));
}

}  // namespace
}  // namespace korvane::test

// A changed writer property applied directly on the fixture writer, as the property-change frame
// will call it around its copy: the immutable flow controller of a disabled writer, the
// reliable-queue status at new watermarks, a lifespan-only change, and what the reliable writer
// service is told.
#include "presentation/service/writer_property_change.h"

#include <gtest/gtest.h>

#include "presentation/service/endpoint_property.h"
#include "presentation/service/lease_bookkeeping.h"
#include "presentation/service/writer_queue_status.h"
#include "presentation/tests/fixtures/writer_fixture.h"

namespace korvane::test {
namespace {

class WriterPropertyChangeTest : public WriterFixture {
 protected:
  void SetUp() override {
    WriterFixture::SetUp();
    if (HasFatalFailure()) return;
    rw_->_resourceLimits.maxSamples = -1;
    rw_->_reliableWriter.maxSendWindowSize = -1;
    rw_->_currentSendWindowSize = -1;
    rw_->_reliableWriter.highWatermark = 10;
    rw_->_reliableWriter.lowWatermark = 2;
    rw_->_reliableWriter.heartbeatPeriod = {3, 0};
    rw_->_reliableWriter.fastHeartbeatPeriod = {1, 0};
    PRESPsWriterProperty_initialize(&property_);
  }
  // The frame's order: remember, copy (the test's change to the record), apply.
  template <typename Change>
  int change(Change &&copy, int enabled = 1) {
    PRESPsServiceWriterPropertyChange remembered{};
    failReason_ = 0;
    if (!PRESPsService_beginWriterPropertyChange(service_, &failReason_, rw_, &property_, enabled, &remembered)) {
      return 0;
    }
    copy();
    return PRESPsService_applyWriterPropertyChange(service_, &failReason_, rw_, &remembered, enabled, worker_);
  }
  const COMMENDSrWriterServiceWriterProperty *lastSrw() {
    for (auto it = setProperties_.rbegin(); it != setProperties_.rend(); ++it) {
      if (it->service == "srw") return &it->property;
    }
    return nullptr;
  }
  PRESPsWriterProperty property_{};
  int failReason_ = 0;
};

TEST_F(WriterPropertyChangeTest, AFlowControllerChangeOfADisabledWriterIsRefused) {
  property_.publishMode.flowController = reinterpret_cast<PRESFlowController *>(&property_);
  EXPECT_EQ(0, change([] {}, 0));
  EXPECT_EQ(PRES_RETCODE_IMMUTABLE_POLICY, failReason_);
  EXPECT_NE(std::string::npos, log_.text().find("!modify immutable property of pres psWriter")) << log_.text();
  // The same flow controller is no change.
  property_.publishMode.flowController = rw_->_flowController;
  EXPECT_EQ(1, change([&] { rw_->_assertPeriod = {1, 0}; }, 0));
  // A disabled writer stops after the copy: nothing pushed, no liveliness update.
  EXPECT_TRUE(setProperties_.empty());
  EXPECT_TRUE(recomputePosts().empty());
}

TEST_F(WriterPropertyChangeTest, AHighWatermarkLoweredToTheUnacknowledgedCountReportsItOnce) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  for (int32_t k = 0; k < 5; ++k) ASSERT_EQ(1, write(k)) << log_.text();
  finishAll();
  // Raised: not reached.
  EXPECT_EQ(1, change([&] { rw_->_reliableWriter.highWatermark = 20; })) << log_.text();
  EXPECT_TRUE(queueStatusPosts().empty());
  // Lowered to the count: reached once, argument 2.
  EXPECT_EQ(1, change([&] { rw_->_reliableWriter.highWatermark = 5; })) << log_.text();
  const auto posts = queueStatusPosts();
  ASSERT_EQ(1u, posts.size());
  const auto s = PRESPsServiceEvent_fromStorage<PRESPsServiceReliableQueueEventStorage>(&posts[0].storage);
  EXPECT_EQ(PRES_RELIABLE_QUEUE_ARGUMENT_HIGH_WATERMARK, s.argument);
  EXPECT_EQ(static_cast<int32_t>(sizeof(REDAWeakReference)), posts[0].length);
  EXPECT_EQ(1, rw_->statuses.publicationReliableQueue.events[PRES_RELIABLE_QUEUE_EVENT_HIGH_WATERMARK].totalCount);
}

TEST_F(WriterPropertyChangeTest, AnEnabledWritersShorterAssertionPeriodLowersTheLivelinessMinimum) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  rw_->_liveliness.kind = 0;  // automatic
  rw_->_assertPeriod = {30, 0};
  service_->automaticMinAssertPeriod = {30, 0};
  // Unchanged: nothing to recompute.
  EXPECT_EQ(1, change([] {})) << log_.text();
  EXPECT_TRUE(recomputePosts().empty());
  // Below the service's minimum: one recompute of the automatic writers.
  EXPECT_EQ(1, change([&] { rw_->_assertPeriod = {2, 0}; })) << log_.text();
  const auto posts = recomputePosts();
  ASSERT_EQ(1u, posts.size());
  const auto s = PRESPsServiceEvent_fromStorage<PRESPsServiceFindMinLeaseEventStorage>(&posts[0].storage);
  EXPECT_EQ(PRES_PS_SERVICE_LEASE_ENDPOINT_WRITER, s.endpointKind);
  EXPECT_EQ(0, s.livelinessKind);
}

TEST_F(WriterPropertyChangeTest, ALifespanOnlyChangeChecksTheQueueWithTheCountsBeforeAndAfter) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  for (int32_t k = 0; k < 3; ++k) ASSERT_EQ(1, write(k)) << log_.text();
  finishAll();
  // Without a lifespan change the queue is not checked.
  rw_->_unacknowledgedSampleCount = -1;
  EXPECT_EQ(1, change([] {})) << log_.text();
  EXPECT_EQ(-1, rw_->_unacknowledgedSampleCount);
  // With one, it is checked with the counts after the lifespan was applied.
  advance(10);
  EXPECT_EQ(1, change([&] { rw_->_lifespan = {1, 0}; })) << log_.text();
  const auto after = counts();
  EXPECT_EQ(after.first, rw_->_unacknowledgedSampleCount);
  EXPECT_EQ(after.first, rw_->statuses.publicationReliableQueue.unacknowledgedSampleCount);
  EXPECT_EQ(after.first, rw_->statuses.publicationReliableQueue.unacknowledgedSampleCountPeak);
}

TEST_F(WriterPropertyChangeTest, WhatTheReliableWriterServiceIsTold) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  struct Row {
    const char *what;
    const char *suppress;  // null: absent
    QEXNtpTime fast;
    int32_t wantSuppress;
    int32_t wantFastSec;
  };
  const Row rows[] = {
      {"suppress_appack absent sends 0", nullptr, {1, 0}, 0, 1},
      {"suppress_appack true sends 1", "true", {1, 0}, 1, 1},
      {"suppress_appack no sends 0", "no", {1, 0}, 0, 1},
      {"an unset fast period sends the normal one", nullptr, {-1, 0}, 0, 3},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
      setProperties_.clear();
    PRESProperty entry{const_cast<char *>("dds.data_writer.suppress_appack"), const_cast<char *>(row.suppress), 0};
    const PRESPropertyQosPolicy saved = rw_->_propertyList;
    if (row.suppress != nullptr) rw_->_propertyList = {1, 1, &entry, 0, 0, nullptr};
    EXPECT_EQ(1, change([&] { rw_->_reliableWriter.fastHeartbeatPeriod = row.fast; })) << log_.text();
    rw_->_propertyList = saved;
    const COMMENDSrWriterServiceWriterProperty *p = lastSrw();
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(row.wantSuppress, p->suppressAppAck);
    EXPECT_EQ(row.wantFastSec, p->fastHeartbeatRate.sec);
    EXPECT_EQ(3, p->heartbeatRate.sec);
    EXPECT_EQ(0, protocolCalls_.count("bew", "setWriterProperty"));
  }
}

TEST_F(WriterPropertyChangeTest, ABestEffortWriterGoesToTheBestEffortService) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  rw_->_isReliable = 0;
  EXPECT_EQ(1, change([] {})) << log_.text();
  EXPECT_EQ(1, protocolCalls_.count("bew", "setWriterProperty"));
  EXPECT_EQ(0, protocolCalls_.count("srw", "setWriterProperty"));
  // A refusal fails the change.
  beWriter_.answer = 0;
  EXPECT_EQ(0, change([] {}));
  EXPECT_NE(std::string::npos, log_.text().find("!bew->setWriterProperty"));
}

}  // namespace
}  // namespace korvane::test

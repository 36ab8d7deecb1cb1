// The publisher group's counts (coherent-set depth, suspensions), its instance handle and the walk
// over its writers, on the writer fixture's publisher and writer.
#include "presentation/writer/publisher_group.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "presentation/service/events/service_event_time.h"
#include "presentation/service/records/group_record.h"
#include "presentation/tests/fixtures/writer_fixture.h"
#include "presentation/tests/writer/batch_writer_fixture.h"

namespace korvane::test {
namespace {

class PublisherGroupTest : public WriterFixture {
 protected:
  void SetUp() override {
    WriterFixture::SetUp();
    if (HasFatalFailure()) return;
    group_ = reinterpret_cast<PRESPsWriterGroup *>(publisher_);
    groupRw_ = reinterpret_cast<PRESPsServiceWriterGroupRW *>(reinterpret_cast<char *>(group_) -
                                                              offsetof(PRESPsServiceWriterGroupRW, group));
    group_->_parent._parent.state.store(PRES_ENTITY_STATE_ENABLED);
  }
  void TearDown() override {
    if (group_ != nullptr) group_->_parent._parent.state.store(PRES_ENTITY_STATE_CREATED);
    WriterFixture::TearDown();
  }
  PRESPsWriterGroup *group_ = nullptr;
  PRESPsServiceWriterGroupRW *groupRw_ = nullptr;
};

TEST_F(PublisherGroupTest, SuspensionsNestAndAResumeWithoutSuspendIsRefused) {
  int32_t fr = 0;
  ASSERT_EQ(1, PRESPsWriterGroup_suspendPublications(group_, &fr, worker_)) << log_.text();
  ASSERT_EQ(1, PRESPsWriterGroup_suspendPublications(group_, &fr, worker_));
  EXPECT_EQ(2, groupRw_->suspendedPublicationsDepth);
  EXPECT_EQ(1, PRESPsWriterGroup_resumePublications(group_, &fr, worker_));
  EXPECT_EQ(1, PRESPsWriterGroup_resumePublications(group_, &fr, worker_));
  EXPECT_EQ(0, groupRw_->suspendedPublicationsDepth);
  EXPECT_EQ(0, PRESPsWriterGroup_resumePublications(group_, &fr, worker_));
  EXPECT_EQ(0x020D1011, fr);
  EXPECT_EQ(0, groupRw_->suspendedPublicationsDepth);
}

TEST_F(PublisherGroupTest, AGroupNotEnabledRefusesCountsWithError) {
  group_->_parent._parent.state.store(PRES_ENTITY_STATE_DESTROYED);
  int32_t fr = 0;
  EXPECT_EQ(0, PRESPsWriterGroup_suspendPublications(group_, &fr, worker_));
  EXPECT_EQ(0x020D1001, fr);
  EXPECT_EQ(0, PRESPsWriterGroup_beginCoherentChanges(group_, &fr, worker_));
  EXPECT_EQ(0, groupRw_->suspendedPublicationsDepth);
  EXPECT_EQ(0, groupRw_->coherentChangesDepth);
}

TEST_F(PublisherGroupTest, OnlyTheOutermostBeginMarksTheWritersAndOnlyWithCoherentAccess) {
  int32_t fr = 0;
  groupRw_->_coherentAccess = 0;
  ASSERT_EQ(1, PRESPsWriterGroup_beginCoherentChanges(group_, &fr, worker_)) << log_.text();
  EXPECT_EQ(1, groupRw_->coherentChangesDepth);
  EXPECT_EQ(0, rw_->coherentChangesOpen) << "a group without coherent access only counts";
  groupRw_->coherentChangesDepth = 0;
  groupRw_->_coherentAccess = 1;
  ASSERT_EQ(1, PRESPsWriterGroup_beginCoherentChanges(group_, &fr, worker_)) << log_.text();
  EXPECT_EQ(1, rw_->coherentChangesOpen);
  rw_->coherentChangesOpen = 0;
  ASSERT_EQ(1, PRESPsWriterGroup_beginCoherentChanges(group_, &fr, worker_));
  EXPECT_EQ(2, groupRw_->coherentChangesDepth);
  EXPECT_EQ(0, rw_->coherentChangesOpen) << "a nested begin touches no writer";
}

TEST_F(PublisherGroupTest, AnEndWithoutBeginIsRefused) {
  int32_t fr = 0;
  EXPECT_EQ(0, PRESPsWriterGroup_endCoherentChanges(group_, &fr, worker_));
  EXPECT_EQ(0x020D1010, fr);
  EXPECT_EQ(0, groupRw_->coherentChangesDepth);
}

TEST_F(PublisherGroupTest, OnlyTheOutermostEndWritesTheMarkerBestEffortThenReliable) {
  enableWriter();
  groupRw_->_coherentAccess = 1;
  int32_t fr = 0;
  ASSERT_EQ(1, PRESPsWriterGroup_beginCoherentChanges(group_, &fr, worker_)) << log_.text();
  ASSERT_EQ(1, PRESPsWriterGroup_beginCoherentChanges(group_, &fr, worker_));
  ASSERT_EQ(1, write(1)) << log_.text();
  finishAll();
  writes_.clear();
  ASSERT_EQ(1, PRESPsWriterGroup_endCoherentChanges(group_, &fr, worker_)) << log_.text();
  EXPECT_TRUE(writes_.empty()) << "the inner end touches no writer";
  EXPECT_EQ(1, rw_->coherentChangesOpen);
  ASSERT_EQ(1, PRESPsWriterGroup_endCoherentChanges(group_, &fr, worker_)) << log_.text();
  ASSERT_EQ(2u, writes_.size()) << log_.text();
  EXPECT_EQ("bew", writes_[0].service);
  EXPECT_EQ("srw", writes_[1].service);
  EXPECT_EQ(0, rw_->coherentChangesOpen);
  EXPECT_EQ(0, groupRw_->coherentChangesDepth);
  // The marker counts as written, as every sample handed over does: the writer's highest numbers
  // are the marker's.
  const REDASequenceNumber marker = writes_[1].sn;
  EXPECT_EQ(0, REDASequenceNumber_compare(marker, *PRESPsServiceWriterRW_getLastSn(rw_, 0)))
      << "the last written number is " << PRESPsServiceWriterRW_getLastSn(rw_, 0)->low;
  EXPECT_EQ(0, REDASequenceNumber_compare(marker, rw_->_highestVirtualSn))
      << "the highest virtual number is " << rw_->_highestVirtualSn.low;
}

// The group of a batching writer (batches of four, a history of two entries: a batch and a
// marker).
class PublisherGroupBatchTest : public BatchWriterFixture {
 protected:
  void SetUp() override {
    BatchWriterFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(enableBatching(4, 2, PRES_PS_SERVICE_TIME_INFINITE));
    groupRw_ = reinterpret_cast<PRESPsServiceWriterGroupRW *>(reinterpret_cast<char *>(group_) -
                                                              offsetof(PRESPsServiceWriterGroupRW, group));
    group_->_parent._parent.state.store(PRES_ENTITY_STATE_ENABLED);
    groupRw_->_coherentAccess = 1;
  }
  void TearDown() override {
    if (group_ != nullptr) group_->_parent._parent.state.store(PRES_ENTITY_STATE_CREATED);
    BatchWriterFixture::TearDown();
  }
  PRESPsServiceWriterGroupRW *groupRw_ = nullptr;
};

TEST_F(PublisherGroupBatchTest, TheEndFlushesTheOpenBatchBeforeTheMarkerAndReportsItsTimeout) {
  int32_t fr = 0;
  ASSERT_EQ(1, PRESPsWriterGroup_beginCoherentChanges(group_, &fr, worker_)) << log_.text();
  ASSERT_EQ(1, batchWrite(1, 1, &fr)) << log_.text();
  ASSERT_TRUE(roadWrites().empty()) << "the batch is still open";
  ASSERT_EQ(1, PRESPsWriterGroup_endCoherentChanges(group_, &fr, worker_)) << log_.text();
  const std::vector<RoadWrite> w = reliableWrites();
  ASSERT_EQ(2u, w.size()) << "the batch, then the marker" << log_.text();
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 1}, w[0].sn));
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 2}, w[1].sn));
  EXPECT_EQ(0, rw_->coherentChangesOpen);

  // The history is full now: the next set's batch cannot go out, and without blocking
  // time the end times out at once, sending no marker.
  ASSERT_EQ(1, PRESPsWriterGroup_beginCoherentChanges(group_, &fr, worker_));
  ASSERT_EQ(1, batchWrite(1, 2, &fr)) << log_.text();
  roadWrites_.clear();
  EXPECT_EQ(0, PRESPsWriterGroup_endCoherentChanges(group_, &fr, worker_));
  EXPECT_EQ(0x020D100A, fr);
  EXPECT_TRUE(roadWrites().empty()) << "no marker ahead of a batch that could not go out";
  EXPECT_EQ(0, groupRw_->coherentChangesDepth);
}

TEST_F(PublisherGroupTest, InstanceHandleIsTheGroupGuidInNetworkOrder) {
  PRESInstanceHandle handle{};
  PRESPsWriterGroup_getInstanceHandle(group_, &handle);
  const MIGRtpsGuid &g = group_->_parent._parent.guid;
  const uint32_t words[4] = {g.prefix.hostId, g.prefix.appId, g.prefix.instanceId, g.objectId};
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) {
      EXPECT_EQ(static_cast<unsigned char>(words[w] >> (24 - 8 * b)), handle.keyHash[4 * w + b]) << w << "." << b;
    }
  }
  EXPECT_EQ(16u, handle.length);
  EXPECT_EQ(1, handle.isValid);
}

TEST_F(PublisherGroupTest, TheWalkYieldsTheGroupsWritersThenNullAndStartsOver) {
  int failReason = 0;
  PRESGroup *other = ops()->createGroup(ops(), &failReason, nullptr, 0x08, nullptr, nullptr, 0, nullptr, worker_);
  ASSERT_NE(nullptr, other) << log_.text();
  ASSERT_NE(nullptr, ops()->createLocalEndpoint(ops(), &failReason, nullptr, other, &topic_->localTopicWR,
                                                &typePlugin_, 0x02, nullptr, nullptr, 0, worker_))
      << log_.text();
  ASSERT_NE(nullptr, rw_->_endpoint);
  REDACursor *iterator = nullptr;
  int32_t count = -1;
  ASSERT_EQ(1, PRESPsWriterGroup_beginGetPsWriters(group_, &iterator, &count, worker_)) << log_.text();
  EXPECT_EQ(1, count);
  int32_t fr = 1;
  EXPECT_EQ(rw_->_endpoint, PRESPsWriterGroup_getNextPsWriter(group_, &fr, iterator, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, fr);
  fr = 1;
  EXPECT_EQ(nullptr, PRESPsWriterGroup_getNextPsWriter(group_, &fr, iterator, worker_))
      << "the other publisher's writer is not this group's";
  EXPECT_EQ(PRES_RETCODE_OK, fr);
  EXPECT_EQ(rw_->_endpoint, PRESPsWriterGroup_getNextPsWriter(group_, &fr, iterator, worker_))
      << "after the end the walk starts over";
  EXPECT_EQ(1, PRESPsWriterGroup_endGetPsWriters(group_, iterator, worker_));
  // The group's area was left: another lock and unlock pair balances.
  EXPECT_EQ(1, PRESPsWriterGroup_lock(group_, worker_));
  EXPECT_EQ(1, PRESPsWriterGroup_unlock(group_, worker_));
}

}  // namespace
}  // namespace korvane::test

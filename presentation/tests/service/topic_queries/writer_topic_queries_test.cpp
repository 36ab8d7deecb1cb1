// A writer's topic-query lists and accepted-request pool: made only with topic-query dispatch,
// the active-query pool bounded by the service's maximum rather than the writer's, matched GUIDs
// given back before their pool goes, and a request buffer refused to a writer without the pool.
#include <gtest/gtest.h>

#include "containers/buffer_pool.h"
#include "containers/skiplist.h"
#include "presentation/service/topic_queries/writer_topic_queries.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/service/topic_query_writer_fixture.h"
#include "presentation/writer/writer_record.h"

namespace korvane::test {
namespace {

class WriterTopicQueriesTest : public TopicQueryWriterTest {};

TEST_F(WriterTopicQueriesTest, WithoutDispatchNothingIsMade) {
  rw_->_topicQueryDispatch.enable = 0;
  EXPECT_EQ(1, PRESPsService_initializeWriterActiveTopicQueryList(rw_));
  EXPECT_EQ(1, PRESPsService_initializeWriterMatchedTopicQueryList(service_, rw_));
  EXPECT_EQ(1, PRESPsService_initializeServiceRequestAcceptedBufferPool(rw_));
  EXPECT_EQ(nullptr, rw_->_activeTopicQueryBufferPool);
  EXPECT_EQ(nullptr, rw_->_matchedTopicQueryList);
  EXPECT_EQ(nullptr, rw_->_serviceRequestAcceptedHandleBufferPool);
  EXPECT_EQ(0, rw_->_activeTopicQueryList._size);
  EXPECT_EQ(nullptr, PRESPsService_getServiceRequestAcceptedBuffer(rw_));
  EXPECT_TRUE(log_.contains("rwWriter->_serviceRequestAcceptedHandleBufferPool == ((void *)0)")) << log_.text();
}

TEST_F(WriterTopicQueriesTest, WithDispatchTheListsAreMadeAndReleased) {
  rw_->_topicQueryDispatch.enable = 1;
  rw_->_writerResourceLimits.initialActiveTopicQueries = 1;
  rw_->_writerResourceLimits.maxActiveTopicQueries = 8;
  rw_->_writerResourceLimits.activeTopicQueryIncrement = 1;
  ASSERT_EQ(1, PRESPsService_initializeWriterActiveTopicQueryList(rw_));
  ASSERT_EQ(1, PRESPsService_initializeWriterMatchedTopicQueryList(service_, rw_)) << log_.text();
  ASSERT_EQ(1, PRESPsService_initializeServiceRequestAcceptedBufferPool(rw_));
  ASSERT_NE(nullptr, rw_->_activeTopicQueryBufferPool);
  EXPECT_EQ(50, REDAFastBufferPool_getProperty(rw_->_activeTopicQueryBufferPool)->growth.maximal)
      << "the service's maximum, not the writer's 8";
  void *request = PRESPsService_getServiceRequestAcceptedBuffer(rw_);
  EXPECT_NE(nullptr, request);
  REDAFastBufferPool_returnBuffer(rw_->_serviceRequestAcceptedHandleBufferPool, request);

  // Two matched query GUIDs, given back by the finalizer before their pool goes (ASan: no leak).
  for (uint32_t id : {2u, 1u}) {
    auto *guid = static_cast<MIGRtpsGuid *>(REDAFastBufferPool_getBuffer(rw_->_matchedTopicQueryGuidBufferPool));
    ASSERT_NE(nullptr, guid);
    *guid = MIGRtpsGuid{{1, 2, 3}, id};
    int exists = 0;
    ASSERT_NE(nullptr, REDASkiplist_assertNodeEA(rw_->_matchedTopicQueryList, &exists, guid, 0, 0));
  }
  EXPECT_EQ(2, REDASkiplist_getNodeCount(rw_->_matchedTopicQueryList));
  PRESPsService_finalizeWriterMatchedTopicQueryList(service_, rw_);
  PRESPsService_finalizeServiceRequestAcceptedBufferPool(rw_);
  PRESPsService_finalizeWriterActiveTopicQueryList(rw_);
  EXPECT_EQ(nullptr, rw_->_matchedTopicQueryList);
  EXPECT_EQ(nullptr, rw_->_matchedTopicQueryGuidBufferPool);
  EXPECT_EQ(nullptr, rw_->_activeTopicQueryBufferPool);
  EXPECT_EQ(nullptr, rw_->_serviceRequestAcceptedHandleBufferPool);
}

}  // namespace
}  // namespace korvane::test

// A writer's active topic queries: cancelling one by GUID finalizes only that query, and an
// unknown GUID leaves the list as it was.
#include <gtest/gtest.h>

#include <vector>

#include "containers/buffer_pool.h"
#include "presentation/service/writer_record.h"
#include "presentation/writer/writer_topic_query_publication.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

class WriterTopicQueryPublicationTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    serviceProperty_.remoteTopicQueryAllocation = {2, 50, 4};
    ASSERT_NE(nullptr, participant());
    ASSERT_NE(nullptr, newService());
    int failReason = 0;
    PRESTopic *topic = makeTopic("Squares");
    PRESGroup *publisher = ops()->createGroup(ops(), &failReason, nullptr, 0x08, nullptr, nullptr, 0, nullptr, worker_);
    ASSERT_TRUE(topic && publisher);
    PRESLocalEndpoint *writer = ops()->createLocalEndpoint(ops(), &failReason, nullptr, publisher, &topic->localTopicWR,
                                                           &typePlugin_, 0x02, nullptr, nullptr, 0, worker_);
    ASSERT_NE(nullptr, writer) << log_.text();
    rw_ = reinterpret_cast<PRESPsServiceWriterRW *>(reinterpret_cast<char *>(writer) -
                                                    offsetof(PRESPsServiceWriterRW, endpoint));
    if (rw_->_activeTopicQueryBufferPool == nullptr) {
      rw_->_topicQueryDispatch.enable = 1;
      rw_->_writerResourceLimits.initialActiveTopicQueries = 1;
      rw_->_writerResourceLimits.activeTopicQueryIncrement = 1;
      ASSERT_EQ(1, PRESPsService_initializeWriterActiveTopicQueryList(rw_));
    }
  }
  void addNode(uint32_t id) {
    auto *tq = static_cast<PRESPsWriterActiveTopicQuery *>(REDAFastBufferPool_getBuffer(rw_->_activeTopicQueryBufferPool));
    ASSERT_NE(nullptr, tq);
    *tq = PRESPsWriterActiveTopicQuery{};
    tq->topicQueryGuid = MIGRtpsGuid{{1, 2, 3}, id};
    REDAInlineList_addNodeToBackEA(&rw_->_activeTopicQueryList, &tq->node);
  }
  std::vector<uint32_t> ids() const {
    std::vector<uint32_t> out;
    for (auto *tq = reinterpret_cast<PRESPsWriterActiveTopicQuery *>(REDAInlineList_getFirst(&rw_->_activeTopicQueryList));
         tq != nullptr; tq = reinterpret_cast<PRESPsWriterActiveTopicQuery *>(tq->node.next)) {
      out.push_back(tq->topicQueryGuid.objectId);
    }
    return out;
  }
  PRESPsServiceWriterRW *rw_ = nullptr;
};

TEST_F(WriterTopicQueryPublicationTest, CancelRemovesOnlyTheNamedQuery) {
  for (uint32_t id : {1u, 2u, 3u}) addNode(id);
  const MIGRtpsGuid unknown{{1, 2, 3}, 9};
  EXPECT_EQ(1, PRESPsWriter_cancelActiveTopicQuery(rw_, &unknown));
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), ids());
  EXPECT_FALSE(log_.contains("an active topic query has been cancelled"));
  const MIGRtpsGuid middle{{1, 2, 3}, 2};
  EXPECT_EQ(1, PRESPsWriter_cancelActiveTopicQuery(rw_, &middle));
  EXPECT_EQ((std::vector<uint32_t>{1, 3}), ids());
  EXPECT_TRUE(log_.contains("an active topic query has been cancelled")) << log_.text();
  const MIGRtpsGuid sameObjectOtherPrefix{{1, 2, 4}, 3};
  EXPECT_EQ(1, PRESPsWriter_cancelActiveTopicQuery(rw_, &sameObjectOtherPrefix));
  EXPECT_EQ((std::vector<uint32_t>{1, 3}), ids());
  PRESPsWriter_cancelAllActiveTopicQueries(rw_);
  EXPECT_EQ(std::vector<uint32_t>{}, ids());
}

}  // namespace
}  // namespace korvane::test

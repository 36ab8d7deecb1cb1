// A reader's topic queries as the application holds them: each is a wrapper bound to its
// function-interface query, found again by its GUID, and deleted exactly once, by
// delete_topic_query or with the reader's contained entities.
#include <gtest/gtest.h>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_topic_query.h"
#include "korvane/object_topic_query.h"
#include "object_api/pubsub/topic_query_impl.h"
#include "object_api/tests/reader_fixture.h"

namespace korvane::test {
namespace {

class TopicQueryTest : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    // Topic queries go out on the participant's built-in service-request writer.
    p_ = participant(true);
    ASSERT_NE(p_, nullptr);
    DDSTopic *topic = stringTopic(p_, "Queried");
    ASSERT_NE(topic, nullptr);
    DDS_DataReaderQos rq;
    reliableQos(rq);
    rq.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
    reader_ = p_->create_datareader(topic, rq, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DataReaderQos_finalize(&rq);
    ASSERT_NE(reader_, nullptr);
  }
  DDSTopicQuery *query() {
    return reader_->create_topic_query(DDS_TOPIC_QUERY_ALL_SELECTION);
  }

  DDSDomainParticipant *p_ = nullptr;
  DDSDataReader *reader_ = nullptr;
};

TEST_F(TopicQueryTest, AQueryIsFoundByItsGuidAndDeletedOnce) {
  DDSTopicQuery *q = query();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->get_implI(), static_cast<DDSTopicQuery_impl *>(q));
  ASSERT_NE(q->get_c_topic_queryI(), nullptr);
  EXPECT_EQ(DDS_TopicQuery_get_user_object(q->get_c_topic_queryI()), static_cast<void *>(q));
  DDS_GUID_t guid{};
  ASSERT_EQ(q->get_guid(guid), DDS_RETCODE_OK);
  EXPECT_EQ(reader_->lookup_topic_query(guid), q);
  EXPECT_EQ(reader_->delete_topic_query(q), DDS_RETCODE_OK);
  EXPECT_EQ(reader_->lookup_topic_query(guid), nullptr);
}

TEST_F(TopicQueryTest, NullQueriesAreRefusedBeforeAnyCall) {
  ApiLogCapture log;
  EXPECT_EQ(reader_->delete_topic_query(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDSTopicQuery_impl::deleteI(reader_->get_c_datareaderI(), nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: topic_query"), 2) << log.text();
  EXPECT_EQ(DDSTopicQuery_impl::get_wrapperI(nullptr), nullptr);
}

TEST_F(TopicQueryTest, TheFinalizeHookRefusesWhatItCannotDelete) {
  ApiLogCapture log;
  DDSTopicQuery_impl::finalizeI(nullptr, nullptr, nullptr);
  EXPECT_TRUE(log.contains("userObject == 0")) << log.text();
  DDSTopicQuery *q = query();
  ASSERT_NE(q, nullptr);
  // Without a worker the hook deletes nothing: the query is still usable and found.
  DDSTopicQuery_impl::finalizeI(nullptr, q, nullptr);
  EXPECT_TRUE(log.contains("worker == 0")) << log.text();
  DDS_GUID_t guid{};
  EXPECT_EQ(q->get_guid(guid), DDS_RETCODE_OK);
  EXPECT_EQ(reader_->lookup_topic_query(guid), q);
}

// Deleting the reader's contents deletes every wrapper once: the address build sees neither a
// leak nor a second deletion, and none is found afterwards.
TEST_F(TopicQueryTest, TheReadersContainedEntitiesTakeEveryQueryWrapper) {
  DDS_GUID_t guids[3]{};
  for (DDS_GUID_t &guid : guids) {
    DDSTopicQuery *q = query();
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(q->get_guid(guid), DDS_RETCODE_OK);
  }
  EXPECT_EQ(reader_->delete_contained_entities(), DDS_RETCODE_OK);
  for (const DDS_GUID_t &guid : guids) EXPECT_EQ(reader_->lookup_topic_query(guid), nullptr);
  // And a query left at the participant's deletion goes with it.
  ASSERT_NE(query(), nullptr);
}

}  // namespace
}  // namespace korvane::test

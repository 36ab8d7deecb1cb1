// Writers and readers that an application makes through the function interface under a
// participant of the object interface: their user-object areas hold no wrapper, so nothing reads
// one there (the lookups give null) and their deletion, alone or with the participant, touches
// nothing in the area.
#include <gtest/gtest.h>

#include "api/domain/entity.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_topic.h"
#include "korvane/object_subscriber.h"
#include "object_api/pubsub/data_reader_impl.h"
#include "object_api/pubsub/data_writer_impl.h"
#include "object_api/tests/publisher_writer_fixture.h"

namespace korvane::test {
namespace {

class FunctionMadeEndpointsTest : public PublisherWriterFixture {
 protected:
  void SetUp() override {
    PublisherWriterFixture::SetUp();
    if (HasFatalFailure()) return;
    pub_ = publisher();
    ASSERT_NE(pub_, nullptr);
    publisher_ = pub_->get_c_publisherI();
    sub_ = p_->create_subscriber(DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(sub_, nullptr);
    subscriber_ = sub_->get_c_subscriberI();
  }

  // A writer and a reader on the fixture's topic, made by the function interface alone.
  DDS_DataWriter *functionWriter() {
    return DDS_Publisher_create_datawriter(publisher_, topic_->get_c_topicI(), &DDS_DATAWRITER_QOS_DEFAULT, nullptr,
                                           DDS_STATUS_MASK_NONE);
  }
  DDS_DataReader *functionReader() {
    return DDS_Subscriber_create_datareader(subscriber_, DDS_Topic_as_topicdescription(topic_->get_c_topicI()),
                                            &DDS_DATAREADER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  }

  DDSPublisher *pub_ = nullptr;
  DDSSubscriber *sub_ = nullptr;
  DDS_Publisher *publisher_ = nullptr;
  DDS_Subscriber *subscriber_ = nullptr;
};

TEST_F(FunctionMadeEndpointsTest, HaveNoWrapperAndAreDeletedAlone) {
  DDS_DataWriter *writer = functionWriter();
  ASSERT_NE(writer, nullptr);
  DDS_DataReader *reader = functionReader();
  ASSERT_NE(reader, nullptr);
  // The participant reserved an area for each, but no wrapper was built in it.
  EXPECT_NE(DDS_Entity_get_user_objectI(&writer->_entity), nullptr);
  EXPECT_NE(DDS_Entity_get_user_objectI(&reader->_entity), nullptr);
  EXPECT_EQ(DDSDataWriter_impl::get_wrapperI(writer), nullptr);
  EXPECT_EQ(DDSDataReader_impl::get_wrapperI(reader), nullptr);
  EXPECT_EQ(DDSDataReader_impl::typed_reader_ofI(reader), nullptr);

  EXPECT_EQ(DDS_Publisher_delete_datawriter(publisher_, writer), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Subscriber_delete_datareader(subscriber_, reader), DDS_RETCODE_OK);
}

TEST_F(FunctionMadeEndpointsTest, GoWithTheParticipantBesideWrappedOnes) {
  ASSERT_NE(functionWriter(), nullptr);
  ASSERT_NE(functionReader(), nullptr);
  // Endpoints of the object interface in the same groups keep their wrappers and typed objects.
  DDSDataWriter *typed = writer(pub_);
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(DDSDataWriter_impl::typed_writer_ofI(DDSDataWriter_impl::get_wrapperI(typed->get_c_datawriterI())),
            typed);
  DDSDataReader *reader = sub_->create_datareader(
      topic_, DDS_DATAREADER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(DDSDataReader_impl::typed_reader_ofI(reader->get_c_datareaderI()), reader);
  // The fixture deletes the participant with all of them in it.
}

}  // namespace
}  // namespace korvane::test

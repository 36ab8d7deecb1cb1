// Writers, readers, publishers, subscribers, topics and content-filtered topics that an
// application makes through the function interface under a participant of the object interface:
// their user-object areas hold no wrapper, so nothing reads one there (every lookup road and a
// listing give null for them) and their deletion, alone or with the participant, touches
// nothing in the area.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api/domain/entity.h"
#include "api/base/default_plugin_support.h"
#include "api/filter/content_filtered_topic.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/subscriber.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "korvane/dds_participant_content_filters.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_topic.h"
#include "korvane/object_subscriber.h"
#include "korvane/object_topic.h"
#include "object_api/domain/factory_plugin_support.h"
#include "object_api/domain/topic_impl.h"
#include "object_api/pubsub/data_reader_impl.h"
#include "object_api/pubsub/data_writer_impl.h"
#include "object_api/pubsub/publisher_impl.h"
#include "object_api/pubsub/subscriber_impl.h"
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

// Groups and topics the function interface makes by itself under the participant, each found
// again by every road the object interface offers: the participant's lookups by name and its
// listings, its topic look-ups, its implicit groups, and the plug-in entries that make endpoints
// and content-filtered topics for the profile documents.
TEST_F(FunctionMadeEndpointsTest, GroupsAndTopicsHaveNoWrapperOnAnyLookupRoad) {
  DDS_DomainParticipant *c = p_->get_c_participantI();
  DDS_PublisherQos pubQos;
  ASSERT_EQ(DDS_PublisherQos_initialize(&pubQos), DDS_RETCODE_OK);
  pubQos.publisher_name.name = DDS_String_dup("FunctionPublisher");
  DDS_Publisher *fPublisher = DDS_DomainParticipant_create_publisher(c, &pubQos, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(fPublisher, nullptr);
  DDS_SubscriberQos subQos;
  ASSERT_EQ(DDS_SubscriberQos_initialize(&subQos), DDS_RETCODE_OK);
  subQos.subscriber_name.name = DDS_String_dup("FunctionSubscriber");
  DDS_Subscriber *fSubscriber = DDS_DomainParticipant_create_subscriber(c, &subQos, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(fSubscriber, nullptr);
  DDS_Topic *fTopic =
      DDS_DomainParticipant_create_topic(c, "FunctionTopic", "DDS::String", &DDS_TOPIC_QOS_DEFAULT, nullptr,
                                         DDS_STATUS_MASK_NONE);
  ASSERT_NE(fTopic, nullptr);
  DDS_StringSeq none;
  DDS_ContentFilteredTopic *fFiltered = DDS_DomainParticipant_create_contentfilteredtopic_with_filter(
      c, "FunctionFiltered", topic_->get_c_topicI(), "value = 'x'", &none, "DDSSQL");
  ASSERT_NE(fFiltered, nullptr);
  // The participant reserved an area for each, but no wrapper was built in it.
  EXPECT_NE(DDS_Entity_get_user_objectI(&fPublisher->_entity), nullptr);
  EXPECT_NE(DDS_ContentFilteredTopic_get_user_objectI(fFiltered), nullptr);

  const DDS_Duration_t noWait{0, 0};
  struct Road {
    const char *what;
    std::function<const void *()> lookup;
  } roads[] = {
      {"publisher's wrapper", [&] { return DDSPublisher_impl::get_wrapperI(fPublisher); }},
      {"publisher by name", [&] { return p_->lookup_publisher_by_name("FunctionPublisher"); }},
      {"subscriber's wrapper", [&] { return DDSSubscriber_impl::get_wrapperI(fSubscriber); }},
      {"subscriber by name", [&] { return p_->lookup_subscriber_by_name("FunctionSubscriber"); }},
      {"topic's wrapper", [&] { return DDSTopic_impl::get_wrapperI(fTopic); }},
      {"topic found", [&] { return p_->find_topic("FunctionTopic", noWait); }},
      {"topic looked up", [&] { return p_->lookup_topicdescription("FunctionTopic"); }},
      {"content-filtered topic's wrapper", [&] { return DDSContentFilteredTopic_impl::get_wrapperI(fFiltered); }},
      {"content-filtered topic looked up", [&] { return p_->lookup_topicdescription("FunctionFiltered"); }},
      {"plug-in writer of the publisher",
       [&] {
         return DDSFactoryPluginSupport::createDataWriter(fPublisher, topic_->get_c_topicI(),
                                                          &DDS_DATAWRITER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
       }},
      {"plug-in writer of the topic",
       [&] {
         return DDSFactoryPluginSupport::createDataWriter(publisher_, fTopic, &DDS_DATAWRITER_QOS_DEFAULT, nullptr,
                                                          DDS_STATUS_MASK_NONE);
       }},
      {"plug-in reader of the subscriber",
       [&] {
         return DDSFactoryPluginSupport::createDataReader(fSubscriber,
                                                          DDS_Topic_as_topicdescription(topic_->get_c_topicI()),
                                                          &DDS_DATAREADER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
       }},
      {"plug-in reader of the content-filtered topic",
       [&] {
         return DDSFactoryPluginSupport::createDataReader(
             subscriber_, DDS_ContentFilteredTopic_as_topicdescription(fFiltered), &DDS_DATAREADER_QOS_DEFAULT,
             nullptr, DDS_STATUS_MASK_NONE);
       }},
      {"plug-in content-filtered topic of the topic",
       [&] {
         return DDSFactoryPluginSupport::createContentFilteredTopic(c, "Derived", fTopic, "value = 'x'", &none,
                                                                    "DDSSQL");
       }},
  };
  for (const Road &road : roads) {
    SCOPED_TRACE(road.what);
    EXPECT_EQ(road.lookup(), nullptr);
  }
  // The listings give the group of this interface as itself and the other one as null, never
  // as an object read from its area.
  DDSPublisherSeq publishers;
  ASSERT_EQ(p_->get_publishers(publishers), DDS_RETCODE_OK);
  ASSERT_EQ(publishers.length(), 2);
  EXPECT_TRUE((publishers[0] == pub_ && publishers[1] == nullptr) ||
              (publishers[0] == nullptr && publishers[1] == pub_));
  DDSSubscriberSeq subscribers;
  ASSERT_EQ(p_->get_subscribers(subscribers), DDS_RETCODE_OK);
  ASSERT_EQ(subscribers.length(), 2);
  EXPECT_TRUE((subscribers[0] == sub_ && subscribers[1] == nullptr) ||
              (subscribers[0] == nullptr && subscribers[1] == sub_));
  // The wrapped ones are still found by each road.
  EXPECT_EQ(DDSPublisher_impl::get_wrapperI(publisher_), DDSPublisher_impl::from_publisherI(pub_));
  EXPECT_EQ(p_->find_topic("WriterTopic", noWait), topic_);
  EXPECT_EQ(p_->delete_topic(topic_), DDS_RETCODE_OK) << "the find is given back";

  EXPECT_EQ(DDS_DomainParticipant_delete_contentfilteredtopic(c, fFiltered), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(c, fTopic), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_lookup_topicdescription(c, "FunctionTopic"), nullptr)
      << "the object interface's find took no reference it did not give back";
  EXPECT_EQ(DDS_DomainParticipant_delete_subscriber(c, fSubscriber), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_delete_publisher(c, fPublisher), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_PublisherQos_finalize(&pubQos), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_SubscriberQos_finalize(&subQos), DDS_RETCODE_OK);
}

// Implicit groups that the function interface made first: the participant's own implicit-group
// roads find no wrapper in them, and what they would make there is refused rather than made in
// an unbuilt object.
TEST_F(FunctionMadeEndpointsTest, ImplicitGroupsMadeByTheFunctionInterfaceHaveNoWrapper) {
  DDS_DomainParticipant *c = p_->get_c_participantI();
  ASSERT_NE(DDS_DomainParticipant_get_implicit_publisher(c), nullptr);
  ASSERT_NE(DDS_DomainParticipant_get_implicit_subscriber(c), nullptr);
  EXPECT_EQ(p_->get_implicit_publisher(), nullptr);
  EXPECT_EQ(p_->get_implicit_subscriber(), nullptr);
  EXPECT_EQ(p_->create_datawriter(topic_, DDS_DATAWRITER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE), nullptr);
  EXPECT_EQ(p_->create_datareader(topic_, DDS_DATAREADER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE), nullptr);
  // The fixture deletes the participant with both groups in it.
}

}  // namespace
}  // namespace korvane::test

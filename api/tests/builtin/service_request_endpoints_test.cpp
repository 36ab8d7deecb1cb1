// The service-request channel's endpoints as a participant's enable makes them (built-in entities
// on, no security): the internal topic, the reader in the meta subscriber and the writer in the
// built-in publisher, each once; and their deletion with what the application did not create.
#include <gtest/gtest.h>

#include <cstring>

#include "api/builtin/builtin_entities.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/subscriber.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_participant_deletion.h"
#include "presentation/service/core/service_access.h"

namespace korvane::test {
namespace {

// The last octet of an entity's handle: its kind, for a group the group suffix.
unsigned kindOctet(DDS_Entity *entity) { return DDS_Entity_get_instance_handle(entity).keyHash[15]; }
// The three octets of the object id before it.
unsigned objectId(DDS_Entity *entity) {
  const DDS_InstanceHandle_t h = DDS_Entity_get_instance_handle(entity);
  return (unsigned{h.keyHash[12]} << 16) | (unsigned{h.keyHash[13]} << 8) | h.keyHash[14];
}

// A participant of the factory, enabled at creation with its built-in entities.
class ServiceRequestEndpointsTest : public PubSubFixture {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    DDS_PropertyQosPolicyHelper_remove_property(&qos->property, "dds.domain_participant.auto_enable_builtin_entities");
    ASSERT_EQ(DDS_RETCODE_OK,
              DDS_PropertyQosPolicyHelper_add_property(
                  &qos->property, "dds.domain_participant.auto_enable_builtin_entities", "true", DDS_BOOLEAN_FALSE));
  }
  DDS_DomainParticipant *makeEnabled() {
    EXPECT_TRUE(DDS_Entity_is_enabled(&participant_->_entity));
    return participant_;
  }
};

TEST_F(ServiceRequestEndpointsTest, EnableMakesThePlainPairOnlyAndEnablesIt) {
  DDS_DomainParticipant *p = makeEnabled();
  ASSERT_NE(p, nullptr);
  DDS_Builtin *b = &p->_builtin;
  DDS_Subscriber *meta = b->_builtinMetaSubscriber.load();
  DDS_Publisher *publisher = b->_builtinPublisher.load();
  ASSERT_NE(meta, nullptr);
  ASSERT_NE(publisher, nullptr);
  EXPECT_EQ(PRES_GROUP_SUFFIX_NORMAL_META_READER_GROUP, kindOctet(&meta->_entity));
  EXPECT_EQ(0x88u, kindOctet(&publisher->_entity));
  ASSERT_NE(b->_builtinServiceRequestInternalTopic, nullptr);
  ASSERT_NE(b->_builtinServiceRequestDataReader, nullptr);
  ASSERT_NE(b->_builtinServiceRequestDataWriter, nullptr);
  EXPECT_TRUE(DDS_Entity_is_enabled(&b->_builtinServiceRequestDataReader->_entity));
  EXPECT_TRUE(DDS_Entity_is_enabled(&b->_builtinServiceRequestDataWriter->_entity));
  EXPECT_TRUE(DDS_Entity_is_enabled(&meta->_entity));
  EXPECT_EQ(0x200u, objectId(&b->_builtinServiceRequestDataReader->_entity));
  EXPECT_EQ(0x200u, objectId(&b->_builtinServiceRequestDataWriter->_entity));
  EXPECT_EQ(b->_builtinServiceRequestDataReader, DDS_Builtin_get_service_request_datareaderI(b, DDS_BOOLEAN_FALSE));
  EXPECT_EQ(b->_builtinServiceRequestDataWriter,
            DDS_Builtin_lookup_datawriterI(b, "DDSServiceRequest", DDS_BOOLEAN_FALSE));
  // Without security: no secure pair, no participant-message endpoints.
  EXPECT_EQ(b->_builtinServiceRequestSecureDataReader, nullptr);
  EXPECT_EQ(b->_builtinServiceRequestSecureDataWriter, nullptr);
  EXPECT_EQ(b->_builtinParticipantStatelessMessageDataReader, nullptr);
  EXPECT_EQ(b->_builtinParticipantStatelessMessageDataWriter, nullptr);
  EXPECT_EQ(b->_builtinParticipantVolatileMessageSecureDataReader, nullptr);
  EXPECT_EQ(b->_builtinParticipantVolatileMessageSecureDataWriter, nullptr);

  // Deleting what the application did not create, twice.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipant_delete_non_user_entities(p));
  EXPECT_EQ(b->_builtinMetaSubscriber.load(), nullptr);
  EXPECT_EQ(b->_builtinPublisher.load(), nullptr);
  EXPECT_EQ(b->_builtinServiceRequestDataReader, nullptr);
  EXPECT_EQ(b->_builtinServiceRequestDataWriter, nullptr);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipant_delete_non_user_entities(p));
}

// The channel's reader and writer meet other participants' only: a participant's own pair does
// not match (endpoints that match locally do so as they are enabled, so the counts show it at once).
TEST_F(ServiceRequestEndpointsTest, OwnReaderAndWriterDoNotMatch) {
  DDS_DomainParticipant *p = makeEnabled();
  ASSERT_NE(p, nullptr);
  DDS_DataReader *reader = p->_builtin._builtinServiceRequestDataReader;
  DDS_DataWriter *writer = p->_builtin._builtinServiceRequestDataWriter;
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(writer, nullptr);
  DDS_SubscriptionMatchedStatus subscribed;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_subscription_matched_status(reader, &subscribed));
  EXPECT_EQ(0, subscribed.total_count);
  DDS_PublicationMatchedStatus published;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_get_publication_matched_status(writer, &published));
  EXPECT_EQ(0, published.total_count);
}

TEST_F(ServiceRequestEndpointsTest, EachEndpointOnceAndTheSecureWriterOnlyWithSecurity) {
  DDS_DomainParticipant *p = makeEnabled();
  ASSERT_NE(p, nullptr);
  DDS_Builtin *b = &p->_builtin;
  DDS_DataReader *reader = b->_builtinServiceRequestDataReader;
  DDS_DataWriter *writer = b->_builtinServiceRequestDataWriter;
  ASSERT_NE(reader, nullptr);
  ApiLogCapture log;
  EXPECT_FALSE(DDS_Builtin_create_service_request_datareader(b, p, DDS_BOOLEAN_FALSE));
  EXPECT_TRUE(log.contains("!isSecure && self->_builtinServiceRequestDataReader != ((void *)0)")) << log.text();
  EXPECT_EQ(reader, b->_builtinServiceRequestDataReader);
  EXPECT_EQ(nullptr, DDS_Builtin_create_service_request_datawriter(b, p, DDS_BOOLEAN_FALSE));
  EXPECT_TRUE(log.contains("!isSecure && self->_builtinServiceRequestDataWriter != ((void *)0)"));
  EXPECT_EQ(writer, b->_builtinServiceRequestDataWriter);

  // The internal topics are there (the factory made both): asserting them again creates nothing.
  DDS_Topic *internal = b->_builtinServiceRequestInternalTopic;
  DDS_Topic *secure = b->_builtinServiceRequestSecureInternalTopic;
  EXPECT_TRUE(DDS_Builtin_assert_service_request_internal_topics(b, p));
  EXPECT_EQ(internal, b->_builtinServiceRequestInternalTopic);
  EXPECT_EQ(secure, b->_builtinServiceRequestSecureInternalTopic);

  log.clear();
  EXPECT_EQ(nullptr, DDS_Builtin_create_service_request_datawriter(b, p, DDS_BOOLEAN_TRUE));
  EXPECT_TRUE(log.contains("security is not enabled")) << log.text();
  EXPECT_EQ(nullptr, b->_builtinServiceRequestSecureDataWriter);
  EXPECT_NE(nullptr, b->_builtinPublisher.load()) << "the publisher was still got";

  log.clear();
  EXPECT_FALSE(DDS_Builtin_create_service_request_datareader(nullptr, p, DDS_BOOLEAN_FALSE));
  EXPECT_EQ(nullptr, DDS_Builtin_create_service_request_datawriter(b, nullptr, DDS_BOOLEAN_FALSE));
  EXPECT_FALSE(DDS_Builtin_assert_service_request_internal_topics(b, nullptr));
  EXPECT_EQ(3, log.count("!precondition"));
}

TEST_F(ServiceRequestEndpointsTest, ReaderNeedsTheMetaSubscriber) {
  DDS_DomainParticipant *p = makeEnabled();
  ASSERT_NE(p, nullptr);
  DDS_Builtin *b = &p->_builtin;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipant_delete_non_user_entities(p));
  ApiLogCapture log;
  EXPECT_FALSE(DDS_Builtin_create_service_request_datareader(b, p, DDS_BOOLEAN_FALSE));
  EXPECT_TRUE(log.contains("self->_builtinMetaSubscriber == ((void *)0)")) << log.text();
  EXPECT_EQ(nullptr, b->_builtinServiceRequestDataReader);

  // The writer gets (and makes) the built-in publisher again itself.
  DDS_DataWriter *writer = DDS_Builtin_create_service_request_datawriter(b, p, DDS_BOOLEAN_FALSE);
  ASSERT_NE(nullptr, writer);
  EXPECT_EQ(writer, b->_builtinServiceRequestDataWriter);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipant_delete_non_user_entities(p));
}

}  // namespace
}  // namespace korvane::test

// A participant's groups with writers in them: a publisher with a writer is not deleted (and the
// implicit one stays the participant's), contains_entity answers for a writer also after its
// deletion, and a locator update that fails for one writer still updates the others.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "api/domain/participant_groups.h"
#include "api/domain/participant_locator_updates.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/publisher.h"
#include "api/qos/datawriter_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "api/tests/qos/alias_support.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_publisher.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/writer/ps_writer.h"

namespace korvane::test {
namespace {

class ParticipantGroupEndpointsTest : public PubSubFixture {};

std::vector<DDS_Publisher *> listedPublishers(DDS_DomainParticipant *p) {
  DDS_PublisherSeq seq;
  DDS_PublisherSeq_initialize(&seq);
  std::vector<DDS_Publisher *> out;
  EXPECT_EQ(DDS_DomainParticipant_get_publishers(p, &seq), DDS_RETCODE_OK);
  for (DDS_Long i = 0; i < DDS_PublisherSeq_get_length(&seq); ++i) out.push_back(DDS_PublisherSeq_get(&seq, i));
  DDS_PublisherSeq_finalize(&seq);
  return out;
}

TEST_F(ParticipantGroupEndpointsTest, APublisherWithAWriterIsNotDeletedAndStaysTheImplicitOne) {
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr);
  DDS_DataWriter *writer = createWriter(publisher, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  participant_->_implicitPublisher.store(publisher);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_delete_publisher(participant_, publisher), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_GE(log.count("!delete publisher"), 1) << log.text();
  }
  // The refused deletion leaves the group, listed and still the participant's implicit one.
  EXPECT_EQ(participant_->_implicitPublisher.load(), publisher);
  EXPECT_TRUE(DDS_DomainParticipant_is_implicit_publisherI(participant_, publisher));
  EXPECT_EQ(listedPublishers(participant_), std::vector<DDS_Publisher *>{publisher});

  // Once empty it goes, and the field with it.
  forgetWriter(writer);
  ASSERT_EQ(DDS_Publisher_delete_datawriter(publisher, writer), DDS_RETCODE_OK);
  forgetPublisher(publisher);
  EXPECT_EQ(DDS_DomainParticipant_delete_publisher(participant_, publisher), DDS_RETCODE_OK);
  EXPECT_EQ(participant_->_implicitPublisher.load(), nullptr);
  EXPECT_TRUE(listedPublishers(participant_).empty());
}

TEST_F(ParticipantGroupEndpointsTest, ContainsEntityIsTrueForAWriterAlsoOnceDeleted) {
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr);
  DDS_DataWriter *writer = createWriter(publisher, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  const DDS_InstanceHandle_t handle = DDS_Entity_get_instance_handle(&writer->_entity);
  EXPECT_TRUE(DDS_DomainParticipant_contains_entity(participant_, &handle));
  forgetWriter(writer);
  ASSERT_EQ(DDS_Publisher_delete_datawriter(publisher, writer), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_DomainParticipant_contains_entity(participant_, &handle));
  DDS_DomainParticipant *other = makeParticipant();
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(DDS_DomainParticipant_contains_entity(other, &handle));
}

// The unicast ports the presentation writer announces, read into a property prepared as the
// locator update prepares its own.
std::set<uint32_t> announcedPorts(DDS_DomainParticipant *p, DDS_DataWriter *writer, REDAWorker *worker) {
  DDS_DataWriterQos qos;
  DDS_DataWriterQos_initialize(&qos);
  PRESPsWriterProperty property;
  PRESPsWriterProperty_initialize(&property);
  std::set<uint32_t> ports;
  EXPECT_EQ(DDS_DataWriterQos_setup_presentation_qosI(
                &qos, &property, DDS_DomainParticipant_get_writer_user_data_max_lengthI(p),
                DDS_DomainParticipant_get_writer_property_list_max_lengthI(p),
                DDS_DomainParticipant_get_writer_property_string_max_lengthI(p),
                DDS_DomainParticipant_get_endpoint_group_max_countI(p),
                DDS_DomainParticipant_get_endpoint_group_max_cumulative_charactersI(p)),
            DDS_RETCODE_OK);
  PRESService *service = writer->_presentationWriter->_parent.service;
  EXPECT_TRUE(service->getLocalEndpointProperty(service, &property, &writer->_presentationWriter->_parent, worker));
  for (int32_t i = 0; i < property.unicastLocators.value.count; ++i) {
    ports.insert(property.unicastLocators.value.locators[i].port);
  }
  DDS_DataWriterQos_finalize_presentation_policiesI(&property);
  DDS_DataWriterQos_finalize(&qos);
  return ports;
}

// Gives the writer one unicast setting: the transports named and the port.
void setUnicast(DDS_DataWriter *writer, const std::vector<std::string> &transports, DDS_Long port) {
  ASSERT_TRUE(DDS_TransportUnicastSettingsSeq_set_length(&writer->_unicast.value, 1));
  DDS_TransportUnicastSettings_t *setting = DDS_TransportUnicastSettingsSeq_get_reference(&writer->_unicast.value, 0);
  ASSERT_NE(setting, nullptr);
  setAliases(&setting->transports, transports);
  setting->receive_port = port;
}

// One writer whose unicast setting yields no locator fails the update; the other writer is updated
// all the same, whichever of the two the walk meets first.
TEST_F(ParticipantGroupEndpointsTest, ALocatorUpdateThatFailsForOneWriterStillUpdatesTheOthers) {
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr);
  DDS_DataWriter *writers[2] = {createWriter(publisher, keyedTopic_), createWriter(publisher, stringTopic_)};
  ASSERT_TRUE(writers[0] != nullptr && writers[1] != nullptr);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant_);
  ASSERT_NE(worker, nullptr);
  const DDS_Long ports[2] = {static_cast<DDS_Long>(base_ + 11), static_cast<DDS_Long>(base_ + 13)};
  for (int failing = 0; failing < 2; ++failing) {
    const int updated = 1 - failing;
    ASSERT_NO_FATAL_FAILURE(setUnicast(writers[failing], {"nothing.here"}, ports[failing]));
    ASSERT_NO_FATAL_FAILURE(setUnicast(writers[updated], {"udpv4"}, ports[updated]));
    EXPECT_EQ(announcedPorts(participant_, writers[updated], worker).count(static_cast<uint32_t>(ports[updated])), 0u);
    ApiLogCapture log;
    ASSERT_EQ(DDS_Entity_lock(&participant_->_entity), DDS_RETCODE_OK);
    const DDS_Long result = DDS_DomainParticipant_update_local_endpoint_locatorsI(participant_, worker);
    ASSERT_EQ(DDS_Entity_unlock(&participant_->_entity), DDS_RETCODE_OK);
    EXPECT_NE(result, 0) << "failing writer " << failing;
    EXPECT_EQ(log.count("writer locators"), 1) << log.text();
    EXPECT_EQ(announcedPorts(participant_, writers[updated], worker), std::set<uint32_t>{static_cast<uint32_t>(ports[updated])})
        << "failing writer " << failing;
    // The next round starts from settings that would move both again.
    ASSERT_TRUE(DDS_TransportUnicastSettingsSeq_set_length(&writers[0]->_unicast.value, 0));
    ASSERT_TRUE(DDS_TransportUnicastSettingsSeq_set_length(&writers[1]->_unicast.value, 0));
  }
}

}  // namespace
}  // namespace korvane::test

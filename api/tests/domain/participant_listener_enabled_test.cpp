// The participant's listeners and its network-change handling on a participant made of its
// sub-modules and enabled on loopback: the forwarders reach the real presentation participant and
// service, an interface change recomputes the participant's and endpoints' locators without a
// failure, and what may only happen before enabling is refused.
#include <gtest/gtest.h>

#include "api/domain/participant_listener.h"
#include "api/domain/participant_listener_forwarders.h"
#include "api/domain/participant_locator_updates.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_enable_fixture.h"
#include "korvane/dds_transport_support.h"
#include "presentation/participant/participant_config.h"
#include "presentation/service/core/ps_service.h"
#include "transports/udp_property.h"

namespace korvane::test {
namespace {

using ParticipantListenerEnabledTest = ParticipantEnableTest;

void onDataAvailable(void *, DDS_DataReader *) {}

TEST_F(ParticipantListenerEnabledTest, TheListenerReachesBothLayersAndAnInterfaceChangeUpdatesCleanly) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(enable(p), DDS_RETCODE_OK);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(p);
  ASSERT_NE(worker, nullptr);
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(p);
  PRESPsService *service = DDS_DomainParticipant_get_publish_subscribe_serviceI(p);
  ASSERT_TRUE(presentation != nullptr && service != nullptr);

  DDS_DomainParticipantListener l{};
  l.as_subscriberlistener.as_datareaderlistener.on_data_available = onDataAvailable;
  ASSERT_EQ(DDS_DomainParticipant_set_listener(p, &l, DDS_DATA_AVAILABLE_STATUS), DDS_RETCODE_OK);
  EXPECT_EQ(PRESParticipant_getListener(presentation, worker),
            &DDS_DomainParticipant_listener_forwarders.participantListener);
  EXPECT_EQ(service->_parent.getServiceListener(&service->_parent),
            &DDS_DomainParticipant_listener_forwarders.serviceListener);
  ASSERT_EQ(DDS_DomainParticipant_set_listener(p, nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  EXPECT_EQ(PRESParticipant_getListener(presentation, worker), nullptr);
  EXPECT_EQ(service->_parent.getServiceListener(&service->_parent), nullptr);

  {
    // What the transports call: the participant step and the (empty) endpoint step succeed.
    ApiLogCapture log;
    p->_interfaceListener.on_network_interface_changed(p->_interfaceListener.listener_data, nullptr, nullptr);
    EXPECT_EQ(log.count("network change detected"), 1);
    EXPECT_EQ(log.count("Failed to update locators"), 0) << ::testing::PrintToString(log.all());
    EXPECT_EQ(DDS_DomainParticipant_update_participant_locatorsI(p, worker), 0) << log.text();
    EXPECT_EQ(DDS_DomainParticipant_update_local_endpoint_locatorsI(p, worker), 0) << log.text();
  }
  {
    // Deletion has begun: nothing but the first line.
    p->_isBeingDestroyed.store(1);
    ApiLogCapture log;
    p->_interfaceListener.on_network_interface_changed(p->_interfaceListener.listener_data, nullptr, nullptr);
    EXPECT_EQ(log.all().size(), 1u) << ::testing::PrintToString(log.all());
    p->_isBeingDestroyed.store(0);
  }
  {
    // Only before enabling.
    ApiLogCapture log;
    DDS_MonitoringListener monitoring{};
    EXPECT_EQ(DDS_DomainParticipant_set_monitoring_listener(p, &monitoring), DDS_RETCODE_ERROR);
    ZOVA_Transport_UDP_Property udp{};
    udp.parent.classid = ZOVA_TRANSPORT_CLASSID_UDPv4;
    EXPECT_EQ(DDS_DomainParticipant_set_builtin_transport_property(p, DDS_TRANSPORTBUILTIN_UDPv4, &udp.parent),
              DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_EQ(log.count("ERROR: participant has already been enabled"), 2) << ::testing::PrintToString(log.all());
  }
  // The receive facade's generator is there: a tampering listener is handed over.
  MIGGeneratorListener tampering{};
  EXPECT_EQ(DDS_DomainParticipant_set_tampering_listener(p, &tampering), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_set_tampering_listener(p, nullptr), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test

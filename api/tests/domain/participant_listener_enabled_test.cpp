// The participant's listeners and its network-change handling on a participant made of its
// sub-modules and enabled on loopback: the forwarders reach the real presentation participant and
// service, an interface change recomputes the participant's and endpoints' locators without a
// failure, and what may only happen before enabling is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <cstdlib>
#include <thread>
#include <vector>

#include "api/domain/participant_listener.h"
#include "api/domain/participant_listener_forwarders.h"
#include "api/domain/participant_locator_updates.h"
#include "api/qos/participant_qos_conversions.h"
#include "korvane/dds_participant_qos.h"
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

// The participant's default unicast locators as its presentation participant announces them.
std::vector<QEXNetioLocator> defaultUnicast(DDS_DomainParticipant *p) {
  std::vector<QEXNetioLocator> out;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(p);
  DDS_DomainParticipantQos qos;
  DDS_DomainParticipantQos_initialize(&qos);
  PRESParticipantProperty property;
  PRESParticipantProperty_getDefault(&property);
  if (DDS_DomainParticipantQos_setup_presentation_policiesI(
          &qos, &property, DDS_DomainParticipant_get_participant_user_data_max_lengthI(p),
          DDS_DomainParticipant_get_participant_property_list_max_lengthI(p),
          DDS_DomainParticipant_get_participant_property_string_max_lengthI(p)) == DDS_RETCODE_OK &&
      PRESParticipant_getProperty(DDS_DomainParticipant_get_presentation_participantI(p), &property, worker)) {
    const PRESLocatorQosPolicy &list = property.parameter.defaultUnicastLocators;
    out.assign(list.locators, list.locators + list.count);
  }
  DDS_DomainParticipantQos_finalize(&qos);
  DDS_DomainParticipantQos_finalize_presentation_policiesI(&property);
  return out;
}

bool hasIPv4(const std::vector<QEXNetioLocator> &list, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  for (const QEXNetioLocator &l : list) {
    const uint8_t *v = l.address.network_ordered_value;
    if (v[12] == a && v[13] == b && v[14] == c && v[15] == d) return true;
  }
  return false;
}

std::string text(const std::vector<QEXNetioLocator> &list) {
  std::string t;
  for (const QEXNetioLocator &l : list) {
    const uint8_t *v = l.address.network_ordered_value;
    t += std::to_string(l.kind) + ":" + std::to_string(v[12]) + "." + std::to_string(v[13]) + "." +
         std::to_string(v[14]) + "." + std::to_string(v[15]) + ":" + std::to_string(l.port) + " ";
  }
  return t;
}

TEST_F(ParticipantListenerEnabledTest, AnAddedInterfaceChangesTheParticipantsLocators) {
  if (std::getenv("KORVANE_TEST_NETNS") == nullptr) {
    GTEST_SKIP() << "adding a network interface needs the private network namespace";
  }
  // The transport follows the interfaces and may use the one the test adds.
  setProperty("dds.transport.UDPv4.builtin.disable_interface_tracking", "0");
  setProperty("dds.transport.UDPv4.builtin.parent.allow_interfaces", "127.0.0.1,10.77.0.1");
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(enable(p), DDS_RETCODE_OK);
  const std::vector<QEXNetioLocator> before = defaultUnicast(p);
  ASSERT_TRUE(hasIPv4(before, 127, 0, 0, 1)) << text(before);
  ASSERT_FALSE(hasIPv4(before, 10, 77, 0, 1)) << text(before);

  ASSERT_EQ(std::system("ip link add kvl0 type veth peer name kvl1 && ip addr add 10.77.0.1/24 dev kvl0 && "
                        "ip link set kvl1 up && ip link set kvl0 up"),
            0);
  std::vector<QEXNetioLocator> after;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!hasIPv4(after, 10, 77, 0, 1) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    after = defaultUnicast(p);
  }
  EXPECT_TRUE(hasIPv4(after, 10, 77, 0, 1)) << "the new interface never reached the participant's locators: "
                                            << text(after);
  // (With a non-loopback interface present the transport no longer offers the loopback one.)
  EXPECT_EQ(std::system("ip link del kvl0"), 0);
}

}  // namespace
}  // namespace korvane::test

// The participant's four locator lists over a real presentation participant and UDPv4 on the
// loopback interface: as the participant index's reservation sets them, as the enabled
// presentation participant announces them, after the update that follows an interface change
// (and after one whose new entry port cannot be reserved), and the user-traffic multicast
// locators derived from the metatraffic ones.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_index.h"
#include "api/domain/participant_locators.h"
#include "api/domain/participant_presentation.h"
#include "api/tests/api_log_capture.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_lifecycle.h"
#include "protocol/facade.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

class ParticipantLocatorsTest : public ParticipantTest {
 protected:
  void SetUp() override {
    ParticipantTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantQos_initialize(&qos_));
    qos_.database.shutdown_cleanup_period = {0, 10000000};
    // The test's four ports: metatraffic multicast, metatraffic unicast, user multicast, user
    // unicast of index 0 in domain 0.
    qos_.wire_protocol.rtps_well_known_ports = {static_cast<DDS_Long>(ports_), 250, 4, 0, 1, 2, 3};
    DDS_StringSeq_set_length(&qos_.discovery.multicast_receive_addresses, 0);
    ASSERT_EQ(DDS_RETCODE_OK,
              DDS_DomainParticipantPresentation_initialize(
                  &module_, nullptr, 0, &qos_, &guid_.prefix, 0, DDS_BOOLEAN_TRUE, nullptr, 0, databaseArgument(),
                  tableEA, recordEa_, clock(), clock(), registry, factory_, nullptr, nullptr, nullptr, nullptr,
                  nullptr, worker_));
    participant_ = std::make_unique<DDS_DomainParticipant>();
    participant_->_participantUserDataMaxLength = 256;
    participant_->_participantPropertyListMaxLength = 32;
    participant_->_participantPropertyStringMaxLength = 1024;
  }
  void TearDown() override {
    if (module_._presentationParticipant != nullptr) {
      DDS_DomainParticipantPresentation_release_participant_index_entryports(&module_, worker_);
      EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_wakeup(&module_, worker_));
      EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_prefinalize(&module_, worker_));
      EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_finalize(&module_, worker_));
    }
    participant_.reset();
    DDS_DomainParticipantQos_finalize(&qos_);
    ParticipantTest::TearDown();
  }
  PRESParticipantProperty currentProperty() {
    PRESParticipantProperty p;
    PRESParticipantProperty_getDefault(&p);
    EXPECT_EQ(1, PRESParticipant_getProperty(module_._presentationParticipant, &p, worker_));
    return p;
  }
  static void expectLoopback(const PRESLocatorQosPolicy &list, uint32_t port) {
    ASSERT_EQ(1, list.count);
    EXPECT_EQ(1, list.locators[0].kind);
    EXPECT_EQ(127, list.locators[0].address.network_ordered_value[12]);
    EXPECT_EQ(1, list.locators[0].address.network_ordered_value[15]);
    EXPECT_EQ(port, list.locators[0].port);
  }

  ApiLogCapture apiLog_;
  DDS_DomainParticipantQos qos_;
  DDS_DomainParticipantPresentation module_{};
  std::unique_ptr<DDS_DomainParticipant> participant_;
};

TEST_F(ParticipantLocatorsTest, TheReservedListsAreWhatTheEnabledParticipantAnnouncesAndTheUpdateKeepsThem) {
  DDS_Long index = 0;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_reserve_participant_index_entryports(&module_, &index,
                                                                                                  worker_))
      << apiLog_.text();
  expectLoopback(module_._cachedDefaultUnicastLocator, ports_ + 3);
  expectLoopback(module_._cachedMetatrafficUnicastLocator, ports_ + 1);
  EXPECT_EQ(0, module_._cachedMetatrafficMulticastLocator.count);
  EXPECT_EQ(0, module_._cachedDefaultMulticastLocator.count);

  DDS_Long enableAll = 0;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_enable(&module_, index, &qos_, &enableAll, worker_));
  PRESParticipantProperty p = currentProperty();
  expectLoopback(p.parameter.defaultUnicastLocators, ports_ + 3);
  expectLoopback(p.parameter.metatrafficUnicastLocators, ports_ + 1);
  EXPECT_EQ(0, p.parameter.metatrafficMulticastLocators.count);
  EXPECT_EQ(0, p.parameter.defaultMulticastLocators.count);

  apiLog_.clear();
  const REDAWeakReference before = module_._usertrafficUnicastEntryports.entryports[0];
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_update_participant_locatorsI(
                                &module_, participant_.get(), index, 0, worker_))
      << apiLog_.text();
  EXPECT_FALSE(apiLog_.contains("ERROR")) << apiLog_.text();
  // The same locator keeps its entry port open: the new reservation counts on the old one.
  ASSERT_EQ(1, module_._usertrafficUnicastEntryports.count);
  EXPECT_EQ(before._manager, module_._usertrafficUnicastEntryports.entryports[0]._manager);
  expectLoopback(module_._cachedDefaultUnicastLocator, ports_ + 3);
  expectLoopback(module_._cachedMetatrafficUnicastLocator, ports_ + 1);
  p = currentProperty();
  expectLoopback(p.parameter.defaultUnicastLocators, ports_ + 3);
  expectLoopback(p.parameter.metatrafficUnicastLocators, ports_ + 1);
  // An update never announces a user-traffic multicast locator.
  EXPECT_EQ(0, p.parameter.defaultMulticastLocators.count);
}

TEST_F(ParticipantLocatorsTest, AUnicastSettingWithAReceivePortGivesThatPortWhateverTheIndex) {
  DDS_TransportUnicastSettingsSeq_ensure_length(&module_._cachedDefaultUnicast.value, 1, 1);
  DDS_TransportUnicastSettingsSeq_get_reference(&module_._cachedDefaultUnicast.value, 0)->receive_port =
      static_cast<DDS_Long>(ports_ + 2);
  DDS_Long index = 0;
  ASSERT_EQ(DDS_RETCODE_OK,
            DDS_DomainParticipantPresentation_reserve_participant_index_entryports(&module_, &index, worker_))
      << apiLog_.text();
  DDS_Long enableAll = 0;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_enable(&module_, index, &qos_, &enableAll, worker_));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_update_participant_locatorsI(
                                &module_, participant_.get(), 5, 0, worker_))
      << apiLog_.text();
  expectLoopback(module_._cachedDefaultUnicastLocator, ports_ + 2);
  expectLoopback(currentProperty().parameter.defaultUnicastLocators, ports_ + 2);
}

TEST_F(ParticipantLocatorsTest, AnEntryportThatCannotBeReservedFailsTheUpdateAndKeepsTheOldLists) {
  DDS_Long index = 0;
  ASSERT_EQ(DDS_RETCODE_OK,
            DDS_DomainParticipantPresentation_reserve_participant_index_entryports(&module_, &index, worker_))
      << apiLog_.text();
  DDS_Long enableAll = 0;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_enable(&module_, index, &qos_, &enableAll, worker_));
  const int entryports = QEXNetioReceiver_getEntryportCount(
      PRESParticipant_getFacade(module_._presentationParticipant)->receiver, worker_);
  // The new user-traffic unicast port is held by another socket.
  const int holder = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(holder, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(ports_ + 2));
  ASSERT_EQ(0, bind(holder, reinterpret_cast<const sockaddr *>(&address), sizeof address));
  DDS_TransportUnicastSettingsSeq_ensure_length(&module_._cachedDefaultUnicast.value, 1, 1);
  DDS_TransportUnicastSettingsSeq_get_reference(&module_._cachedDefaultUnicast.value, 0)->receive_port =
      static_cast<DDS_Long>(ports_ + 2);

  apiLog_.clear();
  EXPECT_NE(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_update_participant_locatorsI(
                                &module_, participant_.get(), index, 0, worker_));
  close(holder);
  EXPECT_TRUE(apiLog_.contains("default unicast entryports")) << apiLog_.text();
  // Nothing is announced without its entry port, and the old entry ports still serve the old lists.
  PRESParticipantProperty p = currentProperty();
  expectLoopback(p.parameter.defaultUnicastLocators, ports_ + 3);
  expectLoopback(p.parameter.metatrafficUnicastLocators, ports_ + 1);
  expectLoopback(module_._cachedDefaultUnicastLocator, ports_ + 3);
  ASSERT_EQ(1, module_._usertrafficUnicastEntryports.count);
  EXPECT_TRUE(DDS_DomainParticipantPresentation_is_entryport_valid(&module_._usertrafficUnicastEntryports.entryports[0]));
  ASSERT_EQ(1, module_._metatrafficUnicastEntryports.count);
  EXPECT_TRUE(DDS_DomainParticipantPresentation_is_entryport_valid(&module_._metatrafficUnicastEntryports.entryports[0]));
  EXPECT_EQ(entryports, QEXNetioReceiver_getEntryportCount(
                            PRESParticipant_getFacade(module_._presentationParticipant)->receiver, worker_));
}

TEST_F(ParticipantLocatorsTest, TheUserTrafficMulticastLocatorsAreTheMetatrafficOnesOnTheUserMulticastPort) {
  PRESLocatorQosPolicy metatraffic{};
  metatraffic.count = 2;
  metatraffic.locators[0].kind = 1;
  metatraffic.locators[0].address.network_ordered_value[12] = 239;
  metatraffic.locators[0].address.network_ordered_value[15] = 1;
  metatraffic.locators[0].port = ports_;
  metatraffic.locators[1] = metatraffic.locators[0];
  metatraffic.locators[1].address.network_ordered_value[15] = 2;
  PRESLocatorQosPolicy user{};
  user.count = 7;
  DDS_DomainParticipantPresentation_get_usertraffic_multicast_locators(&module_, &user, &metatraffic);
  ASSERT_EQ(2, user.count);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ports_ + 2, user.locators[i].port);
    EXPECT_EQ(0, std::memcmp(&metatraffic.locators[i].address, &user.locators[i].address, 16));
  }
  PRESLocatorQosPolicy none{};
  DDS_DomainParticipantPresentation_get_usertraffic_multicast_locators(&module_, &user, &none);
  EXPECT_EQ(0, user.count);
}

}  // namespace
}  // namespace korvane::test

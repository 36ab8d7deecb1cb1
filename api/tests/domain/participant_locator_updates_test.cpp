// The participant's side of network-interface changes (what a change does to a participant that
// is being deleted or not enabled) and the built-in transport properties read and replaced by
// kind before enabling.
#include <gtest/gtest.h>

#include <cstring>

#include "api/domain/participant_locator_updates.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_listener_fixture.h"
#include "korvane/dds_transport_support.h"
#include "transports/udp_property.h"

namespace korvane::test {
namespace {

class ParticipantLocatorUpdatesTest : public ParticipantListenerFixture {};

DDS_Boolean enabledForTest(DDS_Entity *) { return DDS_BOOLEAN_TRUE; }

TEST_F(ParticipantLocatorUpdatesTest, TheRecordHandsTheTransportsThisCallback) {
  EXPECT_EQ(participant_->_interfaceListener.listener_data, participant_);
  EXPECT_EQ(participant_->_interfaceListener.on_network_interface_changed, &DDS_DomainParticipant_onNetworkInterfaceChanged);
}

TEST_F(ParticipantLocatorUpdatesTest, AChangeBeforeEnablingOrDuringDeletionChangesNothing) {
  struct Row {
    const char *name;
    bool destroying;
  };
  for (const Row &r : {Row{"not enabled", false}, Row{"being deleted", true}}) {
    participant_->_isBeingDestroyed.store(r.destroying ? 1 : 0);
    if (r.destroying) {
      // Enabled, but deletion has begun: not even the area is taken.
      participant_->_entity._isEnabledFn = enabledForTest;
    }
    ApiLogCapture log;
    DDS_DomainParticipant_onNetworkInterfaceChanged(participant_, nullptr, nullptr);
    ASSERT_EQ(log.all().size(), 1u) << r.name << ::testing::PrintToString(log.all());
    EXPECT_EQ(log.count("network change detected"), 1) << r.name;
    EXPECT_EQ(me_->tableEa->_workerInEA.load(), nullptr) << r.name;
  }
  participant_->_isBeingDestroyed.store(0);
}

TEST_F(ParticipantLocatorUpdatesTest, AChangeWithoutAParticipantOnlyLogs) {
  ApiLogCapture log;
  DDS_DomainParticipant_onNetworkInterfaceChanged(nullptr, nullptr, nullptr);
  EXPECT_EQ(log.count("network change detected"), 1);
}

TEST_F(ParticipantLocatorUpdatesTest, BuiltinTransportPropertiesRoundTripByKindBeforeEnabling) {
  ZOVA_Transport_UDP_Property udp{};
  udp.parent.classid = ZOVA_TRANSPORT_CLASSID_UDPv4;
  udp.parent.message_size_max = 12345;
  udp.send_socket_buffer_size = 777;
  ASSERT_EQ(DDS_DomainParticipant_set_builtin_transport_property(participant_, DDS_TRANSPORTBUILTIN_UDPv4, &udp.parent),
            DDS_RETCODE_OK);
  ZOVA_Transport_UDP_Property read{};
  read.parent.classid = ZOVA_TRANSPORT_CLASSID_UDPv4;
  ASSERT_EQ(ZOVA_Transport_Support_get_builtin_transport_property(participant_, DDS_TRANSPORTBUILTIN_UDPv4,
                                                                  &read.parent),
            DDS_RETCODE_OK);
  EXPECT_EQ(read.parent.message_size_max, 12345);
  EXPECT_EQ(read.send_socket_buffer_size, 777);

  struct Row {
    const char *name;
    DDS_TransportBuiltinKindMask kind;
    int32_t classid;
    DDS_ReturnCode_t expected;
    const char *message;
  };
  const Row rows[] = {
      {"two kinds at once", DDS_TRANSPORTBUILTIN_UDPv4 | DDS_TRANSPORTBUILTIN_SHMEM, ZOVA_TRANSPORT_CLASSID_UDPv4,
       DDS_RETCODE_BAD_PARAMETER, "builtin_transport_kind_in is invalid"},
      {"a class id of another kind", DDS_TRANSPORTBUILTIN_UDPv4, 3, DDS_RETCODE_PRECONDITION_NOT_MET,
       "not correctly initialized"},
  };
  for (const Row &r : rows) {
    ZOVA_Transport_UDP_Property record{};
    record.parent.classid = r.classid;
    record.parent.message_size_max = -5;
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_get_builtin_transport_propertyI(participant_, r.kind, &record.parent), r.expected)
        << r.name;
    EXPECT_EQ(DDS_DomainParticipant_set_builtin_transport_property(participant_, r.kind, &record.parent), r.expected)
        << r.name;
    EXPECT_EQ(record.parent.message_size_max, -5) << r.name << ": the record is left as it was";
    EXPECT_EQ(log.count(r.message), 2) << r.name << ::testing::PrintToString(log.all());
  }
  // Nothing of the refused calls reached the stored record.
  ASSERT_EQ(DDS_DomainParticipant_get_builtin_transport_propertyI(participant_, DDS_TRANSPORTBUILTIN_UDPv4,
                                                                  &read.parent),
            DDS_RETCODE_OK);
  EXPECT_EQ(read.parent.message_size_max, 12345);
}

TEST_F(ParticipantLocatorUpdatesTest, BuiltinTransportPropertiesAreRefusedOnceEnabledOrWithoutArguments) {
  ZOVA_Transport_UDP_Property udp{};
  udp.parent.classid = ZOVA_TRANSPORT_CLASSID_UDPv4;
  ApiLogCapture log;
  EXPECT_EQ(ZOVA_Transport_Support_set_builtin_transport_property(nullptr, DDS_TRANSPORTBUILTIN_UDPv4, &udp.parent),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: participant must be non-NULL"), 1);
  EXPECT_EQ(ZOVA_Transport_Support_get_builtin_transport_property(nullptr, DDS_TRANSPORTBUILTIN_UDPv4, &udp.parent),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(ZOVA_Transport_Support_get_builtin_transport_property(participant_, DDS_TRANSPORTBUILTIN_UDPv4, nullptr),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_set_builtin_transport_property(participant_, DDS_TRANSPORTBUILTIN_UDPv4, nullptr),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: builtin_transport_property_in must be non-NULL"), 1);

  participant_->_entity._isEnabledFn = enabledForTest;
  udp.parent.message_size_max = 999;
  EXPECT_EQ(DDS_DomainParticipant_set_builtin_transport_property(participant_, DDS_TRANSPORTBUILTIN_UDPv4, &udp.parent),
            DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(log.count("ERROR: participant has already been enabled"), 1) << ::testing::PrintToString(log.all());
  ZOVA_Transport_UDP_Property read{};
  read.parent.classid = ZOVA_TRANSPORT_CLASSID_UDPv4;
  ASSERT_EQ(DDS_DomainParticipant_get_builtin_transport_propertyI(participant_, DDS_TRANSPORTBUILTIN_UDPv4,
                                                                  &read.parent),
            DDS_RETCODE_OK);
  EXPECT_NE(read.parent.message_size_max, 999);
}

}  // namespace
}  // namespace korvane::test

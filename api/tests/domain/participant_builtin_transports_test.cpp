// The built-in transports of the configurator: the stored records' defaults, reading and replacing
// them, the masks and the older class ids, the prefixed properties, the receiver pool check, and
// the release of what the property setup allocated without touching caller memory.
#include <gtest/gtest.h>

#include <cstring>

#include "api/tests/domain/participant_configurator_fixture.h"
#include "korvane/dds_endpoint_resource_limits.h"
#include "korvane/dds_property_qos_policy.h"

namespace korvane::test {
namespace {

class BuiltinTransportsTest : public ConfiguratorTest {
 protected:
  void add(const char *name, const char *value) {
    ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_add_property(&properties_, name, value, DDS_BOOLEAN_FALSE));
  }
  // The UDP transports on the loopback interfaces, by properties.
  void loopbackByProperties() {
    add("dds.transport.UDPv4.builtin.parent.allow_interfaces", "127.0.0.1");
    add("dds.transport.UDPv4.builtin.disable_interface_tracking", "1");
    add("dds.transport.UDPv6.builtin.parent.allow_interfaces", "::1");
    add("dds.transport.UDPv6.builtin.disable_interface_tracking", "1");
  }
  DDS_ReturnCode_t setup(DDS_TransportBuiltinKindMask mask, DDS_Long receiverPool = DDS_LENGTH_AUTO) {
    return DDS_DomainParticipantConfigurator_setup_builtin_transports(&configurator_, &mask, receiverPool, nullptr,
                                                                      clock_, &properties_, nullptr, worker_);
  }
  DDS_PropertyQosPolicy properties_;
};

TEST_F(BuiltinTransportsTest, StoredRecordsStartWithTheirDefaults) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  struct Row {
    const ZOVA_Transport_Property *record;
    int32_t classid, bits, bitmap, gather, messageSizeMax;
  };
  const Row rows[] = {
      {&configurator_.intraProperty.parent, 3, 0, 2, 1024, 9216},
      {&configurator_.shmemProperty.parent, 0x01000000, 0, 2, 1024, 65536},
      {&configurator_.udpv4Property.parent, 1, 32, 0, 16, 65507},
      {&configurator_.udpv6Property.parent, 2, 128, 0, 16, 65487},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.classid);
    EXPECT_EQ(r.classid, r.record->classid);
    EXPECT_EQ(r.bits, r.record->address_bit_count);
    EXPECT_EQ(r.bitmap, r.record->properties_bitmap);
    EXPECT_EQ(r.gather, r.record->gather_send_buffer_count_max);
    EXPECT_EQ(r.messageSizeMax, r.record->message_size_max);
    EXPECT_EQ(nullptr, r.record->allow_interfaces_list);
    EXPECT_EQ(0, r.record->allow_interfaces_list_length);
  }
  EXPECT_EQ(10, configurator_.intraProperty.received_message_count_max);
  EXPECT_EQ(92160, configurator_.intraProperty.receive_buffer_size);
  EXPECT_EQ(64, configurator_.shmemProperty.received_message_count_max);
  EXPECT_EQ(1048576, configurator_.shmemProperty.receive_buffer_size);
  EXPECT_EQ(1, configurator_.udpv4Property.use_checksum);
  EXPECT_EQ(0, configurator_.udpv6Property.use_checksum);
  EXPECT_EQ(nullptr, configurator_.udpv4Property.public_address);
}

TEST_F(BuiltinTransportsTest, GetAndSetCheckTheRecordTheKindAndTheClassId) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  struct Case {
    const char *op;
    DDS_TransportBuiltinKindMask kind;
    int32_t classid;
    DDS_ReturnCode_t rc;
    const char *message;
  };
  const Case cases[] = {
      {"get", DDS_TRANSPORTBUILTIN_UDPv4, 1, DDS_RETCODE_OK, nullptr},
      {"get", DDS_TRANSPORTBUILTIN_SHMEM, 0x01000000, DDS_RETCODE_OK, nullptr},
      {"get", DDS_TRANSPORTBUILTIN_SHMEM, 2, DDS_RETCODE_OK, nullptr},
      {"get", DDS_TRANSPORTBUILTIN_INTRA, 3, DDS_RETCODE_OK, nullptr},
      {"get", DDS_TRANSPORTBUILTIN_UDPv6, 5, DDS_RETCODE_OK, nullptr},
      {"get", DDS_TRANSPORTBUILTIN_UDPv4, 2, DDS_RETCODE_PRECONDITION_NOT_MET,
       "ERROR: Properties for transport 'udpv4' not correctly initialized"},
      {"get", DDS_TRANSPORTBUILTIN_INTRA, 1, DDS_RETCODE_PRECONDITION_NOT_MET,
       "ERROR: Properties for transport 'intra' not correctly initialized"},
      {"get", 3, 1, DDS_RETCODE_BAD_PARAMETER, "ERROR: Bad parameter: builtin_transport_kind_in is invalid"},
      {"get", 0, 1, DDS_RETCODE_BAD_PARAMETER, "ERROR: Bad parameter: builtin_transport_kind_in is invalid"},
      {"set", 16, 1, DDS_RETCODE_BAD_PARAMETER, "ERROR: Bad parameter: builtin_transport_kind_in is invalid"},
      {"set", DDS_TRANSPORTBUILTIN_UDPv6, 1, DDS_RETCODE_PRECONDITION_NOT_MET,
       "ERROR: Properties for transport 'udpv6' not correctly initialized"},
      {"set", DDS_TRANSPORTBUILTIN_SHMEM, 0x01000000, DDS_RETCODE_OK, nullptr},
      {"set", DDS_TRANSPORTBUILTIN_UDPv6, 2, DDS_RETCODE_OK, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.kind) + " " + std::to_string(c.classid));
    log_.clear();
    ZOVA_Transport_Shmem_Property big{};  // room for the largest record
    ZOVA_Transport_UDP_Property udp{};
    ZOVA_Transport_Property *record = c.kind == DDS_TRANSPORTBUILTIN_SHMEM ? &big.parent : &udp.parent;
    record->classid = c.classid;
    record->message_size_max = 4321;
    const DDS_ReturnCode_t rc =
        std::strcmp(c.op, "get") == 0
            ? DDS_DomainParticipantConfigurator_get_builtin_transport_property(&configurator_, c.kind, record)
            : DDS_DomainParticipantConfigurator_set_builtin_transport_property(&configurator_, c.kind, record);
    EXPECT_EQ(c.rc, rc);
    if (c.message != nullptr) {
      EXPECT_TRUE(logged(c.message)) << log_.text();
    }
    if (rc == DDS_RETCODE_OK && std::strcmp(c.op, "get") == 0) {
      EXPECT_NE(4321, record->message_size_max);  // the stored record came back
    }
  }
  // The two successful sets replaced the stored records.
  EXPECT_EQ(4321, configurator_.shmemProperty.parent.message_size_max);
  EXPECT_EQ(4321, configurator_.udpv6Property.parent.message_size_max);
  EXPECT_EQ(1, configurator_.udpv4Property.parent.classid);

  log_.clear();
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DomainParticipantConfigurator_get_builtin_transport_property(
                                           &configurator_, DDS_TRANSPORTBUILTIN_UDPv4, nullptr));
  EXPECT_TRUE(logged("ERROR: Bad parameter: builtin_transport_property_inout must be non-NULL"));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DomainParticipantConfigurator_set_builtin_transport_property(
                                           &configurator_, DDS_TRANSPORTBUILTIN_UDPv4, nullptr));
  EXPECT_TRUE(logged("ERROR: Bad parameter: builtin_transport_property_in must be non-NULL"));
}

TEST_F(BuiltinTransportsTest, OlderLocatorKindsSwitchTheShmemAndUdpv6ClassIds) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  loopbackByProperties();
  add("dds.transport.use_510_compatible_locator_kinds", "1");
  ASSERT_EQ(DDS_RETCODE_OK, setup(DDS_TRANSPORTBUILTIN_SHMEM | DDS_TRANSPORTBUILTIN_UDPv6));
  EXPECT_EQ(2, configurator_.shmemProperty.parent.classid);
  EXPECT_EQ(5, configurator_.udpv6Property.parent.classid);
  EXPECT_EQ(1, configurator_.udpv4Property.parent.classid);
  EXPECT_EQ(2, slotCount());
  EXPECT_EQ(2, installedCount());
  QEXNetioConfiguratorProperty netio{};
  ASSERT_EQ(1, QEXNetioConfigurator_getProperty(configurator_._netioConfigurator, &netio));
  EXPECT_EQ(1, netio.use510CompatibleLocatorKinds);
  ZOVA_Transport_Shmem_Property shmem{};
  shmem.parent.classid = 2;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantConfigurator_get_builtin_transport_property(
                                &configurator_, DDS_TRANSPORTBUILTIN_SHMEM, &shmem.parent));
  EXPECT_EQ(2, shmem.parent.classid);
  DDS_DomainParticipantConfigurator_cleanup_builtin_transports(&configurator_, nullptr, worker_);
  EXPECT_EQ(0, slotCount());
  EXPECT_EQ(0, installedCount());
}

TEST_F(BuiltinTransportsTest, ABadFlagValueAndAMisspeltFlagAreReportedAndChangeNothing) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  loopbackByProperties();
  add("dds.transport.use_510_compatible_locator_kinds", "maybe");
  add("dds.transport.use_510_compatible_locator_kind", "1");
  ASSERT_EQ(DDS_RETCODE_OK, setup(DDS_TRANSPORTBUILTIN_SHMEM | DDS_TRANSPORTBUILTIN_UDPv6));
  EXPECT_TRUE(logged("invalid value for property: dds.transport.use_510_compatible_locator_kinds")) << log_.text();
  EXPECT_TRUE(logged("Unexpected property: dds.transport.use_510_compatible_locator_kind. Closest valid property: "
                     "dds.transport.use_510_compatible_locator_kinds"));
  EXPECT_EQ(1, log_.count("Unexpected property: dds.transport.use_510"));
  EXPECT_EQ(0x01000000, configurator_.shmemProperty.parent.classid);
  EXPECT_EQ(2, configurator_.udpv6Property.parent.classid);
  DDS_DomainParticipantConfigurator_cleanup_builtin_transports(&configurator_, nullptr, worker_);
}

TEST_F(BuiltinTransportsTest, PrefixedPropertiesReachTheirOwnRecordOnly) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  loopbackByProperties();
  add("dds.transport.UDPv4.builtin.send_socket_buffer_size", "65536");
  add("DDS.TRANSPORT.SHMEM.BUILTIN.received_message_count_max", "33");
  ASSERT_EQ(DDS_RETCODE_OK, setup(DDS_TRANSPORTBUILTIN_MASK_DEFAULT));
  EXPECT_EQ(65536, configurator_.udpv4Property.send_socket_buffer_size);
  EXPECT_EQ(131072, configurator_.udpv6Property.send_socket_buffer_size);
  EXPECT_EQ(33, configurator_.shmemProperty.received_message_count_max);
  ASSERT_EQ(1, configurator_.udpv4Property.parent.allow_interfaces_list_length);
  EXPECT_STREQ("127.0.0.1", configurator_.udpv4Property.parent.allow_interfaces_list[0]);
  EXPECT_EQ(1, configurator_.udpv4Allocations.allow_interfaces_list);
  EXPECT_EQ(0, configurator_.shmemAllocations.allow_interfaces_list);
  // Shared memory first, UDPv4 second.
  EXPECT_STREQ("shmem", configurator_.builtinPlugins[0]->get_class_name_cEA(configurator_.builtinPlugins[0]));
  EXPECT_STREQ("udpv4", configurator_.builtinPlugins[1]->get_class_name_cEA(configurator_.builtinPlugins[1]));

  // Removing the shared-memory plug-in releases only its own record's allocations.
  DDS_DomainParticipantConfigurator_cleanup_builtin_transports(&configurator_, configurator_.builtinPlugins[0],
                                                               worker_);
  EXPECT_EQ(nullptr, configurator_.builtinPlugins[0]);
  EXPECT_NE(nullptr, configurator_.builtinPlugins[1]);
  EXPECT_EQ(1, installedCount());
  EXPECT_EQ(1, configurator_.udpv4Allocations.allow_interfaces_list);
  ASSERT_NE(nullptr, configurator_.udpv4Property.parent.allow_interfaces_list);
  DDS_DomainParticipantConfigurator_cleanup_builtin_transports(&configurator_, nullptr, worker_);
  EXPECT_EQ(0, configurator_.udpv4Allocations.allow_interfaces_list);
  EXPECT_EQ(nullptr, configurator_.udpv4Property.parent.allow_interfaces_list);
  EXPECT_EQ(0, installedCount());
}

TEST_F(BuiltinTransportsTest, AReceiverPoolSmallerThanAUdpMessageIsInconsistent) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  loopbackByProperties();
  add("dds.transport.UDPv4.builtin.parent.message_size_max", "9000");
  EXPECT_EQ(DDS_RETCODE_INCONSISTENT_POLICY, setup(DDS_TRANSPORTBUILTIN_UDPv4, 8192));
  EXPECT_TRUE(logged("inconsistent QoS policies: builtin_udpv4_transport_property.parent.message_size_max and "
                     "participant_qos.receiver_pool.buffer_size"))
      << log_.text();
  EXPECT_EQ(0, slotCount());
  EXPECT_EQ(DDS_RETCODE_OK, setup(DDS_TRANSPORTBUILTIN_UDPv4, DDS_LENGTH_AUTO));
  EXPECT_EQ(1, slotCount());
  DDS_DomainParticipantConfigurator_cleanup_builtin_transports(&configurator_, nullptr, worker_);
}

// Through enable: a failure after shared memory was installed leaves no slot and no route.
TEST_F(BuiltinTransportsTest, AnInconsistentReceiverPoolFailsEnablingWithNothingLeft) {
  qos_.receiver_pool.buffer_size = 8192;
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  loopbackByProperties();
  add("dds.transport.UDPv4.builtin.parent.message_size_max", "9000");
  EXPECT_EQ(DDS_RETCODE_INCONSISTENT_POLICY, enable(&properties_));
  EXPECT_EQ(0, configurator_.state);
  EXPECT_EQ(0, slotCount());
  EXPECT_EQ(0, installedCount());
}

// enable, disable, replace the UDPv4 record with the caller's own lists, enable, finalize: what
// the property setup allocated is freed once, the caller's lists are never freed.
TEST_F(BuiltinTransportsTest, CallerListsPutInAfterADisableAreNeverFreed) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  add("dds.transport.UDPv4.builtin.parent.allow_interfaces", "127.0.0.1");
  add("dds.transport.UDPv4.builtin.disable_interface_tracking", "1");
  add("dds.transport.UDPv4.builtin.public_address", "10.1.2.3");
  add("dds.transport.UDPv4.builtin.parent.deny_interfaces", "10.9.9.9");
  qos_.transport_builtin.mask = DDS_TRANSPORTBUILTIN_UDPv4;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantConfigurator_finalize(&configurator_, worker_));
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  ASSERT_EQ(DDS_RETCODE_OK, enable(&properties_));
  EXPECT_EQ(1, configurator_.udpv4Allocations.public_address);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantConfigurator_disable(&configurator_, worker_));
  EXPECT_EQ(ZOVA_Transport_PropertyAllocations{}.public_address, configurator_.udpv4Allocations.public_address);
  EXPECT_EQ(nullptr, configurator_.udpv4Property.public_address);

  char address[] = "10.4.5.6";
  ZOVA_Transport_UDP_Property mine{};
  mine.parent.classid = 1;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantConfigurator_get_builtin_transport_property(
                                &configurator_, DDS_TRANSPORTBUILTIN_UDPv4, &mine.parent));
  mine.parent.allow_interfaces_list = v4List_;
  mine.parent.allow_interfaces_list_length = 1;
  mine.public_address = address;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantConfigurator_set_builtin_transport_property(
                                &configurator_, DDS_TRANSPORTBUILTIN_UDPv4, &mine.parent));
  const ZOVA_Transport_PropertyAllocations none{};
  EXPECT_EQ(0, std::memcmp(&none, &configurator_.udpv4Allocations, sizeof none));
  // Enabled without properties: the record stays the caller's.
  ASSERT_EQ(DDS_RETCODE_OK, enable());
  EXPECT_EQ(address, configurator_.udpv4Property.public_address);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantConfigurator_finalize(&configurator_, worker_));
  made_ = false;
  EXPECT_STREQ("10.4.5.6", address);
  EXPECT_STREQ("127.0.0.1", v4List_[0]);
}

}  // namespace
}  // namespace korvane::test

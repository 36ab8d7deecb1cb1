// The transport support interface in one process: registering a plug-in before and after the
// participant is enabled, the alias list's capacity, lookups by plug-in and by alias, routes and
// their bit counts, the UDPv4 plug-in's extra interface and the counters, and the built-in
// create functions.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/domain/factory_participants_fixture.h"
#include "korvane/dds.h"
#include "korvane/dds_transport_support.h"
#include "transports/udp.h"

namespace korvane::test {
namespace {

ZOVA_Transport_Address loopback(uint8_t last = 1) {
  ZOVA_Transport_Address a{};
  a.network_ordered_value[12] = 127;
  a.network_ordered_value[15] = last;
  return a;
}

struct Plugin {
  ZOVA_Transport_Plugin *plugin = ZOVA_Transport_UDPv4_create(nullptr, nullptr);
  ~Plugin() {
    if (plugin != nullptr) plugin->delete_(plugin, nullptr);
  }
};

std::vector<std::string> strings(DDS_StringSeq *seq) {
  std::vector<std::string> out;
  for (DDS_Long i = 0; i < DDS_StringSeq_get_length(seq); ++i) out.emplace_back(DDS_StringSeq_get(seq, i));
  return out;
}

class TransportSupportTest : public FactoryParticipantsTest {
 protected:
  // The participant goes before the plug-ins its registry holds.
  void deleteParticipants() {
    for (auto it = participants_.rbegin(); it != participants_.rend(); ++it) {
      EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, *it), DDS_RETCODE_OK);
    }
    participants_.clear();
  }
};

TEST_F(TransportSupportTest, RegisterBeforeEnableAndLookUpByPluginAndAlias) {
  Plugin relay;
  ASSERT_NE(relay.plugin, nullptr);
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  DDS_StringSeq aliases;
  const char *names[] = {"relay", "second"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&aliases, names, 2));
  const ZOVA_Transport_Address address = loopback(7);
  ZOVA_Transport_Handle_t handle = ZOVA_Transport_Support_register_transport(p, relay.plugin, &aliases, &address);
  ASSERT_FALSE(ZOVA_Transport_Handle_is_nil(&handle));
  EXPECT_EQ(handle.participant, p);

  // The registry put the class name in front of the aliases.
  DDS_StringSeq found;
  ZOVA_Transport_Address foundAddress{};
  const ZOVA_Transport_Handle_t again = ZOVA_Transport_Support_lookup_transport(p, &found, &foundAddress, relay.plugin);
  ASSERT_FALSE(ZOVA_Transport_Handle_is_nil(&again));
  const std::vector<std::string> listed = strings(&found);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0], ZOVA_Transport_UDP_get_class_name_cEA(relay.plugin));
  EXPECT_EQ(listed[1], "relay");
  EXPECT_EQ(listed[2], "second");
  EXPECT_EQ(foundAddress.network_ordered_value[15], 7);
  EXPECT_EQ(ZOVA_Transport_Support_get_transport_plugin(p, "second"), relay.plugin);
  EXPECT_EQ(ZOVA_Transport_Support_get_transport_plugin(p, "nobody"), nullptr);
  // An empty alias names the first plug-in installed.
  EXPECT_EQ(ZOVA_Transport_Support_get_transport_plugin(p, ""), relay.plugin);

  // A plug-in never registered here is not found.
  Plugin stranger;
  {
    ApiLogCapture log;
    const ZOVA_Transport_Handle_t none = ZOVA_Transport_Support_lookup_transport(p, nullptr, nullptr, stranger.plugin);
    EXPECT_TRUE(ZOVA_Transport_Handle_is_nil(&none));
  }

  deleteParticipants();
}

// Once the participant is enabled, registration and routes are refused and nothing is installed.
TEST_F(TransportSupportTest, RegistrationAndRoutesAreRefusedOnceEnabled) {
  Plugin relay;
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(enable(p), DDS_RETCODE_OK);
  DDS_StringSeq aliases;
  const char *names[] = {"late"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&aliases, names, 1));
  const ZOVA_Transport_Address address = loopback(5);
  {
    ApiLogCapture log;
    const ZOVA_Transport_Handle_t late = ZOVA_Transport_Support_register_transport(p, relay.plugin, &aliases, &address);
    EXPECT_TRUE(ZOVA_Transport_Handle_is_nil(&late));
    EXPECT_TRUE(log.contains("ERROR: participant has already been enabled")) << log.text();
  }
  EXPECT_EQ(ZOVA_Transport_Support_get_transport_plugin(p, "late"), nullptr);
  // A handle naming the participant (the built-in UDPv4 plug-in's) gets no route either.
  ZOVA_Transport_Plugin *udp = ZOVA_Transport_Support_get_transport_plugin(p, "builtin.udpv4");
  ASSERT_NE(udp, nullptr);
  const ZOVA_Transport_Handle_t builtin = ZOVA_Transport_Support_lookup_transport(p, nullptr, nullptr, udp);
  ASSERT_FALSE(ZOVA_Transport_Handle_is_nil(&builtin));
  ApiLogCapture log;
  EXPECT_EQ(ZOVA_Transport_Support_add_send_route(&builtin, &address, 32), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(ZOVA_Transport_Support_add_receive_route(&builtin, &address, 32), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(log.count("ERROR: participant has already been enabled"), 2) << log.text();
  deleteParticipants();
}

// The joined aliases fit 127 characters, not 128.
TEST_F(TransportSupportTest, AliasesOf127CharactersFitAnd128AreRefusedAfterTheWarning) {
  Plugin fits, refused;
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  const ZOVA_Transport_Address address = loopback(9);
  DDS_StringSeq aliases;
  const std::string a127(127, 'a');
  const char *one[] = {a127.c_str()};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&aliases, one, 1));
  ZOVA_Transport_Handle_t handle = ZOVA_Transport_Support_register_transport(p, fits.plugin, &aliases, &address);
  EXPECT_FALSE(ZOVA_Transport_Handle_is_nil(&handle));

  const std::string a128 = std::string(64, 'b') + "," + std::string(63, 'c');
  const std::string first(64, 'b'), second(63, 'c');
  const char *two[] = {first.c_str(), second.c_str()};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&aliases, two, 2));
  ApiLogCapture log;
  handle = ZOVA_Transport_Support_register_transport(p, refused.plugin, &aliases, &address);
  EXPECT_TRUE(ZOVA_Transport_Handle_is_nil(&handle));
  EXPECT_TRUE(log.contains("exceeded internal alias list capacity of 128 characters")) << log.text();
  EXPECT_TRUE(log.contains("aliases_in could not be converted to internal format")) << log.text();
  EXPECT_EQ(ZOVA_Transport_Support_get_transport_plugin(p, second.c_str()), nullptr);
  deleteParticipants();
}

TEST_F(TransportSupportTest, RoutesTakeBitCountsFrom0To128AndAValidHandle) {
  Plugin relay;
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  DDS_StringSeq aliases;
  const ZOVA_Transport_Address address = loopback(3);
  ZOVA_Transport_Handle_t handle = ZOVA_Transport_Support_register_transport(p, relay.plugin, &aliases, &address);
  ASSERT_FALSE(ZOVA_Transport_Handle_is_nil(&handle));
  struct Row {
    DDS_Long bits;
    DDS_ReturnCode_t expected;
  };
  for (const Row &row : {Row{0, DDS_RETCODE_OK}, Row{128, DDS_RETCODE_OK}, Row{32, DDS_RETCODE_OK},
                         Row{-1, DDS_RETCODE_BAD_PARAMETER}, Row{129, DDS_RETCODE_BAD_PARAMETER}}) {
    SCOPED_TRACE(row.bits);
    ApiLogCapture log;
    EXPECT_EQ(ZOVA_Transport_Support_add_send_route(&handle, &address, row.bits), row.expected) << log.text();
    EXPECT_EQ(ZOVA_Transport_Support_add_receive_route(&handle, &address, row.bits), row.expected) << log.text();
    if (row.expected != DDS_RETCODE_OK) {
      EXPECT_EQ(log.count("0 <= address_range_bit_count_in <= 128"), 2) << log.text();
    }
  }
  ApiLogCapture log;
  EXPECT_EQ(ZOVA_Transport_Support_add_send_route(&ZOVA_TRANSPORT_HANDLE_NIL, &address, 8), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(ZOVA_Transport_Support_add_receive_route(nullptr, &address, 8), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(ZOVA_Transport_Support_add_send_route(&handle, nullptr, 8), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("transport_handle_in must be valid"), 2) << log.text();
  EXPECT_EQ(log.count("address_range_in must be non-NULL"), 1) << log.text();
  deleteParticipants();
}

std::atomic<int> g_interfaceCalls{0};
void countInterfaceChange(void *, ZOVA_Transport_Plugin *, const ZOVA_Transport_Interface *) { ++g_interfaceCalls; }

bool reportsAddress(ZOVA_Transport_Plugin *udp, const ZOVA_Transport_Address &address) {
  ZOVA_Transport_Interface interfaces[16] = {};
  int more = 0, count = 0;
  if (!udp->get_receive_interfaces_cEA(udp, &more, &count, interfaces, 16)) return false;
  for (int i = 0; i < count; ++i) {
    if (std::memcmp(&interfaces[i].address, &address, sizeof address) == 0) return true;
  }
  return false;
}

// The extra interface is reported between add and remove, and the interface listener runs once
// per call; the UDPv4 counters are there, the UDPv6 ones are not.
TEST_F(TransportSupportTest, FakeInterfaceAndCounters) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(enable(p), DDS_RETCODE_OK);
  ZOVA_Transport_Plugin *udp = ZOVA_Transport_Support_get_transport_plugin(p, "builtin.udpv4");
  ASSERT_NE(udp, nullptr);
  // The test's listener in place of the participant's, to count the calls.
  const ZOVA_Transport_Listener listener{nullptr, &countInterfaceChange};
  ASSERT_TRUE(udp->register_listener_cEA(udp, &listener));
  g_interfaceCalls = 0;
  ZOVA_Transport_Address fake{};
  fake.network_ordered_value[12] = 10;
  fake.network_ordered_value[13] = 9;
  fake.network_ordered_value[14] = 8;
  fake.network_ordered_value[15] = 7;
  EXPECT_FALSE(reportsAddress(udp, fake));
  EXPECT_EQ(ZOVA_Transport_Support_add_udpv4_fake_interface(p, &fake), DDS_RETCODE_OK);
  EXPECT_EQ(g_interfaceCalls.load(), 1);
  EXPECT_TRUE(reportsAddress(udp, fake));
  EXPECT_EQ(ZOVA_Transport_Support_remove_udpv4_fake_interface(p), DDS_RETCODE_OK);
  EXPECT_EQ(g_interfaceCalls.load(), 2);
  EXPECT_FALSE(reportsAddress(udp, fake));

  ZOVA_Transport_UDP_Statistics stats{};
  stats.odd_port_bytes_sent = 12345;
  EXPECT_EQ(ZOVA_Transport_Support_get_udpv6_statistics(p, &stats), DDS_RETCODE_NO_DATA);
  EXPECT_EQ(stats.odd_port_bytes_sent, 12345u);
  EXPECT_EQ(ZOVA_Transport_Support_get_udpv4_statistics(p, &stats), DDS_RETCODE_OK);
  EXPECT_NE(stats.odd_port_bytes_sent, 12345u);
  ApiLogCapture log;
  EXPECT_EQ(ZOVA_Transport_Support_get_udpv4_statistics(nullptr, &stats), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(ZOVA_Transport_Support_get_udpv4_statistics(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(ZOVA_Transport_Support_add_udpv4_fake_interface(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(TransportSupportTest, NullArgumentsGiveTheNilHandleOrNull) {
  Plugin relay;
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  DDS_StringSeq aliases;
  const ZOVA_Transport_Address address = loopback();
  ApiLogCapture log;
  struct Row {
    DDS_DomainParticipant *participant;
    ZOVA_Transport_Plugin *plugin;
    const DDS_StringSeq *aliases;
    const ZOVA_Transport_Address *address;
    const char *text;
  };
  for (const Row &r : {Row{nullptr, relay.plugin, &aliases, &address, "participant_in must be  non-NULL"},
                       Row{p, nullptr, &aliases, &address, "transport_in must be non-NULL"},
                       Row{p, relay.plugin, nullptr, &address, "aliases_in must be non-NULL"},
                       Row{p, relay.plugin, &aliases, nullptr, "network_address_in must be non-NULL"}}) {
    SCOPED_TRACE(r.text);
    log.clear();
    const ZOVA_Transport_Handle_t h = ZOVA_Transport_Support_register_transport(r.participant, r.plugin, r.aliases,
                                                                                r.address);
    EXPECT_TRUE(ZOVA_Transport_Handle_is_nil(&h));
    EXPECT_TRUE(log.contains(std::string("ERROR: Bad parameter: ") + r.text)) << log.text();
  }
  EXPECT_EQ(ZOVA_Transport_Support_get_transport_plugin(p, nullptr), nullptr);
  EXPECT_EQ(ZOVA_Transport_Support_get_transport_plugin(nullptr, "x"), nullptr);
  const ZOVA_Transport_Handle_t h = ZOVA_Transport_Support_lookup_transport(p, nullptr, nullptr, nullptr);
  EXPECT_TRUE(ZOVA_Transport_Handle_is_nil(&h));
  deleteParticipants();
}

// The create functions: the UDPv4 one under a prefix reads its own properties; a property the
// setup rejects still gives a plug-in.
TEST(TransportCreateFunctions, BuiltinKindsAreMadeFromTheirPropertiesUnderThePrefix) {
  DDS_PropertyQosPolicy policy;
  ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&policy, "dds.transport.relay.parent.message_size_max", "4000", 0),
            DDS_RETCODE_OK);
  ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&policy, "dds.transport.relay.parent.allow_interfaces",
                                                     "127.0.0.1", 0),
            DDS_RETCODE_OK);
  ZOVA_Transport_Plugin *v4 = ZOVA_Transport_UDPv4_create_with_prefix(nullptr, &policy, "dds.transport.relay");
  ASSERT_NE(v4, nullptr);
  EXPECT_EQ(v4->property->message_size_max, 4000);
  EXPECT_EQ(v4->property->classid, ZOVA_TRANSPORT_CLASSID_UDPv4);
  // The property copy is the plug-in's own: the policy's lists may go.
  DDS_PropertyQosPolicy_finalize(&policy);
  v4->delete_(v4, nullptr);

  DDS_PropertyQosPolicy bad;
  ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&bad, "dds.transport.UDPv4.builtin.parent.message_size_max",
                                                     "not a number", 0),
            DDS_RETCODE_OK);
  ApiLogCapture log;
  ZOVA_Transport_Plugin *plain = ZOVA_Transport_UDPv4_create(nullptr, &bad);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->property->message_size_max, ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT.parent.message_size_max);
  plain->delete_(plain, nullptr);
  ZOVA_Transport_Plugin *shmem = ZOVA_Transport_Shmem_create(nullptr, &bad);
  ASSERT_NE(shmem, nullptr);
  EXPECT_EQ(shmem->property->classid, ZOVA_TRANSPORT_CLASSID_SHMEM);
  shmem->delete_(shmem, nullptr);
  DDS_PropertyQosPolicy_finalize(&bad);
}

}  // namespace
}  // namespace korvane::test

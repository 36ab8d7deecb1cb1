// The wire protocol policy: defaults, the port-mapping checks, comparison, XML and the ports
// computed from the mapping without overflow.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "api/qos/transport_qos.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/policy_test_support.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::SavedText;

// The baseline the tests start from: a zeroed policy that the library then fills. Tests change
// single fields of the returned value.
DDS_WireProtocolQosPolicy defaults() {
  DDS_WireProtocolQosPolicy p{};
  DDS_WireProtocolQosPolicy_get_default(&p);
  return p;
}

// Checks the default fields and the ports that follow from them. Unicast ports are 7400 + 250 *
// domain + 2 * index + offset; multicast ports leave out the index term, which is why those
// functions take no index.
TEST(TransportQosWireProtocol, DefaultsGiveTheStandardPorts) {
  const DDS_WireProtocolQosPolicy p = defaults();
  EXPECT_EQ(-1, p.participant_id);
  EXPECT_EQ(0u, p.rtps_host_id);
  EXPECT_EQ(0u, p.rtps_app_id);
  EXPECT_EQ(0u, p.rtps_instance_id);
  EXPECT_EQ(7u, p.rtps_reserved_port_mask);
  EXPECT_EQ(DDS_RTPS_AUTO_ID_FROM_IP, p.rtps_auto_id_kind);
  EXPECT_EQ(0, p.compute_crc);
  EXPECT_EQ(0, p.check_crc);
  const DDS_RtpsWellKnownPorts_t *w = &p.rtps_well_known_ports;
  EXPECT_EQ(7400, DDS_RtpsWellKnownPorts_get_builtin_multicast_portI(w, 0));
  EXPECT_EQ(7410, DDS_RtpsWellKnownPorts_get_builtin_unicast_portI(w, 0, 0));
  EXPECT_EQ(7401, DDS_RtpsWellKnownPorts_get_user_multicast_portI(w, 0));
  EXPECT_EQ(7411, DDS_RtpsWellKnownPorts_get_user_unicast_portI(w, 0, 0));
  // 7400 + 3 * 250 + 2 * 2 + 10 = 8164; the multicast port of the same domain on the next line is
  // 7400 + 750 + 0 = 8150.
  EXPECT_EQ(8164, DDS_RtpsWellKnownPorts_get_builtin_unicast_portI(w, 3, 2));
  EXPECT_EQ(8150, DDS_RtpsWellKnownPorts_get_builtin_multicast_portI(w, 3));

  ApiLogCapture log;
  DDS_WireProtocolQosPolicy_get_default(nullptr);
  korvane::test::expectOneLine(log, "DDS_WireProtocolQosPolicy_get_default", "ERROR: Bad parameter: self");
}

// Computing a port and judging it are separate steps: the port functions return the full sum even
// when it is no usable port, and the validity function accepts 0 to 65535 inclusive. Callers
// therefore have to check the range before narrowing the value.
TEST(TransportQosWireProtocol, PortsAreComputedWideAndRangeChecked) {
  DDS_RtpsWellKnownPorts_t w = DDS_RTPS_WELL_KNOWN_PORTS_DEFAULT;
  // Domain 300: 7400 + 75000 + 1 lies above the 16-bit range.
  EXPECT_EQ(82401, DDS_RtpsWellKnownPorts_get_user_multicast_portI(&w, 300));
  EXPECT_FALSE(DDS_RtpsWellKnownPorts_is_valid_portI(82401));
  EXPECT_TRUE(DDS_RtpsWellKnownPorts_is_valid_portI(65535));
  EXPECT_TRUE(DDS_RtpsWellKnownPorts_is_valid_portI(0));
  EXPECT_FALSE(DDS_RtpsWellKnownPorts_is_valid_portI(-1));
  // Gains that a 32-bit sum would overflow.
  w.domain_id_gain = INT_MAX;
  w.participant_id_gain = INT_MAX;
  w.user_unicast_port_offset = INT_MAX;
  // The domain and index terms are INT_MAX squared each. Their sum with the base and the offset
  // still fits a signed 64-bit integer, though only narrowly, and the LL suffixes keep the
  // expected value from overflowing in int.
  EXPECT_EQ(7400LL + 2LL * INT_MAX * INT_MAX + INT_MAX, DDS_RtpsWellKnownPorts_get_user_unicast_portI(&w, INT_MAX, INT_MAX));
}

// Each case changes the defaults and expects either silence or a single line naming the first rule
// broken. With gains of 250 and 2 the index must stay below 125, hence the pair 124 and 125.
TEST(TransportQosWireProtocol, ConsistencyRulesInOrder) {
  // Case names made of four numbers list the offsets as built-in multicast, built-in unicast, user
  // multicast and user unicast; the defaults are 0 10 1 11. With 300 as user unicast the distance
  // to 10 is 290, which breaks both the domain and the participant gain rule, and the domain rule
  // is reported. With 13 the distance of 3 is within 250 but not below 2, so the participant rule
  // is reported.
  struct Case {
    const char *name;
    void (*change)(DDS_WireProtocolQosPolicy *);
    const char *message;  // null: consistent
  } cases[] = {
      {"defaults", [](DDS_WireProtocolQosPolicy *) {}, nullptr},
      {"index 124", [](DDS_WireProtocolQosPolicy *p) { p->participant_id = 124; }, nullptr},
      {"index 125", [](DDS_WireProtocolQosPolicy *p) { p->participant_id = 125; },
       "participant_index < (domain_id_gain / participant_id_gain)"},
      {"base 0", [](DDS_WireProtocolQosPolicy *p) { p->rtps_well_known_ports.port_base = 0; }, "port_base > 0"},
      {"gain 0", [](DDS_WireProtocolQosPolicy *p) { p->rtps_well_known_ports.participant_id_gain = 0; },
       "X_id_gain > 0"},
      {"domain gain not larger",
       [](DDS_WireProtocolQosPolicy *p) {
         // Swapping the gains makes 2 / 250 equal to 0, so index 1000 would break the index rule
         // if it applied. It passes because that limit is not enforced when the domain gain is not
         // the larger one.
         p->rtps_well_known_ports.domain_id_gain = 2;
         p->rtps_well_known_ports.participant_id_gain = 250;
         p->participant_id = 1000;
       },
       nullptr},
      {"negative offset", [](DDS_WireProtocolQosPolicy *p) { p->rtps_well_known_ports.user_unicast_port_offset = -1; },
       "X_port_offset >= 0"},
      {"0 10 1 10",
       [](DDS_WireProtocolQosPolicy *p) { p->rtps_well_known_ports.user_unicast_port_offset = 10; },
       "X_port_offset unique"},
      {"0 10 300 11",
       [](DDS_WireProtocolQosPolicy *p) { p->rtps_well_known_ports.user_multicast_port_offset = 300; },
       "domain_id_gain > abs(builtin_multicast_port_offset - user_multicast_port_offset)"},
      {"0 10 1 300",
       [](DDS_WireProtocolQosPolicy *p) { p->rtps_well_known_ports.user_unicast_port_offset = 300; },
       "domain_id_gain > abs(builtin_unicast_port_offset - user_unicast_port_offset)"},
      {"0 10 1 13",
       [](DDS_WireProtocolQosPolicy *p) { p->rtps_well_known_ports.user_unicast_port_offset = 13; },
       "participant_id_gain > abs(builtin_unicast_port_offset - user_unicast_port_offset)"},
      {"auto id 3", [](DDS_WireProtocolQosPolicy *p) { p->rtps_auto_id_kind = static_cast<DDS_RtpsAutoIdKind>(3); },
       "rtps_auto_id_kind should be DDS_RTPS_AUTO_ID_FROM_IP, DDS_RTPS_AUTO_ID_FROM_MAC or "
       "DDS_RTPS_AUTO_ID_FROM_UUID"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from fresh defaults keeps a change in one case from leaking into the next.
    DDS_WireProtocolQosPolicy p = defaults();
    c.change(&p);
    ApiLogCapture log;
    EXPECT_EQ(c.message == nullptr, DDS_WireProtocolQosPolicy_is_consistentI(&p) != 0);
    if (c.message == nullptr) {
      EXPECT_TRUE(log.all().empty()) << log.text();
    } else {
      korvane::test::expectOneLine(log, "DDS_WireProtocolQosPolicy_is_consistentI",
                                   std::string("inconsistent QoS policy: ") + c.message);
    }
  }
}

// The reserved port mask is left out of the comparison, while CRC flags, port mapping, ids and
// participant index count. Of the differences tried here, the index is the one that produces a log
// line, and only through the comparison that has the logging flag.
TEST(TransportQosWireProtocol, EqualityLogsOnlyTheIndex) {
  DDS_WireProtocolQosPolicy a = defaults(), b = defaults();
  b.rtps_reserved_port_mask = 0;
  EXPECT_TRUE(DDS_WireProtocolQosPolicy_equals(&a, &b));  // the mask takes no part

  ApiLogCapture log;
  b = defaults();
  b.compute_crc = DDS_BOOLEAN_TRUE;
  EXPECT_FALSE(DDS_WireProtocolQosPolicy_is_equalI(&a, &b, DDS_BOOLEAN_TRUE));
  b = defaults();
  b.rtps_well_known_ports.user_unicast_port_offset = 12;
  EXPECT_FALSE(DDS_WireProtocolQosPolicy_is_equalI(&a, &b, DDS_BOOLEAN_TRUE));
  b = defaults();
  b.rtps_app_id = 9;
  EXPECT_FALSE(DDS_WireProtocolQosPolicy_equals(&a, &b));
  // One capture spans the three comparisons above, two of which had logging switched on.
  EXPECT_TRUE(log.all().empty()) << log.text();

  b = defaults();
  b.participant_id = 3;
  EXPECT_FALSE(DDS_WireProtocolQosPolicy_equals(&a, &b));
  EXPECT_TRUE(log.all().empty()) << log.text();
  // The same pair was just compared silently by the plain function; the logging flag is what
  // brings out the message.
  EXPECT_FALSE(DDS_WireProtocolQosPolicy_is_equalI(&a, &b, DDS_BOOLEAN_TRUE));
  korvane::test::expectOneLine(log, "DDS_WireProtocolQosPolicy_is_equalI",
                               "ERROR: Trying to change immutable policy participant_id");
}

// Without a base every element is written; with one, only those that differ. Ids of 0 appear as
// RTPS_AUTO_ID, and the mask appears as names joined by bars.
TEST(TransportQosWireProtocol, SaveWritesWhatDiffersFromTheBase) {
  const DDS_WireProtocolQosPolicy d = defaults();
  SavedText all;
  DDS_WireProtocolQosPolicy_save(&d, nullptr, &all.context);
  EXPECT_EQ(
      "<wire_protocol>\n"
      "    <participant_id>-1</participant_id>\n"
      "    <rtps_host_id>RTPS_AUTO_ID</rtps_host_id>\n"
      "    <rtps_app_id>RTPS_AUTO_ID</rtps_app_id>\n"
      "    <rtps_instance_id>RTPS_AUTO_ID</rtps_instance_id>\n"
      "    <rtps_well_known_ports>\n"
      "        <port_base>7400</port_base>\n"
      "        <domain_id_gain>250</domain_id_gain>\n"
      "        <participant_id_gain>2</participant_id_gain>\n"
      "        <builtin_multicast_port_offset>0</builtin_multicast_port_offset>\n"
      "        <builtin_unicast_port_offset>10</builtin_unicast_port_offset>\n"
      "        <user_multicast_port_offset>1</user_multicast_port_offset>\n"
      "        <user_unicast_port_offset>11</user_unicast_port_offset>\n"
      "    </rtps_well_known_ports>\n"
      "    <rtps_reserved_port_mask>RTPS_RESERVED_PORT_BUILTIN_UNICAST | RTPS_RESERVED_PORT_BUILTIN_MULTICAST | "
      "RTPS_RESERVED_PORT_USER_UNICAST</rtps_reserved_port_mask>\n"
      "    <rtps_auto_id_kind>RTPS_AUTO_ID_FROM_IP</rtps_auto_id_kind>\n"
      "    <compute_crc>false</compute_crc>\n"
      "    <check_crc>false</check_crc>\n"
      "</wire_protocol>\n",
      all.text());

  SavedText none;
  // Comparing the policy with itself leaves just the outer tags.
  DDS_WireProtocolQosPolicy_save(&d, &d, &none.context);
  EXPECT_EQ("<wire_protocol>\n</wire_protocol>\n", none.text());

  DDS_WireProtocolQosPolicy p = d, base = d;
  // The base has mask 1 and the policy 7. The element lists all three names, so a differing mask
  // is written whole and not as the bits that were added. It counts as a difference here although
  // equality ignores it.
  base.rtps_reserved_port_mask = 1;
  // A non-zero id is written in decimal: 0xC0A80001 is 3232235521.
  p.rtps_host_id = 0xC0A80001u;
  // The value differs from the base and would be written if it had a name, so the missing element
  // comes from the unknown value and not from the comparison.
  p.rtps_auto_id_kind = static_cast<DDS_RtpsAutoIdKind>(7);  // no name: nothing written
  p.check_crc = DDS_BOOLEAN_TRUE;
  SavedText some;
  DDS_WireProtocolQosPolicy_save(&p, &base, &some.context);
  EXPECT_EQ(
      "<wire_protocol>\n"
      "    <rtps_host_id>3232235521</rtps_host_id>\n"
      "    <rtps_reserved_port_mask>RTPS_RESERVED_PORT_BUILTIN_UNICAST | RTPS_RESERVED_PORT_BUILTIN_MULTICAST | "
      "RTPS_RESERVED_PORT_USER_UNICAST</rtps_reserved_port_mask>\n"
      "    <check_crc>true</check_crc>\n"
      "</wire_protocol>\n",
      some.text());

  p = d;
  // An empty mask differs from the default 7 and gets a name of its own, so the element is not
  // left blank.
  p.rtps_reserved_port_mask = DDS_RTPS_RESERVED_PORT_MASK_NONE;
  SavedText empty;
  DDS_WireProtocolQosPolicy_save(&p, &d, &empty.context);
  EXPECT_EQ("<wire_protocol>\n    <rtps_reserved_port_mask>MASK_NONE</rtps_reserved_port_mask>\n</wire_protocol>\n",
            empty.text());

  ApiLogCapture log;
  // Both save functions log under the same method name, so the two lines can be told apart only by
  // the condition they quote: self in one, rwkp in the other.
  DDS_WireProtocolQosPolicy_save(nullptr, nullptr, &empty.context);
  DDS_RtpsWellKnownPorts_save(nullptr, &empty.context);
  EXPECT_EQ(1, log.count("DDS_WireProtocolPolicy_save:!precondition: (self == (0) || dst == (0))")) << log.text();
  EXPECT_EQ(1, log.count("DDS_WireProtocolPolicy_save:!precondition: (rwkp == (0) || dst == (0))")) << log.text();
}

}  // namespace

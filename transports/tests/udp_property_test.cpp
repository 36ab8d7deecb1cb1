/*
 * Pins down which UDP transport property records the verification accepts, what it logs when it
 * refuses one, and who owns the memory after a copy. The bulk is a table: each row edits a fresh
 * copy of the IPv4 or IPv6 defaults, and one loop verifies the result and compares verdict and log
 * with the row. The remaining tests fix the default values, show that one verification reports
 * several broken rules, and follow a record through copy and finalize. No transport is created
 * here, so the tests work on records alone.
 */
#include "transports/udp_property.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "transports/plugin.h"
#include "transports/tests/transport_log_capture.h"

namespace {

using korvane::test::TransportLogCapture;

// The message sizes follow from a 65535 byte limit less the headers: 65535 - 20 (IPv4) - 8 (UDP) =
// 65507, and 65535 - 40 (IPv6) - 8 = 65487. Both default records must pass as they stand, because
// the table below builds its cases on them.
TEST(UdpProperty, DefaultsOfBothFamiliesPass) {
  const ZOVA_Transport_UDP_Property &v4 = ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT;
  const ZOVA_Transport_UDP_Property &v6 = ZOVA_TRANSPORT_UDPv6_PROPERTY_DEFAULT;
  EXPECT_EQ(1, v4.parent.classid);
  EXPECT_EQ(32, v4.parent.address_bit_count);
  EXPECT_EQ(65507, v4.parent.message_size_max);
  EXPECT_EQ(1, v4.use_checksum);
  EXPECT_EQ(2, v6.parent.classid);
  EXPECT_EQ(128, v6.parent.address_bit_count);
  EXPECT_EQ(65487, v6.parent.message_size_max);
  EXPECT_EQ(0, v6.use_checksum);
  EXPECT_EQ(16, v6.parent.gather_send_buffer_count_max);
  EXPECT_EQ(500, v6.interface_poll_period);
  EXPECT_TRUE(ZOVA_Transport_UDP_Property_verify(&v4));
  EXPECT_TRUE(ZOVA_Transport_UDP_Property_verify(&v6));
  // A null record is answered with a refusal, so the function has to test the pointer before it
  // reads a field.
  EXPECT_FALSE(ZOVA_Transport_UDP_Property_verify(nullptr));
}

// One row of the table. The edit is applied to a copy of the defaults of the chosen family, so a
// row names just the fields it is about. A null message means that verification must log nothing
// at all.
struct VerifyCase {
  const char *what;
  bool v6;
  std::function<void(ZOVA_Transport_UDP_Property &)> change;
  bool passes;
  const char *message;  // logged when the rule fails
};

TEST(UdpProperty, VerificationTable) {
  using P = ZOVA_Transport_UDP_Property;
  // Several rows mark the two sides of a limit. IPv4 takes a multicast_ttl of 0 and 255 but not -1
  // or 256, while IPv6 takes -1 but not -2 or 1000. The buffer rows stay below the default message
  // size: 65000 and 100 are both less than 65507. The poll period of -5 passes because the
  // unsigned field turns it into a large positive number.
  const VerifyCase cases[] = {
      {"classid 3", false, [](P &p) { p.parent.classid = 3; }, false, "classid is incorrect"},
      {"classid 5 with 128 bits", true, [](P &p) { p.parent.classid = 5; }, true, nullptr},
      {"v4 with 128 bits", false, [](P &p) { p.parent.address_bit_count = 128; }, false,
       "address_bit_count is incorrect"},
      {"send buffer below message size", false, [](P &p) { p.send_socket_buffer_size = 65000; }, false,
       "send_socket_buffer_size too small"},
      {"receive buffer below message size", false, [](P &p) { p.recv_socket_buffer_size = 100; }, false,
       "recv_socket_buffer_size too small"},
      {"unicast 2", false, [](P &p) { p.unicast_enabled = 2; }, false, "unicast_enabled should be a boolean"},
      {"neither cast", false, [](P &p) { p.unicast_enabled = p.multicast_enabled = 0; }, false,
       "Neither unicast or multicast enabled for plugin"},
      {"multicast only", false, [](P &p) { p.unicast_enabled = 0; }, true, nullptr},
      {"multicast 3", false, [](P &p) { p.multicast_enabled = 3; }, false, "multicast_enabled should be a boolean"},
      {"v4 ttl 255", false, [](P &p) { p.multicast_ttl = 255; }, true, nullptr},
      {"v4 ttl 0", false, [](P &p) { p.multicast_ttl = 0; }, true, nullptr},
      {"v4 ttl 256", false, [](P &p) { p.multicast_ttl = 256; }, false, "invalid property multicast_ttl: 256"},
      {"v4 ttl -1", false, [](P &p) { p.multicast_ttl = -1; }, false, "invalid property multicast_ttl: -1"},
      {"v6 hops -1", true, [](P &p) { p.multicast_ttl = -1; }, true, nullptr},
      {"v6 hops 1000", true, [](P &p) { p.multicast_ttl = 1000; }, false, "invalid property multicast_ttl: 1000"},
      {"v6 hops -2", true, [](P &p) { p.multicast_ttl = -2; }, false, "invalid property multicast_ttl: -2"},
      {"loopback disabled 2", false, [](P &p) { p.multicast_loopback_disabled = 2; }, false,
       "multicast_loopback_disabled should be a boolean"},
      {"ignore loopback 2", false, [](P &p) { p.ignore_loopback_interface = 2; }, false,
       "ignore_loopback_interface allowed values are -1, 0 or 1 "},
      {"ignore nonup 2", false, [](P &p) { p.ignore_nonup_interfaces = 2; }, false,
       "ignore_nonup_interfaces should be a boolean"},
      {"ignore nonrunning -1", false, [](P &p) { p.ignore_nonrunning_interfaces = -1; }, false,
       "ignore_nonrunning_interfaces should be a boolean"},
      {"no zero copy 2", false, [](P &p) { p.no_zero_copy = 2; }, false, "no_zero_copy should be a boolean"},
      {"send blocking 3", false, [](P &p) { p.send_blocking = 3; }, false, "send_blocking invalid"},
      {"send blocking 2", false, [](P &p) { p.send_blocking = 2; }, true, nullptr},
      {"v4mapped on v4", false, [](P &p) { p.enable_v4mapped = 1; }, false,
       "enable_v4mapped property applies only to UDPv6"},
      {"v4mapped on v6", true, [](P &p) { p.enable_v4mapped = 1; }, true, nullptr},
      {"priority low above high", false,
       [](P &p) {
         // Both ends are set, so the row does not depend on the default range: 10 above 9 is the
         // smallest possible inversion.
         p.transport_priority_mapping_low = 10;
         p.transport_priority_mapping_high = 9;
       },
       false, "invalid transport_priority_mapping_low > transport_priority_mapping_high"},
      {"send ping 2", false, [](P &p) { p.send_ping = 2; }, false, "send_ping should be a boolean"},
      {"poll period 0", false, [](P &p) { p.interface_poll_period = 0; }, false,
       "interface_poll_period (milliseconds) should be a positive value"},
      {"poll period above 2^31 is unsigned", false, [](P &p) { p.interface_poll_period = -5; }, true, nullptr},
      {"reuse 2", false, [](P &p) { p.reuse_multicast_receive_resource = 2; }, false,
       "reuse_multicast_receive_resource should be a boolean"},
      {"overhead 65536", false, [](P &p) { p.protocol_overhead_max = 65536; }, false,
       "protocol_overhead_max too large or negative"},
      {"overhead -1", false, [](P &p) { p.protocol_overhead_max = -1; }, false,
       "protocol_overhead_max too large or negative"},
      {"tracking 2", false, [](P &p) { p.disable_interface_tracking = 2; }, false,
       "disable_interface_tracking should be a boolean"},
      {"checksum and mask not checked", false,
       [](P &p) {
         // Verification accepts these odd values without a message, so code that reads the two
         // fields can't count on them having been checked.
         p.use_checksum = 7;
         p.transport_priority_mask = -1;
       },
       true, nullptr},
      {"common check", false, [](P &p) { p.parent.gather_send_buffer_count_max = 2; }, false,
       "gather_send_buffer_count_max 2 < min 3"},
  };
  for (const VerifyCase &c : cases) {
    // Copied anew for each row, so that an edit can't leak into the next one.
    ZOVA_Transport_UDP_Property p =
        c.v6 ? ZOVA_TRANSPORT_UDPv6_PROPERTY_DEFAULT : ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT;
    c.change(p);
    // Lives for one row, so a message logged for an earlier row can't satisfy this one.
    TransportLogCapture log;
    EXPECT_EQ(c.passes, ZOVA_Transport_UDP_Property_verify(&p) != 0) << c.what;
    if (c.message != nullptr) {
      EXPECT_TRUE(log.contains(c.message)) << c.what << ": " << log.text();
    } else {
      // A row that passes must also be silent: a stray warning about a valid record fails here.
      EXPECT_EQ("", log.text()) << c.what;
    }
  }
}

// Verification must go on after the first broken rule: both boolean errors have to appear in the
// log of a single call.
TEST(UdpProperty, ReportsEveryFailingRule) {
  ZOVA_Transport_UDP_Property p = ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT;
  // The 2 breaks the boolean rule but still counts as enabled. With multicast at 0, that keeps the
  // rule about neither cast being enabled from firing as well.
  p.unicast_enabled = 2;
  p.multicast_enabled = 0;
  p.send_ping = 5;
  TransportLogCapture log;
  EXPECT_FALSE(ZOVA_Transport_UDP_Property_verify(&p));
  EXPECT_TRUE(log.contains("unicast_enabled should be a boolean"));
  EXPECT_TRUE(log.contains("send_ping should be a boolean"));
  EXPECT_FALSE(log.contains("Neither unicast"));  // 2 is not 0
}

// Follows the ownership of a record through copy and finalize. The copy must have its own list,
// list entries and address text, while plain values such as the TTL are carried over.
TEST(UdpProperty, CopyOwnsListsAndPublicAddress) {
  // The texts are writable arrays because the record takes non-const character pointers.
  char entry[] = "eth0";
  char *list[] = {entry};
  char address[] = "10.1.2.3";
  ZOVA_Transport_UDP_Property src = ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT;
  src.parent.deny_interfaces_list = list;
  src.parent.deny_interfaces_list_length = 1;
  src.public_address = address;
  src.multicast_ttl = 7;
  // Starts zeroed, so its pointers are null before the copy fills them in.
  ZOVA_Transport_UDP_Property dst{};
  ASSERT_TRUE(ZOVA_Transport_UDP_Property_copy(&dst, &src));
  EXPECT_EQ(7, dst.multicast_ttl);
  // The copy keeps its own address: the transport outlives the record it was made from.
  ASSERT_NE(address, dst.public_address);
  EXPECT_STREQ("10.1.2.3", dst.public_address);
  ASSERT_NE(list, dst.parent.deny_interfaces_list);
  EXPECT_STREQ("eth0", dst.parent.deny_interfaces_list[0]);
  // Finalize drops what the copy owns and resets the pointers to null. The source's address text
  // is read afterwards to show that it was left alone.
  ZOVA_Transport_UDP_Property_finalize(&dst);
  EXPECT_EQ(nullptr, dst.parent.deny_interfaces_list);
  EXPECT_EQ(nullptr, dst.public_address);
  EXPECT_STREQ("10.1.2.3", address) << "the source's address is its owner's";
}

}  // namespace

/*
 * Checks transport addresses as text and bytes, address lists with ranges, the copying and
 * checking of transport properties, and the ordering of plugins. Tables drive the parsing and
 * counting cases and print the input text when one fails. Where a refusal should be logged, a
 * TransportLogCapture is created before the failing call and searched afterwards. The copy tests
 * compare a global count of heap allocations before and after, so a leak shows up as a difference.
 */
#include "transports/address.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/heap.h"
#include "transports/plugin.h"
#include "transports/property.h"
#include "transports/tests/transport_log_capture.h"

namespace {

using korvane::test::TransportLogCapture;

// Two digits for each of the 16 bytes give 32 characters, the form used in ParseCase. The buffer
// holds two digits and a terminator.
std::string hex(const ZOVA_Transport_Address &a) {
  std::string s;
  char b[3];
  for (uint8_t v : a.network_ordered_value) {
    std::snprintf(b, sizeof b, "%02X", v);
    s += b;
  }
  return s;
}

ZOVA_Transport_Address parse(const char *text, bool *ok) {
  ZOVA_Transport_Address a;
  // The 0xAA fill makes bytes the parser did not write visible; otherwise the check for zeros
  // after a failure could pass by chance.
  std::memset(&a, 0xAA, sizeof a);
  *ok = ZOVA_Transport_Address_from_string(&a, text) != 0;
  return a;
}

struct ParseCase {
  const char *text;
  bool ok;
  const char *bytes;  // 32 hex digits when ok
};

// The IPv4 rows fix that octets are decimal even with a leading zero, so 010 gives 0A and not 08,
// that exactly four are needed, and that a trailing space is refused.
TEST(TransportAddress, ParsesTextForms) {
  // In the IPv6 rows a group is limited by value, not by digits: 0000FFFF passes and 10000 does
  // not. A dotted tail counts as two groups, so six groups before it make 8 and seven make 9,
  // which fails. Eight written groups leave nothing for "::" to stand for.
  const ParseCase cases[] = {
      {"192.168.1.10", true, "000000000000000000000000C0A8010A"},
      {"010.0.0.1", true, "0000000000000000000000000A000001"},
      {"0.0.0.0", true, "00000000000000000000000000000000"},
      {"255.255.255.255", true, "000000000000000000000000FFFFFFFF"},
      {"256.1.1.1", false, nullptr},
      {"1.2.3", false, nullptr},
      {"1.2.3.4.5", false, nullptr},
      {".1.2.3", false, nullptr},
      {"1..2.3", false, nullptr},
      {"1.2.3.4 ", false, nullptr},
      {"", false, nullptr},
      {"::1", true, "00000000000000000000000000000001"},
      {"::", true, "00000000000000000000000000000000"},
      {":1", false, nullptr},
      {"1::2::3", false, nullptr},
      {"1:", false, nullptr},
      {"::ffff:10.0.0.1", true, "00000000000000000000FFFF0A000001"},
      {"fe80::1:a", true, "FE80000000000000000000000001000A"},
      {"FE80:0:0:0:0:0:0:1", true, "FE800000000000000000000000000001"},
      {"0000FFFF::1", true, "FFFF0000000000000000000000000001"},
      {"10000::1", false, nullptr},
      {"1:2:3:4:5:6:7:8", true, "00010002000300040005000600070008"},
      {"1:2:3:4:5:6:7:8:9", false, nullptr},
      {"1:2:3:4:5:6:7", false, nullptr},
      {"1:2:3:4:5:6:7::8", false, nullptr},
      {"1:2:3:4:5:6:1.2.3.4", true, "00010002000300040005000601020304"},
      {"1:2:3:4:5:6:7:1.2.3.4", false, nullptr},
      {"g::1", false, nullptr},
  };
  for (const ParseCase &c : cases) {
    bool ok = false;
    ZOVA_Transport_Address a = parse(c.text, &ok);
    EXPECT_EQ(c.ok, ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.bytes, hex(a)) << c.text;
    } else {
      EXPECT_EQ(std::string(32, '0'), hex(a)) << c.text << ": a failed parse leaves zeros";
    }
  }
}

TEST(TransportAddress, WritesTextForms) {
  ZOVA_Transport_Address a{};
  a.network_ordered_value[15] = 1;
  // Eight groups of 4 digits, 7 colons and a terminator need 32 + 7 + 1 = 40, so a size of 39 is
  // refused below.
  char text[40];
  ASSERT_TRUE(ZOVA_Transport_v6Address_to_string(&a, text, sizeof text));
  EXPECT_STREQ("0000:0000:0000:0000:0000:0000:0000:0001", text);
  EXPECT_FALSE(ZOVA_Transport_v6Address_to_string(&a, text, 39));

  // The value is given with the first octet in its highest byte: C0 is 192, A8 is 168.
  ZOVA_Transport_Address_setIpv4(&a, 0xC0A8010Au);
  EXPECT_EQ(0xC0A8010Au, ZOVA_Transport_Address_getIpv4(&a));
  ASSERT_TRUE(ZOVA_Transport_v4Address_to_string(&a, text, 16));
  EXPECT_STREQ("192.168.1.10", text);
  // The size must suit the longest IPv4 text, 15 characters and a terminator. This address would
  // need only 13, yet 15 is refused.
  EXPECT_FALSE(ZOVA_Transport_v4Address_to_string(&a, text, 15));

  ASSERT_TRUE(ZOVA_Transport_Address_to_string_with_protocol_family_format(&a, text, sizeof text, 1));
  EXPECT_STREQ("192.168.1.10", text);
  // Family 2 prints all 16 bytes, so the IPv4 address appears in the last two groups and the
  // cleared bytes before it as zeros.
  ASSERT_TRUE(ZOVA_Transport_Address_to_string_with_protocol_family_format(&a, text, sizeof text, 2));
  EXPECT_STREQ("0000:0000:0000:0000:0000:0000:C0A8:010A", text);
  TransportLogCapture log;
  EXPECT_FALSE(ZOVA_Transport_Address_to_string_with_protocol_family_format(&a, text, sizeof text, 3));
  // The failed call still leaves printable text in the buffer.
  EXPECT_STREQ("<>", text);
  EXPECT_TRUE(log.contains("family not supported"));
}

TEST(TransportAddress, PrintsAddressAndInterface) {
  TransportLogCapture log;
  ZOVA_Transport_Interface i{};
  i.transport_classid = 1;
  ZOVA_Transport_Address_setIpv4(&i.address, 0x7F000001u);
  // Indent level 1 puts three spaces before the title and six before the fields; the IPv4 address
  // is printed in the full IPv6 form.
  ZOVA_Transport_Interface_print(&i, "itf", 1);
  EXPECT_EQ("   itf: \n      transport classid: 1\n      address: 0000:0000:0000:0000:0000:0000:7F00:0001\n",
            log.text());
}

TEST(TransportAddress, ComparesLowOrderBits) {
  ZOVA_Transport_Address a{}, b{};
  // The upper 12 bytes differ on purpose, so a comparison that reached beyond the low 32 bits
  // would fail.
  std::memset(b.network_ordered_value, 0x55, 12);
  a.network_ordered_value[15] = 0x25;  // ...00100101
  b.network_ordered_value[15] = 0xE5;  // ...11100101
  EXPECT_TRUE(ZOVA_Transport_Address_bits_are_equal(&a, &b, 0));
  EXPECT_TRUE(ZOVA_Transport_Address_bits_are_equal(&a, &b, 5));
  // 0x25 and 0xE5 differ by 0xC0, the top two bits of the byte. The low 6 bits agree and the
  // seventh does not.
  EXPECT_TRUE(ZOVA_Transport_Address_bits_are_equal(&a, &b, 6));
  EXPECT_FALSE(ZOVA_Transport_Address_bits_are_equal(&a, &b, 7));
  b.network_ordered_value[15] = 0x25;
  EXPECT_TRUE(ZOVA_Transport_Address_bits_are_equal(&a, &b, 32));
  EXPECT_FALSE(ZOVA_Transport_Address_bits_are_equal(&a, &b, 128));
  // Byte 12 is the highest of the low 32 bits; the low 24 bits cover bytes 13 to 15 and still
  // match.
  b.network_ordered_value[12] = 1;
  EXPECT_FALSE(ZOVA_Transport_Address_bits_are_equal(&a, &b, 32));
  EXPECT_TRUE(ZOVA_Transport_Address_bits_are_equal(&a, &b, 24));
  TransportLogCapture log;
  // Comparing an address with itself means that false can come only from the bad bit count. Each
  // of the three refused calls logs one precondition.
  EXPECT_FALSE(ZOVA_Transport_Address_bits_are_equal(&a, &a, 129));
  EXPECT_FALSE(ZOVA_Transport_Address_bits_are_equal(&a, &a, -1));
  EXPECT_FALSE(ZOVA_Transport_Address_bits_are_equal(nullptr, &a, 8));
  EXPECT_EQ(3, log.count("!precondition"));
}

// Text that does not parse also gives false, so a negative expectation is meaningful only for text
// known to be valid.
bool isMulticastText(const char *text) {
  bool ok = false;
  ZOVA_Transport_Address a = parse(text, &ok);
  return ok && ZOVA_Transport_Address_isMulticast(&a);
}

TEST(TransportAddress, RecognisesMulticast) {
  EXPECT_TRUE(isMulticastText("239.255.0.1"));
  EXPECT_TRUE(isMulticastText("224.0.0.0"));
  EXPECT_FALSE(isMulticastText("240.0.0.1"));
  // The mapped form has FF in bytes 10 and 11, so it differs from the zero-padded IPv4 layout, and
  // its first byte is not the FF of IPv6 multicast.
  EXPECT_FALSE(isMulticastText("::ffff:239.0.0.1"));
  EXPECT_TRUE(isMulticastText("ff02::1"));
  EXPECT_FALSE(isMulticastText("fe80::1"));
  EXPECT_FALSE(ZOVA_Transport_Address_isMulticast(nullptr));
}

struct ListCase {
  const char *list;
  int32_t count;  // -1: the count fails
};

TEST(TransportAddressList, CountsExpandedAddresses) {
  // Ranges include both ends, so .5 to .7 is 3 addresses and the single one makes 4. An IPv6 range
  // may vary only in its last group. Equal ends count as 1 for IPv4 but are refused for IPv6. The
  // full IPv4 range holds 4294967296 addresses, more than int32_t can express, and fails.
  const ListCase cases[] = {
      {"10.0.0.1,[10.0.0.5,10.0.0.7]", 4},
      {" 10.0.0.1 , [ 10.0.0.5 , 10.0.0.7 ] ", 4},
      {"[fe80::1:a,fe80::1:c]", 3},
      {"[fe80::1:a,fe80::2:c]", -1},
      {"[fe80::1:a,fe80::1:a]", -1},
      {"[10.0.0.5,10.0.0.5]", 1},
      {"[10.0.0.7,10.0.0.5]", -1},
      {"[10.0.0.1,10.0.0.3", -1},
      {"[10.0.0.1,fe80::3]", -1},
      {"host.example", -1},
      {"::1,127.0.0.1", 2},
      {"[0.0.0.0,255.255.255.255]", -1},
      {"", 0},
  };
  for (const ListCase &c : cases) {
    // No row expects 7, so an output left unwritten is noticed.
    int32_t count = 7;
    EXPECT_EQ(c.count >= 0, ZOVA_Transport_get_number_of_addresses_in_string(c.list, &count) != 0) << c.list;
    EXPECT_EQ(c.count, count) << c.list;
  }
}

TEST(TransportAddressList, ExtractsAddressByIndex) {
  char out[64];
  const char *list = "10.0.0.1,[10.0.0.5,10.0.0.7],[fe80::1:a,fe80::1:c],udpv4://host";
  // Index 0 is the single address, 1 to 3 the IPv4 range, 4 to 6 the IPv6 range and 7 the last
  // piece. The generated IPv6 group is padded to four digits, and a piece that is not an address
  // is returned as it stands.
  const char *expected[] = {"10.0.0.1", "10.0.0.5", "10.0.0.6", "10.0.0.7", "fe80::1:000a",
                            "fe80::1:000b", "fe80::1:000c", "udpv4://host"};
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(ZOVA_Transport_get_address(list, i, out, sizeof out)) << i;
    EXPECT_STREQ(expected[i], out) << i;
  }
  EXPECT_FALSE(ZOVA_Transport_get_address(list, 8, out, sizeof out));
  EXPECT_FALSE(ZOVA_Transport_get_address("10.0.0.1,[10.0.0.5,10.0.0.7]", 4, out, sizeof out));
}

TEST(TransportAddressList, RefusesPiecesLongerThanTheOutput) {
  char out[9];
  ASSERT_TRUE(ZOVA_Transport_get_address("10.0.0.1,10.0.0.10", 0, out, sizeof out));
  EXPECT_STREQ("10.0.0.1", out);
  EXPECT_FALSE(ZOVA_Transport_get_address("10.0.0.1,10.0.0.10", 1, out, sizeof out));
  EXPECT_FALSE(ZOVA_Transport_get_address("[10.0.0.8,10.0.0.12]", 3, out, sizeof out));
  ASSERT_TRUE(ZOVA_Transport_get_address("[10.0.0.8,10.0.0.12]", 1, out, sizeof out));
  EXPECT_STREQ("10.0.0.9", out);
}

TEST(TransportAddressList, LogsMalformedLists) {
  // One capture collects the logs of the whole test, so each check needs wording that earlier
  // calls did not produce.
  TransportLogCapture log;
  int32_t count = 0;
  EXPECT_FALSE(ZOVA_Transport_get_number_of_addresses_in_string("[10.0.0.1,10.0.0.3", &count));
  EXPECT_TRUE(log.contains("!expected ]"));
  EXPECT_FALSE(ZOVA_Transport_get_number_of_addresses_in_string("a.b", &count));
  EXPECT_TRUE(log.contains("the addresses must be in the ipv4 or ipv6 format"));
  EXPECT_FALSE(ZOVA_Transport_get_number_of_addresses_in_string("[1.2.3.4,::1]", &count));
  EXPECT_TRUE(log.contains("the strings must be in the ipv4 or ipv6 format"));
  EXPECT_TRUE(log.contains("The addresses must be in the ipv4 or ipv6 format"));
  // Starting from 5 shows that the failed call itself writes the -1.
  int32_t size = 5;
  EXPECT_FALSE(ZOVA_Transport_get_range_size("10.0.0.7", "10.0.0.5", 0, 0, nullptr, 0, &size));
  EXPECT_EQ(-1, size);
}

// Builds a property whose fields pass verification when the lists are empty. It borrows the
// caller's array and strings, so these must outlive it, and it must not be finalized: that would
// release memory the heap never gave out.
ZOVA_Transport_Property propertyWithLists(char **allow, int32_t allowLength) {
  ZOVA_Transport_Property p{};
  p.classid = 1;
  p.address_bit_count = 32;
  p.gather_send_buffer_count_max = 16;
  p.message_size_max = 1000;
  p.allow_interfaces_list = allow;
  p.allow_interfaces_list_length = allowLength;
  return p;
}

TEST(TransportProperty, CopiesAndReleasesLists) {
  char a[] = "eth*", b[] = "10.0.0.1,10.0.0.2", d[] = "lo";
  char *allow[] = {a, b};
  char *deny[] = {d};
  ZOVA_Transport_Property src = propertyWithLists(allow, 2);
  src.deny_multicast_interfaces_list = deny;
  src.deny_multicast_interfaces_list_length = 1;
  ZOVA_Transport_Property dst{};
  int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  ASSERT_TRUE(ZOVA_Transport_Property_copy(&dst, &src));
  // The copy must be deep: both the array and the strings in it need addresses of their own.
  ASSERT_NE(allow, dst.allow_interfaces_list);
  ASSERT_EQ(2, dst.allow_interfaces_list_length);
  EXPECT_NE(a, dst.allow_interfaces_list[0]);
  EXPECT_STREQ("eth*", dst.allow_interfaces_list[0]);
  EXPECT_STREQ("10.0.0.1,10.0.0.2", dst.allow_interfaces_list[1]);
  EXPECT_EQ(nullptr, dst.deny_interfaces_list);
  ASSERT_EQ(1, dst.deny_multicast_interfaces_list_length);
  EXPECT_STREQ("lo", dst.deny_multicast_interfaces_list[0]);
  EXPECT_EQ(1000, dst.message_size_max);
  ZOVA_Transport_Property_finalize(&dst);
  EXPECT_EQ(nullptr, dst.allow_interfaces_list);
  EXPECT_EQ(0, dst.allow_interfaces_list_length);
  EXPECT_EQ(nullptr, dst.deny_multicast_interfaces_list);
  // The count is back at its starting value only if finalize released each array and string the
  // copy had allocated.
  EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load());
}

TEST(TransportProperty, CopyFailsOnNullEntryWithoutSharingTheSource) {
  char a[] = "eth0";
  // The null second entry makes the copy fail after a valid first one.
  char *allow[] = {a, nullptr};
  char *deny[] = {a};
  ZOVA_Transport_Property src = propertyWithLists(allow, 2);
  src.deny_interfaces_list = deny;
  src.deny_interfaces_list_length = 1;
  ZOVA_Transport_Property dst{};
  int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  TransportLogCapture log;
  EXPECT_FALSE(ZOVA_Transport_Property_copy(&dst, &src));
  EXPECT_TRUE(log.contains("!create copy property failed"));
  // If dst still pointed at the deny list, the finalize below would release an array on this
  // test's stack.
  EXPECT_EQ(nullptr, dst.deny_interfaces_list) << "dst must not keep the source's list";
  ZOVA_Transport_Property_finalize(&dst);  // releases what was copied, never the source's strings
  EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load());
  EXPECT_STREQ("eth0", deny[0]);
}

TEST(TransportProperty, VerifiesCommonFields) {
  ZOVA_Transport_Property p = propertyWithLists(nullptr, 0);
  EXPECT_TRUE(ZOVA_Transport_Property_verify(&p));
  TransportLogCapture log;
  // Two fields are made invalid together, and both messages must appear, so verification does not
  // stop at the first problem.
  p.classid = -1;
  p.gather_send_buffer_count_max = 2;
  EXPECT_FALSE(ZOVA_Transport_Property_verify(&p));
  EXPECT_TRUE(log.contains("!invalid classid"));
  EXPECT_TRUE(log.contains("gather_send_buffer_count_max 2 < min 3"));
  p = propertyWithLists(nullptr, 0);
  p.address_bit_count = 129;
  EXPECT_FALSE(ZOVA_Transport_Property_verify(&p));
  EXPECT_TRUE(log.contains("invalid address_bit_count"));
  // 128 bits, the full width of 16 bytes, and a buffer count of 3 are the accepted limits; 129 and
  // 2 were refused above.
  p.address_bit_count = 128;
  p.gather_send_buffer_count_max = 3;
  EXPECT_TRUE(ZOVA_Transport_Property_verify(&p));
}

TEST(TransportProperty, NamesTable) {
  const char *const *names = ZOVA_Transport_Property_getNames();
  int n = 0;
  while (names[n] != nullptr) ++n;
  // The names are checked by position and the table ends with a null pointer, so inserting an
  // entry means updating this count and the indexes below.
  ASSERT_EQ(25, n);
  EXPECT_STREQ("parent.classid", names[0]);
  EXPECT_STREQ("parent.domain_participant_ptr", names[11]);
  EXPECT_STREQ("prefix", names[23]);
  EXPECT_STREQ("", names[24]);
}

TEST(TransportPlugin, OrdersByClassIdThenIdentity) {
  ZOVA_Transport_Property p1{}, p2{};
  p1.classid = 1;
  p2.classid = 0x01000000;
  ZOVA_Transport_Plugin a[2] = {}, b{};
  a[0].property = &p1;
  a[1].property = &p1;
  b.property = &p2;
  // The comparison takes pointers to plugin pointers, the form a sorted container passes for its
  // elements, hence these variables.
  ZOVA_Transport_Plugin *ka = &a[0], *ka2 = &a[1], *kb = &b;
  EXPECT_LT(ZOVA_Transport_Plugin_compare(&ka, &kb), 0);
  EXPECT_GT(ZOVA_Transport_Plugin_compare(&kb, &ka), 0);
  EXPECT_EQ(0, ZOVA_Transport_Plugin_compare(&ka, &ka));
  // Two plugins of the same class must stay distinct. Which comes first is left open, but swapping
  // the arguments must flip the sign, or a sort would be inconsistent.
  EXPECT_NE(0, ZOVA_Transport_Plugin_compare(&ka, &ka2));
  EXPECT_EQ(-ZOVA_Transport_Plugin_compare(&ka, &ka2), ZOVA_Transport_Plugin_compare(&ka2, &ka));
  ZOVA_Transport_ClassId_t id = 0;
  EXPECT_TRUE(ZOVA_Transport_ClassId_fromName(&id, "ZOVA_TRANSPORT_CLASSID_SHMEM"));
  EXPECT_EQ(0x01000000, id);
  EXPECT_FALSE(ZOVA_Transport_ClassId_fromName(&id, "udpv4"));
}

}  // namespace

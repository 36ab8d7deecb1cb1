// Transport property records filled from properties: numbers, names, lists, the sniffer address,
// the unexpected-name hints and the releases with their allocation flags.
#include "api/domain/participant_transport_properties.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_string.h"
#include "platform/tests/heap_failure.h"

namespace {

using korvane::test::ApiLogCapture;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Builds a property policy from name and value pairs in the order given. A pair the helper refuses
// fails the calling test through EXPECT_EQ, which doesn't stop it, so the setup under test still
// runs with the pairs that were accepted.
struct Properties {
  DDS_PropertyQosPolicy policy;
  explicit Properties(const Pairs &pairs) {
    for (const auto &p : pairs) {
      EXPECT_EQ(DDS_RETCODE_OK,
                DDS_PropertyQosPolicyHelper_add_property(&policy, p.first.c_str(), p.second.c_str(), 0));
    }
  }
};

// A UDPv4 record at its defaults with its own allocation record; releases what the setup made.
struct UdpRecord {
  ZOVA_Transport_UDP_Property p = ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT;
  // Starts with all flags zero, so a record whose setup made nothing has nothing to free in the
  // destructor. The flags and the record belong together: the setup marks here which pointers in p
  // it allocated.
  ZOVA_Transport_PropertyAllocations a{};
  // Runs at the end of each test, even after an explicit release in the test body, so releasing a
  // second time must do no harm.
  ~UdpRecord() { ZOVA_Transport_UDPv4_Property_releaseAllocations(&p, &a); }
  // Can be called again on the same record, which then starts from the values and flags the
  // previous call left. The count returned is what the tests use to see how many properties were
  // read.
  DDS_Long setup(const Pairs &pairs, const char *prefix = nullptr) {
    // The policy lives only for this call, so strings and lists that a test reads from p
    // afterwards must be copies and not pointers into the policy.
    Properties props(pairs);
    return ZOVA_Transport_setupUDPv4Property(&p, &a, &props.policy, prefix);
  }
};

// Shared-memory counterpart of the UDP record, with the host id as a third output beside the
// record and its flags.
struct ShmemRecord {
  ZOVA_Transport_Shmem_Property p = ZOVA_TRANSPORT_SHMEM_PROPERTY_DEFAULT;
  ZOVA_Transport_PropertyAllocations a{};
  // A recognisable start value separates the two outcomes tested below: a setup that finishes
  // without a host id property writes 0, while one that ends early leaves 0xDEADBEEF in place.
  uint32_t hostId = 0xDEADBEEF;
  ~ShmemRecord() { ZOVA_Transport_Shmem_Property_releaseAllocations(&p, &a); }
  DDS_Long setup(const Pairs &pairs) {
    Properties props(pairs);
    return ZOVA_Transport_setupShmemProperty(&p, &a, &hostId, &props.policy);
  }
};

// Walks to the terminating null and doesn't use the length field, so a list without its terminator
// would be read past its end. A null list gives an empty vector.
std::vector<std::string> listOf(char **list) {
  std::vector<std::string> out;
  for (char **s = list; s != nullptr && *s != nullptr; ++s) out.emplace_back(*s);
  return out;
}

// Numbers: sign, decimal, hexadecimal, octal, text without digits, clamping; names of class ids
// and sizes. Each row sets one base or UDP field through its property under a prefix.
TEST(TransportPropertySetup, NumbersNamesAndClamping) {
  struct Row {
    const char *name;
    const char *value;
    // Signed for all rows, so an unsigned field holding 0xFFFFFFFF is expected as -1.
    int32_t expected;
  };
  // The number rows follow C notation: "010" is octal 8, "0x1F" is 31 and "12abc" stops after 12.
  // Clamping depends on the field: 0x80000000 is one above INT32_MAX and becomes INT32_MAX in a
  // signed field, while an unsigned field holds it up to 0xFFFFFFFF. The class id rows are
  // case-sensitive, whereas the message size names are accepted in mixed case.
  const Row rows[] = {
      {"parent.classid", "ZOVA_TRANSPORT_CLASSID_UDPv6", 2},
      {"parent.classid", "ZOVA_TRANSPORT_CLASSID_SHMEM", 0x01000000},
      {"parent.classid", "ZOVA_TRANSPORT_CLASSID_INVALID", -1},
      {"parent.classid", "ZOVA_TRANSPORT_CLASSID_DTLS", 100},
      {"parent.classid", "0x01000000", 0x01000000},
      {"parent.classid", "neither", 0},
      {"parent.classid", "zova_transport_classid_udpv6", 0},  // class id names are exact
      {"parent.message_size_max", "udpv4_payload_size_max", 65507},
      {"parent.message_size_max", "Zova_Transport_UDPv4_Message_Size_Max_Default", 65507},
      {"parent.message_size_max", "9000", 9000},
      {"parent.address_bit_count", "-12", -12},
      {"parent.address_bit_count", "+12", 12},
      {"parent.address_bit_count", "010", 8},
      {"parent.address_bit_count", "0x1F", 31},
      {"parent.address_bit_count", "12abc", 12},
      {"parent.address_bit_count", "099", 0},  // octal stops at the 9
      {"parent.address_bit_count", "99999999999", INT32_MAX},
      {"parent.address_bit_count", "-99999999999", INT32_MIN},
      {"parent.gather_send_buffer_count_max", "0x7FFFFFFF", INT32_MAX},
      {"parent.properties_bitmap", "0x80000000", INT32_MAX},
      {"send_socket_buffer_size", "65536", 65536},
      {"multicast_ttl", "-1", -1},
      {"ignore_nonup_interfaces", "0", 0},
      {"protocol_overhead_max", "0x30", 48},
      {"transport_priority_mask", "0xFFFFFFFF", -1},           // unsigned: all 32 bits
      {"transport_priority_mask", "0x1FFFFFFFF", -1},          // clamped to all ones
      {"interface_poll_period", "4294967295", -1},            // unsigned all ones
      {"transport_priority_mapping_high", "4294967295", INT32_MAX},  // signed field clamps
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.name) + " = " + row.value);
    // A fresh record for each row keeps a value set by one row from satisfying the next.
    UdpRecord r;
    // The property is named "x." plus the field while the prefix passed is "x", so the setup
    // supplies the dot itself. The count is 1 even for values such as "neither", because a
    // property that is found counts whatever its text converts to.
    EXPECT_EQ(1, r.setup({{std::string("x.") + row.name, row.value}}, "x"));
    // A row with a new field name also needs a line below; otherwise got stays 0 whatever the
    // record holds.
    int32_t got = 0;
    if (std::strcmp(row.name, "parent.classid") == 0) got = r.p.parent.classid;
    if (std::strcmp(row.name, "parent.message_size_max") == 0) got = r.p.parent.message_size_max;
    if (std::strcmp(row.name, "parent.address_bit_count") == 0) got = r.p.parent.address_bit_count;
    if (std::strcmp(row.name, "parent.gather_send_buffer_count_max") == 0) got = r.p.parent.gather_send_buffer_count_max;
    if (std::strcmp(row.name, "parent.properties_bitmap") == 0) got = r.p.parent.properties_bitmap;
    if (std::strcmp(row.name, "send_socket_buffer_size") == 0) got = r.p.send_socket_buffer_size;
    if (std::strcmp(row.name, "multicast_ttl") == 0) got = r.p.multicast_ttl;
    if (std::strcmp(row.name, "ignore_nonup_interfaces") == 0) got = r.p.ignore_nonup_interfaces;
    if (std::strcmp(row.name, "protocol_overhead_max") == 0) got = r.p.protocol_overhead_max;
    // The conversion to int32_t turns all ones into -1, which is what the rows for the unsigned
    // fields expect.
    if (std::strcmp(row.name, "transport_priority_mask") == 0) got = r.p.transport_priority_mask;
    if (std::strcmp(row.name, "interface_poll_period") == 0) got = r.p.interface_poll_period;
    if (std::strcmp(row.name, "transport_priority_mapping_high") == 0) got = r.p.transport_priority_mapping_high;
    EXPECT_EQ(row.expected, got);
  }
}

// Every UDP field is reached by its own name (a field mixed up with its neighbour fails here),
// the others keep their defaults, and the count covers every property read.
TEST(TransportPropertySetup, EveryUdpFieldHasItsOwnName) {
  UdpRecord r;
  // Consecutive values from 101 make each field distinguishable from its neighbours. They also
  // show that flag-like fields store the number as given: unicast_enabled becomes 103 and not 1.
  const Pairs pairs = {{"send_socket_buffer_size", "101"},        {"recv_socket_buffer_size", "102"},
                       {"unicast_enabled", "103"},                {"multicast_enabled", "104"},
                       {"multicast_ttl", "105"},                  {"multicast_loopback_disabled", "106"},
                       {"ignore_loopback_interface", "107"},      {"ignore_nonup_interfaces", "108"},
                       {"ignore_nonrunning_interfaces", "109"},   {"no_zero_copy", "110"},
                       {"send_blocking", "111"},                  {"enable_v4mapped", "112"},
                       {"use_checksum", "113"},                   {"transport_priority_mask", "114"},
                       {"transport_priority_mapping_low", "115"}, {"transport_priority_mapping_high", "116"},
                       {"send_ping", "117"},                      {"interface_poll_period", "118"},
                       {"reuse_multicast_receive_resource", "119"}, {"protocol_overhead_max", "120"},
                       {"disable_interface_tracking", "121"},     {"public_address", "192.0.2.1"},
                       {"prefix", "dds.transport.UDPv4.x."}};
  // Has to exist before the setup runs, since the check for unexpected names logs during that
  // call.
  ApiLogCapture log;
  // 21 numeric fields, the public address and the prefix property itself make 23.
  EXPECT_EQ(23, r.setup(pairs));
  // The order must match the pairs above, because the loop derives the expected value from the
  // index: entry 13 is transport_priority_mask and must be 114. A new field goes at the same
  // position in both lists, with the loop bound and the count raised.
  const int32_t got[] = {r.p.send_socket_buffer_size,
                         r.p.recv_socket_buffer_size,
                         r.p.unicast_enabled,
                         r.p.multicast_enabled,
                         r.p.multicast_ttl,
                         r.p.multicast_loopback_disabled,
                         r.p.ignore_loopback_interface,
                         r.p.ignore_nonup_interfaces,
                         r.p.ignore_nonrunning_interfaces,
                         r.p.no_zero_copy,
                         r.p.send_blocking,
                         r.p.enable_v4mapped,
                         r.p.use_checksum,
                         r.p.transport_priority_mask,
                         r.p.transport_priority_mapping_low,
                         r.p.transport_priority_mapping_high,
                         r.p.send_ping,
                         r.p.interface_poll_period,
                         r.p.reuse_multicast_receive_resource,
                         r.p.protocol_overhead_max,
                         r.p.disable_interface_tracking};
  for (int i = 0; i < 21; ++i) EXPECT_EQ(101 + i, got[i]) << "field " << i;
  ASSERT_NE(nullptr, r.p.public_address);
  EXPECT_STREQ("192.0.2.1", r.p.public_address);
  // The flag marks the address as a copy made by the setup, which is what lets the destructor free
  // it.
  EXPECT_EQ(1, r.a.public_address);
  EXPECT_FALSE(log.contains("Unexpected property")) << "every name is the transport's own";
  // No pair names a base field, so these two must come through the setup unchanged.
  EXPECT_EQ(ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT.parent.message_size_max, r.p.parent.message_size_max);
  EXPECT_EQ(ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT.parent.classid, r.p.parent.classid);
}

// Lists: split at commas, copied, ended by null, flagged; the first name wins; the length
// property is only compared; the allow list clears the record's last word.
TEST(TransportPropertySetup, InterfaceLists) {
  ApiLogCapture log;
  UdpRecord r;
  // A nonzero start value makes the clearing visible; with 0 the check further down would prove
  // nothing.
  r.p.parent.reserved = 7;
  // Six properties are given but five are counted: parent.deny_interfaces is found first, so
  // parent.deny_interfaces_list is never read. The two length properties count although they are
  // only compared.
  EXPECT_EQ(5, r.setup({{"parent.allow_interfaces", "lo,eth0"},
                        {"parent.allow_interfaces_list_length", "3"},
                        {"parent.deny_interfaces", "eth1"},
                        {"parent.deny_interfaces_list", "ignored0,ignored1"},
                        {"parent.deny_multicast_interfaces_list", "a,b,c"},
                        {"parent.deny_multicast_interfaces_list_length", "3"}}));
  EXPECT_EQ((std::vector<std::string>{"lo", "eth0"}), listOf(r.p.parent.allow_interfaces_list));
  // Two names need an array of three pointers, the last one null.
  EXPECT_EQ(nullptr, r.p.parent.allow_interfaces_list[2]);
  // The length comes from the elements found, 2, and not from the 3 stated in the length property,
  // which only causes the message checked next.
  EXPECT_EQ(2, r.p.parent.allow_interfaces_list_length);
  EXPECT_EQ(1, log.count("ERROR: Specified allow_interfaces_list_lengthdifferent from number of elements in "
                         "allow_interfaces_list"));
  EXPECT_EQ((std::vector<std::string>{"eth1"}), listOf(r.p.parent.deny_interfaces_list));
  EXPECT_EQ(1, r.p.parent.deny_interfaces_list_length);
  EXPECT_EQ(nullptr, r.p.parent.allow_multicast_interfaces_list);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), listOf(r.p.parent.deny_multicast_interfaces_list));
  EXPECT_FALSE(log.contains("deny_multicast_interfaces_list_length different"));
  EXPECT_EQ(0, r.p.parent.reserved);
  // Flags are set only for lists this setup made. The multicast allow list had no property, so its
  // pointer stays null and its flag 0.
  EXPECT_EQ(1, r.a.allow_interfaces_list);
  EXPECT_EQ(1, r.a.deny_interfaces_list);
  EXPECT_EQ(0, r.a.allow_multicast_interfaces_list);
  EXPECT_EQ(1, r.a.deny_multicast_interfaces_list);
  // A second setup replaces the lists it made (ASan: nothing of the first leaks).
  r.setup({{"parent.allow_interfaces", "eth9"}});
  // The record still carried the flags of the first call, which is how the setup can free the old
  // two-element list before storing this one.
  EXPECT_EQ((std::vector<std::string>{"eth9"}), listOf(r.p.parent.allow_interfaces_list));
}

// An allocation that fails inside a list ends the base setup: the list keeps what it was and the
// fields after it are not read; no heap is kept.
TEST(TransportPropertySetup, ListAllocationFailureEndsTheBaseSetup) {
  // Built outside the measured calls, so the allocations of the policy itself are neither counted
  // nor made to fail.
  Properties props({{"parent.allow_interfaces", "lo,eth0"}, {"parent.deny_interfaces", "eth1"}});
  // Calls the base setup directly, so the count covers base properties only and no later UDP step
  // can blur where it ended.
  auto run = [&](ZOVA_Transport_UDP_Property *p, ZOVA_Transport_PropertyAllocations *a) {
    return DDS_DomainParticipantConfigurator_setupParentTransportProperty(&p->parent, a, &props.policy, nullptr);
  };
  // A run without failures finds how many allocations there are; the loop below then fails each of
  // them once, by index from 0 to total - 1.
  const int64_t total = korvane::test::countAllocations([&] {
    UdpRecord r;
    run(&r.p, &r.a);
  });
  ASSERT_GT(total, 0);
  int listFailures = 0;
  for (int64_t n = 0; n < total; ++n) {
    ApiLogCapture log;
    // Declared outside the failing call so that its state can be checked afterwards, and destroyed
    // at the end of the pass, where the release must cope with a partly filled record.
    UdpRecord r;
    DDS_Long count = 0;
    ASSERT_TRUE(korvane::test::failAllocation(n, [&] { count = run(&r.p, &r.a); }));
    // The logged message tells which list was being built. Passes that log neither message are not
    // checked further.
    if (log.contains("ERROR: Out of resources for allow interfaces list")) {
      ++listFailures;
      // The allow list is read first, so nothing had been counted when it failed.
      EXPECT_EQ(0, count);
      EXPECT_EQ(nullptr, r.p.parent.allow_interfaces_list);
      EXPECT_EQ(0, r.p.parent.allow_interfaces_list_length);
      EXPECT_EQ(nullptr, r.p.parent.deny_interfaces_list) << "the setup ended";
      EXPECT_EQ(0, r.a.allow_interfaces_list);
    } else if (log.contains("ERROR: Out of resources for deny interfaces list")) {
      ++listFailures;
      // The allow list was finished before the failure: it counts as 1 and keeps both its names,
      // "lo" and "eth0".
      EXPECT_EQ(1, count);
      EXPECT_EQ(2, r.p.parent.allow_interfaces_list_length);
      EXPECT_EQ(nullptr, r.p.parent.deny_interfaces_list);
    }
  }
  // Also keeps the loop from passing without having entered either branch, for example after a
  // change to the message texts.
  EXPECT_GE(listFailures, 2) << "the array and the copies of both lists fail somewhere";
}

// The shared-memory record: every own field by its name, the sniffer bytes, the major version bit,
// the test flag and the host id.
TEST(TransportPropertySetup, ShmemFieldsSnifferAndHostId) {
  ApiLogCapture log;
  ShmemRecord r;
  // Eight numeric fields, the sniffer address, port and writer duration, the major version, the
  // test flag, the host id and the prefix make 15.
  EXPECT_EQ(15, r.setup({{"received_message_count_max", "11"},
                         {"receive_buffer_size", "12"},
                         {"segmentKeyOffset", "13"},
                         {"segmentKeyFactor", "14"},
                         {"semaphoreKeyOffset", "15"},
                         {"semaphoreKeyFactor", "16"},
                         {"mutexKeyOffset", "17"},
                         {"mutexKeyFactor", "18"},
                         {"snifferAddress.network_ordered_value", "10,0,0,0x101"},
                         {"snifferPort", "7400"},
                         {"maxAllowedWriterDurationMillisec", "19"},
                         {"major_version", "1"},
                         {"CORE_6518_unit_test_disable_shmem", "TRUE"},
                         {"host_id", "0xFFFFFFFF"},
                         {"prefix", "dds.transport.shmem.builtin."}}));
  const int32_t got[] = {r.p.received_message_count_max, r.p.receive_buffer_size, r.p.segmentKeyOffset,
                         r.p.segmentKeyFactor,           r.p.semaphoreKeyOffset,  r.p.semaphoreKeyFactor,
                         r.p.mutexKeyOffset,             r.p.mutexKeyFactor};
  // The values 11 to 18 follow the order of the array, so two swapped key fields show up by index.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(11 + i, got[i]) << "field " << i;
  // Four elements fill only the end of the sixteen-byte address, bytes 12 to 15, so the bytes
  // before them are compared with the defaults.
  const ZOVA_Transport_Address &d = ZOVA_TRANSPORT_SHMEM_PROPERTY_DEFAULT.snifferAddress;
  EXPECT_EQ(0, std::memcmp(d.network_ordered_value, r.p.snifferAddress.network_ordered_value, 12))
      << "the first twelve bytes keep their values";
  // The last element was given as 0x101, that is 257; only its low byte is stored, which is 1.
  const uint8_t last[] = {10, 0, 0, 1};
  EXPECT_EQ(0, std::memcmp(last, r.p.snifferAddress.network_ordered_value + 12, 4));
  // Major version 1 sets the top bit of the port field: 7400 is 0x1CE8, so the field holds
  // 0x80001CE8.
  EXPECT_EQ(7400u | 0x80000000u, r.p.snifferPort);
  EXPECT_EQ(19u, r.p.maxAllowedWriterDurationMillisec);
  EXPECT_EQ(1, r.p.CORE_6518_unit_test_disable_shmem);
  EXPECT_EQ(0xFFFFFFFFu, r.hostId);
  EXPECT_FALSE(log.contains("Unexpected property"));

  ShmemRecord other;
  // The counter-cases: a major version other than 1 leaves the port without the extra bit, and
  // "yes" doesn't count as true for the test flag.
  other.setup({{"major_version", "2"}, {"CORE_6518_unit_test_disable_shmem", "yes"}});
  EXPECT_EQ(ZOVA_TRANSPORT_SHMEM_PROPERTY_DEFAULT.snifferPort, other.p.snifferPort);
  EXPECT_EQ(0, other.p.CORE_6518_unit_test_disable_shmem);
  EXPECT_EQ(0u, other.hostId) << "absent host id gives 0";
}

// Seventeen sniffer bytes end the setup: the port and the host id are not read.
TEST(TransportPropertySetup, TooManySnifferBytesEndTheSetup) {
  ApiLogCapture log;
  ShmemRecord r;
  // Only receive_buffer_size is counted. It is read before the address, and the address that
  // failed adds nothing.
  EXPECT_EQ(1, r.setup({{"receive_buffer_size", "4096"},
                        {"snifferAddress.network_ordered_value", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17"},
                        {"snifferPort", "1234"},
                        {"host_id", "5"}}));
  EXPECT_EQ(1, log.count("too many elements for network_ordered_value"));
  EXPECT_EQ(ZOVA_TRANSPORT_SHMEM_PROPERTY_DEFAULT.snifferPort, r.p.snifferPort);
  EXPECT_EQ(0xDEADBEEFu, r.hostId) << "the host id is left untouched";
  // All sixteen bytes still equal the defaults, so a list that is too long is rejected as a whole
  // and not stored up to the sixteenth element.
  EXPECT_EQ(0, std::memcmp(&ZOVA_TRANSPORT_SHMEM_PROPERTY_DEFAULT.snifferAddress, &r.p.snifferAddress, 16));
}

// Unexpected names: the nearest own or generic name, with the prefix text before both; a UDP setup
// under a prefix checks nothing.
TEST(TransportPropertySetup, UnexpectedNamesReportTheNearestValidName) {
  {
    // Each block has its own capture, so the counts aren't mixed with messages from the other
    // cases.
    ApiLogCapture log;
    ShmemRecord r;
    // One misspelled name belongs to the shared-memory transport and one to the base properties.
    // Both are reported, so the check doesn't end at the first hit. The value of the prefix
    // property supplies the text in front of the names.
    r.setup({{"segmentKeyOfset", "1"}, {"parent.clasid", "1"}, {"prefix", "dds.transport.shmem.builtin."}});
    EXPECT_EQ(1, log.count("Unexpected property: dds.transport.shmem.builtin.segmentKeyOfset. Closest valid "
                           "property: dds.transport.shmem.builtin.segmentKeyOffset"));
    EXPECT_EQ(1, log.count("Unexpected property: dds.transport.shmem.builtin.parent.clasid. Closest valid "
                           "property: dds.transport.shmem.builtin.parent.classid"));
    // The hint is only logged: the value 1 given under the misspelled name isn't applied to the
    // nearest field.
    EXPECT_EQ(ZOVA_TRANSPORT_SHMEM_PROPERTY_DEFAULT.segmentKeyOffset, r.p.segmentKeyOffset);
  }
  {
    ApiLogCapture log;
    UdpRecord r;
    // Without a prefix property the names are reported bare.
    r.setup({{"send_ping_", "0"}});
    EXPECT_EQ(1, log.count("Unexpected property: send_ping_. Closest valid property: send_ping"));
    // Still the default of 1, although the misspelled property said 0.
    EXPECT_EQ(1, r.p.send_ping);
  }
  {
    ApiLogCapture log;
    UdpRecord r;
    // Neither the misspelled name under the prefix nor the unrelated "other" is reported.
    r.setup({{"x.send_ping_", "0"}, {"other", "1"}}, "x");
    EXPECT_FALSE(log.contains("Unexpected property"));
  }
}

// Releases free exactly what the flags mark and clear the flags: a list the caller puts into the
// record afterwards is never freed by a later release.
TEST(TransportPropertyRelease, FreesOwnStringsOnceAndNeverTheCallers) {
  UdpRecord r;
  r.setup({{"parent.allow_interfaces", "lo"},
           {"parent.deny_multicast_interfaces", "eth0,eth1"},
           {"public_address", "198.51.100.7"}});
  // Besides freeing, the release nulls the pointers and zeroes the lengths, so the record can be
  // filled again without pointing at freed memory.
  ZOVA_Transport_UDPv4_Property_releaseAllocations(&r.p, &r.a);
  EXPECT_EQ(nullptr, r.p.parent.allow_interfaces_list);
  EXPECT_EQ(0, r.p.parent.allow_interfaces_list_length);
  EXPECT_EQ(nullptr, r.p.parent.deny_multicast_interfaces_list);
  EXPECT_EQ(nullptr, r.p.public_address);
  const ZOVA_Transport_PropertyAllocations none{};
  EXPECT_EQ(0, std::memcmp(&none, &r.a, sizeof none)) << "each flag acted on is cleared";

  // The caller's own lists and address, as set_builtin_transport_property puts them in.
  char lo[] = "lo";
  // These arrays are on the stack, so an attempt to free them would be an error at once and not
  // just a leak or a double release.
  char *callerList[] = {lo, nullptr};
  char callerAddress[] = "203.0.113.1";
  r.p.parent.allow_interfaces_list = callerList;
  r.p.parent.allow_interfaces_list_length = 1;
  r.p.public_address = callerAddress;
  // All flags are 0 after the first release, so this call must leave pointers and length as the
  // caller set them. A non-null pointer alone doesn't mean ownership.
  ZOVA_Transport_UDPv4_Property_releaseAllocations(&r.p, &r.a);
  EXPECT_EQ(callerList, r.p.parent.allow_interfaces_list);
  EXPECT_EQ(1, r.p.parent.allow_interfaces_list_length);
  EXPECT_EQ(callerAddress, r.p.public_address);
  // The caller's arrays were declared after r and so end before its destructor runs; resetting the
  // fields keeps that last release from seeing dangling pointers.
  r.p.parent.allow_interfaces_list = nullptr;
  r.p.parent.allow_interfaces_list_length = 0;
  r.p.public_address = nullptr;

  // A null record is accepted together with a valid allocation record, and the call has to return
  // without touching either transport's fields.
  ZOVA_Transport_UDPv6_Property_releaseAllocations(nullptr, &r.a);
  ZOVA_Transport_Shmem_Property_releaseAllocations(nullptr, &r.a);
}

}  // namespace

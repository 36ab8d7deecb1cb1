// The field codecs of scalar, string and octet values, and the printing, comparing and copying of
// discovery values.
#include <gtest/gtest.h>

#include "discovery/tests/fixtures/discovery_fixture.h"

using namespace disctest;

namespace {

// Runs one field writer on a fresh 1024-octet stream and returns the octets it wrote. A refused
// write comes back as an empty vector, and so does a writer that succeeds without writing, so a
// test that has to tell the two apart must call the writer on its own stream.
Bytes write(PRESTypePluginSerializeFunction writer, const void *value, bool little = true) {
  Stream s(1024, little);
  if (!writer(nullptr, value, &s.s, 0, 0, 1, nullptr)) return {};
  return s.written();
}

// A stream over given octets (the value's parameter window).
REDAFastBufferPoolProperty growth() { return REDAFastBufferPoolProperty{{2, 4, -1}, 0, 0, 0}; }

}  // namespace

TEST(DiscoveryValues, ScalarWireForms) {
  // Scope 3 goes out as 0, and the third member, 2, goes out as the octet 00: only the value 1 is
  // written as true.
  PRESPresentationQosPolicy scope3{3, 1, 2};
  EXPECT_EQ("00000000" "01" "00", hex(write(&DISCBuiltin_serializePresentationQosPolicy, &scope3)));
  PRESPresentationQosPolicy scope2{2, 0, 1};
  EXPECT_EQ("02000000" "00" "01", hex(write(&DISCBuiltin_serializePresentationQosPolicy, &scope2)));
  PRESDurabilityServiceQosPolicy service{};
  service.serviceCleanupDelay = {1, 2};
  service.history = {1, 10, 0};
  service.resourceLimits.maxSamples = 100;
  service.resourceLimits.maxInstances = 10;
  service.resourceLimits.maxSamplesPerInstance = 5;
  // 28 octets are 8 for the cleanup delay, 4 each for history kind and depth, and 3 times 4 for
  // the resource limits. The third history member, 0 here, has no place in that sum.
  EXPECT_EQ(28u, write(&DISCBuiltin_serializeDurabilityServiceQosPolicy, &service).size());
  // The object id goes most significant octet first in either byte order, without alignment.
  uint32_t objectId = 0x000001C1;
  EXPECT_EQ("000001c1", hex(write(&DISCBuiltin_serializeObjectId, &objectId, true)));
  Window w(Bytes{0, 0, 1, 0xC1});
  uint32_t read = 0;
  ASSERT_TRUE(DISCBuiltin_deserializeObjectId(nullptr, &read, &w.s));
  EXPECT_EQ(0x1C1u, read);
  // Only the low 16 bits of the kind travel: 0x10002 becomes 0x0002, little-endian 02 00.
  PRESTypeConsistencyEnforcementQosPolicy consistency{0x10002};
  EXPECT_EQ("0200", hex(write(&DISCBuiltin_serializeTypeConsistencyEnforcementQosPolicy, &consistency)));
  // The switch value 5 is sent as the single octet 1. Three padding octets then align the 32-bit
  // depth, which gives 8 octets and matches the maximum size checked below.
  PRESTopicQueryPublicationProperty topicQuery{5, 8};
  EXPECT_EQ("01000000" "08000000", hex(write(&DISCBuiltin_serializeTopicQueryPublication, &topicQuery)));
  EXPECT_EQ(8u, DISCBuiltin_getTopicQueryPublicationMaxSizeSerialized(0));
}

// Booleans: the RTPS rule takes only the octet 1 as true; direct communication and the topic-query
// switch take any non-zero, and hold 1 for it (what their writers send again).
TEST(DiscoveryValues, BooleanOctets) {
  Window direct(Bytes{2});
  // Starting from 0 shows that the reader stored the 1 itself, after it met the octet 2.
  PRESDurabilityQosPolicy durability{0, 0};
  ASSERT_TRUE(DISCBuiltin_deserializeDirectCommunication(nullptr, &durability, &direct.s));
  EXPECT_EQ(1, durability.direct_communication);
  Window queries(Bytes{5, 0, 0, 0, 8, 0, 0, 0});
  PRESTopicQueryPublicationProperty topicQuery{};
  ASSERT_TRUE(DISCBuiltin_deserializeTopicQueryPublication(nullptr, &topicQuery, &queries.s));
  EXPECT_EQ(1, topicQuery.enable);
  EXPECT_EQ(8, topicQuery.sessionDepth);
  Window acks(Bytes{2});
  // The preset 7 tells a reader that stored 0 from one that left the value alone. The octet 2 is
  // not 1, so under the RTPS rule it reads as false.
  int32_t disabled = 7;
  ASSERT_TRUE(DISCBuiltin_deserializeDisablePositiveAcks(nullptr, &disabled, &acks.s));
  EXPECT_EQ(0, disabled);
}

TEST(DiscoveryValues, EntityNames) {
  LogCapture log;
  // A name of 255 characters plus its NUL is 256 octets, the longest accepted, and follows a
  // 4-octet length. One more character makes the writer refuse.
  std::string longest(255, 'n'), tooLong(256, 'n');
  PRESEntityNameQosPolicy names{longest.data(), nullptr};
  EXPECT_EQ(4u + 256u, write(&DISCBuiltin_serializeEntityNameQosPolicyName, &names).size());
  names.name = tooLong.data();
  EXPECT_TRUE(write(&DISCBuiltin_serializeEntityNameQosPolicyName, &names).empty());
  // An absent name writes nothing and succeeds.
  Stream s(16);
  EXPECT_TRUE(DISCBuiltin_serializeEntityNameQosPolicyRole(nullptr, &names, &s.s, 0, 0, 1, nullptr));
  EXPECT_EQ(0, QEXCdrStream_getCurrentPositionOffset(&s.s));
  EXPECT_EQ(528u, DISCBuiltin_getEntityNameQosPolicyMaxSizeSerialized(0));
  REDAFastBufferPoolProperty g = growth();
  // Buffers of 256 octets hold the longest name with its NUL.
  REDAFastBufferPool *pool = REDAFastBufferPool_new(256, 1, &g);
  PRESEntityNameQosPolicy read{};
  pltest::Writer wire(true);
  wire.string("reader");
  Window w(wire.bytes);
  ASSERT_TRUE(DISCBuiltin_deserializeEntityNameQosPolicyName(pool, &read, &w.s));
  EXPECT_STREQ("reader", read.name);
  // The reader took this buffer from the pool it was given, so the test returns it before the pool
  // is deleted.
  REDAFastBufferPool_returnBuffer(pool, read.name);
  // Without a pool the reader works with a maximum length of 0. The log text pins that as the
  // cause of the refusal.
  EXPECT_FALSE(DISCBuiltin_deserializeEntityNameQosPolicyName(nullptr, &read, &w.s));
  EXPECT_TRUE(log.contains("unmatched max length in sequence: 0"));
  REDAFastBufferPool_delete(pool);
}

// ---------------------------------------------------------------------------------------------
// Printing, comparing, copying
// ---------------------------------------------------------------------------------------------
TEST(DiscoveryValues, Printouts) {
  LogCapture log;
  PRESDurabilityQosPolicy durability{1, 1};
  DISCBuiltin_printDurabilityQosPolicy(&durability, "durability", 0);
  // The number of occurrences is pinned, not just the presence: one policy prints its label
  // exactly twice.
  EXPECT_EQ(2, log.count("durability:"));
  EXPECT_TRUE(log.contains("direct_communication"));
  log.clear();
  uint32_t objectId = 0x1c1;
  DISCBuiltin_printObjectId(&objectId, "groupObjectID", 1);
  // The id prints in hexadecimal without leading zeros, and the newline in the searched text makes
  // sure nothing follows it.
  EXPECT_NE(std::string::npos, log.text().find("groupObjectID: 1c1\n")) << log.text();
  log.clear();
  FullSubscription s;
  DISCBuiltinTopicSubscriptionDataPluginSupport_printData(&s.sample, "subscription", 0);
  for (const char *label : {"topic", "reliabilityQosPolicy", "content filter property", "SubscriptionName",
                            "expectsVirtualHB"}) {
    EXPECT_TRUE(log.contains(label)) << label;
  }
  log.clear();
  // A null sample with a null description has to print a marker instead of being read through.
  DISCBuiltinTopicPublicationDataPluginSupport_printData(nullptr, nullptr, 0);
  EXPECT_TRUE(log.contains("NULL"));
}

// A password property, whether set here or received, shows its name but never its value.
TEST(DiscoveryValues, PrintoutsHidePasswords) {
  LogCapture log;
  // The entries point at string literals behind const_cast, so the printing code must not write
  // into them, even to mask a value.
  PRESProperty entries[] = {{const_cast<char *>("dds.sys_info.password"), const_cast<char *>("keldrane"), 1},
                            {const_cast<char *>("dds.sys_info.hostname"), const_cast<char *>("station-4"), 1}};
  PRESPropertyQosPolicy list{};
  list._buffer = entries;
  list._length = list._maximum = 2;
  DISCBuiltin_printPropertyQosPolicy(&list, "property", 0);
  EXPECT_TRUE(log.contains("dds.sys_info.password"));
  EXPECT_FALSE(log.contains("keldrane")) << log.text();
  // The host name is the counterpart: its value must still appear, which shows that hiding depends
  // on the property and that the list was printed at all.
  EXPECT_TRUE(log.contains("station-4"));
}

// Property lists compare names and values whole: a name or value that only begins like the
// other's differs, in both directions.
TEST(DiscoveryValues, PropertyListsCompareWholeStrings) {
  // The cases cover a value that is a prefix ("1" and "10"), a name that is a prefix ("ab" and
  // "abc"), and an empty value against "x".
  struct Case {
    const char *leftName, *leftValue, *rightName, *rightValue;
  } cases[] = {{"dds.x", "1", "dds.x", "10"}, {"ab", "v", "abc", "v"}, {"a", "", "a", "x"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.leftName) + "=" + c.leftValue);
    OwnedProperties l, r;
    l.add(c.leftName, c.leftValue);
    r.add(c.rightName, c.rightValue);
    PRESPropertyQosPolicy left, right;
    l.attach(&left);
    r.attach(&right);
    // A compare bounded by the left string's length would find "1" equal to "10" but "10"
    // different from "1", so one direction alone could miss it.
    EXPECT_NE(0, DISCBuiltin_comparePropertyQosPolicy(&left, &right));
    EXPECT_NE(0, DISCBuiltin_comparePropertyQosPolicy(&right, &left));
    EXPECT_EQ(0, DISCBuiltin_comparePropertyQosPolicy(&left, &left));
  }
}

TEST(DiscoveryValues, ComparesOfSequences) {
  uint8_t a[2] = {1, 2}, b[2] = {9, 9};
  // Members are maximum, length and octets. The empty pair has different octets behind a length of
  // 0, which must not count.
  PRESSequenceOctet emptyA{2, 0, a}, emptyB{2, 0, b}, left{2, 2, a}, right{2, 2, b};
  EXPECT_EQ(0, DISCBuiltin_compareUserDataQosPolicy(&emptyA, &emptyB));
  // EXPECT_GT(0, x) asks for a negative result: 1 sorts before 9.
  EXPECT_GT(0, DISCBuiltin_compareUserDataQosPolicy(&left, &right));
  PRESTypeConsistencyEnforcementQosPolicy one{1}, two{2};
  EXPECT_EQ(-1, DISCBuiltin_compareTypeConsistencyEnforcementQosPolicy(&one, &two));
  PRESTopicQueryPublicationProperty q1{1, 3}, q2{1, 4};
  // The switches are equal, so the depths 3 and 4 decide the order.
  EXPECT_GT(0, DISCBuiltin_compareTopicQueryPublication(&q1, &q2));
}

TEST(DiscoveryValues, Copies) {
  // A content filter with three parameters copies whole and compares equal.
  FullSubscription s;
  // This struct copy still points at the fixture's strings. Only the parameters are replaced
  // below.
  PRESContentFilterProperty source = s.p.contentFilterProperty;
  // The parameters lie back to back, each with its NUL: "a" at offset 0, "b" at 2 and "c" at 4,
  // six octets with the literal's own NUL. That is why the count must be set apart and why the
  // check below looks at offset 4.
  static const char three[] = "a\0b\0c";
  source.parameters = const_cast<char *>(three);
  source.parameterCount = 3;
  char buffer[128];
  PRESContentFilterProperty copy{};
  // The destination brings its own room. The copy function gets only a buffer and its size to lay
  // the strings out in.
  copy.buffer = buffer;
  copy.maximum = sizeof buffer;
  ASSERT_TRUE(DISCBuiltin_copyContentFilterProperty(&copy, &source));
  EXPECT_EQ(0, DISCBuiltin_compareContentFilterProperty(&copy, &source));
  EXPECT_STREQ("c", copy.parameters + 4);
  // A property list that does not fit the destination's strings leaves it unchanged.
  OwnedProperties from;
  from.add("name", "value");
  PRESPropertyQosPolicy src;
  from.attach(&src);
  PRESProperty entries[2];
  char strings[16];
  PRESPropertyQosPolicy dst{2, 0, entries, 10, 0, strings};  // one octet short of name and value
  EXPECT_FALSE(DISCBuiltin_copyPropertyQosPolicy(&dst, &src));
  EXPECT_EQ(0u, dst._length);
  // "name" takes 5 octets and "value" 6 with their NULs, 11 together. The array has 16, so only
  // the declared maximum decides between refusal and success.
  dst._string_maximum = 11;
  ASSERT_TRUE(DISCBuiltin_copyPropertyQosPolicy(&dst, &src));
  EXPECT_EQ(1u, dst._length);
  EXPECT_STREQ("value", dst._buffer[0].value);
  EXPECT_EQ(0, DISCBuiltin_comparePropertyQosPolicy(&dst, &src));
}

// Publication and subscription data: golden bytes in both byte orders checked field by field by
// the tests' own decoder, round trips, the defaults a list leaves, the neutral values of other
// vendors' endpoints, locators, must-understand ids, copies and loans.
#include <gtest/gtest.h>

#include <algorithm>

#include "discovery/tests/fixtures/discovery_fixture.h"

using namespace disctest;
namespace pl = pltest;

namespace {

// Returns the first data line of the named golden file as hex text. A file without data lines
// gives an empty string, which then fails the comparison with the encoded octets instead of
// indexing past the end.
std::string golden(const std::string &name) {
  std::vector<std::string> lines = dataLines("golden/" + name + ".hex");
  return lines.empty() ? std::string() : lines[0];
}

// Gives the position of the first parameter with this id, for checks on order. An absent id gives
// the length of the list, one past the last position.
size_t indexOf(const pl::List &list, uint32_t id) {
  std::vector<uint32_t> ids = list.ids();
  return static_cast<size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

using ReceivedSubscription = disctest::Received<DISCBuiltinTopicSubscriptionData>;
using ReceivedPublication = disctest::Received<DISCBuiltinTopicPublicationData>;

class EndpointData : public ::testing::Test {
 protected:
  // Declared before the endpoints, so it is constructed first and destroyed last: messages from
  // creating and deleting the endpoints fall within its lifetime.
  LogCapture log;
  Endpoint subscriptions{subscriptionPlugin(), endpointLimits(PRES_TYPEPLUGIN_ENDPOINT_READER)};
  Endpoint publications{publicationPlugin(), endpointLimits(PRES_TYPEPLUGIN_ENDPOINT_WRITER)};
};

// Looks up each parameter by its id and reads it with the tests' decoder, so a mistake made alike
// in the plugin's writer and reader still shows. The expected values are those of the
// FullSubscription fixture and must change along with it. A failed ASSERT ends only this helper;
// the calling test goes on.
void expectFullSubscriptionFields(const pl::List &list) {
  const bool le = list.little;
  EXPECT_EQ((pl::Guid{{0x01020304, 0x05060708, 0x090A0B0C}, 0x00000A07}), pl::guidOf(list.first(0x005a), le));
  // A locator parameter holds one locator, and the id repeats for a second one. The count is
  // asserted before the entries are indexed.
  auto unicast = list.all(0x002f);
  ASSERT_EQ(2u, unicast.size());
  EXPECT_EQ("127.0.0.1", pl::locatorOf(unicast[0], le)->ipv4());
  EXPECT_EQ(7413u, pl::locatorOf(unicast[1], le)->port);
  EXPECT_EQ("239.255.0.2", pl::locatorOf(list.first(0x0030), le)->ipv4());
  EXPECT_EQ("LineStatus", pl::stringOf(list.first(0x0005), le));
  EXPECT_EQ("korvane::LineStatus", pl::stringOf(list.first(0x0007), le));
  std::optional<pl::KindAndDuration> reliability = pl::kindAndDurationOf(list.first(0x001a), le);
  ASSERT_TRUE(reliability.has_value());
  EXPECT_EQ(2, reliability->kind);
  EXPECT_EQ((pl::Duration{1, 0}), reliability->duration);
  // The reader moves forward with each call, so these lines follow the wire order: filter name,
  // topic name, filter class, expression, parameter count, then the parameters. The check for the
  // end makes sure nothing trails them.
  pl::Reader filter(list.first(0x0035), le);
  EXPECT_EQ("filtered", filter.string());
  EXPECT_EQ("LineStatus", filter.string());
  EXPECT_EQ("DDSSQL", filter.string());
  EXPECT_EQ("temperature > %0 AND line = %1", filter.string());
  EXPECT_EQ(2u, filter.u32());
  EXPECT_EQ("40", filter.string());
  EXPECT_EQ("'1'", filter.string());
  EXPECT_TRUE(filter.atEnd());
  EXPECT_EQ(64u, pl::u32Of(list.first(0x0018), le));
  EXPECT_EQ((pl::Duration{0, 0x40000000u}), pl::durationOf(list.first(0x0004), le));
  EXPECT_EQ(1, pl::kindAndDurationOf(list.first(0x001b), le)->kind);
  EXPECT_EQ(1u, pl::u32Of(list.first(0x001d), le));
  EXPECT_EQ(1u, pl::u32Of(list.first(0x001f), le));
  // The highest-offered scope has no standard value: instance scope in 0x0021, the real one apart.
  pl::Reader presentation(list.first(0x0021), le);
  EXPECT_EQ(0u, presentation.u32());
  EXPECT_EQ(1, presentation.u8());
  EXPECT_EQ(1, presentation.u8());
  EXPECT_EQ(3u, pl::u32Of(list.first(0x800c), le));
  EXPECT_EQ(1u, pl::u32Of(list.first(0x0025), le));
  EXPECT_EQ((pl::Duration{2, 0}), pl::durationOf(list.first(0x0023), le));
  EXPECT_EQ((pl::Bytes{1, 2, 3}), pl::octetSequenceOf(list.first(0x002c), le));
  EXPECT_EQ((pl::Bytes{4, 5}), pl::octetSequenceOf(list.first(0x002d), le));
  EXPECT_EQ((std::vector<std::string>{"A", "BC"}), pl::stringSequence(list.first(0x0029), le));
  // Compared as raw octets without the list's byte order, since an object id has its most
  // significant octet first in both.
  EXPECT_EQ((pl::Bytes{0, 0, 1, 0xC9}), list.first(0x0053)->value);
  std::optional<pl::PropertyPolicy> properties = pl::propertyPolicy(list.first(0x0059), le);
  ASSERT_TRUE(properties.has_value());
  ASSERT_EQ(1u, properties->value.size());
  EXPECT_EQ("status", properties->value[0].value);
  EXPECT_EQ(0x0203, pl::octetPairOf(list.first(0x0015), le));
  EXPECT_EQ(0x0F01, pl::octetPairOf(list.first(0x0016), le));
  EXPECT_EQ("status reader", pl::stringOf(list.first(0x0062), le));
  pl::Reader consistency(list.first(0x0074), le);
  EXPECT_EQ(2, consistency.u16());
  // This system's values: the encapsulations of the one locator that has some, the epoch.
  auto encapsulated = list.all(0x8007);
  ASSERT_EQ(1u, encapsulated.size());
  // This parameter repeats a whole locator and adds a count and 16-bit encapsulation ids: here 2
  // ids, 1 and 3.
  pl::Reader withIds(encapsulated[0], le);
  EXPECT_EQ(0x01000000, pl::locator(withIds).kind);
  EXPECT_EQ(2u, withIds.u32());
  EXPECT_EQ(1, withIds.u16());
  EXPECT_EQ(3, withIds.u16());
  pl::Reader epoch(list.first(0x8015), le);
  // Read as one 64-bit number, so both its halves and the octets within them follow the list's
  // byte order.
  EXPECT_EQ(0x0000000100000002ull, epoch.u64());
  EXPECT_EQ(5u, pl::u32Of(list.first(0x8018), le));
  EXPECT_EQ(1u, list.first(0x8005)->value[0]);
  EXPECT_EQ(0u, list.first(0x8009)->value[0]);
  // Our endpoint lists carry vendor-specific ids before their vendor id.
  EXPECT_LT(indexOf(list, 0x800b), indexOf(list, 0x0016));
}

// The counterpart for the FullPublication fixture, tied to its values in the same way. It also
// pins the parameters that only a publication sends, such as the durability service and the
// locator filter.
void expectFullPublicationFields(const pl::List &list) {
  const bool le = list.little;
  EXPECT_EQ((pl::Guid{{0x01020304, 0x05060708, 0x090A0B0C}, 0x00000902}), pl::guidOf(list.first(0x005a), le));
  EXPECT_EQ(7415u, pl::locatorOf(list.first(0x002f), le)->port);
  EXPECT_EQ(nullptr, list.first(0x0030));
  std::optional<pl::KindAndDuration> reliability = pl::kindAndDurationOf(list.first(0x001a), le);
  EXPECT_EQ(2, reliability->kind);
  EXPECT_EQ((pl::Duration{0, 100000}), reliability->duration);
  EXPECT_EQ(0, list.first(0x0010)->value[0]);
  EXPECT_EQ(32u, pl::u32Of(list.first(0x0013), le));
  EXPECT_EQ(5u, pl::u32Of(list.first(0x0006), le));
  EXPECT_EQ((pl::Duration{1, 0}), pl::durationOf(list.first(0x0003), le));
  // The wire order is cleanup delay, history kind 1, depth 10, then the limits 100, 10 and 10.
  // That makes 8 + 5 * 4 = 28 octets, the size the scalar test expects.
  pl::Reader service(list.first(0x001e), le);
  EXPECT_EQ((pl::Duration{1, 0}), pl::duration(service));
  EXPECT_EQ(1u, service.u32());
  EXPECT_EQ(10u, service.u32());
  EXPECT_EQ(100u, service.u32());
  EXPECT_EQ(10u, service.u32());
  EXPECT_EQ(10u, service.u32());
  EXPECT_TRUE(service.atEnd());
  pl::Reader presentation(list.first(0x0021), le);
  EXPECT_EQ(2u, presentation.u32());
  EXPECT_EQ((pl::Duration{60, 0}), pl::durationOf(list.first(0x002b), le));
  EXPECT_EQ(1024u, pl::u32Of(list.first(0x0060), le));
  EXPECT_EQ((std::vector<std::string>{"A", "BC"}), pl::stringSequence(list.first(0x0029), le));
  // After the filter count and the name come a locator count, the locators and the expression. A
  // locator here is kind, address and then port, whereas the plain locator parameters put the port
  // before the address. The IPv4 address fills the last four of the 16 octets, so 127 stands at
  // index 12.
  pl::Reader filter(list.first(0x8006), le);
  EXPECT_EQ(1u, filter.u32());
  EXPECT_EQ("by line", filter.string());
  EXPECT_EQ(1u, filter.u32());
  EXPECT_EQ(1, filter.i32());
  EXPECT_EQ(127, filter.octets(16)[12]);
  EXPECT_EQ(7500u, filter.u32());
  EXPECT_EQ("line = 1", filter.string());
  // Group scope: the group's virtual GUID follows the writer's.
  EXPECT_EQ(indexOf(list, 0x8002) + 1, indexOf(list, 0x800d));
  pl::Reader topicQuery(list.first(0x8014), le);
  // The depth is aligned to 4, so three padding octets lie between this octet and the next read.
  EXPECT_EQ(1, topicQuery.u8());
  EXPECT_EQ(8u, topicQuery.u32());
  EXPECT_EQ("status writer", pl::stringOf(list.first(0x0062), le));
  EXPECT_LT(indexOf(list, 0x800b), indexOf(list, 0x0016));
}

// The standard fields every endpoint list carries, at the values a default endpoint has: the
// topic "DefaultTopic", an empty type name, the default QoS of the kind, nothing optional.
void expectDefaultEndpointFields(const pl::List &list, uint32_t entity, int32_t reliability) {
  const bool le = list.little;
  EXPECT_EQ((pl::Guid{{0x0A0B0C0D, 0x01010101, 0x02020202}, entity}), pl::guidOf(list.first(0x005a), le));
  EXPECT_EQ("DefaultTopic", pl::stringOf(list.first(0x0005), le));
  EXPECT_EQ("", pl::stringOf(list.first(0x0007), le));
  std::optional<pl::KindAndDuration> r = pl::kindAndDurationOf(list.first(0x001a), le);
  ASSERT_TRUE(r.has_value());
  // The kind comes from the caller because the defaults differ: 1 for subscriptions, 2 for
  // publications.
  EXPECT_EQ(reliability, r->kind);
  EXPECT_EQ((pl::Duration{0, 0}), r->duration);
  // Infinite is the largest signed number of seconds together with the largest fraction.
  const pl::Duration infinite{0x7FFFFFFF, 0xFFFFFFFFu};
  std::optional<pl::KindAndDuration> liveliness = pl::kindAndDurationOf(list.first(0x001b), le);
  ASSERT_TRUE(liveliness.has_value());
  EXPECT_EQ(0, liveliness->kind);
  EXPECT_EQ(infinite, liveliness->duration);
  EXPECT_EQ(0u, pl::u32Of(list.first(0x001d), le));
  EXPECT_EQ(0u, pl::u32Of(list.first(0x001f), le));
  EXPECT_EQ(infinite, pl::durationOf(list.first(0x0023), le));
  EXPECT_EQ((pl::Duration{0, 0}), pl::durationOf(list.first(0x0027), le));
  pl::Reader presentation(list.first(0x0021), le);
  EXPECT_EQ(0u, presentation.u32());
  EXPECT_EQ(0, presentation.u8());
  EXPECT_EQ(0, presentation.u8());
  EXPECT_EQ(0u, pl::u32Of(list.first(0x0025), le));
  EXPECT_EQ(0x0201, pl::octetPairOf(list.first(0x0015), le));
  EXPECT_EQ(0x0F01, pl::octetPairOf(list.first(0x0016), le));
  // These optional parameters must be missing altogether, not present with an empty value. A
  // failure prints the id in hexadecimal.
  for (uint32_t id : {0x0029u, 0x002cu, 0x002du, 0x002eu, 0x0059u, 0x0062u, 0x002fu, 0x0030u, 0x0035u}) {
    EXPECT_EQ(nullptr, list.first(id)) << std::hex << id;
  }
}

void expectDefaultSubscriptionFields(const pl::List &list) {
  // The entity id must match the GUID that the golden test gives its bare sample.
  expectDefaultEndpointFields(list, 0x00000107, 1);
  EXPECT_EQ((pl::Duration{0, 0}), pl::durationOf(list.first(0x0004), list.little));
}

void expectDefaultPublicationFields(const pl::List &list) {
  const bool le = list.little;
  expectDefaultEndpointFields(list, 0x00000102, 2);
  EXPECT_EQ(1u, pl::u32Of(list.first(0x0006), le));
  EXPECT_EQ((pl::Duration{0x7FFFFFFF, 0xFFFFFFFFu}), pl::durationOf(list.first(0x002b), le));
  pl::Reader service(list.first(0x001e), le);
  EXPECT_EQ((pl::Duration{0, 0}), pl::duration(service));
  EXPECT_EQ(0u, service.u32());
  EXPECT_EQ(1u, service.u32());
  // The three resource limits are -1, so they are read as signed numbers.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(-1, service.i32());
  EXPECT_TRUE(service.atEnd());
}

}  // namespace

// Each case goes the whole way round: encode, compare with the golden file, check the fields with
// the tests' decoder, read back through the plugin, compare the samples and encode again. A
// deliberate change of the wire form needs new golden files for both byte orders.
TEST_F(EndpointData, SubscriptionGoldenBytesInBothByteOrders) {
  DISCBuiltinTopicSubscriptionData bare;
  // The plugin support fills the sample with defaults and gives it its parameter. Only the GUID is
  // set by hand, so the default golden files record what initialization produces.
  ASSERT_TRUE(DISCBuiltinTopicSubscriptionDataPluginSupport_initializeDataEx(&bare, 1));
  bare.guid = MIGRtpsGuid{{0x0A0B0C0D, 0x01010101, 0x02020202}, 0x00000107};
  FullSubscription full;
  // Each sample serves both byte orders, so encoding must leave it unchanged for the second case.
  struct Case {
    const char *name;
    DISCBuiltinTopicSubscriptionData *sample;
    bool little;
  } cases[] = {{"subscription_default_be", &bare, false},
               {"subscription_default_le", &bare, true},
               {"subscription_full_be", &full.sample, false},
               {"subscription_full_le", &full.sample, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = encode(subscriptions, c.sample, c.little);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(golden(c.name), hex(bytes));
    std::string why;
    std::optional<pl::List> list = pl::decode(bytes, true, false, &why);
    ASSERT_TRUE(list.has_value()) << why;
    if (c.sample == &full.sample) {
      expectFullSubscriptionFields(*list);
    } else {
      expectDefaultSubscriptionFields(*list);
    }
    // The sender is given as OWN because a list from another vendor leaves different defaults for
    // what it does not name, and the comparison with the source could then fail.
    ReceivedSubscription back(subscriptions, bytes, OWN);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(0, DISCBuiltinTopicSubscriptionDataPluginSupport_compare(c.sample, back.sample(), 1)) << log.text();
    // The second encoding also catches what the compare cannot see, such as a changed order or a
    // parameter that appears or vanishes.
    EXPECT_EQ(hex(bytes), hex(encode(subscriptions, back.sample(), c.little)));
  }
  // Two cases point at this sample, so it is released only after the loop. Its parameter pointer
  // must be null afterwards and not refer to released memory.
  DISCBuiltinTopicSubscriptionDataPluginSupport_finalizeDataEx(&bare, 1);
  EXPECT_EQ(nullptr, bare.parameter);
}

// The same round trip through the writer-side endpoint, with the publication's own fields and
// golden files.
TEST_F(EndpointData, PublicationGoldenBytesInBothByteOrders) {
  DISCBuiltinTopicPublicationData bare;
  ASSERT_TRUE(DISCBuiltinTopicPublicationDataPluginSupport_initializeDataEx(&bare, 1));
  bare.guid = MIGRtpsGuid{{0x0A0B0C0D, 0x01010101, 0x02020202}, 0x00000102};
  FullPublication full;
  struct Case {
    const char *name;
    DISCBuiltinTopicPublicationData *sample;
    bool little;
  } cases[] = {{"publication_default_be", &bare, false},
               {"publication_default_le", &bare, true},
               {"publication_full_be", &full.sample, false},
               {"publication_full_le", &full.sample, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = encode(publications, c.sample, c.little);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(golden(c.name), hex(bytes));
    // The decoder puts its reason here, so a list it cannot take apart fails with an explanation.
    std::string why;
    std::optional<pl::List> list = pl::decode(bytes, true, false, &why);
    ASSERT_TRUE(list.has_value()) << why;
    if (c.sample == &full.sample) {
      expectFullPublicationFields(*list);
    } else {
      expectDefaultPublicationFields(*list);
    }
    // This sample lives for one pass of the loop, so each case reads into a new loan.
    ReceivedPublication back(publications, bytes, OWN);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(0, DISCBuiltinTopicPublicationDataPluginSupport_compare(c.sample, back.sample(), 1)) << log.text();
    EXPECT_EQ(hex(bytes), hex(encode(publications, back.sample(), c.little)));
  }
  DISCBuiltinTopicPublicationDataPluginSupport_finalizeDataEx(&bare, 1);
}

namespace {

// Builds little-endian lists by hand, so that tests can send what the plugin's writer would not:
// unknown ids, too many locators or broken values. Parameters are kept in the order added and ids
// may repeat. The adding methods return the builder so that calls can be chained.
struct ListBuilder {
  pl::List list;
  ListBuilder() {
    list.little = true;
    add(0x005a, key());
  }
  // The GUID's words are written big-endian although the list is little-endian. The same key
  // serves subscription and publication lists.
  static pl::Writer key() {
    pl::Writer w(true);
    for (uint32_t x : {0x0A000001u, 0x0A000002u, 0x0A000003u, 0x00000107u}) w.be32(x);
    return w;
  }
  ListBuilder &add(uint32_t id, const pl::Writer &w) {
    list.params.push_back({id, false, w.bytes});
    return *this;
  }
  ListBuilder &u32(uint32_t id, uint32_t v) { return add(id, pl::Writer(true).u32(v)); }
  ListBuilder &octet(uint32_t id, uint8_t v) { return add(id, pl::Writer(true).u8(v)); }
  // Writes kind, port and the 16 address octets. The separate flag is needed because a count of
  // zero is not the same as no count: 0x8007 carries the count and ids, while 0x002f and 0x0030
  // end after the address.
  ListBuilder &locator(uint32_t id, const QEXNetioLocator &l, std::vector<uint16_t> encapsulations = {},
                       bool withCount = false) {
    pl::Writer w(true);
    w.u32(static_cast<uint32_t>(l.kind)).u32(l.port);
    for (uint8_t o : l.address.network_ordered_value) w.u8(o);
    if (withCount) {
      w.u32(static_cast<uint32_t>(encapsulations.size()));
      for (uint16_t e : encapsulations) w.u16(e);
    }
    return add(id, w);
  }
  ListBuilder &vendor(uint16_t v) { return add(0x0016, pl::Writer(true).u8(uint8_t(v >> 8)).u8(uint8_t(v))); }
  Bytes bytes() const { return pl::encode(list); }
};

}  // namespace

// What a list that names nothing but the key leaves: the defaults, with this system's settings
// neutral when another vendor sent it (no virtual heartbeats expected, the standard strength 0).
TEST_F(EndpointData, DefaultsDependOnTheSender) {
  // Vendor 0 has to behave like any foreign vendor; only OWN gets this system's settings.
  for (uint16_t vendor : {OWN, FOREIGN, uint16_t(0)}) {
    SCOPED_TRACE(vendor);
    const bool own = vendor == OWN;
    ReceivedSubscription s(subscriptions, ListBuilder().bytes(), vendor);
    ASSERT_TRUE(s.ok);
    // The list holds no vendor parameter, so this value can only come from the vendor given with
    // the stream.
    EXPECT_EQ(vendor, s.p()->vendorId);
    EXPECT_EQ(own ? 1 : 0, s.p()->expectsVirtualHB);
    EXPECT_EQ(1, s.p()->durabilityQosPolicy.direct_communication);
    EXPECT_EQ(0, s.p()->disableAcks);
    EXPECT_EQ(0, s.p()->reliabilityQosPolicy.acknowledgmentKind);
    EXPECT_EQ(0, s.p()->typeConsistency.kind);
    // The default reliability follows the kind of endpoint and not the sender: 1 for the reader
    // here, 2 for the writer below.
    EXPECT_EQ(1, s.p()->reliabilityQosPolicy.kind);
    // With no locator in the list the count is 0 and this flag says so.
    EXPECT_EQ(1, s.p()->unicastLocatorEmpty);
    EXPECT_STREQ("DefaultTopic", s.p()->topic);
    EXPECT_EQ(0x80000000u, s.p()->securityAttributes);
    ReceivedPublication p(publications, ListBuilder().bytes(), vendor);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(own ? 1 : 0, p.p()->strength);
    EXPECT_EQ(2, p.p()->reliabilityQosPolicy.kind);
    EXPECT_EQ(0, p.p()->disableAcks);
    EXPECT_EQ(0, p.p()->reliabilityQosPolicy.acknowledgmentKind);
  }
  // The neutral default fills in only what is missing: a strength that a foreign sender announces
  // is kept.
  ReceivedPublication announced(publications, ListBuilder().u32(0x0006, 9).bytes(), FOREIGN);
  EXPECT_EQ(9, announced.p()->strength);
}

TEST_F(EndpointData, LocatorsKeepTheirCapacityAndMergeEncapsulations) {
  ListBuilder b;
  // 17 unicast and 5 multicast locators are one more each than the 16 and 4 that fit. Their
  // addresses differ, so none merges with another.
  for (uint8_t i = 1; i <= 17; ++i) b.locator(0x002f, udpv4(10, 0, 0, i, 7411));
  for (uint8_t i = 1; i <= 5; ++i) b.locator(0x0030, udpv4(239, 255, 0, i, 7400));
  // The same address and port with encapsulation ids changes that locator only.
  b.locator(0x8007, udpv4(10, 0, 0, 2, 7411), {1, 3}, true);
  // Cleared here so that the message counts below cover this one read.
  log.clear();
  ReceivedSubscription s(subscriptions, b.bytes(), OWN);
  // Too many locators are no error: the endpoint is accepted with as many as fit, and each kind
  // that overflows is logged once.
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(16, s.p()->unicastLocator.count);
  EXPECT_EQ(4, s.p()->multicastLocator.count);
  EXPECT_EQ(0, s.p()->unicastLocatorEmpty);
  EXPECT_EQ(2u, s.p()->unicastLocator.locators[1].encapsulationCount);
  EXPECT_EQ(3, s.p()->unicastLocator.locators[1].encapsulation[1]);
  EXPECT_EQ(0u, s.p()->unicastLocator.locators[0].encapsulationCount);
  EXPECT_EQ(1, log.count("sent a number of unicast locators"));
  EXPECT_EQ(1, log.count("sent a number of multicast locators"));
  // A publication knows no multicast list.
  ReceivedPublication p(publications, ListBuilder().locator(0x0030, udpv4(239, 255, 0, 1, 7400)).bytes(), OWN);
  ASSERT_TRUE(p.ok);
  // The multicast locator must not end up among the unicast ones either.
  EXPECT_EQ(0, p.p()->unicastLocator.count);
  EXPECT_EQ(1, p.p()->unicastLocatorEmpty);
}

// An unknown id that must be understood is noted and the endpoint kept; without the bit nothing
// changes.
TEST_F(EndpointData, UnknownMustUnderstandIdsAreNoted) {
  // The must-understand bit is 0x4000, so 0x0077 here and 0x4077 below are the same unknown id
  // without and with it.
  ReceivedSubscription plain(subscriptions, ListBuilder().u32(0x0077, 1).bytes(), FOREIGN);
  ASSERT_TRUE(plain.ok);
  EXPECT_EQ(0, plain.p()->unknownMustUnderstandParameter);
  // The queue size stands after the unknown id. Reading 7 for it shows that the reader steps over
  // the unknown value and goes on.
  ReceivedSubscription noted(subscriptions, ListBuilder().u32(0x4077, 1).u32(0x0018, 7).bytes(), FOREIGN);
  ASSERT_TRUE(noted.ok);
  EXPECT_EQ(1, noted.p()->unknownMustUnderstandParameter);
  EXPECT_EQ(7, noted.p()->recvQueueSize);
  ReceivedPublication publication(publications, ListBuilder().u32(0x4077, 1).bytes(), FOREIGN);
  ASSERT_TRUE(publication.ok);
  EXPECT_EQ(1, publication.p()->unknownMustUnderstandParameter);
}

// Access scope 3 has no standard value: a subscription sends 0 and the real scope apart, which its
// reader puts back; a publication sends 0 alone.
TEST_F(EndpointData, HighestOfferedAccessScope) {
  FullSubscription s;
  ReceivedSubscription back(subscriptions, encode(subscriptions, &s.sample, true), OWN);
  ASSERT_TRUE(back.ok);
  // The fixture's scope is 3, sent as 0 in 0x0021. The 3 can only come back from the extra
  // parameter 0x800c.
  EXPECT_EQ(3, back.p()->presentationQosPolicy.accessScope);
  FullPublication p;
  // The fixture has scope 2, with which the full publication also carries 0x800d.
  p.p.presentationQosPolicy.accessScope = 3;
  Bytes bytes = encode(publications, &p.sample, true);
  std::optional<pl::List> list = pl::decode(bytes);
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(nullptr, list->first(0x800c));
  // The group's virtual GUID goes with group scope only; raising the scope from 2 to 3 drops it.
  EXPECT_EQ(nullptr, list->first(0x800d));
  ReceivedPublication readBack(publications, bytes, OWN);
  EXPECT_EQ(0, readBack.p()->presentationQosPolicy.accessScope);
}

// A content filter that cannot be read leaves the subscription without writer-side filtering.
TEST_F(EndpointData, UnreadableContentFilterKeepsTheSubscription) {
  pl::Writer filter(true);
  filter.string("filtered").string("LineStatus").string("").string("x > 1").u32(0);
  // Cleared first, so the message checked below comes from this read.
  log.clear();
  ReceivedSubscription s(subscriptions, ListBuilder().add(0x0035, filter).bytes(), OWN);
  ASSERT_TRUE(s.ok);
  // A null filter name marks the absence of a filter, while the rest of the subscription stays
  // usable.
  EXPECT_EQ(nullptr, s.p()->contentFilterProperty.contentFilterName);
  EXPECT_TRUE(log.contains("content filter could not be deserialized"));
}

// A type code from a sender older than 4.2d is not read; the locator filter needs a pool.
TEST_F(EndpointData, TypeCodeAndLocatorFilterConditions) {
  pl::Writer tc(true);
  tc.u32(0x80000008).u16(0);
  // The octets 4, 2, 'c' and 0 in 0x8000 say version 4.2c, one letter below the limit. They stand
  // before the type code, so the version is already known when 0x8004 is reached.
  ReceivedSubscription old(subscriptions,
                           ListBuilder().add(0x8000, pl::Writer(true).u8(4).u8(2).u8('c').u8(0)).add(0x8004, tc).bytes(),
                           OWN);
  ASSERT_TRUE(old.ok);
  EXPECT_EQ(nullptr, old.p()->typeCode);
  // The smallest locator filter: one filter named "f", no locators, and the expression "x".
  pl::Writer filters(true);
  filters.u32(1).string("f").u32(0).string("x");
  Bytes bytes = ListBuilder().add(0x8006, filters).bytes();
  DISCBuiltinTopicPublicationData sample;
  ASSERT_TRUE(DISCBuiltinTopicPublicationDataPluginSupport_initializeDataEx(&sample, 1));
  // The read function takes the address of the sample pointer, so the pointer needs a variable of
  // its own.
  void *s = &sample;
  Stream own(bytes, OWN);
  // Null endpoint data means there are no pools. With nowhere to put the filter the whole read
  // fails, it is not merely skipped.
  EXPECT_FALSE(publicationPlugin()->deserializeFnc(nullptr, &s, nullptr, &own.s, 1, 1, nullptr));
  Stream foreign(bytes, FOREIGN);
  // The same octets succeed from a foreign sender, for whom 0x8006 does not have this system's
  // meaning and needs no pool.
  EXPECT_TRUE(publicationPlugin()->deserializeFnc(nullptr, &s, nullptr, &foreign.s, 1, 1, nullptr));
  // With the endpoint's pools the octets that failed above are read, so the missing pool was the
  // only obstacle.
  ReceivedPublication pooled(publications, bytes, OWN);
  ASSERT_TRUE(pooled.ok);
  ASSERT_EQ(1u, pooled.p()->locatorFilterQosProperty._seq_length);
  EXPECT_STREQ("f", pooled.p()->locatorFilterQosProperty._filter_name);
  DISCBuiltinTopicPublicationDataPluginSupport_finalizeDataEx(&sample, 1);
}

// Copies into existing buffers: names up to 254 characters; the copy compares equal.
TEST_F(EndpointData, CopiesIntoExistingBuffers) {
  FullSubscription source;
  // A loaned sample arrives with its parameter and its topic and type names, so only the
  // variable-length fields need buffers from the test.
  Endpoint::Loan loan = subscriptions.loan();
  ASSERT_NE(nullptr, loan.sample);
  auto *destination = static_cast<DISCBuiltinTopicSubscriptionData *>(loan.sample);
  // The loan has its names; the sequences need room of their own.
  uint8_t user[8], group[8], topicData[8];
  char partition[16], filter[128], names[2][256], strings[128];
  PRESProperty entries[4];
  PRESPsSubscriptionParameter *d = destination->parameter;
  // Each is set to maximum, length and buffer. The maximum of 8 is ample for the fixture's 3 and 2
  // octets, and the length starts at 0 for the copy to fill in.
  d->userDataQosPolicy = {8, 0, user};
  d->groupDataQosPolicy = {8, 0, group};
  d->topicDataQosPolicy = {8, 0, topicData};
  d->partitionQosPolicy = {16, 0, partition};
  d->contentFilterProperty.buffer = filter;
  d->contentFilterProperty.maximum = sizeof filter;
  // Property lists have two limits, 4 entries and 128 octets of strings, each with its own used
  // count starting at 0.
  d->propertyQosPolicy = {4, 0, entries, sizeof strings, 0, strings};
  d->subscriptionName = {names[0], names[1]};
  ASSERT_TRUE(subscriptionPlugin()->copySampleFnc(subscriptions.data(), destination, &source.sample));
  // The type consistency is the reader's own and not copied; everything else compares equal.
  EXPECT_NE(source.p.typeConsistency.kind, d->typeConsistency.kind);
  // Set by hand so that the one field left out of the copy does not hide a difference in the
  // others.
  d->typeConsistency = source.p.typeConsistency;
  EXPECT_EQ(0, DISCBuiltinTopicSubscriptionDataPluginSupport_compare(&source.sample, destination, 1)) << log.text();
  // 254 characters and the NUL make 255 octets, the longest topic name the copy accepts. One
  // character more must be refused and not cut short.
  memset(source.topic, 'x', 254);
  source.topic[254] = 0;
  EXPECT_TRUE(subscriptionPlugin()->copySampleFnc(subscriptions.data(), destination, &source.sample));
  source.topic[254] = 'x';
  source.topic[255] = 0;
  EXPECT_FALSE(subscriptionPlugin()->copySampleFnc(subscriptions.data(), destination, &source.sample));
  // The buffers lent with the copy's room are the test's: none goes back to a pool.
  d->userDataQosPolicy = d->groupDataQosPolicy = d->topicDataQosPolicy = {};
  d->partitionQosPolicy = {};
  d->contentFilterProperty = {};
  memset(&d->propertyQosPolicy, 0, sizeof d->propertyQosPolicy);
  d->subscriptionName = {};
  // This has to come last: giving the loan back releases what the sample still points to, so the
  // pointers to the test's arrays must be cleared before.
  subscriptions.giveBack(loan);
}

// Loans take the parameter and both names and give everything back; an endpoint without samples
// lends nothing.
TEST_F(EndpointData, LoansAndPools) {
  // The counts below are read straight from the endpoint's pools, which are reached through its
  // plugin-specific data.
  const auto *pool = static_cast<DISCBuiltinTopicPublicationDataPluginEndpointData *>(publications.data())->pool;
  FullPublication full;
  Bytes bytes = encode(publications, &full.sample, true);
  {
    // Both samples hold their loans until the end of this block, so the counts taken inside it
    // show two of each buffer.
    ReceivedPublication a(publications, bytes, OWN);
    ReceivedPublication b(publications, bytes, OWN);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(2, inUse(pool->parameterPool));
    // Two samples times two strings, the name and the role, make 4 buffers.
    EXPECT_EQ(4, inUse(pool->publicationNamePool));
    EXPECT_EQ(2, inUse(pool->locatorFilterPool));
    // Read from the same octets into separate buffers, the samples compare by content and not by
    // pointer.
    EXPECT_EQ(0, DISCBuiltinTopicPublicationDataPluginSupport_compare(a.sample(), b.sample(), 1));
  }
  REDAFastBufferPool *pools[] = {pool->parameterPool, pool->topicNamePool,     pool->typeNamePool,
                                 pool->userDataPool,  pool->groupDataPool,     pool->topicDataPool,
                                 pool->partitionPool, pool->propertyPool,      pool->locatorFilterPool,
                                 pool->publicationNamePool};
  // One buffer still in use here means that returning a sample missed a field. A pool added to the
  // plugin must be added to this list to be covered.
  for (REDAFastBufferPool *p : pools) EXPECT_EQ(0, inUse(p));
  // The same for subscriptions, with their content filters; a sample read again keeps no second
  // set of buffers.
  const auto *rp = static_cast<DISCBuiltinTopicSubscriptionDataPluginEndpointData *>(subscriptions.data())->pool;
  FullSubscription subscription;
  Bytes subscriptionBytes = encode(subscriptions, &subscription.sample, false);
  {
    ReceivedSubscription a(subscriptions, subscriptionBytes, OWN);
    ASSERT_TRUE(a.ok);
    // The sample already holds buffers from its first read. The second read has to reuse or return
    // them; otherwise the counts of 2 below would be 3.
    ASSERT_TRUE(decode(subscriptions, a.sample(), subscriptionBytes, OWN));
    ReceivedSubscription b(subscriptions, subscriptionBytes, OWN);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(2, inUse(rp->parameterPool));
    EXPECT_EQ(2, inUse(rp->contentFilterPool));
    EXPECT_EQ(2, inUse(rp->partitionPool));
    EXPECT_EQ(0, DISCBuiltinTopicSubscriptionDataPluginSupport_compare(a.sample(), b.sample(), 1));
  }
  REDAFastBufferPool *subscriptionPools[] = {rp->parameterPool,    rp->topicNamePool,     rp->typeNamePool,
                                             rp->userDataPool,     rp->groupDataPool,     rp->topicDataPool,
                                             rp->partitionPool,    rp->contentFilterPool, rp->typeCodePool,
                                             rp->propertyPool,     rp->subscriptionNamePool};
  for (REDAFastBufferPool *p : subscriptionPools) EXPECT_EQ(0, inUse(p));
  Endpoint none(publicationPlugin(), endpointLimits(PRES_TYPEPLUGIN_ENDPOINT_WRITER), PRES_TYPEPLUGIN_ENDPOINT_READER,
                2, 0);
  // The endpoint itself is created without samples; it merely has no parameter pool, and a loan
  // then gives a null sample and a log message.
  ASSERT_NE(nullptr, none.data());
  EXPECT_EQ(nullptr, static_cast<DISCBuiltinTopicPublicationDataPluginEndpointData *>(none.data())->pool->parameterPool);
  log.clear();
  EXPECT_EQ(nullptr, none.loan().sample);
  EXPECT_TRUE(log.contains("!create sample"));
}

// The keys of endpoint data: only the endpoint GUID, and the key hash of a whole list.
TEST_F(EndpointData, Keys) {
  FullPublication full;
  PRESTypePlugin *plugin = publicationPlugin();
  Stream key(64, true);
  // The key is a complete small list of 28 octets: 4 of encapsulation header with id 3, 4 for the
  // id 0x005a and the length 16 in little-endian, the 16 GUID octets, which keep their order, and
  // the 4-octet end marker.
  ASSERT_TRUE(plugin->serializeKeyFnc(publications.data(), &full.sample, &key.s, 1, 3, 1, nullptr));
  EXPECT_EQ("000300005a0010000102030405060708090a0b0c0000090201000000", hex(key.written()));
  // Left without a parameter on purpose: reading a key must fill in the GUID and touch nothing
  // that needs one.
  DISCBuiltinTopicPublicationData sample{};
  void *s = &sample;
  // The key consists of standard parameters, so it must also be readable when it comes from
  // another vendor.
  Stream in(key.written(), FOREIGN);
  ASSERT_TRUE(plugin->deserializeKeyFnc(publications.data(), &s, nullptr, &in.s, 1, 1, nullptr));
  EXPECT_EQ(0x00000902u, sample.guid.objectId);
  // Here the hash is taken from the serialized octets of a full big-endian list, without reading a
  // sample first.
  Stream whole(encode(publications, &full.sample, false), OWN);
  PRESTypePluginKeyHash hash{};
  ASSERT_TRUE(plugin->serializedSampleToKeyHashFnc(publications.data(), &whole.s, &hash, 1, nullptr));
  // The GUID is exactly 16 octets, so it fills the key hash as it stands, and no digest is formed.
  EXPECT_EQ("0102030405060708090a0b0c00000902", hex(Bytes(hash.value, hash.value + 16)));
}

// The discovery payloads another implementation sent (header vendor 0x0110): the 15 full
// announcements and the 15 keys of its closing disposes. Our plug-ins and the tests' own decoder
// read the same bytes and agree on the fields both know; what we write from them keeps those
// fields; their vendor id narrows the gate; the keys give the GUID and its hash.
#include <gtest/gtest.h>

#include <sstream>

#include "discovery/tests/discovery_fixture.h"

using namespace disctest;
namespace pl = pltest;

namespace {

struct Payload {
  uint32_t writer;  // 0x000100c2 participant, 0x000003c2 publication, 0x000004c2 subscription
  Bytes bytes;
};

std::vector<Payload> payloads() {
  std::vector<Payload> out;
  for (const std::string &line : dataLines("cyclonedds-0.10-discovery-payloads.hex")) {
    std::istringstream in(line);
    std::string writer, bytes;
    in >> writer >> bytes;
    out.push_back({static_cast<uint32_t>(std::stoul(writer, nullptr, 16)), unhex(bytes)});
  }
  return out;
}

bool isKey(const Bytes &bytes) { return bytes.size() == 28; }

// The fields both decoders know, as the tests' own decoder reads them from a list.
struct ParticipantFields {
  pl::Guid guid;
  uint32_t endpoints = 0;
  uint16_t version = 0, vendor = 0;
  pl::Duration lease;
  std::vector<std::string> locators;  // id:address:port
  Bytes userData;
  std::vector<pl::Property> properties;
  size_t binaryProperties = 99;
};

ParticipantFields participantFields(const pl::List &l) {
  ParticipantFields f;
  f.guid = *pl::guidOf(l.first(0x0050), l.little);
  f.endpoints = *pl::u32Of(l.first(0x0058), l.little);
  f.version = *pl::octetPairOf(l.first(0x0015), l.little);
  f.vendor = *pl::octetPairOf(l.first(0x0016), l.little);
  f.lease = *pl::durationOf(l.first(0x0002), l.little);
  for (uint32_t id : {0x0031u, 0x0048u, 0x0032u, 0x0033u}) {
    for (const pl::Param *p : l.all(id)) {
      pl::Locator loc = *pl::locatorOf(p, l.little);
      f.locators.push_back(std::to_string(id) + ":" + loc.ipv4() + ":" + std::to_string(loc.port));
    }
  }
  f.userData = *pl::octetSequenceOf(l.first(0x002c), l.little);
  std::optional<pl::PropertyPolicy> policy = pl::propertyPolicy(l.first(0x0059), l.little);
  if (policy) {
    f.properties = policy->value;
    f.binaryProperties = policy->binaryValue.size();
  }
  return f;
}

struct EndpointFields {
  pl::Guid guid;
  std::string topic, type;
  std::optional<pl::KindAndDuration> reliability;
  std::optional<std::vector<std::string>> partition;
  uint16_t version = 0, vendor = 0;
};

EndpointFields endpointFields(const pl::List &l) {
  EndpointFields f;
  f.guid = *pl::guidOf(l.first(0x005a), l.little);
  f.topic = *pl::stringOf(l.first(0x0005), l.little);
  f.type = *pl::stringOf(l.first(0x0007), l.little);
  f.reliability = pl::kindAndDurationOf(l.first(0x001a), l.little);
  f.partition = pl::stringSequence(l.first(0x0029), l.little);
  f.version = *pl::octetPairOf(l.first(0x0015), l.little);
  f.vendor = *pl::octetPairOf(l.first(0x0016), l.little);
  return f;
}

// What we write keeps what they sent; a reliability they left out is written as the default of
// the kind (reliable writers, best-effort readers).
void expectSame(const EndpointFields &a, const EndpointFields &b, int32_t defaultReliability) {
  EXPECT_EQ(a.guid, b.guid);
  EXPECT_EQ(a.topic, b.topic);
  EXPECT_EQ(a.type, b.type);
  ASSERT_TRUE(b.reliability.has_value());
  EXPECT_EQ(a.reliability ? a.reliability->kind : defaultReliability, b.reliability->kind);
  if (a.reliability) {
    EXPECT_EQ(a.reliability->duration, b.reliability->duration);
  }
  EXPECT_EQ(a.partition, b.partition);
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(a.vendor, b.vendor);
}

pl::Guid guidOf(const MIGRtpsGuid &g) { return pl::Guid{{g.prefix.hostId, g.prefix.appId, g.prefix.instanceId}, g.objectId}; }

class ForeignPayloads : public ::testing::Test {
 protected:
  LogCapture log;
  Endpoint participants{participantPlugin(), participantLimits()};
  Endpoint publications{publicationPlugin(), endpointLimits(PRES_TYPEPLUGIN_ENDPOINT_WRITER)};
  Endpoint subscriptions{subscriptionPlugin(), endpointLimits(PRES_TYPEPLUGIN_ENDPOINT_READER)};
  std::vector<Payload> all = payloads();

  Endpoint &endpointFor(uint32_t writer) {
    if (writer == PARTICIPANT_WRITER) return participants;
    return writer == PUBLICATION_WRITER ? publications : subscriptions;
  }
};

}  // namespace

TEST_F(ForeignPayloads, ThirtyPayloadsFifteenAnnouncementsAndFifteenKeys) {
  ASSERT_EQ(30u, all.size());
  int participant = 0, publication = 0, subscription = 0, keys = 0;
  for (const Payload &p : all) {
    if (isKey(p.bytes)) {
      ++keys;
    } else if (p.writer == PARTICIPANT_WRITER) {
      ++participant;
    } else if (p.writer == PUBLICATION_WRITER) {
      ++publication;
    } else {
      ++subscription;
    }
  }
  EXPECT_EQ(2, participant);
  EXPECT_EQ(8, publication);
  EXPECT_EQ(5, subscription);
  EXPECT_EQ(15, keys);
}

// Every announcement decodes; our record and the tests' own decoder agree; what we write from
// the record keeps those fields for the tests' decoder.
TEST_F(ForeignPayloads, AnnouncementsDecodeAndAgreeWithTheIndependentDecoder) {
  for (const Payload &p : all) {
    if (isKey(p.bytes)) continue;
    SCOPED_TRACE(hex(Bytes(p.bytes.begin() + 4, p.bytes.begin() + 24)));
    std::optional<pl::List> theirs = pl::decode(p.bytes);
    ASSERT_TRUE(theirs.has_value());
    Endpoint &e = endpointFor(p.writer);
    Endpoint::Loan loan = e.loan();
    ASSERT_NE(nullptr, loan.sample);
    ASSERT_TRUE(decode(e, loan.sample, p.bytes, FOREIGN)) << log.text();
    Bytes ours = encode(e, loan.sample, true);
    ASSERT_FALSE(ours.empty());
    std::optional<pl::List> rewritten = pl::decode(ours);
    ASSERT_TRUE(rewritten.has_value());
    if (p.writer == PARTICIPANT_WRITER) {
      const auto *s = static_cast<DISCBuiltinTopicParticipantData *>(loan.sample);
      const PRESParticipantParameter *r = s->parameter;
      ParticipantFields f = participantFields(*theirs);
      EXPECT_EQ(f.guid, guidOf(s->guid));
      EXPECT_EQ(f.endpoints, r->builtinEndpointMask);
      EXPECT_EQ(0x0201, f.version);
      EXPECT_EQ(f.version, r->protocolVersion);
      EXPECT_EQ(0x0110, f.vendor);
      EXPECT_EQ(f.vendor, r->vendorId);
      EXPECT_EQ((pl::Duration{10, 0}), f.lease);
      EXPECT_EQ(10, r->participantLivelinessLeaseDuration.sec);
      ASSERT_EQ(4u, f.locators.size());
      EXPECT_EQ("49:127.0.0.1:" + std::to_string(r->defaultUnicastLocators.locators[0].port), f.locators[0]);
      EXPECT_EQ("72:239.255.0.1:7401", f.locators[1]);
      EXPECT_EQ(239, r->defaultMulticastLocators.locators[0].address.network_ordered_value[12]);
      EXPECT_EQ(1, r->metatrafficUnicastLocators.count);
      EXPECT_EQ(7400u, r->metatrafficMulticastLocators.locators[0].port);
      EXPECT_EQ(f.userData, Bytes(r->userData._buffer, r->userData._buffer + r->userData._length));
      ASSERT_EQ(3u, f.properties.size());
      EXPECT_EQ(0u, f.binaryProperties) << "three properties, then the binary count 0";
      ASSERT_EQ(3u, r->properties._length);
      for (size_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(f.properties[i].name.c_str(), r->properties._buffer[i].name);
        EXPECT_STREQ(f.properties[i].value.c_str(), r->properties._buffer[i].value);
      }
      // The ids this reader leaves alone: the domain id 0x000f and the other vendor's.
      EXPECT_EQ(-1, r->domainId);
      ParticipantFields again = participantFields(*rewritten);
      EXPECT_EQ(f.guid, again.guid);
      EXPECT_EQ(f.endpoints, again.endpoints);
      EXPECT_EQ(f.version, again.version);
      EXPECT_EQ(f.vendor, again.vendor);
      EXPECT_EQ(f.lease, again.lease);
      EXPECT_EQ(f.locators, again.locators);
      EXPECT_EQ(f.userData, again.userData);
      ASSERT_EQ(3u, again.properties.size());
      for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f.properties[i].name, again.properties[i].name);
        EXPECT_EQ(f.properties[i].value, again.properties[i].value);
      }
      EXPECT_EQ(0u, again.binaryProperties);
      // What we skipped we do not write again as if it were ours.
      for (uint32_t id : {0x000fu, 0x8007u, 0x8019u}) EXPECT_EQ(nullptr, rewritten->first(id)) << std::hex << id;
    } else {
      EndpointFields f = endpointFields(*theirs);
      char *topic = p.writer == PUBLICATION_WRITER ? static_cast<DISCBuiltinTopicPublicationData *>(loan.sample)->parameter->topic
                                           : static_cast<DISCBuiltinTopicSubscriptionData *>(loan.sample)->parameter->topic;
      EXPECT_EQ(f.topic, topic);
      if (p.writer == SUBSCRIPTION_WRITER) {
        const auto *s = static_cast<DISCBuiltinTopicSubscriptionData *>(loan.sample);
        EXPECT_EQ(f.guid, guidOf(s->guid));
        EXPECT_EQ(f.type, s->parameter->typeName);
        EXPECT_EQ(f.reliability ? f.reliability->kind : 1, s->parameter->reliabilityQosPolicy.kind);
        EXPECT_EQ(f.partition.has_value(), s->parameter->partitionQosPolicy._length > 0);
        // The other vendor's access scope 0x800c, after its 0x0016, is not ours.
        EXPECT_EQ(0, s->parameter->presentationQosPolicy.accessScope);
        EXPECT_EQ(0x0110, s->parameter->vendorId);
      } else {
        const auto *s = static_cast<DISCBuiltinTopicPublicationData *>(loan.sample);
        EXPECT_EQ(f.guid, guidOf(s->guid));
        EXPECT_EQ(f.reliability ? f.reliability->kind : 2, s->parameter->reliabilityQosPolicy.kind);
        EXPECT_EQ(0, s->parameter->strength) << "another vendor's writer without a strength";
        EXPECT_EQ(0, s->parameter->presentationQosPolicy.accessScope);
      }
      expectSame(f, endpointFields(*rewritten), p.writer == PUBLICATION_WRITER ? 2 : 1);
      for (uint32_t id : {0x0040u, 0x0041u, 0x0073u, 0x0075u, 0x800cu}) {
        EXPECT_EQ(nullptr, rewritten->first(id)) << std::hex << id;
      }
    }
    e.giveBack(loan);
  }
}

// The payloads name their vendor before any vendor-specific id: they read the same under our own
// header as under theirs.
TEST_F(ForeignPayloads, TheirVendorIdNarrowsTheGate) {
  for (const Payload &p : all) {
    if (isKey(p.bytes)) continue;
    Endpoint &e = endpointFor(p.writer);
    Endpoint::Loan a = e.loan(), b = e.loan();
    ASSERT_TRUE(decode(e, a.sample, p.bytes, FOREIGN));
    ASSERT_TRUE(decode(e, b.sample, p.bytes, OWN));
    EXPECT_EQ(hex(encode(e, a.sample, true)), hex(encode(e, b.sample, true)));
    EXPECT_EQ(0, compareSamples(p.writer, a.sample, b.sample));
    e.giveBack(a);
    e.giveBack(b);
  }
}

// Without its 0x0016 a subscription payload shows the header gate: its 0x800c is another
// vendor's meaning under its own header or an unknown one, and access scope 1 under ours.
TEST_F(ForeignPayloads, WithoutItsVendorIdTheHeaderDecides) {
  const Payload *subscription = nullptr;
  for (const Payload &p : all) {
    if (p.writer == SUBSCRIPTION_WRITER && !isKey(p.bytes)) subscription = &p;
  }
  ASSERT_NE(nullptr, subscription);
  std::optional<pl::List> list = pl::decode(subscription->bytes);
  ASSERT_TRUE(list.has_value());
  ASSERT_NE(nullptr, list->first(0x800c));
  std::erase_if(list->params, [](const pl::Param &p) { return p.id == 0x0016; });
  Bytes stripped = pl::encode(*list);
  struct Case {
    uint16_t header;
    int32_t scope;
  } cases[] = {{FOREIGN, 0}, {0, 0}, {OWN, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.header);
    Endpoint::Loan loan = subscriptions.loan();
    ASSERT_TRUE(decode(subscriptions, loan.sample, stripped, c.header));
    const auto *s = static_cast<DISCBuiltinTopicSubscriptionData *>(loan.sample);
    EXPECT_EQ(c.scope, s->parameter->presentationQosPolicy.accessScope);
    EXPECT_EQ(c.header, s->parameter->vendorId);
    subscriptions.giveBack(loan);
  }
}

// The keys of the closing disposes: a key holds only its GUID parameter.
TEST_F(ForeignPayloads, KeysGiveTheGuidAndItsHash) {
  int read = 0;
  for (const Payload &p : all) {
    if (!isKey(p.bytes)) continue;
    Endpoint &e = endpointFor(p.writer);
    PRESTypePlugin *plugin = e.plugin();
    std::optional<pl::List> list = pl::decode(p.bytes);
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(1u, list->params.size());
    EXPECT_EQ(p.writer == PARTICIPANT_WRITER ? 0x0050u : 0x005au, list->params[0].id);
    pl::Guid expected = *pl::guidOf(&list->params[0], list->little);
    MIGRtpsGuid guid = GUID_UNKNOWN;
    ASSERT_TRUE(readKey(e, p.writer, p.bytes, FOREIGN, &guid));
    EXPECT_EQ(expected, guidOf(guid));
    Stream hashIn(p.bytes, FOREIGN);
    PRESTypePluginKeyHash hash{};
    ASSERT_TRUE(plugin->serializedSampleToKeyHashFnc(e.data(), &hashIn.s, &hash, 1, nullptr));
    EXPECT_EQ(hex(Bytes(p.bytes.begin() + 8, p.bytes.begin() + 24)), hex(Bytes(hash.value, hash.value + 16)));
    ++read;
  }
  EXPECT_EQ(15, read);
}

// What the tests' own decoder reads from another implementation's announcements (header vendor
// 0x0110), and the checks that our records of them, and what we write from those records, agree
// with it on the fields both know.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "discovery/tests/discovery_fixture.h"

namespace disctest {

// The fields both decoders know, as the tests' own decoder reads them from a list.
struct ParticipantFields {
  pltest::Guid guid;
  uint32_t endpoints = 0;
  uint16_t version = 0, vendor = 0;
  pltest::Duration lease;
  std::vector<std::string> locators;  // id:address:port
  Bytes userData;
  std::vector<pltest::Property> properties;
  size_t binaryProperties = 99;
};

inline ParticipantFields participantFields(const pltest::List &l) {
  ParticipantFields f;
  f.guid = *pltest::guidOf(l.first(0x0050), l.little);
  f.endpoints = *pltest::u32Of(l.first(0x0058), l.little);
  f.version = *pltest::octetPairOf(l.first(0x0015), l.little);
  f.vendor = *pltest::octetPairOf(l.first(0x0016), l.little);
  f.lease = *pltest::durationOf(l.first(0x0002), l.little);
  for (uint32_t id : {0x0031u, 0x0048u, 0x0032u, 0x0033u}) {
    for (const pltest::Param *p : l.all(id)) {
      pltest::Locator loc = *pltest::locatorOf(p, l.little);
      f.locators.push_back(std::to_string(id) + ":" + loc.ipv4() + ":" + std::to_string(loc.port));
    }
  }
  f.userData = *pltest::octetSequenceOf(l.first(0x002c), l.little);
  std::optional<pltest::PropertyPolicy> policy = pltest::propertyPolicy(l.first(0x0059), l.little);
  if (policy) {
    f.properties = policy->value;
    f.binaryProperties = policy->binaryValue.size();
  }
  return f;
}

struct EndpointFields {
  pltest::Guid guid;
  std::string topic, type;
  std::optional<pltest::KindAndDuration> reliability;
  std::optional<std::vector<std::string>> partition;
  uint16_t version = 0, vendor = 0;
};

inline EndpointFields endpointFields(const pltest::List &l) {
  EndpointFields f;
  f.guid = *pltest::guidOf(l.first(0x005a), l.little);
  f.topic = *pltest::stringOf(l.first(0x0005), l.little);
  f.type = *pltest::stringOf(l.first(0x0007), l.little);
  f.reliability = pltest::kindAndDurationOf(l.first(0x001a), l.little);
  f.partition = pltest::stringSequence(l.first(0x0029), l.little);
  f.version = *pltest::octetPairOf(l.first(0x0015), l.little);
  f.vendor = *pltest::octetPairOf(l.first(0x0016), l.little);
  return f;
}

// What we write keeps what they sent; a reliability they left out is written as the default of
// the kind (reliable writers, best-effort readers).
inline void expectSame(const EndpointFields &a, const EndpointFields &b, int32_t defaultReliability) {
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

inline pltest::Guid guidOf(const MIGRtpsGuid &g) { return pltest::Guid{{g.prefix.hostId, g.prefix.appId, g.prefix.instanceId}, g.objectId}; }


// Our record of an announcement (a sample of the plug-in of writer) agrees with what the tests'
// own decoder reads from its payload on the fields both know; the ids this reader leaves alone
// keep their defaults.
inline void expectRecordAgrees(uint32_t writer, const pltest::List &theirs, const void *sample) {
  if (writer == PARTICIPANT_WRITER) {
    const auto *s = static_cast<const DISCBuiltinTopicParticipantData *>(sample);
    const PRESParticipantParameter *r = s->parameter;
    ParticipantFields f = participantFields(theirs);
    EXPECT_EQ(f.guid, guidOf(s->guid));
    EXPECT_EQ(f.endpoints, r->builtinEndpointMask);
    EXPECT_EQ(0x0201, f.version);
    EXPECT_EQ(f.version, r->protocolVersion);
    EXPECT_EQ(0x0110, f.vendor);
    EXPECT_EQ(f.vendor, r->vendorId);
    EXPECT_EQ((pltest::Duration{10, 0}), f.lease);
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
    return;
  }
  EndpointFields f = endpointFields(theirs);
  if (writer == SUBSCRIPTION_WRITER) {
    const auto *s = static_cast<const DISCBuiltinTopicSubscriptionData *>(sample);
    EXPECT_EQ(f.topic, s->parameter->topic);
    EXPECT_EQ(f.guid, guidOf(s->guid));
    EXPECT_EQ(f.type, s->parameter->typeName);
    EXPECT_EQ(f.reliability ? f.reliability->kind : 1, s->parameter->reliabilityQosPolicy.kind);
    EXPECT_EQ(f.partition.has_value(), s->parameter->partitionQosPolicy._length > 0);
    // The other vendor's access scope 0x800c, after its 0x0016, is not ours.
    EXPECT_EQ(0, s->parameter->presentationQosPolicy.accessScope);
    EXPECT_EQ(0x0110, s->parameter->vendorId);
  } else {
    const auto *s = static_cast<const DISCBuiltinTopicPublicationData *>(sample);
    EXPECT_EQ(f.topic, s->parameter->topic);
    EXPECT_EQ(f.guid, guidOf(s->guid));
    EXPECT_EQ(f.reliability ? f.reliability->kind : 2, s->parameter->reliabilityQosPolicy.kind);
    EXPECT_EQ(0, s->parameter->strength) << "another vendor's writer without a strength";
    EXPECT_EQ(0, s->parameter->presentationQosPolicy.accessScope);
  }
}

// What we wrote from the record of an announcement keeps the fields the tests' decoder read from
// the announcement, and writes none of the ids we skipped as if it were ours.
inline void expectRewriteKeeps(uint32_t writer, const pltest::List &theirs, const pltest::List &rewritten) {
  if (writer == PARTICIPANT_WRITER) {
    ParticipantFields f = participantFields(theirs);
    ParticipantFields again = participantFields(rewritten);
    EXPECT_EQ(f.guid, again.guid);
    EXPECT_EQ(f.endpoints, again.endpoints);
    EXPECT_EQ(f.version, again.version);
    EXPECT_EQ(f.vendor, again.vendor);
    EXPECT_EQ(f.lease, again.lease);
    EXPECT_EQ(f.locators, again.locators);
    EXPECT_EQ(f.userData, again.userData);
    ASSERT_EQ(3u, again.properties.size());
    ASSERT_EQ(3u, f.properties.size());
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(f.properties[i].name, again.properties[i].name);
      EXPECT_EQ(f.properties[i].value, again.properties[i].value);
    }
    EXPECT_EQ(0u, again.binaryProperties);
    for (uint32_t id : {0x000fu, 0x8007u, 0x8019u}) EXPECT_EQ(nullptr, rewritten.first(id)) << std::hex << id;
    return;
  }
  expectSame(endpointFields(theirs), endpointFields(rewritten), writer == PUBLICATION_WRITER ? 2 : 1);
  for (uint32_t id : {0x0040u, 0x0041u, 0x0073u, 0x0075u, 0x800cu}) {
    EXPECT_EQ(nullptr, rewritten.first(id)) << std::hex << id;
  }
}

}  // namespace disctest

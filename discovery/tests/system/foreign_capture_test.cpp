// The tests' own reading of the other implementation's capture, on which the foreign-traffic tests
// rest: both participants, what they announce of themselves and their endpoints, their
// participant messages, and their farewell at the end (every endpoint, then the participant,
// disposed with serialized keys and no key hash).
#include <gtest/gtest.h>

#include <cstdio>

#include "discovery/tests/system/foreign_capture.h"

namespace disctest {
namespace {

TEST(ForeignCapture, BothParticipantsAnnounceThemselvesTheirEndpointsAndTheirDeparture) {
  const std::vector<std::vector<char>> datagrams = capturedDatagrams();
  ASSERT_EQ(90u, datagrams.size());
  const std::vector<MIGRtpsGuidPrefix> prefixes = capturedParticipants(datagrams);
  ASSERT_EQ(2u, prefixes.size());
  for (const MIGRtpsGuidPrefix &prefix : prefixes) {
    SCOPED_TRACE(korvane::test::hexOf(&prefix, sizeof prefix, ""));
    std::string error;
    std::optional<ForeignParticipant> f = foreignParticipant(datagrams, prefix, &error);
    ASSERT_TRUE(f.has_value()) << error;
    EXPECT_EQ(0x0110, f->headerVendor);
    EXPECT_EQ(0x0110, f->vendor);
    EXPECT_EQ((pltest::Duration{10, 0}), f->lease);
    EXPECT_EQ(0xfc3fu, f->endpointSet);
    ASSERT_EQ(4u, f->locators.size());
    EXPECT_EQ(0, f->locators[0].rfind("49:127.0.0.1:", 0)) << f->locators[0];
    EXPECT_EQ("72:239.255.0.1:7401", f->locators[1]);
    // The vendor-range ids its announcement carries (the high bit of the id) are the ones a
    // receiver reads by the header's vendor id.
    int vendorRange = 0;
    for (uint32_t id : f->participantParameterIds) vendorRange += (id & 0x8000u) != 0 ? 1 : 0;
    EXPECT_GT(vendorRange, 0);

    ASSERT_FALSE(f->endpoints.empty());
    int writers = 0, readers = 0;
    for (const ForeignEndpoint &e : f->endpoints) {
      std::printf("  %s %08x.%08x.%08x.%08x topic \"%s\" type \"%s\"\n", e.isWriter ? "writer" : "reader",
                  e.guid.prefix[0], e.guid.prefix[1], e.guid.prefix[2], e.guid.entity, e.topic.c_str(),
                  e.type.c_str());
      EXPECT_EQ(prefix.hostId, e.guid.prefix[0]);
      EXPECT_FALSE(e.topic.empty());
      EXPECT_FALSE(e.type.empty());
      (e.isWriter ? writers : readers) += 1;
    }
    EXPECT_GT(writers, 0);
    EXPECT_GT(readers, 0);

    // The participant messages name the sender itself, automatic liveliness.
    ASSERT_FALSE(f->messages.empty());
    for (const ForeignParticipant::Message &m : f->messages) {
      EXPECT_TRUE(MIGRtpsGuidPrefix_equals(prefix, m.keyPrefix));
      EXPECT_EQ(1u, m.kind);
    }

    // At the end: every endpoint it announced disposed, then the participant, each with the
    // serialized key alone and no key hash.
    EXPECT_EQ(f->endpoints.size(), f->disposedEndpoints.size());
    for (const ForeignEndpoint &e : f->endpoints) {
      bool disposed = false;
      for (const pltest::Guid &g : f->disposedEndpoints) disposed = disposed || g == e.guid;
      EXPECT_TRUE(disposed) << std::hex << e.guid.entity;
    }
    EXPECT_TRUE(f->participantDisposed);
    EXPECT_FALSE(f->disposalsCarryKeyHash);
    const CapturedData &last = f->data.back();
    EXPECT_EQ(kParticipantAnnouncer, last.writer);
    EXPECT_EQ(3u, last.statusInfo);
    EXPECT_TRUE(last.serializedKey);
  }
}

}  // namespace
}  // namespace disctest

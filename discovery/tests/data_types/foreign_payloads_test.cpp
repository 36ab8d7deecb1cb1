// The discovery payloads another implementation sent (header vendor 0x0110): the 15 full
// announcements and the 15 keys of its closing disposes. Our plug-ins and the tests' own decoder
// read the same bytes and agree on the fields both know; what we write from them keeps those
// fields; their vendor id narrows the gate; the keys give the GUID and its hash.
#include <gtest/gtest.h>

#include <sstream>

#include "discovery/tests/fixtures/discovery_fixture.h"
#include "discovery/tests/fixtures/foreign_fields.h"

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
    expectRecordAgrees(p.writer, *theirs, loan.sample);
    expectRewriteKeeps(p.writer, *theirs, *rewritten);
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

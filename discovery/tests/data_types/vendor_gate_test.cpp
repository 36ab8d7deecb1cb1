// The vendor gate: a parameter of id 0x8000 and above carries this system's meaning only when the
// message that brought the list came from this system (the stream's vendor id) and no vendor-id
// parameter read so far names another vendor. A vendor-id parameter narrows, never widens.
#include <gtest/gtest.h>

#include "discovery/tests/fixtures/discovery_fixture.h"

using namespace disctest;
namespace pl = pltest;

namespace {

struct Row {
  const char *what;
  uint16_t header;                   // the sender's vendor id (0: unknown)
  int vendorParameter;               // -1 none, 0 before the vendor-specific id, 1 after it
  uint16_t listVendor;               // what that parameter names
  bool read;
};

const Row ROWS[] = {
    {"own header, no vendor id", OWN, -1, 0, true},
    {"own header, another vendor named after the id", OWN, 1, FOREIGN, true},
    {"own header, another vendor named before the id", OWN, 0, FOREIGN, false},
    {"own header, this vendor named before the id", OWN, 0, OWN, true},
    {"foreign header, no vendor id", FOREIGN, -1, 0, false},
    {"foreign header naming this vendor", FOREIGN, 0, OWN, false},
    {"unknown header", 0, -1, 0, false},
    {"unknown header naming this vendor", 0, 0, OWN, false},
};

Bytes list(uint32_t keyId, uint32_t entity, const Row &row, uint32_t vendorSpecificId, const pl::Writer &value) {
  pl::List l;
  l.little = true;
  pl::Writer key(true);
  for (uint32_t x : {0x0A000001u, 0x0A000002u, 0x0A000003u, entity}) key.be32(x);
  l.params.push_back({keyId, false, key.bytes});
  pl::Writer vendor(true);
  vendor.u8(uint8_t(row.listVendor >> 8)).u8(uint8_t(row.listVendor));
  if (row.vendorParameter == 0) l.params.push_back({0x0016, false, vendor.bytes});
  l.params.push_back({vendorSpecificId, false, value.bytes});
  if (row.vendorParameter == 1) l.params.push_back({0x0016, false, vendor.bytes});
  return pl::encode(l);
}

class VendorGate : public ::testing::Test {
 protected:
  LogCapture log;
  Endpoint participants{participantPlugin(), participantLimits()};
  Endpoint publications{publicationPlugin(), endpointLimits(PRES_TYPEPLUGIN_ENDPOINT_WRITER)};
  Endpoint subscriptions{subscriptionPlugin(), endpointLimits(PRES_TYPEPLUGIN_ENDPOINT_READER)};

  template <typename Sample, typename Check>
  void read(Endpoint &e, const Bytes &bytes, uint16_t vendor, Check check) {
    Endpoint::Loan loan = e.loan();
    ASSERT_NE(nullptr, loan.sample);
    ASSERT_TRUE(decode(e, loan.sample, bytes, vendor));
    check(static_cast<Sample *>(loan.sample)->parameter);
    e.giveBack(loan);
  }
};

}  // namespace

TEST_F(VendorGate, TableOfSendersAndVendorIds) {
  for (const Row &row : ROWS) {
    SCOPED_TRACE(row.what);
    // The subscription's disabled acknowledgments (0x8005), the publication's topic queries
    // (0x8014) and the participant's domain id (0x800f).
    read<DISCBuiltinTopicSubscriptionData>(subscriptions, list(0x005a, 0x107, row, 0x8005, pl::Writer(true).u8(1)),
                                           row.header, [&](const PRESPsSubscriptionParameter *p) {
                                             EXPECT_EQ(row.read ? 1 : 0, p->disableAcks);
                                           });
    read<DISCBuiltinTopicPublicationData>(publications,
                                          list(0x005a, 0x102, row, 0x8014, pl::Writer(true).u8(1).u32(8)), row.header,
                                          [&](const PRESPsPublicationParameter *p) {
                                            EXPECT_EQ(row.read ? 8 : 0, p->topicQueryPublicationProperty.sessionDepth);
                                          });
    read<DISCBuiltinTopicParticipantData>(participants, list(0x0050, 0x1c1, row, 0x800f, pl::Writer(true).u32(5)),
                                          row.header, [&](const PRESParticipantParameter *p) {
                                            EXPECT_EQ(row.read ? 5 : -1, p->domainId);
                                          });
  }
}

// From another vendor, a vendor-range id with the must-understand bit is that vendor's business:
// skipped, the sample kept. From this system it is one the reader does not know.
TEST_F(VendorGate, VendorRangeMustUnderstandFromAnotherVendorIsSkipped) {
  Row row{"", FOREIGN, -1, 0, false};
  Bytes bytes = list(0x0050, 0x1c1, row, 0xC0AA, pl::Writer(true).u32(1));
  read<DISCBuiltinTopicParticipantData>(participants, bytes, FOREIGN,
                                        [](const PRESParticipantParameter *p) { EXPECT_EQ(-1, p->domainId); });
  read<DISCBuiltinTopicSubscriptionData>(subscriptions, list(0x005a, 0x107, row, 0xC0AA, pl::Writer(true).u32(1)),
                                         FOREIGN, [](const PRESPsSubscriptionParameter *p) {
                                           EXPECT_EQ(0, p->unknownMustUnderstandParameter);
                                         });
}

// Our own endpoint lists carry vendor-specific ids before their vendor id: whole under our own
// header, without this system's values under another.
TEST_F(VendorGate, OwnEndpointListsReadBackWholeOnlyUnderTheOwnHeader) {
  FullSubscription s;
  Bytes subscription = encode(subscriptions, &s.sample, true);
  read<DISCBuiltinTopicSubscriptionData>(subscriptions, subscription, OWN, [](const PRESPsSubscriptionParameter *p) {
    EXPECT_EQ(1, p->disableAcks);
    EXPECT_EQ(1, p->reliabilityQosPolicy.acknowledgmentKind);
    EXPECT_EQ(3, p->presentationQosPolicy.accessScope);
    EXPECT_EQ(0x0000000100000002LL, p->_propertyChangeEpoch);
  });
  read<DISCBuiltinTopicSubscriptionData>(subscriptions, subscription, FOREIGN,
                                         [](const PRESPsSubscriptionParameter *p) {
                                           EXPECT_EQ(0, p->disableAcks);
                                           EXPECT_EQ(0, p->reliabilityQosPolicy.acknowledgmentKind);
                                           EXPECT_EQ(0, p->presentationQosPolicy.accessScope);
                                           EXPECT_EQ(0x0F01, p->vendorId) << "the list names the vendor";
                                         });
  FullPublication w;
  Bytes publication = encode(publications, &w.sample, false);
  read<DISCBuiltinTopicPublicationData>(publications, publication, OWN, [](const PRESPsPublicationParameter *p) {
    EXPECT_EQ(2, p->reliabilityQosPolicy.acknowledgmentKind);
    EXPECT_EQ(1u, p->locatorFilterQosProperty._seq_length);
    EXPECT_EQ(0x000001C8u, p->groupVirtualGuid.objectId);
  });
  read<DISCBuiltinTopicPublicationData>(publications, publication, 0, [](const PRESPsPublicationParameter *p) {
    EXPECT_EQ(0, p->reliabilityQosPolicy.acknowledgmentKind);
    EXPECT_EQ(0u, p->locatorFilterQosProperty._seq_length);
    EXPECT_EQ(5, p->strength) << "standard values are read from everyone";
  });
}

// A value of this system's that the gate passes over counts as not carried: the record takes the
// neutral value for another vendor's reader, not the one this system's readers have by default.
TEST_F(VendorGate, APassedOverValueLeavesTheNeutralDefault) {
  Row row{"", OWN, 0, FOREIGN, false};
  read<DISCBuiltinTopicSubscriptionData>(subscriptions, list(0x005a, 0x107, row, 0x8009, pl::Writer(true).u8(1)), OWN,
                                         [](const PRESPsSubscriptionParameter *p) {
                                           EXPECT_EQ(0, p->expectsVirtualHB);
                                         });
  Row own{"", OWN, -1, 0, true};
  read<DISCBuiltinTopicSubscriptionData>(subscriptions, list(0x005a, 0x107, own, 0x8009, pl::Writer(true).u8(0)), OWN,
                                         [](const PRESPsSubscriptionParameter *p) {
                                           EXPECT_EQ(0, p->expectsVirtualHB) << "read: not the default 1";
                                         });
}

// The highest-offered access scope is this system's own, carried apart in its scope parameter:
// the standard presentation parameter holds the three standard scopes only, whoever sends it, and
// the scope parameter no other (what it held would go out in the standard parameter).
TEST_F(VendorGate, PresentationHoldsOnlyTheStandardScopes) {
  auto presentation = [](int32_t scope) {
    pl::List l;
    l.little = true;
    pl::Writer key(true);
    for (uint32_t x : {0x0A000001u, 0x0A000002u, 0x0A000003u, 0x107u}) key.be32(x);
    l.params.push_back({0x005a, false, key.bytes});
    l.params.push_back({0x0021, false, pl::Writer(true).u32(uint32_t(scope)).u8(1).u8(0).bytes});
    return pl::encode(l);
  };
  for (uint16_t sender : {OWN, FOREIGN, uint16_t(0)}) {
    SCOPED_TRACE(sender);
    read<DISCBuiltinTopicSubscriptionData>(subscriptions, presentation(2), sender,
                                           [](const PRESPsSubscriptionParameter *p) {
                                             EXPECT_EQ(2, p->presentationQosPolicy.accessScope);
                                             EXPECT_EQ(1, p->presentationQosPolicy.coherentAccess);
                                           });
    for (int32_t scope : {3, -1, 7}) {
      Endpoint::Loan loan = subscriptions.loan();
      ASSERT_NE(nullptr, loan.sample);
      EXPECT_FALSE(decode(subscriptions, loan.sample, presentation(scope), sender)) << scope;
      subscriptions.giveBack(loan);
      loan = publications.loan();
      EXPECT_FALSE(decode(publications, loan.sample, presentation(scope), sender)) << scope;
      publications.giveBack(loan);
    }
  }
  // This system's scope parameter holds the three and the highest-offered one.
  for (int32_t scope : {3, 4, -1}) {
    SCOPED_TRACE(scope);
    Row own{"", OWN, -1, 0, true};
    Bytes bytes = list(0x005a, 0x107, own, 0x800c, pl::Writer(true).u32(uint32_t(scope)));
    Endpoint::Loan loan = subscriptions.loan();
    ASSERT_NE(nullptr, loan.sample);
    EXPECT_EQ(scope == 3, decode(subscriptions, loan.sample, bytes, OWN));
    if (scope == 3) {
      EXPECT_EQ(3, static_cast<DISCBuiltinTopicSubscriptionData *>(loan.sample)->parameter->presentationQosPolicy.accessScope);
    }
    subscriptions.giveBack(loan);
  }
}

// Participant data: golden bytes in both byte orders checked field by field by the tests' own
// decoder, round trips, defaults, limits, tokens, the bare list forms and the loans.
#include <gtest/gtest.h>

#include "discovery/tests/fixtures/discovery_fixture.h"

using namespace disctest;
namespace pl = pltest;

namespace {

class ParticipantData : public ::testing::Test {
 protected:
  LogCapture log;
  PRESTypePlugin *plugin = participantPlugin();
  Endpoint reader{plugin, participantLimits()};
};

using ReceivedParticipant = disctest::Received<DISCBuiltinTopicParticipantData>;

std::string golden(const std::string &name) {
  std::vector<std::string> lines = dataLines("golden/" + name + ".hex");
  return lines.empty() ? std::string() : lines[0];
}

// The fields of the fully populated participant, as the tests' own decoder reads them.
void expectFullParticipantFields(const pl::List &list) {
  const bool le = list.little;
  pl::Guid guid{{0x01020304, 0x05060708, 0x090A0B0C}, 0x000001C1};
  EXPECT_EQ(guid, pl::guidOf(list.first(0x0050), le));
  EXPECT_EQ(0x00000C3Fu, pl::u32Of(list.first(0x0058), le));
  EXPECT_EQ(0x0203, pl::octetPairOf(list.first(0x0015), le));
  EXPECT_EQ(0x0F01, pl::octetPairOf(list.first(0x0016), le));
  std::optional<pl::PropertyPolicy> properties = pl::propertyPolicy(list.first(0x0059), le);
  ASSERT_TRUE(properties.has_value());
  ASSERT_EQ(2u, properties->value.size());
  EXPECT_EQ("dds.sys_info.hostname", properties->value[0].name);
  EXPECT_EQ("keldrane", properties->value[0].value);
  EXPECT_EQ("4242", properties->value[1].value);
  EXPECT_TRUE(properties->binaryValue.empty());
  auto unicast = list.all(0x0031);
  ASSERT_EQ(2u, unicast.size());
  EXPECT_EQ("127.0.0.1", pl::locatorOf(unicast[0], le)->ipv4());
  EXPECT_EQ(7411u, pl::locatorOf(unicast[0], le)->port);
  EXPECT_EQ(0x01000000, pl::locatorOf(unicast[1], le)->kind);
  EXPECT_EQ("239.255.0.1", pl::locatorOf(list.first(0x0048), le)->ipv4());
  EXPECT_EQ(7410u, pl::locatorOf(list.first(0x0032), le)->port);
  EXPECT_EQ(7400u, pl::locatorOf(list.first(0x0033), le)->port);
  auto keys = list.all(0x0012);
  ASSERT_EQ(2u, keys.size());
  EXPECT_EQ(0x22u, pl::u32Of(keys[1], le));
  EXPECT_EQ((pl::Duration{30, 0x80000000u}), pl::durationOf(list.first(0x0002), le));
  EXPECT_EQ((pl::Bytes{'h', 'e', 'l', 'l', 'o'}), pl::octetSequenceOf(list.first(0x002c), le));
  EXPECT_EQ("Keldrane station", pl::stringOf(list.first(0x0062), le));
  std::optional<pl::DataHolder> identity = pl::dataHolder(list.first(0x1001), le);
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ("DDS:Auth:PKI-DH:1.0", identity->classId);
  ASSERT_EQ(2u, identity->properties.size());
  EXPECT_EQ("dds.ca.sn", identity->properties[1].name);
  ASSERT_EQ(1u, identity->binaryProperties.size());
  EXPECT_EQ((pl::Bytes{1, 2, 3}), identity->binaryProperties[0].value);
  std::optional<pl::DataHolder> permissions = pl::dataHolder(list.first(0x1002), le);
  ASSERT_TRUE(permissions.has_value());
  EXPECT_EQ("DDS:Access:Permissions:1.0", permissions->classId);
  // This system's own values.
  pl::Reader product(list.first(0x8000), le);
  EXPECT_EQ((pl::Bytes{5, 3, 'a', 1}), product.octets(4));
  EXPECT_EQ(2u, pl::u32Of(list.first(0x8001), le));
  EXPECT_EQ("line 1", pl::stringOf(list.first(0x800a), le));
  EXPECT_EQ(3u, pl::u32Of(list.first(0x800e), le));
  EXPECT_EQ(7u, pl::u32Of(list.first(0x800f), le));
  pl::Reader transport(list.first(0x8010), le);
  EXPECT_EQ(2u, transport.u32());
  EXPECT_EQ(1u, transport.u32());
  EXPECT_EQ(65507u, transport.u32());
  EXPECT_EQ((pl::Duration{10, 0}), pl::durationOf(list.first(0x8016), le));
  EXPECT_EQ(0x9u, pl::u32Of(list.first(0x8017), le));
  EXPECT_EQ(1u, pl::u32Of(list.first(0x8003), le));
  // The 0x0016 stands before every vendor-specific id, as the standard's readers need.
  std::vector<uint32_t> ids = list.ids();
  auto vendorAt = std::find(ids.begin(), ids.end(), 0x0016u);
  for (auto it = ids.begin(); it != vendorAt; ++it) EXPECT_LT(*it, 0x8000u);
}

// The fields of the default participant: only what every announcement carries, with the
// standard lease of 100 s and no locators, user data, properties or tokens.
void expectDefaultParticipantFields(const pl::List &list) {
  const bool le = list.little;
  EXPECT_EQ((pl::Guid{{0x0A0B0C0D, 0x01010101, 0x02020202}, 0x000001C1}), pl::guidOf(list.first(0x0050), le));
  EXPECT_EQ(0u, pl::u32Of(list.first(0x0058), le));
  EXPECT_EQ(0x0201, pl::octetPairOf(list.first(0x0015), le));
  EXPECT_EQ(0x0F01, pl::octetPairOf(list.first(0x0016), le));
  EXPECT_EQ((pl::Duration{100, 0}), pl::durationOf(list.first(0x0002), le));
  for (uint32_t id : {0x0031u, 0x0048u, 0x0032u, 0x0033u, 0x002cu, 0x0059u, 0x0062u, 0x1001u, 0x1002u, 0x0012u}) {
    EXPECT_EQ(nullptr, list.first(id)) << std::hex << id;
  }
  EXPECT_EQ(-1, static_cast<int32_t>(*pl::u32Of(list.first(0x800f), le)));
  std::vector<uint32_t> ids = list.ids();
  auto vendorAt = std::find(ids.begin(), ids.end(), 0x0016u);
  for (auto it = ids.begin(); it != vendorAt; ++it) EXPECT_LT(*it, 0x8000u);
}

}  // namespace

// Default and fully populated data, both byte orders: our bytes equal the committed ones, the tests'
// own decoder reads them field by field, they read back equal and write again byte for byte.
TEST_F(ParticipantData, GoldenBytesInBothByteOrders) {
  DISCBuiltinTopicParticipantData bare;
  PRESParticipantParameter defaults;
  memset(&bare, 0, sizeof bare);
  bare.parameter = &defaults;
  DISCBuiltinTopicParticipantDataPluginSupport_setDefaultParameterValues(&bare);
  bare.guid = MIGRtpsGuid{{0x0A0B0C0D, 0x01010101, 0x02020202}, 0x000001C1};
  defaults.vendorId = OWN;
  FullParticipant full;
  struct Case {
    const char *name;
    DISCBuiltinTopicParticipantData *sample;
    bool little;
  } cases[] = {{"participant_default_be", &bare, false},
               {"participant_default_le", &bare, true},
               {"participant_full_be", &full.sample, false},
               {"participant_full_le", &full.sample, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = encode(reader, c.sample, c.little);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(c.little ? 3 : 2, bytes[1]);
    EXPECT_EQ(golden(c.name), hex(bytes));
    std::string why;
    std::optional<pl::List> list = pl::decode(bytes, true, false, &why);
    ASSERT_TRUE(list.has_value()) << why;
    if (c.sample == &full.sample) {
      expectFullParticipantFields(*list);
    } else {
      expectDefaultParticipantFields(*list);
    }
    // The exact size is what the writer writes without its header.
    EXPECT_EQ(bytes.size() - 4, DISCBuiltinTopicParticipantDataPlugin_getSerializedSampleSize(c.sample));
    ReceivedParticipant back(reader, bytes, OWN);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(0, DISCBuiltinTopicParticipantDataPluginSupport_compare(c.sample, back.sample()));
    EXPECT_EQ(hex(bytes), hex(encode(reader, back.sample(), c.little)));
  }
}

namespace {

// A list of the tests' own making: parameters in order, with the encapsulation header.
struct ListBuilder {
  pl::List list;
  explicit ListBuilder(bool little = true) { list.little = little; }
  ListBuilder &add(uint32_t id, const pl::Writer &w, bool extended = false) {
    list.params.push_back({id, extended, w.bytes});
    return *this;
  }
  ListBuilder &u32(uint32_t id, uint32_t v) { return add(id, pl::Writer(list.little).u32(v)); }
  ListBuilder &guid(uint32_t id, const pl::Guid &g) {
    pl::Writer w(list.little);
    for (uint32_t x : g.prefix) w.be32(x);
    w.be32(g.entity);
    return add(id, w);
  }
  ListBuilder &locator(uint32_t id, const QEXNetioLocator &l) {
    pl::Writer w(list.little);
    w.u32(static_cast<uint32_t>(l.kind)).u32(l.port);
    for (uint8_t o : l.address.network_ordered_value) w.u8(o);
    return add(id, w);
  }
  ListBuilder &vendor(uint16_t v) { return add(0x0016, pl::Writer(list.little).u8(uint8_t(v >> 8)).u8(uint8_t(v))); }
  Bytes bytes() const { return pl::encode(list); }
};

const pl::Guid REMOTE{{0x0A000001, 0x0A000002, 0x0A000003}, 0x000001C1};

}  // namespace

// An announcement without a lease gets the standard 100 s, whoever sent it: with an infinite
// default the remote record would never expire.
TEST_F(ParticipantData, AbsentLeaseIsTheStandardHundredSeconds) {
  for (uint16_t vendor : {OWN, FOREIGN, uint16_t(0)}) {
    ReceivedParticipant r(reader, ListBuilder().guid(0x0050, REMOTE).bytes(), vendor);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(100, r.p()->participantLivelinessLeaseDuration.sec);
    EXPECT_EQ(0u, r.p()->participantLivelinessLeaseDuration.frac);
    EXPECT_EQ(vendor, r.p()->vendorId) << "the record's vendor starts as the sender's";
  }
  ReceivedParticipant announced(reader, ListBuilder().guid(0x0050, REMOTE).add(0x0002, pl::Writer(true).u32(10).u32(0)).bytes(),
                     FOREIGN);
  EXPECT_EQ(10, announced.p()->participantLivelinessLeaseDuration.sec);
}

TEST_F(ParticipantData, LocatorListsKeepTheirCapacityAndLogTheRest) {
  ListBuilder b;
  b.guid(0x0050, REMOTE);
  for (uint32_t i = 0; i < 17; ++i) b.locator(0x0031, udpv4(10, 0, 0, uint8_t(i + 1), 7411));
  for (uint32_t i = 0; i < 5; ++i) b.locator(0x0033, udpv4(239, 255, 0, uint8_t(i + 1), 7400));
  log.clear();
  ReceivedParticipant r(reader, b.bytes(), OWN);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(16, r.p()->defaultUnicastLocators.count);
  EXPECT_EQ(16, r.p()->defaultUnicastLocators.locators[15].address.network_ordered_value[15]);
  EXPECT_EQ(4, r.p()->metatrafficMulticastLocators.count);
  EXPECT_EQ(1, log.count("sent a number of default unicast locators"));
  EXPECT_EQ(1, log.count("sent a number of metatraffic multicast locators"));
  EXPECT_TRUE(log.contains("host=0x0A000001"));
}

TEST_F(ParticipantData, AFifthManagerKeyRefusesTheAnnouncement) {
  ListBuilder b;
  b.guid(0x0050, REMOTE);
  for (uint32_t k = 1; k <= 4; ++k) b.u32(0x0012, k);
  ReceivedParticipant four(reader, b.bytes(), OWN);
  ASSERT_TRUE(four.ok);
  EXPECT_EQ(4, four.p()->managerKeyCount);
  EXPECT_EQ(4u, four.p()->managerKey[3]);
  b.u32(0x0012, 5);
  ReceivedParticipant five(reader, b.bytes(), OWN);
  EXPECT_FALSE(five.ok);
}

// The user-data pool holds 64 octets: 64 are read, 65 refuse the announcement.
TEST_F(ParticipantData, UserDataAtThePoolSizeAndOneOctetOver) {
  for (size_t n : {size_t(64), size_t(65)}) {
    log.clear();
    ReceivedParticipant r(reader, ListBuilder().guid(0x0050, REMOTE).add(0x002c, pl::Writer(true).octetSequence(Bytes(n, 7))).bytes(),
               FOREIGN);
    EXPECT_EQ(n == 64, r.ok != 0) << n;
    if (n == 64) {
      EXPECT_EQ(64u, r.p()->userData._length);
    } else {
      EXPECT_TRUE(log.contains("unmatched max length in sequence: 64"));
    }
  }
}

// User data whose parameter body passes 0xFFFF octets goes out with the extended header and reads
// back through it.
TEST_F(ParticipantData, ExtendedHeaderAboveSixtyFourKilobytes) {
  Endpoint big(plugin, participantLimits(70000));
  for (size_t n : {size_t(65528), size_t(65529)}) {
    SCOPED_TRACE(n);
    FullParticipant full;
    Bytes data(n, 0x5A);
    full.p.userData = {static_cast<uint32_t>(n), static_cast<uint32_t>(n), data.data()};
    Bytes bytes = encode(big, &full.sample, true);
    ASSERT_FALSE(bytes.empty());
    std::optional<pl::List> list = pl::decode(bytes);
    ASSERT_TRUE(list.has_value());
    const pl::Param *userData = list->first(0x002c);
    ASSERT_NE(nullptr, userData);
    EXPECT_EQ(n == 65529, userData->extended);
    EXPECT_EQ(data, pl::octetSequenceOf(userData, true));
    EXPECT_EQ(bytes.size() - 4, DISCBuiltinTopicParticipantDataPlugin_getSerializedSampleSize(&full.sample));
    ReceivedParticipant r(big, bytes, OWN);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(n, r.p()->userData._length);
  }
}

// Unknown ids: skipped without the must-understand bit; a standard one with it refuses the
// announcement; a vendor one with it from another vendor is not this system's to understand.
TEST_F(ParticipantData, MustUnderstandRefusesOnlyStandardIds) {
  struct Case {
    uint32_t id;
    uint16_t vendor;
    bool accepted;
  } cases[] = {{0x0077, OWN, true}, {0x4077, OWN, false}, {0x4014, FOREIGN, false},
               {0xC0AA, FOREIGN, true}, {0xC0AA, 0, true}, {0xC0AA, OWN, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    ReceivedParticipant r(reader, ListBuilder().guid(0x0050, REMOTE).u32(c.id, 1).u32(0x0058, 3).bytes(), c.vendor);
    EXPECT_EQ(c.accepted, r.ok != 0);
    if (c.accepted) {
      EXPECT_EQ(3u, r.p()->builtinEndpointMask);
    }
  }
}

// Every value is read inside its parameter: a lease whose parameter is only 4 octets long fails,
// even though the next parameter's octets would complete it. A value that reads less than its
// parameter is followed by the next parameter at its place.
TEST_F(ParticipantData, ValuesAreReadWithinTheirParameter) {
  ReceivedParticipant shortLease(reader, ListBuilder().guid(0x0050, REMOTE).u32(0x0002, 10).u32(0x0058, 0).bytes(), OWN);
  EXPECT_FALSE(shortLease.ok);
  ReceivedParticipant longMask(reader,
                    ListBuilder().guid(0x0050, REMOTE).add(0x0058, pl::Writer(true).u32(5).u32(0xFFFFFFFF)).u32(0x000f, 9).bytes(),
                    OWN);
  ASSERT_TRUE(longMask.ok);
  EXPECT_EQ(5u, longMask.p()->builtinEndpointMask);
}

TEST_F(ParticipantData, EncapsulationHeaders) {
  Bytes bytes = ListBuilder(false).guid(0x0050, REMOTE).bytes();
  ReceivedParticipant bigEndian(reader, bytes, OWN);
  ASSERT_TRUE(bigEndian.ok);
  EXPECT_EQ(0x0A000001u, bigEndian.sample()->guid.prefix.hostId);
  bytes[1] = 0x01;  // plain CDR: not a parameter list
  ReceivedParticipant cdr(reader, bytes, OWN);
  EXPECT_FALSE(cdr.ok);
}

// The legacy address parameters: 0.0.0.0 adds nothing, 10.0.0.1 a UDPv4 metatraffic locator.
TEST_F(ParticipantData, LegacyMetatrafficAddress) {
  ReceivedParticipant r(reader,
             ListBuilder(false).guid(0x0050, REMOTE).u32(0x000c, 0).u32(0x000c, 0x0A000001).u32(0x000d, 7410).bytes(),
             OWN);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(1, r.p()->metatrafficUnicastLocators.count);
  const QEXNetioLocator &l = r.p()->metatrafficUnicastLocators.locators[0];
  EXPECT_EQ(1, l.kind);
  EXPECT_EQ(10, l.address.network_ordered_value[12]);
  EXPECT_EQ(1, l.address.network_ordered_value[15]);
  EXPECT_EQ(7410u, l.port);
}

namespace {

pl::Writer token(const std::string &classId, size_t properties, size_t valueLength) {
  pl::Writer w(true);
  w.string(classId).u32(static_cast<uint32_t>(properties));
  for (size_t i = 0; i < properties; ++i) w.string("name" + std::to_string(i)).string(std::string(valueLength, 'v'));
  w.u32(0);
  return w;
}

}  // namespace

// A token that cannot be read whole leaves the participant without one (and accepted); one that
// fits a pool buffer takes it, a larger one comes from the heap, and each goes back where it came
// from when the sample is returned.
TEST_F(ParticipantData, SecurityTokens) {
  const auto *pool = static_cast<DISCBuiltinTopicParticipantDataPluginEndpointData *>(reader.data())->pool;
  {
    pl::Writer cut = token("DDS:Auth:PKI-DH:1.0", 2, 4);
    cut.bytes.resize(cut.bytes.size() - 6);  // ends inside the binary-property count's padding
    log.clear();
    ReceivedParticipant r(reader, ListBuilder().guid(0x0050, REMOTE).add(0x1001, cut).bytes(), FOREIGN);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(PRESDataHolder_isEmpty(&r.p()->identityToken));
    EXPECT_TRUE(log.contains("deserialize identity token. Treating remote participant as unsecure."));
    EXPECT_EQ(0, inUse(pool->identityTokenPool));
  }
  {
    ReceivedParticipant small(reader, ListBuilder().guid(0x0050, REMOTE).add(0x1001, token("c", 2, 8)).bytes(), FOREIGN);
    ASSERT_TRUE(small.ok);
    ASSERT_NE(nullptr, small.p()->identityToken.classId);
    EXPECT_STREQ("c", small.p()->identityToken.classId);
    EXPECT_STREQ("vvvvvvvv", small.p()->identityToken.properties._buffer[1].value);
    EXPECT_EQ(1, inUse(pool->identityTokenPool));
    ReceivedParticipant large(reader, ListBuilder().guid(0x0050, REMOTE).add(0x1002, token("c", 2, 600)).bytes(), FOREIGN);
    ASSERT_TRUE(large.ok);
    EXPECT_EQ(600u, strlen(large.p()->permissionsToken.properties._buffer[0].value));
    EXPECT_EQ(0, inUse(pool->permissionsTokenPool));
  }
  EXPECT_EQ(0, inUse(pool->identityTokenPool));
}

// A loan and its return leave every pool where it started; the parameter pool lends what it has,
// then the loan fails.
TEST_F(ParticipantData, LoansReturnEveryBuffer) {
  const auto *pool = static_cast<DISCBuiltinTopicParticipantDataPluginEndpointData *>(reader.data())->pool;
  FullParticipant full;
  Bytes bytes = encode(reader, &full.sample, true);
  std::vector<Endpoint::Loan> loans;
  for (int i = 0; i < 8; ++i) {
    loans.push_back(reader.loan());
    ASSERT_NE(nullptr, loans.back().sample);
    ASSERT_TRUE(decode(reader, loans.back().sample, bytes, OWN));
    ASSERT_TRUE(decode(reader, loans.back().sample, bytes, OWN)) << "a sample read twice keeps no second buffer";
  }
  EXPECT_EQ(8, inUse(pool->parameterPool));
  EXPECT_EQ(16, inUse(pool->participantNamePool));
  log.clear();
  EXPECT_EQ(nullptr, reader.loan().sample);
  EXPECT_TRUE(log.contains("!create sample"));
  for (const Endpoint::Loan &l : loans) reader.giveBack(l);
  REDAFastBufferPool *pools[] = {pool->parameterPool,       pool->userDataPool,        pool->propertyListPool,
                                 pool->participantNamePool, pool->transportInfoPool,   pool->identityTokenPool,
                                 pool->permissionsTokenPool};
  for (REDAFastBufferPool *p : pools) EXPECT_EQ(0, inUse(p));
}

// An endpoint attached with a maximum sample count of 0 has no member pools and lends nothing.
TEST_F(ParticipantData, NoPoolsWithoutSamples) {
  Endpoint none(plugin, participantLimits(), PRES_TYPEPLUGIN_ENDPOINT_READER, 2, 0);
  ASSERT_NE(nullptr, none.data());
  const auto *pool = static_cast<DISCBuiltinTopicParticipantDataPluginEndpointData *>(none.data())->pool;
  EXPECT_EQ(nullptr, pool->parameterPool);
  EXPECT_EQ(nullptr, pool->participantNamePool);
  EXPECT_EQ(64, pool->userDataMaxLength);
  log.clear();
  EXPECT_EQ(nullptr, none.loan().sample);
  EXPECT_TRUE(log.contains("!create sample"));
}

TEST_F(ParticipantData, KeysAndKeyHashes) {
  FullParticipant full;
  PRESTypePluginKeyHash hash;
  ASSERT_TRUE(plugin->instanceToKeyHashFnc(reader.data(), &hash, &full.sample));
  EXPECT_EQ("0102030405060708090a0b0c000001c1", hex(Bytes(hash.value, hash.value + 16)));
  EXPECT_EQ(16u, hash.length);
  Stream key(64, false);
  ASSERT_TRUE(plugin->serializeKeyFnc(reader.data(), &full.sample, &key.s, 1, 2, 1, nullptr));
  EXPECT_EQ("00020000005000100102030405060708090a0b0c000001c100010000", hex(key.written()));
  EXPECT_EQ(key.written().size(), plugin->getSerializedKeyMaxSizeFnc(reader.data(), 1, 2, 0));
  DISCBuiltinTopicParticipantData sample;
  memset(&sample, 0, sizeof sample);
  void *s = &sample;
  Stream keyIn(key.written(), FOREIGN);
  ASSERT_TRUE(plugin->deserializeKeyFnc(reader.data(), &s, nullptr, &keyIn.s, 1, 1, nullptr));
  EXPECT_EQ(0, MIGRtpsGuid_compare(&full.sample.guid, &sample.guid));
  // A whole announcement is no key: its second parameter fails the key reader.
  Bytes whole = encode(reader, &full.sample, true);
  Stream wholeIn(whole, OWN);
  EXPECT_FALSE(plugin->deserializeKeyFnc(reader.data(), &s, nullptr, &wholeIn.s, 1, 1, nullptr));
  Stream hashIn(whole, OWN);
  memset(&hash, 0, sizeof hash);
  ASSERT_TRUE(plugin->serializedSampleToKeyHashFnc(reader.data(), &hashIn.s, &hash, 1, nullptr));
  EXPECT_EQ("0102030405060708090a0b0c000001c1", hex(Bytes(hash.value, hash.value + 16)));
  Stream none(ListBuilder().u32(0x0058, 1).bytes(), OWN);
  EXPECT_FALSE(plugin->serializedSampleToKeyHashFnc(reader.data(), &none.s, &hash, 1, nullptr));
}

// The bare list forms of the plug-in manager: the size with a null buffer, the list itself
// without encapsulation header, and the big-endian reader, which has no pools and so reads lists
// without user data, properties, names, transport information or tokens.
TEST_F(ParticipantData, BareListForms) {
  FullParticipant full;
  full.p.userData = {};
  full.p.properties = {};
  full.p.participantName = {};
  full.p.transportInfo = {};
  full.p.identityToken = {};
  full.p.permissionsToken = {};
  uint32_t length = 0;
  ASSERT_TRUE(DISCBuiltinTopicParticipantDataPlugin_serializeToCdrBufferBigEndian(nullptr, &length, &full.sample.guid,
                                                                                  &full.p, 0));
  std::vector<char> buffer(length);
  uint32_t written = length;
  ASSERT_TRUE(DISCBuiltinTopicParticipantDataPlugin_serializeToCdrBufferBigEndian(buffer.data(), &written,
                                                                                  &full.sample.guid, &full.p, 0));
  EXPECT_EQ(length, written);
  Bytes bare(buffer.begin(), buffer.end());
  std::optional<pl::List> list = pl::decode(bare, false, false);
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(0x0050u, list->params.front().id);
  PRESParticipantParameter read;
  DISCBuiltinTopicParticipantData sample{GUID_UNKNOWN, nullptr, nullptr, &read};
  ASSERT_TRUE(DISCBuiltinTopicParticipantDataPlugin_deserializeFromCdrBufferBigEndian(&sample, buffer.data(), length));
  // The sender is unknown: this system's values keep their defaults.
  EXPECT_EQ(-1, read.domainId);
  read.domainId = full.p.domainId;
  read.productVersion = full.p.productVersion;
  read.pluginPromiscuityKind = full.p.pluginPromiscuityKind;
  read.locatorReachabilityLeaseDuration = full.p.locatorReachabilityLeaseDuration;
  read.vendorBuiltinEndpointMask = full.p.vendorBuiltinEndpointMask;
  read.serviceKind = full.p.serviceKind;
  read.vendorId = full.p.vendorId;
  EXPECT_EQ(0, DISCBuiltinTopicParticipantDataPluginSupport_compare(&full.sample, &sample));
  // Little-endian on request; the pooled values fail this reader.
  uint32_t leLength = length;
  ASSERT_TRUE(DISCBuiltinTopicParticipantDataPlugin_serializeToCdrBufferBigEndian(buffer.data(), &leLength,
                                                                                  &full.sample.guid, &full.p, 1));
  EXPECT_TRUE(pl::decode(Bytes(buffer.begin(), buffer.end()), false, true).has_value());
  FullParticipant withName;
  withName.p.userData = {};
  std::vector<char> named(1024);
  uint32_t namedLength = 1024;
  ASSERT_TRUE(DISCBuiltinTopicParticipantDataPlugin_serializeToCdrBufferBigEndian(named.data(), &namedLength,
                                                                                  &withName.sample.guid, &withName.p, 0));
  EXPECT_FALSE(DISCBuiltinTopicParticipantDataPlugin_deserializeFromCdrBufferBigEndian(&sample, named.data(),
                                                                                       namedLength));
}

// One record for the process: a second request finds it; after its deletion and the clearing of
// the slot the next request builds a new one.
TEST(ParticipantDataPlugin, ProcessWideRecord) {
  PRESTypePlugin **slot = DISCBuiltinTopicParticipantDataPlugin_new();
  ASSERT_NE(nullptr, slot);
  PRESTypePlugin *record = *slot;
  EXPECT_EQ(slot, DISCBuiltinTopicParticipantDataPlugin_new());
  EXPECT_EQ(record, *DISCBuiltinTopicParticipantDataPlugin_new());
  EXPECT_STREQ("DISCBuiltinTopicParticipant", record->endpointTypeName);
  EXPECT_EQ(0x561234u, record->languageKind);
  EXPECT_EQ(PRES_TYPEPLUGIN_GUID_KEY, record->getKeyKindFnc());
  EXPECT_EQ(2, record->typePluginVersion.major);
  EXPECT_EQ(nullptr, record->typeCode);
  EXPECT_NE(nullptr, record->deserializeKeyFnc);
  DISCBuiltinTopicParticipantDataPlugin_delete(record);
  *slot = nullptr;
  ASSERT_NE(nullptr, *DISCBuiltinTopicParticipantDataPlugin_new());
}

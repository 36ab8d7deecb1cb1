// The locator ping message: its 44-octet wire form in both byte orders, the short-data rule of a
// message cut short, sizes, key hashes and the plug-in on reader and writer endpoints.
#include "presentation/channel_types/locator_ping_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "presentation/fuzz/channel_type_support.h"
#include "testsupport/hex.h"

namespace {

using korvane::test::fromHex;
using korvane::test::hexOf;

// Sender {1, 2, 3, 4}, sent to the UDPv4 locator 127.0.0.1:7400.
PRESLocatorPingMessage golden() {
  // Initialising first matters because the wire form carries the whole address: octets 0 to 11
  // have to be the zeros that the golden strings show, and only the last four are set here.
  PRESLocatorPingMessage m;
  PRESLocatorPingMessage_initialize(&m);
  m.guid = {{1, 2, 3}, 4};
  m.locator.kind = 1;
  m.locator.port = 7400;
  const uint8_t ip[4] = {127, 0, 0, 1};
  memcpy(m.locator.address.network_ordered_value + 12, ip, 4);
  return m;
}

// Four header octets, a 16-octet GUID, a 4-octet kind, a 4-octet port and a 16-octet address make
// 44. Port 7400 is 0x1CE8, so it reads e8 1c 00 00 here.
const char *const kGoldenLe =
    "00 01 00 00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 01 00 00 00 e8 1c 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 7f 00 00 01";
// Only the identifier, the kind and the port differ from the little-endian form. The GUID and the
// address keep the same octets in both.
const char *const kGoldenBe =
    "00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 01 00 00 1c e8 "
    "00 00 00 00 00 00 00 00 00 00 00 00 7f 00 00 01";

// The size passed on is the vector's own, so a test shortens the message simply by shortening the
// vector.
int deserialize(std::vector<char> &bytes, PRESLocatorPingMessage *out) {
  return PRESLocatorPingMessageTypePlugin_deserializeFromCdrBuffer(out, bytes.data(),
                                                                  static_cast<uint32_t>(bytes.size()));
}

TEST(PresLocatorPingMessage, GoldenOctetsInBothByteOrders) {
  const PRESLocatorPingMessage m = golden();
  uint32_t size = 0;
  // With a null buffer the call writes nothing and only reports the size needed through the size
  // pointer.
  ASSERT_EQ(1, PRESLocatorPingMessageTypePlugin_serializeToCdrBuffer(nullptr, &size, &m));
  EXPECT_EQ(44u, size);
  std::vector<char> le(64, 0x55);
  // The size is the capacity on entry and the number of octets used on return, so 64 has to come
  // back as 44.
  size = 64;
  ASSERT_EQ(1, PRESLocatorPingMessageTypePlugin_serializeToCdrBuffer(le.data(), &size, &m));
  EXPECT_EQ(44u, size);
  EXPECT_EQ(kGoldenLe, hexOf(le.data(), size));

  // The buffer call above produced the little-endian form; the big-endian one is obtained by
  // serializing through a stream with the identifier given explicitly.
  std::vector<char> be(44, 0x55);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, be.data(), 44);
  ASSERT_EQ(1, PRESLocatorPingMessageTypePlugin_serialize(nullptr, &m, &stream, 1, ENCAPSULATION_ID_CDR_BE, 1,
                                                          nullptr));
  EXPECT_EQ(kGoldenBe, hexOf(be.data(), 44));

  // The little-endian vector still has its 64 octets and is cut to the message. Both forms then go
  // through the same reader, which must take the byte order from the header.
  for (std::vector<char> *bytes : {&le, &be}) {
    bytes->resize(44);
    PRESLocatorPingMessage back;
    // The junk fill exposes any field that the reader leaves unset. The encapsulation count, for
    // example, has no octets on the wire, yet must come back as 0.
    memset(&back, 0x77, sizeof(back));
    ASSERT_EQ(1, deserialize(*bytes, &back));
    EXPECT_EQ(0, MIGRtpsGuid_compare(&m.guid, &back.guid));
    EXPECT_EQ(0, QEXNetioLocator_compare(&m.locator, &back.locator));
    EXPECT_EQ(0u, back.locator.encapsulationCount);
  }
  // Too small a buffer fails.
  size = 43;
  EXPECT_EQ(0, PRESLocatorPingMessageTypePlugin_serializeToCdrBuffer(le.data(), &size, &m));
  // A null size pointer is refused too, since the call has no capacity to check against.
  EXPECT_EQ(0, PRESLocatorPingMessageTypePlugin_serializeToCdrBuffer(le.data(), nullptr, &m));
}

TEST(PresLocatorPingMessage, IdentifierFourIsRefused) {
  const PRESLocatorPingMessage m = golden();
  std::vector<char> bytes(44);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, bytes.data(), 44);
  EXPECT_EQ(0, PRESLocatorPingMessageTypePlugin_serialize(nullptr, &m, &stream, 1, 4, 1, nullptr));
  // For a refused identifier the size functions return 1, not 0 and not a usable size, so a caller
  // cannot detect the refusal by testing for zero.
  EXPECT_EQ(1u, PRESLocatorPingMessageTypePlugin_getSerializedSampleMaxSize(nullptr, 1, 4, 0));
  EXPECT_EQ(1u, PRESLocatorPingMessageTypePlugin_getSerializedKeyMaxSize(nullptr, 1, 4, 0));
  std::vector<char> wire = fromHex(kGoldenLe);
  // The identifier is the first two octets, high octet first, so this turns 00 01 into 00 04 and
  // leaves the rest of the message valid.
  wire[1] = 4;
  PRESLocatorPingMessage back;
  EXPECT_EQ(0, deserialize(wire, &back));
}

TEST(PresLocatorPingMessage, ShortDataRule) {
  const std::vector<char> full = fromHex(kGoldenLe);
  // A message may end before a field is complete. When at most 3 octets are left over, the missing
  // fields take their defaults: 0 for the GUID and the port, -1 for the kind. When 4 or more
  // octets of the address are present but not all 16, the message is refused. Length 31 thus
  // leaves 31 - 28 = 3 octets and passes, while 32 leaves 4 and fails.
  struct Row {
    size_t length;
    int accepted;
    uint32_t hostId;  // what the GUID's first part reads
    int32_t kind;
    uint32_t port;
    bool addressRead;
  } rows[] = {
      {4, 1, 0, -1, 0, false},    // the header alone
      {7, 1, 0, -1, 0, false},    // 3 octets of the GUID
      {8, 1, 1, -1, 0, false},    // the host id alone
      {20, 1, 1, -1, 0, false},   // the GUID
      {24, 1, 1, 1, 0, false},    // the GUID and the kind
      {27, 1, 1, 1, 0, false},    // 3 octets of the port
      {28, 1, 1, 1, 7400, false}, // up to the address
      {31, 1, 1, 1, 7400, false}, // 3 address octets
      {32, 0, 0, 0, 0, false},    // 4 of the 16 address octets
      {43, 0, 0, 0, 0, false},    // 15 of them
      {44, 1, 1, 1, 7400, true},
  };
  for (const Row &row : rows) {
    std::vector<char> bytes(full.begin(), full.begin() + static_cast<long>(row.length));
    PRESLocatorPingMessage back;
    // The defaults expected in the table must be written by the reader itself, because the output
    // holds 0x77 everywhere beforehand.
    memset(&back, 0x77, sizeof(back));
    const int r = deserialize(bytes, &back);
    EXPECT_EQ(row.accepted, r) << row.length;
    // The values in a refused row are placeholders; the output is not checked after a failure.
    if (!row.accepted) continue;
    EXPECT_EQ(row.hostId, back.guid.prefix.hostId) << row.length;
    EXPECT_EQ(row.kind, back.locator.kind) << row.length;
    EXPECT_EQ(row.port, back.locator.port) << row.length;
    // Octet 12 is the first one of the IPv4 address, 127, so it tells a copied address from a
    // zeroed one.
    EXPECT_EQ(row.addressRead ? 0x7f : 0, back.locator.address.network_ordered_value[12]) << row.length;
  }
}

TEST(PresLocatorPingMessage, SizesSkipAndKeyFromSerializedData) {
  // The second argument decides whether the 4 header octets are counted: 44 against 40 for the
  // sample, and 20 against 16 for the key, which is the GUID alone.
  EXPECT_EQ(44u, PRESLocatorPingMessageTypePlugin_getSerializedSampleMaxSize(nullptr, 1, 1, 0));
  EXPECT_EQ(40u, PRESLocatorPingMessageTypePlugin_getSerializedSampleMaxSize(nullptr, 0, 1, 0));
  EXPECT_EQ(20u, PRESLocatorPingMessageTypePlugin_getSerializedKeyMaxSize(nullptr, 1, 0, 0));
  EXPECT_EQ(16u, PRESLocatorPingMessageTypePlugin_getSerializedKeyMaxSize(nullptr, 0, 0, 0));

  std::vector<char> bytes = fromHex(kGoldenBe);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, bytes.data(), 44);
  EXPECT_EQ(1, PRESLocatorPingMessageTypePlugin_skip(nullptr, &stream, 1, 1, nullptr));
  EXPECT_EQ(44, QEXCdrStream_getCurrentPositionOffset(&stream));

  // The skip left the stream at its end, so it is set up again from the first octet.
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, bytes.data(), 44);
  PRESLocatorPingMessageKeyHolder key;
  void *k = &key;
  EXPECT_EQ(1, PRESLocatorPingMessageTypePlugin_serializedSampleToKey(nullptr, &k, nullptr, &stream, 1, 1, nullptr));
  // The key ends at octet 20, but the call must also pass over the locator and leave the stream
  // behind the whole sample.
  EXPECT_EQ(44, QEXCdrStream_getCurrentPositionOffset(&stream));
  const MIGRtpsGuid expected = {{1, 2, 3}, 4};
  EXPECT_EQ(0, MIGRtpsGuid_compare(&expected, &key.guid));
}

// Runs each test of the suite against a plug-in attached as a reader and as a writer. The plug-in
// is created in SetUp and stays owned by the fixture, which deletes it.
class PresLocatorPingEndpoint : public ::testing::TestWithParam<PRESTypePluginEndpointKind> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(attached_.attach(PRESLocatorPingMessageTypePlugin_new(), GetParam(), 4));
    plugin_ = attached_.plugin;
    epd_ = attached_.endpointData;
  }
  // The endpoint is detached first, while the plug-in it was attached with still exists.
  void TearDown() override {
    attached_.detach();
    PRESLocatorPingMessageTypePlugin_delete(attached_.plugin);
  }
  presfuzz::AttachedPlugin attached_;
  PRESTypePlugin *plugin_ = nullptr;
  PRESTypePluginEndpointData epd_ = nullptr;
};

TEST_P(PresLocatorPingEndpoint, KeyHashIsTheGuidOctets) {
  EXPECT_EQ(PRES_TYPEPLUGIN_BUILTIN_TYPE, plugin_->languageKind);
  EXPECT_EQ(PRES_TYPEPLUGIN_USER_KEY, plugin_->getKeyKindFnc());
  EXPECT_STREQ("PRESLocatorPingMessage", plugin_->endpointTypeName);
  const PRESLocatorPingMessage m = golden();
  PRESTypePluginKeyHash hash{};
  ASSERT_EQ(1, plugin_->instanceToKeyHashFnc(epd_, &hash, &m));
  // The GUID is exactly 16 octets, so it fills the hash as it stands, each part with its high
  // octet first.
  EXPECT_EQ("00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04", hexOf(hash.value, 16));
  EXPECT_EQ(16u, hash.length);
  // The hash must not depend on the sender's byte order, so both wire forms have to give the one
  // computed from the sample.
  for (const char *wire : {kGoldenLe, kGoldenBe}) {
    std::vector<char> bytes = fromHex(wire);
    QEXCdrStream stream;
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, bytes.data(), 44);
    PRESTypePluginKeyHash fromWire{};
    ASSERT_EQ(1, plugin_->serializedSampleToKeyHashFnc(epd_, &stream, &fromWire, 1, nullptr));
    EXPECT_EQ(0, memcmp(hash.value, fromWire.value, 16));
  }
  EXPECT_EQ(44u, plugin_->getSerializedSampleSizeFnc(epd_, 1, 1, 0, &m));
  EXPECT_EQ(0u, plugin_->getSerializedSampleSizeFnc(epd_, 1, 1, 0, nullptr));
}

TEST_P(PresLocatorPingEndpoint, SamplesAndSerializationBuffers) {
  void *handle = nullptr;
  void *sample = plugin_->getSampleFnc(epd_, &handle);
  // Only a reader endpoint hands out samples, and they arrive initialised, with kind -1. For a
  // writer the same call returns null, and the test goes on to the serialization buffers.
  if (GetParam() == PRES_TYPEPLUGIN_ENDPOINT_READER) {
    ASSERT_NE(nullptr, sample);
    const PRESLocatorPingMessage *m = static_cast<const PRESLocatorPingMessage *>(sample);
    EXPECT_EQ(-1, m->locator.kind);
    plugin_->returnSampleFnc(epd_, sample, handle);
    return;
  }
  EXPECT_EQ(nullptr, sample);
  const PRESLocatorPingMessage m = golden();
  // The request starts with no length and no memory; the call has to supply a buffer that holds at
  // least the 44 octets of the message.
  REDABuffer buffer{0, nullptr};
  ASSERT_EQ(1, plugin_->getBufferFnc(epd_, &buffer, ENCAPSULATION_ID_CDR_LE, &m));
  ASSERT_GE(buffer.length, 44);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, buffer.pointer, buffer.length);
  EXPECT_EQ(1, plugin_->serializeFnc(epd_, &m, &stream, 1, ENCAPSULATION_ID_CDR_LE, 1, nullptr));
  EXPECT_EQ(kGoldenLe, hexOf(buffer.pointer, 44));
  plugin_->returnBufferFnc(epd_, &buffer, ENCAPSULATION_ID_CDR_LE);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PresLocatorPingEndpoint,
                         ::testing::Values(PRES_TYPEPLUGIN_ENDPOINT_READER, PRES_TYPEPLUGIN_ENDPOINT_WRITER));

}  // namespace

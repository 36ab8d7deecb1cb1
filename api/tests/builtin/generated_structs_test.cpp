// The generated support of the built-in topic key, GUID, sequence number, locator and message
// identity: golden bytes in both byte orders and their read-back, the encapsulation identifiers,
// the older shorter forms of the extensible types, sizes, printing, element operations and the
// static type codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_generated_types.h"
#include "korvane/dds_typecode_factory.h"
#include "types/type_code.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The stream works directly on the vector's memory, so the vector must outlive it and must not be
// resized while it is in use; the vector's size is the room the stream has. Zeroing on alignment
// gives padding a known value, which would otherwise keep the buffer's earlier fill and break byte
// comparisons.
QEXCdrStream streamOver(Bytes &b) {
  QEXCdrStream s{};
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, reinterpret_cast<char *>(b.data()), static_cast<int32_t>(b.size()));
  QEXCdrStream_setZeroOnAlign(&s, 1);
  return s;
}

// Cuts the buffer at the stream's current position, so the untouched fill behind it does not enter
// the comparison.
Bytes written(const Bytes &b, const QEXCdrStream &s) {
  return Bytes(b.begin(), b.begin() + QEXCdrStream_getCurrentPositionOffset(&s));
}

// The first and last words have four different bytes, so a wrong byte order shows: 0x01020304 is
// 04 03 02 01 in little-endian and 01 02 03 04 in big-endian.
DDS_BuiltinTopicKey_t keySample() { return DDS_BuiltinTopicKey_t{{0x01020304u, 5u, 6u, 0xA0B0C0D0u}}; }
DDS_GUID_t guidSample() {
  DDS_GUID_t g;
  for (int i = 0; i < 16; ++i) g.value[i] = static_cast<uint8_t>(0xF0 + i);
  return g;
}
DDS_MessageIdentity identitySample() {
  DDS_MessageIdentity m;
  m.source_guid = guidSample();
  // Eight different bytes, so swapping only within the 4-byte halves would be noticed as well as
  // not swapping at all.
  m.sequence_number = 0x0102030405060708LL;
  return m;
}
// Fills a locator in place and leaves its encapsulations list as it was. Port 7400 is 0x1CE8,
// which puts E8 1C or 1C E8 on the wire depending on byte order.
void setLocator(DDS_Locator_t *l) {
  l->kind = 1;
  l->port = 7400;
  for (int i = 0; i < 16; ++i) l->address[i] = static_cast<uint8_t>(i + 1);
}

Bytes guidBytes() {
  Bytes b;
  for (int i = 0; i < 16; ++i) b.push_back(static_cast<uint8_t>(0xF0 + i));
  return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One type's golden forms: little-endian through serialize_to_cdr_buffer, big-endian through
// serialize with identifier 0, and the read-back of each.
template <typename T>
struct Golden {
  // With a null buffer this only measures and stores the size through the length pointer. With a
  // buffer, the length is the capacity on the way in and the number of bytes written on the way
  // out.
  DDS_Boolean (*toBuffer)(char *, unsigned int *, const T *);
  DDS_Boolean (*fromBuffer)(T *, const char *, unsigned int);
  // Unlike toBuffer, this takes the encapsulation identifier as an argument, which is how the
  // big-endian form is reached.
  DDS_Boolean (*serialize)(PRESTypePluginEndpointData, const T *, QEXCdrStream *, DDS_Boolean, QEXEncapsulationId,
                           DDS_Boolean, void *);
  // Compares the members that travel on the wire. Comparing the whole struct as bytes would not do
  // for the locator, which also holds a list that is not serialized.
  bool (*equal)(const T &, const T &);
};

// Checks one type in four steps: measure, write little-endian, write big-endian, read both back. A
// failed ASSERT returns only from this helper, so the calling test still goes on to its next type.
template <typename T>
void checkGolden(const Golden<T> &g, const T &sample, const Bytes &little, const Bytes &big) {
  unsigned int measured = 0;
  ASSERT_TRUE(g.toBuffer(nullptr, &measured, &sample));
  EXPECT_EQ(measured, little.size());

  // The 0xEE fill makes a byte that was counted but not written differ from the expected zeros.
  Bytes buffer(64, 0xEE);
  unsigned int length = static_cast<unsigned int>(buffer.size());
  ASSERT_TRUE(g.toBuffer(reinterpret_cast<char *>(buffer.data()), &length, &sample));
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), little);

  Bytes bigBuffer(64, 0xEE);
  QEXCdrStream s = streamOver(bigBuffer);
  ASSERT_TRUE(g.serialize(nullptr, &sample, &s, DDS_BOOLEAN_TRUE, ENCAPSULATION_ID_CDR_BE, DDS_BOOLEAN_TRUE, nullptr));
  EXPECT_EQ(written(bigBuffer, s), big);

  // The same read function serves both forms, because the byte order comes from the identifier in
  // the data's own header.
  for (const Bytes *form : {&little, &big}) {
    T back{};
    ASSERT_TRUE(g.fromBuffer(&back, reinterpret_cast<const char *>(form->data()),
                             static_cast<unsigned int>(form->size())));
    EXPECT_TRUE(g.equal(back, sample));
  }
}

TEST(GeneratedStructs, GoldenBytesInBothByteOrdersReadBack) {
  // The identifier sits in the second header byte, 1 for little-endian and 0 for big-endian; the
  // other three header bytes are zero here.
  const Bytes le = {0x00, 0x01, 0x00, 0x00};
  const Bytes be = {0x00, 0x00, 0x00, 0x00};

  checkGolden<DDS_SequenceNumber_t>(
      {&DDS_SequenceNumber_tPlugin_serialize_to_cdr_buffer, &DDS_SequenceNumber_tPlugin_deserialize_from_cdr_buffer,
       &DDS_SequenceNumber_tPlugin_serialize,
       [](const DDS_SequenceNumber_t &a, const DDS_SequenceNumber_t &b) { return a.high == b.high && a.low == b.low; }},
      DDS_SequenceNumber_t{1, 2u}, {0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00},
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02});

  checkGolden<DDS_BuiltinTopicKey_t>(
      {&DDS_BuiltinTopicKey_tPlugin_serialize_to_cdr_buffer, &DDS_BuiltinTopicKey_tPlugin_deserialize_from_cdr_buffer,
       &DDS_BuiltinTopicKey_tPlugin_serialize,
       [](const DDS_BuiltinTopicKey_t &a, const DDS_BuiltinTopicKey_t &b) {
         return std::memcmp(a.value, b.value, 16) == 0;
       }},
      keySample(),
      cat({le, {0x04, 0x03, 0x02, 0x01, 5, 0, 0, 0, 6, 0, 0, 0, 0xD0, 0xC0, 0xB0, 0xA0}}),
      cat({be, {0x01, 0x02, 0x03, 0x04, 0, 0, 0, 5, 0, 0, 0, 6, 0xA0, 0xB0, 0xC0, 0xD0}}));

  checkGolden<DDS_GUID_t>({&DDS_GUID_tPlugin_serialize_to_cdr_buffer, &DDS_GUID_tPlugin_deserialize_from_cdr_buffer,
                           &DDS_GUID_tPlugin_serialize,
                           [](const DDS_GUID_t &a, const DDS_GUID_t &b) { return std::memcmp(&a, &b, 16) == 0; }},
                          guidSample(), cat({le, guidBytes()}), cat({be, guidBytes()}));

  // The 8-byte value needs no padding here. Alignment counts from the end of the header, and the
  // 16 octets before the value end on a multiple of 8, so the total is 4 + 16 + 8 = 28 bytes.
  checkGolden<DDS_MessageIdentity>(
      {&DDS_MessageIdentityPlugin_serialize_to_cdr_buffer, &DDS_MessageIdentityPlugin_deserialize_from_cdr_buffer,
       &DDS_MessageIdentityPlugin_serialize,
       [](const DDS_MessageIdentity &a, const DDS_MessageIdentity &b) {
         return std::memcmp(&a.source_guid, &b.source_guid, 16) == 0 && a.sequence_number == b.sequence_number;
       }},
      identitySample(), cat({le, guidBytes(), {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}}),
      cat({be, guidBytes(), {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}}));

  // The locator is filled through a pointer rather than by a function returning it, and its
  // encapsulations list has no bytes in the expected forms.
  DDS_Locator_t locator;
  setLocator(&locator);
  Bytes address;
  for (int i = 0; i < 16; ++i) address.push_back(static_cast<uint8_t>(i + 1));
  checkGolden<DDS_Locator_t>(
      {&DDS_Locator_tPlugin_serialize_to_cdr_buffer, &DDS_Locator_tPlugin_deserialize_from_cdr_buffer,
       &DDS_Locator_tPlugin_serialize,
       [](const DDS_Locator_t &a, const DDS_Locator_t &b) {
         return a.kind == b.kind && a.port == b.port && std::memcmp(a.address, b.address, 16) == 0;
       }},
      locator, cat({le, {1, 0, 0, 0, 0xE8, 0x1C, 0, 0}, address}), cat({be, {0, 0, 0, 1, 0, 0, 0x1C, 0xE8}, address}));
}

TEST(GeneratedStructs, MeasuredSizesWithHeader) {
  unsigned int n = 0;
  DDS_BuiltinTopicKey_t key{};
  DDS_GUID_t guid{};
  DDS_SequenceNumber_t sn{};
  DDS_Locator_t locator;
  DDS_MessageIdentity identity{};
  struct Row {
    const char *type;
    bool ok;
    unsigned int size;
  };
  std::vector<Row> rows;
  // The members of a braced list are evaluated from left to right, so the call has already stored
  // its size in n when n is copied into the row. Moving the size ahead of the call in Row would
  // record the previous value.
  rows.push_back({"key", DDS_BuiltinTopicKey_tPlugin_serialize_to_cdr_buffer(nullptr, &n, &key) != 0, n});
  rows.push_back({"guid", DDS_GUID_tPlugin_serialize_to_cdr_buffer(nullptr, &n, &guid) != 0, n});
  rows.push_back({"sn", DDS_SequenceNumber_tPlugin_serialize_to_cdr_buffer(nullptr, &n, &sn) != 0, n});
  rows.push_back({"locator", DDS_Locator_tPlugin_serialize_to_cdr_buffer(nullptr, &n, &locator) != 0, n});
  rows.push_back({"identity", DDS_MessageIdentityPlugin_serialize_to_cdr_buffer(nullptr, &n, &identity) != 0, n});
  // Each size is the 4-byte header plus the members: 4 + 16 for the key and the GUID, 4 + 8 for
  // the sequence number, 4 + 24 for the locator and the identity. The order has to match that of
  // the rows.
  const unsigned int expected[] = {20, 20, 12, 28, 28};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_TRUE(rows[i].ok) << rows[i].type;
    EXPECT_EQ(rows[i].size, expected[i]) << rows[i].type;
  }
  // Without a length pointer there is nowhere to report the size, so even measuring fails.
  EXPECT_FALSE(DDS_GUID_tPlugin_serialize_to_cdr_buffer(nullptr, nullptr, &guid));
  // A null sample measures 0, which is a failure.
  EXPECT_FALSE(DDS_GUID_tPlugin_serialize_to_cdr_buffer(nullptr, &n, nullptr));
  EXPECT_EQ(n, 0u);
}

// The whole form needs 12 bytes and the buffer has 8. A failed write still reports a length above
// zero, so a caller has to test the return value and not the length.
TEST(GeneratedStructs, ShortBufferReportsWhatWasWritten) {
  const DDS_SequenceNumber_t sn{1, 2u};
  char buffer[8];
  unsigned int length = sizeof buffer;
  EXPECT_FALSE(DDS_SequenceNumber_tPlugin_serialize_to_cdr_buffer(buffer, &length, &sn));
  EXPECT_EQ(length, 8u);  // the header and high; low did not fit
}

// Single octets have no byte order and need no alignment, so across the four identifiers only the
// second header byte changes.
TEST(GeneratedStructs, GuidOctetsUnchangedUnderEveryIdentifier) {
  const DDS_GUID_t guid = guidSample();
  for (QEXEncapsulationId id : {0, 1, 2, 3}) {
    Bytes b(32, 0);
    QEXCdrStream s = streamOver(b);
    ASSERT_TRUE(DDS_GUID_tPlugin_serialize(nullptr, &guid, &s, DDS_BOOLEAN_TRUE, id, DDS_BOOLEAN_TRUE, nullptr));
    EXPECT_EQ(written(b, s), cat({{0, static_cast<uint8_t>(id), 0, 0}, guidBytes()})) << id;
    DDS_GUID_t back{};
    QEXCdrStream r = streamOver(b);
    ASSERT_TRUE(DDS_GUID_tPlugin_deserialize_sample(nullptr, &back, &r, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr));
    EXPECT_EQ(std::memcmp(&back, &guid, 16), 0) << id;
    // Reading stores the identifier it found in the stream, where later reads can get it.
    EXPECT_EQ(r._encapsulationKind, id);
  }
}

// Identifier 7 is tried on writing, sizing and reading. Apart from that byte the data is well
// formed, so the identifier alone is the cause of each refusal.
TEST(GeneratedStructs, UnknownIdentifierRefusedEverywhere) {
  const DDS_SequenceNumber_t sn{1, 2u};
  Bytes b(16, 0xEE);
  QEXCdrStream s = streamOver(b);
  EXPECT_FALSE(DDS_SequenceNumber_tPlugin_serialize(nullptr, &sn, &s, DDS_BOOLEAN_TRUE, 7, DDS_BOOLEAN_TRUE, nullptr));
  // The identifier is rejected before the header goes out: the position is still 0 and the fill is
  // intact. That is also why the key call below can use the same stream.
  EXPECT_EQ(QEXCdrStream_getCurrentPositionOffset(&s), 0);
  EXPECT_EQ(b, Bytes(16, 0xEE));
  EXPECT_FALSE(
      DDS_SequenceNumber_tPlugin_serialize_key(nullptr, &sn, &s, DDS_BOOLEAN_TRUE, 7, DDS_BOOLEAN_TRUE, nullptr));

  // The size functions have no separate error result and answer 1 for an unknown identifier. No
  // real form with a header is that small, since the header alone takes 4 bytes.
  EXPECT_EQ(DDS_SequenceNumber_tPlugin_get_serialized_sample_max_size(nullptr, DDS_BOOLEAN_TRUE, 7, 0), 1u);
  EXPECT_EQ(DDS_SequenceNumber_tPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_TRUE, 7, 0), 1u);
  EXPECT_EQ(DDS_SequenceNumber_tPlugin_get_serialized_key_max_size(nullptr, DDS_BOOLEAN_TRUE, 7, 0), 1u);
  // The temporary sample lives until the end of the full expression, which is long enough for the
  // call to read it.
  EXPECT_EQ(DDS_MessageIdentityPlugin_get_serialized_sample_size(nullptr, DDS_BOOLEAN_TRUE, 7, 0,
                                                                  &*std::make_unique<DDS_MessageIdentity>()),
            1u);

  // A big-endian sequence number {1, 2} that would read back normally if its second byte were 0.
  Bytes wire = {0x00, 0x07, 0x00, 0x00, 0, 0, 0, 1, 0, 0, 0, 2};
  DDS_SequenceNumber_t back{};
  EXPECT_FALSE(DDS_SequenceNumber_tPlugin_deserialize_from_cdr_buffer(
      &back, reinterpret_cast<const char *>(wire.data()), static_cast<unsigned int>(wire.size())));
  QEXCdrStream r = streamOver(wire);
  EXPECT_FALSE(
      DDS_SequenceNumber_tPlugin_deserialize_key_sample(nullptr, &back, &r, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr));
}

TEST(GeneratedStructs, MessageIdentityPadsFromItsAlignment) {
  // The arguments are the header flag, the identifier and the starting alignment. From 4, the
  // octets end at 20, padding reaches 24 and the value ends at 32, so the size is 32 - 4 = 28.
  // From 0, the octets end at 16, already a multiple of 8, and the size is 24.
  EXPECT_EQ(DDS_MessageIdentityPlugin_get_serialized_sample_max_size(nullptr, DDS_BOOLEAN_FALSE, 1, 4), 28u);
  EXPECT_EQ(DDS_MessageIdentityPlugin_get_serialized_sample_max_size(nullptr, DDS_BOOLEAN_FALSE, 1, 0), 24u);
  // Written after 4 bytes: 16 octets, 4 of padding, the 8-byte value.
  const DDS_MessageIdentity m = identitySample();
  Bytes b(40, 0xEE);
  QEXCdrStream s = streamOver(b);
  ASSERT_TRUE(QEXCdrStream_checkSize(&s, 4));
  QEXCdrStream_skipNByteFast(&s, 4);
  ASSERT_TRUE(DDS_MessageIdentityPlugin_serialize(nullptr, &m, &s, DDS_BOOLEAN_FALSE, 1, DDS_BOOLEAN_TRUE, nullptr));
  // 4 skipped, 16 octets, 4 of padding and 8 of value make 32.
  EXPECT_EQ(QEXCdrStream_getCurrentPositionOffset(&s), 32);
  // Offsets 20 to 23 are the padding. They are zero rather than 0xEE because streamOver turned on
  // zeroing for alignment.
  EXPECT_EQ(Bytes(b.begin() + 20, b.begin() + 24), Bytes(4, 0));

  // Zeroed endpoint data has base alignment 0, so the starting position 4 is a real offset from
  // the origin and the padding is counted, as in the written form above.
  PRESTypePluginDefaultEndpointData ed{};
  EXPECT_EQ(DDS_MessageIdentityPlugin_get_serialized_sample_size(&ed, DDS_BOOLEAN_FALSE, 1, 4, &m), 28u);
  // With null endpoint data the padding counts from the given alignment itself.
  EXPECT_EQ(DDS_MessageIdentityPlugin_get_serialized_sample_size(nullptr, DDS_BOOLEAN_FALSE, 1, 4, &m), 24u);
}

TEST(GeneratedStructs, SizesTable) {
  PRESTypePluginDefaultEndpointData ed{};
  const DDS_BuiltinTopicKey_t key{};
  // From 2, the first 4-byte word needs 2 bytes of padding, so 2 + 16 = 18. With null endpoint
  // data the start itself is the origin, no padding is needed and the size is 16.
  EXPECT_EQ(DDS_BuiltinTopicKey_tPlugin_get_serialized_sample_size(&ed, DDS_BOOLEAN_FALSE, 1, 2, &key), 18u);
  EXPECT_EQ(DDS_BuiltinTopicKey_tPlugin_get_serialized_sample_size(nullptr, DDS_BOOLEAN_FALSE, 1, 2, &key), 16u);
  EXPECT_EQ(DDS_BuiltinTopicKey_tPlugin_get_serialized_sample_size(&ed, DDS_BOOLEAN_FALSE, 1, 2, nullptr), 0u);
  // With the header the caller's base alignment is moved to 0.
  ed._baseAlignment = 3;
  // 4 for the header and 16 for the key. The call also writes to the endpoint data, as the next
  // check shows, so one object cannot be reused between size calls as if it were constant.
  EXPECT_EQ(DDS_BuiltinTopicKey_tPlugin_get_serialized_sample_size(&ed, DDS_BOOLEAN_TRUE, 1, 0, &key), 20u);
  EXPECT_EQ(ed._baseAlignment, 0u);

  struct Row {
    const char *what;
    unsigned int got, want;
  };
  // The sizes include the padding ahead of the first member. The key at 1 takes 3 + 16 = 19. With
  // a header it takes 1 + 4 + 16 = 21, because the header is aligned to 2 and the members then
  // count from its end. The GUID takes 16 from an odd start, as octets need no padding, and the
  // identity at 4 takes 16 + 4 + 8 = 28.
  const Row rows[] = {
      {"key max at 1", DDS_BuiltinTopicKey_tPlugin_get_serialized_sample_max_size(nullptr, 0, 1, 1), 19},
      {"key max at 1 with header", DDS_BuiltinTopicKey_tPlugin_get_serialized_sample_max_size(nullptr, 1, 1, 1), 21},
      {"guid max at 3", DDS_GUID_tPlugin_get_serialized_sample_max_size(nullptr, 0, 1, 3), 16},
      {"sn max at 2", DDS_SequenceNumber_tPlugin_get_serialized_sample_max_size(nullptr, 0, 1, 2), 10},
      {"sn min at 2", DDS_SequenceNumber_tPlugin_get_serialized_sample_min_size(nullptr, 0, 1, 2), 10},
      {"locator max at 0", DDS_Locator_tPlugin_get_serialized_sample_max_size(nullptr, 0, 1, 0), 24},
      {"locator key max at 1 with header", DDS_Locator_tPlugin_get_serialized_key_max_size(nullptr, 1, 1, 1), 29},
      {"identity key max at 4", DDS_MessageIdentityPlugin_get_serialized_key_max_size(nullptr, 0, 1, 4), 28},
  };
  for (const Row &r : rows) EXPECT_EQ(r.got, r.want) << r.what;
  // Set to false beforehand, so the check below covers the case in which the size fits: the flag
  // must not be raised, and 4 + 24 = 28 is returned.
  DDS_Boolean overflow = DDS_BOOLEAN_FALSE;
  EXPECT_EQ(DDS_Locator_tPlugin_get_serialized_sample_max_size_ex(nullptr, &overflow, 1, 1, 0), 28u);
  EXPECT_FALSE(overflow);
}

TEST(GeneratedStructs, ExtensibleTypesAcceptTheirShorterForm) {
  // kind and port only: the address reads as zero, whatever the sample held.
  Bytes shortForm = {0x00, 0x01, 0x00, 0x00, 2, 0, 0, 0, 9, 0, 0, 0};
  DDS_Locator_t l;
  setLocator(&l);
  ASSERT_TRUE(DDS_Locator_tPlugin_deserialize_from_cdr_buffer(&l, reinterpret_cast<const char *>(shortForm.data()),
                                                              static_cast<unsigned int>(shortForm.size())));
  EXPECT_EQ(l.kind, 2);
  EXPECT_EQ(l.port, 9u);
  EXPECT_EQ(Bytes(l.address, l.address + 16), Bytes(16, 0));
  // 4 to 15 bytes after port: a broken address, refused.
  for (size_t extra : {4u, 15u}) {
    Bytes broken = shortForm;
    broken.resize(shortForm.size() + extra, 0x55);
    EXPECT_FALSE(DDS_Locator_tPlugin_deserialize_from_cdr_buffer(&l, reinterpret_cast<const char *>(broken.data()),
                                                                 static_cast<unsigned int>(broken.size())))
        << extra;
  }
  // Fewer than 4 bytes after port are ignored too.
  Bytes ragged = shortForm;
  ragged.resize(shortForm.size() + 3, 0x55);
  EXPECT_TRUE(DDS_Locator_tPlugin_deserialize_from_cdr_buffer(&l, reinterpret_cast<const char *>(ragged.data()),
                                                              static_cast<unsigned int>(ragged.size())));

  // The message identity without its sequence number.
  Bytes identityShort = cat({{0x00, 0x01, 0x00, 0x00}, guidBytes()});
  DDS_MessageIdentity m = identitySample();
  // A value other than zero, so the 0 expected afterwards must come from the read resetting the
  // absent member.
  m.sequence_number = 99;
  ASSERT_TRUE(DDS_MessageIdentityPlugin_deserialize_from_cdr_buffer(
      &m, reinterpret_cast<const char *>(identityShort.data()), static_cast<unsigned int>(identityShort.size())));
  EXPECT_EQ(m.sequence_number, 0);
  EXPECT_EQ(std::memcmp(&m.source_guid, guidBytes().data(), 16), 0);

  // Skipping follows the same rule.
  QEXCdrStream s = streamOver(shortForm);
  EXPECT_TRUE(DDS_Locator_tPlugin_skip(nullptr, &s, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr));
  Bytes broken = shortForm;
  broken.resize(shortForm.size() + 4, 0);
  QEXCdrStream t = streamOver(broken);
  EXPECT_FALSE(DDS_Locator_tPlugin_skip(nullptr, &t, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr));
}

// Unlike the extensible types above, a final type has no shorter form, so a missing member makes
// the read fail. The members read before that stay in the sample: high becomes 7 while low keeps
// its earlier 5, so a sample is partly overwritten after a failure.
TEST(GeneratedStructs, FinalTypesFailAtTheFirstMissingMember) {
  // A big-endian header followed by high alone; the 4 bytes of low are missing.
  Bytes wire = {0x00, 0x00, 0x00, 0x00, 0, 0, 0, 7};
  DDS_SequenceNumber_t sn{0, 5u};
  EXPECT_FALSE(DDS_SequenceNumber_tPlugin_deserialize_from_cdr_buffer(&sn, reinterpret_cast<const char *>(wire.data()),
                                                                      static_cast<unsigned int>(wire.size())));
  EXPECT_EQ(sn.high, 7);
  EXPECT_EQ(sn.low, 5u);
  QEXCdrStream s = streamOver(wire);
  EXPECT_FALSE(DDS_SequenceNumber_tPlugin_skip(nullptr, &s, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr));
  // A header cut short.
  Bytes two = {0x00, 0x01};
  // Two bytes cannot hold the 4-byte header, so the read fails before the GUID is reached.
  EXPECT_FALSE(DDS_GUID_tPlugin_deserialize_from_cdr_buffer(&*std::make_unique<DDS_GUID_t>(),
                                                            reinterpret_cast<const char *>(two.data()), 2));
}

TEST(GeneratedStructs, HeaderRestoresTheCallersAlignmentOrigin) {
  // A sequence number written with its header after 2 bytes, then a 4-byte value of the caller's
  // own, which is aligned against the caller's origin again.
  const DDS_SequenceNumber_t sn{1, 2u};
  Bytes b(32, 0xEE);
  QEXCdrStream s = streamOver(b);
  QEXCdrStream_skipNByteFast(&s, 2);
  ASSERT_TRUE(DDS_SequenceNumber_tPlugin_serialize(nullptr, &sn, &s, DDS_BOOLEAN_TRUE, 1, DDS_BOOLEAN_TRUE, nullptr));
  // The position goes from 2 to 6 with the header and to 14 with the two members. No padding
  // follows the header, because the members are aligned from its end; counted from the caller's
  // origin they would have started at 8.
  EXPECT_EQ(QEXCdrStream_getCurrentPositionOffset(&s), 14);
  // Shows that the origin was put back. From the caller's origin, 14 moves up to 16; from the end
  // of the header at 6, 14 would be 8 bytes on and already aligned, so the position would not
  // move.
  ASSERT_TRUE(QEXCdrStream_align(&s, 4));
  EXPECT_EQ(QEXCdrStream_getCurrentPositionOffset(&s), 16);
}

// These types declare no key, yet their key functions still work and handle the complete sample,
// so the key form has the same 28 bytes as the sample form.
TEST(GeneratedStructs, KeysAreTheWholeSample) {
  EXPECT_EQ(DDS_GUID_tPlugin_get_key_kind(), PRES_TYPEPLUGIN_NO_KEY);
  EXPECT_EQ(DDS_MessageIdentityPlugin_get_key_kind(), PRES_TYPEPLUGIN_NO_KEY);
  const DDS_MessageIdentity m = identitySample();
  Bytes b(40, 0);
  QEXCdrStream s = streamOver(b);
  ASSERT_TRUE(DDS_MessageIdentityPlugin_serialize_key(nullptr, &m, &s, DDS_BOOLEAN_TRUE, 0, DDS_BOOLEAN_TRUE, nullptr));
  EXPECT_EQ(QEXCdrStream_getCurrentPositionOffset(&s), 28);
  // Three ways of reading the same bytes. Each round gets an empty target and a new stream from
  // the start of the buffer, so no round can pass on what an earlier one left behind.
  for (int form = 0; form < 3; ++form) {
    DDS_MessageIdentity back{};
    // Two of the three functions take the address of a sample pointer, so p has to be a variable
    // of its own.
    DDS_MessageIdentity *p = &back;
    QEXCdrStream r = streamOver(b);
    bool ok = form == 0   ? DDS_MessageIdentityPlugin_deserialize_key(nullptr, &p, nullptr, &r, 1, 1, nullptr)
              : form == 1 ? DDS_MessageIdentityPlugin_serialized_sample_to_key(nullptr, &back, &r, 1, 1, nullptr)
                          : DDS_MessageIdentityPlugin_deserialize(nullptr, &p, nullptr, &r, 1, 1, nullptr);
    ASSERT_TRUE(ok) << form;
    EXPECT_EQ(back.sequence_number, m.sequence_number) << form;
    EXPECT_EQ(std::memcmp(&back.source_guid, &m.source_guid, 16), 0) << form;
  }
  // This stream could be read, so the last refusal comes from the missing sample; the call in
  // between is given no stream at all.
  QEXCdrStream r = streamOver(b);
  EXPECT_FALSE(DDS_MessageIdentityPlugin_serialized_sample_to_key(nullptr, &*std::make_unique<DDS_MessageIdentity>(),
                                                                  nullptr, 1, 1, nullptr));
  // A null sample pointer is passed on as a null sample, which nothing can be read into.
  EXPECT_FALSE(DDS_MessageIdentityPlugin_deserialize(nullptr, nullptr, nullptr, &r, 1, 1, nullptr));
}

// The log is cleared between the cases, since its text would otherwise accumulate and the check on
// how the second output begins would look at the first.
TEST(GeneratedStructs, PrintData) {
  korvane::test::ApiLogCapture log;
  DDS_BuiltinTopicKey_tPluginSupport_print_data(nullptr, "key", 0);
  EXPECT_EQ(log.text(), "key:\nNULL\n");
  log.clear();
  const DDS_SequenceNumber_t sn{-3, 4u};
  DDS_SequenceNumber_tPluginSupport_print_data(&sn, nullptr, 1);
  const std::string text = log.text();
  // A null description leaves its line empty but for the indentation, three spaces at level 1.
  // Searching backwards from position 0 can only match at the very start, which makes this a
  // "begins with" test.
  EXPECT_EQ(text.rfind("   \n", 0), 0u) << text;
  EXPECT_NE(text.find("high: -3"), std::string::npos) << text;
  EXPECT_NE(text.find("low: 4"), std::string::npos) << text;
  log.clear();
  const DDS_MessageIdentity m = identitySample();
  DDS_MessageIdentityPluginSupport_print_data(&m, "id", 0);
  EXPECT_NE(log.text().find("source_guid:"), std::string::npos) << log.text();
  // 72623859790382856 is 0x0102030405060708 in decimal.
  EXPECT_NE(log.text().find("sequence_number: 72623859790382856"), std::string::npos) << log.text();
}

TEST(GeneratedStructs, ElementOperations) {
  // Values other than zero, so that the initialization has something visible to reset.
  DDS_SequenceNumber_t sn{5, 6u};
  EXPECT_TRUE(DDS_SequenceNumber_t_initialize_ex(&sn, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE));
  EXPECT_EQ(sn.high, 0);
  EXPECT_EQ(sn.low, 0u);
  EXPECT_FALSE(DDS_SequenceNumber_t_initialize(nullptr));
  EXPECT_FALSE(DDS_GUID_t_copy(nullptr, &*std::make_unique<DDS_GUID_t>()));
  EXPECT_FALSE(DDS_MessageIdentity_copy(&*std::make_unique<DDS_MessageIdentity>(), nullptr));
  // Finalizing or destroying null must simply return; there is no result to check, so surviving
  // the two calls is the test.
  DDS_MessageIdentity_finalize(nullptr);
  DDS_MessageIdentityPluginSupport_destroy_data(nullptr);

  DDS_MessageIdentity copy{};
  const DDS_MessageIdentity m = identitySample();
  ASSERT_TRUE(DDS_MessageIdentity_copy(&copy, &m));
  EXPECT_EQ(copy.sequence_number, m.sequence_number);
  EXPECT_EQ(std::memcmp(&copy.source_guid, &m.source_guid, 16), 0);
  // Initializing a filled sample resets the nested GUID as well as the sequence number.
  ASSERT_TRUE(DDS_MessageIdentity_initialize(&copy));
  EXPECT_EQ(copy.sequence_number, 0);
  EXPECT_EQ(Bytes(copy.source_guid.value, copy.source_guid.value + 16), Bytes(16, 0));

  // The two locator initializers: the locator's own gives the invalid kind, the generated one 0.
  DDS_Locator_t l;
  setLocator(&l);
  DDS_Locator_t_initialize(&l);
  EXPECT_EQ(l.kind, DDS_LOCATOR_KIND_INVALID);
  ASSERT_TRUE(DDS_Locator_t_initialize_ex(&l, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE));
  EXPECT_EQ(l.kind, 0);
  DDS_Locator_t_finalize(&l);

  DDS_Locator_t *made = DDS_Locator_tPluginSupport_create_data();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->kind, 0);
  EXPECT_EQ(made->port, 0u);
  EXPECT_EQ(Bytes(made->address, made->address + 16), Bytes(16, 0));
  // The list is not part of the serialized form, but it does belong to the sample: it starts empty
  // here and is copied by copy_data below.
  EXPECT_EQ(DDS_EncapsulationIdSeq_get_length(&made->encapsulations), 0);
  DDS_Locator_t src;
  setLocator(&src);
  // The list needs a length of 1 before element 0 can be referenced and set.
  ASSERT_TRUE(DDS_EncapsulationIdSeq_ensure_length(&src.encapsulations, 1, 1));
  *DDS_EncapsulationIdSeq_get_reference(&src.encapsulations, 0) = 3;
  ASSERT_TRUE(DDS_Locator_tPluginSupport_copy_data(made, &src));
  EXPECT_EQ(made->port, 7400u);
  EXPECT_EQ(DDS_EncapsulationIdSeq_get_length(&made->encapsulations), 1);
  DDS_Locator_tPluginSupport_destroy_data(made);  // ASan: the copied list is released

  DDS_TypeAllocationParams_t alloc;
  DDS_GUID_t *g = DDS_GUID_tPluginSupport_create_data_w_params(&alloc);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Bytes(g->value, g->value + 16), Bytes(16, 0));
  DDS_TypeDeallocationParams_t dealloc;
  DDS_GUID_tPluginSupport_destroy_data_w_params(g, &dealloc);
  DDS_SequenceNumber_t *s = DDS_SequenceNumber_tPluginSupport_create_data_ex(DDS_BOOLEAN_FALSE);
  ASSERT_NE(s, nullptr);
  // By now sn holds zeros from its initialization above, so only the result of the copy is
  // checked.
  EXPECT_TRUE(DDS_SequenceNumber_tPlugin_copy_sample(nullptr, s, &sn));
  // Destroyed with the same flag value it was created with.
  DDS_SequenceNumber_tPluginSupport_destroy_data_ex(s, DDS_BOOLEAN_FALSE);
}

TEST(GeneratedStructs, StaticTypeCodes) {
  struct Row {
    QEXCdrTypeCode *(*get)();
    const char *name;
    bool final;
    std::vector<std::string> members;
  };
  // The names carry the DDS:: scope, and the order of the members is part of the expectation. The
  // locator lists three, without its encapsulations list, which agrees with its 24 bytes of
  // members on the wire.
  const Row rows[] = {
      {&DDS_BuiltinTopicKey_t_get_typecode, "DDS::BuiltinTopicKey_t", true, {"value"}},
      {&DDS_GUID_t_get_typecode, "DDS::GUID_t", true, {"value"}},
      {&DDS_SequenceNumber_t_get_typecode, "DDS::SequenceNumber_t", true, {"high", "low"}},
      {&DDS_Locator_t_get_typecode, "DDS::Locator_t", false, {"kind", "port", "address"}},
      {&DDS_MessageIdentity_get_typecode, "DDS::MessageIdentity", false, {"source_guid", "sequence_number"}},
  };
  for (const Row &r : rows) {
    QEXCdrTypeCode *tc = r.get();
    ASSERT_NE(tc, nullptr);
    // A second call must return the same record, because other code compares type codes by
    // address, as the checks further down do.
    EXPECT_EQ(tc, r.get()) << r.name;
    EXPECT_STREQ(QEXCdrTypeCode_get_name(tc), r.name);
    QEXCdrTCKind kind;
    ASSERT_TRUE(QEXCdrTypeCode_get_kind(tc, &kind));
    EXPECT_EQ(kind, QEX_CDR_TK_STRUCT);
    // Finality is a bit in the same field as the kind. The kind query above still gives a plain
    // struct for the final types, so code that reads _kind directly has to mask that bit out
    // first.
    EXPECT_EQ((tc->_kind & QEX_CDR_TYPE_CODE_FINAL) != 0, r.final) << r.name;
    // The count is asserted before the loop, since indexing _members by the expected names would
    // otherwise run past a shorter array.
    ASSERT_EQ(tc->_memberCount, r.members.size());
    for (size_t i = 0; i < r.members.size(); ++i) {
      EXPECT_EQ(tc->_members[i]._name, r.members[i]);
      // Member ids follow the declaration order, starting at 0.
      EXPECT_EQ(tc->_members[i]._id, static_cast<int32_t>(i));
      ASSERT_NE(tc->_members[i]._typeCode, nullptr) << r.name << " " << i;
    }
  }
  const QEXCdrTypeCode *guid = DDS_GUID_t_get_typecode();
  EXPECT_EQ(guid->_members[0]._typeCode->_kind, QEX_CDR_TK_ARRAY);
  EXPECT_EQ(guid->_members[0]._typeCode->_length, 16u);
  EXPECT_EQ(guid->_members[0]._typeCode->_typeCode->_kind, QEX_CDR_TK_OCTET);
  const QEXCdrTypeCode *key = DDS_BuiltinTopicKey_t_get_typecode();
  EXPECT_EQ(key->_members[0]._typeCode->_length, 4u);
  EXPECT_EQ(key->_members[0]._typeCode->_typeCode->_kind, QEX_CDR_TK_ULONG);
  const QEXCdrTypeCode *sn = DDS_SequenceNumber_t_get_typecode();
  EXPECT_EQ(sn->_members[0]._typeCode->_kind, QEX_CDR_TK_LONG);
  EXPECT_EQ(sn->_members[1]._typeCode->_kind, QEX_CDR_TK_ULONG);
  const QEXCdrTypeCode *locator = DDS_Locator_t_get_typecode();
  EXPECT_EQ(locator->_members[2]._typeCode->_typeCode->_kind, QEX_CDR_TK_OCTET);
  const QEXCdrTypeCode *identity = DDS_MessageIdentity_get_typecode();
  // The nested member points to the GUID's own record instead of a copy, so both have one
  // identity.
  EXPECT_EQ(identity->_members[0]._typeCode, DDS_GUID_t_get_typecode());
  EXPECT_EQ(identity->_members[1]._typeCode->_kind, QEX_CDR_TK_LONGLONG);
  // The interface's queries read them like any other record.
  DDS_ExceptionCode_t ex = 1;
  EXPECT_EQ(DDS_TypeCode_extensibility_kind(guid, &ex), DDS_FINAL_EXTENSIBILITY);
  EXPECT_EQ(ex, 0);
  EXPECT_EQ(DDS_TypeCode_extensibility_kind(locator, &ex), DDS_EXTENSIBLE_EXTENSIBILITY);
  EXPECT_EQ(DDS_TypeCode_extensibility_kind(identity, &ex), DDS_EXTENSIBLE_EXTENSIBILITY);
  EXPECT_EQ(DDS_TypeCode_member_count(locator, &ex), 3u);
  EXPECT_STREQ(DDS_TypeCode_member_name(locator, 2, &ex), "address");
  // Follows the address down through the interface: member 2 is an array, the array has 16
  // elements, and its content type is the shared octet record, compared by address.
  const DDS_TypeCode *address = DDS_TypeCode_member_type(locator, 2, &ex);
  EXPECT_EQ(DDS_TypeCode_kind(address, &ex), DDS_TK_ARRAY);
  EXPECT_EQ(DDS_TypeCode_element_count(address, &ex), 16u);
  EXPECT_EQ(DDS_TypeCode_content_type(address, &ex), &DDS_g_tc_octet);
  EXPECT_EQ(ex, 0);
  // The members share the interface's primitive records.
  EXPECT_EQ(guid->_members[0]._typeCode->_typeCode, &DDS_g_tc_octet);
  EXPECT_EQ(key->_members[0]._typeCode->_typeCode, &DDS_g_tc_ulong);
  EXPECT_EQ(sn->_members[0]._typeCode, &DDS_g_tc_long);
  EXPECT_EQ(sn->_members[1]._typeCode, &DDS_g_tc_ulong);
  EXPECT_EQ(locator->_members[0]._typeCode, &DDS_g_tc_long);
  EXPECT_EQ(identity->_members[1]._typeCode, &DDS_g_tc_longlong);
}

}  // namespace

// A data reader's identity without creating one: the object id from the topic's key kind and the
// protocol flags, the keyed-ness of a reader key, the instance handles a reader takes, its data
// protection, and the two built-in sample orderings.
#include <gtest/gtest.h>

#include <cstring>

#include "api/domain/topic.h"
#include "api/pubsub/data_reader.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_reliable_protocol.h"
#include "presentation/reader/sample_info.h"
#include "presentation/service/records/local_endpoint.h"

namespace korvane::test {
namespace {

// Runs the object id checks against the fixture's real keyed and string topics, because
// DDS_DataReader_generateObjectId takes the key kind from a topic description. The handle, key and
// ordering tests further down need no participant: they fill small records by hand and pass them
// straight to the functions. Most checks are tables whose rows vary one input at a time, so a
// failing row shows which input was misread.
class DataReaderObjectIdTest : public PubSubFixture {};

TEST_F(DataReaderObjectIdTest, KindFromKeyKindFlagsAndRequest) {
  struct Row {
    bool keyed;
    bool vendor;
    bool meta;
    DDS_Long requested;
    DDS_UnsignedLong objectId;
    DDS_UnsignedLong expected;
  };
  // The id is the object id shifted up by one octet with the entity kind in the low octet. The
  // kind starts as 0x04 unkeyed or 0x07 keyed; vendor adds 0x40, meta 0xC0, and both together
  // 0x80. So 0x10, keyed and vendor give 0x1000 + 0x47 = 0x1047. A requested kind replaces the
  // whole octet (0x103D, without the vendor bits) but is ignored for a meta entity, as in 0x1087
  // and 0x10C7.
  const Row rows[] = {
      {false, true, true, 0, 0x10, 0x1084},  {true, true, true, 0x3D, 0x10, 0x1087},
      {false, true, false, 0, 0x10, 0x1044}, {true, true, false, 0, 0x10, 0x1047},
      {true, true, false, 0x3D, 0x10, 0x103D}, {false, false, true, 0, 0x10, 0x10C4},
      {true, false, true, 0x3C, 0x10, 0x10C7}, {false, false, false, 0, 0x10, 0x1004},
      {true, false, false, 0, 0x10, 0x1007},  {true, false, false, 0x3D, 0, 0x3D},
      {true, false, false, 0, 0xABCDEF, 0xABCDEF07},
  };
  for (const Row &r : rows) {
    DDS_DataReaderProtocolQosPolicy protocol{};
    protocol.rtps_object_id = r.objectId;
    protocol.vendor_specific_entity = r.vendor ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    protocol.meta_entity = r.meta ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    DDS_TopicDescription *topic = DDS_Topic_as_topicdescription(r.keyed ? keyedTopic_ : stringTopic_);
    EXPECT_EQ(r.expected, DDS_DataReader_generateObjectId(topic, r.requested, &protocol))
        << "keyed " << r.keyed << " vendor " << r.vendor << " meta " << r.meta << " requested " << r.requested;
  }
}

TEST_F(DataReaderObjectIdTest, NoKeyKindNoId) {
  ApiLogCapture log;
  DDS_DataReaderProtocolQosPolicy protocol{};
  // A non-zero object id, so that the 0 below can come only from the refusal and not from an empty
  // id.
  protocol.rtps_object_id = 0x10;
  EXPECT_EQ(0u, DDS_DataReader_generateObjectId(nullptr, 0, &protocol));
  EXPECT_TRUE(log.contains("!get key kind")) << log.text();
}

TEST_F(DataReaderObjectIdTest, UnknownKeyKindNoId) {
  DDS_TopicDescription *topic = DDS_Topic_as_topicdescription(keyedTopic_);
  const DDS_Long kept = topic->_keyKind;
  topic->_keyKind = 0x7F;
  ApiLogCapture log;
  DDS_DataReaderProtocolQosPolicy protocol{};
  protocol.rtps_object_id = 0x10;
  // A requested kind does not stand in for the key kind either.
  const DDS_UnsignedLong id = DDS_DataReader_generateObjectId(topic, 0x3D, &protocol);
  // Put back before the checks, since the topic belongs to the fixture and is still needed for its
  // teardown.
  topic->_keyKind = kept;
  EXPECT_EQ(0u, id);
  EXPECT_TRUE(log.contains("unknown key kind")) << log.text();
}

// A reader record over a presentation reader with the given security attributes: all the
// accessors below read.
struct SecuredReader {
  explicit SecuredReader(uint32_t attributes) {
    presentation.security.attributes.endpointSecurityAttributes = attributes;
    // The reader points into its own SecuredReader, so the object must not be copied or moved: a
    // copy would still read the first one's attributes.
    reader._presentationReader = &presentation;
  }
  PRESPsReader presentation{};
  DDS_DataReader reader;
};

DDS_InstanceHandle_t handleOfValidity(int32_t validity) {
  DDS_InstanceHandle_t h = DDS_HANDLE_NIL;
  // Makes the hash differ from the nil handle even when validity is 0, so the rows depend on
  // isValid and not on an empty hash.
  h.keyHash[0] = 7;
  h.isValid = validity;
  return h;
}

TEST(DataReaderHandles, CompatibilityFollowsKeyProtection) {
  struct Row {
    uint32_t attributes;
    int32_t validity;
    bool accepted;
  };
  // Bit 0x10 decides. Validity 0 is accepted either way, validity 1 only without the bit and
  // validity 2 only with it. Bit 0x08 changes nothing: 0x08 with validity 2 is refused like 0x00,
  // and 0x18 is accepted like 0x10.
  const Row rows[] = {
      {0x00, 0, true},  {0x10, 0, true},  {0x00, 1, true},  {0x00, 2, false},
      {0x10, 1, false}, {0x10, 2, true},  {0x08, 2, false}, {0x18, 2, true},
  };
  for (const Row &r : rows) {
    SecuredReader s(r.attributes);
    const DDS_InstanceHandle_t h = handleOfValidity(r.validity);
    EXPECT_EQ(r.accepted, DDS_DataReader_is_instance_handle_compatible(&s.reader, &h) != DDS_BOOLEAN_FALSE)
        << "attributes " << r.attributes << " validity " << r.validity;
  }
}

TEST(DataReaderHandles, NullArgumentsRefused) {
  ApiLogCapture log;
  SecuredReader s(0);
  const DDS_InstanceHandle_t h = DDS_HANDLE_NIL;
  EXPECT_FALSE(DDS_DataReader_is_instance_handle_compatible(nullptr, &h));
  EXPECT_FALSE(DDS_DataReader_is_instance_handle_compatible(&s.reader, nullptr));
  EXPECT_TRUE(log.contains("self == ((void *)0)")) << log.text();
  EXPECT_TRUE(log.contains("handle == ((void *)0)")) << log.text();
}

TEST(DataReaderHandles, DataProtectionKind) {
  struct Row {
    uint32_t attributes;
    DDS_Long kind;
  };
  // Bit 0x10 wins over 0x08, so 0x18 gives 2 and not 1. An unrelated bit such as 0x02 leaves the
  // kind at 0.
  for (const Row &r : {Row{0x00, 0}, Row{0x08, 1}, Row{0x10, 2}, Row{0x18, 2}, Row{0x02, 0}}) {
    SecuredReader s(r.attributes);
    // No row expects -1, so a call that returns OK without writing the kind is caught.
    DDS_Long kind = -1;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_data_protection_kindI(&s.reader, &kind));
    EXPECT_EQ(r.kind, kind) << "attributes " << r.attributes;
  }
  SecuredReader s(0);
  DDS_Long kind = 0;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_get_data_protection_kindI(nullptr, &kind));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_get_data_protection_kindI(&s.reader, nullptr));
}

TEST(DataReaderKeys, KeyedReaderKinds) {
  struct Row {
    uint8_t kind;
    bool keyed;
  };
  // 0x3D counts as not keyed here, although the id test above accepts it as a requested kind for a
  // keyed topic.
  for (const Row &r : {Row{0x07, true}, Row{0xC7, true}, Row{0x04, false}, Row{0xC4, false}, Row{0x3D, false},
                       Row{0x02, false}, Row{0xC2, false}}) {
    DDS_BuiltinTopicKey_t key{};
    key.value[0] = 0x01020304;
    // The entity kind is the low octet of the last word, so kind 0x07 gives 0x00001007, the same
    // layout the generated object ids have.
    key.value[3] = 0x00001000u | r.kind;
    // 0x02 and 0xC2 are writer kinds: the key's own entity kind refuses them first.
    EXPECT_EQ(r.keyed, DDS_DataReader_is_keyed(&key) != DDS_BOOLEAN_FALSE) << "kind " << int(r.kind);
  }
  ApiLogCapture log;
  EXPECT_FALSE(DDS_DataReader_is_keyed(nullptr));
  EXPECT_TRUE(log.contains("Bad parameter: key")) << log.text();
}

PRESSampleInfo infoOf(uint8_t guidOctet, int32_t high, uint32_t low) {
  PRESSampleInfo info{};
  // The writers differ in this last octet alone, so comparing them has to reach the end of the
  // 16-octet hash.
  info.publication_handle.keyHash[15] = guidOctet;
  info.publication_sequence_number = REDASequenceNumber{high, low};
  return info;
}

TEST(DataReaderOrderings, SequenceNumberThenWriter) {
  // Each pair isolates one rule. c (1, 0) is above d (0, 0xFFFFFFFF) only if the high word is
  // compared first; d is above b (0, 6) only if the low word is unsigned, as a signed one would be
  // -1; and -1 in the high word sorts below a only if that word is signed.
  const PRESSampleInfo a = infoOf(2, 0, 5);
  const PRESSampleInfo b = infoOf(1, 0, 6);
  const PRESSampleInfo c = infoOf(1, 1, 0);
  const PRESSampleInfo d = infoOf(1, 0, 0xFFFFFFFFu);
  const PRESSampleInfo negative = infoOf(1, -1, 0);
  EXPECT_EQ(-1, DDS_DataReader_compare_sequence_numberI(&a, &b));
  EXPECT_EQ(1, DDS_DataReader_compare_sequence_numberI(&c, &d));   // high word first
  EXPECT_EQ(1, DDS_DataReader_compare_sequence_numberI(&d, &b));   // low word unsigned
  EXPECT_EQ(-1, DDS_DataReader_compare_sequence_numberI(&negative, &a));  // high word signed
  EXPECT_EQ(0, DDS_DataReader_compare_sequence_numberI(&a, &a));
  // Writer first: b's writer sorts before a's although its number is higher.
  EXPECT_EQ(1, DDS_DataReader_compare_guid_and_sequence_numberI(&a, &b));
  // b and c share a writer, so the sequence number decides: high word 0 is below high word 1.
  EXPECT_EQ(-1, DDS_DataReader_compare_guid_and_sequence_numberI(&b, &c));
  EXPECT_EQ(0, DDS_DataReader_compare_guid_and_sequence_numberI(&c, &c));
}

}  // namespace
}  // namespace korvane::test

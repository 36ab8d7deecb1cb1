// The built-in topic key: its four host-order words against the GUID, the core GUID and the key
// hash (hand-written octets), the word setters, the participant test and the argument checks.
#include <gtest/gtest.h>

#include <cstring>

#include "api/builtin/builtin_topic_key.h"
#include "api/tests/api_log_capture.h"

namespace korvane::test {
namespace {

// The four words of participantKey below, each with its most significant octet first: 0x01020304
// starts with 01, and 0x1C1 becomes 00 00 01 C1. Writing the octets by hand keeps the expected
// result independent of the host's byte order.
const unsigned char kOctets[16] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                   0x09, 0x0A, 0x0B, 0x0C, 0x00, 0x00, 0x01, 0xC1};

DDS_BuiltinTopicKey_t participantKey() { return DDS_BuiltinTopicKey_t{{0x01020304u, 0x05060708u, 0x090A0B0Cu, 0x1C1u}}; }

TEST(BuiltinTopicKey, KeyGuidAndKeyHashCarryTheSameBigEndianOctets) {
  const DDS_BuiltinTopicKey_t key = participantKey();

  DDS_GUID_t guid{};
  DDS_BuiltinTopicKey_to_guid(&key, &guid);
  // The GUID is compared as raw octets, so a conversion that copied host-order words would fail on
  // a little-endian machine. The way back must restore equal words.
  EXPECT_EQ(0, std::memcmp(kOctets, guid.value, 16));
  DDS_BuiltinTopicKey_t fromGuid{};
  DDS_BuiltinTopicKey_from_guid(&fromGuid, &guid);
  EXPECT_TRUE(DDS_BuiltinTopicKey_equals(&key, &fromGuid));

  MIGRtpsKeyHash hash{};
  DDS_BuiltinTopicKey_to_mig_rtps_keyHashI(&key, &hash);
  EXPECT_EQ(0, std::memcmp(kOctets, hash.value, 16));
  // Converting to a key hash also sets its length to 16.
  EXPECT_EQ(16u, hash.length);
  DDS_BuiltinTopicKey_t fromHash{};
  hash.length = 3;  // not read
  DDS_BuiltinTopicKey_from_mig_rtps_keyHashI(&fromHash, &hash);
  EXPECT_TRUE(DDS_BuiltinTopicKey_equals(&key, &fromHash));

  MIGRtpsGuid core{};
  DDS_BuiltinTopicKey_to_mig_rtps_guidI(&key, &core);
  // The core GUID holds numbers in host order, so its fields are compared by value. The first
  // three words go to the prefix and the fourth to the object id.
  EXPECT_EQ(0x01020304u, core.prefix.hostId);
  EXPECT_EQ(0x05060708u, core.prefix.appId);
  EXPECT_EQ(0x090A0B0Cu, core.prefix.instanceId);
  EXPECT_EQ(0x1C1u, core.objectId);
  DDS_BuiltinTopicKey_t fromCore{};
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(&fromCore, &core);
  EXPECT_TRUE(DDS_BuiltinTopicKey_equals(&key, &fromCore));
}

TEST(BuiltinTopicKey, SettersParticipantTestAndPrefixCopy) {
  // The nonzero start value makes a word that no setter reaches show up as 9.
  DDS_BuiltinTopicKey_t key{{9, 9, 9, 9}};
  DDS_BuiltinTopicKey_initializeI(&key);
  DDS_BuiltinTopicKey_set_host_idI(&key, 1);
  DDS_BuiltinTopicKey_set_app_idI(&key, 2);
  DDS_BuiltinTopicKey_set_instance_idI(&key, 3);
  DDS_BuiltinTopicKey_set_object_idI(&key, 0x1C1);
  EXPECT_EQ(1u, key.value[0]);
  EXPECT_EQ(2u, key.value[1]);
  EXPECT_EQ(3u, key.value[2]);
  EXPECT_EQ(0x1C1u, DDS_BuiltinTopicKey_get_object_idI(&key));
  EXPECT_TRUE(DDS_BuiltinTopicKey_is_participant_keyI(&key));
  // Near misses of 0x1C1: 0xC1 has the same low octet, and 0x100001C1 differs only in its high
  // bits. The test must compare all 32 bits.
  for (DDS_UnsignedLong other : {0x0u, 0x1C2u, 0x1C7u, 0xC1u, 0x100001C1u}) {
    DDS_BuiltinTopicKey_set_object_idI(&key, other);
    EXPECT_FALSE(DDS_BuiltinTopicKey_is_participant_keyI(&key)) << other;
  }

  DDS_BuiltinTopicKey_t endpoint{{7, 7, 7, 0x1C1}};
  const DDS_BuiltinTopicKey_t source = participantKey();
  DDS_BuiltinTopicKey_copy_prefixI(&endpoint, &source);
  EXPECT_EQ(source.value[0], endpoint.value[0]);
  EXPECT_EQ(source.value[2], endpoint.value[2]);
  EXPECT_EQ(0x1C1u, endpoint.value[3]);
  // Only the last word differs from the source, so equality has to look past the shared prefix.
  DDS_BuiltinTopicKey_t different{{0x01020304u, 0x05060708u, 0x090A0B0Cu, 0x1C2u}};
  EXPECT_FALSE(DDS_BuiltinTopicKey_equals(&source, &different));
}

TEST(BuiltinTopicKey, NullArgumentsAreLoggedAndChangeNothing) {
  ApiLogCapture log;
  DDS_BuiltinTopicKey_t key = participantKey();
  DDS_BuiltinTopicKey_copy(&key, nullptr);
  // A null source leaves the destination's words as they were.
  EXPECT_EQ(0x01020304u, key.value[0]);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: src"));
  EXPECT_FALSE(DDS_BuiltinTopicKey_equals(&key, nullptr));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: other"));
  EXPECT_FALSE(DDS_BuiltinTopicKey_equals(nullptr, &key));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: self"));
  DDS_BuiltinTopicKey_to_guid(&key, nullptr);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: dst"));

  log.clear();
  MIGRtpsGuid core{};
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(nullptr, &core);
  EXPECT_TRUE(log.contains("!precondition: self == ((void *)0) || src == ((void *)0)"));
  DDS_BuiltinTopicKey_to_mig_rtps_keyHashI(&key, nullptr);
  EXPECT_TRUE(log.contains("!precondition: self == ((void *)0) || dst == ((void *)0)"));
  EXPECT_EQ(0u, DDS_BuiltinTopicKey_get_object_idI(nullptr));
  EXPECT_FALSE(DDS_BuiltinTopicKey_is_participant_keyI(nullptr));
  DDS_BuiltinTopicKey_set_object_idI(nullptr, 1);
  // The text is also the beginning of the two longer messages above, so the count covers the five
  // calls since the log was cleared. Each logs once, and the getter and the participant test still
  // return 0 and false.
  EXPECT_EQ(5, log.count("!precondition: self == ((void *)0)"));
}

}  // namespace
}  // namespace korvane::test

// The built-in topic key and its conversions with the GUID forms of the system.
#include "api/builtin/builtin_topic_key.h"

#include "api/base/api_log.h"
#include "korvane/dds_log.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_BUILTIN_TOPIC;

// Each octet is widened before its shift, so the result does not depend on the host's byte order
// or on the sign of int. The octets 00 00 01 C1 give 0x1C1.
DDS_UnsignedLong readBigEndian(const unsigned char *octets) {
  return (static_cast<DDS_UnsignedLong>(octets[0]) << 24) | (static_cast<DDS_UnsignedLong>(octets[1]) << 16) |
         (static_cast<DDS_UnsignedLong>(octets[2]) << 8) | static_cast<DDS_UnsignedLong>(octets[3]);
}

// The inverse of readBigEndian: each cast keeps the low eight bits of the shifted word, so 0x1C1
// is written as 00 00 01 C1.
void writeBigEndian(unsigned char *octets, DDS_UnsignedLong word) {
  octets[0] = static_cast<unsigned char>(word >> 24);
  octets[1] = static_cast<unsigned char>(word >> 16);
  octets[2] = static_cast<unsigned char>(word >> 8);
  octets[3] = static_cast<unsigned char>(word);
}

}  // namespace

// Writes through key without testing it, so the caller must pass an existing key.
void DDS_BuiltinTopicKey_initializeI(DDS_BuiltinTopicKey_t *key) {
  for (DDS_UnsignedLong &word : key->value) {
    word = 0;
  }
}

// A null argument is reported as a bad parameter and leaves dst as it was. Copying a key onto
// itself changes nothing.
void DDS_BuiltinTopicKey_copy(DDS_BuiltinTopicKey_t *dst, const DDS_BuiltinTopicKey_t *src) {
  const char *const METHOD_NAME = "DDS_BuiltinTopicKey_copy";
  DDSLog_checkParameter(SUB, METHOD_NAME, dst == nullptr, "dst", return);
  DDSLog_checkParameter(SUB, METHOD_NAME, src == nullptr, "src", return);
  for (int i = 0; i < 4; ++i) {
    dst->value[i] = src->value[i];
  }
}

// The three words copied are the host, app and instance ids, so self then names an entity of
// other's participant under its own object id.
void DDS_BuiltinTopicKey_copy_prefixI(DDS_BuiltinTopicKey_t *self, const DDS_BuiltinTopicKey_t *other) {
  const char *const METHOD_NAME = "DDS_BuiltinTopicKey_copy_prefixI";
  DDSLog_precondition(SUB, METHOD_NAME, self == ((void *)0), return);
  DDSLog_precondition(SUB, METHOD_NAME, other == ((void *)0), return);
  for (int i = 0; i < 3; ++i) {
    self->value[i] = other->value[i];
  }
}

// All four words must match, the object id included. A null argument gives false, even when both
// are null.
DDS_Boolean DDS_BuiltinTopicKey_equals(const DDS_BuiltinTopicKey_t *self, const DDS_BuiltinTopicKey_t *other) {
  const char *const METHOD_NAME = "DDS_BuiltinTopicKey_equals";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  DDSLog_checkParameter(SUB, METHOD_NAME, other == nullptr, "other", return DDS_BOOLEAN_FALSE);
  for (int i = 0; i < 4; ++i) {
    if (self->value[i] != other->value[i]) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// Word i comes from octets 4i to 4i+3, most significant first, so the object id is read from
// octets 12 to 15 and the key's words are in host order.
void DDS_BuiltinTopicKey_from_guid(DDS_BuiltinTopicKey_t *self, const DDS_GUID_t *src) {
  const char *const METHOD_NAME = "DDS_BuiltinTopicKey_from_guid";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return);
  DDSLog_checkParameter(SUB, METHOD_NAME, src == nullptr, "src", return);
  for (int i = 0; i < 4; ++i) {
    self->value[i] = readBigEndian(&src->value[4 * i]);
  }
}

// Undoes DDS_BuiltinTopicKey_from_guid: a key converted to a GUID and back has the same four
// words, whatever the host's byte order.
void DDS_BuiltinTopicKey_to_guid(const DDS_BuiltinTopicKey_t *self, DDS_GUID_t *dst) {
  const char *const METHOD_NAME = "DDS_BuiltinTopicKey_to_guid";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return);
  DDSLog_checkParameter(SUB, METHOD_NAME, dst == nullptr, "dst", return);
  for (int i = 0; i < 4; ++i) {
    writeBigEndian(&dst->value[4 * i], self->value[i]);
  }
}

// Fixes which word holds which id: 0 host, 1 app, 2 instance, 3 object. The word setters, the
// object id getter and the participant test depend on this order.
void DDS_BuiltinTopicKey_from_mig_rtps_guidI(DDS_BuiltinTopicKey_t *self, const MIGRtpsGuid *src) {
  DDSLog_precondition(SUB, "DDS_BuiltinTopicKey_from_mig_rtps_guidI", self == ((void *)0) || src == ((void *)0),
                      return);
  self->value[0] = src->prefix.hostId;
  self->value[1] = src->prefix.appId;
  self->value[2] = src->prefix.instanceId;
  self->value[3] = src->objectId;
}

// Must keep the same word order as DDS_BuiltinTopicKey_from_mig_rtps_guidI, or a key would not
// survive the round trip.
void DDS_BuiltinTopicKey_to_mig_rtps_guidI(const DDS_BuiltinTopicKey_t *self, MIGRtpsGuid *dst) {
  DDSLog_precondition(SUB, "DDS_BuiltinTopicKey_to_mig_rtps_guidI", self == ((void *)0) || dst == ((void *)0),
                      return);
  dst->prefix.hostId = self->value[0];
  dst->prefix.appId = self->value[1];
  dst->prefix.instanceId = self->value[2];
  dst->objectId = self->value[3];
}

// Turns the sixteen octets into host-order ids first and leaves their placing in the key to the
// GUID conversion, so the word order is not repeated here.
void DDS_BuiltinTopicKey_from_mig_rtps_keyHashI(DDS_BuiltinTopicKey_t *self, const MIGRtpsKeyHash *src) {
  DDSLog_precondition(SUB, "DDS_BuiltinTopicKey_from_mig_rtps_keyHashI", self == ((void *)0) || src == ((void *)0),
                      return);
  MIGRtpsGuid guid = GUID_UNKNOWN;
  guid.prefix.hostId = readBigEndian(&src->value[0]);
  guid.prefix.appId = readBigEndian(&src->value[4]);
  guid.prefix.instanceId = readBigEndian(&src->value[8]);
  guid.objectId = readBigEndian(&src->value[12]);
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(self, &guid);
}

void DDS_BuiltinTopicKey_to_mig_rtps_keyHashI(const DDS_BuiltinTopicKey_t *self, MIGRtpsKeyHash *dst) {
  DDSLog_precondition(SUB, "DDS_BuiltinTopicKey_to_mig_rtps_keyHashI", self == ((void *)0) || dst == ((void *)0),
                      return);
  // The starting value does not reach the hash: the conversion below overwrites all four ids, self
  // having been checked above.
  MIGRtpsGuid guid = GUID_UNKNOWN;
  DDS_BuiltinTopicKey_to_mig_rtps_guidI(self, &guid);
  writeBigEndian(&dst->value[0], guid.prefix.hostId);
  writeBigEndian(&dst->value[4], guid.prefix.appId);
  writeBigEndian(&dst->value[8], guid.prefix.instanceId);
  writeBigEndian(&dst->value[12], guid.objectId);
  // The four words fill the hash completely, so the length is the full one whatever the ids are.
  dst->length = MIG_RTPS_KEY_HASH_MAX_LENGTH;
}

// The 0 for a null key cannot be told from a key whose object id is 0, such as one fresh from
// DDS_BuiltinTopicKey_initializeI.
DDS_UnsignedLong DDS_BuiltinTopicKey_get_object_idI(const DDS_BuiltinTopicKey_t *self) {
  DDSLog_precondition(SUB, "DDS_BuiltinTopicKey_get_object_idI", self == ((void *)0), return 0);
  return self->value[3];
}

// Like the three setters after it, changes one word and leaves the rest, so a key can be built up
// or altered id by id in any order.
void DDS_BuiltinTopicKey_set_host_idI(DDS_BuiltinTopicKey_t *self, DDS_UnsignedLong value) {
  DDSLog_precondition(SUB, "DDS_BuiltinTopicKey_set_host_idI", self == ((void *)0), return);
  self->value[0] = value;
}

void DDS_BuiltinTopicKey_set_app_idI(DDS_BuiltinTopicKey_t *self, DDS_UnsignedLong value) {
  DDSLog_precondition(SUB, "DDS_BuiltinTopicKey_set_app_idI", self == ((void *)0), return);
  self->value[1] = value;
}

void DDS_BuiltinTopicKey_set_instance_idI(DDS_BuiltinTopicKey_t *self, DDS_UnsignedLong value) {
  DDSLog_precondition(SUB, "DDS_BuiltinTopicKey_set_instance_idI", self == ((void *)0), return);
  self->value[2] = value;
}

void DDS_BuiltinTopicKey_set_object_idI(DDS_BuiltinTopicKey_t *self, DDS_UnsignedLong value) {
  DDSLog_precondition(SUB, "DDS_BuiltinTopicKey_set_object_idI", self == ((void *)0), return);
  self->value[3] = value;
}

// Looks at the object id alone; the prefix is not examined. A key of all zero words is therefore
// not a participant's.
DDS_Boolean DDS_BuiltinTopicKey_is_participant_keyI(const DDS_BuiltinTopicKey_t *self) {
  DDSLog_precondition(SUB, "DDS_BuiltinTopicKey_is_participant_keyI", self == ((void *)0), return DDS_BOOLEAN_FALSE);
  return self->value[3] == DDS_BUILTIN_TOPIC_KEY_OBJECT_ID_PARTICIPANT ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

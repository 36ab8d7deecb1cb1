// The key of every built-in topic sample: the GUID of the entity the sample describes, as four
// 32-bit words in host order. Word i is the big-endian reading of GUID octets 4i to 4i+3: words 0
// to 2 are the participant prefix (host, app and instance id), word 3 the entity's object id
// (0x1C1 for a participant).
//
// None of the operations returns a status: a null argument is logged and nothing is done.
#pragma once

#include "korvane/dds_generated_types.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

// The object id of a participant.
inline constexpr DDS_UnsignedLong DDS_BUILTIN_TOPIC_KEY_OBJECT_ID_PARTICIPANT = 0x1C1;

// Copies the four words; a null argument ("dst" or "src") is logged and copies nothing.
void DDS_BuiltinTopicKey_copy(DDS_BuiltinTopicKey_t *dst, const DDS_BuiltinTopicKey_t *src);
// True when all four words are equal; false, logged, for a null argument.
DDS_Boolean DDS_BuiltinTopicKey_equals(const DDS_BuiltinTopicKey_t *self, const DDS_BuiltinTopicKey_t *other);
// Word i becomes GUID octets 4i to 4i+3 read big-endian.
void DDS_BuiltinTopicKey_from_guid(DDS_BuiltinTopicKey_t *self, const DDS_GUID_t *src);
// GUID octets 4i to 4i+3 become word i written big-endian.
void DDS_BuiltinTopicKey_to_guid(const DDS_BuiltinTopicKey_t *self, DDS_GUID_t *dst);

// The internal operations of the built-in topic key: conversions with the core GUID (the same four
// host-order words) and the RTPS key hash (the words big-endian, length 16), word access and the
// participant test. Null arguments log "!precondition: %s" and do nothing.
#pragma once

#include "korvane/dds_builtin_topic_key.h"
#include "rtps/guid.h"
#include "rtps/primitives.h"

void DDS_BuiltinTopicKey_initializeI(DDS_BuiltinTopicKey_t *key);
// Words 0 to 2 of other into self; self's object id stays.
void DDS_BuiltinTopicKey_copy_prefixI(DDS_BuiltinTopicKey_t *self, const DDS_BuiltinTopicKey_t *other);
void DDS_BuiltinTopicKey_from_mig_rtps_guidI(DDS_BuiltinTopicKey_t *self, const MIGRtpsGuid *src);
void DDS_BuiltinTopicKey_to_mig_rtps_guidI(const DDS_BuiltinTopicKey_t *self, MIGRtpsGuid *dst);
// The key hash's length is not read.
void DDS_BuiltinTopicKey_from_mig_rtps_keyHashI(DDS_BuiltinTopicKey_t *self, const MIGRtpsKeyHash *src);
void DDS_BuiltinTopicKey_to_mig_rtps_keyHashI(const DDS_BuiltinTopicKey_t *self, MIGRtpsKeyHash *dst);
// Word 3; 0 for a null key.
DDS_UnsignedLong DDS_BuiltinTopicKey_get_object_idI(const DDS_BuiltinTopicKey_t *self);
void DDS_BuiltinTopicKey_set_host_idI(DDS_BuiltinTopicKey_t *self, DDS_UnsignedLong value);
void DDS_BuiltinTopicKey_set_app_idI(DDS_BuiltinTopicKey_t *self, DDS_UnsignedLong value);
void DDS_BuiltinTopicKey_set_instance_idI(DDS_BuiltinTopicKey_t *self, DDS_UnsignedLong value);
void DDS_BuiltinTopicKey_set_object_idI(DDS_BuiltinTopicKey_t *self, DDS_UnsignedLong value);
// True when the object id is a participant's (0x1C1); false for a null key.
DDS_Boolean DDS_BuiltinTopicKey_is_participant_keyI(const DDS_BuiltinTopicKey_t *self);

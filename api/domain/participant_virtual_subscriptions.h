// The participant's virtual-subscription writer, made with its topic and publisher on first need.
#pragma once

#include "korvane/dds_participant_durable_subscriptions.h"

// OK when the writer exists or was made now; else the failure, with every entity this call made
// deleted again and its field cleared (the type stays registered). Called under the participant's
// entity lock.
DDS_ReturnCode_t DDS_DomainParticipant_assert_virtual_subscription_datawriterI(DDS_DomainParticipant *self);

struct DDS_BuiltinTopicKey_t;
// The instance key of a role name: its MD5 digest (of the characters, without the zero), the 16
// octets copied into the key's four words in memory order.
void DDS_DomainParticipant_virtual_subscription_keyI(DDS_BuiltinTopicKey_t *key, const char *role_name);

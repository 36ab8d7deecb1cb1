// Finding the factory's own participants: by domain, by name and by built-in topic key; and a
// participant's own built-in topic key.
#pragma once

#include "korvane/dds_builtin_topic_key.h"
#include "korvane/dds_domain_participant.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_types.h"

// The most recently created listed participant of domain_id that is not vendor-specific; null when
// none (or after "ERROR: Bad parameter", "!take mutex", "!give mutex"). The factory keeps owning
// what it returns.
DDS_DomainParticipant *DDS_DomainParticipantFactory_lookup_participant(DDS_DomainParticipantFactory *self,
                                                                       DDS_DomainId_t domain_id);
// The most recently created listed participant whose QoS participant_name.name equals name
// exactly; null when none.
DDS_DomainParticipant *DDS_DomainParticipantFactory_lookup_participant_by_name(DDS_DomainParticipantFactory *self,
                                                                               const char *name);
// The most recently created listed participant whose built-in topic key equals key; null when none.
DDS_DomainParticipant *DDS_DomainParticipantFactory_lookup_participant_by_builtin_topic_key(
    DDS_DomainParticipantFactory *self, const DDS_BuiltinTopicKey_t *key);

// The participant's own key: its GUID's four words (the last is the participant entity id). ERROR
// for a null participant, BAD_PARAMETER for a null key (each after "ERROR: Bad parameter").
DDS_ReturnCode_t DDS_DomainParticipant_get_builtin_topic_key(const DDS_DomainParticipant *self,
                                                             DDS_BuiltinTopicKey_t *key);

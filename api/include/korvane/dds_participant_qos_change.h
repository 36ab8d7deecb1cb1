// Changing the QoS of an existing participant, enabled or not, with a QoS of the caller's, the
// factory's default or the participant QoS of a loaded profile. Every rule that can refuse the
// change is checked before anything changes: a refused change leaves the participant as it was.
#pragma once

#include "korvane/dds_participant_qos.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;

// The default marker: passed in place of a QoS it means the factory's default participant QoS.
// Recognised by its address alone (its contents are the structure's initial values).
extern const DDS_DomainParticipantQos DDS_PARTICIPANT_QOS_DEFAULT;

// BAD_PARAMETER (null self or qos), INCONSISTENT_POLICY, IMMUTABLE_POLICY (a setting that cannot
// change), ERROR (a new participant_name once enabled, or a failure while applying), or the code a
// set-QoS before hook of the factory stores. On an enabled participant an accepted change
// announces the participant again, even when nothing changed.
DDS_ReturnCode_t DDS_DomainParticipant_set_qos(DDS_DomainParticipant *self, const DDS_DomainParticipantQos *qos);
// The participant QoS of the profile (a null profile name: the participant's default profile and
// its library; a null library name: the participant's default library), copied while the profile
// documents are locked, then set_qos. ERROR when no such library or profile is loaded.
DDS_ReturnCode_t DDS_DomainParticipant_set_qos_with_profile(DDS_DomainParticipant *self, const char *library_name,
                                                            const char *profile_name);

// What the QoS operations of the built-in endpoints share.
#pragma once

#include "korvane/dds_string_seq.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;
struct DDS_DomainParticipantQos;

// Reads the participant's QoS (without user data and properties) into qos, an initialized one.
// False after "ERROR: Failed to get participant QoS" under method.
bool DDS_Builtin_read_participant_qosI(DDS_DomainParticipant *participant, DDS_DomainParticipantQos *qos,
                                       const char *method);
// The transports and priority discovery traffic uses, from the participant's discovery policy,
// into an endpoint's transport selection and priority. False after "!get participant discovery
// configuration" or "ERROR: Failed to copy enabled transports" under method.
bool DDS_Builtin_set_metatraffic_transportsI(DDS_DomainParticipant *participant, DDS_StringSeq *enabled_transports,
                                             DDS_Long *transport_priority, const char *method);

// What the QoS operations of the built-in endpoints share.
#pragma once

#include "korvane/dds_delivery_qos.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_types.h"

struct DDS_Builtin;
struct DDS_DataReaderQos;
struct DDS_DomainParticipant;
struct DDS_DomainParticipantQos;

// The start of the QoS of a channel's cache reader (the built-in subscriber's own reader of the
// channel's topic): checks self, participantQos and readerQos (false after the precondition
// under method), clears both internal protocol flags, sets reliability and durability.
bool DDS_Builtin_start_cache_datareader_qosI(DDS_Builtin *self, const DDS_DomainParticipantQos *participantQos,
                                             DDS_DataReaderQos *readerQos, DDS_ReliabilityQosPolicyKind reliability,
                                             DDS_DurabilityQosPolicyKind durability, const char *method);
// Adds "dds.data_reader.is_isolated" = "true" (a reader that matches no remote writer); false
// after "!create data reader is_isolated property" under method.
bool DDS_Builtin_add_isolated_propertyI(DDS_DataReaderQos *readerQos, const char *method);

// Reads the participant's QoS (without user data and properties) into qos, an initialized one.
// False after "ERROR: Failed to get participant QoS" under method.
bool DDS_Builtin_read_participant_qosI(DDS_DomainParticipant *participant, DDS_DomainParticipantQos *qos,
                                       const char *method);
// The transports and priority discovery traffic uses, from the participant's discovery policy,
// into an endpoint's transport selection and priority. False after "!get participant discovery
// configuration" or "ERROR: Failed to copy enabled transports" under method.
bool DDS_Builtin_set_metatraffic_transportsI(DDS_DomainParticipant *participant, DDS_StringSeq *enabled_transports,
                                             DDS_Long *transport_priority, const char *method);

// Following network-interface changes: the participant's locators, then those of every local
// reader and writer, recomputed from the interfaces the transports see now, inside the
// participant's exclusive area. Also reading the built-in transports' properties by kind.
#pragma once

#include "api/domain/domain_participant.h"
#include "containers/worker.h"
#include "korvane/dds_transport_qos.h"
#include "korvane/dds_types.h"
#include "transports/plugin.h"

struct PRESPsReader;
struct PRESPsWriter;

// 0 when the participant's locators were recomputed and stored, 1 when not.
DDS_Long DDS_DomainParticipant_update_participant_locatorsI(DDS_DomainParticipant *self, REDAWorker *worker);
// Every local reader, then every local writer that has a function-interface endpoint. Each failure
// is logged and the update goes on with the next endpoint: 0 when all were updated, else the
// first failure's code (1 when an iterator could not be had).
DDS_Long DDS_DomainParticipant_update_local_endpoint_locatorsI(DDS_DomainParticipant *self, REDAWorker *worker);
// One endpoint: its unicast (and, for a reader, multicast) locators recomputed from its QoS and
// stored back in the service. The endpoint keeps its former property on failure.
DDS_ReturnCode_t DDS_DomainParticipant_update_local_reader_locatorsI(DDS_DomainParticipant *self,
                                                                     PRESPsReader *reader, REDAWorker *worker);
DDS_ReturnCode_t DDS_DomainParticipant_update_local_writer_locatorsI(DDS_DomainParticipant *self,
                                                                     PRESPsWriter *writer, REDAWorker *worker);
// The configurator's stored property of one built-in transport kind, into the caller's record
// (whose class id the caller set).
DDS_ReturnCode_t DDS_DomainParticipant_get_builtin_transport_propertyI(
    DDS_DomainParticipant *self, DDS_TransportBuiltinKindMask builtin_transport_kind_in,
    ZOVA_Transport_Property *builtin_transport_property_inout);

// The built-in transports of a participant: shared memory, UDPv4 and UDPv6, installed by the
// configurator's enable from the QoS mask, each made from its stored property record adjusted by
// the properties under its prefix; reading and replacing the stored records; their removal.
#pragma once

#include "api/domain/participant_modules.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_time.h"
#include "korvane/dds_transport_qos.h"
#include "korvane/dds_types.h"

struct QEXClock;
struct REDAWorker;
struct ZOVA_Transport_Plugin;
struct ZOVA_Transport_Property;

// The property that switches the shared-memory and UDPv6 class ids to the older ones.
extern const char *const DDS_DOMAINPARTICIPANT_CONFIGURATOR_USE_510_COMPATIBLE_LOCATOR_KINDS;

// The defaults of the four stored records (the intra-process one is never installed) and empty
// allocation records.
void DDS_DomainParticipantConfigurator_set_builtin_transport_defaultsI(DDS_DomainParticipantConfigurator *self);

// Installs the transports of *mask (shared memory, UDPv4, UDPv6 in this order) into builtinPlugins.
// Mask 0: OK, nothing read. A property collection failure: its code; a receiver pool buffer
// smaller than a UDP message_size_max: INCONSISTENT_POLICY; nothing installed: ERROR. A transport
// that cannot be made is logged and skipped. guid and initial_peers are not used.
DDS_ReturnCode_t DDS_DomainParticipantConfigurator_setup_builtin_transports(
    DDS_DomainParticipantConfigurator *self, const DDS_TransportBuiltinKindMask *mask,
    DDS_Long receiver_pool_buffer_size, const DDS_GUID_t *guid, QEXClock *clock,
    const DDS_PropertyQosPolicy *transport_properties, const DDS_StringSeq *initial_peers, REDAWorker *worker);
// The stored record of kind copied (shallowly) into property, whose class id the caller set to one
// of the kind's: OK, BAD_PARAMETER, PRECONDITION_NOT_MET.
DDS_ReturnCode_t DDS_DomainParticipantConfigurator_get_builtin_transport_property(
    DDS_DomainParticipantConfigurator *self, DDS_TransportBuiltinKindMask kind, ZOVA_Transport_Property *property);
// The caller's record copied (shallowly: its lists stay the caller's) over the stored one of kind,
// whose allocation record is cleared; refused once enabled.
DDS_ReturnCode_t DDS_DomainParticipantConfigurator_set_builtin_transport_property(
    DDS_DomainParticipantConfigurator *self, DDS_TransportBuiltinKindMask kind,
    const ZOVA_Transport_Property *property);
// Deletes plugin (null: every built-in plug-in) after removing its routes and uninstalling it, then
// releases what the property setup allocated in the stored records of the kinds removed.
void DDS_DomainParticipantConfigurator_cleanup_builtin_transports(DDS_DomainParticipantConfigurator *self,
                                                                  ZOVA_Transport_Plugin *plugin, REDAWorker *worker);
// Logs every transport property naming an older-release switch that is not the one known.
void DDS_DomainParticipantConfigurator_validate_compatible_locator_property(const DDS_PropertyQosPolicy *properties);

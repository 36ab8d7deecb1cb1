// The internal operations of the transport-settings sequences and the conversion of multicast
// receive entries into the presentation layer's locator list.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_rtps_well_known_ports.h"
#include "korvane/dds_transport_seq.h"

struct PRESLocatorQosPolicy;
struct QEXNetioConfigurator;
struct REDAWorker;

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_TransportUnicastSettingsSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_TransportEncapsulationSettingsSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_TransportMulticastSettingsSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_TransportMulticastMappingSeq);

// Fills locators (count set to 0 first) with the locators the configurator makes of each entry's
// address and port (port 0: the domain's well-known user multicast port), keeping to the entry's
// transports and to enabled_transports, at most capacity of them. OK when every entry was
// converted or the list filled up; ERROR when the configurator failed, a computed port lies
// outside 0..65535, or an entry naming transports gave no locator; BAD_PARAMETER or
// OUT_OF_RESOURCES when an entry's transports do not make an alias list. Logs under method.
DDS_ReturnCode_t DDS_TransportMulticastSettingsSeq_to_presentation_locatorsI(
    const DDS_TransportMulticastSettingsSeq *self, PRESLocatorQosPolicy *locators, DDS_Long capacity,
    DDS_Long domain_id, const DDS_RtpsWellKnownPorts_t *ports, const char *enabled_transports,
    QEXNetioConfigurator *configurator, DDS_Long multicast_only, REDAWorker *worker, const char *method);

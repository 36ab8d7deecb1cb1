// Transport property records filled from name/value properties: the common head from the names
// that begin with "parent.", the shared-memory and UDP records from their transports' own names.
// Only the fields whose property is present change; a record keeps its earlier values (its
// defaults) elsewhere. Names no transport knows are reported with the nearest valid name. The
// allocation record beside a property record remembers which strings a setup allocated, so that
// the release operations free exactly those and nothing a caller put in the record.
#pragma once

#include <cstdint>

#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_types.h"
#include "korvane/transports/property.h"
#include "korvane/transports/shmem.h"
#include "korvane/transports/udp_property.h"

// Which strings of a property record the setup allocated (1) or not (0). Zeroed by the caller
// before the first setup and kept beside the record.
struct ZOVA_Transport_PropertyAllocations {
  int32_t allow_interfaces_list;
  int32_t deny_interfaces_list;
  int32_t allow_multicast_interfaces_list;
  int32_t deny_multicast_interfaces_list;
  int32_t public_address;  // UDP records only
};

// The common head from "parent.*" (each name preceded by prefix and "." when prefix is given).
// Returns the number of properties used.
DDS_Long DDS_DomainParticipantConfigurator_setupParentTransportProperty(ZOVA_Transport_Property *property,
                                                                         ZOVA_Transport_PropertyAllocations *allocations,
                                                                         const DDS_PropertyQosPolicy *properties,
                                                                         const char *prefix);
// The shared-memory record, names without prefix; host_id_out (may be null) receives "host_id".
DDS_Long ZOVA_Transport_setupShmemProperty(ZOVA_Transport_Shmem_Property *property,
                                           ZOVA_Transport_PropertyAllocations *allocations, uint32_t *host_id_out,
                                           const DDS_PropertyQosPolicy *properties);
// The UDP record (both families share its layout).
DDS_Long ZOVA_Transport_setupUDPProperty(ZOVA_Transport_UDP_Property *property,
                                         ZOVA_Transport_PropertyAllocations *allocations,
                                         const DDS_PropertyQosPolicy *properties, const char *prefix);
DDS_Long ZOVA_Transport_setupUDPv4Property(ZOVA_Transport_UDP_Property *property,
                                           ZOVA_Transport_PropertyAllocations *allocations,
                                           const DDS_PropertyQosPolicy *properties, const char *prefix);
DDS_Long ZOVA_Transport_setupUDPv6Property(ZOVA_Transport_UDP_Property *property,
                                           ZOVA_Transport_PropertyAllocations *allocations,
                                           const DDS_PropertyQosPolicy *properties, const char *prefix);

// Free what the allocation record marks, set the freed fields to null (lengths to 0) and clear
// each flag they acted on. The record arguments of the last five may be null (nothing is done).
void ZOVA_Transport_Property_releaseInterfaceLists(ZOVA_Transport_Property *property,
                                                   ZOVA_Transport_PropertyAllocations *allocations);
void ZOVA_Transport_Shmem_Property_releaseAllocations(ZOVA_Transport_Shmem_Property *property,
                                                      ZOVA_Transport_PropertyAllocations *allocations);
void ZOVA_Transport_UDP_Property_releaseAllocations(ZOVA_Transport_UDP_Property *property,
                                                    ZOVA_Transport_PropertyAllocations *allocations);
void ZOVA_Transport_UDPv4_Property_releaseAllocations(ZOVA_Transport_UDP_Property *property,
                                                      ZOVA_Transport_PropertyAllocations *allocations);
void ZOVA_Transport_UDPv6_Property_releaseAllocations(ZOVA_Transport_UDP_Property *property,
                                                      ZOVA_Transport_PropertyAllocations *allocations);

// Registration of the service-request and participant generic-message types with a participant.
#pragma once

#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;

// Register under type_name (the type's own name when null); a null participant is ERROR.
DDS_ReturnCode_t DDS_ServiceRequestTypeSupport_register_type(DDS_DomainParticipant *participant, const char *type_name);
DDS_ReturnCode_t DDS_ServiceRequestTypeSupport_unregister_type(DDS_DomainParticipant *participant,
                                                               const char *type_name);
// "DDS_ServiceRequest".
const char *DDS_ServiceRequestTypeSupport_get_type_name();

DDS_ReturnCode_t DDS_ParticipantGenericMessageTypeSupport_register_type(DDS_DomainParticipant *participant,
                                                                        const char *type_name);
DDS_ReturnCode_t DDS_ParticipantGenericMessageTypeSupport_unregister_type(DDS_DomainParticipant *participant,
                                                                          const char *type_name);
// "ParticipantGenericMessage".
const char *DDS_ParticipantGenericMessageTypeSupport_get_type_name();

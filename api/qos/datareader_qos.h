// The data reader QoS against its participant and at the boundary to the presentation reader
// property.
#pragma once

#include "api/domain/domain_participant.h"
#include "korvane/dds_datareader_qos.h"
#include "presentation/service/records/endpoint_property.h"

// Releases what self holds (self must have been initialized), then writes every default.
void DDS_DataReaderQos_get_defaultI(DDS_DataReaderQos *self);
// The cross-policy rules in their order; the first failure is logged and gives false. A best
// effort reader with a durability beyond VOLATILE is consistent, with a warning.
DDS_Boolean DDS_DataReaderQos_is_consistentI(const DDS_DataReaderQos *self, const DDS_DomainParticipant *participant);

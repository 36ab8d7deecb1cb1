// The reliable-protocol settings and the protocol policies into and out of the presentation
// writer and reader properties. Reserved built-in entities keep their reliable settings (and a
// writer its push and acknowledgement switches) out of the presentation side, both ways.
#pragma once

#include "korvane/dds_reliable_protocol.h"
#include "presentation/service/records/endpoint_property.h"

// The presentation flags-word bit that marks a reserved built-in entity.
inline constexpr uint32_t DDS_PRESENTATION_RESERVED_ENTITY_MARK = 0x2;

void DDS_RtpsReliableReaderProtocol_to_presentation_qos_policy(const DDS_RtpsReliableReaderProtocol_t *self,
                                                               PRESPsReaderProperty *dst);
void DDS_RtpsReliableReaderProtocol_from_presentation_qos_policy(DDS_RtpsReliableReaderProtocol_t *self,
                                                                 const PRESPsReaderProperty *src);
void DDS_RtpsReliableWriterProtocol_to_presentation_qos_policy(const DDS_RtpsReliableWriterProtocol_t *self,
                                                               PRESPsWriterProperty *dst);
void DDS_RtpsReliableWriterProtocol_from_presentation_qos_policy(DDS_RtpsReliableWriterProtocol_t *self,
                                                                 const PRESPsWriterProperty *src);

void DDS_DataReaderProtocolQosPolicy_to_presentation_qos_policy(const DDS_DataReaderProtocolQosPolicy *self,
                                                                PRESPsReaderProperty *dst);
void DDS_DataReaderProtocolQosPolicy_from_presentation_qos_policy(DDS_DataReaderProtocolQosPolicy *self,
                                                                  const PRESPsReaderProperty *src);
void DDS_DataWriterProtocolQosPolicy_to_presentation_qos_policy(const DDS_DataWriterProtocolQosPolicy *self,
                                                                PRESPsWriterProperty *dst);
void DDS_DataWriterProtocolQosPolicy_from_presentation_qos_policy(DDS_DataWriterProtocolQosPolicy *self,
                                                                  const PRESPsWriterProperty *src);

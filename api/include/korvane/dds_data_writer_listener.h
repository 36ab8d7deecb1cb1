// A data writer's listener and its statuses: installing and reading the listener with its status
// mask, reading each status with or without consuming its changes, and, for tools and tests,
// overwriting a status or delivering the pending ones to the listener now.
#pragma once

#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_protocol_status.h"
#include "korvane/dds_status.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_types.h"

struct DDS_DataWriter;

// The all-null listener when self is null.
DDS_DataWriterListener DDS_DataWriter_get_listener(DDS_DataWriter *self);
DDS_ReturnCode_t DDS_DataWriter_get_listenerX(DDS_DataWriter *self, DDS_DataWriterListener *listener);
// listener may be null (no listener); every status of mask needs its callback in a listener.
DDS_ReturnCode_t DDS_DataWriter_set_listener(DDS_DataWriter *self, const DDS_DataWriterListener *listener,
                                             DDS_StatusMask mask);

// The plain getters consume the status's changes; the _ex getters do so when clear_change is set.
DDS_ReturnCode_t DDS_DataWriter_get_offered_deadline_missed_status(DDS_DataWriter *self,
                                                                   DDS_OfferedDeadlineMissedStatus *status);
DDS_ReturnCode_t DDS_DataWriter_get_offered_deadline_missed_status_ex(DDS_DataWriter *self,
                                                                      DDS_OfferedDeadlineMissedStatus *status,
                                                                      DDS_Boolean clear_change);
DDS_ReturnCode_t DDS_DataWriter_get_offered_incompatible_qos_status(DDS_DataWriter *self,
                                                                    DDS_OfferedIncompatibleQosStatus *status);
DDS_ReturnCode_t DDS_DataWriter_get_offered_incompatible_qos_status_ex(DDS_DataWriter *self,
                                                                       DDS_OfferedIncompatibleQosStatus *status,
                                                                       DDS_Boolean clear_change);
DDS_ReturnCode_t DDS_DataWriter_get_liveliness_lost_status(DDS_DataWriter *self, DDS_LivelinessLostStatus *status);
DDS_ReturnCode_t DDS_DataWriter_get_liveliness_lost_status_ex(DDS_DataWriter *self, DDS_LivelinessLostStatus *status,
                                                              DDS_Boolean clear_change);
DDS_ReturnCode_t DDS_DataWriter_get_publication_matched_status(DDS_DataWriter *self,
                                                               DDS_PublicationMatchedStatus *status);
DDS_ReturnCode_t DDS_DataWriter_get_publication_matched_status_ex(DDS_DataWriter *self,
                                                                  DDS_PublicationMatchedStatus *status,
                                                                  DDS_Boolean clear_change);
DDS_ReturnCode_t DDS_DataWriter_get_reliable_writer_cache_changed_status(
    DDS_DataWriter *self, DDS_ReliableWriterCacheChangedStatus *status);
DDS_ReturnCode_t DDS_DataWriter_get_reliable_writer_cache_changed_status_ex(
    DDS_DataWriter *self, DDS_ReliableWriterCacheChangedStatus *status, DDS_Boolean clear_change);
DDS_ReturnCode_t DDS_DataWriter_get_reliable_reader_activity_changed_status(
    DDS_DataWriter *self, DDS_ReliableReaderActivityChangedStatus *status);
DDS_ReturnCode_t DDS_DataWriter_get_reliable_reader_activity_changed_status_ex(
    DDS_DataWriter *self, DDS_ReliableReaderActivityChangedStatus *status, DDS_Boolean clear_change);
// The cache status has no changes to consume.
DDS_ReturnCode_t DDS_DataWriter_get_datawriter_cache_status(DDS_DataWriter *self, DDS_DataWriterCacheStatus *status);
DDS_ReturnCode_t DDS_DataWriter_get_datawriter_cache_status_ex(DDS_DataWriter *self,
                                                               DDS_DataWriterCacheStatus *status,
                                                               DDS_Boolean clear_change);
DDS_ReturnCode_t DDS_DataWriter_get_datawriter_protocol_status(DDS_DataWriter *self,
                                                               DDS_DataWriterProtocolStatus *status);
DDS_ReturnCode_t DDS_DataWriter_get_datawriter_protocol_status_ex(DDS_DataWriter *self,
                                                                  DDS_DataWriterProtocolStatus *status,
                                                                  DDS_Boolean clear_change);
DDS_ReturnCode_t DDS_DataWriter_get_service_request_accepted_status(DDS_DataWriter *self,
                                                                    DDS_ServiceRequestAcceptedStatus *status);
DDS_ReturnCode_t DDS_DataWriter_get_service_request_accepted_status_ex(DDS_DataWriter *self,
                                                                       DDS_ServiceRequestAcceptedStatus *status,
                                                                       DDS_Boolean clear_change);

// For tests and tools. The communication statuses need an enabled writer; the cache, protocol
// and service-request statuses need only a legal call.
DDS_ReturnCode_t DDS_DataWriter_set_offered_deadline_missed_statusT(DDS_DataWriter *self,
                                                                    const DDS_OfferedDeadlineMissedStatus *status);
DDS_ReturnCode_t DDS_DataWriter_set_offered_incompatible_qos_statusT(DDS_DataWriter *self,
                                                                     const DDS_OfferedIncompatibleQosStatus *status);
DDS_ReturnCode_t DDS_DataWriter_set_liveliness_lost_statusT(DDS_DataWriter *self,
                                                            const DDS_LivelinessLostStatus *status);
DDS_ReturnCode_t DDS_DataWriter_set_publication_matched_statusT(DDS_DataWriter *self,
                                                                const DDS_PublicationMatchedStatus *status);
DDS_ReturnCode_t DDS_DataWriter_set_reliable_writer_cache_changed_statusT(
    DDS_DataWriter *self, const DDS_ReliableWriterCacheChangedStatus *status);
DDS_ReturnCode_t DDS_DataWriter_set_reliable_reader_activity_changed_statusT(
    DDS_DataWriter *self, const DDS_ReliableReaderActivityChangedStatus *status);
DDS_ReturnCode_t DDS_DataWriter_set_datawriter_cache_statusT(DDS_DataWriter *self,
                                                             const DDS_DataWriterCacheStatus *status);
DDS_ReturnCode_t DDS_DataWriter_set_datawriter_protocol_statusT(DDS_DataWriter *self,
                                                                const DDS_DataWriterProtocolStatus *status);
DDS_ReturnCode_t DDS_DataWriter_set_service_request_accepted_statusT(DDS_DataWriter *self,
                                                                     const DDS_ServiceRequestAcceptedStatus *status);
// Delivers the pending statuses of mask through the first listener that takes each.
DDS_ReturnCode_t DDS_DataWriter_call_listenerT(DDS_DataWriter *self, DDS_StatusMask mask);

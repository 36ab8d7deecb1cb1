// A data reader's listener and its statuses: installing and reading the listener with its status
// mask, reading each status with or without consuming its changes, and, for tools and tests,
// overwriting a status or delivering the pending ones to the listener now.
#pragma once

#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_protocol_status.h"
#include "korvane/dds_status.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_types.h"

struct DDS_DataReader;

// The all-null listener when self is null.
DDS_DataReaderListener DDS_DataReader_get_listener(DDS_DataReader *self);
DDS_ReturnCode_t DDS_DataReader_get_listenerX(DDS_DataReader *self, DDS_DataReaderListener *listener);
// listener may be null (no listener: the statuses of mask then stay with the reader); every
// status of mask needs its callback in a listener.
DDS_ReturnCode_t DDS_DataReader_set_listener(DDS_DataReader *self, const DDS_DataReaderListener *listener,
                                             DDS_StatusMask mask);

// The plain getters consume the status's changes; the _ex getters do so when clear_change is set.
DDS_ReturnCode_t DDS_DataReader_get_requested_deadline_missed_status(DDS_DataReader *self,
                                                                     DDS_RequestedDeadlineMissedStatus *status);
DDS_ReturnCode_t DDS_DataReader_get_requestedDeadlineMissedStatus_ex(DDS_DataReader *self,
                                                                     DDS_RequestedDeadlineMissedStatus *status,
                                                                     DDS_Boolean clear_change);
DDS_ReturnCode_t DDS_DataReader_get_requested_incompatible_qos_status(DDS_DataReader *self,
                                                                      DDS_RequestedIncompatibleQosStatus *status);
DDS_ReturnCode_t DDS_DataReader_get_requested_incompatible_qos_status_ex(DDS_DataReader *self,
                                                                         DDS_RequestedIncompatibleQosStatus *status,
                                                                         DDS_Boolean clear_change);
DDS_ReturnCode_t DDS_DataReader_get_sample_rejected_status(DDS_DataReader *self, DDS_SampleRejectedStatus *status);
DDS_ReturnCode_t DDS_DataReader_get_sample_rejected_status_ex(DDS_DataReader *self, DDS_SampleRejectedStatus *status,
                                                              DDS_Boolean clear_change);
DDS_ReturnCode_t DDS_DataReader_get_liveliness_changed_status(DDS_DataReader *self,
                                                              DDS_LivelinessChangedStatus *status);
DDS_ReturnCode_t DDS_DataReader_get_liveliness_changed_status_ex(DDS_DataReader *self,
                                                                 DDS_LivelinessChangedStatus *status,
                                                                 DDS_Boolean clear_change);
DDS_ReturnCode_t DDS_DataReader_get_subscription_matched_status(DDS_DataReader *self,
                                                                DDS_SubscriptionMatchedStatus *status);
DDS_ReturnCode_t DDS_DataReader_get_subscription_matched_status_ex(DDS_DataReader *self,
                                                                   DDS_SubscriptionMatchedStatus *status,
                                                                   DDS_Boolean clear_change);
DDS_ReturnCode_t DDS_DataReader_get_sample_lost_status(DDS_DataReader *self, DDS_SampleLostStatus *status);
DDS_ReturnCode_t DDS_DataReader_get_sample_lost_status_ex(DDS_DataReader *self, DDS_SampleLostStatus *status,
                                                          DDS_Boolean clear_change);
// The cache status has no changes to consume.
DDS_ReturnCode_t DDS_DataReader_get_datareader_cache_status(DDS_DataReader *self, DDS_DataReaderCacheStatus *status);
DDS_ReturnCode_t DDS_DataReader_get_datareader_cache_status_ex(DDS_DataReader *self,
                                                               DDS_DataReaderCacheStatus *status,
                                                               DDS_Boolean clear_change);
DDS_ReturnCode_t DDS_DataReader_get_datareader_protocol_status(DDS_DataReader *self,
                                                               DDS_DataReaderProtocolStatus *status);
DDS_ReturnCode_t DDS_DataReader_get_datareader_protocol_status_ex(DDS_DataReader *self,
                                                                  DDS_DataReaderProtocolStatus *status,
                                                                  DDS_Boolean clear_change);
// publication_handle: a valid handle of a writer matched with the reader.
DDS_ReturnCode_t DDS_DataReader_get_matched_publication_datareader_protocol_status(
    DDS_DataReader *self, DDS_DataReaderProtocolStatus *status, const DDS_InstanceHandle_t *publication_handle);
DDS_ReturnCode_t DDS_DataReader_get_matched_publication_datareader_protocol_status_ex(
    DDS_DataReader *self, DDS_DataReaderProtocolStatus *status, const DDS_InstanceHandle_t *publication_handle,
    DDS_Boolean clear_change);

// For tests and tools. The communication statuses need an enabled reader; the statistics need
// only a legal call.
DDS_ReturnCode_t DDS_DataReader_set_requestedDeadlineMissedStatusT(DDS_DataReader *self,
                                                                   const DDS_RequestedDeadlineMissedStatus *status);
DDS_ReturnCode_t DDS_DataReader_set_requested_incompatible_qos_statusT(
    DDS_DataReader *self, const DDS_RequestedIncompatibleQosStatus *status);
DDS_ReturnCode_t DDS_DataReader_set_sample_rejected_statusT(DDS_DataReader *self,
                                                            const DDS_SampleRejectedStatus *status);
DDS_ReturnCode_t DDS_DataReader_set_liveliness_changed_statusT(DDS_DataReader *self,
                                                               const DDS_LivelinessChangedStatus *status);
DDS_ReturnCode_t DDS_DataReader_set_subscription_matched_statusT(DDS_DataReader *self,
                                                                 const DDS_SubscriptionMatchedStatus *status);
DDS_ReturnCode_t DDS_DataReader_set_sample_lost_statusT(DDS_DataReader *self, const DDS_SampleLostStatus *status);
DDS_ReturnCode_t DDS_DataReader_set_datareader_cache_statusT(DDS_DataReader *self,
                                                             const DDS_DataReaderCacheStatus *status);
DDS_ReturnCode_t DDS_DataReader_set_datareader_protocol_statusT(DDS_DataReader *self,
                                                                const DDS_DataReaderProtocolStatus *status);
DDS_ReturnCode_t DDS_DataReader_set_matched_publication_datareader_protocol_statusT(
    DDS_DataReader *self, const DDS_DataReaderProtocolStatus *status, const DDS_InstanceHandle_t *publication_handle);
// Delivers the pending statuses of mask through the first listener that takes each.
DDS_ReturnCode_t DDS_DataReader_call_listenerT(DDS_DataReader *self, DDS_StatusMask mask);

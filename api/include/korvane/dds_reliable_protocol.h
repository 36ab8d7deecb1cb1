// The settings of the reliable protocol of data writers and data readers (heartbeats, negative
// acknowledgements, send and receive windows, positive-acknowledgement-free operation) and the
// protocol policies of the writer and reader QoS that carry them (virtual GUID, RTPS object id,
// per-endpoint switches). Plain values: a copy is an assignment.
#pragma once

#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

// The object id that lets the system choose.
inline constexpr DDS_UnsignedLong DDS_RTPS_AUTO_ID = 0;
// The virtual sequence number that lets the system choose.
inline constexpr DDS_SequenceNumber_t DDS_AUTO_SEQUENCE_NUMBER = {-1, 0xFFFFFFFFu};

struct DDS_RtpsReliableReaderProtocol_t {
  DDS_Duration_t min_heartbeat_response_delay;
  DDS_Duration_t max_heartbeat_response_delay;
  DDS_Duration_t heartbeat_suppression_duration;
  DDS_Duration_t nack_period;
  DDS_Long receive_window_size;
  DDS_Duration_t round_trip_time;
  DDS_Duration_t app_ack_period;
  DDS_Duration_t min_app_ack_response_keep_duration;
  DDS_Long samples_per_app_ack;  // -1: unlimited
};

struct DDS_RtpsReliableWriterProtocol_t {
  DDS_Long low_watermark;
  DDS_Long high_watermark;  // -1: unlimited
  DDS_Duration_t heartbeat_period;
  DDS_Duration_t fast_heartbeat_period;
  DDS_Duration_t late_joiner_heartbeat_period;
  DDS_Duration_t virtual_heartbeat_period;  // DURATION_AUTO: chosen by the system
  DDS_Long samples_per_virtual_heartbeat;
  DDS_Long max_heartbeat_retries;
  DDS_Boolean inactivate_nonprogressing_readers;
  DDS_Long heartbeats_per_max_samples;
  DDS_Duration_t min_nack_response_delay;
  DDS_Duration_t max_nack_response_delay;
  DDS_Duration_t nack_suppression_duration;
  DDS_Long max_bytes_per_nack_response;
  DDS_Duration_t disable_positive_acks_min_sample_keep_duration;
  DDS_Duration_t disable_positive_acks_max_sample_keep_duration;
  DDS_Duration_t disable_positive_acks_sample_min_separation;
  DDS_Boolean disable_positive_acks_enable_adaptive_sample_keep_duration;
  DDS_Boolean disable_positive_acks_enable_spin_wait;
  DDS_Long disable_positive_acks_decrease_sample_keep_duration_factor;  // percent
  DDS_Long disable_positive_acks_increase_sample_keep_duration_factor;  // percent
  DDS_Long min_send_window_size;  // -1: unlimited
  DDS_Long max_send_window_size;  // -1: unlimited, writes never block on the window
  DDS_Duration_t send_window_update_period;
  DDS_Long send_window_increase_factor;  // percent
  DDS_Long send_window_decrease_factor;  // percent
  DDS_Boolean enable_multicast_periodic_heartbeat;
  DDS_Long multicast_resend_threshold;
};

struct DDS_DataReaderProtocolQosPolicy {
  DDS_GUID_t virtual_guid;
  DDS_UnsignedLong rtps_object_id;
  DDS_Boolean expects_inline_qos;
  DDS_Boolean disable_positive_acks;
  DDS_Boolean propagate_dispose_of_unregistered_instances;
  DDS_Boolean propagate_unregister_of_disposed_instances;
  DDS_RtpsReliableReaderProtocol_t rtps_reliable_reader;
  DDS_Boolean vendor_specific_entity;  // internal: a vendor-specific built-in reader
  DDS_Boolean meta_entity;             // internal: a built-in reader
};

struct DDS_DataWriterProtocolQosPolicy {
  DDS_GUID_t virtual_guid;
  DDS_UnsignedLong rtps_object_id;
  DDS_Boolean push_on_write;
  DDS_Boolean disable_positive_acks;
  DDS_Boolean disable_inline_keyhash;
  DDS_Boolean serialize_key_with_dispose;
  DDS_Boolean propagate_app_ack_with_no_response;
  DDS_RtpsReliableWriterProtocol_t rtps_reliable_writer;
  DDS_SequenceNumber_t initial_virtual_sequence_number;
  DDS_Boolean vendor_specific_entity;  // internal: a vendor-specific built-in writer
  DDS_Boolean meta_entity;             // internal: a built-in writer
};

void DDS_RtpsReliableReaderProtocol_get_default(DDS_RtpsReliableReaderProtocol_t *self);
DDS_RtpsReliableReaderProtocol_t *DDS_RtpsReliableReaderProtocol_copy(DDS_RtpsReliableReaderProtocol_t *self,
                                                                      const DDS_RtpsReliableReaderProtocol_t *src);
// Field by field in a fixed order; with report set, the first difference is logged as a warning
// ("equal <field>").
DDS_Boolean DDS_RtpsReliableReaderProtocol_equalI(const DDS_RtpsReliableReaderProtocol_t *left,
                                                  const DDS_RtpsReliableReaderProtocol_t *right, DDS_Boolean report);
DDS_Boolean DDS_RtpsReliableReaderProtocol_equals(const DDS_RtpsReliableReaderProtocol_t *left,
                                                  const DDS_RtpsReliableReaderProtocol_t *right);
DDS_Boolean DDS_RtpsReliableReaderProtocol_is_consistentI(const DDS_RtpsReliableReaderProtocol_t *self);
void DDS_RtpsReliableReaderProtocol_save(const char *tag_name, const DDS_RtpsReliableReaderProtocol_t *self,
                                         const DDS_RtpsReliableReaderProtocol_t *base, QEXXMLSaveContext *dst);

void DDS_RtpsReliableWriterProtocol_get_default(DDS_RtpsReliableWriterProtocol_t *self);
DDS_RtpsReliableWriterProtocol_t *DDS_RtpsReliableWriterProtocol_copy(DDS_RtpsReliableWriterProtocol_t *self,
                                                                      const DDS_RtpsReliableWriterProtocol_t *src);
DDS_Boolean DDS_RtpsReliableWriterProtocol_is_equalI(const DDS_RtpsReliableWriterProtocol_t *left,
                                                     const DDS_RtpsReliableWriterProtocol_t *right, DDS_Boolean report);
DDS_Boolean DDS_RtpsReliableWriterProtocol_equals(const DDS_RtpsReliableWriterProtocol_t *left,
                                                  const DDS_RtpsReliableWriterProtocol_t *right);
DDS_Boolean DDS_RtpsReliableWriterProtocol_is_consistentI(const DDS_RtpsReliableWriterProtocol_t *self);
void DDS_RtpsReliableWriterProtocol_save(const char *tag_name, const DDS_RtpsReliableWriterProtocol_t *self,
                                         const DDS_RtpsReliableWriterProtocol_t *base, QEXXMLSaveContext *dst);

void DDS_DataReaderProtocolQosPolicy_initialize(DDS_DataReaderProtocolQosPolicy *self);
DDS_Boolean DDS_DataReaderProtocolQosPolicy_equals(const DDS_DataReaderProtocolQosPolicy *left,
                                                   const DDS_DataReaderProtocolQosPolicy *right);
DDS_Boolean DDS_DataReaderProtocolQosPolicy_is_consistentI(const DDS_DataReaderProtocolQosPolicy *self);
// A built-in entity whose object id the system reserves.
DDS_Boolean DDS_DataReaderProtocolQosPolicy_is_reserved_object_idI(const DDS_DataReaderProtocolQosPolicy *self);
void DDS_DataReaderProtocolQosPolicy_save(const DDS_DataReaderProtocolQosPolicy *self,
                                          const DDS_DataReaderProtocolQosPolicy *base, QEXXMLSaveContext *dst);

void DDS_DataWriterProtocolQosPolicy_initialize(DDS_DataWriterProtocolQosPolicy *self);
DDS_Boolean DDS_DataWriterProtocolQosPolicy_equals(const DDS_DataWriterProtocolQosPolicy *left,
                                                   const DDS_DataWriterProtocolQosPolicy *right);
DDS_Boolean DDS_DataWriterProtocolQosPolicy_is_consistentI(const DDS_DataWriterProtocolQosPolicy *self);
DDS_Boolean DDS_DataWriterProtocolQosPolicy_is_reserved_object_idI(const DDS_DataWriterProtocolQosPolicy *self);
void DDS_DataWriterProtocolQosPolicy_save(const DDS_DataWriterProtocolQosPolicy *self,
                                          const DDS_DataWriterProtocolQosPolicy *base, QEXXMLSaveContext *dst);

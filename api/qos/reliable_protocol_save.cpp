// The XML form of the reliable-protocol settings and of the two protocol policies.
#include "api/qos/qos_policy.h"
#include "korvane/dds_reliable_protocol.h"

namespace {

constexpr const char *kRecordPrecondition = "(self == ((void *)0) || dst == ((void *)0) || tag_name == ((void *)0))";

void saveObjectId(DDS_UnsignedLong id, QEXXMLSaveContext *dst) {
  if (id == DDS_RTPS_AUTO_ID) {
    DDS_XMLHelper_save_string("rtps_object_id", "RTPS_AUTO_ID", dst);
  } else {
    DDS_XMLHelper_save_unsigned_long("rtps_object_id", id, dst);
  }
}

// A boolean member written when there is no base or it differs from the base's.
void saveBoolMember(const char *tag, DDS_Boolean value, const DDS_Boolean *base, QEXXMLSaveContext *dst) {
  if (base == nullptr || *base != value) DDS_XMLHelper_save_bool(tag, value, dst);
}

}  // namespace

void DDS_RtpsReliableReaderProtocol_save(const char *tag_name, const DDS_RtpsReliableReaderProtocol_t *self,
                                         const DDS_RtpsReliableReaderProtocol_t *, QEXXMLSaveContext *dst) {
  if (!DDS_QosPolicy_save_openI("DDS_RtpsReliableReaderProtocol_save",
                                self == nullptr || dst == nullptr || tag_name == nullptr, kRecordPrecondition,
                                tag_name, dst)) {
    return;
  }
  DDS_Duration_save("min_heartbeat_response_delay", &self->min_heartbeat_response_delay, dst);
  DDS_Duration_save("max_heartbeat_response_delay", &self->max_heartbeat_response_delay, dst);
  DDS_Duration_save("heartbeat_suppression_duration", &self->heartbeat_suppression_duration, dst);
  DDS_Duration_save("nack_period", &self->nack_period, dst);
  DDS_XMLHelper_save_long("receive_window_size", self->receive_window_size, dst);
  DDS_Duration_save("round_trip_time", &self->round_trip_time, dst);
  DDS_Duration_save("app_ack_period", &self->app_ack_period, dst);
  DDS_Duration_save("min_app_ack_response_keep_duration", &self->min_app_ack_response_keep_duration, dst);
  DDS_XMLHelper_save_length("samples_per_app_ack", self->samples_per_app_ack, dst);
  DDS_QosPolicy_save_closeI(tag_name, dst);
}

void DDS_RtpsReliableWriterProtocol_save(const char *tag_name, const DDS_RtpsReliableWriterProtocol_t *self,
                                         const DDS_RtpsReliableWriterProtocol_t *, QEXXMLSaveContext *dst) {
  if (!DDS_QosPolicy_save_openI("DDS_RtpsReliableWriterProtocol_save",
                                self == nullptr || dst == nullptr || tag_name == nullptr, kRecordPrecondition,
                                tag_name, dst)) {
    return;
  }
  const DDS_RtpsReliableWriterProtocol_t &p = *self;
  DDS_XMLHelper_save_long("low_watermark", p.low_watermark, dst);
  DDS_XMLHelper_save_length("high_watermark", p.high_watermark, dst);
  DDS_Duration_save("heartbeat_period", &p.heartbeat_period, dst);
  DDS_Duration_save("fast_heartbeat_period", &p.fast_heartbeat_period, dst);
  DDS_Duration_save("late_joiner_heartbeat_period", &p.late_joiner_heartbeat_period, dst);
  DDS_Duration_save("virtual_heartbeat_period", &p.virtual_heartbeat_period, dst);
  DDS_XMLHelper_save_length("samples_per_virtual_heartbeat", p.samples_per_virtual_heartbeat, dst);
  DDS_XMLHelper_save_length("max_heartbeat_retries", p.max_heartbeat_retries, dst);
  DDS_XMLHelper_save_bool("inactivate_nonprogressing_readers", p.inactivate_nonprogressing_readers, dst);
  DDS_XMLHelper_save_length("heartbeats_per_max_samples", p.heartbeats_per_max_samples, dst);
  DDS_Duration_save("min_nack_response_delay", &p.min_nack_response_delay, dst);
  DDS_Duration_save("max_nack_response_delay", &p.max_nack_response_delay, dst);
  DDS_Duration_save("nack_suppression_duration", &p.nack_suppression_duration, dst);
  DDS_XMLHelper_save_long("max_bytes_per_nack_response", p.max_bytes_per_nack_response, dst);
  DDS_Duration_save("disable_positive_acks_min_sample_keep_duration",
                    &p.disable_positive_acks_min_sample_keep_duration, dst);
  DDS_Duration_save("disable_positive_acks_max_sample_keep_duration",
                    &p.disable_positive_acks_max_sample_keep_duration, dst);
  DDS_XMLHelper_save_bool("disable_positive_acks_enable_adaptive_sample_keep_duration",
                          p.disable_positive_acks_enable_adaptive_sample_keep_duration, dst);
  DDS_XMLHelper_save_long("disable_positive_acks_decrease_sample_keep_duration_factor",
                          p.disable_positive_acks_decrease_sample_keep_duration_factor, dst);
  DDS_XMLHelper_save_long("disable_positive_acks_increase_sample_keep_duration_factor",
                          p.disable_positive_acks_increase_sample_keep_duration_factor, dst);
  DDS_XMLHelper_save_length("min_send_window_size", p.min_send_window_size, dst);
  DDS_XMLHelper_save_length("max_send_window_size", p.max_send_window_size, dst);
  DDS_Duration_save("send_window_update_period", &p.send_window_update_period, dst);
  DDS_XMLHelper_save_long("send_window_increase_factor", p.send_window_increase_factor, dst);
  DDS_XMLHelper_save_long("send_window_decrease_factor", p.send_window_decrease_factor, dst);
  DDS_XMLHelper_save_bool("enable_multicast_periodic_heartbeat", p.enable_multicast_periodic_heartbeat, dst);
  DDS_XMLHelper_save_long("multicast_resend_threshold", p.multicast_resend_threshold, dst);
  DDS_QosPolicy_save_closeI(tag_name, dst);
}

void DDS_DataReaderProtocolQosPolicy_save(const DDS_DataReaderProtocolQosPolicy *self,
                                          const DDS_DataReaderProtocolQosPolicy *base, QEXXMLSaveContext *dst) {
  const char *const TAG = "protocol";
  if (!DDS_QosPolicy_save_openI("DDS_DataReaderProtocolQosPolicy_save", self == nullptr || dst == nullptr,
                                "(self == (0) || dst == (0))", TAG, dst)) {
    return;
  }
  if (base == nullptr || !DDS_GUID_equals(&self->virtual_guid, &base->virtual_guid)) {
    DDS_GUID_save("virtual_guid", &self->virtual_guid, dst);
  }
  if (base == nullptr || self->rtps_object_id != base->rtps_object_id) saveObjectId(self->rtps_object_id, dst);
  saveBoolMember("expects_inline_qos", self->expects_inline_qos, base ? &base->expects_inline_qos : nullptr, dst);
  saveBoolMember("disable_positive_acks", self->disable_positive_acks, base ? &base->disable_positive_acks : nullptr,
                 dst);
  saveBoolMember("propagate_dispose_of_unregistered_instances", self->propagate_dispose_of_unregistered_instances,
                 base ? &base->propagate_dispose_of_unregistered_instances : nullptr, dst);
  saveBoolMember("propagate_unregister_of_disposed_instances", self->propagate_unregister_of_disposed_instances,
                 base ? &base->propagate_unregister_of_disposed_instances : nullptr, dst);
  if (base == nullptr || !DDS_RtpsReliableReaderProtocol_equals(&self->rtps_reliable_reader, &base->rtps_reliable_reader)) {
    DDS_RtpsReliableReaderProtocol_save("rtps_reliable_reader", &self->rtps_reliable_reader, nullptr, dst);
  }
  DDS_QosPolicy_save_closeI(TAG, dst);
}

void DDS_DataWriterProtocolQosPolicy_save(const DDS_DataWriterProtocolQosPolicy *self,
                                          const DDS_DataWriterProtocolQosPolicy *base, QEXXMLSaveContext *dst) {
  const char *const TAG = "protocol";
  if (!DDS_QosPolicy_save_openI("DDS_DataWriterProtocolQosPolicy_save", self == nullptr || dst == nullptr,
                                "(self == (0) || dst == (0))", TAG, dst)) {
    return;
  }
  if (base == nullptr || !DDS_GUID_equals(&self->virtual_guid, &base->virtual_guid)) {
    DDS_GUID_save("virtual_guid", &self->virtual_guid, dst);
  }
  if (base == nullptr || self->rtps_object_id != base->rtps_object_id) saveObjectId(self->rtps_object_id, dst);
  saveBoolMember("push_on_write", self->push_on_write, base ? &base->push_on_write : nullptr, dst);
  saveBoolMember("disable_positive_acks", self->disable_positive_acks, base ? &base->disable_positive_acks : nullptr,
                 dst);
  saveBoolMember("disable_inline_keyhash", self->disable_inline_keyhash, base ? &base->disable_inline_keyhash : nullptr,
                 dst);
  saveBoolMember("serialize_key_with_dispose", self->serialize_key_with_dispose,
                 base ? &base->serialize_key_with_dispose : nullptr, dst);
  if (base == nullptr || !DDS_RtpsReliableWriterProtocol_equals(&self->rtps_reliable_writer, &base->rtps_reliable_writer)) {
    DDS_RtpsReliableWriterProtocol_save("rtps_reliable_writer", &self->rtps_reliable_writer, nullptr, dst);
  }
  if (base == nullptr || self->initial_virtual_sequence_number.high != base->initial_virtual_sequence_number.high ||
      self->initial_virtual_sequence_number.low != base->initial_virtual_sequence_number.low) {
    DDS_XMLHelper_save_sequence_number("initial_virtual_sequence_number", &self->initial_virtual_sequence_number, dst);
  }
  saveBoolMember("propagate_app_ack_with_no_response", self->propagate_app_ack_with_no_response,
                 base ? &base->propagate_app_ack_with_no_response : nullptr, dst);
  DDS_QosPolicy_save_closeI(TAG, dst);
}

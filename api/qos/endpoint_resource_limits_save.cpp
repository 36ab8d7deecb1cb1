// The XML form of the writer and reader resource limits: every field but the ones the format has
// no element for.
#include "api/qos/qos_policy.h"
#include "korvane/dds_endpoint_resource_limits.h"

namespace {

// This is only the text reported when the null test fails. The test itself is evaluated separately
// in each save function and passed beside it, so a change to one condition has to be made by hand
// in the other.
constexpr const char *kPrecondition = "(self == ((void *)0) || dst == ((void *)0))";

// The table holds names without values, so a name's position is its only link to the enum: six
// names, positions 0 to 5, the same range the presentation conversions accept. Reordering the list
// or inserting a name in the middle would make the saved XML name a different kind from the one in
// the policy.
const char *const kReplacementNames[] = {
    "UNREGISTERED_INSTANCE_REPLACEMENT",        "ALIVE_INSTANCE_REPLACEMENT",
    "DISPOSED_INSTANCE_REPLACEMENT",            "ALIVE_THEN_DISPOSED_INSTANCE_REPLACEMENT",
    "DISPOSED_THEN_ALIVE_INSTANCE_REPLACEMENT", "ALIVE_OR_DISPOSED_INSTANCE_REPLACEMENT",
};

}  // namespace

// The second policy, the base in other save functions, is left unnamed and unused, so a field is
// written whether or not it differs from an inherited value. The elements go out in the order of
// the calls between the opening and the closing helper, which must be given the same tag.
void DDS_DataWriterResourceLimitsQosPolicy_save(const DDS_DataWriterResourceLimitsQosPolicy *self,
                                                const DDS_DataWriterResourceLimitsQosPolicy *, QEXXMLSaveContext *dst) {
  const char *const METHOD = "DDS_DataWriterResourceLimitsQosPolicy_save";
  const char *const TAG = "writer_resource_limits";
  // The null test is passed in as a value, and a false result ends the save. That return has to
  // come before the reference below is bound, since binding it dereferences self.
  if (!DDS_QosPolicy_save_openI(METHOD, self == nullptr || dst == nullptr, kPrecondition, TAG, dst)) return;
  const DDS_DataWriterResourceLimitsQosPolicy &p = *self;
  // The helper is chosen field by field and cannot be told from the name: max_batches goes through
  // the length helper, while max_remote_reader_filters and max_active_topic_queries go through the
  // plain integer one. Check the neighbouring calls before adding a field.
  DDS_XMLHelper_save_long("initial_concurrent_blocking_threads", p.initial_concurrent_blocking_threads, dst);
  DDS_XMLHelper_save_length("max_concurrent_blocking_threads", p.max_concurrent_blocking_threads, dst);
  DDS_XMLHelper_save_long("max_remote_reader_filters", p.max_remote_reader_filters, dst);
  DDS_XMLHelper_save_long("initial_batches", p.initial_batches, dst);
  DDS_XMLHelper_save_length("max_batches", p.max_batches, dst);
  if (!DDS_QosPolicy_save_enumI(METHOD, TAG, "instance_replacement", p.instance_replacement, kReplacementNames, dst)) {
    return;
  }
  DDS_XMLHelper_save_bool("replace_empty_instances", p.replace_empty_instances, dst);
  DDS_XMLHelper_save_bool("autoregister_instances", p.autoregister_instances, dst);
  DDS_XMLHelper_save_long("initial_virtual_writers", p.initial_virtual_writers, dst);
  DDS_XMLHelper_save_length("max_virtual_writers", p.max_virtual_writers, dst);
  DDS_XMLHelper_save_length("max_remote_readers", p.max_remote_readers, dst);
  DDS_XMLHelper_save_length("max_app_ack_remote_readers", p.max_app_ack_remote_readers, dst);
  DDS_XMLHelper_save_long("initial_active_topic_queries", p.initial_active_topic_queries, dst);
  DDS_XMLHelper_save_long("max_active_topic_queries", p.max_active_topic_queries, dst);
  DDS_QosPolicy_save_closeI(TAG, dst);
}

// Works like the writer's save, with the base again unused, but has no enum to translate. Once the
// element is open, the function runs straight through to the closing call.
void DDS_DataReaderResourceLimitsQosPolicy_save(const DDS_DataReaderResourceLimitsQosPolicy *self,
                                                const DDS_DataReaderResourceLimitsQosPolicy *, QEXXMLSaveContext *dst) {
  const char *const TAG = "reader_resource_limits";
  if (!DDS_QosPolicy_save_openI("DDS_DataReaderResourceLimitsQosPolicy_save", self == nullptr || dst == nullptr,
                                kPrecondition, TAG, dst)) {
    return;
  }
  const DDS_DataReaderResourceLimitsQosPolicy &p = *self;
  DDS_XMLHelper_save_length("max_remote_writers", p.max_remote_writers, dst);
  DDS_XMLHelper_save_length("max_remote_writers_per_instance", p.max_remote_writers_per_instance, dst);
  DDS_XMLHelper_save_length("max_samples_per_remote_writer", p.max_samples_per_remote_writer, dst);
  DDS_XMLHelper_save_length("max_infos", p.max_infos, dst);
  DDS_XMLHelper_save_long("initial_remote_writers", p.initial_remote_writers, dst);
  DDS_XMLHelper_save_long("initial_remote_writers_per_instance", p.initial_remote_writers_per_instance, dst);
  DDS_XMLHelper_save_long("initial_infos", p.initial_infos, dst);
  DDS_XMLHelper_save_long("initial_outstanding_reads", p.initial_outstanding_reads, dst);
  DDS_XMLHelper_save_length("max_outstanding_reads", p.max_outstanding_reads, dst);
  DDS_XMLHelper_save_long("max_samples_per_read", p.max_samples_per_read, dst);
  DDS_XMLHelper_save_bool("disable_fragmentation_support", p.disable_fragmentation_support, dst);
  DDS_XMLHelper_save_long("max_fragmented_samples", p.max_fragmented_samples, dst);
  DDS_XMLHelper_save_long("initial_fragmented_samples", p.initial_fragmented_samples, dst);
  DDS_XMLHelper_save_long("max_fragmented_samples_per_remote_writer", p.max_fragmented_samples_per_remote_writer, dst);
  DDS_XMLHelper_save_length("max_fragments_per_sample", p.max_fragments_per_sample, dst);
  DDS_XMLHelper_save_bool("dynamically_allocate_fragmented_samples", p.dynamically_allocate_fragmented_samples, dst);
  // Two special values of this limit are written as symbolic names instead of numbers, so both
  // must be tested before the general case. Any other value falls through to the length helper.
  // The element name is the same in all three branches, so exactly one max_total_instances element
  // results.
  if (p.max_total_instances == DDS_AUTO_MAX_TOTAL_INSTANCES) {
    DDS_XMLHelper_save_string("max_total_instances", "AUTO_MAX_TOTAL_INSTANCES", dst);
  } else if (p.max_total_instances == DDS_LENGTH_AUTO) {
    DDS_XMLHelper_save_string("max_total_instances", "LENGTH_AUTO", dst);
  } else {
    DDS_XMLHelper_save_length("max_total_instances", p.max_total_instances, dst);
  }
  DDS_XMLHelper_save_length("max_remote_virtual_writers", p.max_remote_virtual_writers, dst);
  DDS_XMLHelper_save_long("initial_remote_virtual_writers", p.initial_remote_virtual_writers, dst);
  DDS_XMLHelper_save_length("max_remote_virtual_writers_per_instance", p.max_remote_virtual_writers_per_instance, dst);
  DDS_XMLHelper_save_long("initial_remote_virtual_writers_per_instance", p.initial_remote_virtual_writers_per_instance,
                          dst);
  DDS_XMLHelper_save_long("max_query_condition_filters", p.max_query_condition_filters, dst);
  DDS_XMLHelper_save_long("max_app_ack_response_length", p.max_app_ack_response_length, dst);
  DDS_XMLHelper_save_bool("keep_minimum_state_for_instances", p.keep_minimum_state_for_instances, dst);
  DDS_XMLHelper_save_long("initial_topic_queries", p.initial_topic_queries, dst);
  DDS_XMLHelper_save_length("max_topic_queries", p.max_topic_queries, dst);
  DDS_QosPolicy_save_closeI(TAG, dst);
}

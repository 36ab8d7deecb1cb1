#include "api/xml/xml_endpoint_resource_limits.h"

#include "api/base/api_log.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_qos.h"
#include "containers/string.h"
#include "korvane/dds_xml_helper.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

bool tagIs(const char *tag, const char *name) { return REDAString_compareIgnoreCase(tag, name) == 0; }

// One member of a limits structure: its element name and where it lies, as an integer read in the
// symbolic form or as a boolean word (exactly one of the two is set).
template <typename Policy>
struct MemberRow {
  const char *tag;
  DDS_Long Policy::*integer;
  DDS_Boolean Policy::*boolean;
};

// Reads the text into the member the tag names; false when no row has that name.
template <typename Policy, size_t N>
bool readMember(const MemberRow<Policy> (&rows)[N], Policy *policy, const char *tag, const char *text,
                DDS_XMLContext *context) {
  for (const MemberRow<Policy> &row : rows) {
    if (!tagIs(tag, row.tag)) {
      continue;
    }
    if (row.integer != nullptr) {
      DDS_XMLHelper_str_to_int(&(policy->*row.integer), text, context);
    } else {
      DDS_XMLHelper_str_to_boolean(&(policy->*row.boolean), text, context);
    }
    return true;
  }
  return false;
}

using BuiltinLimits = DDS_BuiltinTopicReaderResourceLimits_t;
const MemberRow<BuiltinLimits> kBuiltinReaderMembers[] = {
    {"initial_samples", &BuiltinLimits::initial_samples, nullptr},
    {"max_samples", &BuiltinLimits::max_samples, nullptr},
    {"initial_infos", &BuiltinLimits::initial_infos, nullptr},
    {"max_infos", &BuiltinLimits::max_infos, nullptr},
    {"initial_outstanding_reads", &BuiltinLimits::initial_outstanding_reads, nullptr},
    {"max_outstanding_reads", &BuiltinLimits::max_outstanding_reads, nullptr},
    {"max_samples_per_read", &BuiltinLimits::max_samples_per_read, nullptr},
    {"disable_fragmentation_support", nullptr, &BuiltinLimits::disable_fragmentation_support},
    {"max_fragmented_samples", &BuiltinLimits::max_fragmented_samples, nullptr},
    {"initial_fragmented_samples", &BuiltinLimits::initial_fragmented_samples, nullptr},
    {"max_fragmented_samples_per_remote_writer", &BuiltinLimits::max_fragmented_samples_per_remote_writer, nullptr},
    {"max_fragments_per_sample", &BuiltinLimits::max_fragments_per_sample, nullptr},
    {"dynamically_allocate_fragmented_samples", nullptr, &BuiltinLimits::dynamically_allocate_fragmented_samples},
};

using ReaderLimits = DDS_DataReaderResourceLimitsQosPolicy;
const MemberRow<ReaderLimits> kReaderMembers[] = {
    {"max_remote_writers", &ReaderLimits::max_remote_writers, nullptr},
    {"max_remote_writers_per_instance", &ReaderLimits::max_remote_writers_per_instance, nullptr},
    {"max_samples_per_remote_writer", &ReaderLimits::max_samples_per_remote_writer, nullptr},
    {"max_infos", &ReaderLimits::max_infos, nullptr},
    {"initial_remote_writers", &ReaderLimits::initial_remote_writers, nullptr},
    {"initial_remote_writers_per_instance", &ReaderLimits::initial_remote_writers_per_instance, nullptr},
    {"initial_infos", &ReaderLimits::initial_infos, nullptr},
    {"initial_outstanding_reads", &ReaderLimits::initial_outstanding_reads, nullptr},
    {"max_outstanding_reads", &ReaderLimits::max_outstanding_reads, nullptr},
    {"max_samples_per_read", &ReaderLimits::max_samples_per_read, nullptr},
    {"disable_fragmentation_support", nullptr, &ReaderLimits::disable_fragmentation_support},
    {"max_fragmented_samples", &ReaderLimits::max_fragmented_samples, nullptr},
    {"initial_fragmented_samples", &ReaderLimits::initial_fragmented_samples, nullptr},
    {"max_fragmented_samples_per_remote_writer", &ReaderLimits::max_fragmented_samples_per_remote_writer, nullptr},
    {"max_fragments_per_sample", &ReaderLimits::max_fragments_per_sample, nullptr},
    {"dynamically_allocate_fragmented_samples", nullptr, &ReaderLimits::dynamically_allocate_fragmented_samples},
    {"max_total_instances", &ReaderLimits::max_total_instances, nullptr},
    {"max_remote_virtual_writers", &ReaderLimits::max_remote_virtual_writers, nullptr},
    {"initial_remote_virtual_writers", &ReaderLimits::initial_remote_virtual_writers, nullptr},
    {"max_remote_writers_per_sample", &ReaderLimits::max_remote_writers_per_sample, nullptr},
    {"max_remote_virtual_writers_per_instance", &ReaderLimits::max_remote_virtual_writers_per_instance, nullptr},
    {"initial_remote_virtual_writers_per_instance", &ReaderLimits::initial_remote_virtual_writers_per_instance,
     nullptr},
    {"max_query_condition_filters", &ReaderLimits::max_query_condition_filters, nullptr},
    {"max_app_ack_response_length", &ReaderLimits::max_app_ack_response_length, nullptr},
    {"keep_minimum_state_for_instances", nullptr, &ReaderLimits::keep_minimum_state_for_instances},
    {"max_topic_queries", &ReaderLimits::max_topic_queries, nullptr},
    {"initial_topic_queries", &ReaderLimits::initial_topic_queries, nullptr},
};

using WriterLimits = DDS_DataWriterResourceLimitsQosPolicy;
const MemberRow<WriterLimits> kWriterMembers[] = {
    {"initial_concurrent_blocking_threads", &WriterLimits::initial_concurrent_blocking_threads, nullptr},
    {"max_concurrent_blocking_threads", &WriterLimits::max_concurrent_blocking_threads, nullptr},
    {"max_remote_reader_filters", &WriterLimits::max_remote_reader_filters, nullptr},
    {"initial_batches", &WriterLimits::initial_batches, nullptr},
    {"max_batches", &WriterLimits::max_batches, nullptr},
    // instance_replacement (between max_batches and replace_empty_instances) has its own words.
    {"replace_empty_instances", nullptr, &WriterLimits::replace_empty_instances},
    {"autoregister_instances", nullptr, &WriterLimits::autoregister_instances},
    {"initial_virtual_writers", &WriterLimits::initial_virtual_writers, nullptr},
    {"max_virtual_writers", &WriterLimits::max_virtual_writers, nullptr},
    {"max_app_ack_remote_readers", &WriterLimits::max_app_ack_remote_readers, nullptr},
    {"max_remote_readers", &WriterLimits::max_remote_readers, nullptr},
    {"max_active_topic_queries", &WriterLimits::max_active_topic_queries, nullptr},
    {"initial_active_topic_queries", &WriterLimits::initial_active_topic_queries, nullptr},
};

struct ReplacementWord {
  const char *word;
  DDS_DataWriterResourceLimitsInstanceReplacementKind_t kind;
};
// Tested in this order; the values do not follow it.
const ReplacementWord kReplacementWords[] = {
    {"UNREGISTERED", DDS_UNREGISTERED_INSTANCE_REPLACEMENT},
    {"UNREGISTERED_INSTANCE_REPLACEMENT", DDS_UNREGISTERED_INSTANCE_REPLACEMENT},
    {"DDS_UNREGISTERED_INSTANCE_REPLACEMENT", DDS_UNREGISTERED_INSTANCE_REPLACEMENT},
    {"ALIVE", DDS_ALIVE_INSTANCE_REPLACEMENT},
    {"ALIVE_INSTANCE_REPLACEMENT", DDS_ALIVE_INSTANCE_REPLACEMENT},
    {"DDS_ALIVE_INSTANCE_REPLACEMENT", DDS_ALIVE_INSTANCE_REPLACEMENT},
    {"DISPOSED", DDS_DISPOSED_INSTANCE_REPLACEMENT},
    {"DISPOSED_INSTANCE_REPLACEMENT", DDS_DISPOSED_INSTANCE_REPLACEMENT},
    {"DDS_DISPOSED_INSTANCE_REPLACEMENT", DDS_DISPOSED_INSTANCE_REPLACEMENT},
    {"DISPOSED_THEN_ALIVE", DDS_DISPOSED_THEN_ALIVE_INSTANCE_REPLACEMENT},
    {"DISPOSED_THEN_ALIVE_INSTANCE_REPLACEMENT", DDS_DISPOSED_THEN_ALIVE_INSTANCE_REPLACEMENT},
    {"DDS_DISPOSED_THEN_ALIVE_INSTANCE_REPLACEMENT", DDS_DISPOSED_THEN_ALIVE_INSTANCE_REPLACEMENT},
    {"ALIVE_THEN_DISPOSED", DDS_ALIVE_THEN_DISPOSED_INSTANCE_REPLACEMENT},
    {"ALIVE_THEN_DISPOSED_INSTANCE_REPLACEMENT", DDS_ALIVE_THEN_DISPOSED_INSTANCE_REPLACEMENT},
    {"DDS_ALIVE_THEN_DISPOSED_INSTANCE_REPLACEMENT", DDS_ALIVE_THEN_DISPOSED_INSTANCE_REPLACEMENT},
    {"ALIVE_OR_DISPOSED", DDS_ALIVE_OR_DISPOSED_INSTANCE_REPLACEMENT},
    {"ALIVE_OR_DISPOSED_INSTANCE_REPLACEMENT", DDS_ALIVE_OR_DISPOSED_INSTANCE_REPLACEMENT},
    {"DDS_ALIVE_OR_DISPOSED_INSTANCE_REPLACEMENT", DDS_ALIVE_OR_DISPOSED_INSTANCE_REPLACEMENT},
};

}  // namespace

int DDS_XMLQos_onEndBuildinTopicReaderResourceLimitsElement(DDS_XMLQos *self,
                                                           DDS_BuiltinTopicReaderResourceLimits_t *limits,
                                                           const char *tag, const char *text,
                                                           const char *element_name, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndBuildinTopicReaderResourceLimitsElement";
  static_cast<void>(self);
  static_cast<void>(element_name);
  DDSLog_precondition(kSubmodule, METHOD_NAME, limits == nullptr || tag == nullptr || text == nullptr, return 0);
  return readMember(kBuiltinReaderMembers, limits, tag, text, context) ? 1 : 0;
}

void DDS_XMLQos_onEndDataReaderResourceLimitsElement(DDS_XMLQos *self, const char *tag, const char *text,
                                                     DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndDataReaderResourceLimitsElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  // Installed in data reader QoS elements only; the union holds another structure elsewhere.
  if (self->qosKind != DDS_XML_DATAREADER_QOS) {
    return;
  }
  // A tag of no member (something nested deeper) is no failure.
  readMember(kReaderMembers, &self->qos.reader.reader_resource_limits, tag, text, context);
}

void DDS_XMLQos_onEndDataWriterResourceLimitsElement(DDS_XMLQos *self, const char *tag, const char *text,
                                                     DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndDataWriterResourceLimitsElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_DataWriterResourceLimitsQosPolicy *dataWriterResourceLimits =
      self->qosKind == DDS_XML_DATAWRITER_QOS ? &self->qos.writer.writer_resource_limits : nullptr;
  DDSLog_precondition(kSubmodule, METHOD_NAME, dataWriterResourceLimits == ((void *)0),
                      if (context != nullptr) context->error = 1;
                      return);

  if (tagIs(tag, "instance_replacement")) {
    // An unknown word changes nothing and fails nothing.
    for (const ReplacementWord &w : kReplacementWords) {
      if (tagIs(text, w.word)) {
        dataWriterResourceLimits->instance_replacement = w.kind;
        return;
      }
    }
    return;
  }
  readMember(kWriterMembers, dataWriterResourceLimits, tag, text, context);
}

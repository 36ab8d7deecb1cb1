/*
 * Fills the participant's resource limits from the text of XML elements as they close, one call
 * for each element. The handler takes the three allocation counts first, because their tag alone
 * does not tell which setting they belong to: the kind recorded for the enclosing element picks it
 * through allocationOf. After them it tries a table of plain integer fields, then the one
 * enumerated field, and lets other tags pass without effect. The QoS object carries the state
 * between calls, so its _depth and recorded member kinds must already describe the enclosing
 * element.
 */
#include "api/xml/xml_participant_resource_limits.h"

#include "api/base/api_log.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "containers/string.h"
#include "korvane/dds_xml_helper.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// Element names match without regard to case, so Max_Count closes the same member as max_count.
// Neither argument is tested for null here; the handler checks its tag before the first call.
bool tagIs(const char *tag, const char *name) { return REDAString_compareIgnoreCase(tag, name) == 0; }

// Converts the text into *value; false when the conversion refused it (already reported). The
// flag is cleared around the conversion so that a refusal shows even after an earlier one.
bool convertInteger(DDS_Long *value, const char *text, DDS_XMLContext *context) {
  // Without a context there is no flag to read a refusal from, so the conversion counts as
  // accepted and *value holds whatever it left there.
  if (context == nullptr) {
    DDS_XMLHelper_str_to_int(value, text, context);
    return true;
  }
  // With an earlier error of 1 and good text, the flag is cleared to 0, stays 0 and is put back to
  // 1, and the result is true. With an earlier 0 and refused text, the flag keeps the new error
  // and the result is false. Either way an error once set is not lost.
  const int32_t errorBefore = context->error;
  context->error = 0;
  DDS_XMLHelper_str_to_int(value, text, context);
  const bool refused = context->error != 0;
  context->error = refused ? context->error : errorBefore;
  return !refused;
}

// The allocation setting that an allocation element fills, by the member kind the start-tag
// reader records when the element opens; null for any other kind.
DDS_AllocationSettings_t *allocationOf(DDS_DomainParticipantResourceLimitsQosPolicy *limits, int32_t kind) {
  // The case numbers must stay equal to the kinds recorded for the opening tags; a number changed
  // on one side only would send counts to the wrong setting. Kind 28, for example, leads to
  // local_publisher_allocation. The result points into limits itself, so a write through it
  // changes the policy directly.
  switch (kind) {
    case 26:
      return &limits->local_writer_allocation;
    case 27:
      return &limits->local_reader_allocation;
    case 28:
      return &limits->local_publisher_allocation;
    case 29:
      return &limits->local_subscriber_allocation;
    case 30:
      return &limits->local_topic_allocation;
    case 31:
      return &limits->remote_writer_allocation;
    case 32:
      return &limits->remote_reader_allocation;
    case 33:
      return &limits->remote_topic_query_allocation;
    case 34:
      return &limits->remote_participant_allocation;
    case 35:
      return &limits->matching_writer_reader_pair_allocation;
    case 36:
      return &limits->matching_reader_writer_pair_allocation;
    case 37:
      return &limits->ignored_entity_allocation;
    case 38:
      return &limits->content_filtered_topic_allocation;
    case 39:
      return &limits->content_filter_allocation;
    case 40:
      return &limits->read_condition_allocation;
    case 41:
      return &limits->query_condition_allocation;
    case 42:
      return &limits->outstanding_asynchronous_sample_allocation;
    case 43:
      return &limits->flow_controller_allocation;
    default:
      return nullptr;
  }
}

// Maps the words accepted in the document to the policy's values; the entry with the null name
// marks the end and must stay last.
const DDS_XMLQosEnumerator kReplacementKinds[] = {
    {"NO_REPLACEMENT_IGNORED_ENTITY_REPLACEMENT", DDS_NO_REPLACEMENT_IGNORED_ENTITY_REPLACEMENT},
    {"NOT_ALIVE_FIRST_IGNORED_ENTITY_REPLACEMENT", DDS_NOT_ALIVE_FIRST_IGNORED_ENTITY_REPLACEMENT},
    {nullptr, 0},
};

}  // namespace

void DDS_XMLQos_onEndParticipantResourceLimitsElement(DDS_XMLQos *self, const char *tag, const char *text,
                                                      DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndParticipantResourceLimitsElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  // The participant settings are valid only under the participant kind. For another kind the
  // pointer is null and the check below marks the context as failed, so no other kind's settings
  // are overwritten.
  DDS_DomainParticipantResourceLimitsQosPolicy *resourceLimits =
      self->qosKind == DDS_XML_PARTICIPANT_QOS ? &self->qos.participant.resource_limits : nullptr;
  DDSLog_precondition(kSubmodule, METHOD_NAME, resourceLimits == ((void *)0),
                      if (context != nullptr) context->error = 1;
                      return);

  // The three members of an allocation element: converted into a temporary and stored only once
  // the enclosing element is known to be an allocation element.
  const bool isInitial = tagIs(tag, "initial_count");
  // Each later test runs only if the earlier ones failed, so at most one of the three flags is
  // true and the final branch of the store below can mean incremental_count without testing for
  // it.
  const bool isMax = !isInitial && tagIs(tag, "max_count");
  const bool isIncremental = !isInitial && !isMax && tagIs(tag, "incremental_count");
  if (isInitial || isMax || isIncremental) {
    // Starts at zero because convertInteger answers true when there is no context, whatever the
    // conversion did; the store below still has a defined value then.
    DDS_Long value = 0;
    // The order of checks depends on the member: initial_count and max_count convert their text
    // before the depth is checked, incremental_count after it. This shows only when both would
    // fail: at depth 1 a bad max_count ends as a refused conversion, a bad incremental_count as a
    // failed precondition.
    if (!isIncremental && !convertInteger(&value, text, context)) {
      return;
    }
    DDSLog_precondition(kSubmodule, METHOD_NAME, self->_depth < 2, if (context != nullptr) context->error = 1;
                        return);
    if (isIncremental && !convertInteger(&value, text, context)) {
      return;
    }
    // A count that closes inside something other than an allocation element gets null here, so it
    // is reported as a parse error and its value is dropped.
    DDS_AllocationSettings_t *allocation =
        allocationOf(resourceLimits, DDS_XMLQos_memberKindAtI(self, self->_depth));
    if (allocation == nullptr) {
      DDS_XMLQos_report_line_parse_errorI(METHOD_NAME, context, "field does not exist in qos policy");
      return;
    }
    // Only the count that closed is written. An element that gives just max_count leaves
    // initial_count and incremental_count as they were.
    if (isInitial) {
      allocation->initial_count = value;
    } else if (isMax) {
      allocation->max_count = value;
    } else {
      allocation->incremental_count = value;
    }
    return;
  }

  struct Field {
    const char *tag;
    DDS_Long *field;
  };
  // Built anew on each call, since the addresses belong to the resource limits of this particular
  // self.
  const Field fields[] = {
      {"local_writer_hash_buckets", &resourceLimits->local_writer_hash_buckets},
      {"local_reader_hash_buckets", &resourceLimits->local_reader_hash_buckets},
      {"local_publisher_hash_buckets", &resourceLimits->local_publisher_hash_buckets},
      {"local_subscriber_hash_buckets", &resourceLimits->local_subscriber_hash_buckets},
      {"local_topic_hash_buckets", &resourceLimits->local_topic_hash_buckets},
      {"remote_writer_hash_buckets", &resourceLimits->remote_writer_hash_buckets},
      {"remote_reader_hash_buckets", &resourceLimits->remote_reader_hash_buckets},
      {"remote_topic_query_hash_buckets", &resourceLimits->remote_topic_query_hash_buckets},
      {"remote_participant_hash_buckets", &resourceLimits->remote_participant_hash_buckets},
      {"matching_writer_reader_pair_hash_buckets", &resourceLimits->matching_writer_reader_pair_hash_buckets},
      {"matching_reader_writer_pair_hash_buckets", &resourceLimits->matching_reader_writer_pair_hash_buckets},
      {"ignored_entity_hash_buckets", &resourceLimits->ignored_entity_hash_buckets},
      {"content_filtered_topic_hash_buckets", &resourceLimits->content_filtered_topic_hash_buckets},
      {"content_filter_hash_buckets", &resourceLimits->content_filter_hash_buckets},
      {"flow_controller_hash_buckets", &resourceLimits->flow_controller_hash_buckets},
      {"max_gather_destinations", &resourceLimits->max_gather_destinations},
      {"participant_user_data_max_length", &resourceLimits->participant_user_data_max_length},
      {"topic_data_max_length", &resourceLimits->topic_data_max_length},
      {"publisher_group_data_max_length", &resourceLimits->publisher_group_data_max_length},
      {"subscriber_group_data_max_length", &resourceLimits->subscriber_group_data_max_length},
      {"writer_user_data_max_length", &resourceLimits->writer_user_data_max_length},
      {"reader_user_data_max_length", &resourceLimits->reader_user_data_max_length},
      {"max_partitions", &resourceLimits->max_partitions},
      {"max_partition_cumulative_characters", &resourceLimits->max_partition_cumulative_characters},
      {"max_endpoint_groups", &resourceLimits->max_endpoint_groups},
      {"max_endpoint_group_cumulative_characters", &resourceLimits->max_endpoint_group_cumulative_characters},
      {"type_code_max_serialized_length", &resourceLimits->type_code_max_serialized_length},
      {"type_object_max_serialized_length", &resourceLimits->type_object_max_serialized_length},
      {"serialized_type_object_dynamic_allocation_threshold",
       &resourceLimits->serialized_type_object_dynamic_allocation_threshold},
      {"type_object_max_deserialized_length", &resourceLimits->type_object_max_deserialized_length},
      {"deserialized_type_object_dynamic_allocation_threshold",
       &resourceLimits->deserialized_type_object_dynamic_allocation_threshold},
      {"contentfilter_property_max_length", &resourceLimits->contentfilter_property_max_length},
      {"channel_seq_max_length", &resourceLimits->channel_seq_max_length},
      {"channel_filter_expression_max_length", &resourceLimits->channel_filter_expression_max_length},
      {"participant_property_list_max_length", &resourceLimits->participant_property_list_max_length},
      {"participant_property_string_max_length", &resourceLimits->participant_property_string_max_length},
      {"writer_property_list_max_length", &resourceLimits->writer_property_list_max_length},
      {"writer_property_string_max_length", &resourceLimits->writer_property_string_max_length},
      {"reader_property_list_max_length", &resourceLimits->reader_property_list_max_length},
      {"reader_property_string_max_length", &resourceLimits->reader_property_string_max_length},
      {"transport_info_list_max_length", &resourceLimits->transport_info_list_max_length},
  };
  // A row added or dropped stops the build until this number is changed as well, so a field cannot
  // vanish from the table unnoticed.
  static_assert(sizeof(fields) / sizeof(fields[0]) == 41);
  for (const Field &f : fields) {
    // Unlike the allocation counts, these conversions write straight into the policy with no
    // temporary, and the handler returns without looking at their outcome.
    if (tagIs(tag, f.tag)) {
      // No range test here: the policy's consistency test judges the values when the QoS is used.
      DDS_XMLHelper_str_to_int(f.field, text, context);
      return;
    }
  }

  if (tagIs(tag, "ignored_entity_replacement_kind")) {
    DDS_Long value = 0;
    // The lookup writes a DDS_Long, so the kind passes through a temporary. A false result returns
    // before the store and the policy keeps the kind it had.
    if (!DDS_XMLQos_str_to_enumI(&value, kReplacementKinds, text, "ignored_entity_replacement_kind", METHOD_NAME,
                                 context)) {
      return;
    }
    resourceLimits->ignored_entity_replacement_kind = static_cast<DDS_IgnoredEntityReplacementKind_t>(value);
  }
  // The members of the other entities' resource limits share the element's definition and
  // change nothing here; so does a closing allocation element.
}

// The end-element handlers of the standard policies: deadline, latency_budget, lifespan,
// liveliness, ownership, ownership_strength, history, destination_order, durability and
// durability_service. Each matches the closing member's tag without regard to case and stores the
// converted text straight into one field of the policy; a tag that names no member (the closing
// period, duration, lease_duration or service_cleanup_delay element itself) changes nothing.
// Only destination_order looks at the enclosing element of a sec or nanosec member.
#include "api/base/api_log.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "korvane/dds_xml_helper.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// Changes only a to z, whatever the locale: 'c' becomes 99 - 97 + 65 = 67, which is 'C'. Other
// characters, such as '_', come back as they are.
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares whole names, ignoring ASCII case. Both pointers must be non-null, which
// handlerArgumentsGiven has made sure of for the tag.
bool tagIs(const char *tag, const char *member) {
  for (; *tag != '\0' && *member != '\0'; ++tag, ++member) {
    if (asciiUpper(*tag) != asciiUpper(*member)) {
      return false;
    }
  }
  // The loop stops when either name ends, so the names are equal only if both are at their zero.
  // "sec" against "second" compares zero with 'o' and fails, so a prefix does not match.
  return *tag == *member;
}

// The policy of the object's QoS structure for the kinds that have it; null for the others.
template <class Policy>
Policy *policyOf(DDS_XMLQos *self, Policy DDS_TopicQos::*topic, Policy DDS_DataWriterQos::*writer,
                 Policy DDS_DataReaderQos::*reader) {
  // The kind of the object picks which of the three member pointers is applied. The result points
  // into *self, so the handlers write straight into the object.
  switch (self->qosKind) {
    case DDS_XML_TOPIC_QOS:
      // A null member pointer is how a handler says that this kind of QoS lacks the policy. It
      // must be tested first, since applying it would be undefined behaviour.
      return topic != nullptr ? &(self->qos.topic.*topic) : nullptr;
    case DDS_XML_DATAWRITER_QOS:
      return writer != nullptr ? &(self->qos.writer.*writer) : nullptr;
    case DDS_XML_DATAREADER_QOS:
      return reader != nullptr ? &(self->qos.reader.*reader) : nullptr;
    default:
      // Any other kind of QoS object ends here, and the calling handler turns the null into an
      // error.
      return nullptr;
  }
}

// sec (signed) or nanosec (unsigned) straight into the duration; false for any other tag.
bool readDurationMember(DDS_Duration_t *duration, const char *tag, const char *text, DDS_XMLContext *context) {
  // The depth and the enclosing element are not looked at. That suits policies with a single
  // duration; one that must check where the half stands, such as destination order, does not use
  // this function.
  if (tagIs(tag, "sec")) {
    DDS_XMLHelper_str_to_int(&duration->sec, text, context);
    return true;
  }
  if (tagIs(tag, "nanosec")) {
    DDS_XMLHelper_str_to_unsigned_int(&duration->nanosec, text, context);
    return true;
  }
  // The handlers here ignore this result, so a tag that is neither half passes without a report.
  return false;
}

// An enumeration member: the field takes the word's value, or keeps its own after the "not
// valid" report.
template <class Kind>
void readEnumerator(Kind *field, const DDS_XMLQosEnumerator *words, const char *tag, const char *text,
                    const char *method, DDS_XMLContext *context) {
  // The lookup writes a DDS_Long, not the enumeration type, so the value goes through a local and
  // is cast only on success.
  DDS_Long value = 0;
  if (DDS_XMLQos_str_to_enumI(&value, words, text, tag, method, context)) {
    *field = static_cast<Kind>(value);
  }
}

// The arguments every handler needs; false (the error flag set where there is a context) when one
// is missing.
bool handlerArgumentsGiven(const char *method, DDS_XMLQos *self, const char *tag, const char *text,
                           DDS_XMLContext *context) {
  // The context has to be checked first, because the checks after it write their error into it. A
  // missing context therefore only makes the function return false.
  DDSLog_precondition(kSubmodule, method, context == nullptr, return false);
  DDSLog_precondition(kSubmodule, method, self == nullptr, context->error = 1; return false);
  DDSLog_precondition(kSubmodule, method, tag == nullptr, context->error = 1; return false);
  DDSLog_precondition(kSubmodule, method, text == nullptr, context->error = 1; return false);
  return true;
}

// The words are the constants' names without their "DDS_" prefix. The lookup gets no count, so the
// null entry must stay last; the same holds for the tables below.
constexpr DDS_XMLQosEnumerator kLivelinessKinds[] = {
    {"MANUAL_BY_PARTICIPANT_LIVELINESS_QOS", DDS_MANUAL_BY_PARTICIPANT_LIVELINESS_QOS},
    {"MANUAL_BY_TOPIC_LIVELINESS_QOS", DDS_MANUAL_BY_TOPIC_LIVELINESS_QOS},
    {"AUTOMATIC_LIVELINESS_QOS", DDS_AUTOMATIC_LIVELINESS_QOS},
    {nullptr, 0},
};
constexpr DDS_XMLQosEnumerator kOwnershipKinds[] = {
    {"SHARED_OWNERSHIP_QOS", DDS_SHARED_OWNERSHIP_QOS},
    {"EXCLUSIVE_OWNERSHIP_QOS", DDS_EXCLUSIVE_OWNERSHIP_QOS},
    {nullptr, 0},
};
constexpr DDS_XMLQosEnumerator kHistoryKinds[] = {
    {"KEEP_ALL_HISTORY_QOS", DDS_KEEP_ALL_HISTORY_QOS},
    {"KEEP_LAST_HISTORY_QOS", DDS_KEEP_LAST_HISTORY_QOS},
    {nullptr, 0},
};
// Holds the same words and values as kHistoryKinds, in the other order, for the history_kind
// member of the durability service.
constexpr DDS_XMLQosEnumerator kDurabilityServiceHistoryKinds[] = {
    {"KEEP_LAST_HISTORY_QOS", DDS_KEEP_LAST_HISTORY_QOS},
    {"KEEP_ALL_HISTORY_QOS", DDS_KEEP_ALL_HISTORY_QOS},
    {nullptr, 0},
};
// Used for the refilter member of the history policy, which sits beside its kind and depth.
constexpr DDS_XMLQosEnumerator kRefilterKinds[] = {
    {"ALL_REFILTER_QOS", DDS_ALL_REFILTER_QOS},
    {"ON_DEMAND_REFILTER_QOS", DDS_ON_DEMAND_REFILTER_QOS},
    {"NONE_REFILTER_QOS", DDS_NONE_REFILTER_QOS},
    {nullptr, 0},
};
constexpr DDS_XMLQosEnumerator kDestinationOrderKinds[] = {
    {"BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS", DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS},
    {"BY_RECEPTION_TIMESTAMP_DESTINATIONORDER_QOS", DDS_BY_RECEPTION_TIMESTAMP_DESTINATIONORDER_QOS},
    {nullptr, 0},
};
// The scope is a separate member from the kind, so each has its own table and is stored
// independently of the other.
constexpr DDS_XMLQosEnumerator kDestinationOrderScopes[] = {
    {"INSTANCE_SCOPE_DESTINATIONORDER_QOS", DDS_INSTANCE_SCOPE_DESTINATIONORDER_QOS},
    {"TOPIC_SCOPE_DESTINATIONORDER_QOS", DDS_TOPIC_SCOPE_DESTINATIONORDER_QOS},
    {nullptr, 0},
};
constexpr DDS_XMLQosEnumerator kDurabilityKinds[] = {
    {"TRANSIENT_LOCAL_DURABILITY_QOS", DDS_TRANSIENT_LOCAL_DURABILITY_QOS},
    {"TRANSIENT_DURABILITY_QOS", DDS_TRANSIENT_DURABILITY_QOS},
    {"PERSISTENT_DURABILITY_QOS", DDS_PERSISTENT_DURABILITY_QOS},
    {"VOLATILE_DURABILITY_QOS", DDS_VOLATILE_DURABILITY_QOS},
    {nullptr, 0},
};

}  // namespace

// Called once for each member that closes, so a period arrives in pieces: a sec of "5" sets
// period.sec to 5, and nanosec keeps its value until its own element closes.
void DDS_XMLQos_onEndDeadlineElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndDeadlineElement";
  if (!handlerArgumentsGiven(METHOD_NAME, self, tag, text, context)) {
    return;
  }
  DDS_DeadlineQosPolicy *deadline =
      policyOf(self, &DDS_TopicQos::deadline, &DDS_DataWriterQos::deadline, &DDS_DataReaderQos::deadline);
  // Null means that the object is not a topic, writer or reader QoS. The error is set and nothing
  // is stored.
  DDSLog_precondition(kSubmodule, METHOD_NAME, deadline == ((void *)0), context->error = 1; return);
  readDurationMember(&deadline->period, tag, text, context);
}

// Follows the same path as the deadline handler, with the policy's duration field as the target.
void DDS_XMLQos_onEndLatencyBudgetElement(DDS_XMLQos *self, const char *tag, const char *text,
                                          DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndLatencyBudgetElement";
  if (!handlerArgumentsGiven(METHOD_NAME, self, tag, text, context)) {
    return;
  }
  DDS_LatencyBudgetQosPolicy *latencyBudget = policyOf(self, &DDS_TopicQos::latency_budget,
                                                       &DDS_DataWriterQos::latency_budget,
                                                       &DDS_DataReaderQos::latency_budget);
  DDSLog_precondition(kSubmodule, METHOD_NAME, latencyBudget == ((void *)0), context->error = 1; return);
  readDurationMember(&latencyBudget->duration, tag, text, context);
}

void DDS_XMLQos_onEndLifespanElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndLifespanElement";
  if (!handlerArgumentsGiven(METHOD_NAME, self, tag, text, context)) {
    return;
  }
  // The template argument is written out because a plain nullptr gives the compiler no type to
  // deduce for the reader's parameter. That null also makes a reader QoS object fail the check
  // below.
  DDS_LifespanQosPolicy *lifespan =
      policyOf<DDS_LifespanQosPolicy>(self, &DDS_TopicQos::lifespan, &DDS_DataWriterQos::lifespan, nullptr);
  DDSLog_precondition(kSubmodule, METHOD_NAME, lifespan == ((void *)0), context->error = 1; return);
  readDurationMember(&lifespan->duration, tag, text, context);
}

// The kind is a word and the assertion count a number, so they are tested first; whatever is left
// is offered to the lease duration.
void DDS_XMLQos_onEndLivelinessElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndLivelinessElement";
  if (!handlerArgumentsGiven(METHOD_NAME, self, tag, text, context)) {
    return;
  }
  DDS_LivelinessQosPolicy *liveliness =
      policyOf(self, &DDS_TopicQos::liveliness, &DDS_DataWriterQos::liveliness, &DDS_DataReaderQos::liveliness);
  DDSLog_precondition(kSubmodule, METHOD_NAME, liveliness == ((void *)0), context->error = 1; return);
  if (tagIs(tag, "kind")) {
    // An unknown word is reported under the name in tag, and the kind keeps its previous value.
    readEnumerator(&liveliness->kind, kLivelinessKinds, tag, text, METHOD_NAME, context);
  } else if (tagIs(tag, "assertions_per_lease_duration")) {
    DDS_XMLHelper_str_to_int(&liveliness->assertions_per_lease_duration, text, context);
  } else {
    // Takes sec and nanosec; other tags fall through without a store or an error.
    readDurationMember(&liveliness->lease_duration, tag, text, context);
  }
}

// The kind is the one member read here, and topic, writer and reader objects all accept it.
void DDS_XMLQos_onEndOwnershipElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndOwnershipElement";
  if (!handlerArgumentsGiven(METHOD_NAME, self, tag, text, context)) {
    return;
  }
  DDS_OwnershipQosPolicy *ownership =
      policyOf(self, &DDS_TopicQos::ownership, &DDS_DataWriterQos::ownership, &DDS_DataReaderQos::ownership);
  DDSLog_precondition(kSubmodule, METHOD_NAME, ownership == ((void *)0), context->error = 1; return);
  if (tagIs(tag, "kind")) {
    readEnumerator(&ownership->kind, kOwnershipKinds, tag, text, METHOD_NAME, context);
  }
}

void DDS_XMLQos_onEndOwnershipStrengthElement(DDS_XMLQos *self, const char *tag, const char *text,
                                              DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndOwnershipStrengthElement";
  if (!handlerArgumentsGiven(METHOD_NAME, self, tag, text, context)) {
    return;
  }
  // Only the writer's member pointer is given, so a topic or reader object gets null and is
  // refused. The explicit template argument is needed because of the nullptr arguments.
  DDS_OwnershipStrengthQosPolicy *ownershipStrength = policyOf<DDS_OwnershipStrengthQosPolicy>(
      self, nullptr, &DDS_DataWriterQos::ownership_strength, nullptr);
  DDSLog_precondition(kSubmodule, METHOD_NAME, ownershipStrength == ((void *)0), context->error = 1; return);
  if (tagIs(tag, "value")) {
    // The text is converted straight into the field; any refusal is left in the context.
    DDS_XMLHelper_str_to_int(&ownershipStrength->value, text, context);
  }
}

// The three members are independent and may close in any order. The handler does not check the
// depth against the kind, so a depth given along with KEEP_ALL_HISTORY_QOS is stored as well.
void DDS_XMLQos_onEndHistoryElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndHistoryElement";
  if (!handlerArgumentsGiven(METHOD_NAME, self, tag, text, context)) {
    return;
  }
  DDS_HistoryQosPolicy *history =
      policyOf(self, &DDS_TopicQos::history, &DDS_DataWriterQos::history, &DDS_DataReaderQos::history);
  DDSLog_precondition(kSubmodule, METHOD_NAME, history == ((void *)0), context->error = 1; return);
  if (tagIs(tag, "kind")) {
    readEnumerator(&history->kind, kHistoryKinds, tag, text, METHOD_NAME, context);
  } else if (tagIs(tag, "depth")) {
    DDS_XMLHelper_str_to_int(&history->depth, text, context);
  } else if (tagIs(tag, "refilter")) {
    readEnumerator(&history->refilter, kRefilterKinds, tag, text, METHOD_NAME, context);
  }
}

// Reads kind and scope by tag alone, but stores a sec or nanosec only when the enclosing element
// is source_timestamp_tolerance. The number is converted first and placed afterwards, so a bad
// number is reported as such even inside the wrong element.
void DDS_XMLQos_onEndDestinationOrderElement(DDS_XMLQos *self, const char *tag, const char *text,
                                             DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndDestinationOrderElement";
  if (!handlerArgumentsGiven(METHOD_NAME, self, tag, text, context)) {
    return;
  }
  DDS_DestinationOrderQosPolicy *destinationOrder =
      policyOf(self, &DDS_TopicQos::destination_order, &DDS_DataWriterQos::destination_order,
               &DDS_DataReaderQos::destination_order);
  DDSLog_precondition(kSubmodule, METHOD_NAME, destinationOrder == ((void *)0), context->error = 1; return);
  if (tagIs(tag, "kind")) {
    readEnumerator(&destinationOrder->kind, kDestinationOrderKinds, tag, text, METHOD_NAME, context);
    return;
  }
  if (tagIs(tag, "scope")) {
    readEnumerator(&destinationOrder->scope, kDestinationOrderScopes, tag, text, METHOD_NAME, context);
    return;
  }
  // Kept for the later steps, which choose the converter and the target half by it. Tags that are
  // neither half leave before the depth check, so they cannot raise its error.
  bool isSec = tagIs(tag, "sec");
  if (!isSec && !tagIs(tag, "nanosec")) {
    return;
  }
  // The duration is the only nested structure: its members are stored only from inside it.
  DDSLog_precondition(kSubmodule, METHOD_NAME, self->_depth < 2, context->error = 1; return);
  // The number is held in locals until its place is confirmed, so neither a refused number nor a
  // wrong element changes the policy.
  DDS_Long sec = 0;
  DDS_UnsignedLong nanosec = 0;
  // The converters report only through the context. The earlier error is set aside and the flag
  // cleared, so that a failure earlier in the document is not taken for a failure of this number.
  int32_t errorBefore = context->error;
  context->error = 0;
  if (isSec) {
    DDS_XMLHelper_str_to_int(&sec, text, context);
  } else {
    DDS_XMLHelper_str_to_unsigned_int(&nanosec, text, context);
  }
  // On a refusal the converter's own nonzero error stays in the context, so the document still
  // counts as failed.
  if (context->error != 0) {
    return;
  }
  // After a good number the earlier state comes back: an error of 1 from before is 1 again, and 0
  // stays 0.
  context->error = errorBefore;
  // The kind is looked up at the current depth, that of the element around the half. Any element
  // other than the tolerance is reported and the value dropped.
  if (DDS_XMLQos_memberKindAtI(self, self->_depth) != DDS_XMLQos_MEMBER_SOURCE_TIMESTAMP_TOLERANCE) {
    DDS_XMLQos_report_line_parse_errorI(METHOD_NAME, context, "field does not exist in qos policy");
    return;
  }
  // Writes only the half that closed, so sec and nanosec can come in either order, or one of them
  // alone.
  if (isSec) {
    destinationOrder->source_timestamp_tolerance.sec = sec;
  } else {
    destinationOrder->source_timestamp_tolerance.nanosec = nanosec;
  }
}

// Topic, writer and reader objects all carry this policy. A closing tag other than the two tested
// here is passed over without an error.
void DDS_XMLQos_onEndDurabilityElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndDurabilityElement";
  if (!handlerArgumentsGiven(METHOD_NAME, self, tag, text, context)) {
    return;
  }
  DDS_DurabilityQosPolicy *durability =
      policyOf(self, &DDS_TopicQos::durability, &DDS_DataWriterQos::durability, &DDS_DataReaderQos::durability);
  DDSLog_precondition(kSubmodule, METHOD_NAME, durability == ((void *)0), context->error = 1; return);
  if (tagIs(tag, "kind")) {
    readEnumerator(&durability->kind, kDurabilityKinds, tag, text, METHOD_NAME, context);
  } else if (tagIs(tag, "direct_communication")) {
    // A switch, read by the boolean converter and stored apart from the kind, so neither member
    // depends on the other having been read.
    DDS_XMLHelper_str_to_boolean(&durability->direct_communication, text, context);
  }
}

void DDS_XMLQos_onEndDurabilityServiceElement(DDS_XMLQos *self, const char *tag, const char *text,
                                              DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndDurabilityServiceElement";
  if (!handlerArgumentsGiven(METHOD_NAME, self, tag, text, context)) {
    return;
  }
  // The reader's place is null, so a reader QoS object is refused by the next check; only topic
  // and writer objects reach the members.
  DDS_DurabilityServiceQosPolicy *durabilityService = policyOf<DDS_DurabilityServiceQosPolicy>(
      self, &DDS_TopicQos::durability_service, &DDS_DataWriterQos::durability_service, nullptr);
  DDSLog_precondition(kSubmodule, METHOD_NAME, durabilityService == ((void *)0), context->error = 1; return);
  // Here the history members carry a "history_" prefix, so a plain "kind" or "depth" matches
  // nothing in this policy.
  if (tagIs(tag, "history_kind")) {
    readEnumerator(&durabilityService->history_kind, kDurabilityServiceHistoryKinds, tag, text, METHOD_NAME,
                   context);
  } else if (tagIs(tag, "history_depth")) {
    DDS_XMLHelper_str_to_int(&durabilityService->history_depth, text, context);
  } else if (tagIs(tag, "max_samples")) {
    // Whole names are compared, so "max_samples_per_instance" does not match here and reaches its
    // own test further down, whatever the order of the two.
    DDS_XMLHelper_str_to_int(&durabilityService->max_samples, text, context);
  } else if (tagIs(tag, "max_instances")) {
    DDS_XMLHelper_str_to_int(&durabilityService->max_instances, text, context);
  } else if (tagIs(tag, "max_samples_per_instance")) {
    DDS_XMLHelper_str_to_int(&durabilityService->max_samples_per_instance, text, context);
  } else {
    // The cleanup delay is the only duration here, so a sec or nanosec needs no look at its
    // enclosing element.
    readDurationMember(&durabilityService->service_cleanup_delay, tag, text, context);
  }
}

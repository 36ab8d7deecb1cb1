// The readers of the data, topic protocol, topic-query dispatch, type consistency, type support
// and writer data lifecycle policies.
#include "api/xml/xml_wire_lifecycle.h"

#include "api/base/api_log.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_octets.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "containers/string.h"
#include "korvane/dds_xml_helper.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

// Turns the text of closing XML elements into fields of a QoS object, one handler per policy. Each
// handler checks its pointers, picks the policy by the object's qosKind, and marks the context as
// failed if that kind has no such policy. It then compares the tag with the members it knows and
// passes the text to a converter that writes the field. A tag that matches none of them is passed
// over without an error. The writer data lifecycle also looks at the enclosing element, since its
// two delays share the tags "sec" and "nanosec".
constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// Member kinds of the two delays of a writer data lifecycle, as the start-tag reader records them.
constexpr int32_t kAutopurgeDisposedInstancesDelay = 25;
constexpr int32_t kAutopurgeUnregisteredInstancesDelay = 85;

// The comparison ignores case, so "Value" and "value" take the same branch. Both strings must be
// non-null; the handlers check tag before the first call.
bool tagIs(const char *tag, const char *name) { return REDAString_compareIgnoreCase(tag, name) == 0; }

// Records a failure for whoever reads the context after the handler returns. The context may be
// null, and then there is nowhere to record it, so the handler just stops.
void failContext(DDS_XMLContext *context) {
  if (context != nullptr) {
    context->error = 1;
  }
}

// The names accepted as text of "kind". The entry with a null name closes the table, and since the
// lookup is given no count, new names must go above it.
const DDS_XMLQosEnumerator kTypeConsistencyKinds[] = {
    {"DISALLOW_TYPE_COERCION", DDS_DISALLOW_TYPE_COERCION},
    {"ALLOW_TYPE_COERCION", DDS_ALLOW_TYPE_COERCION},
    {nullptr, 0},
};
const DDS_XMLQosEnumerator kCdrPaddingKinds[] = {
    {"ZERO_CDR_PADDING", DDS_ZERO_CDR_PADDING},
    {"NOT_SET_CDR_PADDING", DDS_NOT_SET_CDR_PADDING},
    {"AUTO_CDR_PADDING", DDS_AUTO_CDR_PADDING},
    {nullptr, 0},
};

// Finds the user data inside the part of qos that qosKind names, as participant, writer and reader
// each hold their own copy. Any other kind, a topic for example, gives null, which the caller
// turns into a context error. The result points into self, so what is written through it changes
// the QoS object directly.
DDS_UserDataQosPolicy *userDataOf(DDS_XMLQos *self) {
  switch (self->qosKind) {
    case DDS_XML_PARTICIPANT_QOS:
      return &self->qos.participant.user_data;
    case DDS_XML_DATAWRITER_QOS:
      return &self->qos.writer.user_data;
    case DDS_XML_DATAREADER_QOS:
      return &self->qos.reader.user_data;
    default:
      return nullptr;
  }
}

// Works as userDataOf does, for the same three kinds. A kind added here also needs its own
// type_support field in qos.
DDS_TypeSupportQosPolicy *typeSupportOf(DDS_XMLQos *self) {
  switch (self->qosKind) {
    case DDS_XML_PARTICIPANT_QOS:
      return &self->qos.participant.type_support;
    case DDS_XML_DATAWRITER_QOS:
      return &self->qos.writer.type_support;
    case DDS_XML_DATAREADER_QOS:
      return &self->qos.reader.type_support;
    default:
      return nullptr;
  }
}

}  // namespace

void DDS_XMLQos_onEndTopicDataElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndTopicDataElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_TopicDataQosPolicy *topicData = self->qosKind == DDS_XML_TOPIC_QOS ? &self->qos.topic.topic_data : nullptr;
  // A kind without this policy sets the context's error, unlike the null-argument check above,
  // which returns and leaves the context as it was.
  DDSLog_precondition(kSubmodule, METHOD_NAME, topicData == ((void *)0), failContext(context); return);
  if (tagIs(tag, "value")) {
    DDS_XMLQos_onEndOctetSequenceElement(self, &topicData->value, tag, text, context);
  }
}

void DDS_XMLQos_onEndUserDataElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndUserDataElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  // Must follow the check of self, because the helper reads self->qosKind without a test of its
  // own.
  DDS_UserDataQosPolicy *userData = userDataOf(self);
  DDSLog_precondition(kSubmodule, METHOD_NAME, userData == ((void *)0), failContext(context); return);
  if (tagIs(tag, "value")) {
    DDS_XMLQos_onEndOctetSequenceElement(self, &userData->value, tag, text, context);
  }
}

void DDS_XMLQos_onEndTopicProtocolElement(DDS_XMLQos *self, const char *tag, const char *text,
                                          DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndTopicProtocolElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  // Only a topic carries this policy, so for example a data writer's object yields null here and
  // ends in the context error below.
  DDS_TopicProtocolQosPolicy *protocol = self->qosKind == DDS_XML_TOPIC_QOS ? &self->qos.topic.protocol : nullptr;
  DDSLog_precondition(kSubmodule, METHOD_NAME, protocol == ((void *)0), failContext(context); return);
  if (tagIs(tag, "vendor_specific_entity")) {
    DDS_XMLHelper_str_to_boolean(&protocol->vendor_specific_entity, text, context);
  }
}

void DDS_XMLQos_onEndTopicQueryElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndTopicQueryElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_TopicQueryDispatchQosPolicy *topic_query =
      self->qosKind == DDS_XML_DATAWRITER_QOS ? &self->qos.writer.topic_query_dispatch : nullptr;
  DDSLog_precondition(kSubmodule, METHOD_NAME, topic_query == ((void *)0), failContext(context); return);
  // The closing tag of the element around "sec" and "nanosec" matches no branch here, so it
  // changes nothing; by then its two halves are already stored.
  if (tagIs(tag, "enable")) {
    DDS_XMLHelper_str_to_boolean(&topic_query->enable, text, context);
  } else if (tagIs(tag, "sec")) {
    // The policy's only duration: matched by tag alone, at any depth.
    DDS_XMLHelper_str_to_int(&topic_query->publication_period.sec, text, context);
  } else if (tagIs(tag, "nanosec")) {
    // The two halves use different converters because sec is a signed field and nanosec an
    // unsigned one. Each is written on its own, so a document that gives only one leaves the other
    // as it was.
    DDS_XMLHelper_str_to_unsigned_int(&topic_query->publication_period.nanosec, text, context);
  } else if (tagIs(tag, "samples_per_period")) {
    DDS_XMLHelper_str_to_int(&topic_query->samples_per_period, text, context);
  }
}

void DDS_XMLQos_onEndTypeConsistencyElement(DDS_XMLQos *self, const char *tag, const char *text,
                                            DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndTypeConsistencyElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_TypeConsistencyEnforcementQosPolicy *typeConsistency =
      self->qosKind == DDS_XML_DATAREADER_QOS ? &self->qos.reader.type_consistency : nullptr;
  DDSLog_precondition(kSubmodule, METHOD_NAME, typeConsistency == ((void *)0), failContext(context); return);
  if (tagIs(tag, "kind")) {
    DDS_Long value = 0;
    // The lookup fills a plain number, which is cast to the enumeration only on success. Text it
    // refuses therefore leaves kind at its former value, and the initial 0 is not stored.
    if (DDS_XMLQos_str_to_enumI(&value, kTypeConsistencyKinds, text, "kind", METHOD_NAME, context)) {
      typeConsistency->kind = static_cast<DDS_TypeConsistencyKind>(value);
    }
  }
}

void DDS_XMLQos_onEndTypeSupportElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndTypeSupportElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_TypeSupportQosPolicy *typeSupport = typeSupportOf(self);
  DDSLog_precondition(kSubmodule, METHOD_NAME, typeSupport == ((void *)0), failContext(context); return);
  if (tagIs(tag, "cdr_padding_kind")) {
    DDS_Long value = 0;
    // Same pattern as the type consistency kind: the field is assigned only after the name is
    // found in kCdrPaddingKinds.
    if (DDS_XMLQos_str_to_enumI(&value, kCdrPaddingKinds, text, "cdr_padding_kind", METHOD_NAME, context)) {
      typeSupport->cdr_padding_kind = static_cast<DDS_CdrPaddingKind>(value);
    }
  }
  // plugin_data is the type plug-in's pointer: a document cannot set it, and its text is ignored.
}

void DDS_XMLQos_onEndWriterQosDataLifecycleElement(DDS_XMLQos *self, const char *tag, const char *text,
                                                   DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndWriterQosDataLifecycleElement";
  // Only self is checked here, since the next statement reads its qosKind. The callee checks tag
  // and text, and it also turns the null policy passed for any kind but a data writer into a
  // context error.
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr, return);
  DDS_XMLQos_onEndWriterDataLifecycleElement(
      self, self->qosKind == DDS_XML_DATAWRITER_QOS ? &self->qos.writer.writer_data_lifecycle : nullptr, tag, text,
      context);
}

void DDS_XMLQos_onEndWriterDataLifecycleElement(DDS_XMLQos *self, DDS_WriterDataLifecycleQosPolicy *writerDataLifecycle,
                                                const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndWriterDataLifecycleElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDSLog_precondition(kSubmodule, METHOD_NAME, writerDataLifecycle == ((void *)0), failContext(context); return);

  // This flag is a direct member of the policy, so it is read before the depth test, which
  // concerns the duration halves only.
  if (tagIs(tag, "autodispose_unregistered_instances")) {
    DDS_XMLHelper_str_to_boolean(&writerDataLifecycle->autodispose_unregistered_instances, text, context);
    return;
  }
  // Remembers which half is closing. With "nanosec" isSec is false and the second test lets it
  // through; with any other tag, such as that of the delay itself, both tests fail to match and
  // the handler returns.
  const bool isSec = tagIs(tag, "sec");
  if (!isSec && !tagIs(tag, "nanosec")) {
    return;
  }
  // A half needs an enclosing delay to belong to. With fewer than two levels recorded there is
  // none to look up, so this test must stay ahead of the store below.
  DDSLog_precondition(kSubmodule, METHOD_NAME, self->_depth < 2, failContext(context); return);

  // Converted into a temporary and stored only once the enclosing delay is known: a refused
  // member leaves its field unchanged.
  DDS_XMLQosDurationHalf half;
  if (!DDS_XMLQos_convertDurationHalfStrictI(&half, isSec, text, context)) {
    return;
  }

  // Pairs each delay's member kind with the field it fills, so the enclosing element decides the
  // target. For a "sec" inside the element recorded as kind 85, the seconds go to
  // autopurge_unregistered_instances_delay. A further delay needs a row here and the same number
  // in the start-tag reader; the count passed below follows the array's size.
  const DDS_XMLQosDurationMember members[] = {
      {kAutopurgeUnregisteredInstancesDelay, &writerDataLifecycle->autopurge_unregistered_instances_delay},
      {kAutopurgeDisposedInstancesDelay, &writerDataLifecycle->autopurge_disposed_instances_delay},
  };
  DDS_XMLQos_storeDurationHalfAtDepthI(self, &half, members, sizeof(members) / sizeof(members[0]), METHOD_NAME,
                                       context);
}

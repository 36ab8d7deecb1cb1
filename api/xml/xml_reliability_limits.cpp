#include "api/xml/xml_reliability_limits.h"

#include "api/base/api_log.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "api/xml/xml_thread_settings.h"
#include "containers/string.h"
#include "korvane/dds_xml_helper.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// Member kinds of the three delays of the reader data lifecycle, as the start-tag reader records
// them.
constexpr int32_t kAutopurgeNowriterSamplesDelay = 23;
constexpr int32_t kAutopurgeDisposedSamplesDelay = 24;
constexpr int32_t kAutopurgeDisposedInstancesDelay = 25;

bool tagIs(const char *tag, const char *name) { return REDAString_compareIgnoreCase(tag, name) == 0; }

const DDS_XMLQosEnumerator kReliabilityKinds[] = {
    {"BEST_EFFORT_RELIABILITY_QOS", DDS_BEST_EFFORT_RELIABILITY_QOS},
    {"RELIABLE_RELIABILITY_QOS", DDS_RELIABLE_RELIABILITY_QOS},
    {nullptr, 0},
};
const DDS_XMLQosEnumerator kAcknowledgmentKinds[] = {
    {"PROTOCOL_ACKNOWLEDGMENT_MODE", DDS_PROTOCOL_ACKNOWLEDGMENT_MODE},
    {"APPLICATION_AUTO_ACKNOWLEDGMENT_MODE", DDS_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE},
    {"APPLICATION_ORDERED_ACKNOWLEDGMENT_MODE", DDS_APPLICATION_ORDERED_ACKNOWLEDGMENT_MODE},
    {"APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE", DDS_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE},
    {nullptr, 0},
};

DDS_ReliabilityQosPolicy *reliabilityOf(DDS_XMLQos *self) {
  switch (self->qosKind) {
    case DDS_XML_TOPIC_QOS:
      return &self->qos.topic.reliability;
    case DDS_XML_DATAWRITER_QOS:
      return &self->qos.writer.reliability;
    case DDS_XML_DATAREADER_QOS:
      return &self->qos.reader.reliability;
    default:
      return nullptr;
  }
}

DDS_ResourceLimitsQosPolicy *resourceLimitsOf(DDS_XMLQos *self) {
  switch (self->qosKind) {
    case DDS_XML_TOPIC_QOS:
      return &self->qos.topic.resource_limits;
    case DDS_XML_DATAWRITER_QOS:
      return &self->qos.writer.resource_limits;
    case DDS_XML_DATAREADER_QOS:
      return &self->qos.reader.resource_limits;
    default:
      return nullptr;
  }
}

}  // namespace

void DDS_XMLQos_onEndReliabilityElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndReliabilityElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_ReliabilityQosPolicy *reliability = reliabilityOf(self);
  DDSLog_precondition(kSubmodule, METHOD_NAME, reliability == ((void *)0), if (context != nullptr) context->error = 1;
                      return);

  DDS_Long value = 0;
  if (tagIs(tag, "kind")) {
    // The message names the member in lower case, whatever the case of the tag.
    if (!DDS_XMLQos_str_to_enumI(&value, kReliabilityKinds, text, "kind", METHOD_NAME, context)) {
      return;
    }
    reliability->kind = static_cast<DDS_ReliabilityQosPolicyKind>(value);
  } else if (tagIs(tag, "sec")) {
    // The policy's only duration: matched by tag alone, at any depth.
    DDS_XMLHelper_str_to_int(&reliability->max_blocking_time.sec, text, context);
  } else if (tagIs(tag, "nanosec")) {
    DDS_XMLHelper_str_to_unsigned_int(&reliability->max_blocking_time.nanosec, text, context);
  } else if (tagIs(tag, "acknowledgment_kind")) {
    if (!DDS_XMLQos_str_to_enumI(&value, kAcknowledgmentKinds, text, "acknowledgment_kind", METHOD_NAME,
                                 context)) {
      return;
    }
    reliability->acknowledgment_kind = static_cast<DDS_AcknowledgmentModeKind>(value);
  }
}

void DDS_XMLQos_onEndResourceLimitsElement(DDS_XMLQos *self, const char *tag, const char *text,
                                           DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndResourceLimitsElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_ResourceLimitsQosPolicy *resourceLimits = resourceLimitsOf(self);
  DDSLog_precondition(kSubmodule, METHOD_NAME, resourceLimits == ((void *)0),
                      if (context != nullptr) context->error = 1;
                      return);

  struct Field {
    const char *tag;
    DDS_Long *field;
  };
  const Field fields[] = {
      {"max_samples", &resourceLimits->max_samples},
      {"max_instances", &resourceLimits->max_instances},
      {"max_samples_per_instance", &resourceLimits->max_samples_per_instance},
      {"initial_samples", &resourceLimits->initial_samples},
      {"initial_instances", &resourceLimits->initial_instances},
      {"instance_hash_buckets", &resourceLimits->instance_hash_buckets},
  };
  for (const Field &f : fields) {
    if (tagIs(tag, f.tag)) {
      DDS_XMLHelper_str_to_int(f.field, text, context);
      return;
    }
  }
  // Members of the participant's resource limits share the element's definition and change
  // nothing here.
}

void DDS_XMLQos_onEndReaderDataLifecycleElement(DDS_XMLQos *self, const char *tag, const char *text,
                                                DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndReaderDataLifecycleElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_ReaderDataLifecycleQosPolicy *readerDataLifecycle =
      self->qosKind == DDS_XML_DATAREADER_QOS ? &self->qos.reader.reader_data_lifecycle : nullptr;
  DDSLog_precondition(kSubmodule, METHOD_NAME, readerDataLifecycle == ((void *)0),
                      if (context != nullptr) context->error = 1;
                      return);

  const bool isSec = tagIs(tag, "sec");
  if (!isSec && !tagIs(tag, "nanosec")) {
    return;
  }
  DDSLog_precondition(kSubmodule, METHOD_NAME, self->_depth < 2, if (context != nullptr) context->error = 1; return);

  // Converted into a temporary and stored only once the enclosing delay is known.
  DDS_XMLQosDurationHalf half;
  if (!DDS_XMLQos_convertDurationHalfStrictI(&half, isSec, text, context)) {
    return;
  }

  const DDS_XMLQosDurationMember members[] = {
      {kAutopurgeNowriterSamplesDelay, &readerDataLifecycle->autopurge_nowriter_samples_delay},
      {kAutopurgeDisposedSamplesDelay, &readerDataLifecycle->autopurge_disposed_samples_delay},
      {kAutopurgeDisposedInstancesDelay, &readerDataLifecycle->autopurge_disposed_instances_delay},
  };
  DDS_XMLQos_storeDurationHalfAtDepthI(self, &half, members, sizeof(members) / sizeof(members[0]), METHOD_NAME,
                                       context);
}

void DDS_XMLQos_onEndReceiverPoolElement(DDS_XMLQos *self, const char *tag, const char *text,
                                         DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndReceiverPoolElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_ReceiverPoolQosPolicy *receiverPool =
      self->qosKind == DDS_XML_PARTICIPANT_QOS ? &self->qos.participant.receiver_pool : nullptr;
  DDSLog_precondition(kSubmodule, METHOD_NAME, receiverPool == ((void *)0), if (context != nullptr) context->error = 1;
                      return);

  if (DDS_XMLQos_isThreadSettingsMemberI(tag)) {
    // The default policy supplies the stack size that THREAD_STACK_SIZE_DEFAULT stands for.
    DDS_ReceiverPoolQosPolicy defaults;
    DDS_ReceiverPoolQosPolicy_get_default(&defaults);
    DDS_XMLQos_onEndThreadSettingsElement(self, &receiverPool->thread, &defaults.thread, tag, text, context);
  } else if (tagIs(tag, "buffer_size")) {
    DDS_XMLHelper_str_to_int(&receiverPool->buffer_size, text, context);
  } else if (tagIs(tag, "buffer_alignment")) {
    DDS_XMLHelper_str_to_int(&receiverPool->buffer_alignment, text, context);
  }
}

/*
 * Stores the text of each closed element below asynchronous_publisher in a policy structure held
 * inside the QoS object itself. The handler first picks that structure by QoS kind, then
 * dispatches on the tag: booleans and the blocking kind go straight to their fields, while
 * thread-settings tags also need the enclosing element, because three threads share the same tag
 * names. Null arguments and other QoS kinds set the context's error mark, if there is a context,
 * and leave the policy alone.
 */
#include "api/xml/xml_asynchronous_publisher.h"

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

// The depth of the thread element that encloses a thread-settings member: asynchronous_publisher
// is the policy element (depth 1) of a publisher QoS and a member of discovery_config (depth 2)
// in a participant QoS.
constexpr int32_t kPublisherThreadDepth = 2;
constexpr int32_t kParticipantThreadDepth = 3;

// The null name ends the table: the lookup is given no entry count, so new words must go before
// it.
const DDS_XMLQosEnumerator kBlockingKinds[] = {
    {"SEMAPHORE_BLOCKING_KIND", DDS_SEMAPHORE_BLOCKING_KIND},
    {"SPIN_BLOCKING_KIND", DDS_SPIN_BLOCKING_KIND},
    {nullptr, 0},
};

bool tagIs(const char *tag, const char *name) { return REDAString_compareIgnoreCase(tag, name) == 0; }

// Gives a pointer into self, not a copy, so what the handler writes is in the QoS at once; null
// for every other kind, which the handler refuses.
DDS_AsynchronousPublisherQosPolicy *targetOf(DDS_XMLQos *self) {
  switch (self->qosKind) {
    case DDS_XML_PUBLISHER_QOS:
      return &self->qos.publisher.asynchronous_publisher;
    case DDS_XML_PARTICIPANT_QOS:
      return &self->qos.participant.discovery_config.asynchronous_publisher;
    default:
      return nullptr;
  }
}

}  // namespace

void DDS_XMLQos_onEndAsynchronousPublisherElement(DDS_XMLQos *self, const char *tag, const char *text,
                                                  DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndAsynchronousPublisherElement";
  // Has to come before targetOf, which reads self->qosKind without a check of its own.
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr,
                      if (context != nullptr) context->error = 1;
                      return);
  DDS_AsynchronousPublisherQosPolicy *asynchronousPublisher = targetOf(self);
  DDSLog_precondition(kSubmodule, METHOD_NAME, asynchronousPublisher == ((void *)0),
                      if (context != nullptr) context->error = 1;
                      return);

  if (tagIs(tag, "disable_asynchronous_write")) {
    DDS_XMLHelper_str_to_boolean(&asynchronousPublisher->disable_asynchronous_write, text, context);
  } else if (tagIs(tag, "disable_asynchronous_batch")) {
    DDS_XMLHelper_str_to_boolean(&asynchronousPublisher->disable_asynchronous_batch, text, context);
  } else if (tagIs(tag, "disable_topic_query_publication")) {
    DDS_XMLHelper_str_to_boolean(&asynchronousPublisher->disable_topic_query_publication, text, context);
  } else if (DDS_XMLQos_isThreadSettingsMemberI(tag)) {
    // The default policy supplies the stack size that THREAD_STACK_SIZE_DEFAULT stands for.
    DDS_AsynchronousPublisherQosPolicy defaults;
    DDS_AsynchronousPublisherQosPolicy_get_default(&defaults);
    const int32_t threadDepth =
        self->qosKind == DDS_XML_PUBLISHER_QOS ? kPublisherThreadDepth : kParticipantThreadDepth;
    // The tag says which setting, the enclosing element which thread. In a participant QoS depth 2
    // is asynchronous_publisher itself, so looking there instead of at depth 3 would find no
    // thread element.
    switch (DDS_XMLQos_memberKindAtI(self, threadDepth)) {
      case DDS_XMLQos_MEMBER_THREAD:
        DDS_XMLQos_onEndThreadSettingsElement(self, &asynchronousPublisher->thread, &defaults.thread, tag, text,
                                              context);
        break;
      case DDS_XMLQos_MEMBER_ASYNCHRONOUS_BATCH_THREAD:
        DDS_XMLQos_onEndThreadSettingsElement(self, &asynchronousPublisher->asynchronous_batch_thread,
                                              &defaults.asynchronous_batch_thread, tag, text, context);
        break;
      case DDS_XMLQos_MEMBER_TOPIC_QUERY_PUBLICATION_THREAD:
        DDS_XMLQos_onEndThreadSettingsElement(self, &asynchronousPublisher->topic_query_publication_thread,
                                              &defaults.topic_query_publication_thread, tag, text, context);
        break;
      default:
        // A thread setting outside the three thread elements is reported and written nowhere.
        DDS_XMLQos_report_line_parse_errorI(METHOD_NAME, context, "field does not exist in qos policy");
        break;
    }
  } else if (tagIs(tag, "asynchronous_batch_blocking_kind")) {
    // An unknown word is refused like every other enumeration word; the member keeps its value.
    DDS_Long value = 0;
    if (DDS_XMLQos_str_to_enumI(&value, kBlockingKinds, text, "asynchronous_batch_blocking_kind", METHOD_NAME,
                                context)) {
      // Reached only after a successful conversion, so the zero that value starts with is not
      // stored for a refused word.
      asynchronousPublisher->asynchronous_batch_blocking_kind = static_cast<DDS_ThreadBlockingKind>(value);
    }
  }
  // Any other tag (the thread elements themselves, the policy's own end tag) changes nothing.
}

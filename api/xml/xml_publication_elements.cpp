#include "api/xml/xml_publication_elements.h"

#include "api/base/api_log.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "containers/string.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_helper.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

bool tagIs(const char *tag, const char *name) { return REDAString_compareIgnoreCase(tag, name) == 0; }

const DDS_XMLQosEnumerator kAccessScopeKinds[] = {
    {"INSTANCE_PRESENTATION_QOS", DDS_INSTANCE_PRESENTATION_QOS},
    {"TOPIC_PRESENTATION_QOS", DDS_TOPIC_PRESENTATION_QOS},
    {"GROUP_PRESENTATION_QOS", DDS_GROUP_PRESENTATION_QOS},
    {"HIGHEST_OFFERED_PRESENTATION_QOS", DDS_HIGHEST_OFFERED_PRESENTATION_QOS},
    {nullptr, 0},
};
const DDS_XMLQosEnumerator kPublishModeKinds[] = {
    {"SYNCHRONOUS_PUBLISH_MODE_QOS", DDS_SYNCHRONOUS_PUBLISH_MODE_QOS},
    {"ASYNCHRONOUS_PUBLISH_MODE_QOS", DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS},
    {nullptr, 0},
};

// The priority words, each in any case, tried before the integer grammar.
const char *const kUndefinedPriorityWords[] = {"DDS_PUBLICATION_PRIORITY_UNDEFINED", "PUBLICATION_PRIORITY_UNDEFINED",
                                               "PRIORITY_UNDEFINED", "UNDEFINED"};
const char *const kAutomaticPriorityWords[] = {"DDS_PUBLICATION_PRIORITY_AUTOMATIC", "PUBLICATION_PRIORITY_AUTOMATIC",
                                               "PRIORITY_AUTOMATIC", "AUTOMATIC"};

bool isAnyOf(const char *text, const char *const (&words)[4]) {
  for (const char *word : words) {
    if (tagIs(text, word)) {
      return true;
    }
  }
  return false;
}

bool isFlowControllerConstant(const char *name) {
  return name == DDS_DEFAULT_FLOW_CONTROLLER_NAME || name == DDS_FIXED_RATE_FLOW_CONTROLLER_NAME ||
         name == DDS_ON_DEMAND_FLOW_CONTROLLER_NAME;
}

// A symbolic flow-controller name stands for the text of its constant, so that what is stored is
// the canonical upper-case form with the prefix; any other name stands for itself.
const char *canonicalFlowControllerName(const char *text) {
  const char *const constants[] = {DDS_DEFAULT_FLOW_CONTROLLER_NAME, DDS_FIXED_RATE_FLOW_CONTROLLER_NAME,
                                   DDS_ON_DEMAND_FLOW_CONTROLLER_NAME};
  for (const char *constant : constants) {
    // The constants' texts are their own names, "DDS_" included.
    if (tagIs(text, constant) || tagIs(text, constant + 4)) {
      return constant;
    }
  }
  return text;
}

DDS_PresentationQosPolicy *presentationOf(DDS_XMLQos *self) {
  switch (self->qosKind) {
    case DDS_XML_PUBLISHER_QOS:
      return &self->qos.publisher.presentation;
    case DDS_XML_SUBSCRIBER_QOS:
      return &self->qos.subscriber.presentation;
    default:
      return nullptr;
  }
}

DDS_PublishModeQosPolicy *publishModeOf(DDS_XMLQos *self) {
  switch (self->qosKind) {
    case DDS_XML_DATAWRITER_QOS:
      return &self->qos.writer.publish_mode;
    case DDS_XML_PARTICIPANT_QOS: {
      DDS_DiscoveryConfigQosPolicy &discovery = self->qos.participant.discovery_config;
      switch (self->_publishModeTarget) {
        case 0:
          return &discovery.publication_writer_publish_mode;
        case 1:
          return &discovery.subscription_writer_publish_mode;
        case 2:
          return &discovery.service_request_writer_publish_mode;
        default:
          return nullptr;
      }
    }
    default:
      return nullptr;
  }
}

}  // namespace

void DDS_XMLQos_onEndPresentationElement(DDS_XMLQos *self, const char *tag, const char *text,
                                         DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndPresentationElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_PresentationQosPolicy *presentation = presentationOf(self);
  DDSLog_precondition(kSubmodule, METHOD_NAME, presentation == ((void *)0), if (context != nullptr) context->error = 1;
                      return);

  if (tagIs(tag, "access_scope")) {
    DDS_Long value = 0;
    if (DDS_XMLQos_str_to_enumI(&value, kAccessScopeKinds, text, "access_scope", METHOD_NAME, context)) {
      presentation->access_scope = static_cast<DDS_PresentationQosPolicyAccessScopeKind>(value);
    }
  } else if (tagIs(tag, "coherent_access")) {
    DDS_XMLHelper_str_to_boolean(&presentation->coherent_access, text, context);
  } else if (tagIs(tag, "ordered_access")) {
    DDS_XMLHelper_str_to_boolean(&presentation->ordered_access, text, context);
  }
}

void DDS_XMLQos_onEndPublishModeElement(DDS_XMLQos *self, const char *tag, const char *text,
                                        DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndPublishModeElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_PublishModeQosPolicy *publishMode = publishModeOf(self);
  DDSLog_precondition(kSubmodule, METHOD_NAME, publishMode == ((void *)0), if (context != nullptr) context->error = 1;
                      return);

  if (tagIs(tag, "kind")) {
    DDS_Long value = 0;
    if (DDS_XMLQos_str_to_enumI(&value, kPublishModeKinds, text, "kind", METHOD_NAME, context)) {
      publishMode->kind = static_cast<DDS_PublishModeQosPolicyKind>(value);
    }
  } else if (tagIs(tag, "flow_controller_name")) {
    // A name of the policy's own is released; one of the three constants never is.
    if (publishMode->flow_controller_name != nullptr && !isFlowControllerConstant(publishMode->flow_controller_name)) {
      DDS_String_free(publishMode->flow_controller_name);
    }
    publishMode->flow_controller_name = nullptr;
    publishMode->flow_controller_name = DDS_String_dup(canonicalFlowControllerName(text));
    if (publishMode->flow_controller_name == nullptr) {
      DDS_XMLQos_report_line_internal_errorI(METHOD_NAME, context, "duplicate string");
    }
  } else if (tagIs(tag, "priority")) {
    if (isAnyOf(text, kUndefinedPriorityWords)) {
      publishMode->priority = DDS_PUBLICATION_PRIORITY_UNDEFINED;
    } else if (isAnyOf(text, kAutomaticPriorityWords)) {
      publishMode->priority = DDS_PUBLICATION_PRIORITY_AUTOMATIC;
    } else {
      DDS_XMLHelper_str_to_int(&publishMode->priority, text, context);
    }
  }
}

void DDS_XMLQos_onEndPublisherProtocolElement(DDS_XMLQos *self, const char *tag, const char *text,
                                              DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndPublisherProtocolElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_PublisherProtocolQosPolicy *protocol =
      self->qosKind == DDS_XML_PUBLISHER_QOS ? &self->qos.publisher.protocol : nullptr;
  DDSLog_precondition(kSubmodule, METHOD_NAME, protocol == ((void *)0), if (context != nullptr) context->error = 1;
                      return);

  if (tagIs(tag, "vendor_specific_entity")) {
    DDS_XMLHelper_str_to_boolean(&protocol->vendor_specific_entity, text, context);
  }
}

// The readers of the participant's wire protocol and of the data, topic protocol, topic-query
// dispatch, type consistency, type support and writer data lifecycle policies.
#pragma once

#include "korvane/dds_timing_qos.h"
#include "korvane/dds_xml_object.h"

struct DDS_XMLQos;

// End-element handlers, each called for every member that closes inside its policy element.
void DDS_XMLQos_onEndWireProtocolElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);
void DDS_XMLQos_onEndTopicDataElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);
void DDS_XMLQos_onEndUserDataElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);
void DDS_XMLQos_onEndTopicProtocolElement(DDS_XMLQos *self, const char *tag, const char *text,
                                          DDS_XMLContext *context);
void DDS_XMLQos_onEndTopicQueryElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);
void DDS_XMLQos_onEndTypeConsistencyElement(DDS_XMLQos *self, const char *tag, const char *text,
                                            DDS_XMLContext *context);
void DDS_XMLQos_onEndTypeSupportElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);
void DDS_XMLQos_onEndWriterQosDataLifecycleElement(DDS_XMLQos *self, const char *tag, const char *text,
                                                   DDS_XMLContext *context);

// Reads one closing member of a writer data lifecycle into the policy given: the data writer's
// own and the three of the participant's discovery configuration. A "sec" or "nanosec" must lie
// in "autopurge_unregistered_instances_delay" or "autopurge_disposed_instances_delay" (one
// level below the policy element); anything else is "field does not exist in qos policy".
void DDS_XMLQos_onEndWriterDataLifecycleElement(DDS_XMLQos *self, DDS_WriterDataLifecycleQosPolicy *writerDataLifecycle,
                                                const char *tag, const char *text, DDS_XMLContext *context);

// The readers of four policies of single values: reliability and resource limits (topic, writer
// and reader QoS), the reader's data lifecycle and the participant's receiver pool.
#pragma once

#include "korvane/dds_xml_object.h"

struct DDS_XMLQos;

// End-element handlers, each called for every member that closes inside its policy element.
void DDS_XMLQos_onEndReliabilityElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);
void DDS_XMLQos_onEndResourceLimitsElement(DDS_XMLQos *self, const char *tag, const char *text,
                                           DDS_XMLContext *context);
void DDS_XMLQos_onEndReaderDataLifecycleElement(DDS_XMLQos *self, const char *tag, const char *text,
                                                DDS_XMLContext *context);
void DDS_XMLQos_onEndReceiverPoolElement(DDS_XMLQos *self, const char *tag, const char *text,
                                         DDS_XMLContext *context);

// The readers of three policies about how data is published: presentation (publisher and
// subscriber QoS), publish mode (writer QoS, and the three discovery writers of a participant
// QoS, chosen by _publishModeTarget) and the publisher protocol.
#pragma once

#include "korvane/dds_xml_object.h"

struct DDS_XMLQos;

// End-element handlers, each called for every member that closes inside its policy element.
void DDS_XMLQos_onEndPresentationElement(DDS_XMLQos *self, const char *tag, const char *text,
                                         DDS_XMLContext *context);
// In a participant QoS the publish mode filled is the discovery writer that _publishModeTarget
// names: 0 publications, 1 subscriptions, 2 service requests.
void DDS_XMLQos_onEndPublishModeElement(DDS_XMLQos *self, const char *tag, const char *text,
                                        DDS_XMLContext *context);
void DDS_XMLQos_onEndPublisherProtocolElement(DDS_XMLQos *self, const char *tag, const char *text,
                                              DDS_XMLContext *context);

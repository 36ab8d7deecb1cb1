// The reader of the participant's discovery element: the transports, peers and multicast receive
// addresses lists and the three scalar members.
#pragma once

#include "korvane/dds_xml_object.h"

struct DDS_XMLQos;

// End-element handler of "discovery" inside a participant QoS element: called for every member
// that closes inside it. A list element replaces the list the QoS inherited; the first peer list
// of a participant QoS that was given no multicast receive address brings the default
// "builtin.udpv4://239.255.0.1" with it.
void DDS_XMLQos_onEndDiscoveryElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);

// The reader of the participant's discovery_config element: its own scalars and durations, the
// built-in discovery plug-in mask, and the hand-off of every nested setting of the built-in
// endpoints (reliable protocol settings, reader limits, data lifecycles, publish modes, the
// asynchronous publisher) to the reader of that setting.
#pragma once

#include "korvane/dds_xml_object.h"

struct DDS_XMLQos;

// Longest builtin_discovery_plugins text accepted (in characters, without the terminator).
constexpr int32_t DDS_XMLQos_DISCOVERY_PLUGINS_TEXT_MAX = 2047;

// End-element handler of "discovery_config" inside a participant QoS element: called for every
// member that closes inside it.
void DDS_XMLQos_onEndDiscoveryConfigElement(DDS_XMLQos *self, const char *tag, const char *text,
                                            DDS_XMLContext *context);

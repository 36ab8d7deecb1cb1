// The reader of the writer's multi-channel policy: a list of channels, each with a list of
// multicast settings, each with a list of transport names, built from end tags alone.
#pragma once

#include "korvane/dds_xml_object.h"

struct DDS_XMLQos;

// End-element handler, called for every member that closes inside multi_channel.
void DDS_XMLQos_onEndLocatorFilterElement(DDS_XMLQos *self, const char *tag, const char *text,
                                          DDS_XMLContext *context);

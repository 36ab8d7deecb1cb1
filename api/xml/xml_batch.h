// The reader of the batch element of data writer QoS elements.
#pragma once

#include "korvane/dds_xml_object.h"

struct DDS_XMLQos;

// End-element handler: the two flags, the three limits and the two durations (by the member kind
// of the duration that encloses sec or nanosec).
void DDS_XMLQos_onEndBatchElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);

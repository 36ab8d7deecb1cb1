// The reader of the availability element of data writer and data reader QoS elements.
#pragma once

#include "korvane/dds_xml_object.h"

struct DDS_XMLQos;

// End-element handler: the flag, the two waiting times (by the member kind of the duration that
// encloses sec or nanosec) and the required endpoint groups, whose first item replaces the
// inherited list and whose every element adds at most one entry.
void DDS_XMLQos_onEndAvailabilityElement(DDS_XMLQos *self, const char *tag, const char *text,
                                         DDS_XMLContext *context);

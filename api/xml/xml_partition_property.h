// The readers of the two list policies: a publisher's or subscriber's partition names, and the
// properties of a participant, writer or reader.
#pragma once

#include "korvane/dds_xml_object.h"

struct DDS_XMLQos;

// End-element handler of "partition" (publisher and subscriber QoS): the list given replaces the
// inherited one as a whole.
void DDS_XMLQos_onEndPartitionElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);
// End-element handler of "property" (participant, writer and reader QoS): entries merge into the
// inherited list by name, or replace it when the element's attribute inherit is false. Entries
// whose name ends in "create_function_ptr" or "driver_ptr" carry code addresses and are never
// taken from a document: they are skipped with a warning.
void DDS_XMLQos_onEndPropertyElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);

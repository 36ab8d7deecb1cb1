// The readers of the resource limits of endpoints: the data reader's and data writer's policies
// and the limits of the participant's three built-in discovery readers.
#pragma once

#include "korvane/dds_builtin_topic_reader_resource_limits.h"
#include "korvane/dds_xml_object.h"

struct DDS_XMLQos;

// Reads one member of a built-in topic reader's limits ("participant_reader_resource_limits",
// "publication_reader_resource_limits" or "subscription_reader_resource_limits" inside
// "discovery_config") into limits. Returns 1 when the tag names one of its thirteen members,
// whether or not the value was good (a bad value is reported and sets the context's error flag),
// and 0, with nothing changed, for any other tag. element_name names the enclosing limits
// element and is not used.
int DDS_XMLQos_onEndBuildinTopicReaderResourceLimitsElement(DDS_XMLQos *self,
                                                           DDS_BuiltinTopicReaderResourceLimits_t *limits,
                                                           const char *tag, const char *text,
                                                           const char *element_name, DDS_XMLContext *context);

// End-element handler of "reader_resource_limits" inside a data reader QoS element: sets the
// member the tag names; other tags are ignored.
void DDS_XMLQos_onEndDataReaderResourceLimitsElement(DDS_XMLQos *self, const char *tag, const char *text,
                                                     DDS_XMLContext *context);

// End-element handler of "writer_resource_limits" inside a data writer QoS element: sets the
// member the tag names; other tags are ignored, and so is an unknown instance replacement word.
void DDS_XMLQos_onEndDataWriterResourceLimitsElement(DDS_XMLQos *self, const char *tag, const char *text,
                                                     DDS_XMLContext *context);

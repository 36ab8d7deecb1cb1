// The reader of the participant's resource limits: eighteen allocation settings, the hash-bucket
// counts and length limits of its tables, and the replacement kind of its ignored-entity table.
#pragma once

#include "korvane/dds_xml_object.h"

struct DDS_XMLQos;

// End-element handler, called for every member that closes inside the participant's
// resource_limits.
void DDS_XMLQos_onEndParticipantResourceLimitsElement(DDS_XMLQos *self, const char *tag, const char *text,
                                                      DDS_XMLContext *context);

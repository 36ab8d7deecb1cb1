// The reader of the participant's database element: the cleanup thread, the three durations and
// the initial sizes of the in-memory database.
#pragma once

#include "korvane/dds_xml_object.h"

struct DDS_XMLQos;

// End-element handler of "database" inside a participant QoS element: called for every member that
// closes inside it. The thread members go to the thread-settings reader with the policy's defaults;
// a sec or nanosec is stored into the duration that encloses it.
void DDS_XMLQos_onEndDatabaseElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);

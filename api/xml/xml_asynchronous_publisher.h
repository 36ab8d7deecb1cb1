// The reader of the asynchronous_publisher element: a publisher QoS policy of its own, and a
// member of the participant's discovery_config, whose reader passes every end tag below it here.
#pragma once

#include "korvane/dds_xml_object.h"

struct DDS_XMLQos;

// End-element handler: fills the asynchronous publisher policy of a publisher QoS element, or the
// discovery configuration's asynchronous publisher of a participant QoS element; any other kind
// is refused. The thread-settings members go to thread, asynchronous_batch_thread or
// topic_query_publication_thread by the member kind of the thread element enclosing them.
void DDS_XMLQos_onEndAsynchronousPublisherElement(DDS_XMLQos *self, const char *tag, const char *text,
                                                  DDS_XMLContext *context);

// The readers of the smaller non-standard policies: entity factory, the five entity names, the
// event thread, the exclusive area, group data, the participant protocol and the factory's
// logging.
#pragma once

#include "korvane/dds_xml_object.h"

struct DDS_XMLQos;

// End-element handlers, each called for every member that closes inside its policy element.
// "entity_factory": participant, publisher, subscriber and participant-factory QoS; sets the
// object's entityFactoryGiven mark.
void DDS_XMLQos_onEndEntityFactoryElement(DDS_XMLQos *self, const char *tag, const char *text,
                                          DDS_XMLContext *context);
// "participant_name", "publisher_name", "subscriber_name", "publication_name",
// "subscription_name": a name marked nil by the start-tag reader stays null.
void DDS_XMLQos_onEndEntityNameElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);
// "event" of a participant QoS: the thread settings and the two counts.
void DDS_XMLQos_onEndEventElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);
// "exclusive_area" of a publisher or subscriber QoS.
void DDS_XMLQos_onEndExclusiveAreaElement(DDS_XMLQos *self, const char *tag, const char *text,
                                          DDS_XMLContext *context);
// "group_data" of a publisher or subscriber QoS: the octet-sequence form.
void DDS_XMLQos_onEndGroupDataElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);
// "protocol" of a participant QoS.
void DDS_XMLQos_onEndDomainParticipantProtocolElement(DDS_XMLQos *self, const char *tag, const char *text,
                                                      DDS_XMLContext *context);
// "logging" of a participant-factory QoS; sets the object's loggingGiven mark.
void DDS_XMLQos_onEndLoggingElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);

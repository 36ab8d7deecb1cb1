// The readers of the reliable protocol settings of an endpoint and of the two endpoint protocol
// policies that hold them. The two settings readers are sub-handlers: the end-element handler of
// an enclosing policy (a writer's or reader's protocol, the participant's discovery
// configuration) offers them every member tag it does not read itself, together with the
// settings structure that the tag belongs to.
#pragma once

#include "korvane/dds_reliable_protocol.h"
#include "korvane/dds_xml_object.h"

struct DDS_XMLQos;

// Reads a member of the reliable reader settings into settings (never null). Returns 1 when the
// tag is one of the reader settings' own (receive_window_size, samples_per_app_ack, sec,
// nanosec), whether its value was stored or refused; 0, with nothing changed and nothing logged,
// for any other tag. A sec or nanosec is placed in the duration named by the member kind of its
// enclosing element; settings_name names the settings element and changes nothing.
int32_t DDS_XMLQos_onEndRtpsReliableReaderProtocolElement(DDS_XMLQos *self,
                                                          DDS_RtpsReliableReaderProtocol_t *settings,
                                                          const char *tag, const char *text,
                                                          const char *settings_name, DDS_XMLContext *context);

// The same for the reliable writer settings: its plain members (watermarks, counts, factors,
// switches) and every sec and nanosec.
int32_t DDS_XMLQos_onEndRtpsReliableWriterProtocolElement(DDS_XMLQos *self,
                                                          DDS_RtpsReliableWriterProtocol_t *settings,
                                                          const char *tag, const char *text,
                                                          const char *settings_name, DDS_XMLContext *context);

// End-element handlers of the protocol policy of a data reader and of a data writer QoS, each
// called for every member that closes inside its protocol element.
void DDS_XMLQos_onEndDataReaderProtocolElement(DDS_XMLQos *self, const char *tag, const char *text,
                                               DDS_XMLContext *context);
void DDS_XMLQos_onEndDataWriterProtocolElement(DDS_XMLQos *self, const char *tag, const char *text,
                                               DDS_XMLContext *context);

// The readers of the service, subscriber protocol and time-based filter policies, and of the
// participant's reserved port mask (a member of wire_protocol).
#pragma once

#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"

struct DDS_XMLQos;

// End-element handlers, each called for every member that closes inside its policy element.
void DDS_XMLQos_onEndServiceElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);
void DDS_XMLQos_onEndSubscriberProtocolElement(DDS_XMLQos *self, const char *tag, const char *text,
                                               DDS_XMLContext *context);
void DDS_XMLQos_onEndTimeBasedFilterElement(DDS_XMLQos *self, const char *tag, const char *text,
                                            DDS_XMLContext *context);

// Called by the wire protocol handler when rtps_reserved_port_mask closes: the text is a list of
// reserved port kind names joined by "|" whose bits are ORed into *mask. A text of 2048
// characters or more, or a name outside the table (an empty one included), is refused and leaves
// *mask unchanged; an empty text stores 0. self is not read.
void DDS_XMLQos_onEndRtpsReservedKindMaskElement(DDS_XMLQos *self, DDS_UnsignedLong *mask, const char *tag,
                                                 const char *text, DDS_XMLContext *context);

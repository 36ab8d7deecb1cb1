// The internal operations of the channel-settings sequence and its conversion to the
// presentation layer's locator-filter property.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_channel_settings.h"
#include "korvane/dds_rtps_well_known_ports.h"

struct PRESLocatorFilterQosProperty;
struct QEXNetioConfigurator;
struct REDAWorker;

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_ChannelSettingsSeq);

// One locator-filter record per slot of the channels' buffer (its maximum), the first length of
// them filled: the channel's locators (any kind of address, at most capacity), its expression and
// its priority. The filter name and the expressions are lent from the policy, which must outlive
// the property; the property owns only its record array (_data_buffer, the heap's array form),
// even after a failure. An empty channel list zeroes the property and allocates nothing. ERROR
// when the array cannot be made (or would exceed 32-bit sizes), a channel has no expression, or
// a channel's destinations give no locators.
DDS_ReturnCode_t DDS_ChannelSettingsSeq_to_presentation_sequence(const DDS_MultiChannelQosPolicy *policy,
                                                                 PRESLocatorFilterQosProperty *property,
                                                                 DDS_Long capacity, DDS_Long domain_id,
                                                                 const DDS_RtpsWellKnownPorts_t *ports,
                                                                 const char *enabled_transports,
                                                                 QEXNetioConfigurator *configurator,
                                                                 REDAWorker *worker);

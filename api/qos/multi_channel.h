// The multi-channel and locator-filter policies at the participant and presentation boundary:
// the check against the participant's limits, the XML form, the compile of the channels' filter
// expressions into a writer's compiled filters, and the conversions to and from the presentation
// layer's locator-filter property.
#pragma once

#include "api/domain/domain_participant.h"
#include "korvane/dds_multi_channel.h"
#include "korvane/dds_rtps_well_known_ports.h"
#include "presentation/values/filter_property.h"

struct DDS_Topic;
struct PRESTypePlugin;
struct QEXNetioConfigurator;
struct QEXXMLSaveContext;
struct REDAWorker;

// No channels: consistent. Else, first failure logged ("!..."): more channels than the
// participant's channel limit ("too many locators"), no filter name, a filter name above 255
// characters; per channel a missing channel or expression ("bad structure"), more destinations
// than the participant announces locators ("too many locators"), an expression longer than the
// participant's channel expression limit. A null policy or participant is logged and fails.
DDS_Boolean DDS_MultiChannelQosPolicy_is_consistentI(const DDS_MultiChannelQosPolicy *self,
                                                     const DDS_DomainParticipant *participant);
// The element "multi_channel" with the channels and the filter name; base is not consulted.
void DDS_MultiChannelQosPolicy_save(const DDS_MultiChannelQosPolicy *self, const DDS_MultiChannelQosPolicy *base,
                                    QEXXMLSaveContext *dst);
// Compiles every channel's expression into dst: one entry per slot of the channels' buffer (its
// maximum, from the heap's array form), the operations of the filter class the policy names (the
// SQL filter for a null name, "DDSSQL" and "DDSSTRINGMATCH"; the priority filter for
// "DDSPRIFLTR"; else the participant's registered filter type of that name). An empty expression
// compiles nothing and matches every sample. No channels: dst is emptied (its class flag kept).
// BAD_PARAMETER for a missing argument or channel expression; ERROR when the entries cannot be
// made, the filter type is unknown, or an expression does not compile. On failure the entries
// and the filters compiled so far stay in dst for the caller to release.
DDS_ReturnCode_t DDS_MultiChannelQosPolicy_compile(PRESParticipant *participant, const DDS_Topic *topic,
                                                   const PRESTypePlugin *type_plugin,
                                                   const DDS_MultiChannelQosPolicy *self,
                                                   PRESSequenceLocatorFilterPolicy *dst, REDAWorker *worker);
// The channels as the locator-filter property discovery announces: one record per channel slot,
// the filter name and expressions lent from the policy, each channel's destinations converted to
// at most max_locators locators (the ports' rules of the multicast settings). BAD_PARAMETER for a
// null policy or property; ERROR when a record array cannot be made or a channel gives no
// locators.
DDS_ReturnCode_t DDS_MultiChannelQosPolicy_to_presentation_qos_property(
    const DDS_MultiChannelQosPolicy *self, PRESLocatorFilterQosProperty *dst, DDS_Long max_locators,
    DDS_Long domain_id, const DDS_RtpsWellKnownPorts_t *ports, const char *enabled_transports,
    QEXNetioConfigurator *configurator, REDAWorker *worker);

// The SQL filter's and the priority filter's operations as a writer's compiled channel filters
// call them (the locator-filter policy's forms): filter data and compiled filter passed on; the
// evaluations build the filter's sample information from the presentation one.
int DDS_MultiChannelQosPolicy_sqlfilter_evaluate_wrapper(void *filter_data, void *compiled_filter, const void *sample,
                                                         const void *sample_info);
int DDS_MultiChannelQosPolicy_sqlfilter_evaluate_on_serialized_wrapper(void *filter_data, void *compiled_filter,
                                                                       const void *serialized_sample,
                                                                       const void *sample_info);
void DDS_MultiChannelQosPolicy_sqlfilter_finalize_wrapper(void *filter_data, void *compiled_filter);
int DDS_MultiChannelQosPolicy_prifilter_evaluate_wrapper(void *filter_data, void *compiled_filter, const void *sample,
                                                         const void *sample_info);
void DDS_MultiChannelQosPolicy_prifilter_finalize_wrapper(void *filter_data, void *compiled_filter);

// The property's filter name (as the copy takes names) and filters into the policy. BAD_PARAMETER
// for a null argument, else the filters' conversion result.
DDS_ReturnCode_t DDS_LocatorFilterQosPolicy_from_presentation_qos_property(DDS_LocatorFilterQosPolicy *self,
                                                                           const PRESLocatorFilterQosProperty *src);
// The filters into a property that owns only its record array; the names are lent.
// BAD_PARAMETER for a null argument, else the filters' conversion result.
DDS_ReturnCode_t DDS_LocatorFilterQosPolicy_to_presentation_qos_property(const DDS_LocatorFilterQosPolicy *self,
                                                                         PRESLocatorFilterQosProperty *dst);
// Prepares dst to receive up to count filters of at most expression_maximum characters each.
DDS_ReturnCode_t DDS_LocatorFilterQosPolicy_setup_presentation_qos_propertyI(const DDS_LocatorFilterQosPolicy *self,
                                                                             PRESLocatorFilterQosProperty *dst,
                                                                             DDS_Long count,
                                                                             DDS_Long expression_maximum);
// Releases what setup prepared.
DDS_ReturnCode_t DDS_LocatorFilterQosPolicy_finalize_presentation_qos_propertyI(PRESLocatorFilterQosProperty *dst);

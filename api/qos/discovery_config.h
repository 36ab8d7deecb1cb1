// The internal operations of the discovery configuration: its checks, its reporting comparison,
// its XML form and its conversions into the creation properties of the participant's presentation
// participant, publish/subscribe service, liveliness channel and discovery plug-ins.
#pragma once

#include "korvane/dds_discovery_config.h"
#include "korvane/dds_property_qos_policy.h"

struct DDS_DomainParticipant;
struct DISCSimpleEndpointDiscoveryPluginProperty;
struct DISCSimpleParticipantDiscoveryPluginProperty;
struct PRESInterParticipantProperty;
struct PRESParticipantProperty;
struct PRESPsReaderProperty;
struct PRESPsServiceProperty;
struct QEXXMLSaveContext;

// The participant properties that to_spdp_property reads.
inline constexpr const char *DDS_DISCOVERY_CONFIG_ANNOUNCEMENTS_ON_ENABLE_PROPERTY =
    "dds.participant.discovery_config.initial_participant_announcements_on_enable";
inline constexpr const char *DDS_DISCOVERY_CONFIG_SEND_ANNOUNCEMENT_PROPERTY =
    "dds.participant.inter_participant_data_writer.protocol.send_participant_announcement_on_discovery";
inline constexpr const char *DDS_DISCOVERY_CONFIG_BROADCAST_ANNOUNCEMENT_PROPERTY =
    "dds.participant.inter_participant_data_writer.protocol.broadcast_participant_announcement_on_discovery";

// The first failing rule is logged: durations within 1 ns .. 365 days (the default-domain
// announcement period and the locator reachability lease may also be infinite), the purge kind,
// the assertion period shorter than the lease, 0 .. 1000000 initial announcements, the
// announcement periods in order, the built-in reader limits, the reader and writer settings (the
// participant-message reader's only when it is reliable) and the publish modes (flow controller
// names looked up in the participant when there is one).
DDS_Boolean DDS_DiscoveryConfigQosPolicy_is_consistent(const DDS_DiscoveryConfigQosPolicy *self,
                                                       const DDS_DomainParticipant *participant);
// The participant's discovery comparison: the first difference is logged at warning level
// ("!equal <field>") and gives false. Durations compare as times (two infinite values are equal),
// the locator reachability durations word by word.
DDS_Boolean DDS_DiscoveryConfigQosPolicy_is_discovery_qos_equalI(const DDS_DiscoveryConfigQosPolicy *left,
                                                                 const DDS_DiscoveryConfigQosPolicy *right);
// The element "discovery_config" with every field the XML form carries, whatever the base holds.
// builtin_discovery_plugins is written as "DISCOVERYCONFIG_BUILTIN_SDP" for exactly SPDP and SEDP,
// else as the names of its set bits joined by " | " ("MASK_NONE" for none). An unknown purge or
// reliability kind is logged, sets the context's failed flag and leaves the element open.
void DDS_DiscoveryConfigQosPolicy_save(const DDS_DiscoveryConfigQosPolicy *self,
                                       const DDS_DiscoveryConfigQosPolicy *base, QEXXMLSaveContext *dst);

// Lease and liveliness-loss detection period, the purge flag (1 for the liveliness-based purge)
// and the plug-in promiscuity (0xFFFF kept, else 1); from: the reverse, nothing else touched.
void DDS_DiscoveryConfigQosPolicy_to_presentation_qos_policy(const DDS_DiscoveryConfigQosPolicy *self,
                                                             PRESParticipantProperty *dst);
void DDS_DiscoveryConfigQosPolicy_from_presentation_qos_policy(DDS_DiscoveryConfigQosPolicy *self,
                                                               const PRESParticipantProperty *src);
// Only the liveliness-loss detection period.
void DDS_DiscoveryConfigQosPolicy_to_service_property(const DDS_DiscoveryConfigQosPolicy *self,
                                                      PRESPsServiceProperty *dst);
void DDS_DiscoveryConfigQosPolicy_from_service_property(DDS_DiscoveryConfigQosPolicy *self,
                                                        const PRESPsServiceProperty *src);
// The participant-message writer and reader settings, reliable exactly for a reliable reader
// kind. 0.
DDS_ReturnCode_t DDS_DiscoveryConfigQosPolicy_to_liveliness_property(const DDS_DiscoveryConfigQosPolicy *self,
                                                                     PRESInterParticipantProperty *dst);
// The publication and subscription readers and writers (with their lifecycles and publish modes,
// whose flow controllers the participant resolves), the fragmentation limits, the latency budgets,
// the asynchronous publisher and the rely-on-SPDP flag. 0, or the first failing publish mode's or
// asynchronous publisher's code.
DDS_ReturnCode_t DDS_DiscoveryConfigQosPolicy_to_sedp_property(const DDS_DiscoveryConfigQosPolicy *self,
                                                               DISCSimpleEndpointDiscoveryPluginProperty *dst,
                                                               const DDS_DomainParticipant *participant);
// The announcement counts (the count on enable and the two on-discovery flags may come from the
// participant's properties), the liveliness and announcement periods (an infinite domain
// announcement period as zero), the participant state writer and the participant proxy reader.
// 1 when a property's value is not valid (logged with its name; nothing after it converted), the
// state writer's publish mode code when it fails, else 0.
DDS_ReturnCode_t DDS_DiscoveryConfigQosPolicy_to_spdp_property(const DDS_DiscoveryConfigQosPolicy *self,
                                                               DISCSimpleParticipantDiscoveryPluginProperty *dst,
                                                               const DDS_PropertyQosPolicy *properties,
                                                               const DDS_DomainParticipant *participant);

// The built-in reader limits: counts within their ranges (-1 for an unlimited maximum), initial
// counts not above their maxima; the fragmentation fields are not checked.
DDS_Boolean DDS_BuiltinTopicReaderResourceLimits_is_consistent(const DDS_BuiltinTopicReaderResourceLimits_t *self);
// The same record is equal, a null one unequal; else the thirteen fields, the first difference
// logged when log is set.
DDS_Boolean DDS_BuiltinTopicReaderResourceLimits_is_equal(const DDS_BuiltinTopicReaderResourceLimits_t *left,
                                                          const DDS_BuiltinTopicReaderResourceLimits_t *right,
                                                          DDS_Boolean log);
// The element tag_name with the thirteen fields (the maxima and the fragments per sample as lengths).
void DDS_BuiltinTopicReaderResourceLimits_save(const char *tag_name, const DDS_BuiltinTopicReaderResourceLimits_t *self,
                                               const DDS_BuiltinTopicReaderResourceLimits_t *base,
                                               QEXXMLSaveContext *dst);
// The fragmentation fields of the publication and subscription reader limits into the two readers.
void DDS_BuiltinTopicReaderResourceLimits_to_sedp_property(const DDS_BuiltinTopicReaderResourceLimits_t *publication,
                                                           const DDS_BuiltinTopicReaderResourceLimits_t *subscription,
                                                           DISCSimpleEndpointDiscoveryPluginProperty *dst);
// The six fields in order; the first difference logged at warning level when log is set.
DDS_Boolean DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_equalI(
    const DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_t *left,
    const DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_t *right, DDS_Boolean log);
// The six fields into the participant proxy reader's fragmentation settings.
void DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_to_spdp_property(
    const DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_t *self, PRESPsReaderProperty *dst);

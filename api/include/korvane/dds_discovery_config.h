// The participant's discovery configuration: participant liveliness, the initial participant
// announcements, the protocol settings, limits, publish modes and data lifecycles of the built-in
// discovery readers and writers, which built-in discovery plug-ins run, the default-domain
// announcements and the locator reachability periods.
#pragma once

#include "korvane/dds_builtin_topic_reader_resource_limits.h"
#include "korvane/dds_delivery_qos.h"
#include "korvane/dds_publication_qos_policies.h"
#include "korvane/dds_reliable_protocol.h"
#include "korvane/dds_time.h"
#include "korvane/dds_timing_qos.h"
#include "korvane/dds_types.h"

enum DDS_RemoteParticipantPurgeKind : DDS_Long {
  DDS_LIVELINESS_BASED_REMOTE_PARTICIPANT_PURGE = 0,
  DDS_NO_REMOTE_PARTICIPANT_PURGE = 1,
};

typedef DDS_Long DDS_DiscoveryConfigBuiltinPluginKindMask;
inline constexpr DDS_DiscoveryConfigBuiltinPluginKindMask DDS_DISCOVERYCONFIG_BUILTIN_SPDP = 1;
inline constexpr DDS_DiscoveryConfigBuiltinPluginKindMask DDS_DISCOVERYCONFIG_BUILTIN_SEDP = 2;
inline constexpr DDS_DiscoveryConfigBuiltinPluginKindMask DDS_DISCOVERYCONFIG_BUILTIN_SDP = 3;
inline constexpr DDS_DiscoveryConfigBuiltinPluginKindMask DDS_DISCOVERYCONFIG_BUILTIN_EDS = 4;
inline constexpr DDS_DiscoveryConfigBuiltinPluginKindMask DDS_DISCOVERYCONFIG_BUILTIN_PLUGIN_MASK_ALL = 0xEFFF;
inline constexpr DDS_DiscoveryConfigBuiltinPluginKindMask DDS_DISCOVERYCONFIG_BUILTIN_PLUGIN_MASK_NONE = 0;
inline constexpr DDS_DiscoveryConfigBuiltinPluginKindMask DDS_DISCOVERYCONFIG_BUILTIN_PLUGIN_MASK_DEFAULT = 3;

// The values of plugin_promiscuity_kind: the presentation side keeps 0xFFFF and takes every other
// value as 1.
inline constexpr DDS_Long DDS_DISCOVERYCONFIG_PLUGIN_PROMISCUITY_DEFAULT = 1;
inline constexpr DDS_Long DDS_DISCOVERYCONFIG_PLUGIN_PROMISCUITY_ALL = 0xFFFF;

// The fragmentation limits of the participant proxy reader.
struct DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_t {
  DDS_Boolean disable_fragmentation_support;
  DDS_Long max_fragmented_samples;
  DDS_Long initial_fragmented_samples;
  DDS_Long max_fragmented_samples_per_remote_writer;
  DDS_Long max_fragments_per_sample;  // -1: unlimited
  DDS_Boolean dynamically_allocate_fragmented_samples;
};

struct DDS_DiscoveryConfigQosPolicy {
  DDS_Duration_t participant_liveliness_lease_duration;
  DDS_Duration_t participant_liveliness_assert_period;
  DDS_RemoteParticipantPurgeKind remote_participant_purge_kind;
  DDS_Duration_t max_liveliness_loss_detection_period;
  DDS_Long initial_participant_announcements;
  DDS_Duration_t min_initial_participant_announcement_period;
  DDS_Duration_t max_initial_participant_announcement_period;
  DDS_BuiltinTopicReaderResourceLimits_t participant_reader_resource_limits;
  DDS_RtpsReliableReaderProtocol_t publication_reader;
  DDS_BuiltinTopicReaderResourceLimits_t publication_reader_resource_limits;
  DDS_RtpsReliableReaderProtocol_t subscription_reader;
  DDS_BuiltinTopicReaderResourceLimits_t subscription_reader_resource_limits;
  DDS_RtpsReliableWriterProtocol_t publication_writer;
  DDS_WriterDataLifecycleQosPolicy publication_writer_data_lifecycle;
  DDS_RtpsReliableWriterProtocol_t subscription_writer;
  DDS_WriterDataLifecycleQosPolicy subscription_writer_data_lifecycle;
  DDS_Long redundant_edp_plugins;
  DDS_DiscoveryConfigBuiltinPluginKindMask builtin_discovery_plugins;
  DDS_ReliabilityQosPolicyKind participant_message_reader_reliability_kind;
  DDS_RtpsReliableReaderProtocol_t participant_message_reader;
  DDS_RtpsReliableWriterProtocol_t participant_message_writer;
  DDS_PublishModeQosPolicy publication_writer_publish_mode;
  DDS_PublishModeQosPolicy subscription_writer_publish_mode;
  DDS_AsynchronousPublisherQosPolicy asynchronous_publisher;
  DDS_Duration_t default_domain_announcement_period;
  DDS_Boolean ignore_default_domain_announcements;
  DDS_RtpsReliableWriterProtocol_t service_request_writer;
  DDS_WriterDataLifecycleQosPolicy service_request_writer_data_lifecycle;
  DDS_PublishModeQosPolicy service_request_writer_publish_mode;
  DDS_RtpsReliableReaderProtocol_t service_request_reader;
  DDS_Duration_t locator_reachability_assert_period;
  DDS_Duration_t locator_reachability_lease_duration;
  DDS_Duration_t locator_reachability_change_detection_period;
  DDS_Boolean sedp_rely_on_spdp_only;
  DDS_LatencyBudgetQosPolicy publication_writer_latency_budget;
  DDS_Boolean publication_writer_push_on_write;
  DDS_LatencyBudgetQosPolicy subscription_writer_latency_budget;
  DDS_Boolean subscription_writer_push_on_write;
  DDS_RtpsReliableWriterProtocol_t participant_state_writer;
  DDS_LatencyBudgetQosPolicy participant_state_writer_latency_budget;
  DDS_Boolean participant_state_writer_push_on_write;
  DDS_PublishModeQosPolicy participant_state_writer_publish_mode;
  DDS_RtpsReliableReaderProtocol_t participant_proxy_reader;
  DDS_DiscoveryBuiltinReaderFragmentationResourceLimits_t participant_proxy_reader_fragmentation_resource_limits;
  DDS_Long plugin_promiscuity_kind;

  // The four publish modes and the asynchronous publisher built empty, the other members
  // value-initialized, then DDS_DiscoveryConfigQosPolicy_initialize; allocates nothing.
  DDS_DiscoveryConfigQosPolicy();
  // Releases the owned flow controller names and thread settings (DDS_DiscoveryConfigQosPolicy_finalize).
  ~DDS_DiscoveryConfigQosPolicy();
  DDS_DiscoveryConfigQosPolicy(const DDS_DiscoveryConfigQosPolicy &) = delete;
  // A deep copy (DDS_DiscoveryConfigQosPolicy_copy; a failure leaves what the copy left).
  DDS_DiscoveryConfigQosPolicy &operator=(const DDS_DiscoveryConfigQosPolicy &src);
};

// The defaults: lease 100 s, assertion 30 s, liveliness-based purge, loss detection 60 s, 5
// initial announcements 1 s apart, the built-in reader limits' defaults, the discovery reader and
// writer settings, SPDP and SEDP, a reliable participant-message reader, synchronous publish modes
// on the default flow controller, domain announcements every 30 s (ignored), locator reachability
// asserted every 20 s, leased forever, changes detected every 60 s. What the policy held is not
// released: callers pass a policy that holds nothing (finalize it first). get_default gives the
// participant state writer unlimited heartbeat retries (-1), initialize 10; nothing else differs.
void DDS_DiscoveryConfigQosPolicy_get_default(DDS_DiscoveryConfigQosPolicy *self);
void DDS_DiscoveryConfigQosPolicy_initialize(DDS_DiscoveryConfigQosPolicy *self);
// Every field; the publish modes and the asynchronous publisher as deep copies. The destination,
// or null for a null argument or a copy that failed.
DDS_DiscoveryConfigQosPolicy *DDS_DiscoveryConfigQosPolicy_copy(DDS_DiscoveryConfigQosPolicy *self,
                                                                const DDS_DiscoveryConfigQosPolicy *src);
// Releases the publish modes' names (publication, subscription, participant state, service
// request) and the asynchronous publisher's thread settings; idempotent.
void DDS_DiscoveryConfigQosPolicy_finalize(DDS_DiscoveryConfigQosPolicy *self);
// Both null: true; one null: false; else every field exactly (durations word by word). Logs nothing.
DDS_Boolean DDS_DiscoveryConfigQosPolicy_equals(const DDS_DiscoveryConfigQosPolicy *left,
                                                const DDS_DiscoveryConfigQosPolicy *right);

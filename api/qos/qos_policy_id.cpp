#include "api/qos/qos_policy_id.h"

#include "api/base/api_log.h"

namespace {

constexpr int32_t kNone = -1;

struct PolicyIdEntry {
  DDS_QosPolicyId_t id;
  const char *name;
  int32_t presentationId;  // kNone: the presentation layer does not know the policy
};

// Every assigned id with its name and its presentation id.
constexpr PolicyIdEntry kPolicyIds[] = {
    {DDS_INVALID_QOS_POLICY_ID, "Unknown", 0},
    {DDS_USERDATA_QOS_POLICY_ID, "UserData", 1},
    {DDS_DURABILITY_QOS_POLICY_ID, "Durability", 2},
    {DDS_PRESENTATION_QOS_POLICY_ID, "Presentation", 3},
    {DDS_DEADLINE_QOS_POLICY_ID, "Deadline", 4},
    {DDS_LATENCYBUDGET_QOS_POLICY_ID, "LatencyBudget", 5},
    {DDS_OWNERSHIP_QOS_POLICY_ID, "Ownership", 6},
    {DDS_OWNERSHIPSTRENGTH_QOS_POLICY_ID, "OwnershipStrength", 7},
    {DDS_LIVELINESS_QOS_POLICY_ID, "Liveliness", 8},
    {DDS_TIMEBASEDFILTER_QOS_POLICY_ID, "TimeBasedFilter", 9},
    {DDS_PARTITION_QOS_POLICY_ID, "Partition", 10},
    {DDS_RELIABILITY_QOS_POLICY_ID, "Reliability", 11},
    {DDS_DESTINATIONORDER_QOS_POLICY_ID, "DestinationOrder", 12},
    {DDS_HISTORY_QOS_POLICY_ID, "History", 13},
    {DDS_RESOURCELIMITS_QOS_POLICY_ID, "ResourceLimits", 14},
    {DDS_ENTITYFACTORY_QOS_POLICY_ID, "EntityFactory", 16},
    {DDS_WRITERDATALIFECYCLE_QOS_POLICY_ID, "WriterDataLifecycle", 17},
    {DDS_READERDATALIFECYCLE_QOS_POLICY_ID, "ReaderDataLifecycle", 18},
    {DDS_TOPICDATA_QOS_POLICY_ID, "TopicData", 19},
    {DDS_GROUPDATA_QOS_POLICY_ID, "GroupData", 20},
    {DDS_TRANSPORTPRIORITY_QOS_POLICY_ID, "TransportPriority", 22},
    {DDS_LIFESPAN_QOS_POLICY_ID, "Lifespan", 23},
    {DDS_DURABILITYSERVICE_QOS_POLICY_ID, "DurabilityService", 24},
    {DDS_TYPE_CONSISTENCY_ENFORCEMENT_QOS_POLICY_ID, "TypeConsistencyEnforcement", 30},
    {DDS_WIREPROTOCOL_QOS_POLICY_ID, "WireProtocol", kNone},
    {DDS_DISCOVERY_QOS_POLICY_ID, "Discovery", kNone},
    {DDS_DATAREADERRESOURCELIMITS_QOS_POLICY_ID, "DataReaderResourceLimits", kNone},
    {DDS_DATAWRITERRESOURCELIMITS_QOS_POLICY_ID, "DataWriterResourceLimits", kNone},
    {DDS_DATAREADERPROTOCOL_QOS_POLICY_ID, "DataReaderProtocol", kNone},
    {DDS_DATAWRITERPROTOCOL_QOS_POLICY_ID, "DataWriterProtocol", kNone},
    {DDS_DOMAINPARTICIPANTRESOURCELIMITS_QOS_POLICY_ID, "DomainParticipantResourceLimits", kNone},
    {DDS_EVENT_QOS_POLICY_ID, "Event", kNone},
    {DDS_DATABASE_QOS_POLICY_ID, "Database", kNone},
    {DDS_RECEIVERPOOL_QOS_POLICY_ID, "ReceiverPool", kNone},
    {DDS_DISCOVERYCONFIG_QOS_POLICY_ID, "DiscoveryConfig", kNone},
    {DDS_EXCLUSIVEAREA_QOS_POLICY_ID, "ExclusiveArea", kNone},
    {DDS_USEROBJECT_QOS_POLICY_ID, "UserObject", kNone},
    {DDS_SYSTEMRESOURCELIMITS_QOS_POLICY_ID, "SystemResourceLimits", kNone},
    {DDS_TRANSPORTSELECTION_QOS_POLICY_ID, "TransportSelection", kNone},
    {DDS_TRANSPORTUNICAST_QOS_POLICY_ID, "TransportUnicast", kNone},
    {DDS_TRANSPORTMULTICAST_QOS_POLICY_ID, "TransportMulticast", kNone},
    {DDS_TRANSPORTBUILTIN_QOS_POLICY_ID, "TransportBuiltin", kNone},
    {DDS_TYPESUPPORT_QOS_POLICY_ID, "TypeSupport", kNone},
    {DDS_PROPERTY_QOS_POLICY_ID, "Property", kNone},
    {DDS_PUBLISHMODE_QOS_POLICY_ID, "PublishMode", 25},
    {DDS_ASYNCHRONOUSPUBLISHER_QOS_POLICY_ID, "AsynchronousPublisher", 21},
    {DDS_ENTITYNAME_QOS_POLICY_ID, "EntityName", kNone},
    {DDS_SERVICE_QOS_POLICY_ID, "Service", 26},
    {DDS_BATCH_QOS_POLICY_ID, "Batch", 27},
    {DDS_PROFILE_QOS_POLICY_ID, "Profile", kNone},
    {DDS_LOCATORFILTER_QOS_POLICY_ID, "LocatorFilter", kNone},
    {DDS_MULTICHANNEL_QOS_POLICY_ID, "MultiChannel", kNone},
    {DDS_TRANSPORTENCAPSULATION_QOS_POLICY_ID, "TransportEncapsulation", kNone},
    {DDS_PUBLISHERPROTOCOL_QOS_POLICY_ID, "PublisherProtocol", kNone},
    {DDS_SUBSCRIBERPROTOCOL_QOS_POLICY_ID, "SubscriberProtocol", kNone},
    {DDS_TOPICPROTOCOL_QOS_POLICY_ID, "TopicProtocol", kNone},
    {DDS_DOMAINPARTICIPANTPROTOCOL_QOS_POLICY_ID, "DomainParticipantProtocol", kNone},
    {DDS_AVAILABILITY_QOS_POLICY_ID, "Availability", 29},
    {DDS_TRANSPORTMULTICASTMAPPING_QOS_POLICY_ID, "TransportMulticastMapping", kNone},
    {DDS_LOGGING_QOS_POLICY_ID, "Logging", kNone},
    {DDS_TOPICQUERYDISPATCH_QOS_POLICY_ID, "TopicQueryDispatch", 31},
};

// Presentation id 28 reads back as LocatorFilter, which has no presentation id the other way.
constexpr int32_t kLocatorFilterPresentationId = 28;

const PolicyIdEntry *entryOf(DDS_QosPolicyId_t id) {
  for (const PolicyIdEntry &e : kPolicyIds) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

}  // namespace

DDS_QosPolicyId_t DDS_QosPolicyId_from_presentation_idI(int32_t presentationId) {
  if (presentationId == kLocatorFilterPresentationId) {
    return DDS_LOCATORFILTER_QOS_POLICY_ID;
  }
  if (presentationId != kNone) {
    for (const PolicyIdEntry &e : kPolicyIds) {
      if (e.presentationId == presentationId) return e.id;
    }
  }
  DDSLog_error(DDS_SUBMODULE_MASK_INFRASTRUCTURE, "DDS_QosPolicyId_from_presentation_idI", &DDS_LOG_GET_FAILURE_s,
               "policy ID (unknown ID)");
  return static_cast<DDS_QosPolicyId_t>(kNone);
}

int32_t DDS_QosPolicyId_to_presentation_idI(DDS_QosPolicyId_t id) {
  const PolicyIdEntry *e = entryOf(id);
  if (e == nullptr || e->presentationId == kNone) {
    DDSLog_error(DDS_SUBMODULE_MASK_INFRASTRUCTURE, "DDS_QosPolicyId_to_presentation_idI", &DDS_LOG_SET_FAILURE_s,
                 "policy ID (unknown ID)");
    return kNone;
  }
  return e->presentationId;
}

const char *DDS_QosPolicyId_to_string(DDS_QosPolicyId_t id) {
  const PolicyIdEntry *e = entryOf(id);
  return e != nullptr ? e->name : "Unknown";
}

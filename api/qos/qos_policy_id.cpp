/*
 * Translates QoS policy ids to presentation ids, names and dense slots, and presentation ids back
 * to policy ids, from one constant table. Lookups that start from a policy id go through entryOf,
 * while the way back scans the presentation column itself. Both are linear scans that stop at the
 * first match, so ids and presentation ids have to stay unique among the rows. Nothing is modified
 * after compilation, so the functions share no mutable state and need no call order.
 */
#include "api/qos/qos_policy_id.h"

#include "api/base/api_log.h"

namespace {

// Marks an empty cell in the table and is also the failure value handed to callers. Assigned
// presentation ids and slots are zero or above, so the two uses cannot collide with a real value.
constexpr int32_t kNone = -1;

// One row per policy id. A new policy needs one row here, with a slot no other row uses and
// DDS_QOS_POLICY_COUNT raised to match.
struct PolicyIdEntry {
  DDS_QosPolicyId_t id;
  const char *name;
  // The invalid id holds 0 here rather than kNone, so 0 translates in both directions without a
  // log line.
  int32_t presentationId;  // kNone: the presentation layer does not know the policy
  // Slots do not follow row order: TypeConsistencyEnforcement has 58 although its row stands
  // between 21 and 22. Look for the highest slot in the whole table, not in a neighbouring row.
  int32_t slot;            // dense index; kNone for the invalid id
};

// Every assigned id with its name, its presentation id and its slot.
constexpr PolicyIdEntry kPolicyIds[] = {
    {DDS_INVALID_QOS_POLICY_ID, "Unknown", 0, kNone},
    {DDS_USERDATA_QOS_POLICY_ID, "UserData", 1, 0},
    {DDS_DURABILITY_QOS_POLICY_ID, "Durability", 2, 1},
    {DDS_PRESENTATION_QOS_POLICY_ID, "Presentation", 3, 2},
    {DDS_DEADLINE_QOS_POLICY_ID, "Deadline", 4, 3},
    {DDS_LATENCYBUDGET_QOS_POLICY_ID, "LatencyBudget", 5, 4},
    {DDS_OWNERSHIP_QOS_POLICY_ID, "Ownership", 6, 5},
    {DDS_OWNERSHIPSTRENGTH_QOS_POLICY_ID, "OwnershipStrength", 7, 6},
    {DDS_LIVELINESS_QOS_POLICY_ID, "Liveliness", 8, 7},
    {DDS_TIMEBASEDFILTER_QOS_POLICY_ID, "TimeBasedFilter", 9, 8},
    {DDS_PARTITION_QOS_POLICY_ID, "Partition", 10, 9},
    {DDS_RELIABILITY_QOS_POLICY_ID, "Reliability", 11, 10},
    {DDS_DESTINATIONORDER_QOS_POLICY_ID, "DestinationOrder", 12, 11},
    {DDS_HISTORY_QOS_POLICY_ID, "History", 13, 12},
    {DDS_RESOURCELIMITS_QOS_POLICY_ID, "ResourceLimits", 14, 13},
    {DDS_ENTITYFACTORY_QOS_POLICY_ID, "EntityFactory", 16, 14},
    {DDS_WRITERDATALIFECYCLE_QOS_POLICY_ID, "WriterDataLifecycle", 17, 15},
    {DDS_READERDATALIFECYCLE_QOS_POLICY_ID, "ReaderDataLifecycle", 18, 16},
    {DDS_TOPICDATA_QOS_POLICY_ID, "TopicData", 19, 17},
    {DDS_GROUPDATA_QOS_POLICY_ID, "GroupData", 20, 18},
    {DDS_TRANSPORTPRIORITY_QOS_POLICY_ID, "TransportPriority", 22, 19},
    {DDS_LIFESPAN_QOS_POLICY_ID, "Lifespan", 23, 20},
    {DDS_DURABILITYSERVICE_QOS_POLICY_ID, "DurabilityService", 24, 21},
    {DDS_TYPE_CONSISTENCY_ENFORCEMENT_QOS_POLICY_ID, "TypeConsistencyEnforcement", 30, 58},
    {DDS_WIREPROTOCOL_QOS_POLICY_ID, "WireProtocol", kNone, 22},
    {DDS_DISCOVERY_QOS_POLICY_ID, "Discovery", kNone, 23},
    {DDS_DATAREADERRESOURCELIMITS_QOS_POLICY_ID, "DataReaderResourceLimits", kNone, 24},
    {DDS_DATAWRITERRESOURCELIMITS_QOS_POLICY_ID, "DataWriterResourceLimits", kNone, 25},
    {DDS_DATAREADERPROTOCOL_QOS_POLICY_ID, "DataReaderProtocol", kNone, 26},
    {DDS_DATAWRITERPROTOCOL_QOS_POLICY_ID, "DataWriterProtocol", kNone, 27},
    {DDS_DOMAINPARTICIPANTRESOURCELIMITS_QOS_POLICY_ID, "DomainParticipantResourceLimits", kNone, 28},
    {DDS_EVENT_QOS_POLICY_ID, "Event", kNone, 29},
    {DDS_DATABASE_QOS_POLICY_ID, "Database", kNone, 30},
    {DDS_RECEIVERPOOL_QOS_POLICY_ID, "ReceiverPool", kNone, 31},
    {DDS_DISCOVERYCONFIG_QOS_POLICY_ID, "DiscoveryConfig", kNone, 32},
    {DDS_EXCLUSIVEAREA_QOS_POLICY_ID, "ExclusiveArea", kNone, 33},
    {DDS_USEROBJECT_QOS_POLICY_ID, "UserObject", kNone, 34},
    {DDS_SYSTEMRESOURCELIMITS_QOS_POLICY_ID, "SystemResourceLimits", kNone, 35},
    {DDS_TRANSPORTSELECTION_QOS_POLICY_ID, "TransportSelection", kNone, 36},
    {DDS_TRANSPORTUNICAST_QOS_POLICY_ID, "TransportUnicast", kNone, 37},
    {DDS_TRANSPORTMULTICAST_QOS_POLICY_ID, "TransportMulticast", kNone, 38},
    {DDS_TRANSPORTBUILTIN_QOS_POLICY_ID, "TransportBuiltin", kNone, 39},
    {DDS_TYPESUPPORT_QOS_POLICY_ID, "TypeSupport", kNone, 40},
    {DDS_PROPERTY_QOS_POLICY_ID, "Property", kNone, 41},
    {DDS_PUBLISHMODE_QOS_POLICY_ID, "PublishMode", 25, 42},
    {DDS_ASYNCHRONOUSPUBLISHER_QOS_POLICY_ID, "AsynchronousPublisher", 21, 43},
    {DDS_ENTITYNAME_QOS_POLICY_ID, "EntityName", kNone, 44},
    {DDS_SERVICE_QOS_POLICY_ID, "Service", 26, 45},
    {DDS_BATCH_QOS_POLICY_ID, "Batch", 27, 46},
    {DDS_PROFILE_QOS_POLICY_ID, "Profile", kNone, 47},
    {DDS_LOCATORFILTER_QOS_POLICY_ID, "LocatorFilter", kNone, 48},
    {DDS_MULTICHANNEL_QOS_POLICY_ID, "MultiChannel", kNone, 49},
    {DDS_TRANSPORTENCAPSULATION_QOS_POLICY_ID, "TransportEncapsulation", kNone, 50},
    {DDS_PUBLISHERPROTOCOL_QOS_POLICY_ID, "PublisherProtocol", kNone, 51},
    {DDS_SUBSCRIBERPROTOCOL_QOS_POLICY_ID, "SubscriberProtocol", kNone, 52},
    {DDS_TOPICPROTOCOL_QOS_POLICY_ID, "TopicProtocol", kNone, 53},
    {DDS_DOMAINPARTICIPANTPROTOCOL_QOS_POLICY_ID, "DomainParticipantProtocol", kNone, 54},
    {DDS_AVAILABILITY_QOS_POLICY_ID, "Availability", 29, 55},
    {DDS_TRANSPORTMULTICASTMAPPING_QOS_POLICY_ID, "TransportMulticastMapping", kNone, 56},
    {DDS_LOGGING_QOS_POLICY_ID, "Logging", kNone, 57},
    {DDS_TOPICQUERYDISPATCH_QOS_POLICY_ID, "TopicQueryDispatch", 31, 59},
};

// Presentation id 28 reads back as LocatorFilter, which has no presentation id the other way.
constexpr int32_t kLocatorFilterPresentationId = 28;

// Gives a pointer into the constant table, valid for the life of the program, or null for an
// unassigned number. The invalid id has a row, so it gives an entry and not null.
const PolicyIdEntry *entryOf(DDS_QosPolicyId_t id) {
  for (const PolicyIdEntry &e : kPolicyIds) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

}  // namespace

DDS_QosPolicyId_t DDS_QosPolicyId_from_presentation_idI(int32_t presentationId) {
  // Has to come before the scan: the LocatorFilter row holds kNone, so a search for 28 would find
  // nothing and end in the error below.
  if (presentationId == kLocatorFilterPresentationId) {
    return DDS_LOCATORFILTER_QOS_POLICY_ID;
  }
  // Without this guard an input of -1 would match the first row that holds kNone and come back as
  // WireProtocol instead of failing.
  if (presentationId != kNone) {
    for (const PolicyIdEntry &e : kPolicyIds) {
      if (e.presentationId == presentationId) return e.id;
    }
  }
  // Reached for -1 and for numbers in no row, such as 15, which is skipped between ResourceLimits
  // at 14 and EntityFactory at 16.
  DDSLog_error(DDS_SUBMODULE_MASK_INFRASTRUCTURE, "DDS_QosPolicyId_from_presentation_idI", &DDS_LOG_GET_FAILURE_s,
               "policy ID (unknown ID)");
  return static_cast<DDS_QosPolicyId_t>(kNone);
}

int32_t DDS_QosPolicyId_to_presentation_idI(DDS_QosPolicyId_t id) {
  const PolicyIdEntry *e = entryOf(id);
  // Two cases share one failure: the id has no row, or its row has no presentation id. The null
  // test must come first because the second reads through the pointer.
  if (e == nullptr || e->presentationId == kNone) {
    DDSLog_error(DDS_SUBMODULE_MASK_INFRASTRUCTURE, "DDS_QosPolicyId_to_presentation_idI", &DDS_LOG_SET_FAILURE_s,
                 "policy ID (unknown ID)");
    return kNone;
  }
  return e->presentationId;
}

const char *DDS_QosPolicyId_to_string(DDS_QosPolicyId_t id) {
  const PolicyIdEntry *e = entryOf(id);
  // The result is never null, so it can go straight into a log line. The invalid id and unassigned
  // numbers both read "Unknown".
  return e != nullptr ? e->name : "Unknown";
}

int32_t DDS_QosPolicyId_to_indexI(DDS_QosPolicyId_t id) {
  const PolicyIdEntry *e = entryOf(id);
  // The invalid id reaches -1 through its own row, an unassigned number through the null branch.
  return e != nullptr ? e->slot : kNone;
}

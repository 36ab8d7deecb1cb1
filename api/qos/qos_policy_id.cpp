#include "api/qos/qos_policy_id.h"

#include "api/base/api_log.h"

namespace {

constexpr int32_t kPresentationIdCount = 32;
constexpr int32_t kNone = -1;
constexpr int32_t kLocatorFilterPresentationId = 28;

// Indexed by presentation id: the function interface's id of the same policy.
constexpr int32_t kFromPresentation[kPresentationIdCount] = {
    DDS_INVALID_QOS_POLICY_ID,
    DDS_USERDATA_QOS_POLICY_ID,
    DDS_DURABILITY_QOS_POLICY_ID,
    DDS_PRESENTATION_QOS_POLICY_ID,
    DDS_DEADLINE_QOS_POLICY_ID,
    DDS_LATENCYBUDGET_QOS_POLICY_ID,
    DDS_OWNERSHIP_QOS_POLICY_ID,
    DDS_OWNERSHIPSTRENGTH_QOS_POLICY_ID,
    DDS_LIVELINESS_QOS_POLICY_ID,
    DDS_TIMEBASEDFILTER_QOS_POLICY_ID,
    DDS_PARTITION_QOS_POLICY_ID,
    DDS_RELIABILITY_QOS_POLICY_ID,
    DDS_DESTINATIONORDER_QOS_POLICY_ID,
    DDS_HISTORY_QOS_POLICY_ID,
    DDS_RESOURCELIMITS_QOS_POLICY_ID,
    kNone,  // 15: no function-interface counterpart
    DDS_ENTITYFACTORY_QOS_POLICY_ID,
    DDS_WRITERDATALIFECYCLE_QOS_POLICY_ID,
    DDS_READERDATALIFECYCLE_QOS_POLICY_ID,
    DDS_TOPICDATA_QOS_POLICY_ID,
    DDS_GROUPDATA_QOS_POLICY_ID,
    DDS_ASYNCHRONOUSPUBLISHER_QOS_POLICY_ID,
    DDS_TRANSPORTPRIORITY_QOS_POLICY_ID,
    DDS_LIFESPAN_QOS_POLICY_ID,
    DDS_DURABILITYSERVICE_QOS_POLICY_ID,
    DDS_PUBLISHMODE_QOS_POLICY_ID,
    DDS_SERVICE_QOS_POLICY_ID,
    DDS_BATCH_QOS_POLICY_ID,
    DDS_LOCATORFILTER_QOS_POLICY_ID,  // one way only: LocatorFilter has no presentation id
    DDS_AVAILABILITY_QOS_POLICY_ID,
    DDS_TYPE_CONSISTENCY_ENFORCEMENT_QOS_POLICY_ID,
    DDS_TOPICQUERYDISPATCH_QOS_POLICY_ID,
};

}  // namespace

DDS_QosPolicyId_t DDS_QosPolicyId_from_presentation_idI(int32_t presentationId) {
  const int32_t id = presentationId >= 0 && presentationId < kPresentationIdCount ? kFromPresentation[presentationId]
                                                                                  : kNone;
  if (id == kNone) {
    DDSLog_error(DDS_SUBMODULE_MASK_INFRASTRUCTURE, "DDS_QosPolicyId_from_presentation_idI", &DDS_LOG_GET_FAILURE_s,
                 "policy ID (unknown ID)");
  }
  return static_cast<DDS_QosPolicyId_t>(id);
}

int32_t DDS_QosPolicyId_to_presentation_idI(DDS_QosPolicyId_t id) {
  if (id != kNone) {
    for (int32_t p = 0; p < kPresentationIdCount; ++p) {
      if (kFromPresentation[p] == id && p != kLocatorFilterPresentationId) {
        return p;
      }
    }
  }
  DDSLog_error(DDS_SUBMODULE_MASK_INFRASTRUCTURE, "DDS_QosPolicyId_to_presentation_idI", &DDS_LOG_SET_FAILURE_s,
               "policy ID (unknown ID)");
  return kNone;
}

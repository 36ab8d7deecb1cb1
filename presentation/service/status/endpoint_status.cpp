/*
 * Brings the status blocks of writers and readers to their starting state. Each block is first
 * value-initialised, which zeroes the counts, and then the parts whose start is not zero are set:
 * nil handles, policy ids and event kinds. That order matters, because zeroing afterwards would
 * wipe them out.
 */
#include "presentation/service/status/endpoint_status.h"

#include <cstring>

void PRESInstanceHandle_setNil(PRESInstanceHandle *handle) {
  std::memset(handle->keyHash, 0, sizeof handle->keyHash);
  handle->length = 16;
  handle->isValid = 0;
}

void PRESIncompatibleQosStatus_initialize(PRESIncompatibleQosStatus *status) {
  // The position in this table is the position in the status's policies array, so entry 0 counts
  // policy 11 and entry 7 policy 12.
  static constexpr int32_t POLICY_IDS[PRES_INCOMPATIBLE_QOS_POLICY_COUNT] = {
      PRES_RELIABILITY_QOS_POLICY_ID, PRES_OWNERSHIP_QOS_POLICY_ID,     PRES_PRESENTATION_QOS_POLICY_ID,
      PRES_LIVELINESS_QOS_POLICY_ID,  PRES_DURABILITY_QOS_POLICY_ID,    PRES_DEADLINE_QOS_POLICY_ID,
      PRES_LATENCYBUDGET_QOS_POLICY_ID, PRES_DESTINATIONORDER_QOS_POLICY_ID};
  *status = PRESIncompatibleQosStatus{};
  for (int32_t i = 0; i < PRES_INCOMPATIBLE_QOS_POLICY_COUNT; ++i) status->policies[i].policyId = POLICY_IDS[i];
}

void PRESPsWriterStatuses_initialize(PRESPsWriterStatuses *statuses) {
  *statuses = PRESPsWriterStatuses{};
  PRESInstanceHandle_setNil(&statuses->offeredDeadlineMissed.lastInstanceHandle);
  PRESIncompatibleQosStatus_initialize(&statuses->offeredIncompatibleQos);
  PRESInstanceHandle_setNil(&statuses->livelinessChanged.lastHandle);
  PRESInstanceHandle_setNil(&statuses->publicationMatch.lastSubscriptionHandle);
  statuses->publicationReliableQueue.currentEventKind = PRES_RELIABLE_QUEUE_EVENT_NONE;
  // Each event's kind equals its index, so events[2] counts the low watermark, kind 2.
  for (int32_t i = 0; i < 4; ++i) statuses->publicationReliableQueue.events[i].eventKind = i;
  PRESInstanceHandle_setNil(&statuses->serviceRequestAccepted.lastRequestHandle);
}

void PRESPsReaderStatuses_initialize(PRESPsReaderStatuses *statuses) {
  *statuses = PRESPsReaderStatuses{};
  PRESInstanceHandle_setNil(&statuses->sampleRejected.lastInstanceHandle);
  PRESIncompatibleQosStatus_initialize(&statuses->requestedIncompatibleQos);
  PRESInstanceHandle_setNil(&statuses->requestedDeadlineMissed.lastInstanceHandle);
  PRESInstanceHandle_setNil(&statuses->livelinessChanged.lastHandle);
  PRESInstanceHandle_setNil(&statuses->subscriptionMatch.lastPublicationHandle);
}

// Status conditions and guard conditions. Every presentation entity carries a status condition
// whose trigger value follows the entity's communication statuses: the entity triggers it when a
// status changes and resets it when a status has been read, and the application chooses which
// statuses count. A guard condition is a free-standing condition whose owner sets its value.
#pragma once

#include <cstdint>

#include "presentation/conditions/condition.h"

// Presentation status bits.
enum : uint32_t {
  PRES_INCONSISTENT_TOPIC_STATUS = 0x0001,
  PRES_SAMPLE_LOST_STATUS = 0x0002,
  PRES_DATA_ON_READERS_STATUS = 0x0004,
  PRES_SAMPLE_REJECTED_STATUS = 0x0008,
  PRES_LIVELINESS_CHANGED_STATUS = 0x0010,
  PRES_REQUESTED_DEADLINE_MISSED_STATUS = 0x0020,
  PRES_REQUESTED_INCOMPATIBLE_QOS_STATUS = 0x0040,
  PRES_DATA_AVAILABLE_STATUS = 0x0080,
  PRES_LIVELINESS_LOST_STATUS = 0x0100,
  PRES_OFFERED_DEADLINE_MISSED_STATUS = 0x0200,
  PRES_OFFERED_INCOMPATIBLE_QOS_STATUS = 0x0400,
  PRES_RELIABLE_READER_ACTIVITY_CHANGED_STATUS = 0x0800,
  PRES_PUBLICATION_MATCHED_STATUS = 0x2000,
  PRES_SUBSCRIPTION_MATCHED_STATUS = 0x4000,
  PRES_RELIABLE_WRITER_CACHE_CHANGED_STATUS = 0x8000,
  PRES_APPLICATION_ACKNOWLEDGMENT_STATUS = 0x80000,
  PRES_SERVICE_REQUEST_ACCEPTED_STATUS = 0x100000,
};

// Every status bit from 0 to 20 but bits 12 and 16.
constexpr uint32_t PRES_STATUS_CONDITION_INITIAL_ENABLED_STATUSES = 0x1EEFFF;

struct PRESStatusCondition {
  PRESCondition _base;         // its area is the owning entity's
  uint32_t enabledStatuses;    // the statuses that may trigger the condition
  uint32_t triggeredStatuses;  // triggered and not reset yet
};

// A condition and nothing more.
struct PRESGuardCondition {
  PRESCondition _base;
};

void PRESStatusCondition_initialize(PRESStatusCondition *self, REDAExclusiveArea *ea, REDAWorker *worker);
int PRESStatusCondition_finalize(PRESStatusCondition *self, REDAWorker *worker);
uint32_t PRESStatusCondition_get_enabled_statuses(const PRESStatusCondition *self, REDAWorker *worker);
int32_t PRESStatusCondition_set_enabled_statuses(PRESStatusCondition *self, uint32_t mask,
                                                 uint32_t currentStatusChanges, REDAWorker *worker);
// Trigger and reset run inside the entity's area (the condition's), which the caller holds.
void PRESStatusCondition_trigger(PRESStatusCondition *self, uint32_t statusBits, int32_t listenerNotified,
                                 REDAWorker *worker);
void PRESStatusCondition_reset_trigger(PRESStatusCondition *self, uint32_t statusBits, REDAWorker *worker);
void PRESStatusCondition_set_user_object(PRESStatusCondition *self, void *userObject);

PRESGuardCondition *PRESGuardCondition_new(void *userObject, REDAExclusiveArea *ea, REDAWorker *worker);
int PRESGuardCondition_delete(PRESGuardCondition *self, REDAWorker *worker);
void PRESGuardCondition_set_trigger_value(PRESGuardCondition *self, int32_t value, REDAWorker *worker);

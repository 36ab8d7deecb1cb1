/*
 * Tracks which statuses of an entity may trigger and which have triggered, and turns changes in
 * them into set, reset or signal calls on the embedded PRESCondition, which passes them on to its
 * wait sets. A status bit goes from a trigger call through the enabled mask into triggeredStatuses
 * and stays there until it is reset; the trigger value falls once no bit is left. Changing the
 * mask replays the same trigger and reset paths for statuses already pending. Guard conditions use
 * the same base without any bits: their owner sets the value directly. Both kinds are detached
 * from their wait sets before their memory goes away.
 */
#include "presentation/conditions/status_condition.h"

#include <new>

#include "containers/worker.h"
#include "platform/heap.h"
#include "presentation/pres_log.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_CONDITION;
}  // namespace

void PRESStatusCondition_initialize(PRESStatusCondition *self, REDAExclusiveArea *ea, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESStatusCondition_initialize", self == nullptr || worker == nullptr || ea == nullptr,
                    "self == (0) || worker == (0) || ea == (0)", return);
  // The user object starts null and can be supplied later through
  // PRESStatusCondition_set_user_object; the 0 marks this as not an index condition.
  PRESCondition_initialize(&self->_base, nullptr, 0, ea);
  self->enabledStatuses = PRES_STATUS_CONDITION_INITIAL_ENABLED_STATUSES;
  self->triggeredStatuses = 0;
}

// Detaches and frees nothing, because the record is initialized in storage its owner provides. On
// 0 the owner must keep that storage, since wait sets may still refer to it.
int PRESStatusCondition_finalize(PRESStatusCondition *self, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESStatusCondition_finalize", self == nullptr || worker == nullptr,
                    "self == (0) || worker == (0)", return 0);
  return PRESCondition_detach(&self->_base, worker);
}

uint32_t PRESStatusCondition_get_enabled_statuses(const PRESStatusCondition *self, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESStatusCondition_get_enabled_statuses", self == nullptr || worker == nullptr,
                    "self == (0) || worker == (0)", return 0);
  return self->enabledStatuses;
}

int32_t PRESStatusCondition_set_enabled_statuses(PRESStatusCondition *self, uint32_t mask,
                                                 uint32_t currentStatusChanges, REDAWorker *worker) {
  static const char *const METHOD = "PRESStatusCondition_set_enabled_statuses";
  PRES_precondition(SUB, METHOD, self == nullptr || worker == nullptr, "self == (0) || worker == (0)",
                    return PRES_RETCODE_BAD_PARAMETER);
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, self->_base._ea)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    return PRES_RETCODE_ERROR;
  }
  const uint32_t old = self->enabledStatuses;
  // Stored before the calls below because PRESStatusCondition_trigger tests its bits against
  // enabledStatuses: with the old mask still in place it would reject the newly enabled ones.
  self->enabledStatuses = mask;
  // Pending statuses that just lost their enable bit. With old 0x81, mask 0x01 and current changes
  // 0x80 this gives 0x80, and the trigger value drops if no other bit is triggered.
  const uint32_t disabled = old & ~mask & currentStatusChanges;
  if (disabled != 0) {
    PRESStatusCondition_reset_trigger(self, disabled, worker);
  }
  // The opposite case: old 0x01, mask 0x81 and current changes 0x80 give 0x80, so a status that
  // changed while disabled triggers as soon as it is enabled.
  const uint32_t enabled = mask & ~old & currentStatusChanges;
  if (enabled != 0) {
    PRESStatusCondition_trigger(self, enabled, 0, worker);
  }
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, self->_base._ea)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    // The new mask and any trigger change are already in effect when this error is returned.
    return PRES_RETCODE_ERROR;
  }
  return PRES_RETCODE_OK;
}

void PRESStatusCondition_trigger(PRESStatusCondition *self, uint32_t statusBits, int32_t listenerNotified,
                                 REDAWorker *worker) {
  if ((statusBits & self->enabledStatuses) == 0) {
    return;
  }
  if (listenerNotified) {
    // A listener has already been told, so waiters are signalled without raising the value. The
    // bits are not recorded either, which leaves nothing for a later reset to clear.
    PRESCondition_set_trigger_valueI(&self->_base, PRES_CONDITION_TRIGGER_SIGNAL, worker);
    return;
  }
  PRESCondition_set_trigger_valueI(&self->_base, PRES_CONDITION_TRIGGER_SET, worker);
  self->triggeredStatuses |= statusBits;
}

void PRESStatusCondition_reset_trigger(PRESStatusCondition *self, uint32_t statusBits, REDAWorker *worker) {
  self->triggeredStatuses &= ~statusBits;
  // With 0x84 triggered, resetting 0x80 leaves 0x04 and the condition stays triggered; resetting
  // 0x04 as well brings the value down.
  if (self->triggeredStatuses == 0) {
    PRESCondition_set_trigger_valueI(&self->_base, PRES_CONDITION_TRIGGER_RESET, worker);
  }
}

void PRESStatusCondition_set_user_object(PRESStatusCondition *self, void *userObject) {
  PRESCondition_set_user_object(&self->_base, userObject);
}

PRESGuardCondition *PRESGuardCondition_new(void *userObject, REDAExclusiveArea *ea, REDAWorker *worker) {
  static const char *const METHOD = "PRESGuardCondition_new";
  PRES_precondition(SUB, METHOD, worker == nullptr || ea == nullptr || userObject == nullptr,
                    "worker == (0) || ea == (0) || userObject == (0)", return nullptr);
  void *memory = nullptr;
  if (QEXOsapiHeap_allocateStructure(reinterpret_cast<PRESGuardCondition **>(&memory), "struct PRESGuardCondition") ==
      nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "guard condition");
    return nullptr;
  }
  // The heap hands out raw memory, so the members, including the atomic trigger value, are
  // constructed here before PRESCondition_initialize uses them.
  PRESGuardCondition *me = new (memory) PRESGuardCondition{};
  PRESCondition_initialize(&me->_base, userObject, 0, ea);
  return me;
}

int PRESGuardCondition_delete(PRESGuardCondition *self, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESGuardCondition_delete", self == nullptr || worker == nullptr,
                    "self == (0) || worker == (0)", return 0);
  if (!PRESCondition_detach(&self->_base, worker)) {
    // The object is kept when detaching fails, because a wait set may still hold a pointer to it.
    return 0;
  }
  QEXOsapiHeap_freeStructure(self);
  return 1;
}

void PRESGuardCondition_set_trigger_value(PRESGuardCondition *self, int32_t value, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESGuardCondition_set_trigger_value", self == nullptr, "self == (0)", return);
  // Any non-zero value becomes a plain set, so a caller passing 2 does not reach the signal kind
  // by accident.
  PRESCondition_set_trigger_valueI(&self->_base, value != 0 ? PRES_CONDITION_TRIGGER_SET : PRES_CONDITION_TRIGGER_RESET,
                                   worker);
}

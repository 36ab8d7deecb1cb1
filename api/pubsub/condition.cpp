/*
 * Attaches a handler to a presentation condition, calls it when the trigger value is set, and
 * selects which statuses a status condition reacts to. Operations that need the presentation layer
 * first get a worker through the condition's factory, looking the factory up when none is stored.
 * The handler is read and written inside the presentation condition's exclusive area, while
 * dispatch tests the trigger value outside it and calls a copy of the handler after leaving. A
 * status condition's base must be initialized before its enabled statuses are set, because that
 * step uses both the factory and the presentation condition.
 */
#include "api/pubsub/condition.h"

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/domain/entity.h"
#include "api/domain/participant_factory.h"
#include "containers/worker.h"
#include "presentation/conditions/condition.h"
#include "presentation/conditions/status_condition.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
constexpr uint32_t M = QEXLog_MODULE_DDS;

const QEXLogMessage LOG_NULL_CONDITION = {QEXLog_makeId(M, 0x7A, 0x00), "NULL DDS Condition\n"};
const QEXLogMessage LOG_LOCK_ENTITY_FAILURE = {QEXLog_makeId(M, 0x7A, 0x01), "ERROR: failed to lock entity\n"};
const QEXLogMessage LOG_UNLOCK_ENTITY_FAILURE = {QEXLog_makeId(M, 0x7A, 0x02), "ERROR: failed to unlock entity\n"};

// Every status bit but DDS_DESTINATION_UNREACHABLE_STATUS.
constexpr DDS_StatusMask INITIAL_ENABLED_STATUSES = 0xBFFFFFFFu;

// DDS_Condition_set_handler stores this in place of a null handler, so a triggered condition
// without an application handler still has something callable.
void noOpHandler(void *, DDS_Condition *) {}

// The failed precondition and the assertion that name a null condition.
bool nullCondition(const DDS_Condition *self, const char *method) {
  if (self != nullptr) return false;
  DDSLog_error(SUB, method, &QEX_LOG_PRECONDITION_s, "self == ((void *)0)");
  DDSLog_error(SUB, method, &LOG_NULL_CONDITION);
  return true;
}

// Valid only when _presentationCondition points at the _base of a PRESStatusCondition, as
// DDS_StatusCondition_initialize stores it. The cast goes back from that base part to the whole
// status condition.
PRESStatusCondition *presentationStatusCondition(DDS_StatusCondition *self) {
  return reinterpret_cast<PRESStatusCondition *>(self->_base._presentationCondition);
}

}  // namespace

DDS_ReturnCode_t DDS_Condition_initialize(DDS_Condition *self, DDS_DomainParticipantFactoryImpl *factory,
                                          PRESCondition *presentationCondition) {
  if (nullCondition(self, "DDS_Condition_initialize")) return DDS_RETCODE_BAD_PARAMETER;
  self->_factory = factory;
  self->_presentationCondition = presentationCondition;
  // Both fields are stored first because set_handler finds its worker through _factory and its
  // exclusive area through _presentationCondition. Its return code becomes the result of the
  // initialization.
  return DDS_Condition_set_handler(self, nullptr);
}

DDS_DomainParticipantFactoryImpl *DDS_Condition_get_participant_factoryI(DDS_Condition *self) {
  if (nullCondition(self, "DDS_Condition_get_participant_factoryI")) return nullptr;
  // The looked-up instance is cached in the record. If the lookup gives null, the field stays null
  // and the next call tries again.
  if (self->_factory == nullptr) self->_factory = DDS_DomainParticipantFactory_get_instance();
  return self->_factory;
}

REDAWorker *DDS_Condition_get_workerI(DDS_Condition *self) {
  DDS_DomainParticipantFactoryImpl *factory = DDS_Condition_get_participant_factoryI(self);
  if (factory == nullptr) {
    DDSLog_error(SUB, "DDS_Condition_get_workerI", &DDS_LOG_GET_FAILURE_s, "factory");
    return nullptr;
  }
  return DDS_DomainParticipantFactory_get_workerI(factory);
}

PRESCondition *DDS_Condition_get_presentation_conditionI(DDS_Condition *self) { return self->_presentationCondition; }

void *DDS_Condition_get_user_objectI(DDS_Condition *self) { return self->_userObject; }

void DDS_Condition_set_user_objectI(DDS_Condition *self, void *object) { self->_userObject = object; }

DDS_Boolean DDS_Condition_get_trigger_value(DDS_Condition *self) {
  const char *const METHOD = "DDS_Condition_get_trigger_value";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  REDAWorker *worker = DDS_Condition_get_workerI(self);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_BOOLEAN_FALSE;
  }
  // Any nonzero trigger value is reduced to DDS_BOOLEAN_TRUE, so a raw value of 4 is reported as
  // true and not as 4.
  return PRESCondition_get_trigger_value(self->_presentationCondition, worker) != 0 ? DDS_BOOLEAN_TRUE
                                                                                     : DDS_BOOLEAN_FALSE;
}

DDS_ConditionHandler DDS_Condition_get_handler(DDS_Condition *self) {
  const char *const METHOD = "DDS_Condition_get_handler";
  // The null pair is what callers get when the parameter, the worker or the entry into the area
  // fails; DDS_Condition_dispatch then finds no function to call.
  DDS_ConditionHandler handler{nullptr, nullptr};
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return handler);
  REDAWorker *worker = DDS_Condition_get_workerI(self);
  REDAExclusiveArea *ea = self->_presentationCondition != nullptr ? self->_presentationCondition->_ea : nullptr;
  if (worker == nullptr || !REDAWorker_enterExclusiveArea(worker, nullptr, ea)) {
    DDSLog_error(SUB, METHOD, &REDA_LOG_WORKER_ENTER_EA_FAILURE_s, "condition EA");
    return handler;
  }
  handler = self->_handler;
  // The copy is already complete here, so a failed leave is logged and the handler is still
  // returned.
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, ea)) {
    DDSLog_error(SUB, METHOD, &REDA_LOG_WORKER_LEAVE_EA_FAILURE_s, "condition EA");
  }
  return handler;
}

void DDS_Condition_dispatch(DDS_Condition *self) {
  DDSLog_checkParameter(SUB, "DDS_Condition_dispatch", self == nullptr, "self", return);
  // The trigger value is read without the area: a dispatch may run on a value that changes at once.
  if (self->_presentationCondition == nullptr ||
      self->_presentationCondition->_triggerValue.load(std::memory_order_acquire) == 0) {
    return;
  }
  // The handler itself is read under the area, so a concurrent set_handler is never seen half done.
  const DDS_ConditionHandler handler = DDS_Condition_get_handler(self);
  // The copy is called after the area has been left, so the area that guards the handler is not
  // held while application code runs. A dispatch that took its copy before a set_handler still
  // calls the old function with the old handler_data, which must therefore stay usable until that
  // call ends.
  if (handler.on_condition_triggered != nullptr) handler.on_condition_triggered(handler.handler_data, self);
}

DDS_ReturnCode_t DDS_Condition_set_handler(DDS_Condition *self, const DDS_ConditionHandler *handler) {
  const char *const METHOD = "DDS_Condition_set_handler";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = DDS_Condition_get_workerI(self);
  REDAExclusiveArea *ea = self->_presentationCondition != nullptr ? self->_presentationCondition->_ea : nullptr;
  if (worker == nullptr || !REDAWorker_enterExclusiveArea(worker, nullptr, ea)) {
    DDSLog_error(SUB, METHOD, &REDA_LOG_WORKER_ENTER_EA_FAILURE_s, "condition EA");
    return DDS_RETCODE_ERROR;
  }
  if (handler != nullptr) {
    self->_handler = *handler;
  } else {
    // Both fields are replaced together, so data of an earlier handler is not kept beside the
    // no-op function.
    self->_handler.handler_data = nullptr;
    self->_handler.on_condition_triggered = &noOpHandler;
  }
  // The new handler is already stored at this point: an error from here means that leaving the
  // area failed, not that the old handler is still in place.
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, ea)) {
    DDSLog_error(SUB, METHOD, &REDA_LOG_WORKER_LEAVE_EA_FAILURE_s, "condition EA");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

void DDS_StatusCondition_initialize(DDS_StatusCondition *self, DDS_Entity *entity,
                                    PRESStatusCondition *presentationStatusCondition) {
  const char *const METHOD = "DDS_StatusCondition_initialize";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr || entity == nullptr || presentationStatusCondition == nullptr,
                        "self", return);
  self->_entity = entity;
  // Gives the presentation condition its way back to this record; the opposite link is set by
  // DDS_Condition_initialize below.
  PRESStatusCondition_set_user_object(presentationStatusCondition, self);
  DDS_Condition_initialize(&self->_base, DDS_Entity_get_participant_factoryI(entity),
                           &presentationStatusCondition->_base);
  // DDS_Condition_initialize does not touch _userObject, so it is cleared here and reads as null
  // until a wrapper is set.
  DDS_Condition_set_user_objectI(&self->_base, nullptr);
  // With DDS_BOOLEAN_FALSE the entity is neither asked for its state nor locked, and the mask is
  // applied with a change mask of 0.
  DDS_StatusCondition_set_enabled_statusesI(self, INITIAL_ENABLED_STATUSES, DDS_BOOLEAN_FALSE);
}

DDS_ReturnCode_t DDS_StatusCondition_set_enabled_statusesI(DDS_StatusCondition *self, DDS_StatusMask mask,
                                                          DDS_Boolean applyCurrentChanges) {
  const char *const METHOD = "DDS_StatusCondition_set_enabled_statusesI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = DDS_Condition_get_workerI(&self->_base);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  DDS_StatusMask changes = 0;
  bool locked = false;
  // The order of the tests matters: the entity is checked for null before it is asked whether it
  // is enabled. For an entity that is not enabled, changes stays 0 and no lock is taken.
  if (applyCurrentChanges && self->_entity != nullptr && DDS_Entity_is_enabled(self->_entity)) {
    // The entity stays locked from reading its status changes until the presentation layer has
    // taken the new mask, so both belong to one state of the entity. If the lock fails, the
    // enabled statuses are left as they were.
    if (DDS_Entity_lock(self->_entity) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_LOCK_ENTITY_FAILURE);
      return DDS_RETCODE_ERROR;
    }
    locked = true;
    changes = DDS_Entity_get_status_changes(self->_entity);
  }
  // Both masks are translated to presentation bits first. The changes are passed unfiltered by
  // mask, beside it as a separate argument.
  const int32_t presentationResult = PRESStatusCondition_set_enabled_statuses(
      presentationStatusCondition(self), DDS_StatusMask_to_presentation_maskI(mask),
      DDS_StatusMask_to_presentation_maskI(changes), worker);
  // locked records whether this call took the lock, so it is released only then. A failed unlock
  // is logged, but the caller still gets the outcome of the presentation call.
  if (locked && DDS_Entity_unlock(self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_UNLOCK_ENTITY_FAILURE);
  }
  return DDS_ReturnCode_from_presentation_return_codeI(presentationResult);
}

DDS_StatusMask DDS_StatusCondition_get_enabled_statuses(DDS_StatusCondition *self) {
  const char *const METHOD = "DDS_StatusCondition_get_enabled_statuses";
  // The value 0 stands for a failure as well as for an empty mask, so callers cannot tell the two
  // apart by the result.
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return 0);
  REDAWorker *worker = DDS_Condition_get_workerI(&self->_base);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return 0;
  }
  return DDS_StatusMask_from_presentation_maskI(
      PRESStatusCondition_get_enabled_statuses(presentationStatusCondition(self), worker));
}

DDS_ReturnCode_t DDS_StatusCondition_set_enabled_statuses(DDS_StatusCondition *self, DDS_StatusMask mask) {
  // The public form applies current changes: on an enabled entity, a status that has already
  // changed counts at once and not only at its next change.
  return DDS_StatusCondition_set_enabled_statusesI(self, mask, DDS_BOOLEAN_TRUE);
}

DDS_Entity *DDS_StatusCondition_get_entity(DDS_StatusCondition *self) {
  DDSLog_checkParameter(SUB, "DDS_StatusCondition_get_entity", self == nullptr, "self", return nullptr);
  return self->_entity;
}

// The counting condition: a guard condition whose trigger follows a count, triggered exactly
// while the count is above zero. The count and the trigger change together inside the
// condition's own exclusive area.
#include "api/base/counting_condition.h"

#include <limits>
#include <new>

#include "api/base/api_log.h"
#include "api/domain/participant_factory.h"
#include "containers/worker.h"
#include "platform/heap.h"
#include "presentation/conditions/status_condition.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_ASYNC_WAITSET;

// The calling thread's worker of the condition's factory, or null after the failed precondition.
REDAWorker *workerOf(DDS_CountingCondition *self, const char *method) {
  // The worker belongs to the calling thread, so it is fetched on each operation and not kept in
  // the condition.
  REDAWorker *worker = DDS_Condition_get_workerI(&self->_condition);
  DDSLog_precondition(SUB, method, worker == ((void *)0), return nullptr);
  return worker;
}

// Enters the area, changes the count with change (which sees the old count and returns the new
// one, or a negative value to refuse), leaves the area.
template <typename Change>
DDS_ReturnCode_t changeCount(DDS_CountingCondition *self, DDS_Long n, const char *method, Change change) {
  // The arguments are checked before the area is entered, so a refused call touches neither the
  // count nor the trigger. The callback runs once inside the area, stores the new count itself,
  // and its return code is passed on.
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, n < 0, "count", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = workerOf(self, method);
  if (worker == nullptr) return DDS_RETCODE_ERROR;
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, self->_ea)) {
    DDSLog_error(SUB, method, &REDA_LOG_WORKER_ENTER_EA_FAILURE_s, "condition EA");
    return DDS_RETCODE_ERROR;
  }
  // Relaxed order is enough because changes are made inside the area, which already orders one
  // writer after another.
  const DDS_ReturnCode_t result = change(self->_count.load(std::memory_order_relaxed), worker);
  // The change has been made by now, so an error from here does not mean that the count is still
  // the old one.
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, self->_ea)) {
    DDSLog_error(SUB, method, &REDA_LOG_WORKER_LEAVE_EA_FAILURE_s, "condition EA");
    return DDS_RETCODE_ERROR;
  }
  return result;
}

}  // namespace

DDS_CountingCondition *DDS_CountingCondition_new() {
  return DDS_CountingCondition_newI(DDS_DomainParticipantFactory_get_instance());
}

DDS_CountingCondition *DDS_CountingCondition_newI(DDS_DomainParticipantFactoryImpl *factory) {
  static const char *const METHOD = "DDS_CountingCondition_newI";
  DDS_CountingCondition *memory = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&memory, "struct DDS_CountingConditionImpl", DDSLog_g_module, SUB,
                                          METHOD) == nullptr) {
    return nullptr;
  }
  // The heap gives raw memory, and the atomic count must be constructed before it is used, hence
  // the placement new.
  DDS_CountingCondition *self = new (memory) DDS_CountingCondition();
  if (!DDS_CountingCondition_initialize(self, factory, nullptr)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "CounterConditon");
    // A failed initialize has already released what it made, so only the destructor and the memory
    // remain to be dealt with.
    self->~DDS_CountingConditionImpl();
    QEXOsapiHeap_freeStructure(memory);
    return nullptr;
  }
  return self;
}

DDS_Boolean DDS_CountingCondition_initialize(DDS_CountingCondition *self, DDS_DomainParticipantFactoryImpl *factory,
                                             void *userObject) {
  static const char *const METHOD = "DDS_CountingCondition_initialize";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || factory == ((void *)0), return DDS_BOOLEAN_FALSE);
  // The fields are cleared before the first step that can fail, because finalize tells from the
  // null pointers which parts exist. Running this on a live condition would lose its area and
  // guard condition.
  self->_condition = DDS_Condition{};
  self->_ea = nullptr;
  self->_guardCondition = nullptr;
  self->_count.store(0, std::memory_order_relaxed);
  self->_factory = factory;
  // The area comes first because the guard condition is built on it.
  self->_ea = DDS_DomainParticipantFactory_create_EA(factory, DDS_COUNTING_CONDITION_EA_LEVEL);
  if (self->_ea == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "Condition EA");
    return DDS_BOOLEAN_FALSE;
  }
  REDAWorker *worker = DDS_DomainParticipantFactory_get_workerI(factory);
  // A thread for which no worker can be had is treated like a failed creation, so one branch
  // cleans up for both.
  self->_guardCondition = worker != nullptr ? PRESGuardCondition_new(self, self->_ea, worker) : nullptr;
  if (self->_guardCondition == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "Presentation Guard Condition");
    DDS_CountingCondition_finalize(self);
    return DDS_BOOLEAN_FALSE;
  }
  // The generic condition is tied to the guard condition's base, so what waits on the one sees the
  // trigger that the count sets on the other.
  if (DDS_Condition_initialize(&self->_condition, factory, &self->_guardCondition->_base) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "DDS_Condition");
    DDS_CountingCondition_finalize(self);
    return DDS_BOOLEAN_FALSE;
  }
  DDS_Condition_set_user_objectI(&self->_condition, userObject);
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_CountingCondition_finalize(DDS_CountingCondition *self) {
  static const char *const METHOD = "DDS_CountingCondition_finalize";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  // The guard condition goes before the area it was created with. If it cannot be deleted, the
  // area is left alone as well, so the condition stays whole and finalize can be called again.
  if (self->_guardCondition != nullptr) {
    REDAWorker *worker = DDS_DomainParticipantFactory_get_workerI(self->_factory);
    if (worker == nullptr || !PRESGuardCondition_delete(self->_guardCondition, worker)) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "PRESGuardCondition");
      return DDS_BOOLEAN_FALSE;
    }
    self->_guardCondition = nullptr;
    // This pointer led into the guard condition just deleted, so it must not outlive it.
    self->_condition._presentationCondition = nullptr;
  }
  if (self->_ea != nullptr) {
    DDS_DomainParticipantFactory_destroy_EA(self->_factory, self->_ea);
    self->_ea = nullptr;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_ReturnCode_t DDS_CountingCondition_delete(DDS_CountingCondition *self) {
  DDSLog_checkParameter(SUB, "DDS_CountingCondition_delete", self == nullptr, "self",
                        return DDS_RETCODE_BAD_PARAMETER);
  // On failure the memory is not freed, and the caller still owns the condition.
  if (!DDS_CountingCondition_finalize(self)) return DDS_RETCODE_ERROR;
  self->~DDS_CountingConditionImpl();
  QEXOsapiHeap_freeStructure(self);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_CountingCondition_increment(DDS_CountingCondition *self, DDS_Long n) {
  static const char *const METHOD = "DDS_CountingCondition_increment";
  // The limit is tested by subtraction because the sum itself could overflow. With a largest count
  // of 2147483647 and a count of 2147483640 there is room for 7, so adding 10 is refused and
  // adding 7 is accepted.
  return changeCount(self, n, METHOD, [self, n](DDS_Long count, REDAWorker *worker) {
    // The count never wraps: a sum past the largest count is refused and changes nothing.
    if (n > std::numeric_limits<DDS_Long>::max() - count) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "count");
      return DDS_RETCODE_BAD_PARAMETER;
    }
    // The trigger is touched only on the step away from zero. From 0, adding 3 sets it and stores
    // 3; adding 2 more stores 5 and leaves it alone. Adding 0 to an empty count must not set it,
    // hence the test of n.
    if (count == 0 && n > 0) PRESGuardCondition_set_trigger_value(self->_guardCondition, 1, worker);
    self->_count.store(count + n, std::memory_order_relaxed);
    return DDS_RETCODE_OK;
  });
}

DDS_ReturnCode_t DDS_CountingCondition_decrement(DDS_CountingCondition *self, DDS_Long n) {
  return changeCount(self, n, "DDS_CountingCondition_decrement", [self, n](DDS_Long count, REDAWorker *worker) {
    // count >= 0 and n >= 0, so the difference cannot overflow.
    const DDS_Long next = count - n;
    // The trigger is cleared only when a positive count runs out. Taking 5 from 2 gives -3, which
    // clears it, and the store below then writes 0; taking more than there is therefore counts as
    // success. At 0 already, nothing is cleared again.
    if (count > 0 && next < 1) PRESGuardCondition_set_trigger_value(self->_guardCondition, 0, worker);
    self->_count.store(next < 0 ? 0 : next, std::memory_order_relaxed);
    return DDS_RETCODE_OK;
  });
}

DDS_Long DDS_CountingCondition_get_count(DDS_CountingCondition *self) {
  DDSLog_precondition(SUB, "DDS_CountingCondition_get_count", self == ((void *)0), return 0);
  // Read without entering the area, so no worker is needed. The value is whole but may be outdated
  // on return, and decisions that must agree with the trigger cannot rest on it.
  return self->_count.load(std::memory_order_relaxed);
}

DDS_Condition *DDS_CountingCondition_as_condition(DDS_CountingCondition *self) {
  DDSLog_checkParameter(SUB, "DDS_CountingCondition_as_condition", self == nullptr, "self", return nullptr);
  // The result is a part of the counting condition and not a separate object: it ends with the
  // counting condition and must not be released by itself.
  return &self->_condition;
}

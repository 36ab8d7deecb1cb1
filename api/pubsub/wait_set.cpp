// The wait set of the function interface: a presentation wait set and the exclusive area that
// guards it, made through the participant factory, whose worker of the calling thread every
// operation runs with. The presentation wait set does the blocking, the event counting and the
// bookkeeping of the attached conditions; this layer checks arguments, converts times and
// collects the active conditions into the caller's sequence.
#include "api/pubsub/wait_set.h"
#include "api/pubsub/wait_timeout.h"

#include <new>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/domain/domain_log.h"
#include "api/domain/entity_listing.h"
#include "api/domain/participant_factory.h"
#include "api/pubsub/condition.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap.h"
#include "presentation/conditions/condition.h"
#include "presentation/pres_log.h"
#include "xml/save_context.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

DDS_ReturnCode_t mapped(int32_t presentationResult) {
  return DDS_ReturnCode_from_presentation_return_codeI(presentationResult);
}

// The calling thread's worker for an operation of the frame; null after "Failed to get worker".
REDAWorker *frameWorker(DDS_WaitSet *self, const char *method) {
  REDAWorker *worker = DDS_WaitSet_get_workerI(self);
  if (worker == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "worker");
  }
  return worker;
}

// The process's factory; null after "Failed to get factory".
DDS_DomainParticipantFactory *instanceFactory(const char *method) {
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
  if (factory == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "factory");
  }
  return factory;
}

// The property checks of new_ex and set_property. A negative delay would leave a wait that
// gathers events without a bound on its slices, so it is refused with the count's rule.
bool propertyValid(const DDS_WaitSetProperty_t *property, const char *method) {
  DDSLog_checkParameter(SUB, method, property->max_event_count <= 0, "property.max_event_count", return false);
  DDSLog_checkParameter(SUB, method, property->max_event_delay.sec < 0, "property.max_event_delay", return false);
  return true;
}

// An operation of the presentation wait set on one condition: the two arguments, the worker,
// then the call.
template <typename Call>
DDS_ReturnCode_t conditionOperation(const char *method, DDS_WaitSet *self, DDS_Condition *cond, Call call) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, cond == nullptr, "cond", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = frameWorker(self, method);
  if (worker == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  return mapped(call(self->_presentationWaitSet, DDS_Condition_get_presentation_conditionI(cond), worker));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and deletion

DDS_WaitSet *DDS_WaitSet_new() {
  DDS_DomainParticipantFactory *factory = instanceFactory("DDS_WaitSet_new");
  if (factory == nullptr) {
    return nullptr;
  }
  return DDS_WaitSet_newI(factory, 1, &DDS_DURATION_INFINITE);
}

DDS_WaitSet *DDS_WaitSet_new_ex(const DDS_WaitSetProperty_t *property) {
  static const char *const METHOD = "DDS_WaitSet_new_ex";
  DDSLog_checkParameter(SUB, METHOD, property == nullptr, "self", return nullptr);
  if (!propertyValid(property, METHOD)) {
    return nullptr;
  }
  DDS_DomainParticipantFactory *factory = instanceFactory(METHOD);
  if (factory == nullptr) {
    return nullptr;
  }
  return DDS_WaitSet_newI(factory, property->max_event_count, &property->max_event_delay);
}

DDS_WaitSet *DDS_WaitSet_newI(DDS_DomainParticipantFactory *factory, DDS_Long max_event_count,
                              const DDS_Duration_t *max_event_delay) {
  DDS_WaitSet *memory = nullptr;
  if (QEXOsapiHeap_allocateStructure(&memory, "DDS_WaitSet") == nullptr) {
    DDSLog_error(SUB, "DDS_WaitSet_newI", &QEX_LOG_CREATION_FAILURE_s, "DDS WaitSet");
    return nullptr;
  }
  DDS_WaitSet *self = new (memory) DDS_WaitSet();
  if (!DDS_WaitSet_initializeI(self, factory, max_event_count, max_event_delay)) {
    self->~DDS_WaitSet();
    QEXOsapiHeap_freeStructure(memory);
    return nullptr;
  }
  return self;
}

DDS_ReturnCode_t DDS_WaitSet_initialize(DDS_WaitSet *self) {
  static const char *const METHOD = "DDS_WaitSet_initialize";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_DomainParticipantFactory *factory = instanceFactory(METHOD);
  if (factory == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  return DDS_WaitSet_initializeI(self, factory, 1, &DDS_DURATION_INFINITE) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
}

DDS_Boolean DDS_WaitSet_initializeI(DDS_WaitSet *self, DDS_DomainParticipantFactory *factory,
                                    DDS_Long max_event_count, const DDS_Duration_t *max_event_delay) {
  static const char *const METHOD = "DDS_WaitSet_newI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || factory == ((void *)0) || max_event_delay == ((void *)0),
                      return DDS_BOOLEAN_FALSE);
  // A record that is not set up holds nothing, whichever step below fails.
  self->_presentationWaitSet = nullptr;
  self->_ea = nullptr;
  self->_userObject = nullptr;
  self->_factory = nullptr;
  REDAWorker *worker = DDS_DomainParticipantFactory_get_workerI(factory);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_BOOLEAN_FALSE;
  }
  REDAExclusiveArea *ea = DDS_DomainParticipantFactory_create_EA(factory, DDS_WAITSET_EA_LEVEL);
  if (ea == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "EA");
    return DDS_BOOLEAN_FALSE;
  }
  QEXNtpTime delay{};
  DDS_Duration_to_ntp_time(max_event_delay, &delay);
  PRESWaitSet *waitSet = PRESWaitSet_new(max_event_count, &delay, ea, worker);
  if (waitSet == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "PRES WaitSet");
    DDS_DomainParticipantFactory_destroy_EA(factory, ea);
    return DDS_BOOLEAN_FALSE;
  }
  self->_presentationWaitSet = waitSet;
  self->_ea = ea;
  self->_factory = factory;
  return DDS_BOOLEAN_TRUE;
}

DDS_ReturnCode_t DDS_WaitSet_finalize(DDS_WaitSet *self) {
  static const char *const METHOD = "DDS_WaitSet_delete";
  if (self == nullptr) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (self->_presentationWaitSet == nullptr) {
    return DDS_RETCODE_OK;  // never set up, or finalized already
  }
  DDS_DomainParticipantFactory *factory = DDS_WaitSet_get_participant_factoryI(self);
  if (factory == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "factory");
    return DDS_RETCODE_ERROR;
  }
  REDAWorker *worker = frameWorker(self, METHOD);
  if (worker == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  if (!PRESWaitSet_delete(self->_presentationWaitSet, worker)) {
    DDSLog_warning(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "WaitSet delete");
    return DDS_RETCODE_ERROR;
  }
  self->_presentationWaitSet = nullptr;
  DDS_DomainParticipantFactory_destroy_EA(factory, self->_ea);
  self->_ea = nullptr;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_WaitSet_delete(DDS_WaitSet *self) {
  const DDS_ReturnCode_t result = DDS_WaitSet_finalize(self);
  if (result != DDS_RETCODE_OK) {
    return result;
  }
  self->~DDS_WaitSet();
  QEXOsapiHeap_freeStructure(self);
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Conditions

DDS_ReturnCode_t DDS_WaitSet_attach_condition(DDS_WaitSet *self, DDS_Condition *cond) {
  return conditionOperation("DDS_WaitSet_attach_condition", self, cond,
                            [](PRESWaitSet *ws, PRESCondition *c, REDAWorker *worker) {
                              return PRESWaitSet_attach_condition(ws, c, worker);
                            });
}

DDS_ReturnCode_t DDS_WaitSet_dettach_condition(DDS_WaitSet *self, DDS_Condition *cond) {
  return conditionOperation("DDS_WaitSet_dettach_condition", self, cond,
                            [](PRESWaitSet *ws, PRESCondition *c, REDAWorker *worker) {
                              return PRESWaitSet_detach_condition(ws, c, worker);
                            });
}

DDS_ReturnCode_t DDS_WaitSet_mask_condition(DDS_WaitSet *self, DDS_Condition *cond, DDS_Boolean enabled) {
  return conditionOperation("DDS_WaitSet_mask_condition", self, cond,
                            [enabled](PRESWaitSet *ws, PRESCondition *c, REDAWorker *worker) {
                              return PRESWaitSet_mask_condition(ws, c, enabled ? 1 : 0, worker);
                            });
}

DDS_ReturnCode_t DDS_WaitSet_get_conditions(DDS_WaitSet *self, DDS_ConditionSeq *attached_conditions) {
  static const char *const METHOD = "DDS_WaitSet_get_conditions";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, attached_conditions == nullptr, "attached_conditions",
                        return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = frameWorker(self, METHOD);
  if (worker == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  return DDS_WaitSet_get_conditionsI(self, attached_conditions, DDS_BOOLEAN_FALSE, worker);
}

DDS_ReturnCode_t DDS_WaitSet_get_conditionsI(DDS_WaitSet *self, DDS_ConditionSeq *seq, DDS_Boolean active_only,
                                             REDAWorker *worker) {
  static const char *const METHOD = "DDS_WaitSet_get_conditionsI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, seq == nullptr, "attached_conditions", return DDS_RETCODE_BAD_PARAMETER);
  const bool owned = DDS_ConditionSeq_has_ownership(seq) != DDS_BOOLEAN_FALSE;
  DDS_Long maximum = DDS_ConditionSeq_get_maximum(seq);
  const int32_t activeOnly = active_only ? 1 : 0;
  const DDS_Long count = PRESWaitSet_start_conditions_iterator(self->_presentationWaitSet, activeOnly, worker);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  if (owned && maximum < count) {
    if (!DDS_ConditionSeq_set_maximum(seq, count)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "maximum");
      result = DDS_RETCODE_ERROR;
    }
    maximum = count;
  }
  DDS_Long length = 0;
  if (result == DDS_RETCODE_OK && !DDS_ConditionSeq_set_length(seq, 0)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "length");
    result = DDS_RETCODE_ERROR;
  }
  while (result == DDS_RETCODE_OK) {
    void *next = PRESWaitSet_get_next_condition(self->_presentationWaitSet, activeOnly, worker);
    if (next == nullptr) {
      break;
    }
    result = DDSEntityListing_appendI(
        SUB, METHOD, seq, &DDS_ConditionSeq_set_length, &DDS_ConditionSeq_get_reference, &length, maximum, owned,
        [next] { return static_cast<DDS_Condition *>(next); }, "ddsCondition", "ddsCondition");
  }
  PRESWaitSet_end_conditions_iterator(self->_presentationWaitSet, worker);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Waiting

DDS_ReturnCode_t DDS_WaitSet_wait(DDS_WaitSet *self, DDS_ConditionSeq *active_conditions,
                                  const DDS_Duration_t *timeout) {
  REDAWorker *worker = frameWorker(self, "DDS_WaitSet_wait");
  if (worker == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  const DDS_ReturnCode_t waited = DDS_WaitSet_waitI(self, active_conditions, timeout);
  if (waited != DDS_RETCODE_OK) {
    if (active_conditions != nullptr) {
      DDS_ConditionSeq_set_length(active_conditions, 0);
    }
    return waited;
  }
  const DDS_ReturnCode_t result = DDS_WaitSet_get_conditionsI(self, active_conditions, DDS_BOOLEAN_TRUE, worker);
  PRESWaitSet_end_wait(self->_presentationWaitSet, worker);
  return result;
}

DDS_ReturnCode_t DDS_WaitSet_waitI(DDS_WaitSet *self, DDS_ConditionSeq *active_conditions,
                                   const DDS_Duration_t *timeout) {
  static const char *const METHOD = "DDS_WaitSet_waitI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, active_conditions == nullptr, "active_conditions",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, timeout == nullptr, "timeout", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, !DDS_Duration_is_wait_timeoutI(timeout), "timeout",
                        return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = frameWorker(self, METHOD);
  if (worker == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  QEXNtpTime coreTimeout{};
  DDS_Duration_to_ntp_time(timeout, &coreTimeout);
  return mapped(PRESWaitSet_wait(self->_presentationWaitSet, &coreTimeout, worker));
}

void DDS_WaitSet_end_waitI(DDS_WaitSet *self) {
  REDAWorker *worker = frameWorker(self, "DDS_WaitSet_end_waitI");
  if (worker == nullptr) {
    return;
  }
  PRESWaitSet_end_wait(self->_presentationWaitSet, worker);
}

DDS_Long DDS_WaitSet_start_conditions_iteratorI(DDS_WaitSet *self, DDS_Boolean active_only) {
  REDAWorker *worker = frameWorker(self, "DDS_WaitSet_start_conditions_iteratorI");
  if (worker == nullptr) {
    return 0;
  }
  return PRESWaitSet_start_conditions_iterator(self->_presentationWaitSet, active_only ? 1 : 0, worker);
}

DDS_Condition *DDS_WaitSet_get_next_conditionI(DDS_WaitSet *self, DDS_Boolean active_only) {
  REDAWorker *worker = frameWorker(self, "DDS_WaitSet_get_next_conditionI");
  if (worker == nullptr) {
    return nullptr;
  }
  return static_cast<DDS_Condition *>(
      PRESWaitSet_get_next_condition(self->_presentationWaitSet, active_only ? 1 : 0, worker));
}

void DDS_WaitSet_end_conditions_iteratorI(DDS_WaitSet *self) {
  REDAWorker *worker = frameWorker(self, "DDS_WaitSet_end_conditions_iteratorI");
  if (worker == nullptr) {
    return;
  }
  PRESWaitSet_end_conditions_iterator(self->_presentationWaitSet, worker);
}

// ---------------------------------------------------------------------------------------------
// Property

DDS_ReturnCode_t DDS_WaitSet_get_property(DDS_WaitSet *self, DDS_WaitSetProperty_t *property) {
  static const char *const METHOD = "DDS_WaitSet_get_property";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, property == nullptr, "property", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = frameWorker(self, METHOD);
  if (worker == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  int32_t count = 0;
  QEXNtpTime delay{0, 0};
  const int32_t result = PRESWaitSet_getWakeupOptions(self->_presentationWaitSet, &count, &delay, worker);
  if (result != PRES_RETCODE_OK) {
    count = 0;
    delay = QEXNtpTime{0, 0};
  }
  property->max_event_count = count;
  DDS_Duration_from_ntp_time(&property->max_event_delay, &delay);
  return mapped(result);
}

DDS_ReturnCode_t DDS_WaitSet_set_property(DDS_WaitSet *self, const DDS_WaitSetProperty_t *property) {
  static const char *const METHOD = "DDS_WaitSet_set_property";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, property == nullptr, "property", return DDS_RETCODE_BAD_PARAMETER);
  if (!propertyValid(property, METHOD)) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  REDAWorker *worker = frameWorker(self, METHOD);
  if (worker == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  QEXNtpTime delay{};
  DDS_Duration_to_ntp_time(&property->max_event_delay, &delay);
  return mapped(PRESWaitSet_setWakeupOptions(self->_presentationWaitSet, property->max_event_count, &delay, worker));
}

DDS_Boolean DDS_WaitSetProperty_is_equal(const DDS_WaitSetProperty_t *left, const DDS_WaitSetProperty_t *right) {
  return left->max_event_count == right->max_event_count &&
                 DDS_Duration_compare(&left->max_event_delay, &right->max_event_delay) == 0
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

void DDS_WaitSetProperty_save(const DDS_WaitSetProperty_t *self, QEXXMLSaveContext *dst) {
  DDSLog_precondition(SUB, "DDS_WaitSetProperty_save", (self == (0) || dst == (0)), return);
  DDS_XMLHelper_save_tag("wait_set", DDS_XML_TAG_BLOCK_OPEN, dst);
  DDS_XMLHelper_save_long("max_event_count", self->max_event_count, dst);
  DDS_Duration_save("max_event_delay", &self->max_event_delay, dst);
  DDS_XMLHelper_save_tag("wait_set", DDS_XML_TAG_BLOCK_CLOSE, dst);
}

// ---------------------------------------------------------------------------------------------
// Record access

REDAWorker *DDS_WaitSet_get_workerI(DDS_WaitSet *self) {
  DDS_DomainParticipantFactory *factory = DDS_WaitSet_get_participant_factoryI(self);
  if (factory == nullptr) {
    DDSLog_error(SUB, "DDS_WaitSet_get_workerI", &DDS_LOG_GET_FAILURE_s, "factory");
    return nullptr;
  }
  return DDS_DomainParticipantFactory_get_workerI(factory);
}

DDS_DomainParticipantFactory *DDS_WaitSet_get_participant_factoryI(DDS_WaitSet *self) {
  static const char *const METHOD = "DDS_WaitSet_get_participant_factoryI";
  if (self == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "self == (0)");
    DDSLog_error(SUB, METHOD, &QEX_LOG_ASSERT_FAILURE_s, "NULL DDS WaitSet");
    return nullptr;
  }
  if (self->_factory == nullptr) {
    self->_factory = DDS_DomainParticipantFactory_get_instance();
  }
  return self->_factory;
}

void *DDS_WaitSet_get_user_objectI(const DDS_WaitSet *self) { return self->_userObject; }

void DDS_WaitSet_set_user_objectI(DDS_WaitSet *self, void *object) { self->_userObject = object; }

DDS_Long DDS_WaitSet_sizeofI() { return static_cast<DDS_Long>(sizeof(DDS_WaitSet)); }

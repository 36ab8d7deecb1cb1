// The condition records of the function interface. Each stands for a presentation condition,
// which owns the trigger value and the exclusive area that guards the handler; the records add
// the handler, the user object the object interface finds its wrapper with, and, for a status
// condition, the entity it belongs to.
#pragma once

#include "korvane/dds_condition.h"
#include "korvane/dds_status_mask.h"

struct PRESCondition;
struct PRESStatusCondition;
struct REDAWorker;
struct DDS_DomainParticipantFactoryImpl;
struct DDS_Entity;

// The base part of every condition record.
struct DDS_Condition {
  PRESCondition *_presentationCondition;
  void *_userObject;
  // _handler.handler_data, then _handler.on_condition_triggered: read and written only inside the
  // presentation condition's exclusive area.
  DDS_ConditionHandler _handler;
  // Filled on first use when it was not given.
  DDS_DomainParticipantFactoryImpl *_factory;
};

// Every entity record begins with its status condition, so its address is the entity's.
struct DDS_StatusCondition {
  DDS_Condition _base;
  DDS_Entity *_entity;
};

// Stores the factory and the presentation condition, then installs the no-op handler.
DDS_ReturnCode_t DDS_Condition_initialize(DDS_Condition *self, DDS_DomainParticipantFactoryImpl *factory,
                                          PRESCondition *presentationCondition);
// The factory field; the process's factory instance is stored there first when it is null.
DDS_DomainParticipantFactoryImpl *DDS_Condition_get_participant_factoryI(DDS_Condition *self);
// The calling thread's worker of the condition's factory, or null.
REDAWorker *DDS_Condition_get_workerI(DDS_Condition *self);
// Plain field accessors, without checks.
PRESCondition *DDS_Condition_get_presentation_conditionI(DDS_Condition *self);
void *DDS_Condition_get_user_objectI(DDS_Condition *self);
void DDS_Condition_set_user_objectI(DDS_Condition *self, void *object);

// Links the entity and its presentation status condition both ways; every status bit but
// DDS_DESTINATION_UNREACHABLE_STATUS starts enabled.
void DDS_StatusCondition_initialize(DDS_StatusCondition *self, DDS_Entity *entity,
                                    PRESStatusCondition *presentationStatusCondition);
// Sets the enabled statuses; with applyCurrentChanges, an enabled entity's current status changes
// trigger or reset the condition at once.
DDS_ReturnCode_t DDS_StatusCondition_set_enabled_statusesI(DDS_StatusCondition *self, DDS_StatusMask mask,
                                                          DDS_Boolean applyCurrentChanges);

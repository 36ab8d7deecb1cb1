// The counting condition's record and the operations the asynchronous wait set builds on.
#pragma once

#include <atomic>

#include "api/pubsub/condition.h"
#include "korvane/dds_async_waitset.h"

struct PRESGuardCondition;
struct REDAExclusiveArea;
struct DDS_DomainParticipantFactoryImpl;

// The level of a counting condition's exclusive area.
inline constexpr DDS_Long DDS_COUNTING_CONDITION_EA_LEVEL = 40;

struct DDS_CountingConditionImpl {
  // Its presentation condition is _guardCondition's.
  DDS_Condition _condition;
  // Guards the count and the trigger; owned.
  REDAExclusiveArea *_ea;
  DDS_DomainParticipantFactoryImpl *_factory;
  PRESGuardCondition *_guardCondition;
  // Never negative; changed inside _ea, read without it.
  std::atomic<DDS_Long> _count;
};

DDS_CountingCondition *DDS_CountingCondition_newI(DDS_DomainParticipantFactoryImpl *factory);
// Sets up a record of the caller (nothing left made on failure).
DDS_Boolean DDS_CountingCondition_initialize(DDS_CountingCondition *self, DDS_DomainParticipantFactoryImpl *factory,
                                             void *userObject);
// False, everything kept, when the guard condition cannot be deleted.
DDS_Boolean DDS_CountingCondition_finalize(DDS_CountingCondition *self);

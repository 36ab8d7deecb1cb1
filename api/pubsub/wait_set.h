// The wait-set record and the internal operations the object interface and the asynchronous wait
// set build their own waits from: a wait that stays open on success, the walk over its active
// conditions, and the end of the wait.
#pragma once

#include <cstdint>

#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_wait_set.h"

struct PRESWaitSet;
struct REDAExclusiveArea;
struct REDAWorker;

// The level of a wait set's exclusive area: above the areas of the conditions attached to it.
inline constexpr DDS_Long DDS_WAITSET_EA_LEVEL = 70;

struct DDS_WaitSet {
  // Owned; set together with _ea and _factory, only when all three could be made.
  PRESWaitSet *_presentationWaitSet{};
  // Owned; handed to the presentation wait set, which enters it for every operation.
  REDAExclusiveArea *_ea{};
  // Read and written only by get_user_objectI and set_user_objectI.
  void *_userObject{};
  // Not owned: the factory whose workers every operation runs with.
  DDS_DomainParticipantFactory *_factory{};

  DDS_WaitSet() = default;
  DDS_WaitSet(const DDS_WaitSet &) = delete;
  DDS_WaitSet &operator=(const DDS_WaitSet &) = delete;
};

// A wait set of factory with the given count and delay, or null (logged).
DDS_WaitSet *DDS_WaitSet_newI(DDS_DomainParticipantFactory *factory, DDS_Long max_event_count,
                              const DDS_Duration_t *max_event_delay);
// Sets up self; false (logged, nothing left made) on failure.
DDS_Boolean DDS_WaitSet_initializeI(DDS_WaitSet *self, DDS_DomainParticipantFactory *factory,
                                    DDS_Long max_event_count, const DDS_Duration_t *max_event_delay);

// Blocks as DDS_WaitSet_wait does, without touching active_conditions. OK leaves the wait open,
// with the wait set's area held by the calling thread, until DDS_WaitSet_end_waitI; any other
// result has closed it.
DDS_ReturnCode_t DDS_WaitSet_waitI(DDS_WaitSet *self, DDS_ConditionSeq *active_conditions,
                                   const DDS_Duration_t *timeout);
void DDS_WaitSet_end_waitI(DDS_WaitSet *self);
// Fills seq with the active, unmasked conditions (active_only) or with every attached one.
DDS_ReturnCode_t DDS_WaitSet_get_conditionsI(DDS_WaitSet *self, DDS_ConditionSeq *seq, DDS_Boolean active_only,
                                             REDAWorker *worker);
// The walk over the conditions: the start takes the wait set's area and gives the number of
// active (active_only) or attached conditions (0 without a worker); get_next gives one at a time,
// null at the end; the end releases the area.
DDS_Long DDS_WaitSet_start_conditions_iteratorI(DDS_WaitSet *self, DDS_Boolean active_only);
DDS_Condition *DDS_WaitSet_get_next_conditionI(DDS_WaitSet *self, DDS_Boolean active_only);
void DDS_WaitSet_end_conditions_iteratorI(DDS_WaitSet *self);

// The calling thread's worker of the wait set's factory, or null (logged).
REDAWorker *DDS_WaitSet_get_workerI(DDS_WaitSet *self);
// The record's factory; the process's factory instance is stored first when it holds none.
DDS_DomainParticipantFactory *DDS_WaitSet_get_participant_factoryI(DDS_WaitSet *self);
void *DDS_WaitSet_get_user_objectI(const DDS_WaitSet *self);
void DDS_WaitSet_set_user_objectI(DDS_WaitSet *self, void *object);
// The size of the record in octets.
DDS_Long DDS_WaitSet_sizeofI();

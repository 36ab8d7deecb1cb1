// The object interface's wait set: the application attaches conditions and blocks in wait until
// at least one of them triggers or a time-out passes; wait lists the triggered conditions as the
// application's own DDSCondition pointers.
//
// Ownership: a DDSWaitSet is a value the application makes (on the stack or with new) and
// destroys; it owns its implementation, which owns the function-interface wait set, and all go
// with it. It cannot be copied. It owns neither the attached conditions (deleting a wait set
// leaves them usable and attachable elsewhere) nor the sequences given to it.
//
// Threads: wait blocks the calling thread; other threads may attach, detach and trigger
// conditions meanwhile. A second wait while one is in progress gives PRECONDITION_NOT_MET.
// Constructing, swapping and destroying a wait set must not race with its use.
#pragma once

#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"
#include "korvane/dds_wait_set.h"
#include "korvane/object_entity_sequences.h"

class DDSCondition;
class DDSWaitSet_impl;

class DDSWaitSet {
 public:
  // A wait set of the process's participant factory with the default property (one event wakes
  // the waiter, no delay limit).
  DDSWaitSet();
  // A wait set of the process's participant factory with the given property.
  explicit DDSWaitSet(const DDS_WaitSetProperty_t &property);
  // A wait set of the given function-interface factory with the given property.
  DDSWaitSet(DDS_DomainParticipantFactory *factory, const DDS_WaitSetProperty_t &property);
  DDSWaitSet(const DDSWaitSet &) = delete;
  DDSWaitSet &operator=(const DDSWaitSet &) = delete;

  virtual DDSWaitSet_impl *get_implI();
  // Exchanges the wait sets behind this object and other; returns other.
  virtual DDSWaitSet &swap_implI(DDSWaitSet &other);
  // Blocks until an attached condition triggers or timeout passes. OK fills active_conditions
  // with the triggered conditions (an owning sequence grows; a loaned one too short keeps what
  // fits and gives OUT_OF_RESOURCES); any other result (TIMEOUT among them) leaves it empty.
  virtual DDS_ReturnCode_t wait(DDSConditionSeq &active_conditions, const DDS_Duration_t &timeout);
  // BAD_PARAMETER for a null condition.
  virtual DDS_ReturnCode_t attach_condition(DDSCondition *condition);
  // BAD_PARAMETER for a null condition; PRECONDITION_NOT_MET when it is not attached.
  virtual DDS_ReturnCode_t detach_condition(DDSCondition *condition);
  // Every attached condition, triggered or not.
  virtual DDS_ReturnCode_t get_conditions(DDSConditionSeq &attached_conditions);
  virtual DDS_ReturnCode_t set_property(const DDS_WaitSetProperty_t &property);
  virtual DDS_ReturnCode_t get_property(DDS_WaitSetProperty_t &property);
  // Deletes the implementation and with it the function-interface wait set.
  virtual ~DDSWaitSet();

 protected:
  // Stores impl as the implementation (the implementation's own constructors pass null).
  explicit DDSWaitSet(DDSWaitSet_impl *impl) : impl_(impl) {}

 private:
  DDSWaitSet_impl *impl_;
};

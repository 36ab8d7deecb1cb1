// The implementation behind a DDSWaitSet: it wraps one function-interface wait set and turns the
// function interface's conditions back into the application's DDSCondition pointers.
#pragma once

#include "korvane/object_wait_set.h"

struct DDS_WaitSet;

class DDSWaitSet_impl : public DDSWaitSet {
 public:
  DDSWaitSet_impl();
  explicit DDSWaitSet_impl(const DDS_WaitSetProperty_t &property);
  // With a null factory (the process's factory could not be made) the object exists without a
  // function-interface wait set, and every operation answers BAD_PARAMETER.
  DDSWaitSet_impl(DDS_DomainParticipantFactory *factory, const DDS_WaitSetProperty_t &property);
  ~DDSWaitSet_impl() override;

  DDSWaitSet_impl *get_implI() override { return this; }
  DDS_ReturnCode_t wait(DDSConditionSeq &active_conditions, const DDS_Duration_t &timeout) override;
  DDS_ReturnCode_t attach_condition(DDSCondition *condition) override;
  DDS_ReturnCode_t detach_condition(DDSCondition *condition) override;
  DDS_ReturnCode_t get_conditions(DDSConditionSeq &attached_conditions) override;
  DDS_ReturnCode_t set_property(const DDS_WaitSetProperty_t &property) override;
  DDS_ReturnCode_t get_property(DDS_WaitSetProperty_t &property) override;
  virtual DDSWaitSet_impl *get_impl2I() { return this; }

  // The wrapped function-interface wait set; null when it could not be made.
  DDS_WaitSet *get_c_waitsetI() const { return waitSet_; }

 private:
  DDS_WaitSet *waitSet_ = nullptr;
};

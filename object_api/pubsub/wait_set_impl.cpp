#include "object_api/pubsub/wait_set_impl.h"

#include <new>

#include "api/base/api_log.h"
#include "api/pubsub/condition.h"
#include "api/pubsub/wait_set.h"
#include "korvane/dds_log.h"
#include "korvane/object_condition.h"
#include "korvane/object_participant_factory.h"
#include "object_api/pubsub/condition_impl.h"
#include "platform/log.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
constexpr const char *CONVERSION = "DDS_get_conditionsI";

const DDS_WaitSetProperty_t kDefaultProperty{};

// The function-interface wait set of factory with property; null without a factory (nothing is
// made then) or when the function interface could not make one (it has logged).
DDS_WaitSet *newWaitSet(DDS_DomainParticipantFactory *factory, const DDS_WaitSetProperty_t &property) {
  if (factory == nullptr) {
    return nullptr;
  }
  return DDS_WaitSet_newI(factory, property.max_event_count, &property.max_event_delay);
}

// The process's function-interface factory, or null when the participant factory cannot be made.
DDS_DomainParticipantFactory *processFactory() {
  DDSDomainParticipantFactory *factory = DDSDomainParticipantFactory::get_instance();
  return factory != nullptr ? factory->get_c_factoryI() : nullptr;
}

// The function-interface condition behind the application's condition.
DDS_Condition *cConditionOf(DDSCondition *condition) {
  DDSCondition_impl *impl = condition->get_implI();
  return impl != nullptr ? impl->get_c_condition() : nullptr;
}

// Lists the wait set's active (activeOnly) or attached conditions in seq as the application's
// own condition pointers. Conditions already stored stay when it fails part way.
DDS_ReturnCode_t convertConditions(DDS_WaitSet *waitSet, DDSConditionSeq &seq, DDS_Boolean activeOnly) {
  const bool owned = seq.has_ownership();
  DDS_Long limit = seq.maximum();
  DDS_ReturnCode_t result = DDS_RETCODE_ERROR;
  // From here to the end of the walk the wait set's area is held: the set cannot change.
  const DDS_Long count = DDS_WaitSet_start_conditions_iteratorI(waitSet, activeOnly);
  do {
    if (owned && count > seq.maximum()) {
      if (!seq.maximum(count)) {
        DDSLog_error(SUB, CONVERSION, &DDS_LOG_SET_FAILURE_s, "maximum");
        break;
      }
      limit = count;
    }
    if (!seq.length(0)) {
      DDSLog_error(SUB, CONVERSION, &DDS_LOG_SET_FAILURE_s, "length");
      break;
    }
    for (DDS_Long index = 0;; ++index) {
      DDS_Condition *condition = DDS_WaitSet_get_next_conditionI(waitSet, activeOnly);
      if (condition == nullptr) {
        result = DDS_RETCODE_OK;
        break;
      }
      if (index >= limit) {
        if (owned) {
          DDSLog_error(SUB, CONVERSION, &QEX_LOG_ANY_FAILURE_s, "length inconsistent with max_length");
        } else {
          DDSLog_warning(SUB, CONVERSION, &QEX_LOG_ANY_FAILURE_s, "sequence out of space");
          result = DDS_RETCODE_OUT_OF_RESOURCES;
        }
        break;
      }
      if (!seq.length(index + 1)) {
        DDSLog_error(SUB, CONVERSION, &DDS_LOG_SET_FAILURE_s, "length");
        break;
      }
      seq[index] = DDSCondition_impl::from_c_conditionI(condition);
    }
  } while (false);
  DDS_WaitSet_end_conditions_iteratorI(waitSet);
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DDSWaitSet: the application's value, forwarding to its implementation

DDSWaitSet::DDSWaitSet() : impl_(new (std::nothrow) DDSWaitSet_impl()) {}
DDSWaitSet::DDSWaitSet(const DDS_WaitSetProperty_t &property)
    : impl_(new (std::nothrow) DDSWaitSet_impl(property)) {}
DDSWaitSet::DDSWaitSet(DDS_DomainParticipantFactory *factory, const DDS_WaitSetProperty_t &property)
    : impl_(new (std::nothrow) DDSWaitSet_impl(factory, property)) {}

DDSWaitSet::~DDSWaitSet() {
  DDSWaitSet_impl *impl = impl_;
  impl_ = nullptr;
  delete impl;
}

DDSWaitSet_impl *DDSWaitSet::get_implI() { return impl_; }

DDSWaitSet &DDSWaitSet::swap_implI(DDSWaitSet &other) {
  DDSWaitSet_impl *mine = impl_;
  impl_ = other.impl_;
  other.impl_ = mine;
  return other;
}

// Without an implementation (its allocation failed) the wait set answers as one without a
// function-interface wait set.
DDS_ReturnCode_t DDSWaitSet::wait(DDSConditionSeq &active_conditions, const DDS_Duration_t &timeout) {
  if (impl_ == nullptr) {
    active_conditions.length(0);
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return impl_->wait(active_conditions, timeout);
}
DDS_ReturnCode_t DDSWaitSet::attach_condition(DDSCondition *condition) {
  return impl_ != nullptr ? impl_->attach_condition(condition) : DDS_RETCODE_BAD_PARAMETER;
}
DDS_ReturnCode_t DDSWaitSet::detach_condition(DDSCondition *condition) {
  return impl_ != nullptr ? impl_->detach_condition(condition) : DDS_RETCODE_BAD_PARAMETER;
}
DDS_ReturnCode_t DDSWaitSet::get_conditions(DDSConditionSeq &attached_conditions) {
  return impl_ != nullptr ? impl_->get_conditions(attached_conditions) : DDS_RETCODE_BAD_PARAMETER;
}
DDS_ReturnCode_t DDSWaitSet::set_property(const DDS_WaitSetProperty_t &property) {
  return impl_ != nullptr ? impl_->set_property(property) : DDS_RETCODE_BAD_PARAMETER;
}
DDS_ReturnCode_t DDSWaitSet::get_property(DDS_WaitSetProperty_t &property) {
  return impl_ != nullptr ? impl_->get_property(property) : DDS_RETCODE_BAD_PARAMETER;
}

// ---------------------------------------------------------------------------------------------
// DDSWaitSet_impl

DDSWaitSet_impl::DDSWaitSet_impl()
    : DDSWaitSet(static_cast<DDSWaitSet_impl *>(nullptr)), waitSet_(newWaitSet(processFactory(), kDefaultProperty)) {}
DDSWaitSet_impl::DDSWaitSet_impl(const DDS_WaitSetProperty_t &property)
    : DDSWaitSet(static_cast<DDSWaitSet_impl *>(nullptr)), waitSet_(newWaitSet(processFactory(), property)) {}
DDSWaitSet_impl::DDSWaitSet_impl(DDS_DomainParticipantFactory *factory, const DDS_WaitSetProperty_t &property)
    : DDSWaitSet(static_cast<DDSWaitSet_impl *>(nullptr)), waitSet_(newWaitSet(factory, property)) {}

DDSWaitSet_impl::~DDSWaitSet_impl() {
  if (waitSet_ != nullptr) {
    DDS_WaitSet_delete(waitSet_);
  }
  waitSet_ = nullptr;
}

DDS_ReturnCode_t DDSWaitSet_impl::attach_condition(DDSCondition *condition) {
  if (condition == nullptr) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (waitSet_ == nullptr) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return DDS_WaitSet_attach_condition(waitSet_, cConditionOf(condition));
}

DDS_ReturnCode_t DDSWaitSet_impl::detach_condition(DDSCondition *condition) {
  if (condition == nullptr) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (waitSet_ == nullptr) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return DDS_WaitSet_dettach_condition(waitSet_, cConditionOf(condition));
}

DDS_ReturnCode_t DDSWaitSet_impl::get_conditions(DDSConditionSeq &attached_conditions) {
  if (waitSet_ == nullptr) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return convertConditions(waitSet_, attached_conditions, DDS_BOOLEAN_FALSE);
}

DDS_ReturnCode_t DDSWaitSet_impl::wait(DDSConditionSeq &active_conditions, const DDS_Duration_t &timeout) {
  if (waitSet_ == nullptr) {
    active_conditions.length(0);
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // The function interface only checks that it is given a sequence: it fills none here, so the
  // application's sequence (whose buffer the middleware heap must never touch) is not handed down.
  DDS_ConditionSeq unused;
  const DDS_ReturnCode_t waited = DDS_WaitSet_waitI(waitSet_, &unused, &timeout);
  if (waited != DDS_RETCODE_OK) {
    active_conditions.length(0);
    return waited;
  }
  const DDS_ReturnCode_t result = convertConditions(waitSet_, active_conditions, DDS_BOOLEAN_TRUE);
  DDS_WaitSet_end_waitI(waitSet_);
  return result;
}

DDS_ReturnCode_t DDSWaitSet_impl::set_property(const DDS_WaitSetProperty_t &property) {
  if (waitSet_ == nullptr) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return DDS_WaitSet_set_property(waitSet_, &property);
}

DDS_ReturnCode_t DDSWaitSet_impl::get_property(DDS_WaitSetProperty_t &property) {
  if (waitSet_ == nullptr) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return DDS_WaitSet_get_property(waitSet_, &property);
}

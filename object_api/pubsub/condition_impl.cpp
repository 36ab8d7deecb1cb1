#include "object_api/pubsub/condition_impl.h"

#include <exception>

#include "api/base/api_log.h"
#include "api/pubsub/condition.h"
#include "api/pubsub/read_condition.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_log.h"
#include "object_api/domain/wrapper_lookup.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// What the function interface calls for a triggered condition with a handler of this interface:
// the handler object with the application's own condition. Nothing the handler throws goes back
// into the middleware.
void onConditionTriggered(void *handler_data, DDS_Condition *condition) {
  auto *handler = static_cast<DDSConditionHandler *>(handler_data);
  if (handler == nullptr) {
    return;
  }
  try {
    handler->on_condition_triggered(DDSCondition_impl::from_c_conditionI(condition));
  } catch (...) {
    DDSLog_error(SUB, "DDSConditionHandler::on_condition_triggered", &DDS_LOG_ANY_s,
                 "exception thrown by a condition handler");
  }
}

}  // namespace

// The interface's own operations reach the implementation.
DDS_Condition *DDSCondition::get_c_conditionI() {
  DDSCondition_impl *impl = get_implI();
  return impl != nullptr ? impl->get_c_condition() : nullptr;
}
DDS_ReturnCode_t DDSCondition::set_handler(DDSConditionHandler *handler) {
  DDSCondition_impl *impl = get_implI();
  return impl != nullptr ? impl->set_handler(handler) : DDS_RETCODE_BAD_PARAMETER;
}
DDSConditionHandler *DDSCondition::get_handler() {
  DDSCondition_impl *impl = get_implI();
  return impl != nullptr ? impl->get_handler() : nullptr;
}
void DDSCondition::dispatch() {
  DDSCondition_impl *impl = get_implI();
  if (impl != nullptr) impl->dispatch();
}

DDS_Boolean DDSCondition_impl::get_trigger_value() { return DDS_Condition_get_trigger_value(condition_); }

DDS_ReturnCode_t DDSCondition_impl::set_handler(DDSConditionHandler *handler) {
  DDS_ConditionHandler record{};
  record.handler_data = handler;
  record.on_condition_triggered = &onConditionTriggered;
  return DDS_Condition_set_handler(condition_, &record);
}

DDSConditionHandler *DDSCondition_impl::get_handler() {
  if (condition_ == nullptr) {
    return nullptr;
  }
  DDS_ConditionHandler record = DDS_Condition_get_handler(condition_);
  // A handler of another kind (the function interface's own, or one set through it) is not an
  // object of this interface.
  if (record.on_condition_triggered != &onConditionTriggered) {
    return nullptr;
  }
  return static_cast<DDSConditionHandler *>(record.handler_data);
}

void DDSCondition_impl::dispatch() { DDS_Condition_dispatch(condition_); }

DDSCondition *DDSCondition_impl::from_c_conditionI(DDS_Condition *condition) {
  return condition != nullptr ? static_cast<DDSCondition *>(DDS_Condition_get_user_objectI(condition)) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Status conditions

namespace {
DDS_Condition *baseOf(DDS_StatusCondition *condition) { return condition != nullptr ? &condition->_base : nullptr; }
DDS_Condition *baseOf(DDS_ReadCondition *condition) {
  return condition != nullptr ? DDS_ReadCondition_as_condition(condition) : nullptr;
}
}  // namespace

DDSStatusCondition_impl::DDSStatusCondition_impl(DDS_StatusCondition *condition, DDSEntity *entity)
    : DDSCondition_impl(baseOf(condition)), statusCondition_(condition), entity_(entity) {}

DDS_Boolean DDSStatusCondition_impl::get_trigger_value() { return DDSCondition_impl::get_trigger_value(); }
DDS_StatusMask DDSStatusCondition_impl::get_enabled_statuses() {
  return DDS_StatusCondition_get_enabled_statuses(statusCondition_);
}
DDS_ReturnCode_t DDSStatusCondition_impl::set_enabled_statuses(DDS_StatusMask mask) {
  return DDS_StatusCondition_set_enabled_statuses(statusCondition_, mask);
}

// ---------------------------------------------------------------------------------------------
// Read conditions

void *DDSReadCondition_impl::operator new(std::size_t, DDS_ReadCondition *condition) noexcept {
  return condition != nullptr ? DDS_Condition_get_user_objectI(DDS_ReadCondition_as_condition(condition)) : nullptr;
}

DDSReadCondition_impl::DDSReadCondition_impl(DDS_ReadCondition *condition)
    : DDSCondition_impl(baseOf(condition)), readCondition_(condition) {
  bind_user_objectI(static_cast<DDSReadCondition *>(this));
}

void DDSReadCondition_impl::bind_user_objectI(DDSCondition *application_part) {
  if (readCondition_ != nullptr) {
    DDS_Condition_set_user_objectI(DDS_ReadCondition_as_condition(readCondition_), application_part);
  }
}

namespace {
// The wrapper in the user-object area of a new condition; null when the function interface made
// none (it has logged) or reserved no area.
template <typename Impl>
Impl *wrapNew(DDS_ReadCondition *condition) {
  if (condition == nullptr) {
    return nullptr;
  }
  void *area = DDS_Condition_get_user_objectI(DDS_ReadCondition_as_condition(condition));
  if (area == nullptr) {
    DDSLog_error(SUB, "DDSReadCondition_impl::createI", &DDS_LOG_GET_FAILURE_s, "condition user object");
    DDS_DataReader_delete_readcondition(DDS_ReadCondition_get_datareader(condition), condition);
    return nullptr;
  }
  return new (condition) Impl(condition);
}
}  // namespace

DDSReadCondition_impl *DDSReadCondition_impl::createI(DDS_DataReader *reader, DDS_SampleStateMask sample_states,
                                                      DDS_ViewStateMask view_states,
                                                      DDS_InstanceStateMask instance_states) {
  return wrapNew<DDSReadCondition_impl>(
      DDS_DataReader_create_readcondition(reader, sample_states, view_states, instance_states));
}

DDSReadCondition_impl *DDSReadCondition_impl::create_w_paramsI(DDS_DataReader *reader,
                                                               const DDS_ReadConditionParams &params) {
  return wrapNew<DDSReadCondition_impl>(DDS_DataReader_create_readcondition_w_params(reader, &params));
}

DDS_ReturnCode_t DDSReadCondition_impl::deleteI(DDS_DataReader *reader, DDSReadCondition_impl *condition) {
  if (condition == nullptr) {
    return DDS_DataReader_delete_readcondition(reader, nullptr);
  }
  return DDS_DataReader_delete_readcondition(reader, condition->get_c_read_conditionI());
}

void DDSReadCondition_impl::finalizeI(void *, void *, REDAWorker *) {}

DDS_Boolean DDSReadCondition_impl::get_trigger_value() { return DDS_Condition_get_trigger_value(baseOf(readCondition_)); }
DDS_SampleStateMask DDSReadCondition_impl::get_sample_state_mask() {
  return DDS_ReadCondition_get_sample_state_mask(readCondition_);
}
DDS_ViewStateMask DDSReadCondition_impl::get_view_state_mask() {
  return DDS_ReadCondition_get_view_state_mask(readCondition_);
}
DDS_InstanceStateMask DDSReadCondition_impl::get_instance_state_mask() {
  return DDS_ReadCondition_get_instance_state_mask(readCondition_);
}
DDS_StreamKindMask DDSReadCondition_impl::get_stream_kind_mask() {
  return DDS_ReadCondition_get_stream_kind_mask(readCondition_);
}
DDSDataReader *DDSReadCondition_impl::get_datareader() {
  return DDSDataReader_impl_typed_reader_ofI(DDS_ReadCondition_get_datareader(readCondition_));
}

// ---------------------------------------------------------------------------------------------
// Query conditions

DDSQueryCondition_impl::DDSQueryCondition_impl(DDS_QueryCondition *condition)
    : DDSReadCondition_impl(condition), queryCondition_(condition) {
  bind_user_objectI(static_cast<DDSQueryCondition *>(this));
}

DDSQueryCondition_impl *DDSQueryCondition_impl::createI(DDS_DataReader *reader, DDS_SampleStateMask sample_states,
                                                        DDS_ViewStateMask view_states,
                                                        DDS_InstanceStateMask instance_states,
                                                        const char *query_expression,
                                                        const DDS_StringSeq &query_parameters) {
  return wrapNew<DDSQueryCondition_impl>(DDS_DataReader_create_querycondition(
      reader, sample_states, view_states, instance_states, query_expression, &query_parameters));
}

DDSQueryCondition_impl *DDSQueryCondition_impl::create_w_paramsI(DDS_DataReader *reader,
                                                                 const DDS_QueryConditionParams &params) {
  return wrapNew<DDSQueryCondition_impl>(DDS_DataReader_create_querycondition_w_params(reader, &params));
}

void DDSQueryCondition_impl::finalizeI(void *, void *, REDAWorker *) {}

DDS_Boolean DDSQueryCondition_impl::get_trigger_value() {
  return DDS_Condition_get_trigger_value(baseOf(queryCondition_)) != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}
DDS_SampleStateMask DDSQueryCondition_impl::get_sample_state_mask() {
  return DDS_ReadCondition_get_sample_state_mask(queryCondition_);
}
DDS_ViewStateMask DDSQueryCondition_impl::get_view_state_mask() {
  return DDS_ReadCondition_get_view_state_mask(queryCondition_);
}
DDS_InstanceStateMask DDSQueryCondition_impl::get_instance_state_mask() {
  return DDS_ReadCondition_get_instance_state_mask(queryCondition_);
}
DDS_StreamKindMask DDSQueryCondition_impl::get_stream_kind_mask() {
  return DDS_ReadCondition_get_stream_kind_mask(queryCondition_);
}
const char *DDSQueryCondition_impl::get_query_expression() {
  return DDS_QueryCondition_get_query_expression(queryCondition_);
}
DDS_ReturnCode_t DDSQueryCondition_impl::get_query_parameters(DDS_StringSeq &query_parameters) {
  return DDS_QueryCondition_get_query_parameters(queryCondition_, &query_parameters);
}
DDS_ReturnCode_t DDSQueryCondition_impl::set_query_parameters(const DDS_StringSeq &query_parameters) {
  return DDS_QueryCondition_set_query_parameters(queryCondition_, &query_parameters);
}

// ---------------------------------------------------------------------------------------------
// Index conditions

DDSIndexCondition_impl::DDSIndexCondition_impl(DDS_IndexCondition *condition)
    : DDSReadCondition_impl(condition), indexCondition_(condition) {
  bind_user_objectI(static_cast<DDSIndexCondition *>(this));
}

DDSIndexCondition_impl *DDSIndexCondition_impl::createI(DDS_DataReader *reader, DDS_SampleStateMask sample_states,
                                                        DDS_ViewStateMask view_states,
                                                        DDS_InstanceStateMask instance_states,
                                                        const char *index_name, const DDS_SampleInfo *sample_info) {
  return wrapNew<DDSIndexCondition_impl>(DDS_DataReader_create_indexcondition(
      reader, sample_states, view_states, instance_states, index_name, sample_info));
}

void DDSIndexCondition_impl::finalizeI(void *, void *, REDAWorker *) {}

DDS_Boolean DDSIndexCondition_impl::get_trigger_value() {
  return DDS_Condition_get_trigger_value(baseOf(indexCondition_)) != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}
DDS_SampleStateMask DDSIndexCondition_impl::get_sample_state_mask() {
  return DDS_ReadCondition_get_sample_state_mask(indexCondition_);
}
DDS_ViewStateMask DDSIndexCondition_impl::get_view_state_mask() {
  return DDS_ReadCondition_get_view_state_mask(indexCondition_);
}
DDS_InstanceStateMask DDSIndexCondition_impl::get_instance_state_mask() {
  return DDS_ReadCondition_get_instance_state_mask(indexCondition_);
}
DDS_StreamKindMask DDSIndexCondition_impl::get_stream_kind_mask() {
  return DDS_ReadCondition_get_stream_kind_mask(indexCondition_);
}

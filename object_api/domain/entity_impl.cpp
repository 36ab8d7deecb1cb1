#include "object_api/domain/entity_impl.h"

#include "api/base/api_log.h"
#include "api/domain/entity.h"
#include "api/pubsub/condition.h"
#include "korvane/dds_log.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

DDS_StatusCondition *statusConditionOf(DDS_Entity *entity) {
  return entity != nullptr ? DDS_Entity_get_statuscondition(entity) : nullptr;
}
}  // namespace

void *DDSEntity_impl::operator new(std::size_t, DDS_Entity *entity) noexcept {
  return entity != nullptr ? DDS_Entity_get_user_objectI(entity) : nullptr;
}

DDSEntity_impl::DDSEntity_impl(DDS_Entity *cEntity)
    : statusCondition_(statusConditionOf(cEntity), static_cast<DDSEntity *>(this)), entity_(nullptr) {
  static const char *const METHOD = "DDSEntity_impl::DDSEntity_impl";
  bool bound = true;
  DDSLog_precondition(SUB, METHOD, cEntity == 0, {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s,
                 "object-interface entity wrapping a null function-interface entity");
    bound = false;
  });
  entity_ = cEntity;
  DDS_StatusCondition *condition = statusCondition_.get_c_status_condition();
  if (bound && condition != nullptr) {
    DDS_Condition_set_user_objectI(&condition->_base, statusCondition_.get_impl2I());
  }
}

DDSEntity_impl::~DDSEntity_impl() { entity_ = nullptr; }

DDS_ReturnCode_t DDSEntity_impl::enable() { return DDS_Entity_enable(entity_); }
DDSStatusCondition *DDSEntity_impl::get_statuscondition() { return &statusCondition_; }
DDS_StatusMask DDSEntity_impl::get_status_changes() { return DDS_Entity_get_status_changes(entity_); }
DDS_InstanceHandle_t DDSEntity_impl::get_instance_handle() { return DDS_Entity_get_instance_handle(entity_); }
DDS_ReturnCode_t DDSEntity_impl::lock() { return DDS_Entity_lock(entity_); }
DDS_ReturnCode_t DDSEntity_impl::unlock() { return DDS_Entity_unlock(entity_); }

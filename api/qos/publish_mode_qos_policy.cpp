#include <cstring>

#include "api/base/api_log.h"
#include "api/qos/publication_qos_policies.h"
#include "korvane/dds_string.h"

const char *const DDS_DEFAULT_FLOW_CONTROLLER_NAME = "DDS_DEFAULT_FLOW_CONTROLLER_NAME";
const char *const DDS_FIXED_RATE_FLOW_CONTROLLER_NAME = "DDS_FIXED_RATE_FLOW_CONTROLLER_NAME";
const char *const DDS_ON_DEMAND_FLOW_CONTROLLER_NAME = "DDS_ON_DEMAND_FLOW_CONTROLLER_NAME";

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

bool isBuiltinName(const char *name) {
  return name == DDS_DEFAULT_FLOW_CONTROLLER_NAME || name == DDS_FIXED_RATE_FLOW_CONTROLLER_NAME ||
         name == DDS_ON_DEMAND_FLOW_CONTROLLER_NAME;
}

}  // namespace

DDS_PublishModeQosPolicy::DDS_PublishModeQosPolicy() { DDS_PublishModeQosPolicy_initialize(this); }

DDS_PublishModeQosPolicy::~DDS_PublishModeQosPolicy() { DDS_PublishModeQosPolicy_finalize(this); }

void DDS_PublishModeQosPolicy_initialize(DDS_PublishModeQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_PublishModeQosPolicy_initialize", self == nullptr, "self", return);
  self->kind = DDS_SYNCHRONOUS_PUBLISH_MODE_QOS;
  // The constant is never written through: the policy frees or replaces only names it owns.
  self->flow_controller_name = const_cast<char *>(DDS_DEFAULT_FLOW_CONTROLLER_NAME);
  self->priority = DDS_PUBLICATION_PRIORITY_UNDEFINED;
}

void DDS_PublishModeQosPolicy_finalizeI(DDS_PublishModeQosPolicy *self) {
  if (self->flow_controller_name != nullptr && !isBuiltinName(self->flow_controller_name)) {
    DDS_String_free(self->flow_controller_name);
  }
  self->flow_controller_name = nullptr;
}

DDS_PublishModeQosPolicy *DDS_PublishModeQosPolicy_get_default(DDS_PublishModeQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_PublishModeQosPolicy_get_default", self == nullptr, "self", return nullptr);
  DDS_PublishModeQosPolicy_finalizeI(self);
  DDS_PublishModeQosPolicy_initialize(self);
  return self;
}

void DDS_PublishModeQosPolicy_finalize(DDS_PublishModeQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_PublishModeQosPolicy_finalize", self == nullptr, "self", return);
  DDS_PublishModeQosPolicy_finalizeI(self);
}

DDS_PublishModeQosPolicy *DDS_PublishModeQosPolicy_copy(DDS_PublishModeQosPolicy *self,
                                                        const DDS_PublishModeQosPolicy *src) {
  static const char *const METHOD = "DDS_PublishModeQosPolicy_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, src == nullptr, "src", return nullptr);
  self->kind = src->kind;
  self->priority = src->priority;
  if (self->flow_controller_name != src->flow_controller_name) {
    DDS_PublishModeQosPolicy_finalizeI(self);
    if (src->flow_controller_name != nullptr) {
      self->flow_controller_name = DDS_String_dup(src->flow_controller_name);
      if (self->flow_controller_name == nullptr) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "flow_controller_name");
        return nullptr;
      }
    }
  } else if (self->flow_controller_name != nullptr && isBuiltinName(self->flow_controller_name)) {
    // The copy owns its name even where the source points at a built-in constant.
    self->flow_controller_name = DDS_String_dup(src->flow_controller_name);
    if (self->flow_controller_name == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "flow_controller_name");
      return nullptr;
    }
  }
  return self;
}

DDS_Boolean DDS_PublishModeQosPolicy_equals(const DDS_PublishModeQosPolicy *left,
                                            const DDS_PublishModeQosPolicy *right) {
  static const char *const METHOD = "DDS_PublishModeQosPolicy_equals";
  DDSLog_checkParameter(SUB, METHOD, left == nullptr, "left", return DDS_BOOLEAN_FALSE);
  DDSLog_checkParameter(SUB, METHOD, right == nullptr, "right", return DDS_BOOLEAN_FALSE);
  if (left->kind != right->kind || left->priority != right->priority) return DDS_BOOLEAN_FALSE;
  if (left->flow_controller_name == nullptr || right->flow_controller_name == nullptr) {
    return left->flow_controller_name == right->flow_controller_name ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  return std::strcmp(left->flow_controller_name, right->flow_controller_name) == 0 ? DDS_BOOLEAN_TRUE
                                                                                   : DDS_BOOLEAN_FALSE;
}

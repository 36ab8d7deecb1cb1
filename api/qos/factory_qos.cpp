#include "api/qos/factory_qos.h"

#include "api/base/api_log.h"
#include "api/qos/qos_policy_support.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr DDS_Long DEFAULT_MAX_OBJECTS_PER_THREAD = 1024;
constexpr DDS_Long MAX_MAX_OBJECTS_PER_THREAD = 1000000000;

DDS_StringSeq *mut(const DDS_StringSeq *s) { return const_cast<DDS_StringSeq *>(s); }

void finalizeOwned(DDS_StringSeq *s) {
  if (!s->has_ownership()) return;
  if (!DDS_StringSeq_finalize(s)) {
    DDSLog_error(SUB, "DDS_ProfileQosPolicy_finalize", &DDS_LOG_SEQUENCE_NOT_OWNER);
  }
}

bool unequal(const char *policy) {
  DDS_QosPolicy_print_unequalI("DDS_DomainParticipantFactoryQos_equals", policy);
  return false;
}
}  // namespace

void DDS_ProfileQosPolicy_get_default(DDS_ProfileQosPolicy *self) {
  DDS_StringSeq_initialize(&self->string_profile);
  DDS_StringSeq_initialize(&self->url_profile);
  DDS_StringSeq_initialize(&self->string_profile_dtd);
  self->ignore_user_profile = DDS_BOOLEAN_FALSE;
  self->ignore_environment_profile = DDS_BOOLEAN_FALSE;
  self->ignore_resource_profile = DDS_BOOLEAN_FALSE;
  self->ignore_is_default_qos = DDS_BOOLEAN_FALSE;
}

DDS_ProfileQosPolicy *DDS_ProfileQosPolicy_copy(DDS_ProfileQosPolicy *self, const DDS_ProfileQosPolicy *from) {
  static const char *const METHOD = "DDS_ProfileQosPolicy_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, from == nullptr, "from", return nullptr);
  self->ignore_resource_profile = from->ignore_resource_profile;
  self->ignore_environment_profile = from->ignore_environment_profile;
  self->ignore_user_profile = from->ignore_user_profile;
  if (DDS_StringSeq_copy(&self->string_profile, &from->string_profile) == nullptr ||
      DDS_StringSeq_copy(&self->url_profile, &from->url_profile) == nullptr ||
      DDS_StringSeq_copy(&self->string_profile_dtd, &from->string_profile_dtd) == nullptr) {
    return nullptr;
  }
  self->ignore_is_default_qos = from->ignore_is_default_qos;
  return self;
}

DDS_Boolean DDS_ProfileQosPolicy_equals(const DDS_ProfileQosPolicy *left, const DDS_ProfileQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  return DDS_StringSeq_equals(mut(&left->string_profile), mut(&right->string_profile)) &&
         DDS_StringSeq_equals(mut(&left->url_profile), mut(&right->url_profile)) &&
         DDS_StringSeq_equals(mut(&left->string_profile_dtd), mut(&right->string_profile_dtd)) &&
         left->ignore_resource_profile == right->ignore_resource_profile &&
         left->ignore_user_profile == right->ignore_user_profile &&
         left->ignore_environment_profile == right->ignore_environment_profile &&
         left->ignore_is_default_qos == right->ignore_is_default_qos;
}

void DDS_ProfileQosPolicy_finalize(DDS_ProfileQosPolicy *self) {
  finalizeOwned(&self->string_profile);
  finalizeOwned(&self->url_profile);
  finalizeOwned(&self->string_profile_dtd);
}

DDS_Boolean DDS_ProfileQosPolicy_is_consistentI(const DDS_ProfileQosPolicy *) { return DDS_BOOLEAN_TRUE; }

void DDS_SystemResourceLimitsQosPolicy_get_default(DDS_SystemResourceLimitsQosPolicy *self) {
  self->max_objects_per_thread = DEFAULT_MAX_OBJECTS_PER_THREAD;
}

DDS_Boolean DDS_SystemResourceLimitsQosPolicy_equals(const DDS_SystemResourceLimitsQosPolicy *left,
                                                     const DDS_SystemResourceLimitsQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  return left->max_objects_per_thread == right->max_objects_per_thread;
}

DDS_Boolean DDS_SystemResourceLimitsQosPolicy_is_consistentI(const DDS_SystemResourceLimitsQosPolicy *self) {
  if (self->max_objects_per_thread < 1 || self->max_objects_per_thread > MAX_MAX_OBJECTS_PER_THREAD) {
    DDSLog_error(SUB, "DDS_SystemResourceLimitsQosPolicy_is_consistentI", &DDS_LOG_INCONSISTENT_POLICY_s,
                 "max_objects_per_thread");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_ReturnCode_t DDS_DomainParticipantFactoryQos_initialize(DDS_DomainParticipantFactoryQos *self) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipantFactoryQos_initialize", self == nullptr, "self",
                        return DDS_RETCODE_BAD_PARAMETER);
  self->entity_factory.autoenable_created_entities = DDS_BOOLEAN_TRUE;
  DDS_SystemResourceLimitsQosPolicy_get_default(&self->resource_limits);
  DDS_ProfileQosPolicy_get_default(&self->profile);
  DDS_LoggingQosPolicy_get_default(&self->logging);
  return DDS_RETCODE_OK;
}

void DDS_DomainParticipantFactoryQos_get_defaultI(DDS_DomainParticipantFactoryQos *qos) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipantFactoryQos_get_defaultI", qos == nullptr, "qos (NULL)", return);
  qos->entity_factory.autoenable_created_entities = DDS_BOOLEAN_TRUE;
  DDS_SystemResourceLimitsQosPolicy_get_default(&qos->resource_limits);
  DDS_ProfileQosPolicy_get_default(&qos->profile);
  DDS_LoggingQosPolicy_get_default(&qos->logging);
}

DDS_ReturnCode_t DDS_DomainParticipantFactoryQos_copy(DDS_DomainParticipantFactoryQos *out,
                                                      const DDS_DomainParticipantFactoryQos *in) {
  static const char *const METHOD = "DDS_DomainParticipantFactoryQos_copy";
  DDSLog_checkParameter(SUB, METHOD, out == nullptr, "out", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, in == nullptr, "in", return DDS_RETCODE_BAD_PARAMETER);
  out->entity_factory = in->entity_factory;
  out->resource_limits = in->resource_limits;
  if (DDS_ProfileQosPolicy_copy(&out->profile, &in->profile) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "profile");
    return DDS_RETCODE_ERROR;
  }
  if (DDS_LoggingQosPolicy_copy(&out->logging, &in->logging) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "logging");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_Boolean DDS_DomainParticipantFactoryQos_equals(const DDS_DomainParticipantFactoryQos *left,
                                                   const DDS_DomainParticipantFactoryQos *right) {
  DDS_EQUALS_NULLS(left, right);
  if (!DDS_EntityFactoryQosPolicy_equals(&left->entity_factory, &right->entity_factory)) {
    return unequal("DDS_EntityFactoryQosPolicy");
  }
  if (!DDS_LoggingQosPolicy_equals(&left->logging, &right->logging)) return unequal("DDS_LoggingQosPolicy");
  if (!DDS_ProfileQosPolicy_equals(&left->profile, &right->profile)) return unequal("DDS_ProfileQosPolicy");
  if (!DDS_SystemResourceLimitsQosPolicy_equals(&left->resource_limits, &right->resource_limits)) {
    return unequal("DDS_SystemResourceLimitsQosPolicy");
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_ReturnCode_t DDS_DomainParticipantFactoryQos_finalize(DDS_DomainParticipantFactoryQos *self) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipantFactoryQos_finalize", self == nullptr, "self",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDS_ProfileQosPolicy_finalize(&self->profile);
  DDS_LoggingQosPolicy_finalize(&self->logging);
  return DDS_RETCODE_OK;
}

DDS_Boolean DDS_DomainParticipantFactoryQos_is_consistentI(const DDS_DomainParticipantFactoryQos *qos) {
  static const char *const METHOD = "DDS_DomainParticipantFactoryQos_is_consistentI";
  if (!DDS_SystemResourceLimitsQosPolicy_is_consistentI(&qos->resource_limits)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "resource_limits");
    return DDS_BOOLEAN_FALSE;
  }
  (void)DDS_ProfileQosPolicy_is_consistentI(&qos->profile);
  if (!DDS_LoggingQosPolicy_is_consistent(&qos->logging)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "logging");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_DomainParticipantFactoryQos_check_immutableI(const DDS_DomainParticipantFactoryQos *current,
                                                             const DDS_DomainParticipantFactoryQos *requested,
                                                             DDS_Boolean inUse, DDS_Long capacityInForce) {
  static const char *const METHOD = "DDS_DomainParticipantFactoryQos_check_immutableI";
  const DDS_Long wanted = requested->resource_limits.max_objects_per_thread;
  if (inUse && wanted != current->resource_limits.max_objects_per_thread) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "resource_limits.max_objects_per_thread");
    return DDS_BOOLEAN_FALSE;
  }
  if (wanted > capacityInForce) {
    // Told whenever the module's errors are on, whatever its submodule mask.
    if ((DDSLog_g_module.instrumentationMask.load(std::memory_order_relaxed) & QEXLog_LEVEL_ERROR) != 0) {
      QEXLog_printf("%s:resource_limits.max_objects_per_thread was already set to %d by another "
                    "DomainParticipantFactory and cannot be increased to %d\n",
                    METHOD, static_cast<int>(capacityInForce), static_cast<int>(wanted));
    }
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

/*
 * Manages the life of a small heap record that holds two callbacks and a user pointer, and
 * forwards type registration to one of them. Creation leaves all three fields null, so whoever
 * fills the record must set the registration callback before registering a type. Deletion goes
 * through finalize, which hands the user pointer to the cleanup callback, and then frees the
 * record itself.
 */
#include "api/builtin/proxy_type_support.h"

#include "platform/heap.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_BUILTIN_TYPE_SUPPORT;
}  // namespace

DDS_ProxyTypeSupport *DDS_ProxyTypeSupport_new() {
  constexpr const char *METHOD = "DDS_ProxyTypeSupport_new";
  DDS_ProxyTypeSupport *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, DDS_PROXY_TYPE_SUPPORT_TYPE_NAME, DDSLog_g_module, SUB, METHOD) ==
      nullptr) {
    return nullptr;
  }
  if (!DDS_ProxyTypeSupport_initialize(self)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "ProxyTypeSupport object");
    // The record is freed directly because no callback or user data has been set at this point.
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

DDS_Boolean DDS_ProxyTypeSupport_initialize(DDS_ProxyTypeSupport *self) {
  DDSLog_precondition(SUB, "DDS_ProxyTypeSupport_initialize", self == (0), return DDS_BOOLEAN_FALSE);
  self->registerType = nullptr;
  self->finalize = nullptr;
  self->userData = nullptr;
  return DDS_BOOLEAN_TRUE;
}

void DDS_ProxyTypeSupport_finalize(DDS_ProxyTypeSupport *self) {
  DDSLog_precondition(SUB, "DDS_ProxyTypeSupport_finalize", self == (0), return);
  // Cleared before the call, so a second finalize never releases the object again.
  DDS_ProxyTypeSupport_FinalizeFunction finalize = self->finalize;
  void *userData = self->userData;
  self->registerType = nullptr;
  self->finalize = nullptr;
  self->userData = nullptr;
  // The cleanup callback is optional; without one the user pointer is just dropped.
  if (finalize != nullptr) {
    finalize(userData);
  }
}

void DDS_ProxyTypeSupport_delete(DDS_ProxyTypeSupport *self) {
  DDSLog_precondition(SUB, "DDS_ProxyTypeSupport_delete", self == (0), return);
  DDS_ProxyTypeSupport_finalize(self);
  QEXOsapiHeap_freeStructure(self);
}

DDS_ReturnCode_t DDS_ProxyTypeSupport_registerType(DDS_ProxyTypeSupport *self, DDS_DomainParticipant *participant,
                                                   const char *registeredTypeName) {
  // An unset callback is refused like a null record, so a freshly initialized or finalized record
  // cannot register.
  DDSLog_precondition(SUB, "DDS_ProxyTypeSupport_registerType", self == (0) || self->registerType == (0),
                      return DDS_RETCODE_BAD_PARAMETER);
  return self->registerType(participant, registeredTypeName, self->userData);
}

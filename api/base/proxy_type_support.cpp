#include "api/base/proxy_type_support.h"

#include "containers/string.h"
#include "platform/heap.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_XML_ENTITY;

// The user proxy keeps the application's register function as its object.
void *DDS_UserProxyTypeSupport_toUserData(DDS_UserProxyTypeSupport_RegisterTypeFunction fcn) {
  return reinterpret_cast<void *>(fcn);
}

DDS_UserProxyTypeSupport_RegisterTypeFunction DDS_UserProxyTypeSupport_fromUserData(void *userData) {
  return reinterpret_cast<DDS_UserProxyTypeSupport_RegisterTypeFunction>(userData);
}

void DDS_UserProxyTypeSupport_finalize(void *) {}
}  // namespace

DDS_ProxyTypeSupport *DDS_UserProxyTypeSupport_new(DDS_UserProxyTypeSupport_RegisterTypeFunction userRegisterTypeFcn) {
  constexpr const char *METHOD = "DDS_UserProxyTypeSupport_new";
  DDS_ProxyTypeSupport *self = DDS_ProxyTypeSupport_new();
  if (self == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "ProxyTypeSupport");
    return nullptr;
  }
  if (!DDS_UserProxyTypeSupport_initialize(self, userRegisterTypeFcn)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "UserProxyTypeSupport object");
    DDS_ProxyTypeSupport_delete(self);
    return nullptr;
  }
  return self;
}

DDS_Boolean DDS_UserProxyTypeSupport_initialize(DDS_ProxyTypeSupport *self,
                                                DDS_UserProxyTypeSupport_RegisterTypeFunction userRegisterTypeFcn) {
  DDSLog_precondition(SUB, "DDS_UserProxyTypeSupport_initialize",
                      self == ((void *)0) || userRegisterTypeFcn == ((void *)0), return DDS_BOOLEAN_FALSE);
  self->registerType = DDS_UserProxyTypeSupport_registerType;
  self->finalize = DDS_UserProxyTypeSupport_finalize;
  self->userData = DDS_UserProxyTypeSupport_toUserData(userRegisterTypeFcn);
  return DDS_BOOLEAN_TRUE;
}

DDS_ReturnCode_t DDS_UserProxyTypeSupport_registerType(DDS_DomainParticipant *participant,
                                                       const char *registeredTypeName, void *userData) {
  constexpr const char *METHOD = "DDS_UserProxyTypeSupport_registerType";
  DDSLog_precondition(SUB, METHOD,
                      participant == ((void *)0) || registeredTypeName == ((void *)0) || userData == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t result = DDS_UserProxyTypeSupport_fromUserData(userData)(participant, registeredTypeName);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "Register type");
  }
  return result;
}

DDS_ProxyTypeSupport *DDS_DynamicDataProxyTypeSupport_new(const DDS_TypeCode *typecode,
                                                          const DDS_DynamicDataTypeProperty_t *ddProperties) {
  constexpr const char *METHOD = "DDS_DynamicDataProxyTypeSupport_new";
  DDS_ProxyTypeSupport *self = DDS_ProxyTypeSupport_new();
  if (self == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "ProxyTypeSupport");
    return nullptr;
  }
  if (!DDS_DynamicDataProxyTypeSupport_initialize(self, typecode, ddProperties)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "DynamicDataProxyTypeSupport object");
    DDS_ProxyTypeSupport_delete(self);
    return nullptr;
  }
  return self;
}

DDS_Boolean DDS_DynamicDataProxyTypeSupport_initialize(DDS_ProxyTypeSupport *self, const DDS_TypeCode *typecode,
                                                       const DDS_DynamicDataTypeProperty_t *ddProperties) {
  constexpr const char *METHOD = "DDS_DynamicDataProxyTypeSupport_initialize";
  DDSLog_precondition(SUB, METHOD,
                      self == ((void *)0) || typecode == ((void *)0) || ddProperties == ((void *)0),
                      return DDS_BOOLEAN_FALSE);
  DDS_DynamicDataTypeSupport *typeSupport = DDS_DynamicDataTypeSupport_new(typecode, ddProperties);
  if (typeSupport == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "DynamicDataProxyTypeSupport object");
    return DDS_BOOLEAN_FALSE;
  }
  self->userData = typeSupport;
  self->registerType = DDS_DynamicDataProxyTypeSupport_registerTupe;
  self->finalize = DDS_DynamicDataProxyTypeSupport_finalize;
  return DDS_BOOLEAN_TRUE;
}

void DDS_DynamicDataProxyTypeSupport_finalize(void *userData) {
  if (userData != nullptr) {
    DDS_DynamicDataTypeSupport_delete(static_cast<DDS_DynamicDataTypeSupport *>(userData));
  }
}

DDS_ReturnCode_t DDS_DynamicDataProxyTypeSupport_registerTupe(DDS_DomainParticipant *participant,
                                                              const char *registeredTypeName, void *userData) {
  constexpr const char *METHOD = "DDS_DynamicDataProxyTypeSupport_registerTupe";
  DDSLog_precondition(SUB, METHOD,
                      participant == ((void *)0) || registeredTypeName == ((void *)0) || userData == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t result = DDS_DynamicDataTypeSupport_register_type(
      static_cast<DDS_DynamicDataTypeSupport *>(userData), participant, registeredTypeName);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "Register the type");
  }
  return result;
}

// The two type-support entries of the default plug-in support table.
DDS_ProxyTypeSupport *DDS_DefaultPluginSupport_create_dynamicdata_proxy_type_support(
    const DDS_TypeCode *typecode, const DDS_DynamicDataTypeProperty_t *ddProperties) {
  return DDS_DynamicDataProxyTypeSupport_new(typecode, ddProperties);
}

DDS_ProxyTypeSupport *DDS_DefaultPluginSupport_create_user_proxy_type_support(
    DDS_UserProxyTypeSupport_RegisterTypeFunction userRegisterTypeFcn) {
  return DDS_UserProxyTypeSupport_new(userRegisterTypeFcn);
}

DDS_ProxyTypeSupportInfo *DDS_ProxyTypeSupportInfo_new(const DDS_InstanceHandle_t *participantHandle,
                                                       const char *typeName, DDS_ProxyTypeSupport *proxyTypeSupport) {
  constexpr const char *METHOD = "DDS_ProxyTypeSupportInfo_new";
  DDS_ProxyTypeSupportInfo *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_ProxyTypeSupportInfo", DDSLog_g_module, SUB, METHOD) ==
      nullptr) {
    return nullptr;
  }
  if (!DDS_ProxyTypeSupportInfo_initialize(self, participantHandle, typeName, proxyTypeSupport)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "ProxyTypeSupportInfo object");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

DDS_ProxyTypeSupportInfo *DDS_ProxyTypeSupportInfo_new_unbound(const char *typeName,
                                                               DDS_ProxyTypeSupport *proxyTypeSupport) {
  return DDS_ProxyTypeSupportInfo_new(&DDS_HANDLE_NIL, typeName, proxyTypeSupport);
}

DDS_Boolean DDS_ProxyTypeSupportInfo_initialize(DDS_ProxyTypeSupportInfo *self,
                                                const DDS_InstanceHandle_t *participantHandle, const char *typeName,
                                                DDS_ProxyTypeSupport *proxyTypeSupport) {
  constexpr const char *METHOD = "DDS_ProxyTypeSupportInfo_initialize";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, participantHandle == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, typeName == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, proxyTypeSupport == ((void *)0), return DDS_BOOLEAN_FALSE);
  REDAInlineListNode_init(&self->node);
  self->participantHandle = *participantHandle;
  self->proxyTypeSupport = nullptr;
  self->registeredTypeName = REDAString_duplicate(typeName);
  if (self->registeredTypeName == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy registered type name");
    return DDS_BOOLEAN_FALSE;
  }
  self->proxyTypeSupport = proxyTypeSupport;
  return DDS_BOOLEAN_TRUE;
}

void DDS_ProxyTypeSupportInfo_finalize(DDS_ProxyTypeSupportInfo *self) {
  if (self == nullptr) {
    return;
  }
  if (self->registeredTypeName != nullptr) {
    QEXOsapiHeap_freeString(self->registeredTypeName);
    self->registeredTypeName = nullptr;
  }
  self->proxyTypeSupport = nullptr;
}

void DDS_ProxyTypeSupportInfo_delete(DDS_ProxyTypeSupportInfo *self) {
  if (self == nullptr) {
    return;
  }
  DDS_ProxyTypeSupportInfo_finalize(self);
  QEXOsapiHeap_freeStructure(self);
}

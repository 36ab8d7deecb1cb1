/*
 * Exposes C++ type-support objects through a record of function pointers. create() stores the
 * object itself in userData, and the two static functions cast that pointer back to reach it.
 * UserProxyTypeSupport then looks up the C++ wrapper of the participant and passes it to the
 * user's register function, turning failures into return codes.
 */
#include <new>

#include "api/base/api_log.h"
#include "korvane/dds_log.h"
#include "korvane/object_proxy_type_support.h"
#include "object_api/domain/wrapper_lookup.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_XML_ENTITY;
}

DDS_ProxyTypeSupport *ProxyTypeSupport::create() {
  DDS_ProxyTypeSupport *record = DDS_ProxyTypeSupport_new();
  if (record == nullptr) {
    return nullptr;
  }
  record->userData = this;
  record->registerType = &ProxyTypeSupport::registerType;
  // finalize deletes the object that userData names, so the object must come from new and nothing
  // else may delete it.
  record->finalize = &ProxyTypeSupport::deleteProxy;
  return record;
}

DDS_ReturnCode_t ProxyTypeSupport::registerType(DDS_DomainParticipant *participant, const char *type_name,
                                                void *userData) {
  DDSLog_precondition(SUB, "ProxyTypeSupport::registerType", userData == 0, return DDS_RETCODE_PRECONDITION_NOT_MET);
  return static_cast<ProxyTypeSupport *>(userData)->registerType(participant, type_name);
}

void ProxyTypeSupport::deleteProxy(void *userData) { delete static_cast<ProxyTypeSupport *>(userData); }

DDS_ReturnCode_t UserProxyTypeSupport::registerType(DDS_DomainParticipant *participant, const char *type_name) {
  static const char *const METHOD = "UserProxyTypeSupport::registerType";
  DDSLog_precondition(SUB, METHOD, this->registerTypeFcn== 0, return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSDomainParticipant *wrapper = DDSDomainParticipant_impl_interface_ofI(participant);
  if (wrapper == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "DomainParticipant_Impl");
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_ERROR;
  // An exception must not unwind through the record's callback, so whatever the user's function
  // throws ends here as ERROR.
  try {
    result = registerTypeFcn(wrapper, type_name);
  } catch (...) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "exception thrown by a register-type function");
    return DDS_RETCODE_ERROR;
  }
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "Register type");
  }
  return result;
}

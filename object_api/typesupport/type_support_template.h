// The registration operations of the type-support template, for every translation unit that
// makes a type support of its own from it: the built-in types' here, generated ones for
// application types. Traits name the type (kTypeName), the typed classes' kind (kKind), whether
// the type logs as the string type does (kStringForm), and the plug-in's constructor and
// destructor (newPlugin, deletePlugin).
#pragma once

#include <new>

#include "api/base/api_log.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/object_domain_participant.h"
#include "object_api/typesupport/builtin_type_supports.h"

template <typename Traits>
const char *TTypeSupport<Traits>::get_type_name() {
  return Traits::kTypeName;
}

template <typename Traits>
DDS_ReturnCode_t TTypeSupport<Traits>::register_type(DDSDomainParticipant *participant, const char *type_name) {
  const char *const METHOD =
      Traits::kStringForm ? "DDSStringTypeSupport::register_type" : "TTypeSupport::register_type";
  const uint32_t SUB =
      Traits::kStringForm ? DDS_SUBMODULE_MASK_BUILTIN_TYPE_PLUGIN : DDS_SUBMODULE_MASK_BUILTIN_TYPE_SUPPORT;
  if (participant == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "participant");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (!Traits::kStringForm && type_name == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "type_name");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  PRESTypePlugin *plugin = Traits::newPlugin();
  if (plugin == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, Traits::kStringForm ? "DDS_StringPlugin" : "TPlugin");
    return DDS_RETCODE_ERROR;
  }
  auto *typeSupport = new (std::nothrow) TTypeSupport<Traits>();
  if (typeSupport == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s,
                 Traits::kStringForm ? "DDSStringTypeSupport" : "TTypeSupport");
    Traits::deletePlugin(plugin);
    return DDS_RETCODE_ERROR;
  }
  PRESTypePlugin_setUserData(plugin, static_cast<DDSTypeSupport *>(typeSupport));
  bool deleteAtEnd = true;
  // One hold of the participant's lock across the question and the registration: two threads
  // registering one name cannot both find it new and both hand their objects over.
  DDS_ReturnCode_t result = participant->lock();
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "ERROR: failed to lock entity");
  } else {
    const bool isNew = type_name != nullptr && !participant->is_type_registered(type_name);
    result = participant->register_type(type_name, plugin, nullptr, isNew ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "register_type");
      if (Traits::kStringForm) result = DDS_RETCODE_ERROR;
    } else if (isNew) {
      deleteAtEnd = false;
    }
    if (participant->unlock() != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "ERROR: failed to unlock entity");
      result = DDS_RETCODE_ERROR;
    }
  }
  Traits::deletePlugin(plugin);
  if (deleteAtEnd) {
    delete typeSupport;
  }
  return result;
}

template <typename Traits>
DDS_ReturnCode_t TTypeSupport<Traits>::unregister_type(DDSDomainParticipant *participant, const char *type_name) {
  const char *const METHOD =
      Traits::kStringForm ? "DDSStringTypeSupport::unregister_type" : "TTypeSupport::unregister_type";
  const uint32_t SUB =
      Traits::kStringForm ? DDS_SUBMODULE_MASK_BUILTIN_TYPE_PLUGIN : DDS_SUBMODULE_MASK_BUILTIN_TYPE_SUPPORT;
  if (participant == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "participant");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (type_name == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "type_name");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  DDS_ReturnCode_t result = participant->lock();
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "ERROR: failed to lock entity");
    return result;
  }
  result = participant->unregister_type(type_name);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "unregister_type");
  }
  if (participant->unlock() != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "ERROR: failed to unlock entity");
    return DDS_RETCODE_ERROR;
  }
  return result;
}

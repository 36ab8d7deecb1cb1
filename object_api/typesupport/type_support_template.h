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

// The steps every type support's register_type shares once its plug-in record names the new
// type-support object in its user data: one hold of the participant's (re-entrant) lock across
// the question and the registration, so that two threads registering one name cannot both find it
// new and both hand their objects over. *handed_over says whether the participant now keeps the
// object: on success for a name it did not know, and also after a failure that came once the
// plug-in was registered (that registration names the object; unregister_type finds it there).
// Failures are logged under method in submodule sub.
inline DDS_ReturnCode_t DDSTypeSupport_register_pluginI(DDSDomainParticipant *participant, const char *type_name,
                                                        PRESTypePlugin *plugin, const char *method, uint32_t sub,
                                                        bool *handed_over) {
  *handed_over = false;
  DDS_ReturnCode_t result = participant->lock();
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(sub, method, &DDS_LOG_ANY_s, "ERROR: failed to lock entity");
    return result;
  }
  const bool isNew = type_name != nullptr && !participant->is_type_registered(type_name);
  result = participant->register_type(type_name, plugin, nullptr, isNew ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
  if (result == DDS_RETCODE_OK) {
    *handed_over = isNew;
  } else {
    DDSLog_error(sub, method, &QEX_LOG_ANY_FAILURE_s, "register_type");
    *handed_over = isNew && participant->is_type_registered(type_name) != DDS_BOOLEAN_FALSE;
  }
  if (participant->unlock() != DDS_RETCODE_OK) {
    DDSLog_error(sub, method, &DDS_LOG_ANY_s, "ERROR: failed to unlock entity");
    result = DDS_RETCODE_ERROR;
  }
  return result;
}

// Every type support's register_type once its arguments are checked: a new plug-in record from
// new_plugin, naming a new Support object in its user data, handed to the participant; the record
// goes back through delete_plugin (the participant keeps its own copy) and the object is deleted
// unless the participant kept it. An allocation that fails is logged under plugin_name or
// support_name and answers ERROR.
template <typename Support, typename NewPlugin, typename DeletePlugin>
DDS_ReturnCode_t DDSTypeSupport_register_newI(DDSDomainParticipant *participant, const char *type_name,
                                              NewPlugin new_plugin, DeletePlugin delete_plugin, const char *method,
                                              uint32_t sub, const char *plugin_name, const char *support_name) {
  PRESTypePlugin *plugin = new_plugin();
  if (plugin == nullptr) {
    DDSLog_error(sub, method, &QEX_LOG_CREATION_FAILURE_s, plugin_name);
    return DDS_RETCODE_ERROR;
  }
  auto *typeSupport = new (std::nothrow) Support();
  if (typeSupport == nullptr) {
    DDSLog_error(sub, method, &QEX_LOG_CREATION_FAILURE_s, support_name);
    delete_plugin(plugin);
    return DDS_RETCODE_ERROR;
  }
  PRESTypePlugin_setUserData(plugin, static_cast<DDSTypeSupport *>(typeSupport));
  bool handedOver = false;
  const DDS_ReturnCode_t result =
      DDSTypeSupport_register_pluginI(participant, type_name, plugin, method, sub, &handedOver);
  delete_plugin(plugin);
  if (!handedOver) delete typeSupport;
  return result;
}

// Every type support's unregister_type: the argument checks, then the unregistration under the
// participant's lock (the participant deletes the object it kept). Failures are logged under
// method in submodule sub.
inline DDS_ReturnCode_t DDSTypeSupport_unregister_typeI(DDSDomainParticipant *participant, const char *type_name,
                                                        const char *method, uint32_t sub) {
  if (participant == nullptr) {
    DDSLog_error(sub, method, &DDS_LOG_BAD_PARAMETER_s, "participant");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (type_name == nullptr) {
    DDSLog_error(sub, method, &DDS_LOG_BAD_PARAMETER_s, "type_name");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  DDS_ReturnCode_t result = participant->lock();
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(sub, method, &DDS_LOG_ANY_s, "ERROR: failed to lock entity");
    return result;
  }
  result = participant->unregister_type(type_name);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(sub, method, &QEX_LOG_ANY_FAILURE_s, "unregister_type");
  }
  if (participant->unlock() != DDS_RETCODE_OK) {
    DDSLog_error(sub, method, &DDS_LOG_ANY_s, "ERROR: failed to unlock entity");
    return DDS_RETCODE_ERROR;
  }
  return result;
}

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
  DDS_ReturnCode_t result = DDSTypeSupport_register_newI<TTypeSupport<Traits>>(
      participant, type_name, Traits::newPlugin, Traits::deletePlugin, METHOD, SUB,
      Traits::kStringForm ? "DDS_StringPlugin" : "TPlugin", Traits::kStringForm ? "DDSStringTypeSupport" : "TTypeSupport");
  if (result != DDS_RETCODE_OK && Traits::kStringForm) result = DDS_RETCODE_ERROR;
  return result;
}

template <typename Traits>
DDS_ReturnCode_t TTypeSupport<Traits>::unregister_type(DDSDomainParticipant *participant, const char *type_name) {
  return DDSTypeSupport_unregister_typeI(
      participant, type_name, Traits::kStringForm ? "DDSStringTypeSupport::unregister_type" : "TTypeSupport::unregister_type",
      Traits::kStringForm ? DDS_SUBMODULE_MASK_BUILTIN_TYPE_PLUGIN : DDS_SUBMODULE_MASK_BUILTIN_TYPE_SUPPORT);
}

#include "object_api/domain/registered_types.h"

#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_types.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_participant_types.h"
#include "korvane/dds_string.h"
#include "korvane/object_type_support.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
}  // namespace

DDSRegisteredTypesI::~DDSRegisteredTypesI() {
  while (head_ != nullptr) {
    Node *next = head_->next;
    DDS_String_free(head_->name);
    delete head_;
    head_ = next;
  }
}

DDS_ReturnCode_t DDSRegisteredTypesI::lock(const char *method) {
  const DDS_ReturnCode_t rc = DDS_Entity_lock(&participant_->_entity);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_s, "ERROR: failed to lock entity");
  }
  return rc;
}

DDS_ReturnCode_t DDSRegisteredTypesI::unlock(const char *method) {
  if (DDS_Entity_unlock(&participant_->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_s, "ERROR: failed to unlock entity");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

int DDSRegisteredTypesI::count() const {
  int n = 0;
  for (const Node *node = head_; node != nullptr; node = node->next) ++n;
  return n;
}

DDS_ReturnCode_t DDSRegisteredTypesI::register_type(const char *type_name, const PRESTypePlugin *plugin,
                                                    void *registration_data, bool record, const char *method) {
  DDS_ReturnCode_t result = lock(method);
  if (result != DDS_RETCODE_OK) {
    return result;
  }
  // The node is made before the registration: a registration whose node could not be made would
  // leave the function interface naming an object its caller then deletes.
  Node *node = nullptr;
  if (record) {
    node = new (std::nothrow) Node{nullptr, nullptr};
    if (node != nullptr) {
      node->name = DDS_String_dup(type_name);
      if (node->name == nullptr) {
        delete node;
        node = nullptr;
      }
    }
    if (node == nullptr) {
      DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "RegisteredTypesNode");
      result = DDS_RETCODE_OUT_OF_RESOURCES;
    }
  }
  if (result == DDS_RETCODE_OK) {
    result = DDS_DomainParticipant_register_type(participant_, type_name, plugin, registration_data);
    if (result == DDS_RETCODE_OK && node != nullptr) {
      node->next = head_;
      head_ = node;
      node = nullptr;
    }
  }
  if (node != nullptr) {
    DDS_String_free(node->name);
    delete node;
  }
  if (unlock(method) != DDS_RETCODE_OK) {
    return DDS_RETCODE_ERROR;
  }
  return result;
}

DDS_ReturnCode_t DDSRegisteredTypesI::register_type_support(const char *type_name, const PRESTypePlugin *plugin,
                                                            void *registration_data, bool *recorded,
                                                            const char *method) {
  *recorded = false;
  DDS_ReturnCode_t result = lock(method);
  if (result != DDS_RETCODE_OK) {
    return result;
  }
  // One hold across the question and the registration: two threads registering one name cannot
  // both find it unregistered and both hand their objects over.
  const bool record = type_name != nullptr && !DDS_DomainParticipant_is_type_registeredI(participant_, type_name);
  result = register_type(type_name, plugin, registration_data, record, method);
  *recorded = result == DDS_RETCODE_OK && record;
  if (unlock(method) != DDS_RETCODE_OK) {
    return DDS_RETCODE_ERROR;
  }
  return result;
}

DDS_ReturnCode_t DDSRegisteredTypesI::unregister_typeI(const char *type_name, bool unregister_c, const char *method) {
  DDS_ReturnCode_t result = lock(method);
  if (result != DDS_RETCODE_OK) {
    return result;
  }
  const PRESTypePlugin *plugin = DDS_DomainParticipant_get_type_pluginI(participant_, type_name);
  if (plugin == nullptr) {
    DDSLog_warning(SUB, method, &QEX_LOG_ANY_s, "type not registered with participant");
  } else if (PRESTypePlugin_getUserData(plugin) == nullptr) {
    DDSLog_error(SUB, method, &QEX_LOG_GET_FAILURE_s, "user data");
    result = DDS_RETCODE_ERROR;
  } else {
    auto *typeSupport = static_cast<DDSTypeSupport *>(PRESTypePlugin_getUserData(plugin));
    if (unregister_c && DDS_DomainParticipant_unregister_type(participant_, type_name) != DDS_RETCODE_OK) {
      // Refused (a topic of the type exists): the type stays registered with its type support.
      DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, "unregister_type");
      result = DDS_RETCODE_ERROR;
    } else {
      if (!unregister_c) {
        PRESTypePlugin_setUserData(const_cast<PRESTypePlugin *>(plugin), nullptr);
      }
      for (Node **link = &head_; *link != nullptr; link = &(*link)->next) {
        Node *node = *link;
        if (std::strcmp(node->name, type_name) == 0) {
          delete typeSupport;
          *link = node->next;
          DDS_String_free(node->name);
          delete node;
          break;
        }
      }
    }
  }
  if (unlock(method) != DDS_RETCODE_OK) {
    return DDS_RETCODE_ERROR;
  }
  return result;
}

DDS_ReturnCode_t DDSRegisteredTypesI::unregister_all_types(const char *method) {
  DDS_ReturnCode_t result = lock(method);
  if (result != DDS_RETCODE_OK) {
    return result;
  }
  for (Node *node = head_; node != nullptr;) {
    Node *next = node->next;
    result = unregister_typeI(node->name, false, method);
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_ss, "unregister type ", node->name);
      break;
    }
    node = next;
  }
  if (unlock(method) != DDS_RETCODE_OK) {
    return DDS_RETCODE_ERROR;
  }
  return result;
}

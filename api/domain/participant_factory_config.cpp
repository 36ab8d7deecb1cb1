// Participant creation from a QoS profile and from an XML participant configuration, and the pin
// that keeps the loaded documents alive while a creation from configuration walks them without
// the factory lock.
#include <cstring>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_factory_profiles.h"
#include "api/qos/participant_qos.h"
#include "api/xml/factory_xml_creation.h"
#include "api/xml/qos_provider.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "korvane/dds_participant_config_params.h"
#include "korvane/dds_qos_provider.h"
#include "korvane/dds_xml_object.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;

const QEXLogMessage kLoadingProfiles = {QEXLog_makeId(M, 0x00, 0x40), "ERROR: loading profiles\n"};
const QEXLogMessage kNotFound_s = {QEXLog_makeId(M, 0x74, 0x00), "ERROR: %s not found\n"};
const QEXLogMessage kProfileNotFound_ss = {QEXLog_makeId(M, 0x74, 0x01), "ERROR: Profile '%s::%s' not found\n"};
const QEXLogMessage kLibraryNotFound_s = {QEXLog_makeId(M, 0x74, 0x02), "ERROR: Profile library '%s' not found\n"};

// Creations from configuration running on this thread (of any factory): a change of documents
// asked for from inside one is refused rather than waiting for itself.
thread_local int t_pinnedCreations = 0;

}  // namespace

// ---- The pin ----

bool DDS_DomainParticipantFactory_error_level_onI() {
  return (DDSLog_g_module.instrumentationMask.load(std::memory_order_relaxed) & QEXLog_LEVEL_ERROR) != 0;
}

void DDS_DomainParticipantFactory_pin_documentsI(DDS_DomainParticipantFactory *self) {
  std::lock_guard<std::mutex> guard(self->_configPinMutex);
  ++self->_configCreationCount;
  ++t_pinnedCreations;
}

void DDS_DomainParticipantFactory_unpin_documentsI(DDS_DomainParticipantFactory *self) {
  {
    std::lock_guard<std::mutex> guard(self->_configPinMutex);
    --self->_configCreationCount;
    --t_pinnedCreations;
  }
  self->_configPinIdle.notify_all();
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_lock_unpinnedI(DDS_DomainParticipantFactory *self) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_lock_unpinnedI";
  if (t_pinnedCreations > 0) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "called from inside a creation from configuration");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  for (;;) {
    if (DDS_DomainParticipantFactory_lockI(self) != DDS_RETCODE_OK) return DDS_RETCODE_ERROR;
    {
      // New pins need the factory lock, so none starts while it is held with the count at 0.
      std::lock_guard<std::mutex> guard(self->_configPinMutex);
      if (self->_configCreationCount == 0) return DDS_RETCODE_OK;
    }
    DDS_DomainParticipantFactory_unlockI(self);
    std::unique_lock<std::mutex> wait(self->_configPinMutex);
    self->_configPinIdle.wait(wait, [self] { return self->_configCreationCount == 0; });
  }
}

DDS_XMLObject *DDS_DomainParticipantFactory_pin_config_objectI(DDS_DomainParticipantFactory *self,
                                                              const char *method, const char *configuration_name,
                                                              DDS_ReturnCode_t *result) {
  *result = DDS_RETCODE_ERROR;
  if (DDS_DomainParticipantFactory_load_profilesI(self, DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &kLoadingProfiles);
    return nullptr;
  }
  if (DDS_DomainParticipantFactory_lockI(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, "lock factory");
    return nullptr;
  }
  DDS_XMLObject *object = nullptr;
  DDS_XMLObject *root = nullptr;
  if (!DDS_DomainParticipantFactory_are_profiles_loadedI(self)) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "XML profiles");
  } else if ((root = DDS_DomainParticipantFactory_get_xml_rootI(self)) == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "xmlRoot");
  } else if ((object = DDS_XMLObject_lookup(root, configuration_name)) == nullptr) {
    DDSLog_error(SUB, method, &kLibraryNotFound_s, configuration_name);
  } else {
    DDS_DomainParticipantFactory_pin_documentsI(self);
  }
  if (DDS_DomainParticipantFactory_unlockI(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, "unblock factory");
    if (object != nullptr) DDS_DomainParticipantFactory_unpin_documentsI(self);
    return nullptr;
  }
  if (object != nullptr) *result = DDS_RETCODE_OK;
  return object;
}

// ---- From a profile ----

DDS_DomainParticipant *DDS_DomainParticipantFactory_create_participant_with_profile(
    DDS_DomainParticipantFactory *self, DDS_DomainId_t domain_id, const char *library_name, const char *profile_name,
    const DDS_DomainParticipantListener *listener, DDS_StatusMask mask) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_create_participant_with_profile";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  if (DDS_DomainParticipantFactory_load_profilesI(self, DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &kLoadingProfiles);
    return nullptr;
  }
  if (DDS_DomainParticipantFactory_lockI(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "lock factory");
    return nullptr;
  }
  bool locked = true;
  DDS_DomainParticipantQos qos;
  DDS_DomainParticipantQos_initialize(&qos);
  DDS_DomainParticipant *participant = nullptr;
  do {
    if (profile_name == nullptr) {
      profile_name = DDS_DomainParticipantFactory_get_default_profile(self);
      library_name = DDS_DomainParticipantFactory_get_default_profile_library(self);
    }
    if (profile_name == nullptr) {
      DDSLog_error(SUB, METHOD, &kNotFound_s, "profile");
      break;
    }
    if (library_name == nullptr) library_name = DDS_DomainParticipantFactory_get_default_library(self);
    if (library_name == nullptr) {
      DDSLog_error(SUB, METHOD, &kNotFound_s, "library");
      break;
    }
    DDS_XMLObject *object = DDS_DomainParticipantFactory_lookup_objectI(self, library_name, profile_name);
    if (object == nullptr) {
      DDSLog_error(SUB, METHOD, &kProfileNotFound_ss, library_name, profile_name);
      break;
    }
    const char *tag = DDS_XMLObject_get_tag_name(object);
    DDS_ReturnCode_t copied = DDS_RETCODE_OK;
    if (tag != nullptr && std::strcmp(tag, "qos_profile") == 0) {
      DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
      const DDS_DomainParticipantQos *source = DDS_XMLQosProfile_get_participant_dds_qos_no_topicI(
          reinterpret_cast<DDS_XMLQosProfile *>(object), &isDefault);
      copied = source == nullptr ? DDS_RETCODE_ERROR : DDS_DomainParticipantQos_copy(&qos, source);
    } else if (tag != nullptr && std::strcmp(tag, "participant_qos") == 0) {
      const DDS_DomainParticipantQos *source =
          DDS_XMLParticipantQos_get_dds_qos(reinterpret_cast<DDS_XMLQos *>(object));
      copied = source == nullptr ? DDS_RETCODE_ERROR : DDS_DomainParticipantQos_copy(&qos, source);
    } else {
      copied = DDS_DomainParticipantQos_get_defaultI(&qos);
    }
    if (copied != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "qos copy failure");
      break;
    }
    locked = false;
    if (DDS_DomainParticipantFactory_unlockI(self) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "unlock factory");
    }
    participant = DDS_DomainParticipantFactory_create_participant(self, domain_id, &qos, listener, mask);
    if (participant == nullptr) DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "domain participant");
  } while (false);
  DDS_DomainParticipantQos_finalize(&qos);
  if (locked && DDS_DomainParticipantFactory_unlockI(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "unlock factory");
  }
  return participant;
}

// ---- From a configuration ----

DDS_DomainParticipant *DDS_DomainParticipantFactory_create_participant_from_config(
    DDS_DomainParticipantFactory *self, const char *configuration_name) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_create_participant_from_config";
  DDS_DomainParticipant *participant = DDS_DomainParticipantFactory_create_participant_from_config_w_params(
      self, configuration_name, &DDS_PARTICIPANT_CONFIG_PARAMS_DEFAULT_VALUE);
  if (participant == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "participant with default parameters");
  }
  return participant;
}

DDS_DomainParticipant *DDS_DomainParticipantFactory_create_participant_from_config_w_params(
    DDS_DomainParticipantFactory *self, const char *configuration_name,
    const DDS_DomainParticipantConfigParams_t *params) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_create_participant_from_config_w_params";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, configuration_name == nullptr, "configuration_name", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, params == nullptr, "params", return nullptr);
  return DDS_DomainParticipantFactory_create_participant_from_config_w_paramsI(self, nullptr, configuration_name,
                                                                              params);
}

DDS_DomainParticipant *DDS_DomainParticipantFactory_create_participant_from_config_w_paramsI(
    DDS_DomainParticipantFactory *self, DDS_QosProvider *provider, const char *configuration_name,
    const DDS_DomainParticipantConfigParams_t *params) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_create_participant_from_config_w_paramsI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, configuration_name == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, params == ((void *)0), return nullptr);
  if (provider == nullptr) {
    if (DDS_DomainParticipantFactory_load_profilesI(self, DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &kLoadingProfiles);
      return nullptr;
    }
    provider = self->_qosProvider;
  } else if (DDS_QosProvider_load_profilesI(provider, DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &kLoadingProfiles);
    return nullptr;
  }
  // The lookup and the pin under the factory lock; the walk after it is given back.
  if (DDS_DomainParticipantFactory_lockI(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "lock factory");
    return nullptr;
  }
  DDS_XMLObject *object = nullptr;
  bool isParticipant = false;
  if (!DDS_QosProvider_are_profiles_loaded(provider)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "XML profiles");
  } else if ((object = DDS_XMLObject_lookup(DDS_QosProvider_get_xml_root(provider), configuration_name)) ==
             nullptr) {
    DDSLog_error(SUB, METHOD, &kLibraryNotFound_s, configuration_name);
  } else if (!(isParticipant = DDS_XMLParticipant_isXmlParticipantObject(object) != 0)) {
    if (DDS_DomainParticipantFactory_error_level_onI()) {
      QEXLog_printf("%s: the element '%s' is not a participant configuration\n", METHOD, configuration_name);
    }
  } else {
    DDS_DomainParticipantFactory_pin_documentsI(self);
  }
  DDS_DomainParticipantFactory_unlockI(self);
  if (!isParticipant) return nullptr;
  DDS_DomainParticipant *participant = DDS_FactoryXmlPlugin_createParticipant(
      self->_xmlPlugin, DDS_XMLParticipant_narrow(object), params, DDS_BOOLEAN_TRUE);
  DDS_DomainParticipantFactory_unpin_documentsI(self);
  if (participant == nullptr && DDS_DomainParticipantFactory_error_level_onI()) {
    QEXLog_printf("%s:!create DomainParticipant from configuration \"%s\"\n", METHOD, configuration_name);
  }
  return participant;
}

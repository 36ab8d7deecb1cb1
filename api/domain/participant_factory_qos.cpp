// The factory's default participant QoS: reading and replacing it, the marker that stands for it,
// and the two steps that take the defaults of the loaded profile documents into the factory.
//
// The default is read and replaced under the factory lock, and a new value is first copied into
// a temporary that replaces the default only when the whole copy succeeded, so a reader never
// sees half of a change and a failed copy keeps the former default.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "api/base/api_log.h"
#include "api/base/logger_config.h"
#include "api/domain/domain_log.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_factory_profiles.h"
#include "api/qos/participant_qos.h"
#include "api/xml/qos_provider.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "korvane/dds_logger.h"
#include "korvane/dds_logging_qos.h"

const DDS_DomainParticipantQos DDS_PARTICIPANT_QOS_USE_DEFAULT{};

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;

const QEXLogMessage kNotFound_s = {QEXLog_makeId(M, 0x72, 0x02), "ERROR: %s not found\n"};
const QEXLogMessage kProfileNotFound_ss = {QEXLog_makeId(M, 0x72, 0x03), "ERROR: Profile '%s::%s' not found\n"};

// Exchanges the contents of two participant QoS structures. Every member keeps its storage
// behind pointers and none points into the structure itself, so exchanging the bytes exchanges
// the ownership of that storage whole: nothing is copied, allocated or freed, and it cannot fail.
void exchangeQos(DDS_DomainParticipantQos *left, DDS_DomainParticipantQos *right) {
  static_assert(std::is_standard_layout_v<DDS_DomainParticipantQos>);
  auto *l = reinterpret_cast<unsigned char *>(static_cast<void *>(left));
  auto *r = reinterpret_cast<unsigned char *>(static_cast<void *>(right));
  std::swap_ranges(l, l + sizeof(DDS_DomainParticipantQos), r);
}

// The QoS a marked profile object gives, or null; *temporary is used (and filled with the
// built-in defaults) for an object of another kind.
const DDS_DomainParticipantQos *participantQosOf(DDS_XMLObject *object, DDS_DomainParticipantQos *temporary,
                                                 bool *usedTemporary) {
  const char *tag = DDS_XMLObject_get_tag_name(object);
  if (tag != nullptr && std::strcmp(tag, "qos_profile") == 0) {
    DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
    return DDS_XMLQosProfile_get_participant_dds_qos_no_topicI(reinterpret_cast<DDS_XMLQosProfile *>(object),
                                                                &isDefault);
  }
  if (tag != nullptr && std::strcmp(tag, "participant_qos") == 0) {
    return DDS_XMLParticipantQos_get_dds_qos(reinterpret_cast<DDS_XMLQos *>(object));
  }
  *usedTemporary = true;
  if (DDS_DomainParticipantQos_initialize(temporary) != DDS_RETCODE_OK ||
      DDS_DomainParticipantQos_get_defaultI(temporary) != DDS_RETCODE_OK) {
    return nullptr;
  }
  return temporary;
}

}  // namespace

DDS_ReturnCode_t DDS_DomainParticipantFactory_get_default_participant_qos(DDS_DomainParticipantFactory *self,
                                                                         DDS_DomainParticipantQos *qos) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_get_default_participant_qos";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  if (!DDS_DomainParticipantFactory_load_and_lockI(self, METHOD)) {
    return DDS_RETCODE_ERROR;
  }
  const DDS_ReturnCode_t result = DDS_DomainParticipantQos_copy(qos, &self->_defaultParticipantQos);
  DDS_DomainParticipantFactory_unlockLoggedI(self, METHOD);
  return result;
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_set_default_participant_qos(DDS_DomainParticipantFactory *self,
                                                                         const DDS_DomainParticipantQos *qos) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_set_default_participant_qos";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);

  // The marker stands for the built-in defaults here; the staged copy is what the default becomes.
  DDS_DomainParticipantQos staged;
  DDS_ReturnCode_t result = DDS_DomainParticipantQos_initialize(&staged);
  if (result == DDS_RETCODE_OK) {
    if (qos == &DDS_PARTICIPANT_QOS_USE_DEFAULT) {
      result = DDS_DomainParticipantQos_get_defaultI(&staged);
    } else if (!DDS_DomainParticipantQos_is_consistentI(qos, nullptr)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_FACTORY_INCONSISTENT_QOS);
      result = DDS_RETCODE_INCONSISTENT_POLICY;
    } else {
      result = DDS_DomainParticipantQos_copy(&staged, qos);
    }
  }
  if (result == DDS_RETCODE_OK) {
    if (!DDS_DomainParticipantFactory_lockLoggedI(self, METHOD)) {
      result = DDS_RETCODE_ERROR;
    } else {
      exchangeQos(&staged, &self->_defaultParticipantQos);
      DDS_DomainParticipantFactory_unlockLoggedI(self, METHOD);
    }
  }
  // Holds the former default after a swap, or the partial copy after a failure.
  DDS_DomainParticipantQos_finalize(&staged);
  return result;
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_set_default_participant_qos_with_profile(
    DDS_DomainParticipantFactory *self, const char *library_name, const char *profile_name) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_set_default_participant_qos_with_profile";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (!DDS_DomainParticipantFactory_load_and_lockI(self, METHOD)) {
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_ERROR;
  DDS_DomainParticipantQos temporary;
  bool usedTemporary = false;
  if (profile_name == nullptr) {
    profile_name = DDS_QosProvider_get_default_profile(self->_qosProvider);
    library_name = DDS_QosProvider_get_default_profile_library(self->_qosProvider);
  }
  if (profile_name == nullptr) {
    DDSLog_error(SUB, METHOD, &kNotFound_s, "profile");
  } else {
    if (library_name == nullptr) library_name = DDS_QosProvider_get_default_library(self->_qosProvider);
    if (library_name == nullptr) {
      DDSLog_error(SUB, METHOD, &kNotFound_s, "library");
    } else {
      DDS_XMLObject *object = DDS_DomainParticipantFactory_lookup_objectI(self, library_name, profile_name);
      if (object == nullptr) {
        DDSLog_error(SUB, METHOD, &kProfileNotFound_ss, library_name, profile_name);
      } else {
        const DDS_DomainParticipantQos *chosen = participantQosOf(object, &temporary, &usedTemporary);
        if (chosen == nullptr) {
          DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "unexpected error");
        } else {
          result = DDS_DomainParticipantFactory_set_default_participant_qos(self, chosen);
          if (result != DDS_RETCODE_OK) {
            DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "set default participant qos");
          }
        }
      }
    }
  }
  if (usedTemporary) DDS_DomainParticipantQos_finalize(&temporary);
  DDS_DomainParticipantFactory_unlockLoggedI(self, METHOD);
  return result;
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_reset_default_participant_qosI(DDS_DomainParticipantFactory *self) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_reset_default_participant_qosI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, !DDS_QosProvider_are_profiles_loaded(self->_qosProvider),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  const DDS_DomainParticipantQos *marked = DDS_QosProvider_get_default_participant_qos(self->_qosProvider);
  if (marked == nullptr) return DDS_RETCODE_OK;
  return DDS_DomainParticipantFactory_set_default_participant_qos(self, marked);
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_reset_default_qosI(DDS_DomainParticipantFactory *self) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_reset_default_qosI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, !DDS_QosProvider_are_profiles_loaded(self->_qosProvider),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  // given[0]: the element sets entity_factory; given[1]: it sets a field of logging.
  DDS_Long given[2] = {0, 0};
  const DDS_DomainParticipantFactoryQos *marked =
      DDS_QosProvider_get_default_participant_factory_qos(self->_qosProvider, given);
  if (marked == nullptr) return DDS_RETCODE_OK;
  if (given[1] != 0) {
    if (!ZOVA_Config_Logger_apply_logging_qosI(ZOVA_Config_Logger_get_instance(), &marked->logging)) {
      return DDS_RETCODE_ERROR;
    }
    if (DDS_LoggingQosPolicy_copy(&self->_qos.logging, &marked->logging) == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "logging");
      return DDS_RETCODE_ERROR;
    }
  }
  if (given[0] != 0) {
    self->_qos.entity_factory.autoenable_created_entities = marked->entity_factory.autoenable_created_entities;
  }
  return DDS_RETCODE_OK;
}

DDS_XMLObject *DDS_DomainParticipantFactory_get_default_qos_profileI(DDS_DomainParticipantFactory *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantFactory_get_default_qos_profileI", self == ((void *)0),
                      return nullptr);
  return DDS_QosProvider_get_default_qos_profileI(self->_qosProvider);
}

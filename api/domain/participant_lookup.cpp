#include "api/domain/participant_lookup.h"

#include <cstring>

#include "api/base/api_log.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_factory.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_participant_qos.h"
#include "platform/semaphore.h"
#include "presentation/participant/participant_config.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;

// The factory mutex, taken without a time-out; the failure is logged under the lookup's name.
bool takeMutex(DDS_DomainParticipantFactory *self, const char *method) {
  if (self->_mutex == nullptr ||
      QEXOsapiSemaphore_take(self->_mutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    DDSLog_error(SUB, method, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return false;
  }
  return true;
}

bool giveMutex(DDS_DomainParticipantFactory *self, const char *method) {
  if (QEXOsapiSemaphore_give(self->_mutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    DDSLog_error(SUB, method, &QEX_LOG_MUTEX_GIVE_FAILURE);
    return false;
  }
  return true;
}

// The nodes of the factory's list, newest first; the caller holds the mutex.
template <typename Match>
DDS_DomainParticipant *walk(DDS_DomainParticipantFactory *self, Match &&match) {
  for (REDAInlineListNode *node = REDAInlineList_getFirst(&self->_participantList); node != nullptr;
       node = node->next) {
    auto *entry = reinterpret_cast<DDS_DomainParticipantFactoryNode *>(node);
    int verdict = match(entry);
    if (verdict > 0) return entry->_participant;
    if (verdict < 0) return nullptr;
  }
  return nullptr;
}

}  // namespace

static_assert(offsetof(DDS_DomainParticipantFactoryNode, _node) == 0, "a list node's address is its entry's");

DDS_DomainParticipant *DDS_DomainParticipantFactory_lookup_participant(DDS_DomainParticipantFactory *self,
                                                                       DDS_DomainId_t domain_id) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_lookup_participant";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  if (!takeMutex(self, METHOD)) return nullptr;
  DDS_DomainParticipant *found = walk(self, [domain_id](DDS_DomainParticipantFactoryNode *entry) {
    return entry->_domainId == domain_id && entry->_participant != nullptr &&
                   !DDS_Entity_is_vendor_specific(&entry->_participant->_entity)
               ? 1
               : 0;
  });
  if (!giveMutex(self, METHOD)) return nullptr;
  return found;
}

DDS_DomainParticipant *DDS_DomainParticipantFactory_lookup_participant_by_builtin_topic_key(
    DDS_DomainParticipantFactory *self, const DDS_BuiltinTopicKey_t *key) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_lookup_participant_by_builtin_topic_key";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, key == nullptr, "key", return nullptr);
  if (!takeMutex(self, METHOD)) return nullptr;
  DDS_DomainParticipant *found = walk(self, [key](DDS_DomainParticipantFactoryNode *entry) {
    DDS_BuiltinTopicKey_t own{};
    // A participant whose key cannot be read is passed over.
    return entry->_participant != nullptr &&
                   DDS_DomainParticipant_get_builtin_topic_key(entry->_participant, &own) == DDS_RETCODE_OK &&
                   DDS_BuiltinTopicKey_equals(&own, key)
               ? 1
               : 0;
  });
  if (!giveMutex(self, METHOD)) return nullptr;
  return found;
}

DDS_DomainParticipant *DDS_DomainParticipantFactory_lookup_participant_by_name(DDS_DomainParticipantFactory *self,
                                                                               const char *name) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_lookup_participant_by_name";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, name == nullptr, "participant_name", return nullptr);
  if (!takeMutex(self, METHOD)) return nullptr;
  DDS_DomainParticipantQos qos;
  DDS_DomainParticipantQos_initialize(&qos);
  DDS_DomainParticipant *found = walk(self, [&qos, name](DDS_DomainParticipantFactoryNode *entry) {
    if (entry->_participant == nullptr) return 0;
    if (DDS_DomainParticipant_get_qos(entry->_participant, &qos) != DDS_RETCODE_OK) {
      // The older participants are not looked at.
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "DomainParticipantQos");
      return -1;
    }
    const char *own = qos.participant_name.name;
    return own != nullptr && std::strcmp(own, name) == 0 ? 1 : 0;
  });
  // A participant found is returned even when the mutex cannot be given back.
  giveMutex(self, METHOD);
  DDS_DomainParticipantQos_finalize(&qos);
  return found;
}

DDS_ReturnCode_t DDS_DomainParticipant_get_builtin_topic_key(const DDS_DomainParticipant *self,
                                                             DDS_BuiltinTopicKey_t *key) {
  static const char *const METHOD = "DDS_DomainParticipant_get_builtin_topic_key";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_ERROR);
  DDSLog_checkParameter(SUB, METHOD, key == nullptr, "key", return DDS_RETCODE_BAD_PARAMETER);
  MIGRtpsGuid guid = GUID_UNKNOWN;
  if (!PRESParticipant_getGuid(self->_presentation._presentationParticipant, &guid)) {
    return DDS_RETCODE_ERROR;
  }
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(key, &guid);
  return DDS_RETCODE_OK;
}

// The factory's side of the QoS profile documents: the lazy load, reload and unload, the default
// library and profile, the lookups, the name lists, single XML elements, the entity lookup by
// built-in topic key and the QoS of every entity kind read from a profile. Each public operation
// loads the documents when they are not loaded, then runs one provider operation under the
// factory lock; every change of the documents is followed by the two default steps.
#include "api/base/api_log.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_diagnostics.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_factory_profiles.h"
#include "api/domain/participant_globals.h"
#include "api/xml/qos_provider.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;

const QEXLogMessage kLoadingProfiles = {QEXLog_makeId(M, 0x00, 0x40), "ERROR: loading profiles\n"};
const QEXLogMessage kUnloadingProfiles = {QEXLog_makeId(M, 0x73, 0x01), "ERROR: unloading profiles\n"};

constexpr DDS_UnsignedLong PARTICIPANT_OBJECT_ID = 0x1C1;
constexpr DDS_ReturnCode_t kError = DDS_RETCODE_ERROR;

// The factory lock around call(): the result of call(), or failed when the lock is not taken.
// unlockText names the lock in the message of a failed give.
template <typename Result, typename Call>
Result underFactoryLock(DDS_DomainParticipantFactory *self, const char *method, Result failed, Call &&call,
                        const char *unlockText = "unlock factory") {
  if (!DDS_DomainParticipantFactory_lockLoggedI(self, method)) {
    return failed;
  }
  Result result = call();
  DDS_DomainParticipantFactory_unlockLoggedI(self, method, unlockText);
  return result;
}

// The factory lock around call() once no creation from configuration walks the documents: the
// result of call(), PRECONDITION_NOT_MET from inside such a creation, ERROR when the lock fails.
template <typename Call>
DDS_ReturnCode_t underUnpinnedLock(DDS_DomainParticipantFactory *self, const char *method, Call &&call) {
  if (self == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "lock factory");
    return kError;
  }
  const DDS_ReturnCode_t locked = DDS_DomainParticipantFactory_lock_unpinnedI(self);
  if (locked != DDS_RETCODE_OK) {
    if (locked != DDS_RETCODE_PRECONDITION_NOT_MET) DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "lock factory");
    return locked;
  }
  const DDS_ReturnCode_t result = call();
  DDS_DomainParticipantFactory_unlockLoggedI(self, method);
  return result;
}

// The load (reload: discard and load again); false after "ERROR: loading profiles".
bool loadLogged(DDS_DomainParticipantFactory *self, const char *method, DDS_Boolean reload) {
  if (DDS_DomainParticipantFactory_load_profilesI(self, reload) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &kLoadingProfiles);
    return false;
  }
  return true;
}

// The frame of the public operations: the lazy load, then the factory lock around call(); the
// result of call() unless the load or the lock failed (failed).
template <typename Result, typename Call>
Result lockedFrame(DDS_DomainParticipantFactory *self, const char *method, Result failed, Call &&call,
                   const char *unlockText = "unlock factory") {
  if (!loadLogged(self, method, DDS_BOOLEAN_FALSE)) {
    return failed;
  }
  return underFactoryLock(self, method, failed, static_cast<Call &&>(call), unlockText);
}

// The two default steps after every change of the documents; the first failure is the result,
// logged with the text of its step.
DDS_ReturnCode_t resetDefaults(DDS_DomainParticipantFactory *self, const char *method,
                                        const char *participantText = "reset Domain Participant Qos",
                                        const char *factoryText = "reset Domain Participant Factory Qos") {
  DDS_ReturnCode_t result = DDS_DomainParticipantFactory_reset_default_participant_qosI(self);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, participantText);
    return result;
  }
  result = DDS_DomainParticipantFactory_reset_default_qosI(self);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, factoryText);
  }
  return result;
}

}  // namespace

// ---- Loading ----

DDS_ReturnCode_t DDS_DomainParticipantFactory_load_profilesI(DDS_DomainParticipantFactory *self,
                                                            DDS_Boolean reload) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_load_profilesI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  // A reload frees the documents: it waits for the creations from configuration that walk them.
  DDS_ReturnCode_t result =
      reload ? DDS_DomainParticipantFactory_lock_unpinnedI(self) : DDS_DomainParticipantFactory_lockI(self);
  if (result != DDS_RETCODE_OK) return result == DDS_RETCODE_PRECONDITION_NOT_MET ? result : DDS_RETCODE_ERROR;
  if (reload || !DDS_QosProvider_are_profiles_loaded(self->_qosProvider)) {
    result = DDS_QosProvider_load_profilesI(self->_qosProvider, reload);
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "load profiles");
    } else {
      result = resetDefaults(self, METHOD, "set default DomainParticipant Qos",
                                      "set default DomainParticipantFactory Qos");
    }
  }
  DDS_DomainParticipantFactory_unlockI(self);
  return result;
}

bool DDS_DomainParticipantFactory_load_and_lockI(DDS_DomainParticipantFactory *self, const char *method) {
  return loadLogged(self, method, DDS_BOOLEAN_FALSE) && DDS_DomainParticipantFactory_lockLoggedI(self, method);
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_load_profiles(DDS_DomainParticipantFactory *self) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_load_profiles";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  return loadLogged(self, METHOD, DDS_BOOLEAN_FALSE) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_reload_profiles(DDS_DomainParticipantFactory *self) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_reload_profiles";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  const DDS_ReturnCode_t result = DDS_DomainParticipantFactory_load_profilesI(self, DDS_BOOLEAN_TRUE);
  if (result == DDS_RETCODE_OK || result == DDS_RETCODE_PRECONDITION_NOT_MET) return result;
  DDSLog_error(SUB, METHOD, &kLoadingProfiles);
  return DDS_RETCODE_ERROR;
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_unload_profiles(DDS_DomainParticipantFactory *self) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_unload_profiles";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  const DDS_ReturnCode_t locked = DDS_DomainParticipantFactory_lock_unpinnedI(self);
  if (locked != DDS_RETCODE_OK) return locked;
  const DDS_ReturnCode_t result = DDS_QosProvider_finalize_profilesI(self->_qosProvider);
  if (result != DDS_RETCODE_OK) DDSLog_error(SUB, METHOD, &kUnloadingProfiles);
  DDS_DomainParticipantFactory_unlockI(self);
  return result;
}

DDS_Boolean DDS_DomainParticipantFactory_are_profiles_loadedI(DDS_DomainParticipantFactory *self) {
  return self == nullptr ? DDS_BOOLEAN_FALSE : DDS_QosProvider_are_profiles_loaded(self->_qosProvider);
}

// ---- Default library and profile ----

const char *DDS_DomainParticipantFactory_get_default_library(DDS_DomainParticipantFactory *self) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipantFactory_get_default_library", self == nullptr, "self",
                        return nullptr);
  return DDS_QosProvider_get_default_library(self->_qosProvider);
}

const char *DDS_DomainParticipantFactory_get_default_profile(DDS_DomainParticipantFactory *self) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipantFactory_get_default_profile", self == nullptr, "self",
                        return nullptr);
  return DDS_QosProvider_get_default_profile(self->_qosProvider);
}

const char *DDS_DomainParticipantFactory_get_default_profile_library(DDS_DomainParticipantFactory *self) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipantFactory_get_default_profile_library", self == nullptr, "self",
                        return nullptr);
  return DDS_QosProvider_get_default_profile_library(self->_qosProvider);
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_set_default_library(DDS_DomainParticipantFactory *self,
                                                                 const char *library_name) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_set_default_library";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  return lockedFrame(
      self, METHOD, kError,
      [&] { return DDS_QosProvider_set_default_library(self->_qosProvider, library_name); }, "unblock factory");
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_set_default_profile(DDS_DomainParticipantFactory *self,
                                                                 const char *library_name, const char *profile_name) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_set_default_profile";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  return lockedFrame(self, METHOD, kError, [&] {
    return DDS_QosProvider_set_default_profile(self->_qosProvider, library_name, profile_name);
  });
}

// ---- Lookups ----

DDS_XMLObject *DDS_DomainParticipantFactory_lookup_libraryI(DDS_DomainParticipantFactory *self,
                                                           const char *library_name) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantFactory_lookup_libraryI", self == ((void *)0), return nullptr);
  return DDS_QosProvider_lookup_libraryI(self->_qosProvider, library_name);
}

DDS_XMLObject *DDS_DomainParticipantFactory_lookup_objectI(DDS_DomainParticipantFactory *self,
                                                          const char *library_name, const char *object_name) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantFactory_lookup_objectI", self == ((void *)0), return nullptr);
  return DDS_QosProvider_lookup_objectI(self->_qosProvider, library_name, object_name);
}

DDS_Entity *DDS_DomainParticipantFactory_lookup_entity(DDS_DomainParticipantFactory *self,
                                                       const DDS_BuiltinTopicKey_t *key) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_lookup_entity";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, key == nullptr, "key", return nullptr);
  if (DDS_BuiltinTopicKey_is_participant_keyI(key)) {
    DDS_DomainParticipant *participant = DDS_DomainParticipantFactory_lookup_participant_by_builtin_topic_key(self, key);
    return participant == nullptr ? nullptr : &participant->_entity;
  }
  DDS_BuiltinTopicKey_t participantKey = *key;
  DDS_BuiltinTopicKey_set_object_idI(&participantKey, PARTICIPANT_OBJECT_ID);
  DDS_DomainParticipant *participant =
      DDS_DomainParticipantFactory_lookup_participant_by_builtin_topic_key(self, &participantKey);
  if (participant == nullptr) return nullptr;
  return DDS_DomainParticipant_lookup_entity(participant, key);
}

QEXOsapiThreadTssFactory *DDS_DomainParticipantFactory_get_tss_factoryI() {
  return DDS_DomainParticipantGlobals_get_instanceI()->tssFactory;
}

// ---- Name lists and types ----

namespace {

// The name lists: with nothing loaded after the load the sequence is left as it is.
template <typename Call>
DDS_ReturnCode_t listFrame(DDS_DomainParticipantFactory *self, const char *method, Call &&call) {
  return lockedFrame(self, method, kError, [&]() -> DDS_ReturnCode_t {
    if (!DDS_QosProvider_are_profiles_loaded(self->_qosProvider)) return DDS_RETCODE_OK;
    return call();
  });
}

}  // namespace

DDS_ReturnCode_t DDS_DomainParticipantFactory_get_qos_profile_libraries(DDS_DomainParticipantFactory *self,
                                                                       DDS_StringSeq *library_names) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_get_qos_profile_libraries";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, library_names == nullptr, "library_names", return DDS_RETCODE_BAD_PARAMETER);
  return listFrame(self, METHOD,
                   [&] { return DDS_QosProvider_get_qos_profile_libraries(self->_qosProvider, library_names); });
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_get_qos_profiles(DDS_DomainParticipantFactory *self,
                                                              DDS_StringSeq *profile_names, const char *library_name) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_get_qos_profiles";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, profile_names == nullptr, "profile_names", return DDS_RETCODE_BAD_PARAMETER);
  return listFrame(self, METHOD, [&] {
    return DDS_QosProvider_get_qos_profiles(self->_qosProvider, profile_names, library_name);
  });
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_get_type_libraries(DDS_DomainParticipantFactory *self,
                                                                DDS_StringSeq *library_names) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_get_type_libraries";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, library_names == nullptr, "library_names", return DDS_RETCODE_BAD_PARAMETER);
  return listFrame(self, METHOD,
                   [&] { return DDS_QosProvider_get_type_libraries(self->_qosProvider, library_names); });
}

DDS_TypeCode *DDS_DomainParticipantFactory_get_typecode_from_type_library(DDS_DomainParticipantFactory *self,
                                                                         const char *library_name,
                                                                         const char *type_name) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_get_typecode_from_type_library";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, type_name == nullptr, "type_name", return nullptr);
  return lockedFrame(self, METHOD, static_cast<DDS_TypeCode *>(nullptr), [&] {
    return DDS_QosProvider_get_typecode_from_type_library(self->_qosProvider, library_name, type_name);
  });
}

// ---- Single XML elements ----
// They neither check self nor load: a null self fails in the lock, and documents never loaded
// fail in the provider.

DDS_ReturnCode_t DDS_DomainParticipantFactory_load_xml_element(DDS_DomainParticipantFactory *self,
                                                              const char **xml_element_full_name,
                                                              const char *xml_parent_full_name,
                                                              const char *xml_element_str) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_load_xml_element";
  // The cleanup of a failed load frees what it had added: it waits for the creations from
  // configuration too.
  return underUnpinnedLock(self, METHOD, [&] {
    const DDS_ReturnCode_t result = DDS_QosProvider_load_xml_element(self->_qosProvider, xml_element_full_name,
                                                                   xml_parent_full_name, xml_element_str);
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "load xml element");
      return result;
    }
    return resetDefaults(self, METHOD);
  });
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_unload_xml_element(DDS_DomainParticipantFactory *self,
                                                                const char *xml_element_full_name) {
  constexpr const char *METHOD = "DDS_DomainParticipantFactory_unload_xml_element";
  return underUnpinnedLock(self, METHOD, [&] {
    const DDS_ReturnCode_t result = DDS_QosProvider_unload_xml_element(self->_qosProvider, xml_element_full_name);
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "unload xml element");
      return result;
    }
    return resetDefaults(self, METHOD);
  });
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_save_xml_element(DDS_DomainParticipantFactory *self,
                                                              QEXXMLSaveContext *context,
                                                              const char *xml_element_full_name) {
  return underFactoryLock(self, "DDS_DomainParticipantFactory_save_xml_element", kError, [&] {
    return DDS_QosProvider_save_xml_element(self->_qosProvider, context, xml_element_full_name);
  });
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_save_xml_element_children(DDS_DomainParticipantFactory *self,
                                                                       QEXXMLSaveContext *context,
                                                                       const char *xml_element_full_name) {
  return underFactoryLock(self, "DDS_DomainParticipantFactory_save_xml_element_children", kError, [&] {
    return DDS_QosProvider_save_xml_element_children(self->_qosProvider, context, xml_element_full_name);
  });
}

// ---- QoS from profiles ----

namespace {

// The frame of the ten members: self checked, the documents loaded, the provider's operation
// under the factory lock.
template <typename Call>
DDS_ReturnCode_t fromProfile(DDS_DomainParticipantFactory *self, const char *method, Call &&call) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  return lockedFrame(self, method, kError, [&]() -> DDS_ReturnCode_t { return call(self->_qosProvider); });
}

}  // namespace

DDS_ReturnCode_t DDS_DomainParticipantFactory_get_participant_factory_qos_from_profile(
    DDS_DomainParticipantFactory *self, DDS_DomainParticipantFactoryQos *qos, const char *library_name,
    const char *profile_name) {
  return fromProfile(self, "DDS_DomainParticipantFactory_get_participant_factory_qos_from_profile",
                     [&](DDS_QosProvider *provider) {
                       return DDS_QosProvider_get_participant_factory_qos_from_profile(provider, qos, library_name,
                                                                                       profile_name);
                     });
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_get_participant_qos_from_profile(DDS_DomainParticipantFactory *self,
                                                                              DDS_DomainParticipantQos *qos,
                                                                              const char *library_name,
                                                                              const char *profile_name) {
  return fromProfile(self, "DDS_DomainParticipantFactory_get_participant_qos_from_profile",
                     [&](DDS_QosProvider *provider) {
                       return DDS_QosProvider_get_participant_qos_from_profile(provider, qos, library_name,
                                                                               profile_name);
                     });
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_get_publisher_qos_from_profile(DDS_DomainParticipantFactory *self,
                                                                            DDS_PublisherQos *qos,
                                                                            const char *library_name,
                                                                            const char *profile_name) {
  return fromProfile(self, "DDS_DomainParticipantFactory_get_publisher_qos_from_profile",
                     [&](DDS_QosProvider *provider) {
                       return DDS_QosProvider_get_publisher_qos_from_profile(provider, qos, library_name,
                                                                             profile_name);
                     });
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_get_subscriber_qos_from_profile(DDS_DomainParticipantFactory *self,
                                                                             DDS_SubscriberQos *qos,
                                                                             const char *library_name,
                                                                             const char *profile_name) {
  return fromProfile(self, "DDS_DomainParticipantFactory_get_subscriber_qos_from_profile",
                     [&](DDS_QosProvider *provider) {
                       return DDS_QosProvider_get_subscriber_qos_from_profile(provider, qos, library_name,
                                                                              profile_name);
                     });
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_get_topic_qos_from_profile_w_topic_name(
    DDS_DomainParticipantFactory *self, DDS_TopicQos *qos, const char *library_name, const char *profile_name,
    const char *topic_name) {
  return fromProfile(self, "DDS_DomainParticipantFactory_get_topic_qos_from_profile_w_topic_name",
                     [&](DDS_QosProvider *provider) {
                       return DDS_QosProvider_get_topic_qos_from_profile(provider, qos, library_name, profile_name,
                                                                         topic_name);
                     });
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_get_topic_qos_from_profile(DDS_DomainParticipantFactory *self,
                                                                        DDS_TopicQos *qos, const char *library_name,
                                                                        const char *profile_name) {
  return DDS_DomainParticipantFactory_get_topic_qos_from_profile_w_topic_name(self, qos, library_name, profile_name,
                                                                              nullptr);
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_get_datawriter_qos_from_profile_w_topic_name(
    DDS_DomainParticipantFactory *self, DDS_DataWriterQos *qos, const char *library_name, const char *profile_name,
    const char *topic_name) {
  return fromProfile(self, "DDS_DomainParticipantFactory_get_datawriter_qos_from_profile_w_topic_name",
                     [&](DDS_QosProvider *provider) {
                       return DDS_QosProvider_get_datawriter_qos_from_profile(provider, qos, library_name,
                                                                              profile_name, topic_name);
                     });
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_get_datawriter_qos_from_profile(DDS_DomainParticipantFactory *self,
                                                                             DDS_DataWriterQos *qos,
                                                                             const char *library_name,
                                                                             const char *profile_name) {
  return DDS_DomainParticipantFactory_get_datawriter_qos_from_profile_w_topic_name(self, qos, library_name,
                                                                                   profile_name, nullptr);
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_get_datareader_qos_from_profile_w_topic_name(
    DDS_DomainParticipantFactory *self, DDS_DataReaderQos *qos, const char *library_name, const char *profile_name,
    const char *topic_name) {
  return fromProfile(self, "DDS_DomainParticipantFactory_get_datareader_qos_from_profile_w_topic_name",
                     [&](DDS_QosProvider *provider) {
                       return DDS_QosProvider_get_datareader_qos_from_profile(provider, qos, library_name,
                                                                              profile_name, topic_name);
                     });
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_get_datareader_qos_from_profile(DDS_DomainParticipantFactory *self,
                                                                             DDS_DataReaderQos *qos,
                                                                             const char *library_name,
                                                                             const char *profile_name) {
  return DDS_DomainParticipantFactory_get_datareader_qos_from_profile_w_topic_name(self, qos, library_name,
                                                                                   profile_name, nullptr);
}

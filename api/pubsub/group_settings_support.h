// What the publisher's and the subscriber's settings share: the entity's log context with one
// activity entry, the factory's lock around a profile lookup, an owned name copy, and the settings
// operations that are the same on both sides, written once as templates on a traits type.
#pragma once

#include <atomic>
#include <cstring>
#include <mutex>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_factory_profiles.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "containers/logger.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_object.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_types.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_listener_records.h"

// The entity context and an activity entry, left again in reverse order at the end of the scope.
class DDS_GroupActivityScope {
 public:
  DDS_GroupActivityScope(DDS_DomainEntity *entity, const QEXLogMessage *activity, DDS_Long value = 0,
                         const char *word = nullptr)
      : activity_(activity) {
    context_ = entity != nullptr ? DDS_DomainEntity_enter_contextI(entity, nullptr) : nullptr;
    activityContext_ = ADVLOGContext_enter(context_, activity_, value, word);
  }
  ~DDS_GroupActivityScope() {
    if (activityContext_ != nullptr) {
      ADVLOGContext_leave(activityContext_, activity_);
    }
    if (context_ != nullptr) {
      DDS_DomainEntity_leave_contextI(context_);
    }
  }
  DDS_GroupActivityScope(const DDS_GroupActivityScope &) = delete;
  DDS_GroupActivityScope &operator=(const DDS_GroupActivityScope &) = delete;

 private:
  const QEXLogMessage *activity_;
  REDAWorker *context_{};
  REDAWorker *activityContext_{};
};

// The factory's lock for the scope of a profile operation; an unlock failure is logged with
// "!%s" and unlockText under method. unlock() gives it back early and tells whether that worked.
class DDS_GroupFactoryLock {
 public:
  DDS_GroupFactoryLock(DDS_DomainParticipantFactory *factory, uint32_t submodule, const char *method,
                       const QEXLogMessage *anyFailure, const char *unlockText)
      : factory_(factory), submodule_(submodule), method_(method), anyFailure_(anyFailure), unlockText_(unlockText) {
    locked_ = factory_ != nullptr && DDS_DomainParticipantFactory_lockI(factory_) == DDS_RETCODE_OK;
    if (!locked_) {
      DDSLog_error(submodule_, method_, anyFailure_, "lock factory");
    }
  }
  ~DDS_GroupFactoryLock() { unlock(); }
  DDS_GroupFactoryLock(const DDS_GroupFactoryLock &) = delete;
  DDS_GroupFactoryLock &operator=(const DDS_GroupFactoryLock &) = delete;
  bool ok() const { return locked_; }
  DDS_DomainParticipantFactory *factory() const { return factory_; }
  bool unlock() {
    if (!locked_) {
      return true;
    }
    locked_ = false;
    if (DDS_DomainParticipantFactory_unlockI(factory_) != DDS_RETCODE_OK) {
      DDSLog_error(submodule_, method_, anyFailure_, unlockText_);
      return false;
    }
    return true;
  }

 private:
  DDS_DomainParticipantFactory *factory_;
  uint32_t submodule_;
  const char *method_;
  const QEXLogMessage *anyFailure_;
  const char *unlockText_;
  bool locked_{};
};

// An owned copy of a string (null for null), freed at the end of the scope.
class DDS_GroupOwnedString {
 public:
  DDS_GroupOwnedString() = default;
  ~DDS_GroupOwnedString() { DDS_String_free(value_); }
  DDS_GroupOwnedString(const DDS_GroupOwnedString &) = delete;
  DDS_GroupOwnedString &operator=(const DDS_GroupOwnedString &) = delete;
  // False when a non-null source could not be copied.
  bool assign(const char *source) {
    DDS_String_free(value_);
    value_ = source != nullptr ? DDS_String_dup(source) : nullptr;
    return source == nullptr || value_ != nullptr;
  }
  const char *get() const { return value_; }
  // Hands the copy over; the scope no longer frees it.
  char *release() {
    char *v = value_;
    value_ = nullptr;
    return v;
  }

 private:
  char *value_{};
};

// ---------------------------------------------------------------------------------------------
// The settings operations both groups share. T describes one side:
//   Group, Listener, PresentationListener          the record, its listener, the forwarder table type
//   LocalGroupQos, LocalEndpointQos                 scoped QoS values (initialized, finalized), with .value
//   kSubmodule                                      the log submodule
//   logNotFound, logProfileNotFound, logLibraryNotFound, logAnyFailure, logText, logPrecondition,
//   logRestoreFailure, logIllegalOperation, logLockEntityFailure, logUnlockEntityFailure
//                                                   the side's own messages
//   logBadListenerMask                              logged when the listener's mask is refused (or null)
//   defaultLibrary/defaultProfile/defaultProfileLibrary(self)   the side's public name getters
//   workerOf, isLegal(self, worker), groupOf, serviceOf        the record's context
//   kGroupQosTag, groupQosOfProfile, groupQosOfXml, resetGroupQos, copyGroupQos, setQos
//                                                   the group QoS and where a profile holds it
//   endpointQos, endpointQosFromProfile, endpointLibrary, endpointProfile   member pointers
//   kEndpointWord, kEndpointPrecondition, kEndpointProfileText, endpointQosOfProfile,
//   endpointQosDefaultMarker, endpointQosGetDefault, endpointQosFinalize, endpointQosCopy,
//   checkEndpointQos(method, qos, self)              the default endpoint QoS
//   checkListenerMask, beforeListenerSet, afterListenerSet, listenerGet, forwarders
//                                                   the listener and its hooks

inline void DDS_Group_free_name(char *&field) {
  DDS_String_free(field);
  field = nullptr;
}

// The group's name when it has one, else the participant's (read with get); without a participant
// the message missing with missingText.
template <typename T>
const char *DDS_Group_default_name(const char *method, typename T::Group *self, char *T::Group::*field,
                                   const char *(*get)(DDS_DomainParticipant *), const QEXLogMessage *missing,
                                   const char *missingText) {
  DDSLog_checkParameter(T::kSubmodule, method, self == nullptr, "self", return nullptr);
  {
    std::lock_guard<std::mutex> guard(self->_defaultsMutex);
    if (self->*field != nullptr) {
      return self->*field;
    }
  }
  DDS_DomainParticipant *participant = self->_entity._participant;
  if (participant == nullptr) {
    DDSLog_error(T::kSubmodule, method, missing, missingText);
    return nullptr;
  }
  return get(participant);
}

// The names a profile operation works on: the caller's, else the group's default profile and its
// library, else the default library; then the object they name. Null after the message.
template <typename T>
DDS_XMLObject *DDS_Group_find_profile_object(const char *method, typename T::Group *self,
                                             DDS_DomainParticipantFactory *factory, const char **library_name,
                                             const char **profile_name) {
  if (*profile_name == nullptr) {
    *profile_name = T::defaultProfile(self);
    *library_name = T::defaultProfileLibrary(self);
    if (*profile_name == nullptr) {
      DDSLog_error(T::kSubmodule, method, T::logNotFound, "profile");
      return nullptr;
    }
  }
  if (*library_name == nullptr) {
    *library_name = T::defaultLibrary(self);
    if (*library_name == nullptr) {
      DDSLog_error(T::kSubmodule, method, T::logNotFound, "library");
      return nullptr;
    }
  }
  DDS_XMLObject *object = DDS_DomainParticipantFactory_lookup_objectI(factory, *library_name, *profile_name);
  if (object == nullptr) {
    DDSLog_error(T::kSubmodule, method, T::logProfileNotFound, *library_name, *profile_name);
  }
  return object;
}

template <typename T>
DDS_ReturnCode_t DDS_Group_set_default_library(const char *method, typename T::Group *self, const char *library_name) {
  DDSLog_checkParameter(T::kSubmodule, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_GroupFactoryLock lock(self->_entity._factory, T::kSubmodule, method, T::logAnyFailure, "unblock factory");
  if (!lock.ok()) {
    return DDS_RETCODE_ERROR;
  }
  if (library_name == nullptr) {
    std::lock_guard<std::mutex> guard(self->_defaultsMutex);
    DDS_Group_free_name(self->_defaultLibrary);
    return DDS_RETCODE_OK;
  }
  if (DDS_DomainParticipantFactory_lookup_libraryI(lock.factory(), library_name) == nullptr) {
    DDSLog_error(T::kSubmodule, method, T::logLibraryNotFound, library_name);
    return DDS_RETCODE_ERROR;
  }
  DDS_GroupOwnedString library;
  if (!library.assign(library_name)) {
    DDSLog_error(T::kSubmodule, method, &DDS_LOG_OUT_OF_RESOURCES_s, "library name");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  std::lock_guard<std::mutex> guard(self->_defaultsMutex);
  DDS_Group_free_name(self->_defaultLibrary);
  self->_defaultLibrary = library.release();
  return DDS_RETCODE_OK;
}

template <typename T>
DDS_ReturnCode_t DDS_Group_set_default_profile(const char *method, typename T::Group *self, const char *library_name,
                                               const char *profile_name) {
  DDSLog_checkParameter(T::kSubmodule, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_GroupFactoryLock lock(self->_entity._factory, T::kSubmodule, method, T::logAnyFailure, "unlock factory");
  if (!lock.ok()) {
    return DDS_RETCODE_ERROR;
  }
  if (profile_name == nullptr) {
    std::lock_guard<std::mutex> guard(self->_defaultsMutex);
    DDS_Group_free_name(self->_defaultProfile);
    DDS_Group_free_name(self->_defaultProfileLibrary);
    return DDS_RETCODE_OK;
  }
  if (library_name == nullptr) {
    library_name = T::defaultLibrary(self);
    if (library_name == nullptr) {
      DDSLog_error(T::kSubmodule, method, T::logNotFound, "library");
      return DDS_RETCODE_ERROR;
    }
  }
  if (DDS_DomainParticipantFactory_lookup_objectI(lock.factory(), library_name, profile_name) == nullptr) {
    DDSLog_error(T::kSubmodule, method, T::logProfileNotFound, library_name, profile_name);
    return DDS_RETCODE_ERROR;
  }
  // The library name may be the group's own default library: both are copied before anything is
  // freed, and the pair is replaced only when both copies were made.
  DDS_GroupOwnedString library;
  DDS_GroupOwnedString profile;
  if (!library.assign(library_name)) {
    DDSLog_error(T::kSubmodule, method, &DDS_LOG_OUT_OF_RESOURCES_s, "library name");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  if (!profile.assign(profile_name)) {
    DDSLog_error(T::kSubmodule, method, &DDS_LOG_OUT_OF_RESOURCES_s, "profile name");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  std::lock_guard<std::mutex> guard(self->_defaultsMutex);
  DDS_Group_free_name(self->_defaultProfileLibrary);
  self->_defaultProfileLibrary = library.release();
  DDS_Group_free_name(self->_defaultProfile);
  self->_defaultProfile = profile.release();
  return DDS_RETCODE_OK;
}

template <typename T>
DDS_ReturnCode_t DDS_Group_set_qos_with_profile(const char *method, typename T::Group *self, const char *library_name,
                                                const char *profile_name) {
  DDSLog_checkParameter(T::kSubmodule, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  typename T::LocalGroupQos local;
  {
    DDS_GroupFactoryLock lock(self->_entity._factory, T::kSubmodule, method, T::logAnyFailure, "unlock factory");
    if (!lock.ok()) {
      return DDS_RETCODE_ERROR;
    }
    DDS_XMLObject *object =
        DDS_Group_find_profile_object<T>(method, self, lock.factory(), &library_name, &profile_name);
    if (object == nullptr) {
      return DDS_RETCODE_ERROR;
    }
    const char *tag = DDS_XMLObject_get_tag_name(object);
    const decltype(local.value) *found = nullptr;
    bool known = true;
    if (tag != nullptr && std::strcmp(tag, "qos_profile") == 0) {
      DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
      found = T::groupQosOfProfile(reinterpret_cast<DDS_XMLQosProfile *>(object), &isDefault);
    } else if (tag != nullptr && std::strcmp(tag, T::kGroupQosTag) == 0) {
      found = T::groupQosOfXml(reinterpret_cast<DDS_XMLQos *>(object));
    } else {
      known = false;
      T::resetGroupQos(&local.value);
    }
    if (known) {
      if (found == nullptr) {
        DDSLog_error(T::kSubmodule, method, T::logText, "unexpected error");
        return DDS_RETCODE_ERROR;
      }
      // The profile's QoS belongs to the loaded documents, which a reload may discard as soon as
      // the lock is given back: it is copied while the lock is held.
      if (T::copyGroupQos(&local.value, found) != DDS_RETCODE_OK) {
        DDSLog_error(T::kSubmodule, method, &DDS_LOG_COPY_FAILURE_s, "QoS");
        return DDS_RETCODE_ERROR;
      }
    }
    if (!lock.unlock()) {
      return DDS_RETCODE_ERROR;
    }
  }
  const DDS_ReturnCode_t rc = T::setQos(self, &local.value);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(T::kSubmodule, method, &DDS_LOG_SET_FAILURE_s, "qos");
    return rc;
  }
  return DDS_RETCODE_OK;
}

template <typename T, typename EndpointQos>
DDS_ReturnCode_t DDS_Group_get_default_endpoint_qos_w_topic_name(const char *method, typename T::Group *self,
                                                                 EndpointQos *qos, const char *topic_name) {
  DDSLog_checkParameter(T::kSubmodule, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(T::kSubmodule, method, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  DDS_GroupOwnedString library;
  DDS_GroupOwnedString profile;
  {
    std::lock_guard<std::mutex> guard(self->_defaultsMutex);
    if (self->*T::endpointQosFromProfile == 0) {
      DDS_GroupActivityScope scope(&self->_entity, &DDS_ACTIVITY_GET_DEFAULT_QOS_s, 0, T::kEndpointWord);
      return T::endpointQosCopy(qos, &(self->*T::endpointQos));
    }
    if (self->*T::endpointLibrary == nullptr || self->*T::endpointProfile == nullptr) {
      DDSLog_error(T::kSubmodule, method, T::logPrecondition, T::kEndpointPrecondition);
      return DDS_RETCODE_ERROR;
    }
    // The resolver takes the factory's lock, which the profile setters hold around this mutex:
    // it is called with copies of the names, the mutex given back.
    if (!library.assign(self->*T::endpointLibrary) || !profile.assign(self->*T::endpointProfile)) {
      DDSLog_error(T::kSubmodule, method, &DDS_LOG_OUT_OF_RESOURCES_s, "profile name");
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
  }
  const DDS_ReturnCode_t rc =
      T::endpointQosOfProfile(self->_entity._factory, qos, library.get(), profile.get(), topic_name);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(T::kSubmodule, method, T::logText, T::kEndpointProfileText);
  }
  return rc;
}

template <typename T, typename EndpointQos>
DDS_ReturnCode_t DDS_Group_set_default_endpoint_qos(const char *method, typename T::Group *self,
                                                    const EndpointQos *qos) {
  DDSLog_checkParameter(T::kSubmodule, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_GroupActivityScope scope(&self->_entity, &DDS_ACTIVITY_SET_DEFAULT_QOS_s, 0, T::kEndpointWord);
  DDSLog_checkParameter(T::kSubmodule, method, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  typename T::LocalEndpointQos candidate;
  if (qos == T::endpointQosDefaultMarker()) {
    T::endpointQosFinalize(&candidate.value);
    T::endpointQosGetDefault(&candidate.value);
  } else {
    const DDS_ReturnCode_t rc = T::endpointQosCopy(&candidate.value, qos);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(T::kSubmodule, method, &DDS_LOG_COPY_FAILURE_s, "QoS");
      return rc;
    }
  }
  const DDS_ReturnCode_t accepted = T::checkEndpointQos(method, &candidate.value, self);
  if (accepted != DDS_RETCODE_OK) {
    return accepted;
  }
  // The stored value is replaced under the mutex; a failed copy puts the old value back.
  typename T::LocalEndpointQos old;
  std::lock_guard<std::mutex> guard(self->_defaultsMutex);
  EndpointQos *stored = &(self->*T::endpointQos);
  DDS_ReturnCode_t rc = T::endpointQosCopy(&old.value, stored);
  if (rc == DDS_RETCODE_OK) {
    rc = T::endpointQosCopy(stored, &candidate.value);
    if (rc != DDS_RETCODE_OK && T::endpointQosCopy(stored, &old.value) != DDS_RETCODE_OK) {
      DDSLog_error(T::kSubmodule, method, T::logRestoreFailure, "default QoS");
    }
  }
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(T::kSubmodule, method, &DDS_LOG_OUT_OF_RESOURCES_s, "default QoS");
    return rc;
  }
  self->*T::endpointQosFromProfile = 0;
  return DDS_RETCODE_OK;
}

template <typename T>
DDS_ReturnCode_t DDS_Group_set_default_endpoint_qos_with_profile(const char *method, typename T::Group *self,
                                                                 const char *library_name, const char *profile_name) {
  DDSLog_checkParameter(T::kSubmodule, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_GroupFactoryLock lock(self->_entity._factory, T::kSubmodule, method, T::logAnyFailure, "unlock factory");
  if (!lock.ok()) {
    return DDS_RETCODE_ERROR;
  }
  if (DDS_Group_find_profile_object<T>(method, self, lock.factory(), &library_name, &profile_name) == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  // The names may be the group's own strings: both are copied before anything is freed, and the
  // pair is replaced only when both copies were made.
  DDS_GroupOwnedString library;
  DDS_GroupOwnedString profile;
  if (!library.assign(library_name)) {
    DDSLog_error(T::kSubmodule, method, &DDS_LOG_OUT_OF_RESOURCES_s, "library name");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  if (!profile.assign(profile_name)) {
    DDSLog_error(T::kSubmodule, method, &DDS_LOG_OUT_OF_RESOURCES_s, "profile name");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  std::lock_guard<std::mutex> guard(self->_defaultsMutex);
  DDS_Group_free_name(self->*T::endpointLibrary);
  self->*T::endpointLibrary = library.release();
  DDS_Group_free_name(self->*T::endpointProfile);
  self->*T::endpointProfile = profile.release();
  self->*T::endpointQosFromProfile = 1;
  return DDS_RETCODE_OK;
}

// The listener as stored now, copied whole under the listener lock.
template <typename T>
typename T::Listener DDS_Group_stored_listener(typename T::Group *self) {
  std::lock_guard<std::mutex> guard(self->_listenerLock);
  return self->_listener;
}

template <typename T>
DDS_ReturnCode_t DDS_Group_set_listener(const char *method, typename T::Group *self,
                                        const typename T::Listener *listener, DDS_StatusMask mask,
                                        DDS_Boolean warn_if_mask_none) {
  DDSLog_checkParameter(T::kSubmodule, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  uint32_t presentationMask = DDS_StatusMask_to_presentation_maskI(mask);
  DDS_GroupActivityScope scope(&self->_entity, &DDS_ACTIVITY_SET_LISTENER);
  if (!T::checkListenerMask(listener, mask, warn_if_mask_none)) {
    if (T::logBadListenerMask != nullptr) {
      DDSLog_error(T::kSubmodule, method, T::logBadListenerMask, "listener");
    }
    return DDS_RETCODE_BAD_PARAMETER;
  }
  REDAWorker *worker = T::workerOf(self);
  if (!T::isLegal(self, worker)) {
    DDSLog_error(T::kSubmodule, method, T::logIllegalOperation);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(T::kSubmodule, method, T::logLockEntityFailure);
    return DDS_RETCODE_ERROR;
  }
  DDS_FactoryParticipantListener *hooks = DDS_DomainParticipantFactory_get_participant_listener(self->_entity._factory);
  DDS_FactoryParticipantListener_BeforeFunction before = nullptr;
  DDS_FactoryParticipantListener_AfterFunction after = nullptr;
  void *hookData = nullptr;
  if (hooks != nullptr) {
    before = (hooks->*T::beforeListenerSet).load(std::memory_order_acquire);
    after = (hooks->*T::afterListenerSet).load(std::memory_order_acquire);
    hookData = hooks->listener_data.load(std::memory_order_acquire);
  }
  const typename T::PresentationListener *presentationListener = listener != nullptr ? T::forwarders : nullptr;
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  void *beforeValue = nullptr;
  typename T::Listener xListener{};
  DDS_StatusMask xMask = mask;
  if (before != nullptr) {
    if (listener != nullptr) {
      xListener = *listener;
    }
    beforeValue = before(self, &xListener, &xMask, &result, hookData);
    if (result == DDS_RETCODE_OK) {
      presentationMask = DDS_StatusMask_to_presentation_maskI(xMask);
      listener = &xListener;
    }
  }
  if (result == DDS_RETCODE_OK) {
    PRESService *service = T::serviceOf(self);
    int failReason = 0x020D1000;
    if (service == nullptr || service->setGroupListener == nullptr ||
        !service->setGroupListener(service, &failReason, T::groupOf(self), presentationListener, presentationMask,
                                   worker)) {
      DDSLog_error(T::kSubmodule, method, &DDS_LOG_SET_FAILURE_s, "listener");
      result = DDS_ReturnCode_from_presentation_return_codeI(failReason);
      if (result == DDS_RETCODE_OK) {
        result = DDS_RETCODE_ERROR;
      }
    } else {
      std::lock_guard<std::mutex> guard(self->_listenerLock);
      self->_listener = listener != nullptr ? *listener : typename T::Listener{};
    }
  }
  if (after != nullptr) {
    after(self, result, beforeValue, hookData);
  }
  if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(T::kSubmodule, method, T::logUnlockEntityFailure);
  }
  return result;
}

// The listener the application's get hook gives when there is one (the record it filled when it
// returns null), else the stored one.
template <typename T>
DDS_ReturnCode_t DDS_Group_get_listener(const char *method, typename T::Group *self, typename T::Listener *listener) {
  DDSLog_checkParameter(T::kSubmodule, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(T::kSubmodule, method, listener == nullptr, "listener", return DDS_RETCODE_BAD_PARAMETER);
  DDS_FactoryParticipantListener *hooks = DDS_DomainParticipantFactory_get_participant_listener(self->_entity._factory);
  DDS_FactoryParticipantListener_ListenerGetFunction get =
      hooks != nullptr ? (hooks->*T::listenerGet).load(std::memory_order_acquire) : nullptr;
  if (get != nullptr) {
    typename T::Listener reported{};
    const void *given = get(&reported, self, hooks->listener_data.load(std::memory_order_acquire));
    *listener = given != nullptr ? *static_cast<const typename T::Listener *>(given) : reported;
    return DDS_RETCODE_OK;
  }
  *listener = DDS_Group_stored_listener<T>(self);
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// The end of a group record and its enabling, the same on both sides.

// The presentation participant's finalizer of a group record: the application's finalizer on the
// user object, the default endpoint QoS and the five names, then the record itself.
template <typename Group, typename EndpointQos>
void DDS_Group_finalize(void *finalizer_data, DDS_WrapperFinalizeEntry DDS_WrapperFinalizeListener::*entry, Group *self,
                        REDAWorker *worker, EndpointQos Group::*endpointQos,
                        DDS_ReturnCode_t (*finalizeEndpointQos)(EndpointQos *), char *Group::*endpointProfile,
                        char *Group::*endpointLibrary) {
  if (self == nullptr) {
    return;
  }
  DDS_Entity_release_user_objectI(finalizer_data, entry, &self->_entity, worker);
  finalizeEndpointQos(&(self->*endpointQos));
  DDS_Group_free_name(self->_defaultLibrary);
  DDS_Group_free_name(self->_defaultProfile);
  DDS_Group_free_name(self->_defaultProfileLibrary);
  DDS_Group_free_name(self->*endpointProfile);
  DDS_Group_free_name(self->*endpointLibrary);
  self->~Group();
}

// Enables the group once its participant is enabled, in the participant's area, through the
// presentation service; then the status message and the monitoring listener's slot.
template <typename Group, typename PresentationGroup>
DDS_ReturnCode_t DDS_Group_enable(const char *method, uint32_t submodule, DDS_Entity *entity,
                                  Group *(*groupOfEntity)(DDS_Entity *), DDS_Boolean (*isEnabled)(DDS_Entity *),
                                  PresentationGroup *Group::*presentationGroup, const QEXLogMessage *notEnabled,
                                  const QEXLogMessage *illegalOperation, const QEXLogMessage *enabled,
                                  int monitoringSlot) {
  DDSLog_checkParameter(submodule, method, entity == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  Group *self = groupOfEntity(entity);
  if (isEnabled(entity)) {
    return DDS_RETCODE_OK;
  }
  DDS_DomainParticipant *participant = entity->_participant;
  if (!DDS_Entity_is_enabled(&participant->_entity)) {
    DDSLog_error(submodule, method, notEnabled, "parent participant");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (!DDS_DomainParticipant_is_operation_legalI(participant, entity->_exclusiveArea, DDS_BOOLEAN_TRUE, nullptr,
                                                 worker)) {
    DDSLog_error(submodule, method, illegalOperation);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  PRESGroup *group = &(self->*presentationGroup)->_parent;
  int failReason = PRES_RETCODE_OK;
  if (!group->service->enableGroup(group->service, &failReason, group, worker)) {
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  DDSLog_local(submodule, method, enabled);
  DDS_MonitoringListener *monitoring = self->_monitoringListener;
  if (monitoring != nullptr && monitoring->callbacks[monitoringSlot] != nullptr) {
    monitoring->callbacks[monitoringSlot](self, monitoring->listener_data);
  }
  return DDS_RETCODE_OK;
}

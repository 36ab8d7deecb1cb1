// The subscriber's QoS, the default QoS it gives new readers, its default library and profile, and
// its listener with the forwarder table through which its reader group reports to it.
//
// The default reader QoS, its from-profile flag and the five names are read and written under the
// record's defaults mutex: a reader created with the default marker on one thread copies the
// default while another thread replaces it. The listener is stored and copied whole under the
// record's listener lock, so that a forwarder on a receive thread never sees half of an old and
// half of a new listener. Both are leaf locks: nothing else is taken while either is held.
#include "api/pubsub/subscriber_qos.h"

#include <cstring>
#include <mutex>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/base/listener_forwarders.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_factory_profiles.h"
#include "api/domain/participant_listener.h"
#include "api/domain/participant_listener_forwarders.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/group_settings_support.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "containers/logger.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_log.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_object.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/reader/reader_group.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/records/local_endpoint.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0xAB;

const QEXLogMessage LOG_ILLEGAL_OPERATION = {QEXLog_makeId(M, G, 0x00), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage LOG_INCONSISTENT_QOS = {QEXLog_makeId(M, G, 0x01), "ERROR: Inconsistent QoS\n"};
const QEXLogMessage LOG_LOCK_ENTITY_FAILURE = {QEXLog_makeId(M, G, 0x02), "ERROR: failed to lock entity\n"};
const QEXLogMessage LOG_UNLOCK_ENTITY_FAILURE = {QEXLog_makeId(M, G, 0x03), "ERROR: failed to unlock entity\n"};
const QEXLogMessage LOG_NOT_FOUND_s = {QEXLog_makeId(M, G, 0x04), "ERROR: %s not found\n"};
const QEXLogMessage LOG_PROFILE_NOT_FOUND_ss = {QEXLog_makeId(M, G, 0x05), "ERROR: Profile '%s::%s' not found\n"};
const QEXLogMessage LOG_LIBRARY_NOT_FOUND_s = {QEXLog_makeId(M, G, 0x06), "ERROR: Profile library '%s' not found\n"};
const QEXLogMessage LOG_ANY_FAILURE_s = {QEXLog_makeId(M, G, 0x07), "!%s\n"};
const QEXLogMessage LOG_GET_s = {QEXLog_makeId(M, G, 0x08), "!get %s\n"};
const QEXLogMessage LOG_TEXT_s = {QEXLog_makeId(M, G, 0x09), "%s\n"};
const QEXLogMessage LOG_PRECONDITION_s = {QEXLog_makeId(M, G, 0x0A), "!precondition: %s\n"};
const QEXLogMessage LOG_RESTORE_FAILURE_s = {QEXLog_makeId(M, G, 0x0B), "ERROR: Failed to restore %s\n"};
const QEXLogMessage LOG_CALLBACK_NOT_CALLED = {QEXLog_makeId(M, G, 0x0C),
                                               "INTERNAL ERROR: user callback not called\n"};

// The monitoring listener's callback told after a subscriber's QoS was set.
constexpr int kMonitoringSubscriberQosSet = 14;
// The size of the partition buffer a QoS read or write hands the reader group.
constexpr int kPartitionBufferSize = 256;

struct LocalSubscriberQos {
  DDS_SubscriberQos value;
  LocalSubscriberQos() { DDS_SubscriberQos_initialize(&value); }
  ~LocalSubscriberQos() { DDS_SubscriberQos_finalize(&value); }
  LocalSubscriberQos(const LocalSubscriberQos &) = delete;
  LocalSubscriberQos &operator=(const LocalSubscriberQos &) = delete;
};

struct LocalReaderQos {
  DDS_DataReaderQos value;
  LocalReaderQos() { DDS_DataReaderQos_initialize(&value); }
  ~LocalReaderQos() { DDS_DataReaderQos_finalize(&value); }
  LocalReaderQos(const LocalReaderQos &) = delete;
  LocalReaderQos &operator=(const LocalReaderQos &) = delete;
};

DDS_DomainParticipant *participantOf(const DDS_Subscriber *self) { return self->_entity._participant; }

REDAWorker *workerOf(const DDS_Subscriber *self) {
  DDS_DomainParticipant *participant = participantOf(self);
  return participant != nullptr ? DDS_DomainParticipant_get_workerI(participant) : nullptr;
}

bool isLegal(DDS_Subscriber *self, REDAWorker *worker, bool participantArea) {
  return worker != nullptr &&
         DDS_DomainParticipant_is_operation_legalI(participantOf(self), self->_entity._exclusiveArea,
                                                   participantArea ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE, nullptr,
                                                   worker);
}

PRESGroup *groupOf(const DDS_Subscriber *self) {
  return reinterpret_cast<PRESGroup *>(self->_presentationReaderGroup);
}

PRESService *serviceOf(const DDS_Subscriber *self) {
  PRESGroup *group = groupOf(self);
  return group != nullptr ? group->service : nullptr;
}

DDS_FactoryParticipantListener *hooksOf(const DDS_Subscriber *self) {
  return DDS_DomainParticipantFactory_get_participant_listener(self->_entity._factory);
}

DDS_SubscriberListener storedListener(DDS_Subscriber *self) {
  std::lock_guard<std::mutex> guard(self->_listenerLock);
  return self->_listener;
}

void freeName(char *&field) {
  DDS_String_free(field);
  field = nullptr;
}

// The subscriber's name when it has one, else the participant's (read with get); without a
// participant the message of missing.
const char *defaultName(const char *method, DDS_Subscriber *self, char *DDS_Subscriber::*field,
                        const char *(*get)(DDS_DomainParticipant *), const QEXLogMessage *missing,
                        const char *missingText) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return nullptr);
  {
    std::lock_guard<std::mutex> guard(self->_defaultsMutex);
    if (self->*field != nullptr) {
      return self->*field;
    }
  }
  DDS_DomainParticipant *participant = participantOf(self);
  if (participant == nullptr) {
    DDSLog_error(SUB, method, missing, missingText);
    return nullptr;
  }
  return get(participant);
}

// The names a profile operation works on: the caller's, else the subscriber's default profile and
// its library, else the default library; then the object they name. Null after the message.
DDS_XMLObject *findProfileObject(const char *method, DDS_Subscriber *self, DDS_DomainParticipantFactory *factory,
                                 const char **library_name, const char **profile_name) {
  if (*profile_name == nullptr) {
    *profile_name = DDS_Subscriber_get_default_profile(self);
    *library_name = DDS_Subscriber_get_default_profile_library(self);
    if (*profile_name == nullptr) {
      DDSLog_error(SUB, method, &LOG_NOT_FOUND_s, "profile");
      return nullptr;
    }
  }
  if (*library_name == nullptr) {
    *library_name = DDS_Subscriber_get_default_library(self);
    if (*library_name == nullptr) {
      DDSLog_error(SUB, method, &LOG_NOT_FOUND_s, "library");
      return nullptr;
    }
  }
  DDS_XMLObject *object = DDS_DomainParticipantFactory_lookup_objectI(factory, *library_name, *profile_name);
  if (object == nullptr) {
    DDSLog_error(SUB, method, &LOG_PROFILE_NOT_FOUND_ss, *library_name, *profile_name);
  }
  return object;
}

// A reader-status slot: the subscriber's listener as stored now, then the reader forwarder of the
// status with its reader part.
template <typename Status, DDS_ReturnCode_t (*Forward)(const DDS_DataReaderListener *, PRESPsReader *, const Status *,
                                                        REDAWorker *)>
void forwardStatus(PRESPsReaderListener *, PRESPsReader *reader, const void *status, REDAWorker *worker) {
  DDS_SubscriberListener listener{};
  if (DDS_Subscriber_get_listener_of_presentation_readerI(reader, &listener) != DDS_RETCODE_OK) {
    return;
  }
  Forward(&listener.as_datareaderlistener, reader, static_cast<const Status *>(status), worker);
}

}  // namespace

const PRESPsReaderListener DDS_Subscriber_listener_forwarders = {
    DDS_Subscriber_forward_onRequestedDeadlineMissed,
    DDS_Subscriber_forward_onRequestedIncompatibleQos,
    DDS_Subscriber_forward_onSampleRejected,
    DDS_Subscriber_forward_onLivelinessChanged,
    DDS_Subscriber_forward_onSampleLost,
    DDS_Subscriber_forward_onSubscriptionMatched,
    DDS_Subscriber_forward_onDataAvailable,
    nullptr,
    DDS_Subscriber_forward_onDataOnReaders,
};

// ---------------------------------------------------------------------------------------------
// QoS

DDS_ReturnCode_t DDS_Subscriber_get_qos(DDS_Subscriber *self, DDS_SubscriberQos *qos) {
  static const char *const METHOD = "DDS_Subscriber_get_qos";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = workerOf(self);
  DDS_GroupActivityScope scope(&self->_entity, &DDS_ACTIVITY_GET_QOS);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  if (!isLegal(self, worker, false)) {
    DDSLog_error(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  PRESService *service = serviceOf(self);
  if (service == nullptr || service->getGroupProperty == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "QoS");
    return DDS_RETCODE_ERROR;
  }
  char partitions[kPartitionBufferSize] = {};
  PRESPsReaderGroupProperty property{};
  PRESPsReaderGroupProperty_initialize(&property);
  property.partition._maximum = kPartitionBufferSize;
  property.partition.str = partitions;
  DDS_ReturnCode_t result = DDS_SubscriberQos_setup_presentation_qosI(
      qos, &property, DDS_DomainParticipant_get_subscriber_group_data_max_lengthI(participantOf(self)));
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_ANY_FAILURE_s, "prepare QoS");
  } else if (!service->getGroupProperty(service, &property, groupOf(self), worker)) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "QoS");
    result = DDS_RETCODE_ERROR;
  } else {
    qos->exclusive_area.use_shared_exclusive_area = static_cast<DDS_Boolean>(self->_useSharedExclusiveArea);
    qos->exclusive_area.level = self->_exclusiveAreaLevel;
    qos->protocol.vendor_specific_entity = self->_vendorSpecificEntity;
    if (DDS_SubscriberQos_from_presentation_qos(qos, &property) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "QoS");
      result = DDS_RETCODE_ERROR;
    }
  }
  DDS_SubscriberQos_finalize_presentation_policiesI(&property);
  return result;
}

DDS_ReturnCode_t DDS_Subscriber_set_qos(DDS_Subscriber *self, const DDS_SubscriberQos *qos) {
  static const char *const METHOD = "DDS_Subscriber_set_qos";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_GroupActivityScope scope(&self->_entity, &DDS_ACTIVITY_SET_QOS);
  DDS_FactoryParticipantListener *hooks = hooksOf(self);
  DDS_FactoryParticipantListener_BeforeFunction before = nullptr;
  DDS_FactoryParticipantListener_AfterFunction after = nullptr;
  void *hookData = nullptr;
  if (hooks != nullptr) {
    // Both slots from one table, loaded before either is called.
    before = hooks->on_before_subscriber_qos_set.load(std::memory_order_acquire);
    after = hooks->on_after_subscriber_qos_set.load(std::memory_order_acquire);
    hookData = hooks->listener_data.load(std::memory_order_acquire);
  }
  void *beforeValue = nullptr;
  DDS_ReturnCode_t result = DDS_RETCODE_ERROR;
  LocalSubscriberQos local;
  DDS_DomainParticipant *participant = participantOf(self);
  REDAWorker *worker = nullptr;
  PRESService *service = serviceOf(self);
  char partitions[kPartitionBufferSize] = {};
  PRESPsReaderGroupProperty property{};
  int failReason = 0x020D1000;
  const DDS_ExclusiveAreaQosPolicy created = {static_cast<DDS_Boolean>(self->_useSharedExclusiveArea),
                                              self->_exclusiveAreaLevel};

  if (qos == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "qos");
    result = DDS_RETCODE_BAD_PARAMETER;
    goto done;
  }
  // The default marker is resolved first, so that a hook sees the QoS that would be set.
  result = qos == &DDS_SUBSCRIBER_QOS_DEFAULT
               ? DDS_DomainParticipant_get_default_subscriber_qos(participant, &local.value)
               : DDS_SubscriberQos_copy(&local.value, qos);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "QoS");
    goto done;
  }
  if (before != nullptr) {
    // This hook must store OK for the change to go on.
    result = DDS_RETCODE_ERROR;
    beforeValue = before(self, &local.value, nullptr, &result, hookData);
    if (result != DDS_RETCODE_OK) {
      goto done;
    }
  }
  if (!DDS_ExclusiveAreaQosPolicy_equals(&local.value.exclusive_area, &created)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "exclusive_area");
    result = DDS_RETCODE_IMMUTABLE_POLICY;
    goto done;
  }
  if ((local.value.protocol.vendor_specific_entity != 0) != (self->_vendorSpecificEntity != 0)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "vendor_specific_entity");
    result = DDS_RETCODE_IMMUTABLE_POLICY;
    goto done;
  }
  if (!DDS_SubscriberQos_is_consistentI(&local.value, participant)) {
    DDSLog_error(SUB, METHOD, &LOG_INCONSISTENT_QOS);
    result = DDS_RETCODE_INCONSISTENT_POLICY;
    goto done;
  }
  worker = workerOf(self);
  if (!isLegal(self, worker, true)) {
    DDSLog_error(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
    result = DDS_RETCODE_ILLEGAL_OPERATION;
    goto done;
  }
  PRESPsReaderGroupProperty_initialize(&property);
  property.partition._maximum = kPartitionBufferSize;
  property.partition.str = partitions;
  result = DDS_SubscriberQos_to_presentation_qos(&local.value, local.value.protocol.vendor_specific_entity, &property,
                                                 0);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_ANY_FAILURE_s, "interpret subscriber QoS");
    goto done;
  }
  // The area setting is fixed at creation, as the creator gave it.
  property.exclusiveAreaSetting = self->_useSharedExclusiveArea;
  if (service == nullptr || service->setGroupProperty == nullptr ||
      !service->setGroupProperty(service, &failReason, groupOf(self), &property, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "subscriber QoS");
    result = DDS_ReturnCode_from_presentation_return_codeI(failReason);
    if (result == DDS_RETCODE_OK) {
      result = DDS_RETCODE_ERROR;
    }
    goto done;
  }
  result = DDS_RETCODE_OK;
  if (self->_monitoringListener != nullptr &&
      self->_monitoringListener->callbacks[kMonitoringSubscriberQosSet] != nullptr) {
    self->_monitoringListener->callbacks[kMonitoringSubscriberQosSet](self, self->_monitoringListener->listener_data);
  }
done:
  if (after != nullptr) {
    after(self, result, beforeValue, hookData);
  }
  return result;
}

DDS_ReturnCode_t DDS_Subscriber_set_qos_with_profile(DDS_Subscriber *self, const char *library_name,
                                                     const char *profile_name) {
  static const char *const METHOD = "DDS_Subscriber_set_qos_with_profile";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  LocalSubscriberQos local;
  {
    DDS_GroupFactoryLock lock(self->_entity._factory, SUB, METHOD, &LOG_ANY_FAILURE_s, "unlock factory");
    if (!lock.ok()) {
      return DDS_RETCODE_ERROR;
    }
    DDS_XMLObject *object = findProfileObject(METHOD, self, lock.factory(), &library_name, &profile_name);
    if (object == nullptr) {
      return DDS_RETCODE_ERROR;
    }
    const char *tag = DDS_XMLObject_get_tag_name(object);
    const DDS_SubscriberQos *found = nullptr;
    bool known = true;
    if (tag != nullptr && std::strcmp(tag, "qos_profile") == 0) {
      DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
      found = DDS_XMLQosProfile_get_subscriber_dds_qos_no_topicI(reinterpret_cast<DDS_XMLQosProfile *>(object),
                                                                 &isDefault);
    } else if (tag != nullptr && std::strcmp(tag, "subscriber_qos") == 0) {
      found = DDS_XMLSubscriberQos_get_dds_qos(reinterpret_cast<DDS_XMLQos *>(object));
    } else {
      known = false;
      DDS_SubscriberQos_finalize(&local.value);
      DDS_SubscriberQos_get_defaultI(&local.value);
    }
    if (known) {
      if (found == nullptr) {
        DDSLog_error(SUB, METHOD, &LOG_TEXT_s, "unexpected error");
        return DDS_RETCODE_ERROR;
      }
      // The profile's QoS belongs to the loaded documents, which a reload may discard as soon as
      // the lock is given back: it is copied while the lock is held.
      if (DDS_SubscriberQos_copy(&local.value, found) != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "QoS");
        return DDS_RETCODE_ERROR;
      }
    }
    if (!lock.unlock()) {
      return DDS_RETCODE_ERROR;
    }
  }
  const DDS_ReturnCode_t rc = DDS_Subscriber_set_qos(self, &local.value);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "qos");
    return rc;
  }
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// The default reader QoS

DDS_ReturnCode_t DDS_Subscriber_get_default_datareader_qos(DDS_Subscriber *self, DDS_DataReaderQos *qos) {
  return DDS_Subscriber_get_default_datareader_qos_w_topic_name(self, qos, nullptr);
}

DDS_ReturnCode_t DDS_Subscriber_get_default_datareader_qos_w_topic_name(DDS_Subscriber *self, DDS_DataReaderQos *qos,
                                                                        const char *topic_name) {
  static const char *const METHOD = "DDS_Subscriber_get_default_datareader_qos_w_topic_name";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  DDS_GroupOwnedString library;
  DDS_GroupOwnedString profile;
  {
    std::lock_guard<std::mutex> guard(self->_defaultsMutex);
    if (self->_defaultDataReaderQosFromProfile == 0) {
      DDS_GroupActivityScope scope(&self->_entity, &DDS_ACTIVITY_GET_DEFAULT_QOS_s, 0, "Reader");
      return DDS_DataReaderQos_copy(qos, &self->_defaultDataReaderQos);
    }
    if (self->_defaultDataReaderLibrary == nullptr || self->_defaultDataReaderProfile == nullptr) {
      DDSLog_error(SUB, METHOD, &LOG_PRECONDITION_s,
                   "self->_defaultDataReaderLibrary == ((void *)0) || self->_defaultDataReaderProfile == ((void *)0)");
      return DDS_RETCODE_ERROR;
    }
    // The resolver takes the factory's lock, which the profile setters hold around this mutex:
    // it is called with copies of the names, the mutex given back.
    if (!library.assign(self->_defaultDataReaderLibrary) || !profile.assign(self->_defaultDataReaderProfile)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "profile name");
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
  }
  const DDS_ReturnCode_t rc = DDS_DomainParticipantFactory_get_datareader_qos_from_profile_w_topic_name(
      self->_entity._factory, qos, library.get(), profile.get(), topic_name);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_TEXT_s, "get datareader qos from profile with topic name");
  }
  return rc;
}

DDS_ReturnCode_t DDS_Subscriber_set_default_datareader_qos(DDS_Subscriber *self, const DDS_DataReaderQos *qos) {
  static const char *const METHOD = "DDS_Subscriber_set_default_datareader_qos";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_GroupActivityScope scope(&self->_entity, &DDS_ACTIVITY_SET_DEFAULT_QOS_s, 0, "Reader");
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  LocalReaderQos candidate;
  if (qos == &DDS_DATAREADER_QOS_DEFAULT) {
    DDS_DataReaderQos_finalize(&candidate.value);
    DDS_DataReaderQos_get_defaultI(&candidate.value);
  } else {
    const DDS_ReturnCode_t rc = DDS_DataReaderQos_copy(&candidate.value, qos);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "QoS");
      return rc;
    }
  }
  if (!DDS_DataReaderQos_is_consistentI(&candidate.value, participantOf(self))) {
    DDSLog_error(SUB, METHOD, &LOG_INCONSISTENT_QOS);
    return DDS_RETCODE_INCONSISTENT_POLICY;
  }
  // The stored value is replaced under the mutex; a failed copy puts the old value back.
  LocalReaderQos old;
  std::lock_guard<std::mutex> guard(self->_defaultsMutex);
  DDS_ReturnCode_t rc = DDS_DataReaderQos_copy(&old.value, &self->_defaultDataReaderQos);
  if (rc == DDS_RETCODE_OK) {
    rc = DDS_DataReaderQos_copy(&self->_defaultDataReaderQos, &candidate.value);
    if (rc != DDS_RETCODE_OK && DDS_DataReaderQos_copy(&self->_defaultDataReaderQos, &old.value) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_RESTORE_FAILURE_s, "default QoS");
    }
  }
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "default QoS");
    return rc;
  }
  self->_defaultDataReaderQosFromProfile = 0;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_Subscriber_set_default_datareader_qos_with_profile(DDS_Subscriber *self,
                                                                        const char *library_name,
                                                                        const char *profile_name) {
  static const char *const METHOD = "DDS_Subscriber_set_default_datareader_qos_with_profile";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_GroupFactoryLock lock(self->_entity._factory, SUB, METHOD, &LOG_ANY_FAILURE_s, "unlock factory");
  if (!lock.ok()) {
    return DDS_RETCODE_ERROR;
  }
  if (findProfileObject(METHOD, self, lock.factory(), &library_name, &profile_name) == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  // The names may be the subscriber's own strings: both are copied before anything is freed, and
  // the pair is replaced only when both copies were made.
  DDS_GroupOwnedString library;
  DDS_GroupOwnedString profile;
  if (!library.assign(library_name)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "library name");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  if (!profile.assign(profile_name)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "profile name");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  std::lock_guard<std::mutex> guard(self->_defaultsMutex);
  freeName(self->_defaultDataReaderLibrary);
  self->_defaultDataReaderLibrary = library.release();
  freeName(self->_defaultDataReaderProfile);
  self->_defaultDataReaderProfile = profile.release();
  self->_defaultDataReaderQosFromProfile = 1;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_Subscriber_copy_from_topic_qos(DDS_Subscriber *self, DDS_DataReaderQos *reader_qos,
                                                    const DDS_TopicQos *topic_qos) {
  static const char *const METHOD = "DDS_Subscriber_copy_from_topic_qos";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, reader_qos == nullptr, "datareader_qos", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, topic_qos == nullptr, "topic_qos", return DDS_RETCODE_BAD_PARAMETER);
  DDS_DataReaderQos_copy_from_topic_qos(reader_qos, topic_qos);
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Default library and profile

const char *DDS_Subscriber_get_default_library(DDS_Subscriber *self) {
  return defaultName("DDS_Subscriber_get_default_library", self, &DDS_Subscriber::_defaultLibrary,
                     DDS_DomainParticipant_get_default_library, &LOG_ANY_FAILURE_s, "unexpected error");
}

const char *DDS_Subscriber_get_default_profile(DDS_Subscriber *self) {
  return defaultName("DDS_Subscriber_get_default_profile", self, &DDS_Subscriber::_defaultProfile,
                     DDS_DomainParticipant_get_default_profile, &LOG_ANY_FAILURE_s, "unexpected error");
}

const char *DDS_Subscriber_get_default_profile_library(DDS_Subscriber *self) {
  return defaultName("DDS_Subscriber_get_default_profile_library", self, &DDS_Subscriber::_defaultProfileLibrary,
                     DDS_DomainParticipant_get_default_profile_library, &DDS_LOG_GET_FAILURE_s, "participant");
}

DDS_ReturnCode_t DDS_Subscriber_set_default_library(DDS_Subscriber *self, const char *library_name) {
  static const char *const METHOD = "DDS_Subscriber_set_default_library";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_GroupFactoryLock lock(self->_entity._factory, SUB, METHOD, &LOG_ANY_FAILURE_s, "unblock factory");
  if (!lock.ok()) {
    return DDS_RETCODE_ERROR;
  }
  if (library_name == nullptr) {
    std::lock_guard<std::mutex> guard(self->_defaultsMutex);
    freeName(self->_defaultLibrary);
    return DDS_RETCODE_OK;
  }
  if (DDS_DomainParticipantFactory_lookup_libraryI(lock.factory(), library_name) == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_LIBRARY_NOT_FOUND_s, library_name);
    return DDS_RETCODE_ERROR;
  }
  DDS_GroupOwnedString library;
  if (!library.assign(library_name)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "library name");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  std::lock_guard<std::mutex> guard(self->_defaultsMutex);
  freeName(self->_defaultLibrary);
  self->_defaultLibrary = library.release();
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_Subscriber_set_default_profile(DDS_Subscriber *self, const char *library_name,
                                                    const char *profile_name) {
  static const char *const METHOD = "DDS_Subscriber_set_default_profile";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_GroupFactoryLock lock(self->_entity._factory, SUB, METHOD, &LOG_ANY_FAILURE_s, "unlock factory");
  if (!lock.ok()) {
    return DDS_RETCODE_ERROR;
  }
  if (profile_name == nullptr) {
    std::lock_guard<std::mutex> guard(self->_defaultsMutex);
    freeName(self->_defaultProfile);
    freeName(self->_defaultProfileLibrary);
    return DDS_RETCODE_OK;
  }
  if (library_name == nullptr) {
    library_name = DDS_Subscriber_get_default_library(self);
    if (library_name == nullptr) {
      DDSLog_error(SUB, METHOD, &LOG_NOT_FOUND_s, "library");
      return DDS_RETCODE_ERROR;
    }
  }
  if (DDS_DomainParticipantFactory_lookup_objectI(lock.factory(), library_name, profile_name) == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_PROFILE_NOT_FOUND_ss, library_name, profile_name);
    return DDS_RETCODE_ERROR;
  }
  DDS_GroupOwnedString library;
  DDS_GroupOwnedString profile;
  if (!library.assign(library_name)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "library name");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  if (!profile.assign(profile_name)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "profile name");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  std::lock_guard<std::mutex> guard(self->_defaultsMutex);
  freeName(self->_defaultProfileLibrary);
  self->_defaultProfileLibrary = library.release();
  freeName(self->_defaultProfile);
  self->_defaultProfile = profile.release();
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Listener

DDS_ReturnCode_t DDS_Subscriber_set_listener(DDS_Subscriber *self, const DDS_SubscriberListener *listener,
                                             DDS_StatusMask mask) {
  return DDS_Subscriber_set_listenerI(self, listener, mask, DDS_BOOLEAN_TRUE);
}

DDS_ReturnCode_t DDS_Subscriber_set_listenerI(DDS_Subscriber *self, const DDS_SubscriberListener *listener,
                                              DDS_StatusMask mask, DDS_Boolean warn_if_mask_none) {
  static const char *const METHOD = "DDS_Subscriber_set_listenerI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  uint32_t presentationMask = DDS_StatusMask_to_presentation_maskI(mask);
  REDAWorker *worker = workerOf(self);
  DDS_GroupActivityScope scope(&self->_entity, &DDS_ACTIVITY_SET_LISTENER);
  if (!DDS_Subscriber_check_listener_maskI(listener, mask, warn_if_mask_none)) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  DDS_FactoryParticipantListener *hooks = hooksOf(self);
  if (!isLegal(self, worker, false)) {
    DDSLog_error(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_LOCK_ENTITY_FAILURE);
    return DDS_RETCODE_ERROR;
  }
  DDS_FactoryParticipantListener_BeforeFunction before = nullptr;
  DDS_FactoryParticipantListener_AfterFunction after = nullptr;
  void *hookData = nullptr;
  if (hooks != nullptr) {
    before = hooks->on_before_subscriber_listener_set.load(std::memory_order_acquire);
    after = hooks->on_after_subscriber_listener_set.load(std::memory_order_acquire);
    hookData = hooks->listener_data.load(std::memory_order_acquire);
  }
  const PRESPsReaderListener *presentationListener =
      listener != nullptr ? &DDS_Subscriber_listener_forwarders : nullptr;
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  void *beforeValue = nullptr;
  DDS_SubscriberListener xListener{};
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
    PRESService *service = serviceOf(self);
    int failReason = 0x020D1000;
    if (service == nullptr || service->setGroupListener == nullptr ||
        !service->setGroupListener(service, &failReason, groupOf(self), presentationListener, presentationMask,
                                   worker)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "listener");
      result = DDS_ReturnCode_from_presentation_return_codeI(failReason);
      if (result == DDS_RETCODE_OK) {
        result = DDS_RETCODE_ERROR;
      }
    } else {
      std::lock_guard<std::mutex> guard(self->_listenerLock);
      self->_listener = listener != nullptr ? *listener : DDS_SubscriberListener{};
    }
  }
  if (after != nullptr) {
    after(self, result, beforeValue, hookData);
  }
  if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_UNLOCK_ENTITY_FAILURE);
  }
  return result;
}

DDS_ReturnCode_t DDS_Subscriber_get_listenerXI(DDS_Subscriber *self, DDS_SubscriberListener *listener) {
  static const char *const METHOD = "DDS_Subscriber_get_listenerXI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, listener == nullptr, "listener", return DDS_RETCODE_BAD_PARAMETER);
  *listener = storedListener(self);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_Subscriber_get_listenerX(DDS_Subscriber *self, DDS_SubscriberListener *listener) {
  static const char *const METHOD = "DDS_Subscriber_get_listenerX";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, listener == nullptr, "listener", return DDS_RETCODE_BAD_PARAMETER);
  DDS_FactoryParticipantListener *hooks = hooksOf(self);
  DDS_FactoryParticipantListener_ListenerGetFunction get =
      hooks != nullptr ? hooks->on_subscriber_listener_get.load(std::memory_order_acquire) : nullptr;
  if (get != nullptr) {
    DDS_SubscriberListener reported{};
    const void *given = get(&reported, self, hooks->listener_data.load(std::memory_order_acquire));
    *listener = given != nullptr ? *static_cast<const DDS_SubscriberListener *>(given) : reported;
    return DDS_RETCODE_OK;
  }
  *listener = storedListener(self);
  return DDS_RETCODE_OK;
}

DDS_SubscriberListener DDS_Subscriber_get_listener(DDS_Subscriber *self) {
  DDS_SubscriberListener listener{};
  if (self == nullptr) {
    DDSLog_error(SUB, "DDS_Subscriber_get_listener", &DDS_LOG_BAD_PARAMETER_s, "self");
    return listener;
  }
  DDS_Subscriber_get_listenerX(self, &listener);
  return listener;
}

DDS_ReturnCode_t DDS_Subscriber_get_listener_of_presentation_readerI(PRESPsReader *reader,
                                                                     DDS_SubscriberListener *listener) {
  static const char *const METHOD = "DDS_Subscriber_get_listener_of_presentation_readerI";
  DDSLog_precondition(SUB, METHOD, reader == ((void *)0) || listener == ((void *)0),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDS_DataReader *dataReader = DDS_DataReader_get_from_presentation_readerI(reader);
  if (dataReader == nullptr || dataReader->_subscriber == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "subscriber");
    return DDS_RETCODE_ERROR;
  }
  return DDS_Subscriber_get_listenerXI(dataReader->_subscriber, listener);
}

DDS_ReturnCode_t DDS_Subscriber_call_listenerT(DDS_Subscriber *self, DDS_StatusMask mask) {
  static const char *const METHOD = "DDS_Subscriber_call_listenerT";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  int failReason = 0x020D1000;
  if (!PRESPsReaderGroup_callListener(self->_presentationReaderGroup, &failReason,
                                      DDS_StatusMask_to_presentation_maskI(mask), workerOf(self))) {
    DDSLog_error(SUB, METHOD, &LOG_ANY_FAILURE_s, "call listener");
    const DDS_ReturnCode_t rc = DDS_ReturnCode_from_presentation_return_codeI(failReason);
    return rc != DDS_RETCODE_OK ? rc : DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Forwarders

void DDS_Subscriber_forward_onRequestedDeadlineMissed(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                      const void *status, REDAWorker *worker) {
  forwardStatus<PRESRequestedDeadlineMissedStatus, DDS_DataReaderListener_forward_onRequestedDeadlineMissed>(
      listener, reader, status, worker);
}

void DDS_Subscriber_forward_onRequestedIncompatibleQos(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                       const void *status, REDAWorker *worker) {
  forwardStatus<PRESRequestedIncompatibleQosStatus, DDS_DataReaderListener_forward_onRequestedIncompatibleQos>(
      listener, reader, status, worker);
}

void DDS_Subscriber_forward_onSampleRejected(PRESPsReaderListener *listener, PRESPsReader *reader,
                                             const void *status, REDAWorker *worker) {
  forwardStatus<PRESSampleRejectedStatus, DDS_DataReaderListener_forward_onSampleRejected>(listener, reader, status,
                                                                                         worker);
}

void DDS_Subscriber_forward_onLivelinessChanged(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                const void *status, REDAWorker *worker) {
  forwardStatus<PRESLivelinessChangedStatus, DDS_DataReaderListener_forward_onLivelinessChanged>(listener, reader,
                                                                                               status, worker);
}

void DDS_Subscriber_forward_onSampleLost(PRESPsReaderListener *listener, PRESPsReader *reader, const void *status,
                                         REDAWorker *worker) {
  forwardStatus<PRESSampleLostStatus, DDS_DataReaderListener_forward_onSampleLost>(listener, reader, status, worker);
}

void DDS_Subscriber_forward_onSubscriptionMatched(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                  const void *status, REDAWorker *worker) {
  forwardStatus<PRESSubscriptionMatchStatus, DDS_DataReaderListener_forward_onSubscriptionMatched>(listener, reader,
                                                                                                 status, worker);
}

void DDS_Subscriber_forward_onDataAvailable(PRESPsReaderListener *, PRESPsReader *reader, REDAWorker *worker) {
  DDS_SubscriberListener listener{};
  if (DDS_Subscriber_get_listener_of_presentation_readerI(reader, &listener) != DDS_RETCODE_OK) {
    return;
  }
  DDS_DataReaderListener_forward_onDataAvailable(&listener.as_datareaderlistener, reader, worker);
}

void DDS_Subscriber_forward_onDataOnReaders(PRESPsReaderListener *, PRESPsReaderGroup *group, REDAWorker *worker) {
  static const char *const METHOD = "DDS_Subscriber_forward_onDataOnReaders";
  DDS_Subscriber *self = DDS_Subscriber_get_from_presentation_subscriberI(group);
  if (self == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "subscriber");
    return;
  }
  // The listener set_listener stored, as the other forwarders take it; the factory's get hook is
  // the application's view of it, not a receive-thread step.
  DDS_SubscriberListener listener{};
  if (DDS_Subscriber_get_listenerXI(self, &listener) != DDS_RETCODE_OK || listener.on_data_on_readers == nullptr) {
    return;
  }
  DDS_DomainParticipant_set_workerI(participantOf(self), worker);
  if (!DDS_Entity_set_callback_infoI(&self->_entity, DDS_DATA_ON_READERS_STATUS, DDS_BOOLEAN_TRUE, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_CALLBACK_NOT_CALLED);
    return;
  }
  listener.on_data_on_readers(listener.as_datareaderlistener.listener_data, self);
  DDS_Entity_clear_callback_infoI(&self->_entity, worker);
}

// The subscriber record inside its reader group: the user-object allocation, creation of the group
// and the record, destruction, the finalizer the presentation layer runs when the group's record
// goes, the subscriber's entity operations and its accessors.
#include "api/pubsub/subscriber.h"

#include <new>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/base/user_object_layout.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_default_qos.h"
#include "api/domain/participant_groups.h"
#include "api/pubsub/group_settings_support.h"
#include "api/pubsub/subscriber_log.h"
#include "api/pubsub/subscriber_qos.h"
#include "api/qos/subscriber_qos.h"
#include "containers/worker.h"
#include "korvane/dds_participant_default_qos.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_services.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_group.h"
#include "presentation/service/core/service_listener_records.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/records/local_endpoint.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
constexpr size_t kMinimumAlignment = DDS_UserObject_minimum_alignmentI(4, alignof(DDS_Subscriber));

// The reader group's partition text buffer.
constexpr size_t kPartitionBufferSize = 256;

// The kind octet of a user reader group, plain and vendor-specific.
constexpr DDS_UnsignedLong kGroupKindUser = 0x09;
constexpr DDS_UnsignedLong kGroupKindUserVendorSpecific = 0x49;

constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, DDS_SUBSCRIBER_LOG_GROUP, n); }

// The monitoring listener's subscriber-enabled slot.
constexpr int kMonitoringSubscriberEnabled = 13;

DDS_Subscriber *subscriberOfEntity(DDS_Entity *entity) {
  return reinterpret_cast<DDS_Subscriber *>(reinterpret_cast<char *>(entity) - offsetof(DDS_Subscriber, _entity));
}

PRESGroup *groupOf(PRESPsReaderGroup *group) { return &group->_parent; }


// Destroys the presentation group of a subscriber; failures are logged under method with what.
DDS_ReturnCode_t destroyGroup(DDS_DomainParticipant *participant, PRESPsReaderGroup *group, const char *method,
                              const char *what) {
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(participant);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (presentation == nullptr || worker == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, presentation == nullptr ? "presentation participant" : "worker");
    return DDS_RETCODE_ERROR;
  }
  int failReason = PRES_RETCODE_OK;
  if (!PRESParticipant_destroyGroup(presentation, &failReason, groupOf(group), worker)) {
    DDSLog_error(SUB, method, &DDS_SUBSCRIBER_LOG_DELETE_s, what);
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  return DDS_RETCODE_OK;
}
}  // namespace

const QEXLogMessage DDS_SUBSCRIBER_LOG_DELETE_s = {msg(0x00), "!delete %s\n"};
const QEXLogMessage DDS_SUBSCRIBER_LOG_GET_s = {msg(0x01), "!get %s\n"};
const QEXLogMessage DDS_SUBSCRIBER_LOG_NOT_ENABLED_s = {msg(0x02), "ERROR: %s is not enabled\n"};
const QEXLogMessage DDS_SUBSCRIBER_LOG_ILLEGAL_OPERATION = {msg(0x03), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage DDS_SUBSCRIBER_LOG_ENABLED = {msg(0x04), "enabled\n"};
const QEXLogMessage DDS_SUBSCRIBER_LOG_INCONSISTENT_QOS = {msg(0x05), "ERROR: Inconsistent QoS\n"};
const QEXLogMessage DDS_SUBSCRIBER_LOG_UNSUPPORTED = {msg(0x06), "unsupported\n"};
const QEXLogMessage DDS_SUBSCRIBER_LOG_AUTO_ENABLE_FAILED = {msg(0x07), "ERROR: Failed to auto-enable entity\n"};
const QEXLogMessage DDS_SUBSCRIBER_LOG_ASSOCIATE_FAILED = {
    msg(0x08), "ERROR: Failed to associate reader and content filtered topic\n"};
const QEXLogMessage DDS_SUBSCRIBER_LOG_NOT_FOUND_s = {msg(0x09), "ERROR: %s not found\n"};
const QEXLogMessage DDS_SUBSCRIBER_LOG_PROFILE_NOT_FOUND_ss = {msg(0x0A), "ERROR: Profile '%s::%s' not found\n"};
const QEXLogMessage DDS_SUBSCRIBER_LOG_CREATED_READER_s = {msg(0x0B), "created reader: topic=%s\n"};
const QEXLogMessage DDS_SUBSCRIBER_LOG_DELETED_READER_s = {msg(0x0C), "deleted reader: topic=%s\n"};

DDS_Long DDS_Subscriber_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_sizeI(sizeof(DDS_Subscriber), settings);
}

DDS_Long DDS_Subscriber_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_alignmentI(kMinimumAlignment, settings);
}

PRESPsReaderGroup *DDS_Subscriber_create_presentation_subscriberI(int *auto_enable_out,
                                                                  DDS_DomainParticipant *participant,
                                                                  const DDS_SubscriberQos *qos,
                                                                  DDS_Boolean vendor_specific,
                                                                  const DDS_SubscriberListener *listener,
                                                                  DDS_StatusMask mask,
                                                                  REDAExclusiveArea *exclusive_area,
                                                                  DDS_UnsignedLong entity_kind) {
  const char *const METHOD = "DDS_Subscriber_create_presentation_subscriberI";
  const PRESStatusKind presentationMask = DDS_StatusMask_to_presentation_maskI(mask);
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(participant);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  const DDS_Long serviceId = DDS_DomainParticipant_get_publish_subscribe_service_idI(participant);
  if (presentation == nullptr || worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, presentation == nullptr ? "presentation participant" : "worker");
    return nullptr;
  }
  DDS_UnsignedLong kind = entity_kind;
  if (kind == 0) {
    kind = qos->protocol.vendor_specific_entity ? kGroupKindUserVendorSpecific : kGroupKindUser;
  }
  char partition[kPartitionBufferSize] = {};
  PRESPsReaderGroupProperty property;
  PRESPsReaderGroupProperty_initialize(&property);
  property.partition.str = partition;
  property.partition._maximum = sizeof partition;
  // The conversion only lends the QoS's sequences to the property; the group copies them.
  if (DDS_SubscriberQos_to_presentation_qos(const_cast<DDS_SubscriberQos *>(qos), vendor_specific, &property,
                                            serviceId) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "PRESPsReaderGroupProperty");
    return nullptr;
  }
  // The same value set_qos gives, so that an unchanged QoS is never taken for a changed area.
  property.exclusiveAreaSetting = qos->exclusive_area.use_shared_exclusive_area ? 1 : 0;
  const void *presentationListener = listener != nullptr ? &DDS_Subscriber_listener_forwarders : nullptr;
  PRESGroup *group = PRESParticipant_createGroup(presentation, nullptr, auto_enable_out, serviceId,
                                                 static_cast<int32_t>(kind), &property, presentationListener,
                                                 presentationMask, exclusive_area, worker);
  if (group == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "PRESGroup");
    return nullptr;
  }
  return reinterpret_cast<PRESPsReaderGroup *>(group);
}

DDS_Subscriber *DDS_Subscriber_createI(DDS_Boolean *need_enable, DDS_DomainParticipant *participant,
                                       const DDS_SubscriberQos *qos, DDS_Boolean vendor_specific,
                                       const DDS_SubscriberListener *listener, DDS_StatusMask mask,
                                       DDS_UnsignedLong entity_kind, DDS_MonitoringListener *monitoring_listener) {
  const char *const METHOD = "DDS_Subscriber_createI";
  DDSLog_precondition(SUB, METHOD, participant == ((void *)0) || qos == ((void *)0), return nullptr);
  if (need_enable != nullptr) {
    *need_enable = DDS_BOOLEAN_FALSE;
  }
  REDAExclusiveArea *area = DDS_DomainParticipant_get_subscriber_exclusive_areaI(
      participant, qos->exclusive_area.use_shared_exclusive_area, qos->exclusive_area.level);
  if (area == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "exclusive area");
    return nullptr;
  }
  int autoEnable = 0;
  PRESPsReaderGroup *group = DDS_Subscriber_create_presentation_subscriberI(&autoEnable, participant, qos,
                                                                            vendor_specific, listener, mask, area,
                                                                            entity_kind);
  if (group == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "PRESPsReaderGroup");
    DDS_DomainParticipant_return_subscriber_exclusive_areaI(participant, area);
    return nullptr;
  }
  void *record = PRESEntity_getUserObject(&groupOf(group)->_parent);
  if (record == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "userdata");
    destroyGroup(participant, group, METHOD, "subscriber internals");
    // No record was built, so no finalizer gives the area back.
    DDS_DomainParticipant_return_subscriber_exclusive_areaI(participant, area);
    return nullptr;
  }
  DDS_UserObjectQosPolicy userObjectQos;
  DDS_DomainParticipant_get_user_object_qosI(participant, &userObjectQos);
  const DDS_UserObjectSettings_t &settings = userObjectQos.subscriber_user_object;
  void *userObject = nullptr;
  if (settings.size > 0) {
    const size_t alignment = settings.alignment > 1 ? static_cast<size_t>(settings.alignment) : 1;
    userObject = static_cast<char *>(record) + REDA_alignSize(sizeof(DDS_Subscriber), alignment);
  }
  auto *self = new (record) DDS_Subscriber();
  DDS_DomainEntity_initialize(&self->_entity, participant, DDS_Subscriber_enable, DDS_Subscriber_get_status_changesI,
                              DDS_Subscriber_is_enabledI, DDS_Subscriber_get_instance_handleI,
                              &groupOf(group)->_parent, userObject, area);
  self->_presentationReaderGroup = group;
  // From here on the finalizer owns the record: it finalizes the default reader QoS once the
  // group's record goes, so a failure below only destroys the group.
  bool ok = DDS_DataReaderQos_initialize(&self->_defaultDataReaderQos) == DDS_RETCODE_OK &&
            DDS_DomainParticipant_get_default_datareader_qos(participant, &self->_defaultDataReaderQos) ==
                DDS_RETCODE_OK;
  if (!ok) {
    DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_GET_s, "default DataReader QoS");
  } else {
    DDS_Long fromProfile = 0;
    if (DDS_DomainParticipant_get_default_datareader_qos_profile_infoI(participant, &fromProfile,
                                                                      &self->_defaultDataReaderLibrary,
                                                                      &self->_defaultDataReaderProfile) !=
        DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_GET_s, "default DataReader QoS profile info");
      ok = false;
    }
    self->_defaultDataReaderQosFromProfile = fromProfile ? 1 : 0;
  }
  if (!ok) {
    destroyGroup(participant, group, METHOD, "subscriber internals");
    return nullptr;
  }
  self->_useSharedExclusiveArea = qos->exclusive_area.use_shared_exclusive_area ? 1 : 0;
  self->_exclusiveAreaLevel = qos->exclusive_area.level;
  self->_vendorSpecificEntity = qos->protocol.vendor_specific_entity;
  self->_listener = listener != nullptr ? *listener : DDS_SubscriberListener{};
  self->_monitoringListener = monitoring_listener;
  if (need_enable != nullptr) {
    *need_enable = autoEnable != 0 && DDS_Entity_is_enabled(&participant->_entity) ? DDS_BOOLEAN_TRUE
                                                                                   : DDS_BOOLEAN_FALSE;
  }
  return self;
}

DDS_ReturnCode_t DDS_Subscriber_destroyI(DDS_Subscriber *self) {
  const char *const METHOD = "DDS_Subscriber_destroyI";
  if (self == nullptr) {
    return DDS_RETCODE_OK;
  }
  return destroyGroup(self->_entity._participant, self->_presentationReaderGroup, METHOD, "PRESGroup");
}

void DDS_Subscriber_finalizeI(void *finalizer_data, void *subscriber, REDAWorker *worker) {
  auto *self = static_cast<DDS_Subscriber *>(subscriber);
  if (self == nullptr) {
    return;
  }
  DDS_DomainParticipant *participant = self->_entity._participant;
  REDAExclusiveArea *area = self->_entity._exclusiveArea;
  DDS_Group_finalize(finalizer_data, &DDS_WrapperFinalizeListener::subscriber, self, worker, &DDS_Subscriber::_defaultDataReaderQos, DDS_DataReaderQos_finalize,
                     &DDS_Subscriber::_defaultDataReaderProfile, &DDS_Subscriber::_defaultDataReaderLibrary);
  // The group's area goes with its record.
  DDS_DomainParticipant_return_subscriber_exclusive_areaI(participant, area);
}

DDS_ReturnCode_t DDS_Subscriber_enable(DDS_Entity *entity) {
  return DDS_Group_enable("DDS_Subscriber_enable", SUB, entity, subscriberOfEntity, DDS_Subscriber_is_enabledI,
                          &DDS_Subscriber::_presentationReaderGroup, &DDS_SUBSCRIBER_LOG_NOT_ENABLED_s,
                          &DDS_SUBSCRIBER_LOG_ILLEGAL_OPERATION, &DDS_SUBSCRIBER_LOG_ENABLED,
                          kMonitoringSubscriberEnabled);
}

DDS_StatusMask DDS_Subscriber_get_status_changesI(DDS_Entity *entity) {
  const char *const METHOD = "DDS_Subscriber_get_status_changesI";
  DDSLog_precondition(SUB, METHOD, entity == ((void *)0), return DDS_STATUS_MASK_NONE);
  DDS_DomainParticipant *participant = entity->_participant;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (!DDS_DomainParticipant_is_operation_legalI(participant, entity->_exclusiveArea, DDS_BOOLEAN_FALSE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_ILLEGAL_OPERATION);
    return DDS_STATUS_MASK_NONE;
  }
  return DDS_StatusMask_from_presentation_maskI(
      PRESPsReaderGroup_getStatusChange(subscriberOfEntity(entity)->_presentationReaderGroup, worker));
}

DDS_Boolean DDS_Subscriber_is_enabledI(DDS_Entity *entity) {
  DDSLog_precondition(SUB, "DDS_Subscriber_is_enabledI", entity == ((void *)0), return DDS_BOOLEAN_FALSE);
  PRESPsReaderGroup *group = subscriberOfEntity(entity)->_presentationReaderGroup;
  return group != nullptr && groupOf(group)->_parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

DDS_InstanceHandle_t DDS_Subscriber_get_instance_handleI(DDS_Entity *entity) {
  DDS_InstanceHandle_t handle = DDS_HANDLE_NIL;
  DDSLog_precondition(SUB, "DDS_Subscriber_get_instance_handleI", entity == ((void *)0), return handle);
  PRESPsReaderGroup *group = subscriberOfEntity(entity)->_presentationReaderGroup;
  if (group != nullptr) {
    PRESPsReaderGroup_getInstanceHandle(group, &handle);
  }
  return handle;
}

DDS_DomainParticipant *DDS_Subscriber_get_participant(DDS_Subscriber *self) {
  DDSLog_checkParameter(SUB, "DDS_Subscriber_get_participant", self == nullptr, "self", return nullptr);
  return self->_entity._participant;
}

DDS_ReturnCode_t DDS_Subscriber_get_builtin_topic_key(DDS_Subscriber *self, DDS_BuiltinTopicKey_t *key) {
  const char *const METHOD = "DDS_Subscriber_get_builtin_topic_key";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, key == nullptr, "key", return DDS_RETCODE_BAD_PARAMETER);
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(key, &groupOf(self->_presentationReaderGroup)->_parent.guid);
  return DDS_RETCODE_OK;
}

PRESPsReaderGroup *DDS_Subscriber_get_presentation_subscriberI(const DDS_Subscriber *self) {
  DDSLog_precondition(SUB, "DDS_Subscriber_get_presentation_subscriberI", self == ((void *)0), return nullptr);
  return self->_presentationReaderGroup;
}

DDS_Subscriber *DDS_Subscriber_get_from_presentation_subscriberI(const PRESPsReaderGroup *group) {
  if (group == nullptr) {
    return nullptr;
  }
  return static_cast<DDS_Subscriber *>(PRESEntity_getUserObject(&group->_parent._parent));
}

DDS_Boolean DDS_Subscriber_is_builtinI(DDS_Subscriber *self) {
  DDSLog_precondition(SUB, "DDS_Subscriber_is_builtinI", self == ((void *)0), return DDS_BOOLEAN_FALSE);
  return DDS_DomainParticipant_is_builtin_subscriberI(self->_entity._participant, self);
}

DDS_Boolean DDS_Subscriber_is_implicitI(DDS_Subscriber *self) {
  DDSLog_precondition(SUB, "DDS_Subscriber_is_implicitI", self == ((void *)0), return DDS_BOOLEAN_FALSE);
  return DDS_DomainParticipant_is_implicit_subscriberI(self->_entity._participant, self);
}

void DDS_Subscriber_unset_monitoring_listenerI(DDS_Subscriber *self) {
  DDSLog_precondition(SUB, "DDS_Subscriber_unset_monitoring_listenerI", self == ((void *)0), return);
  self->_monitoringListener = nullptr;
}

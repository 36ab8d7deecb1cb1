// The publisher record inside its writer group: the user-object allocation, creation of the group
// and the record, destruction, the finalizer the presentation layer runs when the group's record
// goes, the publisher's entity operations and its accessors.
#include "api/pubsub/publisher.h"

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
#include "api/pubsub/publisher_log.h"
#include "api/pubsub/publisher_qos.h"
#include "api/qos/publisher_qos.h"
#include "containers/worker.h"
#include "korvane/dds_participant_default_qos.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_services.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_listener_records.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/writer/publisher_group.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;
constexpr size_t kMinimumAlignment = DDS_UserObject_minimum_alignmentI(4, alignof(DDS_Publisher));

// The writer group's partition text buffer.
constexpr size_t kPartitionBufferSize = 256;

// The kind octet of a user writer group, plain and vendor-specific.
constexpr DDS_UnsignedLong kGroupKindUser = 0x08;
constexpr DDS_UnsignedLong kGroupKindUserVendorSpecific = 0x48;

constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, DDS_PUBLISHER_LOG_GROUP, n); }

// The monitoring listener's publisher-enabled slot.
constexpr int kMonitoringPublisherEnabled = 8;

DDS_Publisher *publisherOfEntity(DDS_Entity *entity) {
  return reinterpret_cast<DDS_Publisher *>(reinterpret_cast<char *>(entity) - offsetof(DDS_Publisher, _entity));
}

PRESGroup *groupOf(PRESPsWriterGroup *group) { return &group->_parent; }

}  // namespace

const QEXLogMessage DDS_PUBLISHER_LOG_DELETE_s = {msg(0x00), "!delete %s\n"};
const QEXLogMessage DDS_PUBLISHER_LOG_GET_s = {msg(0x01), "!get %s\n"};
const QEXLogMessage DDS_PUBLISHER_LOG_NOT_ENABLED_s = {msg(0x02), "ERROR: %s is not enabled\n"};
const QEXLogMessage DDS_PUBLISHER_LOG_ILLEGAL_OPERATION = {msg(0x03), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage DDS_PUBLISHER_LOG_ENABLED = {msg(0x04), "enabled\n"};
const QEXLogMessage DDS_PUBLISHER_LOG_INCONSISTENT_QOS = {msg(0x05), "ERROR: Inconsistent QoS\n"};
const QEXLogMessage DDS_PUBLISHER_LOG_UNSUPPORTED = {msg(0x06), "unsupported\n"};
const QEXLogMessage DDS_PUBLISHER_LOG_AUTO_ENABLE_FAILED = {msg(0x07), "ERROR: Failed to auto-enable entity\n"};
const QEXLogMessage DDS_PUBLISHER_LOG_NOT_FOUND_s = {msg(0x08), "ERROR: %s not found\n"};
const QEXLogMessage DDS_PUBLISHER_LOG_PROFILE_NOT_FOUND_ss = {msg(0x09), "ERROR: Profile '%s::%s' not found\n"};
const QEXLogMessage DDS_PUBLISHER_LOG_LOCK_ENTITY_FAILED = {msg(0x0A), "ERROR: failed to lock entity\n"};
const QEXLogMessage DDS_PUBLISHER_LOG_UNLOCK_ENTITY_FAILED = {msg(0x0B), "ERROR: failed to unlock entity\n"};
const QEXLogMessage DDS_PUBLISHER_LOG_CREATED_WRITER_s = {msg(0x0C), "created writer: topic=%s\n"};
const QEXLogMessage DDS_PUBLISHER_LOG_DELETED_WRITER_s = {msg(0x0D), "deleted writer: topic=%s\n"};

DDS_Long DDS_Publisher_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_sizeI(sizeof(DDS_Publisher), settings);
}

DDS_Long DDS_Publisher_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_alignmentI(kMinimumAlignment, settings);
}

PRESPsWriterGroup *DDS_Publisher_create_presentation_publisher(int *auto_enable_out,
                                                               DDS_DomainParticipant *participant,
                                                               const DDS_PublisherQos *qos,
                                                               DDS_Boolean vendor_specific,
                                                               const DDS_PublisherListener *listener,
                                                               DDS_StatusMask mask,
                                                               REDAExclusiveArea *exclusive_area,
                                                               DDS_UnsignedLong entity_kind) {
  const char *const METHOD = "DDS_Publisher_create_presentation_publisher";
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
  PRESPsWriterGroupProperty property;
  PRESPsWriterGroupProperty_initialize(&property);
  property.partition.str = partition;
  property.partition._maximum = sizeof partition;
  // The conversion only lends the QoS's sequences to the property; the group copies them.
  if (DDS_PublisherQos_to_presentation_qos(const_cast<DDS_PublisherQos *>(qos), vendor_specific, &property,
                                           serviceId) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "presentation QoS");
    return nullptr;
  }
  // The group keeps the area policy as created; a later set_qos passes the same value.
  property.exclusiveAreaSetting = qos->exclusive_area.use_shared_exclusive_area ? 1 : 0;
  const void *presentationListener = listener != nullptr ? &DDS_Publisher_listener_forwarders : nullptr;
  PRESGroup *group = PRESParticipant_createGroup(presentation, nullptr, auto_enable_out, serviceId,
                                                 static_cast<int32_t>(kind), &property, presentationListener,
                                                 presentationMask, exclusive_area, worker);
  if (group == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "presentation publisher");
    return nullptr;
  }
  return reinterpret_cast<PRESPsWriterGroup *>(group);
}

DDS_ReturnCode_t DDS_Publisher_delete_presentation_publisher(DDS_DomainParticipant *participant,
                                                             PRESPsWriterGroup *group) {
  const char *const METHOD = "DDS_Publisher_delete_presentation_publisher";
  if (group == nullptr) {
    return DDS_RETCODE_OK;
  }
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(participant);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (presentation == nullptr || worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, presentation == nullptr ? "presentation participant" : "worker");
    return DDS_RETCODE_ERROR;
  }
  int failReason = PRES_RETCODE_OK;
  if (!PRESParticipant_destroyGroup(presentation, &failReason, groupOf(group), worker)) {
    DDSLog_error(SUB, METHOD, &DDS_PUBLISHER_LOG_DELETE_s, "PRESGroup");
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  return DDS_RETCODE_OK;
}

DDS_Publisher *DDS_Publisher_createI(DDS_Boolean *need_enable, DDS_DomainParticipant *participant,
                                     const DDS_PublisherQos *qos, DDS_Boolean vendor_specific,
                                     const DDS_PublisherListener *listener, DDS_StatusMask mask,
                                     DDS_UnsignedLong entity_kind, DDS_MonitoringListener *monitoring_listener) {
  const char *const METHOD = "DDS_Publisher_createI";
  DDSLog_precondition(SUB, METHOD, participant == ((void *)0) || qos == ((void *)0), return nullptr);
  if (need_enable != nullptr) {
    *need_enable = DDS_BOOLEAN_FALSE;
  }
  REDAExclusiveArea *area = DDS_DomainParticipant_get_publisher_exclusive_areaI(
      participant, qos->exclusive_area.use_shared_exclusive_area, qos->exclusive_area.level);
  if (area == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "exclusive area");
    return nullptr;
  }
  int autoEnable = 0;
  PRESPsWriterGroup *group = DDS_Publisher_create_presentation_publisher(&autoEnable, participant, qos, vendor_specific,
                                                                         listener, mask, area, entity_kind);
  if (group == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "PRESPsWriterGroup");
    DDS_DomainParticipant_return_publisher_exclusive_areaI(participant, area);
    return nullptr;
  }
  void *record = PRESEntity_getUserObject(&groupOf(group)->_parent);
  if (record == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "userdata");
    if (DDS_Publisher_delete_presentation_publisher(participant, group) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_PUBLISHER_LOG_DELETE_s, "publisher internals");
    }
    // No record was built, so no finalizer gives the area back.
    DDS_DomainParticipant_return_publisher_exclusive_areaI(participant, area);
    return nullptr;
  }
  DDS_UserObjectQosPolicy userObjectQos;
  DDS_DomainParticipant_get_user_object_qosI(participant, &userObjectQos);
  const DDS_UserObjectSettings_t &settings = userObjectQos.publisher_user_object;
  void *userObject = nullptr;
  if (settings.size > 0) {
    const size_t alignment = settings.alignment > 1 ? static_cast<size_t>(settings.alignment) : 1;
    userObject = static_cast<char *>(record) + REDA_alignSize(sizeof(DDS_Publisher), alignment);
  }
  auto *self = new (record) DDS_Publisher();
  DDS_DomainEntity_initialize(&self->_entity, participant, DDS_Publisher_enable, DDS_Publisher_get_status_changesI,
                              DDS_Publisher_is_enabledI, DDS_Publisher_get_instance_handleI, &groupOf(group)->_parent,
                              userObject, area);
  self->_presentationWriterGroup = group;
  // From here on the finalizer owns the record: it finalizes the default writer QoS once the
  // group's record goes, so a failure below only destroys the group.
  bool ok = DDS_DataWriterQos_initialize(&self->_defaultDataWriterQos) == DDS_RETCODE_OK &&
            DDS_DomainParticipant_get_default_datawriter_qos(participant, &self->_defaultDataWriterQos) ==
                DDS_RETCODE_OK;
  if (!ok) {
    DDSLog_error(SUB, METHOD, &DDS_PUBLISHER_LOG_GET_s, "default DataWriter QoS");
  } else {
    DDS_Long fromProfile = 0;
    if (DDS_DomainParticipant_get_default_datawriter_qos_profile_infoI(participant, &fromProfile,
                                                                      &self->_defaultDataWriterLibrary,
                                                                      &self->_defaultDataWriterProfile) !=
        DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_PUBLISHER_LOG_GET_s, "default DataWriter QoS profile info");
      ok = false;
    }
    self->_defaultDataWriterQosFromProfile = fromProfile ? 1 : 0;
  }
  if (!ok) {
    if (DDS_Publisher_delete_presentation_publisher(participant, group) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_PUBLISHER_LOG_DELETE_s, "publisher internals");
    }
    return nullptr;
  }
  self->_useSharedExclusiveArea = qos->exclusive_area.use_shared_exclusive_area ? 1 : 0;
  self->_exclusiveAreaLevel = qos->exclusive_area.level;
  self->_disableAsynchronousWrite = qos->asynchronous_publisher.disable_asynchronous_write ? 1 : 0;
  self->_vendorSpecificEntity = qos->protocol.vendor_specific_entity;
  self->_listener = listener != nullptr ? *listener : DDS_PublisherListener{};
  self->_monitoringListener = monitoring_listener;
  if (need_enable != nullptr) {
    *need_enable = autoEnable != 0 && DDS_Entity_is_enabled(&participant->_entity) ? DDS_BOOLEAN_TRUE
                                                                                   : DDS_BOOLEAN_FALSE;
  }
  return self;
}

DDS_ReturnCode_t DDS_Publisher_destroyI(DDS_Publisher *self) {
  const char *const METHOD = "DDS_Publisher_destroyI";
  if (self == nullptr) {
    return DDS_RETCODE_OK;
  }
  const DDS_ReturnCode_t rc =
      DDS_Publisher_delete_presentation_publisher(self->_entity._participant, self->_presentationWriterGroup);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_PUBLISHER_LOG_DELETE_s, "PRESGroup");
  }
  return rc;
}

void DDS_Publisher_finalizeI(void *finalizer_data, void *publisher, REDAWorker *worker) {
  auto *self = static_cast<DDS_Publisher *>(publisher);
  if (self == nullptr) {
    return;
  }
  DDS_DomainParticipant *participant = self->_entity._participant;
  REDAExclusiveArea *area = self->_entity._exclusiveArea;
  DDS_Group_finalize(finalizer_data, &DDS_WrapperFinalizeListener::publisher, self, worker, &DDS_Publisher::_defaultDataWriterQos, DDS_DataWriterQos_finalize,
                     &DDS_Publisher::_defaultDataWriterProfile, &DDS_Publisher::_defaultDataWriterLibrary);
  // The group's area goes with its record.
  DDS_DomainParticipant_return_publisher_exclusive_areaI(participant, area);
}

DDS_ReturnCode_t DDS_Publisher_enable(DDS_Entity *entity) {
  return DDS_Group_enable("DDS_Publisher_enable", SUB, entity, publisherOfEntity, DDS_Publisher_is_enabledI,
                          &DDS_Publisher::_presentationWriterGroup, &DDS_PUBLISHER_LOG_NOT_ENABLED_s,
                          &DDS_PUBLISHER_LOG_ILLEGAL_OPERATION, &DDS_PUBLISHER_LOG_ENABLED,
                          kMonitoringPublisherEnabled);
}

DDS_StatusMask DDS_Publisher_get_status_changesI(DDS_Entity *) {
  DDSLog_error(SUB, "DDS_Publisher_get_status_changesI", &DDS_LOG_GET_FAILURE_s,
               "status changes for Publisher not implemented");
  return DDS_STATUS_MASK_NONE;
}

DDS_Boolean DDS_Publisher_is_enabledI(DDS_Entity *entity) {
  DDSLog_precondition(SUB, "DDS_Publisher_is_enabledI", entity == ((void *)0), return DDS_BOOLEAN_FALSE);
  PRESPsWriterGroup *group = publisherOfEntity(entity)->_presentationWriterGroup;
  return group != nullptr && groupOf(group)->_parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

DDS_InstanceHandle_t DDS_Publisher_get_instance_handleI(DDS_Entity *entity) {
  DDS_InstanceHandle_t handle = DDS_HANDLE_NIL;
  DDSLog_precondition(SUB, "DDS_Publisher_get_instance_handleI", entity == ((void *)0), return handle);
  PRESPsWriterGroup *group = publisherOfEntity(entity)->_presentationWriterGroup;
  if (group != nullptr) {
    PRESPsWriterGroup_getInstanceHandle(group, &handle);
  }
  return handle;
}

DDS_DomainParticipant *DDS_Publisher_get_participant(DDS_Publisher *self) {
  DDSLog_checkParameter(SUB, "DDS_Publisher_get_participant", self == nullptr, "self", return nullptr);
  return self->_entity._participant;
}

PRESPsWriterGroup *DDS_Publisher_get_presentation_publisherI(const DDS_Publisher *self) {
  DDSLog_precondition(SUB, "DDS_Publisher_get_presentation_publisherI", self == ((void *)0), return nullptr);
  return self->_presentationWriterGroup;
}

DDS_ReturnCode_t DDS_Publisher_get_builtin_topic_key(DDS_Publisher *self, DDS_BuiltinTopicKey_t *key) {
  const char *const METHOD = "DDS_Publisher_get_builtin_topic_key";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, key == nullptr, "key", return DDS_RETCODE_BAD_PARAMETER);
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(key, &groupOf(self->_presentationWriterGroup)->_parent.guid);
  return DDS_RETCODE_OK;
}

DDS_Boolean DDS_Publisher_is_implicitI(DDS_Publisher *self) {
  DDSLog_precondition(SUB, "DDS_Publisher_is_implicitI", self == ((void *)0), return DDS_BOOLEAN_FALSE);
  return DDS_DomainParticipant_is_implicit_publisherI(self->_entity._participant, self);
}

// The topic record in its presentation topic's user-object area: creation, enabling, destruction,
// the entity operations, narrowing and the finalize forwarder.
#include "api/domain/topic.h"

#include <new>
#include <type_traits>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/base/user_object_layout.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/topic_description.h"
#include "api/domain/topic_qos_listener.h"
#include "api/domain/participant_types.h"
#include "api/qos/topic_qos.h"
#include "korvane/dds_topic.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/pres_log.h"

namespace {
// Creates topics as records built inside the user-object area of a presentation topic, so the two
// share one lifetime and one allocation. DDS_Topic_createI makes the presentation topic first,
// constructs the DDS_Topic in its area, then fills the description part and the entity part. The
// entity part is given this file's functions as callbacks, and these step back from the embedded
// part to the whole record and forward to the presentation topic. A new topic is not enabled here;
// the caller learns through need_enable whether to call DDS_Topic_enable. Destroying the
// presentation topic ends the record too, so self must not be used after a successful
// DDS_Topic_destroyI.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_TOPIC;
constexpr uint32_t TOPIC_GROUP = 0x96;
// The area must suit DDS_Topic itself, because the record is constructed directly in it with
// placement new.
constexpr size_t kMinimumAlignment = DDS_UserObject_minimum_alignmentI(4, alignof(DDS_Topic));

// The monitoring listener's topic-enabled slot.
constexpr int kMonitoringTopicEnabled = 4;

// Builds a message id from this file's group and a number local to it, so each message below needs
// a number of its own.
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, TOPIC_GROUP, n); }
const QEXLogMessage NOT_ENABLED_s = {msg(0x00), "ERROR: %s is not enabled\n"};
const QEXLogMessage ILLEGAL_OPERATION = {msg(0x01), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage ENABLED = {msg(0x02), "enabled\n"};
const QEXLogMessage DELETE_s = {msg(0x03), "!delete %s\n"};

// A member that owns something, such as a std::string, would stop the build here instead of
// leaking when the area is reused.
static_assert(std::is_trivially_destructible_v<DDS_Topic>, "the presentation layer reuses the area without a destructor");

// Gives back a presentation topic that no DDS_Topic was built in, so that its name is free again.
void giveBackPresentationTopic(DDS_DomainParticipant *participant, PRESTopic *presentationTopic) {
  // Destroying needs the calling thread's worker; without one nothing is done. The fail reason is
  // only there to satisfy the call, since the creation that leads here already reports failure by
  // returning null.
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (worker == nullptr) {
    return;
  }
  int failReason = PRES_RETCODE_OK;
  PRESParticipant_destroyTopic(DDS_DomainParticipant_get_presentation_participantI(participant), &failReason,
                               presentationTopic, worker);
}
}  // namespace

// The record and the application's user object share this one allocation. The settings must be the
// topic_user_object settings that DDS_Topic_createI reads from the participant, because it works
// out the user object's offset from them.
DDS_Long DDS_Topic_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_sizeI(sizeof(DDS_Topic), settings);
}

DDS_Long DDS_Topic_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_alignmentI(kMinimumAlignment, settings);
}

// Zero means that no kind was asked for, and only then does the flag decide: an object_kind of 5
// stays 5 whether or not the topic is vendor specific.
DDS_UnsignedLong DDS_Topic_get_object_id_kindI(DDS_UnsignedLong object_kind, DDS_Boolean vendor_specific) {
  if (object_kind != 0) {
    return object_kind;
  }
  return vendor_specific ? PRES_TOPIC_KIND_USER_VENDOR_SPECIFIC : PRES_TOPIC_KIND_USER;
}

// The record lies at the very start of the area, so the area's address is the topic's address.
DDS_Topic *DDS_Topic_from_presentation_topicI(const PRESTopic *topic) {
  return topic != nullptr ? static_cast<DDS_Topic *>(PRESTopic_getUserObject(topic)) : nullptr;
}

PRESTopic *DDS_Topic_create_presentation_topicI(int *autoenable_out, DDS_DomainParticipant *participant,
                                                const char *topic_name, const char *type_name,
                                                const DDS_TopicQos *qos, DDS_Boolean vendor_specific,
                                                const DDS_TopicListener *listener, DDS_StatusMask mask,
                                                DDS_UnsignedLong object_kind) {
  const char *const METHOD = "DDS_Topic_create_presentation_topicI";
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(participant);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  // Both are fetched before this test, and the log names the presentation participant when both
  // are null.
  if (presentation == nullptr || worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, presentation == nullptr ? "presentation participant" : "worker");
    return nullptr;
  }
  // The kind follows the flag in the QoS, while the vendor_specific argument goes only to the QoS
  // conversion below.
  const DDS_UnsignedLong kind = DDS_Topic_get_object_id_kindI(object_kind, qos->protocol.vendor_specific_entity);
  const uint32_t presentationMask = DDS_StatusMask_to_presentation_maskI(mask);
  PRESTopicProperty property{};
  // The conversion only lends the QoS's topic data to the property; the presentation topic copies it.
  if (DDS_TopicQos_to_presentation_qos(const_cast<DDS_TopicQos *>(qos), vendor_specific, &property) !=
      DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "PRESTopicProperty");
    return nullptr;
  }
  int failReason = PRES_RETCODE_OK;
  // The application's listener is not passed down. Its presence only selects the shared
  // presentation listener table; the listener itself is stored in the record later by
  // DDS_Topic_createI.
  return PRESParticipant_createTopic(presentation, &failReason, autoenable_out, topic_name, type_name, kind,
                                     &property, listener != nullptr ? &DDS_TOPIC_PRESENTATION_LISTENER : nullptr,
                                     presentationMask, worker);
}

DDS_Topic *DDS_Topic_createI(DDS_Boolean *need_enable, DDS_DomainParticipant *participant, const char *topic_name,
                             const char *type_name, const DDS_TopicQos *qos, DDS_Boolean vendor_specific,
                             const DDS_TopicListener *listener, DDS_StatusMask mask, DDS_UnsignedLong object_kind,
                             DDS_MonitoringListener *monitoring_listener) {
  const char *const METHOD = "DDS_Topic_createI";
  // Cleared before anything can fail, so the caller never reads a stale true after a null result.
  if (need_enable != nullptr) {
    *need_enable = DDS_BOOLEAN_FALSE;
  }
  // Checked before the presentation topic exists, so this failure has nothing to give back.
  if (!DDS_DomainParticipant_is_type_registeredI(participant, type_name)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "type registered");
    return nullptr;
  }
  int autoenable = 0;
  PRESTopic *presentationTopic = DDS_Topic_create_presentation_topicI(
      &autoenable, participant, topic_name, type_name, qos, vendor_specific, listener, mask, object_kind);
  if (presentationTopic == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "presentation topic");
    return nullptr;
  }
  void *area = PRESTopic_getUserObject(presentationTopic);
  // From here on a presentation topic exists under this name, so each failure must give it back or
  // a later creation with the same name would meet it.
  if (area == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "user object");
    giveBackPresentationTopic(participant, presentationTopic);
    return nullptr;
  }
  DDS_UserObjectQosPolicy userObjectQos;
  DDS_DomainParticipant_get_user_object_qosI(participant, &userObjectQos);
  const DDS_UserObjectSettings_t &settings = userObjectQos.topic_user_object;
  void *userObject = nullptr;
  // The user object starts after the record, at the record's size aligned to the configured
  // alignment: were sizeof(DDS_Topic) 200 and the alignment 16, it would start at offset 208.
  // Alignments of 0 or 1 both count as 1. With size 0 there is no user object and the pointer
  // stays null.
  if (settings.size > 0) {
    const size_t alignment = settings.alignment > 1 ? static_cast<size_t>(settings.alignment) : 1;
    userObject = static_cast<char *>(area) + REDA_alignSize(sizeof(DDS_Topic), alignment);
  }
  // Only the record's own bytes are constructed; the user object behind it is left untouched.
  auto *self = new (area) DDS_Topic();
  // These point into the record itself, so a DDS_Topic must not be copied or moved to another
  // address.
  self->_entityPart = &self->_entity;
  self->_descriptionPart = &self->_description;
  self->_topic = self;
  self->_monitoringListener = monitoring_listener;
  self->_vendorSpecificEntity = qos->protocol.vendor_specific_entity;
  if (!DDS_TopicDescription_initializeI(&self->_description, participant, DDS_TOPIC_DESCRIPTION_KIND_TOPIC,
                                        topic_name, type_name, presentationTopic, userObject)) {
    // Without a worker or a type plug-in the topic cannot serve.
    giveBackPresentationTopic(participant, presentationTopic);
    return nullptr;
  }
  // Hooks the topic into the generic entity: calls made on the DDS_Entity come back to the
  // functions named here. The same user object pointer is given to the entity and to the
  // description.
  DDS_DomainEntity_initialize(&self->_entity, participant, DDS_Topic_enable, DDS_Topic_get_status_changesI,
                              DDS_Topic_is_enabledI, DDS_Topic_get_instance_handle, &presentationTopic->parent,
                              userObject, DDS_DomainParticipant_get_topic_exclusive_areaI(participant));
  // Copied by value, so the caller's listener structure need not outlive this call.
  self->_listener = listener != nullptr ? *listener : DDS_TopicListener{};
  if (need_enable != nullptr) {
    *need_enable = autoenable != 0 && DDS_Entity_is_enabled(&participant->_entity) ? DDS_BOOLEAN_TRUE
                                                                                   : DDS_BOOLEAN_FALSE;
  }
  // The topic is returned without being enabled, even when need_enable is true.
  return self;
}

DDS_ReturnCode_t DDS_Topic_destroyI(DDS_Topic *self) {
  const char *const METHOD = "DDS_Topic_destroyI";
  if (self == nullptr) {
    return DDS_RETCODE_OK;
  }
  // The participant is read from the record up front, because the record lives in the presentation
  // topic that is about to be destroyed.
  DDS_DomainParticipant *participant = self->_description._participant;
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(participant);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (presentation == nullptr || worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, presentation == nullptr ? "presentation participant" : "worker");
    return DDS_RETCODE_ERROR;
  }
  int failReason = PRES_RETCODE_OK;
  auto *presentationTopic = static_cast<PRESTopic *>(self->_description._presentationTopic);
  // When the presentation layer refuses, its fail reason is translated into the DDS return code
  // the caller sees.
  if (!PRESParticipant_destroyTopic(presentation, &failReason, presentationTopic, worker)) {
    DDSLog_error(SUB, METHOD, &DELETE_s, "PRESTopic");
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  return DDS_RETCODE_OK;
}

// Passes the topic's entity part on together with the finalize listener's topic member; a null
// record is ignored.
void DDS_Topic_finalize_wrapperI(void *finalize_record, void *topic_record, REDAWorker *worker) {
  auto *self = static_cast<DDS_Topic *>(topic_record);
  if (self != nullptr) {
    DDS_Entity_release_user_objectI(finalize_record, &DDS_WrapperFinalizeListener::topic, &self->_entity, worker);
  }
}

namespace {
// Steps back from the embedded _entity to the record around it: if _entity lay at offset 24, an
// entity at 0x1018 would give a topic at 0x1000. This holds only for an entity that really is the
// _entity of a DDS_Topic.
DDS_Topic *topicOfEntity(DDS_Entity *entity) {
  return reinterpret_cast<DDS_Topic *>(reinterpret_cast<char *>(entity) - offsetof(DDS_Topic, _entity));
}
// The same step from _description; the description's kind must be known to be topic beforehand, as
// DDS_Topic_narrow checks.
DDS_Topic *topicOfDescription(DDS_TopicDescription *description) {
  return reinterpret_cast<DDS_Topic *>(reinterpret_cast<char *>(description) - offsetof(DDS_Topic, _description));
}
PRESTopic *presentationTopicOf(DDS_Topic *topic) {
  return static_cast<PRESTopic *>(topic->_description._presentationTopic);
}
}  // namespace

DDS_ReturnCode_t DDS_Topic_enable(DDS_Entity *entity) {
  const char *const METHOD = "DDS_Topic_enable";
  DDSLog_checkParameter(SUB, METHOD, entity == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_Topic *self = topicOfEntity(entity);
  // Enabling twice is harmless: the second call returns OK here, without reaching the presentation
  // layer or the monitoring listener.
  if (entity->_isEnabledFn(entity)) {
    return DDS_RETCODE_OK;
  }
  DDS_DomainParticipant *participant = self->_description._participant;
  // A topic cannot be enabled ahead of its participant; the caller gets PRECONDITION_NOT_MET and
  // may try again once the participant is enabled.
  if (!DDS_Entity_is_enabled(&participant->_entity)) {
    DDSLog_error(SUB, METHOD, &NOT_ENABLED_s, "parent participant");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  // Asks whether this worker may act under the topic's exclusive area now. It must come before
  // PRESTopic_enable, so that an illegal call changes nothing.
  if (!DDS_DomainParticipant_is_operation_legalI(participant, entity->_exclusiveArea, DDS_BOOLEAN_TRUE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, METHOD, &ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  int failReason = PRES_RETCODE_OK;
  if (!PRESTopic_enable(presentationTopicOf(self), &failReason, worker)) {
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  DDSLog_local(SUB, METHOD, &ENABLED);
  DDS_MonitoringListener *monitoring = self->_monitoringListener;
  // Reached only after a successful enable, so the listener hears of a topic that is already
  // enabled. Both the listener and its slot may be null.
  if (monitoring != nullptr && monitoring->callbacks[kMonitoringTopicEnabled] != nullptr) {
    monitoring->callbacks[kMonitoringTopicEnabled](entity, monitoring->listener_data);
  }
  return DDS_RETCODE_OK;
}

// A result of 0 can mean no changes, a null entity or an operation that is illegal at this moment;
// only the last is logged here.
DDS_StatusMask DDS_Topic_get_status_changesI(DDS_Entity *entity) {
  const char *const METHOD = "DDS_Topic_get_status_changesI";
  if (entity == nullptr) {
    return 0;
  }
  DDS_Topic *self = topicOfEntity(entity);
  DDS_DomainParticipant *participant = self->_description._participant;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (!DDS_DomainParticipant_is_operation_legalI(participant, entity->_exclusiveArea, DDS_BOOLEAN_FALSE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, METHOD, &ILLEGAL_OPERATION);
    return 0;
  }
  return DDS_StatusMask_from_presentation_maskI(PRESTopic_getStatusChanges(presentationTopicOf(self), worker));
}

// The state is asked of the presentation topic each time, so the record holds no copy that could
// go stale.
DDS_Boolean DDS_Topic_is_enabledI(DDS_Entity *entity) {
  if (entity == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  return PRESTopic_isEnabled(presentationTopicOf(topicOfEntity(entity))) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// A null entity gives DDS_HANDLE_NIL.
DDS_InstanceHandle_t DDS_Topic_get_instance_handle(DDS_Entity *entity) {
  DDS_InstanceHandle_t handle = DDS_HANDLE_NIL;
  if (entity != nullptr) {
    PRESTopic_getInstanceHandle(presentationTopicOf(topicOfEntity(entity)), &handle);
  }
  return handle;
}

DDS_Topic *DDS_Topic_narrow(DDS_TopicDescription *self) {
  const char *const METHOD = "DDS_Topic_narrow";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  // Content-filtered topics and multitopics carry a description that is not inside a DDS_Topic, so
  // stepping back from it would give a meaningless address. A mismatch returns null without an
  // error message.
  if (self->_kind != DDS_TOPIC_DESCRIPTION_KIND_TOPIC) {
    return nullptr;
  }
  return topicOfDescription(self);
}

DDS_Topic *DDS_Topic_narrow_from_entity(DDS_Entity *self) {
  const char *const METHOD = "DDS_Topic_narrow_from_entity";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  // As in DDS_Topic_narrow, the kind must be checked before the address arithmetic.
  if (DDS_Entity_get_entity_kind(self) != DDS_TOPIC_ENTITY_KIND) {
    return nullptr;
  }
  return topicOfEntity(self);
}

DDS_TopicDescription *DDS_Topic_as_topicdescription(DDS_Topic *self) {
  return self != nullptr ? self->_descriptionPart : nullptr;
}

DDS_Entity *DDS_Topic_as_entity(DDS_Topic *self) { return self != nullptr ? self->_entityPart : nullptr; }

DDS_ReturnCode_t DDS_Topic_get_builtin_topic_key(DDS_Topic *self, DDS_BuiltinTopicKey_t *key) {
  const char *const METHOD = "DDS_Topic_get_builtin_topic_key";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, key == nullptr, "key", return DDS_RETCODE_BAD_PARAMETER);
  MIGRtpsGuid guid{};
  // On failure the caller's key is left as it was, since it is written only after the GUID has
  // been obtained.
  if (!PRESTopic_getGuid(presentationTopicOf(self), &guid)) {
    return DDS_RETCODE_ERROR;
  }
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(key, &guid);
  return DDS_RETCODE_OK;
}

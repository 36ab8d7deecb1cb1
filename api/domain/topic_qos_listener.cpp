#include "api/domain/topic_qos_listener.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/base/status_conversions.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_factory_profiles.h"
#include "api/domain/participant_listener.h"
#include "api/domain/topic.h"
#include "api/qos/topic_qos.h"
#include "api/xml/xml_profile.h"
#include "containers/logger.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_log.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_topic.h"
#include "korvane/dds_xml_object.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_TOPIC;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0x99;

const QEXLogMessage LOG_GET_s = {QEXLog_makeId(M, G, 0x00), "!get %s\n"};
const QEXLogMessage LOG_ILLEGAL_OPERATION = {QEXLog_makeId(M, G, 0x01), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage LOG_INCONSISTENT_QOS = {QEXLog_makeId(M, G, 0x02), "ERROR: Inconsistent QoS\n"};
const QEXLogMessage LOG_NOT_FOUND_s = {QEXLog_makeId(M, G, 0x03), "ERROR: %s not found\n"};
const QEXLogMessage LOG_PROFILE_NOT_FOUND_ss = {QEXLog_makeId(M, G, 0x04), "ERROR: Profile '%s::%s' not found\n"};
const QEXLogMessage LOG_TEXT_s = {QEXLog_makeId(M, G, 0x05), "%s\n"};
const QEXLogMessage LOG_LOCK_ENTITY_FAILURE = {QEXLog_makeId(M, G, 0x06), "ERROR: failed to lock entity\n"};
const QEXLogMessage LOG_UNLOCK_ENTITY_FAILURE = {QEXLog_makeId(M, G, 0x07), "ERROR: failed to unlock entity\n"};
const QEXLogMessage LOG_NOT_ENABLED = {QEXLog_makeId(M, G, 0x08), "not enabled\n"};
const QEXLogMessage LOG_CALLBACK_NOT_CALLED = {QEXLog_makeId(M, G, 0x09),
                                               "INTERNAL ERROR: user callback not called\n"};

// The monitoring listener's word told after a topic's QoS is set.
constexpr int kMonitoringTopicQosSet = 5;

// A topic's listener is written by set_listener while the participant's event thread copies it
// for a callback; both take the lock of the topic's stripe, so a copy is never torn.
constexpr size_t kListenerStripes = 64;
std::mutex g_listenerLocks[kListenerStripes];
std::mutex &listenerLock(const DDS_Topic *topic) {
  return g_listenerLocks[std::hash<const void *>{}(topic) % kListenerStripes];
}

DDS_TopicListener readListener(const DDS_Topic *topic) {
  std::lock_guard<std::mutex> guard(listenerLock(topic));
  return topic->_listener;
}

void writeListener(DDS_Topic *topic, const DDS_TopicListener &listener) {
  std::lock_guard<std::mutex> guard(listenerLock(topic));
  topic->_listener = listener;
}

DDS_DomainParticipant *participantOf(const DDS_Topic *topic) { return topic->_description._participant; }

PRESTopic *presentationOf(const DDS_Topic *topic) {
  return static_cast<PRESTopic *>(topic->_description._presentationTopic);
}

const char *topicNameOf(DDS_Topic *topic) {
  const char *name = DDS_TopicDescription_get_name(&topic->_description);
  return name != nullptr ? name : "";
}

// The participant context, the topic context and an activity, left again in reverse order.
class TopicFrame {
 public:
  TopicFrame(DDS_Topic *topic, REDAWorker *worker, const QEXLogMessage *activity) : activity_(activity) {
    if (topic == nullptr || worker == nullptr) {
      return;
    }
    participantContext_ = DDS_DomainParticipant_enter_contextI(participantOf(topic), worker);
    REDAWorker *base = participantContext_ != nullptr ? participantContext_ : worker;
    topicContext_ = ADVLOGContext_enter(base, &DDS_ACTIVITY_TOPIC_s, 0, topicNameOf(topic));
    REDAWorker *inner = topicContext_ != nullptr ? topicContext_ : base;
    activityContext_ = ADVLOGContext_enter(inner, activity_, 0, nullptr);
  }
  ~TopicFrame() {
    if (activityContext_ != nullptr) ADVLOGContext_leave(activityContext_, activity_);
    if (topicContext_ != nullptr) ADVLOGContext_leave(topicContext_, &DDS_ACTIVITY_TOPIC_s);
    if (participantContext_ != nullptr) DDS_DomainParticipant_leave_contextI(participantContext_);
  }
  TopicFrame(const TopicFrame &) = delete;
  TopicFrame &operator=(const TopicFrame &) = delete;

 private:
  const QEXLogMessage *activity_;
  REDAWorker *participantContext_{};
  REDAWorker *topicContext_{};
  REDAWorker *activityContext_{};
};

DDS_FactoryParticipantListener *factoryListenerOf(DDS_Topic *topic) {
  return DDS_DomainParticipantFactory_get_participant_listener(
      DDS_DomainParticipant_get_participant_factoryI(participantOf(topic)));
}

// The worker of the topic's participant for a call that reads the topic under its own exclusive
// area. Null, logged under method and with *result set to what the call returns, when there is
// no worker or the call is not legal there.
REDAWorker *readingWorkerOf(DDS_Topic *self, const char *method, DDS_ReturnCode_t *result) {
  DDS_DomainParticipant *participant = participantOf(self);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (worker == nullptr) {
    DDSLog_error(SUB, method, &LOG_GET_s, "worker");
    *result = DDS_RETCODE_ERROR;
    return nullptr;
  }
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE,
                                                 nullptr, worker)) {
    DDSLog_error(SUB, method, &LOG_ILLEGAL_OPERATION);
    *result = DDS_RETCODE_ILLEGAL_OPERATION;
    return nullptr;
  }
  return worker;
}
}  // namespace

const PRESTopicListener DDS_TOPIC_PRESENTATION_LISTENER = {DDS_TopicListener_forwardOnInconsistentTopicI, nullptr};

// ---------------------------------------------------------------------------------------------
// QoS

DDS_ReturnCode_t DDS_Topic_get_qosI(DDS_Topic *self, DDS_TopicQos *qos, DDS_Boolean with_topic_data) {
  static const char *const METHOD = "DDS_Topic_get_qosI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  DDS_DomainParticipant *participant = participantOf(self);
  DDS_ReturnCode_t result =
      DDS_DomainParticipant_get_default_topic_qos_w_topic_name(participant, qos, topicNameOf(self));
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "default topic qos with topic name");
    return result;
  }
  PRESTopicProperty property{};
  DDS_ReturnCode_t kept = DDS_RETCODE_OK;
  if (with_topic_data) {
    kept = DDS_TopicQos_setup_presentation_qosI(qos, &property,
                                                DDS_DomainParticipant_get_topic_data_max_lengthI(participant));
    if (kept != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_GET_s, "DDS_TopicQos");
    }
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (worker == nullptr || !PRESTopic_getProperty(presentationOf(self), &property, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "PRESTopicProperty");
    return DDS_RETCODE_ERROR;
  }
  result = DDS_TopicQos_from_presentation_qos(qos, &property);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "DDS_TopicQos");
    return result;
  }
  qos->protocol.vendor_specific_entity = self->_vendorSpecificEntity;
  return kept;
}

DDS_ReturnCode_t DDS_Topic_get_qos(DDS_Topic *self, DDS_TopicQos *qos) {
  static const char *const METHOD = "DDS_Topic_get_qos";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t refused = DDS_RETCODE_OK;
  REDAWorker *worker = readingWorkerOf(self, METHOD, &refused);
  if (worker == nullptr) {
    return refused;
  }
  TopicFrame frame(self, worker, &DDS_ACTIVITY_GET_QOS);
  return DDS_Topic_get_qosI(self, qos, DDS_BOOLEAN_TRUE);
}

namespace {
// Steps of set_qos from the consistency check on, with qos the QoS to apply.
DDS_ReturnCode_t applyTopicQos(DDS_Topic *self, DDS_TopicQos *qos, REDAWorker *worker) {
  static const char *const METHOD = "DDS_Topic_set_qos";
  DDS_DomainParticipant *participant = participantOf(self);
  if (!DDS_TopicQos_is_consistentI(qos, participant)) {
    DDSLog_error(SUB, METHOD, &LOG_INCONSISTENT_QOS);
    return DDS_RETCODE_INCONSISTENT_POLICY;
  }
  DDS_Long keyKind = 0;
  const DDS_ReturnCode_t keyResult = DDS_TopicDescription_get_key_kind(&self->_description, &keyKind);
  if (keyResult != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "key kind");
    return keyResult;
  }
  if (keyKind == PRES_TYPEPLUGIN_NO_KEY &&
      qos->resource_limits.max_samples != qos->resource_limits.max_samples_per_instance &&
      qos->resource_limits.max_samples_per_instance != DDS_LENGTH_UNLIMITED) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICIES_ss, "max_samples", "max_samples_per_instance");
    DDSLog_error(SUB, METHOD, &LOG_INCONSISTENT_QOS);
    return DDS_RETCODE_INCONSISTENT_POLICY;
  }
  if (!DDS_DomainParticipant_is_operation_legalI(participant, nullptr, DDS_BOOLEAN_TRUE, nullptr, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  PRESTopicProperty property{};
  const DDS_ReturnCode_t converted =
      DDS_TopicQos_to_presentation_qos(qos, qos->protocol.vendor_specific_entity, &property);
  if (converted != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "interpret topic QoS");
    return converted;
  }
  int failReason = PRES_RETCODE_ERROR;
  if (!PRESTopic_setTopicProperty(presentationOf(self), &failReason, &property, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "topic QoS");
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  DDS_MonitoringListener *monitoring = self->_monitoringListener;
  if (monitoring != nullptr && monitoring->callbacks[kMonitoringTopicQosSet] != nullptr) {
    monitoring->callbacks[kMonitoringTopicQosSet](&self->_entity, monitoring->listener_data);
  }
  return DDS_RETCODE_OK;
}
}  // namespace

DDS_ReturnCode_t DDS_Topic_set_qos(DDS_Topic *self, const DDS_TopicQos *qos) {
  static const char *const METHOD = "DDS_Topic_set_qos";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // A null qos would be read by the vendor-flag check below.
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participantOf(self));
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  TopicFrame frame(self, worker, &DDS_ACTIVITY_SET_QOS);
  DDS_FactoryParticipantListener *hooks = factoryListenerOf(self);
  DDS_FactoryParticipantListener_BeforeFunction before =
      hooks != nullptr ? hooks->on_before_topic_qos_set.load(std::memory_order_acquire) : nullptr;
  DDS_FactoryParticipantListener_AfterFunction after =
      hooks != nullptr ? hooks->on_after_topic_qos_set.load(std::memory_order_acquire) : nullptr;
  void *hookData = hooks != nullptr ? hooks->listener_data.load(std::memory_order_acquire) : nullptr;
  void *beforeValue = nullptr;

  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  DDS_LocalTopicQos defaults;
  DDS_LocalTopicQos hooked;
  const DDS_TopicQos *chosen = qos;
  if (qos->protocol.vendor_specific_entity != self->_vendorSpecificEntity) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "vendor_specific_entity");
    result = DDS_RETCODE_IMMUTABLE_POLICY;
  } else if (qos == &DDS_TOPIC_QOS_DEFAULT) {
    result = DDS_DomainParticipant_get_default_topic_qos_w_topic_name(participantOf(self), &defaults.qos,
                                                                       topicNameOf(self));
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_GET_s, "default topic qos");
    }
    chosen = &defaults.qos;
  }
  if (result == DDS_RETCODE_OK && before != nullptr) {
    result = DDS_TopicQos_copy(&hooked.qos, chosen);
    if (result == DDS_RETCODE_OK) {
      beforeValue = before(self, &hooked.qos, nullptr, &result, hookData);
      chosen = &hooked.qos;
    }
  }
  if (result == DDS_RETCODE_OK) {
    // The conversion lends the QoS's topic data to the property; nothing here writes it.
    result = applyTopicQos(self, const_cast<DDS_TopicQos *>(chosen), worker);
  }
  if (after != nullptr) {
    after(self, result, beforeValue, hookData);
  }
  return result;
}

namespace {
// The QoS the profile object gives the topic, copied into out while the factory lock is held.
DDS_ReturnCode_t copyProfileQos(DDS_DomainParticipantFactory *factory, const char *library_name,
                                const char *profile_name, const char *topic_name, DDS_TopicQos *out,
                                const char *method) {
  DDS_XMLObject *object = DDS_DomainParticipantFactory_lookup_objectI(factory, library_name, profile_name);
  if (object == nullptr) {
    DDSLog_error(SUB, method, &LOG_PROFILE_NOT_FOUND_ss, library_name, profile_name);
    return DDS_RETCODE_ERROR;
  }
  const char *tag = DDS_XMLObject_get_tag_name(object);
  const DDS_TopicQos *found = nullptr;
  if (tag != nullptr && strcmp(tag, "qos_profile") == 0) {
    DDS_XMLQosProfile *profile = reinterpret_cast<DDS_XMLQosProfile *>(object);
    DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
    found = DDS_XMLQosProfile_get_topic_dds_qos(profile, &isDefault, topic_name);
    if (isDefault) {
      found = DDS_XMLQosProfile_get_topic_dds_qos_no_topicI(profile, &isDefault);
    }
  } else if (tag != nullptr && strcmp(tag, "topic_qos") == 0) {
    found = DDS_XMLTopicQos_get_dds_qos(reinterpret_cast<DDS_XMLQos *>(object));
  } else {
    DDS_TopicQos_get_defaultI(out);
    return DDS_RETCODE_OK;
  }
  if (found == nullptr) {
    DDSLog_error(SUB, method, &LOG_TEXT_s, "unexpected error");
    return DDS_RETCODE_ERROR;
  }
  // The document owns found and may be unloaded once the lock is given back: copy it now.
  return DDS_TopicQos_copy(out, found);
}
}  // namespace

DDS_ReturnCode_t DDS_DomainParticipant_get_topic_qos_from_profileI(DDS_DomainParticipant *participant,
                                                                  DDS_TopicQos *qos, const char *library_name,
                                                                  const char *profile_name, const char *topic_name,
                                                                  const char *method) {
  if (profile_name == nullptr) {
    profile_name = DDS_DomainParticipant_get_default_profile(participant);
    library_name = DDS_DomainParticipant_get_default_profile_library(participant);
    if (profile_name == nullptr) {
      DDSLog_error(SUB, method, &LOG_NOT_FOUND_s, "profile");
      return DDS_RETCODE_ERROR;
    }
  }
  if (library_name == nullptr) {
    library_name = DDS_DomainParticipant_get_default_library(participant);
    if (library_name == nullptr) {
      DDSLog_error(SUB, method, &LOG_NOT_FOUND_s, "library");
      return DDS_RETCODE_ERROR;
    }
  }
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipant_get_participant_factoryI(participant);
  if (DDS_DomainParticipantFactory_lockI(factory) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "lock factory");
    return DDS_RETCODE_ERROR;
  }
  const DDS_ReturnCode_t result = copyProfileQos(factory, library_name, profile_name, topic_name, qos, method);
  const DDS_ReturnCode_t unlocked = DDS_DomainParticipantFactory_unlockI(factory);
  if (unlocked != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "unlock factory");
    return unlocked;
  }
  return result;
}

DDS_ReturnCode_t DDS_Topic_set_qos_with_profile(DDS_Topic *self, const char *library_name, const char *profile_name) {
  static const char *const METHOD = "DDS_Topic_set_qos_with_profile";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_LocalTopicQos chosen;
  DDS_ReturnCode_t result = DDS_DomainParticipant_get_topic_qos_from_profileI(
      participantOf(self), &chosen.qos, library_name, profile_name, topicNameOf(self), METHOD);
  if (result != DDS_RETCODE_OK) {
    return result;
  }
  result = DDS_Topic_set_qos(self, &chosen.qos);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "qos");
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Listener

DDS_ReturnCode_t DDS_Topic_set_listenerI(DDS_Topic *self, const DDS_TopicListener *listener, DDS_StatusMask mask,
                                         DDS_Boolean warn_on_empty_mask) {
  static const char *const METHOD = "DDS_Topic_set_listener";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_DomainParticipant *participant = participantOf(self);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  TopicFrame frame(self, worker, &DDS_ACTIVITY_SET_LISTENER);
  DDSLog_checkParameter(SUB, METHOD, !DDS_Topic_check_listener_maskI(listener, mask, warn_on_empty_mask),
                        "listener", return DDS_RETCODE_BAD_PARAMETER);
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE,
                                                 nullptr, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_LOCK_ENTITY_FAILURE);
    return DDS_RETCODE_ERROR;
  }
  DDS_FactoryParticipantListener *hooks = factoryListenerOf(self);
  DDS_FactoryParticipantListener_BeforeFunction before =
      hooks != nullptr ? hooks->on_before_topic_listener_set.load(std::memory_order_acquire) : nullptr;
  DDS_FactoryParticipantListener_AfterFunction after =
      hooks != nullptr ? hooks->on_after_topic_listener_set.load(std::memory_order_acquire) : nullptr;
  void *hookData = hooks != nullptr ? hooks->listener_data.load(std::memory_order_acquire) : nullptr;
  void *beforeValue = nullptr;

  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  DDS_TopicListener chosen = listener != nullptr ? *listener : DDS_TopicListener{};
  bool hasListener = listener != nullptr;
  DDS_StatusMask chosenMask = mask;
  if (before != nullptr) {
    beforeValue = before(self, &chosen, &chosenMask, &result, hookData);
  }
  if (result == DDS_RETCODE_OK) {
    int failReason = PRES_RETCODE_ERROR;
    if (!PRESTopic_setListener(presentationOf(self), &failReason,
                               hasListener ? &DDS_TOPIC_PRESENTATION_LISTENER : nullptr,
                               DDS_StatusMask_to_presentation_maskI(chosenMask), worker)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "listener");
      result = DDS_ReturnCode_from_presentation_return_codeI(failReason);
    } else {
      writeListener(self, hasListener ? chosen : DDS_TopicListener{});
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

DDS_ReturnCode_t DDS_Topic_set_listener(DDS_Topic *self, const DDS_TopicListener *listener, DDS_StatusMask mask) {
  return DDS_Topic_set_listenerI(self, listener, mask, DDS_BOOLEAN_TRUE);
}

DDS_ReturnCode_t DDS_Topic_get_listenerXI(DDS_Topic *self, DDS_TopicListener *listener) {
  static const char *const METHOD = "DDS_Topic_get_listenerXI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, listener == nullptr, "listener", return DDS_RETCODE_BAD_PARAMETER);
  *listener = readListener(self);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_Topic_get_listenerX(DDS_Topic *self, DDS_TopicListener *listener) {
  static const char *const METHOD = "DDS_Topic_get_listenerX";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, listener == nullptr, "listener", return DDS_RETCODE_BAD_PARAMETER);
  DDS_FactoryParticipantListener *hooks = factoryListenerOf(self);
  DDS_FactoryParticipantListener_ListenerGetFunction get =
      hooks != nullptr ? hooks->on_topic_listener_get.load(std::memory_order_acquire) : nullptr;
  if (get != nullptr) {
    DDS_TopicListener filled{};
    void *given = get(&filled, self, hooks->listener_data.load(std::memory_order_acquire));
    *listener = given != nullptr ? *static_cast<DDS_TopicListener *>(given) : DDS_TopicListener{};
    return DDS_RETCODE_OK;
  }
  *listener = readListener(self);
  return DDS_RETCODE_OK;
}

DDS_TopicListener DDS_Topic_get_listener(DDS_Topic *self) {
  DDS_TopicListener listener{};
  if (self == nullptr) {
    DDSLog_error(SUB, "DDS_Topic_get_listener", &DDS_LOG_BAD_PARAMETER_s, "self");
    return listener;
  }
  DDS_Topic_get_listenerX(self, &listener);
  return listener;
}

// ---------------------------------------------------------------------------------------------
// Inconsistent-topic status

DDS_ReturnCode_t DDS_Topic_get_inconsistent_topic_status_ex(DDS_Topic *self, DDS_InconsistentTopicStatus *status,
                                                            DDS_Boolean clear_change) {
  static const char *const METHOD = "DDS_Topic_get_inconsistent_topic_status_ex";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, status == nullptr, "status", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t refused = DDS_RETCODE_OK;
  REDAWorker *worker = readingWorkerOf(self, METHOD, &refused);
  if (worker == nullptr) {
    return refused;
  }
  PRESInconsistentTopicStatus presentation{};
  if (!PRESTopic_getInconsistentTopicStatus(presentationOf(self), &presentation, clear_change ? 1 : 0, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "status");
    return DDS_RETCODE_ERROR;
  }
  DDS_InconsistentTopicStatus_from_presentation_status(status, &presentation);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_Topic_get_inconsistent_topic_status(DDS_Topic *self, DDS_InconsistentTopicStatus *status) {
  return DDS_Topic_get_inconsistent_topic_status_ex(self, status, DDS_BOOLEAN_TRUE);
}

void DDS_TopicListener_forwardOnInconsistentTopicI(void *, PRESTopic *topic,
                                                   const PRESInconsistentTopicStatus *status, REDAWorker *worker) {
  static const char *const METHOD = "DDS_TopicListener_forwardOnInconsistentTopicI";
  DDS_Topic *self = DDS_Topic_from_presentation_topicI(topic);
  if (self == nullptr || status == nullptr) {
    return;
  }
  DDS_TopicListener listener{};
  DDS_Topic_get_listenerXI(self, &listener);
  if (listener.on_inconsistent_topic == nullptr) {
    return;
  }
  DDS_InconsistentTopicStatus converted;
  DDS_InconsistentTopicStatus_from_presentation_status(&converted, status);
  if (!DDS_Entity_set_callback_infoI(&self->_entity, DDS_INCONSISTENT_TOPIC_STATUS, DDS_BOOLEAN_TRUE, worker)) {
    // The callback is not called without its record: the legality checks inside it rely on it.
    DDSLog_error(SUB, METHOD, &LOG_CALLBACK_NOT_CALLED);
    return;
  }
  DDS_DomainParticipant_set_workerI(participantOf(self), worker);
  listener.on_inconsistent_topic(listener.listener_data, self, &converted);
  DDS_Entity_clear_callback_infoI(&self->_entity, worker);
}

// ---------------------------------------------------------------------------------------------
// Test operations

DDS_ReturnCode_t DDS_Topic_call_listenerT(DDS_Topic *self, DDS_StatusMask mask) {
  static const char *const METHOD = "DDS_Topic_call_listenerT";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participantOf(self));
  int failReason = PRES_RETCODE_ERROR;
  if (worker == nullptr ||
      !PRESTopic_callListener(presentationOf(self), &failReason, DDS_StatusMask_to_presentation_maskI(mask), worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "call listener");
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_Topic_set_inconsistent_topic_statusT(DDS_Topic *self, const DDS_InconsistentTopicStatus *status) {
  static const char *const METHOD = "DDS_Topic_set_inconsistent_topic_statusT";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, status == nullptr, "status", return DDS_RETCODE_BAD_PARAMETER);
  if (!DDS_Entity_is_enabled(&self->_entity)) {
    DDSLog_error(SUB, METHOD, &LOG_NOT_ENABLED);
    return DDS_RETCODE_NOT_ENABLED;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participantOf(self));
  PRESInconsistentTopicStatus presentation{};
  DDS_InconsistentTopicStatus_to_presentation_status(status, &presentation);
  int failReason = PRES_RETCODE_ERROR;
  if (worker == nullptr ||
      !PRESTopic_setInconsistentTopicStatus(presentationOf(self), &failReason, &presentation, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "status");
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  return DDS_RETCODE_OK;
}

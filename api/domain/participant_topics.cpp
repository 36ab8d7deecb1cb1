// The participant's topics: creation (plain, with a profile, built-in), access control, deletion
// with its find references, finding with a wait, topics made on demand, the look-up of a
// description by name and the listing.
#include "api/domain/participant_topics.h"

#include <cstring>
#include <string>

#include "api/base/api_log.h"
#include "api/builtin/builtin_entities.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity_listing.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_deletion.h"
#include "api/domain/participant_factory_profiles.h"
#include "api/domain/participant_listener.h"
#include "api/domain/participant_operation_context.h"
#include "api/domain/participant_trust_plugins.h"
#include "api/domain/participant_types.h"
#include "api/domain/topic_description.h"
#include "api/domain/topic_qos_listener.h"
#include "api/filter/content_filtered_topic.h"
#include "api/qos/topic_qos.h"
#include "containers/logger.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_default_qos.h"
#include "presentation/participant/filters/content_filtered_topic.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/pres_log.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t GROUP = 0x96;
// Ids here start at 0x40 within the group, so msg(0x10) yields number 0x50. A new message needs a
// number of its own, since the number is what tells two messages of the group apart.
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, GROUP, 0x40 + n); }
const QEXLogMessage RESERVED_TOPIC_NAME_s = {msg(0x00), "reserved topic name: %s\n"};
const QEXLogMessage GET_s = {msg(0x01), "!get %s\n"};
const QEXLogMessage INCONSISTENT_QOS = {msg(0x02), "ERROR: Inconsistent QoS\n"};
const QEXLogMessage ILLEGAL_OPERATION = {msg(0x03), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage DENIED_PERMISSIONS = {msg(0x04), "SECURITY ERROR: denied permissions\n"};
const QEXLogMessage CREATED_TOPIC_ss = {msg(0x05), "created topic: topic=%s, type=%s\n"};
const QEXLogMessage DELETED_TOPIC_ss = {msg(0x06), "deleted topic: topic=%s, type=%s\n"};
const QEXLogMessage DELETE_s = {msg(0x07), "!delete %s\n"};
const QEXLogMessage AUTO_ENABLE_FAILED = {msg(0x08), "ERROR: Failed to auto-enable entity\n"};
const QEXLogMessage SECURITY_FUNCTION_s = {msg(0x0B), "!security function %s\n"};
const QEXLogMessage NOT_ENABLED = {msg(0x0C), "not enabled\n"};
const QEXLogMessage LOCK_ENTITY_FAILED = {msg(0x0D), "ERROR: failed to lock entity\n"};
const QEXLogMessage UNLOCK_ENTITY_FAILED = {msg(0x0E), "ERROR: failed to unlock entity\n"};
const QEXLogMessage WORKER_EA_s = {msg(0x0F), "worker %s !EA\n"};
const QEXLogMessage TOPIC_NAME_IN_USE_s = {msg(0x10), "ERROR: topic name in use: %s\n"};

// The monitoring listener's topic slots.
constexpr int kMonitoringTopicCreated = 3;
// Like the slot above, a plain index into the listener's callbacks array. callMonitoring tests the
// entry for null but not the index for range, so a new slot has to lie within the array.
constexpr int kMonitoringTopicDeleted = 6;

// Context texts are never null.
const char *text(const char *s) { return s != nullptr ? s : ""; }

// Null is not too long, so a caller that requires a name has to test for null itself, as the
// creation does for the topic name but not for the type name. The limit is inclusive: a name of
// exactly DDS_TOPIC_NAME_MAX_LENGTH characters passes and one character more fails.
bool tooLong(const char *name) { return name != nullptr && std::strlen(name) > DDS_TOPIC_NAME_MAX_LENGTH; }

// The flag is read with acquire before the record's address is given out, so that a thread which
// sees it set also sees whatever was written to the record before the flag was released. Null
// means that no listener is to be called or handed on.
DDS_MonitoringListener *installedMonitoringListener(DDS_DomainParticipant *self) {
  return self->_monitoringListenerInstalled.load(std::memory_order_acquire) != 0 ? &self->_monitoringListener
                                                                                : nullptr;
}

// Does nothing when no listener is installed or its slot is empty. Only the address of the topic's
// entity is formed here and nothing is read from the topic, which is what lets the deletion call
// it after the topic is destroyed.
void callMonitoring(DDS_DomainParticipant *self, int slot, DDS_Topic *topic) {
  DDS_MonitoringListener *monitoring = installedMonitoringListener(self);
  if (monitoring != nullptr && monitoring->callbacks[slot] != nullptr) {
    monitoring->callbacks[slot](&topic->_entity, monitoring->listener_data);
  }
}

// The factory's hooks of one row, loaded once.
struct TopicHooks {
  DDS_FactoryParticipantListener::Before before{};
  DDS_FactoryParticipantListener::After after{};
  void *data{};
};

// Picks the creation pair or the deletion pair. Without a factory listener all three members stay
// null, so callers test before and after separately. Because the pointers are taken at the start,
// a hook exchanged while the operation runs takes effect with a later operation, not halfway
// through this one.
TopicHooks loadHooks(DDS_DomainParticipant *self, bool create) {
  TopicHooks hooks;
  DDS_FactoryParticipantListener *listener =
      DDS_DomainParticipantFactory_get_participant_listener(DDS_DomainParticipant_get_participant_factoryI(self));
  if (listener != nullptr) {
    if (create) {
      hooks.before = listener->on_before_topic_created.load(std::memory_order_acquire);
      hooks.after = listener->on_after_topic_created.load(std::memory_order_acquire);
    } else {
      hooks.before = listener->on_before_topic_deleted.load(std::memory_order_acquire);
      hooks.after = listener->on_after_topic_deleted.load(std::memory_order_acquire);
    }
    hooks.data = listener->listener_data.load(std::memory_order_acquire);
  }
  return hooks;
}

// The participant and activity entries of one operation and, for a topic's creation, deletion or a
// named topic, the topic entry, popped in reverse by the destructors.
class OperationContext {
 public:
  OperationContext(DDS_DomainParticipant *self, const QEXLogMessage *activity, int32_t number, const char *activityText,
                   const char *topicName)
      : operation_(self, activity, number, text(activityText)) {
    // Activities are compared by address, so callers must pass the shared DDS_ACTIVITY constants
    // and not copies of them. A creation or deletion gets its topic entry even with a null name:
    // deleting a null topic enters the entry with an empty text.
    if (topicName != nullptr || activity == &DDS_ACTIVITY_CREATE_s || activity == &DDS_ACTIVITY_DELETE_s) {
      topic_ = true;
      ADVLOGContext_enter(operation_.context(), &DDS_ACTIVITY_TOPIC_s, 0, text(topicName));
    }
  }
  // The body runs before the member operation_ is destroyed, so the topic entry comes off first
  // and the participant and activity entries after it. topic_ remembers whether the constructor
  // made the entry, so nothing is left that was not entered.
  ~OperationContext() {
    if (topic_) {
      ADVLOGContext_leave(operation_.context(), &DDS_ACTIVITY_TOPIC_s);
    }
  }
  // A copy would leave the same entries a second time when it is destroyed.
  OperationContext(const OperationContext &) = delete;
  OperationContext &operator=(const OperationContext &) = delete;

 private:
  DDS_DomainParticipantOperationContext operation_;
  bool topic_{};
};

// One more find reference on a topic of the participant, enabled or not: a deletion gives it back.
bool addFindReference(PRESParticipant *presentation, PRESTopic *topic, const char *method, REDAWorker *worker) {
  // Starts out null so that the clean-up below can tell whether the open produced a cursor, which
  // is a separate question from whether it returned a record.
  REDACursor *cursor = nullptr;
  PRESLocalTopicRW *rw = PRESParticipant_openLocalTopic(presentation, &cursor, &topic->localTopicWR, method,
                                                        PRES_LOCAL_TOPIC_FIRST_CURSOR, worker);
  if (rw != nullptr) {
    // The count lives in the presentation participant's local topic record, so it has to be raised
    // while the cursor still holds that record open.
    ++rw->findCount;
  }
  // Finished on failure as well as on success: a cursor that was handed out without a record would
  // otherwise stay open. A false result means that no reference was added, and the caller must not
  // hand the topic out.
  if (cursor != nullptr) {
    REDACursor_finish(cursor);
  }
  return rw != nullptr;
}

// Takes a built-in topic out of the participant's built-in table, under the lock the table is
// written under, so that no look-up hands the topic out once it is deleted.
void forgetBuiltinTopic(DDS_DomainParticipant *self, DDS_Topic *topic, const char *name) {
  const char *const METHOD = "DDS_DomainParticipant_lookup_topicdescription";
  if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOCK_ENTITY_FAILED);
    return;
  }
  if (DDS_Builtin_lookup_topicI(&self->_builtin, name) == topic) {
    DDS_Builtin_set_topicI(&self->_builtin, nullptr, name);
  }
  if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &UNLOCK_ENTITY_FAILED);
  }
}

// Accepts null so that the deletion can build its logging context before it has looked at its
// arguments.
const char *topicNameOf(DDS_Topic *topic) {
  return topic != nullptr ? DDS_TopicDescription_get_name(&topic->_description) : nullptr;
}
}  // namespace

// Asks the access control plugin whether the participant may create the topic. Only two paths give
// TRUE: no plugin suite is installed, or the plugin agrees. Missing arguments, a missing function
// and a refusal all give FALSE, so a failure to ask counts as a denial.
DDS_Boolean DDS_DomainParticipant_checkCreateTopic(DDS_DomainParticipant *self, const char *topic_name,
                                                   const DDS_TopicQos *qos) {
  const char *const METHOD = "DDS_DomainParticipant_checkCreateTopic";
  DDSLog_precondition(SUB, METHOD, self == nullptr, return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, topic_name == nullptr, return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, qos == nullptr, return DDS_BOOLEAN_FALSE);
  DDS_DomainParticipantTrustPlugins *trustPlugins = DDS_DomainParticipant_getTrustPlugins(self);
  DDSLog_precondition(SUB, METHOD, trustPlugins == nullptr, return DDS_BOOLEAN_FALSE);
  TrustPluginSuite *suite = trustPlugins->trustPlugins;
  if (suite == nullptr) {
    return DDS_BOOLEAN_TRUE;
  }
  PRESParticipantSecurity security{};
  PRESParticipant_getSecurity(DDS_DomainParticipant_get_presentation_participantI(self), &security);
  TrustAccessControlPlugin *accessControl = &suite->access_control;
  // A suite that lacks the function refuses the topic; it is not treated like having no suite at
  // all.
  if (accessControl->check_create_topic == nullptr) {
    DDSLog_error(SUB, METHOD, &SECURITY_FUNCTION_s, "check_create_topic");
    return DDS_BOOLEAN_FALSE;
  }
  // Zeroed so that message stays null unless the plugin fills it in. The branch below relies on
  // that to choose between the plugin's own text and the general message.
  DDS_SecurityException ex{};
  if (!accessControl->check_create_topic(accessControl, security.permissionsHandle,
                                         DDS_DomainParticipant_get_domain_id(self), topic_name, qos, &ex)) {
    if (ex.message != nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, ex.message);
    } else {
      DDSLog_error(SUB, METHOD, &SECURITY_FUNCTION_s, "check_create_topic");
    }
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

// Validates, resolves the QoS, checks name and permission, and only then runs the hooks and makes
// the topic. A refusal before the hooks therefore reaches neither of them. The topic is returned
// without being enabled; need_enable tells the caller whether that is still to be done, and it
// should be done after this call has returned.
DDS_Topic *DDS_DomainParticipant_create_topic_disabledI(DDS_DomainParticipant *self, DDS_Boolean *need_enable,
                                                        const char *topic_name, const char *type_name,
                                                        const DDS_TopicQos *qos, const DDS_TopicListener *listener,
                                                        DDS_StatusMask mask) {
  const char *const METHOD = "DDS_DomainParticipant_create_topic_disabledI";
  // Cleared before the first check, so that each early return leaves it false and a caller never
  // enables a topic it did not get.
  if (need_enable != nullptr) {
    *need_enable = DDS_BOOLEAN_FALSE;
  }
  if (self == nullptr) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "self");
    return nullptr;
  }
  if (topic_name == nullptr || tooLong(topic_name)) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "topic_name");
    return nullptr;
  }
  // A null type name passes this test and goes on to DDS_Topic_createI as it is; only the log line
  // replaces it with an empty text.
  if (tooLong(type_name)) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "type_name");
    return nullptr;
  }
  if (qos == nullptr) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "qos");
    return nullptr;
  }
  if (!DDS_Topic_check_listener_maskI(listener, mask, DDS_BOOLEAN_TRUE)) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "listener");
    return nullptr;
  }
  // Built-in names are refused here because those topics are made from their own defaults by
  // createBuiltinTopicUnrecorded, which does not come through this function.
  if (DDS_Builtin_is_builtin_topic_nameI(topic_name)) {
    DDSLog_warning(SUB, METHOD, &RESERVED_TOPIC_NAME_s, topic_name);
    return nullptr;
  }
  DDS_LocalTopicQos defaultQos;
  // The default is recognised by its address, not by its contents: a copy of DDS_TOPIC_QOS_DEFAULT
  // is taken as an ordinary QoS. defaultQos is declared outside the branch because qos points into
  // it for the rest of the function.
  if (qos == &DDS_TOPIC_QOS_DEFAULT) {
    if (DDS_DomainParticipant_get_default_topic_qos_w_topic_name(self, &defaultQos.qos, topic_name) !=
        DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &GET_s, "default topic qos");
      return nullptr;
    }
    qos = &defaultQos.qos;
  }
  // Comes after the marker is replaced, so that it judges the values the topic would really get
  // and not the marker's own.
  if (!DDS_TopicQos_is_consistentI(qos, self)) {
    DDSLog_error(SUB, METHOD, &INCONSISTENT_QOS);
    return nullptr;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  // Asked before any lock is taken here and before any hook runs, so a refusal leaves nothing to
  // undo.
  if (!DDS_DomainParticipant_is_operation_legalI(self, DDS_DomainParticipant_get_topic_exclusive_areaI(self),
                                                 DDS_BOOLEAN_TRUE, nullptr, worker)) {
    DDSLog_error(SUB, METHOD, &ILLEGAL_OPERATION);
    return nullptr;
  }
  // A topic description's name is its own within the participant: one a content-filtered topic
  // holds is refused, as a content-filtered topic is refused a topic's name.
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(self);
  if (presentation != nullptr && PRESParticipant_lookupContentFilteredTopic(presentation, topic_name, worker) != nullptr) {
    DDSLog_error(SUB, METHOD, &TOPIC_NAME_IN_USE_s, topic_name);
    return nullptr;
  }
  if (!DDS_DomainParticipant_checkCreateTopic(self, topic_name, qos)) {
    DDSLog_error(SUB, METHOD, &DENIED_PERMISSIONS);
    return nullptr;
  }
  const TopicHooks hooks = loadHooks(self, true);
  DDS_LocalTopicQos hookQos;
  DDS_TopicListener hookListener{};
  DDS_StatusMask hookMask = mask;
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  void *beforeValue = nullptr;
  if (hooks.before != nullptr) {
    // With a null listener hookListener stays zeroed. Since listener points to it afterwards,
    // DDS_Topic_createI gets a non-null listener without callbacks whenever a before hook is
    // installed, whatever mask the hook has chosen.
    if (listener != nullptr) {
      hookListener = *listener;
    }
    // Fails before the before hook has run, so returning directly without calling the after hook
    // keeps the two paired.
    if (DDS_TopicQos_copy(&hookQos.qos, qos) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "qos");
      return nullptr;
    }
    // The hook works on copies of the QoS and the mask, and the caller's own stay untouched. It
    // can refuse the creation by setting result to anything but OK. Its return value is kept only
    // to be given to the after hook.
    beforeValue = hooks.before(self, &hookQos.qos, &hookMask, &result, hooks.data);
    qos = &hookQos.qos;
    listener = &hookListener;
    mask = hookMask;
  }
  DDS_Topic *topic = nullptr;
  if (result == DDS_RETCODE_OK) {
    // The presentation topic is in the table, and so found by name, before its record is built:
    // the participant's lock keeps the look-ups that hand out topics waiting until it is whole.
    if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOCK_ENTITY_FAILED);
      result = DDS_RETCODE_ERROR;
    } else {
      // Asked inside the lock, so that the answer and the creation that depends on it fall within
      // one hold of the lock.
      result = DDS_DomainParticipant_check_not_being_destroyedI(self, METHOD, "topic");
      if (result == DDS_RETCODE_OK) {
        // An application topic takes its vendor-specific mark from the QoS and passes 0 as its
        // kind. The built-in creation passes TRUE, a kind looked up by name and no monitoring
        // listener instead.
        topic = DDS_Topic_createI(need_enable, self, topic_name, type_name, qos, qos->protocol.vendor_specific_entity,
                                  listener, mask, 0, installedMonitoringListener(self));
        if (topic == nullptr) {
          result = DDS_RETCODE_ERROR;
        }
      }
      // A failed unlock is only logged. The topic exists by then and is still returned, as
      // dropping the pointer would leave it without anyone to delete it.
      if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &UNLOCK_ENTITY_FAILED);
      }
    }
  }
  // Runs after this function has given its lock back, and also when the before hook refused or the
  // creation failed; topic is then null and result tells why. The caller of this function sees
  // only the null pointer, not the code.
  if (hooks.after != nullptr) {
    hooks.after(topic, result, beforeValue, hooks.data);
  }
  if (topic == nullptr) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_CREATE_s, "topic");
    return nullptr;
  }
  DDSLog_local(SUB, METHOD, &CREATED_TOPIC_ss, topic_name, text(type_name));
  callMonitoring(self, kMonitoringTopicCreated, topic);
  return topic;
}

// Adds the enabling to the disabled creation. That happens after the creation's lock is released,
// so for a moment the topic can already be found by name while still disabled.
DDS_Topic *DDS_DomainParticipant_create_topic(DDS_DomainParticipant *self, const char *topic_name,
                                              const char *type_name, const DDS_TopicQos *qos,
                                              const DDS_TopicListener *listener, DDS_StatusMask mask) {
  const char *const METHOD = "DDS_DomainParticipant_create_topic";
  OperationContext context(self, &DDS_ACTIVITY_CREATE_s, 4, "Topic", topic_name);
  DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
  DDS_Topic *topic =
      DDS_DomainParticipant_create_topic_disabledI(self, &needEnable, topic_name, type_name, qos, listener, mask);
  if (topic != nullptr && needEnable) {
    if (DDS_Entity_enable(&topic->_entity) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &AUTO_ENABLE_FAILED);
      // Goes through the ordinary deletion, so the factory's deletion hooks see this topic too,
      // matching the creation hooks that have already run for it.
      DDS_DomainParticipant_delete_topic(self, topic);
      return nullptr;
    }
  }
  return topic;
}

DDS_Topic *DDS_DomainParticipant_create_topic_with_profile(DDS_DomainParticipant *self, const char *topic_name,
                                                           const char *type_name, const char *library_name,
                                                           const char *profile_name,
                                                           const DDS_TopicListener *listener, DDS_StatusMask mask) {
  const char *const METHOD = "DDS_DomainParticipant_create_topic_with_profile";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDS_LocalTopicQos localQos;
  // The profile's QoS is written into a local copy, so the creation that follows does not depend
  // on the profile staying loaded. From there on the topic is made exactly as with a QoS passed by
  // the application.
  if (DDS_DomainParticipant_get_topic_qos_from_profileI(self, &localQos.qos, library_name, profile_name, topic_name,
                                                        METHOD) != DDS_RETCODE_OK) {
    return nullptr;
  }
  DDS_Topic *topic = DDS_DomainParticipant_create_topic(self, topic_name, type_name, &localQos.qos, listener, mask);
  if (topic == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "topic");
  }
  return topic;
}

namespace {
// Makes the built-in topic of topic_name, disabled, without recording it in the built-in table.
DDS_Topic *createBuiltinTopicUnrecorded(DDS_DomainParticipant *self, DDS_Boolean *need_enable,
                                        const char *topic_name) {
  const char *const METHOD = "DDS_DomainParticipant_create_builtin_topic_disabledI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, topic_name == nullptr, "topic_name", return nullptr);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (!DDS_DomainParticipant_is_operation_legalI(self, DDS_DomainParticipant_get_topic_exclusive_areaI(self),
                                                 DDS_BOOLEAN_TRUE, nullptr, worker)) {
    DDSLog_error(SUB, METHOD, &ILLEGAL_OPERATION);
    return nullptr;
  }
  DDS_LocalTopicQos qos;
  // The QoS, the type name and the kind all derive from the topic name alone, so topic_name must
  // be a built-in name; it is not checked here. No factory hooks run and no listener is installed
  // for such a topic.
  DDS_Builtin_get_default_topic_qosI(&qos.qos, topic_name);
  const char *typeName = DDS_Builtin_get_type_nameI(topic_name);
  const auto kind = static_cast<DDS_UnsignedLong>(DDS_Builtin_get_topic_entity_kindI(topic_name));
  DDS_Topic *topic = DDS_Topic_createI(need_enable, self, topic_name, typeName, &qos.qos, DDS_BOOLEAN_TRUE, nullptr,
                                       0, kind, nullptr);
  if (topic == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "topic");
  }
  return topic;
}

// From this call on, look-ups by name can hand the topic out. Whoever calls it decides whether the
// topic is enabled by then.
void recordBuiltinTopic(DDS_DomainParticipant *self, DDS_Topic *topic, const char *topic_name) {
  DDS_Builtin_set_topicI(&self->_builtin, topic, topic_name);
  DDSLog_local(SUB, "DDS_DomainParticipant_create_builtin_topic_disabledI", &CREATED_TOPIC_ss, topic_name,
               text(DDS_Builtin_get_type_nameI(topic_name)));
}
}  // namespace

// Records the topic while it is still disabled, so the caller has to act on need_enable. The
// look-up by name uses the two steps separately instead, in order to enable the topic between
// them.
DDS_Topic *DDS_DomainParticipant_create_builtin_topic_disabledI(DDS_DomainParticipant *self,
                                                                DDS_Boolean *need_enable, const char *topic_name) {
  DDS_Topic *topic = createBuiltinTopicUnrecorded(self, need_enable, topic_name);
  if (topic != nullptr) {
    recordBuiltinTopic(self, topic, topic_name);
  }
  return topic;
}

DDS_ReturnCode_t DDS_DomainParticipant_get_delete_topic_permissionI(DDS_DomainParticipant *self, DDS_Topic *topic) {
  const char *const METHOD = "DDS_DomainParticipant_get_delete_topic_permissionI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // A null topic and one that belongs to another participant are both answered with
  // PRECONDITION_NOT_MET and without a message; delete_topic logs the refusal itself.
  if (topic == nullptr || topic->_description._participant != self) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  // The topic's own entity is passed along here, unlike in the creation, where no topic exists yet
  // and null is passed.
  if (!DDS_DomainParticipant_is_operation_legalI(self, DDS_DomainParticipant_get_topic_exclusive_areaI(self),
                                                 DDS_BOOLEAN_TRUE, &topic->_entity, worker)) {
    DDSLog_warning(SUB, METHOD, &ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipant_delete_topic(DDS_DomainParticipant *self, DDS_Topic *topic) {
  const char *const METHOD = "DDS_DomainParticipant_delete_topic";
  OperationContext context(self, &DDS_ACTIVITY_DELETE_s, 4, "Topic", topicNameOf(topic));
  // Deleting nothing succeeds. This test comes before the one on self, so a null topic gives OK
  // even with a null participant.
  if (topic == nullptr) {
    return DDS_RETCODE_OK;
  }
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  const TopicHooks hooks = loadHooks(self, false);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  void *beforeValue = nullptr;
  if (hooks.before != nullptr) {
    // The hook can stop the deletion by setting result. The permission is then not asked for, the
    // topic stays as it is and the hook's code is what the caller receives.
    beforeValue = hooks.before(topic, nullptr, nullptr, &result, hooks.data);
  }
  if (result == DDS_RETCODE_OK) {
    result = DDS_DomainParticipant_get_delete_topic_permissionI(self, topic);
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DELETE_s, "topic");
    } else {
      // The names live in the presentation participant only while the topic does.
      const std::string name = text(DDS_TopicDescription_get_name(&topic->_description));
      const std::string typeName = text(DDS_TopicDescription_get_type_name(&topic->_description));
      result = DDS_Topic_destroyI(topic);
      if (result == DDS_RETCODE_OK) {
        // Only a topic that is gone is reported; the listener gets its entity as a name only.
        callMonitoring(self, kMonitoringTopicDeleted, topic);
        DDSLog_local(SUB, METHOD, &DELETED_TOPIC_ss, name.c_str(), typeName.c_str());
      } else {
        DDSLog_error(SUB, METHOD, &DELETE_s, "topic");
      }
    }
  }
  // Reached after a refusal, a failure and a success alike. After a success the record behind
  // topic is gone, so the hook may use the pointer to recognise the topic but must not read
  // through it.
  if (hooks.after != nullptr) {
    hooks.after(topic, result, beforeValue, hooks.data);
  }
  return result;
}

DDS_Topic *DDS_DomainParticipant_find_topic_w_type_name(DDS_DomainParticipant *self, const char *topic_name,
                                                        const char *type_name, const DDS_Duration_t *timeout) {
  const char *const METHOD = "DDS_DomainParticipant_find_topic_w_type_name";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, tooLong(topic_name), "topic_name", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, timeout == nullptr, "timeout", return nullptr);
  // Finding needs an enabled participant, whereas check_and_create_topic_if_no_existI works on a
  // disabled one too.
  if (!DDS_Entity_is_enabled(&self->_entity)) {
    DDSLog_error(SUB, METHOD, &NOT_ENABLED);
    return nullptr;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (!DDS_DomainParticipant_is_operation_legalI(self, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, METHOD, &ILLEGAL_OPERATION);
    return nullptr;
  }
  REDAWorker *context = DDS_DomainParticipant_enter_contextI(self, nullptr);
  ADVLOGContext_enter(context, &DDS_ACTIVITY_FIND_TOPIC_s, 0, text(topic_name));
  QEXNtpTime wait{};
  DDS_Duration_to_ntp_time(timeout, &wait);
  // May wait for as long as the timeout allows, and the participant's entity lock is not taken
  // here, so other threads can create the awaited topic meanwhile. A null result is passed on to
  // the conversion below, which has to give null for it.
  PRESTopic *found = PRESParticipant_findTopic(DDS_DomainParticipant_get_presentation_participantI(self), topic_name,
                                               type_name, &wait, worker);
  // The entries come off in the reverse of the order in which they were entered, and before the
  // result is looked at, so a search that found nothing leaves the context balanced as well.
  ADVLOGContext_leave(context, &DDS_ACTIVITY_FIND_TOPIC_s);
  DDS_DomainParticipant_leave_contextI(context);
  return DDS_Topic_from_presentation_topicI(found);
}

DDS_Topic *DDS_DomainParticipant_find_topic(DDS_DomainParticipant *self, const char *topic_name,
                                            const DDS_Duration_t *timeout) {
  return DDS_DomainParticipant_find_topic_w_type_name(self, topic_name, nullptr, timeout);
}

// Returns the topic of that name, made now if there is none. In both cases the caller gets one
// reference that it gives back with delete_topic: the creation itself, or the extra find reference
// on an existing topic.
DDS_Topic *DDS_DomainParticipant_check_and_create_topic_if_no_existI(DDS_DomainParticipant *self,
                                                                     DDS_Boolean *created, DDS_Boolean *need_enable,
                                                                     const char *topic_name, const char *type_name) {
  const char *const METHOD = "DDS_DomainParticipant_check_and_create_topic_if_no_existI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, topic_name == nullptr, "topic_name", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, type_name == nullptr, "type_name", return nullptr);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return nullptr;
  }
  if (!DDS_DomainParticipant_is_operation_legalI(self, DDS_DomainParticipant_get_topic_exclusive_areaI(self),
                                                 DDS_BOOLEAN_TRUE, nullptr, worker)) {
    DDSLog_error(SUB, METHOD, &ILLEGAL_OPERATION);
    return nullptr;
  }
  // Cleared only after the checks above, so a refused call leaves both flags as the caller set
  // them. A caller that reads them has to initialise them, as
  // check_create_and_enable_topic_if_no_existI does.
  if (created != nullptr) {
    *created = DDS_BOOLEAN_FALSE;
  }
  if (need_enable != nullptr) {
    *need_enable = DDS_BOOLEAN_FALSE;
  }
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(self);
  // One hold of the lock covers the look-up and the creation; otherwise two threads asking for the
  // same name could both find nothing and both create. create_topic_disabledI takes the lock again
  // inside, so the lock must allow the same thread to enter it twice.
  if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOCK_ENTITY_FAILED);
    return nullptr;
  }
  // Under the lock the local topic is looked up enabled or not, so that a topic made earlier on a
  // disabled participant (or left disabled) is handed out again rather than made twice.
  DDS_Topic *topic = nullptr;
  PRESTopic *existing = PRESParticipant_lookupTopic(presentation, topic_name, worker);
  if (existing != nullptr) {
    // If no reference can be added, null is returned although the topic exists, since the caller's
    // later deletion would otherwise give back a reference that someone else holds.
    if (!addFindReference(presentation, existing, METHOD, worker)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "topic");
    } else {
      topic = DDS_Topic_from_presentation_topicI(existing);
    }
  } else {
    // type_name matters only on this branch; an existing topic is returned without comparing its
    // type. The factory's creation hooks run inside this call, and therefore while the
    // participant's lock is held.
    topic = DDS_DomainParticipant_create_topic_disabledI(self, need_enable, topic_name, type_name,
                                                         &DDS_TOPIC_QOS_DEFAULT, nullptr, 0);
    if (topic != nullptr && created != nullptr) {
      *created = DDS_BOOLEAN_TRUE;
    }
  }
  if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &UNLOCK_ENTITY_FAILED);
  }
  return topic;
}

DDS_Topic *DDS_DomainParticipant_check_create_and_enable_topic_if_no_existI(DDS_DomainParticipant *self,
                                                                            const char *topic_name,
                                                                            const char *type_name) {
  const char *const METHOD = "DDS_DomainParticipant_check_create_and_enable_topic_if_no_existI";
  DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
  DDS_Topic *topic =
      DDS_DomainParticipant_check_and_create_topic_if_no_existI(self, nullptr, &needEnable, topic_name, type_name);
  // Only a topic made by this call can have needEnable set. An existing one is returned as it was
  // found, even if disabled, and a failure here never deletes a topic that others already use.
  if (topic != nullptr && needEnable && DDS_Entity_enable(&topic->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &AUTO_ENABLE_FAILED);
    DDS_DomainParticipant_delete_topic(self, topic);
    return nullptr;
  }
  return topic;
}

// Searches in an order that depends on the name: internal names are refused, other non-built-in
// names are looked for among the content-filtered topics and then the topics, and built-in names
// in the built-in table. No find reference is added, so the caller must not balance the look-up
// with a deletion.
DDS_TopicDescription *DDS_DomainParticipant_lookup_topicdescriptionI(DDS_DomainParticipant *self,
                                                                     DDS_Boolean *created, DDS_Boolean *need_enable,
                                                                     DDS_Boolean create_builtin,
                                                                     const char *topic_name) {
  const char *const METHOD = "DDS_DomainParticipant_lookup_topicdescriptionI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, topic_name == nullptr, "topic_name", return nullptr);
  if (DDS_Builtin_is_internal_topic_nameI(topic_name)) {
    DDSLog_warning(SUB, METHOD, &RESERVED_TOPIC_NAME_s, topic_name);
    return nullptr;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (!DDS_DomainParticipant_is_operation_legalI(self, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, METHOD, &ILLEGAL_OPERATION);
    return nullptr;
  }
  if (created != nullptr) {
    *created = DDS_BOOLEAN_FALSE;
  }
  if (need_enable != nullptr) {
    *need_enable = DDS_BOOLEAN_FALSE;
  }
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(self);
  if (!DDS_Builtin_is_builtin_topic_nameI(topic_name)) {
    PRESContentFilteredTopic *filtered = PRESParticipant_lookupContentFilteredTopic(presentation, topic_name, worker);
    if (filtered != nullptr) {
      // The DDS record hangs on the presentation object as its user object. If it is not set, the
      // answer is null and the topics are not searched, because a name held by a content-filtered
      // topic is not shared with a topic.
      auto *record = static_cast<DDS_ContentFilteredTopic *>(PRESContentFilteredTopic_getUserObject(filtered));
      return record != nullptr ? &record->_description : nullptr;
    }
    // Under the participant's lock: a topic being made is handed out only once its record is whole.
    if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOCK_ENTITY_FAILED);
      return nullptr;
    }
    DDS_Topic *topic = DDS_Topic_from_presentation_topicI(PRESParticipant_lookupTopic(presentation, topic_name, worker));
    if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &UNLOCK_ENTITY_FAILED);
    }
    return topic != nullptr ? &topic->_description : nullptr;
  }
  // The quick path for a built-in topic that is already recorded, and also the end of the search
  // when the caller does not want one created.
  DDS_Topic *topic = DDS_Builtin_lookup_topicI(&self->_builtin, topic_name);
  if (topic != nullptr || !create_builtin) {
    return topic != nullptr ? &topic->_description : nullptr;
  }
  // The participant's own (table) area, the one its entity lock takes.
  REDAExclusiveArea *tableArea = self->_entity._exclusiveArea;
  int32_t failReason = 0;
  // Makes the check and the creation below one step. Of several threads that all missed on the
  // quick path, one at a time gets in here.
  if (!REDAWorker_enterExclusiveArea(worker, &failReason, tableArea)) {
    DDSLog_error(SUB, METHOD, &WORKER_EA_s, "tableEA");
    return nullptr;
  }
  DDS_Topic *notEnabled = nullptr;
  // Looked up a second time because another thread may have recorded the topic between the first
  // look-up and entering the area. Without this, both threads would create it.
  topic = DDS_Builtin_lookup_topicI(&self->_builtin, topic_name);
  if (topic == nullptr) {
    // The first look-up above reads the table without this area: a new topic is enabled here,
    // before it is recorded, so that no other thread is handed it still disabled.
    DDS_Boolean mustEnable = DDS_BOOLEAN_FALSE;
    topic = createBuiltinTopicUnrecorded(self, &mustEnable, topic_name);
    if (topic != nullptr && mustEnable && DDS_Entity_enable(&topic->_entity) != DDS_RETCODE_OK) {
      // Set aside so that the deletion runs only after the area has been left; clearing topic
      // keeps it from being recorded or returned.
      notEnabled = topic;
      topic = nullptr;
    }
    if (topic != nullptr) {
      recordBuiltinTopic(self, topic, topic_name);
      if (created != nullptr) {
        *created = DDS_BOOLEAN_TRUE;
      }
    }
  }
  // Failing to leave is only logged, and the topic found or made is still returned.
  if (!REDAWorker_leaveExclusiveArea(worker, &failReason, tableArea)) {
    DDSLog_error(SUB, METHOD, &WORKER_EA_s, "table EA");
  }
  if (notEnabled != nullptr) {
    // Never recorded, so no look-up holds it; deleted as the application's topics are.
    DDSLog_error(SUB, METHOD, &AUTO_ENABLE_FAILED);
    DDS_DomainParticipant_delete_topic(self, notEnabled);
  }
  return topic != nullptr ? &topic->_description : nullptr;
}

DDS_TopicDescription *DDS_DomainParticipant_lookup_topicdescription(DDS_DomainParticipant *self,
                                                                    const char *topic_name) {
  const char *const METHOD = "DDS_DomainParticipant_lookup_topicdescription";
  REDAWorker *context = DDS_DomainParticipant_enter_contextI(self, nullptr);
  ADVLOGContext_enter(context, &DDS_ACTIVITY_LOOKUP_TOPIC_s, 0, text(topic_name));
  DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
  // Passes TRUE for create_builtin, so asking for a built-in name through the public operation
  // makes that topic on first use. An unknown ordinary name simply gives null.
  DDS_TopicDescription *description =
      DDS_DomainParticipant_lookup_topicdescriptionI(self, nullptr, &needEnable, DDS_BOOLEAN_TRUE, topic_name);
  if (description != nullptr && needEnable && DDS_TopicDescription_is_topicI(description)) {
    DDS_Topic *topic = DDS_Topic_narrow(description);
    if (DDS_Entity_enable(&topic->_entity) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &AUTO_ENABLE_FAILED);
      if (DDS_Builtin_is_builtin_topic_nameI(topic_name)) {
        forgetBuiltinTopic(self, topic, topic_name);
      }
      DDS_DomainParticipant_delete_topic(self, topic);
      description = nullptr;
    }
  }
  ADVLOGContext_leave(context, &DDS_ACTIVITY_LOOKUP_TOPIC_s);
  DDS_DomainParticipant_leave_contextI(context);
  return description;
}

// Fills the caller's sequence with the participant's user topics. The topic table stays locked
// from the counting to the end of the walk, so the count used to size the sequence still fits the
// topics that are then listed.
DDS_ReturnCode_t DDS_DomainParticipant_get_topics(DDS_DomainParticipant *self, DDS_TopicSeq *topics) {
  const char *const METHOD = "DDS_DomainParticipant_get_topics";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, topics == nullptr, "topics", return DDS_RETCODE_BAD_PARAMETER);
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(self);
  if (presentation == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "presentation participant");
    return DDS_RETCODE_ERROR;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  if (!DDS_DomainParticipant_is_operation_legalI(self, DDS_DomainParticipant_get_topic_exclusive_areaI(self),
                                                 DDS_BOOLEAN_TRUE, nullptr, worker)) {
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  // Read before the table is locked. A sequence that owns its buffer may be enlarged below; one
  // that works on a borrowed buffer has to make do with its present maximum.
  const bool owner = DDS_TopicSeq_has_ownership(topics);
  DDS_Long maximum = DDS_TopicSeq_get_maximum(topics);
  int failReason = PRES_RETCODE_OK;
  if (!PRESParticipant_lockTopics(presentation, &failReason, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "lock");
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDACursor *iterator = nullptr;
  const DDS_Long count = PRESParticipant_getUserTopicCount(presentation, worker);
  // Grown once to the full count and not per topic. An owned sequence with maximum 4 and 10 topics
  // is set to 10 and maximum follows; with 3 topics it is left alone. A borrowed one keeps 4 in
  // both cases, and the append is told so through maximum and owner.
  if (owner && maximum < count) {
    if (!DDS_TopicSeq_set_maximum(topics, count)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "maximum");
      result = DDS_RETCODE_ERROR;
    } else {
      maximum = count;
    }
  }
  if (result == DDS_RETCODE_OK) {
    // Taken only after the sequence could be sized, so a failure there leaves no iterator to
    // return. The old contents are dropped by setting the length to 0 only once the iterator is
    // valid.
    iterator = PRESParticipant_getTopicIterator(presentation, &failReason, worker);
    if (iterator == nullptr || failReason != PRES_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "iterator");
      result = DDS_RETCODE_ERROR;
    } else if (!DDS_TopicSeq_set_length(topics, 0)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "length");
      result = DDS_RETCODE_ERROR;
    }
  }
  DDS_Long length = 0;
  // Skipped entirely if a step above failed. Otherwise it ends when the iterator has no further
  // user topic or at the first append that fails, whose code becomes the result.
  while (result == DDS_RETCODE_OK) {
    PRESTopic *next = PRESPsService_getNextUserTopic(presentation, &failReason, iterator, PRES_TOPIC_KIND_USER, worker);
    if (next == nullptr) {
      break;
    }
    // The append keeps length up to date through its pointer and turns the presentation topic into
    // the DDS one by calling the lambda. next is captured by value, so each call converts the
    // topic of its own round.
    result = DDSEntityListing_appendI(
        SUB, METHOD, topics, &DDS_TopicSeq_set_length, &DDS_TopicSeq_get_reference, &length, maximum, owner,
        [next] { return DDS_Topic_from_presentation_topicI(next); }, "ddsTopic", "ddsTopic conversion");
  }
  // Given back on failure as well, and before the unlock, since the iterator walks the table that
  // the lock protects. It may be non-null even when failReason reported an error.
  if (iterator != nullptr) {
    PRESParticipant_returnTopicIterator(presentation, iterator, worker);
  }
  // A failed unlock turns even a complete listing into ERROR, so after that code the sequence may
  // already hold topics.
  if (!PRESParticipant_unlockTopics(presentation, &failReason, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "unlock");
    result = DDS_RETCODE_ERROR;
  }
  return result;
}

// The participant's publishers and subscribers: creation (plain, disabled, with a profile), the
// factory's hooks and the monitoring listener around it, deletion and its permission, the
// exclusive areas groups run under, and the implicit-group fields.
#include "api/domain/participant_groups.h"

#include <cstring>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_default_qos.h"
#include "api/domain/participant_deletion.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_factory_profiles.h"
#include "api/domain/participant_listener.h"
#include "api/domain/participant_operation_context.h"
#include "api/pubsub/endpoint_roads.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/subscriber.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "containers/active_database.h"
#include "containers/database.h"
#include "containers/logger.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_xml_object.h"

namespace {
// Creates and deletes a participant's publishers and subscribers and hands out the exclusive areas
// they run under. The templates hold the steps, while PublisherSide and SubscriberSide supply the
// types, hooks and calls that differ. Creation from a profile copies the QoS under the factory
// lock and then uses public creation, which runs createDisabled and enables the group when told
// to. Creation and deletion are each framed by a before hook that can refuse and an after hook
// that learns the outcome, and the monitoring listener is told as well. A group that cannot be
// enabled is taken down through the same deleteGroup that an application's deletion uses.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t GROUP = 0xAE;
// Ids are made from the module, this file's group number and a message number, so the numbers
// below have to differ from each other.
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, GROUP, n); }
const QEXLogMessage INCONSISTENT_QOS = {msg(0x00), "ERROR: Inconsistent QoS\n"};
const QEXLogMessage UNSUPPORTED_s = {msg(0x01), "unsupported %s\n"};
const QEXLogMessage ILLEGAL_OPERATION = {msg(0x02), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage CREATED_PUBLISHER = {msg(0x03), "created publisher\n"};
const QEXLogMessage CREATED_SUBSCRIBER = {msg(0x04), "created subscriber\n"};
const QEXLogMessage DELETED_PUBLISHER = {msg(0x05), "deleted publisher\n"};
const QEXLogMessage DELETED_SUBSCRIBER = {msg(0x06), "deleted subscriber\n"};
const QEXLogMessage DELETE_s = {msg(0x07), "!delete %s\n"};
const QEXLogMessage AUTO_ENABLE_FAILED = {msg(0x08), "ERROR: Failed to auto-enable entity\n"};
const QEXLogMessage NOT_FOUND_s = {msg(0x09), "ERROR: %s not found\n"};
const QEXLogMessage PROFILE_NOT_FOUND_ss = {msg(0x0A), "ERROR: Profile '%s::%s' not found\n"};
const QEXLogMessage TEXT_s = {msg(0x0B), "%s\n"};
const QEXLogMessage LOCK_ENTITY_FAILED = {msg(0x0C), "ERROR: failed to lock entity\n"};
const QEXLogMessage UNLOCK_ENTITY_FAILED = {msg(0x0D), "ERROR: failed to unlock entity\n"};

// The monitoring listener's group slots.
constexpr int kMonitoringPublisherCreated = 7;
constexpr int kMonitoringPublisherDeleted = 10;
constexpr int kMonitoringSubscriberCreated = 12;
constexpr int kMonitoringSubscriberDeleted = 15;

// The acquire load lets this thread see what was written to the listener before a release store of
// the flag. Null stands for no listener installed and is passed on as it is, both to the
// monitoring call and to the group's creation.
DDS_MonitoringListener *installedMonitoringListener(DDS_DomainParticipant *self) {
  return self->_monitoringListenerInstalled.load(std::memory_order_acquire) != 0 ? &self->_monitoringListener
                                                                                : nullptr;
}

// Reads the installed flag afresh on each call, so the listener told here may differ from the one
// handed to Side::create if it was installed in between.
void callMonitoring(DDS_DomainParticipant *self, int slot, DDS_Entity *group) {
  DDS_EndpointMonitoring_call(installedMonitoringListener(self), slot, group);
}

using OperationContext = DDS_DomainParticipantOperationContext;

using LocalPublisherQos = DDS_LocalQos<DDS_PublisherQos, DDS_PublisherQos_initialize, DDS_PublisherQos_finalize>;
using LocalSubscriberQos =
    DDS_LocalQos<DDS_SubscriberQos, DDS_SubscriberQos_initialize, DDS_SubscriberQos_finalize>;

// What differs between the publisher and the subscriber forms of creation and deletion.
struct PublisherSide {
  using Group = DDS_Publisher;
  using Qos = DDS_PublisherQos;
  using Listener = DDS_PublisherListener;
  using Local = LocalPublisherQos;
  static constexpr const char *kName = "publisher";
  static constexpr const char *kActivityText = "Pub";
  static constexpr int32_t kActivityNumber = 2;
  // Compared with the tag of the XML object found for a profile name, so it has to equal the
  // element's name in the document. With another spelling copyProfileQos would fall through to the
  // default values without an error.
  static constexpr const char *kQosTag = "publisher_qos";
  // Selects which entry of the factory's listener is wanted. The callback itself is fetched by
  // DDS_EndpointHooks_load at each creation or deletion, and a null one is skipped.
  static constexpr DDS_EndpointHookBefore kBeforeCreated = &DDS_FactoryParticipantListener::on_before_publisher_created;
  static constexpr DDS_EndpointHookAfter kAfterCreated = &DDS_FactoryParticipantListener::on_after_publisher_created;
  static constexpr DDS_EndpointHookBefore kBeforeDeleted = &DDS_FactoryParticipantListener::on_before_publisher_deleted;
  static constexpr DDS_EndpointHookAfter kAfterDeleted = &DDS_FactoryParticipantListener::on_after_publisher_deleted;
  static constexpr int kMonitoringCreated = kMonitoringPublisherCreated;
  static constexpr int kMonitoringDeleted = kMonitoringPublisherDeleted;
  static const QEXLogMessage &created() { return CREATED_PUBLISHER; }
  static const QEXLogMessage &deleted() { return DELETED_PUBLISHER; }
  // Recognised by its address, not its contents: a copy of the default marker is treated as an
  // ordinary QoS and does not bring in the participant's defaults.
  static const Qos *defaultMarker() { return &DDS_PUBLISHER_QOS_DEFAULT; }
  static DDS_ReturnCode_t getDefault(DDS_DomainParticipant *p, Qos *qos) {
    return DDS_DomainParticipant_get_default_publisher_qos(p, qos);
  }
  static DDS_Boolean checkMask(const Listener *listener, DDS_StatusMask mask) {
    return DDS_Publisher_check_listener_maskI(listener, mask, DDS_BOOLEAN_TRUE);
  }
  static DDS_Boolean consistent(const Qos *qos, DDS_DomainParticipant *p) {
    return DDS_PublisherQos_is_consistentI(qos, p);
  }
  static DDS_ReturnCode_t copy(Qos *out, const Qos *in) { return DDS_PublisherQos_copy(out, in); }
  static Group *create(DDS_Boolean *needEnable, DDS_DomainParticipant *p, const Qos *qos, const Listener *listener,
                       DDS_StatusMask mask, DDS_MonitoringListener *monitoring) {
    // The fourth argument is fixed to false here, while the subscriber form takes it from its QoS.
    return DDS_Publisher_createI(needEnable, p, qos, DDS_BOOLEAN_FALSE, listener, mask, 0, monitoring);
  }
  static DDS_ReturnCode_t destroy(Group *group) { return DDS_Publisher_destroyI(group); }
  static DDS_ReturnCode_t permission(DDS_DomainParticipant *p, Group *group) {
    return DDS_DomainParticipant_get_delete_publisher_permissionI(p, group);
  }
  static DDS_Boolean isImplicit(DDS_DomainParticipant *p, const Group *group) {
    return DDS_DomainParticipant_is_implicit_publisherI(p, group);
  }
  static void clearImplicit(DDS_DomainParticipant *p) { DDS_DomainParticipant_clear_implicit_publisherI(p); }
  static const Qos *profileQos(DDS_XMLQosProfile *profile) {
    // The call needs somewhere to put this flag, but it is not passed on: a QoS the profile only
    // inherits as a default is copied like any other.
    DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
    return DDS_XMLQosProfile_get_publisher_dds_qos_no_topicI(profile, &isDefault);
  }
  static const Qos *elementQos(DDS_XMLQos *element) { return DDS_XMLPublisherQos_get_dds_qos(element); }
  static void allDefaults(Qos *qos) { DDS_PublisherQos_get_defaultI(qos); }
  // The road for creation with a profile: using the public call means such a group is checked,
  // hooked and enabled in the same way as one made directly.
  static Group *createPublic(DDS_DomainParticipant *p, const Qos *qos, const Listener *listener,
                             DDS_StatusMask mask) {
    return DDS_DomainParticipant_create_publisher(p, qos, listener, mask);
  }
};

// Mirrors PublisherSide member for member, since the templates reach both through the same names.
// A new difference between the two kinds belongs in these structs, not in a branch inside a
// template.
struct SubscriberSide {
  using Group = DDS_Subscriber;
  using Qos = DDS_SubscriberQos;
  using Listener = DDS_SubscriberListener;
  using Local = LocalSubscriberQos;
  static constexpr const char *kName = "subscriber";
  static constexpr const char *kActivityText = "Sub";
  static constexpr int32_t kActivityNumber = 3;
  static constexpr const char *kQosTag = "subscriber_qos";
  static constexpr DDS_EndpointHookBefore kBeforeCreated =
      &DDS_FactoryParticipantListener::on_before_subscriber_created;
  static constexpr DDS_EndpointHookAfter kAfterCreated = &DDS_FactoryParticipantListener::on_after_subscriber_created;
  static constexpr DDS_EndpointHookBefore kBeforeDeleted =
      &DDS_FactoryParticipantListener::on_before_subscriber_deleted;
  static constexpr DDS_EndpointHookAfter kAfterDeleted = &DDS_FactoryParticipantListener::on_after_subscriber_deleted;
  static constexpr int kMonitoringCreated = kMonitoringSubscriberCreated;
  static constexpr int kMonitoringDeleted = kMonitoringSubscriberDeleted;
  static const QEXLogMessage &created() { return CREATED_SUBSCRIBER; }
  static const QEXLogMessage &deleted() { return DELETED_SUBSCRIBER; }
  static const Qos *defaultMarker() { return &DDS_SUBSCRIBER_QOS_DEFAULT; }
  static DDS_ReturnCode_t getDefault(DDS_DomainParticipant *p, Qos *qos) {
    return DDS_DomainParticipant_get_default_subscriber_qos(p, qos);
  }
  static DDS_Boolean checkMask(const Listener *listener, DDS_StatusMask mask) {
    return DDS_Subscriber_check_listener_maskI(listener, mask, DDS_BOOLEAN_TRUE);
  }
  static DDS_Boolean consistent(const Qos *qos, DDS_DomainParticipant *p) {
    return DDS_SubscriberQos_is_consistentI(qos, p);
  }
  static DDS_ReturnCode_t copy(Qos *out, const Qos *in) { return DDS_SubscriberQos_copy(out, in); }
  static Group *create(DDS_Boolean *needEnable, DDS_DomainParticipant *p, const Qos *qos, const Listener *listener,
                       DDS_StatusMask mask, DDS_MonitoringListener *monitoring) {
    // Reads the QoS it is given, which by now is the resolved one: the caller's, the participant's
    // default, or the before hook's copy. It must therefore not be null here.
    return DDS_Subscriber_createI(needEnable, p, qos, qos->protocol.vendor_specific_entity, listener, mask, 0,
                                  monitoring);
  }
  static DDS_ReturnCode_t destroy(Group *group) { return DDS_Subscriber_destroyI(group); }
  static DDS_ReturnCode_t permission(DDS_DomainParticipant *p, Group *group) {
    return DDS_DomainParticipant_get_delete_subscriber_permissionI(p, group);
  }
  static DDS_Boolean isImplicit(DDS_DomainParticipant *p, const Group *group) {
    return DDS_DomainParticipant_is_implicit_subscriberI(p, group);
  }
  static void clearImplicit(DDS_DomainParticipant *p) { DDS_DomainParticipant_clear_implicit_subscriberI(p); }
  static const Qos *profileQos(DDS_XMLQosProfile *profile) {
    DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
    return DDS_XMLQosProfile_get_subscriber_dds_qos_no_topicI(profile, &isDefault);
  }
  static const Qos *elementQos(DDS_XMLQos *element) { return DDS_XMLSubscriberQos_get_dds_qos(element); }
  static void allDefaults(Qos *qos) { DDS_SubscriberQos_get_defaultI(qos); }
  static Group *createPublic(DDS_DomainParticipant *p, const Qos *qos, const Listener *listener,
                             DDS_StatusMask mask) {
    return DDS_DomainParticipant_create_subscriber(p, qos, listener, mask);
  }
};

// A publisher that asks for asynchronous batching must block on a semaphore.
bool unsupportedBatchBlocking(const DDS_PublisherQos *qos) {
  // Batching counts as asked for while disable_asynchronous_batch is false. A QoS that sets that
  // flag passes with whatever blocking kind it names.
  return !qos->asynchronous_publisher.disable_asynchronous_batch &&
         qos->asynchronous_publisher.asynchronous_batch_blocking_kind != DDS_SEMAPHORE_BLOCKING_KIND;
}
// Nothing to refuse for a subscriber; the overload lets createDisabled make the same call for both
// sides.
bool unsupportedBatchBlocking(const DDS_SubscriberQos *) { return false; }

// Makes a group without enabling it and tells the caller through needEnable whether to do so. The
// steps run in a fixed order: arguments, default QoS, consistency, legality, before hook, creation
// under the participant's lock, after hook, monitoring. Null is the one failure signal; the reason
// goes to the log and, once the before hook has run, to the after hook.
template <typename Side>
typename Side::Group *createDisabled(const char *method, DDS_DomainParticipant *self, DDS_Boolean *needEnable,
                                     const typename Side::Qos *qos, const typename Side::Listener *listener,
                                     DDS_StatusMask mask) {
  // Cleared before the first check, so that an early return does not leave the caller with an old
  // value that asks it to enable a null group.
  if (needEnable != nullptr) {
    *needEnable = DDS_BOOLEAN_FALSE;
  }
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, method, qos == nullptr, "qos", return nullptr);
  DDSLog_checkParameter(SUB, method, !Side::checkMask(listener, mask), "listener", return nullptr);
  // Lives at function level because qos may be pointed at it below and is used until the group has
  // been created.
  typename Side::Local defaultQos;
  if (qos == Side::defaultMarker()) {
    if (Side::getDefault(self, &defaultQos.qos) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "default qos");
      return nullptr;
    }
    qos = &defaultQos.qos;
  }
  // Runs after the default marker has been replaced, so the participant's stored defaults are
  // checked in the same way as a QoS from the caller.
  if (!Side::consistent(qos, self)) {
    DDSLog_error(SUB, method, &INCONSISTENT_QOS);
    return nullptr;
  }
  if (unsupportedBatchBlocking(qos)) {
    DDSLog_error(SUB, method, &UNSUPPORTED_s, "batch blocking kind");
    return nullptr;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (!DDS_DomainParticipant_is_operation_legalI(self, self->_entity._exclusiveArea, DDS_BOOLEAN_TRUE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, method, &ILLEGAL_OPERATION);
    return nullptr;
  }
  // Loaded once, so that the before hook, the after hook and their data come from the same load
  // even if the factory's listener changes meanwhile.
  const DDS_EndpointHooks hooks = DDS_EndpointHooks_load(self, Side::kBeforeCreated, Side::kAfterCreated);
  // The caller's QoS is const and the hook may alter what it is given, so the hook works on a
  // copy. Like defaultQos it has to outlive the creation call.
  typename Side::Local hookQos;
  DDS_StatusMask hookMask = mask;
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  void *beforeValue = nullptr;
  if (hooks.before != nullptr) {
    // Copied only when there is a hook to receive it. The return on failure comes before the hook
    // has run, so no after call is owed; from the hook's call onward each path reaches
    // hooks.after.
    if (Side::copy(&hookQos.qos, qos) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &DDS_LOG_COPY_FAILURE_s, "qos");
      return nullptr;
    }
    // The hook may change the QoS and the mask, and refuses the creation by setting result to
    // something other than DDS_RETCODE_OK. In that case the participant's lock is not taken and
    // the group stays null.
    beforeValue = hooks.before(self, &hookQos.qos, &hookMask, &result, hooks.data);
    qos = &hookQos.qos;
    mask = hookMask;
  }
  typename Side::Group *group = nullptr;
  if (result == DDS_RETCODE_OK) {
    // Created under the participant's lock, the lock deletion marks the participant under: no
    // group is made once its deletion is past the check for what the application left.
    if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &LOCK_ENTITY_FAILED);
      result = DDS_RETCODE_ERROR;
    } else {
      result = DDS_DomainParticipant_check_not_being_destroyedI(self, method, Side::kName);
      if (result == DDS_RETCODE_OK) {
        // Runs with the participant's lock held, so the check just made for a participant being
        // destroyed still holds while the group comes into being.
        group = Side::create(needEnable, self, qos, listener, mask, installedMonitoringListener(self));
        if (group == nullptr) {
          // Side::create gives no reason with its null, so the after hook gets the general error
          // code.
          result = DDS_RETCODE_ERROR;
        }
      }
      // Only logged: a group that was created is kept and returned.
      if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) {
        DDSLog_error(SUB, method, &UNLOCK_ENTITY_FAILED);
      }
    }
  }
  // Called outside the participant's lock and for refused or failed creations too, with a null
  // group and the code that explains it. It gets back the value the before hook returned, which
  // lets the pair share state.
  if (hooks.after != nullptr) {
    hooks.after(group, result, beforeValue, hooks.data);
  }
  if (group == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_s, Side::kName);
    // Side::create was given this same pointer and may have written to it before failing, so it is
    // cleared once more.
    if (needEnable != nullptr) {
      *needEnable = DDS_BOOLEAN_FALSE;
    }
    return nullptr;
  }
  DDSLog_local(SUB, method, &Side::created());
  // Told last and only of a group that exists, after the lock has been given back.
  callMonitoring(self, Side::kMonitoringCreated, &group->_entity);
  return group;
}

template <typename Side>
typename Side::Group *createEnabled(const char *method, DDS_DomainParticipant *self, const typename Side::Qos *qos,
                                    const typename Side::Listener *listener, DDS_StatusMask mask);

// Deletes a group after the before hook and the permission check have both agreed. A null group
// counts as already deleted and gives DDS_RETCODE_OK, tested ahead of self. Whatever the outcome,
// the after hook is told the final code, which is also what the caller gets.
template <typename Side>
DDS_ReturnCode_t deleteGroup(const char *method, DDS_DomainParticipant *self, typename Side::Group *group) {
  OperationContext context(self, &DDS_ACTIVITY_DELETE_s, Side::kActivityNumber, Side::kActivityText);
  if (group == nullptr) {
    return DDS_RETCODE_OK;
  }
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // Asked while the group still exists, because the answer is needed only after destroy, when the
  // pointer no longer stands for a live group.
  const bool wasImplicit = Side::isImplicit(self, group) != DDS_BOOLEAN_FALSE;
  const DDS_EndpointHooks hooks = DDS_EndpointHooks_load(self, Side::kBeforeDeleted, Side::kAfterDeleted);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  void *beforeValue = nullptr;
  if (hooks.before != nullptr) {
    // Deletion has no QoS or mask to adjust, hence the two nulls; the hook can only agree or
    // refuse through result.
    beforeValue = hooks.before(group, nullptr, nullptr, &result, hooks.data);
  }
  if (result == DDS_RETCODE_OK) {
    // The permission call logs bad arguments and illegal calls as warnings; the error here makes
    // the refused deletion itself visible.
    result = Side::permission(self, group);
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &DELETE_s, Side::kName);
    } else {
      // Called before destroy because the listener is handed the entity, which has to be alive at
      // that time.
      callMonitoring(self, Side::kMonitoringDeleted, &group->_entity);
      result = Side::destroy(group);
      if (result == DDS_RETCODE_OK) {
        DDSLog_local(SUB, method, &Side::deleted());
        // Only a group that is gone stops being the implicit one: a refused deletion leaves the
        // group and its writers (readers) reachable through the participant.
        if (wasImplicit) {
          Side::clearImplicit(self);
        }
      } else {
        DDSLog_error(SUB, method, &DELETE_s, Side::kName);
      }
    }
  }
  if (hooks.after != nullptr) {
    // After a successful destroy the pointer names a group that is gone, so a hook may use it as
    // an identity but must not read through it.
    hooks.after(group, result, beforeValue, hooks.data);
  }
  return result;
}

// The QoS the profile object gives the group, copied into out while the factory lock is held
// (the document owns what it finds and may be unloaded once the lock is given back).
template <typename Side>
DDS_ReturnCode_t copyProfileQos(const char *method, DDS_DomainParticipantFactory *factory, const char *library_name,
                                const char *profile_name, typename Side::Qos *out) {
  DDS_XMLObject *object = DDS_DomainParticipantFactory_lookup_objectI(factory, library_name, profile_name);
  if (object == nullptr) {
    DDSLog_error(SUB, method, &PROFILE_NOT_FOUND_ss, library_name, profile_name);
    return DDS_RETCODE_ERROR;
  }
  // The tag is the only test of what kind of object was found, and the casts below rest on it:
  // "qos_profile" is read as a whole profile, and the side's own tag as a single QoS element.
  const char *tag = DDS_XMLObject_get_tag_name(object);
  const typename Side::Qos *found = nullptr;
  if (tag != nullptr && std::strcmp(tag, "qos_profile") == 0) {
    found = Side::profileQos(reinterpret_cast<DDS_XMLQosProfile *>(object));
  } else if (tag != nullptr && std::strcmp(tag, Side::kQosTag) == 0) {
    found = Side::elementQos(reinterpret_cast<DDS_XMLQos *>(object));
  } else {
    // An object of another kind, or one without a tag, is no error: the group gets the default
    // values and creation goes on.
    Side::allDefaults(out);
    return DDS_RETCODE_OK;
  }
  // Reached only for the two known tags, where the object exists but yields no QoS.
  if (found == nullptr) {
    DDSLog_error(SUB, method, &TEXT_s, "unexpected error");
    return DDS_RETCODE_ERROR;
  }
  if (Side::copy(out, found) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "copy qos");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// Settles the profile's names and copies its QoS under the factory lock, then creates the group
// after releasing it. Failures in the locked part are kept in result, so that there is one place
// where the lock is given back and its own failure seen.
template <typename Side>
typename Side::Group *createWithProfile(const char *method, DDS_DomainParticipant *self, const char *library_name,
                                        const char *profile_name, const typename Side::Listener *listener,
                                        DDS_StatusMask mask) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return nullptr);
  DDS_GroupFactoryLock lock(DDS_DomainParticipant_get_participant_factoryI(self), SUB, method, &DDS_LOG_ANY_FAILURE_s,
                            "unblock factory");
  if (!lock.ok()) {
    return nullptr;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  // Without a profile name the participant's default profile is used together with that profile's
  // library, and a library name from the caller is dropped: "LibA" with no profile, and a default
  // of "P" in "LibP", looks up LibP::P.
  if (profile_name == nullptr) {
    profile_name = DDS_DomainParticipant_get_default_profile(self);
    library_name = DDS_DomainParticipant_get_default_profile_library(self);
    if (profile_name == nullptr) {
      DDSLog_error(SUB, method, &NOT_FOUND_s, "profile");
      result = DDS_RETCODE_ERROR;
    }
  }
  // Covers a caller who named only the profile, and a default profile that has no library
  // recorded. With profile "P", no library and a default library "LibD", the look-up is LibD::P.
  if (result == DDS_RETCODE_OK && library_name == nullptr) {
    library_name = DDS_DomainParticipant_get_default_library(self);
    if (library_name == nullptr) {
      DDSLog_error(SUB, method, &NOT_FOUND_s, "library");
      result = DDS_RETCODE_ERROR;
    }
  }
  // Declared outside the locked part because it carries the copied QoS across the unlock into the
  // creation.
  typename Side::Local groupQos;
  if (result == DDS_RETCODE_OK) {
    result = copyProfileQos<Side>(method, lock.factory(), library_name, profile_name, &groupQos.qos);
  }
  // The factory is not held while the group is created.
  if (!lock.unlock()) {
    // Gives up before creating anything, even if the QoS was copied, when the factory lock could
    // not be given back.
    return nullptr;
  }
  if (result != DDS_RETCODE_OK) {
    return nullptr;
  }
  // Passes the address of the local copy, which is not the default marker, so the participant's
  // default QoS plays no part here.
  typename Side::Group *group = Side::createPublic(self, &groupQos.qos, listener, mask);
  if (group == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_s, Side::kName);
  }
  return group;
}

// Decides whether a group may be deleted through this participant, without changing anything.
// Refusals are logged as warnings or not at all, leaving it to the caller to report an error.
// ownerFirst sets which reason wins when several apply.
template <typename Side>
DDS_ReturnCode_t permissionOf(const char *method, DDS_DomainParticipant *self, typename Side::Group *group,
                              bool ownerFirst) {
  if (self == nullptr) {
    DDSLog_warning(SUB, method, &DDS_LOG_BAD_PARAMETER_s, "self");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (group == nullptr) {
    DDSLog_warning(SUB, method, &DDS_LOG_BAD_PARAMETER_s, Side::kName);
    return DDS_RETCODE_BAD_PARAMETER;
  }
  const bool foreign = group->_entity._participant != self;
  // The order shows when a group of another participant is passed at a time when the call is not
  // legal: with ownerFirst the answer is DDS_RETCODE_PRECONDITION_NOT_MET, without it
  // DDS_RETCODE_ILLEGAL_OPERATION.
  if (ownerFirst && foreign) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  // The group's entity goes into the check along with the participant's area, so the answer can
  // depend on the group as well as on the participant.
  if (!DDS_DomainParticipant_is_operation_legalI(self, self->_entity._exclusiveArea, DDS_BOOLEAN_TRUE,
                                                 &group->_entity, worker)) {
    DDSLog_warning(SUB, method, &ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  return foreign ? DDS_RETCODE_PRECONDITION_NOT_MET : DDS_RETCODE_OK;
}

// Public creation: createDisabled does the making, and the group is enabled here only if
// needEnable says so. A group returned with needEnable false is handed over as it is.
template <typename Side>
typename Side::Group *createEnabled(const char *method, DDS_DomainParticipant *self, const typename Side::Qos *qos,
                                    const typename Side::Listener *listener, DDS_StatusMask mask) {
  OperationContext context(self, &DDS_ACTIVITY_CREATE_s, Side::kActivityNumber, Side::kActivityText);
  DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
  typename Side::Group *group = createDisabled<Side>(method, self, &needEnable, qos, listener, mask);
  if (group != nullptr && needEnable) {
    // Runs after createDisabled has given back the participant's lock, so enabling does not happen
    // inside the creation's locked part.
    if (DDS_Entity_enable(&group->_entity) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &AUTO_ENABLE_FAILED);
      // The full deletion runs, with its hooks and monitoring, so listeners that saw the group
      // created also learn that it goes. Its return code is not used: the caller gets null either
      // way.
      deleteGroup<Side>(method, self, group);
      return nullptr;
    }
  }
  return group;
}

}  // namespace

// For callers that have to do something between creation and enabling, such as recording the
// group. They enable it themselves when *need_enable comes back true.
DDS_Publisher *DDS_DomainParticipant_create_publisher_disabledI(DDS_DomainParticipant *self, DDS_Boolean *need_enable,
                                                                const DDS_PublisherQos *qos,
                                                                const DDS_PublisherListener *listener,
                                                                DDS_StatusMask mask) {
  return createDisabled<PublisherSide>("DDS_DomainParticipant_create_publisher_disabledI", self, need_enable, qos,
                                       listener, mask);
}

DDS_Subscriber *DDS_DomainParticipant_create_subscriber_disabledI(DDS_DomainParticipant *self,
                                                                  DDS_Boolean *need_enable,
                                                                  const DDS_SubscriberQos *qos,
                                                                  const DDS_SubscriberListener *listener,
                                                                  DDS_StatusMask mask) {
  return createDisabled<SubscriberSide>("DDS_DomainParticipant_create_subscriber_disabledI", self, need_enable, qos,
                                        listener, mask);
}

DDS_Publisher *DDS_DomainParticipant_create_publisher(DDS_DomainParticipant *self, const DDS_PublisherQos *qos,
                                                      const DDS_PublisherListener *listener, DDS_StatusMask mask) {
  return createEnabled<PublisherSide>("DDS_DomainParticipant_create_publisher", self, qos, listener, mask);
}

DDS_Subscriber *DDS_DomainParticipant_create_subscriber(DDS_DomainParticipant *self, const DDS_SubscriberQos *qos,
                                                        const DDS_SubscriberListener *listener, DDS_StatusMask mask) {
  return createEnabled<SubscriberSide>("DDS_DomainParticipant_create_subscriber", self, qos, listener, mask);
}

// Either name may be null: a missing profile name brings in the participant's default profile, and
// a missing library its default library.
DDS_Publisher *DDS_DomainParticipant_create_publisher_with_profile(DDS_DomainParticipant *self,
                                                                   const char *library_name,
                                                                   const char *profile_name,
                                                                   const DDS_PublisherListener *listener,
                                                                   DDS_StatusMask mask) {
  return createWithProfile<PublisherSide>("DDS_DomainParticipant_create_publisher_with_profile", self, library_name,
                                          profile_name, listener, mask);
}

DDS_Subscriber *DDS_DomainParticipant_create_subscriber_with_profile(DDS_DomainParticipant *self,
                                                                     const char *library_name,
                                                                     const char *profile_name,
                                                                     const DDS_SubscriberListener *listener,
                                                                     DDS_StatusMask mask) {
  return createWithProfile<SubscriberSide>("DDS_DomainParticipant_create_subscriber_with_profile", self,
                                           library_name, profile_name, listener, mask);
}

DDS_ReturnCode_t DDS_DomainParticipant_delete_publisher(DDS_DomainParticipant *self, DDS_Publisher *publisher) {
  return deleteGroup<PublisherSide>("DDS_DomainParticipant_delete_publisher", self, publisher);
}

DDS_ReturnCode_t DDS_DomainParticipant_delete_subscriber(DDS_DomainParticipant *self, DDS_Subscriber *subscriber) {
  return deleteGroup<SubscriberSide>("DDS_DomainParticipant_delete_subscriber", self, subscriber);
}

// Checks legality before ownership, unlike the subscriber form, so a foreign publisher can be
// answered with an illegal operation.
DDS_ReturnCode_t DDS_DomainParticipant_get_delete_publisher_permissionI(DDS_DomainParticipant *self,
                                                                        DDS_Publisher *publisher) {
  return permissionOf<PublisherSide>("DDS_DomainParticipant_get_delete_publisher_permissionI", self, publisher,
                                     false);
}

// Checks ownership first, so a foreign subscriber is refused before the legality check is made.
DDS_ReturnCode_t DDS_DomainParticipant_get_delete_subscriber_permissionI(DDS_DomainParticipant *self,
                                                                         DDS_Subscriber *subscriber) {
  return permissionOf<SubscriberSide>("DDS_DomainParticipant_get_delete_subscriber_permissionI", self, subscriber,
                                      true);
}

// A group runs under the participant's table area when its QoS or the participant's shares it, and
// under an area of its own otherwise, so that a writer's road and a reader's take no lock in
// common. An automatic level (-1) is the participant's default for the side: between the table
// area and the record areas (level 20 here), because a group's operations enter its topics'
// records while its area is held; a publisher's ranks above a subscriber's, so that a reader's
// listener may write.
REDAExclusiveArea *DDS_DomainParticipant_get_publisher_exclusive_areaI(DDS_DomainParticipant *self,
                                                                     DDS_Boolean use_shared, DDS_Long level) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipant_get_publisher_exclusive_areaI", self == nullptr, "self",
                        return nullptr);
  // Only -1 is replaced: -1 becomes defaultPublisherLevel, while a level of 5 is passed on as 5.
  // The area obtained is given back with DDS_DomainParticipant_return_publisher_exclusive_areaI.
  return DDS_DomainParticipant_get_ref_counting_exclusive_area(
      self, level == -1 ? self->_concurrency.defaultPublisherLevel : level, use_shared);
}

REDAExclusiveArea *DDS_DomainParticipant_get_subscriber_exclusive_areaI(DDS_DomainParticipant *self,
                                                                      DDS_Boolean use_shared, DDS_Long level) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipant_get_subscriber_exclusive_areaI", self == nullptr, "self",
                        return nullptr);
  // Same rule with the subscriber's own default, which has to stay separate from the publisher's
  // because the two sides are ranked differently.
  return DDS_DomainParticipant_get_ref_counting_exclusive_area(
      self, level == -1 ? self->_concurrency.defaultSubscriberLevel : level, use_shared);
}

// A group's area given back: an area of its own loses the group's reference; the table area, which
// the groups that share one run under, is the participant's and is never given back.
void DDS_DomainParticipant_return_ref_counting_exclusive_area(DDS_DomainParticipant *self, REDAExclusiveArea *area) {
  // A null participant or area is ignored quietly, so clean-up code can call this for a group that
  // never obtained an area.
  if (self == nullptr || area == nullptr || area == self->_concurrency.tableEA) {
    return;
  }
  QEXEventActiveDatabase *active = self->_database.activeDatabase;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  // Giving an area back needs the database it belongs to and a worker to act with; if one of them
  // is missing, the call leaves the area as it is.
  if (active != nullptr && active->database != nullptr && worker != nullptr) {
    REDADatabase_destroyExclusiveArea(active->database, area, worker);
  }
}

void DDS_DomainParticipant_return_publisher_exclusive_areaI(DDS_DomainParticipant *self, REDAExclusiveArea *area) {
  DDS_DomainParticipant_return_ref_counting_exclusive_area(self, area);
}

void DDS_DomainParticipant_return_subscriber_exclusive_areaI(DDS_DomainParticipant *self, REDAExclusiveArea *area) {
  DDS_DomainParticipant_return_ref_counting_exclusive_area(self, area);
}

// Compares one atomic load with the pointer and reads nothing from the publisher. A null publisher
// matches an unset field and gives true, so callers rule out null first, as deleteGroup does. self
// must not be null.
DDS_Boolean DDS_DomainParticipant_is_implicit_publisherI(DDS_DomainParticipant *self, const DDS_Publisher *publisher) {
  return self->_implicitPublisher.load(std::memory_order_acquire) == publisher ? DDS_BOOLEAN_TRUE
                                                                               : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_DomainParticipant_is_implicit_subscriberI(DDS_DomainParticipant *self,
                                                          const DDS_Subscriber *subscriber) {
  return self->_implicitSubscriber.load(std::memory_order_acquire) == subscriber ? DDS_BOOLEAN_TRUE
                                                                                 : DDS_BOOLEAN_FALSE;
}

// Clears the field whatever it holds, so the caller must already know that the recorded group is
// the one that is gone; deleteGroup settles that before it destroys. The release store pairs with
// the acquire load in the matching is_implicit function.
void DDS_DomainParticipant_clear_implicit_publisherI(DDS_DomainParticipant *self) {
  self->_implicitPublisher.store(nullptr, std::memory_order_release);
}

// The same unconditional clearing for the subscriber's field; the two fields are independent, so
// losing one implicit group leaves the other recorded.
void DDS_DomainParticipant_clear_implicit_subscriberI(DDS_DomainParticipant *self) {
  self->_implicitSubscriber.store(nullptr, std::memory_order_release);
}

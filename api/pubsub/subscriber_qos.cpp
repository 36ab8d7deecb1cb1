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

// Reads and changes a subscriber's settings and carries its reader group's events to the
// application's listener. The QoS functions convert between the DDS form and a presentation
// property that the service reads or writes. The defaults and the listener go through shared group
// templates, to which SubscriberSettings supplies the subscriber's types, fields, messages and
// calls. Events come in through the forwarder table: each forwarder takes a fresh copy of the
// stored listener, then calls the matching reader forwarder or, for data on readers, the
// application's callback itself.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0xAB;

// The third argument numbers the messages within group G, from 0x00 to 0x0C here. A new message
// needs a number of its own, or two texts would share one id.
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

// Ties a subscriber QoS to a scope, so that each return, and each goto in set_qos, still ends in a
// finalize.
struct LocalSubscriberQos {
  DDS_SubscriberQos value;
  LocalSubscriberQos() { DDS_SubscriberQos_initialize(&value); }
  ~LocalSubscriberQos() { DDS_SubscriberQos_finalize(&value); }
  // A member-wise copy would share what the QoS holds, and both destructors would finalize it.
  LocalSubscriberQos(const LocalSubscriberQos &) = delete;
  LocalSubscriberQos &operator=(const LocalSubscriberQos &) = delete;
};

// The same scope guard for a reader QoS; the shared templates get it as LocalEndpointQos.
struct LocalReaderQos {
  DDS_DataReaderQos value;
  LocalReaderQos() { DDS_DataReaderQos_initialize(&value); }
  ~LocalReaderQos() { DDS_DataReaderQos_finalize(&value); }
  LocalReaderQos(const LocalReaderQos &) = delete;
  LocalReaderQos &operator=(const LocalReaderQos &) = delete;
};

DDS_DomainParticipant *participantOf(const DDS_Subscriber *self) { return self->_entity._participant; }

// Null when the subscriber has no participant; isLegal turns that null into a refusal, so its
// callers need no check of their own.
REDAWorker *workerOf(const DDS_Subscriber *self) {
  DDS_DomainParticipant *participant = participantOf(self);
  return participant != nullptr ? DDS_DomainParticipant_get_workerI(participant) : nullptr;
}

// A missing worker counts as illegal. The last argument is passed on to the participant's check:
// get_qos gives false, set_qos gives true.
bool isLegal(DDS_Subscriber *self, REDAWorker *worker, bool participantArea) {
  return worker != nullptr &&
         DDS_DomainParticipant_is_operation_legalI(participantOf(self), self->_entity._exclusiveArea,
                                                   participantArea ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE, nullptr,
                                                   worker);
}

// The cast relies on the PRESGroup part lying at the very start of the reader group. A null group
// stays null.
PRESGroup *groupOf(const DDS_Subscriber *self) {
  return reinterpret_cast<PRESGroup *>(self->_presentationReaderGroup);
}

// Null when there is no reader group, so callers test the service before they call through its
// function pointers.
PRESService *serviceOf(const DDS_Subscriber *self) {
  PRESGroup *group = groupOf(self);
  return group != nullptr ? group->service : nullptr;
}

// The hook table belongs to the factory, not to the subscriber; set_qos allows for it being null.
DDS_FactoryParticipantListener *hooksOf(const DDS_Subscriber *self) {
  return DDS_DomainParticipantFactory_get_participant_listener(self->_entity._factory);
}

// A reader-status slot: the subscriber's listener as stored now, then the reader forwarder of the
// status with its reader part.
template <typename Status, DDS_ReturnCode_t (*Forward)(const DDS_DataReaderListener *, PRESPsReader *, const Status *,
                                                        REDAWorker *)>
void forwardStatus(PRESPsReaderListener *, PRESPsReader *reader, const void *status, REDAWorker *worker) {
  // The listener is copied by value for this one event, so a set_listener on another thread during
  // the callback cannot change what is being called. The table passed by the reader group is not
  // used, because the listener is found through the reader.
  DDS_SubscriberListener listener{};
  if (DDS_Subscriber_get_listener_of_presentation_readerI(reader, &listener) != DDS_RETCODE_OK) {
    return;
  }
  // The status arrives untyped, and the cast is right only if Status is the type that the reader
  // group passes for this slot. Each instantiation must therefore name the status and the
  // forwarder of the same event.
  Forward(&listener.as_datareaderlistener, reader, static_cast<const Status *>(status), worker);
}

}  // namespace

// The entries are matched by position, so their order must follow the members of
// PRESPsReaderListener. The first seven serve events of a single reader, the eighth slot is left
// empty, and the last one serves the whole group and takes a reader group instead of a reader.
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

namespace {

// The subscriber as the shared group settings see it.
struct SubscriberSettings {
  using Group = DDS_Subscriber;
  using Listener = DDS_SubscriberListener;
  using PresentationListener = PRESPsReaderListener;
  using LocalGroupQos = LocalSubscriberQos;
  using LocalEndpointQos = LocalReaderQos;
  static constexpr uint32_t kSubmodule = SUB;

  // The templates log through these pointers, so their errors carry this file's message ids and
  // the subscription submodule.
  static constexpr const QEXLogMessage *logNotFound = &LOG_NOT_FOUND_s;
  static constexpr const QEXLogMessage *logProfileNotFound = &LOG_PROFILE_NOT_FOUND_ss;
  static constexpr const QEXLogMessage *logLibraryNotFound = &LOG_LIBRARY_NOT_FOUND_s;
  static constexpr const QEXLogMessage *logAnyFailure = &LOG_ANY_FAILURE_s;
  static constexpr const QEXLogMessage *logText = &LOG_TEXT_s;
  static constexpr const QEXLogMessage *logPrecondition = &LOG_PRECONDITION_s;
  static constexpr const QEXLogMessage *logRestoreFailure = &LOG_RESTORE_FAILURE_s;
  static constexpr const QEXLogMessage *logIllegalOperation = &LOG_ILLEGAL_OPERATION;
  static constexpr const QEXLogMessage *logLockEntityFailure = &LOG_LOCK_ENTITY_FAILURE;
  static constexpr const QEXLogMessage *logUnlockEntityFailure = &LOG_UNLOCK_ENTITY_FAILURE;
  // The mask check reports its own refusal.
  static constexpr const QEXLogMessage *logBadListenerMask = nullptr;

  // These three go through the public getters, which also hand the template the participant's
  // getter of the same name, rather than reading the subscriber's fields directly.
  static const char *defaultLibrary(Group *self) { return DDS_Subscriber_get_default_library(self); }
  static const char *defaultProfile(Group *self) { return DDS_Subscriber_get_default_profile(self); }
  static const char *defaultProfileLibrary(Group *self) { return DDS_Subscriber_get_default_profile_library(self); }

  // The leading colons are needed: inside the struct the plain name means this member, which would
  // then call itself without end.
  static REDAWorker *workerOf(const Group *self) { return ::workerOf(self); }
  // The last argument is fixed to false, so the shared templates cannot ask for the stricter form
  // that set_qos uses.
  static bool isLegal(Group *self, REDAWorker *worker) { return ::isLegal(self, worker, false); }
  static PRESGroup *groupOf(const Group *self) { return ::groupOf(self); }
  static PRESService *serviceOf(const Group *self) { return ::serviceOf(self); }

  static constexpr const char *kGroupQosTag = "subscriber_qos";
  static const DDS_SubscriberQos *groupQosOfProfile(DDS_XMLQosProfile *profile, DDS_Boolean *isDefault) {
    return DDS_XMLQosProfile_get_subscriber_dds_qos_no_topicI(profile, isDefault);
  }
  static const DDS_SubscriberQos *groupQosOfXml(DDS_XMLQos *qos) { return DDS_XMLSubscriberQos_get_dds_qos(qos); }
  // What the QoS holds is released before the defaults are written over it, so it must be an
  // initialized QoS on entry.
  static void resetGroupQos(DDS_SubscriberQos *qos) {
    DDS_SubscriberQos_finalize(qos);
    DDS_SubscriberQos_get_defaultI(qos);
  }
  static DDS_ReturnCode_t copyGroupQos(DDS_SubscriberQos *to, const DDS_SubscriberQos *from) {
    return DDS_SubscriberQos_copy(to, from);
  }
  // A QoS taken from a profile is set through the public call, so it passes the same hooks,
  // immutable-policy checks and consistency check as one given by the application.
  static DDS_ReturnCode_t setQos(Group *self, const DDS_SubscriberQos *qos) {
    return DDS_Subscriber_set_qos(self, qos);
  }

  // Pointers to members let one template work on the reader defaults here and on differently named
  // fields of another group type. The template picks the object, so the fields are read as
  // self->*endpointQos.
  static constexpr DDS_DataReaderQos Group::*endpointQos = &Group::_defaultDataReaderQos;
  // Tells whether the default reader QoS came from a profile; it belongs with the QoS and the two
  // names below, and is guarded by the same defaults mutex.
  static constexpr DDS_Long Group::*endpointQosFromProfile = &Group::_defaultDataReaderQosFromProfile;
  static constexpr char *Group::*endpointLibrary = &Group::_defaultDataReaderLibrary;
  static constexpr char *Group::*endpointProfile = &Group::_defaultDataReaderProfile;
  static constexpr const char *kEndpointWord = "Reader";
  // The text of the broken condition, for the log only. It says that the reader library and the
  // reader profile are not both expected to be set at that point.
  static constexpr const char *kEndpointPrecondition =
      "self->_defaultDataReaderLibrary == ((void *)0) || self->_defaultDataReaderProfile == ((void *)0)";
  static constexpr const char *kEndpointProfileText = "get datareader qos from profile with topic name";
  // Takes the topic name as well, so that a profile can give different reader QoS for different
  // topics.
  static DDS_ReturnCode_t endpointQosOfProfile(DDS_DomainParticipantFactory *factory, DDS_DataReaderQos *qos,
                                               const char *library, const char *profile, const char *topic) {
    return DDS_DomainParticipantFactory_get_datareader_qos_from_profile_w_topic_name(factory, qos, library, profile,
                                                                                      topic);
  }
  // The marker is known by its address, not by its contents: a copy of DDS_DATAREADER_QOS_DEFAULT
  // is treated as an ordinary QoS.
  static const DDS_DataReaderQos *endpointQosDefaultMarker() { return &DDS_DATAREADER_QOS_DEFAULT; }
  // Unlike resetGroupQos this does not finalize first; the template has endpointQosFinalize as a
  // separate step for that.
  static void endpointQosGetDefault(DDS_DataReaderQos *qos) { DDS_DataReaderQos_get_defaultI(qos); }
  static void endpointQosFinalize(DDS_DataReaderQos *qos) { DDS_DataReaderQos_finalize(qos); }
  static DDS_ReturnCode_t endpointQosCopy(DDS_DataReaderQos *to, const DDS_DataReaderQos *from) {
    return DDS_DataReaderQos_copy(to, from);
  }
  // Checks the reader QoS against the subscriber's participant, and logs under the name of the
  // calling method, so the message points at the public call rather than at this helper.
  static DDS_ReturnCode_t checkEndpointQos(const char *method, const DDS_DataReaderQos *qos, Group *self) {
    if (!DDS_DataReaderQos_is_consistentI(qos, participantOf(self))) {
      DDSLog_error(SUB, method, &LOG_INCONSISTENT_QOS);
      return DDS_RETCODE_INCONSISTENT_POLICY;
    }
    return DDS_RETCODE_OK;
  }

  // The check logs its own refusal, which is why logBadListenerMask is null; a second message for
  // the same mask would only repeat it.
  static bool checkListenerMask(const Listener *listener, DDS_StatusMask mask, DDS_Boolean warn) {
    return DDS_Subscriber_check_listener_maskI(listener, mask, warn);
  }
  // These name the factory hooks around setting a listener and the one for reading it. As pointers
  // to members they are resolved only when applied to a table, so a table that does not exist yet
  // is no trouble here.
  static constexpr DDS_FactoryParticipantListener::Slot<DDS_FactoryParticipantListener::Before>
      DDS_FactoryParticipantListener::*beforeListenerSet =
          &DDS_FactoryParticipantListener::on_before_subscriber_listener_set;
  static constexpr DDS_FactoryParticipantListener::Slot<DDS_FactoryParticipantListener::After>
      DDS_FactoryParticipantListener::*afterListenerSet =
          &DDS_FactoryParticipantListener::on_after_subscriber_listener_set;
  static constexpr DDS_FactoryParticipantListener::Slot<DDS_FactoryParticipantListener::Get>
      DDS_FactoryParticipantListener::*listenerGet = &DDS_FactoryParticipantListener::on_subscriber_listener_get;
  // The table handed to the reader group in place of the application's listener; its functions
  // look the real listener up for each event.
  static constexpr const PRESPsReaderListener *forwarders = &DDS_Subscriber_listener_forwarders;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// QoS

DDS_ReturnCode_t DDS_Subscriber_get_qos(DDS_Subscriber *self, DDS_SubscriberQos *qos) {
  // Builds the QoS from two sources: the reader group's property, and three values kept in the
  // subscriber itself. After the property is set up there is no early return, because the finalize
  // at the end has to run on success and failure alike.
  static const char *const METHOD = "DDS_Subscriber_get_qos";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = workerOf(self);
  // Opened before qos is checked, so that a message about a null qos is logged within this
  // activity.
  DDS_GroupActivityScope scope(&self->_entity, &DDS_ACTIVITY_GET_QOS);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  if (!isLegal(self, worker, false)) {
    DDSLog_error(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  // A missing group, and so a missing service, is reported as a failed get rather than followed.
  PRESService *service = serviceOf(self);
  if (service == nullptr || service->getGroupProperty == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "QoS");
    return DDS_RETCODE_ERROR;
  }
  // The partition names are written into this stack buffer. The property only borrows it, so the
  // buffer must outlive both the service call and the conversion back into qos.
  char partitions[kPartitionBufferSize] = {};
  PRESPsReaderGroupProperty property{};
  PRESPsReaderGroupProperty_initialize(&property);
  // Set after the initialize call, which could otherwise overwrite the capacity and the pointer.
  property.partition._maximum = kPartitionBufferSize;
  property.partition.str = partitions;
  // The participant's maximum group data length is passed so that the property can be prepared
  // before the service fills it in.
  DDS_ReturnCode_t result = DDS_SubscriberQos_setup_presentation_qosI(
      qos, &property, DDS_DomainParticipant_get_subscriber_group_data_max_lengthI(participantOf(self)));
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_ANY_FAILURE_s, "prepare QoS");
  } else if (!service->getGroupProperty(service, &property, groupOf(self), worker)) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "QoS");
    result = DDS_RETCODE_ERROR;
  } else {
    // Taken from the subscriber's own fields. They are written before the conversion, so when the
    // conversion fails, qos may already be partly changed.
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

// Works on a local copy in a fixed order: resolve the default marker, ask the before hook, check
// the immutable policies, check consistency and legality, convert, hand the property to the
// service, then tell the monitoring listener. Each failure after the hooks are loaded goes to
// done, so that the after hook hears of failed attempts too. The caller's qos is never changed.
DDS_ReturnCode_t DDS_Subscriber_set_qos(DDS_Subscriber *self, const DDS_SubscriberQos *qos) {
  static const char *const METHOD = "DDS_Subscriber_set_qos";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_GroupActivityScope scope(&self->_entity, &DDS_ACTIVITY_SET_QOS);
  DDS_FactoryParticipantListener *hooks = hooksOf(self);
  DDS_FactoryParticipantListener_BeforeFunction before = nullptr;
  DDS_FactoryParticipantListener_AfterFunction after = nullptr;
  void *hookData = nullptr;
  // Without a factory table both functions stay null and the change goes ahead unhooked.
  if (hooks != nullptr) {
    // Both slots from one table, loaded before either is called.
    before = hooks->on_before_subscriber_qos_set.load(std::memory_order_acquire);
    after = hooks->on_after_subscriber_qos_set.load(std::memory_order_acquire);
    hookData = hooks->listener_data.load(std::memory_order_acquire);
  }
  // The locals are declared ahead of the first goto because C++ does not allow a jump to done past
  // an initialized variable.
  void *beforeValue = nullptr;
  DDS_ReturnCode_t result = DDS_RETCODE_ERROR;
  LocalSubscriberQos local;
  DDS_DomainParticipant *participant = participantOf(self);
  REDAWorker *worker = nullptr;
  PRESService *service = serviceOf(self);
  char partitions[kPartitionBufferSize] = {};
  PRESPsReaderGroupProperty property{};
  // This value stands when the service is missing or fails without storing a reason of its own.
  int failReason = 0x020D1000;
  // The area settings as they were at creation, put in the form of the policy so that they can be
  // compared with the request as a whole.
  const DDS_ExclusiveAreaQosPolicy created = {static_cast<DDS_Boolean>(self->_useSharedExclusiveArea),
                                              self->_exclusiveAreaLevel};

  // Goes to done rather than returning, so the after hook is still told. The before hook was not
  // called, and beforeValue is then null.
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
    // The hook gets the local copy, and the checks below read it only after the hook returns, so
    // the values they test are the ones that will be set. What the hook returns is kept for the
    // after hook.
    beforeValue = before(self, &local.value, nullptr, &result, hookData);
    if (result != DDS_RETCODE_OK) {
      goto done;
    }
  }
  // Both members must match. A subscriber created with level 4 refuses a QoS with level 6, even if
  // the shared flag is the same.
  if (!DDS_ExclusiveAreaQosPolicy_equals(&local.value.exclusive_area, &created)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "exclusive_area");
    result = DDS_RETCODE_IMMUTABLE_POLICY;
    goto done;
  }
  // Compared as yes or no: a stored 1 and a requested 2 agree, while 0 against 1 is refused.
  if ((local.value.protocol.vendor_specific_entity != 0) != (self->_vendorSpecificEntity != 0)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "vendor_specific_entity");
    result = DDS_RETCODE_IMMUTABLE_POLICY;
    goto done;
  }
  // Comes after the immutable checks, so a QoS that breaks both rules is reported as
  // IMMUTABLE_POLICY.
  if (!DDS_SubscriberQos_is_consistentI(&local.value, participant)) {
    DDSLog_error(SUB, METHOD, &LOG_INCONSISTENT_QOS);
    result = DDS_RETCODE_INCONSISTENT_POLICY;
    goto done;
  }
  worker = workerOf(self);
  // The argument true makes this check stricter than the one in get_qos, which passes false.
  if (!isLegal(self, worker, true)) {
    DDSLog_error(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
    result = DDS_RETCODE_ILLEGAL_OPERATION;
    goto done;
  }
  // Initialized before the partition buffer is attached, as in get_qos; the buffer is borrowed
  // from this stack frame and must last until the service has taken the property.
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
  // The tests run from left to right, so a missing service or function is never called; those
  // cases and a refusal by the service share one error path.
  if (service == nullptr || service->setGroupProperty == nullptr ||
      !service->setGroupProperty(service, &failReason, groupOf(self), &property, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "subscriber QoS");
    result = DDS_ReturnCode_from_presentation_return_codeI(failReason);
    // The change did fail, so a reason that translates to OK is turned into ERROR; otherwise the
    // caller would take the failure for a success.
    if (result == DDS_RETCODE_OK) {
      result = DDS_RETCODE_ERROR;
    }
    goto done;
  }
  result = DDS_RETCODE_OK;
  // Reached only when the service accepted the QoS, and called before the after hook. A missing
  // listener or an empty slot is skipped.
  if (self->_monitoringListener != nullptr &&
      self->_monitoringListener->callbacks[kMonitoringSubscriberQosSet] != nullptr) {
    self->_monitoringListener->callbacks[kMonitoringSubscriberQosSet](self, self->_monitoringListener->listener_data);
  }
done:
  // The single exit for success and failure. The after hook gets the final result and the value
  // the before hook returned, which is null if that hook was not there or not reached.
  if (after != nullptr) {
    after(self, result, beforeValue, hookData);
  }
  return result;
}

// The template is given DDS_Subscriber_set_qos through the settings, so a refusal there, such as
// for a changed exclusive area, applies to profiles as well.
DDS_ReturnCode_t DDS_Subscriber_set_qos_with_profile(DDS_Subscriber *self, const char *library_name,
                                                     const char *profile_name) {
  return DDS_Group_set_qos_with_profile<SubscriberSettings>("DDS_Subscriber_set_qos_with_profile", self, library_name,
                                                            profile_name);
}

// ---------------------------------------------------------------------------------------------
// The default reader QoS

DDS_ReturnCode_t DDS_Subscriber_get_default_datareader_qos(DDS_Subscriber *self, DDS_DataReaderQos *qos) {
  // A null topic name asks for the default without regard to any topic.
  return DDS_Subscriber_get_default_datareader_qos_w_topic_name(self, qos, nullptr);
}

DDS_ReturnCode_t DDS_Subscriber_get_default_datareader_qos_w_topic_name(DDS_Subscriber *self, DDS_DataReaderQos *qos,
                                                                        const char *topic_name) {
  // Done by the shared template, which copies the stored default under the defaults mutex. The
  // method name is passed in so that its messages name this function.
  return DDS_Group_get_default_endpoint_qos_w_topic_name<SubscriberSettings>(
      "DDS_Subscriber_get_default_datareader_qos_w_topic_name", self, qos, topic_name);
}

DDS_ReturnCode_t DDS_Subscriber_set_default_datareader_qos(DDS_Subscriber *self, const DDS_DataReaderQos *qos) {
  // The caller may pass DDS_DATAREADER_QOS_DEFAULT; the settings give the template that marker to
  // compare with, and checkEndpointQos for judging other values.
  return DDS_Group_set_default_endpoint_qos<SubscriberSettings>("DDS_Subscriber_set_default_datareader_qos", self,
                                                                qos);
}

DDS_ReturnCode_t DDS_Subscriber_set_default_datareader_qos_with_profile(DDS_Subscriber *self,
                                                                        const char *library_name,
                                                                        const char *profile_name) {
  // Stores the default by profile; the from-profile flag and the two reader names exist so that a
  // later get with a topic name can go back to that profile.
  return DDS_Group_set_default_endpoint_qos_with_profile<SubscriberSettings>(
      "DDS_Subscriber_set_default_datareader_qos_with_profile", self, library_name, profile_name);
}

// Works on the caller's two structures only. The subscriber is checked for null but otherwise not
// used, so its own default reader QoS stays as it is.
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
  // Passes the field to read and the participant's getter of the same setting, so that the
  // template has somewhere to turn when the subscriber has no name of its own.
  return DDS_Group_default_name<SubscriberSettings>("DDS_Subscriber_get_default_library", self,
                                                  &DDS_Subscriber::_defaultLibrary,
                                                  DDS_DomainParticipant_get_default_library, &LOG_ANY_FAILURE_s,
                                                  "unexpected error");
}

const char *DDS_Subscriber_get_default_profile(DDS_Subscriber *self) {
  return DDS_Group_default_name<SubscriberSettings>("DDS_Subscriber_get_default_profile", self,
                                                  &DDS_Subscriber::_defaultProfile,
                                                  DDS_DomainParticipant_get_default_profile, &LOG_ANY_FAILURE_s,
                                                  "unexpected error");
}

// Reads its own field, apart from _defaultLibrary: the library that holds the default profile may
// differ from the default library. With library A as default and profile P of library B, this
// gives B.
const char *DDS_Subscriber_get_default_profile_library(DDS_Subscriber *self) {
  return DDS_Group_default_name<SubscriberSettings>("DDS_Subscriber_get_default_profile_library", self,
                                                  &DDS_Subscriber::_defaultProfileLibrary,
                                                  DDS_DomainParticipant_get_default_profile_library,
                                                  &DDS_LOG_GET_FAILURE_s, "participant");
}

DDS_ReturnCode_t DDS_Subscriber_set_default_library(DDS_Subscriber *self, const char *library_name) {
  return DDS_Group_set_default_library<SubscriberSettings>("DDS_Subscriber_set_default_library", self, library_name);
}

DDS_ReturnCode_t DDS_Subscriber_set_default_profile(DDS_Subscriber *self, const char *library_name,
                                                    const char *profile_name) {
  // Library and profile are passed together, because a profile name means something only within
  // its library.
  return DDS_Group_set_default_profile<SubscriberSettings>("DDS_Subscriber_set_default_profile", self, library_name,
                                                           profile_name);
}

// ---------------------------------------------------------------------------------------------
// Listener

DDS_ReturnCode_t DDS_Subscriber_set_listener(DDS_Subscriber *self, const DDS_SubscriberListener *listener,
                                             DDS_StatusMask mask) {
  // Asks for a warning when a listener comes with an empty mask; an internal caller of
  // set_listenerI can turn that warning off.
  return DDS_Subscriber_set_listenerI(self, listener, mask, DDS_BOOLEAN_TRUE);
}

DDS_ReturnCode_t DDS_Subscriber_set_listenerI(DDS_Subscriber *self, const DDS_SubscriberListener *listener,
                                              DDS_StatusMask mask, DDS_Boolean warn_if_mask_none) {
  // The settings supply the mask check, the before and after hooks, and the forwarder table that
  // the reader group gets instead of the application's listener.
  return DDS_Group_set_listener<SubscriberSettings>("DDS_Subscriber_set_listenerI", self, listener, mask,
                                                    warn_if_mask_none);
}

// Gives the listener as it is stored, whole and without the factory's get hook. The forwarders use
// this form; the application's calls go through get_listenerX.
DDS_ReturnCode_t DDS_Subscriber_get_listenerXI(DDS_Subscriber *self, DDS_SubscriberListener *listener) {
  static const char *const METHOD = "DDS_Subscriber_get_listenerXI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, listener == nullptr, "listener", return DDS_RETCODE_BAD_PARAMETER);
  *listener = DDS_Group_stored_listener<SubscriberSettings>(self);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_Subscriber_get_listenerX(DDS_Subscriber *self, DDS_SubscriberListener *listener) {
  // The settings' listenerGet slot gives the template the factory's hook for this read, which is
  // what sets it apart from get_listenerXI.
  return DDS_Group_get_listener<SubscriberSettings>("DDS_Subscriber_get_listenerX", self, listener);
}

DDS_SubscriberListener DDS_Subscriber_get_listener(DDS_Subscriber *self) {
  // Zeroed first, so that a null self returns a listener with no callbacks instead of random
  // pointers.
  DDS_SubscriberListener listener{};
  if (self == nullptr) {
    DDSLog_error(SUB, "DDS_Subscriber_get_listener", &DDS_LOG_BAD_PARAMETER_s, "self");
    return listener;
  }
  // The return code is dropped because the signature has no room for it; a caller that must tell
  // failure from an empty listener needs get_listenerX.
  DDS_Subscriber_get_listenerX(self, &listener);
  return listener;
}

// Goes from the presentation reader to its DDS reader, from there to the subscriber, and copies
// the listener stored there. It is the first step of each forwarder that serves a single reader.
DDS_ReturnCode_t DDS_Subscriber_get_listener_of_presentation_readerI(PRESPsReader *reader,
                                                                     DDS_SubscriberListener *listener) {
  static const char *const METHOD = "DDS_Subscriber_get_listener_of_presentation_readerI";
  DDSLog_precondition(SUB, METHOD, reader == ((void *)0) || listener == ((void *)0),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDS_DataReader *dataReader = DDS_DataReader_get_from_presentation_readerI(reader);
  // A presentation reader without a DDS reader, or a DDS reader without a subscriber, has no
  // listener to report to; the forwarders then drop the event.
  if (dataReader == nullptr || dataReader->_subscriber == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "subscriber");
    return DDS_RETCODE_ERROR;
  }
  return DDS_Subscriber_get_listenerXI(dataReader->_subscriber, listener);
}

// Asks the reader group to call its listener for the statuses in the mask, which is first
// translated into presentation bits. The callbacks come back through the forwarder table above.
DDS_ReturnCode_t DDS_Subscriber_call_listenerT(DDS_Subscriber *self, DDS_StatusMask mask) {
  static const char *const METHOD = "DDS_Subscriber_call_listenerT";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  int failReason = 0x020D1000;
  if (!PRESPsReaderGroup_callListener(self->_presentationReaderGroup, &failReason,
                                      DDS_StatusMask_to_presentation_maskI(mask), workerOf(self))) {
    DDSLog_error(SUB, METHOD, &LOG_ANY_FAILURE_s, "call listener");
    const DDS_ReturnCode_t rc = DDS_ReturnCode_from_presentation_return_codeI(failReason);
    // As in set_qos, a failure whose reason translates to OK is returned as ERROR.
    return rc != DDS_RETCODE_OK ? rc : DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Forwarders

void DDS_Subscriber_forward_onRequestedDeadlineMissed(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                      const void *status, REDAWorker *worker) {
  // The status type and the forwarder must belong to the same event, because the untyped status is
  // cast to the type named here. The same holds for the five forwarders that follow.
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

// Has no status to pass on, so it does not fit forwardStatus and repeats its steps: copy the
// subscriber's listener, give up if that fails, then call the reader forwarder with the listener's
// reader part.
void DDS_Subscriber_forward_onDataAvailable(PRESPsReaderListener *, PRESPsReader *reader, REDAWorker *worker) {
  DDS_SubscriberListener listener{};
  if (DDS_Subscriber_get_listener_of_presentation_readerI(reader, &listener) != DDS_RETCODE_OK) {
    return;
  }
  DDS_DataReaderListener_forward_onDataAvailable(&listener.as_datareaderlistener, reader, worker);
}

// The event belongs to the group as a whole, so the subscriber is found from the reader group, and
// the application's callback is called here rather than by a reader forwarder.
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
  // An unset callback ends the call before the participant's worker or the entity's callback
  // record is touched.
  if (DDS_Subscriber_get_listenerXI(self, &listener) != DDS_RETCODE_OK || listener.on_data_on_readers == nullptr) {
    return;
  }
  // The callback may call back into the subscriber, whose operations take their worker from the
  // participant; the receive thread's worker must therefore be in place first.
  DDS_DomainParticipant_set_workerI(participantOf(self), worker);
  // Marks the entity as being inside this callback. If the mark cannot be set, the application is
  // not called and there is nothing to clear.
  if (!DDS_Entity_set_callback_infoI(&self->_entity, DDS_DATA_ON_READERS_STATUS, DDS_BOOLEAN_TRUE, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_CALLBACK_NOT_CALLED);
    return;
  }
  // The user data sits in the reader part of the listener, so this callback and the reader
  // callbacks share one pointer. The call uses the local copy, with no listener lock held.
  listener.on_data_on_readers(listener.as_datareaderlistener.listener_data, self);
  // Pairs with the mark set above and must follow the callback, or the entity would still count as
  // being inside it.
  DDS_Entity_clear_callback_infoI(&self->_entity, worker);
}

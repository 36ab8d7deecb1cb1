// The publisher's QoS, the default QoS it gives new writers, its default library and profile, its
// listener and forwarder table, and the operations on all its writers at once.
//
// The default writer QoS, its from-profile flag and the five names are read and written under the
// record's defaults mutex: a writer created with the default marker on one thread copies the
// default while another thread replaces it. The listener is stored and copied whole under the
// record's listener lock, so that a forwarder on a receive thread never sees half of an old and
// half of a new listener. Both are leaf locks: nothing else is taken while either is held.
#include "api/pubsub/publisher_qos.h"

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
#include "api/pubsub/data_writer.h"
#include "api/pubsub/group_settings_support.h"
#include "api/pubsub/wait_timeout.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/publisher_qos.h"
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
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/writer/publisher_group.h"
#include "presentation/writer/writer_waits.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;
constexpr uint32_t M = QEXLog_MODULE_DDS;
// The group part of the message ids below. It differs from DDS_PUBLISHER_LOG_GROUP, which is 0xA6,
// so similar texts in that header and here belong to different groups.
constexpr uint32_t G = 0xAA;

// The last argument numbers the messages within the group and must stay unique. The numbers run
// from 0x00 to 0x0E, so a new message would take 0x0F.
const QEXLogMessage LOG_ILLEGAL_OPERATION = {QEXLog_makeId(M, G, 0x00), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage LOG_NOT_ENABLED = {QEXLog_makeId(M, G, 0x01), "not enabled\n"};
const QEXLogMessage LOG_INCONSISTENT_QOS = {QEXLog_makeId(M, G, 0x02), "ERROR: Inconsistent QoS\n"};
const QEXLogMessage LOG_UNSUPPORTED = {QEXLog_makeId(M, G, 0x03), "unsupported\n"};
// The suffix tells how many strings the text expects: none without a suffix, one for _s, two for
// _ss. A call must pass exactly that many, since the arguments are matched to the text only when
// it is printed.
const QEXLogMessage LOG_UNSUPPORTED_s = {QEXLog_makeId(M, G, 0x04), "unsupported %s\n"};
const QEXLogMessage LOG_LOCK_ENTITY_FAILURE = {QEXLog_makeId(M, G, 0x05), "ERROR: failed to lock entity\n"};
const QEXLogMessage LOG_UNLOCK_ENTITY_FAILURE = {QEXLog_makeId(M, G, 0x06), "ERROR: failed to unlock entity\n"};
const QEXLogMessage LOG_NOT_FOUND_s = {QEXLog_makeId(M, G, 0x07), "ERROR: %s not found\n"};
const QEXLogMessage LOG_PROFILE_NOT_FOUND_ss = {QEXLog_makeId(M, G, 0x08), "ERROR: Profile '%s::%s' not found\n"};
const QEXLogMessage LOG_LIBRARY_NOT_FOUND_s = {QEXLog_makeId(M, G, 0x09), "ERROR: Profile library '%s' not found\n"};
const QEXLogMessage LOG_ANY_FAILURE_s = {QEXLog_makeId(M, G, 0x0A), "!%s\n"};
const QEXLogMessage LOG_GET_s = {QEXLog_makeId(M, G, 0x0B), "!get %s\n"};
const QEXLogMessage LOG_TEXT_s = {QEXLog_makeId(M, G, 0x0C), "%s\n"};
const QEXLogMessage LOG_PRECONDITION_s = {QEXLog_makeId(M, G, 0x0D), "!precondition: %s\n"};
const QEXLogMessage LOG_RESTORE_FAILURE_s = {QEXLog_makeId(M, G, 0x0E), "ERROR: Failed to restore %s\n"};

// The monitoring listener's callback told after a publisher's QoS was set.
constexpr int kMonitoringPublisherQosSet = 9;
// The size of the partition buffer a QoS read or write hands the writer group.
constexpr int kPartitionBufferSize = 256;

// A QoS that lives for the scope: initialized on construction, finalized at the end.
struct LocalPublisherQos {
  DDS_PublisherQos value;
  LocalPublisherQos() { DDS_PublisherQos_initialize(&value); }
  ~LocalPublisherQos() { DDS_PublisherQos_finalize(&value); }
  // Copying is forbidden because a copied struct would share the pointers of the first, and both
  // destructors would then finalize the same memory.
  LocalPublisherQos(const LocalPublisherQos &) = delete;
  LocalPublisherQos &operator=(const LocalPublisherQos &) = delete;
};

// The same guard for a writer's QoS. The shared settings code receives it as LocalEndpointQos, so
// a return in the middle of a template still finalizes the value.
struct LocalWriterQos {
  DDS_DataWriterQos value;
  LocalWriterQos() { DDS_DataWriterQos_initialize(&value); }
  ~LocalWriterQos() { DDS_DataWriterQos_finalize(&value); }
  LocalWriterQos(const LocalWriterQos &) = delete;
  LocalWriterQos &operator=(const LocalWriterQos &) = delete;
};

DDS_DomainParticipant *participantOf(const DDS_Publisher *self) { return self->_entity._participant; }

// Null for a publisher without a participant. isLegal turns a null worker into a refusal, so code
// that calls both needs no test in between.
REDAWorker *workerOf(const DDS_Publisher *self) {
  DDS_DomainParticipant *participant = participantOf(self);
  return participant != nullptr ? DDS_DomainParticipant_get_workerI(participant) : nullptr;
}

// An entity without an enabled function counts as not enabled, so operations on it are refused
// instead of calling through null.
bool isEnabled(DDS_Publisher *self) {
  return self->_entity._isEnabledFn != nullptr && self->_entity._isEnabledFn(&self->_entity);
}

// Whether the operation may run now: in the publisher's area, or in the participant's for the
// operations that change what the participant holds.
bool isLegal(DDS_Publisher *self, REDAWorker *worker, bool participantArea) {
  // The worker is tested first, so a null one never reaches the participant's check. With a worker
  // from workerOf this also covers a missing participant, because workerOf then returns null.
  return worker != nullptr &&
         DDS_DomainParticipant_is_operation_legalI(participantOf(self), self->_entity._exclusiveArea,
                                                   participantArea ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE, nullptr,
                                                   worker);
}

// The cast is correct only while the PRESGroup part is the first member of the writer group, so
// that both have the same address. A null group stays null.
PRESGroup *groupOf(const DDS_Publisher *self) { return reinterpret_cast<PRESGroup *>(self->_presentationWriterGroup); }

PRESService *serviceOf(const DDS_Publisher *self) {
  PRESGroup *group = groupOf(self);
  return group != nullptr ? group->service : nullptr;
}

// The hooks belong to the factory, not to the publisher. The result can be null, and
// DDS_Publisher_set_qos tests for that before it loads a slot.
DDS_FactoryParticipantListener *hooksOf(const DDS_Publisher *self) {
  return DDS_DomainParticipantFactory_get_participant_listener(self->_entity._factory);
}

// A group operation: the argument, enabled and legality checks, then call in the entity context
// with activity; the group's fail reason mapped to the result.
template <typename F>
DDS_ReturnCode_t groupOperation(const char *method, DDS_Publisher *self, const QEXLogMessage *activity, F call) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // The order of the checks decides the result: a publisher that is not enabled answers
  // NOT_ENABLED even when the call would also be illegal in the current area.
  if (!isEnabled(self)) {
    DDSLog_error(SUB, method, &LOG_NOT_ENABLED);
    return DDS_RETCODE_NOT_ENABLED;
  }
  REDAWorker *worker = workerOf(self);
  // A missing worker ends here as ILLEGAL_OPERATION, because isLegal refuses a null worker.
  // groupWait tests the worker on its own and answers ERROR for the same case.
  if (!isLegal(self, worker, false)) {
    DDSLog_error(SUB, method, &LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  DDS_GroupActivityScope scope(&self->_entity, activity);
  // Set before the call so that a failure which stores no reason of its own still leaves a defined
  // value to map.
  int32_t failReason = 0x020D1000;
  if (!call(self->_presentationWriterGroup, &failReason, worker)) {
    DDSLog_error(SUB, method, &LOG_ANY_FAILURE_s, "writer group operation");
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  return DDS_RETCODE_OK;
}

// A wait on all writers: the arguments, the worker, enabled, legality; the wait's code mapped.
template <typename F>
DDS_ReturnCode_t groupWait(const char *method, DDS_Publisher *self, const DDS_Duration_t *max_wait,
                           const QEXLogMessage *activity, F wait) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, max_wait == nullptr, "timeout", return DDS_RETCODE_BAD_PARAMETER);
  // Runs after the null test because it needs the duration itself. Both refusals carry the same
  // parameter name in the log, \"timeout\", although the argument is called max_wait.
  DDSLog_checkParameter(SUB, method, !DDS_Duration_is_wait_timeoutI(max_wait), "timeout",
                        return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = workerOf(self);
  if (worker == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  if (!isEnabled(self)) {
    DDSLog_error(SUB, method, &LOG_NOT_ENABLED);
    return DDS_RETCODE_NOT_ENABLED;
  }
  // The worker is known here, so the area test alone.
  if (!DDS_DomainParticipant_is_operation_legalI(participantOf(self), self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE,
                                                 nullptr, worker)) {
    DDSLog_error(SUB, method, &LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  DDS_GroupActivityScope scope(&self->_entity, activity);
  // The writer group takes its limit as an NTP time, so the duration is converted once, after it
  // has passed the check above.
  QEXNtpTime timeout{};
  DDS_Duration_to_ntp_time(max_wait, &timeout);
  // The code of the wait is mapped and returned without a message from here, whatever it is.
  // groupOperation differs: it logs before it maps a failure.
  return DDS_ReturnCode_from_presentation_return_codeI(wait(self->_presentationWriterGroup, &timeout, worker));
}

// A slot of the forwarder table: the publisher's listener as stored now, then the writer
// forwarder of the status with that copy.
template <typename Status, DDS_ReturnCode_t (*Forward)(const DDS_DataWriterListener *, PRESPsWriter *, const Status *,
                                                        REDAWorker *)>
void forwardStatus(PRESPsWriterListener *, PRESPsWriter *writer, const void *status, REDAWorker *worker) {
  // Fetched anew for each status, so a listener set between two statuses is used from the second
  // one on. The forwarder then works on this local copy, and replacing the stored listener
  // meanwhile does not alter it.
  DDS_PublisherListener listener{};
  // When the publisher cannot be found the status is dropped. The look-up has already logged the
  // reason, so nothing more is reported here.
  if (DDS_Publisher_get_listener_of_presentation_writerI(writer, &listener) != DDS_RETCODE_OK) {
    return;
  }
  // The compiler checks that Status fits Forward, but not that it fits the slot of the table,
  // because the status arrives as a void pointer. A forwarder placed in the wrong slot would read
  // the status with the wrong layout.
  Forward(&listener.as_datawriterlistener, writer, static_cast<const Status *>(status), worker);
}

// Written out separately because it receives an instance handle instead of a status, so the
// template above does not fit. The listener is fetched and a failure dropped in the same way.
void forwardInstanceReplaced(PRESPsWriterListener *, PRESPsWriter *writer, const PRESInstanceHandle *handle,
                             REDAWorker *worker) {
  DDS_PublisherListener listener{};
  if (DDS_Publisher_get_listener_of_presentation_writerI(writer, &listener) != DDS_RETCODE_OK) {
    return;
  }
  DDS_DataWriterListener_forward_onInstanceReplacedI(&listener.as_datawriterlistener, writer, handle, worker);
}

}  // namespace

// The entries are matched to the slots by position, so inserting or removing one shifts all that
// follow. The null entries are events that the publisher does not forward. The instance entry,
// eleventh in the list, needs its cast because it takes a handle pointer where the others take a
// void pointer. The table holds no listener or publisher, which lets one constant table serve all
// publishers.
const PRESPsWriterListener DDS_Publisher_listener_forwarders = {
    forwardStatus<PRESOfferedDeadlineMissedStatus, DDS_DataWriterListener_forward_onOfferedDeadlineMissedI>,
    forwardStatus<PRESOfferedIncompatibleQosStatus, DDS_DataWriterListener_forward_onOfferedIncompatibleQosI>,
    forwardStatus<PRESLivelinessLostStatus, DDS_DataWriterListener_forward_onLivelinessLostI>,
    forwardStatus<PRESLivelinessChangedStatus, DDS_DataWriterListener_forward_onLivelinessChangedI>,
    forwardStatus<PRESPublicationMatchStatus, DDS_DataWriterListener_forward_onPublicationMatchedI>,
    forwardStatus<PRESPublicationReliableQueueStatus, DDS_DataWriterListener_forward_onPublicationReliableQueueI>,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    reinterpret_cast<PRESPsWriterListener_Operation>(&forwardInstanceReplaced),
    nullptr,
    nullptr,
};

namespace {

// The publisher as the shared group settings see it.
struct PublisherSettings {
  using Group = DDS_Publisher;
  using Listener = DDS_PublisherListener;
  using PresentationListener = PRESPsWriterListener;
  using LocalGroupQos = LocalPublisherQos;
  using LocalEndpointQos = LocalWriterQos;
  static constexpr uint32_t kSubmodule = SUB;

  // The shared DDS_Group templates get their messages through these pointers, so failures found in
  // common code appear under the publisher's own ids. logBadListenerMask differs: it points to the
  // general bad parameter message.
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
  static constexpr const QEXLogMessage *logBadListenerMask = &DDS_LOG_BAD_PARAMETER_s;

  // These go through the public getters, so the shared code gets the same names as an application
  // would, including what the getters obtain from the participant.
  static const char *defaultLibrary(Group *self) { return DDS_Publisher_get_default_library(self); }
  static const char *defaultProfile(Group *self) { return DDS_Publisher_get_default_profile(self); }
  static const char *defaultProfileLibrary(Group *self) { return DDS_Publisher_get_default_profile_library(self); }

  // The leading :: is needed. Inside this struct the plain name would find the member itself, and
  // the call would recurse without end.
  static REDAWorker *workerOf(const Group *self) { return ::workerOf(self); }
  // Fixed to the publisher's own area. DDS_Publisher_set_qos makes its own, stricter test with the
  // participant's area, so this one does not replace it.
  static bool isLegal(Group *self, REDAWorker *worker) { return ::isLegal(self, worker, false); }
  static PRESGroup *groupOf(const Group *self) { return ::groupOf(self); }
  static PRESService *serviceOf(const Group *self) { return ::serviceOf(self); }

  static constexpr const char *kGroupQosTag = "publisher_qos";
  static const DDS_PublisherQos *groupQosOfProfile(DDS_XMLQosProfile *profile, DDS_Boolean *isDefault) {
    return DDS_XMLQosProfile_get_publisher_dds_qos_no_topicI(profile, isDefault);
  }
  static const DDS_PublisherQos *groupQosOfXml(DDS_XMLQos *qos) { return DDS_XMLPublisherQos_get_dds_qos(qos); }
  static void resetGroupQos(DDS_PublisherQos *qos) { DDS_PublisherQos_get_defaultI(qos); }
  static DDS_ReturnCode_t copyGroupQos(DDS_PublisherQos *to, const DDS_PublisherQos *from) {
    return DDS_PublisherQos_copy(to, from);
  }
  // Applying a QoS through the public function means that a QoS taken from a profile meets the
  // same hooks, immutable policy checks and consistency checks as one given directly.
  static DDS_ReturnCode_t setQos(Group *self, const DDS_PublisherQos *qos) { return DDS_Publisher_set_qos(self, qos); }

  // These are pointers to members, not accessors: the shared code reads and writes the fields
  // itself. It therefore has to hold the defaults mutex around each use, since nothing here takes
  // it.
  static constexpr DDS_DataWriterQos Group::*endpointQos = &Group::_defaultDataWriterQos;
  static constexpr DDS_Long Group::*endpointQosFromProfile = &Group::_defaultDataWriterQosFromProfile;
  static constexpr char *Group::*endpointLibrary = &Group::_defaultDataWriterLibrary;
  static constexpr char *Group::*endpointProfile = &Group::_defaultDataWriterProfile;
  static constexpr const char *kEndpointWord = "Writer";
  // This is only the text of a condition, not the test. Editing it does not change what is
  // checked, and renaming the fields does not update it.
  static constexpr const char *kEndpointPrecondition =
      "self->_defaultDataWriterLibrary == ((void *)0) || self->_defaultDataWriterProfile == ((void *)0)";
  static constexpr const char *kEndpointProfileText = "get datawriter qos from profile with topic name";
  static DDS_ReturnCode_t endpointQosOfProfile(DDS_DomainParticipantFactory *factory, DDS_DataWriterQos *qos,
                                               const char *library, const char *profile, const char *topic) {
    return DDS_DomainParticipantFactory_get_datawriter_qos_from_profile_w_topic_name(factory, qos, library, profile,
                                                                                      topic);
  }
  // Returns the address because a default marker is recognised by identity, as
  // DDS_Publisher_set_qos does with DDS_PUBLISHER_QOS_DEFAULT. A copy of the marker would be taken
  // for an ordinary QoS.
  static const DDS_DataWriterQos *endpointQosDefaultMarker() { return &DDS_DATAWRITER_QOS_DEFAULT; }
  static void endpointQosGetDefault(DDS_DataWriterQos *qos) { DDS_DataWriterQos_get_defaultI(qos); }
  static void endpointQosFinalize(DDS_DataWriterQos *qos) { DDS_DataWriterQos_finalize(qos); }
  static DDS_ReturnCode_t endpointQosCopy(DDS_DataWriterQos *to, const DDS_DataWriterQos *from) {
    return DDS_DataWriterQos_copy(to, from);
  }
  // Consistency is judged first, so a QoS that is both inconsistent and unsupported is reported as
  // INCONSISTENT_POLICY. The publisher is needed only to reach the participant.
  static DDS_ReturnCode_t checkEndpointQos(const char *method, const DDS_DataWriterQos *qos, Group *self) {
    if (!DDS_DataWriterQos_is_consistentI(qos, participantOf(self), nullptr)) {
      DDSLog_error(SUB, method, &LOG_INCONSISTENT_QOS);
      return DDS_RETCODE_INCONSISTENT_POLICY;
    }
    if (!DDS_DataWriterQos_is_supportedI(qos)) {
      DDSLog_error(SUB, method, &LOG_UNSUPPORTED);
      return DDS_RETCODE_UNSUPPORTED;
    }
    return DDS_RETCODE_OK;
  }

  static bool checkListenerMask(const Listener *listener, DDS_StatusMask mask, DDS_Boolean warn) {
    return DDS_Publisher_check_listener_maskI(listener, mask, warn);
  }
  // This and the next two name the hook slots, not the functions in them. The shared code can thus
  // load a slot at the time of the call and see a hook that was installed after start-up.
  static constexpr DDS_FactoryParticipantListener::Slot<DDS_FactoryParticipantListener::Before>
      DDS_FactoryParticipantListener::*beforeListenerSet =
          &DDS_FactoryParticipantListener::on_before_publisher_listener_set;
  static constexpr DDS_FactoryParticipantListener::Slot<DDS_FactoryParticipantListener::After>
      DDS_FactoryParticipantListener::*afterListenerSet =
          &DDS_FactoryParticipantListener::on_after_publisher_listener_set;
  static constexpr DDS_FactoryParticipantListener::Slot<DDS_FactoryParticipantListener::Get>
      DDS_FactoryParticipantListener::*listenerGet = &DDS_FactoryParticipantListener::on_publisher_listener_get;
  static constexpr const PRESPsWriterListener *forwarders = &DDS_Publisher_listener_forwarders;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// QoS

DDS_ReturnCode_t DDS_Publisher_get_qos(DDS_Publisher *self, DDS_PublisherQos *qos) {
  static const char *const METHOD = "DDS_Publisher_get_qos";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = workerOf(self);
  // Only the area is tested, not whether the publisher is enabled, so the QoS can be read before
  // enabling.
  if (!isLegal(self, worker, false)) {
    DDSLog_error(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  PRESService *service = serviceOf(self);
  if (service == nullptr || service->getGroupProperty == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "QoS");
    return DDS_RETCODE_ERROR;
  }
  // Lent to the property as room for the partition names, so it must live until the property has
  // been converted below. It starts zeroed and thus reads as an empty string if nothing is written
  // to it.
  char partitions[kPartitionBufferSize] = {};
  PRESPsWriterGroupProperty property{};
  PRESPsWriterGroupProperty_initialize(&property);
  // Set after the initialization, which would otherwise overwrite the buffer and its size. Both
  // come from kPartitionBufferSize, so the stated size cannot drift from the real one.
  property.partition._maximum = kPartitionBufferSize;
  property.partition.str = partitions;
  if (DDS_PublisherQos_setup_presentation_qosI(
          qos, &property, DDS_DomainParticipant_get_publisher_group_data_max_lengthI(participantOf(self))) !=
      DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_ANY_FAILURE_s, "prepare QoS");
    // A failed setup may have prepared part of the property, so it is finalized on this path too.
    DDS_PublisherQos_finalize_presentation_policiesI(&property);
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  if (!service->getGroupProperty(service, &property, groupOf(self), worker)) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "QoS");
    result = DDS_RETCODE_ERROR;
  } else {
    // These three come from the publisher's record, not from the group's property.
    // DDS_Publisher_set_qos refuses to change them, so they report what was chosen at creation.
    qos->exclusive_area.use_shared_exclusive_area = static_cast<DDS_Boolean>(self->_useSharedExclusiveArea);
    qos->exclusive_area.level = self->_exclusiveAreaLevel;
    qos->protocol.vendor_specific_entity = self->_vendorSpecificEntity;
    // By now the caller's qos has already been written in part, so after a failure its contents
    // must not be used as a complete QoS.
    if (DDS_PublisherQos_from_presentation_qos(qos, &property) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "QoS");
      result = DDS_RETCODE_ERROR;
    }
  }
  // Comes after the conversion, which still reads the property, and is reached whether the read
  // succeeded or not.
  DDS_PublisherQos_finalize_presentation_policiesI(&property);
  return result;
}

// Works on a local copy and leaves the caller's QoS untouched. The order is: resolve the QoS, call
// the before hook, refuse changes to immutable policies, check the rest, hand it to the writer
// group, tell the monitoring listener, call the after hook. Once self has been checked, each exit
// goes through done, so the after hook also learns of failures.
DDS_ReturnCode_t DDS_Publisher_set_qos(DDS_Publisher *self, const DDS_PublisherQos *qos) {
  static const char *const METHOD = "DDS_Publisher_set_qos";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_GroupActivityScope scope(&self->_entity, &DDS_ACTIVITY_SET_QOS);
  DDS_FactoryParticipantListener *hooks = hooksOf(self);
  DDS_FactoryParticipantListener_BeforeFunction before = nullptr;
  DDS_FactoryParticipantListener_AfterFunction after = nullptr;
  void *hookData = nullptr;
  if (hooks != nullptr) {
    // Both slots from one table, loaded before either is called.
    before = hooks->on_before_publisher_qos_set.load(std::memory_order_acquire);
    after = hooks->on_after_publisher_qos_set.load(std::memory_order_acquire);
    hookData = hooks->listener_data.load(std::memory_order_acquire);
  }
  // Carries what the before hook returns to the after hook. It stays null when there is no before
  // hook or when the function fails before calling it.
  void *beforeValue = nullptr;
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  // The variables from here on are declared ahead of the first goto, because C++ does not allow a
  // jump to done past an initialized variable that is still in scope there. A new initialized
  // local has to be added here as well.
  LocalPublisherQos local;
  DDS_DomainParticipant *participant = participantOf(self);
  REDAWorker *worker = nullptr;
  PRESService *service = serviceOf(self);
  char partitions[kPartitionBufferSize] = {};
  PRESPsWriterGroupProperty property{};
  int failReason = 0x020D1000;
  // The area settings from creation, put in the form of a policy so that the equality function can
  // compare them with the requested ones.
  const DDS_ExclusiveAreaQosPolicy created = {static_cast<DDS_Boolean>(self->_useSharedExclusiveArea),
                                              self->_exclusiveAreaLevel};

  // Handled with goto instead of the usual parameter macro, so that the after hook is told about
  // this failure too.
  if (qos == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "qos");
    result = DDS_RETCODE_BAD_PARAMETER;
    goto done;
  }
  // The default marker is resolved first, so that a hook sees the QoS that would be set.
  result = qos == &DDS_PUBLISHER_QOS_DEFAULT ? DDS_DomainParticipant_get_default_publisher_qos(participant, &local.value)
                                             : DDS_PublisherQos_copy(&local.value, qos);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "QoS");
    goto done;
  }
  if (before != nullptr) {
    // This hook must store OK for the change to go on.
    result = DDS_RETCODE_ERROR;
    // The hook sees the local copy, and the checks below run after it. They therefore judge the
    // value as it stands once the hook has returned.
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
  // Both sides are reduced to zero or non-zero before they are compared. A request of 2 against a
  // stored 1 is no change and passes, while 0 against 1 is refused.
  if ((local.value.asynchronous_publisher.disable_asynchronous_write != 0) != (self->_disableAsynchronousWrite != 0)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "disable_asynchronous_write");
    result = DDS_RETCODE_IMMUTABLE_POLICY;
    goto done;
  }
  if ((local.value.protocol.vendor_specific_entity != 0) != (self->_vendorSpecificEntity != 0)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "vendor_specific_entity");
    result = DDS_RETCODE_IMMUTABLE_POLICY;
    goto done;
  }
  if (!DDS_PublisherQos_is_consistentI(&local.value, participant)) {
    DDSLog_error(SUB, METHOD, &LOG_INCONSISTENT_QOS);
    result = DDS_RETCODE_INCONSISTENT_POLICY;
    goto done;
  }
  // The blocking kind matters only while asynchronous batching is on. With
  // disable_asynchronous_batch at 0 a kind of 1 is refused; with it at 1 the same kind passes this
  // test.
  if (!local.value.asynchronous_publisher.disable_asynchronous_batch &&
      local.value.asynchronous_publisher.asynchronous_batch_blocking_kind != 0) {
    DDSLog_error(SUB, METHOD, &LOG_UNSUPPORTED_s, "batching blockind kind");
    result = DDS_RETCODE_UNSUPPORTED;
    goto done;
  }
  // Tested after the QoS itself, so a bad QoS given in an illegal context returns the QoS error.
  // The before hook has already run when this test refuses the call.
  worker = workerOf(self);
  if (!isLegal(self, worker, true)) {
    DDSLog_error(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
    result = DDS_RETCODE_ILLEGAL_OPERATION;
    goto done;
  }
  PRESPsWriterGroupProperty_initialize(&property);
  property.partition._maximum = kPartitionBufferSize;
  property.partition.str = partitions;
  result = DDS_PublisherQos_to_presentation_qos(&local.value, DDS_BOOLEAN_FALSE, &property, 0);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_ANY_FAILURE_s, "interpret publisher QoS");
    goto done;
  }
  // The area setting is fixed at creation, as the creator gave it.
  property.exclusiveAreaSetting = self->_useSharedExclusiveArea;
  // If the service or its function is missing, failReason still has its starting value, and that
  // value is what gets mapped below.
  if (service == nullptr || service->setGroupProperty == nullptr ||
      !service->setGroupProperty(service, &failReason, groupOf(self), &property, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "publisher QoS");
    result = DDS_ReturnCode_from_presentation_return_codeI(failReason);
    // Keeps a failed set from being returned as success when the reason happens to map to OK. The
    // after hook and the caller would otherwise believe that the QoS had changed.
    if (result == DDS_RETCODE_OK) {
      result = DDS_RETCODE_ERROR;
    }
    goto done;
  }
  result = DDS_RETCODE_OK;
  // Reached only after the writer group has accepted the QoS, and called before the after hook.
  // The callback gets no result code because it is not told about failures.
  if (self->_monitoringListener != nullptr &&
      self->_monitoringListener->callbacks[kMonitoringPublisherQosSet] != nullptr) {
    self->_monitoringListener->callbacks[kMonitoringPublisherQosSet](self, self->_monitoringListener->listener_data);
  }
done:
  // Called even if there was no before hook. The local QoS is still alive at this point, since its
  // destructor runs only when the function returns.
  if (after != nullptr) {
    after(self, result, beforeValue, hookData);
  }
  return result;
}

DDS_ReturnCode_t DDS_Publisher_set_qos_with_profile(DDS_Publisher *self, const char *library_name,
                                                    const char *profile_name) {
  return DDS_Group_set_qos_with_profile<PublisherSettings>("DDS_Publisher_set_qos_with_profile", self, library_name,
                                                           profile_name);
}

// ---------------------------------------------------------------------------------------------
// The default writer QoS

DDS_ReturnCode_t DDS_Publisher_get_default_datawriter_qos(DDS_Publisher *self, DDS_DataWriterQos *qos) {
  // A null topic name means that no topic is given. Failures are logged under the name of the
  // longer function, not this one.
  return DDS_Publisher_get_default_datawriter_qos_w_topic_name(self, qos, nullptr);
}

DDS_ReturnCode_t DDS_Publisher_get_default_datawriter_qos_w_topic_name(DDS_Publisher *self, DDS_DataWriterQos *qos,
                                                                       const char *topic_name) {
  return DDS_Group_get_default_endpoint_qos_w_topic_name<PublisherSettings>(
      "DDS_Publisher_get_default_datawriter_qos_w_topic_name", self, qos, topic_name);
}

DDS_ReturnCode_t DDS_Publisher_set_default_datawriter_qos(DDS_Publisher *self, const DDS_DataWriterQos *qos) {
  return DDS_Group_set_default_endpoint_qos<PublisherSettings>("DDS_Publisher_set_default_datawriter_qos", self, qos);
}

DDS_ReturnCode_t DDS_Publisher_set_default_datawriter_qos_with_profile(DDS_Publisher *self, const char *library_name,
                                                                       const char *profile_name) {
  return DDS_Group_set_default_endpoint_qos_with_profile<PublisherSettings>(
      "DDS_Publisher_set_default_datawriter_qos_with_profile", self, library_name, profile_name);
}

DDS_ReturnCode_t DDS_Publisher_copy_from_topic_qos(DDS_Publisher *self, DDS_DataWriterQos *writer_qos,
                                                   const DDS_TopicQos *topic_qos) {
  static const char *const METHOD = "DDS_Publisher_copy_from_topic_qos";
  // The publisher is checked but takes no part in the copy. Neither its state nor its defaults are
  // read, which is why there is no worker, area test or lock here.
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, writer_qos == nullptr, "datawriter_qos", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, topic_qos == nullptr, "topic_qos", return DDS_RETCODE_BAD_PARAMETER);
  DDS_DataWriterQos_copy_from_topic_qos(writer_qos, topic_qos);
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Default library and profile

const char *DDS_Publisher_get_default_library(DDS_Publisher *self) {
  // The template is given both the publisher's own field and the participant's getter for the same
  // setting. The last two arguments describe a failure to get the participant.
  return DDS_Group_default_name<PublisherSettings>("Publisher_get_default_library_name", self,
                                                 &DDS_Publisher::_defaultLibrary,
                                                 DDS_DomainParticipant_get_default_library, &DDS_LOG_GET_FAILURE_s,
                                                 "participant");
}

const char *DDS_Publisher_get_default_profile(DDS_Publisher *self) {
  return DDS_Group_default_name<PublisherSettings>("DS_Publisher_get_default_profile", self,
                                                 &DDS_Publisher::_defaultProfile,
                                                 DDS_DomainParticipant_get_default_profile, &DDS_LOG_GET_FAILURE_s,
                                                 "participant");
}

const char *DDS_Publisher_get_default_profile_library(DDS_Publisher *self) {
  // This field is separate from _defaultLibrary because DDS_Publisher_set_default_profile takes a
  // library name together with the profile. The library of the default profile need not be the
  // default library.
  return DDS_Group_default_name<PublisherSettings>("DS_Publisher_get_default_profile_library", self,
                                                 &DDS_Publisher::_defaultProfileLibrary,
                                                 DDS_DomainParticipant_get_default_profile_library,
                                                 &DDS_LOG_GET_FAILURE_s, "participant");
}

DDS_ReturnCode_t DDS_Publisher_set_default_library(DDS_Publisher *self, const char *library_name) {
  return DDS_Group_set_default_library<PublisherSettings>("DDS_Publisher_set_default_library", self, library_name);
}

DDS_ReturnCode_t DDS_Publisher_set_default_profile(DDS_Publisher *self, const char *library_name,
                                                   const char *profile_name) {
  return DDS_Group_set_default_profile<PublisherSettings>("DDS_Publisher_set_default_profile", self, library_name,
                                                          profile_name);
}

// ---------------------------------------------------------------------------------------------
// Listener

DDS_ReturnCode_t DDS_Publisher_set_listener(DDS_Publisher *self, const DDS_PublisherListener *listener,
                                            DDS_StatusMask mask) {
  // Applications get the warning about an empty mask. Internal callers use
  // DDS_Publisher_set_listenerI directly when they want to choose.
  return DDS_Publisher_set_listenerI(self, listener, mask, DDS_BOOLEAN_TRUE);
}

DDS_ReturnCode_t DDS_Publisher_set_listenerI(DDS_Publisher *self, const DDS_PublisherListener *listener,
                                             DDS_StatusMask mask, DDS_Boolean warn_if_mask_none) {
  // The mask check, the factory hooks and the forwarder table all reach the template through
  // PublisherSettings, so a change to listener handling is made there or in the shared code, not
  // here.
  return DDS_Group_set_listener<PublisherSettings>("DDS_Publisher_set_listenerI", self, listener, mask,
                                                   warn_if_mask_none);
}

DDS_ReturnCode_t DDS_Publisher_get_listenerX(DDS_Publisher *self, DDS_PublisherListener *listener) {
  return DDS_Group_get_listener<PublisherSettings>("DDS_Publisher_get_listenerX", self, listener);
}

// Returns the listener by value and drops the result code of DDS_Publisher_get_listenerX. The
// value starts zeroed, so a null publisher yields a listener with null callbacks. Callers that
// must notice a failure should use the X form.
DDS_PublisherListener DDS_Publisher_get_listener(DDS_Publisher *self) {
  DDS_PublisherListener listener{};
  if (self == nullptr) {
    DDSLog_error(SUB, "DDS_Publisher_get_listener", &DDS_LOG_BAD_PARAMETER_s, "self");
    return listener;
  }
  DDS_Publisher_get_listenerX(self, &listener);
  return listener;
}

// A plain copy of the stored listener, with no legality test, worker or activity scope in this
// function. The forwarders depend on this short path, as they run in the middle of delivering a
// status.
DDS_ReturnCode_t DDS_Publisher_get_listenerXI(DDS_Publisher *self, DDS_PublisherListener *listener) {
  static const char *const METHOD = "DDS_Publisher_get_listenerXI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, listener == nullptr, "listener", return DDS_RETCODE_BAD_PARAMETER);
  *listener = DDS_Group_stored_listener<PublisherSettings>(self);
  return DDS_RETCODE_OK;
}

// Follows the chain from the presentation writer to its DDS writer, then to that writer's
// publisher, then to the stored listener. A break in the first two links returns ERROR, on which
// the forwarders drop the event.
DDS_ReturnCode_t DDS_Publisher_get_listener_of_presentation_writerI(PRESPsWriter *writer,
                                                                    DDS_PublisherListener *listener) {
  static const char *const METHOD = "DDS_Publisher_get_listener_of_presentation_writerI";
  DDSLog_precondition(SUB, METHOD, writer == ((void *)0) || listener == ((void *)0),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDS_DataWriter *dataWriter = DDS_DataWriter_get_from_presentation_writerI(writer);
  if (dataWriter == nullptr || dataWriter->_publisher == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "publisher");
    return DDS_RETCODE_ERROR;
  }
  return DDS_Publisher_get_listenerXI(dataWriter->_publisher, listener);
}

// ---------------------------------------------------------------------------------------------
// Suspension, coherent changes and waits

DDS_ReturnCode_t DDS_Publisher_suspend_publications(DDS_Publisher *self) {
  // Nothing here records that publications are suspended, so matching each suspend with a resume
  // is up to the caller. Whatever the writer group objects to comes back as its mapped reason.
  return groupOperation("DDS_Publisher_suspend_publications", self, &DDS_ACTIVITY_SUSPEND,
                        PRESPsWriterGroup_suspendPublications);
}

DDS_ReturnCode_t DDS_Publisher_resume_publications(DDS_Publisher *self) {
  return groupOperation("DDS_Publisher_resume_publications", self, &DDS_ACTIVITY_RESUME,
                        PRESPsWriterGroup_resumePublications);
}

DDS_ReturnCode_t DDS_Publisher_begin_coherent_changes(DDS_Publisher *self) {
  // As with suspension, this layer does not count open coherent sets. It only checks the publisher
  // and passes the call to the writer group, which the end call must reach in turn.
  return groupOperation("DDS_Publisher_begin_coherent_changes", self, &DDS_ACTIVITY_BEGIN_COHERENT_CHANGES,
                        PRESPsWriterGroup_beginCoherentChanges);
}

DDS_ReturnCode_t DDS_Publisher_end_coherent_changes(DDS_Publisher *self) {
  // Logged under the begin's name, as the coherent-set messages always were.
  return groupOperation("DDS_Publisher_begin_coherent_changes", self, &DDS_ACTIVITY_END_COHERENT_CHANGES,
                        PRESPsWriterGroup_endCoherentChanges);
}

DDS_ReturnCode_t DDS_Publisher_wait_for_acknowledgments(DDS_Publisher *self, const DDS_Duration_t *max_wait) {
  // One timeout is handed to the writer group for the whole wait; there is no loop here that would
  // give each writer a fresh one. The calling thread may block for that time.
  return groupWait("DDS_Publisher_wait_for_acknowledgments", self, max_wait, &DDS_ACTIVITY_WAIT_FOR_ACKS,
                   PRESPsWriterGroup_waitForAcknowledgements);
}

DDS_ReturnCode_t DDS_Publisher_wait_for_asynchronous_publishing(DDS_Publisher *self, const DDS_Duration_t *max_wait) {
  // Takes the same checks and the same time conversion as the wait above, and differs only in the
  // group function and the activity. A change to groupWait therefore affects both waits.
  return groupWait("DDS_Publisher_wait_for_asynchronous_publishing", self, max_wait, &DDS_ACTIVITY_WAIT_FOR_ASYNC_PUB,
                   PRESPsWriterGroup_waitForAsynchronousPublishing);
}

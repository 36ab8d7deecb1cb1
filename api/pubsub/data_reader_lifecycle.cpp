// The data reader record in its presentation reader's user-object area: creation for the
// subscriber, the entity kinds and object ids, enabling, deletion, the deletion of the conditions
// and topic queries it contains, the finalize entry and the small accessors.
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_listener_forwarders.h"
#include "api/domain/participant_security_hooks.h"
#include "api/domain/topic_description.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_reader_listener.h"
#include "api/pubsub/subscriber.h"
#include "api/qos/datareader_qos.h"
#include "containers/sequence_number.h"
#include "containers/string.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_reliable_protocol.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_subscriber_settings.h"
#include "korvane/dds_topic.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_index_conditions.h"
#include "presentation/reader/reader_read.h"
#include "presentation/reader/sample_info.h"
#include "presentation/reader/topic_query.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/service/core/service_listener_records.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
constexpr uint32_t GROUP = 0xAC;
// Builds the id from the module, GROUP and n; n must be unique among the messages below for a
// logged id to lead to one text.
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, GROUP, n); }

const QEXLogMessage GET_s = {msg(0x00), "!get %s\n"};
const QEXLogMessage CREATE_s = {msg(0x01), "!create %s\n"};
const QEXLogMessage DELETE_s = {msg(0x02), "!delete %s\n"};
const QEXLogMessage INIT_s = {msg(0x03), "!init %s\n"};
const QEXLogMessage ANY_FAILURE_s = {msg(0x04), "!%s\n"};
const QEXLogMessage NOT_ENABLED_s = {msg(0x05), "ERROR: %s is not enabled\n"};
const QEXLogMessage ILLEGAL_OPERATION = {msg(0x06), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage ENABLED = {msg(0x07), "enabled\n"};
const QEXLogMessage NOT_ENABLED = {msg(0x08), "not enabled\n"};
const QEXLogMessage CREATE_FAILURE_s = {msg(0x09), "ERROR: Failed to create %s\n"};

constexpr const char *ISOLATED_PROPERTY = "dds.data_reader.is_isolated";
// The monitoring listener's data-reader-enabled slot.
constexpr int kMonitoringDataReaderEnabled = 22;
// Bits of the endpoint security attributes.
constexpr uint32_t kSecureServiceRequest = 0x2;
// Tested against endpointSecurityAttributes independently of the key bit: attributes of 0x18 have
// both set, and DDS_DataReader_get_data_protection_kindI then lets the key bit decide.
constexpr uint32_t kPayloadProtected = 0x08;
constexpr uint32_t kKeyProtected = 0x10;
// The validity word of an instance handle of a protected key.
constexpr int32_t kSecureHandle = 2;

// The cast holds only while _entity is the first member of DDS_DataReader, which the assertion
// below enforces at compile time. Moving the member would break each entity operation in this file
// that receives a DDS_Entity.
DDS_DataReader *readerOfEntity(DDS_Entity *entity) { return reinterpret_cast<DDS_DataReader *>(entity); }
static_assert(offsetof(DDS_DataReader, _entity) == 0, "a reader's address is its entity's");

PRESPsReaderGroup *groupOf(DDS_Subscriber *subscriber) {
  return subscriber->_presentationReaderGroup;
}

// Only the values true, yes and 1 count, compared without regard to case: "YES" makes the reader
// isolated, "on" does not. A property that is absent or has no value means not isolated.
bool isIsolated(DDS_PropertyQosPolicy *property) {
  const DDS_Property_t *entry = DDS_PropertyQosPolicyHelper_lookup_property(property, ISOLATED_PROPERTY);
  if (entry == nullptr || entry->value == nullptr) {
    return false;
  }
  return REDAString_compareIgnoreCase(entry->value, "true") == 0 ||
         REDAString_compareIgnoreCase(entry->value, "yes") == 0 || REDAString_compareIgnoreCase(entry->value, "1") == 0;
}

// Without a presentation reader the result is 0, so tests for single bits then read as not
// protected.
uint32_t securityAttributesOf(const DDS_DataReader *self) {
  const PRESPsReader *reader = self->_presentationReader;
  return reader != nullptr ? reader->security.attributes.endpointSecurityAttributes : 0u;
}

// Gives back a presentation reader this function could not take into service.
void giveBack(DDS_Subscriber *subscriber, PRESPsReader *reader) {
  // The participant and the group are taken from the subscriber and not from the reader's record,
  // because one caller gets here before any record has been built.
  DDS_DomainParticipant *participant = subscriber->_entity._participant;
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(participant);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  int failReason = PRES_RETCODE_OK;
  // A failure is only logged, as DDS_DataReader_createI returns null to its caller either way.
  if (presentation == nullptr || worker == nullptr ||
      !PRESParticipant_destroyLocalEndpoint(presentation, &failReason,
                                            reinterpret_cast<PRESGroup *>(groupOf(subscriber)), &reader->_parent,
                                            worker)) {
    DDSLog_error(SUB, "DDS_DataReader_createI", &DELETE_s, "PRESLocalEndpoint");
  }
}
}  // namespace

// The result serves as the RTPS entity id: the application's id in the upper 24 bits and the kind
// octet in the lowest 8. The value 0 is reserved for failure, and
// DDS_DataReader_create_presentation_readerI refuses to go on with it.
DDS_UnsignedLong DDS_DataReader_generateObjectId(DDS_TopicDescription *topic, DDS_Long requested_entity_kind,
                                                 const DDS_DataReaderProtocolQosPolicy *protocol) {
  const char *const METHOD = "DDS_DataReader_generateObjectId";
  DDS_Long keyKind = 0;
  if (DDS_TopicDescription_get_key_kind(topic, &keyKind) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &GET_s, "key kind");
    return 0;
  }
  DDS_UnsignedLong kind = 0;
  const bool vendor = protocol->vendor_specific_entity != DDS_BOOLEAN_FALSE;
  const bool meta = protocol->meta_entity != DDS_BOOLEAN_FALSE;
  switch (keyKind) {
    case PRES_TYPEPLUGIN_NO_KEY:
    case PRES_TYPEPLUGIN_GUID_KEY:
    case PRES_TYPEPLUGIN_USER_KEY: {
      // Topics keyed by GUID and by user key get the same kinds; only the topic without a key
      // differs.
      const bool keyed = keyKind != PRES_TYPEPLUGIN_NO_KEY;
      // The order of the branches sets the precedence. The meta flag wins over a requested kind,
      // and a requested kind wins over the vendor flag alone. An isolated keyed reader that is not
      // a meta entity thus gets 0x3D even with vendor_specific_entity set.
      if (vendor && meta) {
        kind = keyed ? 0x87 : 0x84;
      } else if (!vendor && meta) {
        kind = keyed ? 0xC7 : 0xC4;
      } else if (requested_entity_kind != 0) {
        kind = static_cast<DDS_UnsignedLong>(requested_entity_kind);
      } else if (vendor) {
        kind = keyed ? 0x47 : 0x44;
      } else {
        kind = keyed ? 0x07 : 0x04;
      }
      break;
    }
    default:
      // A key kind outside the three cases has no entity kind, so creation ends here rather than
      // with a made-up octet.
      DDSLog_error(SUB, METHOD, &ANY_FAILURE_s, "unknown key kind");
      return 0;
  }
  // For rtps_object_id 0x12 on a keyed topic without flags, this gives 0x1200 | 0x07 = 0x1207; the
  // isolated form of the same reader gives 0x123D. The shift drops the top octet of
  // rtps_object_id, so ids that differ only there collide.
  return (protocol->rtps_object_id << 8) | (kind & 0xFFu);
}

// Gathers everything the endpoint needs, then walks a chain of checks in which the first failure
// is logged and the later steps are skipped. All branches meet at the end, where the subscriber
// QoS is finalized and the reader, or null, is returned.
PRESPsReader *DDS_DataReader_create_presentation_readerI(DDS_TransportMulticastQosPolicy *multicast,
                                                         DDS_Boolean *autoenable, DDS_Subscriber *subscriber,
                                                         DDS_TopicDescription *topic, DDS_DataReaderQos *qos,
                                                         const DDS_DataReaderListener *listener, DDS_StatusMask mask,
                                                         DDS_Long requested_entity_kind) {
  const char *const METHOD = "DDS_DataReader_create_presentation_readerI";
  PRESPsReaderProperty property;
  // Initialized before the chain because the security step writes into the property before the QoS
  // conversion does.
  PRESPsReaderProperty_initialize(&property);
  DDS_SubscriberQos subscriberQos;
  DDS_SubscriberQos_initialize(&subscriberQos);
  const uint32_t presentationMask = DDS_StatusMask_to_presentation_maskI(mask);

  DDS_DomainParticipant *participant = subscriber->_entity._participant;
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(participant);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  PRESPsReaderGroup *group = groupOf(subscriber);
  auto *presentationTopic = static_cast<PRESTopic *>(DDS_TopicDescription_get_presentation_topicI(topic));
  // Computed ahead of the checks, since the security state and the QoS conversion both take it as
  // input; a 0 is reported further down in the chain.
  const DDS_UnsignedLong objectId = DDS_DataReader_generateObjectId(topic, requested_entity_kind, &qos->protocol);
  const char *topicName = DDS_TopicDescription_get_name(topic);

  PRESPsReader *reader = nullptr;
  PRESParticipantSecurity participantSecurity{};
  // For a missing presentation participant the security record stays zeroed, and the first test of
  // the chain ends the creation before it is used.
  if (presentation != nullptr) {
    PRESParticipant_getSecurity(presentation, &participantSecurity);
  }
  if (presentation == nullptr || worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, presentation == nullptr ? "presentation participant" : "worker");
  } else if (DDS_Subscriber_get_qos(subscriber, &subscriberQos) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "subscriber QoS");
  } else if (objectId == 0) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "object id");
  } else if (!DDS_DomainParticipant_getLocalDataReaderSecurityState(
                 participant, &property.endpointSecurityAttributes, &participantSecurity, topicName,
                 &subscriberQos.partition, qos, objectId)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "local datareader security state");
  } else if (DDS_DataReaderQos_to_presentation_qos(qos, multicast, &property, topicName, participant, objectId) !=
             DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "reader QoS");
    // A conversion that failed midway may already have filled parts of the property, so it is
    // finalized on this path too. The branches before it have not started the conversion and have
    // nothing of that kind to release.
    DDS_DataReaderQos_finalize_presentation_qosI(&property);
  } else {
    int failReason = PRES_RETCODE_OK;
    int autoenableOut = 0;
    // The forwarders are passed only when the application gave a listener. They are the same table
    // for each reader; the application's own callbacks are stored in the record later, by
    // DDS_DataReader_createI.
    PRESLocalEndpoint *endpoint = PRESParticipant_createLocalEndpoint(
        presentation, &failReason, &autoenableOut, reinterpret_cast<PRESGroup *>(group), presentationTopic,
        static_cast<int32_t>(objectId), &property,
        listener != nullptr ? &DDS_DataReader_listener_forwarders : nullptr, presentationMask,
        worker);
    // The property is released right after the call, whether or not an endpoint came back, so
    // neither outcome below has to do it.
    DDS_DataReaderQos_finalize_presentation_qosI(&property);
    if (autoenable != nullptr) {
      *autoenable = autoenableOut != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    }
    if (endpoint == nullptr) {
      DDSLog_error(SUB, METHOD, &CREATE_s, "LocalEndpoint");
    } else {
      // The endpoint is the leading part of the presentation reader, so this cast is the reverse
      // of passing &reader->_parent where an endpoint is expected.
      reader = reinterpret_cast<PRESPsReader *>(endpoint);
    }
  }
  DDS_SubscriberQos_finalize(&subscriberQos);
  return reader;
}

// Creates the presentation reader first and then builds the record inside that reader's
// user-object area, so the record has no allocation of its own. Once the presentation reader
// exists, each failure must hand it back through giveBack before returning null.
DDS_DataReader *DDS_DataReader_createI(DDS_Boolean *autoenable, DDS_Subscriber *subscriber,
                                       DDS_TopicDescription *topic, DDS_DataReaderQos *qos,
                                       const DDS_DataReaderListener *listener, DDS_StatusMask mask,
                                       DDS_Long requested_entity_kind, DDS_MonitoringListener *monitoring_listener) {
  const char *const METHOD = "DDS_DataReader_createI";
  // For an isolated reader the caller's requested kind is replaced by the one that fits the
  // topic's key, so a kind passed in has no effect together with this property.
  if (isIsolated(&qos->property)) {
    DDS_Long keyKind = 0;
    if (DDS_TopicDescription_get_key_kind(topic, &keyKind) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &GET_s, "key kind");
      return nullptr;
    }
    requested_entity_kind =
        keyKind == PRES_TYPEPLUGIN_NO_KEY ? DDS_DATAREADER_ISOLATED_NO_KEY_KIND : DDS_DATAREADER_ISOLATED_KEY_KIND;
  }
  DDS_TransportMulticastQosPolicy multicast;
  // This local policy receives the multicast settings as the QoS conversion resolved them and is
  // copied into the record later. It has to be finalized on every way out from here on.
  DDS_TransportMulticastQosPolicy_initialize(&multicast);
  DDS_Boolean presentationAutoenable = DDS_BOOLEAN_FALSE;
  PRESPsReader *reader = DDS_DataReader_create_presentation_readerI(
      &multicast, &presentationAutoenable, subscriber, topic, qos, listener, mask, requested_entity_kind);
  if (reader == nullptr) {
    DDSLog_error(SUB, METHOD, &CREATE_s, "reader");
    DDS_TransportMulticastQosPolicy_finalize(&multicast);
    return nullptr;
  }
  // The area starts with the record and continues with the application's user object, which is why
  // its size and alignment are calculated from both.
  void *area = PRESEntity_getUserObject(&reader->_parent.parent);
  if (area == nullptr) {
    // Without its record the reader cannot serve: give it back rather than leave it behind.
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "object buffer");
    giveBack(subscriber, reader);
    DDS_TransportMulticastQosPolicy_finalize(&multicast);
    return nullptr;
  }
  DDS_DomainParticipant *participant = subscriber->_entity._participant;
  DDS_UserObjectQosPolicy userObjectQos;
  DDS_DomainParticipant_get_user_object_qosI(participant, &userObjectQos);
  const DDS_UserObjectSettings_t &settings = userObjectQos.data_reader_user_object;
  void *userObject = nullptr;
  // A size of 0 or less means that no user object was configured, and the entity then keeps a null
  // pointer for it.
  if (settings.size > 0) {
    const size_t alignment = settings.alignment > 1 ? static_cast<size_t>(settings.alignment) : 1;
    // The offset is the record's size rounded up to the alignment: a record of 200 bytes with
    // alignment 16 would put the user object at 208. It must agree with
    // DDS_DataReader_calculate_user_object_sizeI, or the object would run past the allocation. An
    // alignment of 1 or less places it directly behind the record.
    userObject = static_cast<char *>(area) + REDA_alignSize(sizeof(DDS_DataReader), alignment);
  }
  // Placement new only constructs; the memory belongs to the presentation reader. The matching end
  // is the explicit destructor call in DDS_DataReader_finalizeI, and the record must not be
  // deleted in any other way.
  auto *self = new (area) DDS_DataReader();
  // Installs the reader's own operations in the entity, so generic calls such as
  // DDS_Entity_is_enabled reach the functions below. The reader shares the exclusive area of its
  // subscriber.
  DDS_DomainEntity_initialize(&self->_entity, participant, DDS_DataReader_enableI, DDS_DataReader_get_status_changesI,
                              DDS_DataReader_is_enabledI, DDS_DataReader_get_instance_handleI,
                              &reader->_parent.parent, userObject, subscriber->_entity._exclusiveArea);
  self->_presentationReader = reader;
  self->_subscriber = subscriber;
  self->_topicDescription = topic;
  // All four policies are initialized before the first copy. If the unicast copy fails, for
  // example, the multicast and encapsulation policies are still in a state that can be finalized.
  DDS_TransportSelectionQosPolicy_initialize(&self->_transportSelection);
  DDS_TransportUnicastQosPolicy_initialize(&self->_unicast);
  DDS_TransportMulticastQosPolicy_initialize(&self->_multicast);
  DDS_TransportEncapsulationQosPolicy_initialize(&self->_encapsulation);
  const char *uncopied = nullptr;
  // The chain stops at the first copy that fails and keeps its name for the log, so later policies
  // stay as initialized.
  if (DDS_TransportSelectionQosPolicy_copy(&self->_transportSelection, &qos->transport_selection) == nullptr) {
    uncopied = "transport selection";
  } else if (DDS_TransportUnicastQosPolicy_copy(&self->_unicast, &qos->unicast) == nullptr) {
    uncopied = "unicast";
  } else if (DDS_TransportMulticastQosPolicy_copy(&self->_multicast, &multicast) == nullptr) {
    // The resolved multicast policy is copied here, not qos->multicast, so the record holds what
    // the presentation reader was created with.
    uncopied = "multicast";
  } else if (DDS_TransportEncapsulationQosPolicy_copy(&self->_encapsulation, &qos->encapsulation) == nullptr) {
    uncopied = "encapsulation";
  }
  if (uncopied != nullptr) {
    // The record is whole (its policies initialized): the finalize entry releases it with the
    // presentation reader given back here.
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, uncopied);
    giveBack(subscriber, reader);
    DDS_TransportMulticastQosPolicy_finalize(&multicast);
    return nullptr;
  }
  self->_vendorSpecificEntity = qos->protocol.vendor_specific_entity;
  self->_metaEntity = qos->protocol.meta_entity;
  self->_statelessEntity = DDS_DataReaderProtocolQosPolicy_is_reserved_object_idI(&qos->protocol);
  // Reads the attributes through _presentationReader, so that field has to be assigned before this
  // line; otherwise the flag would come out false.
  self->_secureServiceRequest =
      (securityAttributesOf(self) & kSecureServiceRequest) != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  // The listener structure is copied, so the caller's own may go away after the call. A null
  // listener gives a record with all callbacks null.
  self->_listener = listener != nullptr ? *listener : DDS_DataReaderListener{};
  self->_monitoringListener = monitoring_listener;
  // The record now has its own copy, so the local policy is released before the last step that can
  // fail; that is why the failure path below does not finalize it.
  DDS_TransportMulticastQosPolicy_finalize(&multicast);
  if (!REDAAtomicLongLong_initialize(&self->_topicQueryCount, self->_entity._exclusiveArea)) {
    // The record is whole here too: the finalize entry releases its policies.
    DDSLog_error(SUB, METHOD, &INIT_s, "TopicQuery creation count");
    giveBack(subscriber, reader);
    return nullptr;
  }
  // The caller is told to enable the reader only if the presentation layer asks for it and the
  // subscriber is already enabled. Under a disabled subscriber the reader would be refused by
  // DDS_DataReader_enableI.
  if (autoenable != nullptr) {
    *autoenable = presentationAutoenable && DDS_Entity_is_enabled(&subscriber->_entity) ? DDS_BOOLEAN_TRUE
                                                                                        : DDS_BOOLEAN_FALSE;
  }
  return self;
}

// Checks run from the cheapest outcome outward: a reader already enabled, the subscriber, the
// topic, the legality of the call. Only then is the presentation service asked to enable the
// endpoint.
DDS_ReturnCode_t DDS_DataReader_enableI(DDS_Entity *entity) {
  const char *const METHOD = "DDS_DataReader_enableI";
  DDSLog_checkParameter(SUB, METHOD, entity == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_DataReader *self = readerOfEntity(entity);
  DDS_DomainParticipant *participant = entity->_participant;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  // Enabling twice is harmless: the second call returns OK here and does not reach the monitoring
  // listener again.
  if (DDS_DataReader_is_enabledI(entity)) {
    return DDS_RETCODE_OK;
  }
  if (!DDS_Entity_is_enabled(&self->_subscriber->_entity)) {
    DDSLog_error(SUB, METHOD, &NOT_ENABLED_s, "parent subscriber");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // A description that does not narrow to a topic gives null, and the enabled check is then
  // skipped.
  DDS_Topic *topic = DDS_Topic_narrow(self->_topicDescription);
  if (topic != nullptr && !DDS_Entity_is_enabled(DDS_Topic_as_entity(topic))) {
    DDSLog_error(SUB, METHOD, &NOT_ENABLED_s, "associated topic");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (!DDS_DomainParticipant_is_operation_legalI(participant, entity->_exclusiveArea, DDS_BOOLEAN_TRUE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, METHOD, &ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  PRESService *service = self->_presentationReader->_parent.service;
  int failReason = PRES_RETCODE_OK;
  if (service == nullptr || service->enableLocalEndpoint == nullptr ||
      !service->enableLocalEndpoint(service, &failReason, &self->_presentationReader->_parent, worker)) {
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  DDSLog_local(SUB, METHOD, &ENABLED);
  DDS_MonitoringListener *monitoring = self->_monitoringListener;
  // The callback runs only after the endpoint was enabled in this call. Both the listener and its
  // slot may be null, so both are tested.
  if (monitoring != nullptr && monitoring->callbacks[kMonitoringDataReaderEnabled] != nullptr) {
    monitoring->callbacks[kMonitoringDataReaderEnabled](self, monitoring->listener_data);
  }
  return DDS_RETCODE_OK;
}

DDS_Boolean DDS_DataReader_is_enabledI(DDS_Entity *entity) {
  if (entity == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  // The enabled state is kept in the presentation reader alone and not copied into the record, so
  // the two cannot disagree. The acquire load makes what was written before the state was
  // published visible to this thread.
  const PRESPsReader *reader = readerOfEntity(entity)->_presentationReader;
  return reader != nullptr && reader->_parent.parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

DDS_InstanceHandle_t DDS_DataReader_get_instance_handleI(DDS_Entity *entity) {
  // The nil handle is the answer for a null entity and for a reader without a presentation reader.
  DDS_InstanceHandle_t handle = DDS_HANDLE_NIL;
  if (entity != nullptr && readerOfEntity(entity)->_presentationReader != nullptr) {
    PRESPsReader_getInstanceHandle(readerOfEntity(entity)->_presentationReader, &handle);
  }
  return handle;
}

DDS_ReturnCode_t DDS_DataReader_deleteI(DDS_DataReader *self) {
  const char *const METHOD = "DDS_DataReader_deleteI";
  // A null reader counts as already deleted, so callers need no test of their own.
  if (self == nullptr) {
    return DDS_RETCODE_OK;
  }
  DDS_DomainParticipant *participant = self->_entity._participant;
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(participant);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (presentation == nullptr || worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, presentation == nullptr ? "presentation participant" : "worker");
    return DDS_RETCODE_ERROR;
  }
  int failReason = PRES_RETCODE_OK;
  // The endpoint is destroyed by way of the subscriber's group, the same group it was created in.
  // On failure the reader stays in the application's hands and the presentation reason is
  // translated for the caller.
  if (!PRESParticipant_destroyLocalEndpoint(presentation, &failReason,
                                            reinterpret_cast<PRESGroup *>(groupOf(self->_subscriber)),
                                            &self->_presentationReader->_parent, worker)) {
    DDSLog_error(SUB, METHOD, &DELETE_s, "PRESLocalEndpoint");
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  // The record stays until the presentation layer releases the endpoint; the finalize entry
  // then releases what it holds.
  return DDS_RETCODE_OK;
}

void DDS_DataReader_finalizeI(void *finalize_record, void *reader_record, REDAWorker *worker) {
  auto *self = static_cast<DDS_DataReader *>(reader_record);
  // A presentation reader whose user-object area was missing has no record, so there is nothing to
  // release for it.
  if (self == nullptr) {
    return;
  }
  // The wrapper is released first, while the entity and the policies behind it are still intact; a
  // callback that looks at the reader would otherwise find finalized parts.
  DDS_Entity_release_user_objectI(finalize_record, &DDS_WrapperFinalizeListener::dataReader, &self->_entity, worker);
  DDS_TransportSelectionQosPolicy_finalize(&self->_transportSelection);
  DDS_TransportUnicastQosPolicy_finalize(&self->_unicast);
  DDS_TransportMulticastQosPolicy_finalize(&self->_multicast);
  DDS_TransportEncapsulationQosPolicy_finalize(&self->_encapsulation);
  // The count is finalized here, while the record still exists.
  REDAAtomicLongLong_finalize(&self->_topicQueryCount);
  // Ends the lifetime begun by the placement new in DDS_DataReader_createI. The memory is not
  // freed here, because it is part of the presentation reader's allocation.
  self->~DDS_DataReader();
}

// Deletes the conditions and the topic queries of the reader but leaves the reader itself alive
// and usable.
DDS_ReturnCode_t DDS_DataReader_delete_contained_entities(DDS_DataReader *self) {
  const char *const METHOD = "DDS_DataReader_delete_contained_entities";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_DomainParticipant *participant = self->_entity._participant;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_TRUE,
                                                 nullptr, worker)) {
    DDSLog_error(SUB, METHOD, &ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  // The worker returned here carries the logging contexts: reader, then topic description, then
  // the activity. They are left below in the opposite order.
  REDAWorker *context = DDS_DomainEntity_enter_contextI(&self->_entity, worker);
  DDS_TopicDescription_enter_contextI(self->_topicDescription, context);
  ADVLOGContext_enter(context, &DDS_ACTIVITY_DELETE_CONTAINED, 0, nullptr);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  int failReason = PRES_RETCODE_OK;
  // The conditions go first. If destroying them fails, the topic queries are not attempted, and
  // failReason holds the reason of the step that failed.
  if (!PRESPsReader_destroyAllConditions(self->_presentationReader, &failReason, worker) ||
      !PRESPsReader_destroyAllTopicQueries(self->_presentationReader, &failReason, worker)) {
    DDSLog_error(SUB, METHOD, &DELETE_s, "contained entities");
    result = DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  // Success and failure both pass through here, so the contexts stay balanced; an early return
  // above would leave them on the worker.
  ADVLOGContext_leave(context, &DDS_ACTIVITY_DELETE_CONTAINED);
  DDS_TopicDescription_leave_contextI(context);
  DDS_DomainEntity_leave_contextI(context);
  return result;
}

// The key is derived from the GUID of the presentation reader on each call and is written into the
// caller's structure, so nothing has to be released.
DDS_ReturnCode_t DDS_DataReader_get_builtin_topic_key(DDS_DataReader *self, DDS_BuiltinTopicKey_t *key) {
  const char *const METHOD = "DDS_DataReader_get_builtin_topic_key";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, key == nullptr, "key", return DDS_RETCODE_BAD_PARAMETER);
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(key, &self->_presentationReader->_parent.parent.guid);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DataReader_get_data_protection_kindI(DDS_DataReader *self, DDS_Long *protection_kind) {
  const char *const METHOD = "DDS_DataReader_get_data_protection_kindI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, protection_kind == nullptr, "protection_kind", return DDS_RETCODE_BAD_PARAMETER);
  // The key bit is tested first and outranks the payload bit: attributes 0x18 and 0x10 both give
  // 2, 0x08 gives 1 and 0 gives 0.
  const uint32_t attributes = securityAttributesOf(self);
  *protection_kind = (attributes & kKeyProtected) != 0 ? 2 : (attributes & kPayloadProtected) != 0 ? 1 : 0;
  return DDS_RETCODE_OK;
}

DDS_Subscriber *DDS_DataReader_get_subscriber(DDS_DataReader *self) {
  DDSLog_checkParameter(SUB, "DDS_DataReader_get_subscriber", self == nullptr, "self", return nullptr);
  return self->_subscriber;
}

DDS_TopicDescription *DDS_DataReader_get_topicdescription(DDS_DataReader *self) {
  DDSLog_checkParameter(SUB, "DDS_DataReader_get_topicdescription", self == nullptr, "self", return nullptr);
  return self->_topicDescription;
}

// Works from the key alone, without a reader, so it can be asked about a remote endpoint too.
DDS_Boolean DDS_DataReader_is_keyed(const DDS_BuiltinTopicKey_t *key) {
  DDSLog_checkParameter(SUB, "DDS_DataReader_is_keyed", key == nullptr, "key", return DDS_BOOLEAN_FALSE);
  // Keys of other entities are turned away first, as the octet tested below is meaningful here
  // only for a data reader.
  if (DDS_Entity_get_entity_kind_from_handleI(key) != DDS_DATAREADER_ENTITY_KIND) {
    return DDS_BOOLEAN_FALSE;
  }
  MIGRtpsGuid guid{};
  DDS_BuiltinTopicKey_to_mig_rtps_guidI(key, &guid);
  // The lowest octet of the object id is the entity kind that DDS_DataReader_generateObjectId puts
  // there: 0x1207 yields 0x07 and so true, 0x1204 yields 0x04 and so false.
  const uint32_t kind = guid.objectId & 0xFFu;
  return kind == 0x07 || kind == 0xC7 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_DataReader_is_instance_handle_compatible(DDS_DataReader *self, const DDS_InstanceHandle_t *handle) {
  const char *const METHOD = "DDS_DataReader_is_instance_handle_compatible";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, handle == ((void *)0), return DDS_BOOLEAN_FALSE);
  // A nil handle names no instance, so it fits any reader.
  if (handle->isValid == 0) {
    return DDS_BOOLEAN_TRUE;
  }
  const bool keyProtected = (securityAttributesOf(self) & kKeyProtected) != 0;
  // The handle must be of the protected form exactly when the reader protects its keys. isValid 2
  // fits a protecting reader and 1 does not; for a reader without key protection it is the other
  // way round.
  return (handle->isValid == kSecureHandle) == keyProtected ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_DataReader_check_type_nameI(DDS_DataReader *self, const char *type_name) {
  if (self == nullptr || type_name == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  // The name is compared exactly, with case. A description without an endpoint type name matches
  // nothing.
  const char *own = DDS_TopicDescription_get_endpoint_type_name(self->_topicDescription);
  return own != nullptr && std::strcmp(own, type_name) == 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

PRESPsReader *DDS_DataReader_get_presentation_readerI(DDS_DataReader *self) { return self->_presentationReader; }

// The way back from a presentation reader to its record: the record was built at the very start of
// the user-object area, so the area's address is the record's address.
DDS_DataReader *DDS_DataReader_get_from_presentation_readerI(const PRESPsReader *reader) {
  return reader != nullptr ? static_cast<DDS_DataReader *>(PRESEntity_getUserObject(&reader->_parent.parent))
                           : nullptr;
}

// Orders samples by publication sequence number alone. Samples of different writers can compare as
// equal, which DDS_DataReader_compare_guid_and_sequence_numberI avoids by looking at the writer
// first.
int DDS_DataReader_compare_sequence_numberI(const PRESSampleInfo *left, const PRESSampleInfo *right) {
  return REDASequenceNumber_compare(left->publication_sequence_number, right->publication_sequence_number);
}

int DDS_DataReader_compare_guid_and_sequence_numberI(const PRESSampleInfo *left, const PRESSampleInfo *right) {
  // The writer's GUID, as the publication handle holds it, octet by octet.
  const int byGuid = std::memcmp(left->publication_handle.keyHash, right->publication_handle.keyHash,
                                 sizeof(left->publication_handle.keyHash));
  // The writer decides before the sequence number does, so the samples of one writer stay
  // together: a first octet of 0x01 sorts before 0x02 whatever the numbers are. The result of
  // memcmp is reduced to -1 or 1, as only its sign is defined.
  if (byGuid != 0) {
    return byGuid < 0 ? -1 : 1;
  }
  return REDASequenceNumber_compare(left->publication_sequence_number, right->publication_sequence_number);
}

// The shared path of the two built-in indexes and of indexes with an application's own order. The
// compare function is handed on to the presentation reader and must give a consistent order for
// it.
DDS_ReturnCode_t DDS_DataReader_create_index(DDS_DataReader *self, const char *index_name,
                                             DDS_DataReader_SampleCompareFunction compare) {
  const char *const METHOD = "DDS_DataReader_create_index";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // An index can be created only on an enabled reader. This is tested before the legality check,
  // so a disabled reader gives DDS_RETCODE_NOT_ENABLED in either case.
  if (!DDS_DataReader_is_enabledI(&self->_entity)) {
    DDSLog_error(SUB, METHOD, &NOT_ENABLED);
    return DDS_RETCODE_NOT_ENABLED;
  }
  DDS_DomainParticipant *participant = self->_entity._participant;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE,
                                                 nullptr, worker)) {
    DDSLog_error(SUB, METHOD, &ILLEGAL_OPERATION);
    return DDS_RETCODE_ERROR;
  }
  DDSLog_checkParameter(SUB, METHOD, self->_presentationReader == nullptr, "reader", return DDS_RETCODE_ERROR);
  // The presentation reader reports only success or failure, so every refusal from it becomes
  // DDS_RETCODE_ERROR.
  if (!PRESPsReader_createIndexI(self->_presentationReader, index_name, compare, worker)) {
    DDSLog_error(SUB, METHOD, &CREATE_FAILURE_s, "index");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// Uses the order by writer and then by sequence number; all checks are left to
// DDS_DataReader_create_index.
DDS_ReturnCode_t DDS_DataReader_create_writer_ordered_index(DDS_DataReader *self, const char *index_name) {
  return DDS_DataReader_create_index(self, index_name, DDS_DataReader_compare_guid_and_sequence_numberI);
}

// The data writer record inside its presentation writer: creation of the presentation writer from
// the writer QoS and of the record, enabling, destruction, the finalizer the presentation layer
// runs when the writer's record goes, the object id, the entity operations and the accessors.
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_security_hooks.h"
#include "api/domain/participant_types.h"
#include "api/domain/topic.h"
#include "api/domain/topic_description.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/data_writer_listener.h"
#include "api/pubsub/data_writer_log.h"
#include "api/pubsub/publisher.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/multi_channel.h"
#include "api/seq/sequence_extras.h"
#include "api/qos/transport_qos.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_topic.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_listener_records.h"
#include "presentation/participant/participant_types.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_status.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;

constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, DDS_DATAWRITER_LOG_GROUP, n); }

// The monitoring listener's writer-enabled slot.
constexpr int kMonitoringDataWriterEnabled = 18;

// The writer's security attribute bits: payload protected, keys protected (secure handles).
constexpr uint32_t kSecurityPayloadProtected = 0x08;
constexpr uint32_t kSecurityKeyProtected = 0x10;

// The valid field of a secure instance handle.
constexpr DDS_Long kSecureHandle = 2;

DDS_DataWriter *writerOfEntity(DDS_Entity *entity) {
  return reinterpret_cast<DDS_DataWriter *>(reinterpret_cast<char *>(entity) - offsetof(DDS_DataWriter, _entity));
}

PRESGroup *groupOf(DDS_Publisher *publisher) {
  PRESPsWriterGroup *group = DDS_Publisher_get_presentation_publisherI(publisher);
  return group != nullptr ? &group->_parent : nullptr;
}

// A publisher QoS initialized on construction and finalized on every path.
struct LocalPublisherQos {
  DDS_PublisherQos qos;
  LocalPublisherQos() { DDS_PublisherQos_initialize(&qos); }
  ~LocalPublisherQos() { DDS_PublisherQos_finalize(&qos); }
  LocalPublisherQos(const LocalPublisherQos &) = delete;
  LocalPublisherQos &operator=(const LocalPublisherQos &) = delete;
};

// Finalizes every compiled channel filter of policy, then frees its entry array.
void releaseCompiledFilters(PRESSequenceLocatorFilterPolicy *policy) {
  if (policy->_seq_buffer == nullptr) {
    return;
  }
  void *context = policy->classFilterData != nullptr ? policy->classFilterData : policy->filterData;
  for (uint32_t i = 0; i < policy->_seq_length; ++i) {
    if (policy->finalize != nullptr && policy->_seq_buffer[i].compiledFilter != nullptr) {
      policy->finalize(context, policy->_seq_buffer[i].compiledFilter);
    }
  }
  QEXOsapiHeap_freeArray(policy->_seq_buffer);
  policy->_seq_buffer = nullptr;
  policy->_seq_length = 0;
  policy->_seq_maximum = 0;
}

// Gives back a presentation writer that no DDS_DataWriter could be built in.
void destroyPresentationWriter(DDS_Publisher *publisher, PRESPsWriter *writer) {
  DDS_DomainParticipant *participant = publisher->_entity._participant;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  PRESGroup *group = groupOf(publisher);
  if (worker == nullptr || group == nullptr) {
    return;
  }
  int failReason = PRES_RETCODE_OK;
  PRESParticipant_destroyLocalEndpoint(DDS_DomainParticipant_get_presentation_participantI(participant), &failReason,
                                       group, &writer->_parent, worker);
}
}  // namespace

const QEXLogMessage DDS_DATAWRITER_LOG_DELETE_s = {msg(0x00), "!delete %s\n"};
const QEXLogMessage DDS_DATAWRITER_LOG_GET_s = {msg(0x01), "!get %s\n"};
const QEXLogMessage DDS_DATAWRITER_LOG_NOT_ENABLED_s = {msg(0x02), "ERROR: %s is not enabled\n"};
const QEXLogMessage DDS_DATAWRITER_LOG_ILLEGAL_OPERATION = {msg(0x03), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage DDS_DATAWRITER_LOG_ENABLED = {msg(0x04), "enabled\n"};
const QEXLogMessage DDS_DATAWRITER_LOG_INCONSISTENT_QOS = {msg(0x05), "ERROR: Inconsistent QoS\n"};
const QEXLogMessage DDS_DATAWRITER_LOG_UNSUPPORTED = {msg(0x06), "unsupported\n"};
const QEXLogMessage DDS_DATAWRITER_LOG_NOT_FOUND_s = {msg(0x07), "ERROR: %s not found\n"};
const QEXLogMessage DDS_DATAWRITER_LOG_PROFILE_NOT_FOUND_ss = {msg(0x08), "ERROR: Profile '%s::%s' not found\n"};

DDS_UnsignedLong DDS_DataWriter_generateUserObjectId(DDS_Topic *topic,
                                                     const DDS_DataWriterProtocolQosPolicy *protocol) {
  const char *const METHOD = "DDS_DataWriter_generateUserObjectId";
  DDSLog_precondition(SUB, METHOD, topic == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, protocol == ((void *)0), return 0);
  DDS_Long keyKind = 0;
  if (DDS_TopicDescription_get_key_kind(&topic->_description, &keyKind) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_DATAWRITER_LOG_GET_s, "key kind");
    return 0;
  }
  const bool vendor = protocol->vendor_specific_entity != 0;
  const bool meta = protocol->meta_entity != 0;
  DDS_UnsignedLong kind = 0;
  if (keyKind == 0 || keyKind == 1 || keyKind == 2) {
    const bool keyed = keyKind != 0;
    if (!meta) {
      kind = vendor ? 0x42 : 0x02;
    } else {
      kind = vendor ? 0x82 : 0xC2;
    }
    if (!keyed) {
      kind |= 0x01;
    }
  } else {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "unknown key kind");
  }
  return (static_cast<DDS_UnsignedLong>(protocol->rtps_object_id) << 8) | kind;
}

PRESPsWriter *DDS_DataWriter_create_presentation_writerI(int *autoenable_out, DDS_Publisher *publisher,
                                                         DDS_Topic *topic, const DDS_DataWriterQos *qos,
                                                         const DDS_DataWriterListener *listener,
                                                         DDS_StatusMask mask) {
  const char *const METHOD = "DDS_DataWriter_create_presentation_writerI";
  // Every "dds.data_writer." property reaches the presentation layer through the converted
  // property policy; the anonymous and the stateful writer share this record's layout.
  PRESPsWriterProperty property;
  PRESPsWriterProperty_initialize(&property);
  PRESParticipantSecurity security{};
  LocalPublisherQos publisherQos;
  const uint32_t presentationMask = DDS_StatusMask_to_presentation_maskI(mask);
  DDSLog_precondition(SUB, METHOD, publisher == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, topic == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, qos == ((void *)0), return nullptr);

  DDS_DomainParticipant *participant = publisher->_entity._participant;
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(participant);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  PRESGroup *group = groupOf(publisher);
  auto *presentationTopic = static_cast<PRESTopic *>(DDS_TopicDescription_get_presentation_topicI(&topic->_description));
  if (presentation == nullptr || worker == nullptr || group == nullptr || presentationTopic == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s,
                 presentation == nullptr ? "presentation participant"
                 : worker == nullptr     ? "worker"
                 : group == nullptr      ? "writer group"
                                         : "presentation topic");
    return nullptr;
  }
  const DDS_UnsignedLong objectId = DDS_DataWriter_generateUserObjectId(topic, &qos->protocol);
  PRESParticipant_getSecurity(presentation, &security);
  if (DDS_Publisher_get_qos(publisher, &publisherQos.qos) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "publisher QoS");
    return nullptr;
  }
  if (!DDS_DomainParticipant_getLocalDataWriterSecurityState(
          participant, &property.endpointSecurityAttributes, &security, DDS_TopicDescription_get_name(&topic->_description),
          &publisherQos.qos.partition, qos, objectId)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "local datawriter security state");
    return nullptr;
  }
  if (DDS_DataWriterQos_to_presentation_qosI(const_cast<DDS_DataWriterQos *>(qos), &property, participant, objectId) !=
      DDS_RETCODE_OK) {
    DDS_DataWriterQos_finalize_presentation_qosI(&property);
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "writer QoS");
    return nullptr;
  }
  const void *presentationListener = listener != nullptr ? &DDS_DataWriter_listener_forwarders : nullptr;
  if (DDSSequence_lengthOf(&qos->multi_channel.channels) > 0) {
    const PRESTypePlugin *plugin =
        DDS_DomainParticipant_get_type_pluginI(participant, DDS_TopicDescription_get_type_name(&topic->_description));
    if (plugin == nullptr ||
        DDS_MultiChannelQosPolicy_compile(presentation, topic, plugin, &qos->multi_channel,
                                          &property.locatorFilterPolicy, worker) != DDS_RETCODE_OK) {
      // What was compiled before the failure is the writer's to release; nothing else holds it.
      releaseCompiledFilters(&property.locatorFilterPolicy);
      DDS_DataWriterQos_finalize_presentation_qosI(&property);
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "DDS_SequenceLocatorFilterPolicy");
      return nullptr;
    }
  }
  int failReason = PRES_RETCODE_OK;
  PRESLocalEndpoint *endpoint =
      PRESParticipant_createLocalEndpoint(presentation, &failReason, autoenable_out, group, presentationTopic,
                                          static_cast<int32_t>(objectId), &property, presentationListener,
                                          presentationMask, worker);
  DDS_DataWriterQos_finalize_presentation_qosI(&property);
  if (endpoint == nullptr) {
    releaseCompiledFilters(&property.locatorFilterPolicy);
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "LocalEndpoint");
    return nullptr;
  }
  auto *writer = reinterpret_cast<PRESPsWriter *>(endpoint);
  auto *self = static_cast<DDS_DataWriter *>(PRESEntity_getUserObject(&endpoint->parent));
  if (self == nullptr) {
    // An endpoint without a record cannot be reached again: destroy it.
    releaseCompiledFilters(&property.locatorFilterPolicy);
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "userdata");
    destroyPresentationWriter(publisher, writer);
    return nullptr;
  }
  // The record is constructed here, in the area the presentation layer reserved for it.
  self = new (self) DDS_DataWriter();
  // The compiled filters are the writer's from here on: its finalize entry releases them.
  self->_channelFilters = property.locatorFilterPolicy;
  return writer;
}

DDS_DataWriter *DDS_DataWriter_createI(DDS_Boolean *autoenable, DDS_Publisher *publisher, DDS_Topic *topic,
                                       const DDS_DataWriterQos *qos, const DDS_DataWriterListener *listener,
                                       DDS_StatusMask mask, DDS_MonitoringListener *monitoring_listener) {
  const char *const METHOD = "DDS_DataWriter_createI";
  if (autoenable != nullptr) {
    *autoenable = DDS_BOOLEAN_FALSE;
  }
  DDSLog_precondition(SUB, METHOD, publisher == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, topic == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, qos == ((void *)0), return nullptr);
  int presentationAutoenable = 0;
  PRESPsWriter *writer =
      DDS_DataWriter_create_presentation_writerI(&presentationAutoenable, publisher, topic, qos, listener, mask);
  if (writer == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "PRESPsWriter");
    return nullptr;
  }
  // The presentation writer comes back only with its record constructed in its user-data area.
  DDS_DataWriter *self = DDS_DataWriter_get_from_presentation_writerI(writer);
  DDS_DomainParticipant *participant = publisher->_entity._participant;
  DDS_UserObjectQosPolicy userObjectQos;
  DDS_DomainParticipant_get_user_object_qosI(participant, &userObjectQos);
  const DDS_UserObjectSettings_t &settings = userObjectQos.data_writer_user_object;
  void *userObject = nullptr;
  if (settings.size > 0) {
    const size_t alignment = settings.alignment > 1 ? static_cast<size_t>(settings.alignment) : 1;
    userObject = reinterpret_cast<char *>(self) + REDA_alignSize(sizeof(DDS_DataWriter), alignment);
  }
  DDS_DomainEntity_initialize(&self->_entity, participant, DDS_DataWriter_enableI, DDS_DataWriter_get_status_changesI,
                              DDS_DataWriter_is_enabledI, DDS_DataWriter_get_instance_handleI, &writer->_parent.parent,
                              userObject, publisher->_entity._exclusiveArea);
  self->_presentationWriter = writer;
  self->_publisher = publisher;
  self->_topic = topic;
  self->_isAutomaticObjectId = qos->protocol.rtps_object_id == 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  const char *uncopied = nullptr;
  if (DDS_TransportSelectionQosPolicy_copy(&self->_transportSelection, &qos->transport_selection) == nullptr) {
    uncopied = "transport selection";
  } else if (DDS_TransportUnicastQosPolicy_copy(&self->_unicast, &qos->unicast) == nullptr) {
    uncopied = "unicast";
  } else if (DDS_TransportEncapsulationQosPolicy_copy(&self->_encapsulation, &qos->encapsulation) == nullptr) {
    uncopied = "encapsulation";
  } else if (DDS_MultiChannelQosPolicy_copy(&self->_multiChannel, &qos->multi_channel) == nullptr) {
    uncopied = "multi channel";
  }
  if (uncopied != nullptr) {
    // The record is whole (its policies constructed): the finalize entry releases it with the
    // presentation writer given back here.
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, uncopied);
    DDS_DataWriter_destroyI(self);
    return nullptr;
  }
  self->_vendorSpecificEntity = qos->protocol.vendor_specific_entity;
  self->_metaEntity = qos->protocol.meta_entity;
  self->_statelessEntity = DDS_DataWriterProtocolQosPolicy_is_reserved_object_idI(&qos->protocol);
  self->_listener = listener != nullptr ? *listener : DDS_DataWriterListener{};
  self->_monitoringListener = monitoring_listener;
  if (autoenable != nullptr) {
    *autoenable = presentationAutoenable != 0 && DDS_Entity_is_enabled(&publisher->_entity) ? DDS_BOOLEAN_TRUE
                                                                                             : DDS_BOOLEAN_FALSE;
  }
  return self;
}

DDS_ReturnCode_t DDS_DataWriter_enableI(DDS_Entity *entity) {
  const char *const METHOD = "DDS_DataWriter_enableI";
  DDSLog_precondition(SUB, METHOD, entity == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDS_DataWriter *self = writerOfEntity(entity);
  DDS_DomainParticipant *participant = entity->_participant;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (DDS_DataWriter_is_enabledI(entity)) {
    return DDS_RETCODE_OK;
  }
  if (!DDS_Entity_is_enabled(&self->_publisher->_entity)) {
    DDSLog_error(SUB, METHOD, &DDS_DATAWRITER_LOG_NOT_ENABLED_s, "parent publisher");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (!DDS_Entity_is_enabled(&self->_topic->_entity)) {
    DDSLog_error(SUB, METHOD, &DDS_DATAWRITER_LOG_NOT_ENABLED_s, "associated topic");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  if (!DDS_DomainParticipant_is_operation_legalI(participant, entity->_exclusiveArea, DDS_BOOLEAN_TRUE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, METHOD, &DDS_DATAWRITER_LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  PRESLocalEndpoint *endpoint = &self->_presentationWriter->_parent;
  int failReason = PRES_RETCODE_OK;
  if (!endpoint->service->enableLocalEndpoint(endpoint->service, &failReason, endpoint, worker)) {
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  DDSLog_local(SUB, METHOD, &DDS_DATAWRITER_LOG_ENABLED);
  DDS_MonitoringListener *monitoring = self->_monitoringListener;
  if (monitoring != nullptr && monitoring->callbacks[kMonitoringDataWriterEnabled] != nullptr) {
    monitoring->callbacks[kMonitoringDataWriterEnabled](self, monitoring->listener_data);
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DataWriter_destroyI(DDS_DataWriter *self) {
  const char *const METHOD = "DDS_DataWriter_destroyI";
  if (self == nullptr) {
    return DDS_RETCODE_OK;
  }
  DDS_DomainParticipant *participant = self->_entity._participant;
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(participant);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  PRESGroup *group = groupOf(self->_publisher);
  if (presentation == nullptr || worker == nullptr || group == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s,
                 presentation == nullptr ? "presentation participant" : worker == nullptr ? "worker" : "writer group");
    return DDS_RETCODE_ERROR;
  }
  int failReason = PRES_RETCODE_OK;
  if (!PRESParticipant_destroyLocalEndpoint(presentation, &failReason, group, &self->_presentationWriter->_parent,
                                            worker)) {
    DDSLog_error(SUB, METHOD, &DDS_DATAWRITER_LOG_DELETE_s, "PRESPsWriter");
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  return DDS_RETCODE_OK;
}

void DDS_DataWriter_finalizeI(void *finalize_record, void *writer_record, REDAWorker *worker) {
  auto *self = static_cast<DDS_DataWriter *>(writer_record);
  if (self == nullptr) {
    return;
  }
  DDS_Entity_release_user_objectI(finalize_record, &DDS_WrapperFinalizeListener::dataWriter, &self->_entity, worker);
  DDS_TransportSelectionQosPolicy_finalize(&self->_transportSelection);
  DDS_TransportUnicastQosPolicy_finalize(&self->_unicast);
  DDS_TransportEncapsulationQosPolicy_finalize(&self->_encapsulation);
  DDS_MultiChannelQosPolicy_finalize(&self->_multiChannel);
  releaseCompiledFilters(&self->_channelFilters);
  // The policy copies own heap storage that the destructors release; the area itself is the
  // presentation layer's and goes with its record.
  self->~DDS_DataWriter();
}

DDS_Boolean DDS_DataWriter_is_enabledI(DDS_Entity *entity) {
  if (entity == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  const PRESPsWriter *writer = writerOfEntity(entity)->_presentationWriter;
  return writer != nullptr && writer->_parent.parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

DDS_InstanceHandle_t DDS_DataWriter_get_instance_handleI(DDS_Entity *entity) {
  DDS_InstanceHandle_t handle = DDS_HANDLE_NIL;
  DDSLog_precondition(SUB, "DDS_DataWriter_get_instance_handleI", entity == ((void *)0), return handle);
  PRESPsWriter *writer = writerOfEntity(entity)->_presentationWriter;
  if (writer != nullptr) {
    PRESPsWriter_getInstanceHandle(writer, &handle);
  }
  return handle;
}

DDS_DataWriter *DDS_DataWriter_get_from_presentation_writerI(const PRESPsWriter *writer) {
  return writer != nullptr ? static_cast<DDS_DataWriter *>(PRESEntity_getUserObject(&writer->_parent.parent))
                           : nullptr;
}

DDS_Boolean DDS_DataWriter_is_instance_handle_compatible(DDS_DataWriter *self, const DDS_InstanceHandle_t *handle) {
  const char *const METHOD = "DDS_DataWriter_is_instance_handle_compatible";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, handle == ((void *)0), return DDS_BOOLEAN_FALSE);
  if (handle->isValid == 0) {
    return DDS_BOOLEAN_TRUE;
  }
  const bool keyProtected =
      (self->_presentationWriter->security.attributes.endpointSecurityAttributes & kSecurityKeyProtected) != 0;
  const bool secure = handle->isValid == kSecureHandle;
  return keyProtected == secure ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_ReturnCode_t DDS_DataWriter_get_data_protection_kindI(DDS_DataWriter *self, DDS_Long *protection_kind) {
  const char *const METHOD = "DDS_DataWriter_get_data_protection_kindI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, protection_kind == nullptr, "protection_kind", return DDS_RETCODE_BAD_PARAMETER);
  const uint32_t bits = self->_presentationWriter->security.attributes.endpointSecurityAttributes;
  *protection_kind = (bits & kSecurityKeyProtected) != 0 ? 2 : (bits & kSecurityPayloadProtected) != 0 ? 1 : 0;
  return DDS_RETCODE_OK;
}

DDS_Boolean DDS_DataWriter_check_type_nameI(DDS_DataWriter *self, const char *type_name) {
  if (self == nullptr || type_name == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  const char *own = DDS_TopicDescription_get_endpoint_type_name(&self->_topic->_description);
  return own != nullptr && std::strcmp(own, type_name) == 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_ReturnCode_t DDS_DataWriter_get_builtin_topic_key(DDS_DataWriter *self, DDS_BuiltinTopicKey_t *key) {
  const char *const METHOD = "DDS_DataWriter_get_builtin_topic_key";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, key == nullptr, "key", return DDS_RETCODE_BAD_PARAMETER);
  const MIGRtpsGuid guid = self->_presentationWriter->_parent.parent.guid;
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(key, &guid);
  return DDS_RETCODE_OK;
}

DDS_Boolean DDS_DataWriter_is_keyed(const DDS_BuiltinTopicKey_t *key) {
  DDSLog_checkParameter(SUB, "DDS_DataWriter_is_keyed", key == nullptr, "key", return DDS_BOOLEAN_FALSE);
  if (DDS_Entity_get_entity_kind_from_handleI(key) != DDS_DATAWRITER_ENTITY_KIND) {
    return DDS_BOOLEAN_FALSE;
  }
  MIGRtpsGuid guid{};
  DDS_BuiltinTopicKey_to_mig_rtps_guidI(key, &guid);
  const uint32_t kind = guid.objectId & 0xFFu;
  return kind == 0x02 || kind == 0xC2 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Publisher *DDS_DataWriter_get_publisher(DDS_DataWriter *self) {
  DDSLog_checkParameter(SUB, "DDS_DataWriter_get_publisher", self == nullptr, "self", return nullptr);
  return self->_publisher;
}

DDS_Publisher *DDS_DataWriter_get_publisherI(DDS_DataWriter *self) { return self->_publisher; }

DDS_Topic *DDS_DataWriter_get_topic(DDS_DataWriter *self) {
  DDSLog_checkParameter(SUB, "DDS_DataWriter_get_topic", self == nullptr, "self", return nullptr);
  return self->_topic;
}

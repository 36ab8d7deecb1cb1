// What the participant has learned through discovery: the handle lists of the remote
// participants, topics, publications and subscriptions, the built-in topic data of one of them,
// and the participant's protocol status. Nothing is stored: every call walks or reads the
// presentation participant or the publish/subscribe service and converts what it finds.
#include "api/domain/participant_discovered.h"

#include <cstring>

#include "api/base/api_log.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/builtin/builtin_topic_name.h"
#include "api/builtin/participant_builtin_topic.h"
#include "api/builtin/topic_builtin_topic.h"
#include "api/domain/domain_log.h"
#include "api/domain/entity.h"
#include "api/domain/participant_operation_context.h"
#include "api/domain/participant_listener_forwarders.h"
#include "api/pubsub/data_reader_remote_writers.h"
#include "api/pubsub/data_writer_matched.h"
#include "api/qos/data_qos.h"
#include "api/qos/entity_name.h"
#include "api/qos/property_qos_policy.h"
#include "api/seq/transport_info_seq.h"
#include "containers/logger.h"
#include "korvane/dds_locator.h"
#include "korvane/dds_string.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_liveliness.h"
#include "presentation/participant/remote/remote_participant_table.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_lookup.h"
#include "protocol/facade.h"
#include "rtps/interpreter.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t GROUP = 0xB4;
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, GROUP, n); }
const QEXLogMessage NOT_ENABLED = {msg(0x00), "not enabled\n"};
const QEXLogMessage ILLEGAL_OPERATION = {msg(0x01), "INTERNAL ERROR: illegal operation\n"};

// The participant entity id that ends every participant handle.
constexpr uint32_t kParticipantObjectId = 0x1C1;
// Names and type names travel through buffers of this many characters and the terminator.
constexpr DDS_Long kNameMaxLength = 255;
// Every locator list of a sample gets room for at least this many locators.
constexpr DDS_Long kMinLocators = 16;
// The presentation's reason for a topic that has no local topic (known only through discovery).
constexpr int kPresUnsupported = 0x020D1002;

bool isEnabled(DDS_DomainParticipant *self, const char *method) {
  if (DDS_Entity_is_enabled(&self->_entity)) {
    return true;
  }
  DDSLog_error(SUB, method, &NOT_ENABLED);
  return false;
}

bool isLegal(DDS_DomainParticipant *self, REDAWorker *worker, const char *method) {
  if (DDS_DomainParticipant_is_operation_legalI(self, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE, nullptr,
                                                worker)) {
    return true;
  }
  DDSLog_error(SUB, method, &ILLEGAL_OPERATION);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Handle lists
// ---------------------------------------------------------------------------------------------

// The texts of one list operation.
struct ListTexts {
  const char *sequence;
  const char *element;
  const char *room;
  const char *begin;
  const char *end;
};

// Fills seq from one walk of a table that stays locked from begin to end. walk.begin(count) opens
// it, walk.next(handle) gives the next handle (false at the end), walk.end() closes it.
template <typename Walk>
DDS_ReturnCode_t listHandles(const char *method, DDS_InstanceHandleSeq *seq, const ListTexts &texts, Walk &walk) {
  const bool owns = DDS_InstanceHandleSeq_has_ownership(seq) != DDS_BOOLEAN_FALSE;
  DDS_Long maximum = DDS_InstanceHandleSeq_get_maximum(seq);
  int32_t count = 0;
  if (!walk.begin(&count)) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, texts.begin);
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_ERROR;
  do {
    if (owns && count > maximum) {
      if (!DDS_InstanceHandleSeq_set_maximum(seq, count)) {
        DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "maximum");
        break;
      }
      maximum = count;
    }
    if (!DDS_InstanceHandleSeq_set_length(seq, 0)) {
      DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "length");
      break;
    }
    for (DDS_Long i = 0;; ++i) {
      DDS_InstanceHandle_t handle = DDS_HANDLE_NIL;
      if (!walk.next(&handle)) {
        result = DDS_RETCODE_OK;
        break;
      }
      if (i >= maximum) {
        if (owns) {
          DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, texts.room);
        } else {
          DDSLog_warning(SUB, method, &DDS_LOG_ANY_FAILURE_s, "sequence out of space");
          result = DDS_RETCODE_OUT_OF_RESOURCES;
        }
        break;
      }
      if (!DDS_InstanceHandleSeq_set_length(seq, i + 1)) {
        DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "length");
        break;
      }
      DDS_InstanceHandle_t *slot = DDS_InstanceHandleSeq_get_reference(seq, i);
      if (slot == nullptr) {
        DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, texts.element);
        break;
      }
      *slot = handle;
    }
  } while (false);
  if (!walk.end()) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, texts.end);
    result = DDS_RETCODE_ERROR;
  }
  return result;
}

// The walk over the presentation participant's remote participants, as participant handles.
struct RemoteParticipantWalk {
  PRESParticipant *participant;
  REDAWorker *worker;
  REDACursor *iterator{};
  bool begin(int32_t *count) {
    return PRESParticipant_beginGetRemoteParticipants(participant, &iterator, count, worker) != 0;
  }
  bool next(DDS_InstanceHandle_t *handle) {
    MIGRtpsGuid guid{};
    if (!PRESParticipant_getNextRemoteParticipant(participant, nullptr, iterator, &guid.prefix, worker)) {
      return false;
    }
    guid.objectId = kParticipantObjectId;
    PRESTopic_guidToInstanceHandle(handle, &guid);
    return true;
  }
  bool end() { return PRESParticipant_endGetRemoteParticipants(participant, iterator, worker) != 0; }
};

// The walk over the participant's topic types.
struct TopicTypeWalk {
  PRESParticipant *participant;
  REDAWorker *worker;
  REDACursor *iterator{};
  bool begin(int32_t *count) { return PRESParticipant_beginGetTopicTypes(participant, &iterator, count, worker) != 0; }
  bool next(DDS_InstanceHandle_t *handle) {
    return PRESParticipant_getNextTopicType(participant, nullptr, iterator, handle, worker) != 0;
  }
  bool end() { return PRESParticipant_endGetTopicTypes(participant, iterator, worker) != 0; }
};

// The walks over the service's remote writers (Writers true) or remote readers.
template <bool Writers>
struct RemoteEndpointWalk {
  PRESPsService *service;
  REDAWorker *worker;
  int includeLocal;
  REDACursor *iterator{};
  bool begin(int32_t *count) {
    return (Writers ? PRESPsService_beginGetRemoteWriters(service, &iterator, count, worker)
                    : PRESPsService_beginGetRemoteReaders(service, &iterator, count, worker)) != 0;
  }
  bool next(DDS_InstanceHandle_t *handle) {
    return (Writers ? PRESPsService_getNextRemoteWriter(service, nullptr, includeLocal, &iterator, handle, worker)
                    : PRESPsService_getNextRemoteReader(service, nullptr, includeLocal, &iterator, handle, worker)) !=
           0;
  }
  bool end() {
    return (Writers ? PRESPsService_endGetRemoteWriters(service, &iterator, worker)
                    : PRESPsService_endGetRemoteReaders(service, &iterator, worker)) != 0;
  }
};

// The frame of the participant's two walks: checks, worker, legality, context entries.
template <typename MakeWalk>
DDS_ReturnCode_t listParticipantTable(const char *method, DDS_DomainParticipant *self, DDS_InstanceHandleSeq *seq,
                                      const ListTexts &texts, int32_t number, const char *kindText,
                                      MakeWalk makeWalk) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, seq == nullptr, texts.sequence, return DDS_RETCODE_BAD_PARAMETER);
  if (!isEnabled(self, method)) return DDS_RETCODE_NOT_ENABLED;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (!isLegal(self, worker, method)) return DDS_RETCODE_ILLEGAL_OPERATION;
  DDS_DomainParticipantOperationContext context(self, &DDS_ACTIVITY_GET_DISCOVERED_s, number, kindText);
  auto walk = makeWalk(DDS_DomainParticipant_get_presentation_participantI(self), worker);
  return listHandles(method, seq, texts, walk);
}

// The frame of the service's two walks: no context entries; worker and service before legality.
template <bool Writers>
DDS_ReturnCode_t listServiceTable(const char *method, DDS_DomainParticipant *self, DDS_InstanceHandleSeq *seq,
                                  DDS_Boolean includeLocal, const ListTexts &texts) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, seq == nullptr, texts.sequence, return DDS_RETCODE_BAD_PARAMETER);
  if (!isEnabled(self, method)) return DDS_RETCODE_NOT_ENABLED;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  PRESPsService *service = DDS_DomainParticipant_get_publish_subscribe_serviceI(self);
  if (!isLegal(self, worker, method)) return DDS_RETCODE_ILLEGAL_OPERATION;
  RemoteEndpointWalk<Writers> walk{service, worker, includeLocal ? 1 : 0};
  return listHandles(method, seq, texts, walk);
}

// ---------------------------------------------------------------------------------------------
// Endpoint data
// ---------------------------------------------------------------------------------------------

// The participant record's own property and name buffers, released on every path.
class ParticipantRecord {
 public:
  ParticipantRecord() { PRESRemoteParticipantProperty_initialize(&record); }
  ~ParticipantRecord() {
    DDS_PropertyQosPolicy_finalize_presentation_policyI(&record.parameter.properties);
    DDS_EntityNameQosPolicy_finalize_presentation_policyI(&record.parameter.participantName);
  }
  ParticipantRecord(const ParticipantRecord &) = delete;
  ParticipantRecord &operator=(const ParticipantRecord &) = delete;

  PRESRemoteParticipantProperty record{};
};

}  // namespace

DDS_Long DDS_DomainParticipant_get_transport_info_list_max_lengthI(const DDS_DomainParticipant *self) {
  return self->_transportInfoListMaxLength;
}

DDS_ReturnCode_t DDS_DomainParticipant_get_discovered_participants(DDS_DomainParticipant *self,
                                                                  DDS_InstanceHandleSeq *participant_handles) {
  static const ListTexts texts = {"participant_handles", "participant_handle_ref",
                                  "remoteParticipantCount inconsistent with sequenceMaxLength",
                                  "PRESParticipant_beginGetRemoteParticipants",
                                  "PRESParticipant_endGetRemoteParticipants"};
  return listParticipantTable("DDS_DomainParticipant_get_discovered_participants", self, participant_handles, texts,
                              1, "Participant", [](PRESParticipant *participant, REDAWorker *worker) {
                                return RemoteParticipantWalk{participant, worker};
                              });
}

DDS_ReturnCode_t DDS_DomainParticipant_get_discovered_topics(DDS_DomainParticipant *self,
                                                            DDS_InstanceHandleSeq *topic_handles) {
  static const ListTexts texts = {"topic_handles", "topic_handle_ref", "topicCount inconsistent with sequenceMaxLength",
                                  "PRESParticipant_beginGetTopicTypes", "PRESParticipant_endGetTopicTypes"};
  return listParticipantTable("DDS_DomainParticipant_get_discovered_topics", self, topic_handles, texts, 4, "Topic",
                              [](PRESParticipant *participant, REDAWorker *worker) {
                                return TopicTypeWalk{participant, worker};
                              });
}

DDS_ReturnCode_t DDS_DomainParticipant_get_publications(DDS_DomainParticipant *self,
                                                       DDS_InstanceHandleSeq *publication_handles,
                                                       DDS_Boolean include_local_endpoints) {
  static const ListTexts texts = {"publication_handles", "publication_handle_ref",
                                  "remoteWritersCount inconsistent with sequenceMaxLength",
                                  "PRESPsWriter_beginGetRemoteWriters", "PRESPsService_endGetRemoteWriters"};
  return listServiceTable<true>("DDS_DomainParticipant_get_publications", self, publication_handles,
                                include_local_endpoints, texts);
}

DDS_ReturnCode_t DDS_DomainParticipant_get_subscriptions(DDS_DomainParticipant *self,
                                                        DDS_InstanceHandleSeq *subscription_handles,
                                                        DDS_Boolean include_local_endpoints) {
  static const ListTexts texts = {"subscription_handles", "subscription_handle_ref",
                                  "remoteReadersCount inconsistent with sequenceMaxLength",
                                  "PRESPsWriter_beginGetRemoteReaders", "PRESPsService_endGetRemoteReaders"};
  return listServiceTable<false>("DDS_DomainParticipant_get_subscriptions", self, subscription_handles,
                                 include_local_endpoints, texts);
}

DDS_ReturnCode_t DDS_DomainParticipant_get_discovered_participant_data(DDS_DomainParticipant *self,
                                                                      DDS_ParticipantBuiltinTopicData *participant_data,
                                                                      const DDS_InstanceHandle_t *participant_handle) {
  static const char *const METHOD = "DDS_DomainParticipant_get_discovered_participant_data";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, participant_data == nullptr, "participant_data",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD,
                        participant_handle == nullptr || participant_handle->isValid == 0 ||
                            DDS_InstanceHandle_to_guidI(participant_handle).objectId != kParticipantObjectId,
                        "participant_handle", return DDS_RETCODE_BAD_PARAMETER);
  const MIGRtpsGuid guid = DDS_InstanceHandle_to_guidI(participant_handle);
  if (!isEnabled(self, METHOD)) return DDS_RETCODE_NOT_ENABLED;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  DDS_DomainParticipantOperationContext context(self, &DDS_ACTIVITY_GET_DISCOVERED_DATA_s, 1, "Participant");
  ParticipantRecord holder;
  PRESParticipantParameter &p = holder.record.parameter;
  if (DDS_UserDataQosPolicy_setup_presentation_policyI(&participant_data->user_data, &p.userData,
                                                      self->_participantUserDataMaxLength) != 0) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "user_data");
    return DDS_RETCODE_ERROR;
  }
  if (DDS_EntityNameQosPolicy_setup_presentation_policyI(&participant_data->participant_name, &p.participantName,
                                                         kNameMaxLength) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "participant_name");
    return DDS_RETCODE_ERROR;
  }
  if (DDS_TransportInfoSeq_setup_sequenceI(&participant_data->transport_info, &p.transportInfo,
                                           DDS_DomainParticipant_get_transport_info_list_max_lengthI(self)) !=
      DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "transport_info");
    return DDS_RETCODE_ERROR;
  }
  if (DDS_PropertyQosPolicy_setup_presentation_policyI(&p.properties, self->_participantPropertyListMaxLength,
                                                       self->_participantPropertyStringMaxLength) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "property");
    return DDS_RETCODE_ERROR;
  }
  if (!PRESParticipant_getRemoteParticipantProperty(DDS_DomainParticipant_get_presentation_participantI(self),
                                                    &holder.record, &guid.prefix, worker)) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "discovered_participant_data");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  struct {
    DDS_LocatorSeq *list;
    const char *name;
  } const locators[] = {{&participant_data->metatraffic_unicast_locators, "metatraffic_unicast_locators"},
                        {&participant_data->metatraffic_multicast_locators, "metatraffic_multicast_locators"},
                        {&participant_data->default_unicast_locators, "default_unicast_locators"}};
  for (const auto &l : locators) {
    if (DDS_LocatorSeq_ensure_maximum(l.list, kMinLocators) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, l.name);
      return DDS_RETCODE_ERROR;
    }
  }
  const DDS_ReturnCode_t result = DDS_ParticipantBuiltinTopicData_copy_from_presentation_propertyI(participant_data, &p);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "participant_data");
    return result;
  }
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(&participant_data->key, &guid);
  DDS_BuiltinTopicKey_set_object_idI(&participant_data->key, kParticipantObjectId);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipant_get_discovered_topic_data(DDS_DomainParticipant *self,
                                                                DDS_TopicBuiltinTopicData *topic_data,
                                                                const DDS_InstanceHandle_t *topic_handle) {
  static const char *const METHOD = "DDS_DomainParticipant_get_discovered_topic_data";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, topic_data == nullptr, "topic_data", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, topic_handle == nullptr || topic_handle->isValid == 0, "topic_handle",
                        return DDS_RETCODE_BAD_PARAMETER);
  if (!isEnabled(self, METHOD)) return DDS_RETCODE_NOT_ENABLED;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (!isLegal(self, worker, METHOD)) return DDS_RETCODE_ILLEGAL_OPERATION;
  DDS_DomainParticipantOperationContext context(self, &DDS_ACTIVITY_GET_DISCOVERED_DATA_s, 4, "Topic");
  PRESTopicProperty record{};
  PRESTopicProperty_getDefault(&record);
  record.mutable_part.topicData = PRESSequenceOctet{};
  if (DDS_TopicDataQosPolicy_setup_presentation_policyI(&topic_data->topic_data, &record.mutable_part.topicData,
                                                       self->_topicDataMaxLength) != 0) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "topic_data");
    return DDS_RETCODE_ERROR;
  }
  // The participant writes the names into buffers of its required size; the sample's strings
  // receive the texts afterwards, whatever their own size.
  char name[kNameMaxLength + 1] = {};
  char typeName[kNameMaxLength + 1] = {};
  int failReason = PRES_RETCODE_ERROR;
  const int found = PRESParticipant_getTopicPropertyByHandle(DDS_DomainParticipant_get_presentation_participantI(self),
                                                             &failReason, &record, name, kNameMaxLength, typeName,
                                                             kNameMaxLength, topic_handle, worker);
  name[kNameMaxLength] = '\0';
  typeName[kNameMaxLength] = '\0';
  if (name[0] != '\0' || typeName[0] != '\0' || found) {
    if (!DDS_BuiltinTopicData_copy_nameI(&topic_data->name, name, METHOD, SUB, "name") ||
        !DDS_BuiltinTopicData_copy_nameI(&topic_data->type_name, typeName, METHOD, SUB, "type_name")) {
      return DDS_RETCODE_ERROR;
    }
  }
  if (!found) {
    if (failReason == kPresUnsupported) {
      DDSLog_warning(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "discovered_topic_data (remote)");
      return DDS_RETCODE_UNSUPPORTED;
    }
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "discovered_topic_data");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  const DDS_ReturnCode_t result = DDS_TopicBuiltinTopicData_copy_from_presentation_propertyI(topic_data, &record);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "topic_data");
    return result;
  }
  const MIGRtpsGuid key = DDS_InstanceHandle_to_guidI(topic_handle);
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(&topic_data->key, &key);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipant_get_publication_data(DDS_DomainParticipant *self,
                                                           DDS_PublicationBuiltinTopicData *publication_data,
                                                           const DDS_InstanceHandle_t *publication_handle) {
  static const char *const METHOD = "DDS_DomainParticipant_get_publication_data";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, publication_data == nullptr, "publication_data",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, publication_handle == nullptr || publication_handle->isValid == 0,
                        "publication_handle", return DDS_RETCODE_BAD_PARAMETER);
  if (!isEnabled(self, METHOD)) return DDS_RETCODE_NOT_ENABLED;
  // The writer as discovered, matched with no reader in particular; its data bounded by the
  // participant's writer and publisher limits.
  const MIGRtpsGuid guid = DDS_InstanceHandle_to_guidI(publication_handle);
  int failReason = PRES_RETCODE_OK;
  return DDS_PublicationBuiltinTopicData_from_remote_writerI(publication_data, self, nullptr, &guid, &failReason, METHOD,
                                                             SUB, QEXLog_LEVEL_ERROR);
}

DDS_ReturnCode_t DDS_DomainParticipant_get_subscription_data(DDS_DomainParticipant *self,
                                                            DDS_SubscriptionBuiltinTopicData *subscription_data,
                                                            const DDS_InstanceHandle_t *subscription_handle) {
  static const char *const METHOD = "DDS_DomainParticipant_get_subscription_data";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, subscription_data == nullptr, "subscription_data",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, subscription_handle == nullptr || subscription_handle->isValid == 0,
                        "subscription_handle", return DDS_RETCODE_BAD_PARAMETER);
  if (!isEnabled(self, METHOD)) return DDS_RETCODE_NOT_ENABLED;
  // The reader as discovered, matched with no writer in particular.
  const MIGRtpsGuid guid = DDS_InstanceHandle_to_guidI(subscription_handle);
  int failReason = PRES_RETCODE_OK;
  return DDS_SubscriptionBuiltinTopicData_from_remote_readerI(subscription_data, self, nullptr, &guid, &failReason,
                                                              METHOD, SUB, QEXLog_LEVEL_ERROR);
}

DDS_ReturnCode_t DDS_DomainParticipant_get_participant_protocol_status_ex(DDS_DomainParticipant *self,
                                                                         DDS_DomainParticipantProtocolStatus *status,
                                                                         DDS_Boolean clear_change) {
  static const char *const METHOD = "DDS_DomainParticipant_get_participant_protocol_status_ex";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, status == nullptr, "status", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (!isLegal(self, worker, METHOD)) return DDS_RETCODE_ILLEGAL_OPERATION;
  MIGInterpreterStat statistics{};
  statistics.lastCorruptedMessageTime.sec = -1;
  statistics.lastCorruptedMessageTime.frac = 0;
  COMMENDFacade *facade = PRESParticipant_getFacade(DDS_DomainParticipant_get_presentation_participantI(self));
  if (facade != nullptr && facade->interpreter != nullptr) {
    MIGInterpreter_getStat(facade->interpreter, &statistics, clear_change ? 1 : 0, worker);
  }
  DDS_DomainParticipantProtocolStatus_from_presentation_status(status, &statistics);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipant_get_participant_protocol_status(DDS_DomainParticipant *self,
                                                                      DDS_DomainParticipantProtocolStatus *status) {
  static const char *const METHOD = "DDS_DomainParticipant_get_participant_protocol_status";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, status == nullptr, "status", return DDS_RETCODE_BAD_PARAMETER);
  return DDS_DomainParticipant_get_participant_protocol_status_ex(self, status, DDS_BOOLEAN_TRUE);
}

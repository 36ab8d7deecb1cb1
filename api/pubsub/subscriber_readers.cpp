// The walk over a subscriber's readers (all of them, or those holding samples in given states),
// the look-ups by subscription name and by built-in topic key, the notification of its readers,
// and its coherent-access brackets.
#include <cstring>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/entity_listing.h"
#include "api/domain/participant_listener_forwarders.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/group_settings_support.h"
#include "api/pubsub/subscriber.h"
#include "api/pubsub/subscriber_log.h"
#include "api/pubsub/subscriber_lookup.h"
#include "containers/logger.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_reader_qos_operations.h"
#include "korvane/dds_entity_sequences.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_types.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_group.h"
#include "presentation/service/records/local_endpoint.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
constexpr uint32_t GROUP = 0xD1;
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, GROUP, n); }
const QEXLogMessage NOT_ENABLED = {msg(0x00), "not enabled\n"};
const QEXLogMessage LOCK_ENTITY_FAILED = {msg(0x01), "ERROR: failed to lock entity\n"};
const QEXLogMessage UNLOCK_ENTITY_FAILED = {msg(0x02), "ERROR: failed to unlock entity\n"};

constexpr DDS_UnsignedLong kAnyState = 0xFFFF;

bool operationLegal(DDS_Subscriber *self, const char *method) {
  DDS_DomainParticipant *participant = self->_entity._participant;
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE,
                                                 nullptr, DDS_DomainParticipant_get_workerI(participant))) {
    DDSLog_error(SUB, method, &DDS_SUBSCRIBER_LOG_ILLEGAL_OPERATION);
    return false;
  }
  return true;
}

// The checks of the operations that need an enabled subscriber: OK or the refusal, logged.
DDS_ReturnCode_t enabledAndLegal(DDS_Subscriber *self, const char *method) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (!DDS_Entity_is_enabled(&self->_entity)) {
    DDSLog_error(SUB, method, &NOT_ENABLED);
    return DDS_RETCODE_NOT_ENABLED;
  }
  return operationLegal(self, method) ? DDS_RETCODE_OK : DDS_RETCODE_ILLEGAL_OPERATION;
}

// A state mask as the presentation layer reads it: the any-state mask is every bit; otherwise
// only the bits it knows, each at its own place.
uint32_t presentationMask(DDS_UnsignedLong mask, uint32_t known) {
  return mask == kAnyState ? 0xFFFFFFFFu : static_cast<uint32_t>(mask) & known;
}

// Fills readers with the subscriber's readers (those holding samples in the masks with
// filterByState): the shared body of get_datareaders and get_all_datareaders.
DDS_ReturnCode_t collectReaders(const char *method, DDS_Subscriber *self, DDS_DataReaderSeq *readers,
                                DDS_Boolean filterByState, DDS_UnsignedLong sampleStates,
                                DDS_UnsignedLong viewStates, DDS_UnsignedLong instanceStates) {
  const bool owner = DDS_DataReaderSeq_has_ownership(readers);
  DDS_Long maximum = DDS_DataReaderSeq_get_maximum(readers);
  void *iterator = nullptr;
  DDS_Long count = 0;
  DDS_ReturnCode_t result = DDS_Subscriber_begin_get_datareadersI(self, &iterator, &count);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "DDS_Subscriber_begin_get_datareadersI");
    return result;
  }
  if (owner && maximum < count) {
    if (!DDS_DataReaderSeq_set_maximum(readers, count)) {
      DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "maximum");
      result = DDS_RETCODE_ERROR;
    } else {
      maximum = count;
    }
  }
  if (result == DDS_RETCODE_OK && !DDS_DataReaderSeq_set_length(readers, 0)) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "length");
    result = DDS_RETCODE_ERROR;
  }
  DDS_Long length = 0;
  while (result == DDS_RETCODE_OK) {
    DDS_ReturnCode_t nextResult = DDS_RETCODE_OK;
    DDS_DataReader *reader = DDS_Subscriber_get_next_readerI(self, &nextResult, iterator, filterByState,
                                                             sampleStates, viewStates, instanceStates);
    if (reader == nullptr) {
      if (nextResult != DDS_RETCODE_OK) {
        DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "DDS_Subscriber_get_next_readerI");
        result = nextResult;
      }
      break;
    }
    result = DDSEntityListing_appendI(SUB, method, readers, &DDS_DataReaderSeq_set_length,
                                      &DDS_DataReaderSeq_get_reference, &length, maximum, owner,
                                      [reader] { return reader; }, "dds_reader_ref", "userdata");
  }
  const DDS_ReturnCode_t ended = DDS_Subscriber_end_get_datareadersI(self, iterator);
  if (ended != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "DDS_Subscriber_end_get_datareadersI");
    result = ended;
  }
  return result;
}

// The group and worker of the walk's steps, or false after logging the missing one.
bool groupAndWorker(DDS_Subscriber *self, const char *method, REDAWorker **worker) {
  if (self->_presentationReaderGroup == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "presSubscriber");
    return false;
  }
  *worker = DDS_DomainParticipant_get_workerI(self->_entity._participant);
  if (*worker == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "worker");
    return false;
  }
  return true;
}

// begin_access and end_access: the checks, then the presentation's bracket.
DDS_ReturnCode_t accessBracket(const char *method, DDS_Subscriber *self, const QEXLogMessage *activity,
                               int (*bracket)(PRESPsReaderGroup *, int *, REDAWorker *)) {
  const DDS_ReturnCode_t refusal = enabledAndLegal(self, method);
  if (refusal != DDS_RETCODE_OK) {
    return refusal;
  }
  DDS_GroupActivityScope context(&self->_entity, activity);
  REDAWorker *worker = nullptr;
  if (!groupAndWorker(self, method, &worker)) {
    return DDS_RETCODE_ERROR;
  }
  int failReason = PRES_RETCODE_OK;
  if (!bracket(self->_presentationReaderGroup, &failReason, worker)) {
    return DDS_ReturnCode_from_presentation_return_codeI(failReason == PRES_RETCODE_OK ? PRES_RETCODE_ERROR
                                                                                      : failReason);
  }
  return DDS_RETCODE_OK;
}
}  // namespace

DDS_ReturnCode_t DDS_Subscriber_begin_get_datareadersI(DDS_Subscriber *self, void **iterator,
                                                       DDS_Long *reader_count) {
  const char *const METHOD = "DDS_Subscriber_begin_get_datareadersI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, iterator == nullptr, "iterator", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = nullptr;
  if (!groupAndWorker(self, METHOD, &worker)) {
    return DDS_RETCODE_ERROR;
  }
  int32_t count = 0;
  if (!PRESPsReaderGroup_beginGetPsReaders(self->_presentationReaderGroup, iterator, &count, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "PRESPsReaderGroup_beginGetPsReaders");
    return DDS_RETCODE_ERROR;
  }
  if (reader_count != nullptr) {
    *reader_count = count;
  }
  return DDS_RETCODE_OK;
}

DDS_DataReader *DDS_Subscriber_get_next_readerI(DDS_Subscriber *self, DDS_ReturnCode_t *rc, void *iterator,
                                                DDS_Boolean filter_by_state, DDS_UnsignedLong sample_states,
                                                DDS_UnsignedLong view_states, DDS_UnsignedLong instance_states) {
  const char *const METHOD = "DDS_Subscriber_get_next_readerI";
  if (rc != nullptr) {
    *rc = DDS_RETCODE_ERROR;
  }
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  REDAWorker *worker = nullptr;
  if (!groupAndWorker(self, METHOD, &worker)) {
    return nullptr;
  }
  int failReason = PRES_RETCODE_OK;
  PRESPsReader *next = PRESPsReaderGroup_getNextPsReader(
      self->_presentationReaderGroup, &failReason, iterator, filter_by_state ? 1 : 0,
      presentationMask(sample_states, 0x3), presentationMask(view_states, 0x3),
      presentationMask(instance_states, 0x7), worker);
  if (next == nullptr) {
    if (rc != nullptr) {
      *rc = DDS_ReturnCode_from_presentation_return_codeI(failReason);
    }
    return nullptr;
  }
  DDS_DataReader *reader = DDS_DataReader_get_from_presentation_readerI(next);
  if (reader == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "userdata");
    return nullptr;
  }
  if (rc != nullptr) {
    *rc = DDS_RETCODE_OK;
  }
  return reader;
}

DDS_ReturnCode_t DDS_Subscriber_end_get_datareadersI(DDS_Subscriber *self, void *iterator) {
  const char *const METHOD = "DDS_Subscriber_end_get_datareadersI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  REDAWorker *worker = nullptr;
  if (!groupAndWorker(self, METHOD, &worker)) {
    return DDS_RETCODE_ERROR;
  }
  if (!PRESPsReaderGroup_endGetPsReaders(self->_presentationReaderGroup, iterator, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "PRESPsReaderGroup_endGetPsReaders");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_Subscriber_get_datareaders(DDS_Subscriber *self, DDS_DataReaderSeq *readers,
                                                DDS_UnsignedLong sample_states, DDS_UnsignedLong view_states,
                                                DDS_UnsignedLong instance_states) {
  const char *const METHOD = "DDS_Subscriber_get_datareaders";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, readers == nullptr, "reader", return DDS_RETCODE_BAD_PARAMETER);
  const DDS_ReturnCode_t refusal = enabledAndLegal(self, METHOD);
  if (refusal != DDS_RETCODE_OK) {
    return refusal;
  }
  DDS_GroupActivityScope context(&self->_entity, &DDS_ACTIVITY_GET_READERS);
  return collectReaders(METHOD, self, readers, DDS_BOOLEAN_TRUE, sample_states, view_states, instance_states);
}

DDS_ReturnCode_t DDS_Subscriber_get_all_datareaders(DDS_Subscriber *self, DDS_DataReaderSeq *readers) {
  const char *const METHOD = "DDS_Subscriber_get_all_datareaders";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, readers == nullptr, "reader", return DDS_RETCODE_BAD_PARAMETER);
  if (!operationLegal(self, METHOD)) {
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  DDS_GroupActivityScope context(&self->_entity, &DDS_ACTIVITY_GET_ALL_READERS);
  return collectReaders(METHOD, self, readers, DDS_BOOLEAN_FALSE, 0, 0, 0);
}

DDS_DataReader *DDS_Subscriber_get_builtin_datareader_by_builtin_topic_key(DDS_Subscriber *self,
                                                                          const DDS_BuiltinTopicKey_t *key) {
  const char *const METHOD = "DDS_Subscriber_get_builtin_datareader_by_builtin_topic_key";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, key == nullptr, "key", return nullptr);
  if (!operationLegal(self, METHOD)) {
    return nullptr;
  }
  MIGRtpsGuid guid{};
  DDS_BuiltinTopicKey_to_mig_rtps_guidI(key, &guid);
  DDS_GroupActivityScope context(&self->_entity, &DDS_ACTIVITY_LOOKUP_DR_s, 0, "builtin topic key");
  PRESPsReaderGroup *readerGroup = self->_presentationReaderGroup;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self->_entity._participant);
  if (readerGroup == nullptr || worker == nullptr) {
    return nullptr;
  }
  PRESGroup *group = &readerGroup->_parent;
  PRESLocalEndpoint *endpoint = group->service->lookupEndpointByGuidFromGroup(group->service, group, &guid, worker);
  return endpoint != nullptr ? DDS_DataReader_get_from_presentation_readerI(reinterpret_cast<PRESPsReader *>(endpoint))
                             : nullptr;
}

DDS_DataReader *DDS_Subscriber_lookup_datareader_by_name(DDS_Subscriber *self, const char *name) {
  const char *const METHOD = "DDS_Subscriber_lookup_datareader_by_name";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  if (name == nullptr) {
    return nullptr;
  }
  if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOCK_ENTITY_FAILED);
    return nullptr;
  }
  DDS_DataReader *found = nullptr;
  DDS_DataReaderSeq readers;
  if (DDS_Subscriber_get_all_datareaders(self, &readers) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "DataReaders");
  } else {
    DDS_DataReaderQos qos;
    DDS_DataReaderQos_initialize(&qos);
    const DDS_Long length = DDS_DataReaderSeq_get_length(&readers);
    for (DDS_Long i = 0; i < length && found == nullptr; ++i) {
      DDS_DataReader *reader = *DDS_DataReaderSeq_get_reference(&readers, i);
      if (DDS_DataReader_get_qos(reader, &qos) != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "DataReaderQos");
        break;
      }
      if (qos.subscription_name.name != nullptr && std::strcmp(qos.subscription_name.name, name) == 0) {
        found = reader;
      }
    }
    DDS_DataReaderQos_finalize(&qos);
  }
  DDS_DataReaderSeq_finalize(&readers);
  if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &UNLOCK_ENTITY_FAILED);
  }
  return found;
}

DDS_ReturnCode_t DDS_Subscriber_notify_datareaders(DDS_Subscriber *self) {
  const char *const METHOD = "DDS_Subscriber_notify_datareaders";
  const DDS_ReturnCode_t refusal = enabledAndLegal(self, METHOD);
  if (refusal != DDS_RETCODE_OK) {
    return refusal;
  }
  DDS_GroupActivityScope context(&self->_entity, &DDS_ACTIVITY_NOTIFY_READERS);
  REDAWorker *worker = nullptr;
  if (!groupAndWorker(self, METHOD, &worker)) {
    return DDS_RETCODE_ERROR;
  }
  if (!PRESPsReaderGroup_notifyPsReaders(self->_presentationReaderGroup, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "notify DataReaders");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_Subscriber_begin_access(DDS_Subscriber *self) {
  return accessBracket("DDS_Subscriber_begin_access", self, &DDS_ACTIVITY_BEGIN_ACCESS, &PRESPsReaderGroup_beginAccess);
}

DDS_ReturnCode_t DDS_Subscriber_end_access(DDS_Subscriber *self) {
  return accessBracket("DDS_Subscriber_end_access", self, &DDS_ACTIVITY_END_ACCESS, &PRESPsReaderGroup_endAccess);
}

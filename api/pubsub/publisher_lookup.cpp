// The walk over a publisher's writers, the list of all of them, and the look-ups by topic name,
// by publication name and by built-in topic key.
#include <cstring>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity_listing.h"
#include "api/domain/entity.h"
#include "api/domain/participant_listener_forwarders.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/group_settings_support.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/publisher_log.h"
#include "containers/logger.h"
#include "korvane/dds_data_writer.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_types.h"
#include "presentation/pres_log.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/writer/publisher_group.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;

PRESGroup *groupOf(DDS_Publisher *publisher) {
  return publisher->_presentationWriterGroup != nullptr ? &publisher->_presentationWriterGroup->_parent : nullptr;
}

bool operationLegal(DDS_Publisher *self, const char *method) {
  DDS_DomainParticipant *participant = self->_entity._participant;
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE,
                                                 nullptr, DDS_DomainParticipant_get_workerI(participant))) {
    DDSLog_error(SUB, method, &DDS_PUBLISHER_LOG_ILLEGAL_OPERATION);
    return false;
  }
  return true;
}

DDS_DataWriter *writerOfEndpoint(PRESLocalEndpoint *endpoint) {
  return endpoint != nullptr ? DDS_DataWriter_get_from_presentation_writerI(reinterpret_cast<PRESPsWriter *>(endpoint))
                             : nullptr;
}
}  // namespace

DDS_ReturnCode_t DDS_Publisher_begin_get_datawritersI(DDS_Publisher *self, REDACursor **iterator,
                                                      DDS_Long *writer_count) {
  const char *const METHOD = "DDS_Publisher_begin_get_datawritersI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, iterator == nullptr, "iterator", return DDS_RETCODE_BAD_PARAMETER);
  if (self->_presentationWriterGroup == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "presPublisher");
    return DDS_RETCODE_ERROR;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self->_entity._participant);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  int32_t count = 0;
  if (!PRESPsWriterGroup_beginGetPsWriters(self->_presentationWriterGroup, iterator, &count, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "PRESPsWriterGroup_beginGetPsWriters");
    return DDS_RETCODE_ERROR;
  }
  if (writer_count != nullptr) {
    *writer_count = count;
  }
  return DDS_RETCODE_OK;
}

DDS_DataWriter *DDS_Publisher_get_next_writerI(DDS_Publisher *self, DDS_ReturnCode_t *rc, REDACursor *iterator) {
  const char *const METHOD = "DDS_Publisher_get_next_writerI";
  if (rc != nullptr) {
    *rc = DDS_RETCODE_ERROR;
  }
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || iterator == ((void *)0), return nullptr);
  if (self->_presentationWriterGroup == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "presPublisher");
    return nullptr;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self->_entity._participant);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return nullptr;
  }
  int32_t failReason = PRES_RETCODE_OK;
  PRESPsWriter *next = PRESPsWriterGroup_getNextPsWriter(self->_presentationWriterGroup, &failReason, iterator, worker);
  if (next == nullptr) {
    if (rc != nullptr) {
      *rc = DDS_ReturnCode_from_presentation_return_codeI(failReason);
    }
    return nullptr;
  }
  DDS_DataWriter *writer = DDS_DataWriter_get_from_presentation_writerI(next);
  if (writer == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "userdata");
    return nullptr;
  }
  if (rc != nullptr) {
    *rc = DDS_RETCODE_OK;
  }
  return writer;
}

DDS_ReturnCode_t DDS_Publisher_end_get_datawritersI(DDS_Publisher *self, REDACursor *iterator) {
  const char *const METHOD = "DDS_Publisher_end_get_datawritersI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  if (self->_presentationWriterGroup == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "presPublisher");
    return DDS_RETCODE_ERROR;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self->_entity._participant);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  if (!PRESPsWriterGroup_endGetPsWriters(self->_presentationWriterGroup, iterator, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "PRESPsWriterGroup_endGetPsWriters");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_Publisher_get_all_datawriters(DDS_Publisher *self, DDS_DataWriterSeq *writers) {
  const char *const METHOD = "DDS_Publisher_get_all_datawriters";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, writers == nullptr, "writer", return DDS_RETCODE_BAD_PARAMETER);
  if (!operationLegal(self, METHOD)) {
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  DDS_GroupActivityScope context(&self->_entity, &DDS_ACTIVITY_GET_ALL_WRITERS, 0, "");
  const bool owner = DDS_DataWriterSeq_has_ownership(writers);
  DDS_Long maximum = DDS_DataWriterSeq_get_maximum(writers);
  REDACursor *iterator = nullptr;
  DDS_Long count = 0;
  DDS_ReturnCode_t result = DDS_Publisher_begin_get_datawritersI(self, &iterator, &count);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "DDS_Publisher_begin_get_datawritersI");
    return result;
  }
  if (owner && maximum < count) {
    if (!DDS_DataWriterSeq_set_maximum(writers, count)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "maximum");
      result = DDS_RETCODE_ERROR;
    } else {
      maximum = count;
    }
  }
  if (result == DDS_RETCODE_OK && !DDS_DataWriterSeq_set_length(writers, 0)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "length");
    result = DDS_RETCODE_ERROR;
  }
  DDS_Long length = 0;
  while (result == DDS_RETCODE_OK) {
    DDS_ReturnCode_t nextResult = DDS_RETCODE_OK;
    DDS_DataWriter *writer = DDS_Publisher_get_next_writerI(self, &nextResult, iterator);
    if (writer == nullptr) {
      if (nextResult != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "DDS_Publisher_get_next_writerI");
        result = nextResult;
      }
      break;
    }
    result = DDSEntityListing_appendI(SUB, METHOD, writers, &DDS_DataWriterSeq_set_length,
                                      &DDS_DataWriterSeq_get_reference, &length, maximum, owner,
                                      [writer] { return writer; }, "dds_writer_ref", "userdata");
  }
  const DDS_ReturnCode_t ended = DDS_Publisher_end_get_datawritersI(self, iterator);
  if (ended != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "DDS_Publisher_end_get_datawritersI");
    result = ended;
  }
  return result;
}

DDS_DataWriter *DDS_Publisher_lookup_datawriter(DDS_Publisher *self, const char *topic_name) {
  const char *const METHOD = "DDS_Publisher_lookup_datawriter";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, topic_name == nullptr, "topic_name", return nullptr);
  if (!operationLegal(self, METHOD)) {
    return nullptr;
  }
  DDS_GroupActivityScope context(&self->_entity, &DDS_ACTIVITY_LOOKUP_DW_s, 0,
                                 topic_name != nullptr ? topic_name : "");
  PRESGroup *group = groupOf(self);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self->_entity._participant);
  if (group == nullptr || worker == nullptr) {
    return nullptr;
  }
  return writerOfEndpoint(group->service->lookupEndpointFromGroup(group->service, group, topic_name, worker));
}

DDS_DataWriter *DDS_Publisher_lookup_datawriter_by_builtin_topic_key(DDS_Publisher *self,
                                                                    const DDS_BuiltinTopicKey_t *key) {
  const char *const METHOD = "DDS_Publisher_lookup_datawriter_by_builtin_topic_key";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, key == nullptr, "key", return nullptr);
  if (!operationLegal(self, METHOD)) {
    return nullptr;
  }
  MIGRtpsGuid guid{};
  DDS_BuiltinTopicKey_to_mig_rtps_guidI(key, &guid);
  DDS_GroupActivityScope context(&self->_entity, &DDS_ACTIVITY_LOOKUP_DW_s, 0, "builtin topic key");
  PRESGroup *group = groupOf(self);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self->_entity._participant);
  if (group == nullptr || worker == nullptr) {
    return nullptr;
  }
  return writerOfEndpoint(group->service->lookupEndpointByGuidFromGroup(group->service, group, &guid, worker));
}

DDS_DataWriter *DDS_Publisher_lookup_datawriter_by_name(DDS_Publisher *self, const char *name) {
  const char *const METHOD = "DDS_Publisher_lookup_datawriter_by_name";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, name == nullptr, "datawriter_name", return nullptr);
  if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_PUBLISHER_LOG_LOCK_ENTITY_FAILED);
    return nullptr;
  }
  DDS_DataWriter *found = nullptr;
  DDS_DataWriterSeq writers;
  if (DDS_Publisher_get_all_datawriters(self, &writers) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "DataWriters");
  } else {
    DDS_DataWriterQos qos;
    DDS_DataWriterQos_initialize(&qos);
    const DDS_Long length = DDS_DataWriterSeq_get_length(&writers);
    for (DDS_Long i = 0; i < length && found == nullptr; ++i) {
      DDS_DataWriter *writer = *DDS_DataWriterSeq_get_reference(&writers, i);
      if (DDS_DataWriter_get_qos(writer, &qos) != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "DataWriterQos");
        break;
      }
      if (qos.publication_name.name != nullptr && std::strcmp(qos.publication_name.name, name) == 0) {
        found = writer;
      }
    }
    DDS_DataWriterQos_finalize(&qos);
  }
  DDS_DataWriterSeq_finalize(&writers);
  if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_PUBLISHER_LOG_UNLOCK_ENTITY_FAILED);
  }
  return found;
}

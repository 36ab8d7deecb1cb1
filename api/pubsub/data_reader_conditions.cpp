// The reader's condition operations: creating read, query and index conditions, listing and
// deleting them, and the indexes that index conditions name.
#include <cstdint>

#include "api/base/api_log.h"
#include "api/base/index_condition.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/endpoint_roads.h"
#include "api/pubsub/read_condition.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_read_condition.h"
#include "presentation/reader/reader_index_conditions.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
constexpr uint32_t G = 0x7D;
// Combines the module, this file's group and n into one message id, so each message below needs
// its own n within the group.
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, G, n); }
const QEXLogMessage ILLEGAL_OPERATION = {msg(0x00), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage LOCK_ENTITY_FAILURE = {msg(0x01), "ERROR: failed to lock entity\n"};
const QEXLogMessage UNLOCK_ENTITY_FAILURE = {msg(0x02), "ERROR: failed to unlock entity\n"};

// The low 16 bits all set. The creation calls without a params structure pass it as their stream
// kinds; the _w_params forms pass the caller's stream_kinds instead.
constexpr DDS_UnsignedLong kAnyStream = 0xFFFFu;

// Asks the participant whether the calling thread's worker may operate on the reader's exclusive
// area. A refusal is logged under the caller's method name, and the caller picks its own return
// value for it.
bool operationLegal(DDS_DataReader *self, const char *method) {
  DDS_DomainParticipant *participant = self->_entity._participant;
  if (DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE, nullptr,
                                                DDS_DomainParticipant_get_workerI(participant))) {
    return true;
  }
  DDSLog_error(SUB, method, &ILLEGAL_OPERATION);
  return false;
}

// Runs create inside the reader's contexts for a condition creation, after the legal check.
template <typename Create>
DDS_ReadCondition *createCondition(DDS_DataReader *self, const char *method, Create create) {
  // self is tested before anything else because both the legality check and the scope below read
  // through it. Neither runs for a null reader.
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return nullptr);
  if (!operationLegal(self, method)) return nullptr;
  // The scope object lives until create has returned, so whatever create logs or does falls within
  // the activity. It must stay a named local: a temporary would end before create runs.
  DDS_EndpointActivityScope scope(&self->_entity, self->_topicDescription, &DDS_ACTIVITY_CREATE_CONDITION_s, 0,
                                  "READ");
  // The query and index forms pass through this DDS_ReadCondition pointer too, and a null from
  // create reaches the application unchanged.
  return create();
}

}  // namespace

DDS_ReadCondition *DDS_DataReader_create_readcondition(DDS_DataReader *self, DDS_SampleStateMask sample_states,
                                                       DDS_ViewStateMask view_states,
                                                       DDS_InstanceStateMask instance_states) {
  // The lambda may capture by reference because createCondition calls it before returning and does
  // not keep it.
  return createCondition(self, "DDS_DataReader_create_readcondition", [&] {
    return DDS_ReadCondition_createI(self, sample_states, view_states, instance_states, kAnyStream);
  });
}

DDS_ReadCondition *DDS_DataReader_create_readcondition_w_params(DDS_DataReader *self,
                                                                const DDS_ReadConditionParams *params) {
  const char *const METHOD = "DDS_DataReader_create_readcondition_w_params";
  // params is checked here, ahead of self, because createCondition knows nothing of it and the
  // lambda reads its fields. With both null, the log names params.
  DDSLog_checkParameter(SUB, METHOD, params == nullptr, "params", return nullptr);
  return createCondition(self, METHOD, [&] {
    return DDS_ReadCondition_createI(self, params->sample_states, params->view_states, params->instance_states,
                                     params->stream_kinds);
  });
}

DDS_QueryCondition *DDS_DataReader_create_querycondition(DDS_DataReader *self, DDS_SampleStateMask sample_states,
                                                         DDS_ViewStateMask view_states,
                                                         DDS_InstanceStateMask instance_states,
                                                         const char *query_expression,
                                                         const DDS_StringSeq *query_parameters) {
  // The query expression and its parameters go on to DDS_QueryCondition_createI as given; this
  // function does not check them itself.
  return createCondition(self, "DDS_DataReader_create_querycondition", [&] {
    return DDS_QueryCondition_createI(self, sample_states, view_states, instance_states, kAnyStream,
                                      query_expression, query_parameters);
  });
}

DDS_QueryCondition *DDS_DataReader_create_querycondition_w_params(DDS_DataReader *self,
                                                                  const DDS_QueryConditionParams *params) {
  const char *const METHOD = "DDS_DataReader_create_querycondition_w_params";
  DDSLog_checkParameter(SUB, METHOD, params == nullptr, "params", return nullptr);
  return createCondition(self, METHOD, [&] {
    // The parameter sequence is passed by address from inside params, so params must stay
    // unchanged until this call returns.
    return DDS_QueryCondition_createI(self, params->sample_states, params->view_states, params->instance_states,
                                      params->stream_kinds, params->query_expression, &params->query_parameters);
  });
}

DDS_IndexCondition *DDS_DataReader_create_indexcondition(DDS_DataReader *self, DDS_SampleStateMask sample_states,
                                                         DDS_ViewStateMask view_states,
                                                         DDS_InstanceStateMask instance_states,
                                                         const char *index_name, const DDS_SampleInfo *sample_info) {
  // Unlike the read and query forms, an index condition takes no stream kinds. It names its index
  // by index_name and passes sample_info through for the creation to use.
  return createCondition(self, "DDS_DataReader_create_indexcondition", [&] {
    return DDS_IndexCondition_createI(self, index_name, sample_states, view_states, instance_states, sample_info);
  });
}

DDS_ReturnCode_t DDS_DataReader_delete_readcondition(DDS_DataReader *self, DDS_ReadCondition *condition) {
  const char *const METHOD = "DDS_DataReader_delete_readcondition";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, condition == nullptr, "condition", return DDS_RETCODE_BAD_PARAMETER);
  // A condition can be deleted only through the reader that created it. For another reader's
  // condition the call stops here, before the legality check, without a log entry and with the
  // condition untouched.
  if (condition->_reader != self) return DDS_RETCODE_PRECONDITION_NOT_MET;
  if (!operationLegal(self, METHOD)) return DDS_RETCODE_ILLEGAL_OPERATION;
  DDS_EndpointActivityScope scope(&self->_entity, self->_topicDescription, &DDS_ACTIVITY_DELETE_CONDITION_s, 0,
                                  "READ");
  // Index conditions have their own deletion, so the kind is asked of the base record first; read
  // and query conditions share the other branch.
  return DDS_Condition_is_index_conditionI(&condition->_base) ? DDS_IndexCondition_deleteI(condition)
                                                              : DDS_ReadCondition_deleteI(condition);
}

DDS_ReturnCode_t DDS_DataReader_get_all_read_conditions(DDS_DataReader *self, DDS_ReadConditionSeq *read_conditions) {
  const char *const METHOD = "DDS_DataReader_get_all_read_conditions";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, read_conditions == nullptr, "read_conditions", return DDS_RETCODE_BAD_PARAMETER);
  // The lock keeps the reader's entity held while the sequence is filled. If it cannot be taken,
  // read_conditions is not touched.
  if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOCK_ENTITY_FAILURE);
    return DDS_RETCODE_ERROR;
  }
  // The result is kept rather than returned at once, so the unlock below runs after a failure as
  // well.
  const DDS_ReturnCode_t result = DDS_ReadCondition_getAllReadConditionsI(read_conditions, self);
  if (result != DDS_RETCODE_OK) DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "get all read conditions");
  // A failed unlock is only logged: the caller still receives the result of the listing.
  if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) DDSLog_error(SUB, METHOD, &UNLOCK_ENTITY_FAILURE);
  return result;
}

DDS_ReturnCode_t DDS_DataReader_delete_index(DDS_DataReader *self, const char *index_name) {
  const char *const METHOD = "DDS_DataReader_delete_index";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // An illegal call gives DDS_RETCODE_ERROR here and in DDS_DataReader_create_index, whereas
  // DDS_DataReader_delete_readcondition gives DDS_RETCODE_ILLEGAL_OPERATION for the same refusal.
  if (!operationLegal(self, METHOD)) return DDS_RETCODE_ERROR;
  PRESPsReader *presentationReader = DDS_DataReader_get_presentation_readerI(self);
  DDSLog_checkParameter(SUB, METHOD, presentationReader == nullptr, "reader", return DDS_RETCODE_ERROR);
  // The presentation reader keeps an index that conditions still use.
  return PRESPsReader_deleteIndexI(presentationReader, index_name, DDS_DomainParticipant_get_workerI(
                                                                        self->_entity._participant))
             ? DDS_RETCODE_OK
             : DDS_RETCODE_ERROR;
}

// The null, enabled and legality checks all happen in DDS_DataReader_create_index, so this call
// fails with the same codes, DDS_RETCODE_NOT_ENABLED among them.
DDS_ReturnCode_t DDS_DataReader_create_by_sequence_number_index(DDS_DataReader *self, const char *index_name) {
  return DDS_DataReader_create_index(self, index_name, DDS_DataReader_compare_sequence_numberI);
}

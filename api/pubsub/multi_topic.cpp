// The multitopic record and its operations. Participants refuse to create multitopics, so no
// record reaches an application; narrowing any topic description gives null.
#include "api/pubsub/multi_topic.h"

#include <new>

#include "api/base/api_log.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_TOPIC;
constexpr uint32_t G = 0x7E;
const QEXLogMessage CREATE_s = {QEXLog_makeId(QEXLog_MODULE_DDS, G, 0x00), "!create %s\n"};
const QEXLogMessage UNSUPPORTED = {QEXLog_makeId(QEXLog_MODULE_DDS, G, 0x01), "unsupported\n"};
}  // namespace

DDS_MultiTopic *DDS_MultiTopic_createI(DDS_DomainParticipant *participant, const char * /*type_name*/,
                                       const char * /*name*/, const char *subscription_expression,
                                       const DDS_StringSeq *expression_parameters) {
  const char *const METHOD = "DDS_MultiTopic_createI";
  DDS_MultiTopic *self = nullptr;
  if (QEXOsapiHeap_allocateStructure(&self, "struct DDS_MultiTopicImpl") == nullptr) {
    DDSLog_error(SUB, METHOD, &CREATE_s, "DDS_MultiTopic");
    return nullptr;
  }
  new (self) DDS_MultiTopic();
  // A multitopic has no presentation topic of its own.
  self->_topicDescription._kind = DDS_TOPIC_DESCRIPTION_KIND_MULTITOPIC;
  self->_topicDescription._participant = participant;
  (void)DDS_StringSeq_initialize(&self->_expressionParameters);
  self->_subscriptionExpression = DDS_String_dup(subscription_expression);
  if ((subscription_expression != nullptr && self->_subscriptionExpression == nullptr) ||
      (expression_parameters != nullptr &&
       DDS_StringSeq_copy(&self->_expressionParameters, expression_parameters) == nullptr)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "expression_parameters");
    DDS_MultiTopic_deleteI(self);
    return nullptr;
  }
  return self;
}

void DDS_MultiTopic_deleteI(DDS_MultiTopic *self) {
  if (self == nullptr) return;
  DDS_String_free(self->_subscriptionExpression);
  (void)DDS_StringSeq_finalize(&self->_expressionParameters);
  self->~DDS_MultiTopic();
  QEXOsapiHeap_freeStructure(self);
}

DDS_MultiTopic *DDS_MultiTopic_narrow(DDS_TopicDescription *topic_description) {
  const char *const METHOD = "DDS_MultiTopic_narrow";
  DDSLog_checkParameter(SUB, METHOD, topic_description == nullptr, "self", return nullptr);
  if (topic_description->_kind == DDS_TOPIC_DESCRIPTION_KIND_MULTITOPIC) DDSLog_error(SUB, METHOD, &UNSUPPORTED);
  return nullptr;
}

const char *DDS_MultiTopic_get_subscription_expression(DDS_MultiTopic *self) {
  DDSLog_checkParameter(SUB, "DDS_MultiTopic_get_subscription_expression", self == nullptr, "self", return nullptr);
  return self->_subscriptionExpression;
}

DDS_ReturnCode_t DDS_MultiTopic_get_expression_parameters(DDS_MultiTopic *self, DDS_StringSeq *parameters) {
  const char *const METHOD = "DDS_MultiTopic_get_expression_parameters";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, parameters == nullptr, "parameters", return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_StringSeq_copy(parameters, &self->_expressionParameters) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "parameters");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_MultiTopic_set_expression_parameters(DDS_MultiTopic *self, const DDS_StringSeq *parameters) {
  const char *const METHOD = "DDS_MultiTopic_set_expression_parameters";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, parameters == nullptr, "parameters", return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_StringSeq_copy(&self->_expressionParameters, parameters) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "parameters");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

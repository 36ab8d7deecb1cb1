#include "api/domain/domain_participant.h"

#include "api/base/api_log.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
}  // namespace

REDAWorker *DDS_DomainParticipant_get_workerI(const DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_get_workerI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  return DDS_DomainParticipantGlobals_get_worker_per_threadI(self->_globals);
}

DDS_Long DDS_DomainParticipant_get_topic_data_max_lengthI(const DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_get_topic_data_max_lengthI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return 0);
  return self->_topicDataMaxLength;
}

PRESParticipant *DDS_DomainParticipant_get_presentation_participantI(const DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_get_presentation_participantI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  return self->_presentation._participant;
}

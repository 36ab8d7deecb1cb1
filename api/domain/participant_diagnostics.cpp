#include "api/domain/participant_diagnostics.h"

#include "api/base/api_log.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_creation.h"
#include "api/domain/participant_operation_context.h"
#include "api/domain/topic.h"
#include "containers/active_database.h"
#include "containers/database.h"
#include "korvane/dds_participant_qos.h"
#include "platform/clock.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_dispatch.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t GROUP = 0xE2;
const QEXLogMessage ILLEGAL_OPERATION = {QEXLog_makeId(QEXLog_MODULE_DDS, GROUP, 0x00),
                                         "INTERNAL ERROR: illegal operation\n"};

// The participant's QoS, finalized on every path out of the operation.
class LocalQos {
 public:
  LocalQos() { DDS_DomainParticipantQos_initialize(&qos_); }
  ~LocalQos() { DDS_DomainParticipantQos_finalize(&qos_); }
  LocalQos(const LocalQos &) = delete;
  LocalQos &operator=(const LocalQos &) = delete;
  DDS_DomainParticipantQos *get() { return &qos_; }

 private:
  DDS_DomainParticipantQos qos_;
};
}  // namespace

DDS_ReturnCode_t DDS_DomainParticipant_get_current_time(DDS_DomainParticipant *self, DDS_Time_t *current_time) {
  static const char *const METHOD = "DDS_DomainParticipant_get_current_time";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, current_time == nullptr, "current_time", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  LocalQos qos;
  if (worker == nullptr ||
      DDS_DomainParticipantPresentation_get_qos(&self->_presentation, self, qos.get(), DDS_BOOLEAN_TRUE, worker) !=
          DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "participant QoS");
    return DDS_RETCODE_ERROR;
  }
  // Chosen on every call: the property may have changed since the last one.
  QEXClock *clock = self->_globals == nullptr ? nullptr
                                               : DDS_DomainParticipant_get_external_clockI(qos.get(), self->_globals);
  if (clock == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "external clock");
    return DDS_RETCODE_ERROR;
  }
  QEXNtpTime now{};
  if (!clock->getTime(clock, &now)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "time");
    return DDS_RETCODE_ERROR;
  }
  DDS_Time_from_ntp_time(current_time, &now);
  return DDS_RETCODE_OK;
}

DDS_Entity *DDS_DomainParticipant_lookup_entity(DDS_DomainParticipant *self, const DDS_BuiltinTopicKey_t *key) {
  static const char *const METHOD = "DDS_DomainParticipant_lookup_entity";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, key == nullptr, "key", return nullptr);
  DDS_DomainParticipantOperationContext context(self, &DDS_ACTIVITY_LOOKUP_ENTITY, 0, nullptr);
  return DDS_DomainParticipant_lookup_entityI(self, key);
}

DDS_Entity *DDS_DomainParticipant_lookup_entityI(DDS_DomainParticipant *self, const DDS_BuiltinTopicKey_t *key) {
  static const char *const METHOD = "DDS_DomainParticipant_lookup_entityI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || key == ((void *)0), return nullptr);
  const DDS_EntityKind_t kind = DDS_Entity_get_entity_kind_from_handleI(key);
  switch (kind) {
    case DDS_PUBLISHER_ENTITY_KIND:
    case DDS_SUBSCRIBER_ENTITY_KIND:
    case DDS_TOPIC_ENTITY_KIND:
    case DDS_DATAREADER_ENTITY_KIND:
    case DDS_DATAWRITER_ENTITY_KIND:
      break;
    default:
      return nullptr;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (!DDS_DomainParticipant_is_operation_legalI(self, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, METHOD, &ILLEGAL_OPERATION);
    return nullptr;
  }
  PRESParticipant *participant = DDS_DomainParticipant_get_presentation_participantI(self);
  if (participant == nullptr || worker == nullptr) {
    return nullptr;
  }
  MIGRtpsGuid guid{};
  DDS_BuiltinTopicKey_to_mig_rtps_guidI(key, &guid);
  int failReason = 0;
  void *found = PRESParticipant_lookupEntity(participant, &failReason, &guid, worker);
  if (found == nullptr) {
    return nullptr;
  }
  void *userObject = PRESEntity_getUserObject(static_cast<const PRESEntity *>(found));
  if (userObject == nullptr) {
    return nullptr;
  }
  if (kind == DDS_TOPIC_ENTITY_KIND) {
    return static_cast<DDS_Topic *>(userObject)->_entityPart;
  }
  return static_cast<DDS_Entity *>(userObject);
}

void DDS_DomainParticipant_start_database_interactive_shellI(DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_start_database_interactive_shellI";
  REDAWorker *worker = self == nullptr ? nullptr : DDS_DomainParticipant_get_workerI(self);
  REDADatabase *database = self == nullptr || self->_database.activeDatabase == nullptr
                               ? nullptr
                               : self->_database.activeDatabase->database;
  DDSLog_checkParameter(SUB, METHOD, self == nullptr || worker == nullptr || database == nullptr, "self", return);
  REDADatabase_interactive(database, worker);
}

// Destroying one local writer or reader through the cursor on its record: the checks that may
// refuse it, then its record, its counts, its partition reference and what it holds.
//
// Every check that can refuse the destruction (already destroyed, conditions or topic queries of
// a reader still attached) runs before anything irreversible is done, so that a refused endpoint
// keeps working: its status condition still wakes its wait sets and its security registration
// stays.
#include <cstdint>

#include "presentation/conditions/status_condition.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_flow_controllers.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/pres_log.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/service/endpoint_lifecycle.h"
#include "presentation/service/group_record.h"
#include "presentation/service/reader_record.h"
#include "presentation/service/service_access.h"
#include "presentation/service/service_endpoints.h"
#include "presentation/service/service_tables.h"
#include "presentation/service/writer_record.h"
#include "presentation/service/writer_topic_queries.h"
#include "presentation/writer/ps_writer.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr QEXNtpTime TIME_INFINITE = {0x7FFFFFFF, 0xFFFFFFFFu};

const QEXLogMessage SECURITY_FAILURE_xxxxs = {
    QEXLog_makeId(M, 8, 0x501), "[Local Participant: %x %x %x | Local Endpoint: %x] !security function %s\n"};

void setFailReason(int *failReason, int32_t value) {
  if (failReason != nullptr) *failReason = value;
}

// What the completion of a destruction needs of the endpoint once its record is gone.
struct Completion {
  REDAWeakReference localTopicWR{};
  PRESFlowController *flowController = nullptr;
};

// Unregisters a protected endpoint from the security plug-ins; false after the logged failure.
bool unregisterSecurity(PRESPsService *service, PRESLocalEndpointSecurity *security, const MIGRtpsGuid &guid,
                        bool writer, const char *method) {
  if (security->localCryptoHandle == nullptr) return true;
  PRESParticipantSecurity participantSecurity{};
  PRESParticipant_getSecurity(service->_participant, &participantSecurity);
  const PRESSecurityForwarder *forwarder = participantSecurity.forwarder;
  const int ok = forwarder == nullptr ? 0
                 : writer ? forwarder->unregisterDataWriter(service->_participant, security->localCryptoHandle)
                          : forwarder->unregisterDataReader(service->_participant, security->localCryptoHandle);
  if (!ok) {
    PRES_logError(SUB, method, &SECURITY_FAILURE_xxxxs, guid.prefix.hostId, guid.prefix.appId, guid.prefix.instanceId,
                  guid.objectId, writer ? "unregister_datawriter" : "unregister_datareader");
    return false;
  }
  security->localCryptoHandle = nullptr;
  return true;
}

// The endpoint's record opened for change, refused when the endpoint is already destroyed ("!delete
// %s" with what and "(already destroyed)"); null after the logged failure.
template <typename RW>
RW *openForDestruction(REDACursor *cursor, const char *table, const char *alreadyDestroyed, const char *method) {
  auto *rw = static_cast<RW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, table);
    return nullptr;
  }
  const int32_t state = rw->_endpoint->_parent.parent.state.load(std::memory_order_acquire);
  if (state == PRES_ENTITY_STATE_SHUTDOWN_WOKEN || state == PRES_ENTITY_STATE_DESTROYED) {
    PRES_logError(SUB, method, &QEX_LOG_DESTRUCTION_FAILURE_s, alreadyDestroyed);
    return nullptr;
  }
  return rw;
}

int destroyWriter(PRESPsService *service, int * /*failReason*/, void *rwGroup, REDACursor *cursor, Completion *done,
                  REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_destroyLocalEndpointWithCursor";
  auto *rw = openForDestruction<PRESPsServiceWriterRW>(cursor, PRES_PS_WRITER_TABLE_NAME,
                                                       "local writer (already destroyed)", METHOD);
  if (rw == nullptr) return 0;
  PRESPsWriter *writer = rw->_endpoint;
  PRESEntity &entity = writer->_parent.parent;
  const int32_t state = entity.state.load(std::memory_order_acquire);
  if (state != PRES_ENTITY_STATE_CREATED) {
    // Only enabling gives a writer its history, protocol writers and matches; their teardown
    // comes with it.
    PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "enabled local writer");
    return 0;
  }
  const auto *key = static_cast<const PRESPsServiceEndpointKey *>(REDACursor_getKey(cursor));
  if (key == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
    return 0;
  }
  const MIGRtpsGuid guid = entity.guid;
  if (!unregisterSecurity(service, &writer->security, guid, true, METHOD)) return 0;
  PRESPsWriter_cancelAllActiveTopicQueries(rw);
  PRESPsService_removeFilteredTypeWriterRecord(service, key, worker);
  PRESStatusCondition_finalize(&entity.statusCondition, worker);
  done->flowController = rw->_flowController;
  done->localTopicWR = writer->localTopicWR;
  rw->listener = nullptr;
  rw->listenerMask = PRES_PS_SERVICE_LISTENER_MASK_CLEARED;
  // Events posted for the writer carry the epochs it had: they do nothing now.
  ++rw->_resendEpoch;
  rw->_resendPendingCount = 0;
  rw->_deadline = TIME_INFINITE;
  if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
    PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
    return 0;
  }
  PRESPsService_releaseWriterParts(service, rw, worker);
  if (PRESEntity_isCountedKind(guid.objectId)) --service->_userWriterCount;
  entity.state.store(PRES_ENTITY_STATE_DESTROYED, std::memory_order_release);
  rw->listener = nullptr;
  rw->listenerMask = PRES_PS_SERVICE_LISTENER_MASK_CLEARED;
  --static_cast<PRESPsServiceWriterGroupRW *>(rwGroup)->_endpointCount;
  return 1;
}

int destroyReader(PRESPsService *service, int *failReason, void *rwGroup, REDACursor *cursor, Completion *done,
                  REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_destroyLocalEndpointWithCursor";
  auto *rw = openForDestruction<PRESPsServiceReaderRW>(cursor, PRES_PS_READER_TABLE_NAME,
                                                       "local reader (already destroyed)", METHOD);
  if (rw == nullptr) return 0;
  PRESPsReader *reader = rw->_endpoint;
  PRESEntity &entity = reader->_parent.parent;
  const int32_t state = entity.state.load(std::memory_order_acquire);
  const char *attached = PRESPsReader_getReadConditionCountEA(rw) > 0    ? "read conditions attached"
                         : PRESPsReader_getQueryConditionCountEA(rw) > 0 ? "query conditions attached"
                         : rw->_topicQueryList != nullptr                ? "topic query attached"
                                                                         : nullptr;
  if (attached != nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, attached);
    setFailReason(failReason, PRES_RETCODE_CONDITIONS_ATTACHED);
    return 0;
  }
  if (state != PRES_ENTITY_STATE_CREATED) {
    // Only enabling gives a reader its sample store, protocol readers and matches; their teardown
    // comes with it.
    PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "enabled local reader");
    return 0;
  }
  if (REDACursor_getKey(cursor) == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_READER_TABLE_NAME);
    return 0;
  }
  const MIGRtpsGuid guid = entity.guid;
  if (!unregisterSecurity(service, &reader->security, guid, false, METHOD)) return 0;
  PRESStatusCondition_finalize(&entity.statusCondition, worker);
  done->localTopicWR = reader->localTopicWR;
  rw->listener = nullptr;
  rw->listenerMask = PRES_PS_SERVICE_LISTENER_MASK_CLEARED;
  rw->_deadline = TIME_INFINITE;
  if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
    PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, PRES_PS_READER_TABLE_NAME);
    return 0;
  }
  PRESPsService_releaseReaderParts(service, rw, worker);
  if (PRESEntity_isCountedKind(guid.objectId)) --service->_userReaderCount;
  rw->listener = nullptr;
  rw->listenerMask = PRES_PS_SERVICE_LISTENER_MASK_CLEARED;
  entity.state.store(PRES_ENTITY_STATE_DESTROYED, std::memory_order_release);
  --static_cast<PRESPsServiceReaderGroupRW *>(rwGroup)->_endpointCount;
  if (rw->_historicalWaitSemaphore != nullptr &&
      QEXOsapiSemaphore_give(rw->_historicalWaitSemaphore) == QEX_OSAPI_SEMAPHORE_STATUS_ERROR) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    return 0;
  }
  return 1;
}

}  // namespace

int PRESPsService_destroyLocalEndpointWithCursor(PRESPsService *service, int *failReason, int32_t rwType,
                                                 void *rwGroup, REDACursor *endpointCursor, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_destroyLocalEndpointWithCursor";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, endpointCursor == nullptr, "endpointCursor == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, rwGroup == nullptr, "rwGroup == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  if (rwType != MIG_RTPS_RW_TYPE_WRITER && rwType != MIG_RTPS_RW_TYPE_READER) return 1;
  Completion done;
  const int ok = rwType == MIG_RTPS_RW_TYPE_WRITER
                     ? destroyWriter(service, failReason, rwGroup, endpointCursor, &done, worker)
                     : destroyReader(service, failReason, rwGroup, endpointCursor, &done, worker);
  REDACursor_finishReadWriteArea(endpointCursor);
  if (!ok) return 0;
  PRESParticipant_changeLocalEndpointCountInLocalTopic(service->_participant, &done.localTopicWR, -1, worker);
  if (done.flowController != nullptr) PRESFlowController_changeWriterCount(done.flowController, -1, worker);
  // A never-enabled endpoint was neither matched nor announced: nothing more to tell.
  return 1;
}

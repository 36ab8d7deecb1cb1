// Destroying one local writer or reader through the cursor on its record: the checks that may
// refuse it, then its record, its counts, its partition reference and what it holds.
//
// Every check that can refuse the destruction (already destroyed, conditions or topic queries of
// a reader still attached) runs before anything irreversible is done, so that a refused endpoint
// keeps working: its status condition still wakes its wait sets and its security registration
// stays.
#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/job_dispatcher.h"
#include "presentation/conditions/status_condition.h"
#include "presentation/entity.h"
#include "presentation/participant/filters/content_filtered_topic.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/participant/participant_flow_controllers.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/endpoints/endpoint_teardown.h"
#include "presentation/service/endpoints/service_endpoints.h"
#include "presentation/service/matching/match_removal.h"
#include "presentation/service/matching/matching_remote_writer_queues.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/topic_queries/writer_topic_queries.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_instances.h"
#include "presentation/writer/writer_loaned_sample.h"
#include "presentation/writer/writer_queue_status.h"
#include "presentation/writer/writer_record.h"
#include "protocol/anon_reader_service.h"
#include "protocol/anon_writer_service.h"
#include "protocol/be_reader_service.h"
#include "protocol/be_writer_service.h"
#include "protocol/sr_reader_service.h"
#include "protocol/writer_service.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr QEXNtpTime TIME_INFINITE = {0x7FFFFFFF, 0xFFFFFFFFu};

const QEXLogMessage SECURITY_FAILURE_xxxxs = {
    QEXLog_makeId(M, 8, 0x508), "[Local Participant: %x %x %x | Local Endpoint: %x] !security function %s\n"};

void setFailReason(int *failReason, int32_t value) {
  if (failReason != nullptr) *failReason = value;
}

// What the completion of a destruction needs of the endpoint once its record is gone.
struct Completion {
  REDAWeakReference localTopicWR{};
  PRESFlowController *flowController = nullptr;
  MIGRtpsGuid guid{};
  bool enabled = false;       // enabled and not an internal reader: it was matched and announced
  bool matching = false;      // it takes part in matching
  bool selfAsserted = false;  // it is also one of the service's remote endpoints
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

// The outcome of tearing down one match.
enum class MatchTeardown { DONE, WALK_FAILED, DESTRUCTION_FAILED };

// Walks the matches of the local endpoint in the match table (the records whose key ends with its
// object id), each open for change; visit tears one down. A key or area that cannot be had marks
// the walk failed and the walk goes on; false when the walk failed or could not start.
template <typename RW, typename Visit>
bool walkMatches(PRESPsService *service, REDACursorPerWorker *handle, const char *table, uint32_t localObjectId,
                 bool *destructionFailed, const char *method, REDAWorker *worker, Visit visit) {
  PRESPsServiceCursors cursors(worker, method);
  REDACursor *cursor = cursors.start(handle, table, true);
  if (cursor == nullptr) {
    *destructionFailed = true;
    return false;
  }
  bool ok = true;
  REDACursor_gotoTop(cursor);
  while (REDACursor_gotoNext(cursor)) {
    const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(cursor));
    if (key == nullptr) {
      PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, table);
      ok = false;
      continue;
    }
    if (key->localObjectId != localObjectId) continue;
    auto *rw = static_cast<RW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, table);
      ok = false;
      continue;
    }
    const PRESPsServiceMatchingKey matchKey = *key;
    const MatchTeardown result = visit(cursor, matchKey, rw);
    REDACursor_finishReadWriteArea(cursor);
    if (result == MatchTeardown::DESTRUCTION_FAILED) {
      *destructionFailed = true;
      return false;
    }
    if (result == MatchTeardown::WALK_FAILED) ok = false;
  }
  (void)service;
  return ok;
}

// The parts of a match both sides give back: its crypto state and its channel statuses.
MatchTeardown releaseMatchParts(PRESPsService *service, const MIGRtpsGuid &localGuid,
                                const PRESPsServiceMatchingKey &key, PRESInterceptorHandleState *security,
                                PRESSequenceLocatorFilterMatchStatus *statuses, int32_t channelCount,
                                const char *securityText, const char *method, REDAWorker *worker) {
  MatchTeardown result = MatchTeardown::DONE;
  if (security->remoteEndpointHandle != nullptr &&
      !PRESPsService_removeMatchSecurity(service, &localGuid, &key, security, channelCount, worker)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, securityText);
    result = MatchTeardown::WALK_FAILED;
  }
  if (statuses->_buffer != nullptr &&
      !PRESPsService_returnBufferFromSequenceLocatorFilterMatchStatus(statuses,
                                                                      service->pools.locatorFilterMatchStatusBufferPool)) {
    PRES_logError(SUB, method, &PRESLog_RETURN_BUFFER_FAILURE_s, "pres match locator filter");
    return MatchTeardown::DESTRUCTION_FAILED;
  }
  return result;
}

void tellDeletedPair(PRESPsService *service, const MIGRtpsGuid &localGuid, const MIGRtpsGuid &remoteGuid,
                     REDAWorker *worker) {
  PRESPsService_tellDeletedMatchingPair(service, &localGuid, &remoteGuid, worker);
}

// The matches and protocol writers of an enabled writer; false when the destruction must stop.
bool tearDownWriterProtocol(PRESPsService *service, PRESPsServiceWriterRW *rw, REDACursor *writerCursor,
                            const PRESPsServiceEndpointKey *key, const MIGRtpsGuid &guid, const char *method,
                            REDAWorker *worker) {
  const uint32_t objectId = guid.objectId;
  const int32_t channels = rw->_rtpsWriterCount > 0 ? rw->_rtpsWriterCount : 1;
  const bool userWriter = PRESEntity_isCountedKind(objectId);
  bool destructionFailed = false;
  const bool walked = walkMatches<PRESPsServiceWrrRW>(
      service, service->tables.writerMatchCursor[0], "pres writer matching remote reader", objectId,
      &destructionFailed, method, worker,
      [&](REDACursor *matchCursor, const PRESPsServiceMatchingKey &match, PRESPsServiceWrrRW *m) {
        const bool linked = m->_isMatched != 0;
        if (linked) {
          for (int32_t channel = 0; channel < channels; ++channel) {
            if (!PRESSequenceLocatorFilterMatchStatus_servesChannel(&m->_seqFilterMatchStatus, channel)) continue;
            const uint32_t channelId = objectId + static_cast<uint32_t>(channel) * 256;
            if ((m->_matchingKindMask & PRES_PS_SERVICE_MATCHING_BEST_EFFORT) != 0 &&
                service->_beWriterService != nullptr) {
              REDACursor_unfreezeReadWriteArea(writerCursor);
              COMMENDWriterService *be = &service->_beWriterService->methods;
              be->removeRemoteReader(be, channelId, &match.remoteGuid, worker);
            }
            if ((m->_matchingKindMask & PRES_PS_SERVICE_MATCHING_RELIABLE) != 0 &&
                service->_srWriterService != nullptr) {
              REDACursor_unfreezeReadWriteArea(writerCursor);
              COMMENDWriterService *sr = &service->_srWriterService->methods;
              sr->removeRemoteReader(sr, channelId, &match.remoteGuid, worker);
            }
          }
        }
        MatchTeardown result = releaseMatchParts(service, guid, match, &m->_interceptorHandleState,
                                                 &m->_seqFilterMatchStatus, channels,
                                                 "remove match writer security", method, worker);
        if (result == MatchTeardown::DESTRUCTION_FAILED) return result;
        if (m->_contentFilterPolicy != nullptr) {
          PRESParticipant_finalizeContentFilteredTopicPolicy(m->_contentFilterPolicy);
          REDAFastBufferPool_returnBuffer(service->pools.readerContentFilterPolicyBufferPool, m->_contentFilterPolicy);
          m->_contentFilterPolicy = nullptr;
        }
        if (REDAInlineList_isNodeInList(&rw->_unfilteredReaderList, &m->_writerFilterNode)) {
          REDAInlineList_removeNodeEA(&rw->_unfilteredReaderList, &m->_writerFilterNode);
        }
        REDAInlineListNode_init(&m->_writerFilterNode);
        if (!REDACursor_removeRecord(matchCursor, nullptr, nullptr)) {
          PRES_logError(SUB, method, &PRESLog_REMOVE_RECORD_FAILURE_s, "pres writer matching remote reader");
          return MatchTeardown::WALK_FAILED;
        }
        // The writer-side count is raised by the remote reader's kind: it is lowered by it.
        if (PRESEntity_isCountedKind(match.remoteGuid.objectId)) --service->_userWrrCount;
        if (userWriter && linked) tellDeletedPair(service, guid, match.remoteGuid, worker);
        return result;
      });
  if (!walked) return false;
  if ((rw->_writerKindMask & PRES_PS_SERVICE_WRITER_PROPERTY_ANON) != 0 && service->_anonWriterService != nullptr) {
    COMMENDWriterService *anon = &service->_anonWriterService->methods;
    anon->destroyWriter(anon, objectId, worker);
  }
  if ((rw->_writerKindMask & 0x1) != 0) {
    for (int32_t channel = 0; channel < channels; ++channel) {
      const uint32_t channelId = objectId + static_cast<uint32_t>(channel) * 256;
      if (rw->_isReliable && service->_srWriterService != nullptr) {
        COMMENDWriterService *sr = &service->_srWriterService->methods;
        sr->destroyWriter(sr, channelId, worker);
      }
      if (service->_beWriterService != nullptr) {
        COMMENDWriterService *be = &service->_beWriterService->methods;
        be->destroyWriter(be, channelId, worker);
      }
    }
  }
  if (!PRESPsService_remoteAllFilteredwrrRecord(service, key, worker)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "remote filtered WRR record");
    return false;
  }
  return true;
}

// The instance of the zero key hash that enabling registers in every writer's history, without
// a key: no application instance, so nothing a reader should see disposed. (An application
// instance of that hash carries its serialized key.)
bool isEnablingsOwnInstance(const ZOVA_WriterHistory_Instance *instance) {
  for (unsigned char octet : instance->keyHash.value) {
    if (octet != 0) return false;
  }
  return instance->serializedKey == nullptr || instance->serializedKey[0].pointer == nullptr ||
         instance->serializedKey[0].length == 0;
}

// A keyed writer whose data lifecycle disposes unregistered instances disposes every instance of
// its history before it goes, each without blocking: a full history (time-out) ends the walk and
// the destruction goes on; any other failure fails the destruction with its reason. A batching
// writer is disposed through the batch road, which is not part of this build: it goes without.
bool disposeEveryInstance(PRESPsService *service, int *failReason, PRESPsServiceWriterRW *rw, REDACursor *cursor,
                          const char *method, REDAWorker *worker) {
  PRESWriterHistoryDriver *driver = rw->_whDriver;
  PRESPsWriter *writer = rw->_endpoint;
  const uint32_t kind = writer->_parent.parent.guid.objectId & 0x3Fu;
  const bool keyed = kind == 0x02 || kind == 0x07 || kind == 0x3D;
  if (!rw->_writerDataLifecycle.autodisposeUnregisteredInstances || !keyed || driver == nullptr ||
      writer->batchEnabled ||
      writer->_parent.parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED) {
    return true;
  }
  QEXNtpTime now{0, 0};
  if (service->_clock != nullptr) service->_clock->getTime(service->_clock, &now);
  PRESTypePluginInstanceHandle nil;
  PRESTypePluginInstanceHandle_setNil(&nil);
  PRESPsWriterWriteParams params{};
  params.handle = &nil;
  params.identity.sn = {-1, 0xFFFFFFFFu};
  params.relatedIdentity.sn = {-1, 0xFFFFFFFFu};
  // The instances stay in the history while it is walked.
  PRESWriterHistoryDriver_setAutopurgeInstanceOnDisposeDelay(driver, &TIME_INFINITE);
  PRESWriterHistoryDriver_setAutopurgeInstanceOnUnregisterDelay(driver, &TIME_INFINITE);
  bool ok = true;
  PRESWriterHistoryDriver_beginInstanceIteration(driver);
  for (ZOVA_WriterHistory_Instance *instance = PRESWriterHistoryDriver_getInstanceIteration(driver); instance != nullptr;
       instance = PRESWriterHistoryDriver_getInstanceIteration(driver)) {
    if (isEnablingsOwnInstance(instance)) continue;
    PRESTypePluginInstanceHandle handle;
    PRESWriterHistoryDriver_getInstanceHandle(driver, &handle, instance);
    int reason = PRES_RETCODE_OK;
    if (PRESPsWriter_disposeWithCursor(&reason, nullptr, service, rw, cursor, nullptr, nullptr, nullptr, &handle,
                                       nullptr, &now, &now, 1, 0, 0, &params, worker)) {
      continue;
    }
    PRES_logWarning(SUB, method, &QEX_LOG_ADD_FAILURE_s, "dispose");
    if (reason != PRES_RETCODE_TIMEOUT) {
      setFailReason(failReason, reason);
      ok = false;
    }
    break;
  }
  PRESWriterHistoryDriver_endInstanceIteration(driver);
  return ok;
}

int destroyWriter(PRESPsService *service, int *failReason, void *rwGroup, REDACursor *cursor, Completion *done,
                  REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_destroyLocalEndpointWithCursor";
  auto *rw = openForDestruction<PRESPsServiceWriterRW>(cursor, PRES_PS_WRITER_TABLE_NAME,
                                                       "local writer (already destroyed)", METHOD);
  if (rw == nullptr) return 0;
  PRESPsWriter *writer = rw->_endpoint;
  PRESEntity &entity = writer->_parent.parent;
  const bool enabled = entity.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_CREATED;
  const auto *key = static_cast<const PRESPsServiceEndpointKey *>(REDACursor_getKey(cursor));
  if (key == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
    return 0;
  }
  const PRESPsServiceEndpointKey writerKey = *key;
  const MIGRtpsGuid guid = entity.guid;
  if (!unregisterSecurity(service, &writer->security, guid, true, METHOD)) return 0;
  PRESPsWriter_cancelAllActiveTopicQueries(rw);
  if (!disposeEveryInstance(service, failReason, rw, cursor, METHOD, worker)) return 0;
  PRESPsService_removeFilteredTypeWriterRecord(service, &writerKey, worker);
  PRESStatusCondition_finalize(&entity.statusCondition, worker);
  done->flowController = rw->_flowController;
  done->localTopicWR = writer->localTopicWR;
  done->guid = guid;
  done->enabled = enabled;
  done->matching = (rw->_writerKindMask & 0x1) != 0;
  done->selfAsserted = rw->_localMatch != 0;
  if (enabled && !tearDownWriterProtocol(service, rw, cursor, &writerKey, guid, METHOD, worker)) return 0;
  rw->listener = nullptr;
  rw->listenerMask = PRES_PS_SERVICE_LISTENER_MASK_CLEARED;
  // Events posted for the writer carry the epochs it had: they do nothing now.
  ++rw->_resendEpoch;
  rw->_resendPendingCount = 0;
  rw->_deadline = TIME_INFINITE;
  const QEXNtpTime assertPeriod = rw->_assertPeriod;
  const QEXNtpTime leaseDuration = rw->_liveliness.leaseDuration;
  const int32_t livelinessKind = rw->_liveliness.kind;
  const int32_t flagged = (writer->security.attributes.endpointSecurityAttributes & 0x20) != 0 ? 1 : 0;
  // The publication thread stops once no writer is attached to it; the record's finalization
  // gives back the reference.
  QEXEventJobDispatcher *dispatcher = PRESPsService_jobDispatcherOf(service);
  if (rw->_asynchPubThread != nullptr &&
      (dispatcher == nullptr || !QEXEventJobDispatcher_detachThread(dispatcher, rw->_asynchPubThread, worker))) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "invalidateThread");
  }
  if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
    PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
    return 0;
  }
  PRESPsService_releaseWriterParts(service, rw, worker);
  if (PRESEntity_isCountedKind(guid.objectId)) --service->_userWriterCount;
  entity.state.store(PRES_ENTITY_STATE_DESTROYED, std::memory_order_release);
  rw->listener = nullptr;
  rw->listenerMask = PRES_PS_SERVICE_LISTENER_MASK_CLEARED;
  // Threads blocked on the history are woken now, with this worker (the driver's own last pass
  // has none to reach their semaphores with), and so is every thread waiting for
  // acknowledgements; each finds the writer destroyed and gives up.
  if (rw->_whDriver != nullptr) PRESWriterHistoryDriver_serviceUnblockRequests(rw->_whDriver, worker);
  for (REDAInlineListNode *node = REDAInlineList_getFirst(&rw->_ackWaiterList), *next = nullptr; node != nullptr;
       node = next) {
    next = node->next;
    auto *waiter = reinterpret_cast<PRESPsServiceWriterAckWaiter *>(node);
    waiter->service = service;
    if (waiter->triggerFunction != nullptr) waiter->triggerFunction(waiter, waiter->trigger, waiter->data, nullptr, worker);
  }
  if (rw->_whDriver != nullptr) PRESWriterHistoryDriver_delete(rw->_whDriver);
  rw->_whDriver = nullptr;
  PRESPsService_deleteWriterLoanedSamplePool(rw);
  if (rw->endpointData != nullptr && rw->_typePlugin != nullptr && rw->_typePlugin->onEndpointDetached != nullptr) {
    rw->_typePlugin->onEndpointDetached(rw->endpointData);
  }
  rw->endpointData = nullptr;
  --static_cast<PRESPsServiceWriterGroupRW *>(rwGroup)->_endpointCount;
  REDACursor_finishReadWriteArea(cursor);
  if (enabled && !PRESPsService_updateWriterMinAssertPeriodOrLeaseDuration(service, &assertPeriod, &TIME_INFINITE,
                                                                           &leaseDuration, &TIME_INFINITE,
                                                                           livelinessKind, flagged, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "updateWriterMinAssertPeriodOrLeaseDuration");
  }
  return 1;
}

bool isInternalReader(uint32_t objectId) {
  const uint32_t kind = objectId & 0xFF;
  return kind == 0x3C || kind == 0x3D;
}

// The matches and protocol readers of an enabled reader; false when the destruction must stop.
bool tearDownReaderProtocol(PRESPsService *service, PRESPsServiceReaderRW *rw, REDACursor *readerCursor,
                            const MIGRtpsGuid &guid, const char *method, REDAWorker *worker) {
  const uint32_t objectId = guid.objectId;
  const bool userReader = PRESEntity_isCountedKind(objectId);
  QEXNtpTime now{};
  if (service->_clock != nullptr) service->_clock->getTime(service->_clock, &now);
  bool destructionFailed = false;
  const bool walked = walkMatches<PRESPsServiceRrwRW>(
      service, service->tables.readerMatchCursor[0], "pres reader matching remote writer", objectId,
      &destructionFailed, method, worker,
      [&](REDACursor *matchCursor, const PRESPsServiceMatchingKey &match, PRESPsServiceRrwRW *m) {
        const bool linked = m->_isMatched != 0;
        if (linked) {
          if ((m->_matchingKindMask & PRES_PS_SERVICE_MATCHING_BEST_EFFORT) != 0 &&
              service->_beReaderService != nullptr) {
            COMMENDReaderService *be = &service->_beReaderService->methods;
            be->removeRemoteWriter(be, objectId, &match.remoteGuid, worker);
          }
          if ((m->_matchingKindMask & PRES_PS_SERVICE_MATCHING_RELIABLE) != 0 &&
              service->_srReaderService != nullptr) {
            COMMENDReaderService *sr = &service->_srReaderService->methods;
            sr->removeRemoteWriter(sr, objectId, &match.remoteGuid, worker);
          }
        }
        MatchTeardown result = releaseMatchParts(service, guid, match, &m->_interceptorHandleState,
                                                 &m->_seqFilterMatchStatus, 1, "remove match reader security",
                                                 method, worker);
        if (result == MatchTeardown::DESTRUCTION_FAILED) return result;
        if (!REDACursor_removeRecord(matchCursor, nullptr, nullptr)) {
          PRES_logError(SUB, method, &PRESLog_REMOVE_RECORD_FAILURE_s, "pres reader matching remote writer");
          return MatchTeardown::WALK_FAILED;
        }
        // A pair is counted once, by the record that raised the count: that record lowers it.
        if (m->_isPairCounted) {
          --service->_userRrwCount;
          m->_isPairCounted = 0;
        }
        if (REDAInlineList_getFirst(&m->_remoteWriterQueueList) != nullptr) {
          PRESPsService_returnMatchingRemoteWriterQueues(nullptr, nullptr, nullptr, m, &now, &now,
                                                         !PRESPsReader_isUnkeyedKind(objectId), 1);
        }
        if (!REDACursor_unfreezeReadWriteArea(readerCursor)) return MatchTeardown::DESTRUCTION_FAILED;
        if (userReader && linked) tellDeletedPair(service, guid, match.remoteGuid, worker);
        return result;
      });
  if (!walked) return false;
  if ((rw->_readerKindMask & PRES_PS_SERVICE_READER_PROPERTY_ANON) != 0 && service->_anonReaderService != nullptr) {
    COMMENDReaderService *anon = &service->_anonReaderService->methods;
    anon->destroyReader(anon, objectId, worker);
  }
  if ((rw->_readerKindMask & 0x1) != 0) {
    if (rw->_isReliable && service->_srReaderService != nullptr) {
      COMMENDReaderService *sr = &service->_srReaderService->methods;
      sr->destroyReader(sr, objectId, worker);
    } else if (!rw->_isReliable && service->_beReaderService != nullptr) {
      COMMENDReaderService *be = &service->_beReaderService->methods;
      be->destroyReader(be, objectId, worker);
    }
  }
  return true;
}

int destroyReader(PRESPsService *service, int *failReason, void *rwGroup, REDACursor *cursor, Completion *done,
                  REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_destroyLocalEndpointWithCursor";
  auto *rw = openForDestruction<PRESPsServiceReaderRW>(cursor, PRES_PS_READER_TABLE_NAME,
                                                       "local reader (already destroyed)", METHOD);
  if (rw == nullptr) return 0;
  PRESPsReader *reader = rw->_endpoint;
  PRESEntity &entity = reader->_parent.parent;
  const bool enabled = entity.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_CREATED;
  const bool internal = isInternalReader(entity.guid.objectId);
  const char *attached = PRESPsReader_getReadConditionCountEA(rw) > 0    ? "read conditions attached"
                         : PRESPsReader_getQueryConditionCountEA(rw) > 0 ? "query conditions attached"
                         : rw->_topicQueryList != nullptr                ? "topic query attached"
                                                                         : nullptr;
  if (attached != nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, attached);
    setFailReason(failReason, PRES_RETCODE_CONDITIONS_ATTACHED);
    return 0;
  }
  // Samples on loan refuse it too, before anything of the reader is undone.
  if (enabled && ((rw->_queue != nullptr && PRESPsReaderQueue_hasOutstandingLoans(rw->_queue)) ||
                  (rw->_collator != nullptr && PRESCstReaderCollator_hasOutstandingLoans(rw->_collator)))) {
    PRES_logWarning(SUB, METHOD, &QEX_LOG_ANY_s, "outstanding loans");
    setFailReason(failReason, PRES_RETCODE_PRECONDITION_NOT_MET);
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
  done->guid = guid;
  done->enabled = enabled && !internal;
  done->matching = (rw->_readerKindMask & 0x1) != 0;
  done->selfAsserted = rw->_localMatch != 0;
  if (enabled && !internal && !tearDownReaderProtocol(service, rw, cursor, guid, METHOD, worker)) return 0;
  rw->listener = nullptr;
  rw->listenerMask = PRES_PS_SERVICE_LISTENER_MASK_CLEARED;
  rw->_deadline = TIME_INFINITE;
  const QEXNtpTime leaseDuration = rw->_liveliness.leaseDuration;
  const int32_t livelinessKind = rw->_liveliness.kind;
  const int32_t flagged = (reader->security.attributes.endpointSecurityAttributes & 0x20) != 0 ? 1 : 0;
  // A reader is associated with its content-filtered topic when it is created, enabled or not, so
  // it leaves the topic whenever it goes (no record: nothing to do).
  if (!PRESContentFilteredTopic_disassociateReader(service->_participant, reader, nullptr, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_s, "failed to disassociate contentfilter from local endpoint");
    return 0;
  }
  if (rw->_queue != nullptr) PRESPsReaderQueue_finalizeOdbc(rw->_queue);
  if (rw->_collator != nullptr) PRESCstReaderCollator_finalizeOdbc(rw->_collator);
  if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
    PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, PRES_PS_READER_TABLE_NAME);
    return 0;
  }
  PRESPsService_releaseReaderParts(service, rw, worker);
  if (PRESEntity_isCountedKind(guid.objectId)) --service->_userReaderCount;
  rw->listener = nullptr;
  rw->listenerMask = PRES_PS_SERVICE_LISTENER_MASK_CLEARED;
  entity.state.store(PRES_ENTITY_STATE_DESTROYED, std::memory_order_release);
  if (rw->_queue != nullptr) PRESPsReaderQueue_delete(rw->_queue);
  rw->_queue = nullptr;
  if (rw->_collator != nullptr) PRESCstReaderCollator_delete(rw->_collator);
  rw->_collator = nullptr;
  if (rw->endpointData != nullptr && rw->_typePlugin != nullptr && rw->_typePlugin->onEndpointDetached != nullptr) {
    rw->_typePlugin->onEndpointDetached(rw->endpointData);
  }
  rw->endpointData = nullptr;
  --static_cast<PRESPsServiceReaderGroupRW *>(rwGroup)->_endpointCount;
  if (rw->_historicalWaitSemaphore != nullptr &&
      QEXOsapiSemaphore_give(rw->_historicalWaitSemaphore) == QEX_OSAPI_SEMAPHORE_STATUS_ERROR) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    return 0;
  }
  REDACursor_finishReadWriteArea(cursor);
  if (enabled && !PRESPsService_updateReaderMinLeaseDuration(service, &leaseDuration, &TIME_INFINITE, livelinessKind,
                                                             flagged, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "updateReaderMinLeaseDuration");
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
  // A destruction that went through gave the record's area up itself; a refused one left it open.
  if (!ok) {
    REDACursor_finishReadWriteArea(endpointCursor);
    return 0;
  }
  PRESParticipant_changeLocalEndpointCountInLocalTopic(service->_participant, &done.localTopicWR, -1, worker);
  if (done.flowController != nullptr) PRESFlowController_changeWriterCount(done.flowController, -1, worker);
  // A never-enabled endpoint (or an internal reader) was neither matched nor announced.
  if (!done.enabled) return 1;
  if (done.matching && done.selfAsserted) PRESPsService_removeRemoteEndpoint(&service->_parent, nullptr, &done.guid, worker);
  PRESPsServiceLocalEndpointConfigListener *listener =
      service->_localEndpointConfigListener.load(std::memory_order_acquire);
  if (listener != nullptr && listener->onAfterLocalEndpointDestruction != nullptr) {
    listener->onAfterLocalEndpointDestruction(listener, &done.guid, worker);
  }
  return 1;
}

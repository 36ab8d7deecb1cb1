// Removing every remote endpoint of a remote participant (or every remote endpoint with one
// object id, in any remote participant) with their matches: the service's slot, which takes the
// participant's remote endpoint records out at once and posts the removal event, the event, and
// the removal of the matches it runs on the event thread.
//
// The bootstrap endpoints (the participant announcement and stateless message endpoints), which
// discovery and authentication need before anything else, keep their records and matches unless
// the caller asks for them too.
#include <cstring>

#include "presentation/entity.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_security.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/participant_type_objects.h"
#include "presentation/participant/remote/remote_participant_channels.h"
#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/pres_log.h"
#include "presentation/service/channels/pending_matches.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_listener_records.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/events/service_event_frame.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/match_removal.h"
#include "presentation/service/matching/matching.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/service/remote/remote_endpoint_removal.h"
#include "presentation/service/remote/remote_endpoint_removal.h"
#include "presentation/service/topic_queries/remote_topic_queries.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

const QEXLogMessage INTERCEPTOR_HANDLE_FAILURE_xxxxxxs = {
    QEXLog_makeId(QEXLog_MODULE_PRES, 8, 0xD12),
    "[Local Participant: %x %x %x] [Remote Participant: %x %x %x] !security function %s\n"};

bool validReference(const REDAWeakReference &wr) {
  return wr._manager != nullptr && wr._referentIndex != 0xFFFFFFFFu;
}

// A participant's prefix may hold zero words (only the all-zero prefix names no participant), so
// any prefix that is not all zero, with object id 0, selects that participant's endpoints.
bool isParticipantPattern(const MIGRtpsGuid &g) {
  return !MIGRtpsGuidPrefix_isUnknown(g.prefix) && g.objectId == 0;
}
bool isObjectIdPattern(const MIGRtpsGuid &g) { return MIGRtpsGuidPrefix_isUnknown(g.prefix) && g.objectId != 0; }
// A GUID the request concerns: its participant's, or its object id's.
bool concerns(const MIGRtpsGuid &request, const MIGRtpsGuid &g) {
  return MIGRtpsGuidPrefix_equals(request.prefix, g.prefix) || request.objectId == g.objectId;
}
// Whether a remote endpoint stays because it is a bootstrap endpoint the caller keeps.
bool keptReader(uint32_t objectId, int removeBootstrapEndpoints) {
  return !removeBootstrapEndpoints &&
         (objectId == PRES_SPDP_READER_OBJECT_ID || objectId == PRES_STATELESS_MESSAGE_READER_OBJECT_ID);
}
bool keptWriter(uint32_t objectId, int removeBootstrapEndpoints) {
  return !removeBootstrapEndpoints &&
         (objectId == PRES_SPDP_WRITER_OBJECT_ID || objectId == PRES_STATELESS_MESSAGE_WRITER_OBJECT_ID);
}

// One side of the remote endpoint tables.
struct RemoteSide {
  bool writer;
  const char *table;
  REDAFastBufferPool *namePool;
  int32_t *userCount;
  const char *partitionFailure;  // the text of "!remove %s" (readers) or "!%s" (writers)
  const char *topicTypeFailure;
};

RemoteSide readerSide(PRESPsService *service) {
  return {false, PRES_PS_REMOTE_READER_TABLE_NAME, service->pools.remoteReaderSubscriptionNameBufferPool,
          &service->_userRemoteReaderCount, "partition", "RemoteTopicType"};
}
RemoteSide writerSide(PRESPsService *service) {
  return {true, PRES_PS_REMOTE_WRITER_TABLE_NAME, service->pools.remoteWriterPublicationNameBufferPool,
          &service->_userRemoteWriterCount, "removePartition", "removeRemoteTopicType"};
}

// Takes the remote endpoint record the cursor stands on out of its table and releases what it
// holds. A failed ping destination removal is logged and the release goes on: the endpoint is gone
// either way, and what follows keeps the service's references right. False when the record could
// not be had or removed.
bool removeRemoteEndpointRecord(PRESPsService *service, const RemoteSide &side, REDACursor *cursor,
                                const char *method, REDAWorker *worker) {
  PRESPsServiceRemovedEndpoint removed;
  if (!PRESPsService_takeRemoteEndpointRecord(service, cursor, side.writer, &removed, method, worker)) return false;
  PRESPsService_forgetRemovedEndpointDestinations(service, removed, method, worker);
  PRESPsService_releaseRemovedEndpointTypeObject(service, removed, method, worker);
  PRESPsService_notifyRemovedEndpointDestruction(service, removed, worker);
  if (validReference(removed.topicTypeWR) &&
      !PRESParticipant_removeRemoteTopicType(service->_participant, &removed.topicTypeWR, worker)) {
    PRES_logError(SUB, method, side.writer ? &QEX_LOG_ANY_FAILURE_s : &QEX_LOG_REMOVE_FAILURE_s,
                  side.topicTypeFailure);
  }
  return true;
}

// The remote endpoint records of one side that the request selects, removed. The participant form
// visits only the participant's records; the object-id form walks the whole table.
bool removeRemoteEndpointRecords(PRESPsService *service, const RemoteSide &side, REDACursor *cursor,
                                 const MIGRtpsGuid &request, int removeBootstrapEndpoints, const char *method,
                                 REDAWorker *worker) {
  const bool participantForm = isParticipantPattern(request);
  if (participantForm) {
    if (!REDACursor_gotoKeyLargerOrEqual(cursor, nullptr, &request)) return true;
  } else {
    REDACursor_gotoTop(cursor);
    if (!REDACursor_gotoNext(cursor)) return true;
  }
  do {
    const auto *key = static_cast<const MIGRtpsGuid *>(REDACursor_getKey(cursor));
    if (key == nullptr) {
      PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, side.table);
      return false;
    }
    if (participantForm && !MIGRtpsGuidPrefix_equals(key->prefix, request.prefix)) break;
    if (!participantForm && key->objectId != request.objectId) continue;
    const bool kept = side.writer ? keptWriter(key->objectId, removeBootstrapEndpoints)
                                  : keptReader(key->objectId, removeBootstrapEndpoints);
    if (kept) continue;
    if (!removeRemoteEndpointRecord(service, side, cursor, method, worker)) return false;
  } while (REDACursor_gotoNext(cursor));
  return true;
}

}  // namespace

int PRESPsService_removeMatchingRemoteEndpoints(PRESService *service, const MIGRtpsGuid *pattern,
                                                int removeBootstrapEndpoints, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_removeMatchingRemoteEndpoints";
  PRESPsService *me = PRESPsService_fromService(service);
  PRES_precondition(
      SUB, METHOD,
      me == nullptr || worker == nullptr || pattern == nullptr ||
          !(isParticipantPattern(*pattern) || isObjectIdPattern(*pattern)),
      "me == (0) || worker == (0) || remoteGuid == (0) || !( ((remoteGuid->prefix.hostId == (0x00000000)) && "
      "(remoteGuid->prefix.appId == (0x00000000)) && (remoteGuid->prefix.instanceId == (0x00000000)) && "
      "(remoteGuid->objectId != (0x00000000))) || (!((remoteGuid->prefix.hostId == (0x00000000)) && "
      "(remoteGuid->prefix.appId == (0x00000000)) && (remoteGuid->prefix.instanceId == (0x00000000))) && "
      "(remoteGuid->objectId == (0x00000000))) )",
      return 0);
  const MIGRtpsGuid request = *pattern;
  {
    PRESPsServiceCursors cursors(worker, METHOD);
    REDACursor *readers = cursors.start(me->tables.remoteReaderCursor[0], PRES_PS_REMOTE_READER_TABLE_NAME, true);
    REDACursor *writers = readers == nullptr
                              ? nullptr
                              : cursors.start(me->tables.remoteWriterCursor[0], PRES_PS_REMOTE_WRITER_TABLE_NAME, true);
    if (writers == nullptr) return 0;
    // The object-id form leaves the records to the event, which walks every participant's.
    if (isParticipantPattern(request) &&
        (!removeRemoteEndpointRecords(me, readerSide(me), readers, request, removeBootstrapEndpoints, METHOD,
                                      worker) ||
         !removeRemoteEndpointRecords(me, writerSide(me), writers, request, removeBootstrapEndpoints, METHOD,
                                      worker))) {
      return 0;
    }
  }
  PRESPsServiceRemoveMatchingRemoteEndpointsEventStorage event{};
  event.remoteGuid = request;
  event.removeBootstrapEndpoints = removeBootstrapEndpoints ? 1 : 0;
  if (isParticipantPattern(request) && me->_participant != nullptr &&
      PRESParticipant_isAuthenticationEnabled(me->_participant) &&
      !PRESParticipant_getRemoteParticipantInterceptorHandleNodePt(
          me->_participant, &event.remoteParticipantInterceptorHandle, &request.prefix, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "remote participant interceptor handle");
    return 0;
  }
  static constexpr QEXNtpTime AT_ONCE = {0, 0};
  QEXEventGenerator *generator = me->_facade->eventGenerator;
  const QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(event);
  if (!generator->postEvent(generator, &AT_ONCE, &AT_ONCE, &me->eventListeners.removeMatchingRemoteEndpoints.base,
                            &storage, PRES_PS_SERVICE_REMOVE_EVENT_COMPARE_LENGTH)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "event");
    return 0;
  }
  return 1;
}

int PRESPsService_internalRemoveMatchingRemoteEndpoints(
    PRESPsService *me, const MIGRtpsGuid *remoteGuid, int removeBootstrapEndpoints,
    PRESRemoteParticipantInterceptorHandleNode *remoteParticipantInterceptorHandle, const QEXNtpTime *now,
    REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_internalRemoveMatchingRemoteEndpoints";
  PRES_precondition(SUB, METHOD, me == nullptr, "service == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteGuid == nullptr, "remoteGuid == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, now == nullptr, "now == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, !removeBootstrapEndpoints && remoteGuid->objectId == PRES_SPDP_READER_OBJECT_ID,
                    "!removeBootstrapEndpoints && remoteGuid->objectId == (0x000100C7)", return 0);
  PRES_precondition(SUB, METHOD, !removeBootstrapEndpoints && remoteGuid->objectId == PRES_SPDP_WRITER_OBJECT_ID,
                    "!removeBootstrapEndpoints && remoteGuid->objectId == (0x000100C2)", return 0);
  PRES_precondition(SUB, METHOD,
                    !removeBootstrapEndpoints && remoteGuid->objectId == PRES_STATELESS_MESSAGE_READER_OBJECT_ID,
                    "!removeBootstrapEndpoints && remoteGuid->objectId == (0x000201C4)", return 0);
  PRES_precondition(SUB, METHOD,
                    !removeBootstrapEndpoints && remoteGuid->objectId == PRES_STATELESS_MESSAGE_WRITER_OBJECT_ID,
                    "!removeBootstrapEndpoints && remoteGuid->objectId == (0x000201C3)", return 0);
  PRES_precondition(SUB, METHOD, me->_participant == nullptr, "participant == ((void *)0)", return 0);
  const MIGRtpsGuid request = *remoteGuid;

  // The remote endpoint records of the object-id form, every participant's.
  if (isObjectIdPattern(request)) {
    PRESPsServiceCursors cursors(worker, METHOD);
    REDACursor *readers = cursors.start(me->tables.remoteReaderCursor[0], PRES_PS_REMOTE_READER_TABLE_NAME, true);
    REDACursor *writers = readers == nullptr
                              ? nullptr
                              : cursors.start(me->tables.remoteWriterCursor[0], PRES_PS_REMOTE_WRITER_TABLE_NAME, true);
    if (writers == nullptr ||
        !removeRemoteEndpointRecords(me, readerSide(me), readers, request, removeBootstrapEndpoints, METHOD, worker) ||
        !removeRemoteEndpointRecords(me, writerSide(me), writers, request, removeBootstrapEndpoints, METHOD, worker)) {
      return 0;
    }
  }

  // Writer-side matches.
  {
    PRESPsServiceCursors cursors(worker, METHOD);
    PRESPsServiceWrrRemovalCursors walk{};
    if (!PRESPsService_startWrrRemovalCursors(me, &cursors, &walk)) return 0;
    REDACursor *match = walk.match;
    const PRESPsServiceMatchRemovalMode mode{true, METHOD};
    REDACursor_gotoTop(match);
    while (REDACursor_gotoNext(match)) {
      const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(match));
      if (key == nullptr) {
        PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, PRES_PS_WRITER_MATCH_TABLE_NAME);
        return 0;
      }
      if (!concerns(request, key->remoteGuid) || keptReader(key->remoteGuid.objectId, removeBootstrapEndpoints)) {
        continue;
      }
      if (!PRESPsService_removeWrrRecordWithCursor(me, &walk, &mode, worker)) return 0;
    }
  }

  // Reader-side matches.
  {
    PRESPsServiceRrwRemoval removal;
    PRESPsService_initRrwRemoval(me, &removal, now, true, METHOD);
    PRESPsServiceCursors cursors(worker, METHOD);
    REDACursor *reader = nullptr;
    REDACursor *match = nullptr;
    if (!PRESPsService_startRrwRemovalCursors(me, &cursors, &reader, &match)) return 0;
    auto forEachRecord = [&](auto &&visit) -> bool {
      REDACursor_gotoTop(match);
      while (REDACursor_gotoNext(match)) {
        const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(match));
        if (key == nullptr) {
          PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, PRES_PS_READER_MATCH_TABLE_NAME);
          return false;
        }
        if (!concerns(request, key->remoteGuid) || keptWriter(key->remoteGuid.objectId, removeBootstrapEndpoints)) {
          continue;
        }
        if (!visit()) return false;
      }
      return true;
    };
    if (!forEachRecord([&] { return PRESPsService_countRrwRecordWithCursor(&removal, match, worker) != 0; }) ||
        !forEachRecord(
            [&] { return PRESPsService_removeRrwRecordWithCursor(me, &removal, match, reader, worker) != 0; })) {
      return 0;
    }
  }

  // Crypto tokens that the participant's endpoints sent before their matches existed go with it,
  // also those naming endpoints it never announced.
  if (isParticipantPattern(request) && PRESParticipant_isAuthenticationEnabled(me->_participant) &&
      !PRESPsService_removeRemoteParticipantPendingMatches(me, &request.prefix, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "removeRemoteParticipantPendingMatches");
  }

  // The topic queries of the removed readers go with them.
  if (!PRESPsService_cancelRemoteReaderTopicQueries(me, nullptr, &request, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "cancelRemoteReaderTopicQueries");
  }

  if (remoteParticipantInterceptorHandle != nullptr &&
      !PRESParticipant_destroyRemoteParticipantInterceptorHandle(me->_participant, remoteParticipantInterceptorHandle)) {
    MIGRtpsGuid local{};
    PRESParticipant_getGuid(me->_participant, &local);
    PRES_logError(SUB, METHOD, &INTERCEPTOR_HANDLE_FAILURE_xxxxxxs, local.prefix.hostId, local.prefix.appId,
                  local.prefix.instanceId, request.prefix.hostId, request.prefix.appId, request.prefix.instanceId,
                  "destroy remote participant interceptor handle");
    return 0;
  }
  return 1;
}

int32_t PRESPsService_onRemoveMatchingRemoteEndpointsListener(
    QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
    const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_onRemoveMatchingRemoteEndpointsListener";
  PRESPsService *service =
      PRESPsServiceEvent_getEnabledService(listener, newTime, newSnooze, now, time, snooze, storage, worker, METHOD);
  if (service == nullptr) return 0;
  const auto event = PRESPsServiceEvent_fromStorage<PRESPsServiceRemoveMatchingRemoteEndpointsEventStorage>(storage);
  if (!PRESPsService_internalRemoveMatchingRemoteEndpoints(service, &event.remoteGuid, event.removeBootstrapEndpoints,
                                                           event.remoteParticipantInterceptorHandle, now, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "PRESPsService_internalRemoveMatchingRemoteEndpoints");
  }
  return 0;
}

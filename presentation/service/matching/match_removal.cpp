// Removing the matches of one departed remote endpoint: the removal event, the writer-side walk
// over one remote reader's records and the reader-side walk over one remote writer's sessions,
// with the per-record steps the participant-wide removal shares.
#include "presentation/service/matching/match_removal.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "presentation/entity.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/pres_log.h"
#include "presentation/reader/condition_trigger_state.h"
#include "presentation/reader/reader_queue_notification.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/reader_sample_listener.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/endpoint_teardown.h"
#include "presentation/service/events/service_event_frame.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/matching.h"
#include "presentation/service/matching/matching_remote_writer_queues.h"
#include "presentation/service/records/filtered_record.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/service/status/match_status.h"
#include "presentation/service/topic_queries/remote_topic_queries.h"
#include "presentation/store/virtual_writer_list.h"
#include "presentation/writer/writer_queue_status.h"
#include "presentation/writer/writer_record.h"
#include "protocol/be_reader_service.h"
#include "protocol/be_writer_service.h"
#include "protocol/sr_reader_service.h"
#include "protocol/writer_service.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
// The access scope from which a reader group keeps its writers in one virtual writer list, which
// then has to be purged as well.
constexpr int32_t ACCESS_SCOPE_GROUP = 2;

const QEXLogMessage REMOVE_REMOTE_sXs = {QEXLog_makeId(QEXLog_MODULE_PRES, 8, 0xD01),
                                         "remove remote %s, local 0x%08X in %s service\n"};
const QEXLogMessage LIVELINESS_CHANGE_ss = {QEXLog_makeId(QEXLog_MODULE_PRES, 8, 0xD02),
                                            "%s liveliness change to %s\n"};

bool isDeleted(int32_t state) { return state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_DELETED; }
// Compares prefix and object id alike, so two sessions of one writer, which differ only in the
// object id, count as different GUIDs here.
bool sameGuid(const MIGRtpsGuid &a, const MIGRtpsGuid &b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool isZeroGuid(const MIGRtpsGuid &g) {
  static const MIGRtpsGuid ZERO{};
  return sameGuid(g, ZERO);
}
// Guards a reference that may never have been set: no manager, or an index of all ones, means
// there is nothing to go to.
bool validReference(const REDAWeakReference &wr) {
  return wr._manager != nullptr && wr._referentIndex != 0xFFFFFFFFu;
}
int32_t stateOf(const PRESEntity &e) { return e.state.load(std::memory_order_acquire); }
// Asked only in the participant-wide form, where an endpoint on its way out removes its own
// matches and must not have them taken from under it.
bool beingDestroyed(int32_t state) {
  return state == PRES_ENTITY_STATE_SHUTDOWN_WOKEN || state == PRES_ENTITY_STATE_DESTROYED;
}

// A match's channel statuses back to their pool; false after the logged failure.
bool returnChannelStatuses(PRESPsService *service, PRESSequenceLocatorFilterMatchStatus *statuses,
                           const char *method) {
  // A null buffer means nothing was borrowed, which is a success. The pool is asked only when
  // there is something to return.
  if (statuses->_buffer == nullptr ||
      PRESPsService_returnBufferFromSequenceLocatorFilterMatchStatus(statuses,
                                                                     service->pools.locatorFilterMatchStatusBufferPool)) {
    return true;
  }
  PRES_logError(SUB, method, &PRESLog_RETURN_BUFFER_FAILURE_s, "pres match locator filter");
  return false;
}

// The protocol-level line of one protocol removal.
void logProtocolRemoval(const PRESPsServiceMatchingKey &key, uint32_t localObjectId, const char *service,
                        const char *method) {
  // The gate comes first so that the GUID is not formatted when the line would not be written.
  if (!QEXLog_gate(&PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE)) return;
  // Large enough: four words of eight hex digits and three dots make 35 characters, 36 bytes with
  // the closing null.
  char text[64];
  std::snprintf(text, sizeof text, "%08X.%08X.%08X.%08X", key.remoteGuid.prefix.hostId, key.remoteGuid.prefix.appId,
                key.remoteGuid.prefix.instanceId, key.remoteGuid.objectId);
  QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &REMOVE_REMOTE_sXs, text, localObjectId,
              service);
}

// wasActive has to be the state from before the record was marked deleted; afterwards the two
// cases can no longer be told apart.
void logReport(const char *side, bool wasActive, const char *method) {
  QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_TRACE_PRES, method, &LIVELINESS_CHANGE_ss, side,
              wasActive ? "ACTIVE_DELETED" : "INACTIVE_DROPPED");
}

// The filter type drops the reader's compiled filter of the writer; any step that cannot be made
// skips the call.
void finalizeWriterFilter(REDACursor *filteredTypeWriter, const REDAWeakReference &filteredTypeWriterWR,
                          REDACursor *match, const MIGRtpsGuid &remoteReaderGuid) {
  // A null cursor or an unset reference is the ordinary case of a match without a writer-side
  // filter, hence no log line.
  if (filteredTypeWriter == nullptr || !validReference(filteredTypeWriterWR)) return;
  // The reader as its filter compile named it: the match record and the reader's GUID.
  PRESContentFilterCookieData cookie{};
  cookie.readerGuid = remoteReaderGuid;
  // The cookie needs a weak reference to the record the match cursor stands on, so this has to run
  // before that record is removed. The second step moves the filtered-type cursor, not the match
  // cursor.
  if (!REDACursor_getWeakReference(match, nullptr, &cookie.matchWR) ||
      !REDACursor_gotoWeakReference(filteredTypeWriter, nullptr, &filteredTypeWriterWR)) {
    return;
  }
  const auto *ro = static_cast<const PRESFilteredTypeWriterRO *>(REDACursor_getReadOnlyArea(filteredTypeWriter));
  // The callback is optional, so a filter type that supplies none is passed over.
  if (ro == nullptr || ro->presContentFilter.writerFinalize == nullptr) return;
  ro->presContentFilter.writerFinalize(ro->presContentFilter.filterData, ro->reservedData, &cookie);
}

// The writer's record, closed for a call out, claimed again afterwards through its weak reference:
// the record it names, open for change, or null after the logged failure (the writer gone, or its
// area not to be had) with the area closed.
PRESPsServiceWriterRW *reclaimWriter(REDACursor *writerCursor, const REDAWeakReference &writerWR, const char *method) {
  // Goes through the weak reference because the record may have been removed while its area was
  // closed. A pointer kept from before would then lead to memory that is no longer the writer's.
  if (!REDACursor_gotoWeakReference(writerCursor, nullptr, &writerWR)) {
    PRES_logError(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
    return nullptr;
  }
  auto *writer = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(writerCursor, nullptr));
  if (writer == nullptr) PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
  return writer;
}

// The remote reader leaves the RTPS writers of every channel that serves it, and a reliable one
// with a virtual GUID leaves the writer history; the reliable flag of the last service told. The
// writer's area, open on entry, is closed while the writer services run: they report back through
// the writer callbacks (a changed acknowledgement mode, for one), which claim the writer's record
// themselves. The match area stays open, so the writer's exclusive area stays held throughout.
// Returns the writer's area claimed again, or null after a logged failure with the area closed.
PRESPsServiceWriterRW *removeFromWriterProtocols(PRESPsService *service, REDACursor *writerCursor,
                                                 const REDAWeakReference &writerWR, PRESPsServiceWriterRW *writer,
                                                 PRESPsServiceWrrRW *m, const PRESPsServiceMatchingKey &key,
                                                 int *reliable, const char *method, REDAWorker *worker) {
  // Read once, before the writer pointer is exchanged inside the loop, so the number of rounds is
  // fixed on entry.
  const int32_t channels = writer->_rtpsWriterCount;
  for (int32_t i = 0; i < channels; ++i) {
    // Channels that do not serve the reader never had it as a remote reader. If none serves it,
    // the caller's reliable flag keeps its initial 0.
    if (!PRESSequenceLocatorFilterMatchStatus_servesChannel(&m->_seqFilterMatchStatus, i)) continue;
    // Successive channels lie 256 apart, which leaves the kind in the low byte alone: local id
    // 0x00000102 becomes 0x00000202 for channel 1 and 0x00000302 for channel 2.
    const uint32_t channelId = key.localObjectId + static_cast<uint32_t>(i) * 256u;
    const bool bestEffort =
        (m->_matchingKindMask & PRES_PS_SERVICE_MATCHING_BEST_EFFORT) != 0 && service->_beWriterService != nullptr;
    // Unlike bestEffort, this does not ask whether the service exists. A reliable match without a
    // reliable writer service still has to leave the writer history further down.
    const bool reliableService = (m->_matchingKindMask & PRES_PS_SERVICE_MATCHING_RELIABLE) != 0;
    if (bestEffort || (reliableService && service->_srWriterService != nullptr)) {
      // Closed once around both calls. A match with both kind bits set goes through the best
      // effort service first and then the reliable one, with a single reclaim after them.
      REDACursor_finishReadWriteArea(writerCursor);
      if (bestEffort) {
        COMMENDWriterService *be = &service->_beWriterService->methods;
        be->removeRemoteReader(be, channelId, &key.remoteGuid, worker);
        logProtocolRemoval(key, channelId, "best effort writer", method);
      }
      if (reliableService && service->_srWriterService != nullptr) {
        COMMENDWriterService *sr = &service->_srWriterService->methods;
        sr->removeRemoteReader(sr, channelId, &key.remoteGuid, worker);
        logProtocolRemoval(key, channelId, "reliable writer", method);
      }
      // The old pointer must not be used any more, so it is replaced at once. Null means the area
      // is closed, which is what the caller is promised.
      writer = reclaimWriter(writerCursor, writerWR, method);
      if (writer == nullptr) return nullptr;
    }
    if (bestEffort) *reliable = 0;
    if (!reliableService) continue;
    *reliable = 1;
    // The history knows the reader by its virtual GUID. Without one, or without a history driver,
    // there is nothing to take out for this channel.
    if (isZeroGuid(m->_remoteReaderVirtualGuid) || writer->_whDriver == nullptr) continue;
    int32_t sessions[2] = {-1, -2};
    int32_t before[2] = {0, 0};
    int32_t after[2] = {0, 0};
    // Counted right before and right after the removal. If the first count falls from 10 to 4, the
    // status check below receives both 10 and 4 and can judge the change from the two.
    PRESWriterHistoryDriver_getNonReclaimableCount(writer->_whDriver, before, 2, sessions);
    if (!PRESWriterHistoryDriver_removeRemoteReader(writer->_whDriver, &key.remoteGuid, &m->_remoteReaderVirtualGuid,
                                                    i, m->_remoteReaderAckKind, worker)) {
      PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "whDriver->removeRemoteReader");
      // Null promises a closed area, so this path has to finish it itself.
      REDACursor_finishReadWriteArea(writerCursor);
      return nullptr;
    }
    PRESWriterHistoryDriver_getNonReclaimableCount(writer->_whDriver, after, 2, sessions);
    PRESPsService_checkReliableQueueStatus(service, writer, before[0], after[0], before[1], after[1], worker);
  }
  return writer;
}

// What a reader-side removal counts of one record: its pair's entry.
PRESPsServiceRrwPairCount *pairOf(PRESPsServiceRrwRemoval *removal, const MIGRtpsGuid &remoteWriterGuid,
                                  uint32_t readerObjectId) {
  // Both halves of the pair have to agree: one writer may be matched with several readers, and one
  // reader with several writers, each combination having its own count.
  for (PRESPsServiceRrwPairCount &p : removal->pairs) {
    if (p.readerObjectId == readerObjectId && sameGuid(p.remoteWriterGuid, remoteWriterGuid)) return &p;
  }
  return nullptr;
}

// The writer of a group-ordered subscriber leaves its virtual writer list, every session of it.
bool purgeFromGroupVirtualWriterLists(PRESPsService *service, const MIGRtpsGuid &remoteGuid, int32_t sessionCount,
                                      const char *method, REDAWorker *worker) {
  PRESPsServiceCursors cursors(worker, method);
  REDACursor *groups = cursors.start(service->tables.readerGroupCursor[PRES_PS_SERVICE_GROUP_CURSOR_ITERATION],
                                     PRES_PS_READER_GROUP_TABLE_NAME, false);
  if (groups == nullptr) return false;
  REDACursor_gotoTop(groups);
  while (REDACursor_gotoNext(groups)) {
    auto *rw = static_cast<PRESPsServiceReaderGroupRW *>(REDACursor_modifyReadWriteArea(groups, nullptr));
    // No area was opened, so the loop goes on without finishing one. The other groups are still
    // purged.
    if (rw == nullptr) {
      PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, PRES_PS_READER_GROUP_TABLE_NAME);
      continue;
    }
    // A group that is gone or not enabled keeps its list untouched. This branch does not leave the
    // loop body, so the area opened above is finished below all the same.
    if (rw->_groupEntity == nullptr || stateOf(rw->_groupEntity->_parent._parent) != PRES_ENTITY_STATE_ENABLED) {
      PRES_logWarning(SUB, method, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_READER_GROUP_TABLE_NAME);
    } else if (rw->_accessScope >= ACCESS_SCOPE_GROUP && rw->virtualWriterList != nullptr) {
      // The list holds the writer once per session. Session s has the object id raised by s times
      // 256: from 0x00000103, session 2 is 0x00000303.
      for (int32_t s = 0; s < sessionCount; ++s) {
        MIGRtpsGuid session = remoteGuid;
        session.objectId += static_cast<uint32_t>(s) * 256u;
        PRESReaderQueueVirtualWriterList_removeRemoteWriter(rw->virtualWriterList, &session);
      }
    }
    REDACursor_finishReadWriteArea(groups);
  }
  // Groups passed over do not count as failure; false is returned only when the cursor could not
  // be started.
  return true;
}

// Session counts beyond what a match can have were refused when the writer was asserted; a count
// from elsewhere is held to the same bound.
int32_t boundedSessionCount(int32_t sessionCount) {
  // A negative count walks no session at all, and a larger one is cut to the maximum, so a damaged
  // event cannot send the loops over object ids that no match uses.
  if (sessionCount < 0) return 0;
  return sessionCount > PRES_MAX_MATCH_SESSION_COUNT ? PRES_MAX_MATCH_SESSION_COUNT : sessionCount;
}

}  // namespace

void PRESPsService_tellDeletedMatchingPair(PRESPsService *service, const MIGRtpsGuid *localGuid,
                                           const MIGRtpsGuid *remoteGuid, REDAWorker *worker) {
  // Loaded once so that the test and the call see the same listener. The callers leave out local
  // endpoints of a built-in kind; this function does not check that itself.
  PRESPsServiceStatusListener *listener = service->_statusListener.load(std::memory_order_acquire);
  if (listener != nullptr && listener->onDeletedMatchingPair != nullptr) {
    listener->onDeletedMatchingPair(listener->listenerData, localGuid, remoteGuid, worker);
  }
}

void PRESPsService_initRrwRemoval(PRESPsService *service, PRESPsServiceRrwRemoval *removal, const QEXNtpTime *now,
                                  bool participantForm, const char *method) {
  // Has to run before the counting pass. The pairs are cleared because counts left from an earlier
  // removal would keep a pair's last record from being recognised as such.
  removal->mode = {participantForm, method};
  removal->now = *now;
  removal->receptionTimestamp = PRESPsService_getReceptionTimestamp(service, now);
  removal->pairs.clear();
}

bool PRESPsService_startWrrRemovalCursors(PRESPsService *me, PRESPsServiceCursors *started,
                                          PRESPsServiceWrrRemovalCursors *cursors) {
  // Each cursor is started only when the one before it was, and a failure is handed down as null.
  // Testing the last one therefore answers for all three.
  cursors->writer = started->start(me->tables.writerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_ITERATION],
                                   PRES_PS_WRITER_TABLE_NAME, false);
  cursors->match = cursors->writer == nullptr
                       ? nullptr
                       : started->start(me->tables.writerMatchCursor[0], PRES_PS_WRITER_MATCH_TABLE_NAME, true);
  cursors->filteredTypeWriter = cursors->match == nullptr ? nullptr
                                                          : started->start(me->tables.filteredTypeWriterCursor,
                                                                           PRES_PS_FILTERED_TYPE_WRITER_TABLE_NAME, false);
  return cursors->filteredTypeWriter != nullptr;
}

bool PRESPsService_startRrwRemovalCursors(PRESPsService *me, PRESPsServiceCursors *started, REDACursor **reader,
                                          REDACursor **match) {
  *reader = started->start(me->tables.readerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_ITERATION],
                           PRES_PS_READER_TABLE_NAME, false);
  *match = *reader == nullptr ? nullptr
                              : started->start(me->tables.readerMatchCursor[0], PRES_PS_READER_MATCH_TABLE_NAME, true);
  // Null here covers both failures, as the match cursor is not started without the reader cursor.
  return *match != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Writer side
// ---------------------------------------------------------------------------------------------
int PRESPsService_removeWrrRecordWithCursor(PRESPsService *service, const PRESPsServiceWrrRemovalCursors *cursors,
                                            const PRESPsServiceMatchRemovalMode *mode, REDAWorker *worker) {
  const char *method = mode->method;
  REDACursor *match = cursors->match;
  // The match cursor has to stand on the record already. On success the record is removed under
  // it, and the caller goes on from there with gotoNext.
  const auto *keyArea = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(match));
  const auto *ro = static_cast<const PRESPsServiceWrrRO *>(REDACursor_getReadOnlyArea(match));
  auto *m = static_cast<PRESPsServiceWrrRW *>(REDACursor_modifyReadWriteArea(match, nullptr));
  if (keyArea == nullptr || ro == nullptr || m == nullptr) {
    // Only the read-write area has to be given back, and only when it was really opened.
    if (m != nullptr) REDACursor_finishReadWriteArea(match);
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_MATCH_TABLE_NAME);
    return 0;
  }
  // Key and references are copied because they are needed after the record has been removed and
  // its area finished, the remote GUID as late as the final status report.
  const PRESPsServiceMatchingKey key = *keyArea;
  const REDAWeakReference remoteReaderWR = ro->remoteReaderWR;
  const REDAWeakReference writerWR = ro->writerWR;
  // Already marked by another removal: nothing is undone twice, and 1 lets the caller's walk go
  // on.
  if (isDeleted(m->_state)) {
    REDACursor_finishReadWriteArea(match);
    return 1;
  }
  REDACursor *writerCursor = cursors->writer;
  if (!REDACursor_gotoWeakReference(writerCursor, nullptr, &writerWR)) {
    // The form decides only how loudly the unreachable writer is logged. Either way the match area
    // is given back and 0 returned.
    if (mode->participantForm) {
      PRES_logError(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
    } else {
      PRES_logWarning(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
    }
    REDACursor_finishReadWriteArea(match);
    return 0;
  }
  const auto *writerKeyArea = static_cast<const PRESPsServiceEndpointKey *>(REDACursor_getKey(writerCursor));
  auto *writer = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(writerCursor, nullptr));
  if (writer == nullptr || writerKeyArea == nullptr) {
    if (writer != nullptr) REDACursor_finishReadWriteArea(writerCursor);
    PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
    REDACursor_finishReadWriteArea(match);
    return 0;
  }
  // Copied since the writer's record is closed and claimed again below, while the key is still
  // needed for the filtered record after that.
  const PRESPsServiceEndpointKey writerKey = *writerKeyArea;
  // For the exits that hold both areas. It must not be used once either of them has been finished.
  auto closeBoth = [&]() {
    REDACursor_finishReadWriteArea(match);
    REDACursor_finishReadWriteArea(writerCursor);
  };
  int reliable = 0;
  // The returned pointer replaces the old one, since the record was closed and reopened in
  // between. The reliable flag is kept for the status update at the end.
  writer = removeFromWriterProtocols(service, writerCursor, writerWR, writer, m, key, &reliable, method, worker);
  // The helper has closed the writer's area already, so only the match area is left to finish;
  // closeBoth would finish the writer's a second time.
  if (writer == nullptr) {
    REDACursor_finishReadWriteArea(match);
    return 0;
  }
  PRESPsWriter *endpoint = writer->_endpoint;
  // Read after the writer was claimed again, so the state is a recent one. A record without an
  // endpoint is treated like a destroyed writer.
  const int32_t writerState = endpoint != nullptr ? stateOf(endpoint->_parent.parent) : PRES_ENTITY_STATE_DESTROYED;
  // A writer being destroyed gives its matches up itself.
  if (mode->participantForm && beingDestroyed(writerState)) {
    closeBoth();
    return 1;
  }
  // A record without an endpoint yields a zero GUID here instead of a read through null.
  const MIGRtpsGuid writerGuid = endpoint != nullptr ? endpoint->_parent.parent.guid : MIGRtpsGuid{};
  if (!returnChannelStatuses(service, &m->_seqFilterMatchStatus, method)) {
    closeBoth();
    return 0;
  }
  // The policy's contents are finalized before its buffer goes back to the pool, and the pointer
  // is cleared so that nothing can return it again.
  if (m->_contentFilterPolicy != nullptr) {
    PRESParticipant_finalizeContentFilteredTopicPolicy(m->_contentFilterPolicy);
    REDAFastBufferPool_returnBuffer(service->pools.readerContentFilterPolicyBufferPool, m->_contentFilterPolicy);
    m->_contentFilterPolicy = nullptr;
  }
  // Both flags are kept in locals because the match area is finished before they are tested.
  const bool reported = m->_isMatchReported != 0;
  const bool matched = m->_isMatched != 0;
  // Failing to remove the security state is logged but does not stop the removal; otherwise the
  // match would stay behind with a reader that has left. The writer's channel count goes along,
  // where the reader side passes 1.
  if (m->_interceptorHandleState.remoteEndpointHandle != nullptr &&
      !PRESPsService_removeMatchSecurity(service, &writerGuid, &key, &m->_interceptorHandleState,
                                         writer->_rtpsWriterCount, worker)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "remove match security");
  }
  // Must be read before the next line overwrites the state, because it decides whether an active
  // or an inactive match is reported as lost.
  const bool wasActive = m->_state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE;
  m->_state = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_DELETED;
  // Stands before removeRecord because the filter cookie takes its weak reference from the match
  // record.
  finalizeWriterFilter(cursors->filteredTypeWriter, m->_filteredTypeWriterWR, match, key.remoteGuid);
  // A node left in the writer's list would outlive its record.
  if (REDAInlineList_isNodeInList(&writer->_unfilteredReaderList, &m->_writerFilterNode)) {
    REDAInlineList_removeNodeEA(&writer->_unfilteredReaderList, &m->_writerFilterNode);
  }
  // On failure the record stays in the table marked deleted, so a later walk passes over it
  // instead of repeating the steps above.
  if (!REDACursor_removeRecord(match, nullptr, nullptr)) {
    PRES_logError(SUB, method, &PRESLog_REMOVE_RECORD_FAILURE_s, PRES_PS_WRITER_MATCH_TABLE_NAME);
    closeBoth();
    return 0;
  }
  // Starts as "no filter", so the index passed to the release below is defined even when the
  // filtered record supplies none.
  int32_t filterIndex = PRES_PS_SERVICE_NO_FILTER_INDEX;
  PRESPsService_remoteFilteredwrrRecord(service, &writerKey, &remoteReaderWR, &filterIndex, worker);
  PRESPsService_freeFilterIndex(writer, filterIndex);
  // The writer-side count is raised by the remote reader's kind: it is lowered by it.
  if (PRESEntity_isCountedKind(key.remoteGuid.objectId)) --service->_userWrrCount;
  // From here on m must not be used. What follows works on the writer's area and the copies taken
  // above.
  REDACursor_finishReadWriteArea(match);
  // A match that was never made, or a writer that is not enabled, has no status to lower, so the
  // removal is complete here.
  if (!matched || writerState != PRES_ENTITY_STATE_ENABLED) {
    REDACursor_finishReadWriteArea(writerCursor);
    return 1;
  }
  // Has to succeed before the status is changed. A refusal returns 0 although the match record
  // itself is already gone.
  if (!REDACursor_unfreezeReadWriteArea(writerCursor)) {
    PRES_logError(SUB, method, &PRESLog_UNFREEZE_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
    REDACursor_finishReadWriteArea(writerCursor);
    return 0;
  }
  // Only a match that was once reported is taken back; otherwise the status would be lowered for
  // something it never counted.
  if (reported) {
    PRESPsService_updateLocalWriterMatchStatus(
        service, writer, &key.remoteGuid, reliable,
        wasActive ? PRES_PS_SERVICE_MATCH_ACTIVE_DELETED : PRES_PS_SERVICE_MATCH_INACTIVE_DROPPED, worker);
    logReport("writer", wasActive, method);
    if (!PRESEntity_isBuiltinKind(writerGuid.objectId)) {
      PRESPsService_tellDeletedMatchingPair(service, &writerGuid, &key.remoteGuid, worker);
    }
  }
  REDACursor_finishReadWriteArea(writerCursor);
  return 1;
}

int PRESPsService_removeRemoteReaderInWrrTable(PRESPsService *me, const MIGRtpsGuid *remoteReaderGuid,
                                               REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_removeRemoteReaderInWrrTable";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteReaderGuid == nullptr, "remoteReaderGuid == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  PRESPsServiceCursors started(worker, METHOD);
  PRESPsServiceWrrRemovalCursors cursors{};
  if (!PRESPsService_startWrrRemovalCursors(me, &started, &cursors)) return 0;
  REDACursor *match = cursors.match;
  // A local object id of 0 places the cursor at the first record of this remote reader, since the
  // walk expects the records of one remote GUID to follow one another.
  const PRESPsServiceMatchingKey first{*remoteReaderGuid, 0};
  // No record at or after that key means the reader had no matches, which is success.
  if (!REDACursor_gotoKeyLargerOrEqual(match, nullptr, &first)) return 1;
  const PRESPsServiceMatchRemovalMode mode{false, METHOD};
  do {
    const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(match));
    if (key == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, PRES_PS_WRITER_MATCH_TABLE_NAME);
      return 0;
    }
    // The first record of another remote GUID ends the walk; without this test the matches of the
    // next reader would be removed too.
    if (!sameGuid(key->remoteGuid, *remoteReaderGuid)) break;
    // A failed record ends the walk with 0, and the matches after it stay. A record already marked
    // deleted returns 1 and does not stop it.
    if (!PRESPsService_removeWrrRecordWithCursor(me, &cursors, &mode, worker)) return 0;
  } while (REDACursor_gotoNext(match));
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Reader side
// ---------------------------------------------------------------------------------------------
int PRESPsService_countRrwRecordWithCursor(PRESPsServiceRrwRemoval *removal, REDACursor *matchCursor,
                                           REDAWorker * /*worker*/) {
  const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(matchCursor));
  auto *m = static_cast<PRESPsServiceRrwRW *>(REDACursor_modifyReadWriteArea(matchCursor, nullptr));
  // Says which step failed only by table name; the area is finished if it was the key that could
  // not be had.
  if (key == nullptr || m == nullptr) {
    if (m != nullptr) REDACursor_finishReadWriteArea(matchCursor);
    PRES_logError(SUB, removal->mode.method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_READER_MATCH_TABLE_NAME);
    return 0;
  }
  // Deleted records must not be counted. The removal returns early on them without lowering the
  // count, so the pair would never reach 0 and its last record would go unnoticed.
  if (!isDeleted(m->_state)) {
    PRESPsServiceRrwPairCount *pair = pairOf(removal, m->_remoteWriterGuid, key->localObjectId);
    if (pair == nullptr) {
      // A pair enters with 0 and is raised below, so the first record makes it 1 and a second
      // session of the same writer and reader makes it 2.
      removal->pairs.push_back({m->_remoteWriterGuid, key->localObjectId, 0});
      pair = &removal->pairs.back();
    }
    ++pair->remaining;
  }
  REDACursor_finishReadWriteArea(matchCursor);
  return 1;
}

int PRESPsService_removeRrwRecordWithCursor(PRESPsService *service, PRESPsServiceRrwRemoval *removal,
                                            REDACursor *matchCursor, REDACursor *readerCursor, REDAWorker *worker) {
  const char *method = removal->mode.method;
  const auto *keyArea = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(matchCursor));
  const auto *ro = static_cast<const PRESPsServiceRrwRO *>(REDACursor_getReadOnlyArea(matchCursor));
  auto *m = static_cast<PRESPsServiceRrwRW *>(REDACursor_modifyReadWriteArea(matchCursor, nullptr));
  if (keyArea == nullptr || ro == nullptr || m == nullptr) {
    if (m != nullptr) REDACursor_finishReadWriteArea(matchCursor);
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_READER_MATCH_TABLE_NAME);
    return 0;
  }
  // The key is copied because it is used after the record has been removed.
  const PRESPsServiceMatchingKey key = *keyArea;
  // Marked by an earlier removal and left out of the pair counts as well, so nothing has to be
  // adjusted here.
  if (isDeleted(m->_state)) {
    REDACursor_finishReadWriteArea(matchCursor);
    return 1;
  }
  // The protocol readers need only the key: they let the session go even when the reader record
  // cannot be reached.
  if ((m->_matchingKindMask & PRES_PS_SERVICE_MATCHING_BEST_EFFORT) != 0 && service->_beReaderService != nullptr) {
    COMMENDReaderService *be = &service->_beReaderService->methods;
    be->removeRemoteWriter(be, key.localObjectId, &key.remoteGuid, worker);
    logProtocolRemoval(key, key.localObjectId, "best effort reader", method);
  }
  if ((m->_matchingKindMask & PRES_PS_SERVICE_MATCHING_RELIABLE) != 0 && service->_srReaderService != nullptr) {
    COMMENDReaderService *sr = &service->_srReaderService->methods;
    sr->removeRemoteWriter(sr, key.localObjectId, &key.remoteGuid, worker);
    logProtocolRemoval(key, key.localObjectId, "reliable reader", method);
  }
  // Both forms leave the match record in place. The participant form reports a failure, while the
  // single-writer form returns 1 so that the remaining sessions and readers are still handled.
  if (!REDACursor_gotoWeakReference(readerCursor, nullptr, &ro->readerWR)) {
    REDACursor_finishReadWriteArea(matchCursor);
    if (removal->mode.participantForm) {
      PRES_logError(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, PRES_PS_READER_TABLE_NAME);
      return 0;
    }
    PRES_logWarning(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, PRES_PS_READER_TABLE_NAME);
    return 1;
  }
  auto *reader = static_cast<PRESPsServiceReaderRW *>(REDACursor_modifyReadWriteArea(readerCursor, nullptr));
  if (reader == nullptr) {
    PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, PRES_PS_READER_TABLE_NAME);
    REDACursor_finishReadWriteArea(matchCursor);
    return 0;
  }
  auto closeBoth = [&]() {
    REDACursor_finishReadWriteArea(matchCursor);
    REDACursor_finishReadWriteArea(readerCursor);
  };
  PRESPsReader *endpoint = reader->_endpoint;
  // A reader record without an endpoint counts as destroyed, which ends the participant form just
  // below and keeps the other form from reaching the status updates.
  const int32_t readerState = endpoint != nullptr ? stateOf(endpoint->_parent.parent) : PRES_ENTITY_STATE_DESTROYED;
  // A reader being destroyed gives its matches up itself.
  if (removal->mode.participantForm && beingDestroyed(readerState)) {
    closeBoth();
    return 1;
  }
  const MIGRtpsGuid readerGuid = endpoint != nullptr ? endpoint->_parent.parent.guid : MIGRtpsGuid{};
  if (!returnChannelStatuses(service, &m->_seqFilterMatchStatus, method)) {
    closeBoth();
    return 0;
  }
  // Read before the state is overwritten further down; it chooses between the two kinds of loss
  // reported at the end.
  const bool wasActive = m->_state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE;
  // A pair counted among those owing historical data is taken out once, whatever its state.
  if (!PRESPsService_releaseOwedHistoricalData(reader, m, method)) {
    closeBoth();
    return 0;
  }
  // A failure here is only logged, as on the writer side, so that the match is still removed.
  if (m->_interceptorHandleState.remoteEndpointHandle != nullptr &&
      !PRESPsService_removeMatchSecurity(service, &readerGuid, &key, &m->_interceptorHandleState, 1, worker)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "remove match security");
  }
  m->_state = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_DELETED;
  int alreadyRemoved = 0;
  // The steps below still read m, which is why the match area is finished only on the ways out
  // after this.
  if (!REDACursor_removeRecord(matchCursor, nullptr, &alreadyRemoved)) {
    PRES_logError(SUB, method, &PRESLog_REMOVE_RECORD_FAILURE_s, PRES_PS_READER_MATCH_TABLE_NAME);
    closeBoth();
    return 0;
  }
  // The reader's record count is lowered only by the call that really took the record out, so two
  // removals meeting on one record do not lower it twice.
  if (!alreadyRemoved) --reader->_matchRecordCount;
  // A pair is counted once, by the record that raised the count: that record lowers it.
  if (m->_isPairCounted) {
    --service->_userRrwCount;
    m->_isPairCounted = 0;
  }
  // With two sessions between one writer and one reader the count starts at 2: the first removal
  // leaves 1, so lastOfPair is 0, and the second leaves 0, so it is 1. A pair that was never
  // counted is treated as being at its last record.
  PRESPsServiceRrwPairCount *pair = pairOf(removal, m->_remoteWriterGuid, key.localObjectId);
  if (pair != nullptr && pair->remaining > 0) --pair->remaining;
  // The writer leaves the reader's instances only with the pair's last record.
  const int lastOfPair = pair == nullptr || pair->remaining == 0 ? 1 : 0;
  // The flags and the GUID are copied since they are used after the match area has been finished.
  const bool matched = m->_isMatched != 0;
  const bool reported = m->_isMatchReported != 0;
  const MIGRtpsGuid remoteWriterGuid = m->_remoteWriterGuid;
  // An unmatched record that still holds writer queues goes on, because those queues have to be
  // returned. Only with neither a match nor queues is there nothing left to do.
  if (readerState != PRES_ENTITY_STATE_ENABLED ||
      (!matched && REDAInlineList_getFirst(&m->_remoteWriterQueueList) == nullptr)) {
    closeBoth();
    return 1;
  }
  // Both areas are unfrozen before queues and status are touched. A refusal returns 0 with both
  // areas finished, although the match record and its counts are already gone.
  if (!REDACursor_unfreezeReadWriteArea(matchCursor)) {
    PRES_logError(SUB, method, &PRESLog_UNFREEZE_FAILURE_s, PRES_PS_READER_MATCH_TABLE_NAME);
    closeBoth();
    return 0;
  }
  if (!REDACursor_unfreezeReadWriteArea(readerCursor)) {
    PRES_logError(SUB, method, &PRESLog_UNFREEZE_FAILURE_s, PRES_PS_READER_TABLE_NAME);
    closeBoth();
    return 0;
  }
  // All three outputs start at zero, as a match without queues may leave them unwritten.
  uint32_t readState = 0;
  uint32_t queryState[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS] = {};
  int sampleAvailable = 0;
  // Only a store that took a queue back reported its state words.
  const bool queuesReturned = REDAInlineList_getFirst(&m->_remoteWriterQueueList) != nullptr;
  // Takes the reader's kind as a flag, 0 for an unkeyed reader and 1 otherwise, and lastOfPair, so
  // that a reader still fed by another session of the writer does not lose it too early.
  PRESPsService_returnMatchingRemoteWriterQueues(&readState, queryState, &sampleAvailable, m,
                                                 &removal->receptionTimestamp, &removal->now,
                                                 PRESPsReader_isUnkeyedKind(readerGuid.objectId) ? 0 : 1, lastOfPair);
  // Giving the queues back can make samples readable. The pending flags on reader and group are
  // set before the notification, so whoever it wakes finds them already in place.
  if (sampleAvailable) {
    endpoint->_dataAvailablePending = 1;
    if (endpoint->_group != nullptr) endpoint->_group->_dataOnReadersPending = 1;
    PRESPsService_notifyReaderDataAvailable(service, reader, worker);
  }
  // Without returned queues the state words are just the zeros from above, so the short circuit
  // keeps the conditions from being updated with them.
  const bool fire =
      queuesReturned && PRESPsService_updateReaderConditions(reader, readState, queryState, true, worker);
  // The match is finished before the listeners run, while the reader's area stays open, since the
  // status update and the triggers still work on the record.
  REDACursor_finishReadWriteArea(matchCursor);
  // The status falls only for a match that was both made and reported, which keeps each earlier
  // rise paired with one fall.
  if (matched && reported) {
    PRESPsService_updateLocalReaderMatchStatus(
        service, reader, &remoteWriterGuid,
        wasActive ? PRES_PS_SERVICE_MATCH_ACTIVE_DELETED : PRES_PS_SERVICE_MATCH_INACTIVE_DROPPED, worker);
    logReport("reader", wasActive, method);
    // Built-in readers have their status lowered but are not passed on to the status listener.
    if (!PRESEntity_isBuiltinKind(readerGuid.objectId)) {
      PRESPsService_tellDeletedMatchingPair(service, &readerGuid, &remoteWriterGuid, worker);
    }
  }
  // Each reader's wait sets learn of the change after its own record, not only the last reader's.
  if (fire) {
    PRESReadCondition_fireDelayedTriggers(reader, worker);
    PRESIndexCondition_wakeupTagged(reader, worker);
  }
  REDACursor_finishReadWriteArea(readerCursor);
  return 1;
}

int PRESPsService_removeRemoteWriterInRrwTable(PRESPsService *me, const MIGRtpsGuid *remoteWriterGuid,
                                               const QEXNtpTime *now, int32_t sessionCount, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_removeRemoteWriterInRrwTable";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteWriterGuid == nullptr, "guid == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, now == nullptr, "now == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  PRESPsServiceRrwRemoval removal;
  // Sets up the shared state that both passes below work on: the counting pass fills the pairs and
  // the removing pass lowers them.
  PRESPsService_initRrwRemoval(me, &removal, now, false, METHOD);
  PRESPsServiceCursors started(worker, METHOD);
  REDACursor *reader = nullptr;
  REDACursor *match = nullptr;
  if (!PRESPsService_startRrwRemovalCursors(me, &started, &reader, &match)) return 0;
  // Bounded here as well, since this function can be called with a count that did not pass through
  // the event handler.
  const int32_t sessions = boundedSessionCount(sessionCount);
  // visit runs on every record of every session; false stops the walk.
  auto forEachRecord = [&](auto &&visit) -> bool {
    for (int32_t s = 0; s < sessions; ++s) {
      MIGRtpsGuid session = *remoteWriterGuid;
      // Each session has its own remote GUID and so its own run of records: with base id
      // 0x00000102, session 1 is looked up as 0x00000202.
      session.objectId += static_cast<uint32_t>(s) * 256u;
      const PRESPsServiceMatchingKey first{session, 0};
      // A session without records is skipped rather than ending the walk, as a later session may
      // still have some.
      if (!REDACursor_gotoKeyLargerOrEqual(match, nullptr, &first)) continue;
      do {
        const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(match));
        if (key == nullptr) {
          PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, PRES_PS_READER_MATCH_TABLE_NAME);
          return false;
        }
        // The run of this session's records is over; the next round looks up the following session
        // from its own first key.
        if (!sameGuid(key->remoteGuid, session)) break;
        if (!visit()) return false;
      } while (REDACursor_gotoNext(match));
    }
    return true;
  };
  // The counting pass has to be complete before anything is removed. Counting while removing would
  // show every pair at its last record each time, and the writer would leave the reader's
  // instances with the first session.
  if (!forEachRecord([&] { return PRESPsService_countRrwRecordWithCursor(&removal, match, worker) != 0; })) return 0;
  return forEachRecord([&] { return PRESPsService_removeRrwRecordWithCursor(me, &removal, match, reader, worker) != 0; })
             ? 1
             : 0;
}

// ---------------------------------------------------------------------------------------------
// The removal event
// ---------------------------------------------------------------------------------------------
int32_t PRESPsService_onRemoveRemoteEndpointInMatchingTableEvent(
    QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
    const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_onRemoveRemoteEndpointInMatchingTableEvent";
  // The usual checks are made there; null means the event has nothing more to do here.
  PRESPsService *service =
      PRESPsServiceEvent_getEnabledService(listener, newTime, newSnooze, now, time, snooze, storage, worker, METHOD);
  if (service == nullptr) return 0;
  // The event is copied out of its storage, so the steps below read their own copy.
  const auto event = PRESPsServiceEvent_fromStorage<PRESPsServiceRemoveRemoteEndpointEventStorage>(storage);
  // The mask drops the top two bits of the kind, so 0xC4 and 0x04 reach the same case. Kinds
  // listed in neither group end the event without any work.
  switch (event.remoteObjectKind & 0x3Fu) {
    case 0x04:
    case 0x07:
    case 0x3C:
    case 0x3D:
      // The two steps do not depend on each other: a failed match removal is logged and the topic
      // queries are cancelled all the same.
      if (!PRESPsService_removeRemoteReaderInWrrTable(service, &event.remoteGuid, worker)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "removeRemoteReaderInWrrTable");
      }
      // The reader's topic queries go with it.
      if (!PRESPsService_cancelRemoteReaderTopicQueries(service, nullptr, &event.remoteGuid, worker)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "cancelRemoteReaderTopicQueries");
      }
      // All ways out return 0, failures included, so a removal that went wrong is logged but not
      // asked for again through the return value.
      return 0;
    case 0x02:
    case 0x03: {
      // One bounded count serves both steps, so the virtual writer lists and the match records are
      // cleared for the same sessions.
      const int32_t sessions = boundedSessionCount(event.remoteSessionCount);
      // The group lists are purged before the match records, and only for a writer with group
      // access scope; other writers go straight to the match removal.
      if (event.remoteAccessScope == ACCESS_SCOPE_GROUP &&
          !purgeFromGroupVirtualWriterLists(service, event.remoteGuid, sessions, METHOD, worker)) {
        return 0;
      }
      // The event's own `now` is handed on, so all queues returned by this removal carry one
      // common time.
      if (!PRESPsService_removeRemoteWriterInRrwTable(service, &event.remoteGuid, now, sessions, worker)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "removeRemoteWriterInRrwTable");
      }
      return 0;
    }
    default:
      return 0;
  }
}

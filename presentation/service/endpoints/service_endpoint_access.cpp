// The operations on existing local writers and readers: listener, property read back, look-ups
// within a group, the walks over all of them, and the statuses they hold for a listener.
#include <cstring>

#include "presentation/participant/filters/content_filtered_topic.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/endpoints/service_endpoints.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/records/group_record.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
// A mask bit beside the statuses computed further down: setLocalEndpointListener looks for it in
// the writer's, the group's and the service's masks to decide whether the history driver gets an
// acknowledgement callback. Neither pending-status function below sets it.
constexpr PRESStatusKind APPLICATION_ACKNOWLEDGMENT_STATUS = 0x80000;

// A record can still be found in its table while its endpoint is in one of these two states, so
// the look-ups and walks test the state after reaching the record instead of trusting its
// presence.
bool isDestroyedState(int32_t state) {
  return state == PRES_ENTITY_STATE_SHUTDOWN_WOKEN || state == PRES_ENTITY_STATE_DESTROYED;
}

// The kind is read from the object id inside the GUID, not from a field of its own, so the result
// means something once the GUID has been filled in.
int32_t typeOf(const PRESLocalEndpoint *endpoint) {
  return PRESParticipant_getEndpointType(endpoint->parent.guid.objectId);
}

// Any type other than writer is taken for a reader here, so the callers that take an endpoint from
// outside refuse MIG_RTPS_RW_TYPE_UNKNOWN before they use the reference.
const REDAWeakReference *selfReferenceOf(PRESLocalEndpoint *endpoint) {
  return typeOf(endpoint) == MIG_RTPS_RW_TYPE_WRITER ? &reinterpret_cast<PRESPsWriter *>(endpoint)->selfReference
                                                     : &reinterpret_cast<PRESPsReader *>(endpoint)->selfReference;
}

// The cast of rw follows type alone. A type that doesn't match the table the record came from
// would read _endpoint at the wrong offset, so both must come from the same choice of cursor.
PRESLocalEndpoint *endpointOf(int32_t type, void *rw) {
  return type == MIG_RTPS_RW_TYPE_WRITER
             ? reinterpret_cast<PRESLocalEndpoint *>(static_cast<PRESPsServiceWriterRW *>(rw)->_endpoint)
             : reinterpret_cast<PRESLocalEndpoint *>(static_cast<PRESPsServiceReaderRW *>(rw)->_endpoint);
}

// The acquire load pairs with a release store of the state, as creation does it, so whoever sees
// the state also sees what was written to the endpoint before it. A null endpoint counts as not
// enabled.
bool isEnabled(const PRESLocalEndpoint *endpoint) {
  return endpoint != nullptr && endpoint->parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED;
}


// Compares with zero and not with "greater than zero", so a negative change counts as pending too.
bool pendingChange(int32_t totalCountChange) { return totalCountChange != 0; }

// The endpoint of a group's record with the topic, or the first that fits test: the group's records
// are adjacent from (group object id, 0) on. Null without a log when none fits.
template <typename Test>
PRESLocalEndpoint *findInGroup(PRESPsService *me, PRESGroup *group, const char *method, REDAWorker *worker,
                               Test test) {
  // The walk starts at the smallest possible key of the group, (group id, 0), and goes forward
  // while the group id stays the same. With keys (0x10, 5), (0x10, 9), (0x11, 2) and group 0x10 it
  // looks at the first two and ends at the third. It relies on the table being ordered by group id
  // first; in another order it would stop too early.
  const int32_t type = PRESPsService_getGroupType(group->_parent.guid.objectId);
  const char *table = PRESPsService_getEndpointTableName(type);
  PRESPsServiceCursors cursors(worker, method);
  // The group-walk slot is used here, while the listener and property operations open their record
  // through the main slot.
  REDACursor *cursor =
      cursors.start(PRESPsService_getEndpointCursor(me, type, PRES_PS_SERVICE_ENDPOINT_CURSOR_GROUP_WALK), table, false);
  if (cursor == nullptr) return nullptr;
  const uint32_t groupId = group->_parent.guid.objectId;
  const PRESPsServiceEndpointKey first = {groupId, 0};
  // No key at or after the start means that the group has no endpoints and no later group has any;
  // that is an ordinary miss, so nothing is logged.
  if (!REDACursor_gotoKeyLargerOrEqual(cursor, nullptr, &first)) return nullptr;
  do {
    const auto *key = static_cast<const PRESPsServiceEndpointKey *>(REDACursor_getKey(cursor));
    if (key == nullptr) {
      PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, table);
      return nullptr;
    }
    if (key->groupObjectId != groupId) return nullptr;
    void *rw = REDACursor_modifyReadWriteArea(cursor, nullptr);
    if (rw == nullptr) {
      PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, table);
      return nullptr;
    }
    PRESLocalEndpoint *endpoint = endpointOf(type, rw);
    // The state is tested before test runs, so the caller's test never sees an endpoint that is
    // being destroyed. The test runs while the record's area is open and must not keep rw after it
    // returns.
    const bool hit = endpoint != nullptr && !isDestroyedState(endpoint->parent.state.load(std::memory_order_acquire)) &&
                     test(type, rw, endpoint);
    // Closed on a hit and on a miss alike, before the cursor moves on; hit was worked out
    // beforehand because rw may not be read after this.
    REDACursor_finishReadWriteArea(cursor);
    if (hit) return endpoint;
  } while (REDACursor_gotoNext(cursor));
  return nullptr;
}

// Compares the table manager and the record's index in it, which is enough to tell whether two
// references name the same topic record; other contents of a reference play no part.
bool sameRecord(const REDAWeakReference &a, const REDAWeakReference &b) {
  return a._manager == b._manager && a._referentIndex == b._referentIndex;
}

// The walks over every local reader or writer.
REDACursor *startIterator(PRESPsService *service, int *failReason, int32_t type, const char *method,
                          REDAWorker *worker) {
  // The reason starts as an error and becomes OK once the cursor stands ready, so each early
  // return reports a failure without setting anything itself.
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, method, service == nullptr, "service == (0)", return nullptr);
  PRES_precondition(SUB, method, worker == nullptr, "worker == (0)", return nullptr);
  // This cursor is not put into a PRESPsServiceCursors, since it has to outlive the call. The
  // caller owns it and gives it back through one of the returnLocal...Iterator functions.
  REDACursor *cursor =
      PRESParticipantTable_startCursor(PRESPsService_getEndpointCursor(service, type, PRES_PS_SERVICE_ENDPOINT_CURSOR_ITERATION),
                                       worker, method, PRESPsService_getEndpointTableName(type), true);
  if (cursor == nullptr) return nullptr;
  // The top is a position ahead of the first record: nextEndpoint moves forward before it reads,
  // so the first step lands on the first endpoint.
  REDACursor_gotoTop(cursor);
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return cursor;
}

// The next endpoint that is not being destroyed; a record being destroyed is passed over, so that
// the walk reaches the endpoints after it.
PRESLocalEndpoint *nextEndpoint(PRESPsService *service, int *failReason, int32_t type, int32_t *anonymous,
                                int32_t *reliable, REDACursor *iterator, const char *method, REDAWorker *worker) {
  // Null has two meanings, told apart by the fail reason: OK when the walk has reached its end,
  // ERROR when an argument was null or a record could not be opened.
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, method, service == nullptr, "service == (0)", return nullptr);
  PRES_precondition(SUB, method, iterator == nullptr, "iterator == (0)", return nullptr);
  PRES_precondition(SUB, method, worker == nullptr, "worker == (0)", return nullptr);
  // Cleared first, so that at the end of the walk or after a failed open the caller doesn't read
  // the values of the endpoint before.
  if (anonymous != nullptr) *anonymous = 0;
  if (reliable != nullptr) *reliable = 0;
  while (REDACursor_gotoNext(iterator)) {
    void *rw = REDACursor_modifyReadWriteArea(iterator, nullptr);
    if (rw == nullptr) {
      PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, PRESPsService_getEndpointTableName(type));
      return nullptr;
    }
    PRESLocalEndpoint *endpoint = endpointOf(type, rw);
    // The area of a passed-over record has to be closed before the loop moves the cursor on.
    if (endpoint == nullptr || isDestroyedState(endpoint->parent.state.load(std::memory_order_acquire))) {
      REDACursor_finishReadWriteArea(iterator);
      continue;
    }
    if (type == MIG_RTPS_RW_TYPE_WRITER) {
      const auto *w = static_cast<const PRESPsServiceWriterRW *>(rw);
      // The result is the masked bit itself and not 0 or 1, so callers should test it for
      // non-zero. The reader branch does the same with its own mask.
      if (anonymous != nullptr) *anonymous = static_cast<int32_t>(w->_writerKindMask & PRES_PS_SERVICE_WRITER_PROPERTY_ANON);
      if (reliable != nullptr) *reliable = w->_isReliable;
    } else {
      const auto *r = static_cast<const PRESPsServiceReaderRW *>(rw);
      if (anonymous != nullptr) *anonymous = static_cast<int32_t>(r->_readerKindMask & PRES_PS_SERVICE_READER_PROPERTY_ANON);
      if (reliable != nullptr) *reliable = r->_isReliable;
    }
    // Both flags have been copied out by now; the returned endpoint pointer is handed over with
    // the record's area closed and the cursor still on this record, ready for the next step.
    REDACursor_finishReadWriteArea(iterator);
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
    return endpoint;
  }
  // Running off the end is a normal result, hence OK together with null.
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pending statuses
// ---------------------------------------------------------------------------------------------
PRESStatusKind PRESPsService_getLocalReaderStatusChange(const PRESPsServiceReaderRW *rw, REDAWorker * /*worker*/) {
  // An endpoint that is not enabled reports nothing, whatever its counters hold. The function
  // reads the counters without resetting them, so asking twice gives the same mask until something
  // else clears them.
  if (rw == nullptr || !isEnabled(reinterpret_cast<const PRESLocalEndpoint *>(rw->_endpoint))) return 0;
  const PRESPsReaderStatuses &s = rw->statuses;
  // Each status with an unread change adds its bit. With sampleLost.totalCountChange at 3 and one
  // alive transition since the last read, the mask is 0x0002 | 0x0010 = 0x0012; the size of the
  // change does not show.
  PRESStatusKind mask = 0;
  if (pendingChange(s.sampleLost.totalCountChange)) mask |= 0x0002;
  if (pendingChange(s.sampleRejected.totalCountChange)) mask |= 0x0008;
  // Transitions in both directions are tested apart, so a writer that came alive and one that was
  // lost don't cancel each other out.
  if (s.livelinessChanged.aliveTransitionsSinceLastRead != 0 || s.livelinessChanged.notAliveTransitionsSinceLastRead != 0) {
    mask |= 0x0010;
  }
  if (pendingChange(s.requestedDeadlineMissed.totalCountChange)) mask |= 0x0020;
  if (pendingChange(s.requestedIncompatibleQos.totalCountChange)) mask |= 0x0040;
  // Pending data is a flag on the endpoint object and not a counter among the statuses, so it is
  // read through _endpoint, which the first line has shown to be non-null.
  if (rw->_endpoint->_dataAvailablePending != 0) mask |= 0x0080;
  // The total and the current count can change independently: losing a match lowers the current
  // count and leaves the total, while one gain and one loss together leave the current count and
  // raise the total. Testing one of them alone would miss a case.
  if (s.subscriptionMatch.totalCountChange != 0 || s.subscriptionMatch.currentCountChange != 0) mask |= 0x4000;
  return mask;
}

PRESStatusKind PRESPsService_getLocalWriterStatusChange(const PRESPsServiceWriterRW *rw, REDAWorker * /*worker*/) {
  // The same rules as for readers: a null record or an endpoint not yet enabled gives 0, and
  // nothing is reset.
  if (rw == nullptr || !isEnabled(reinterpret_cast<const PRESLocalEndpoint *>(rw->_endpoint))) return 0;
  const PRESPsWriterStatuses &s = rw->statuses;
  PRESStatusKind mask = 0;
  if (pendingChange(s.livelinessLost.totalCountChange)) mask |= 0x0100;
  if (pendingChange(s.offeredDeadlineMissed.totalCountChange)) mask |= 0x0200;
  if (pendingChange(s.offeredIncompatibleQos.totalCountChange)) mask |= 0x0400;
  if (s.livelinessChanged.aliveTransitionsSinceLastRead != 0 || s.livelinessChanged.notAliveTransitionsSinceLastRead != 0) {
    mask |= 0x0800;
  }
  if (s.publicationMatch.totalCountChange != 0 || s.publicationMatch.currentCountChange != 0) mask |= 0x2000;
  // All events of the reliable queue share one bit, so the first one with a change settles it and
  // the loop can stop.
  for (const PRESReliableQueueEventCount &event : s.publicationReliableQueue.events) {
    if (event.totalCountChange != 0) {
      mask |= 0x8000;
      break;
    }
  }
  if (s.serviceRequestAccepted.totalCountChange != 0 || s.serviceRequestAccepted.currentCountChange != 0) {
    mask |= 0x100000;
  }
  return mask;
}

// Setting a listener goes through this name and its writer counterpart, so a change in
// getLocalReaderStatusChange also changes which statuses a new listener is told about.
PRESStatusKind PRESPsService_getReaderPendingStatusMask(const PRESPsServiceReaderRW *rw, REDAWorker *worker) {
  return PRESPsService_getLocalReaderStatusChange(rw, worker);
}

PRESStatusKind PRESPsService_getWriterPendingStatusMask(const PRESPsServiceWriterRW *rw, REDAWorker *worker) {
  return PRESPsService_getLocalWriterStatusChange(rw, worker);
}

// ---------------------------------------------------------------------------------------------
// Listener and property
// ---------------------------------------------------------------------------------------------
int PRESPsService_setLocalEndpointListener(PRESService *service, int *failReason, PRESLocalEndpoint *endpoint,
                                           const void *listener, PRESStatusKind mask, REDAWorker *worker) {
  // Stores the listener in the endpoint's record and then, for statuses that were already pending
  // when it was set, posts an event so that the new listener hears of them. Without that step it
  // would learn of them only at their next change.
  const char *const METHOD = "PRESPsService_setLocalEndpointListener";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr || endpoint == nullptr || worker == nullptr,
                    "me == (0) || endpoint == (0) || worker == (0)", return 0);
  const int32_t type = typeOf(endpoint);
  // Has to come before the record is opened, since the type chooses the table, the self reference
  // and the casts below.
  QEXLog_preconditionNoText(PRESLog_g_module, SUB, METHOD, type == MIG_RTPS_RW_TYPE_UNKNOWN, return 0);
  PRESPsService *me = PRESPsService_fromService(service);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  // On success the record's area is open and must be closed once, which happens after both
  // branches; on null there is nothing to close.
  void *rw = PRESPsService_openLocalEndpoint(cursors, me, endpoint, PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN, false, METHOD, &cursor);
  if (rw == nullptr) return 0;
  PRESStatusKind pending = 0;
  if (type == MIG_RTPS_RW_TYPE_WRITER) {
    auto *w = static_cast<PRESPsServiceWriterRW *>(rw);
    // The pointer arrives untyped and is cast by the endpoint's kind, so the caller must pass a
    // PRESPsWriterListener for a writer and a PRESPsReaderListener for a reader. Nothing here can
    // check that.
    w->listener = static_cast<PRESPsWriterListener *>(const_cast<void *>(listener));
    w->listenerMask = mask;
    if (listener != nullptr && mask != 0) {
      if (w->_whDriver != nullptr) {
        const PRESPsServiceListener *serviceListener = nullptr;
        PRESStatusKind serviceMask = 0;
        PRESPsService_getServiceListenerAndMask(me, &serviceListener, &serviceMask);
        // One interested level is enough: the writer's own listener, its group's or the service's.
        // With a writer mask of 0x80100 the bit 0x80000 is set and the callback is installed; with
        // 0x0100 it depends on the other two. The group's listener can be read from this record
        // because creation copied it there.
        const bool wanted = (w->listener != nullptr && (w->listenerMask & APPLICATION_ACKNOWLEDGMENT_STATUS) != 0) ||
                            (w->groupListener != nullptr &&
                             (w->groupListenerMask & APPLICATION_ACKNOWLEDGMENT_STATUS) != 0) ||
                            (serviceListener != nullptr && (serviceMask & APPLICATION_ACKNOWLEDGMENT_STATUS) != 0);
        // A null callback tells the driver that no level wants acknowledgements. The entry has to
        // be changed before the table is passed on in the next statement.
        w->whDriverListener.onApplicationAcknowledgement =
            wanted ? &PRESPsService_writerHistoryDriverListenerOnApplicationAcknowledgement : nullptr;
        PRESWriterHistoryDriver_setListener(w->_whDriver, &w->whDriverListener);
      }
      // Limited to what the listener asked for: pending statuses 0x2100 under a mask of 0x0100
      // leave 0x0100. Computed while the record is open and kept in a local for use after it is
      // closed.
      pending = PRESPsService_getWriterPendingStatusMask(w, worker) & mask;
    }
  } else {
    auto *r = static_cast<PRESPsServiceReaderRW *>(rw);
    r->listener = static_cast<PRESPsReaderListener *>(const_cast<void *>(listener));
    r->listenerMask = mask;
    if (listener != nullptr && mask != 0) pending = PRESPsService_getReaderPendingStatusMask(r, worker) & mask;
  }
  // The record is closed before the event is posted, so it isn't held during the post; from here
  // on only the local mask and the endpoint's self reference are used.
  REDACursor_finishReadWriteArea(cursor);
  // Nothing to tell the listener, so this counts as success. The fail reason keeps the value set
  // on entry, which is why the return value decides.
  if (pending == 0) return 1;
  // The event carries the record's reference and not its address. The listener is already stored
  // at this point, and the result returned is that of the post.
  return PRESPsService_postNotifyListenerEvent(me, failReason,
                                               type == MIG_RTPS_RW_TYPE_WRITER
                                                   ? &me->eventListeners.notifyPsWriterEndPointListener.base
                                                   : &me->eventListeners.notifyPsReaderEndPointListener.base,
                                               selfReferenceOf(endpoint), pending, METHOD);
}

void *PRESPsService_getLocalEndpointListener(PRESService *service, PRESLocalEndpoint *endpoint, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_getLocalEndpointListener";
  PRES_precondition(SUB, METHOD, service == nullptr || endpoint == nullptr || worker == nullptr,
                    "me == (0) || endpoint == (0) || worker == (0)", return nullptr);
  const int32_t type = typeOf(endpoint);
  QEXLog_preconditionNoText(PRESLog_g_module, SUB, METHOD, type == MIG_RTPS_RW_TYPE_UNKNOWN, return nullptr);
  PRESPsService *me = PRESPsService_fromService(service);
  const char *table = PRESPsService_getEndpointTableName(type);
  PRESPsServiceCursors cursors(worker, METHOD);
  // The two record types keep their listener at different offsets, so the offset must be chosen by
  // the same type as the cursor and the table name; the helper reads the pointer at that distance
  // within the record.
  const int offset = type == MIG_RTPS_RW_TYPE_WRITER ? offsetof(PRESPsServiceWriterRW, listener)
                                                     : offsetof(PRESPsServiceReaderRW, listener);
  return PRESPsService_copyListenerOfRecord(
      cursors, PRESPsService_getEndpointCursor(me, type, PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN), table,
      selfReferenceOf(endpoint), offset, METHOD);
}

int PRESPsService_getLocalEndpointProperty(PRESService *service, void *property, PRESLocalEndpoint *endpoint,
                                           REDAWorker *worker) {
  // Fills the caller's structure in two steps: first from the read-only part of the record, then
  // from the modifiable part. Which structure property must be, writer's or reader's, follows from
  // the endpoint's kind and not from anything the caller states.
  const char *const METHOD = "PRESPsService_getLocalEndpointProperty";
  PRES_precondition(SUB, METHOD, service == nullptr || property == nullptr || endpoint == nullptr || worker == nullptr,
                    "me == (0) || p == (0) || endpoint == (0) || worker == (0)", return 0);
  const int32_t type = typeOf(endpoint);
  QEXLog_preconditionNoText(PRESLog_g_module, SUB, METHOD, type == MIG_RTPS_RW_TYPE_UNKNOWN, return 0);
  PRESPsService *me = PRESPsService_fromService(service);
  const char *table = PRESPsService_getEndpointTableName(type);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  void *rw = PRESPsService_openLocalEndpoint(cursors, me, endpoint, PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN, false, METHOD, &cursor);
  if (rw == nullptr) return 0;
  const auto *ro = static_cast<const PRESPsServiceEndpointRO *>(REDACursor_getReadOnlyArea(cursor));
  // Failures from here on set no early return but fall through with ok at 0, so the record's area
  // is closed at one place for all of them.
  int ok = 0;
  if (ro == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, table);
  } else if (REDACursor_getKey(cursor) == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_KEY_FAILURE_s, table);
  } else if (type == MIG_RTPS_RW_TYPE_WRITER) {
    auto *p = static_cast<PRESPsWriterProperty *>(property);
    // The second copy runs only if the first succeeded. After a failure the caller's structure may
    // be partly filled and should not be used.
    ok = PRESPsServiceWriterRO_copyToProperty(ro, p) &&
         PRESPsServiceWriterRW_copyToProperty(static_cast<PRESPsServiceWriterRW *>(rw), me, p, worker);
  } else {
    auto *p = static_cast<PRESPsReaderProperty *>(property);
    ok = PRESPsServiceReaderRO_copyToProperty(ro, p) &&
         PRESPsServiceReaderRW_copyToProperty(static_cast<PRESPsServiceReaderRW *>(rw), me, p);
  }
  if (!ok && ro != nullptr) PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copyToProperty");
  REDACursor_finishReadWriteArea(cursor);
  return ok ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Look-ups within a group
// ---------------------------------------------------------------------------------------------
PRESLocalEndpoint *PRESPsService_lookupEndpointFromGroup(PRESService *service, PRESGroup *group,
                                                         const char *topicName, REDAWorker *worker) {
  // Finds an endpoint by topic name. For a reader group the name may also be that of a
  // content-filtered topic, so that look-up comes first; a writer group goes straight to the
  // topic.
  const char *const METHOD = "PRESPsService_lookupEndpointFromGroup";
  PRES_precondition(SUB, METHOD, service == nullptr, "me == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, group == nullptr, "group == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, topicName == nullptr, "topicName == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return nullptr);
  const int32_t type = PRESPsService_getGroupType(group->_parent.guid.objectId);
  QEXLog_preconditionNoText(PRESLog_g_module, SUB, METHOD, type == MIG_RTPS_RW_TYPE_UNKNOWN, return nullptr);
  PRESPsService *me = PRESPsService_fromService(service);
  PRESParticipant *participant = me->_participant;
  PRESLocalEndpoint *related = nullptr;
  if (type == MIG_RTPS_RW_TYPE_READER) {
    int isRelated = 0;
    PRESPsReader *filtered = PRESContentFilteredTopic_lookupDataReader(participant, topicName, &isRelated, worker);
    // A reader found and not marked as related is the answer at once. One marked as related is
    // kept as a second choice, returned if the walk over the group finds no plain reader of the
    // topic.
    if (filtered != nullptr && !isRelated) return reinterpret_cast<PRESLocalEndpoint *>(filtered);
    related = reinterpret_cast<PRESLocalEndpoint *>(filtered);
  }
  REDAWeakReference topicWR{};
  // The name is turned into a topic reference once, so that the walk compares references instead
  // of strings in each record.
  if (!PRESParticipant_lookupLocalTopicWR(participant, &topicWR, topicName, worker)) return nullptr;
  PRESLocalEndpoint *found = findInGroup(me, group, METHOD, worker, [&](int32_t t, void *rw, PRESLocalEndpoint *) {
    if (t == MIG_RTPS_RW_TYPE_WRITER) {
      return sameRecord(static_cast<PRESPsServiceWriterRW *>(rw)->endpoint.localTopicWR, topicWR);
    }
    const auto *r = static_cast<PRESPsServiceReaderRW *>(rw);
    // Readers with a content filter are passed over here, although their topic reference may
    // match: a search by the plain topic name prefers the unfiltered reader.
    return r->contentFilter == nullptr && sameRecord(r->endpoint.localTopicWR, topicWR);
  });
  return found != nullptr ? found : related;
}

PRESLocalEndpoint *PRESPsService_lookupEndpointByGuidFromGroup(PRESService *service, PRESGroup *group,
                                                               const MIGRtpsGuid *guid, REDAWorker *worker) {
  // Goes straight to one record, since the group's id and the endpoint's id together make up the
  // key; no walk is needed.
  const char *const METHOD = "PRESPsService_lookupEndpointByGuidFromGroup";
  PRES_precondition(SUB, METHOD, service == nullptr, "me == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, guid == nullptr, "guid == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, group == nullptr, "group == (0)", return nullptr);
  const int32_t type = PRESPsService_getGroupType(group->_parent.guid.objectId);
  QEXLog_preconditionNoText(PRESLog_g_module, SUB, METHOD, type == MIG_RTPS_RW_TYPE_UNKNOWN, return nullptr);
  PRESPsService *me = PRESPsService_fromService(service);
  const char *table = PRESPsService_getEndpointTableName(type);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor =
      cursors.start(PRESPsService_getEndpointCursor(me, type, PRES_PS_SERVICE_ENDPOINT_CURSOR_GROUP_WALK), table, false);
  if (cursor == nullptr) return nullptr;
  const PRESPsServiceEndpointKey key = {group->_parent.guid.objectId, guid->objectId};
  // No record under this key is an ordinary miss and is not logged, unlike a record that is there
  // but can't be opened.
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, &key)) return nullptr;
  void *rw = REDACursor_modifyReadWriteArea(cursor, nullptr);
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, table);
    return nullptr;
  }
  PRESLocalEndpoint *endpoint = endpointOf(type, rw);
  // The key holds object ids but no participant prefix, so a GUID of another participant with the
  // same object id would reach this record too. Comparing the prefix rules that out.
  const bool hit = endpoint != nullptr && !isDestroyedState(endpoint->parent.state.load(std::memory_order_acquire)) &&
                   MIGRtpsGuidPrefix_equals(endpoint->parent.guid.prefix, guid->prefix) &&
                   endpoint->parent.guid.objectId == guid->objectId;
  REDACursor_finishReadWriteArea(cursor);
  return hit ? endpoint : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Walks
// ---------------------------------------------------------------------------------------------
REDACursor *PRESPsService_getLocalReaderIterator(PRESPsService *service, int *failReason, REDAWorker *worker) {
  // Each walk must end in returnLocalReaderIterator, also when it is given up before its end. A
  // null result left no cursor to return.
  return startIterator(service, failReason, MIG_RTPS_RW_TYPE_READER, "PRESPsService_getLocalReaderIterator", worker);
}

REDACursor *PRESPsService_getLocalWriterIterator(PRESPsService *service, int *failReason, REDAWorker *worker) {
  return startIterator(service, failReason, MIG_RTPS_RW_TYPE_WRITER, "PRESPsService_getLocalWriterIterator", worker);
}

PRESPsReader *PRESPsService_getNextLocalReader(PRESPsService *service, int *failReason, int32_t *anonymous,
                                               int32_t *reliable, REDACursor *iterator, REDAWorker *worker) {
  // The cast is sound because the type passed along makes nextEndpoint read reader records; the
  // iterator must therefore come from getLocalReaderIterator and not from the writer's walk.
  return reinterpret_cast<PRESPsReader *>(nextEndpoint(service, failReason, MIG_RTPS_RW_TYPE_READER, anonymous,
                                                       reliable, iterator, "PRESPsService_getNextLocalReader", worker));
}

PRESPsWriter *PRESPsService_getNextLocalWriter(PRESPsService *service, int *failReason, int32_t *anonymous,
                                               int32_t *reliable, REDACursor *iterator, REDAWorker *worker) {
  // Expects a cursor from getLocalWriterIterator, for the same reason as its reader counterpart:
  // the record is cast by the type given here and not by the cursor's table.
  return reinterpret_cast<PRESPsWriter *>(nextEndpoint(service, failReason, MIG_RTPS_RW_TYPE_WRITER, anonymous,
                                                       reliable, iterator, "PRESPsService_getNextLocalWriter", worker));
}

void PRESPsService_returnLocalReaderIterator(PRESPsService * /*service*/, REDACursor *iterator) {
  // A null iterator is reported and otherwise ignored. After the finish the cursor must not be
  // used again.
  PRES_precondition(SUB, "PRESPsService_returnLocalReaderIterator", iterator == nullptr, "iterator == (0)", return);
  REDACursor_finish(iterator);
}

void PRESPsService_returnLocalWriterIterator(PRESPsService * /*service*/, REDACursor *iterator) {
  PRES_precondition(SUB, "PRESPsService_returnLocalWriterIterator", iterator == nullptr, "iterator == (0)", return);
  REDACursor_finish(iterator);
}

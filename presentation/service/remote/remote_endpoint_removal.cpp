// Removing remote writers and readers from the service's remote tables, and the writer-side
// filter state of an unregistered content filter.
#include "presentation/service/remote/remote_endpoint_removal.h"

#include <type_traits>

#include "containers/cursor.h"
#include "presentation/entity.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/participant_type_objects.h"
#include "presentation/participant/remote/remote_participant_channels.h"
#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/endpoint_teardown.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/matching.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/records/filtered_record.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/writer/writer_record.h"
#include "protocol/be_writer_service.h"
#include "protocol/facade.h"
#include "protocol/writer_service.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;

const QEXLogMessage DESTINATION_REMOVAL_FAILURE = {QEXLog_makeId(M, 8, 0x541),
                                                   "Failed to remove destination locator\n"};

const char *const WRITER_TABLE = PRES_PS_REMOTE_WRITER_TABLE_NAME;
const char *const READER_TABLE = PRES_PS_REMOTE_READER_TABLE_NAME;

// A reference counts as set only when it has both a table manager and a record index; one of the
// two alone is not enough.
bool isValid(const REDAWeakReference &wr) {
  return wr._manager != nullptr && wr._referentIndex != REDA_WEAK_REFERENCE_INDEX_INVALID;
}

// Copies into out what the later steps need, since the record can no longer be read once it is
// removed. The cursor must stand on a record of the table that the writer flag selects, and RO and
// RW must be the types of that same table. The contents of out are complete only when the result
// is true.
template <typename RO, typename RW>
bool removeRecordUnderCursor(PRESPsService *me, REDACursor *cursor, bool writer, PRESPsServiceRemovedEndpoint *out,
                             const char *method, REDAWorker *worker) {
  const char *table = writer ? WRITER_TABLE : READER_TABLE;
  // The const is cast away because the two name fields are handed by address to the call that
  // returns their buffers.
  auto *ro = const_cast<RO *>(static_cast<const RO *>(REDACursor_getReadOnlyArea(cursor)));
  if (ro == nullptr) {
    PRES_logError(SUB, method, &REDA_LOG_CURSOR_GET_READ_ONLY_AREA_FAILURE_s, table);
    return false;
  }
  const auto *key = static_cast<const MIGRtpsGuid *>(REDACursor_getKey(cursor));
  if (key == nullptr) {
    PRES_logError(SUB, method, &REDA_LOG_CURSOR_GET_KEY_FAILURE_s, table);
    return false;
  }
  out->guid = *key;
  // Writer names and reader names have separate pools, so the pool is picked by the same flag as
  // the table; a buffer must go back to the pool of its own kind.
  REDAFastBufferPool *namePool =
      writer ? me->pools.remoteWriterPublicationNameBufferPool : me->pools.remoteReaderSubscriptionNameBufferPool;
  PRESPsService_returnNameBuffer(&ro->entityName.name, namePool);
  PRESPsService_returnNameBuffer(&ro->entityName.roleName, namePool);
  out->topicTypeWR = ro->topicTypeWR;
  // Only writers hand over an access scope. Scope 2 with service kind 1 gives 1, scope 2 with
  // another kind stays 2, and scopes 0 and 1 pass through unchanged. For a reader the field of out
  // is not touched.
  if constexpr (std::is_same_v<RO, PRESPsServiceRemoteWriterRO>) {
    // A group-scoped writer of service kind 1 is undone as a topic-scoped one.
    out->accessScope = ro->presentationQosPolicy.accessScope == 2 && ro->serviceQosPolicy.kind == 1
                           ? 1
                           : ro->presentationQosPolicy.accessScope;
  }
  // From here on the read-write area is open, and each way out below has to close it with
  // REDACursor_finishReadWriteArea.
  auto *rw = static_cast<RW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, method, &REDA_LOG_CURSOR_MODIFY_FAILURE_s, table);
    return false;
  }
  out->unicast = rw->unicastLocator;
  out->typeObjectWR = rw->typeObjectWR;
  // The writer's session count travels on to the removal event. A reader instead hands over its
  // multicast list, and hasMulticast tells the ping channel step that the list is filled.
  if constexpr (std::is_same_v<RW, PRESPsServiceRemoteWriterRW>) {
    out->sessionCount = rw->sessionCount;
  } else {
    out->multicast = rw->multicastLocator;
    out->hasMulticast = true;
  }
  // Cleared before the removal is tried, so the record stays marked as not asserted even if the
  // removal fails.
  rw->isAsserted = 0;
  if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
    PRES_logError(SUB, method, &REDA_LOG_CURSOR_REMOVE_RECORD_FAILURE_s, table);
    REDACursor_finishReadWriteArea(cursor);
    return false;
  }
  // The partition is released only after the record's removal has succeeded, so a failed removal
  // leaves the record with its partition reference. The area is still open, which is why rw can be
  // used here. A failure is only logged, because the removal can't be taken back.
  if (isValid(rw->partitionWR) && !PRESPsQosTable_removePartition(me, &rw->partitionWR, worker)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "removePartition");
  }
  REDAWeakReference_setInvalid(&rw->partitionWR);
  // The count drops only after a successful removal and only for counted kinds, so it keeps in
  // step with the table. The conditional yields the counter itself: removing a reader lowers
  // _userRemoteReaderCount and leaves the writer count alone.
  if (PRESEntity_isCountedKind(out->guid.objectId)) --(writer ? me->_userRemoteWriterCount : me->_userRemoteReaderCount);
  REDACursor_finishReadWriteArea(cursor);
  return true;
}

}  // namespace

// Without a ping channel there is nothing to undo, and that counts as success. The multicast list
// is passed only when hasMulticast is set, so a writer's removal hands over null instead. A false
// result does not stop the removal, but callers turn it into their own failure.
bool PRESPsService_forgetRemovedEndpointDestinations(PRESPsService *me, const PRESPsServiceRemovedEndpoint &removed,
                                                     const char *method, REDAWorker *worker) {
  PRESLocatorPingChannel *ping = me->_participant->_locatorPingChannel.load(std::memory_order_acquire);
  if (ping == nullptr) return true;
  if (!PRESPsService_removeEndpointPingDestinations(ping, &removed.unicast,
                                                    removed.hasMulticast ? &removed.multicast : nullptr, worker)) {
    PRES_logError(SUB, method, &DESTINATION_REMOVAL_FAILURE);
    return false;
  }
  return true;
}

// Turns the run-time flag into the matching pair of record types, so a caller can't combine writer
// types with the reader table.
bool PRESPsService_takeRemoteEndpointRecord(PRESPsService *me, REDACursor *cursor, bool writer,
                                            PRESPsServiceRemovedEndpoint *out, const char *method, REDAWorker *worker) {
  return writer ? removeRecordUnderCursor<PRESPsServiceRemoteWriterRO, PRESPsServiceRemoteWriterRW>(
                      me, cursor, true, out, method, worker)
                : removeRecordUnderCursor<PRESPsServiceRemoteReaderRO, PRESPsServiceRemoteReaderRW>(
                      me, cursor, false, out, method, worker);
}

namespace {

// Leaves the undoing of matches to an event. The event carries the GUID, object kind, session
// count and access scope itself, because the record is already gone when it runs. The kind is the
// low byte of the object id: 0x00000107 gives 0x07.
void postRemovalEvent(PRESPsService *me, const PRESPsServiceRemovedEndpoint &removed, const char *method) {
  static constexpr QEXNtpTime AT_ONCE = {0, 0};
  const PRESPsServiceRemoveRemoteEndpointEventStorage s{removed.guid, removed.guid.objectId & 0xFFu,
                                                        removed.sessionCount, removed.accessScope};
  const QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(s);
  // A missing facade or generator is handled like a failed post: it is logged, and the caller gets
  // no sign of it.
  QEXEventGenerator *generator = me->_facade != nullptr ? me->_facade->eventGenerator : nullptr;
  if (generator == nullptr ||
      !generator->postEvent(generator, &AT_ONCE, &AT_ONCE, &me->eventListeners.removeRemoteEndpoint.base, &storage, 0)) {
    PRES_logError(SUB, method, &QEX_LOG_ADD_FAILURE_s, "event");
  }
}

}  // namespace

// An endpoint without a TypeObject has an invalid reference and is skipped. A failed release is
// logged only, since the endpoint's record no longer exists to be restored.
void PRESPsService_releaseRemovedEndpointTypeObject(PRESPsService *me, const PRESPsServiceRemovedEndpoint &removed,
                                                    const char *method, REDAWorker *worker) {
  if (isValid(removed.typeObjectWR) &&
      !PRESParticipant_removeTypeObject(me->_participant, &removed.typeObjectWR, 0, worker)) {
    PRES_logError(SUB, method, &QEX_LOG_REMOVE_FAILURE_s, "TypeObject from table");
  }
}

// Built-in endpoints are not reported, and both the listener and its callback may be absent. In
// this file the callback runs while the caller's cursor on the remote table is still open, so work
// added to it extends the time the table is held.
void PRESPsService_notifyRemovedEndpointDestruction(PRESPsService *me, const PRESPsServiceRemovedEndpoint &removed,
                                                    REDAWorker *worker) {
  if (PRESParticipant_isBuiltinEndpoint(removed.guid.objectId)) return;
  PRESPsServiceRemoteEndpointConfigListener *listener =
      me->_remoteEndpointConfigListener.load(std::memory_order_acquire);
  if (listener != nullptr && listener->onAfterRemoteEndpointDestruction != nullptr) {
    listener->onAfterRemoteEndpointDestruction(listener, &removed.guid, worker);
  }
}

namespace {

// Removes every record of one table whose topic has topicTypeWR's name; count adds them up.
template <typename RO, typename RW>
bool removeByTopic(PRESPsService *me, REDACursorPerWorker *handle, bool writer, const REDAWeakReference *topicTypeWR,
                   int32_t *count, bool *destinationsFailed, const char *method, REDAWorker *worker) {
  // No path below releases the cursor by hand; that is left to this object, so new early returns
  // need no extra step for it.
  PRESPsServiceCursors cursors(worker, method);
  REDACursor *cursor = cursors.start(handle, writer ? WRITER_TABLE : READER_TABLE, true);
  if (cursor == nullptr) return false;
  REDACursor_gotoTop(cursor);
  while (REDACursor_gotoNext(cursor)) {
    const auto *ro = static_cast<const RO *>(REDACursor_getReadOnlyArea(cursor));
    if (ro == nullptr) {
      PRES_logError(SUB, method, &REDA_LOG_CURSOR_GET_READ_ONLY_AREA_FAILURE_s, writer ? WRITER_TABLE : READER_TABLE);
      return false;
    }
    // The topic name decides, not the reference, so a record that holds a different reference with
    // an equal name is removed as well.
    if (!PRESParticipant_equalTopicName(me->_participant, &ro->topicTypeWR, topicTypeWR, nullptr, worker)) continue;
    // A new object for each record matters: a writer's removal leaves the multicast fields unset
    // and a reader's leaves the session count and scope unset, so values from the previous record
    // must not carry over.
    PRESPsServiceRemovedEndpoint removed;
    if (!removeRecordUnderCursor<RO, RW>(me, cursor, writer, &removed, method, worker)) return false;
    ++*count;
    // A ping channel failure is only remembered, so that the walk still removes the remaining
    // endpoints of the topic. A record that can't be removed, by contrast, ends the walk above.
    if (!PRESPsService_forgetRemovedEndpointDestinations(me, removed, method, worker)) *destinationsFailed = true;
    PRESPsService_releaseRemovedEndpointTypeObject(me, removed, method, worker);
    postRemovalEvent(me, removed, method);
    PRESPsService_notifyRemovedEndpointDestruction(me, removed, worker);
  }
  return true;
}

}  // namespace

// Takes the record out first and then works from the copy in removed: ping destinations, removal
// event, topic type, TypeObject and finally the listener. Failures after the record is taken don't
// stop the later steps, and of these only the ping channel's affects the result.
int PRESPsService_removeRemoteEndpoint(PRESService *service, int *failReason, const MIGRtpsGuid *guid,
                                       REDAWorker *worker) {
  constexpr const char *METHOD = "PRESPsService_removeRemoteEndpoint";
  // Preset to the general error so that the early returns need not set it; only an unknown GUID
  // replaces it with the not-found reason.
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRESPsService *me = PRESPsService_fromService(service);
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, guid == nullptr, "guid == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  // Done before the table lookup, so pending matches are dropped even for a GUID that has no
  // record in the remote tables.
  if (PRESParticipant_isAuthenticationEnabled(me->_participant)) {
    PRESPsService_removeRemoteEndpointPendingMatches(me, guid, 0, worker);
  }
  // The object id alone tells a writer from a reader and so selects the table to search. An id of
  // unknown type fits neither table and is refused before a cursor is opened.
  const int32_t type = PRESParticipant_getEndpointType(guid->objectId);
  if (type == MIG_RTPS_RW_TYPE_UNKNOWN) {
    PRES_logError(SUB, METHOD, &QEX_LOG_PRECONDITION);
    return 0;
  }
  const bool writer = type == MIG_RTPS_RW_TYPE_WRITER;
  PRESPsServiceRemovedEndpoint removed;
  bool destinationsRemoved = true;
  {
    // This block limits the life of the cursor to the removal steps; the result is returned after
    // it has ended.
    PRESPsServiceCursors cursors(worker, METHOD);
    REDACursor *cursor = cursors.start(writer ? me->tables.remoteWriterCursor[0] : me->tables.remoteReaderCursor[0],
                                       writer ? WRITER_TABLE : READER_TABLE, true);
    if (cursor == nullptr) return 0;
    if (!REDACursor_gotoKeyEqual(cursor, nullptr, guid)) {
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_NOT_FOUND);
      return 0;
    }
    if (!PRESPsService_takeRemoteEndpointRecord(me, cursor, writer, &removed, METHOD, worker)) return 0;
    // The remote table stays locked while the ping channel forgets the locators.
    destinationsRemoved = PRESPsService_forgetRemovedEndpointDestinations(me, removed, METHOD, worker);
    // The matches of the local endpoints are undone by the removal event, also when the ping
    // channel failed: the record is gone, and a writer must not wait for a vanished reader.
    postRemovalEvent(me, removed, METHOD);
    // Uses the reference copied from the record, as the record itself is gone. A failure is logged
    // and does not change the result.
    if (!PRESParticipant_removeRemoteTopicType(me->_participant, &removed.topicTypeWR, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_REMOVE_FAILURE_s, "remoteTopicType");
    }
    PRESPsService_releaseRemovedEndpointTypeObject(me, removed, METHOD, worker);
    PRESPsService_notifyRemovedEndpointDestruction(me, removed, worker);
  }
  // A 0 from here means that the record is gone but a ping destination could not be removed.
  // Calling again with the same GUID then ends with the not-found reason.
  return destinationsRemoved ? 1 : 0;
}

int PRESPsService_removeRemoteEndpointsByTopic(PRESService *service, int *failReason, int32_t *removedCount,
                                               const REDAWeakReference *topicTypeWR, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESPsService_removeRemoteEndpointsByTopic";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRESPsService *me = PRESPsService_fromService(service);
  PRES_precondition(SUB, METHOD, me == nullptr || topicTypeWR == nullptr || worker == nullptr,
                    "me == (0) || topicTypeWR == (0) || worker == (0)", return 0);
  PRES_precondition(SUB, METHOD, !isValid(*topicTypeWR),
                    "!((topicTypeWR)->_manager != (0) && (topicTypeWR)->_index != ((int)-1))", return 0);
  int32_t count = 0;
  bool destinationsFailed = false;
  // Writers go first, and a failure there leaves the reader table untouched. Both walks add to one
  // count: two writers and three readers give 5. If one of the five fails at the ping channel, all
  // five are still removed, but the result is 0 and removedCount is not written.
  if (!removeByTopic<PRESPsServiceRemoteWriterRO, PRESPsServiceRemoteWriterRW>(
          me, me->tables.remoteWriterCursor[0], true, topicTypeWR, &count, &destinationsFailed, METHOD, worker) ||
      !removeByTopic<PRESPsServiceRemoteReaderRO, PRESPsServiceRemoteReaderRW>(
          me, me->tables.remoteReaderCursor[0], false, topicTypeWR, &count, &destinationsFailed, METHOD, worker)) {
    return 0;
  }
  if (destinationsFailed) return 0;
  if (removedCount != nullptr) *removedCount = count;
  return 1;
}

// Walks the records that tie a writer to a filtered remote reader and undoes those whose match
// uses the given content filter: the match loses its policy, the writer its filter index, the
// protocol is told, and the record goes last. All four cursors are started before the walk, so a
// failure to start one changes nothing.
int PRESPsService_finalizeFilteredRemoteReader(PRESService *service, const REDAWeakReference *contentFilterWR,
                                               REDAWorker *worker) {
  constexpr const char *METHOD = "PRESPsService_finalizeFilteredRemoteReader";
  PRESPsService *self = PRESPsService_fromService(service);
  PRES_precondition(SUB, METHOD, self == nullptr || worker == nullptr, "self == (0) || worker == (0)", return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  // This cursor is started with true and the other three with false; it is also the only one whose
  // records are removed, while matches and writers are just modified.
  REDACursor *filtered = cursors.start(self->tables.filteredWriterRemoteReaderCursor[0],
                                       PRES_PS_FILTERED_WRITER_REMOTE_READER_TABLE_NAME, true);
  if (filtered == nullptr) return 0;
  REDACursor *remoteReader = cursors.start(self->tables.remoteReaderCursor[1], READER_TABLE, false);
  if (remoteReader == nullptr) return 0;
  REDACursor *writer = cursors.start(self->tables.writerCursor[0], PRES_PS_WRITER_TABLE_NAME, false);
  if (writer == nullptr) return 0;
  REDACursor *match = cursors.start(self->tables.writerMatchCursor[1], PRES_PS_WRITER_MATCH_TABLE_NAME, false);
  if (match == nullptr) return 0;
  REDACursor_gotoTop(filtered);
  while (REDACursor_gotoNext(filtered)) {
    const auto *key = static_cast<const PRESFilteredWrrKey *>(REDACursor_getKey(filtered));
    const auto *ro = static_cast<const PRESFilteredWrrRO *>(REDACursor_getReadOnlyArea(filtered));
    if (key == nullptr || ro == nullptr) continue;
    // A record whose remote reader or match can't be reached is logged and left in the table, and
    // the walk goes on with the next one.
    if (!REDACursor_gotoWeakReference(remoteReader, nullptr, &ro->remoteReaderWR)) {
      PRES_logError(SUB, METHOD, &REDA_LOG_CURSOR_GOTO_WR_FAILURE_s, READER_TABLE);
      continue;
    }
    if (!REDACursor_gotoWeakReference(match, nullptr, &ro->matchWR)) {
      PRES_logError(SUB, METHOD, &REDA_LOG_CURSOR_GOTO_WR_FAILURE_s, PRES_PS_WRITER_MATCH_TABLE_NAME);
      continue;
    }
    const auto *remoteGuid = static_cast<const MIGRtpsGuid *>(REDACursor_getKey(remoteReader));
    const auto *remoteRo = static_cast<const PRESPsServiceRemoteReaderRO *>(REDACursor_getReadOnlyArea(remoteReader));
    auto *rwMatch = static_cast<PRESPsServiceWrrRW *>(REDACursor_modifyReadWriteArea(match, nullptr));
    if (rwMatch == nullptr) {
      PRES_logError(SUB, METHOD, &REDA_LOG_CURSOR_MODIFY_FAILURE_s, PRES_PS_WRITER_MATCH_TABLE_NAME);
      return 0;
    }
    PRESContentFilterPolicy *policy = rwMatch->_contentFilterPolicy;
    // A comparison result of 0 means the same filter. Matches without a filter or with another one
    // are left as they are, but their area must be closed before the cursor moves on.
    if (policy == nullptr || REDAWeakReference_compare(&policy->filterTypeWR, contentFilterWR) != 0) {
      REDACursor_finishReadWriteArea(match);
      continue;
    }
    // The order matters: the policy's contents are finalized while its buffer is still owned, then
    // the buffer goes back to the pool, then the pointer is cleared so that nothing reaches the
    // returned buffer through the match.
    PRESParticipant_finalizeContentFilteredTopicPolicy(policy);
    REDAFastBufferPool_returnBuffer(self->pools.readerContentFilterPolicyBufferPool, policy);
    rwMatch->_contentFilterPolicy = nullptr;
    REDACursor_finishReadWriteArea(match);
    if (!REDACursor_gotoKeyEqual(writer, nullptr, &key->writerKey)) {
      PRES_logError(SUB, METHOD, &REDA_LOG_CURSOR_GOTO_KEY_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
      return 0;
    }
    auto *rwWriter = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(writer, nullptr));
    if (rwWriter == nullptr) {
      PRES_logError(SUB, METHOD, &REDA_LOG_CURSOR_MODIFY_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
      return 0;
    }
    // A writer record without an endpoint is treated as destroyed. For a writer in either of the
    // two states tested below, the filter index is not freed, the protocol is not called and the
    // filtered record stays in the table.
    const int32_t state = rwWriter->_endpoint != nullptr
                              ? rwWriter->_endpoint->_parent.parent.state.load(std::memory_order_acquire)
                              : PRES_ENTITY_STATE_DESTROYED;
    if (state == PRES_ENTITY_STATE_SHUTDOWN_WOKEN || state == PRES_ENTITY_STATE_DESTROYED) {
      REDACursor_finishReadWriteArea(writer);
      continue;
    }
    PRESPsService_freeFilterIndex(rwWriter, static_cast<int32_t>(key->filterIndex));
    // Read while the writer's area is still open, because the choice of protocol service below
    // comes after it is closed.
    const bool writerReliable = rwWriter->_isReliable != 0;
    REDACursor_finishReadWriteArea(writer);
    const bool readerReliable = remoteRo != nullptr && remoteRo->isReliable != 0;
    COMMENDWriterService *protocol = nullptr;
    // Two reliable ends use _srWriterService. A best-effort reader uses _beWriterService whatever
    // the writer is, and a reader whose read-only area is missing counts as best effort. A
    // best-effort writer with a reliable reader selects no service, so no call is made; a reader
    // that asks for more reliability than is offered does not match.
    if (writerReliable && readerReliable) {
      protocol = reinterpret_cast<COMMENDWriterService *>(self->_srWriterService);
    } else if (!readerReliable) {
      protocol = reinterpret_cast<COMMENDWriterService *>(self->_beWriterService);
    }
    // The match and writer areas are both closed by now, so the protocol is called with neither of
    // them open.
    if (protocol != nullptr && protocol->invalidateRemoteReaderFilter != nullptr && remoteGuid != nullptr) {
      protocol->invalidateRemoteReaderFilter(protocol, key->writerKey.objectId, remoteGuid, worker);
    }
    // Removed last because key points into this record and is still needed for the writer lookup,
    // the filter index and the protocol call.
    if (!REDACursor_removeRecord(filtered, nullptr, nullptr)) {
      PRES_logError(SUB, METHOD, &REDA_LOG_CURSOR_REMOVE_RECORD_FAILURE_s,
                    PRES_PS_FILTERED_WRITER_REMOTE_READER_TABLE_NAME);
      return 0;
    }
  }
  return 1;
}

// Detaches the filter from each writer record kept under the given filter name and removes those
// records. Finding none is a success too.
int PRESPsService_finalizeFilteredTypeWriter(PRESService *service, const REDAWeakReference *stringWR,
                                             REDAWorker *worker) {
  // The filter class's records, logged under the name of the writer's record removal.
  constexpr const char *METHOD = "PRESPsService_removeFilteredTypeWriterRecord";
  PRESPsService *self = PRESPsService_fromService(service);
  PRES_precondition(SUB, METHOD, self == nullptr || stringWR == nullptr || worker == nullptr,
                    "self == (0) || stringWR == (0) || worker == (0)", return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor =
      cursors.start(self->tables.filteredTypeWriterCursor, PRES_PS_FILTERED_TYPE_WRITER_TABLE_NAME, true);
  if (cursor == nullptr) return 0;
  REDACursor_gotoTop(cursor);
  while (REDACursor_gotoNext(cursor)) {
    const auto *key = static_cast<const PRESFilteredTypeWriterKey *>(REDACursor_getKey(cursor));
    if (key == nullptr || REDAWeakReference_compare(&key->filterNameWR, stringWR) != 0) continue;
    const auto *ro = static_cast<const PRESFilteredTypeWriterRO *>(REDACursor_getReadOnlyArea(cursor));
    // The filter is told before the record is removed, since the callback and both its arguments
    // are read from the record. The callback is optional.
    if (ro != nullptr && ro->presContentFilter.writerDetach != nullptr) {
      ro->presContentFilter.writerDetach(ro->presContentFilter.filterData, ro->reservedData);
    }
    if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
      PRES_logError(SUB, METHOD, &REDA_LOG_CURSOR_REMOVE_RECORD_FAILURE_s, PRES_PS_FILTERED_TYPE_WRITER_TABLE_NAME);
      return 0;
    }
  }
  return 1;
}

// Handles the two lists independently: if removing two unicast locators fails, a multicast list of
// one is still tried, and the result is 0. A list that is null, derived or empty is skipped and
// counts as success.
int PRESPsService_removeEndpointPingDestinations(PRESLocatorPingChannel *channel,
                                                 const PRESLocatorDerivableQosPolicy *unicast,
                                                 const PRESLocatorDerivableQosPolicy *multicast, REDAWorker *worker) {
  int ok = 1;
  if (unicast != nullptr && !unicast->isDerived && unicast->value.count > 0 &&
      !PRESLocatorPingChannel_removeDestinations(channel, unicast->value.locators, unicast->value.count, worker)) {
    ok = 0;
  }
  // A list taken from the participant was never added for the endpoint: the participant counts it.
  if (multicast != nullptr && !multicast->isDerived && multicast->value.count > 0 &&
      !PRESLocatorPingChannel_removeDestinations(channel, multicast->value.locators, multicast->value.count, worker)) {
    ok = 0;
  }
  return ok;
}

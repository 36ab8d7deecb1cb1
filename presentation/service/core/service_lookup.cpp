// Look-ups by GUID, the group walk, the remote endpoint walks and remote endpoint properties.
#include "presentation/service/core/service_lookup.h"

#include <algorithm>
#include <cstring>

#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/participant_type_objects.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/writer/writer_record.h"
#include "types/type_object_factory.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

// Both halves are needed: object IDs repeat from one participant to another, and the prefix tells
// them apart.
bool sameGuid(const MIGRtpsGuid &a, const MIGRtpsGuid &b) {
  return MIGRtpsGuidPrefix_equals(a.prefix, b.prefix) && a.objectId == b.objectId;
}

// An endpoint's record can still be in its table after the endpoint has reached one of these two
// states, so a look-up has to test for them. Other states, including not yet enabled, count as
// present.
bool isDestroyed(const PRESEntity &entity) {
  const int32_t state = entity.state.load(std::memory_order_acquire);
  return state == PRES_ENTITY_STATE_SHUTDOWN_WOKEN || state == PRES_ENTITY_STATE_DESTROYED;
}

// The endpoint object of a record's read-write area.
PRESLocalEndpoint *endpointOf(int32_t rwType, void *rw) {
  // Any type other than writer is treated as a reader, so rwType must be the one the record's
  // table was chosen with. The casts rely on the writer and reader endpoint objects both starting
  // with a PRESLocalEndpoint.
  return rwType == MIG_RTPS_RW_TYPE_WRITER
             ? reinterpret_cast<PRESLocalEndpoint *>(static_cast<PRESPsServiceWriterRW *>(rw)->_endpoint)
             : reinterpret_cast<PRESLocalEndpoint *>(static_cast<PRESPsServiceReaderRW *>(rw)->_endpoint);
}

// Works like endpointOf: the type must fit the table the record came from, and both group objects
// must start with a PRESGroup.
PRESGroup *groupOf(int32_t groupType, void *rw) {
  return groupType == MIG_RTPS_RW_TYPE_WRITER
             ? reinterpret_cast<PRESGroup *>(static_cast<PRESPsServiceWriterGroupRW *>(rw)->_groupEntity)
             : reinterpret_cast<PRESGroup *>(static_cast<PRESPsServiceReaderGroupRW *>(rw)->_groupEntity);
}

// Walks the whole endpoint table of the given type instead of jumping to a key, so the cost grows
// with the number of local endpoints. A plain miss returns null without logging and without
// writing failReason here; errors on a key or a read-write area end the walk and are logged.
void *lookupEndpoint(PRESPsService *me, int *failReason, const MIGRtpsGuid &guid, int32_t rwType, const char *method,
                     REDAWorker *worker) {
  const char *table = PRESPsService_getEndpointTableName(rwType);
  PRESPsServiceCursors cursors(worker, method);
  REDACursor *cursor =
      cursors.start(PRESPsService_getEndpointCursor(me, rwType, PRES_PS_SERVICE_ENDPOINT_CURSOR_LOOKUP), table, false);
  if (cursor == nullptr) return nullptr;
  REDACursor_gotoTop(cursor);
  while (REDACursor_gotoNext(cursor)) {
    const auto *key = static_cast<const PRESPsServiceEndpointKey *>(REDACursor_getKey(cursor));
    if (key == nullptr) {
      PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, table);
      return nullptr;
    }
    // The object ID in the key is a cheap first filter. Records of other endpoints are passed over
    // without opening their read-write areas.
    if (key->objectId != guid.objectId) continue;
    void *rw = REDACursor_modifyReadWriteArea(cursor, failReason);
    if (rw == nullptr) {
      PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, table);
      return nullptr;
    }
    PRESLocalEndpoint *endpoint = endpointOf(rwType, rw);
    // The state and the full GUID belong to the endpoint object, so they are tested while the
    // read-write area is still open. A record whose endpoint is gone does not end the search: if
    // the first of two records with the same object ID is destroyed, the loop goes on to the
    // second.
    const bool hit = endpoint != nullptr && !isDestroyed(endpoint->parent) && sameGuid(endpoint->parent.guid, guid);
    // The area has to be finished before the next gotoNext and before returning, hit or not. The
    // caller therefore receives a pointer that is no longer covered by the cursor.
    REDACursor_finishReadWriteArea(cursor);
    if (hit) return endpoint;
  }
  return nullptr;
}

// The group key is just the object ID, so the record is reached directly and no walk is needed.
// The key says nothing about the prefix, which is why the GUID stored in the group is compared
// afterwards; the same object ID with a foreign prefix gives null.
void *lookupGroup(PRESPsService *me, int *failReason, const MIGRtpsGuid &guid, int32_t groupType, const char *method,
                  REDAWorker *worker) {
  const char *table = PRESPsService_getGroupTableName(groupType);
  PRESPsServiceCursors cursors(worker, method);
  REDACursor *cursor =
      cursors.start(PRESPsService_getGroupCursor(me, groupType, PRES_PS_SERVICE_GROUP_CURSOR_LOOKUP), table, false);
  if (cursor == nullptr) return nullptr;
  const PRESPsServiceGroupKey key = {guid.objectId};
  // No failReason is passed, because an absent key is an ordinary miss and not an error.
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, &key)) return nullptr;
  void *rw = REDACursor_modifyReadWriteArea(cursor, failReason);
  if (rw == nullptr) {
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, table);
    return nullptr;
  }
  PRESGroup *group = groupOf(groupType, rw);
  const bool hit = group != nullptr && sameGuid(group->_parent.guid, guid);
  REDACursor_finishReadWriteArea(cursor);
  return hit ? group : nullptr;
}

}  // namespace

// The object ID alone decides where to look: an endpoint ID goes to lookupEndpoint, a group ID to
// lookupGroup. The result is a PRESLocalEndpoint or a PRESGroup accordingly, and the caller has to
// derive from the same GUID which of the two it received.
void *PRESPsService_lookupEntity(PRESService *me, int *failReason, const MIGRtpsGuid *guid, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_lookupEntity";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, guid == nullptr, "guid == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return nullptr);
  PRESPsService *service = PRESPsService_fromService(me);
  const int32_t endpointType = PRESParticipant_getEndpointType(guid->objectId);
  const int32_t groupType = PRESPsService_getGroupType(guid->objectId);
  PRES_precondition(SUB, METHOD, endpointType == MIG_RTPS_RW_TYPE_UNKNOWN && groupType == MIG_RTPS_RW_TYPE_UNKNOWN,
                    "endpoint kind == MIG_RTPS_RW_TYPE_UNKNOWN && group kind == MIG_RTPS_RW_TYPE_UNKNOWN",
                    return nullptr);
  if (endpointType != MIG_RTPS_RW_TYPE_UNKNOWN) {
    return lookupEndpoint(service, failReason, *guid, endpointType, METHOD, worker);
  }
  // The kind is the low byte of the object ID: 0x000001C2 & 0xFF gives 0xC2. An ID that has a
  // group type but whose kind byte is refused here yields null without a log entry.
  if (!PRESPsService_isGroupKind(guid->objectId & 0xFFu)) return nullptr;
  return lookupGroup(service, failReason, *guid, groupType, METHOD, worker);
}

// ---------------------------------------------------------------------------------------------
// Remote entities
// ---------------------------------------------------------------------------------------------
int PRESPsService_lookupRemoteEntity(PRESService *me, int *failReason, const MIGRtpsGuid *guid, REDAWorker *worker) {
  // Returns 1 only for a record that has exactly this GUID and is marked as asserted. A record can
  // be in the table without being asserted, and it then counts as not found. A plain miss is not
  // logged.
  const char *const METHOD = "PRESPsService_lookupRemoteEntity";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, guid == nullptr, "guid == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  const int32_t type = PRESParticipant_getEndpointType(guid->objectId);
  PRES_precondition(SUB, METHOD, type == MIG_RTPS_RW_TYPE_UNKNOWN, "endpoint kind == MIG_RTPS_RW_TYPE_UNKNOWN",
                    return 0);
  PRESPsService *service = PRESPsService_fromService(me);
  const bool writer = type == MIG_RTPS_RW_TYPE_WRITER;
  const char *table = writer ? PRES_PS_REMOTE_WRITER_TABLE_NAME : PRES_PS_REMOTE_READER_TABLE_NAME;
  PRESPsServiceCursors cursors(worker, METHOD);
  // Look-ups use cursor 0 of the remote tables and the begin/next/end walks use cursor 1, so a
  // look-up made during a walk does not move the walk.
  REDACursor *cursor = cursors.start(
      writer ? service->tables.remoteWriterCursor[0] : service->tables.remoteReaderCursor[0], table, false);
  if (cursor == nullptr) return 0;
  REDACursor_gotoTop(cursor);
  while (REDACursor_gotoNext(cursor)) {
    const auto *key = static_cast<const MIGRtpsGuid *>(REDACursor_getKey(cursor));
    if (key == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, table);
      return 0;
    }
    if (!sameGuid(*key, *guid)) continue;
    void *rw = REDACursor_modifyReadWriteArea(cursor, failReason);
    if (rw == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, table);
      return 0;
    }
    // The flag belongs to two different record types, so it is read through the type that fits the
    // table. It is copied out because the area has to be finished before the value is acted on.
    const int32_t asserted = writer ? static_cast<PRESPsServiceRemoteWriterRW *>(rw)->isAsserted
                                    : static_cast<PRESPsServiceRemoteReaderRW *>(rw)->isAsserted;
    REDACursor_finishReadWriteArea(cursor);
    if (asserted != 0) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Walks
// ---------------------------------------------------------------------------------------------
REDACursor *PRESPsService_getIterator(PRESPsService *service, int *failReason, int32_t kind, REDAWorker *worker) {
  // Hands out a started cursor standing ahead of the first group, so the caller's first gotoNext
  // reaches that group. The cursor stays open after the return and has to go back through
  // PRESPsService_returnIterator.
  const char *const METHOD = "PRESPsService_getIterator";
  // Set before the preconditions, so refused arguments also leave an error behind. It becomes OK
  // only once the cursor is ready.
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr, "service == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return nullptr);
  QEXLog_preconditionNoText(PRESLog_g_module, SUB, METHOD,
                            kind != MIG_RTPS_RW_TYPE_READER && kind != MIG_RTPS_RW_TYPE_WRITER, return nullptr);
  // Started directly and not through a PRESPsServiceCursors object, because it has to outlive this
  // function.
  REDACursor *cursor =
      PRESParticipantTable_startCursor(PRESPsService_getGroupCursor(service, kind, PRES_PS_SERVICE_GROUP_CURSOR_ITERATION),
                                       worker, METHOD, PRESPsService_getGroupTableName(kind), false);
  if (cursor == nullptr) return nullptr;
  REDACursor_gotoTop(cursor);
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return cursor;
}

void PRESPsService_returnIterator(PRESPsService * /*service*/, REDACursor *iterator) {
  if (iterator != nullptr) REDACursor_finish(iterator);
}

namespace {

// Opens the walk that nextRemote advances and endRemote closes. The caller's iterator is nulled
// first and set last: after a failure it is null, which nextRemote refuses and endRemote accepts.
int beginRemote(PRESPsService *self, REDACursor **iterator, int32_t *recordCount, bool writer, const char *method,
                REDAWorker *worker) {
  PRES_precondition(SUB, method, self == nullptr || worker == nullptr || iterator == nullptr,
                    "self == (0) || worker == (0) || iterator == (0)", return 0);
  *iterator = nullptr;
  REDACursor *cursor =
      PRESParticipantTable_startCursor(writer ? self->tables.remoteWriterCursor[1] : self->tables.remoteReaderCursor[1],
                                       worker, method,
                                       writer ? PRES_PS_REMOTE_WRITER_TABLE_NAME : PRES_PS_REMOTE_READER_TABLE_NAME, true);
  if (cursor == nullptr) return 0;
  REDACursor_gotoTop(cursor);
  // This counts the records of the whole table, including own, built-in and unasserted ones that
  // nextRemote may pass over. With 10 records of which 4 are built-in, the count is 10 although at
  // most 6 handles follow, so use it for sizing and not as the number of results.
  if (recordCount != nullptr) *recordCount = REDACursor_getTableRecordCount(cursor);
  *iterator = cursor;
  return 1;
}

// Moves to the next remote endpoint worth reporting and writes its handle. The result is 0 both at
// the end and on failure; failReason tells them apart, being OK at the end of the table and an
// error otherwise.
int nextRemote(PRESPsService *self, int *failReason, int includeOwnEndpoints, REDACursor **iterator,
               PRESTypePluginInstanceHandle *handle, bool writer, const char *method) {
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, method, self == nullptr || handle == nullptr || iterator == nullptr || *iterator == nullptr,
                    "self == (0) || worker == (0) || handle == (0) || iterator == (0)", return 0);
  REDACursor *cursor = *iterator;
  const char *table = writer ? PRES_PS_REMOTE_WRITER_TABLE_NAME : PRES_PS_REMOTE_READER_TABLE_NAME;
  // A cursor that is not on a record is sent to the top first, so the gotoNext below starts with
  // the first record. On later calls the cursor still stands on the record reported last and goes
  // on from there.
  if ((cursor->_state & REDA_CURSOR_STATE_ON_RECORD) == 0) REDACursor_gotoTop(cursor);
  const MIGRtpsGuidPrefix &own = self->_participant->_parent.guid.prefix;
  while (REDACursor_gotoNext(cursor)) {
    const auto *key = static_cast<const MIGRtpsGuid *>(REDACursor_getKey(cursor));
    if (key == nullptr) continue;
    // Endpoints of this participant are recognized by its own GUID prefix. The key is sufficient
    // for this test, so it comes before the read-write area is opened.
    if (!includeOwnEndpoints && MIGRtpsGuidPrefix_equals(key->prefix, own)) continue;
    // The reason is not passed on, because failReason already holds the error set on entry.
    void *rw = REDACursor_modifyReadWriteArea(cursor, nullptr);
    if (rw == nullptr) {
      PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, table);
      return 0;
    }
    const int32_t asserted = writer ? static_cast<PRESPsServiceRemoteWriterRW *>(rw)->isAsserted
                                    : static_cast<PRESPsServiceRemoteReaderRW *>(rw)->isAsserted;
    REDACursor_finishReadWriteArea(cursor);
    // Endpoints that are not asserted and built-in endpoints are skipped for both reader and
    // writer walks, whatever includeOwnEndpoints says.
    if (asserted != 1 || PRESEntity_isBuiltinKind(key->objectId)) continue;
    MIGRtpsGuid network;
    MIGRtpsGuid_toNetworkOrder(&network, key);
    // The handle is the GUID itself, 12 bytes of prefix and 4 of object ID, which makes the length
    // of 16. It is converted to network order first, so the bytes of the handle do not depend on
    // the byte order of the machine.
    std::memcpy(handle->keyHash, &network, sizeof handle->keyHash);
    handle->length = 16;
    handle->isValid = 1;
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
    return 1;
  }
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return 0;
}

// Nulling the caller's iterator after the cursor is finished turns a second end into a call that
// does nothing. It may also be called after a begin that failed.
int endRemote(PRESPsService *self, REDACursor **iterator, const char *method, REDAWorker *worker) {
  PRES_precondition(SUB, method, self == nullptr || worker == nullptr || iterator == nullptr,
                    "self == (0) || worker == (0) || iterator == (0)", return 0);
  if (*iterator != nullptr) REDACursor_finish(*iterator);
  *iterator = nullptr;
  return 1;
}

}  // namespace

// Call order for a walk: begin, then next until it returns 0, then end. The end call is needed
// even when next reported a failure, because the cursor stays open until then.
int PRESPsService_beginGetRemoteReaders(PRESPsService *self, REDACursor **iterator, int32_t *recordCount,
                                        REDAWorker *worker) {
  return beginRemote(self, iterator, recordCount, false, "PRESPsService_beginGetRemoteReaders", worker);
}
// The worker is not needed here, since the cursor was already started with it in the begin call.
int PRESPsService_getNextRemoteReader(PRESPsService *self, int *failReason, int includeOwnEndpoints,
                                      REDACursor **iterator, PRESTypePluginInstanceHandle *handle, REDAWorker *) {
  return nextRemote(self, failReason, includeOwnEndpoints, iterator, handle, false, "PRESPsService_getNextRemoteReader");
}
int PRESPsService_endGetRemoteReaders(PRESPsService *self, REDACursor **iterator, REDAWorker *worker) {
  return endRemote(self, iterator, "PRESPsService_endGetRemoteReaders", worker);
}
// The same helpers serve the writers, with the flag selecting the other table. A reader walk and a
// writer walk use different cursors.
int PRESPsService_beginGetRemoteWriters(PRESPsService *self, REDACursor **iterator, int32_t *recordCount,
                                        REDAWorker *worker) {
  return beginRemote(self, iterator, recordCount, true, "PRESPsService_beginGetRemoteWriters", worker);
}
int PRESPsService_getNextRemoteWriter(PRESPsService *self, int *failReason, int includeOwnEndpoints,
                                      REDACursor **iterator, PRESTypePluginInstanceHandle *handle, REDAWorker *) {
  return nextRemote(self, failReason, includeOwnEndpoints, iterator, handle, true, "PRESPsService_getNextRemoteWriter");
}
int PRESPsService_endGetRemoteWriters(PRESPsService *self, REDACursor **iterator, REDAWorker *worker) {
  return endRemote(self, iterator, "PRESPsService_endGetRemoteWriters", worker);
}

// ---------------------------------------------------------------------------------------------
// Remote endpoint properties
// ---------------------------------------------------------------------------------------------
namespace {

// Counts characters without the terminator. copyNames copies whole arrays of 256 bytes, so the
// caller's topic and typeName must each have room for at least 256 bytes, however short the names
// are.
constexpr int32_t NAME_LENGTH_MAX = 255;

// The copies both kinds of remote endpoint make from the parts they share. False with the failing
// copy's text logged.
template <typename RW, typename Parameter>
bool copySharedMutable(PRESPsService *me, const RW &rw, Parameter &p, const char *method, REDAWorker *worker) {
  // Stops at the first copy that fails and leaves the earlier ones in the caller's property. It
  // must run while the record's read-write area is open, because it reads from rw throughout.
  auto fail = [&](const char *text) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, text);
    return false;
  };
  p.deadlineQosPolicy.period = rw.deadlineQosPolicy;
  p.latencyBudgetQosPolicy.duration = rw.latencyBudgetQosPolicy;
  p.disableAcks = rw.disablePositiveAcks;
  // A null buffer in the caller's property means that this part is not wanted, and it is skipped
  // without an error. The other variable-length parts below are handled in the same way.
  if (p.userDataQosPolicy._buffer != nullptr && !PRESSequenceOctet_copy(&p.userDataQosPolicy, &rw.userDataQosPolicy)) {
    return fail("copy user data");
  }
  if (p.topicDataQosPolicy._buffer != nullptr &&
      !PRESSequenceOctet_copy(&p.topicDataQosPolicy, &rw.topicDataQosPolicy)) {
    return fail("copy topic data");
  }
  if (p.groupDataQosPolicy._buffer != nullptr &&
      !PRESSequenceOctet_copy(&p.groupDataQosPolicy, &rw.groupDataQosPolicy)) {
    return fail("copy group data");
  }
  if (p.propertyQosPolicy._buffer != nullptr && !PRESPropertyQosPolicy_copy(&p.propertyQosPolicy, &rw.propertyQosPolicy)) {
    return fail("copy property data");
  }
  // The record holds a reference to its partition and not the text, so this copy goes through the
  // service and needs the worker.
  if (p.partitionQosPolicy.str != nullptr &&
      !PRESPsService_copyGroupPartition(me, &p.partitionQosPolicy, &rw.partitionWR, worker)) {
    return fail("copy partition");
  }
  return true;
}

// Plain assignments from the read-only area, none of which can fail. The reliability kind is
// absent because the two callers derive it from isReliable. Both remote record types and both
// parameter types must keep these member names for the template to compile.
template <typename RO, typename Parameter>
void copySharedImmutable(const RO &ro, Parameter &p) {
  p.reliabilityQosPolicy.maxBlockingTime = ro.maxBlockingTime;
  p.reliabilityQosPolicy.acknowledgmentKind = ro.acknowledgmentKind;
  p.livelinessQosPolicy = ro.livelinessQosPolicy;
  p.durabilityQosPolicy = ro.durabilityQosPolicy;
  p.ownershipQosPolicy = ro.ownershipQosPolicy;
  p.presentationQosPolicy = ro.presentationQosPolicy;
  p.destinationOrderQosPolicy = ro.destinationOrderQosPolicy;
  p.serviceQosPolicy = ro.serviceQosPolicy;
  p.protocolVersion = ro.protocolVersion;
  p.vendorId = ro.vendorId;
  p.productVersion = ro.ProductVersion;
  p.groupObjectID = ro.groupObjectID;
  p.virtualGuid = ro.virtualGuid;
}

// The unicast locators: at most 16; derived ones are reported as none, flagged.
template <typename Parameter>
bool copyUnicast(const PRESLocatorDerivableQosPolicy &from, Parameter &p, const char *countText,
                 const char *copyText, const char *method) {
  // The count is checked before the list is copied, so a value outside 0 to the maximum never
  // reaches the copy. A count equal to the maximum is accepted.
  if (from.value.count < 0 || from.value.count > PRES_LOCATOR_LIST_MAX_SIZE) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, countText);
    return false;
  }
  if (!PRESLocatorQosPolicy_copy(&p.unicastLocator, &from.value)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, copyText);
    return false;
  }
  // The flag separates two cases that both end with a count of 0. Three derived locators give flag
  // 1 and count 0; a list that was given explicitly but is empty gives flag 0 and count 0. The
  // count is reset after the copy, which would otherwise overwrite it.
  p.unicastLocatorEmpty = from.isDerived ? 1 : 0;
  if (from.isDerived) p.unicastLocator.count = 0;
  return true;
}

// Topic and type name of the record's remote topic type, the TypeObject copy and the entity name.
template <typename RO, typename RW, typename Parameter>
bool copyNames(PRESPsService *me, const RO &ro, const RW &rw, Parameter &p, const char *method, REDAWorker *worker) {
  // The names are fetched into zeroed local arrays and handed over only after success, so a failed
  // fetch leaves the caller's names as they were.
  char topic[NAME_LENGTH_MAX + 1] = {};
  char type[NAME_LENGTH_MAX + 1] = {};
  if (!PRESParticipant_copyStringsFromTopicType(me->_participant, topic, NAME_LENGTH_MAX, type, NAME_LENGTH_MAX, nullptr,
                                                &ro.topicTypeWR, nullptr, worker)) {
    PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, "topic name & type name");
    return false;
  }
  std::memcpy(p.topic, topic, sizeof topic);
  std::memcpy(p.typeName, type, sizeof type);
  // Cleared before the copy so that the caller's clean-up after a failure finds null and has
  // nothing to delete. An object the caller still had here would be lost, so the property should
  // come in without one.
  p.typeObject = nullptr;
  // A record without a type object is not an error: the property then reports null and the
  // function succeeds. Otherwise the caller receives a copy of its own, to be released with the
  // return function of that property.
  if (rw.typeObjectWR._manager != nullptr) {
    p.typeObject = PRESParticipant_getTypeObjectCopy(me->_participant, p.typeId, &rw.typeObjectWR, 0, worker);
    if (p.typeObject == nullptr) {
      PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "copy TypeObject");
      return false;
    }
  }
  return true;
}

// Copies when the caller supplied at least one of the two string buffers. The source is the
// read-only area, so this can run after the read-write area is finished, but it has to precede the
// closing of the cursors.
template <typename Name>
bool copyEntityName(Name &to, const PRESEntityNameQosPolicy &from, const char *text, const char *method) {
  if ((to.name != nullptr || to.roleName != nullptr) && !PRESEntityNameQosPolicy_copy(&to, &from)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, text);
    return false;
  }
  return true;
}

// The records of the remote endpoint (and of the match, when a local GUID is given), positioned.
struct RemoteRecords {
  // Set only by openRemote. Once it is non-null the read-write area is open and has to be finished
  // on the cursor handed back with it.
  void *rw = nullptr;
  const void *ro = nullptr;
};

// On success the remote endpoint's read-write area is open, and the caller must finish it before
// closing the cursors. On failure no area is left open, so the caller can return at once.
bool openRemote(PRESPsServiceCursors &cursors, PRESPsService *me, int *failReason, const MIGRtpsGuid *localGuid,
                const MIGRtpsGuid &remoteGuid, bool writer, const char *method, RemoteRecords *out,
                REDACursor **cursorOut) {
  // With a local GUID the remote endpoint is reported only if the two are matched. The tables are
  // crossed: a remote writer matches local readers, so it is looked up in the reader-match table.
  // Without a local GUID this test is skipped.
  if (localGuid != nullptr) {
    const char *matchTable = writer ? PRES_PS_READER_MATCH_TABLE_NAME : PRES_PS_WRITER_MATCH_TABLE_NAME;
    REDACursor *match = cursors.start(writer ? me->tables.readerMatchCursor[0] : me->tables.writerMatchCursor[0],
                                      matchTable, false);
    if (match == nullptr) return false;
    // The key is the full remote GUID and just the object ID of the local endpoint; the prefix of
    // the local GUID is not compared.
    const PRESPsServiceMatchingKey key = {remoteGuid, localGuid->objectId};
    if (!REDACursor_gotoKeyEqual(match, nullptr, &key)) {
      PRES_logWarning(SUB, method, &PRESLog_GOTO_KEY_FAILURE_s, "no match");
      // A missing match gets its own reason, so the caller can tell it from the general error set
      // on entry.
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_NOT_FOUND);
      return false;
    }
  }
  const char *table = writer ? PRES_PS_REMOTE_WRITER_TABLE_NAME : PRES_PS_REMOTE_READER_TABLE_NAME;
  REDACursor *cursor = cursors.start(writer ? me->tables.remoteWriterCursor[0] : me->tables.remoteReaderCursor[0],
                                     table, false);
  if (cursor == nullptr) return false;
  if (!REDACursor_gotoKeyEqual(cursor, failReason, &remoteGuid)) {
    PRES_logWarning(SUB, method, &PRESLog_GOTO_KEY_FAILURE_s, writer ? "look up remote writer" : "look up remote reader");
    return false;
  }
  out->ro = REDACursor_getReadOnlyArea(cursor);
  // The read-write area is opened last and only if the read-only area was available, so none of
  // the failure paths has an area to finish.
  out->rw = out->ro != nullptr ? REDACursor_modifyReadWriteArea(cursor, nullptr) : nullptr;
  if (out->rw == nullptr) {
    PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, writer ? "remote writer property" : "remote reader property");
    return false;
  }
  *cursorOut = cursor;
  return true;
}

}  // namespace

// Copies one remote writer's record into the caller's property; after success the caller has to
// call PRESPsService_returnRemoteWriterProperty. The topic and typeName buffers are required,
// while sequences with a null buffer are left out. localReaderGuid may be null, and then no match
// is demanded. typeObject should be null on entry, since a failure releases whatever it holds.
int PRESPsService_getRemoteWriterProperty(PRESPsService *me, int *failReason, PRESPsRemoteWriterProperty *property,
                                          const MIGRtpsGuid *localReaderGuid, const MIGRtpsGuid *remoteWriterGuid,
                                          REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_getRemoteWriterProperty";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    me == nullptr || property == nullptr || property->parameter.topic == nullptr ||
                        property->parameter.typeName == nullptr || remoteWriterGuid == nullptr || worker == nullptr,
                    "me == (0) || property == (0) || property->parameter.topic == (0) || property->parameter.typeName "
                    "== (0) || remoteWriterGuid == (0)",
                    return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  RemoteRecords records;
  REDACursor *cursor = nullptr;
  if (!openRemote(cursors, me, failReason, localReaderGuid, *remoteWriterGuid, true, METHOD, &records, &cursor)) {
    return 0;
  }
  const auto &rw = *static_cast<const PRESPsServiceRemoteWriterRW *>(records.rw);
  const auto &ro = *static_cast<const PRESPsServiceRemoteWriterRO *>(records.ro);
  PRESPsPublicationParameter &p = property->parameter;
  p.strength = rw.strength;
  p.persistence = rw.persistence;
  // The session numbers are copied into the room the caller gave (its count on entry), never lent.
  if (property->sessionSns != nullptr) {
    // Takes the smallest of the caller's room, the record's count and its capacity: room 4, count
    // 6 and capacity 8 copy 4 numbers. sessionCount then returns the number copied, with a
    // negative result reported as 0.
    const int32_t count = std::min(property->sessionCount, std::min(rw.sessionCount, rw._sessionCapacity));
    for (int32_t i = 0; i < count; ++i) property->sessionSns[i] = rw.sessionSn[i];
    property->sessionCount = count > 0 ? count : 0;
  }
  p.lifespanQosPolicy.duration = rw.lifespanQosPolicy;
  // From here on ok carries the result instead of an early return, so that every path reaches the
  // statement that finishes the read-write area.
  bool ok = copySharedMutable(me, rw, p, METHOD, worker);
  if (ok && p.locatorFilterQosProperty._seq_buffer != nullptr &&
      !PRESLocatorFilterQosProperty_copy(&p.locatorFilterQosProperty, &rw.locatorFilter)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copyLocatorFilterQosProperty");
    ok = false;
  }
  if (ok) {
    p.reliabilityQosPolicy.kind = ro.isReliable ? PRES_RELIABLE_RELIABILITY_QOS : PRES_BEST_EFFORT_RELIABILITY_QOS;
    ok = copyUnicast(rw.unicastLocator, p, "unicast address count", "unicast address copy", METHOD);
  }
  if (ok) {
    copySharedImmutable(ro, p);
    p.durabilityServiceQosPolicy = ro.durabilityServiceQosPolicy;
    p.sendQueueSize = ro.sendQueueSize;
    p.maxSampleSerializedSize = ro.maxSampleSerializedSize;
    p.groupVirtualGuid = ro.groupVirtualGuid;
    p.topicQueryPublicationProperty = ro.vendorValue;
    p.securityAttributes = ro.securityAttributes;
    ok = copyNames(me, ro, rw, p, METHOD, worker);
  }
  // Reached on success and failure alike, after the last read from rw. Nothing below may use rw
  // again.
  REDACursor_finishReadWriteArea(cursor);
  ok = ok && copyEntityName(p.publicationName, ro.entityName, "copy publication name", METHOD);
  // The cursors are closed before the clean-up below, so a half-filled property is released
  // without holding the record. ro must not be used after this line.
  cursors.finishAll();
  if (!ok) {
    // Releases a TypeObject copy that was already made when a later step failed, so a caller that
    // gets 0 has nothing to return. failReason still holds the error set on entry.
    PRESPsService_returnRemoteWriterProperty(me, property, worker);
    return 0;
  }
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

// Follows the same path as the writer function, with the writer-match table used when a local GUID
// is given. It also copies the content filter and the multicast locators, and its result is
// released with PRESPsService_returnRemoteReaderProperty.
int PRESPsService_getRemoteReaderProperty(PRESPsService *me, int *failReason, PRESPsRemoteReaderProperty *property,
                                          const MIGRtpsGuid *localWriterGuid, const MIGRtpsGuid *remoteReaderGuid,
                                          REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_getRemoteReaderProperty";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    me == nullptr || property == nullptr || property->parameter.topic == nullptr ||
                        property->parameter.typeName == nullptr || remoteReaderGuid == nullptr || worker == nullptr,
                    "me == (0) || property == (0) || property->parameter.topic == (0) || property->parameter.typeName "
                    "== (0) || remoteReaderGuid == (0)",
                    return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  RemoteRecords records;
  REDACursor *cursor = nullptr;
  if (!openRemote(cursors, me, failReason, localWriterGuid, *remoteReaderGuid, false, METHOD, &records, &cursor)) {
    return 0;
  }
  const auto &rw = *static_cast<const PRESPsServiceRemoteReaderRW *>(records.rw);
  const auto &ro = *static_cast<const PRESPsServiceRemoteReaderRO *>(records.ro);
  PRESPsSubscriptionParameter &p = property->parameter;
  p.minimumSeparation = rw.minimumSeparation;
  p.expectsVirtualHB = rw.expectsVirtualHB;
  // Emptied before the first step that can fail, because the failure path finalizes this member
  // and must find it either empty or filled by the copy below. Whatever the caller had in it is
  // dropped without being finalized.
  p.contentFilterProperty = PRESContentFilterProperty{};
  bool ok = copySharedMutable(me, rw, p, METHOD, worker);
  if (ok && !PRESContentFilterProperty_copy(&p.contentFilterProperty, &rw.contentFilterProperty)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy content filter property");
    ok = false;
  }
  if (ok) {
    p.expectsInlineQos = ro.expectsInlineQos;
    p.reliabilityQosPolicy.kind = ro.isReliable ? PRES_RELIABLE_RELIABILITY_QOS : PRES_BEST_EFFORT_RELIABILITY_QOS;
    // The property holds four multicast locators: a longer list is not copied.
    if (rw.multicastLocator.value.count < 0 || rw.multicastLocator.value.count > PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "multicast locator count");
      ok = false;
    } else if (!PRESLocatorQosPolicy_copy(&p.multicastLocator, &rw.multicastLocator.value)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy multicastLocator");
      ok = false;
    }
  }
  // The && keeps an earlier failure: once ok is false the copy is not attempted. The same form is
  // used for the entity name below.
  ok = ok && copyUnicast(rw.unicastLocator, p, "unicast locator count", "unicast locator copy", METHOD);
  if (ok) {
    copySharedImmutable(ro, p);
    p.recvQueueSize = ro.recvQueueSize;
    p.typeConsistency.kind = ro.typeConsistency;
    p.securityAttributes = ro.securityAttributes;
    // This vendorValue sits in the read-write area and feeds _propertyChangeEpoch; the remote
    // writer's member of the same name is in the read-only area and feeds
    // topicQueryPublicationProperty.
    p._propertyChangeEpoch = rw.vendorValue;
    ok = copyNames(me, ro, rw, p, METHOD, worker);
  }
  REDACursor_finishReadWriteArea(cursor);
  ok = ok && copyEntityName(p.subscriptionName, ro.entityName, "copy subscription name", METHOD);
  cursors.finishAll();
  if (!ok) {
    PRESPsService_returnRemoteReaderProperty(me, property, worker);
    return 0;
  }
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

// Releases just the TypeObject copy. The strings, sequences and session numbers are in buffers the
// caller supplied and stay with the caller.
void PRESPsService_returnRemoteWriterProperty(PRESPsService *me, PRESPsRemoteWriterProperty *property,
                                              REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_returnRemoteWriterProperty";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return);
  PRES_precondition(SUB, METHOD, property == nullptr, "property == (0)", return);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return);
  if (property->parameter.typeObject != nullptr) {
    QEXCdrTypeObjectFactory_deleteTypeObject(me->_participant->typeObjectFactory, property->parameter.typeObject);
    // Nulling the pointer makes a second return of the same property harmless, as the deletion is
    // then skipped.
    property->parameter.typeObject = nullptr;
  }
}

void PRESPsService_returnRemoteReaderProperty(PRESPsService *me, PRESPsRemoteReaderProperty *property,
                                              REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_returnRemoteReaderProperty";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return);
  PRES_precondition(SUB, METHOD, property == nullptr, "property == (0)", return);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return);
  if (property->parameter.typeObject != nullptr) {
    QEXCdrTypeObjectFactory_deleteTypeObject(me->_participant->typeObjectFactory, property->parameter.typeObject);
    property->parameter.typeObject = nullptr;
  }
  // Runs whether or not a filter was copied, so the member must be in a defined state.
  // PRESPsService_getRemoteReaderProperty provides for this by emptying it before its first copy.
  PRESContentFilterProperty_finalize(&property->parameter.contentFilterProperty);
}

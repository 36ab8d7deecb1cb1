// Look-ups by GUID, the group walk, the remote endpoint walks and remote endpoint properties.
#include "presentation/service/service_lookup.h"

#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/group_record.h"
#include "presentation/service/reader_record.h"
#include "presentation/service/service_access.h"
#include "presentation/service/service_tables.h"
#include "presentation/service/writer_record.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

// Two GUIDs match when both the prefix and the object id agree. The table keys tested in this code
// hold just the object id, so the look-ups need this check before they accept a record.
bool sameGuid(const MIGRtpsGuid &a, const MIGRtpsGuid &b) {
  return MIGRtpsGuidPrefix_equals(a.prefix, b.prefix) && a.objectId == b.objectId;
}

bool isDestroyed(const PRESEntity &entity) {
  const int32_t state = entity.state.load(std::memory_order_acquire);
  return state == PRES_ENTITY_STATE_SHUTDOWN_WOKEN || state == PRES_ENTITY_STATE_DESTROYED;
}

// The endpoint object of a record's read-write area.
PRESLocalEndpoint *endpointOf(int32_t rwType, void *rw) {
  // The casts rely on the writer and the reader each starting with their PRESLocalEndpoint part,
  // so one address serves as either type. A type other than the writer's is read as a reader
  // record, so the caller must pass a known type.
  return rwType == MIG_RTPS_RW_TYPE_WRITER
             ? reinterpret_cast<PRESLocalEndpoint *>(static_cast<PRESPsServiceWriterRW *>(rw)->_endpoint)
             : reinterpret_cast<PRESLocalEndpoint *>(static_cast<PRESPsServiceReaderRW *>(rw)->_endpoint);
}

PRESGroup *groupOf(int32_t groupType, void *rw) {
  return groupType == MIG_RTPS_RW_TYPE_WRITER
             ? reinterpret_cast<PRESGroup *>(static_cast<PRESPsServiceWriterGroupRW *>(rw)->_groupEntity)
             : reinterpret_cast<PRESGroup *>(static_cast<PRESPsServiceReaderGroupRW *>(rw)->_groupEntity);
}

// Walks the endpoint table of the given type and compares object ids first, so a record is opened
// only when its id fits. A record that is destroyed or has another prefix does not end the walk: a
// later one with the same object id can still be the match.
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
    if (key->objectId != guid.objectId) continue;
    void *rw = REDACursor_modifyReadWriteArea(cursor, failReason);
    if (rw == nullptr) {
      PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, table);
      return nullptr;
    }
    PRESLocalEndpoint *endpoint = endpointOf(rwType, rw);
    // The state and GUID are read while the area is open. The result is kept in a flag so that the
    // area is closed on a hit and on a miss alike.
    const bool hit = endpoint != nullptr && !isDestroyed(endpoint->parent) && sameGuid(endpoint->parent.guid, guid);
    REDACursor_finishReadWriteArea(cursor);
    if (hit) return endpoint;
  }
  return nullptr;
}

// The object id is the whole key of a group record, so one keyed jump replaces the walk that
// endpoints need. The prefix is not part of that key and is compared afterwards: the right object
// id under a foreign prefix gives null.
void *lookupGroup(PRESPsService *me, int *failReason, const MIGRtpsGuid &guid, int32_t groupType, const char *method,
                  REDAWorker *worker) {
  const char *table = PRESPsService_getGroupTableName(groupType);
  PRESPsServiceCursors cursors(worker, method);
  REDACursor *cursor =
      cursors.start(PRESPsService_getGroupCursor(me, groupType, PRES_PS_SERVICE_GROUP_CURSOR_LOOKUP), table, false);
  if (cursor == nullptr) return nullptr;
  const PRESPsServiceGroupKey key = {guid.objectId};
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

// The object id alone decides which table is searched. An endpoint type is tried first, and a
// group look-up follows only when there is none. An id that is neither fails the precondition,
// while an entity that is not found gives null.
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
  // The low octet of the object id holds the entity kind; an id whose kind is not a group's ends
  // here with null.
  if (!PRESPsService_isGroupKind(guid->objectId & 0xFFu)) return nullptr;
  return lookupGroup(service, failReason, *guid, groupType, METHOD, worker);
}

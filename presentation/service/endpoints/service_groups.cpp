// The local groups of the publish/subscribe service.
#include "presentation/service/endpoints/service_groups.h"

#include <cstddef>
#include <cstring>

#include "platform/md5.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/group_sample_list.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/records/group_record.h"
#include "presentation/store/odbc_database_connection.h"
#include "presentation/store/virtual_writer_list.h"
#include "presentation/values/pool_offsets.h"
#include "presentation/writer/writer_record.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;

const QEXLogMessage EXCEED_MAXIMUM_sd = {QEXLog_makeId(M, 8, 0x301), "%s exceed maximum count %d\n"};
const QEXLogMessage WRITER_INFO_LIST_FAILURE = {QEXLog_makeId(M, 8, 0x302), "failed to initialize writer info list\n"};
const QEXLogMessage RETURN_BUFFER_FAILURE_s = {QEXLog_makeId(M, 8, 0x303), "!return buffer for %s\n"};
const QEXLogMessage CREATE_WORKER_OBJECT_FAILURE = {QEXLog_makeId(M, 8, 0x304), "!create worker-specific object\n"};

// The parts of a group record the two sides share, reached by the side's record type.
struct GroupRecord {
  // The type picks the cast in each accessor, so it must match the record behind rw. Any value
  // other than MIG_RTPS_RW_TYPE_WRITER is read as a reader group. The accessors are const but hand
  // out writable references, because only the pointer is const here and not the record it leads
  // to.
  int32_t type;
  void *rw;
  int32_t &endpointCount() const {
    return type == MIG_RTPS_RW_TYPE_WRITER ? writer()->_endpointCount : reader()->_endpointCount;
  }
  void *&listener() const { return type == MIG_RTPS_RW_TYPE_WRITER ? writer()->listener : reader()->listener; }
  PRESStatusKind &listenerMask() const {
    return type == MIG_RTPS_RW_TYPE_WRITER ? writer()->listenerMask : reader()->listenerMask;
  }
  PRESSequenceOctet &groupData() const {
    return type == MIG_RTPS_RW_TYPE_WRITER ? writer()->_groupData : reader()->_groupData;
  }
  PRESEntityNameQosPolicy &name() const {
    return type == MIG_RTPS_RW_TYPE_WRITER ? writer()->_groupName : reader()->_groupName;
  }
  REDAWeakReference &partition() const {
    return type == MIG_RTPS_RW_TYPE_WRITER ? writer()->_partition : reader()->_partition;
  }
  int32_t autoenable() const {
    return type == MIG_RTPS_RW_TYPE_WRITER ? writer()->_entityFactoryAutoenable : reader()->_entityFactoryAutoenable;
  }
  // The group handle is the address of the group embedded in the record, seen through the type
  // common to both sides. createGroup makes the same cast the other way round, so a handle is good
  // only as long as its record.
  PRESGroup *group() const {
    return type == MIG_RTPS_RW_TYPE_WRITER ? reinterpret_cast<PRESGroup *>(writer()->_groupEntity)
                                           : reinterpret_cast<PRESGroup *>(reader()->_groupEntity);
  }
  PRESPsServiceWriterGroupRW *writer() const { return static_cast<PRESPsServiceWriterGroupRW *>(rw); }
  PRESPsServiceReaderGroupRW *reader() const { return static_cast<PRESPsServiceReaderGroupRW *>(rw); }
};

// The reference sits in the handle itself, where createGroup stored it, so a record can be found
// again without knowing its key. The type must be that of the group, since it decides which
// structure is read.
const REDAWeakReference *selfReferenceOf(int32_t type, PRESGroup *group) {
  return type == MIG_RTPS_RW_TYPE_WRITER ? &reinterpret_cast<PRESPsWriterGroup *>(group)->selfReference
                                         : &reinterpret_cast<PRESPsReaderGroup *>(group)->selfReference;
}

// The side is worked out from the object id in the group's GUID, so callers pass only the handle.
// The GUID must therefore be set before any function here that takes a handle is called.
int32_t typeOf(const PRESGroup *group) { return PRESPsService_getGroupType(group->_parent.guid.objectId); }

// Each side has its own pool. A buffer must go back to the pool it came from, so taking and
// returning both pass through this choice with the same type.
REDAFastBufferPool *groupDataPool(PRESPsService *me, int32_t type) {
  return type == MIG_RTPS_RW_TYPE_WRITER ? me->pools.writerGroupGroupDataBufferPool
                                         : me->pools.readerGroupGroupDataBufferPool;
}

REDAFastBufferPool *namePool(PRESPsService *me, int32_t type) {
  return type == MIG_RTPS_RW_TYPE_WRITER ? me->pools.writerGroupPublisherNameBufferPool
                                         : me->pools.readerGroupSubscriberNameBufferPool;
}

// Returned by reference because createGroup raises and lowers the count through it. Only groups of
// a counted kind take part, so the number can be lower than the number of records in the table.
int32_t &userGroupCount(PRESPsService *me, int32_t type) {
  return type == MIG_RTPS_RW_TYPE_WRITER ? me->_userWriterGroupCount : me->_userReaderGroupCount;
}

const REDAFastBufferPoolGrowthProperty &groupAllocation(PRESPsService *me, int32_t type) {
  return type == MIG_RTPS_RW_TYPE_WRITER ? me->writerGroupAllocation : me->readerGroupAllocation;
}

// The group's record through its self reference: the cursor positioned and the read-write area
// open for modification. Null after "!goto WR %s" or getText with the table name.
void *openGroup(PRESPsServiceCursors &cursors, PRESPsService *me, PRESGroup *group, int slot, bool lock,
                const QEXLogMessage &openFailure, const char *method, REDACursor **cursorOut, int *failReason) {
  // The cursor stays with the caller's cursors object. After a successful call the caller must
  // finish the read-write area on every way out; on null there is nothing to finish.
  const int32_t type = typeOf(group);
  const char *table = PRESPsService_getGroupTableName(type);
  REDACursor *cursor = cursors.start(PRESPsService_getGroupCursor(me, type, slot), table, lock);
  if (cursor == nullptr) return nullptr;
  // The move goes by the self reference and not by key, and a reference that leads to no record
  // ends here with null before the area is touched.
  if (!REDACursor_gotoWeakReference(cursor, nullptr, selfReferenceOf(type, group))) {
    PRES_logError(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, table);
    return nullptr;
  }
  // The callers in this file pass null for failReason, so a failure here leaves the
  // PRES_RETCODE_ERROR they preset, where they have one.
  void *rw = REDACursor_modifyReadWriteArea(cursor, failReason);
  if (rw == nullptr) {
    PRES_logError(SUB, method, &openFailure, table);
    return nullptr;
  }
  if (cursorOut != nullptr) *cursorOut = cursor;
  return rw;
}

PRESPsService *serviceOf(PRESService *service) { return PRESPsService_fromService(service); }

// The GUID of a new writer group folded with the times of the participant's two clocks.
MIGRtpsGuid virtualGuidOf(PRESPsService *me, const MIGRtpsGuid &guid) {
  // Layout of the hashed block: bytes 0 to 15 the GUID, 16 to 23 the seconds and fraction of the
  // first clock, 24 to 31 those of the second. For i = 1 the seconds go to 16 + 8 = 24 and the
  // fraction to 20 + 8 = 28.
  uint8_t buffer[32] = {};
  std::memcpy(buffer, &guid, sizeof guid);
  QEXNtpTime times[2] = {};
  // Without a facade both entries are the service's own clock, which is then read twice. A null
  // clock leaves its time at zero, so the GUID alone still tells one group from another.
  QEXClock *clocks[2] = {me->_facade != nullptr ? me->_facade->internalClock : me->_clock,
                         me->_facade != nullptr ? me->_facade->externalClock : me->_clock};
  for (int i = 0; i < 2; ++i) {
    if (clocks[i] != nullptr) clocks[i]->getTime(clocks[i], &times[i]);
    // Seconds and fraction are copied one by one, so padding or further fields of the time
    // structure can't get into the digest.
    std::memcpy(buffer + 16 + 8 * i, &times[i].sec, sizeof times[i].sec);
    std::memcpy(buffer + 20 + 8 * i, &times[i].frac, sizeof times[i].frac);
  }
  uint8_t digest[16];
  QEXOsapiMD5_compute(digest, buffer, sizeof buffer);
  MIGRtpsGuid virtualGuid;
  // The digest replaces the whole GUID, prefix and object id alike. The kind of the group can
  // therefore not be read from the virtual GUID as typeOf reads it from the real one.
  std::memcpy(&virtualGuid, digest, sizeof virtualGuid);
  return virtualGuid;
}

}  // namespace

// Gives back what the group record holds outside itself; the record and the group count are left
// to the caller. createGroup also uses it to undo a creation that stopped half-way, so parts that
// were not yet taken must read as null. A part that fails to go back is logged and the others are
// still released.
void PRESPsService_releaseGroupParts(PRESPsService *service, int32_t groupType, void *rwGroup, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_releaseGroupParts";
  if (service == nullptr || rwGroup == nullptr) return;
  const GroupRecord record{groupType, rwGroup};
  const char *table = PRESPsService_getGroupTableName(groupType);
  PRESSequenceOctet &groupData = record.groupData();
  if (groupData._buffer != nullptr &&
      !PRESParticipant_returnBufferFromSequenceOctet(&groupData, groupDataPool(service, groupType))) {
    PRES_logError(SUB, METHOD, &RETURN_BUFFER_FAILURE_s, table);
  }
  PRESPsService_returnNameBuffer(&record.name().name, namePool(service, groupType));
  PRESPsService_returnNameBuffer(&record.name().roleName, namePool(service, groupType));
  REDAWeakReference &partition = record.partition();
  // A null manager marks a group without a partition reference. The reference is cleared
  // afterwards whether or not the removal worked, so a second call does not try to give up the
  // same partition again.
  if (partition._manager != nullptr && !PRESPsQosTable_removePartition(service, &partition, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "removePartition");
  }
  partition = REDAWeakReference{};
  // A writer group has nothing more to release here; the parts below exist only in the reader's
  // record, and the cast that follows would be wrong for a writer.
  if (groupType != MIG_RTPS_RW_TYPE_READER) return;
  PRESPsServiceReaderGroupRW *rw = record.reader();
  if (rw->odbcConnectionGroup != nullptr) PRESOdbcDatabaseConnectionGroup_delete(rw->odbcConnectionGroup);
  rw->odbcConnectionGroup = nullptr;
  if (rw->virtualWriterList != nullptr) PRESReaderQueueVirtualWriterList_delete(rw->virtualWriterList);
  rw->virtualWriterList = nullptr;
  // The embedded group has a pointer of its own to the virtual writer list. It is cleared along
  // with the record's pointer and not deleted through, so that the handle doesn't keep an address
  // that was just freed.
  rw->group.virtualWriterList = nullptr;
  if (rw->group.groupSampleIterator != nullptr) {
    // The iterator is an object per worker, so it has to go back through the worker factory that
    // made it in createGroup and not through a plain delete.
    REDAWorkerFactory_destroyObjectPerWorker(service->_workerFactory, rw->group.groupSampleIterator, worker);
    rw->group.groupSampleIterator = nullptr;
  }
}

// Builds a group in steps: lock the table, check the limit, choose an object id, add the record,
// fill the embedded group, take buffers, copy the property, then set up what belongs to one side
// only. Until the record exists a failure simply returns; after that every failure only clears ok
// and runs to the undo at the end. The new group is left in the created state, and enableGroup is
// a separate call.
PRESGroup *PRESPsService_createGroup(PRESService *service, int *failReason, int * /*unused*/, int32_t groupKind,
                                     const void *property, const void *listener, PRESStatusKind mask,
                                     REDAExclusiveArea *ea, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_createGroup";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr, "me == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return nullptr);
  const uint32_t kind = static_cast<uint32_t>(groupKind);
  PRES_precondition(SUB, METHOD, !PRESPsService_isGroupKind(kind), "groupKind == PRES_GROUP_SUFFIX_UNKNOWN_GROUP",
                    return nullptr);
  PRESPsService *me = serviceOf(service);
  const int32_t type = PRESPsService_getGroupType(kind);
  const bool writer = type == MIG_RTPS_RW_TYPE_WRITER;
  const char *table = PRESPsService_getGroupTableName(type);
  // The exclusive area given by the caller guards the record and its status condition; without one
  // the area of the service's tables is used. The same choice is stored in a writer group, so all
  // three agree.
  REDAExclusiveArea *recordEa = ea != nullptr ? ea : me->_tableEa;

  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = cursors.start(PRESPsService_getGroupCursor(me, type, PRES_PS_SERVICE_GROUP_CURSOR_MAIN), table,
                                     true);
  if (cursor == nullptr) return nullptr;
  // A negative maximum means no limit. With a maximum of 2 and a count of 1 the group is let
  // through and the count becomes 2; the next one finds 2 >= 2 and is refused. The table is locked
  // by the cursor from this check to the increment, so two creators can't both take the last
  // place.
  const bool counted = PRESEntity_isCountedKind(kind);
  const int32_t maximum = groupAllocation(me, type).maximal;
  if (counted && maximum >= 0 && userGroupCount(me, type) >= maximum) {
    PRES_logError(SUB, METHOD, &EXCEED_MAXIMUM_sd, table, maximum);
    return nullptr;
  }
  // Zero is the sign that no id could be had, so it can never become the key of a group. Nothing
  // has been added or counted yet, and a plain return is enough.
  const uint32_t objectId = PRESPsService_getUniqueObjectId(me, kind, worker);
  if (objectId == 0) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s,
                  writer ? "unique Publisher object ID" : "unique Subscriber object ID");
    return nullptr;
  }
  const PRESPsServiceGroupKey key = {objectId};
  int alreadyExists = 0;
  REDAWeakReference recordWR{};
  void *rw = REDACursor_assertAndModifyReadWriteArea(cursor, nullptr, &alreadyExists, &recordWR, &key, nullptr,
                                                     recordEa);
  if (rw == nullptr || alreadyExists) {
    // A record that already exists belongs to another group. Its area is closed again and it is
    // neither filled nor removed, which is why this case must not reach the undo at the end.
    if (rw != nullptr) REDACursor_finishReadWriteArea(cursor);
    PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, table);
    return nullptr;
  }
  const GroupRecord record{type, rw};
  // Counted only once the record is there. From here on each failure has to pass through the undo,
  // which takes the count back.
  if (counted) ++userGroupCount(me, type);
  PRESParticipant *participant = me->_participant;
  // The group shares the GUID prefix of its participant and differs by object id. The same id is
  // the record's key, which ties the handle to its record.
  const MIGRtpsGuid guid = {participant->_parent.guid.prefix, objectId};
  PRESGroup *group = nullptr;
  // Both defaults live at function level because writerGiven or readerGiven may point at one of
  // them until the property has been copied. Only the one that is needed gets initialized.
  PRESPsWriterGroupProperty writerDefault;
  PRESPsReaderGroupProperty readerDefault;
  const PRESPsServiceUserObjectSetting &userObject =
      me->userObjects[writer ? PRES_PS_SERVICE_USER_OBJECT_WRITER_GROUP : PRES_PS_SERVICE_USER_OBJECT_READER_GROUP];
  if (writer) {
    PRESPsServiceWriterGroupRW *w = record.writer();
    group = reinterpret_cast<PRESGroup *>(&w->group);
    w->_groupEntity = &w->group;
    // This reference is what openGroup later follows from the handle to the record, so it has to
    // be in place before the handle is given out.
    w->group.selfReference = recordWR;
    w->group._ea = recordEa;
    PRESEventThread_clear(&w->group.batchEventThread);
    PRESEventThread_clear(&w->group.topicQueryDispatchEventThread);
    // The user object area is derived from the start and size of the record, so the size must be
    // that of the side's own record type.
    group->_parent.userObject = PRESPsService_getUserObjectArea(rw, sizeof *w, &userObject, objectId);
  } else {
    PRESPsServiceReaderGroupRW *r = record.reader();
    // The virtual writer list and the sample iterator must be null before the first step that can
    // fail, since releaseGroupParts deletes whatever they point to.
    r->virtualWriterList = nullptr;
    group = reinterpret_cast<PRESGroup *>(&r->group);
    r->_groupEntity = &r->group;
    r->group.selfReference = recordWR;
    r->group.groupSampleIterator = nullptr;
    r->group.virtualWriterList = nullptr;
    group->_parent.userObject = PRESPsService_getUserObjectArea(rw, sizeof *r, &userObject, objectId);
  }
  group->_parent.participant = participant;
  group->_parent.guid = guid;
  group->service = service;
  // Initialized ahead of every step that can clear ok, because the undo finalizes the condition
  // without asking how far creation came.
  PRESStatusCondition_initialize(&group->_parent.statusCondition, recordEa, worker);

  bool ok = true;
  int copied = 0;
  const PRESPsWriterGroupProperty *writerGiven = nullptr;
  const PRESPsReaderGroupProperty *readerGiven = nullptr;
  if (writer) {
    writerGiven = static_cast<const PRESPsWriterGroupProperty *>(property);
    if (writerGiven == nullptr) {
      PRESPsWriterGroupProperty_initialize(&writerDefault);
      writerGiven = &writerDefault;
    }
    record.writer()->_groupUserObject = writerGiven->userObject;
  } else {
    readerGiven = static_cast<const PRESPsReaderGroupProperty *>(property);
    if (readerGiven == nullptr) {
      PRESPsReaderGroupProperty_initialize(&readerDefault);
      readerGiven = &readerDefault;
    }
    record.reader()->_groupUserObject = readerGiven->userObject;
  }
  // Both operands are existing objects of the same type, so these references bind to the caller's
  // property or the default and nothing is copied.
  const PRESSequenceOctet &givenData = writer ? writerGiven->groupData : readerGiven->groupData;
  const PRESEntityNameQosPolicy &givenName = writer ? writerGiven->publisherName : readerGiven->subscriberName;
  PRESEntityNameQosPolicy &name = record.name();
  // Buffers have to be in the record before the property is copied into it. A data length of 0
  // takes no buffer and goes straight on to the names. If a later step of the chain fails, what
  // was already taken stays in the record and the undo returns it.
  if (givenData._length > 0 && !PRESParticipant_getBufferForSequenceOctet(&record.groupData(), groupDataPool(me, type))) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_BUFFER_FAILURE_s, table);
    ok = false;
  } else if (!PRESPsService_takeNameBuffer(&name.name, givenName.name, namePool(me, type)) ||
             !PRESPsService_takeNameBuffer(&name.roleName, givenName.roleName, namePool(me, type))) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_BUFFER_FAILURE_s, table);
    ok = false;
  } else {
    // The 0 tells the copy that the group is not enabled; setGroupProperty passes the real state
    // at the same place. The result feeds ok, so a refused property ends the creation.
    copied = writer ? PRESPsServiceWriterGroupRW_copyFromProperty(failReason, record.writer(), me, writerGiven, 0, worker)
                    : PRESPsServiceReaderGroupRW_copyFromProperty(failReason, record.reader(), me, readerGiven, 0, worker);
    ok = copied != 0;
  }
  // The pointer itself is stored and not a copy of the listener, so the listener must stay valid
  // for as long as the group refers to it.
  record.listener() = const_cast<void *>(listener);
  record.listenerMask() = mask;

  if (ok && writer) {
    PRESPsServiceWriterGroupRW *w = record.writer();
    w->coherentChangesDepth = 0;
    w->suspendedPublicationsDepth = 0;
    // The release store pairs with the acquire loads elsewhere in this file: whoever reads the
    // state this way also sees the fields written before it.
    group->_parent.state.store(PRES_ENTITY_STATE_CREATED, std::memory_order_release);
    // The clocks go into this GUID, so a group that gets the same real GUID at another time is
    // given a different virtual one. Its sequence number starts from zero below.
    w->group.originalWriterInfo.writerGuid = virtualGuidOf(me, guid);
    w->group.carriedWords[0] = w->group.carriedWords[1] = 0;
    w->group.originalWriterInfo.sn = REDASequenceNumber{0, 0};
    // The inline list must be initialized first, as the writer info list is set up on top of it.
    // Both lie in the embedded group.
    REDAInlineList_init(&w->group.writerInfoInlineList);
    if (!MIGRtpsWriterInfoList_initFromInlineList(&w->group.writerInfoList, &w->group.writerInfoInlineList)) {
      PRES_logError(SUB, METHOD, &WRITER_INFO_LIST_FAILURE);
      ok = false;
    }
  } else if (ok) {
    PRESPsServiceReaderGroupRW *r = record.reader();
    r->carriedWord = 0;
    // Made for every reader group, whatever its access scope. The sample iterator below is made
    // only for group scope or wider, so users of groupSampleIterator must expect null for the
    // narrower scopes.
    r->odbcConnectionGroup = PRESOdbcDatabaseConnectionGroup_new();
    if (r->odbcConnectionGroup == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "ODBC connection group");
      ok = false;
    } else if (r->_accessScope >= PRES_GROUP_PRESENTATION_QOS) {
      // Only the creator and destroyer functions are registered here, each with a null parameter.
      // releaseGroupParts gives the object back through the same factory.
      r->group.groupSampleIterator = REDAWorkerFactory_createObjectPerWorker(
          me->_workerFactory, "pres group sample iterator", &PRESPsReaderQueueGroupSampleIterator_new, nullptr,
          &PRESPsReaderQueueGroupSampleIterator_delete, nullptr);
      if (r->group.groupSampleIterator == nullptr) {
        PRES_logError(SUB, METHOD, &CREATE_WORKER_OBJECT_FAILURE);
        ok = false;
      }
    }
    if (ok) {
      // The embedded group gets its own copy of the three presentation values. They come from the
      // record, which the property copy has filled by now, so this can't be moved ahead of that
      // copy.
      r->group.presentation = {r->_accessScope, r->_coherentAccess, r->_orderedAccess};
      group->_parent.state.store(PRES_ENTITY_STATE_CREATED, std::memory_order_release);
    }
  }
  if (ok) {
    REDACursor_finishReadWriteArea(cursor);
    return group;
  }

  // Nothing of the group stays: its parts, its condition, its record and its count.
  PRESPsService_releaseGroupParts(me, type, rw, worker);
  // The order of the undo matters: the parts and the condition are reached through the open area,
  // so they go first. Then the area is closed, and only then is the record removed. A failed
  // removal is logged, and the count is lowered all the same.
  PRESStatusCondition_finalize(&group->_parent.statusCondition, worker);
  REDACursor_finishReadWriteArea(cursor);
  if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, table);
  if (counted) --userGroupCount(me, type);
  return nullptr;
}

int PRESPsService_enableGroup(PRESService *service, int *failReason, PRESGroup *group, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_enableGroup";
  // The reason is preset to an error and is not changed on success here, so callers must go by the
  // return value and read the reason only after a 0.
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, group == nullptr, "group == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRESPsService *me = serviceOf(service);
  // Enabling goes from the outside in: both the service and its participant must be enabled before
  // one of their groups can be.
  PRES_precondition(SUB, METHOD, !me->_enabled.load(std::memory_order_acquire), "!service->_enabled", return 0);
  PRES_precondition(SUB, METHOD, !PRESParticipant_isEnabled(me->_participant),
                    "!PRESParticipant_isEnabled(service->_participant)", return 0);
  // The area is declared before the cursors, so by the rules of C++ it is left after they are
  // destroyed. Swapping the two declarations would leave the area while a cursor is still in use.
  PRESPsServiceArea area(me, worker, METHOD);
  if (!area.entered()) return 0;
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  void *rw = openGroup(cursors, me, group, PRES_PS_SERVICE_GROUP_CURSOR_MAIN, true, QEX_LOG_GET_FAILURE_s, METHOD,
                       &cursor, nullptr);
  if (rw == nullptr) return 0;
  // The area was opened only to prove that the record can be reached. The helper is given the
  // cursor, which still stands on the record, and not rw, so the area is closed first.
  REDACursor_finishReadWriteArea(cursor);
  if (!PRESPsService_enableGroupWithCursor(me, typeOf(group), cursor, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "enableGroupWithCursor");
    return 0;
  }
  return 1;
}

// Asks for the group alone to be destroyed. destroyAllEntities shows the order for a group with
// endpoints: the endpoints first, then the group.
int PRESPsService_destroyGroup(PRESService *service, int *failReason, PRESGroup *group, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_destroyGroup";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, group == nullptr, "group == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRESPsService *me = serviceOf(service);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  void *rw = openGroup(cursors, me, group, PRES_PS_SERVICE_GROUP_CURSOR_MAIN, true, QEX_LOG_GET_FAILURE_s, METHOD,
                       &cursor, nullptr);
  if (rw == nullptr) return 0;
  // Unlike in enableGroup the area stays open, because the helper works on rw. It is closed below
  // on success and failure alike.
  const int ok = PRESPsService_destroyGroupWithCursor(me, failReason, typeOf(group), cursor, rw, worker);
  if (!ok) PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "group");
  REDACursor_finishReadWriteArea(cursor);
  return ok;
}

int PRESPsService_destroyAllLocalEndpointsInGroup(PRESService *service, int *failReason, PRESGroup *group,
                                                  REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_destroyAllLocalEndpointsInGroup";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, group == nullptr, "group == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRESPsService *me = serviceOf(service);
  PRESPsServiceArea area(me, worker, METHOD);
  if (!area.entered()) return 0;
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  void *rw = openGroup(cursors, me, group, PRES_PS_SERVICE_GROUP_CURSOR_MAIN, true, QEX_LOG_GET_FAILURE_s, METHOD,
                       &cursor, nullptr);
  if (rw == nullptr) return 0;
  // The area is unfrozen while the endpoints are destroyed but not yet finished, so rw can still
  // be handed to the helper. The group itself stays and can be used afterwards.
  REDACursor_unfreezeReadWriteArea(cursor);
  const int ok = PRESPsService_destroyAllLocalEndpointsInGroupWithCursor(me, failReason, typeOf(group), rw, worker);
  if (!ok) PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "destroyAllLocalEndpointsInGroupWithCursor");
  REDACursor_finishReadWriteArea(cursor);
  return ok;
}

// Walks all writer groups and then all reader groups. A failure does not stop the walk: the other
// groups are still tried, and the result is 1 only if nothing failed. With several failing groups,
// failReason holds the reason of the last one.
int PRESPsService_destroyAllEntities(PRESService *service, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_destroyAllEntities";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  PRESPsService *me = serviceOf(service);
  PRESPsServiceArea area(me, worker, METHOD);
  if (!area.entered()) return 0;
  bool ok = true;
  for (int32_t type : {MIG_RTPS_RW_TYPE_WRITER, MIG_RTPS_RW_TYPE_READER}) {
    const char *table = PRESPsService_getGroupTableName(type);
    // A new set of cursors for each side, destroyed at the end of the pass, so the writer group
    // table is given up before the reader group table is locked.
    PRESPsServiceCursors cursors(worker, METHOD);
    REDACursor *cursor =
        cursors.start(PRESPsService_getGroupCursor(me, type, PRES_PS_SERVICE_GROUP_CURSOR_MAIN), table, true);
    if (cursor == nullptr) {
      ok = false;
      continue;
    }
    REDACursor_gotoTop(cursor);
    while (REDACursor_gotoNext(cursor)) {
      void *rw = REDACursor_modifyReadWriteArea(cursor, nullptr);
      if (rw == nullptr) {
        PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, table);
        ok = false;
        continue;
      }
      const int32_t vendorSpecific = type == MIG_RTPS_RW_TYPE_WRITER
                                         ? static_cast<PRESPsServiceWriterGroupRW *>(rw)->vendorSpecificEntity
                                         : static_cast<PRESPsServiceReaderGroupRW *>(rw)->vendorSpecificEntity;
      // The middleware's own groups (discovery, liveliness, built-in kinds) stay with their
      // owners, as vendor-specific ones do.
      const auto *key = static_cast<const PRESPsServiceGroupKey *>(REDACursor_getKey(cursor));
      // A record whose key can't be read is kept as well, since without the key its kind is
      // unknown.
      if (!vendorSpecific && key != nullptr && PRESEntity_isCountedKind(key->objectId)) {
        REDACursor_unfreezeReadWriteArea(cursor);
        // Each group reports into its own variable, preset to an error, so that a group that
        // succeeds can't overwrite the reason left by an earlier one that failed.
        int local = PRES_RETCODE_ERROR;
        // If some endpoint can't be destroyed the group is left in place, because the remaining
        // endpoints still belong to it.
        if (!PRESPsService_destroyAllLocalEndpointsInGroupWithCursor(me, &local, type, rw, worker)) {
          PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "destroyAllLocalEndpointsInGroupWithCursor");
          PRESParticipantTable_setFailReason(failReason, local);
          ok = false;
        } else if (!PRESPsService_destroyGroupWithCursor(me, &local, type, cursor, rw, worker)) {
          PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "group");
          PRESParticipantTable_setFailReason(failReason, local);
          ok = false;
        }
      }
      // Reached by groups that were passed over and by those that were handled, since the area was
      // opened for both. It must be closed before the cursor moves on.
      REDACursor_finishReadWriteArea(cursor);
    }
  }
  return ok ? 1 : 0;
}

int PRESPsService_hasGroup(PRESService *service, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_hasGroup";
  // Bad arguments answer 1, the same careful answer as for a table that can't be opened: a caller
  // must not conclude from a failure that no group is left.
  PRES_precondition(SUB, METHOD, service == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 1);
  PRESPsService *me = serviceOf(service);
  for (int32_t type : {MIG_RTPS_RW_TYPE_WRITER, MIG_RTPS_RW_TYPE_READER}) {
    PRESPsServiceCursors cursors(worker, METHOD);
    // Uses the look-up slot, so the worker's main cursor is not moved, and takes no table lock.
    // The answer describes the moment of the look and may be out of date soon after.
    REDACursor *cursor = cursors.start(PRESPsService_getGroupCursor(me, type, PRES_PS_SERVICE_GROUP_CURSOR_LOOKUP),
                                       PRESPsService_getGroupTableName(type), false);
    if (cursor == nullptr) return 1;  // what cannot be looked at may hold a group
    REDACursor_gotoTop(cursor);
    // One record is enough. Kind and state are not looked at, so built-in groups and those being
    // destroyed count too.
    if (REDACursor_gotoNext(cursor)) return 1;
  }
  return 0;
}

// Property must point to the structure of the group's side, writer or reader. It arrives untyped
// and is cast by the group's GUID, so a wrong one goes unnoticed.
int PRESPsService_getGroupProperty(PRESService *service, void *property, PRESGroup *group, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_getGroupProperty";
  PRES_precondition(SUB, METHOD, service == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, group == nullptr, "group == (0)", return 0);
  PRES_precondition(SUB, METHOD, property == nullptr, "property == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRESPsService *me = serviceOf(service);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  // The record is opened for modification although it is only read, as openGroup knows no other
  // way. The area must therefore be finished here too.
  void *rw = openGroup(cursors, me, group, PRES_PS_SERVICE_GROUP_CURSOR_MAIN, false, QEX_LOG_GET_FAILURE_s, METHOD,
                       &cursor, nullptr);
  if (rw == nullptr) return 0;
  const int ok = typeOf(group) == MIG_RTPS_RW_TYPE_WRITER
                     ? PRESPsServiceWriterGroupRW_copyToProperty(static_cast<PRESPsServiceWriterGroupRW *>(rw),
                                                                 static_cast<PRESPsWriterGroupProperty *>(property),
                                                                 me, worker)
                     : PRESPsServiceReaderGroupRW_copyToProperty(static_cast<PRESPsServiceReaderGroupRW *>(rw),
                                                                 static_cast<PRESPsReaderGroupProperty *>(property),
                                                                 me, worker);
  if (!ok) PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copyToProperty");
  REDACursor_finishReadWriteArea(cursor);
  return ok;
}

// Changes the property in one step as seen from outside: compare, take missing buffers, copy, then
// either give back buffers no longer needed or undo the taking. Others are told of changed group
// data or partition only after the cursors are gone.
int PRESPsService_setGroupProperty(PRESService *service, int *failReason, PRESGroup *group, const void *property,
                                   REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_setGroupProperty";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, group == nullptr, "group == (0)", return 0);
  PRES_precondition(SUB, METHOD, property == nullptr, "p == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRESPsService *me = serviceOf(service);
  PRESPsServiceArea area(me, worker, METHOD);
  if (!area.entered()) return 0;
  const int32_t type = typeOf(group);
  const bool writer = type == MIG_RTPS_RW_TYPE_WRITER;
  const char *table = PRESPsService_getGroupTableName(type);
  // Both casts are made in advance, but only the one that fits the group's side is read from. The
  // other must never be followed.
  const auto *writerProperty = static_cast<const PRESPsWriterGroupProperty *>(property);
  const auto *readerProperty = static_cast<const PRESPsReaderGroupProperty *>(property);
  const PRESSequenceOctet &newGroupData = writer ? writerProperty->groupData : readerProperty->groupData;
  const PRESEntityNameQosPolicy &newName = writer ? writerProperty->publisherName : readerProperty->subscriberName;
  const PRESPartitionQosPolicy &newPartition = writer ? writerProperty->partition : readerProperty->partition;

  bool groupDataChanged = false;
  bool partitionChanged = false;
  int copied = 0;
  {
    // The inner scope destroys the cursors before the notification below, so the change is
    // announced without this call still holding the group's record.
    PRESPsServiceCursors cursors(worker, METHOD);
    REDACursor *cursor = nullptr;
    void *rw = openGroup(cursors, me, group, PRES_PS_SERVICE_GROUP_CURSOR_MAIN, false, QEX_LOG_GET_FAILURE_s, METHOD,
                         &cursor, nullptr);
    if (rw == nullptr) return 0;
    const GroupRecord record{type, rw};
    // A copy and not a reference, because the property copy may put another partition into the
    // record and the old value is needed for the comparison afterwards.
    const REDAWeakReference formerPartition = record.partition();
    PRESSequenceOctet &groupData = record.groupData();
    PRESEntityNameQosPolicy &name = record.name();
    // Compared before anything is written, as the record would equal the new value after the copy
    // and no change could be seen any more.
    groupDataChanged = PRESSequenceOctet_compare(&newGroupData, &groupData) != 0;
    // Buffers the new value needs are taken before the copy and given back again when the copy is
    // refused; buffers it no longer needs go only after a successful copy, so that a refused change
    // leaves the group as it was.
    const bool tookGroupData = groupDataChanged && newGroupData._length > 0 && groupData._buffer == nullptr;
    // Like the flag for group data, true only if the record had no buffer before. Take a new name
    // on a group that already has one: the flag is false, and a refused copy leaves the old buffer
    // alone. On a group without a name it is true, and the buffer just taken goes back.
    const bool tookName = newName.name != nullptr && name.name == nullptr;
    const bool tookRoleName = newName.roleName != nullptr && name.roleName == nullptr;
    bool ok = true;
    if (tookGroupData && !PRESParticipant_getBufferForSequenceOctet(&groupData, groupDataPool(me, type))) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_BUFFER_FAILURE_s, table);
      ok = false;
    }
    if (ok && (!PRESPsService_takeNameBuffer(&name.name, newName.name, namePool(me, type)) ||
               !PRESPsService_takeNameBuffer(&name.roleName, newName.roleName, namePool(me, type)))) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_BUFFER_FAILURE_s, table);
      ok = false;
    }
    if (ok) {
      // The state decides what the copy is told: 1 for an enabled group and 0 for any other, as in
      // createGroup.
      const int enabled = group->_parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED ? 1 : 0;
      copied = writer ? PRESPsServiceWriterGroupRW_copyFromProperty(failReason, record.writer(), me, writerProperty,
                                                                   enabled, worker)
                      : PRESPsServiceReaderGroupRW_copyFromProperty(failReason, record.reader(), me, readerProperty,
                                                                   enabled, worker);
    }
    if (copied) {
      // Empty group data needs no buffer. Going from 4 bytes to 0 is a change, so after the copy
      // the buffer returns to its pool; an empty value on a group without a buffer does nothing
      // here.
      if (groupDataChanged && newGroupData._length == 0 && groupData._buffer != nullptr &&
          !PRESParticipant_returnBufferFromSequenceOctet(&groupData, groupDataPool(me, type))) {
        PRES_logError(SUB, METHOD, &RETURN_BUFFER_FAILURE_s, table);
      }
      if (newName.name == nullptr) PRESPsService_returnNameBuffer(&name.name, namePool(me, type));
      if (newName.roleName == nullptr) PRESPsService_returnNameBuffer(&name.roleName, namePool(me, type));
      const REDAWeakReference &partition = record.partition();
      // All three fields are compared, because an index can be the same while the epoch differs,
      // and then the reference stands for another partition record.
      partitionChanged = partition._manager != formerPartition._manager ||
                         partition._referentIndex != formerPartition._referentIndex ||
                         partition._referentEpochAtCreation != formerPartition._referentEpochAtCreation;
    } else {
      // The flag says only that a buffer was wanted. The pointer is tested as well, since the pool
      // may have refused it.
      if (tookGroupData && groupData._buffer != nullptr) {
        PRESParticipant_returnBufferFromSequenceOctet(&groupData, groupDataPool(me, type));
      }
      if (tookName) PRESPsService_returnNameBuffer(&name.name, namePool(me, type));
      if (tookRoleName) PRESPsService_returnNameBuffer(&name.roleName, namePool(me, type));
    }
    REDACursor_finishReadWriteArea(cursor);
  }
  if (!copied) return 0;
  // A change of names or other values is not announced. The new property is already in the record
  // by now, so a failed notification is logged and the call still returns 1.
  if ((groupDataChanged || partitionChanged) &&
      !PRESPsService_notifyOfGroupDataOrPartitionChange(me, group, &newGroupData, &newPartition,
                                                        partitionChanged ? 1 : 0, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "PRESPsService_notifyOfGroupDataOrPartitionChange");
  }
  return 1;
}

void *PRESPsService_getGroupListener(PRESService *service, PRESGroup *group, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_getGroupListener";
  PRES_precondition(SUB, METHOD, service == nullptr, "me == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, group == nullptr, "group == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return nullptr);
  PRESPsService *me = serviceOf(service);
  const int32_t type = typeOf(group);
  const char *table = PRESPsService_getGroupTableName(type);
  PRESPsServiceCursors cursors(worker, METHOD);
  // The two record types hold the listener at different places, so the shared helper is given the
  // byte offset that fits the table. The offset and the cursor must come from the same side.
  const int offset = type == MIG_RTPS_RW_TYPE_WRITER ? offsetof(PRESPsServiceWriterGroupRW, listener)
                                                     : offsetof(PRESPsServiceReaderGroupRW, listener);
  return PRESPsService_copyListenerOfRecord(cursors,
                                            PRESPsService_getGroupCursor(me, type, PRES_PS_SERVICE_GROUP_CURSOR_MAIN),
                                            table, selfReferenceOf(type, group), offset, METHOD);
}

// Works in three steps: store the listener in the group record, hand it on to the group's
// endpoints, and post an event for an enabled group. A 0 from the later steps doesn't mean that
// nothing changed, as the group record has the new listener by then.
int PRESPsService_setGroupListener(PRESService *service, int *failReason, PRESGroup *group, const void *listener,
                                   PRESStatusKind mask, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_setGroupListener";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, group == nullptr, "group == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRESPsService *me = serviceOf(service);
  const int32_t type = typeOf(group);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *groupCursor = nullptr;
  void *rw = openGroup(cursors, me, group, PRES_PS_SERVICE_GROUP_CURSOR_MAIN, false, QEX_LOG_GET_FAILURE_s, METHOD,
                       &groupCursor, nullptr);
  if (rw == nullptr) return 0;
  const GroupRecord record{type, rw};
  record.listener() = const_cast<void *>(listener);
  record.listenerMask() = mask;
  // The group's area is closed before the walk over the endpoints begins, so only one record at a
  // time is held open.
  REDACursor_finishReadWriteArea(groupCursor);

  // Every endpoint of the group keeps a copy of the group listener.
  const char *table = PRESPsService_getEndpointTableName(type);
  REDACursor *cursor = cursors.start(
      PRESPsService_getEndpointCursor(me, type, PRES_PS_SERVICE_ENDPOINT_CURSOR_GROUP_WALK), table, false);
  if (cursor == nullptr) return 0;
  const uint32_t groupId = group->_parent.guid.objectId;
  // Keys are ordered by group and then endpoint, so 0 as the endpoint id lands on the first
  // endpoint of the group. For group 5 and the keys (5,1), (5,9), (7,2) the walk starts at (5,1),
  // goes on to (5,9) and stops at (7,2).
  const PRESPsServiceEndpointKey first = {groupId, 0};
  if (REDACursor_gotoKeyLargerOrEqual(cursor, nullptr, &first)) {
    do {
      const auto *key = static_cast<const PRESPsServiceEndpointKey *>(REDACursor_getKey(cursor));
      if (key == nullptr) {
        PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, table);
        return 0;
      }
      // The first key of another group ends the walk, since no endpoint of this group can come
      // after it. A group without endpoints leaves here at once or finds no key at all.
      if (key->groupObjectId != groupId) break;
      void *endpointRw = REDACursor_modifyReadWriteArea(cursor, nullptr);
      if (endpointRw == nullptr) {
        PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, table);
        return 0;
      }
      if (type == MIG_RTPS_RW_TYPE_WRITER) {
        auto *w = static_cast<PRESPsServiceWriterRW *>(endpointRw);
        const int32_t state = w->_endpoint->_parent.parent.state.load(std::memory_order_acquire);
        // An endpoint that is being shut down or destroyed keeps its former group listener and
        // mask, and the walk goes on to the next one.
        if (state != PRES_ENTITY_STATE_SHUTDOWN_WOKEN && state != PRES_ENTITY_STATE_DESTROYED) {
          w->groupListener = static_cast<PRESPsWriterListener *>(const_cast<void *>(listener));
          w->groupListenerMask = mask;
        }
      } else {
        auto *r = static_cast<PRESPsServiceReaderRW *>(endpointRw);
        const int32_t state = r->_endpoint->_parent.parent.state.load(std::memory_order_acquire);
        if (state != PRES_ENTITY_STATE_SHUTDOWN_WOKEN && state != PRES_ENTITY_STATE_DESTROYED) {
          r->groupListener = static_cast<PRESPsReaderListener *>(const_cast<void *>(listener));
          r->groupListenerMask = mask;
        }
      }
      // Closed for endpoints that were passed over as well, before the cursor leaves the record.
      REDACursor_finishReadWriteArea(cursor);
    } while (REDACursor_gotoNext(cursor));
  }
  // Both cursors, on the group and on the endpoints, are finished here and not at the end of the
  // function, so that none is held while the event is posted.
  cursors.finishAll();

  // Removing the listener, giving an empty mask or setting a listener on a group not yet enabled
  // is complete at this point: there is nobody to notify, and that counts as success.
  if (group->_parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED || listener == nullptr ||
      mask == 0) {
    return 1;
  }
  // The event carries the group's self reference and the mask, not the listener pointer or the
  // handle. The event listener must belong to the group's side.
  return PRESPsService_postNotifyListenerEvent(me, failReason,
                                               type == MIG_RTPS_RW_TYPE_WRITER
                                                   ? &me->eventListeners.notifyPsWriterGroupListener.base
                                                   : &me->eventListeners.notifyPsReaderGroupListener.base,
                                               selfReferenceOf(type, group), mask, METHOD);
}

// Moves the caller's iterator to the next group of the wanted kind. The iterator must stand on the
// table of the side that groupKind belongs to, because the kind alone decides how the record is
// cast.
PRESGroup *PRESPsService_getNextGroup(PRESPsService *service, int *failReason, REDACursor *iterator,
                                      uint32_t groupKind, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_getNextGroup";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr, "service == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, iterator == nullptr, "iterator == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return nullptr);
  const int32_t type = PRESPsService_getGroupType(groupKind);
  while (REDACursor_gotoNext(iterator)) {
    const auto *key = static_cast<const PRESPsServiceGroupKey *>(REDACursor_getKey(iterator));
    // Only the lowest byte holds the kind, so the rest of the id is masked off. For a groupKind of
    // 0x08 the id 0x0108 fits and 0x0109 is passed over. A record without a readable key is passed
    // over too.
    if (key == nullptr || (key->objectId & 0xFFu) != (groupKind & 0xFFu)) continue;
    void *rw = REDACursor_modifyReadWriteArea(iterator, nullptr);
    if (rw == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, PRESPsService_getGroupTableName(type));
      return nullptr;
    }
    PRESGroup *group = GroupRecord{type, rw}.group();
    // The area is closed before the return, yet the handle stays good, as it points to the group
    // inside the record. The iterator keeps its place for the next call.
    REDACursor_finishReadWriteArea(iterator);
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
    return group;
  }
  // The end of the walk also returns null, and the reason tells the two apart: PRES_RETCODE_OK
  // means no more groups, while the preset PRES_RETCODE_ERROR remains after a failure.
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return nullptr;
}

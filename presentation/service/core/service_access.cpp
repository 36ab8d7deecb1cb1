/*
 * Gives the service's operations their way into the tables: it sorts object ids into the writer
 * and reader side, picks that side's cursor and table name, and ties started cursors and the
 * entered table area to objects on the stack. Those objects release in their destructors what they
 * took, so an early return needs no clean-up of its own. The other helpers work on single records:
 * they take and return pool buffers, locate the user object, read a listener and post a
 * notification event.
 */
#include "presentation/service/core/service_access.h"

#include "presentation/entity.h"
#include "presentation/participant/participant_core.h"
#include "protocol/facade.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/events/service_events.h"

// Only the last octet counts, and its low nibble decides: 0x188 is cut to 0x88, whose nibble 8
// means writer. 0x3E has nibble 0xE and so needs its own test. The kind is not validated: 0x18
// also yields writer, though PRESPsService_isGroupKind rejects it.
int32_t PRESPsService_getGroupType(uint32_t objectIdOrKind) {
  const uint32_t kind = objectIdOrKind & 0xFFu;
  if ((kind & 0x0Fu) == 0x08u) return MIG_RTPS_RW_TYPE_WRITER;
  if ((kind & 0x0Fu) == 0x09u || kind == PRES_GROUP_SUFFIX_NORMAL_USER_VIRTUAL_READER_GROUP) {
    return MIG_RTPS_RW_TYPE_READER;
  }
  return MIG_RTPS_RW_TYPE_UNKNOWN;
}

// Expects the bare kind octet: nothing is masked here, so a whole object id such as 0x188 gives
// false.
bool PRESPsService_isGroupKind(uint32_t kind) {
  switch (kind) {
    case 0x08:
    case 0x09:
    case 0x48:
    case 0x49:
    case 0x88:
    case 0x89:
    case 0xC8:
    case 0xC9:
    case 0x3E:
      return true;
    default:
      return false;
  }
}

// The slot indexes the array directly, so it must be one of the endpoint cursor constants.
REDACursorPerWorker *PRESPsService_getEndpointCursor(PRESPsService *me, int32_t rwType, int slot) {
  if (rwType == MIG_RTPS_RW_TYPE_WRITER) return me->tables.writerCursor[slot];
  if (rwType == MIG_RTPS_RW_TYPE_READER) return me->tables.readerCursor[slot];
  return nullptr;
}

REDACursorPerWorker *PRESPsService_getGroupCursor(PRESPsService *me, int32_t rwType, int slot) {
  if (rwType == MIG_RTPS_RW_TYPE_WRITER) return me->tables.writerGroupCursor[slot];
  if (rwType == MIG_RTPS_RW_TYPE_READER) return me->tables.readerGroupCursor[slot];
  return nullptr;
}

// Whatever is not the writer side gets the reader table's name, whereas the cursor getters answer
// null for an unknown side.
const char *PRESPsService_getEndpointTableName(int32_t rwType) {
  return rwType == MIG_RTPS_RW_TYPE_WRITER ? PRES_PS_WRITER_TABLE_NAME : PRES_PS_READER_TABLE_NAME;
}

QEXEventJobDispatcher *PRESPsService_jobDispatcherOf(const PRESPsService *me) {
  if (me == nullptr || me->_participant == nullptr || me->_participant->facade == nullptr) return nullptr;
  return me->_participant->facade->jobDispatcher;
}

const char *PRESPsService_getGroupTableName(int32_t rwType) {
  return rwType == MIG_RTPS_RW_TYPE_WRITER ? PRES_PS_WRITER_GROUP_TABLE_NAME : PRES_PS_READER_GROUP_TABLE_NAME;
}

REDACursor *PRESPsServiceCursors::start(REDACursorPerWorker *perWorker, const char *tableName, bool lock) {
  // A fifth cursor is refused before it is started, so each started cursor has a place in the
  // array and finishAll reaches it.
  if (count_ == CAPACITY) return nullptr;
  REDACursor *cursor = PRESParticipantTable_startCursor(perWorker, worker_, method_, tableName, lock);
  if (cursor != nullptr) cursors_[count_++] = cursor;
  return cursor;
}

// The count drops to zero, so the destructor finishes nothing twice after an explicit call.
void PRESPsServiceCursors::finishAll() {
  while (count_ > 0) REDACursor_finish(cursors_[--count_]);
}

PRESPsServiceArea::PRESPsServiceArea(PRESPsService *service, REDAWorker *worker, const char *method)
    : ea_(service->_tableEa), worker_(worker), method_(method) {
  entered_ = REDAWorker_enterExclusiveArea(worker, nullptr, ea_) != 0;
  if (!entered_) PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, method_, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
}

// An area that could not be entered must not be left, hence the test of entered_ first.
PRESPsServiceArea::~PRESPsServiceArea() {
  if (entered_ && !REDAWorker_leaveExclusiveArea(worker_, nullptr, ea_)) {
    PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, method_, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
  }
}

void *PRESPsService_getUserObjectArea(void *record, size_t recordSize, const PRESPsServiceUserObjectSetting *setting,
                                      uint32_t objectId) {
  if (setting == nullptr || setting->size <= 0 || !PRESEntity_hasUserObject(objectId)) return nullptr;
  const size_t alignment = setting->alignment > 0 ? static_cast<size_t>(setting->alignment) : 1u;
  // The offset is rounded up, not the address: a record of 100 octets with alignment 16 puts the
  // object at offset 112.
  return static_cast<char *>(record) + REDA_alignSize(recordSize, alignment);
}

// True also covers the cases with nothing to take; the given string is not copied here, only its
// presence matters.
bool PRESPsService_takeNameBuffer(char **slot, const char *given, REDAFastBufferPool *pool) {
  if (given == nullptr || *slot != nullptr) return true;
  *slot = static_cast<char *>(REDAFastBufferPool_getBuffer(pool));
  if (*slot == nullptr) return false;
  (*slot)[0] = '\0';
  return true;
}

void PRESPsService_returnNameBuffer(char **slot, REDAFastBufferPool *pool) {
  if (*slot == nullptr) return;
  // The slot is cleared after the return, so a repeated call does nothing and a later take fetches
  // a new buffer.
  REDAFastBufferPool_returnBuffer(pool, *slot);
  *slot = nullptr;
}

void PRESPsService_returnOctets(PRESSequenceOctet *seq, REDAFastBufferPool *pool, const QEXLogMessage *message,
                                const char *table, const char *method) {
  if (seq->_buffer != nullptr && !PRESParticipant_returnBufferFromSequenceOctet(seq, pool)) {
    PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, method, message, table);
  }
}

void PRESPsService_returnProperties(PRESPropertyQosPolicy *seq, REDAFastBufferPool *pool,
                                    const QEXLogMessage *message, const char *method) {
  if (seq->_buffer != nullptr && !PRESParticipant_returnBufferFromSequenceProperty(seq, pool)) {
    PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, method, message, "property");
  }
}

// The cursor stays started in the caller's cursors object, taking one of its four places until
// that object finishes it.
void *PRESPsService_copyListenerOfRecord(PRESPsServiceCursors &cursors, REDACursorPerWorker *handle,
                                         const char *tableName, const REDAWeakReference *recordWR, int offset,
                                         const char *method) {
  REDACursor *cursor = cursors.start(handle, tableName, false);
  if (cursor == nullptr) return nullptr;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, recordWR)) {
    PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, method, &PRESLog_GOTO_WR_FAILURE_s, tableName);
    return nullptr;
  }
  void *listener = nullptr;
  if (!REDACursor_copyReadWriteArea(cursor, nullptr, &listener, sizeof listener, offset, 0)) {
    PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, method, &PRESLog_COPY_IN_TABLE_FAILURE_s, tableName);
    return nullptr;
  }
  return listener;
}

int PRESPsService_postNotifyListenerEvent(PRESPsService *service, int *failReason,
                                          QEXEventGeneratorListener *eventListener, const REDAWeakReference *entityWR,
                                          PRESStatusKind mask, const char *method) {
  static constexpr QEXNtpTime AT_ONCE = {0, 0};
  QEXEventGenerator *generator = service->_facade->eventGenerator;
  const QEXEventGeneratorListenerStorage storage =
      PRESPsServiceEvent_toStorage(PRESPsServiceNotifyListenerEventStorage{*entityWR, mask});
  // Both times passed are zero, which makes the event due at once; a refused post is the only case
  // that sets the fail reason.
  if (!generator->postEvent(generator, &AT_ONCE, &AT_ONCE, eventListener, &storage,
                            PRES_PS_SERVICE_NOTIFY_LISTENER_COMPARE_LENGTH)) {
    PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, method, &QEX_LOG_ADD_FAILURE_s, "event");
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
    return 0;
  }
  return 1;
}

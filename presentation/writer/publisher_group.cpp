// The publisher group's own operations on its record in "pres psWriterGroup" and on its writers'
// records in "pres psWriter" (a writer belongs to the group whose object id leads its key).
#include "presentation/writer/publisher_group.h"

#include "containers/cursor.h"
#include "containers/worker.h"
#include "platform/log.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/group_record.h"
#include "presentation/service/local_endpoint.h"
#include "presentation/service/ps_service.h"
#include "presentation/service/service_access.h"
#include "presentation/service/service_tables.h"
#include "presentation/service/writer_callback_scope.h"
#include "presentation/service/writer_record.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

PRESPsService *serviceOf(PRESPsWriterGroup *group) { return PRESPsService_fromService(group->_parent.service); }

uint32_t objectIdOf(const PRESPsWriterGroup *group) { return group->_parent._parent.guid.objectId; }

// The group's record opened for modification through the worker's group cursor, or null after the
// logged failure. cursors finishes the cursor.
PRESPsServiceWriterGroupRW *openGroup(PRESPsServiceCursors &cursors, PRESPsWriterGroup *group, const char *method,
                                      REDACursor **cursorOut) {
  PRESPsService *service = serviceOf(group);
  REDACursor *cursor = cursors.start(
      PRESPsService_getGroupCursor(service, MIG_RTPS_RW_TYPE_WRITER, PRES_PS_SERVICE_GROUP_CURSOR_MAIN),
      PRES_PS_WRITER_GROUP_TABLE_NAME, false);
  if (cursor == nullptr) return nullptr;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &group->selfReference)) {
    PRES_logError(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, PRES_PS_WRITER_GROUP_TABLE_NAME);
    return nullptr;
  }
  auto *rw = static_cast<PRESPsServiceWriterGroupRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_GROUP_TABLE_NAME);
    return nullptr;
  }
  *cursorOut = cursor;
  return rw;
}

// The group opened for begin, end, suspend and resume: the group object must be enabled.
PRESPsServiceWriterGroupRW *openEnabledGroup(PRESPsServiceCursors &cursors, PRESPsWriterGroup *group,
                                             const char *method, REDACursor **cursorOut) {
  PRESPsServiceWriterGroupRW *rw = openGroup(cursors, group, method, cursorOut);
  if (rw == nullptr) return nullptr;
  if (group->_parent._parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED) {
    PRES_logError(SUB, method, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_WRITER_GROUP_TABLE_NAME);
    REDACursor_finishReadWriteArea(*cursorOut);
    return nullptr;
  }
  return rw;
}

// Calls visit(rwWriter) with every writer record of the group opened for modification, one at a
// time; visit answers false to stop. false after a logged failure or a stop.
template <typename Visit>
bool forEachWriter(REDACursor *writerCursor, uint32_t groupObjectId, const char *method, Visit visit) {
  const PRESPsServiceEndpointKey first = {groupObjectId, 0};
  if (!REDACursor_gotoKeyLargerOrEqual(writerCursor, nullptr, &first)) return true;  // no writer at or above
  do {
    const auto *key = static_cast<const PRESPsServiceEndpointKey *>(REDACursor_getKey(writerCursor));
    if (key == nullptr) {
      PRES_logError(SUB, method, &PRESLog_GET_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
      return false;
    }
    if (key->groupObjectId != groupObjectId) return true;
    auto *rwWriter = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(writerCursor, nullptr));
    if (rwWriter == nullptr) {
      PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
      return false;
    }
    const bool goOn = visit(rwWriter);
    REDACursor_finishReadWriteArea(writerCursor);
    if (!goOn) return false;
  } while (REDACursor_gotoNext(writerCursor));
  return true;
}

}  // namespace

int PRESPsWriterGroup_beginCoherentChanges(PRESPsWriterGroup *group, int32_t *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriterGroup_beginCoherentChanges";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, group == nullptr || worker == nullptr,
                    "me == ((void *)0) || worker == ((void *)0)", return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *groupCursor = nullptr;
  PRESPsServiceWriterGroupRW *rw = openEnabledGroup(cursors, group, METHOD, &groupCursor);
  if (rw == nullptr) return 0;
  ++rw->coherentChangesDepth;
  bool ok = true;
  if (rw->coherentChangesDepth == 1 && rw->_coherentAccess) {
    REDACursor *writerCursor = cursors.start(
        PRESPsService_getEndpointCursor(serviceOf(group), MIG_RTPS_RW_TYPE_WRITER,
                                        PRES_PS_SERVICE_ENDPOINT_CURSOR_GROUP_WALK),
        PRES_PS_WRITER_TABLE_NAME, false);
    ok = writerCursor != nullptr &&
         forEachWriter(writerCursor, objectIdOf(group), METHOD, [](PRESPsServiceWriterRW *rwWriter) {
           rwWriter->coherentChangesOpen = 1;
           if (PRESPsServiceWriterRW_isEnabled(rwWriter) && rwWriter->_whDriver != nullptr) {
             PRESWriterHistoryDriver_beginCoherentChanges(rwWriter->_whDriver);
           }
           return true;
         });
  }
  REDACursor_finishReadWriteArea(groupCursor);
  return ok ? 1 : 0;
}

int PRESPsWriterGroup_suspendPublications(PRESPsWriterGroup *group, int32_t *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriterGroup_suspendPublications";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, group == nullptr || worker == nullptr,
                    "me == ((void *)0) || worker == ((void *)0)", return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *groupCursor = nullptr;
  PRESPsServiceWriterGroupRW *rw = openEnabledGroup(cursors, group, METHOD, &groupCursor);
  if (rw == nullptr) return 0;
  ++rw->suspendedPublicationsDepth;
  REDACursor_finishReadWriteArea(groupCursor);
  return 1;
}

int PRESPsWriterGroup_resumePublications(PRESPsWriterGroup *group, int32_t *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriterGroup_resumePublications";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, group == nullptr || worker == nullptr,
                    "me == ((void *)0) || worker == ((void *)0)", return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *groupCursor = nullptr;
  PRESPsServiceWriterGroupRW *rw = openEnabledGroup(cursors, group, METHOD, &groupCursor);
  if (rw == nullptr) return 0;
  int ok = 1;
  if (rw->suspendedPublicationsDepth == 0) {
    PRESParticipantTable_setFailReason(failReason, PRES_PS_WRITER_GROUP_RETCODE_NOT_SUSPENDED);
    ok = 0;
  } else {
    --rw->suspendedPublicationsDepth;
  }
  REDACursor_finishReadWriteArea(groupCursor);
  return ok;
}

void PRESPsWriterGroup_getInstanceHandle(const PRESPsWriterGroup *group, PRESInstanceHandle *handle) {
  PRES_precondition(SUB, "PRESPsWriterGroup_getInstanceHandle", group == nullptr || handle == nullptr,
                    "me == ((void *)0)", return);
  const MIGRtpsGuid &guid = group->_parent._parent.guid;
  const uint32_t words[4] = {guid.prefix.hostId, guid.prefix.appId, guid.prefix.instanceId, guid.objectId};
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) handle->keyHash[4 * w + b] = static_cast<unsigned char>(words[w] >> (24 - 8 * b));
  }
  handle->length = 16;
  handle->isValid = 1;
}

REDACursor *PRESPsWriterGroup_getPsWriters(PRESPsWriterGroup *group, int32_t *count_out, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriterGroup_getPsWriters";
  PRES_precondition(SUB, METHOD, group == nullptr || worker == nullptr,
                    "writerGroup == ((void *)0) || worker == ((void *)0)", return nullptr);
  if (count_out != nullptr) {
    PRESPsServiceCursors cursors(worker, METHOD);
    REDACursor *groupCursor = nullptr;
    PRESPsServiceWriterGroupRW *rw = openGroup(cursors, group, METHOD, &groupCursor);
    if (rw == nullptr) return nullptr;
    *count_out = rw->_endpointCount;
    REDACursor_finishReadWriteArea(groupCursor);
  }
  REDACursor *iterator = PRESParticipantTable_startCursor(
      PRESPsService_getEndpointCursor(serviceOf(group), MIG_RTPS_RW_TYPE_WRITER,
                                      PRES_PS_SERVICE_ENDPOINT_CURSOR_ITERATION),
      worker, METHOD, PRES_PS_WRITER_TABLE_NAME, false);
  if (iterator == nullptr) return nullptr;
  REDACursor_gotoTop(iterator);
  return iterator;
}

int PRESPsWriterGroup_beginGetPsWriters(PRESPsWriterGroup *group, REDACursor **iterator_out, int32_t *count_out,
                                        REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriterGroup_beginGetPsWriters";
  PRES_precondition(SUB, METHOD, group == nullptr || worker == nullptr || iterator_out == nullptr,
                    "writerGroup == ((void *)0) || worker == ((void *)0) || iterator == ((void *)0)", return 0);
  if (!PRESPsWriterGroup_lock(group, worker)) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, "PRESPsWriterGroup_lock");
    return 0;
  }
  *iterator_out = PRESPsWriterGroup_getPsWriters(group, count_out, worker);
  if (*iterator_out == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, "PRESPsWriterGroup_getPsWriterIterator");
    PRESPsWriterGroup_unlock(group, worker);
    return 0;
  }
  return 1;
}

PRESPsWriter *PRESPsWriterGroup_getNextPsWriter(PRESPsWriterGroup *group, int32_t *failReason, REDACursor *iterator,
                                                REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriterGroup_getNextPsWriter";
  PRES_precondition(SUB, METHOD, group == nullptr || worker == nullptr || iterator == nullptr,
                    "writerGroup == ((void *)0) || worker == ((void *)0) || iterator == ((void *)0)",
                    return nullptr);
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  const uint32_t groupObjectId = objectIdOf(group);
  bool onRecord;
  if ((iterator->_state & REDA_CURSOR_STATE_ON_RECORD) != 0) {
    onRecord = REDACursor_gotoNext(iterator) != 0;
  } else {
    const PRESPsServiceEndpointKey first = {groupObjectId, 0};
    onRecord = REDACursor_gotoKeyLargerOrEqual(iterator, nullptr, &first) != 0;
  }
  PRESPsWriter *result = nullptr;
  bool failed = false;
  for (; onRecord; onRecord = REDACursor_gotoNext(iterator) != 0) {
    const auto *key = static_cast<const PRESPsServiceEndpointKey *>(REDACursor_getKey(iterator));
    if (key == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
      failed = true;
      break;
    }
    if (key->groupObjectId != groupObjectId) break;
    auto *rwWriter = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(iterator, nullptr));
    if (rwWriter == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
      failed = true;
      break;
    }
    PRESPsWriter *writer = rwWriter->_endpoint;
    REDACursor_finishReadWriteArea(iterator);
    if (writer != nullptr) {
      result = writer;
      break;
    }
  }
  if (!failed) PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  if (result == nullptr) REDACursor_gotoTop(iterator);
  return result;
}

int PRESPsWriterGroup_endGetPsWriters(PRESPsWriterGroup *group, REDACursor *iterator, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriterGroup_endGetPsWriters";
  PRES_precondition(SUB, METHOD, group == nullptr || worker == nullptr || iterator == nullptr,
                    "writerGroup == ((void *)0) || worker == ((void *)0) || iterator == ((void *)0)", return 0);
  REDACursor_finish(iterator);
  if (!PRESPsWriterGroup_unlock(group, worker)) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, "PRESPsWriterGroup_unLock");
    return 0;
  }
  return 1;
}

REDAExclusiveArea *PRESPsWriterGroup_getEA(PRESPsWriterGroup *group, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriterGroup_getEA";
  PRES_precondition(SUB, METHOD, group == nullptr || worker == nullptr,
                    "writerGroup == ((void *)0) || worker == ((void *)0)", return nullptr);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *groupCursor = nullptr;
  if (openGroup(cursors, group, METHOD, &groupCursor) == nullptr) return nullptr;
  REDAExclusiveArea *ea = nullptr;
  const int32_t state = group->_parent._parent.state.load(std::memory_order_acquire);
  if (state == PRES_ENTITY_STATE_SHUTDOWN_WOKEN || state == PRES_ENTITY_STATE_DESTROYED) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_WRITER_GROUP_TABLE_NAME);
  } else {
    ea = REDACursor_getRecordEA(groupCursor);
  }
  REDACursor_finishReadWriteArea(groupCursor);
  return ea;
}

int PRESPsWriterGroup_lock(PRESPsWriterGroup *group, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriterGroup_lock";
  PRES_precondition(SUB, METHOD, group == nullptr || worker == nullptr,
                    "writerGroup == ((void *)0) || worker == ((void *)0)", return 0);
  REDAExclusiveArea *ea = PRESPsWriterGroup_getEA(group, worker);
  if (ea == nullptr || !REDAWorker_enterExclusiveArea(worker, nullptr, ea)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    return 0;
  }
  return 1;
}

int PRESPsWriterGroup_unlock(PRESPsWriterGroup *group, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriterGroup_unlock";
  PRES_precondition(SUB, METHOD, group == nullptr || worker == nullptr,
                    "writerGroup == ((void *)0) || worker == ((void *)0)", return 0);
  REDAExclusiveArea *ea = PRESPsWriterGroup_getEA(group, worker);
  if (ea == nullptr) return 1;
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, ea)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    return 0;
  }
  return 1;
}

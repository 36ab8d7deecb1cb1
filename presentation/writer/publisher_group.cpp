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
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/events/deadline_events.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/writer/write_road.h"
#include "presentation/writer/writer_batch.h"
#include "presentation/writer/writer_blocking.h"
#include "presentation/writer/writer_callback_scope.h"
#include "presentation/writer/writer_record.h"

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

// Closes the record area the cursor holds open, if it still holds one (a wait may have left it).
void closeArea(REDACursor *cursor) {
  if ((cursor->_state & REDA_CURSOR_STATE_MODIFYING) != 0) REDACursor_finishReadWriteArea(cursor);
}

// The entry of begin, end, suspend and resume: failReason preset to error, the preconditions, and
// the group's record opened with the group enabled; null after the logged failure.
PRESPsServiceWriterGroupRW *enterGroupOperation(PRESPsServiceCursors &cursors, PRESPsWriterGroup *group,
                                                int32_t *failReason, REDAWorker *worker, const char *method,
                                                REDACursor **cursorOut) {
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, method, group == nullptr || worker == nullptr,
                    "me == ((void *)0) || worker == ((void *)0)", return nullptr);
  return openEnabledGroup(cursors, group, method, cursorOut);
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
    closeArea(writerCursor);
    if (!goOn) return false;
  } while (REDACursor_gotoNext(writerCursor));
  return true;
}

// Whether a writer of the group batches (its batch is flushed before the set's markers).
bool anyBatchingWriter(REDACursor *writerCursor, uint32_t groupObjectId, const char *method) {
  bool found = false;
  forEachWriter(writerCursor, groupObjectId, method, [&](PRESPsServiceWriterRW *rwWriter) {
    found = rwWriter->endpoint.batchEnabled != 0;
    return !found;
  });
  return found;
}

}  // namespace

int PRESPsWriterGroup_beginCoherentChanges(PRESPsWriterGroup *group, int32_t *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriterGroup_beginCoherentChanges";
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *groupCursor = nullptr;
  PRESPsServiceWriterGroupRW *rw = enterGroupOperation(cursors, group, failReason, worker, METHOD, &groupCursor);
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
  closeArea(groupCursor);
  return ok ? 1 : 0;
}

namespace {

// Writes the end-of-set marker of one enabled writer (its record open through writerCursor). While
// the writer's history lends samples that have not come back, the group's record and the writer's
// are both left, so that the threads that return loans or deliver acknowledgements can serve the
// unblock request, and the wait lasts at most the writer's maximum blocking time counted from
// sendTime; the group and the writer are checked again afterwards. false after the logged failure.
struct MarkerWriter {
  PRESPsService *service;
  PRESPsWriterGroup *group;
  REDACursor *groupCursor;
  REDACursor *writerCursor;
  const QEXNtpTime *sendTime;
  int32_t *failReason;
  REDAWorker *worker;
  const char *method;
  PRESPsWriterOperationSemaphore semaphore{service, worker, method};

  bool write(PRESPsServiceWriterRW *&rwWriter) {
    for (;;) {
      if (!PRESPsWriter_assertResultArrays(rwWriter)) return false;
      PRESPsWriterWriteState &state = rwWriter->endpoint.writeState;
      const QEXNtpTime now = PRESPsWriter_readReceptionClock(service);
      int32_t fr = 0;
      int32_t sampleCount = 0;
      if (PRESWriterHistoryDriver_endCoherentChanges(rwWriter->_whDriver, &fr, state.historySamples, &sampleCount,
                                                     state.historySessionIds)) {
        return handOver(rwWriter, sampleCount, now);
      }
      if (fr != PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_RESOURCE_CONTENTION) {
        PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "collator endCoherentChanges");
        return false;
      }
      PRES_logWarning(SUB, method, &PRESLog_TEXT_s, "unexpected outstanding loans");
      if (!wait(rwWriter)) return false;
    }
  }

  bool handOver(PRESPsServiceWriterRW *rwWriter, int32_t sampleCount, const QEXNtpTime &now) {
    const QEXNtpTime zeroBlock{0, 0};
    const bool ok = PRESPsWriter_handOverHistorySamples(service, rwWriter, sampleCount, now, zeroBlock, method, worker);
    PRESPsWriter_finishHistorySamples(rwWriter, now, worker);
    return ok;
  }

  bool wait(PRESPsServiceWriterRW *&rwWriter) {
    if (!semaphore.obtain()) return false;
    if (PRESPsWriter_isZeroTime(rwWriter->_maxBlockingTime)) {
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_TIMEOUT);
      return false;
    }
    // Leave the group's record (writer records share its area) before the writer's is left.
    REDACursor_finishReadWriteArea(groupCursor);
    int32_t fr = PRES_RETCODE_ERROR;
    const int blocked = PRESPsReaderWriter_blockWriter(service, &fr, writerCursor, rwWriter, semaphore.semaphore, &semaphore.wr,
                                                       sendTime, nullptr, worker);
    if (REDACursor_modifyReadWriteArea(groupCursor, nullptr) == nullptr) {
      PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_GROUP_TABLE_NAME);
      return false;
    }
    if (!blocked) {
      if (fr == PRES_RETCODE_TIMEOUT) PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_TIMEOUT);
      return false;
    }
    if (group->_parent._parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED ||
        !PRESPsServiceWriterRW_isEnabled(rwWriter)) {
      PRES_logError(SUB, method, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_WRITER_TABLE_NAME);
      return false;
    }
    return true;
  }
};

}  // namespace

int PRESPsWriterGroup_endCoherentChanges(PRESPsWriterGroup *group, int32_t *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriterGroup_endCoherentChanges";
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *groupCursor = nullptr;
  PRESPsServiceWriterGroupRW *rw = enterGroupOperation(cursors, group, failReason, worker, METHOD, &groupCursor);
  if (rw == nullptr) return 0;
  PRESPsService *service = serviceOf(group);
  const QEXNtpTime sendTime = PRESPsWriter_readReceptionClock(service);
  if (rw->coherentChangesDepth == 0) {
    PRESParticipantTable_setFailReason(failReason, PRES_PS_WRITER_GROUP_RETCODE_NO_COHERENT_SET);
    REDACursor_finishReadWriteArea(groupCursor);
    return 0;
  }
  --rw->coherentChangesDepth;
  if (rw->coherentChangesDepth > 0 || !rw->_coherentAccess) {
    REDACursor_finishReadWriteArea(groupCursor);
    return 1;
  }
  REDACursor *writerCursor = cursors.start(
      PRESPsService_getEndpointCursor(service, MIG_RTPS_RW_TYPE_WRITER, PRES_PS_SERVICE_ENDPOINT_CURSOR_GROUP_WALK),
      PRES_PS_WRITER_TABLE_NAME, false);
  bool ok = writerCursor != nullptr;
  // Every batch first, so that no marker goes out ahead of a sample of its set. A flush may wait
  // for acknowledgements, and the threads that deliver them need the area the writers' records
  // share with the group's: the group's record is left for the flushes and reopened after them.
  if (ok && anyBatchingWriter(writerCursor, objectIdOf(group), METHOD)) {
    REDACursor_finishReadWriteArea(groupCursor);
    ok = forEachWriter(writerCursor, objectIdOf(group), METHOD, [&](PRESPsServiceWriterRW *rwWriter) {
      if (!rwWriter->endpoint.batchEnabled) return true;
      int fr = PRES_RETCODE_ERROR;
      if (PRESPsWriter_flushBatchWithCursor(&fr, service, rwWriter, writerCursor, 1, 1, &sendTime, worker)) return true;
      if (fr == PRES_RETCODE_TIMEOUT) {
        PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_TIMEOUT);
      } else {
        PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "flush batch");
      }
      return false;
    });
    if (REDACursor_modifyReadWriteArea(groupCursor, nullptr) == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_GROUP_TABLE_NAME);
      return 0;
    }
    if (ok && group->_parent._parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_WRITER_GROUP_TABLE_NAME);
      ok = false;
    }
  }
  if (ok) {
    MarkerWriter markers{service, group, groupCursor, writerCursor, &sendTime, failReason, worker, METHOD};
    ok = forEachWriter(writerCursor, objectIdOf(group), METHOD, [&](PRESPsServiceWriterRW *rwWriter) {
      rwWriter->coherentChangesOpen = 0;
      if (!PRESPsServiceWriterRW_isEnabled(rwWriter) || rwWriter->_whDriver == nullptr) return true;
      PRESPsServiceWriterRW *current = rwWriter;
      return markers.write(current);
    });
  }
  closeArea(groupCursor);
  return ok ? 1 : 0;
}

int PRESPsWriterGroup_suspendPublications(PRESPsWriterGroup *group, int32_t *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriterGroup_suspendPublications";
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *groupCursor = nullptr;
  PRESPsServiceWriterGroupRW *rw = enterGroupOperation(cursors, group, failReason, worker, METHOD, &groupCursor);
  if (rw == nullptr) return 0;
  ++rw->suspendedPublicationsDepth;
  REDACursor_finishReadWriteArea(groupCursor);
  return 1;
}

int PRESPsWriterGroup_resumePublications(PRESPsWriterGroup *group, int32_t *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriterGroup_resumePublications";
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *groupCursor = nullptr;
  PRESPsServiceWriterGroupRW *rw = enterGroupOperation(cursors, group, failReason, worker, METHOD, &groupCursor);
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

/*
 * Blocks a thread until a writer, or the writers of a publisher, have nothing left to wait for, or
 * until a time-out. A wait puts a node on the writer's _ackWaiterList while the record's area is
 * open, closes the area, and sleeps on the semaphore of its worker. The trigger counts the node
 * down and gives the semaphore; the woken thread reopens the area and removes its node. A
 * publisher wait adds one node on the publisher's waitForList that counts the writers still
 * pending. The last functions ask the writer's history directly, without sleeping.
 */
#include "presentation/writer/writer_waits.h"

#include <atomic>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "containers/inline_list.h"
#include "containers/worker.h"
#include "platform/semaphore.h"
#include "platform/thread.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/group_endpoint_walk.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/status/endpoint_status_access.h"
#include "presentation/values/property.h"
#include "presentation/values/value_types.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_callback_scope.h"
#include "presentation/writer/writer_record.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
const QEXLogMessage PROPERTY_NOT_SUPPORTED_ss = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0E1),
                                                "%s: Value for '%s' property not supported\n"};
constexpr const char *ACK_MODE_PROPERTY = "dds.data_writer.ack_mode_in_wait_for_acknowledgments";
constexpr const char *TIMEOUT_DELAY_PROPERTY = "dds.data_writer.timout_delay_in_wait_for_acknowledgments";
// The mode in which waits count application acknowledgements. It is also the one mode that allows
// waiting for a single sample.
constexpr int32_t ACK_MODE_APP_ACK = 1;
// This value and the next are passed to the history in place of a session number; the
// acknowledgement mode decides which of them a wait uses.
constexpr int32_t SESSION_VIRTUAL = -1;
constexpr int32_t SESSION_SUM = -3;

typedef PRESPsServiceEndpointRecord<PRESPsWriter> WriterRecord;

// Stored in nodes that wait for the whole writer.
// PRESPsService_forceWaitForAcknowledgementsTrigger recognises such a node by this identity, so it
// must remain one that PRESOriginalWriterInfo_isUnknown accepts.
const PRESOriginalWriterInfo UNKNOWN_IDENTITY = {MIGRtpsGuid{}, REDASequenceNumber{-1, 0xFFFFFFFFu}};

// Parsed from the property list on each call rather than cached, so the caller needs the record's
// area open.
int32_t ackModeOf(const PRESPsServiceWriterRW *rw) {
  return PRESPsServiceWriterAckMode_fromString(PRESSequenceProperty_getValue(&rw->_propertyList, ACK_MODE_PROPERTY));
}

// A property that cannot be read as an integer gives 0, which sleepDelay treats as no delay.
int32_t timeoutDelayOf(const PRESPsServiceWriterRW *rw) {
  int32_t delay = 0;
  if (!PRESSequenceProperty_getInt(&rw->_propertyList, &delay, TIMEOUT_DELAY_PROPERTY)) delay = 0;
  return delay;
}

// Relies on the layout: node is the first member of waiter, and waiter the first of
// PRESPsWriterWaitNode. Moving either breaks the list walks and the callbacks, which cast in the
// same way.
PRESPsWriterWaitNode *nodeOf(REDAInlineListNode *n) { return reinterpret_cast<PRESPsWriterWaitNode *>(n); }

// Zero and negative delays return at once. It is called while no area is held, so the extra sleep
// does not block the writer.
void sleepDelay(int32_t delay) {
  if (delay < 1) return;
  const QEXNtpTime d{delay, 0};
  QEXOsapiThread_sleep(&d);
}

// Both wait functions check this first, and afterwards treat whatever is not the one kind as the
// other.
bool validWaitType(int32_t waitType) {
  return waitType == PRES_PS_WRITER_WAIT_FOR_ACKS || waitType == PRES_PS_WRITER_WAIT_FOR_ASYNCH_PUB;
}

// The record's area at the cursor, open for modification, when the writer is live; null after
// "!modify %s" or "%s already destroyed" (the area is then closed again).
PRESPsServiceWriterRW *openArea(REDACursor *cursor, const char *method) {
  auto *rw = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
    return nullptr;
  }
  if (!PRESPsServiceWriterRW_isEnabled(rw)) {
    // Closed here because callers create their AreaScope only after a non-null result; a null
    // result therefore never leaves an area open.
    REDACursor_finishReadWriteArea(cursor);
    PRES_logError(SUB, method, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_WRITER_TABLE_NAME);
    return nullptr;
  }
  return rw;
}

// Closes a record's area on each way out of a scope. Create it only after the area was opened
// successfully; it is not copyable, since a copy would close the same area twice.
class AreaScope {
 public:
  explicit AreaScope(REDACursor *cursor) : cursor_(cursor) {}
  AreaScope(const AreaScope &) = delete;
  AreaScope &operator=(const AreaScope &) = delete;
  ~AreaScope() { REDACursor_finishReadWriteArea(cursor_); }

 private:
  REDACursor *cursor_;
};

// Answers a history question of the writer through the second cursor, so that it works while the
// calling thread holds the first one: 0 when the cursor cannot be started, ERROR when the record
// cannot be opened or the history fails ("!%s" with what), else OK.
template <typename Query>
int32_t askHistory(PRESPsWriter *self, const char *method, const char *what, REDAWorker *worker, Query query) {
  // The query runs while this record object is alive, so the history is asked with the writer's
  // area open.
  WriterRecord record(self, PRESPsServiceEndpointStateRule::Enabled, method, worker,
                      PRES_PS_SERVICE_ENDPOINT_CURSOR_LOOKUP);
  PRESPsServiceWriterRW *rw = record.rw();
  // Tells the two failures apart: no cursor gives 0, a cursor whose record could not be opened
  // gives the error code.
  if (rw == nullptr) return record.cursor() == nullptr ? 0 : PRES_RETCODE_ERROR;
  if (!query(rw)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, what);
    return PRES_RETCODE_ERROR;
  }
  return PRES_RETCODE_OK;
}

}  // namespace

// Counts what is still pending and, if there is anything, lists a node that will be triggered
// later. The record's area must be open. ERROR with a zero *pendingSampleCount is also the answer
// when nothing is pending, so callers look at both; only OK means that a node was listed and must
// be unregistered.
int32_t PRESPsWriter_registerWaitForAckCallback(PRESPsServiceWriterRW *writerRecord, PRESPsService *service,
                                                const PRESPsWriterWaitForListener *listener,
                                                const PRESPsWriterWaitForStorage *storage,
                                                const PRESOriginalWriterInfo *identity, int32_t *pendingSampleCount) {
  const char *const METHOD = "PRESPsWriter_registerWaitForAckCallback";
  (void)service;
  *pendingSampleCount = 0;
  if (!writerRecord->_isReliable) return PRES_RETCODE_ERROR;
  const int32_t mode = ackModeOf(writerRecord);
  // An identity asks about one sample, which the history can answer only by application
  // acknowledgement; the other modes are refused.
  if (identity != nullptr) {
    if (mode != ACK_MODE_APP_ACK) {
      PRES_logError(SUB, METHOD, &PROPERTY_NOT_SUPPORTED_ss, "PRESPsWriter_waitForSampleAcknowledgement",
                    ACK_MODE_PROPERTY);
      return PRES_RETCODE_ERROR;
    }
    int32_t failReason = 0;
    int32_t acknowledged = 0;
    if (!PRESWriterHistoryDriver_isSampleAppAck(writerRecord->_whDriver, &failReason, &acknowledged, identity)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "isSampleAppAck");
      return PRES_RETCODE_ERROR;
    }
    *pendingSampleCount = acknowledged ? 0 : 1;
  } else {
    // Mode 0 asks for the virtual session, the others for the sum. So mode 0 passes -1 to the
    // plain count, mode 1 passes -3 to the application acknowledgement count, and a further mode
    // would pass -3 to the plain count.
    int32_t session = mode == 0 ? SESSION_VIRTUAL : SESSION_SUM;
    int32_t count = 0;
    if (mode == ACK_MODE_APP_ACK) {
      PRESWriterHistoryDriver_getAppAckNonReclaimableCount(writerRecord->_whDriver, &count, 1, &session);
    } else {
      PRESWriterHistoryDriver_getNonReclaimableCount(writerRecord->_whDriver, &count, 1, &session);
    }
    *pendingSampleCount = count;
  }
  // Without pending samples no node is listed, because no later acknowledgement would trigger it
  // and the thread would sleep until its time-out.
  if (*pendingSampleCount == 0) return PRES_RETCODE_ERROR;
  // When the pool is empty the pending count is already above zero, which lets
  // PRESPsWriter_waitFor report the missing resource instead of success.
  auto *node = static_cast<PRESPsWriterWaitNode *>(REDAFastBufferPool_getBuffer(writerRecord->_waitForAcknowledgementPool));
  if (node == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "writerWaitFor buffer");
    return PRES_RETCODE_OUT_OF_RESOURCES;
  }
  REDAInlineListNode_init(&node->waiter.node);
  node->waiter.mode = mode;
  node->waiter.identity = identity != nullptr ? *identity : UNKNOWN_IDENTITY;
  // Storage and listener are copied into the node, so the caller's locals need not outlive the
  // call, and one storage can serve the nodes of several writers.
  node->storage = *storage;
  node->listener = *listener;
  // One trigger is enough to release the node; zero or less later means that it has fired.
  node->pendingCount = 1;
  node->waiter.triggerFunction = listener->onUnblock;
  // trigger and data point into the node itself, so a node must stay at its address while it is
  // listed and cannot be copied to another one.
  node->waiter.trigger = &node->listener;
  node->waiter.data = &node->storage;
  // Filled in just before the node is triggered. PRESPsWriterGroup_waitForUnblock cannot reach the
  // publisher without it.
  node->waiter.service = nullptr;
  // Linked last, when all fields are set, so a walk over the list never meets a half-filled node.
  REDAInlineList_addNodeToBackEA(&writerRecord->_ackWaiterList, &node->waiter.node);
  return PRES_RETCODE_OK;
}

// Finds the node by its semaphore, which is enough because the semaphore belongs to one worker and
// its wait removes its node before the next one starts. It returns OK also when no node matches.
int32_t PRESPsWriter_unregisterWaitForAckCallback(int32_t *semSignaled, PRESPsServiceWriterRW *writerRecord,
                                                  const PRESPsWriterWaitForStorage *storage) {
  if (semSignaled != nullptr) *semSignaled = 0;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&writerRecord->_ackWaiterList); n != nullptr; n = n->next) {
    PRESPsWriterWaitNode *node = nodeOf(n);
    if (node->storage.sem != storage->sem) continue;
    // The trigger ran before the node was removed. The caller may then hold a give that it has not
    // taken yet, and has to consume it.
    if (semSignaled != nullptr && node->pendingCount <= 0) *semSignaled = 1;
    REDAInlineList_removeNodeEA(&writerRecord->_ackWaiterList, n);
    REDAFastBufferPool_returnBuffer(writerRecord->_waitForAcknowledgementPool, node->self);
    // The node is back in the pool, so the loop must not read its link again.
    break;
  }
  return PRES_RETCODE_OK;
}

// Trigger of a single writer's wait. It runs on the thread that reports the acknowledgement and
// does nothing but wake the waiter, which removes the node itself.
void PRESPsWriter_waitForUnblock(PRESPsServiceWriterAckWaiter *waitNode, void *listener, void *storage, void *,
                                 REDAWorker *worker) {
  PRES_precondition(SUB, "PRESPsWriter_waitForUnblock", waitNode == nullptr || listener == nullptr || worker == nullptr,
                    "waitFor == ((void *)0) || listener == ((void *)0) || worker == ((void *)0)", return);
  auto *node = reinterpret_cast<PRESPsWriterWaitNode *>(waitNode);
  // The old value is compared, so a count of 1 gives the semaphore and becomes 0. A second trigger
  // finds 0, goes to -1 and returns: one wait gets at most one give.
  if (node->pendingCount-- != 1) return;
  if (QEXOsapiSemaphore_give(static_cast<PRESPsWriterWaitForStorage *>(storage)->sem) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    PRES_logError(SUB, "PRESPsWriter_waitForUnblock", &QEX_LOG_ANY_FAILURE_s, "give semaphore");
  }
}

// Registers a node under the writer's area, sleeps with the area closed, then reopens it to take
// the node off. Returns OK at once when nothing is pending. A null identity waits for the whole
// writer, otherwise for that one sample.
int32_t PRESPsWriter_waitFor(PRESPsWriter *self, int32_t waitType, const PRESOriginalWriterInfo *identity,
                             const QEXNtpTime *timeout, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_waitFor";
  PRES_precondition(SUB, METHOD, self == nullptr || timeout == nullptr || worker == nullptr,
                    "self == ((void *)0) || timeout == ((void *)0) || worker == ((void *)0)", return PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, !validWaitType(waitType),
                    "waitType!=PRES_PS_WRITER_WAIT_FOR_ACKS && waitType!=PRES_PS_WRITER_WAIT_FOR_ASYNCH_PUB",
                    return PRES_RETCODE_ERROR);
  PRESPsService *service = PRESPsServiceEndpoint_getService(self);
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return PRES_RETCODE_ERROR);

  // The cursor stays on the record while the thread sleeps (a deleted writer's record is kept as
  // long as a cursor stands on it); only the record's area is released.
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = cursors.start(service->tables.writerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN],
                                     PRES_PS_WRITER_TABLE_NAME, false);
  if (cursor == nullptr) return PRES_RETCODE_ERROR;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &self->selfReference)) {
    PRES_logError(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
    return PRES_RETCODE_ERROR;
  }
  PRESPsWriterWaitForStorage storage{};
  int32_t pending = 0;
  int32_t registered = PRES_RETCODE_ERROR;
  int32_t delay = 0;
  {
    PRESPsServiceWriterRW *rw = openArea(cursor, METHOD);
    if (rw == nullptr) return PRES_RETCODE_ERROR;
    AreaScope area(cursor);
    // An unreliable writer gets no acknowledgements, so there is nothing to wait for and the
    // answer is OK. The next check does the same for a writer that does not publish
    // asynchronously.
    if (waitType == PRES_PS_WRITER_WAIT_FOR_ACKS && !rw->_isReliable) return PRES_RETCODE_OK;
    if (waitType == PRES_PS_WRITER_WAIT_FOR_ASYNCH_PUB && !self->writeState.asynchronousPublishing) {
      return PRES_RETCODE_OK;
    }
    // The semaphore belongs to the worker and is used again by its next wait. Each give must
    // therefore be taken within the wait that caused it, or the next wait would return too early.
    storage.sem = static_cast<QEXOsapiSemaphore *>(REDAWorker_assertObject(worker, service->tables.semaphorePerWorker));
    if (storage.sem == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "worker-specific object");
      return PRES_RETCODE_ERROR;
    }
    const PRESPsWriterWaitForListener listener{&PRESPsWriter_waitForUnblock, nullptr};
    registered = PRESPsWriter_registerWaitForAckCallback(rw, service, &listener, &storage, identity, &pending);
    // Read now because it is needed after the sleep, when the area is closed.
    delay = timeoutDelayOf(rw);
    // A sample wait needs application acknowledgements: without them nothing could ever say the
    // sample is acknowledged, and reporting OK would claim it is.
    if (identity != nullptr && registered != PRES_RETCODE_OK && ackModeOf(rw) != ACK_MODE_APP_ACK) {
      return PRES_RETCODE_ERROR;
    }
  }
  // With nothing pending, registration answers ERROR and count 0, which becomes OK here. With 3
  // samples pending and an empty pool it answers OUT_OF_RESOURCES and count 3, and that code is
  // returned. No node is listed in either case.
  if (registered != PRES_RETCODE_OK) return pending == 0 ? PRES_RETCODE_OK : registered;

  // The area was closed at the end of the block above. Sleeping with it open would keep out the
  // thread that has to open the record to trigger this node.
  const QEXOsapiSemaphoreStatus taken = QEXOsapiSemaphore_take(storage.sem, timeout);
  // The extra delay comes before the node is removed, so a trigger can still arrive meanwhile. The
  // result stays a time-out even then, and the give is consumed below.
  if (taken == QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT) sleepDelay(delay);

  // A writer deleted meanwhile fired this node before its nodes went with it.
  PRESPsServiceWriterRW *rw = openArea(cursor, METHOD);
  if (rw == nullptr) return PRES_RETCODE_ERROR;
  AreaScope area(cursor);
  int32_t semSignaled = 0;
  if (PRESPsWriter_unregisterWaitForAckCallback(&semSignaled, rw, &storage) != PRES_RETCODE_OK) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "unregister Ack");
  }
  // The take above has already consumed the give, so the semaphore is balanced and nothing else
  // has to be done.
  if (taken == QEX_OSAPI_SEMAPHORE_STATUS_OK) return PRES_RETCODE_OK;
  if (taken == QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT) {
    if (semSignaled) {
      // The give raced with the time-out: consume it, so the thread's next wait starts balanced.
      const QEXNtpTime zero{0, 0};
      // The zero time-out makes this take return at once.
      QEXOsapiSemaphore_take(storage.sem, &zero);
    }
    return PRES_RETCODE_TIMEOUT;
  }
  return PRES_RETCODE_ERROR;
}

// Waits for the whole writer, as no identity is given.
int32_t PRESPsWriter_waitForAcknowledgements(PRESPsWriter *self, const QEXNtpTime *timeout, REDAWorker *worker) {
  return PRESPsWriter_waitFor(self, PRES_PS_WRITER_WAIT_FOR_ACKS, nullptr, timeout, worker);
}

// Uses the same waiter list and the same pending count as a wait for acknowledgements. The kind of
// wait decides only which writers have to wait at all.
int32_t PRESPsWriter_waitForAsynchronousPublishing(PRESPsWriter *self, const QEXNtpTime *timeout, REDAWorker *worker) {
  return PRESPsWriter_waitFor(self, PRES_PS_WRITER_WAIT_FOR_ASYNCH_PUB, nullptr, timeout, worker);
}

// The identity is not checked: with null this becomes a wait for the whole writer.
int32_t PRESPsWriter_waitForSampleAcknowledgement(PRESPsWriter *self, const PRESOriginalWriterInfo *identity,
                                                  const QEXNtpTime *timeout, REDAWorker *worker) {
  return PRESPsWriter_waitFor(self, PRES_PS_WRITER_WAIT_FOR_ACKS, identity, timeout, worker);
}

namespace {

// The state is atomic and loaded with acquire order, so that what was written before the state was
// published is visible here.
bool groupIsLive(const PRESPsWriterGroup *group) {
  return group->_parent._parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED;
}

// The publisher's record at the cursor, its area open for modification, when the publisher is live;
// null after "!get %s" or "%s already destroyed" (the area is then closed again).
PRESPsServiceWriterGroupRW *openGroupArea(REDACursor *cursor, const char *method) {
  auto *rw = static_cast<PRESPsServiceWriterGroupRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, PRES_PS_WRITER_GROUP_TABLE_NAME);
    return nullptr;
  }
  if (!groupIsLive(&rw->group)) {
    // As in openArea, a null result leaves nothing for the caller to close.
    REDACursor_finishReadWriteArea(cursor);
    PRES_logError(SUB, method, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_WRITER_GROUP_TABLE_NAME);
    return nullptr;
  }
  return rw;
}

// The cursor started on the table and moved to the record the weak reference names; null after
// "!start %s" or "!goto WR %s".
REDACursor *startAtRecord(PRESPsServiceCursors &cursors, REDACursorPerWorker *handle, const char *table,
                          const REDAWeakReference *wr, const char *method) {
  REDACursor *cursor = cursors.start(handle, table, false);
  if (cursor == nullptr) return nullptr;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, wr)) {
    PRES_logError(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, table);
    return nullptr;
  }
  return cursor;
}

// Calls visit(rw) with each writer record of the publisher, its area open; a record whose area
// cannot be opened ends the walk after "!modify %s". False when the walk ended early.
template <typename Visit>
bool forEachGroupWriter(REDACursor *writerCursor, uint32_t groupObjectId, const char *method, Visit visit) {
  // The visit runs inside the walk's callback. Returning false there ends the walk, so writers
  // behind a record that cannot be opened are not visited.
  return PRESPsService_walkGroupEndpointsWithCursor(
      writerCursor, PRES_PS_WRITER_TABLE_NAME, groupObjectId, true, method, [&](REDACursor *cursor) {
        auto *rw = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
        if (rw == nullptr) {
          PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
          return false;
        }
        // Closes this writer's area before the walk moves on to the next one.
        AreaScope area(cursor);
        visit(rw);
        return true;
      });
}

}  // namespace

// Lists one node on each writer that has something pending and one on the publisher that counts
// those writers, then sleeps once for all of them. With three writers, one of which has nothing
// pending, the count starts at 2; the callbacks bring it to 0 and the last one gives the
// semaphore. Afterwards the nodes are removed from the writers and from the publisher, whatever
// the outcome.
int32_t PRESPsWriterGroup_waitFor(PRESPsWriterGroup *writerGroup, int32_t waitType, const QEXNtpTime *timeout,
                                  REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriterGroup_waitFor";
  PRES_precondition(SUB, METHOD, writerGroup == nullptr || worker == nullptr,
                    "writerGroup == ((void *)0) || worker == ((void *)0)", return PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, timeout == nullptr, "timeout == ((void *)0)", return PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, !validWaitType(waitType),
                    "waitType!=PRES_PS_WRITER_WAIT_FOR_ACKS && waitType!=PRES_PS_WRITER_WAIT_FOR_ASYNCH_PUB",
                    return PRES_RETCODE_ERROR);
  PRESPsService *service = PRESPsService_fromService(writerGroup->_parent.service);
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return PRES_RETCODE_ERROR);

  // As for a writer wait, the cursor stays on the publisher's record across the sleep.
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *groupCursor =
      startAtRecord(cursors, service->tables.writerGroupCursor[PRES_PS_SERVICE_GROUP_CURSOR_MAIN],
                    PRES_PS_WRITER_GROUP_TABLE_NAME, &writerGroup->selfReference, METHOD);
  if (groupCursor == nullptr) return PRES_RETCODE_ERROR;
  // This area stays open until the writers are registered and the node is listed. No AreaScope
  // guards it, so each return up to that point closes it by hand.
  PRESPsServiceWriterGroupRW *groupRW = openGroupArea(groupCursor, METHOD);
  if (groupRW == nullptr) return PRES_RETCODE_ERROR;

  auto *node = static_cast<PRESPsWriterGroupWaitNode *>(
      REDAFastBufferPool_getBuffer(service->pools.writerGroupWaitForBufferPool));
  if (node == nullptr) {
    REDACursor_finishReadWriteArea(groupCursor);
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "writerGroupWaitForNode");
    return PRES_RETCODE_OUT_OF_RESOURCES;
  }
  REDAInlineListNode_init(&node->node);
  // Counts writers, not samples: a writer with many pending samples adds one.
  node->pendingWriterCount = 0;
  node->semaphore =
      static_cast<QEXOsapiSemaphore *>(REDAWorker_assertObject(worker, service->tables.semaphorePerWorker));
  if (node->semaphore == nullptr) {
    REDAFastBufferPool_returnBuffer(service->pools.writerGroupWaitForBufferPool, node);
    REDACursor_finishReadWriteArea(groupCursor);
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "worker-specific object");
    return PRES_RETCODE_ERROR;
  }
  // Copied into each writer's node. The callback uses the reference to find the publisher and the
  // semaphore to find this thread's node in the publisher's list.
  const PRESPsWriterWaitForStorage storage{writerGroup->selfReference, node->semaphore};
  const PRESPsWriterWaitForListener listener{&PRESPsWriterGroup_waitForUnblock, nullptr};
  const uint32_t groupObjectId = writerGroup->_parent._parent.guid.objectId;
  REDACursor *writerCursor = cursors.start(
      service->tables.writerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_GROUP_WALK], PRES_PS_WRITER_TABLE_NAME, false);
  bool anyRegistered = false;
  int32_t delay = 0;
  if (writerCursor != nullptr) {
    // Done under the publisher's area. A writer that is triggered during the walk has to wait for
    // that area, so the count cannot drop before it is complete.
    forEachGroupWriter(writerCursor, groupObjectId, METHOD, [&](PRESPsServiceWriterRW *rw) {
      // A writer that is not enabled has no history to wait for.
      if (PRESPsServiceWriterRW_isEnabled(rw) && rw->_whDriver != nullptr &&
          (waitType == PRES_PS_WRITER_WAIT_FOR_ACKS ? rw->_isReliable != 0
                                                    : rw->_endpoint->writeState.asynchronousPublishing != 0)) {
        int32_t pending = 0;
        // A writer with nothing pending does not answer OK and is not counted, since it would
        // never count the node down.
        if (PRESPsWriter_registerWaitForAckCallback(rw, service, &listener, &storage, nullptr, &pending) ==
            PRES_RETCODE_OK) {
          ++node->pendingWriterCount;
          anyRegistered = true;
        }
      }
      delay = timeoutDelayOf(rw);
    });
  }
  // Read under the publisher's area: once it is left, the writers' callbacks count the node down.
  const bool waiting = node->pendingWriterCount > 0;
  // A node without pending writers is never listed and goes straight back to the pool at the end.
  if (waiting) REDAInlineList_addNodeToBackEA(&groupRW->waitForList, &node->node);
  REDACursor_finishReadWriteArea(groupCursor);
  // From here a null pointer stands for a closed area; the cleanup at the end relies on this to
  // decide whether it may touch the publisher's list.
  groupRW = nullptr;

  int32_t result = PRES_RETCODE_OK;
  if (waiting) {
    // Slept with the area closed, because the callbacks open the publisher's record to count the
    // node down.
    const QEXOsapiSemaphoreStatus taken = QEXOsapiSemaphore_take(node->semaphore, timeout);
    if (taken == QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT) sleepDelay(delay);
    // Opened directly and not through openGroupArea, which would close the area of a publisher
    // that is no longer live. The node must be unlinked from such a publisher too.
    groupRW = static_cast<PRESPsServiceWriterGroupRW *>(REDACursor_modifyReadWriteArea(groupCursor, nullptr));
    if (groupRW == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, PRES_PS_WRITER_GROUP_TABLE_NAME);
      result = PRES_RETCODE_ERROR;
    } else if (taken == QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      // A wake-up alone is not proof of success: if the publisher is no longer live, the wait
      // reports an error.
      if (!groupIsLive(&groupRW->group)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_WRITER_GROUP_TABLE_NAME);
        result = PRES_RETCODE_ERROR;
      }
    } else if (taken == QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT) {
      // Zero means that the last callback gave the semaphore although the take had timed out. A
      // count above zero means that no give was made for this node.
      if (node->pendingWriterCount <= 0) {
        // The last writer's give raced with the time-out: consume it.
        const QEXNtpTime zero{0, 0};
        QEXOsapiSemaphore_take(node->semaphore, &zero);
      }
      result = PRES_RETCODE_TIMEOUT;
    } else {
      result = PRES_RETCODE_ERROR;
    }
  }
  // Every node holding this thread's semaphore leaves with the wait, also after a failure: a node
  // left behind would give the semaphore to a later wait.
  if (anyRegistered && writerCursor != nullptr) {
    // Runs while the publisher's area is still open, if it could be reopened, so no callback can
    // count the node down between the check above and the removal of the writers' nodes. The
    // signalled state is not asked for, since the publisher's count has already answered it.
    forEachGroupWriter(writerCursor, groupObjectId, METHOD, [&](PRESPsServiceWriterRW *rw) {
      if (PRESPsServiceWriterRW_isEnabled(rw)) PRESPsWriter_unregisterWaitForAckCallback(nullptr, rw, &storage);
    });
  }
  // A node still listed (the publisher's area could not be reopened) stays with the record.
  bool listed = true;
  if (groupRW != nullptr) {
    // A null inlineList shows that the node is on no list, and then it must not be removed.
    if (node->node.inlineList != nullptr) REDAInlineList_removeNodeEA(&groupRW->waitForList, &node->node);
    listed = false;
    REDACursor_finishReadWriteArea(groupCursor);
  } else {
    listed = waiting;
  }
  // Returning a listed node would leave the publisher's list pointing at a buffer that another
  // wait may receive.
  if (!listed) REDAFastBufferPool_returnBuffer(service->pools.writerGroupWaitForBufferPool, node);
  return result;
}

// Writers that are not reliable are passed over, so a publisher without reliable writers returns
// OK at once.
int32_t PRESPsWriterGroup_waitForAcknowledgements(PRESPsWriterGroup *writerGroup, const QEXNtpTime *timeout,
                                                  REDAWorker *worker) {
  return PRESPsWriterGroup_waitFor(writerGroup, PRES_PS_WRITER_WAIT_FOR_ACKS, timeout, worker);
}

// Passes over the writers that do not publish asynchronously.
int32_t PRESPsWriterGroup_waitForAsynchronousPublishing(PRESPsWriterGroup *writerGroup, const QEXNtpTime *timeout,
                                                        REDAWorker *worker) {
  return PRESPsWriterGroup_waitFor(writerGroup, PRES_PS_WRITER_WAIT_FOR_ASYNCH_PUB, timeout, worker);
}

// Trigger of the writers' nodes in a publisher wait. It counts down twice: first the writer's own
// node, then the publisher's node that belongs to the same thread. Only the writer that brings the
// second count to zero wakes the waiter.
void PRESPsWriterGroup_waitForUnblock(PRESPsServiceWriterAckWaiter *waitNode, void *listener, void *storage, void *,
                                      REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriterGroup_waitForUnblock";
  PRES_precondition(SUB, METHOD, listener == nullptr || worker == nullptr,
                    "listener == ((void *)0) || worker == ((void *)0)", return);
  auto *node = reinterpret_cast<PRESPsWriterWaitNode *>(waitNode);
  // Lets one trigger per writer through. A repeated one takes the count below zero and returns, so
  // no writer is counted off twice.
  if (--node->pendingCount != 0) return;
  PRESPsService *service = waitNode->service;
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return);
  const auto *given = static_cast<const PRESPsWriterWaitForStorage *>(storage);
  PRESPsServiceCursors cursors(worker, METHOD);
  // Uses a cursor of its own, as the main one may be in use by a wait on the same worker.
  REDACursor *cursor =
      startAtRecord(cursors, service->tables.writerGroupCursor[PRES_PS_SERVICE_WRITER_GROUP_CURSOR_WAIT_CALLBACK],
                    PRES_PS_WRITER_GROUP_TABLE_NAME, &given->groupWR, METHOD);
  if (cursor == nullptr) return;
  PRESPsServiceWriterGroupRW *rw = openGroupArea(cursor, METHOD);
  if (rw == nullptr) return;
  AreaScope area(cursor);
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&rw->waitForList); n != nullptr; n = n->next) {
    auto *groupNode = reinterpret_cast<PRESPsWriterGroupWaitNode *>(n);
    // Several threads can wait on one publisher at the same time; the semaphore tells their nodes
    // apart.
    if (groupNode->semaphore != given->sem) continue;
    // With two writers pending, the first callback takes the count from 2 to 1 and gives nothing;
    // the second reaches 0 and gives. Further callbacks would go below zero, which does not give
    // again.
    if (--groupNode->pendingWriterCount == 0 &&
        QEXOsapiSemaphore_give(groupNode->semaphore) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "give semaphore");
    }
    return;
  }
}

// Triggers the waiters of a writer that match the identity; null or the unknown identity stands
// for the waits on the whole writer. The nodes stay listed, because each waiting thread removes
// its own when it wakes.
int32_t PRESPsService_forceWaitForAcknowledgementsTrigger(PRESPsWriter *self, const PRESOriginalWriterInfo *identity,
                                                          REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_forceWaitForAcknowledgementsTrigger";
  PRES_precondition(SUB, METHOD, self == nullptr || worker == nullptr, "self == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRESPsService *service = PRESPsServiceEndpoint_getService(self);
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return 0);
  WriterRecord record(self, PRESPsServiceEndpointStateRule::Enabled, METHOD, worker,
                      PRES_PS_SERVICE_ENDPOINT_CURSOR_LOOKUP);
  PRESPsServiceWriterRW *rw = record.rw();
  if (rw == nullptr) return record.cursor() == nullptr ? 0 : PRES_RETCODE_ERROR;
  const bool forAll = identity == nullptr || PRESOriginalWriterInfo_isUnknown(identity);
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&rw->_ackWaiterList); n != nullptr;) {
    // Read before the trigger is called, so the walk does not depend on the node after the call.
    REDAInlineListNode *next = n->next;
    PRESPsServiceWriterAckWaiter *w = &nodeOf(n)->waiter;
    const bool nodeForAll = PRESOriginalWriterInfo_isUnknown(&w->identity);
    // The two kinds of wait are kept apart. An unknown or null identity fires the nodes that wait
    // for the whole writer and no others; the identity of a sample fires only the nodes that wait
    // for that sample.
    const bool matches = nodeForAll ? forAll : (!forAll && PRESOriginalWriterInfo_equal(&w->identity, identity));
    if (matches && w->triggerFunction != nullptr) {
      // Must be set before the call, as the publisher's callback reads the service from the node
      // and refuses to go on without it.
      w->service = service;
      // trigger points to the listener copied into the node at registration, so this changes that
      // node's copy alone.
      static_cast<PRESPsWriterWaitForListener *>(w->trigger)->param = service;
      w->triggerFunction(w, w->trigger, w->data, nullptr, worker);
    }
    n = next;
  }
  return PRES_RETCODE_OK;
}

// Returns 0 for a missing argument, service or cursor, and a return code otherwise. The number
// itself comes back in *count, which is meaningful only with OK.
int32_t PRESWriter_getSessionSampleCount(PRESPsWriter *self, int32_t *count, int32_t sessionId, REDAWorker *worker) {
  const char *const METHOD = "PRESWriter_getSessionSampleCount";
  PRES_precondition(SUB, METHOD, self == nullptr, "self == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, count == nullptr, "count == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, PRESPsServiceEndpoint_getService(self) == nullptr, "service == ((void *)0)", return 0);
  return askHistory(self, METHOD, "getSessionSampleCount", worker, [&](PRESPsServiceWriterRW *rw) {
    return PRESWriterHistoryDriver_getSessionSampleCount(rw->_whDriver, nullptr, count, sessionId) != 0;
  });
}

// The return code says whether the history could be asked; the answer is in *isAppAck. A sample
// not yet acknowledged therefore still gives OK.
int32_t PRESWriter_isSampleAppAck(PRESPsWriter *self, int32_t *isAppAck, const PRESOriginalWriterInfo *identity,
                                  REDAWorker *worker) {
  const char *const METHOD = "PRESWriter_isSampleAppAck";
  PRES_precondition(SUB, METHOD, self == nullptr, "self == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, isAppAck == nullptr, "isAppAck == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, identity == nullptr, "identity == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, PRESPsServiceEndpoint_getService(self) == nullptr, "service == ((void *)0)", return 0);
  return askHistory(self, METHOD, "isSampleAppAck", worker, [&](PRESPsServiceWriterRW *rw) {
    // Needed for the call but not passed on: a failure in the history reaches the caller as the
    // general error code.
    int32_t failReason = 0;
    return PRESWriterHistoryDriver_isSampleAppAck(rw->_whDriver, &failReason, isAppAck, identity) != 0;
  });
}

// Returns 1 with the number in *count, or 0 when the record cannot be opened, unlike the two
// functions above, which return codes.
int PRESPsWriter_getUnackedData(PRESPsWriter *writer, int32_t *failReason, int32_t *count, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_getUnackedData";
  if (failReason != nullptr) *failReason = PRES_RETCODE_ERROR;
  PRES_precondition(SUB, METHOD, writer == nullptr || count == nullptr || worker == nullptr,
                    "writer == ((void *)0) || count == ((void *)0) || worker == ((void *)0)", return 0);
  WriterRecord record(writer, PRESPsServiceEndpointStateRule::Enabled, METHOD, worker);
  PRESPsServiceWriterRW *rw = record.rw();
  if (rw == nullptr) return 0;
  // The virtual session is used whatever acknowledgement mode the writer has, so the number can
  // differ from the one a wait in another mode goes by.
  int32_t session = SESSION_VIRTUAL;
  PRESWriterHistoryDriver_getNonReclaimableCount(rw->_whDriver, count, 1, &session);
  return 1;
}

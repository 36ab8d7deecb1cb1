// The plug-in's timed events and the tokens that tie them to their owners.
//
// A token has one reference for its owner and one for its event lineage, the chain of generator
// records that run the owner's event one after another (a record that its callback keeps is the
// same lineage). Every post for a token happens under eventTokenMutex, and a withdrawal moves
// the lineage's record only while it waits in the generator's pending list: a record that the
// event thread has already gathered is left to its callback, which finds the token 'i'. So a
// lineage is never doubled, and its reference is dropped exactly once, by the callback that ends
// it. Records that never fire because the thread stopped go with eventTokenPool at plug-in
// cleanup.
#include <cstring>

#include "history/odbc_plugin.h"

namespace {

constexpr uint32_t SUB = WriterHistoryLog_SUBMODULE_ODBC;

// The whole storage identifies an event.
constexpr int32_t STORAGE_LENGTH = QEX_EVENT_LISTENER_STORAGE_SIZE;

class TokenLock {
 public:
  explicit TokenLock(WriterHistoryOdbcPlugin *me) : mutex_(me->eventTokenMutex) {
    ok_ = QEXOsapiSemaphore_take(mutex_, nullptr) == QEX_OSAPI_SEMAPHORE_STATUS_OK;
  }
  ~TokenLock() {
    if (ok_) {
      QEXOsapiSemaphore_give(mutex_);
    }
  }
  TokenLock(const TokenLock &) = delete;
  TokenLock &operator=(const TokenLock &) = delete;
  bool ok() const { return ok_; }

 private:
  QEXOsapiSemaphore *mutex_;
  bool ok_;
};

// Drops one reference under the token lock; the last one returns the token to its pool.
void releaseTokenEA(WriterHistoryOdbcPlugin *me, WriterHistoryOdbcEventToken *token) {
  if (--token->referenceCount == 0) {
    REDAFastBufferPool_returnBuffer(me->eventTokenPool, token);
  }
}

QEXEventGeneratorListenerStorage makeStorage(void *owner, WriterHistoryOdbcEventToken *token,
                                             WriterHistoryOdbcPlugin *me, REDAExclusiveArea *ea) {
  const WriterHistoryOdbcEventStorage words = {owner, token, me, ea};
  QEXEventGeneratorListenerStorage storage;
  std::memcpy(&storage, &words, sizeof storage);
  return storage;
}

WriterHistoryOdbcEventStorage *eventStorage(QEXEventGeneratorListenerStorage *storage) {
  static_assert(alignof(WriterHistoryOdbcEventStorage) <= alignof(QEXEventGeneratorListenerStorage));
  return reinterpret_cast<WriterHistoryOdbcEventStorage *>(storage);
}

}  // namespace

int WriterHistoryOdbcPlugin_createEventToken(WriterHistoryOdbcEventToken **token_out, WriterHistoryOdbcPlugin *me) {
  const char *const METHOD_NAME = "WriterHistoryOdbcPlugin_createEventToken";
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD_NAME, token_out == ((void *)0) || me == ((void *)0),
                      return 0);
  *token_out = static_cast<WriterHistoryOdbcEventToken *>(REDAFastBufferPool_getBuffer(me->eventTokenPool));
  if (*token_out == nullptr) {
    QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_GET_FAILURE_s,
                "event token");
    return 0;
  }
  TokenLock lock(me);
  (*token_out)->state = WRITERHISTORY_ODBC_EVENT_TOKEN_IDLE;
  (*token_out)->referenceCount = 1;
  return 1;
}

int WriterHistoryOdbcPlugin_scheduleEvent(WriterHistoryOdbcPlugin *me, WriterHistoryOdbcEventToken *token,
                                          const QEXNtpTime *time, QEXEventGeneratorListener *listener, void *owner,
                                          REDAExclusiveArea *ea, const char *method_in) {
  const char *const METHOD_NAME = "WriterHistoryOdbcPlugin_scheduleEvent";
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD_NAME,
                      me == ((void *)0) || token == ((void *)0) || time == ((void *)0) || listener == ((void *)0) ||
                          listener->onEvent == ((void *)0) || me->eventGenerator == ((void *)0),
                      return 0);
  TokenLock lock(me);
  if (!lock.ok()) {
    WriterHistoryOdbcPlugin_logError(method_in, "take event token mutex");
    return 0;
  }
  // One lineage per token: a second schedule would double it.
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD_NAME, token->state != 'i', return 0);
  const QEXEventGeneratorListenerStorage storage = makeStorage(owner, token, me, ea);
  const QEXNtpTime snooze = {0, 0};
  if (!me->eventGenerator->postEvent(me->eventGenerator, time, &snooze, listener, &storage, STORAGE_LENGTH)) {
    WriterHistoryOdbcPlugin_logError(method_in, "post event");
    return 0;
  }
  token->state = WRITERHISTORY_ODBC_EVENT_TOKEN_SCHEDULED;
  ++token->referenceCount;
  return 1;
}

int WriterHistoryOdbcPlugin_withdrawEventToken(WriterHistoryOdbcPlugin *me, WriterHistoryOdbcEventToken **token,
                                               QEXEventGeneratorListener *listener, void *owner,
                                               REDAExclusiveArea *ea, const char *method_in) {
  const char *const METHOD_NAME = "WriterHistoryOdbcPlugin_withdrawEventToken";
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD_NAME, me == ((void *)0) || token == ((void *)0),
                      return 0);
  WriterHistoryOdbcEventToken *t = *token;
  if (t == nullptr) {
    return 1;
  }
  *token = nullptr;
  TokenLock lock(me);
  if (!lock.ok()) {
    // Without the lock the token can be neither read nor released: it stays with the pool.
    WriterHistoryOdbcPlugin_logError(method_in, "take event token mutex");
    return 0;
  }
  int result = 1;
  if (t->state == WRITERHISTORY_ODBC_EVENT_TOKEN_SCHEDULED) {
    t->state = WRITERHISTORY_ODBC_EVENT_TOKEN_IDLE;
    QEXEventActiveGenerator *g = me->eventGenerator;
    if (g != nullptr && listener != nullptr) {
      // Under the generator's (recursive) mutex the lineage's record cannot move between its
      // lists: bring it forward only while it is pending; once gathered, its callback is due now.
      const QEXEventGeneratorListenerStorage storage = makeStorage(owner, t, me, ea);
      if (QEXOsapiSemaphore_take(g->mutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
        WriterHistoryOdbcPlugin_logError(method_in, "post event");
        result = 0;
      } else {
        if (QEXEventGenerator_findEventInListEA(&g->eventList, listener, &storage, STORAGE_LENGTH) != nullptr) {
          const QEXNtpTime zero = {0, 0};
          if (!g->postEvent(g, &zero, &zero, listener, &storage, STORAGE_LENGTH)) {
            WriterHistoryOdbcPlugin_logError(method_in, "post event");
            result = 0;
          }
        }
        QEXOsapiSemaphore_give(g->mutex);
      }
    }
  }
  releaseTokenEA(me, t);
  return result;
}

int32_t WriterHistoryOdbcPlugin_getEventTokenCount(WriterHistoryOdbcPlugin *me) {
  REDAFastBufferPoolInfo info{};
  REDAFastBufferPool_getInfo(me->eventTokenPool, &info);
  return info.buffersInUse;
}

WriterHistoryOdbcEventEntry WriterHistoryOdbcPlugin_enterEvent(WriterHistoryOdbcEventStorage *storage,
                                                               REDAWorker *worker, const char *method_in) {
  WriterHistoryOdbcPlugin *me = storage->plugin;
  WriterHistoryOdbcEventToken *token = storage->token;
  {
    TokenLock lock(me);
    if (!lock.ok()) {
      // The token cannot be read: the event ends without touching anything.
      WriterHistoryOdbcPlugin_logError(method_in, "take event token mutex");
      return WRITERHISTORY_ODBC_EVENT_FAILED;
    }
    if (token->state != WRITERHISTORY_ODBC_EVENT_TOKEN_SCHEDULED) {
      releaseTokenEA(me, token);
      return WRITERHISTORY_ODBC_EVENT_WITHDRAWN;
    }
    // The owner is alive while its token is 'o', and so is its area; the reference keeps the area
    // while this thread waits for it, however the owner ends meanwhile.
    REDAExclusiveArea_addReference(storage->ea);
  }
  int32_t failReason = 0;
  if (!REDAWorker_enterExclusiveArea(worker, &failReason, storage->ea)) {
    WriterHistoryOdbcPlugin_logFatal(method_in, "enter EA");
    {
      TokenLock lock(me);
      REDAExclusiveArea_removeReference(storage->ea);
      releaseTokenEA(me, token);
    }
    return WRITERHISTORY_ODBC_EVENT_FAILED;
  }
  bool withdrawn = false;
  {
    TokenLock lock(me);
    withdrawn = token->state != WRITERHISTORY_ODBC_EVENT_TOKEN_SCHEDULED;
  }
  if (withdrawn) {
    // The owner withdrew while this thread waited: nothing of it is read.
    WriterHistoryOdbcPlugin_leaveEvent(storage, 0, worker, method_in);
    return WRITERHISTORY_ODBC_EVENT_WITHDRAWN;
  }
  return WRITERHISTORY_ODBC_EVENT_ENTERED;
}

int32_t WriterHistoryOdbcPlugin_leaveEvent(WriterHistoryOdbcEventStorage *storage, int reschedule_in,
                                           REDAWorker *worker, const char *method_in) {
  WriterHistoryOdbcPlugin *me = storage->plugin;
  int32_t failReason = 0;
  int keep = reschedule_in;
  if (!REDAWorker_leaveExclusiveArea(worker, &failReason, storage->ea)) {
    WriterHistoryOdbcPlugin_logFatal(method_in, "leave EA");
    keep = 0;
  }
  TokenLock lock(me);
  REDAExclusiveArea_removeReference(storage->ea);
  if (!keep) {
    releaseTokenEA(me, storage->token);
  }
  return keep;
}

int32_t HistoryOdbcPlugin_onCommitTransactionEvent(QEXEventGeneratorListener * /*listener*/, QEXNtpTime *newTime,
                                                   QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                   const QEXNtpTime * /*time*/, const QEXNtpTime * /*snooze*/,
                                                   QEXEventGeneratorListenerStorage *listenerStorage,
                                                   REDAWorker *worker) {
  const char *const METHOD_NAME = "HistoryOdbcPlugin_onCommitTransactionEvent";
  WriterHistoryOdbcEventStorage *storage = eventStorage(listenerStorage);
  if (WriterHistoryOdbcPlugin_enterEvent(storage, worker, METHOD_NAME) != WRITERHISTORY_ODBC_EVENT_ENTERED) {
    return 0;
  }
  auto *connection = static_cast<WriterHistoryOdbcDatabaseConnection *>(storage->owner);
  // A failed commit is not reported: the changes stay pending for the next one.
  const SQLRETURN rc = connection->driver.SQLTransact(SQL_NULL_HENV, connection->manualCommitConnection, SQL_COMMIT);
  WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_DBC,
                                          connection->manualCommitConnection, connection, 0, 0, METHOD_NAME,
                                          "commit transaction");
  connection->pendingChanges = 0;
  const QEXNtpTime period = connection->checkpointPeriod;
  if (!WriterHistoryOdbcPlugin_leaveEvent(storage, 1, worker, METHOD_NAME)) {
    return 0;
  }
  *newTime = QEXEventGenerator_computeDeadline(*now, period);
  *newSnooze = {0, 0};
  return 1;
}

void WriterHistoryOdbcPlugin_onGeneratorWakeup(QEXEventActiveGenerator * /*generator*/, void *param,
                                               REDAWorker * /*worker*/) {
  auto *me = static_cast<WriterHistoryOdbcPlugin *>(param);
  if (QEXOsapiSemaphore_give(me->eventSemaphore) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    WriterHistoryOdbcPlugin_logError("WriterHistoryOdbcPlugin_onGeneratorWakeup", "give event semaphore");
  }
}

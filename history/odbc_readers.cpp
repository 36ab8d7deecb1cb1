// Remote readers and durable subscriptions of the database-kept writer history: what the driver
// tells the history about the readers it serves and the subscriptions it must satisfy. The
// managers hold readers and subscriptions; this file prepares each new reader's batch lookup,
// decides when a change must be swept into the rows, commits, and keeps the error-state rules.
#include <sqlext.h>

#include <cstring>

#include "history/durable_subscription.h"
#include "history/odbc_app_ack.h"
#include "history/odbc_history_internal.h"
#include "history/odbc_lookup.h"
#include "history/odbc_row_statements.h"
#include "history/remote_reader_manager.h"

namespace {

using History = WriterHistoryOdbcHistory;

constexpr int32_t OK = ZOVA_WRITERHISTORY_RETCODE_OK;
constexpr int32_t PRECONDITION = ZOVA_WRITERHISTORY_RETCODE_PRECONDITION;
constexpr int32_t FAILURE = ZOVA_WRITERHISTORY_RETCODE_FAILURE;

// The acknowledgement mode of a reader that acknowledges only by the reliable protocol.
constexpr int32_t PROTOCOL_ACKNOWLEDGMENT_MODE = 0;

void fatal(const char *method, const char *text) { WHODBC_FATAL(method, QEX_LOG_ANY_FAILURE_s, text); }

int32_t failWithErrorState(History *me, const char *method, const char *text) {
  fatal(method, text);
  me->inErrorState.store(1);
  return FAILURE;
}

// The repair every operation below runs before it touches the counters; a failed repair leaves the
// history in its error state.
bool repaired(History *me, const char *method) {
  if (WriterHistoryOdbc_repairState(me, method)) {
    return true;
  }
  me->inErrorState.store(1);
  return false;
}

bool isZeroTime(const QEXNtpTime &t) { return t.sec == 0 && t.frac == 0; }

}  // namespace

int32_t WriterHistoryOdbcPlugin_removeRemoteReader(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                   ZOVA_WriterHistory_Handle *history_in,
                                                   const MIGRtpsGuid *remoteReaderGuid,
                                                   const MIGRtpsGuid *remoteReaderVirtualGuid, int32_t ackMode,
                                                   int32_t /*sessionId*/) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_removeRemoteReader";
  WHODBC_PRECONDITION(METHOD,
                      self == ((void *)0) || history_in == ((void *)0) || remoteReaderGuid == ((void *)0) ||
                          self->classId != (2),
                      return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, remoteReaderVirtualGuid == ((void *)0), return PRECONDITION);
  if (samplesReusable_out != nullptr) {
    *samplesReusable_out = 0;
  }
  History *me = static_cast<History *>(history_in);
  if (ackMode == PROTOCOL_ACKNOWLEDGMENT_MODE) {
    // Only a protocol-only reader of a durable subscription is registered. It leaves with its last
    // match, batch lookup and all, instead of staying for the life of the history; nothing it
    // acknowledged waits in the rows, so no sweep follows.
    WriterHistoryRemoteReaderManager *readers = me->remoteReaderManager;
    WriterHistoryRemoteReader *reader =
        readers == nullptr ? nullptr
                           : WriterHistoryRemoteReaderManager_findRemoteReader(readers, remoteReaderVirtualGuid, 0);
    if (reader != nullptr && !reader->isAppAck) {
      WriterHistoryRemoteReaderManager_removeRemoteReader(readers, remoteReaderVirtualGuid, nullptr, 0);
    }
    return OK;
  }
  if (WriterHistoryOdbc_refuseInErrorState(me, METHOD)) {
    return FAILURE;
  }
  if (!repaired(me, METHOD)) {
    return FAILURE;
  }
  WriterHistoryRemoteReaderManager *readers = me->remoteReaderManager;
  if (readers == nullptr) {
    return OK;
  }
  WriterHistoryRemoteReaderManager_removeRemoteReader(readers, remoteReaderVirtualGuid, nullptr, 0);
  if (WriterHistoryRemoteReaderManager_getAppAckRemoteReaderCount(readers) > 0 &&
      !WriterHistoryRemoteReaderManager_updateAppAckState(readers, nullptr)) {
    return failWithErrorState(me, METHOD, "update app ack state");
  }
  // Without application-acknowledging readers left, the sweep takes each queued writer's whole
  // known range as acknowledged.
  if (WriterHistoryOdbcPlugin_changeAppAckState(me, samplesReusable_out, 1) != OK) {
    return failWithErrorState(me, METHOD, "change app ack state");
  }
  return OK;
}

int32_t WriterHistoryOdbcPlugin_assertRemoteReader(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                   ZOVA_WriterHistory_Handle *history_in,
                                                   const MIGRtpsGuid *remoteReaderGuid,
                                                   const MIGRtpsGuid *remoteReaderVirtualGuid,
                                                   const char *durableSubscriptionName, int32_t isAppAckReader,
                                                   int32_t sessionId, int32_t active) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_assertRemoteReader";
  WHODBC_PRECONDITION(METHOD,
                      self == ((void *)0) || history_in == ((void *)0) || remoteReaderVirtualGuid == ((void *)0) ||
                          self->classId != (2),
                      return PRECONDITION);
  if (samplesReusable_out != nullptr) {
    *samplesReusable_out = 0;
  }
  History *me = static_cast<History *>(history_in);
  // The name comes from the peer. One that does not fit the subscription records cannot name a
  // subscription of this history: the reader is served without it.
  if (WriterHistoryDurableSubscription_isNameTooLong(durableSubscriptionName)) {
    QEXLog_emit(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_ODBC, QEXLog_LEVEL_WARNING, METHOD,
                &QEX_LOG_ANY_FAILURE_s,
                "durable subscription name longer than 255 characters: remote reader asserted without it");
    durableSubscriptionName = nullptr;
  }
  const bool appAck = isAppAckReader != PROTOCOL_ACKNOWLEDGMENT_MODE;
  if (!appAck) {
    me->ownVirtualWriterUnused = 0;
    if (durableSubscriptionName == nullptr) {
      return OK;
    }
  }
  WriterHistoryRemoteReaderManager *readers = me->remoteReaderManager;
  if (readers == nullptr) {
    return OK;
  }
  if (WriterHistoryOdbc_refuseInErrorState(me, METHOD)) {
    return FAILURE;
  }
  if (!repaired(me, METHOD)) {
    return FAILURE;
  }
  if (!active) {
    if (WriterHistoryOdbcPlugin_removeRemoteReader(self, samplesReusable_out, history_in, remoteReaderGuid,
                                                   remoteReaderVirtualGuid, appAck ? 1 : 0, sessionId) != OK) {
      return failWithErrorState(me, METHOD, "remove virtual reader");
    }
    return OK;
  }
  int reason = 0;
  int existed = 0;
  WriterHistoryRemoteReader *reader = WriterHistoryRemoteReaderManager_assertRemoteReader(
      readers, &reason, &existed, remoteReaderGuid, remoteReaderVirtualGuid, durableSubscriptionName, appAck ? 1 : 0);
  if (reader == nullptr) {
    WHODBC_FATAL(METHOD, QEX_LOG_ASSERT_FAILURE_s, "virtual reader");
    if (reason == WRITERHISTORY_REASON_LIMIT) {
      // The manager is full: this reader stays unregistered and the history goes on.
      return OK;
    }
    me->inErrorState.store(1);
    return FAILURE;
  }
  if (existed || reader->findSampleStmt != nullptr) {
    return OK;
  }
  // A new reader: its batch lookup.
  if (!WriterHistoryOdbcPlugin_createFindSampleStatement(me, &reader->findSampleStmt, 0)) {
    WHODBC_FATAL(METHOD, QEX_LOG_CREATION_FAILURE_s, "find sample");
    me->inErrorState.store(1);
    return FAILURE;
  }
  WriterHistoryOdbcReaderCursor_setOpen(reader, false);
  return OK;
}

int32_t WriterHistoryOdbcPlugin_setDurableSubscriptions(ZOVA_WriterHistory_Plugin *self,
                                                        int32_t *samplesReusable_out,
                                                        ZOVA_WriterHistory_Handle *history_in,
                                                        const ZOVA_WriterHistory_DurableSubscription *groups,
                                                        int32_t length) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_setDurableSubscriptions";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0) || history_in == ((void *)0) || self->classId != (2),
                      return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, length < 0 || (groups == ((void *)0) && length > 0), return PRECONDITION);
  for (int32_t i = 0; i < length; ++i) {
    WHODBC_PRECONDITION(METHOD, groups[i].name == ((void *)0), return PRECONDITION);
  }
  if (samplesReusable_out != nullptr) {
    *samplesReusable_out = 0;
  }
  History *me = static_cast<History *>(history_in);
  if (WriterHistoryOdbc_refuseInErrorState(me, METHOD)) {
    return FAILURE;
  }
  WriterHistoryDurableSubscriptionManager *subscriptions = me->durableSubscriptionManager;
  if (!me->property.supportsRequiredSubscriptions || subscriptions == nullptr) {
    return OK;
  }
  if (!repaired(me, METHOD)) {
    return FAILURE;
  }
  for (int32_t i = 0; i < length; ++i) {
    if (WriterHistoryDurableSubscriptionManager_assertDurSub(subscriptions, nullptr, groups[i].name,
                                                             groups[i].quorumCount) == nullptr) {
      WHODBC_FATAL(METHOD, QEX_LOG_ASSERT_FAILURE_s, "durable subscription");
      me->inErrorState.store(1);
      return FAILURE;
    }
  }
  bool removed = false;
  WriterHistoryDurableSubscription *d = WriterHistoryDurableSubscriptionManager_getFirstDurSub(subscriptions);
  while (d != nullptr) {
    WriterHistoryDurableSubscription *next = WriterHistoryDurableSubscriptionManager_getNextDurSub(subscriptions);
    bool listed = false;
    for (int32_t i = 0; i < length && !listed; ++i) {
      listed = std::strcmp(groups[i].name, d->name) == 0;
    }
    if (!listed) {
      WriterHistoryDurableSubscriptionManager_removeDurSub(subscriptions, nullptr, d);
      removed = true;
    }
    d = next;
  }
  if (removed) {
    if (WriterHistoryDurableSubscriptionManager_getDurSubCount(subscriptions) > 0 &&
        !WriterHistoryDurableSubscriptionManager_updateDurAckState(subscriptions, nullptr)) {
      return failWithErrorState(me, METHOD, "update dur ack state");
    }
    if (WriterHistoryOdbcPlugin_changeDurAckState(me, samplesReusable_out, 1, 1) != OK) {
      return failWithErrorState(me, METHOD, "change dur ack state");
    }
  }
  if (me->durableSubscriptionMaxIntervals > 0 &&
      !WriterHistoryDurableSubscriptionManager_syncDurSubWithDb(subscriptions)) {
    fatal(METHOD, "synchronize dur sub with DB");
    // What ran before stays valid: it is committed so that no write of this operation stays open.
    (void)WriterHistoryOdbcPlugin_commitIfSeparate(me->connection, METHOD);
    return FAILURE;
  }
  if (!WriterHistoryOdbcPlugin_commitIfSeparate(me->connection, METHOD)) {
    me->inErrorState.store(1);
    return FAILURE;
  }
  return OK;
}

int32_t WriterHistoryOdbcPlugin_getDurableSubscriptionInfo(ZOVA_WriterHistory_Plugin *self,
                                                           WriterHistoryDurableSubscription **durSub_out,
                                                           ZOVA_WriterHistory_Handle *history_in,
                                                           const char *durSubName) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_getDurableSubscriptionInfo";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0) || durSub_out == ((void *)0) || history_in == ((void *)0),
                      return PRECONDITION);
  *durSub_out = nullptr;
  History *me = static_cast<History *>(history_in);
  if (!me->property.supportsRequiredSubscriptions || me->durableSubscriptionManager == nullptr) {
    return OK;
  }
  if (WriterHistoryOdbc_refuseInErrorState(me, METHOD)) {
    return FAILURE;
  }
  if (durSubName != nullptr && !WriterHistoryDurableSubscription_isNameTooLong(durSubName)) {
    *durSub_out = WriterHistoryDurableSubscriptionManager_findDurSub(me->durableSubscriptionManager, durSubName);
  }
  if (*durSub_out == nullptr) {
    QEXLog_emit(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_ODBC, QEXLog_LEVEL_WARNING, METHOD,
                &QEX_LOG_ANY_FAILURE_s, "found durable subscription");
  }
  return OK;
}

int32_t WriterHistoryOdbcPlugin_setDurableSubscriptionInfo(ZOVA_WriterHistory_Plugin *self,
                                                           ZOVA_WriterHistory_Handle *history_in,
                                                           WriterHistoryDurableSubscription *durSub_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_setDurableSubscriptionInfo";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0) || durSub_in == ((void *)0) || history_in == ((void *)0),
                      return PRECONDITION);
  History *me = static_cast<History *>(history_in);
  WriterHistoryDurableSubscriptionManager *subscriptions = me->durableSubscriptionManager;
  if (!me->property.supportsRequiredSubscriptions || subscriptions == nullptr) {
    return OK;
  }
  if (WriterHistoryOdbc_refuseInErrorState(me, METHOD)) {
    return FAILURE;
  }
  // The record comes from the application: its name is read only within its field.
  WriterHistoryDurableSubscription *d =
      WriterHistoryDurableSubscription_isNameTooLong(durSub_in->name)
          ? nullptr
          : WriterHistoryDurableSubscriptionManager_findDurSub(subscriptions, durSub_in->name);
  if (d == nullptr) {
    WHODBC_ERROR(METHOD, QEX_LOG_ANY_FAILURE_s, "found durable subscription");
    return FAILURE;
  }
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&durSub_in->virtualWriterList); n != nullptr; n = n->next) {
    auto *state = reinterpret_cast<WriterHistoryDurableSubscriptionVirtualWriter *>(n);
    if (!WriterHistoryDurableSubscriptionManager_updateDurSubAckState(subscriptions, d, nullptr, &state->virtualGuid,
                                                                      nullptr, &state->ackSnIntervalList)) {
      return failWithErrorState(me, METHOD, "update durable subscription ack state");
    }
  }
  if (isZeroTime(me->ackPeriod)) {
    // The sweep writes what the subscriptions acknowledged at the last computation: compute it
    // first, or what was just set would wait for some later acknowledgement.
    if (!WriterHistoryDurableSubscriptionManager_updateDurAckState(subscriptions, nullptr)) {
      return failWithErrorState(me, METHOD, "update dur ack state");
    }
    if (WriterHistoryOdbcPlugin_changeDurAckState(me, nullptr, 1, 0) != OK) {
      return failWithErrorState(me, METHOD, "change dur ack state");
    }
  }
  // The subscription's rows were written on the manual-commit connection; with a positive
  // "ack_period" no sweep follows to commit them.
  if (!WriterHistoryOdbcPlugin_commitIfSeparate(me->connection, METHOD)) {
    me->inErrorState.store(1);
    return FAILURE;
  }
  return OK;
}

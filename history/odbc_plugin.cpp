/*
 * Builds, configures and tears down the plug-in record through which a writer history reaches its
 * ODBC-backed operations. Creation zeroes the record, fills its method table and makes the
 * mutexes, pools and connection list; initialization then stores the mutex time-out and, if a
 * context is given, starts the event thread. Destruction and a failed creation share one cleanup
 * routine, which relies on null fields to know what was never made. The event thread must end
 * before anything it can reach is released, so cleanup stops there if the thread cannot be
 * stopped. A few operations at the end only return a fixed code.
 */
#include "history/odbc_plugin.h"

#include <cstring>

#include "containers/skiplist_default_allocator.h"
#include "history/odbc_add.h"
#include "history/odbc_app_ack.h"
#include "history/odbc_history.h"
#include "history/odbc_history_internal.h"
#include "history/odbc_instances.h"
#include "history/odbc_lifespan.h"
#include "history/odbc_reclaim.h"
#include "history/odbc_lookup.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = WriterHistoryLog_SUBMODULE_ODBC;
// Stamped into the record by fillMethodTable. initialize and destroy compare classId with the
// literal 2 before they cast, so this constant and those checks must agree.
constexpr int32_t CLASS_ID = ZOVA_WRITERHISTORY_ODBC_CLASS_ID;

// The connection list's node allocator: maximum level 31, 10 nodes made at once.
constexpr int8_t CONNECTION_LIST_LEVEL_MAX = 31;
constexpr int32_t CONNECTION_LIST_NODES_INITIAL = 10;

// Growth initial 2, unlimited, the pool's own increment, zeroed buffers.
REDAFastBufferPool *newPool(size_t size, size_t alignment, int multiThreaded) {
  REDAFastBufferPoolProperty p = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  p.growth = {2, -1, -1};
  // Only the event token pool asks for multi-threaded access, because the event thread returns
  // tokens to it. The history and connection pools pass 0 and depend on pluginMutex instead.
  p.multiThreadedAccess = multiThreaded;
  p.zeroBufferContent = 1;
  return REDAFastBufferPool_new(static_cast<int32_t>(size), static_cast<int32_t>(alignment), &p);
}

// Fills the interface that callers dispatch through. The record was zeroed beforehand, so a slot
// with no assignment here stays null; a new operation in the interface needs its line here too.
void fillMethodTable(ZOVA_WriterHistory_Plugin *p) {
  p->classId = CLASS_ID;
  p->create_history = WriterHistoryOdbcPlugin_createHistory;
  p->destroy_history = WriterHistoryOdbcPlugin_destroyHistory;
  p->add_sample = WriterHistoryOdbcPlugin_addSample;
  p->add_batch_sample_group = WriterHistoryOdbcPlugin_addBatchSampleGroup;
  // This slot is filled although the operation is not supported: a caller gets a return code
  // instead of meeting a null pointer.
  p->add_historical_sample = WriterHistoryOdbcPlugin_addHistoricalSample;
  p->return_sample_loan = WriterHistoryOdbcPlugin_returnSampleLoan;
  p->find_sample = WriterHistoryOdbcPlugin_findSample;
  p->get_first_available_sn = WriterHistoryOdbcPlugin_getFirstAvailableSn;
  p->get_last_available_sn = WriterHistoryOdbcPlugin_getLastAvailableSn;
  p->get_first_non_reclaimable_sn = WriterHistory_getFirstNonReclaimableSn;
  p->check_sample_keep_duration = WriterHistoryOdbcPlugin_checkSampleKeepDuration;
  p->change_first_non_reclaimable_sn = WriterHistory_changeFirstNonReclaimableSn;
  p->make_sample_reclaimable = WriterHistoryOdbcPlugin_makeSampleReclaimable;
  p->get_non_reclaimable_samples_count = WriterHistoryOdbcPlugin_getNonReclaimableSamplesCount;
  p->get_app_ack_non_reclaimable_samples_count = WriterHistoryOdbcPlugin_getAppAckNonReclaimableSamplesCount;
  p->set_lifespan = WriterHistoryOdbcPlugin_setLifespan;
  p->prune_lifespan_expired_samples = WriterHistoryOdbcPlugin_pruneLifespanExpiredSamples;
  p->begin_coherent_changes = WriterHistoryOdbcPlugin_beginCoherentChanges;
  p->begin_sample_iteration = WriterHistoryOdbcPlugin_beginSampleIteration;
  p->next_sample = WriterHistoryOdbcPlugin_nextSample;
  p->end_sample_iteration = WriterHistoryOdbcPlugin_endSampleIteration;
  p->register_instance = WriterHistoryOdbcPlugin_registerInstance;
  p->unregister_instance = WriterHistoryOdbcPlugin_unregisterInstance;
  p->find_instance = WriterHistoryOdbcPlugin_findInstance;
  p->return_instance_loan = WriterHistoryOdbcPlugin_returnInstanceLoan;
  p->set_deadline = WriterHistoryOdbcPlugin_setDeadline;
  p->set_sample_keep_duration = WriterHistoryOdbcPlugin_setSampleKeepDuration;
  p->scale_sample_keep_duration = WriterHistoryOdbcPlugin_scaleSampleKeepDuration;
  p->check_deadline = WriterHistoryOdbcPlugin_checkDeadline;
  p->begin_instance_iteration = WriterHistoryOdbcPlugin_beginInstanceIteration;
  p->next_instance = WriterHistoryOdbcPlugin_nextInstance;
  p->end_instance_iteration = WriterHistoryOdbcPlugin_endInstanceIteration;
  p->flush_batch = WriterHistoryOdbcPlugin_flushBatch;
  p->initialize = WriterHistoryOdbcPlugin_initialize;
  p->destroy = WriterHistoryOdbcPlugin_destroy;
  p->get_statistics = WriterHistoryOdbcPlugin_getStatistics;
  p->set_statistics = WriterHistoryOdbcPlugin_setStatistics;
  p->get_batch_in_progress = WriterHistoryOdbcPlugin_getBatchInProgress;
  p->get_next_sn = WriterHistoryOdbcPlugin_getNextSn;
  p->get_last_available_virtual_sn = WriterHistoryOdbcPlugin_getLastAvailableVirtualSn;
  p->set_sample_keep_duration_mode = WriterHistoryOdbcPlugin_setSampleKeepDurationMode;
  p->get_serialization_buffer = WriterHistoryOdbcPlugin_getSerializationBuffer;
  p->return_serialization_buffer = WriterHistoryOdbcPlugin_returnSerializationBuffer;
  p->purge_instance = WriterHistoryOdbcPlugin_purgeInstance;
  p->assert_remote_reader = WriterHistoryOdbcPlugin_assertRemoteReader;
  // Slot and function names differ here, as they do for get_virtual_writer_info_list; search for
  // the function name to find the implementation.
  p->remove_app_ack_reader = WriterHistoryOdbcPlugin_removeRemoteReader;
  p->assert_app_ack = WriterHistoryOdbcPlugin_assertAppAck;
  p->set_durable_subscriptions = WriterHistoryOdbcPlugin_setDurableSubscriptions;
  p->get_durable_subscription_info = WriterHistoryOdbcPlugin_getDurableSubscriptionInfo;
  p->set_durable_subscription_info = WriterHistoryOdbcPlugin_setDurableSubscriptionInfo;
  p->get_virtual_writer_info_list = WriterHistoryOdbcPlugin_getWriterInfo;
  p->set_autopurge_instance_on_unregister_delay = WriterHistoryOdbcPlugin_setAutopurgeInstanceOnUnregisterDelay;
  p->set_autopurge_instance_on_dispose_delay = WriterHistoryOdbcPlugin_setAutopurgeInstanceOnDisposeDelay;
  p->is_sample_app_ack = WriterHistoryOdbcPlugin_isSampleAppAck;
  p->get_session_sample_count = WriterHistoryOdbcPlugin_getSessionSampleCount;
  p->get_crypto_tokens = WriterHistoryOdbcPlugin_getCryptoTokens;
  p->return_crypto_tokens = WriterHistoryOdbcPlugin_returnCryptoTokens;
}

// The cast works because parent is the first field of the record, so both pointers hold the same
// address. It checks nothing itself: callers test for null and for the class id first.
WriterHistoryOdbcPlugin *odbcPlugin(ZOVA_WriterHistory_Plugin *self) {
  return reinterpret_cast<WriterHistoryOdbcPlugin *>(self);
}

}  // namespace

void WriterHistoryOdbcPlugin_logError(const char *method_in, const char *text_in) {
  QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, method_in, &QEX_LOG_ANY_FAILURE_s, text_in);
}

// Passes the same level as the plain form; only the emit function makes the message fatal.
void WriterHistoryOdbcPlugin_logFatal(const char *method_in, const char *text_in) {
  QEXLog_emitFatal(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, method_in, &QEX_LOG_ANY_FAILURE_s, text_in);
}

// Any status other than OK counts as failure, a time-out included. After a 0 the mutex is not
// held, so the caller must not give it back.
int WriterHistoryOdbcPlugin_takeMutex(WriterHistoryOdbcPlugin *me, const char *method_in) {
  if (QEXOsapiSemaphore_take(me->pluginMutex, &me->mutexTimeout) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    WriterHistoryOdbcPlugin_logError(method_in, "take plugin mutex");
    return 0;
  }
  return 1;
}

int WriterHistoryOdbcPlugin_giveMutex(WriterHistoryOdbcPlugin *me, const char *method_in) {
  if (QEXOsapiSemaphore_give(me->pluginMutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    WriterHistoryOdbcPlugin_logError(method_in, "give plugin mutex");
    return 0;
  }
  return 1;
}

// Returns 0 on success, 1 for a null plugin_out and 2 when a resource cannot be made. The output
// is set to null early and receives the record only after the last step, so a caller never sees a
// half-built plug-in.
int32_t ZOVA_WriterHistory_OdbcPlugin_create(ZOVA_WriterHistory_Plugin **plugin_out) {
  const char *const METHOD_NAME = "ZOVA_WriterHistory_OdbcPlugin_create";
  // The macro is given the condition that breaks the rule, not the one that must hold, followed by
  // the action to take then.
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD_NAME, plugin_out == ((void *)0), return 1);
  *plugin_out = nullptr;
  WriterHistoryOdbcPlugin *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct WriterHistoryOdbcPlugin") == nullptr) {
    QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MALLOC_FAILURE_l,
                static_cast<unsigned long>(sizeof(WriterHistoryOdbcPlugin)));
    return 2;
  }
  // Cleanup decides what to release by testing fields for null, so every field has to be null
  // before the first step that can fail.
  std::memset(static_cast<void *>(me), 0, sizeof(*me));
  fillMethodTable(&me->parent);
  // Gives takeMutex a usable limit of 10 seconds even before initialize has run.
  me->mutexTimeout = WRITERHISTORY_ODBC_MUTEX_TIMEOUT_DEFAULT;
  const char *failure = nullptr;
  // Pool and list failures are logged in the fatal form; the two mutex branches clear this flag to
  // get the plain one.
  bool fatal = true;
  // Each condition in the chain makes one resource, and the next is tried only if it succeeded. If
  // historyPool fails, for example, connectionPool and connectionList are still null, and cleanup
  // releases just the token pool and the two mutexes.
  me->pluginMutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (me->pluginMutex == nullptr) {
    // In a log, this text means that pluginMutex could not be made.
    failure = "create connection mutex";
    fatal = false;
  } else if ((me->eventTokenMutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr)) == nullptr) {
    failure = "create event token mutex";
    fatal = false;
  } else if ((me->eventTokenPool = newPool(sizeof(WriterHistoryOdbcEventToken), alignof(WriterHistoryOdbcEventToken),
                                           1)) == nullptr) {
    failure = "allocate event token buffer pool";
  } else if ((me->historyPool = newPool(sizeof(WriterHistoryOdbcHistory), alignof(WriterHistoryOdbcHistory), 0)) ==
             nullptr) {
    failure = "allocate writer history handle buffer pool";
  } else if ((me->connectionPool = newPool(sizeof(WriterHistoryOdbcDatabaseConnection),
                                           alignof(WriterHistoryOdbcDatabaseConnection), 0)) == nullptr) {
    failure = "allocate database connection buffer pool";
  } else if (!REDASkiplist_newDefaultAllocator(&me->connectionListDescription, CONNECTION_LIST_LEVEL_MAX,
                                               CONNECTION_LIST_NODES_INITIAL) ||
             (me->connectionList = REDASkiplist_new(&me->connectionListDescription,
                                                    WriterHistoryOdbcPlugin_compareDatabaseConnections, nullptr, 0,
                                                    0)) == nullptr) {
    // Covers both the node allocator and the list itself. If only the list failed, the allocator
    // already exists, and cleanup finds it through the list description.
    failure = "create database connection skiplist";
  }
  if (failure != nullptr) {
    if (fatal) {
      WriterHistoryOdbcPlugin_logFatal(METHOD_NAME, failure);
    } else {
      WriterHistoryOdbcPlugin_logError(METHOD_NAME, failure);
    }
    // Frees me as well, so it must not be used afterwards. The list is made last and is therefore
    // null on every path to this point, which means there are no connections to close.
    WriterHistoryOdbcPlugin_cleanup(me, nullptr, 1);
    return 2;
  }
  *plugin_out = &me->parent;
  return 0;
}

// Stores the mutex time-out and, when a context is given, starts the event thread. A failed start
// releases what this call made and nulls those fields, so the plug-in can still be destroyed
// normally.
int32_t WriterHistoryOdbcPlugin_initialize(ZOVA_WriterHistory_Plugin *self,
                                           const ZOVA_WriterHistory_AttributeSeq *dpProperties_in,
                                           const ZOVA_WriterHistory_PluginContext *context_in) {
  const char *const METHOD_NAME = "WriterHistoryOdbcPlugin_initialize";
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD_NAME, self == ((void *)0), return 1);
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD_NAME, self->classId != (2), return 1);
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD_NAME, dpProperties_in == ((void *)0), return 1);
  WriterHistoryOdbcPlugin *me = odbcPlugin(self);
  // Preset so that a missing attribute leaves the default of 10 seconds. A given 0 is accepted,
  // while -1 is refused with return code 2.
  int32_t timeout = WRITERHISTORY_ODBC_MUTEX_TIMEOUT_DEFAULT.sec;
  if (!WriterHistoryOdbc_readIntAttribute(&timeout, dpProperties_in, "timeout") || timeout < 0) {
    WriterHistoryOdbcPlugin_logError(METHOD_NAME, "timeout should be nonnegative");
    return 2;
  }
  // Written without taking pluginMutex, although takeMutex reads it, so initialize belongs before
  // other threads use the plug-in.
  me->mutexTimeout = {timeout, 0};
  // Without a context there is no event thread: the timer, semaphore and generator stay null, and
  // both event listeners stay zeroed.
  if (context_in == nullptr) {
    return 0;
  }
  // The event thread can be started only once. A further call with a context returns 1 here, after
  // the new time-out has been stored.
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD_NAME, me->eventGenerator != ((void *)0), return 1);
  me->eventTimer = QEXEventSmartTimer_new();
  if (me->eventTimer == nullptr) {
    WriterHistoryOdbcPlugin_logError(METHOD_NAME, "create timer");
    return 2;
  }
  // Must exist before the generator does, because the generator's stop callback gives it and
  // cleanup waits on it.
  me->eventSemaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
  if (me->eventSemaphore == nullptr) {
    WriterHistoryOdbcPlugin_logError(METHOD_NAME, "create event semaphore");
    QEXEventSmartTimer_delete(me->eventTimer);
    me->eventTimer = nullptr;
    return 2;
  }
  me->context.wf = context_in->wf;
  me->context.clock = context_in->clock;
  // The listener is a field of the plug-in and not a local, since the generator keeps using it
  // after this function returns. me is the parameter from which the callback finds the semaphore.
  me->generatorListener = {WriterHistoryOdbcPlugin_onGeneratorWakeup, me, nullptr, nullptr};
  me->eventGenerator = QEXEventActiveGenerator_new(nullptr, me->context.wf, me->context.clock, me->eventTimer,
                                                   &me->generatorListener, &QEX_EVENT_ACTIVE_GENERATOR_PROPERTY_DEFAULT,
                                                   nullptr, nullptr);
  if (me->eventGenerator == nullptr) {
    WriterHistoryOdbcPlugin_logError(METHOD_NAME, "create event thread");
    // The fields are nulled as well as released: a later cleanup deletes every non-null semaphore
    // and timer, and would otherwise delete these a second time.
    QEXOsapiSemaphore_delete(me->eventSemaphore);
    me->eventSemaphore = nullptr;
    QEXEventSmartTimer_delete(me->eventTimer);
    me->eventTimer = nullptr;
    me->context = {nullptr, nullptr};
    return 2;
  }
  me->commitTransactionListener.onEvent = HistoryOdbcPlugin_onCommitTransactionEvent;
  me->ackListener.onEvent = HistoryOdbcPlugin_onAckEvent;
  return 0;
}

// After a return of 0 the record is freed and self must not be used again. Errors are not ignored
// here, so a connection that fails to close turns the result into 2.
int32_t WriterHistoryOdbcPlugin_destroy(ZOVA_WriterHistory_Plugin *self) {
  const char *const METHOD_NAME = "WriterHistoryOdbcPlugin_destroy";
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD_NAME, self == ((void *)0), return 1);
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD_NAME, self->classId != (2), return 1);
  if (!WriterHistoryOdbcPlugin_cleanup(odbcPlugin(self), nullptr, 0)) {
    WriterHistoryOdbcPlugin_logFatal(METHOD_NAME, "cleanup writer history");
    return 2;
  }
  return 0;
}

// Every release is guarded by a null test, so the same code serves a partly built record, a
// plug-in without an event thread and a complete one.
int WriterHistoryOdbcPlugin_cleanup(WriterHistoryOdbcPlugin *plugin, void * /*unused_in*/, int ignoreErrors) {
  const char *const METHOD_NAME = "WriterHistoryOdbcPlugin_cleanup";
  if (plugin == nullptr) {
    return 1;
  }
  // Stays 1 unless a connection fails to close while errors count; even then the remaining steps
  // run and the record is freed. The early returns of 0 below are different: they leave the record
  // allocated.
  int result = 1;
  // The event thread goes first: until it has ended it may still run withdrawn events, which
  // return their tokens to eventTokenPool. The wait has no limit: a thread never outlives the
  // plug-in it runs for.
  if (plugin->eventGenerator != nullptr) {
    // If the shutdown request fails, the thread may still be running, so nothing is released, not
    // even when ignoreErrors is set.
    if (!QEXEventActiveGenerator_shutdown(plugin->eventGenerator, nullptr)) {
      QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_DESTRUCTION_FAILURE_s,
                  "event thread (active generator shutdown error)");
      return 0;
    }
    // Given by WriterHistoryOdbcPlugin_onGeneratorWakeup once the thread has stopped; only then
    // may the generator be deleted.
    if (QEXOsapiSemaphore_take(plugin->eventSemaphore, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_DESTRUCTION_FAILURE_s,
                  "event thread");
      return 0;
    }
    QEXEventActiveGenerator_delete(plugin->eventGenerator, nullptr);
    plugin->eventGenerator = nullptr;
  }
  if (plugin->historyPool != nullptr) {
    REDAFastBufferPool_delete(plugin->historyPool);
    plugin->historyPool = nullptr;
  }
  if (plugin->connectionList != nullptr) {
    // Each cleanup takes its connection's node out of the list: step to the next node first.
    REDASkiplistNode *node = nullptr;
    REDASkiplist_gotoTopNode(plugin->connectionList, &node);
    // The walk starts at the top node, which holds no connection, so one step is needed to reach
    // the first entry. For an empty list this gives 0 and the loop is skipped.
    bool more = REDASkiplist_gotoNextNode(plugin->connectionList, &node) != 0;
    // With connections A and B listed, the first pass keeps A, moves node to B and then closes A.
    // The second keeps B, finds no next node and closes B, after which more is 0 and the loop
    // ends.
    while (more) {
      auto *connection = static_cast<WriterHistoryOdbcDatabaseConnection *>(node->userData);
      more = REDASkiplist_gotoNextNode(plugin->connectionList, &node) != 0;
      // Whatever references remain, the connection goes with the plug-in.
      connection->referenceCount = 1;
      // With the count forced to 1, the single reference dropped inside reaches zero whether one
      // or five histories shared the connection. The last argument tells the callee that
      // pluginMutex is not held here. A failure does not stop the loop, so the other connections
      // are still closed.
      if (!WriterHistoryOdbcPlugin_cleanupDatabaseConnection(plugin, connection, ignoreErrors, 0) && !ignoreErrors) {
        WriterHistoryOdbcPlugin_logFatal(METHOD_NAME, "cleanup database connection");
        result = 0;
      }
    }
    REDASkiplist_delete(plugin->connectionList);
    plugin->connectionList = nullptr;
  }
  if (plugin->connectionPool != nullptr) {
    // Comes after the loop because closing a connection frees its record, which belongs to this
    // pool.
    REDAFastBufferPool_delete(plugin->connectionPool);
    plugin->connectionPool = nullptr;
  }
  if (plugin->eventTokenPool != nullptr) {
    // Also has to wait for the connections: each withdraws its commit event when it closes, and
    // dropping the last reference returns the token to this pool.
    REDAFastBufferPool_delete(plugin->eventTokenPool);
    plugin->eventTokenPool = nullptr;
  }
  // The description is embedded in the record, so there is no pointer to test; a non-null
  // nodeCreateFnc shows that the allocator was made. The list goes first because its nodes come
  // from this allocator.
  if (plugin->connectionListDescription.nodeCreateFnc != nullptr) {
    REDASkiplist_deleteDefaultAllocator(&plugin->connectionListDescription);
  }
  // Both mutexes outlive the connections, since reference counts are guarded by pluginMutex and
  // tokens change only under eventTokenMutex.
  if (plugin->pluginMutex != nullptr) {
    QEXOsapiSemaphore_delete(plugin->pluginMutex);
    plugin->pluginMutex = nullptr;
  }
  if (plugin->eventTokenMutex != nullptr) {
    QEXOsapiSemaphore_delete(plugin->eventTokenMutex);
    plugin->eventTokenMutex = nullptr;
  }
  // Set only when an event thread was started. It is not nulled after deletion, and neither is the
  // timer, because the record itself is freed next.
  if (plugin->eventSemaphore != nullptr) {
    QEXOsapiSemaphore_delete(plugin->eventSemaphore);
  }
  if (plugin->eventTimer != nullptr) {
    QEXEventSmartTimer_delete(plugin->eventTimer);
  }
  QEXOsapiHeap_freeStructure(plugin);
  return result;
}

// The parameters are unnamed because none is read. The outputs are not written either, so a caller
// must check the return code before using them.
int32_t WriterHistoryOdbcPlugin_addHistoricalSample(ZOVA_WriterHistory_Plugin *, ZOVA_WriterHistory_Sample **,
                                                    int32_t *, REDASequenceNumber *, REDASequenceNumber *,
                                                    ZOVA_WriterHistory_Handle *, ZOVA_WriterHistory_Sample *,
                                                    const QEXNtpTime *, void *, const MIGRtpsGuid *,
                                                    const QEXNtpTime *, void *,
                                                    const ZOVA_WriterHistory_WriteParams *) {
  return ZOVA_WRITERHISTORY_RETCODE_UNSUPPORTED;
}

int32_t WriterHistoryOdbcPlugin_getAppAckNonReclaimableSamplesCount(ZOVA_WriterHistory_Plugin *, int32_t *,
                                                                    ZOVA_WriterHistory_Handle *, int32_t,
                                                                    const int32_t *) {
  return ZOVA_WRITERHISTORY_RETCODE_UNSUPPORTED;
}

int32_t WriterHistoryOdbcPlugin_getSessionSampleCount(ZOVA_WriterHistory_Plugin *, int32_t *,
                                                      ZOVA_WriterHistory_Handle *, int32_t) {
  return ZOVA_WRITERHISTORY_RETCODE_UNSUPPORTED;
}

// Answers with the general failure code, 2, and not with the unsupported code, 11, that the three
// functions above return. The buffer is left as the caller passed it.
int32_t WriterHistoryOdbcPlugin_getSerializationBuffer(ZOVA_WriterHistory_Plugin *, REDABuffer *,
                                                       ZOVA_WriterHistory_Handle *, uint16_t, int32_t) {
  return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
}

// Counterpart of getSerializationBuffer: that function never hands out a buffer, so there is none
// to take back.
int32_t WriterHistoryOdbcPlugin_returnSerializationBuffer(ZOVA_WriterHistory_Plugin *, REDABuffer *,
                                                          ZOVA_WriterHistory_Handle *, uint16_t) {
  return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
}

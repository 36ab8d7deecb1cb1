// The writer-history plug-in that keeps histories in a relational database reached through ODBC:
// the plug-in record with its method table, its pools, the list of database connections that
// histories share, the plug-in mutex, and the event thread that runs the timed events of
// connections (periodic commits) and histories (acknowledgement sweeps).
//
// Timed events and their owners meet only through an event token (WriterHistoryOdbcEventToken).
// An owner (a connection or a history) holds one reference on its token and every scheduled
// event lineage holds another; the token's state and count change only under the plug-in's
// eventTokenMutex, and whoever drops the last reference returns the token to eventTokenPool. An
// owner withdraws its event inside the writer's exclusive area by setting the token to 'i'; an
// event callback that finds 'i' touches neither its owner nor the area, and a callback that
// found 'o' holds a reference on the area from that check until it has left the area again, so
// the area outlives a callback blocked on it.
#pragma once

#include <cstdint>

#include "containers/active_generator.h"
#include "containers/buffer_pool.h"
#include "containers/event_generator.h"
#include "containers/skiplist.h"
#include "containers/smart_timer.h"
#include "containers/worker.h"
#include "history/odbc_connection.h"
#include "history/writer_history.h"
#include "platform/clock.h"
#include "platform/ntp_time.h"
#include "platform/semaphore.h"

// States of an event token.
constexpr char WRITERHISTORY_ODBC_EVENT_TOKEN_IDLE = 'i';       // nothing scheduled, or withdrawn
constexpr char WRITERHISTORY_ODBC_EVENT_TOKEN_SCHEDULED = 'o';  // the owner's event is scheduled

// The token shared by an owner and its timed event; every field under the plug-in's
// eventTokenMutex.
struct WriterHistoryOdbcEventToken {
  char state;              // WRITERHISTORY_ODBC_EVENT_TOKEN_IDLE or _SCHEDULED
  int32_t referenceCount;  // the owner's reference (until it withdraws) and the event lineage's
};

// The worker factory and clock the event thread runs with; both null without an event thread.
struct WriterHistoryOdbcPluginEventContext {
  REDAWorkerFactory *wf;
  QEXClock *clock;
};

// The plug-in record; a pointer to it is a pointer to its interface.
struct WriterHistoryOdbcPlugin {
  ZOVA_WriterHistory_Plugin parent;       // class id 2 and the method table
  REDAFastBufferPool *historyPool;        // one WriterHistoryOdbcHistory each
  REDAFastBufferPool *connectionPool;     // one WriterHistoryOdbcDatabaseConnection each
  REDAFastBufferPool *eventTokenPool;     // WriterHistoryOdbcEventToken records, multi-threaded access
  REDASkiplistDescription connectionListDescription;
  REDASkiplist *connectionList;           // the shared connections, by dsn, then exclusive area
  QEXOsapiSemaphore *pluginMutex;         // recursive: pools, connectionList, reference counts
  QEXNtpTime mutexTimeout;                // given to every take of pluginMutex ("timeout" seconds)
  QEXOsapiSemaphore *eventSemaphore;      // binary: given when the event thread has stopped
  QEXEventSmartTimer *eventTimer;
  QEXEventActiveGenerator *eventGenerator;
  QEXEventActiveGeneratorListener generatorListener;  // onStopped: WriterHistoryOdbcPlugin_onGeneratorWakeup
  WriterHistoryOdbcPluginEventContext context;
  QEXEventGeneratorListener commitTransactionListener;  // HistoryOdbcPlugin_onCommitTransactionEvent
  QEXEventGeneratorListener ackListener;                // the acknowledgement sweep (empty until it exists)
  QEXOsapiSemaphore *eventTokenMutex;                   // guards every token's state and count
};

// The four words of storage of every timed event: owner, its token, the plug-in, the area. Events
// are matched on all 32 bytes.
struct WriterHistoryOdbcEventStorage {
  void *owner;
  WriterHistoryOdbcEventToken *token;
  WriterHistoryOdbcPlugin *plugin;
  REDAExclusiveArea *ea;
};
static_assert(sizeof(WriterHistoryOdbcEventStorage) == QEX_EVENT_LISTENER_STORAGE_SIZE);

// The time-out of the plug-in mutex when no "timeout" attribute is given.
constexpr QEXNtpTime WRITERHISTORY_ODBC_MUTEX_TIMEOUT_DEFAULT = {10, 0};

// Plug-in creation, initialization and destruction (slots 34 and 35).
int32_t ZOVA_WriterHistory_OdbcPlugin_create(ZOVA_WriterHistory_Plugin **plugin_out);
int32_t WriterHistoryOdbcPlugin_initialize(ZOVA_WriterHistory_Plugin *self,
                                           const ZOVA_WriterHistory_AttributeSeq *dpProperties_in,
                                           const ZOVA_WriterHistory_PluginContext *context_in);
int32_t WriterHistoryOdbcPlugin_destroy(ZOVA_WriterHistory_Plugin *self);
// Releases the plug-in: stops and joins the event thread first, then frees the history pool,
// every listed connection, the pools, the list and the mutexes. 1 when nothing failed; a null
// plug-in is 1 at once. unused_in is not read.
int WriterHistoryOdbcPlugin_cleanup(WriterHistoryOdbcPlugin *plugin, void *unused_in, int ignoreErrors);

// Operations this plug-in does not support (slots 5, 15, 55: 11; 42, 43: 2). They touch nothing.
int32_t WriterHistoryOdbcPlugin_addHistoricalSample(
    ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **sample_out, int32_t *sessionId_out,
    REDASequenceNumber *firstAvailableSn_out, REDASequenceNumber *firstAvailableVirtualSn_out,
    ZOVA_WriterHistory_Handle *history_in, ZOVA_WriterHistory_Sample *sample_in, const QEXNtpTime *timestamp_in,
    void *serializationOption, const MIGRtpsGuid *readerGuid_in, const QEXNtpTime *now_in, void *statusExtension,
    const ZOVA_WriterHistory_WriteParams *writeParams);
int32_t WriterHistoryOdbcPlugin_getAppAckNonReclaimableSamplesCount(ZOVA_WriterHistory_Plugin *self,
                                                                    int32_t *count_out,
                                                                    ZOVA_WriterHistory_Handle *history_in,
                                                                    int32_t sessionCount_in,
                                                                    const int32_t *sessionId_in);
int32_t WriterHistoryOdbcPlugin_getSessionSampleCount(ZOVA_WriterHistory_Plugin *self, int32_t *sampleCount_out,
                                                      ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in);
int32_t WriterHistoryOdbcPlugin_getSerializationBuffer(ZOVA_WriterHistory_Plugin *self, REDABuffer *buffer,
                                                       ZOVA_WriterHistory_Handle *history_in,
                                                       uint16_t encapsulationId, int32_t size);
int32_t WriterHistoryOdbcPlugin_returnSerializationBuffer(ZOVA_WriterHistory_Plugin *self, REDABuffer *buffer,
                                                          ZOVA_WriterHistory_Handle *history_in,
                                                          uint16_t encapsulationId);

// Database connections.
// Makes a connection from the history attributes: 1 and the connection, or 0 and null (what was
// made is released again).
int WriterHistoryOdbcPlugin_createDatabaseConnection(WriterHistoryOdbcDatabaseConnection **connection_out,
                                                     WriterHistoryOdbcPlugin *me_in, int shared_in,
                                                     REDAExclusiveArea *ea_in,
                                                     const ZOVA_WriterHistory_AttributeSeq *properties_in);
// Drops one reference; at zero withdraws the commit event, commits (batched mode), disconnects,
// unloads the driver and frees the record. 1, or 0 when a step failed (the others still run).
int WriterHistoryOdbcPlugin_cleanupDatabaseConnection(WriterHistoryOdbcPlugin *me_in,
                                                      WriterHistoryOdbcDatabaseConnection *connection_in,
                                                      int ignoreErrors_in, int mutexHeld_in);
// The order of connectionList: strcmp of dsn, then the exclusive area's address. The right side may
// be a search key that begins like a connection (ea, then dsn).
int WriterHistoryOdbcPlugin_compareDatabaseConnections(const void *left, const void *right);
// The connection of a new history, called with pluginMutex held: with "shared" 1 the listed
// connection of the same dsn and area (one more reference), otherwise a new one, listed when
// shared. 1 and the connection, or 0 and null.
int WriterHistoryOdbcPlugin_getDatabaseConnection(WriterHistoryOdbcDatabaseConnection **connection_out,
                                                  WriterHistoryOdbcPlugin *me_in, REDAExclusiveArea *ea_in,
                                                  const ZOVA_WriterHistory_AttributeSeq *attributes_in);
// Takes and gives pluginMutex with mutexTimeout, logging "!take plugin mutex" / "!give plugin
// mutex" under method_in. 1 on success.
int WriterHistoryOdbcPlugin_takeMutex(WriterHistoryOdbcPlugin *me, const char *method_in);
int WriterHistoryOdbcPlugin_giveMutex(WriterHistoryOdbcPlugin *me, const char *method_in);

// Logs "!<text>" under the writer-history module's database submodule, in the plain or the
// fatal form.
void WriterHistoryOdbcPlugin_logError(const char *method_in, const char *text_in);
void WriterHistoryOdbcPlugin_logFatal(const char *method_in, const char *text_in);

// Event tokens.
// A new token in state 'i' holding the owner's reference; 1, or 0 ("!get event token").
int WriterHistoryOdbcPlugin_createEventToken(WriterHistoryOdbcEventToken **token_out, WriterHistoryOdbcPlugin *me);
// Posts the owner's first event at time (snooze 0) with storage (owner, token, plug-in, ea) and
// sets the token to 'o'; the event lineage holds a reference from then on. 1, or 0 ("!post
// event"; the token stays 'i').
int WriterHistoryOdbcPlugin_scheduleEvent(WriterHistoryOdbcPlugin *me, WriterHistoryOdbcEventToken *token,
                                          const QEXNtpTime *time, QEXEventGeneratorListener *listener, void *owner,
                                          REDAExclusiveArea *ea, const char *method_in);
// The owner's end, inside the writer's exclusive area: sets the token to 'i', moves a pending
// event to now so that it ends at once, and drops the owner's reference. *token is set to null.
// 1, or 0 when the pending event could not be moved (it then ends at its own time).
int WriterHistoryOdbcPlugin_withdrawEventToken(WriterHistoryOdbcPlugin *me, WriterHistoryOdbcEventToken **token,
                                               QEXEventGeneratorListener *listener, void *owner,
                                               REDAExclusiveArea *ea, const char *method_in);
// The number of tokens not yet returned to eventTokenPool.
int32_t WriterHistoryOdbcPlugin_getEventTokenCount(WriterHistoryOdbcPlugin *me);

// What the start of an event callback found.
enum WriterHistoryOdbcEventEntry : int32_t {
  WRITERHISTORY_ODBC_EVENT_WITHDRAWN = 0,  // the token was 'i': the event has ended, touch nothing
  WRITERHISTORY_ODBC_EVENT_ENTERED = 1,    // inside the area with the token 'o': the owner is there
  WRITERHISTORY_ODBC_EVENT_FAILED = 2,     // the area could not be entered ("!enter EA"): ended
};
// The start of an event callback: checks the token, enters the area of the storage with the
// event thread's worker and checks the token again. Every outcome but ENTERED has ended the event
// (its reference dropped).
WriterHistoryOdbcEventEntry WriterHistoryOdbcPlugin_enterEvent(WriterHistoryOdbcEventStorage *storage,
                                                               REDAWorker *worker, const char *method_in);
// The end of an entered callback: leaves the area (a failure logs "!leave EA" and ends the event),
// drops the area reference, and ends the event unless reschedule_in. The callback's result: 1 to
// be scheduled again, 0 to end.
int32_t WriterHistoryOdbcPlugin_leaveEvent(WriterHistoryOdbcEventStorage *storage, int reschedule_in,
                                           REDAWorker *worker, const char *method_in);

// Event callbacks.
int32_t HistoryOdbcPlugin_onCommitTransactionEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                   QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                   const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                   QEXEventGeneratorListenerStorage *listenerStorage,
                                                   REDAWorker *worker);
// The generator listener's onStopped: gives eventSemaphore of the plug-in param.
void WriterHistoryOdbcPlugin_onGeneratorWakeup(QEXEventActiveGenerator *generator, void *param, REDAWorker *worker);

// The active database: a table database with its cleanup thread ("rDtb%03dp%d"). The thread wakes
// once per cleanup period, lets its owner do its own housekeeping (onCleanup) and runs the
// database cleanup, which frees removed tables and records and the exclusive areas nothing
// references any more.
//
// Creation returns once the thread runs. Shutdown only asks the thread to stop and wakes it; the
// thread goes on cleaning until the database reports that it can be deleted, then ends and reports
// it through onStopped. Delete is refused while the thread runs or shuts down; otherwise it joins
// the thread and deletes the database, and may be repeated while the database still refuses.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/database.h"
#include "containers/event_generator.h"
#include "containers/worker.h"
#include "platform/semaphore.h"
#include "platform/thread.h"
#include "platform/thread_factory.h"

struct QEXEventActiveDatabase;
struct QEXEventActiveDatabaseListener;

typedef void (*QEXEventActiveDatabaseListenerOnStoppedFunction)(QEXEventActiveDatabase *activeDatabase, void *param,
                                                                 REDAWorker *worker);
typedef void (*QEXEventActiveDatabaseListenerOnStartedFunction)(QEXEventActiveDatabase *activeDatabase, void *param,
                                                                 REDAWorker *worker);
// Called before every cleanup with the listener record itself (onCleanupParam is read from it).
typedef void (*QEXEventActiveDatabaseListenerOnCleanupFunction)(QEXEventActiveDatabaseListener *listener,
                                                                 REDAWorker *worker);

struct QEXEventActiveDatabaseListener {
  QEXEventActiveDatabaseListenerOnStoppedFunction onStopped;  // may be null
  void *onStoppedParam;
  QEXEventActiveDatabaseListenerOnStartedFunction onStarted;  // may be null
  void *onStartedParam;
  QEXEventActiveDatabaseListenerOnCleanupFunction onCleanup;  // may be null
  void *onCleanupParam;
};

struct QEXEventActiveDatabaseProperty {
  REDADatabaseProperty databaseProperty;  // 2, -1, -1, 7, 128, 1, -1
  int32_t threadPriority;                 // 0
  int32_t threadStackSize;                // -1: the platform's default
  int32_t threadOptions;                  // 0x12
  QEXOsapiCpuBitmap threadCpuBitmap;      // all zero
  QEXNtpTime cleanupPeriod;               // {30, 0}
  int32_t domainId;                       // first number of the thread name
  int32_t participantId;                  // second number of the thread name
  int32_t participantIdIsIndex;           // 1: "rDtb%03dp%d", else "rDtb%03d%x"
};

// The defaults used when creation is given no property.
void QEXEventActiveDatabaseProperty_getDefault(QEXEventActiveDatabaseProperty *property);

// The record handed to the thread.
struct QEXEventActiveDatabaseThread {
  QEXEventActiveDatabase *activeDatabase;
  REDAWorker *worker;
  void *thread;              // the thread factory's handle
  std::atomic<int32_t> exited;  // 1 once the thread is past its last access, or was never started
};

struct QEXEventActiveDatabase {
  REDADatabase *database;      // made and owned
  std::atomic<int32_t> state;  // QEX_EVENT_THREAD_STATE_*
  QEXOsapiThreadFactory *threadFactory;
  int32_t ownsThreadFactory;
  QEXEventActiveDatabaseThread *thread;
  QEXEventTimer *timer;                // not owned
  REDAWorkerFactory *workerFactory;    // not owned
  REDAExclusiveArea *adminEA;          // the database's admin area, not owned; guards the thread's end
  QEXEventActiveDatabaseListener *listener;  // not owned
  int32_t threadPriority;
  int32_t threadStackSize;
  int32_t threadOptions;
  QEXOsapiCpuBitmap threadCpuBitmap;
  QEXNtpTime cleanupPeriod;
  QEXOsapiSemaphore *syncSemaphore;  // binary: the thread gives it once it has started (or failed to)
};

// workerFactory, adminEA, timer and listener are required; property null means the defaults;
// threadFactory null makes the default factory, owned by the active database; worker makes the
// database. Returns once the thread runs. When the thread started but its start could not be
// confirmed, creation asks it to stop and returns null once it has ended and everything is freed;
// a thread that cannot end yet (its database is not deletable) is never left behind with nothing
// to delete it: the record is returned shutting down, and the owner's delete finishes it after
// onStopped.
QEXEventActiveDatabase *QEXEventActiveDatabase_new(REDAWorkerFactory *workerFactory, REDAExclusiveArea *adminEA,
                                                   QEXEventTimer *timer, QEXEventActiveDatabaseListener *listener,
                                                   const QEXEventActiveDatabaseProperty *property,
                                                   QEXOsapiThreadFactory *threadFactory, REDAWorker *worker);
// Only a running active database can be shut down; worker names the caller and is required.
int QEXEventActiveDatabase_shutdown(QEXEventActiveDatabase *activeDatabase, REDAWorker *worker);
// 1 deleted (also for null), 0 not deleted (still running or shutting down, or the database is not
// yet deletable: then the record stays, without thread, and delete may be called again).
int QEXEventActiveDatabase_delete(QEXEventActiveDatabase *activeDatabase, REDAWorker *worker);
void QEXEventActiveDatabase_getProperty(QEXEventActiveDatabase *activeDatabase,
                                        QEXEventActiveDatabaseProperty *property, REDAWorker *worker);
// The thread's name (and its worker's).
const char *QEXEventActiveDatabase_getName(const QEXEventActiveDatabase *activeDatabase);
void *QEXEventActiveDatabaseThread_loop(void *param);

// The receive facades: the per-participant object under every RTPS protocol service. A facade
// owns the network sender and receiver, the message interpreter and generator, an event generator
// and a job dispatcher; the services register their entry ports through it and build their
// messages with its generator.
//
// Two forms share the interface at their head (COMMENDFacade):
// - COMMENDActiveFacade, the threaded form: one receive thread per receive resource of the
//   receiver, each taking messages from the transports and handing them to the interpreter, an
//   event thread and job-dispatcher threads. It shuts down in two stages
//   (COMMENDActiveFacade_preShutdownWakeup, then COMMENDActiveFacade_shutdown), which join every
//   thread, before COMMENDActiveFacade_delete.
// - COMMENDPassiveFacade, the thread-less form: a passive event generator and a polling receiver;
//   its owner calls COMMENDPassiveFacade_processMessage and COMMENDPassiveFacade_fireEvents from its
//   own thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/active_database.h"
#include "containers/active_generator.h"
#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/event_generator.h"
#include "containers/job_dispatcher.h"
#include "containers/passive_generator.h"
#include "containers/smart_timer.h"
#include "containers/worker.h"
#include "netio/active_object_listener.h"
#include "netio/configurator.h"
#include "netio/locator.h"
#include "netio/receiver.h"
#include "netio/sender.h"
#include "platform/clock.h"
#include "platform/ntp_time.h"
#include "platform/semaphore.h"
#include "platform/thread.h"
#include "platform/thread_factory.h"
#include "rtps/generator.h"
#include "rtps/interpreter.h"

struct COMMENDFacade;

// The thread table of the threaded facade.
extern const char *const COMMEND_ACTIVE_FACADE_THREAD_TABLE_NAME;  // "RCV"

// Octets of an RTPS header: a message no longer than this is not interpreted.
constexpr int32_t COMMEND_FACADE_RTPS_HEADER_SIZE = 20;

typedef int (*COMMENDFacade_AddEntryportFunction)(COMMENDFacade *me, REDAWeakReference *entryportOut,
                                                  const QEXNetioLocatorInfo *entryport, REDAWorker *worker);
typedef int (*COMMENDFacade_RemoveEntryportFunction)(COMMENDFacade *me, const REDAWeakReference *entryport,
                                                     REDAWorker *worker);
// found: 1 when an entry port of the transport that serves address (any transport when null) exists.
typedef int (*COMMENDFacade_CheckEntryportsFunction)(COMMENDFacade *me, int *found, const REDAWeakReference *address,
                                                     REDAWorker *worker);
typedef int (*COMMENDFacade_RemoveDestinationFunction)(COMMENDFacade *me, QEXNetioSenderDestinationGroup *group,
                                                       const REDAWeakReference *destination, REDAWorker *worker);

struct COMMENDFacadeLog;

// The interface and the members both forms hold in this order.
struct COMMENDFacade {
  COMMENDFacade_AddEntryportFunction addEntryport;
  COMMENDFacade_RemoveEntryportFunction removeEntryport;
  COMMENDFacade_CheckEntryportsFunction checkEntryports;
  COMMENDFacade_RemoveDestinationFunction removeDestination;
  REDAWorkerFactory *workerFactory;
  REDAExclusiveArea *exclusiveArea;
  REDADatabase *database;
  QEXClock *internalClock;
  QEXClock *externalClock;  // kept for the owner
  QEXEventGenerator *eventGenerator;  // active (threaded form) or passive
  QEXEventJobDispatcher *jobDispatcher;
  QEXNetioSender *sender;
  QEXNetioReceiver *receiver;
  QEXNetioConfigurator *configurator;
  MIGInterpreter *interpreter;
  MIGGenerator *generator;
  // The rate-limited lines of the facade's services (protocol/unreachable_locator_log.h): made
  // and deleted with the facade; null in a facade that a test assembles by hand (its lines are
  // then written as they come).
  COMMENDFacadeLog *log;
};

// States of the threaded facade.
enum : int32_t {
  COMMEND_ACTIVE_FACADE_STATE_CREATING = 0,
  COMMEND_ACTIVE_FACADE_STATE_RUNNING = 1,
  COMMEND_ACTIVE_FACADE_STATE_WOKEN = 2,
  COMMEND_ACTIVE_FACADE_STATE_SHUTTING_DOWN = 4,
  COMMEND_ACTIVE_FACADE_STATE_SHUT_DOWN = 8,
};

// The leading part of the facade property: all that the thread-less facade keeps.
struct COMMENDPassiveFacadeProperty {
  int32_t reserved;  // carried, not read
  uint32_t hostId;   // the participant's GUID prefix; host and application id must not be 0
  uint32_t appId;
  uint32_t instanceId;
  int32_t domainId;
  int32_t participantId;
  int32_t participantIdKind;  // 1: participantId is an index (decimal in thread names), else hex
  QEXEventPassiveGeneratorProperty passiveEventGeneratorProperty;
  QEXEventJobDispatcherProperty jobDispatcherProperty;
  MIGGeneratorProperty generatorProperty;
  MIGInterpreterProperty interpreterProperty;
  QEXNetioReceiverProperty receiverProperty;
  QEXNetioSenderProperty senderProperty;
};

// The facade property: the leading part, then the threaded form's own fields.
struct COMMENDActiveFacadeProperty : COMMENDPassiveFacadeProperty {
  QEXEventActiveGeneratorProperty activeEventGeneratorProperty;
  int32_t receiveThreadPriority;
  int32_t receiveThreadStackSize;  // -1: the platform's default
  int32_t receiveThreadOptions;
  QEXOsapiCpuBitmap receiveThreadCpuSettings;  // the facade advances cursor after each thread
  int32_t receiveBufferSize;       // -2: the largest maximum message size of the transports
  int32_t receiveBufferAlignment;
  REDAFastBufferPoolGrowthProperty threadTableAllocation;
  QEXNtpTime shutdownPollPeriod;   // the longest wait between checks while the shutdown waits
};

// The defaults (host and application id 0: the creator sets them).
void COMMENDActiveFacadeProperty_getDefault(COMMENDActiveFacadeProperty *property);

// The creator's thread listener: called on every thread of the facade when it starts and stops.
typedef void (*COMMENDActiveFacadeThreadListener_Function)(COMMENDFacade *facade, void *param, REDAWorker *worker);
struct COMMENDActiveFacadeThreadListener {
  COMMENDActiveFacadeThreadListener_Function onThreadStarted;  // may be null
  void *onThreadStartedParam;
  COMMENDActiveFacadeThreadListener_Function onThreadStopped;  // may be null
  void *onThreadStoppedParam;
};

// The read-only area of a thread record: the thread's receive buffer.
struct COMMENDActiveFacadeReceiveBuffer {
  int32_t length;
  char *address;
};

struct COMMENDActiveFacadeReceiverLoopData;

// The read-write area of a thread record: the thread factory's handle, and the thread's loop data
// (set once the thread runs; its finalization hands both to the facade, which joins the thread).
struct COMMENDActiveFacadeThreadRW {
  void *thread;
  COMMENDActiveFacadeReceiverLoopData *loop;
};

struct COMMENDActiveFacade : COMMENDFacade {
  // Written by the owner's thread, read by every receive thread on each pass.
  std::atomic<int32_t> state;
  QEXEventActiveDatabase *activeDatabase;
  REDAWeakReference threadTable;
  REDACursorPerWorker *threadTableCursor;  // creation, counting and shutdown
  REDACursorPerWorker *loopCursor;         // the receive threads
  QEXOsapiSemaphore *mutex;                // guards the two counts
  int32_t activeObjectCount;               // parts that have still to report that they stopped
  int32_t threadCount;                     // threads of the facade that run
  // Given whenever one of the two counts changes: the shutdown waits on it, so that it goes on as
  // soon as the threads and parts have stopped. shutdownWaitTimeouts counts the waits that the
  // poll period ended instead (a part that never reports); while it waits the shutdown wakes the
  // database cleanup again, so that a pass that found nothing removable yet is soon run once more.
  QEXOsapiSemaphore *countChanged;
  std::atomic<int32_t> shutdownWaitTimeouts;
  // Receive threads more than the receive resources, after entry ports went: that many threads
  // end at their next idle pass. leavingThreadCount counts those that have set out to end and
  // still have their record.
  std::atomic<int32_t> surplusThreadCount;
  std::atomic<int32_t> leavingThreadCount;
  QEXEventSmartTimer *timer;
  QEXEventActiveGeneratorListener eventGeneratorListener;
  QEXEventJobDispatcherThreadListener dispatcherThreadListener;
  QEXEventActiveObjectListener stoppedListener;               // of the sender and the receiver
  MIGInterpreterStoppedListener interpreterStoppedListener;  // of the interpreter
  COMMENDActiveFacadeProperty property;
  COMMENDActiveFacadeThreadListener *threadListener;  // may be null
  QEXOsapiThreadFactory *receiveThreadFactory;
  int32_t ownsThreadFactory;
  // Receive threads whose records are finalized and that are not joined yet, linked through their
  // loop data; guarded by mutex. A thread is joined once it has ended, never while it may still
  // wait for a lock: its record's finalization runs in the database's cleanup with an area held,
  // and a thread on its way out still takes the worker factory, whose holder may wait for that
  // area. The delete joins the rest.
  COMMENDActiveFacadeReceiverLoopData *unjoinedThreads;
};

// One per receive thread: made by the facade, freed by it once it has joined the thread.
struct COMMENDActiveFacadeReceiverLoopData {
  COMMENDActiveFacade *facade;
  REDAWeakReference threadRecord;
  REDAWorker *worker;
  // Set by the thread as the last thing it does: from then on it takes no lock and touches
  // neither this nor the facade, and joining it cannot wait for anything.
  std::atomic<int32_t> ended;
  void *thread;                                 // the thread factory's handle, once finalized
  COMMENDActiveFacadeReceiverLoopData *nextUnjoined;
};

struct COMMENDPassiveFacade : COMMENDFacade {
  COMMENDPassiveFacadeProperty property;
  int32_t shutdownStepsDone;  // of the delete's shutdown steps: a delete that stopped resumes there
};

// The threaded facade.
COMMENDActiveFacade *COMMENDActiveFacade_new(REDAWorkerFactory *workerFactory, QEXEventActiveDatabase *activeDatabase,
                                             REDAExclusiveArea *exclusiveArea, QEXClock *internalClock,
                                             QEXClock *externalClock, COMMENDActiveFacadeThreadListener *threadListener,
                                             const COMMENDActiveFacadeProperty *property,
                                             QEXNetioConfigurator *configurator,
                                             QEXOsapiThreadFactory *receiveThreadFactory,
                                             QEXOsapiThreadFactory *eventThreadFactory,
                                             QEXOsapiThreadFactory *dispatcherThreadFactory, REDAWorker *worker);
int COMMENDActiveFacade_preShutdownWakeup(COMMENDActiveFacade *me, REDAWorker *worker);
int COMMENDActiveFacade_shutdown(COMMENDActiveFacade *me, REDAWorker *worker);
// Frees a shut-down facade: 1 when it went (or there was none), 0 when it is not shut down yet
// (or its mutex failed), leaving it as it was.
int COMMENDActiveFacade_delete(COMMENDActiveFacade *me, REDAWorker *worker);
int COMMENDActiveFacade_getProperty(COMMENDActiveFacade *me, COMMENDActiveFacadeProperty *propertyOut);
int COMMENDActiveFacade_getReceiverThreadCount(COMMENDActiveFacade *me, REDAWorker *worker);
int COMMENDActiveFacade_addReceiverThread(COMMENDActiveFacade *me, int targetCount, REDAWorker *worker);
void COMMENDActiveFacade_threadStarted(COMMENDActiveFacade *me, REDAWorker *worker);
void COMMENDActiveFacade_threadStopped(COMMENDActiveFacade *me, REDAWorker *worker);
// The stop listener of the sender and the receiver (param: the facade).
void COMMENDActiveFacade_onStopped(void *object, void *facade, REDAWorker *worker);
void *COMMENDActiveFacadeReceiver_loop(void *loopData);

// Entry-port reservation through either form's slots. A participant claims its index by adding
// an entry port for each unicast locator of that index before its endpoints open them: an add fails
// while another participant (of this process or another) holds the port, and the participant then
// tries the next index. The reservation holds the ports until it is released.
//
// One entry port for the locator with the alias list (null: none): 1, or 0 with the reference
// left invalid (it is made invalid first; a null facade or one without the slot reserves nothing).
int COMMENDFacade_reserveEntryport(COMMENDFacade *me, REDAWeakReference *entryport, const char *aliasList,
                                   const QEXNetioLocator *locator, REDAWorker *worker);
// One entry port per locator, in order, into entryports[0 .. count): 1 with *reserved = count, or
// 0 on the first failure, with the ones added already released again and *reserved = 0.
int COMMENDFacade_reserveEntryports(COMMENDFacade *me, REDAWeakReference *entryports, int32_t *reserved,
                                    const char *aliasList, const QEXNetioLocator *locators, int32_t count,
                                    REDAWorker *worker);
// False for the invalid reference ({null, -1, 0}).
bool COMMENDFacade_isEntryportValid(const REDAWeakReference *entryport);
// Releases a reserved entry port and makes the reference invalid; an invalid one is left alone.
void COMMENDFacade_releaseEntryport(COMMENDFacade *me, REDAWeakReference *entryport, REDAWorker *worker);
// Releases entryports[0 .. *reserved) and sets *reserved to 0.
void COMMENDFacade_releaseEntryports(COMMENDFacade *me, REDAWeakReference *entryports, int32_t *reserved,
                                     REDAWorker *worker);

// The four slots of the threaded form.
int COMMENDActiveFacade_addEntryport(COMMENDFacade *me, REDAWeakReference *entryportOut,
                                     const QEXNetioLocatorInfo *entryport, REDAWorker *worker);
int COMMENDActiveFacade_removeEntryport(COMMENDFacade *me, const REDAWeakReference *entryport, REDAWorker *worker);
int COMMENDActiveFacade_checkEntryports(COMMENDFacade *me, int *found, const REDAWeakReference *address,
                                        REDAWorker *worker);
int COMMENDActiveFacade_removeDestination(COMMENDFacade *me, QEXNetioSenderDestinationGroup *group,
                                          const REDAWeakReference *destination, REDAWorker *worker);

// The thread and table callbacks (param: the facade).
void COMMENDActiveFacade_onEventThreadStarted(QEXEventActiveGenerator *generator, void *facade, REDAWorker *worker);
void COMMENDActiveFacade_onEventThreadStopped(QEXEventActiveGenerator *generator, void *facade, REDAWorker *worker);
void COMMENDActiveFacade_onDispatcherThreadStarted(QEXEventJobDispatcher *dispatcher, void *facade,
                                                   REDAWorker *worker);
void COMMENDActiveFacade_onDispatcherThreadStopped(QEXEventJobDispatcher *dispatcher, void *facade,
                                                   REDAWorker *worker);
void COMMENDActiveFacade_onThreadTableFinalized(void *facade, void *recordFinalizeParam, void *userData,
                                                REDAWorker *worker);
void COMMENDActiveFacade_finalizeThreadRecord(void *facade, void *key, void *readOnlyArea, void *readWriteArea,
                                              REDAWorker *worker);

// The thread-less facade.
COMMENDPassiveFacade *COMMENDPassiveFacade_new(REDAWorkerFactory *workerFactory, REDADatabase *database,
                                               REDAExclusiveArea *exclusiveArea, QEXClock *internalClock,
                                               QEXClock *externalClock, const COMMENDActiveFacadeProperty *property,
                                               QEXNetioConfigurator *configurator, REDAWorker *worker);
// Receives at most one message into the caller's buffer and interprets it: 1 when one was received.
int COMMENDPassiveFacade_processMessage(COMMENDPassiveFacade *me, const ZOVA_Transport_Buffer *buffer,
                                        REDAWorker *worker);
int COMMENDPassiveFacade_fireEvents(COMMENDPassiveFacade *me, REDAWorker *worker);
// Shuts the parts down, lets the database free what they removed, and frees the facade: 1 when it
// went (or there was none). 0 when a step failed (its shutdown takes cursors, which can fail to be
// made): the facade stays, with the steps done so far, and a later delete goes on from there.
int COMMENDPassiveFacade_delete(COMMENDPassiveFacade *me, REDAWorker *worker);

// Interprets one received message and gives everything the receive took back: the transport's
// loan and the receive resource. Both forms take every message through here.
void COMMENDFacade_interpretMessage(COMMENDFacade *me, MIGInterpreterContext *context,
                                    const QEXNetioReceiverMessage *message, const REDAWeakReference *resource,
                                    REDAWorker *worker);

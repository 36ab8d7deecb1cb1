// The network receiver: turns the locators a participant listens on (its entry ports) into
// transport receive resources, and lets receive threads take messages from them.
//
// Entry ports are counted, not duplicated; each is served by one receive resource per matching
// route of the registry's entry-port routing table, shared whenever the plug-in agrees. Adds,
// removes, loans, disowning and the shutdown wake-up lock the receiver's tables. A receive takes no
// table lock: threads claim a resource through its read-write area, and the plug-in's receive
// blocks with no receiver lock held, so that a removal can unblock it from another thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "containers/database.h"
#include "netio/active_object_listener.h"
#include "netio/configurator.h"
#include "netio/locator.h"
#include "platform/ntp_time.h"
#include "transports/plugin.h"

struct QEXClock;

extern const char *const QEX_NETIO_RECEIVER_RECEIVE_RESOURCE_TABLE_NAME;  // "NetioReceiver_ReceiveResource"
extern const char *const QEX_NETIO_RECEIVER_ENTRYPORT_TABLE_NAME;         // "NetioReceiver_Entryport"

enum : int32_t {
  QEX_NETIO_RECEIVER_STATE_RUNNING = 1,
  QEX_NETIO_RECEIVER_STATE_WOKEN = 2,
  QEX_NETIO_RECEIVER_STATE_SHUTDOWN = 4,
  QEX_NETIO_RECEIVER_STATE_STOPPED = 8,
};

// Bit of QEXNetioReceiverProperty::flags: a passive receiver, serviced by whoever calls it.
constexpr int32_t QEX_NETIO_RECEIVER_FLAG_PASSIVE = 0x1;

struct QEXNetioReceiverProperty {
  int32_t flags;
  REDAFastBufferPoolGrowthProperty receiveResourceGrowth;
  REDAFastBufferPoolGrowthProperty entryportGrowth;
};

extern const QEXNetioReceiverProperty QEX_NETIO_RECEIVER_PROPERTY_DEFAULT;

// The read-only area of a receive-resource record.
struct QEXNetioRecvResource {
  ZOVA_Transport_Plugin *plugin;
  ZOVA_Transport_RecvResource_t recvResource;
};

// The read-write area of a receive-resource record.
struct QEXNetioRecvResourceState {
  uint32_t serviced;
  REDAWorker *worker;
  int32_t refCount;
  ZOVA_Transport_Message loan;
};

// What a receive hands back: the message and the time it was received.
struct QEXNetioReceiverMessage {
  ZOVA_Transport_Message message;
  QEXNtpTime receptionTime;
};

struct QEXNetioReceiver {
  QEXNetioConfigurator *configurator;
  std::atomic<int32_t> state;
  std::atomic<int32_t> tableCount;  // decremented on the database's cleanup thread
  QEXClock *clock;
  std::atomic<uint32_t> serviceStamp;
  uint32_t nextReceiveResourceKey;
  REDADatabase *database;
  REDAExclusiveArea *tableEA;
  const QEXEventActiveObjectListener *listener;
  REDACursorPerWorker *receiveResourceCursor;
  REDACursorPerWorker *entryportCursor;
  QEXNetioReceiverProperty property;
  REDAWeakReference receiveResourceTable;
  REDAWeakReference entryportTable;
};

QEXNetioReceiver *QEXNetioReceiver_new(QEXClock *clock, REDAExclusiveArea *tableEA, REDADatabase *database,
                                       const QEXEventActiveObjectListener *listener,
                                       QEXNetioConfigurator *configurator, const QEXNetioReceiverProperty *property,
                                       REDAWorker *worker);
void QEXNetioReceiver_delete(QEXNetioReceiver *me, REDAWorker *worker);
int QEXNetioReceiver_addEntryport(QEXNetioReceiver *me, REDAWeakReference *entryport_out,
                                  const QEXNetioLocatorInfo *entryport, REDAWorker *worker);
// A fail reason of the table database: QEX_NETIO_FAIL_REASON_OK when done or nothing to do.
int QEXNetioReceiver_removeEntryport(QEXNetioReceiver *me, const REDAWeakReference *entryport, REDAWorker *worker);
int QEXNetioReceiver_checkEntryports(QEXNetioReceiver *me, int *found_out, const REDAWeakReference *pluginHandle,
                                     REDAWorker *worker);
// The receive resources that still serve an entry port (one left by its last entry port while a
// thread is receiving on it is not counted); -1 on failure.
int QEXNetioReceiver_getEntryportCount(QEXNetioReceiver *me, REDAWorker *worker);
// The plug-in's receive result (1 or more with a message), 0 when nothing was received, or -1 when
// the receiver is going down, and only then: a plug-in's -1 (its receive was unblocked) while the
// receiver still runs is 0.
int QEXNetioReceiver_receiveFast(QEXNetioReceiver *me, QEXNetioReceiverMessage *message_out,
                                 REDAWeakReference *resource_out, const ZOVA_Transport_Buffer *buffer,
                                 REDAWorker *worker);
void QEXNetioReceiver_returnLoan(QEXNetioReceiver *me, const REDAWeakReference *resource,
                                 const QEXNetioReceiverMessage *message, REDAWorker *worker);
void QEXNetioReceiver_disownResource(QEXNetioReceiver *me, const REDAWeakReference *resource, REDAWorker *worker);
int QEXNetioReceiver_preShutdownWakeup(QEXNetioReceiver *me, REDAWorker *worker);
int QEXNetioReceiver_shutdown(QEXNetioReceiver *me, REDAWorker *worker);
void QEXNetioReceiver_onFinalized(void *receiver, void *recordParam, void *userData, REDAWorker *worker);

// The fail reason of a table-database call that did its work.
constexpr int QEX_NETIO_FAIL_REASON_OK = 0x0204B000;

/*
 * Receives messages through the receive resources of transport plug-ins and keeps track of which
 * entry ports use which resource. Two tables hold the state: one record per open resource, with
 * its user count, the worker receiving on it and any lent buffer, and the entry-port table, where
 * a main record is followed by one record per resource serving it. Adding an entry port walks the
 * matching routes and shares or creates resources; a receive thread then claims a resource,
 * receives, returns any loan and disowns the resource. A resource is destroyed by whichever step
 * lets go of it last. Going down takes preShutdownWakeup, then shutdown, then the finalizing of
 * both tables, and only then delete.
 */
#include "netio/receiver.h"

#include <cstring>
#include <new>

#include "containers/ordered_data_type.h"
#include "containers/string.h"
#include "netio/area_compare.h"
#include "netio/cursor_stack.h"
#include "netio/netio_log.h"
#include "platform/clock.h"
#include "platform/heap.h"
#include "platform/thread.h"

const char *const QEX_NETIO_RECEIVER_RECEIVE_RESOURCE_TABLE_NAME = "NetioReceiver_ReceiveResource";
const char *const QEX_NETIO_RECEIVER_ENTRYPORT_TABLE_NAME = "NetioReceiver_Entryport";

// Copied into the receiver when QEXNetioReceiver_new is given a null property.
const QEXNetioReceiverProperty QEX_NETIO_RECEIVER_PROPERTY_DEFAULT = {2, {16, -1, -1}, {8, -1, -1}};

namespace {

constexpr uint32_t SUB = QEXNetioLog_SUBMODULE_RECEIVER;
const char *const RESOURCES = QEX_NETIO_RECEIVER_RECEIVE_RESOURCE_TABLE_NAME;
const char *const ENTRYPORTS = QEX_NETIO_RECEIVER_ENTRYPORT_TABLE_NAME;

// Read-write area of the entry-port table. In a main record it counts the addEntryport calls not
// yet undone by removeEntryport; in the per-resource records it stays 0, as their use is counted
// in the resource's own state.
struct RefCount {
  int32_t refCount;
};

void logError(const char *method, const QEXLogMessage *message, const char *text) {
  QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, message, text);
}

// A passive receiver picks the longest unserved resource in receiveFast, skips the unblocking when
// a resource loses its last user, and is refused by getEntryportCount.
bool isPassive(const QEXNetioReceiver *me) { return (me->property.flags & QEX_NETIO_RECEIVER_FLAG_PASSIVE) != 0; }

void printRecvResource(const void *value, const char *name, int32_t indent) {
  const QEXNetioRecvResource *r = static_cast<const QEXNetioRecvResource *>(value);
  if (name != nullptr) {
    REDAString_printIndent(indent);
    QEXLog_printf("%s:\n", name);
    ++indent;
  }
  REDAString_printIndent(indent);
  QEXLog_printf("transport: %p\n", static_cast<void *>(r->plugin));
  REDAString_printIndent(indent);
  QEXLog_printf("resourceStorage: %p\n", r->recvResource);
}

// Orders by stamp, worker and count; the loan takes no part. The stamps are compared by plain
// less-than here, unlike the wrap-around comparison that receiveFast uses to find the oldest.
int compareResourceState(const void *a, const void *b) {
  const QEXNetioRecvResourceState *l = static_cast<const QEXNetioRecvResourceState *>(a);
  const QEXNetioRecvResourceState *r = static_cast<const QEXNetioRecvResourceState *>(b);
  if (l->serviced != r->serviced) {
    return l->serviced < r->serviced ? -1 : 1;
  }
  if (l->worker != r->worker) {
    // Compared as integers because the language gives no dependable order to pointers of unrelated
    // objects.
    return reinterpret_cast<uintptr_t>(l->worker) < reinterpret_cast<uintptr_t>(r->worker) ? -1 : 1;
  }
  if (l->refCount != r->refCount) {
    return l->refCount < r->refCount ? -1 : 1;
  }
  return 0;
}

void printResourceState(const void *value, const char *name, int32_t indent) {
  const QEXNetioRecvResourceState *s = static_cast<const QEXNetioRecvResourceState *>(value);
  REDAString_printIndent(indent);
  QEXLog_printf("%s\n", name != nullptr ? name : "");
  REDAString_printIndent(indent + 1);
  QEXLog_printf("serviced %d\n", static_cast<int>(s->serviced));
  REDAString_printIndent(indent + 1);
  QEXLog_printf("worker: %s\n", s->worker != nullptr ? REDAWorker_getLogName(s->worker) : "none");
  REDAString_printIndent(indent + 1);
  QEXLog_printf("refCount: %d\n", s->refCount);
}

// Compares the counts as unsigned, so a negative count would sort above all others: -1 becomes
// 0xFFFFFFFF and compares greater than 1.
int compareRefCount(const void *a, const void *b) {
  uint32_t l = static_cast<uint32_t>(static_cast<const RefCount *>(a)->refCount);
  uint32_t r = static_cast<uint32_t>(static_cast<const RefCount *>(b)->refCount);
  return l < r ? -1 : (l > r ? 1 : 0);
}

// The multicast address of an entry port, or null.
const ZOVA_Transport_Address *multicastOf(const QEXNetioLocator &locator) {
  // The result points into the caller's locator, which therefore has to outlive each plug-in call
  // that gets it.
  return QEXNetioLocator_isMulticast(&locator) ? &locator.address : nullptr;
}

const QEXNetioRecvResource *resourceOf(REDACursor *cursor) {
  return static_cast<const QEXNetioRecvResource *>(REDACursor_getReadOnlyArea(cursor));
}

// Each non-null result must be matched by REDACursor_finishReadWriteArea on the same cursor, and
// the pointer must not be used after that. Methods that need the values later copy the state
// first.
QEXNetioRecvResourceState *modifyStateOf(REDACursor *cursor) {
  return static_cast<QEXNetioRecvResourceState *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
}

// The resource record the cursor stands on, with its state opened for change (the caller finishes
// it); null after logging.
QEXNetioRecvResourceState *modifyResource(REDACursor *resources, const QEXNetioRecvResource **r_out,
                                          const char *method) {
  *r_out = resourceOf(resources);
  QEXNetioRecvResourceState *s = modifyStateOf(resources);
  if (*r_out == nullptr || s == nullptr) {
    logError(method, &REDA_LOG_CURSOR_MODIFY_FAILURE_s, RESOURCES);
    return nullptr;
  }
  return s;
}

// Moves the resource cursor to the record the reference names and opens its state as modifyResource
// does; null after logging (a record already gone is logged only when logGone is set).
QEXNetioRecvResourceState *modifyResourceAt(REDACursor *resources, const REDAWeakReference *resource, bool logGone,
                                            const QEXNetioRecvResource **r_out, const char *method) {
  int failReason = QEX_NETIO_FAIL_REASON_OK;
  if (!REDACursor_gotoWeakReference(resources, &failReason, resource)) {
    // disownResource passes false for logGone and so treats a vanished record as nothing to do;
    // releaseResource and returnLoan expect the record to be there and have it logged.
    if (logGone || failReason != REDA_FAIL_REASON_REFERENT_GONE) {
      logError(method, &REDA_LOG_CURSOR_GOTO_WR_FAILURE_s, RESOURCES);
    }
    return nullptr;
  }
  return modifyResource(resources, r_out, method);
}

// Clears both fields as well, so the receiver keeps no pointer to a destroyed cursor.
void destroyCursors(QEXNetioReceiver *me, REDAWorker *worker) {
  REDADatabase_destroyCursorPerWorker(me->database, me->receiveResourceCursor, worker);
  REDADatabase_destroyCursorPerWorker(me->database, me->entryportCursor, worker);
  me->receiveResourceCursor = nullptr;
  me->entryportCursor = nullptr;
}

// Counterpart of the allocation and placement new in QEXNetioReceiver_new: the destructor is run
// by hand because the heap call only gives back the memory.
void freeReceiver(QEXNetioReceiver *me) {
  me->~QEXNetioReceiver();
  QEXOsapiHeap_freeStructure(me);
}


// Removes the resource record the cursor stands on and destroys its resource, when nobody services
// it, nothing of it is lent and no entry port uses it.
void destroyIfUnused(REDACursor *resources, const QEXNetioRecvResource *r, const QEXNetioRecvResourceState *s,
                     const char *method) {
  // s is the caller's copy, taken before it finished the area. Example: the last entry port goes
  // while a thread is receiving, so the count is 0 but the worker is set and nothing happens; the
  // thread's disownResource then clears the worker, and its own call here destroys the resource.
  if (s->refCount != 0 || s->worker != nullptr || s->loan.buffer.pointer != nullptr) {
    return;
  }
  // The record goes first, so no other thread can find a resource that is being destroyed. If the
  // removal fails, the resource is left alone, since the record still names it.
  if (!REDACursor_removeRecord(resources, nullptr, nullptr)) {
    logError(method, &REDA_LOG_CURSOR_REMOVE_RECORD_FAILURE_s, RESOURCES);
    return;
  }
  // r points into the record just removed, so this relies on the record staying readable while the
  // cursor stands on it.
  r->plugin->destroy_recvresource_rrEA(r->plugin, &r->recvResource);
}

// Releases one entry-port resource record (the entry-port cursor stands on it; both tables are
// locked): the record goes, its resource is unshared, or unblocked and destroyed when it was the
// last user. False when the walk has to stop.
// Gives back one reference of an entry port of locator to the receive resource resourceWR: the
// plug-in unshares it, or, at the last reference, the resource is unblocked and destroyed.
bool releaseResource(QEXNetioReceiver *me, REDACursor *resources, REDAWeakReference resourceWR,
                     const QEXNetioLocator &locator, const char *method) {
  const QEXNetioRecvResource *r = nullptr;
  QEXNetioRecvResourceState *s = modifyResourceAt(resources, &resourceWR, true, &r, method);
  if (s == nullptr) {
    return false;
  }
  --s->refCount;
  // The copy serves the tests below, because s may not be read once the area is finished.
  QEXNetioRecvResourceState state = *s;
  REDACursor_finishReadWriteArea(resources);
  if (state.refCount >= 1) {
    // With a count of 2 the decrement leaves 1, and only this entry port's share goes back to the
    // plug-in. The priority is passed as 0 because the entry-port key does not keep the original
    // one.
    if (!r->plugin->unshare_recvresource_rrEA(r->plugin, &r->recvResource, locator.port, multicastOf(locator), 0)) {
      return false;
    }
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &QEX_LOG_REF_COUNT_sd, RESOURCES,
                state.refCount);
    return true;
  }
  // A thread may be blocked in receive_rEA on this resource. Waking it lets it leave and call
  // disownResource, without which the resource would stay claimed and could not be destroyed.
  if (!isPassive(me) && !r->plugin->unblock_receive_rrEA(r->plugin, &r->recvResource, nullptr)) {
    logError(method, &QEX_LOG_ANY_FAILURE_s, "unblock_receive_rrEA");
    return false;
  }
  // Does nothing while a worker or a loan still holds the resource; disownResource or returnLoan
  // finishes the job then.
  destroyIfUnused(resources, r, &state, method);
  return true;
}

// Removes the entry port record the cursor stands on (key: its key) and releases its resource.
bool releaseResourceRecord(QEXNetioReceiver *me, REDACursor *entryports, REDACursor *resources,
                           const QEXNetioLocatorResourceKey *key, const char *method) {
  // Both values are taken before the removal, so nothing afterwards depends on the key of a record
  // that is gone.
  const REDAWeakReference resourceWR = key->resourceWR;
  const QEXNetioLocator locator = key->locatorInfo.locator;
  if (!REDACursor_removeRecord(entryports, nullptr, nullptr)) {
    logError(method, &REDA_LOG_CURSOR_REMOVE_RECORD_FAILURE_s, ENTRYPORTS);
    return false;
  }
  return releaseResource(me, resources, resourceWR, locator, method);
}

}  // namespace

// Builds the receiver and its two tables, and returns null if either cannot be made. The clock,
// listener, configurator and property may be null; without a configurator, however, no new entry
// port can be added, since addEntryport fails before it looks for routes.
QEXNetioReceiver *QEXNetioReceiver_new(QEXClock *clock, REDAExclusiveArea *tableEA, REDADatabase *database,
                                       const QEXEventActiveObjectListener *listener,
                                       QEXNetioConfigurator *configurator, const QEXNetioReceiverProperty *property,
                                       REDAWorker *worker) {
  const char *const METHOD = "QEXNetioReceiver_new";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, database == nullptr || tableEA == nullptr || worker == nullptr,
                      return nullptr);
  QEXNetioReceiver *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct QEXNetioReceiver", QEXNetioLog_g_module, SUB, METHOD) ==
      nullptr) {
    return nullptr;
  }
  new (me) QEXNetioReceiver{};
  me->clock = clock;
  // A new resource carries stamp 0 and the first passive claim writes 2 (fetch_add returns 1, plus
  // 1), so a resource never served counts as older than one that was.
  me->serviceStamp.store(1);
  me->configurator = configurator;
  me->tableEA = tableEA;
  me->property = property != nullptr ? *property : QEX_NETIO_RECEIVER_PROPERTY_DEFAULT;
  me->database = database;
  // Invalid until the tables are made, because the undo path below hands over both references even
  // when only one table exists.
  REDAWeakReference_setInvalid(&me->receiveResourceTable);
  REDAWeakReference_setInvalid(&me->entryportTable);

  REDAOrderedDataType resourceKey, resourceArea, resourceState, entryportKey, refCount;
  // Resources are keyed by a running number, which carries no meaning beyond being unique; they
  // are found by walking the table or by weak reference.
  REDAOrderedDataType_define(&resourceKey, sizeof(uint32_t), alignof(uint32_t), &REDAOrderedDataType_compareUInt,
                             &REDAOrderedDataType_printUInt);
  REDAOrderedDataType_define(&resourceArea, sizeof(QEXNetioRecvResource), alignof(QEXNetioRecvResource),
                             &QEXNetioArea_compareBytes<QEXNetioRecvResource>, &printRecvResource);
  REDAOrderedDataType_define(&resourceState, sizeof(QEXNetioRecvResourceState), alignof(QEXNetioRecvResourceState),
                             &compareResourceState, &printResourceState);
  // The order of this key puts a main record directly before the resource records of the same
  // locator info. removeEntryport and the undo in addEntryport walk forward and depend on that.
  REDAOrderedDataType_define(&entryportKey, sizeof(QEXNetioLocatorResourceKey), alignof(QEXNetioLocatorResourceKey),
                             &QEXNetioLocatorResourceKey_compare, &QEXNetioLocatorResourceKey_print);
  REDAOrderedDataType_define(&refCount, sizeof(RefCount), alignof(RefCount), &compareRefCount, nullptr);
  // The entry-port table has no read-only area: all that is fixed about an entry port is in its
  // key.
  const QEXNetioOwnedTable owned[] = {
      {&me->receiveResourceTable, RESOURCES, &resourceKey, &resourceArea, &resourceState,
       &me->property.receiveResourceGrowth, &me->receiveResourceCursor},
      {&me->entryportTable, ENTRYPORTS, &entryportKey, nullptr, &refCount, &me->property.entryportGrowth,
       &me->entryportCursor}};
  if (QEXNetioCursor_createTables(database, tableEA, owned, 2, &QEXNetioReceiver_onFinalized, me, &me->tableCount,
                                  SUB, METHOD, worker)) {
    me->listener = listener;
    // Stored last, since receiveFast returns -1 until the running bit is set.
    me->state.store(QEX_NETIO_RECEIVER_STATE_RUNNING);
    return me;
  }
  // Undo a partial creation; the tables made so far free the receiver when they are finalized.
  destroyCursors(me, worker);
  // With no table made, no finalizer will ever run, so the receiver has to be freed here.
  if (me->tableCount.load() == 0) {
    freeReceiver(me);
    return nullptr;
  }
  // Must be stored before the tables are removed: QEXNetioReceiver_onFinalized returns at once in
  // any other state, and the receiver would never be freed.
  me->state.store(QEX_NETIO_RECEIVER_STATE_SHUTDOWN);
  me->database = nullptr;  // marks a receiver that frees itself once its tables are finalized
  const REDAWeakReference *const tables[] = {&me->entryportTable, &me->receiveResourceTable};
  // Uses the parameter, as me->database is null by now. The finalizers may free the receiver
  // during or after this call, so me must not be touched again.
  QEXNetioCursor_removeTablesWithOwnCursors(database, tables, 2, worker);
  return nullptr;
}

// Runs once for each table that is finalized; the last call either frees a receiver whose creation
// failed or reports the stop to the listener.
void QEXNetioReceiver_onFinalized(void *receiver, void * /*recordParam*/, void * /*userData*/, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioReceiver_onFinalized";
  QEXNetioReceiver *me = static_cast<QEXNetioReceiver *>(receiver);
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || me->state.load() != QEX_NETIO_RECEIVER_STATE_SHUTDOWN, return);
  // fetch_sub returns the value before the decrement. With two tables the first call gets 2 and
  // leaves, and the second gets 1 and goes on.
  if (me->tableCount.fetch_sub(1) != 1) {
    return;
  }
  if (me->database == nullptr) {
    freeReceiver(me);  // a failed creation
    return;
  }
  // Stored before the listener is called, because QEXNetioReceiver_delete refuses a receiver in
  // the shutdown state. Nothing after the listener call touches me.
  me->state.store(QEX_NETIO_RECEIVER_STATE_STOPPED);
  QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &QEX_LOG_STOPPED_s, "receiver");
  if (me->listener != nullptr && me->listener->onStopped != nullptr) {
    me->listener->onStopped(me, me->listener->param, worker);
  }
}

// Takes a null receiver as nothing to do. A running, woken or shutdown receiver is refused, since
// its tables may still call QEXNetioReceiver_onFinalized with this pointer.
void QEXNetioReceiver_delete(QEXNetioReceiver *me, REDAWorker *worker) {
  if (me == nullptr) {
    return;
  }
  int32_t state = me->state.load();
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioReceiver_delete",
                      state == QEX_NETIO_RECEIVER_STATE_RUNNING || state == QEX_NETIO_RECEIVER_STATE_WOKEN ||
                          state == QEX_NETIO_RECEIVER_STATE_SHUTDOWN,
                      return);
  if (me->database != nullptr) {
    destroyCursors(me, worker);
  }
  freeReceiver(me);
}

// Adds an entry port, or one more reference to an existing one, and returns 1 with a weak
// reference that the caller later gives to removeEntryport. On failure it returns 0 after
// releasing the resources it had gathered. One successful call needs one removal.
int QEXNetioReceiver_addEntryport(QEXNetioReceiver *me, REDAWeakReference *entryport_out,
                                  const QEXNetioLocatorInfo *entryport, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioReceiver_addEntryport";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || entryport_out == nullptr || entryport == nullptr || worker == nullptr,
                      return 0);
  QEXNetioLocatorResourceKey key;
  std::memset(&key, 0, sizeof key);
  key.locatorInfo = *entryport;
  // The priority is left out of the key, so requests for one locator and alias list with
  // priorities 0 and 5 reach the same entry port. The plug-in calls below still get the requested
  // priority.
  key.locatorInfo.transport_priority = 0;
  // An invalid reference marks the main record; the resource records differ from it only in this
  // field.
  REDAWeakReference_setInvalid(&key.resourceWR);
  const QEXNetioLocator &locator = entryport->locator;
  const ZOVA_Transport_Address *multicast = multicastOf(locator);

  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *entryports = stack.start(me->entryportCursor, ENTRYPORTS, worker);
  REDACursor *resources = stack.start(me->receiveResourceCursor, RESOURCES, worker);
  // The resource table is locked further down, so reusing an entry port needs one lock only. Every
  // method here that locks both tables takes the entry ports first; the opposite order in one of
  // them could deadlock two threads.
  if (resources == nullptr || !stack.lock(entryports, ENTRYPORTS)) {
    return 0;
  }
  // The entry port exists already: only its main count goes up, and neither the routes nor the
  // resources are looked at again.
  if (REDACursor_gotoKeyEqual(entryports, nullptr, &key)) {
    RefCount *area = static_cast<RefCount *>(REDACursor_modifyReadWriteArea(entryports, nullptr));
    if (area == nullptr) {
      logError(METHOD, &REDA_LOG_CURSOR_MODIFY_FAILURE_s, ENTRYPORTS);
      return 0;
    }
    ++area->refCount;
    REDACursor_finishReadWriteArea(entryports);
    if (!REDACursor_lookupWeakReference(entryports, nullptr, entryport_out)) {
      logError(METHOD, &REDA_LOG_CURSOR_CREATE_WR_FAILURE_s, ENTRYPORTS);
      return 0;
    }
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &QEXNetioLog_REUSED_s, ENTRYPORTS);
    return 1;
  }
  if (!stack.lock(resources, RESOURCES)) {
    return 0;
  }
  REDACursor *routing = nullptr;
  REDACursor *installed = nullptr;
  // The configurator's cursors are put on the same stack, so they end together with the two
  // started here on every return path.
  if (me->configurator == nullptr ||
      !QEXNetioConfigurator_startMatch(me->configurator, &routing, &installed, stack.cursors, &stack.count,
                                       QEX_NETIO_CONFIGURATOR_ENTRYPORT_ROUTING_TABLE_NAME, worker)) {
    return 0;
  }
  bool failed = false;
  bool assertedResourceRecord = false;
  REDAWeakReference handle;
  // Takes each matching route in turn. When none matches, the loop ends without a failure and the
  // entry port is still added, as a main record with no resources.
  while (!failed &&
         QEXNetioConfigurator_gotoNextMatch(me->configurator, &handle, entryport, routing, installed, worker)) {
    ZOVA_Transport_Plugin *plugin =
        QEXNetioConfigurator_getTransportPlugin(me->configurator, nullptr, nullptr, &handle, installed);
    // A route whose plug-in cannot be had is skipped and does not fail the whole entry port.
    if (plugin == nullptr) {
      continue;
    }
    // Starts as the main key; its reference is filled in below, either from the shared resource or
    // from the new one.
    QEXNetioLocatorResourceKey resourceKey = key;
    bool shared = false;
    REDACursor_gotoTop(resources);
    while (REDACursor_gotoNext(resources)) {
      const QEXNetioRecvResource *r = resourceOf(resources);
      // The share call has to stay last in this condition: when it succeeds, the plug-in has taken
      // on the share, which must then be counted or given back.
      if (r == nullptr || r->plugin != plugin ||
          !plugin->share_recvresource_rrEA(plugin, &r->recvResource, locator.port, multicast,
                                           entryport->transport_priority)) {
        continue;
      }
      QEXNetioRecvResourceState *s = modifyStateOf(resources);
      // On a failure the area is finished if it was opened, and the share just taken is given
      // back, so that the plug-in's view and the count in the record stay equal.
      if (s == nullptr || !REDACursor_lookupWeakReference(resources, nullptr, &resourceKey.resourceWR)) {
        if (s != nullptr) {
          REDACursor_finishReadWriteArea(resources);
        }
        plugin->unshare_recvresource_rrEA(plugin, &r->recvResource, locator.port, multicast,
                                          entryport->transport_priority);
        logError(METHOD, &REDA_LOG_CURSOR_MODIFY_FAILURE_s, RESOURCES);
        failed = true;
        break;
      }
      // The count is the number of entry ports using the resource, one for each share the plug-in
      // granted plus one for its creation.
      ++s->refCount;
      REDACursor_finishReadWriteArea(resources);
      shared = true;
      break;
    }
    if (failed) {
      break;
    }
    if (!shared) {
      QEXNetioRecvResource created{plugin, nullptr};
      // The plug-in takes the port through a pointer, so it gets a local copy and the entry port's
      // locator cannot change.
      ZOVA_Transport_Port_t port = locator.port;
      if (!plugin->create_recvresource_rrEA(plugin, &created.recvResource, &port, multicast,
                                            entryport->transport_priority)) {
        // Reported at status level rather than as an error; the caller learns of it from the 0
        // result.
        QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &QEX_LOG_CREATION_FAILURE_s,
                    RESOURCES);
        if (QEXLog_gate(&QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL)) {
          QEXNetioLocatorInfo_print(entryport, "Recv Resource", 0);
        }
        failed = true;
        break;
      }
      // The one reference belongs to the entry port being added. The rest is zero: no worker, no
      // loan, and a stamp that makes the resource first in line for a passive receiver.
      QEXNetioRecvResourceState state{};
      state.refCount = 1;
      uint32_t number = me->nextReceiveResourceKey;
      if (!REDACursor_assertAndReplaceRecord(resources, nullptr, nullptr, &resourceKey.resourceWR, &number, &created,
                                             &state, me->tableEA)) {
        logError(METHOD, &QEX_LOG_ASSERT_FAILURE_s, RESOURCES);
        // No record holds the new resource yet, so it must be destroyed here; the undo at the end
        // only reaches resources named by entry-port records.
        plugin->destroy_recvresource_rrEA(plugin, &created.recvResource);
        failed = true;
        break;
      }
      // Advanced only after the record is in, so a failed attempt does not use up a number.
      ++me->nextReceiveResourceKey;
    }
    RefCount zero{0};
    int exists = 0;
    if (!REDACursor_assertAndReplaceRecord(entryports, nullptr, &exists, nullptr, &resourceKey, nullptr, &zero,
                                           me->tableEA)) {
      logError(METHOD, &QEX_LOG_ASSERT_FAILURE_s, ENTRYPORTS);
      // The reference this entry port took of the resource (a new resource's only one) goes back:
      // no record holds it, and a resource no entry port names would stay open, its receive
      // thread never woken at the shutdown.
      releaseResource(me, resources, resourceKey.resourceWR, locator, METHOD);
      failed = true;
      break;
    }
    // Tells the undo at the end that there is at least one resource record to release.
    assertedResourceRecord = true;
    // Example: the first route creates a resource with count 1, and the second shares it and makes
    // the count 2. Both produce the same key, so there is one record that will later give back one
    // reference; the extra one is returned here and the count is 1 again.
    if (exists && shared) {
      // Two routes to one plug-in that shared the same resource: one record serves both.
      if (REDACursor_gotoWeakReference(resources, nullptr, &resourceKey.resourceWR)) {
        const QEXNetioRecvResource *r = resourceOf(resources);
        QEXNetioRecvResourceState *s = modifyStateOf(resources);
        if (s != nullptr) {
          --s->refCount;
          REDACursor_finishReadWriteArea(resources);
          plugin->unshare_recvresource_rrEA(plugin, &r->recvResource, locator.port, multicast,
                                            entryport->transport_priority);
        }
      }
    }
  }
  // The main record is written last, with the first reference. After a failure there is thus no
  // main record, and entryport_out is filled only when all resources are in place.
  RefCount one{1};
  if (!failed && !REDACursor_assertAndReplaceRecord(entryports, nullptr, nullptr, entryport_out, &key, nullptr, &one,
                                                    me->tableEA)) {
    logError(METHOD, &QEX_LOG_ASSERT_FAILURE_s, ENTRYPORTS);
    failed = true;
  }
  if (failed) {
    // The main record is not in the table at this point, so the search for its key lands on the
    // first record after it, which is this entry port's first resource record.
    if (assertedResourceRecord && REDACursor_gotoKeyLargerOrEqual(entryports, nullptr, &key)) {
      for (;;) {
        const QEXNetioLocatorResourceKey *k = static_cast<const QEXNetioLocatorResourceKey *>(REDACursor_getKey(entryports));
        // An invalid reference is the main record of another entry port, and a different locator
        // info also belongs to another; either one ends the records to undo.
        if (k == nullptr || QEXNetioWeakReference_isInvalid(&k->resourceWR) ||
            QEXNetioLocatorInfo_compare(&k->locatorInfo, &key.locatorInfo) != 0) {
          break;
        }
        // Copied because the key lives in the record that is about to be removed.
        QEXNetioLocatorResourceKey copy = *k;
        if (!releaseResourceRecord(me, entryports, resources, &copy, METHOD) || !REDACursor_gotoNext(entryports)) {
          break;
        }
      }
    }
    return 0;
  }
  return 1;
}

// Drops one reference and, with the last one, removes the entry port and releases its resources.
// Returns a fail reason, so success is QEX_NETIO_FAIL_REASON_OK and not 1. An invalid reference is
// accepted as nothing to remove.
int QEXNetioReceiver_removeEntryport(QEXNetioReceiver *me, const REDAWeakReference *entryport, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioReceiver_removeEntryport";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || entryport == nullptr || worker == nullptr,
                      return REDA_FAIL_REASON_PRECONDITION);
  if (QEXNetioWeakReference_isInvalid(entryport)) {
    return QEX_NETIO_FAIL_REASON_OK;
  }
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *entryports = stack.start(me->entryportCursor, ENTRYPORTS, worker);
  REDACursor *resources = stack.start(me->receiveResourceCursor, RESOURCES, worker);
  if (!stack.lock(entryports, ENTRYPORTS) || !stack.lock(resources, RESOURCES)) {
    return REDA_FAIL_REASON_TABLE_REMOVED;
  }
  int failReason = QEX_NETIO_FAIL_REASON_OK;
  if (!REDACursor_gotoWeakReference(entryports, &failReason, entryport)) {
    logError(METHOD, &REDA_LOG_CURSOR_GOTO_WR_FAILURE_s, ENTRYPORTS);
    return failReason;
  }
  RefCount *area = static_cast<RefCount *>(REDACursor_modifyReadWriteArea(entryports, &failReason));
  if (area == nullptr) {
    logError(METHOD, &REDA_LOG_CURSOR_MODIFY_FAILURE_s, ENTRYPORTS);
    return failReason;
  }
  // After two addEntryport calls for the same locator info, the first removal leaves 1 and stops
  // below; the second leaves 0 and goes on to remove the records.
  int32_t left = --area->refCount;
  REDACursor_finishReadWriteArea(entryports);
  if (left >= 1) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &QEX_LOG_REF_COUNT_sd, ENTRYPORTS, left);
    return QEX_NETIO_FAIL_REASON_OK;
  }
  if (!REDACursor_removeRecord(entryports, &failReason, nullptr)) {
    logError(METHOD, &REDA_LOG_CURSOR_REMOVE_RECORD_FAILURE_s, ENTRYPORTS);
    return failReason;
  }
  // The cursor moves on from the place of the removed main record through the resource records
  // behind it. The next invalid reference is another entry port's main record and ends the walk.
  while (REDACursor_gotoNext(entryports)) {
    const QEXNetioLocatorResourceKey *k = static_cast<const QEXNetioLocatorResourceKey *>(REDACursor_getKey(entryports));
    if (k == nullptr || QEXNetioWeakReference_isInvalid(&k->resourceWR)) {
      break;
    }
    QEXNetioLocatorResourceKey copy = *k;
    if (!releaseResourceRecord(me, entryports, resources, &copy, METHOD)) {
      break;
    }
  }
  return QEX_NETIO_FAIL_REASON_OK;
}

// Tells through found_out whether a plug-in, or any plug-in when the handle is null, still has a
// receive resource open. The return value only says whether the check could be made.
int QEXNetioReceiver_checkEntryports(QEXNetioReceiver *me, int *found_out, const REDAWeakReference *pluginHandle,
                                     REDAWorker *worker) {
  const char *const METHOD = "QEXNetioReceiver_checkEntryports";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || found_out == nullptr || worker == nullptr,
                      return 0);
  *found_out = 0;
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *entryports = stack.start(me->entryportCursor, ENTRYPORTS, worker);
  REDACursor *resources = stack.start(me->receiveResourceCursor, RESOURCES, worker);
  if (!stack.lock(entryports, ENTRYPORTS) || !stack.lock(resources, RESOURCES)) {
    return 0;
  }
  ZOVA_Transport_Plugin *plugin = nullptr;
  if (pluginHandle != nullptr) {
    REDACursor *routing = nullptr;
    REDACursor *installed = nullptr;
    if (me->configurator == nullptr ||
        !QEXNetioConfigurator_startMatch(me->configurator, &routing, &installed, stack.cursors, &stack.count,
                                         QEX_NETIO_CONFIGURATOR_ENTRYPORT_ROUTING_TABLE_NAME, worker)) {
      return 0;
    }
    plugin = QEXNetioConfigurator_getTransportPlugin(me->configurator, nullptr, nullptr, pluginHandle, installed);
    // A handle without a plug-in cannot have resources, so the check succeeds with nothing found.
    if (plugin == nullptr) {
      return 1;
    }
  }
  REDACursor_gotoTop(resources);
  // Walks the resources, not the entry ports. An entry port that matched no route is therefore not
  // seen, while a resource that has lost its last entry port but is still being received on is.
  while (REDACursor_gotoNext(resources)) {
    const QEXNetioRecvResource *r = resourceOf(resources);
    if (r != nullptr && (plugin == nullptr || r->plugin == plugin)) {
      *found_out = 1;
      break;
    }
  }
  return 1;
}

// Counts the resources in use, not the entry-port records: two entry ports sharing one resource
// count as 1. Returns -1 on failure and for a passive receiver.
int QEXNetioReceiver_getEntryportCount(QEXNetioReceiver *me, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioReceiver_getEntryportCount";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || worker == nullptr || isPassive(me),
                      return -1);
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *resources = stack.start(me->receiveResourceCursor, RESOURCES, worker);
  if (resources == nullptr) {
    return -1;
  }
  // A resource whose last entry port went stays until the thread receiving on it leaves it: it
  // is not counted.
  int count = 0;
  REDACursor_gotoTop(resources);
  while (REDACursor_gotoNext(resources)) {
    QEXNetioRecvResourceState s{};
    // Works on a copy of the state, as this method takes no table lock and changes nothing.
    if (REDACursor_copyReadWriteArea(resources, nullptr, &s, sizeof s, 0, 0) && s.refCount >= 1) {
      ++count;
    }
  }
  return count;
}

// Claims a free resource and receives one message on it. Returns 1 with a message, 0 when there
// was nothing to receive or a step failed, and a negative value when the receiver is no longer
// running. After a message the resource stays claimed, and the caller must hand it back with
// disownResource, returning a loan through returnLoan.
int QEXNetioReceiver_receiveFast(QEXNetioReceiver *me, QEXNetioReceiverMessage *message_out,
                                 REDAWeakReference *resource_out, const ZOVA_Transport_Buffer *buffer,
                                 REDAWorker *worker) {
  const char *const METHOD = "QEXNetioReceiver_receiveFast";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || message_out == nullptr || resource_out == nullptr || buffer == nullptr ||
                          worker == nullptr,
                      return 0);
  if ((me->state.load(std::memory_order_acquire) & QEX_NETIO_RECEIVER_STATE_RUNNING) == 0) {
    return -1;
  }
  QEXNetioWorkerStat *stat = nullptr;
  if (!QEXNetioLog_enterStatistics(&stat, &QEXNetioWorkerStat::timeReceiveEntered, me->clock, SUB, METHOD, worker)) {
    return 0;
  }
  // The outputs start out as nothing received, so a caller that gets an early 0 holds no resource,
  // and returnLoan ignores the message.
  REDAWeakReference_setInvalid(resource_out);
  message_out->message.buffer.length = 0;
  message_out->message.buffer.pointer = nullptr;
  message_out->message.loaned_buffer_param = ZOVA_TRANSPORT_MESSAGE_NOT_LOANED;

  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *resources = stack.start(me->receiveResourceCursor, RESOURCES, worker);
  if (resources == nullptr) {
    return 0;
  }
  // Claims the free resource the cursor stands on when pick says so.
  auto claimIf = [&](auto pick) -> int {  // 1 claimed, 0 not free or not picked, -1 failure
    // The test and the claim sit within one opening of the area. Splitting them would let two
    // threads take the same resource.
    QEXNetioRecvResourceState *s = modifyStateOf(resources);
    if (s == nullptr) {
      logError(METHOD, &REDA_LOG_CURSOR_MODIFY_FAILURE_s, RESOURCES);
      return -1;
    }
    int result = 0;
    // A count of 0 means the resource is only waiting to be destroyed, so it is not handed out
    // again. pick runs last and sees free resources only.
    if (s->refCount >= 1 && s->worker == nullptr && pick(s)) {
      s->worker = worker;
      result = 1;
    }
    REDACursor_finishReadWriteArea(resources);
    return result;
  };
  bool claimed = false;
  if (!isPassive(me)) {
    REDACursor_gotoTop(resources);
    while (!claimed && REDACursor_gotoNext(resources)) {
      // Any free resource will do for a receiver that is not passive, so the first one in table
      // order is taken.
      int c = claimIf([](QEXNetioRecvResourceState *) { return true; });
      if (c < 0) {
        return 0;
      }
      claimed = c == 1;
    }
    if (!claimed) {
      // The cursors are ended before the pause, so that this thread holds nothing in the table
      // while it sleeps.
      stack.finishAll();
      // 93.75 ms in eight slices: a receiver going down ends the pause within a slice, so that
      // the shutdown, which waits for every receive thread, does not wait the pause out.
      QEXNtpTime slice = {0, 0x03000000u};
      // One slice is 0x03000000 / 2^32 of a second, about 11.7 ms, and eight of them make the
      // 93.75 ms.
      for (int i = 0; i < 8 && (me->state.load(std::memory_order_acquire) & QEX_NETIO_RECEIVER_STATE_RUNNING) != 0;
           ++i) {
        QEXOsapiThread_sleep(&slice);
      }
      return 0;
    }
  } else {
    // The oldest stamp among the free resources, in wrap-around order.
    bool any = false;
    uint32_t oldest = 0;
    REDACursor_gotoTop(resources);
    while (REDACursor_gotoNext(resources)) {
      // This pass claims nothing, as the lambda always returns false; it only notes the oldest
      // stamp for the second pass.
      int c = claimIf([&](QEXNetioRecvResourceState *s) {
        // Example: with oldest at 5, a stamp of 0xFFFFFFF0 gives a difference of 0xFFFFFFEB, which
        // is at least 0x80000000, so it is older. The other way round the difference is 0x15, and
        // 5 counts as newer although it is the smaller number.
        if (!any || static_cast<uint32_t>(s->serviced - oldest) >= 0x80000000u) {
          oldest = s->serviced;
          any = true;
        }
        return false;
      });
      if (c < 0) {
        return 0;
      }
    }
    if (!any) {
      return 0;
    }
    REDACursor_gotoTop(resources);
    while (!claimed && REDACursor_gotoNext(resources)) {
      // The second pass takes the first free resource that still has the oldest stamp. When
      // several share it, as new ones share 0, table order decides.
      int c = claimIf([&](QEXNetioRecvResourceState *s) {
        if (s->serviced != oldest) {
          return false;
        }
        // fetch_add returns the old value, so adding 1 gives the stamp the counter now holds. That
        // makes this resource the newest, and the others get their turn first.
        s->serviced = me->serviceStamp.fetch_add(1) + 1;
        return true;
      });
      if (c < 0) {
        return 0;
      }
      claimed = c == 1;
    }
    // Reached when the chosen resource was claimed or restamped by another thread between the two
    // passes, since nothing is held from one to the other.
    if (!claimed) {
      QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEXNetioLog_NO_ENTRYPORT_TO_SERVICE);
      return 0;
    }
  }
  // The caller needs this reference to hand the resource back after the cursor has ended.
  if (!REDACursor_lookupWeakReference(resources, nullptr, resource_out)) {
    logError(METHOD, &REDA_LOG_CURSOR_GOTO_WR_FAILURE_s, RESOURCES);
    return 0;
  }
  const QEXNetioRecvResource *r = resourceOf(resources);
  // May block. The read-write area is finished by now, so releaseResource can meanwhile lower the
  // count and wake this call.
  const int received = r->plugin->receive_rEA(r->plugin, &message_out->message, buffer, &r->recvResource, worker);
  int result = received;
  if (result < 0 && (me->state.load(std::memory_order_acquire) & QEX_NETIO_RECEIVER_STATE_RUNNING) != 0) {
    // A plug-in's receive also returns -1 when it was woken for a reason of its own (UDP wakes a
    // receive when a resource joins a group): while the receiver runs, that is nothing received.
    result = 0;
  }
  // An empty buffer counts as nothing received even when the plug-in reports success. The positive
  // result is still returned then, with length 0 and an invalid resource, so the caller has
  // nothing to hand back.
  if (result <= 0 || message_out->message.buffer.length <= 0) {
    // Ends this method's cursors first, because disownResource starts and locks its own cursor on
    // the same table.
    stack.finishAll();
    QEXNetioReceiver_disownResource(me, resource_out, worker);
    message_out->message.buffer.length = 0;
    REDAWeakReference_setInvalid(resource_out);
    // Tests what the plug-in returned, not the adjusted result, so a wake-up with -1 records its
    // exit time and a plain 0 does not.
    if (stat != nullptr && received != 0) {
      QEXNetioLog_readClock(me->clock, &stat->timeReceiveExited, SUB, METHOD);
    }
    return result;
  }
  // Taken after the receive returns, so the time spent waiting is not part of it. If the clock
  // cannot be read, the field keeps its old value.
  QEXNetioLog_readClock(me->clock, &message_out->receptionTime, SUB, METHOD);
  QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, METHOD, &QEXNetioLog_RECEIVED_sd, REDAWorker_getLogName(worker),
              message_out->message.buffer.length);
  if (stat != nullptr) {
    QEXNetioLog_addCount(&stat->received, message_out->message.buffer.length);
  }
  const char *bytes = message_out->message.buffer.pointer;
  if (bytes != nullptr && bytes != buffer->pointer) {
    // The plug-in lent its own buffer: kept until the loan is returned.
    QEXNetioRecvResourceState *s = modifyStateOf(resources);
    if (s != nullptr) {
      // returnLoan compares against this copy, and destroyIfUnused keeps the resource alive as
      // long as the pointer in it is set.
      s->loan = message_out->message;
      REDACursor_finishReadWriteArea(resources);
    } else {
      logError(METHOD, &REDA_LOG_CURSOR_MODIFY_FAILURE_s, RESOURCES);
    }
  }
  if (stat != nullptr) {
    QEXNetioLog_readClock(me->clock, &stat->timeReceiveExited, SUB, METHOD);
  }
  // The worker stays set in the resource's state, so no other thread receives on it until
  // disownResource is called.
  return 1;
}

// Gives a lent buffer back to the plug-in; a message received into the caller's own buffer is
// ignored. It may come before or after disownResource, as the later of the two destroys a resource
// that no entry port uses any more.
void QEXNetioReceiver_returnLoan(QEXNetioReceiver *me, const REDAWeakReference *resource,
                                 const QEXNetioReceiverMessage *message, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioReceiver_returnLoan";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || resource == nullptr || message == nullptr || worker == nullptr, return);
  if (message->message.loaned_buffer_param == ZOVA_TRANSPORT_MESSAGE_NOT_LOANED) {
    return;
  }
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *resources = stack.startLocked(me->receiveResourceCursor, RESOURCES, worker);
  if (resources == nullptr) {
    return;
  }
  const QEXNetioRecvResource *r = nullptr;
  QEXNetioRecvResourceState *s = modifyResourceAt(resources, resource, true, &r, METHOD);
  if (s == nullptr) {
    return;
  }
  // The message has to be the very loan recorded by receiveFast. A second return of the same
  // message fails here, because the record is cleared after the first.
  bool matches = s->loan.buffer.length == message->message.buffer.length &&
                 s->loan.buffer.pointer == message->message.buffer.pointer &&
                 s->loan.loaned_buffer_param == message->message.loaned_buffer_param;
  bool refused = r->plugin->return_loaned_buffer_rEA == nullptr || !matches;
  // The area is finished ahead of the precondition, which returns from the method and would
  // otherwise leave it open.
  if (refused) {
    REDACursor_finishReadWriteArea(resources);
  }
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, refused, return);
  // The plug-in takes a pointer it may write through, while the caller's message is const.
  ZOVA_Transport_Message lent = message->message;
  r->plugin->return_loaned_buffer_rEA(r->plugin, &r->recvResource, &lent, worker);
  // Cleared before the state is copied; with the old pointer in the copy, destroyIfUnused would
  // take the buffer as still lent.
  std::memset(&s->loan, 0, sizeof s->loan);
  QEXNetioRecvResourceState state = *s;
  REDACursor_finishReadWriteArea(resources);
  destroyIfUnused(resources, r, &state, METHOD);
}

// Ends the claim made by receiveFast and destroys the resource if its last entry port went in the
// meantime. receiveFast calls it itself when nothing was received, so a caller needs it only after
// a message.
void QEXNetioReceiver_disownResource(QEXNetioReceiver *me, const REDAWeakReference *resource, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioReceiver_disownResource";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || resource == nullptr || QEXNetioWeakReference_isInvalid(resource) ||
                          worker == nullptr,
                      return);
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *resources = stack.startLocked(me->receiveResourceCursor, RESOURCES, worker);
  if (resources == nullptr) {
    return;
  }
  const QEXNetioRecvResource *r = nullptr;
  QEXNetioRecvResourceState *s = modifyResourceAt(resources, resource, false, &r, METHOD);
  if (s == nullptr) {
    return;
  }
  s->worker = nullptr;
  QEXNetioRecvResourceState state = *s;
  REDACursor_finishReadWriteArea(resources);
  destroyIfUnused(resources, r, &state, METHOD);
}

// First step of going down: stops new receives and removes the entry ports still present, which
// wakes the threads blocked on their resources unless the receiver is passive. Returns 1 once the
// entry-port table is empty.
int QEXNetioReceiver_preShutdownWakeup(QEXNetioReceiver *me, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioReceiver_preShutdownWakeup";
  if (me == nullptr || worker == nullptr) {
    return 0;
  }
  // Stored before anything is woken. A thread whose receive is cut short must find the running bit
  // gone, or receiveFast would turn its -1 into 0 and the thread would go on receiving.
  me->state.store(QEX_NETIO_RECEIVER_STATE_WOKEN, std::memory_order_release);
  // The area is held over all rounds, and every exit from the loop is a break, so the leave at the
  // end is reached.
  if (!REDAWorker_enterExclusiveAreaOrLog(worker, nullptr, me->tableEA, QEXNetioLog_g_module, SUB, METHOD)) {
    return 0;
  }
  int result = 1;
  for (;;) {
    REDAWeakReference first;
    {
      // The inner block ends this stack before removeEntryport starts cursors of its own on the
      // same tables.
      QEXNetioCursorStack stack(SUB, METHOD);
      REDACursor *entryports = stack.startLocked(me->entryportCursor, ENTRYPORTS, worker);
      if (entryports == nullptr) {
        result = 0;
        break;
      }
      // Each round takes the first record, a main record, and drops one reference. An entry port
      // added three times therefore takes three rounds and is logged in each.
      REDACursor_gotoTop(entryports);
      if (!REDACursor_gotoNext(entryports)) {
        break;  // empty
      }
      const QEXNetioLocatorResourceKey *k = static_cast<const QEXNetioLocatorResourceKey *>(REDACursor_getKey(entryports));
      QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEXNetioLog_UNREMOVED_ENTRYPORT);
      if (k != nullptr && QEXLog_gate(&QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR)) {
        QEXNetioLocatorInfo_print(&k->locatorInfo, "Entryport", 0);
      }
      if (!REDACursor_lookupWeakReference(entryports, nullptr, &first)) {
        result = 0;
        break;
      }
    }
    // The busy reason ends the rounds, and so does any other failure, which would only repeat.
    if (QEXNetioReceiver_removeEntryport(me, &first, worker) != QEX_NETIO_FAIL_REASON_OK) {
      result = 0;
      break;
    }
  }
  if (!REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, me->tableEA, QEXNetioLog_g_module, SUB, METHOD)) {
    result = 0;
  }
  return result;
}

// Second step of going down: removes both tables. It is refused unless preShutdownWakeup has run,
// and a second call is refused as well, because the state has moved on by then.
int QEXNetioReceiver_shutdown(QEXNetioReceiver *me, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioReceiver_shutdown";
  if (me == nullptr || worker == nullptr || (me->state.load() & QEX_NETIO_RECEIVER_STATE_WOKEN) == 0) {
    return 0;
  }
  // Must come before the tables are removed, since QEXNetioReceiver_onFinalized acts only in this
  // state.
  me->state.store(QEX_NETIO_RECEIVER_STATE_SHUTDOWN);
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *entryports = stack.start(me->entryportCursor, ENTRYPORTS, worker);
  REDACursor *resources = stack.start(me->receiveResourceCursor, RESOURCES, worker);
  if (!stack.lock(entryports, ENTRYPORTS) || !stack.lock(resources, RESOURCES)) {
    return 0;
  }
  if (!REDACursor_removeTable(resources, nullptr, nullptr)) {
    logError(METHOD, &REDA_LOG_CURSOR_REMOVE_TABLE_FAILURE_s, RESOURCES);
    return 0;
  }
  if (!REDACursor_removeTable(entryports, nullptr, nullptr)) {
    logError(METHOD, &REDA_LOG_CURSOR_REMOVE_TABLE_FAILURE_s, ENTRYPORTS);
    return 0;
  }
  // Says that the tables are removed. The receiver counts as stopped, and may be deleted, only
  // after QEXNetioReceiver_onFinalized has run for both.
  return 1;
}

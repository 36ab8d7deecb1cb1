#include "netio/sender.h"

#include <cstring>
#include <new>

#include "containers/ordered_data_type.h"
#include "containers/string.h"
#include "netio/area_compare.h"
#include "netio/cursor_stack.h"
#include "netio/netio_log.h"
#include "platform/heap.h"

const char *const QEX_NETIO_SENDER_SEND_RESOURCE_TABLE_NAME = "NetioSender_SendResource";
const char *const QEX_NETIO_SENDER_DESTINATION_TABLE_NAME = "NetioSender_Destination";

const QEXNetioSenderProperty QEX_NETIO_SENDER_PROPERTY_DEFAULT = {{32, -1, -1}, {64, -1, -1}, {256, -1, -1}};

namespace {

constexpr uint32_t SUB = QEXNetioLog_SUBMODULE_SENDER;
const char *const RESOURCES = QEX_NETIO_SENDER_SEND_RESOURCE_TABLE_NAME;
const char *const DESTINATIONS = QEX_NETIO_SENDER_DESTINATION_TABLE_NAME;

struct RefCount {
  int32_t refCount;
};

void logError(const char *method, const QEXLogMessage *message, const char *text) {
  QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, message, text);
}

int compareRefCount(const void *a, const void *b) {
  int32_t l = static_cast<const RefCount *>(a)->refCount;
  int32_t r = static_cast<const RefCount *>(b)->refCount;
  return l < r ? -1 : (l > r ? 1 : 0);
}

void printRefCount(const void *value, const char *name, int32_t indent) {
  REDAString_printLabel(name, indent);
  QEXLog_printf("refCount: %d\n", static_cast<const RefCount *>(value)->refCount);
}

const QEXNetioLocatorResourceKey *keyOf(REDACursor *cursor) {
  return static_cast<const QEXNetioLocatorResourceKey *>(REDACursor_getKey(cursor));
}

// Adds delta to the refCount of the record the cursor stands on; the new count, or INT32_MIN when
// the area cannot be changed.
int32_t changeRefCount(REDACursor *cursor, int32_t delta, const char *table, const char *method) {
  RefCount *area = static_cast<RefCount *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (area == nullptr) {
    logError(method, &REDA_LOG_CURSOR_MODIFY_FAILURE_s, table);
    return INT32_MIN;
  }
  area->refCount += delta;
  int32_t value = area->refCount;
  REDACursor_finishReadWriteArea(cursor);
  return value;
}

bool assertWithCount(REDACursor *cursor, REDAWeakReference *wr, const void *key, const void *readOnly, int32_t count,
                     REDAExclusiveArea *ea, int *alreadyExists, const char *table, const char *method) {
  RefCount area{count};
  if (!REDACursor_assertAndReplaceRecord(cursor, nullptr, alreadyExists, wr, key, readOnly, &area, ea)) {
    logError(method, &QEX_LOG_ASSERT_FAILURE_s, table);
    return false;
  }
  return true;
}

// The plug-in list of addDestination: appends when there is room, else warns.
void appendPlugin(ZOVA_Transport_Plugin *plugin, const char *aliasList, int *excess_out, int *count_inout,
                  ZOVA_Transport_Plugin **plugins_out, int capacity, const char *method) {
  if (plugins_out == nullptr || count_inout == nullptr || capacity <= 0) {
    return;
  }
  if (*count_inout < capacity) {
    plugins_out[(*count_inout)++] = plugin;
    return;
  }
  QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &QEXNetioLog_EXCESS_PLUGINS_sd, aliasList,
              capacity);
  if (excess_out != nullptr) {
    *excess_out = 1;
  }
}

void destroyCursors(QEXNetioSender *me, REDAWorker *worker) {
  REDADatabase_destroyCursorPerWorker(me->database, me->sendResourceCursor, worker);
  REDADatabase_destroyCursorPerWorker(me->database, me->destinationCursor, worker);
  me->sendResourceCursor = nullptr;
  me->destinationCursor = nullptr;
}

void freeSender(QEXNetioSender *me) {
  REDAFastBufferPool_delete(me->groupNodePool);
  me->~QEXNetioSender();
  QEXOsapiHeap_freeStructure(me);
}


// The group node of a destination, or null.
QEXNetioSenderDestinationGroupNode *findGroupNode(QEXNetioSenderDestinationGroup *group,
                                                  const REDAWeakReference *destination) {
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&group->destinations); n != nullptr; n = n->next) {
    QEXNetioSenderDestinationGroupNode *g = reinterpret_cast<QEXNetioSenderDestinationGroupNode *>(n);
    if (QEXNetioWeakReference_sameReferent(&g->destination, destination)) {
      return g;
    }
  }
  return nullptr;
}

// Calls fn for every destination handle of a group or an array.
template <typename F>
void forEachDestination(QEXNetioSenderDestinationGroup *group, const REDAWeakReference *destinations, int count,
                        F fn) {
  if (group != nullptr) {
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&group->destinations); n != nullptr; n = n->next) {
      if (!fn(&reinterpret_cast<QEXNetioSenderDestinationGroupNode *>(n)->destination)) {
        return;
      }
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (!fn(&destinations[i])) {
      return;
    }
  }
}

// Walks the resource records that follow the main record the cursor stands on; fn(key) per record.
template <typename F>
void forEachResourceRecord(REDACursor *destinationCursor, F fn) {
  while (REDACursor_gotoNext(destinationCursor)) {
    const QEXNetioLocatorResourceKey *key = keyOf(destinationCursor);
    if (key == nullptr || QEXNetioWeakReference_isInvalid(&key->resourceWR)) {
      return;
    }
    if (!fn(key)) {
      return;
    }
  }
}

// Walks the resource records of every destination of a group or an array: fn(key) per record,
// false to end the whole walk. A destination whose record is gone is skipped with a warning;
// false when one was.
template <typename F>
bool forEachDestinationResource(QEXNetioSenderDestinationGroup *group, const REDAWeakReference *destinations,
                                int count, REDACursor *destinationCursor, const char *method, F fn) {
  bool more = true;
  bool allFound = true;
  forEachDestination(group, destinations, count, [&](const REDAWeakReference *handle) {
    if (!REDACursor_gotoWeakReference(destinationCursor, nullptr, handle)) {
      QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &REDA_LOG_CURSOR_GOTO_WR_FAILURE_s,
                  DESTINATIONS);
      allFound = false;
      return true;
    }
    forEachResourceRecord(destinationCursor, [&](const QEXNetioLocatorResourceKey *key) {
      more = fn(key);
      return more;
    });
    return more;
  });
  return allFound;
}

// Moves the sender's table epoch on when it goes out of scope: declared before an operation's
// cursor stack, it does so once the operation's cursors are finished.
struct TableEpochStep {
  QEXNetioSender *sender;
  ~TableEpochStep() { sender->tableEpoch.fetch_add(1, std::memory_order_acq_rel); }
};

// True when a memo is of these destinations (none for a group's own) at this epoch of the sender.
bool memoServes(const QEXNetioSenderCapabilityMemo *memo, const QEXNetioSender *sender, uint64_t epoch,
                const REDAWeakReference *destinations, int count) {
  if (memo->sender != sender || memo->epoch != epoch || memo->destinationCount != count) {
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (!QEXNetioWeakReference_sameReferent(&memo->destinations[i], &destinations[i])) {
      return false;
    }
  }
  return true;
}

// A memo held for one query: null when there is none or another query holds it.
struct MemoHold {
  QEXNetioSenderCapabilityMemo *memo;
  explicit MemoHold(QEXNetioSenderCapabilityMemo *m)
      : memo(m != nullptr && !m->busy.exchange(true, std::memory_order_acquire) ? m : nullptr) {}
  MemoHold(const MemoHold &) = delete;
  MemoHold &operator=(const MemoHold &) = delete;
  ~MemoHold() {
    if (memo != nullptr) {
      memo->busy.store(false, std::memory_order_release);
    }
  }
};

// Lowers the limits to those of a transport's properties.
void lowerToProperty(const ZOVA_Transport_Property *p, int32_t *message_size_max, int32_t *gather_count_max) {
  if (p->message_size_max < *message_size_max) {
    *message_size_max = p->message_size_max;
  }
  if (p->gather_send_buffer_count_max < *gather_count_max) {
    *gather_count_max = p->gather_send_buffer_count_max;
  }
}

}  // namespace

QEXNetioSender *QEXNetioSender_new(QEXClock *clock, REDAExclusiveArea *tableEA, REDADatabase *database,
                                   const QEXEventActiveObjectListener *listener, QEXNetioConfigurator *configurator,
                                   const QEXNetioSenderProperty *property, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioSender_new";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, database == nullptr || tableEA == nullptr || worker == nullptr,
                      return nullptr);
  QEXNetioSender *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct QEXNetioSender", QEXNetioLog_g_module, SUB, METHOD) == nullptr) {
    return nullptr;
  }
  new (me) QEXNetioSender{};
  // Each sender's epochs start in a range of their own, so that a memo of a sender gone is never
  // taken for one of a sender made later at its address.
  static std::atomic<uint64_t> senderCount{0};
  me->tableEpoch.store((senderCount.fetch_add(1, std::memory_order_relaxed) + 1) << 32, std::memory_order_relaxed);
  me->configurator = configurator;
  me->clock = clock;
  me->listener = listener;
  me->tableEA = tableEA;
  me->property = property != nullptr ? *property : QEX_NETIO_SENDER_PROPERTY_DEFAULT;
  me->database = database;
  REDAWeakReference_setInvalid(&me->sendResourceTable);
  REDAWeakReference_setInvalid(&me->destinationTable);

  REDAOrderedDataType resourceKey, resourceArea, refCount, destinationKey;
  REDAOrderedDataType_define(&resourceKey, sizeof(uint32_t), alignof(uint32_t), &REDAOrderedDataType_compareUInt,
                             &REDAOrderedDataType_printUInt);
  REDAOrderedDataType_define(&resourceArea, sizeof(QEXNetioSendResource), alignof(QEXNetioSendResource),
                             &QEXNetioArea_compareBytes<QEXNetioSendResource>, nullptr);
  REDAOrderedDataType_define(&refCount, sizeof(RefCount), alignof(RefCount), &compareRefCount, &printRefCount);
  REDAOrderedDataType_define(&destinationKey, sizeof(QEXNetioLocatorResourceKey), alignof(QEXNetioLocatorResourceKey),
                             &QEXNetioLocatorResourceKey_compare, &QEXNetioLocatorResourceKey_print);
  const QEXNetioOwnedTable owned[] = {
      {&me->sendResourceTable, RESOURCES, &resourceKey, &resourceArea, &refCount, &me->property.sendResourceGrowth,
       &me->sendResourceCursor},
      {&me->destinationTable, DESTINATIONS, &destinationKey, nullptr, &refCount, &me->property.destinationGrowth,
       &me->destinationCursor}};
  bool ok = QEXNetioCursor_createTables(database, tableEA, owned, 2, &QEXNetioSender_onFinalized, me,
                                        &me->tableCount, SUB, METHOD, worker);
  if (ok) {
    REDAFastBufferPoolProperty pool = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    pool.growth = me->property.groupNodeGrowth;
    me->groupNodePool = REDAFastBufferPool_new(static_cast<int32_t>(sizeof(QEXNetioSenderDestinationGroupNode)),
                                               static_cast<int32_t>(alignof(QEXNetioSenderDestinationGroupNode)), &pool);
    if (me->groupNodePool == nullptr) {
      logError(METHOD, &QEX_LOG_CREATION_FAILURE_s, "pool");
      ok = false;
    }
  }
  if (ok) {
    return me;
  }
  // Undo a partial creation. Tables already made call the sender back when they are finalized,
  // so the listener is dropped and the last callback frees the sender.
  destroyCursors(me, worker);
  me->listener = nullptr;
  if (me->tableCount.load() == 0) {
    freeSender(me);
    return nullptr;
  }
  me->database = nullptr;  // marks a sender that frees itself once its tables are finalized
  const REDAWeakReference *const tables[] = {&me->destinationTable, &me->sendResourceTable};
  QEXNetioCursor_removeTablesWithOwnCursors(database, tables, 2, worker);
  return nullptr;
}

void QEXNetioSender_onFinalized(void *sender, void * /*recordParam*/, void * /*userData*/, REDAWorker *worker) {
  QEXNetioSender *me = static_cast<QEXNetioSender *>(sender);
  if (me->tableCount.fetch_sub(1) != 1) {
    return;
  }
  if (me->database == nullptr) {
    freeSender(me);  // a failed creation
    return;
  }
  QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, "QEXNetioSender_onFinalized", &QEX_LOG_STOPPED_s,
              "sender");
  if (me->listener != nullptr && me->listener->onStopped != nullptr) {
    me->listener->onStopped(me, me->listener->param, worker);
  }
}

void QEXNetioSender_delete(QEXNetioSender *me, REDAWorker *worker) {
  if (me == nullptr) {
    return;
  }
  if (me->database != nullptr) {
    destroyCursors(me, worker);
  }
  freeSender(me);
}

int QEXNetioSender_shutdown(QEXNetioSender *me, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioSender_shutdown";
  if (me == nullptr || worker == nullptr) {
    return 0;
  }
  TableEpochStep epochStep{me};
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *destinations = stack.start(me->destinationCursor, DESTINATIONS, worker);
  REDACursor *resources = stack.start(me->sendResourceCursor, RESOURCES, worker);
  if (!stack.lock(destinations, DESTINATIONS) || !stack.lock(resources, RESOURCES)) {
    return 0;
  }
  REDACursor_gotoTop(resources);
  while (REDACursor_gotoNext(resources)) {
    const QEXNetioSendResource *r = static_cast<const QEXNetioSendResource *>(REDACursor_getReadOnlyArea(resources));
    if (r != nullptr) {
      r->plugin->destroy_sendresource_srEA(r->plugin, &r->sendResource);
    }
  }
  if (!REDACursor_removeTable(destinations, nullptr, nullptr)) {
    logError(METHOD, &REDA_LOG_CURSOR_REMOVE_TABLE_FAILURE_s, DESTINATIONS);
    return 0;
  }
  if (!REDACursor_removeTable(resources, nullptr, nullptr)) {
    logError(METHOD, &REDA_LOG_CURSOR_REMOVE_TABLE_FAILURE_s, RESOURCES);
    return 0;
  }
  return 1;
}

QEXNetioSenderDestinationGroup *QEXNetioSender_createDestinationGroup(QEXNetioSender *me) {
  const char *const METHOD = "QEXNetioSender_createDestinationGroup";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr, return nullptr);
  QEXNetioSenderDestinationGroup *group = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&group, "struct QEXNetioSenderDestinationGroup", QEXNetioLog_g_module, SUB,
                                          METHOD) == nullptr) {
    return nullptr;
  }
  group->sender = me;
  REDAInlineList_init(&group->destinations);
  group->memo.busy.store(false, std::memory_order_relaxed);
  group->memo.sender = nullptr;
  return group;
}

void QEXNetioSender_destroyDestinationGroup(QEXNetioSender *me, QEXNetioSenderDestinationGroup *group) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioSender_destroyDestinationGroup",
                      me == nullptr || group == nullptr, return);
  REDAInlineListNode *n = REDAInlineList_getFirst(&group->destinations);
  while (n != nullptr) {
    REDAInlineListNode *next = n->next;
    REDAInlineList_removeNodeEA(&group->destinations, n);
    REDAFastBufferPool_returnBuffer(me->groupNodePool, n);
    n = next;
  }
  group->sender = nullptr;
  group->memo.sender = nullptr;
  QEXOsapiHeap_freeStructure(group);
}

int QEXNetioSender_addDestination(QEXNetioSender *me, int *excess_plugins_out, int *plugin_count_inout,
                                  ZOVA_Transport_Plugin **plugins_out, int plugin_capacity,
                                  REDAWeakReference *destination_out, QEXNetioSenderDestinationGroup *group,
                                  const QEXNetioLocatorInfo *destination, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioSender_addDestination";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || destination_out == nullptr || destination == nullptr || worker == nullptr,
                      return 0);
  QEXNetioLocatorResourceKey key;
  std::memset(&key, 0, sizeof key);
  key.locatorInfo = *destination;
  REDAWeakReference_setInvalid(&key.resourceWR);

  TableEpochStep epochStep{me};
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *destinations = stack.start(me->destinationCursor, DESTINATIONS, worker);
  REDACursor *resources = stack.start(me->sendResourceCursor, RESOURCES, worker);
  if (!stack.lock(resources, RESOURCES) || !stack.lock(destinations, DESTINATIONS)) {
    return 0;
  }
  bool listAsked = plugins_out != nullptr && plugin_count_inout != nullptr && plugin_capacity > 0;
  REDACursor *routing = nullptr;
  REDACursor *installed = nullptr;
  const QEXNetioLocator &locator = destination->locator;

  if (REDACursor_gotoKeyEqual(destinations, nullptr, &key)) {
    // A known destination: counted once more.
    if (changeRefCount(destinations, 1, DESTINATIONS, METHOD) == INT32_MIN ||
        !REDACursor_lookupWeakReference(destinations, nullptr, destination_out)) {
      return 0;
    }
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &QEXNetioLog_REUSED_s, DESTINATIONS);
    if (listAsked && me->configurator != nullptr &&
        QEXNetioConfigurator_startMatch(me->configurator, &routing, &installed, stack.cursors, &stack.count,
                                        QEX_NETIO_CONFIGURATOR_DESTINATION_ROUTING_TABLE_NAME, worker)) {
      REDAWeakReference handle;
      while (QEXNetioConfigurator_gotoNextMatch(me->configurator, &handle, destination, routing, installed, worker)) {
        QEXNetioAliasList alias{};
        ZOVA_Transport_Plugin *plugin =
            QEXNetioConfigurator_getTransportPlugin(me->configurator, alias, nullptr, &handle, installed);
        if (plugin != nullptr) {
          appendPlugin(plugin, alias, excess_plugins_out, plugin_count_inout, plugins_out, plugin_capacity, METHOD);
        }
      }
    }
  } else {
    int served = 0;
    if (me->configurator == nullptr ||
        !QEXNetioConfigurator_startMatch(me->configurator, &routing, &installed, stack.cursors, &stack.count,
                                         QEX_NETIO_CONFIGURATOR_DESTINATION_ROUTING_TABLE_NAME, worker)) {
      return 0;
    }
    REDAWeakReference handle;
    while (QEXNetioConfigurator_gotoNextMatch(me->configurator, &handle, destination, routing, installed, worker)) {
      QEXNetioAliasList alias{};
      ZOVA_Transport_Plugin *plugin =
          QEXNetioConfigurator_getTransportPlugin(me->configurator, alias, nullptr, &handle, installed);
      if (plugin == nullptr) {
        continue;
      }
      QEXNetioLocatorResourceKey resourceKey = key;
      bool shared = false;
      REDACursor_gotoTop(resources);
      while (REDACursor_gotoNext(resources)) {
        const QEXNetioSendResource *r = static_cast<const QEXNetioSendResource *>(REDACursor_getReadOnlyArea(resources));
        if (r == nullptr || r->plugin != plugin ||
            !plugin->share_sendresource_srEA(plugin, &r->sendResource, &locator.address, locator.port,
                                             destination->transport_priority)) {
          continue;
        }
        if (!REDACursor_lookupWeakReference(resources, nullptr, &resourceKey.resourceWR) ||
            changeRefCount(resources, 1, RESOURCES, METHOD) == INT32_MIN) {
          plugin->unshare_sendresource_srEA(plugin, &r->sendResource, &locator.address, locator.port,
                                            destination->transport_priority);
          break;
        }
        shared = true;
        break;
      }
      if (!shared) {
        QEXNetioSendResource created{plugin, nullptr};
        if (!plugin->create_sendresource_srEA(plugin, &created.sendResource, &locator.address, locator.port,
                                              destination->transport_priority)) {
          QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &QEX_LOG_CREATION_FAILURE_s,
                      RESOURCES);
          if (QEXLog_gate(&QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL)) {
            QEXNetioLocatorInfo_print(destination, "Send Resource", 0);
          }
          appendPlugin(plugin, alias, excess_plugins_out, plugin_count_inout, plugins_out, plugin_capacity, METHOD);
          continue;
        }
        uint32_t number = me->nextSendResourceKey;
        if (!assertWithCount(resources, &resourceKey.resourceWR, &number, &created, 1, me->tableEA, nullptr, RESOURCES,
                             METHOD)) {
          plugin->destroy_sendresource_srEA(plugin, &created.sendResource);
          continue;
        }
        ++me->nextSendResourceKey;
      }
      int exists = 0;
      if (!assertWithCount(destinations, nullptr, &resourceKey, nullptr, 0, me->tableEA, &exists, DESTINATIONS,
                           METHOD)) {
        continue;
      }
      if (exists && shared) {
        // Two routes to one plug-in that shared the same resource: one record serves both, so the
        // second share is given back.
        if (REDACursor_gotoWeakReference(resources, nullptr, &resourceKey.resourceWR)) {
          const QEXNetioSendResource *r =
              static_cast<const QEXNetioSendResource *>(REDACursor_getReadOnlyArea(resources));
          changeRefCount(resources, -1, RESOURCES, METHOD);
          plugin->unshare_sendresource_srEA(plugin, &r->sendResource, &locator.address, locator.port,
                                            destination->transport_priority);
        }
      }
      ++served;
      appendPlugin(plugin, alias, excess_plugins_out, plugin_count_inout, plugins_out, plugin_capacity, METHOD);
    }
    if (served == 0) {
      if (!QEXNetioConfigurator_isShmemTransport(me->configurator, locator.kind)) {
        char text[QEX_NETIO_LOCATOR_STRING_BUFFER_SIZE];
        if (QEXNetioLocator_toString(&locator, destination->aliasList, text, sizeof text)) {
          QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, METHOD,
                      &QEXNetioLog_NO_TRANSPORT_FOR_DESTINATION_s, text);
        } else {
          QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, METHOD,
                      &QEXNetioLog_NO_TRANSPORT_FOR_REQUEST);
        }
      }
      return 0;
    }
    if (!assertWithCount(destinations, destination_out, &key, nullptr, 1, me->tableEA, nullptr, DESTINATIONS,
                         METHOD)) {
      return 0;
    }
  }

  if (group != nullptr) {
    QEXNetioSenderDestinationGroupNode *node = findGroupNode(group, destination_out);
    if (node != nullptr) {
      ++node->count;
    } else {
      void *buffer = REDAFastBufferPool_getBuffer(me->groupNodePool);
      if (buffer == nullptr) {
        QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_MALLOC_FAILURE_l,
                    static_cast<unsigned long>(sizeof(QEXNetioSenderDestinationGroupNode)));
        return 0;
      }
      node = static_cast<QEXNetioSenderDestinationGroupNode *>(buffer);
      REDAInlineListNode_init(&node->node);
      node->destination = *destination_out;
      node->count = 1;
      REDAInlineList_addNodeToFrontEA(&group->destinations, &node->node);
    }
  }
  return 1;
}

void QEXNetioSender_removeDestination(QEXNetioSender *me, QEXNetioSenderDestinationGroup *group,
                                      const REDAWeakReference *destination, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioSender_removeDestination";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || destination == nullptr || worker == nullptr,
                      return);
  if (QEXNetioWeakReference_isInvalid(destination)) {
    return;
  }
  TableEpochStep epochStep{me};
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *destinations = stack.start(me->destinationCursor, DESTINATIONS, worker);
  REDACursor *resources = stack.start(me->sendResourceCursor, RESOURCES, worker);
  if (!stack.lock(destinations, DESTINATIONS) || !stack.lock(resources, RESOURCES)) {
    return;
  }
  if (!REDACursor_gotoWeakReference(destinations, nullptr, destination)) {
    logError(METHOD, &REDA_LOG_CURSOR_GOTO_WR_FAILURE_s, DESTINATIONS);
    return;
  }
  if (group != nullptr) {
    QEXNetioSenderDestinationGroupNode *node = findGroupNode(group, destination);
    if (node != nullptr && --node->count <= 0) {
      REDAInlineList_removeNodeEA(&group->destinations, &node->node);
      REDAFastBufferPool_returnBuffer(me->groupNodePool, node);
    }
  }
  int32_t count = changeRefCount(destinations, -1, DESTINATIONS, METHOD);
  if (count == INT32_MIN) {
    return;
  }
  if (count >= 1) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &QEX_LOG_REF_COUNT_sd, DESTINATIONS,
                count);
    return;
  }
  if (!REDACursor_removeRecord(destinations, nullptr, nullptr)) {
    logError(METHOD, &REDA_LOG_CURSOR_REMOVE_RECORD_FAILURE_s, DESTINATIONS);
    return;
  }
  forEachResourceRecord(destinations, [&](const QEXNetioLocatorResourceKey *key) {
    if (!REDACursor_gotoWeakReference(resources, nullptr, &key->resourceWR)) {
      logError(METHOD, &REDA_LOG_CURSOR_GOTO_WR_FAILURE_s, RESOURCES);
      return false;
    }
    const QEXNetioSendResource *r = static_cast<const QEXNetioSendResource *>(REDACursor_getReadOnlyArea(resources));
    int32_t left = changeRefCount(resources, -1, RESOURCES, METHOD);
    if (r == nullptr || left == INT32_MIN) {
      return false;
    }
    const QEXNetioLocator &l = key->locatorInfo.locator;
    if (left >= 1) {
      if (!r->plugin->unshare_sendresource_srEA(r->plugin, &r->sendResource, &l.address, l.port,
                                                key->locatorInfo.transport_priority)) {
        changeRefCount(resources, 1, RESOURCES, METHOD);  // the record stays, still counted
        return false;
      }
      QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &QEX_LOG_REF_COUNT_sd, RESOURCES, left);
    } else {
      r->plugin->destroy_sendresource_srEA(r->plugin, &r->sendResource);
      if (!REDACursor_removeRecord(resources, nullptr, nullptr)) {
        logError(METHOD, &REDA_LOG_CURSOR_REMOVE_RECORD_FAILURE_s, RESOURCES);
        return false;
      }
    }
    if (!REDACursor_removeRecord(destinations, nullptr, nullptr)) {
      logError(METHOD, &REDA_LOG_CURSOR_REMOVE_RECORD_FAILURE_s, DESTINATIONS);
      return false;
    }
    return true;
  });
}

int QEXNetioSender_getLocatorFromWR(QEXNetioSender *me, QEXNetioLocator *locator_out,
                                    const REDAWeakReference *destination, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioSender_getLocatorFromWR";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || locator_out == nullptr || destination == nullptr || worker == nullptr,
                      return 0);
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *destinations = stack.start(me->destinationCursor, DESTINATIONS, worker);
  if (destinations == nullptr) {
    return 0;
  }
  if (!REDACursor_gotoWeakReference(destinations, nullptr, destination)) {
    logError(METHOD, &REDA_LOG_CURSOR_GOTO_WR_FAILURE_s, DESTINATIONS);
    return 0;
  }
  const QEXNetioLocatorResourceKey *key = keyOf(destinations);
  if (key == nullptr) {
    return 0;
  }
  *locator_out = key->locatorInfo.locator;
  return 1;
}

int QEXNetioSender_queryLeastCommonCapability(QEXNetioSender *me, int32_t *message_size_max_out,
                                              int32_t *gather_send_buffer_count_max_out,
                                              QEXNetioSenderDestinationGroup *group,
                                              const REDAWeakReference *destinations, int destination_count,
                                              REDAWorker *worker) {
  return QEXNetioSender_queryLeastCommonCapabilityWithMemo(me, message_size_max_out, gather_send_buffer_count_max_out,
                                                           group, destinations, destination_count, nullptr, worker);
}

int QEXNetioSender_queryLeastCommonCapabilityWithMemo(QEXNetioSender *me, int32_t *message_size_max_out,
                                                      int32_t *gather_send_buffer_count_max_out,
                                                      QEXNetioSenderDestinationGroup *group,
                                                      const REDAWeakReference *destinations, int destination_count,
                                                      QEXNetioSenderCapabilityMemo *memo, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioSender_queryLeastCommonCapability";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || message_size_max_out == nullptr || gather_send_buffer_count_max_out == nullptr ||
                          worker == nullptr || (group == nullptr) == (destinations == nullptr),
                      return 0);
  *message_size_max_out = 0x7FFFFFFF;
  *gather_send_buffer_count_max_out = 0x7FFFFFFF;
  // A group's memo is held for the query (its queries may come from more than one thread); a
  // caller's memo is its own.
  MemoHold hold(group != nullptr ? &group->memo : nullptr);
  if (group != nullptr) {
    memo = hold.memo;
    destination_count = 0;
  } else if (destination_count > QEX_NETIO_SENDER_MEMO_MAX) {
    memo = nullptr;
  }
  // Destinations and resources as the memo's walk found them: the properties it kept then, read as
  // they are now.
  const uint64_t epoch = me->tableEpoch.load(std::memory_order_acquire);
  if (memo != nullptr && memoServes(memo, me, epoch, destinations, destination_count)) {
    for (int i = 0; i < memo->propertyCount; ++i) {
      lowerToProperty(memo->properties[i], message_size_max_out, gather_send_buffer_count_max_out);
    }
    return 1;
  }
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *destinationCursor = stack.start(me->destinationCursor, DESTINATIONS, worker);
  REDACursor *resources = stack.start(me->sendResourceCursor, RESOURCES, worker);
  if (resources == nullptr) {
    return 0;
  }
  int ok = 1;
  // What the memo may keep: every destination found and no more resources than it has room for.
  bool keep = memo != nullptr;
  int32_t kept = 0;
  const ZOVA_Transport_Property *properties[QEX_NETIO_SENDER_MEMO_MAX] = {};
  const bool allFound = forEachDestinationResource(
      group, destinations, destination_count, destinationCursor, METHOD, [&](const QEXNetioLocatorResourceKey *key) {
        if (!REDACursor_gotoWeakReference(resources, nullptr, &key->resourceWR)) {
          logError(METHOD, &REDA_LOG_CURSOR_GOTO_WR_FAILURE_s, RESOURCES);
          ok = 0;
          return false;
        }
        const QEXNetioSendResource *r =
            static_cast<const QEXNetioSendResource *>(REDACursor_getReadOnlyArea(resources));
        if (r == nullptr) {
          keep = false;
          return true;
        }
        const ZOVA_Transport_Property *p = r->plugin->property;
        lowerToProperty(p, message_size_max_out, gather_send_buffer_count_max_out);
        if (kept < QEX_NETIO_SENDER_MEMO_MAX) {
          properties[kept++] = p;
        } else {
          keep = false;
        }
        return true;
      });
  if (ok && keep && allFound) {
    memo->sender = me;
    memo->epoch = epoch;
    memo->destinationCount = destination_count;
    for (int i = 0; i < destination_count; ++i) {
      memo->destinations[i] = destinations[i];
    }
    memo->propertyCount = kept;
    for (int i = 0; i < kept; ++i) {
      memo->properties[i] = properties[i];
    }
  }
  return ok;
}

int QEXNetioSender_send(QEXNetioSender *me, QEXNetioSenderDestinationGroup *group,
                        const REDAWeakReference *destinations, int destination_count,
                        const ZOVA_Transport_Buffer *buffers, int buffer_count, int32_t transport_priority,
                        REDAWorker *worker) {
  const char *const METHOD = "QEXNetioSender_send";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || worker == nullptr || buffers == nullptr || buffer_count < 1 ||
                          (group == nullptr) == (destinations == nullptr),
                      return 0);
  QEXNetioWorkerStat *stat = nullptr;
  if (!QEXNetioLog_enterStatistics(&stat, &QEXNetioWorkerStat::timeSendEntered, me->clock, SUB, METHOD, worker)) {
    return 0;
  }
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *destinationCursor = stack.start(me->destinationCursor, DESTINATIONS, worker);
  REDACursor *resources = stack.start(me->sendResourceCursor, RESOURCES, worker);
  if (resources == nullptr) {
    return 0;
  }
  int sent = 0;
  bool resourceMissing = false;
  forEachDestinationResource(group, destinations, destination_count, destinationCursor, METHOD,
                             [&](const QEXNetioLocatorResourceKey *key) {
    if (!REDACursor_gotoWeakReference(resources, nullptr, &key->resourceWR)) {
      logError(METHOD, &REDA_LOG_CURSOR_GOTO_WR_FAILURE_s, RESOURCES);
      resourceMissing = true;
      return true;
    }
    const QEXNetioSendResource *r = static_cast<const QEXNetioSendResource *>(REDACursor_getReadOnlyArea(resources));
    if (r == nullptr) {
      resourceMissing = true;
      return true;
    }
    const QEXNetioLocator &l = key->locatorInfo.locator;
    if (r->plugin->send(r->plugin, &r->sendResource, &l.address, l.port, transport_priority, buffers, buffer_count,
                        worker)) {
      ++sent;
    } else if (QEXLog_gate(&QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL)) {
      QEXNetioLocatorInfo_print(&key->locatorInfo, "send failed", 0);
    }
    return true;
  });
  stack.finishAll();
  if (stat != nullptr) {
    int64_t bytes = 0;
    for (int i = 0; i < buffer_count; ++i) {
      bytes += buffers[i].length;
    }
    QEXNetioLog_addCount(&stat->sent, bytes);
    QEXNetioLog_readClock(me->clock, &stat->timeSendExited, SUB, METHOD);
  }
  return sent > 0 || !resourceMissing ? 1 : 0;
}

// The network sender: turns destination locators into transport send resources and sends every
// message to its destinations through them.
//
// Destinations are counted, not duplicated; each is served by one send resource per matching route
// of the registry's destination routing table, shared between destinations whenever the plug-in
// agrees. Adds, removes and shutdown lock the sender's tables (one area guards both); sends,
// queries and locator lookups only read through started cursors, so many threads send at once.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/inline_list.h"
#include "netio/active_object_listener.h"
#include "netio/configurator.h"
#include "netio/locator.h"
#include "transports/plugin.h"

struct QEXClock;

extern const char *const QEX_NETIO_SENDER_SEND_RESOURCE_TABLE_NAME;  // "NetioSender_SendResource"
extern const char *const QEX_NETIO_SENDER_DESTINATION_TABLE_NAME;    // "NetioSender_Destination"

struct QEXNetioSenderProperty {
  REDAFastBufferPoolGrowthProperty destinationGrowth;
  REDAFastBufferPoolGrowthProperty sendResourceGrowth;
  REDAFastBufferPoolGrowthProperty groupNodeGrowth;
};

extern const QEXNetioSenderProperty QEX_NETIO_SENDER_PROPERTY_DEFAULT;

// The read-only area of a send-resource record.
struct QEXNetioSendResource {
  ZOVA_Transport_Plugin *plugin;
  ZOVA_Transport_SendResource_t sendResource;
};

struct QEXNetioSender {
  QEXNetioConfigurator *configurator;
  QEXClock *clock;
  uint32_t nextSendResourceKey;
  REDADatabase *database;
  const QEXEventActiveObjectListener *listener;
  std::atomic<int32_t> tableCount;  // decremented on the database's cleanup thread
  REDACursorPerWorker *sendResourceCursor;
  REDACursorPerWorker *destinationCursor;
  REDAFastBufferPool *groupNodePool;
  QEXNetioSenderProperty property;
  REDAExclusiveArea *tableEA;
  REDAWeakReference sendResourceTable;
  REDAWeakReference destinationTable;
  // Moves on after every add or removal of a destination and at shutdown, once the tables and
  // the group it was given have their new contents: what a memo learned of send resources at an
  // earlier value may have changed since. No two senders of the process share a value.
  std::atomic<uint64_t> tableEpoch;
};

// How many destinations and transport properties a capability memo holds; a query of more walks
// the destinations every time.
constexpr int QEX_NETIO_SENDER_MEMO_MAX = 4;

// What a capability query learned of a set of destinations: the transport properties of their
// send resources, at one table epoch of their sender. A query of the same destinations at the
// same epoch takes the limits from these, read as they are now, without starting a cursor.
struct QEXNetioSenderCapabilityMemo {
  // A group's memo: held by the query that reads or fills it; a query that finds it held walks
  // without it (a group's queries may come from more than one thread). A caller's memo belongs to
  // one thread (the message generator's, to its worker) and leaves this alone.
  std::atomic<bool> busy;
  const QEXNetioSender *sender;  // null: nothing kept
  uint64_t epoch;
  int32_t destinationCount;  // of an array of destinations; a group's own memo leaves it 0
  REDAWeakReference destinations[QEX_NETIO_SENDER_MEMO_MAX];
  int32_t propertyCount;
  const ZOVA_Transport_Property *properties[QEX_NETIO_SENDER_MEMO_MAX];
};

struct QEXNetioSenderDestinationGroup {
  QEXNetioSender *sender;
  REDAInlineList destinations;  // of QEXNetioSenderDestinationGroupNode
  QEXNetioSenderCapabilityMemo memo;  // of the group's destinations
};

struct QEXNetioSenderDestinationGroupNode {
  REDAInlineListNode node;
  REDAWeakReference destination;
  int32_t count;
};

QEXNetioSender *QEXNetioSender_new(QEXClock *clock, REDAExclusiveArea *tableEA, REDADatabase *database,
                                   const QEXEventActiveObjectListener *listener, QEXNetioConfigurator *configurator,
                                   const QEXNetioSenderProperty *property, REDAWorker *worker);
void QEXNetioSender_delete(QEXNetioSender *me, REDAWorker *worker);
int QEXNetioSender_shutdown(QEXNetioSender *me, REDAWorker *worker);
void QEXNetioSender_onFinalized(void *sender, void *recordParam, void *userData, REDAWorker *worker);
QEXNetioSenderDestinationGroup *QEXNetioSender_createDestinationGroup(QEXNetioSender *me);
void QEXNetioSender_destroyDestinationGroup(QEXNetioSender *me, QEXNetioSenderDestinationGroup *group);
int QEXNetioSender_addDestination(QEXNetioSender *me, int *excess_plugins_out, int *plugin_count_inout,
                                  ZOVA_Transport_Plugin **plugins_out, int plugin_capacity,
                                  REDAWeakReference *destination_out, QEXNetioSenderDestinationGroup *group,
                                  const QEXNetioLocatorInfo *destination, REDAWorker *worker);
void QEXNetioSender_removeDestination(QEXNetioSender *me, QEXNetioSenderDestinationGroup *group,
                                      const REDAWeakReference *destination, REDAWorker *worker);
int QEXNetioSender_getLocatorFromWR(QEXNetioSender *me, QEXNetioLocator *locator_out,
                                    const REDAWeakReference *destination, REDAWorker *worker);
int QEXNetioSender_queryLeastCommonCapability(QEXNetioSender *me, int32_t *message_size_max_out,
                                              int32_t *gather_send_buffer_count_max_out,
                                              QEXNetioSenderDestinationGroup *group,
                                              const REDAWeakReference *destinations, int destination_count,
                                              REDAWorker *worker);
// The same query, with a memo of the caller's for an array of destinations (a group keeps its
// own): the memo is used when it is of the same destinations at the sender's current epoch, and
// filled by a walk it could not serve. A null memo walks. The caller's memo is used by one thread
// at a time.
int QEXNetioSender_queryLeastCommonCapabilityWithMemo(QEXNetioSender *me, int32_t *message_size_max_out,
                                                      int32_t *gather_send_buffer_count_max_out,
                                                      QEXNetioSenderDestinationGroup *group,
                                                      const REDAWeakReference *destinations, int destination_count,
                                                      QEXNetioSenderCapabilityMemo *memo, REDAWorker *worker);
int QEXNetioSender_send(QEXNetioSender *me, QEXNetioSenderDestinationGroup *group,
                        const REDAWeakReference *destinations, int destination_count,
                        const ZOVA_Transport_Buffer *buffers, int buffer_count, int32_t transport_priority,
                        REDAWorker *worker);

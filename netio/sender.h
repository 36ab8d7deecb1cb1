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
};

struct QEXNetioSenderDestinationGroup {
  QEXNetioSender *sender;
  REDAInlineList destinations;  // of QEXNetioSenderDestinationGroupNode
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
int QEXNetioSender_send(QEXNetioSender *me, QEXNetioSenderDestinationGroup *group,
                        const REDAWeakReference *destinations, int destination_count,
                        const ZOVA_Transport_Buffer *buffers, int buffer_count, int32_t transport_priority,
                        REDAWorker *worker);

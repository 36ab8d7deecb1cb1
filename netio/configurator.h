// The transport registry of one participant: the installed transport plug-ins with their alias lists
// and network addresses, the destination and entry-port routing tables, the turning of locator and
// address strings into locators, and the questions the rest of the middleware asks about transports.
//
// The three tables live in the participant's table database under one exclusive area that the
// participant gives. Every operation works through the calling worker's own cursors. A plug-in's
// handle is the weak reference of its installed-plug-ins record; routes, send resources and
// receive resources refer to installed plug-ins through it.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "containers/database.h"
#include "netio/active_object_listener.h"
#include "netio/locator.h"
#include "transports/plugin.h"

// Table names. Callers name a routing table by passing one of the two routing constants; the
// registry tells them apart by identity, not by their text.
extern const char *const QEX_NETIO_CONFIGURATOR_INSTALLED_PLUGINS_TABLE_NAME;  // "NetioConfigurator_InstalledPlugins"
extern const char *const QEX_NETIO_CONFIGURATOR_DESTINATION_ROUTING_TABLE_NAME;  // "NetioConfigurator_DestinationRouting"
extern const char *const QEX_NETIO_CONFIGURATOR_ENTRYPORT_ROUTING_TABLE_NAME;  // "NetioConfigurator_EntryportRouting"

// States of the registry.
enum : int32_t {
  QEX_NETIO_CONFIGURATOR_STATE_CREATED = 0,
  QEX_NETIO_CONFIGURATOR_STATE_ENABLED = 1,
  QEX_NETIO_CONFIGURATOR_STATE_SHUTDOWN = 4,
  QEX_NETIO_CONFIGURATOR_STATE_STOPPED = 8,
};

constexpr int QEX_NETIO_CONFIGURATOR_ALIAS_DELIMITER_SIZE = 7;  // 6 characters and the terminator
constexpr int QEX_NETIO_CONFIGURATOR_NETWORK_ADDRESS_STRING_LENGTH_MAX = 40;
constexpr int QEX_NETIO_CONFIGURATOR_RECEIVE_INTERFACE_COUNT_MAX = 64;
constexpr int QEX_NETIO_CONFIGURATOR_ENTRYPORT_LOCATOR_COUNT_MAX = 50;

struct QEXNetioConfiguratorProperty {
  REDAFastBufferPoolGrowthProperty installedPluginsGrowth;
  REDAFastBufferPoolGrowthProperty destinationRoutingGrowth;
  REDAFastBufferPoolGrowthProperty entryportRoutingGrowth;
  char addressDelimiter;
  char aliasDelimiter[QEX_NETIO_CONFIGURATOR_ALIAS_DELIMITER_SIZE];
  int32_t use510CompatibleLocatorKinds;
};

extern const QEXNetioConfiguratorProperty QEX_NETIO_CONFIGURATOR_PROPERTY_DEFAULT;

// The read-only area of an installed plug-in's record.
struct QEXNetioInstalledPlugin {
  QEXNetioAliasList aliasList;
  ZOVA_Transport_Address networkAddress;
};

// The read-only area of a route. Producers zero the whole record first: it compares octet by octet.
struct QEXNetioRoute {
  int32_t serviceTransportClass;
  QEXNetioAddressFilter serviceAddressRange;
  REDAWeakReference pluginWR;
};

struct QEXNetioTransportInfo {
  int32_t classid;
  int32_t message_size_max;
};

struct QEXNetioConfigurator {
  QEXNetioConfiguratorProperty property;
  REDADatabase *database;
  REDAExclusiveArea *tableEA;
  uint32_t nextDestinationRouteNumber;
  uint32_t nextEntryportRouteNumber;
  REDACursorPerWorker *installedPluginsCursor;
  REDACursorPerWorker *destinationRoutingCursor;
  REDACursorPerWorker *entryportRoutingCursor;
  // Written by the database's cleanup thread when the tables are finalized.
  std::atomic<int32_t> state;
  std::atomic<int32_t> enabledTableCount;
  const QEXEventActiveObjectListener *listener;
  // Set when a creation failed after it made a table: the registry then frees itself once the
  // database has finalized the tables it made, which still call it back.
  std::atomic<int32_t> freeWhenStopped;
  // The tables, as the database refers to them.
  REDAWeakReference installedPluginsTable;
  REDAWeakReference destinationRoutingTable;
  REDAWeakReference entryportRoutingTable;
};

// Registry, installed plug-ins and lookups.
QEXNetioConfigurator *QEXNetioConfigurator_new(const QEXNetioConfiguratorProperty *property, REDADatabase *database,
                                               REDAExclusiveArea *tableEA, const QEXEventActiveObjectListener *listener,
                                               REDAWorker *worker);
int QEXNetioConfigurator_shutdown(QEXNetioConfigurator *me, REDAWorker *worker);
void QEXNetioConfigurator_delete(QEXNetioConfigurator *me, REDAWorker *worker);
int QEXNetioConfigurator_getProperty(QEXNetioConfigurator *me, QEXNetioConfiguratorProperty *property);
int QEXNetioConfigurator_setProperty(QEXNetioConfigurator *me, const QEXNetioConfiguratorProperty *property);
int QEXNetioConfigurator_installTransportPlugin(QEXNetioConfigurator *me, REDAWeakReference *handle_out,
                                                ZOVA_Transport_Plugin *plugin, const char *aliasList,
                                                const ZOVA_Transport_Address *networkAddress, REDAWorker *worker);
int QEXNetioConfigurator_uninstallTransportPlugin(QEXNetioConfigurator *me, const REDAWeakReference *handle,
                                                  REDAWorker *worker);
int QEXNetioConfigurator_queryTransportPlugin(QEXNetioConfigurator *me, char *aliasList_out,
                                              ZOVA_Transport_Address *networkAddress_out, REDAWeakReference *handle_out,
                                              ZOVA_Transport_Plugin *plugin, REDAWorker *worker);
ZOVA_Transport_Plugin *QEXNetioConfigurator_getTransportPlugin(QEXNetioConfigurator *me, char *aliasList_out,
                                                             ZOVA_Transport_Address *networkAddress_out,
                                                             const REDAWeakReference *handle,
                                                             REDACursor *installedPluginsCursor);
ZOVA_Transport_Plugin *QEXNetioConfigurator_getTransportPluginByClass(QEXNetioConfigurator *me, int32_t classid,
                                                                    REDAWorker *worker);
ZOVA_Transport_Plugin *QEXNetioConfigurator_getTransportPluginFromAlias(QEXNetioConfigurator *me,
                                                                      ZOVA_Transport_Address *networkAddress_out,
                                                                      const char *aliasList, REDAWorker *worker);
int32_t QEXNetioConfigurator_getTransportClassFromAlias(QEXNetioConfigurator *me, const char *aliasList,
                                                        REDAWorker *worker);
const char *QEXNetioConfigurator_getTransportClassName(QEXNetioConfigurator *me, int32_t classid, REDAWorker *worker);
int QEXNetioConfigurator_getInstalledTransportPluginCount(QEXNetioConfigurator *me, int *count_out,
                                                          REDAWorker *worker);
int QEXNetioConfigurator_getInstalledTransportPlugins(QEXNetioConfigurator *me, ZOVA_Transport_Plugin **plugins_out,
                                                      int capacity, REDAWorker *worker);
int QEXNetioConfigurator_getTransportInfo(QEXNetioConfigurator *me, QEXNetioTransportInfo *info_out, int *count_out,
                                          int capacity, REDAWorker *worker);
int QEXNetioConfigurator_getMinMaxMessageSize(QEXNetioConfigurator *me, const char *aliasList, int32_t *size_out,
                                              REDAWorker *worker);
int QEXNetioConfigurator_getMaxMaxMessageSize(QEXNetioConfigurator *me, int32_t *size_out, REDAWorker *worker);
int32_t QEXNetioConfigurator_getShmemTransportClassId(const QEXNetioConfigurator *me);
int32_t QEXNetioConfigurator_getUdpv6TransportClassId(const QEXNetioConfigurator *me);
int QEXNetioConfigurator_isShmemTransport(const QEXNetioConfigurator *me, int32_t classid);
int QEXNetioConfigurator_isUdpv6Transport(const QEXNetioConfigurator *me, int32_t classid);
int QEXNetioConfigurator_isLocalLocator(QEXNetioConfigurator *me, const QEXNetioLocator *locator, REDAWorker *worker);

// Inner operations and table callbacks.
int QEXNetioConfigurator_prependAutomaticAlias(char *aliasList, ZOVA_Transport_Plugin *plugin);
int QEXNetioConfigurator_enableInstalledPluginsTableI(QEXNetioConfigurator *me, REDAWorker *worker);
int QEXNetioConfigurator_enableRoutingTableI(QEXNetioConfigurator *me, const char *tableName, REDAWorker *worker);
int QEXNetioConfigurator_disableTableI(QEXNetioConfigurator *me, REDACursorPerWorker *perWorker, const char *tableName,
                                       REDAWorker *worker);
void QEXNetioConfigurator_onInstalledPluginsRecordFinalizedI(void *param, void *key, void *readOnlyArea,
                                                              void *readWriteArea, REDAWorker *worker);
void QEXNetioConfigurator_onInstalledPluginsTableFinalizedI(void *param, void *recordParam, void *userData,
                                                             REDAWorker *worker);
void QEXNetioConfigurator_onRoutingTableFinalizedI(void *param, void *recordParam, void *userData, REDAWorker *worker);
void QEXNetioConfigurator_updateActivityStateI(QEXNetioConfigurator *me, REDAWorker *worker);
// The plug-in of the installed-plug-ins record a cursor stands on, and its read-only area through
// area_out when given; null for a record without key or area.
ZOVA_Transport_Plugin *QEXNetioConfigurator_getCurrentPluginI(REDACursor *cursor,
                                                            const QEXNetioInstalledPlugin **area_out);
// The default address range of an installed plug-in: its network address with the property's
// address_bit_count low bits ignored.
int QEXNetioConfigurator_getDefaultAddressRange(QEXNetioAddressFilter *range_out, const ZOVA_Transport_Plugin *plugin,
                                                const ZOVA_Transport_Address *networkAddress);

// Routes.
int QEXNetioConfigurator_addDestinationRouteWithCursors(QEXNetioConfigurator *me, int32_t serviceTransportClass,
                                                        const QEXNetioAddressFilter *range,
                                                        const REDAWeakReference *handle, int useGivenClass,
                                                        REDACursor *destinationRoutingCursor,
                                                        REDACursor *installedPluginsCursor, REDAWorker *worker);
int QEXNetioConfigurator_addEntryportRouteWithCursors(QEXNetioConfigurator *me, const QEXNetioAddressFilter *range,
                                                      const REDAWeakReference *handle,
                                                      REDACursor *entryportRoutingCursor,
                                                      REDACursor *installedPluginsCursor, REDAWorker *worker);
int QEXNetioConfigurator_addDestinationRoute(QEXNetioConfigurator *me, int32_t serviceTransportClass,
                                             const QEXNetioAddressFilter *range, const REDAWeakReference *handle,
                                             int useGivenClass, REDAWorker *worker);
int QEXNetioConfigurator_addEntryportRoute(QEXNetioConfigurator *me, const QEXNetioAddressFilter *range,
                                           const REDAWeakReference *handle, REDAWorker *worker);
int QEXNetioConfigurator_removeDestinationRoutesWithCursors(QEXNetioConfigurator *me, const QEXNetioAddressFilter *range,
                                                            const REDAWeakReference *handle,
                                                            REDACursor *destinationRoutingCursor,
                                                            REDACursor *installedPluginsCursor, int removeAll,
                                                            REDAWorker *worker);
int QEXNetioConfigurator_removeEntryportRoutesXWithCursors(QEXNetioConfigurator *me, const QEXNetioAddressFilter *range,
                                                           const REDAWeakReference *handle,
                                                           REDACursor *entryportRoutingCursor,
                                                           REDACursor *installedPluginsCursor, int removeAll,
                                                           REDAWorker *worker);
// Every route of the plug-in, whatever its range.
int QEXNetioConfigurator_removeDestinationRoutes(QEXNetioConfigurator *me, const REDAWeakReference *handle,
                                                 REDAWorker *worker);
int QEXNetioConfigurator_removeEntryportRoutesX(QEXNetioConfigurator *me, const REDAWeakReference *handle,
                                                REDAWorker *worker);
int QEXNetioConfigurator_addDefaultRoutes(QEXNetioConfigurator *me, REDAWorker *worker);
int QEXNetioConfigurator_removeDefaultRoutes(QEXNetioConfigurator *me, REDAWorker *worker);
int QEXNetioConfigurator_isThereARoute(QEXNetioConfigurator *me, const REDAWeakReference *handle,
                                       REDACursor *routingCursor, REDAWorker *worker);
int QEXNetioConfigurator_isAddressAllowedByRoutingTable(QEXNetioConfigurator *me, const char *routingTable,
                                                        const REDAWeakReference *handle,
                                                        const ZOVA_Transport_Address *address, REDAWorker *worker);
int QEXNetioConfigurator_startMatch(QEXNetioConfigurator *me, REDACursor **routingCursor_out,
                                    REDACursor **installedPluginsCursor_out, REDACursor **cursorStack,
                                    int *cursorStackIndex, const char *routingTable, REDAWorker *worker);
int QEXNetioConfigurator_gotoNextMatch(QEXNetioConfigurator *me, REDAWeakReference *handle_out,
                                       const QEXNetioLocatorInfo *locatorInfo, REDACursor *routingCursor,
                                       REDACursor *installedPluginsCursor, REDAWorker *worker);

// Locators from strings and interfaces.
int QEXNetioConfigurator_populateLocatorsFromLocatorString(QEXNetioConfigurator *me, int *excess_out, int *count_inout,
                                                           QEXNetioLocator *locators, int capacity,
                                                           const char *locatorString, uint32_t port,
                                                           const char *defaultAliasList, const char *secondAliasList,
                                                           int checkEntryportRoutes, int checkDestinationRoutes,
                                                           int multicastOnly, REDAWorker *worker);
int QEXNetioConfigurator_populateLocatorsFromAddressString(QEXNetioConfigurator *me, int *excess_out, int *count_inout,
                                                           QEXNetioLocator *locators, int capacity,
                                                           const char *addressString, uint32_t port,
                                                           const char *aliasList, const char *secondAliasList,
                                                           int checkEntryportRoutes, int checkDestinationRoutes,
                                                           int multicastOnly, REDAWorker *worker);
int QEXNetioConfigurator_populateLocators(QEXNetioConfigurator *me, int *excess_out, int *count_inout,
                                          QEXNetioLocator *locators, int capacity,
                                          const ZOVA_Transport_Address *networkAddress, const char *transportAddress,
                                          uint32_t port, const char *aliasList, const char *secondAliasList,
                                          int checkEntryportRoutes, int checkDestinationRoutes, int multicastOnly,
                                          REDAWorker *worker);
int QEXNetioConfigurator_splitLocatorString(const char **alias_out, const char **address_out, char *aliasBuffer,
                                            const char *locatorString, const char *aliasDelimiter);
int QEXNetioConfigurator_populateUnicastLocators(QEXNetioConfigurator *me, int *excess_out, int *count_inout,
                                                 QEXNetioLocator *locators, int capacity, const char *aliasList,
                                                 uint32_t port, const char *secondAliasList, REDAWorker *worker);
int QEXNetioConfigurator_queryInterface(QEXNetioConfigurator *me, int *excess_out,
                                        ZOVA_Transport_Interface *interfaces_out, int *count_out,
                                        const char *aliasList, int capacity, REDAWorker *worker);
int QEXNetioConfiguratorUtil_populateEntryports(QEXNetioConfigurator *me, QEXNetioLocatorInfo *entryports_out,
                                                int *count_out, int capacity, const char *aliasList, uint32_t port,
                                                int32_t transportPriority, REDAWorker *worker);
int QEXNetioConfiguratorUtil_assembleFullyQualifiedAddress(ZOVA_Transport_Address *address_out,
                                                           const ZOVA_Transport_Address *networkAddress,
                                                           const ZOVA_Transport_Address *transportAddress,
                                                           int addressBitCount);
int QEXNetioConfiguratorUtil_disassembleFullyQualifiedAddress(ZOVA_Transport_Address *networkAddress_out,
                                                              ZOVA_Transport_Address *transportAddress_out,
                                                              const ZOVA_Transport_Address *address,
                                                              int addressBitCount);

// Routes of the transport registry: adding and removing them, the default routes of every installed
// plug-in, and the walk that finds the plug-ins serving a locator.
#include <cstring>

#include "netio/configurator.h"
#include "netio/cursor_stack.h"
#include "netio/netio_log.h"

namespace {

constexpr uint32_t SUB = QEXNetioLog_SUBMODULE_CONFIGURATOR;
const char *const INSTALLED = QEX_NETIO_CONFIGURATOR_INSTALLED_PLUGINS_TABLE_NAME;
const char *const DESTINATION = QEX_NETIO_CONFIGURATOR_DESTINATION_ROUTING_TABLE_NAME;
const char *const ENTRYPORT = QEX_NETIO_CONFIGURATOR_ENTRYPORT_ROUTING_TABLE_NAME;

const QEXNetioRoute *routeOf(REDACursor *cursor) {
  return static_cast<const QEXNetioRoute *>(REDACursor_getReadOnlyArea(cursor));
}

bool sameRange(const QEXNetioAddressFilter *a, const QEXNetioAddressFilter *b) {
  return std::memcmp(&a->address, &b->address, sizeof a->address) == 0 &&
         std::memcmp(&a->mask, &b->mask, sizeof a->mask) == 0;
}

// The plug-in of a route operation, with its network address; the installed-plug-ins cursor is
// started on the operation's stack when the caller has none. Null after logging.
ZOVA_Transport_Plugin *routePlugin(QEXNetioConfigurator *me, QEXNetioCursorStack &stack,
                                   ZOVA_Transport_Address *networkAddress, const REDAWeakReference *handle,
                                   REDACursor *installedPluginsCursor, REDAWorker *worker) {
  if (installedPluginsCursor == nullptr) {
    installedPluginsCursor = stack.start(me->installedPluginsCursor, INSTALLED, worker);
    if (installedPluginsCursor == nullptr) {
      return nullptr;
    }
  }
  ZOVA_Transport_Plugin *plugin =
      QEXNetioConfigurator_getTransportPlugin(me, nullptr, networkAddress, handle, installedPluginsCursor);
  if (plugin == nullptr) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, stack.method, &QEXNetioLog_NO_INSTALLED_PLUGIN);
  }
  return plugin;
}

// The routing cursor of a route operation: the caller's, else the table's cursor started and locked
// on the operation's stack (null when that fails).
REDACursor *routingCursorOf(QEXNetioConfigurator *me, QEXNetioCursorStack &stack, bool destination,
                            REDACursor *routingCursor, REDAWorker *worker) {
  if (routingCursor != nullptr) {
    return routingCursor;
  }
  return stack.startLocked(destination ? me->destinationRoutingCursor : me->entryportRoutingCursor,
                           destination ? DESTINATION : ENTRYPORT, worker);
}

// The address range of a route operation: the given range, else the plug-in's default range.
bool routeRange(QEXNetioAddressFilter *range_out, const QEXNetioAddressFilter *range, ZOVA_Transport_Plugin *plugin,
                const ZOVA_Transport_Address *networkAddress) {
  if (range != nullptr) {
    *range_out = *range;
    return true;
  }
  return QEXNetioConfigurator_getDefaultAddressRange(range_out, plugin, networkAddress) != 0;
}

// Adds one route to the destination or the entry-port table.
int addRoute(QEXNetioConfigurator *me, bool destination, int32_t serviceTransportClass,
             const QEXNetioAddressFilter *range, const REDAWeakReference *handle, int useGivenClass,
             REDACursor *routingCursor, REDACursor *installedPluginsCursor, const char *method, REDAWorker *worker) {
  QEXNetioCursorStack stack(SUB, method);
  ZOVA_Transport_Address networkAddress{};
  ZOVA_Transport_Plugin *plugin = routePlugin(me, stack, &networkAddress, handle, installedPluginsCursor, worker);
  if (plugin == nullptr) {
    return 0;
  }
  QEXNetioRoute route;
  std::memset(&route, 0, sizeof route);
  if (!routeRange(&route.serviceAddressRange, range, plugin, &networkAddress)) {
    return 0;
  }
  route.serviceTransportClass = useGivenClass ? serviceTransportClass : plugin->property->classid;
  route.pluginWR = *handle;
  const char *table = destination ? DESTINATION : ENTRYPORT;
  routingCursor = routingCursorOf(me, stack, destination, routingCursor, worker);
  if (routingCursor == nullptr) {
    return 0;
  }
  uint32_t *next = destination ? &me->nextDestinationRouteNumber : &me->nextEntryportRouteNumber;
  uint32_t key = *next;
  if (!REDACursor_assertRecord(routingCursor, nullptr, nullptr, nullptr, &key, &route)) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, table);
    return 0;
  }
  ++*next;
  return 1;
}

int removeRoutes(QEXNetioConfigurator *me, bool destination, const QEXNetioAddressFilter *range,
                 const REDAWeakReference *handle, REDACursor *routingCursor, REDACursor *installedPluginsCursor,
                 int removeAll, const char *method, REDAWorker *worker) {
  QEXNetioCursorStack stack(SUB, method);
  ZOVA_Transport_Address networkAddress{};
  ZOVA_Transport_Plugin *plugin = routePlugin(me, stack, &networkAddress, handle, installedPluginsCursor, worker);
  if (plugin == nullptr) {
    return 0;
  }
  QEXNetioAddressFilter toRemove{};
  if (!removeAll && !routeRange(&toRemove, range, plugin, &networkAddress)) {
    return 0;
  }
  const char *table = destination ? DESTINATION : ENTRYPORT;
  routingCursor = routingCursorOf(me, stack, destination, routingCursor, worker);
  if (routingCursor == nullptr) {
    return 0;
  }
  REDACursor_gotoTop(routingCursor);
  while (REDACursor_gotoNext(routingCursor)) {
    const QEXNetioRoute *route = routeOf(routingCursor);
    if (route == nullptr) {
      QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "recordToDeleteRO");
      return 0;
    }
    if (!QEXNetioWeakReference_sameReferent(&route->pluginWR, handle)) {
      continue;
    }
    if (!removeAll && !sameRange(&route->serviceAddressRange, &toRemove)) {
      continue;
    }
    if (!REDACursor_removeRecord(routingCursor, nullptr, nullptr)) {
      QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_REMOVE_FAILURE_s, table);
      return 0;
    }
  }
  return 1;
}

// The walk of the default-route operations: the three tables are locked, in table order, for the
// whole walk, and fn(handle, installed, destination, entryport) runs for every installed plug-in
// in key order. fn's route operations move the installed-plug-ins cursor to the handle's record,
// which is the record the walk stands on, so the walk goes on from there.
template <typename F>
int forEachInstalledHandle(QEXNetioConfigurator *me, const char *method, REDAWorker *worker, F fn) {
  QEXNetioCursorStack stack(SUB, method);
  REDACursor *installed = stack.start(me->installedPluginsCursor, INSTALLED, worker);
  REDACursor *destination = stack.start(me->destinationRoutingCursor, DESTINATION, worker);
  REDACursor *entryport = stack.start(me->entryportRoutingCursor, ENTRYPORT, worker);
  if (!stack.lock(installed, INSTALLED) || !stack.lock(destination, DESTINATION) ||
      !stack.lock(entryport, ENTRYPORT)) {
    return 0;
  }
  REDACursor_gotoTop(installed);
  while (REDACursor_gotoNext(installed)) {
    REDAWeakReference handle;
    if (!REDACursor_lookupWeakReference(installed, nullptr, &handle)) {
      QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "plugin WR");
      return 0;
    }
    fn(&handle, installed, destination, entryport);
    if (!REDACursor_gotoWeakReference(installed, nullptr, &handle)) {
      return 0;
    }
  }
  return 1;
}

}  // namespace

int QEXNetioConfigurator_addDestinationRouteWithCursors(QEXNetioConfigurator *me, int32_t serviceTransportClass,
                                                        const QEXNetioAddressFilter *range,
                                                        const REDAWeakReference *handle, int useGivenClass,
                                                        REDACursor *destinationRoutingCursor,
                                                        REDACursor *installedPluginsCursor, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_addDestinationRoute";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || handle == nullptr || serviceTransportClass == -1 || worker == nullptr,
                      return 0);
  return addRoute(me, true, serviceTransportClass, range, handle, useGivenClass, destinationRoutingCursor,
                  installedPluginsCursor, METHOD, worker);
}

int QEXNetioConfigurator_addEntryportRouteWithCursors(QEXNetioConfigurator *me, const QEXNetioAddressFilter *range,
                                                      const REDAWeakReference *handle,
                                                      REDACursor *entryportRoutingCursor,
                                                      REDACursor *installedPluginsCursor, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_addEntryportRoute";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || handle == nullptr || worker == nullptr,
                      return 0);
  return addRoute(me, false, 0, range, handle, 0, entryportRoutingCursor, installedPluginsCursor, METHOD, worker);
}

int QEXNetioConfigurator_addDestinationRoute(QEXNetioConfigurator *me, int32_t serviceTransportClass,
                                             const QEXNetioAddressFilter *range, const REDAWeakReference *handle,
                                             int useGivenClass, REDAWorker *worker) {
  return QEXNetioConfigurator_addDestinationRouteWithCursors(me, serviceTransportClass, range, handle, useGivenClass,
                                                             nullptr, nullptr, worker);
}

int QEXNetioConfigurator_addEntryportRoute(QEXNetioConfigurator *me, const QEXNetioAddressFilter *range,
                                           const REDAWeakReference *handle, REDAWorker *worker) {
  return QEXNetioConfigurator_addEntryportRouteWithCursors(me, range, handle, nullptr, nullptr, worker);
}

int QEXNetioConfigurator_removeDestinationRoutesWithCursors(QEXNetioConfigurator *me, const QEXNetioAddressFilter *range,
                                                            const REDAWeakReference *handle,
                                                            REDACursor *destinationRoutingCursor,
                                                            REDACursor *installedPluginsCursor, int removeAll,
                                                            REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_removeDestinationRoutes";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || handle == nullptr || worker == nullptr,
                      return 0);
  return removeRoutes(me, true, range, handle, destinationRoutingCursor, installedPluginsCursor, removeAll, METHOD,
                      worker);
}

int QEXNetioConfigurator_removeEntryportRoutesXWithCursors(QEXNetioConfigurator *me, const QEXNetioAddressFilter *range,
                                                           const REDAWeakReference *handle,
                                                           REDACursor *entryportRoutingCursor,
                                                           REDACursor *installedPluginsCursor, int removeAll,
                                                           REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_removeEntryportRoutesX";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || handle == nullptr || worker == nullptr,
                      return 0);
  return removeRoutes(me, false, range, handle, entryportRoutingCursor, installedPluginsCursor, removeAll, METHOD,
                      worker);
}

int QEXNetioConfigurator_removeDestinationRoutes(QEXNetioConfigurator *me, const REDAWeakReference *handle,
                                                 REDAWorker *worker) {
  return QEXNetioConfigurator_removeDestinationRoutesWithCursors(me, nullptr, handle, nullptr, nullptr, 1, worker);
}

int QEXNetioConfigurator_removeEntryportRoutesX(QEXNetioConfigurator *me, const REDAWeakReference *handle,
                                                REDAWorker *worker) {
  return QEXNetioConfigurator_removeEntryportRoutesXWithCursors(me, nullptr, handle, nullptr, nullptr, 1, worker);
}

int QEXNetioConfigurator_addDefaultRoutes(QEXNetioConfigurator *me, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_addDefaultRoutes";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || worker == nullptr, return 0);
  return forEachInstalledHandle(me, METHOD, worker, [&](const REDAWeakReference *handle, REDACursor *installed,
                                                        REDACursor *destination, REDACursor *entryport) {
    if (!QEXNetioConfigurator_isThereARoute(me, handle, destination, worker) &&
        !QEXNetioConfigurator_addDestinationRouteWithCursors(me, 0, nullptr, handle, 0, destination, installed,
                                                             worker)) {
      QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEXNetioLog_ROUTE_ADD_FAILURE_s,
                  DESTINATION);
    }
    if (!QEXNetioConfigurator_isThereARoute(me, handle, entryport, worker) &&
        !QEXNetioConfigurator_addEntryportRouteWithCursors(me, nullptr, handle, entryport, installed, worker)) {
      QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEXNetioLog_ROUTE_ADD_FAILURE_s, ENTRYPORT);
    }
  });
}

int QEXNetioConfigurator_removeDefaultRoutes(QEXNetioConfigurator *me, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_removeDefaultRoutes";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || worker == nullptr, return 0);
  return forEachInstalledHandle(me, METHOD, worker, [&](const REDAWeakReference *handle, REDACursor *installed,
                                                        REDACursor *destination, REDACursor *entryport) {
    if (!QEXNetioConfigurator_removeDestinationRoutesWithCursors(me, nullptr, handle, destination, installed, 0,
                                                                 worker)) {
      QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEXNetioLog_ROUTE_REMOVE_FAILURE_s,
                  DESTINATION);
    }
    if (!QEXNetioConfigurator_removeEntryportRoutesXWithCursors(me, nullptr, handle, entryport, installed, 0,
                                                                worker)) {
      QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEXNetioLog_ROUTE_REMOVE_FAILURE_s,
                  ENTRYPORT);
    }
  });
}

int QEXNetioConfigurator_isThereARoute(QEXNetioConfigurator *me, const REDAWeakReference *handle,
                                       REDACursor *routingCursor, REDAWorker *worker) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioConfigurator_isThereARoute",
                      me == nullptr || handle == nullptr || routingCursor == nullptr || worker == nullptr, return 0);
  REDACursor_gotoTop(routingCursor);
  while (REDACursor_gotoNext(routingCursor)) {
    const QEXNetioRoute *route = routeOf(routingCursor);
    if (route != nullptr && QEXNetioWeakReference_sameReferent(&route->pluginWR, handle)) {
      return 1;
    }
  }
  return 0;
}

int QEXNetioConfigurator_isAddressAllowedByRoutingTable(QEXNetioConfigurator *me, const char *routingTable,
                                                        const REDAWeakReference *handle,
                                                        const ZOVA_Transport_Address *address, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_isAddressAllowedByRoutingTable";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || handle == nullptr || address == nullptr || worker == nullptr ||
                          (routingTable != DESTINATION && routingTable != ENTRYPORT),
                      return 0);
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *cursor = stack.start(routingTable == DESTINATION ? me->destinationRoutingCursor
                                                               : me->entryportRoutingCursor, routingTable, worker);
  if (cursor == nullptr) {
    return 0;
  }
  REDACursor_gotoTop(cursor);
  while (REDACursor_gotoNext(cursor)) {
    const QEXNetioRoute *route = routeOf(cursor);
    if (route != nullptr && QEXNetioWeakReference_sameReferent(&route->pluginWR, handle) &&
        QEXNetioAddressFilter_matches(&route->serviceAddressRange, address)) {
      return 1;
    }
  }
  return 0;
}

int QEXNetioConfigurator_startMatch(QEXNetioConfigurator *me, REDACursor **routingCursor_out,
                                    REDACursor **installedPluginsCursor_out, REDACursor **cursorStack,
                                    int *cursorStackIndex, const char *routingTable, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_startMatch";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || routingCursor_out == nullptr || installedPluginsCursor_out == nullptr ||
                          cursorStack == nullptr || cursorStackIndex == nullptr || worker == nullptr,
                      return 0);
  if (routingTable != DESTINATION && routingTable != ENTRYPORT) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_s,
                "routingTableIn must be either QEX_NETIO_CONFIGURATOR_DESTINATION_ROUTING_TABLE_NAME or "
                "QEX_NETIO_CONFIGURATOR_ENTRYPORT_ROUTING_TABLE_NAME");
    return 0;
  }
  REDACursor *routing =
      QEXNetioCursor_start(routingTable == DESTINATION ? me->destinationRoutingCursor : me->entryportRoutingCursor,
                           routingTable, cursorStack, cursorStackIndex, SUB, METHOD, worker);
  if (routing == nullptr) {
    return 0;
  }
  REDACursor *installed = QEXNetioCursor_start(me->installedPluginsCursor, INSTALLED, cursorStack, cursorStackIndex, SUB,
                                               METHOD, worker);
  if (installed == nullptr) {
    return 0;
  }
  REDACursor_gotoTop(routing);
  *routingCursor_out = routing;
  *installedPluginsCursor_out = installed;
  return 1;
}

int QEXNetioConfigurator_gotoNextMatch(QEXNetioConfigurator *me, REDAWeakReference *handle_out,
                                       const QEXNetioLocatorInfo *locatorInfo, REDACursor *routingCursor,
                                       REDACursor *installedPluginsCursor, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_gotoNextMatch";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || handle_out == nullptr || locatorInfo == nullptr || routingCursor == nullptr ||
                          installedPluginsCursor == nullptr || worker == nullptr,
                      return 0);
  while (REDACursor_gotoNext(routingCursor)) {
    const QEXNetioRoute *route = routeOf(routingCursor);
    if (route == nullptr || route->serviceTransportClass != locatorInfo->locator.kind ||
        !QEXNetioAddressFilter_matches(&route->serviceAddressRange, &locatorInfo->locator.address)) {
      continue;
    }
    if (!REDACursor_gotoWeakReference(installedPluginsCursor, nullptr, &route->pluginWR)) {
      // A route left behind by an uninstalled plug-in: skip it, so that the plug-ins of the later
      // routes are still found.
      QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD, &REDA_LOG_CURSOR_GOTO_WR_FAILURE_s,
                  "invalid routingRecordEntry");
      continue;
    }
    const QEXNetioInstalledPlugin *area =
        static_cast<const QEXNetioInstalledPlugin *>(REDACursor_getReadOnlyArea(installedPluginsCursor));
    if (area == nullptr || !QEXNetioAliasList_matches(locatorInfo->aliasList, area->aliasList)) {
      continue;
    }
    *handle_out = route->pluginWR;
    return 1;
  }
  return 0;
}

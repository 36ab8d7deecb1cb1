#include "netio/configurator.h"

#include <cstring>

#include "containers/ordered_data_type.h"
#include "containers/string.h"
#include "netio/area_compare.h"
#include "netio/cursor_stack.h"
#include "netio/netio_log.h"
#include "platform/heap.h"
#include "transports/udp.h"

const char *const QEX_NETIO_CONFIGURATOR_INSTALLED_PLUGINS_TABLE_NAME = "NetioConfigurator_InstalledPlugins";
const char *const QEX_NETIO_CONFIGURATOR_DESTINATION_ROUTING_TABLE_NAME = "NetioConfigurator_DestinationRouting";
const char *const QEX_NETIO_CONFIGURATOR_ENTRYPORT_ROUTING_TABLE_NAME = "NetioConfigurator_EntryportRouting";

const QEXNetioConfiguratorProperty QEX_NETIO_CONFIGURATOR_PROPERTY_DEFAULT = {
    {2, -1, -1}, {4, -1, -1}, {4, -1, -1}, '#', "://", 0};

namespace {

constexpr uint32_t SUB = QEXNetioLog_SUBMODULE_CONFIGURATOR;
const char *const INSTALLED = QEX_NETIO_CONFIGURATOR_INSTALLED_PLUGINS_TABLE_NAME;

// True when the plug-in has its property and every operation but return_loaned_buffer_rEA.
bool pluginIsComplete(const ZOVA_Transport_Plugin *p) {
  return p != nullptr && p->property != nullptr && p->send != nullptr && p->receive_rEA != nullptr &&
         p->unblock_receive_rrEA != nullptr && p->create_recvresource_rrEA != nullptr &&
         p->destroy_recvresource_rrEA != nullptr && p->share_recvresource_rrEA != nullptr &&
         p->unshare_recvresource_rrEA != nullptr && p->create_sendresource_srEA != nullptr &&
         p->destroy_sendresource_srEA != nullptr && p->share_sendresource_srEA != nullptr &&
         p->unshare_sendresource_srEA != nullptr && p->get_class_name_cEA != nullptr &&
         p->string_to_address_cEA != nullptr && p->get_receive_interfaces_cEA != nullptr &&
         p->register_listener_cEA != nullptr && p->delete_ != nullptr;
}

const QEXNetioInstalledPlugin *recordArea(REDACursor *cursor) {
  return static_cast<const QEXNetioInstalledPlugin *>(REDACursor_getReadOnlyArea(cursor));
}

// Walks the installed plug-ins in key order (ascending class id), the table locked when lock is
// set: fn(plugin, area) for every record, returning false to end the walk. False when the walk
// could not start.
template <typename F>
bool forEachInstalledPlugin(QEXNetioConfigurator *me, bool lock, const char *method, REDAWorker *worker, F fn) {
  QEXNetioCursorStack stack(SUB, method);
  REDACursor *cursor = lock ? stack.startLocked(me->installedPluginsCursor, INSTALLED, worker)
                            : stack.start(me->installedPluginsCursor, INSTALLED, worker);
  if (cursor == nullptr) {
    return false;
  }
  REDACursor_gotoTop(cursor);
  while (REDACursor_gotoNext(cursor)) {
    const QEXNetioInstalledPlugin *area = nullptr;
    ZOVA_Transport_Plugin *plugin = QEXNetioConfigurator_getCurrentPluginI(cursor, &area);
    if (!fn(plugin, area)) {
      break;
    }
  }
  return true;
}

void printInstalledPlugin(const void *value, const char *name, int32_t indent) {
  const QEXNetioInstalledPlugin *p = static_cast<const QEXNetioInstalledPlugin *>(value);
  if (name != nullptr) {
    REDAString_printIndent(indent);
    QEXLog_printf("%s:\n", name);
    ++indent;
  }
  QEXNetioAliasList_print(p->aliasList, "aliasList", indent);
  ZOVA_Transport_Address_print(&p->networkAddress, "networkAddress", indent);
}

void printRoute(const void *value, const char *name, int32_t indent) {
  const QEXNetioRoute *r = static_cast<const QEXNetioRoute *>(value);
  if (name != nullptr) {
    REDAString_printIndent(indent);
    QEXLog_printf("%s:\n", name);
    ++indent;
  }
  REDAString_printIndent(indent);
  QEXLog_printf("serviceTransportClass: %d\n", r->serviceTransportClass);
  QEXNetioAddressFilter_print(&r->serviceAddressRange, "serviceAddressRange", indent);
  REDAWeakReference_print(&r->pluginWR, "pluginWR", indent);
}


void destroyCursors(QEXNetioConfigurator *me, REDAWorker *worker) {
  REDADatabase_destroyCursorPerWorker(me->database, me->installedPluginsCursor, worker);
  REDADatabase_destroyCursorPerWorker(me->database, me->destinationRoutingCursor, worker);
  REDADatabase_destroyCursorPerWorker(me->database, me->entryportRoutingCursor, worker);
  me->installedPluginsCursor = nullptr;
  me->destinationRoutingCursor = nullptr;
  me->entryportRoutingCursor = nullptr;
}

void freeRegistry(QEXNetioConfigurator *me) {
  me->~QEXNetioConfigurator();
  QEXOsapiHeap_freeStructure(me);
}

bool createTable(QEXNetioConfigurator *me, REDAWeakReference *reference, REDACursorPerWorker **perWorker,
                 const char *name, const REDAOrderedDataType *key, const REDAOrderedDataType *readOnly,
                 REDATableFinalizeFunction tableFinalized, REDARecordFinalizeFunction recordFinalized,
                 const REDAFastBufferPoolGrowthProperty *growth, const char *method, REDAWorker *worker) {
  if (!REDADatabase_createTable(me->database, reference, name, key, readOnly, nullptr, nullptr, me->tableEA,
                                tableFinalized, me, recordFinalized, me, growth, nullptr, worker)) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &REDA_LOG_DATABASE_CREATE_TABLE_FAILURE_s,
                name);
    return false;
  }
  me->enabledTableCount.fetch_add(1, std::memory_order_acq_rel);
  me->state.store(QEX_NETIO_CONFIGURATOR_STATE_ENABLED, std::memory_order_release);
  *perWorker = REDADatabase_createCursorPerWorker(me->database, reference);
  if (*perWorker == nullptr) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &REDA_LOG_WORKER_CREATE_OBJECT_FAILURE);
    return false;
  }
  return true;
}

}  // namespace

ZOVA_Transport_Plugin *QEXNetioConfigurator_getCurrentPluginI(REDACursor *cursor,
                                                            const QEXNetioInstalledPlugin **area_out) {
  const void *key = REDACursor_getKey(cursor);
  const QEXNetioInstalledPlugin *area = recordArea(cursor);
  if (area_out != nullptr) {
    *area_out = area;
  }
  if (key == nullptr || area == nullptr) {
    return nullptr;
  }
  ZOVA_Transport_Plugin *plugin = nullptr;
  std::memcpy(&plugin, key, sizeof plugin);
  return plugin;
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

int QEXNetioConfigurator_enableInstalledPluginsTableI(QEXNetioConfigurator *me, REDAWorker *worker) {
  REDAOrderedDataType key;
  REDAOrderedDataType_define(&key, sizeof(ZOVA_Transport_Plugin *), alignof(ZOVA_Transport_Plugin *),
                             &ZOVA_Transport_Plugin_compare, &ZOVA_Transport_Plugin_print);
  REDAOrderedDataType readOnly;
  REDAOrderedDataType_define(&readOnly, sizeof(QEXNetioInstalledPlugin), alignof(QEXNetioInstalledPlugin),
                             &QEXNetioArea_compareBytes<QEXNetioInstalledPlugin>, &printInstalledPlugin);
  return createTable(me, &me->installedPluginsTable, &me->installedPluginsCursor, INSTALLED, &key, &readOnly,
                     &QEXNetioConfigurator_onInstalledPluginsTableFinalizedI,
                     &QEXNetioConfigurator_onInstalledPluginsRecordFinalizedI, &me->property.installedPluginsGrowth,
                     "QEXNetioConfigurator_enableInstalledPluginsTableI", worker)
             ? 1
             : 0;
}

int QEXNetioConfigurator_enableRoutingTableI(QEXNetioConfigurator *me, const char *tableName, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_enableRoutingTableI";
  bool destination = tableName == QEX_NETIO_CONFIGURATOR_DESTINATION_ROUTING_TABLE_NAME;
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      !destination && tableName != QEX_NETIO_CONFIGURATOR_ENTRYPORT_ROUTING_TABLE_NAME, return 0);
  REDAOrderedDataType key;
  REDAOrderedDataType_define(&key, sizeof(uint32_t), alignof(uint32_t), &REDAOrderedDataType_compareUInt,
                             &REDAOrderedDataType_printUInt);
  REDAOrderedDataType readOnly;
  REDAOrderedDataType_define(&readOnly, sizeof(QEXNetioRoute), alignof(QEXNetioRoute),
                             &QEXNetioArea_compareBytes<QEXNetioRoute>, &printRoute);
  return createTable(me, destination ? &me->destinationRoutingTable : &me->entryportRoutingTable,
                     destination ? &me->destinationRoutingCursor : &me->entryportRoutingCursor, tableName, &key,
                     &readOnly, &QEXNetioConfigurator_onRoutingTableFinalizedI, nullptr,
                     destination ? &me->property.destinationRoutingGrowth : &me->property.entryportRoutingGrowth,
                     METHOD, worker)
             ? 1
             : 0;
}

QEXNetioConfigurator *QEXNetioConfigurator_new(const QEXNetioConfiguratorProperty *property, REDADatabase *database,
                                               REDAExclusiveArea *tableEA, const QEXEventActiveObjectListener *listener,
                                               REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_new";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, database == nullptr || tableEA == nullptr || worker == nullptr,
                      return nullptr);
  QEXNetioConfigurator *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct QEXNetioConfigurator", QEXNetioLog_g_module, SUB, METHOD) ==
      nullptr) {
    return nullptr;
  }
  new (me) QEXNetioConfigurator{};
  me->property = property != nullptr ? *property : QEX_NETIO_CONFIGURATOR_PROPERTY_DEFAULT;
  me->property.aliasDelimiter[QEX_NETIO_CONFIGURATOR_ALIAS_DELIMITER_SIZE - 1] = '\0';
  me->database = database;
  me->tableEA = tableEA;
  me->listener = listener;
  REDAWeakReference_setInvalid(&me->installedPluginsTable);
  REDAWeakReference_setInvalid(&me->destinationRoutingTable);
  REDAWeakReference_setInvalid(&me->entryportRoutingTable);
  if (QEXNetioConfigurator_enableInstalledPluginsTableI(me, worker) &&
      QEXNetioConfigurator_enableRoutingTableI(me, QEX_NETIO_CONFIGURATOR_DESTINATION_ROUTING_TABLE_NAME, worker) &&
      QEXNetioConfigurator_enableRoutingTableI(me, QEX_NETIO_CONFIGURATOR_ENTRYPORT_ROUTING_TABLE_NAME, worker)) {
    return me;
  }
  // Undo a partial creation: the tables made so far are removed; they call the registry back when
  // the database finalizes them, so the registry frees itself after the last of them.
  destroyCursors(me, worker);
  int32_t made = me->enabledTableCount.load(std::memory_order_acquire);
  if (made == 0) {
    freeRegistry(me);
    return nullptr;
  }
  me->freeWhenStopped.store(1, std::memory_order_release);
  me->state.store(QEX_NETIO_CONFIGURATOR_STATE_SHUTDOWN, std::memory_order_release);
  // The references are copied first: the cleanup thread may free the registry as soon as the
  // last table made is removed, while the removal still walks the list.
  const REDAWeakReference copies[] = {me->installedPluginsTable, me->destinationRoutingTable,
                                      me->entryportRoutingTable};
  const REDAWeakReference *const tables[] = {&copies[0], &copies[1], &copies[2]};
  QEXNetioCursor_removeTablesWithOwnCursors(database, tables, 3, worker);
  return nullptr;
}

int QEXNetioConfigurator_disableTableI(QEXNetioConfigurator * /*me*/, REDACursorPerWorker *perWorker, const char *tableName,
                                       REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_disableTableI";
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *cursor = stack.startLocked(perWorker, tableName, worker);
  if (cursor == nullptr) {
    return 0;
  }
  if (!REDACursor_removeTable(cursor, nullptr, nullptr)) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &REDA_LOG_CURSOR_REMOVE_TABLE_FAILURE_s,
                tableName);
    return 0;
  }
  return 1;
}

int QEXNetioConfigurator_shutdown(QEXNetioConfigurator *me, REDAWorker *worker) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioConfigurator_shutdown", me == nullptr || worker == nullptr,
                      return 0);
  int32_t expected = QEX_NETIO_CONFIGURATOR_STATE_ENABLED;
  if (!me->state.compare_exchange_strong(expected, QEX_NETIO_CONFIGURATOR_STATE_SHUTDOWN,
                                         std::memory_order_acq_rel)) {
    return 1;
  }
  QEXNetioConfigurator_disableTableI(me, me->installedPluginsCursor, INSTALLED, worker);
  QEXNetioConfigurator_disableTableI(me, me->destinationRoutingCursor,
                                     QEX_NETIO_CONFIGURATOR_DESTINATION_ROUTING_TABLE_NAME, worker);
  QEXNetioConfigurator_disableTableI(me, me->entryportRoutingCursor,
                                     QEX_NETIO_CONFIGURATOR_ENTRYPORT_ROUTING_TABLE_NAME, worker);
  return 1;
}

void QEXNetioConfigurator_delete(QEXNetioConfigurator *me, REDAWorker *worker) {
  if (me == nullptr) {
    return;
  }
  int32_t state = me->state.load(std::memory_order_acquire);
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioConfigurator_delete",
                      state != QEX_NETIO_CONFIGURATOR_STATE_CREATED && state != QEX_NETIO_CONFIGURATOR_STATE_STOPPED,
                      return);
  destroyCursors(me, worker);
  freeRegistry(me);
}

void QEXNetioConfigurator_onInstalledPluginsRecordFinalizedI(void * /*param*/, void * /*key*/, void *readOnlyArea,
                                                              void * /*readWriteArea*/, REDAWorker * /*worker*/) {
  const QEXNetioInstalledPlugin *installed = static_cast<const QEXNetioInstalledPlugin *>(readOnlyArea);
  if (installed != nullptr) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL,
                "QEXNetioConfigurator_onInstalledPluginsRecordFinalizedI", &QEX_LOG_STOPPED_s, installed->aliasList);
  }
}

void QEXNetioConfigurator_onInstalledPluginsTableFinalizedI(void *param, void * /*recordParam*/, void * /*userData*/,
                                                             REDAWorker *worker) {
  QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL,
              "QEXNetioConfigurator_onInstalledPluginsTableFinalizedI", &QEX_LOG_STOPPED_s, INSTALLED);
  QEXNetioConfigurator_updateActivityStateI(static_cast<QEXNetioConfigurator *>(param), worker);
}

void QEXNetioConfigurator_onRoutingTableFinalizedI(void *param, void * /*recordParam*/, void * /*userData*/,
                                                    REDAWorker *worker) {
  QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, "QEXNetioConfigurator_onRoutingTableFinalizedI",
              &QEX_LOG_STOPPED_s, "Routing Table");
  QEXNetioConfigurator_updateActivityStateI(static_cast<QEXNetioConfigurator *>(param), worker);
}

void QEXNetioConfigurator_updateActivityStateI(QEXNetioConfigurator *me, REDAWorker *worker) {
  if (me->enabledTableCount.fetch_sub(1, std::memory_order_acq_rel) != 1) {
    return;
  }
  if (me->freeWhenStopped.load(std::memory_order_acquire)) {
    freeRegistry(me);
    return;
  }
  me->state.store(QEX_NETIO_CONFIGURATOR_STATE_STOPPED, std::memory_order_release);
  QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, "QEXNetioConfigurator_updateActivityStateI",
              &QEX_LOG_STOPPED_s, "configurator");
  if (me->listener != nullptr && me->listener->onStopped != nullptr) {
    me->listener->onStopped(me, me->listener->param, worker);
  }
}

int QEXNetioConfigurator_getProperty(QEXNetioConfigurator *me, QEXNetioConfiguratorProperty *property) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioConfigurator_getProperty",
                      me == nullptr || property == nullptr, return 0);
  *property = me->property;
  return 1;
}

int QEXNetioConfigurator_setProperty(QEXNetioConfigurator *me, const QEXNetioConfiguratorProperty *property) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioConfigurator_setProperty",
                      me == nullptr || property == nullptr, return 0);
  me->property.use510CompatibleLocatorKinds = property->use510CompatibleLocatorKinds;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Installed plug-ins

int QEXNetioConfigurator_prependAutomaticAlias(char *aliasList, ZOVA_Transport_Plugin *plugin) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioConfigurator_prependAutomaticAlias",
                      aliasList == nullptr || plugin == nullptr, return 0);
  QEXNetioAliasList kept;
  std::memcpy(kept, aliasList, sizeof kept);
  kept[QEX_NETIO_ALIAS_LIST_LENGTH_MAX] = '\0';
  std::memset(aliasList, 0, QEX_NETIO_ALIAS_LIST_SIZE);
  const char *name = plugin->get_class_name_cEA != nullptr ? plugin->get_class_name_cEA(plugin) : nullptr;
  if (name != nullptr) {
    size_t n = strnlen(name, QEX_NETIO_ALIAS_LIST_LENGTH_MAX);
    std::memcpy(aliasList, name, n);
  }
  if (kept[0] == '\0') {
    return 1;
  }
  if (!QEXNetioAliasList_append(aliasList, kept)) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_WARNING, "QEXNetioConfigurator_prependAutomaticAlias",
                &QEXNetioLog_ALIAS_LIST_TOO_LONG_ss, aliasList, kept);
  }
  return 1;
}

int QEXNetioConfigurator_installTransportPlugin(QEXNetioConfigurator *me, REDAWeakReference *handle_out,
                                                ZOVA_Transport_Plugin *plugin, const char *aliasList,
                                                const ZOVA_Transport_Address *networkAddress, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_installTransportPlugin";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || aliasList == nullptr || networkAddress == nullptr || worker == nullptr ||
                          !pluginIsComplete(plugin),
                      return 0);
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *cursor = stack.startLocked(me->installedPluginsCursor, INSTALLED, worker);
  if (cursor == nullptr) {
    return 0;
  }
  REDACursor_gotoTop(cursor);
  while (REDACursor_gotoNext(cursor)) {
    const QEXNetioInstalledPlugin *area = nullptr;
    ZOVA_Transport_Plugin *other = QEXNetioConfigurator_getCurrentPluginI(cursor, &area);
    if (other == nullptr || other->property->classid != plugin->property->classid ||
        std::memcmp(&area->networkAddress, networkAddress, sizeof *networkAddress) != 0) {
      continue;
    }
    char text[ZOVA_TRANSPORT_ADDRESS_STRING_BUFFER_SIZE] = "";
    ZOVA_Transport_Address_to_string(networkAddress, text, sizeof text);
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD, &QEXNetioLog_NETWORK_ADDRESS_REUSED_ss, text,
                area->aliasList);
  }
  QEXNetioInstalledPlugin area;
  std::memset(&area, 0, sizeof area);
  size_t n = strnlen(aliasList, QEX_NETIO_ALIAS_LIST_LENGTH_MAX);
  std::memcpy(area.aliasList, aliasList, n);
  QEXNetioConfigurator_prependAutomaticAlias(area.aliasList, plugin);
  area.networkAddress = *networkAddress;
  if (!REDACursor_assertRecord(cursor, nullptr, nullptr, handle_out, &plugin, &area)) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ASSERT_FAILURE_s, INSTALLED);
    return 0;
  }
  return 1;
}

int QEXNetioConfigurator_uninstallTransportPlugin(QEXNetioConfigurator *me, const REDAWeakReference *handle,
                                                  REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_uninstallTransportPlugin";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || handle == nullptr || worker == nullptr,
                      return 0);
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *cursor = stack.startLocked(me->installedPluginsCursor, INSTALLED, worker);
  if (cursor == nullptr) {
    return 0;
  }
  if (!REDACursor_gotoWeakReference(cursor, nullptr, handle)) {
    return 1;  // not installed
  }
  if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_REMOVE_FAILURE_s, INSTALLED);
    return 0;
  }
  return 1;
}

int QEXNetioConfigurator_queryTransportPlugin(QEXNetioConfigurator *me, char *aliasList_out,
                                              ZOVA_Transport_Address *networkAddress_out, REDAWeakReference *handle_out,
                                              ZOVA_Transport_Plugin *plugin, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_queryTransportPlugin";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || worker == nullptr || !pluginIsComplete(plugin),
                      return 0);
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *cursor = stack.start(me->installedPluginsCursor, INSTALLED, worker);
  if (cursor == nullptr) {
    return 0;
  }
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, &plugin)) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_GET_FAILURE_s, INSTALLED);
    return 0;
  }
  if (handle_out != nullptr && !REDACursor_lookupWeakReference(cursor, nullptr, handle_out)) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_GET_FAILURE_s, "plugin WR");
    return 0;
  }
  const QEXNetioInstalledPlugin *area = recordArea(cursor);
  if (area == nullptr) {
    return 0;
  }
  if (aliasList_out != nullptr) {
    std::memcpy(aliasList_out, area->aliasList, QEX_NETIO_ALIAS_LIST_SIZE);
  }
  if (networkAddress_out != nullptr) {
    *networkAddress_out = area->networkAddress;
  }
  return 1;
}

ZOVA_Transport_Plugin *QEXNetioConfigurator_getTransportPlugin(QEXNetioConfigurator *me, char *aliasList_out,
                                                             ZOVA_Transport_Address *networkAddress_out,
                                                             const REDAWeakReference *handle,
                                                             REDACursor *installedPluginsCursor) {
  const char *const METHOD = "QEXNetioConfigurator_getTransportPlugin";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || handle == nullptr || installedPluginsCursor == nullptr, return nullptr);
  if (!REDACursor_gotoWeakReference(installedPluginsCursor, nullptr, handle)) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &REDA_LOG_CURSOR_GOTO_WR_FAILURE_s,
                "invalid pluginHandleIn");
    return nullptr;
  }
  const QEXNetioInstalledPlugin *area = recordArea(installedPluginsCursor);
  if (area == nullptr) {
    return nullptr;
  }
  if (aliasList_out != nullptr) {
    std::memcpy(aliasList_out, area->aliasList, QEX_NETIO_ALIAS_LIST_SIZE);
  }
  if (networkAddress_out != nullptr) {
    *networkAddress_out = area->networkAddress;
  }
  return QEXNetioConfigurator_getCurrentPluginI(installedPluginsCursor, nullptr);
}

ZOVA_Transport_Plugin *QEXNetioConfigurator_getTransportPluginByClass(QEXNetioConfigurator *me, int32_t classid,
                                                                    REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_getTransportPluginByClass";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || worker == nullptr, return nullptr);
  ZOVA_Transport_Plugin *found = nullptr;
  forEachInstalledPlugin(me, true, METHOD, worker, [&](ZOVA_Transport_Plugin *plugin, const QEXNetioInstalledPlugin *) {
    if (plugin != nullptr && plugin->property->classid == classid) {
      found = plugin;
    }
    return found == nullptr;
  });
  return found;
}

ZOVA_Transport_Plugin *QEXNetioConfigurator_getTransportPluginFromAlias(QEXNetioConfigurator *me,
                                                                      ZOVA_Transport_Address *networkAddress_out,
                                                                      const char *aliasList, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_getTransportPluginFromAlias";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || aliasList == nullptr || worker == nullptr,
                      return nullptr);
  ZOVA_Transport_Plugin *found = nullptr;
  forEachInstalledPlugin(me, false, METHOD, worker, [&](ZOVA_Transport_Plugin *plugin,
                                                        const QEXNetioInstalledPlugin *area) {
    if (plugin != nullptr && QEXNetioAliasList_matches(aliasList, area->aliasList)) {
      found = plugin;
      if (networkAddress_out != nullptr) {
        *networkAddress_out = area->networkAddress;
      }
    }
    return found == nullptr;
  });
  return found;
}

int32_t QEXNetioConfigurator_getTransportClassFromAlias(QEXNetioConfigurator *me, const char *aliasList,
                                                        REDAWorker *worker) {
  ZOVA_Transport_Plugin *plugin = QEXNetioConfigurator_getTransportPluginFromAlias(me, nullptr, aliasList, worker);
  return plugin != nullptr ? plugin->property->classid : -1;
}

const char *QEXNetioConfigurator_getTransportClassName(QEXNetioConfigurator *me, int32_t classid, REDAWorker *worker) {
  ZOVA_Transport_Plugin *plugin = QEXNetioConfigurator_getTransportPluginByClass(me, classid, worker);
  if (plugin == nullptr || plugin->get_class_name_cEA == nullptr) {
    return nullptr;
  }
  return plugin->get_class_name_cEA(plugin);
}

int QEXNetioConfigurator_getInstalledTransportPluginCount(QEXNetioConfigurator *me, int *count_out,
                                                          REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_getInstalledTransportPluginCount";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || count_out == nullptr || worker == nullptr,
                      return 0);
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *cursor = stack.startLocked(me->installedPluginsCursor, INSTALLED, worker);
  if (cursor == nullptr) {
    return 0;
  }
  *count_out = REDACursor_getTableRecordCount(cursor);
  return 1;
}

int QEXNetioConfigurator_getInstalledTransportPlugins(QEXNetioConfigurator *me, ZOVA_Transport_Plugin **plugins_out,
                                                      int capacity, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_getInstalledTransportPlugins";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || (plugins_out == nullptr && capacity > 0) || capacity < 0 || worker == nullptr,
                      return 0);
  int written = 0;
  bool complete = true;
  if (!forEachInstalledPlugin(me, true, METHOD, worker, [&](ZOVA_Transport_Plugin *plugin,
                                                            const QEXNetioInstalledPlugin *) {
        complete = written < capacity && plugin != nullptr;
        if (complete) {
          plugins_out[written++] = plugin;
        }
        return complete;
      })) {
    return 0;
  }
  return complete ? 1 : 0;
}

int QEXNetioConfigurator_getTransportInfo(QEXNetioConfigurator *me, QEXNetioTransportInfo *info_out, int *count_out,
                                          int capacity, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_getTransportInfo";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || count_out == nullptr || (info_out == nullptr && capacity > 0) || capacity < 0 ||
                          worker == nullptr,
                      return 0);
  *count_out = 0;
  bool walked = forEachInstalledPlugin(me, true, METHOD, worker, [&](ZOVA_Transport_Plugin *plugin,
                                                                        const QEXNetioInstalledPlugin *) {
    if (plugin == nullptr) {
      return true;
    }
    if (*count_out >= capacity) {
      QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD, &QEXNetioLog_TRANSPORT_INFO_LIMIT_d,
                  *count_out);
      return false;
    }
    info_out[*count_out].classid = plugin->property->classid;
    info_out[*count_out].message_size_max = plugin->property->message_size_max;
    ++*count_out;
    return true;
  });
  return walked ? 1 : 0;
}

int QEXNetioConfigurator_getMinMaxMessageSize(QEXNetioConfigurator *me, const char *aliasList, int32_t *size_out,
                                              REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_getMinMaxMessageSize";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || size_out == nullptr || worker == nullptr,
                      return 0);
  *size_out = 0;
  bool walked = forEachInstalledPlugin(me, true, METHOD, worker, [&](ZOVA_Transport_Plugin *plugin,
                                                                        const QEXNetioInstalledPlugin *area) {
    if (plugin != nullptr && QEXNetioAliasList_matches(aliasList, area->aliasList)) {
      int32_t size = plugin->property->message_size_max;
      if (*size_out == 0 || size < *size_out) {
        *size_out = size;
      }
    }
    return true;
  });
  return walked ? 1 : 0;
}

int QEXNetioConfigurator_getMaxMaxMessageSize(QEXNetioConfigurator *me, int32_t *size_out, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_getMaxMaxMessageSize";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || size_out == nullptr || worker == nullptr,
                      return 0);
  *size_out = 0;
  bool walked = forEachInstalledPlugin(me, true, METHOD, worker, [&](ZOVA_Transport_Plugin *plugin,
                                                                        const QEXNetioInstalledPlugin *) {
    if (plugin != nullptr && plugin->property->message_size_max > *size_out) {
      *size_out = plugin->property->message_size_max;
    }
    return true;
  });
  return walked ? 1 : 0;
}

int32_t QEXNetioConfigurator_getShmemTransportClassId(const QEXNetioConfigurator *me) {
  if (me == nullptr) {
    return 0;
  }
  return me->property.use510CompatibleLocatorKinds ? ZOVA_TRANSPORT_CLASSID_SHMEM_510 : ZOVA_TRANSPORT_CLASSID_SHMEM;
}

int32_t QEXNetioConfigurator_getUdpv6TransportClassId(const QEXNetioConfigurator *me) {
  if (me == nullptr) {
    return 0;
  }
  return me->property.use510CompatibleLocatorKinds ? ZOVA_TRANSPORT_CLASSID_UDPv6_510 : ZOVA_TRANSPORT_CLASSID_UDPv6;
}

int QEXNetioConfigurator_isShmemTransport(const QEXNetioConfigurator *me, int32_t classid) {
  return me != nullptr && classid == QEXNetioConfigurator_getShmemTransportClassId(me) ? 1 : 0;
}

int QEXNetioConfigurator_isUdpv6Transport(const QEXNetioConfigurator *me, int32_t classid) {
  return me != nullptr && classid == QEXNetioConfigurator_getUdpv6TransportClassId(me) ? 1 : 0;
}

int QEXNetioConfigurator_isLocalLocator(QEXNetioConfigurator *me, const QEXNetioLocator *locator, REDAWorker *worker) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioConfigurator_isLocalLocator",
                      me == nullptr || locator == nullptr || worker == nullptr, return 0);
  if (locator->kind != ZOVA_TRANSPORT_CLASSID_UDPv4 && !QEXNetioConfigurator_isUdpv6Transport(me, locator->kind)) {
    return 0;
  }
  ZOVA_Transport_Plugin *plugin = QEXNetioConfigurator_getTransportPluginByClass(me, locator->kind, worker);
  if (plugin == nullptr) {
    return 0;
  }
  return ZOVA_Transport_UDP_is_local_address(plugin, &locator->address) ? 1 : 0;
}

int QEXNetioConfigurator_getDefaultAddressRange(QEXNetioAddressFilter *range_out, const ZOVA_Transport_Plugin *plugin,
                                                const ZOVA_Transport_Address *networkAddress) {
  int bits = plugin->property->address_bit_count;
  if (bits < 0 || bits > 128) {
    return 0;
  }
  return QEXNetioAddressFilter_from(range_out, networkAddress, bits);
}

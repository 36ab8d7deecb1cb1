#include "netio/configurator_util.h"

#include <cstring>

#include "netio/cursor_stack.h"
#include "netio/netio_log.h"
#include "transports/intra.h"
#include "transports/shmem.h"
#include "transports/udp.h"

namespace {

constexpr uint32_t SUB = QEXNetioLog_SUBMODULE_CONFIGURATOR;

void failure(const char *method, const char *text) {
  QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, text);
}

// Writes the digit_count low base-8 digits of value, most significant first. A negative value gives
// negative remainders, stored as octets.
void writeDigits(uint8_t *out, int64_t value, int digitCount) {
  for (int i = digitCount - 1; i >= 0; --i) {
    out[i] = static_cast<uint8_t>(static_cast<int8_t>(value % 8));
    value /= 8;
  }
}

bool isAllZero(const ZOVA_Transport_Address *address) {
  static const ZOVA_Transport_Address zero{};
  return std::memcmp(address, &zero, sizeof zero) == 0;
}

// Puts a plug-in that a built-in set-up has just created into service under the alias list (the
// default one when none is given). A plug-in that was not made, or that cannot be set up, leaves
// nothing behind: the latter is deleted. The plug-in, or null.
ZOVA_Transport_Plugin *serveCreated(ZOVA_Transport_Plugin *plugin, REDAWeakReference *handle_out,
                                    QEXNetioConfigurator *me, const char *aliasList, const char *defaultAliasList,
                                    const ZOVA_Transport_Address *networkAddress, const char *method,
                                    REDAWorker *worker) {
  if (plugin == nullptr) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "plugin");
    return nullptr;
  }
  if (!QEXNetioConfiguratorUtil_setupTransportPlugin(handle_out, me,
                                                     aliasList != nullptr ? aliasList : defaultAliasList,
                                                     networkAddress, nullptr, plugin, worker)) {
    plugin->delete_(plugin, worker);
    failure(method, "setup");
    return nullptr;
  }
  return plugin;
}

// The set-up of a plug-in without an IP network: a missing or all-zero network address becomes the
// default one of the plug-in's class id and the three values (written into the caller's buffer
// when there is one).
ZOVA_Transport_Plugin *serveLocal(ZOVA_Transport_Plugin *plugin, REDAWeakReference *handle_out,
                                  ZOVA_Transport_Address *networkAddress, QEXNetioConfigurator *me,
                                  const uint32_t values[3], const char *aliasList, const char *defaultAliasList,
                                  const char *method, REDAWorker *worker) {
  ZOVA_Transport_Address local{};
  ZOVA_Transport_Address *address = networkAddress != nullptr ? networkAddress : &local;
  if (plugin != nullptr && isAllZero(address)) {
    QEXNetioConfiguratorUtil_generateDefaultNetworkAddress96(address, plugin->property->classid, values[0], values[1],
                                                             values[2], 0);
  }
  return serveCreated(plugin, handle_out, me, aliasList, defaultAliasList, address, method, worker);
}

}  // namespace

int QEXNetioConfiguratorUtil_setupTransportPlugin(REDAWeakReference *handle_out, QEXNetioConfigurator *me,
                                                  const char *aliasList, const ZOVA_Transport_Address *networkAddress,
                                                  const QEXNetioAddressFilter *routeRange, ZOVA_Transport_Plugin *plugin,
                                                  REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfiguratorUtil_setupTransportPlugin";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || networkAddress == nullptr || plugin == nullptr || plugin->property == nullptr ||
                          worker == nullptr,
                      return 0);
  REDAWeakReference localHandle;
  REDAWeakReference *handle = handle_out != nullptr ? handle_out : &localHandle;
  if (!QEXNetioConfigurator_installTransportPlugin(me, handle, plugin, aliasList != nullptr ? aliasList : "",
                                                   networkAddress, worker)) {
    failure(METHOD, "install transport plugin");
    return 0;
  }
  if (!QEXNetioConfigurator_addDestinationRoute(me, plugin->property->classid, routeRange, handle, 0, worker)) {
    failure(METHOD, "add destination route");
  } else if (!QEXNetioConfigurator_addEntryportRoute(me, routeRange, handle, worker)) {
    failure(METHOD, "add entryport route");
  } else {
    return 1;
  }
  QEXNetioConfiguratorUtil_cleanupTransportPlugin(me, handle, worker);
  return 0;
}

ZOVA_Transport_Plugin *QEXNetioConfiguratorUtil_setupUDPv4Plugin(REDAWeakReference *handle_out, QEXNetioConfigurator *me,
                                                                 QEXClock *clock,
                                                                 ZOVA_Transport_UDP_SocketFactory *socketFactory,
                                                                 const char *aliasList,
                                                                 const ZOVA_Transport_UDP_Property *property,
                                                                 REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfiguratorUtil_setupUDPv4Plugin";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr, return nullptr);
  const ZOVA_Transport_Address zero{};
  return serveCreated(ZOVA_Transport_UDPv4_newI(property, socketFactory, nullptr, clock), handle_out, me, aliasList,
                      "udpv4", &zero, METHOD, worker);
}

ZOVA_Transport_Plugin *QEXNetioConfiguratorUtil_setupUDPv6Plugin(REDAWeakReference *handle_out, QEXNetioConfigurator *me,
                                                                 QEXClock *clock,
                                                                 ZOVA_Transport_UDP_SocketFactory *socketFactory,
                                                                 const char *aliasList,
                                                                 const ZOVA_Transport_UDP_Property *property,
                                                                 REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfiguratorUtil_setupUDPv6Plugin";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr, return nullptr);
  const ZOVA_Transport_Address zero{};
  return serveCreated(ZOVA_Transport_UDPv6_newI(property, socketFactory, nullptr, clock), handle_out, me, aliasList,
                      "udpv6", &zero, METHOD, worker);
}

ZOVA_Transport_Plugin *QEXNetioConfiguratorUtil_setupShmemPlugin(REDAWeakReference *handle_out,
                                                                 ZOVA_Transport_Address *networkAddress,
                                                                 QEXNetioConfigurator *me, uint32_t hostId,
                                                                 QEXClock *clock, const char *aliasList,
                                                                 const ZOVA_Transport_Shmem_Property *property,
                                                                 REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfiguratorUtil_setupShmemPlugin";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr, return nullptr);
  const uint32_t values[3] = {hostId, 0, 0};
  return serveLocal(ZOVA_Transport_Shmem_newI(property, clock), handle_out, networkAddress, me, values, aliasList,
                    "shmem", METHOD, worker);
}

ZOVA_Transport_Plugin *QEXNetioConfiguratorUtil_setupIntraPlugin(REDAWeakReference *handle_out,
                                                                 ZOVA_Transport_Address *networkAddress,
                                                                 QEXNetioConfigurator *me, uint32_t value1,
                                                                 uint32_t value2, uint32_t value3, QEXClock *clock,
                                                                 const char *aliasList,
                                                                 const ZOVA_Transport_Intra_Property *property,
                                                                 REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfiguratorUtil_setupIntraPlugin";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr, return nullptr);
  const uint32_t values[3] = {value1, value2, value3};
  return serveLocal(ZOVA_Transport_Intra_newI(property, clock), handle_out, networkAddress, me, values, aliasList,
                    "intra", METHOD, worker);
}

int QEXNetioConfiguratorUtil_generateDefaultNetworkAddress96(ZOVA_Transport_Address *address_out, int32_t classid,
                                                             uint32_t value1, uint32_t value2, uint32_t value3,
                                                             uint32_t value4) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioConfiguratorUtil_generateDefaultNetworkAddress96",
                      address_out == nullptr, return 0);
  uint8_t *out = address_out->network_ordered_value;
  writeDigits(out, classid, 2);
  writeDigits(out + 2, value1, 4);
  writeDigits(out + 6, value2, 3);
  writeDigits(out + 9, value3, 1);
  writeDigits(out + 10, value4, 2);
  return 1;
}

int QEXNetioConfiguratorUtil_cleanupTransportPlugin(QEXNetioConfigurator *me, const REDAWeakReference *handle,
                                                    REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfiguratorUtil_cleanupTransportPlugin";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || handle == nullptr || worker == nullptr,
                      return 0);
  if (!QEXNetioConfigurator_removeEntryportRoutesX(me, handle, worker)) {
    failure(METHOD, "remove entryport route");
    return 0;
  }
  if (!QEXNetioConfigurator_removeDestinationRoutes(me, handle, worker)) {
    failure(METHOD, "remove destination route");
    return 0;
  }
  if (!QEXNetioConfigurator_uninstallTransportPlugin(me, handle, worker)) {
    failure(METHOD, "uninstall transport plugin");
    return 0;
  }
  return 1;
}

int QEXNetioConfiguratorUtil_cleanupTransportPluginsByAlias(QEXNetioConfigurator *me, const char *aliasList,
                                                            REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfiguratorUtil_cleanupTransportPluginsByAlias";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || aliasList == nullptr || worker == nullptr,
                      return 0);
  for (;;) {
    ZOVA_Transport_Plugin *plugin = QEXNetioConfigurator_getTransportPluginFromAlias(me, nullptr, aliasList, worker);
    if (plugin == nullptr) {
      return 1;
    }
    REDAWeakReference handle;
    if (!QEXNetioConfigurator_queryTransportPlugin(me, nullptr, nullptr, &handle, plugin, worker)) {
      QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_GET_FAILURE_s, "transport plugin");
      return 0;
    }
    if (!QEXNetioConfiguratorUtil_cleanupTransportPlugin(me, &handle, worker)) {
      return 0;
    }
  }
}

int QEXNetioConfiguratorUtil_isShmemPluginValid(QEXNetioConfigurator *me, ZOVA_Transport_Plugin **plugin_out,
                                                REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfiguratorUtil_isShmemPluginValid";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || plugin_out == nullptr || worker == nullptr,
                      return 0);
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *cursor = stack.start(me->installedPluginsCursor, QEX_NETIO_CONFIGURATOR_INSTALLED_PLUGINS_TABLE_NAME,
                                   worker);
  if (cursor == nullptr) {
    return 0;
  }
  // The shared-memory class id of the registry's mode: in the 5.1.0-compatible mode it is 2.
  const int32_t shmem = QEXNetioConfigurator_getShmemTransportClassId(me);
  REDACursor_gotoTop(cursor);
  while (REDACursor_gotoNext(cursor)) {
    ZOVA_Transport_Plugin *plugin = QEXNetioConfigurator_getCurrentPluginI(cursor, nullptr);
    if (plugin != nullptr && plugin->property->classid == shmem && !ZOVA_Transport_Shmem_is_valid(plugin)) {
      *plugin_out = plugin;
      return 0;
    }
  }
  return 1;
}

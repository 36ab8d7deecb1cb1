#include "netio/configurator_util.h"

#include <cstring>

#include "netio/cursor_stack.h"
#include "netio/netio_log.h"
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

ZOVA_Transport_Plugin *setupUdp(bool v6, REDAWeakReference *handle_out, QEXNetioConfigurator *me, QEXClock *clock,
                                ZOVA_Transport_UDP_SocketFactory *socketFactory, const char *aliasList,
                                const ZOVA_Transport_UDP_Property *property, const char *method, REDAWorker *worker) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, method, me == nullptr, return nullptr);
  ZOVA_Transport_Plugin *plugin = v6 ? ZOVA_Transport_UDPv6_newI(property, socketFactory, nullptr, clock)
                                     : ZOVA_Transport_UDPv4_newI(property, socketFactory, nullptr, clock);
  if (plugin == nullptr) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "plugin");
    return nullptr;
  }
  ZOVA_Transport_Address zero{};
  if (!QEXNetioConfiguratorUtil_setupTransportPlugin(handle_out, me,
                                                     aliasList != nullptr ? aliasList : (v6 ? "udpv6" : "udpv4"),
                                                     &zero, nullptr, plugin, worker)) {
    plugin->delete_(plugin, worker);
    failure(method, "setup");
    return nullptr;
  }
  return plugin;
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
  return setupUdp(false, handle_out, me, clock, socketFactory, aliasList, property,
                  "QEXNetioConfiguratorUtil_setupUDPv4Plugin", worker);
}

ZOVA_Transport_Plugin *QEXNetioConfiguratorUtil_setupUDPv6Plugin(REDAWeakReference *handle_out, QEXNetioConfigurator *me,
                                                                 QEXClock *clock,
                                                                 ZOVA_Transport_UDP_SocketFactory *socketFactory,
                                                                 const char *aliasList,
                                                                 const ZOVA_Transport_UDP_Property *property,
                                                                 REDAWorker *worker) {
  return setupUdp(true, handle_out, me, clock, socketFactory, aliasList, property,
                  "QEXNetioConfiguratorUtil_setupUDPv6Plugin", worker);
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

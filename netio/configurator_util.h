// Putting transport plug-ins into service in a transport registry and taking them out again:
// create a built-in plug-in, give it a network address, install it under its alias list and route
// it; in reverse, remove its routes and uninstall it. Also the default network address of the
// transports without an IP network, and the check of the installed shared-memory plug-ins.
#pragma once

#include <cstdint>

#include "netio/configurator.h"

struct QEXClock;
struct ZOVA_Transport_UDP_Property;
struct ZOVA_Transport_UDP_SocketFactory;
struct ZOVA_Transport_Shmem_Property;
struct ZOVA_Transport_Intra_Property;

int QEXNetioConfiguratorUtil_setupTransportPlugin(REDAWeakReference *handle_out, QEXNetioConfigurator *me,
                                                  const char *aliasList, const ZOVA_Transport_Address *networkAddress,
                                                  const QEXNetioAddressFilter *routeRange, ZOVA_Transport_Plugin *plugin,
                                                  REDAWorker *worker);
ZOVA_Transport_Plugin *QEXNetioConfiguratorUtil_setupUDPv4Plugin(REDAWeakReference *handle_out, QEXNetioConfigurator *me,
                                                                 QEXClock *clock,
                                                                 ZOVA_Transport_UDP_SocketFactory *socketFactory,
                                                                 const char *aliasList,
                                                                 const ZOVA_Transport_UDP_Property *property,
                                                                 REDAWorker *worker);
ZOVA_Transport_Plugin *QEXNetioConfiguratorUtil_setupUDPv6Plugin(REDAWeakReference *handle_out, QEXNetioConfigurator *me,
                                                                 QEXClock *clock,
                                                                 ZOVA_Transport_UDP_SocketFactory *socketFactory,
                                                                 const char *aliasList,
                                                                 const ZOVA_Transport_UDP_Property *property,
                                                                 REDAWorker *worker);
ZOVA_Transport_Plugin *QEXNetioConfiguratorUtil_setupShmemPlugin(REDAWeakReference *handle_out,
                                                                 ZOVA_Transport_Address *networkAddress,
                                                                 QEXNetioConfigurator *me, uint32_t hostId,
                                                                 QEXClock *clock, const char *aliasList,
                                                                 const ZOVA_Transport_Shmem_Property *property,
                                                                 REDAWorker *worker);
ZOVA_Transport_Plugin *QEXNetioConfiguratorUtil_setupIntraPlugin(REDAWeakReference *handle_out,
                                                                 ZOVA_Transport_Address *networkAddress,
                                                                 QEXNetioConfigurator *me, uint32_t value1,
                                                                 uint32_t value2, uint32_t value3, QEXClock *clock,
                                                                 const char *aliasList,
                                                                 const ZOVA_Transport_Intra_Property *property,
                                                                 REDAWorker *worker);
// Octets 0 to 11 as base-8 digits of the class id (2 digits), value1 (4), value2 (3), value3 (1)
// and value4 (2), most significant digit first; octets 12 to 15 are left as they are.
int QEXNetioConfiguratorUtil_generateDefaultNetworkAddress96(ZOVA_Transport_Address *address_out, int32_t classid,
                                                             uint32_t value1, uint32_t value2, uint32_t value3,
                                                             uint32_t value4);
int QEXNetioConfiguratorUtil_cleanupTransportPlugin(QEXNetioConfigurator *me, const REDAWeakReference *handle,
                                                    REDAWorker *worker);
int QEXNetioConfiguratorUtil_cleanupTransportPluginsByAlias(QEXNetioConfigurator *me, const char *aliasList,
                                                            REDAWorker *worker);
int QEXNetioConfiguratorUtil_isShmemPluginValid(QEXNetioConfigurator *me, ZOVA_Transport_Plugin **plugin_out,
                                                REDAWorker *worker);

#include "presentation/service/endpoints/loopback_destinations.h"

#include "netio/configurator.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"
#include "protocol/facade.h"
#include "transports/udp.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

// An installed UDP transport of the class that leaves the use of the loopback interface open.
int32_t leavesLoopbackOpen(QEXNetioConfigurator *configurator, int32_t classid, REDAWorker *worker) {
  ZOVA_Transport_Plugin *udp = QEXNetioConfigurator_getTransportPluginByClass(configurator, classid, worker);
  return udp != nullptr && ZOVA_Transport_UDP_get_ignore_loopback_interface_status(udp) == -1 ? 1 : 0;
}
}  // namespace

void PRESPsService_setIgnoreRedundantLoopbackDestinations(PRESPsService *service,
                                                          int32_t *ignoreRedundantUdpv4LoopbackDestinations,
                                                          int32_t *ignoreRedundantUdpv6LoopbackDestinations,
                                                          REDAWorker *worker) {
  constexpr const char *METHOD = "PRESPsService_setIgnoreRedundantLoopbackDestinations";
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, ignoreRedundantUdpv4LoopbackDestinations == nullptr,
                    "ignoreRedundantUdpv4LoopbackDestinations == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, ignoreRedundantUdpv6LoopbackDestinations == nullptr,
                    "ignoreRedundantUdpv6LoopbackDestinations == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return);
  *ignoreRedundantUdpv4LoopbackDestinations = 0;
  *ignoreRedundantUdpv6LoopbackDestinations = 0;
  QEXNetioConfigurator *configurator = service->_facade != nullptr ? service->_facade->configurator : nullptr;
  if (configurator == nullptr ||
      QEXNetioConfigurator_getTransportPluginByClass(
          configurator, QEXNetioConfigurator_getShmemTransportClassId(configurator), worker) == nullptr) {
    return;
  }
  *ignoreRedundantUdpv4LoopbackDestinations =
      leavesLoopbackOpen(configurator, QEX_NETIO_LOCATOR_KIND_UDPv4, worker);
  *ignoreRedundantUdpv6LoopbackDestinations =
      leavesLoopbackOpen(configurator, QEXNetioConfigurator_getUdpv6TransportClassId(configurator), worker);
}

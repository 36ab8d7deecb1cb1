// The locators of an endpoint: its own unicast and multicast lists when it has them, else lists
// derived from the participant that owns it (a built-in endpoint takes the participant's
// metatraffic locators, a user endpoint its default ones). The service asks for the local form
// when it enables a local endpoint or its property changes, and for the remote forms when it
// asserts a remote endpoint.
#pragma once

#include <cstdint>

#include "netio/locator.h"
#include "presentation/values/value_types.h"
#include "rtps/guid.h"

struct PRESParticipant;
struct REDAWorker;

constexpr int32_t PRES_LOCATOR_SELECTOR_UNICAST = 0;
constexpr int32_t PRES_LOCATOR_SELECTOR_MULTICAST = 1;

// A local endpoint's list of the selected kind into count and locators (room for 16). An own list
// is taken as it stands (only its first locator for multicast); an empty one is derived from the
// local participant. A local endpoint gets at most one multicast locator, and a user endpoint none
// derived. 0 for another selector (silently) or an unreadable participant property.
int PRESParticipant_fillLocalEndpointLocator(PRESParticipant *me, int32_t *count, QEXNetioLocator *locators,
                                             const PRESLocatorQosPolicy *endpointLocators, uint32_t entityId,
                                             int32_t selector, REDAWorker *worker);
// A remote endpoint's lists: the announced one (isDerived 0), else the owning participant's
// (isDerived 1), read from its record, or by the local rule when the endpoint is the local
// participant's own.
int PRESParticipant_fillRemoteEndpointMulticastLocatorQos(PRESParticipant *me, PRESLocatorDerivableQosPolicy *locators,
                                                          const PRESMulticastLocatorQosPolicy *announced,
                                                          const MIGRtpsGuid *remoteEndpointGuid, REDAWorker *worker);
int PRESParticipant_fillRemoteEndpointUnicastLocator(PRESParticipant *me, PRESLocatorDerivableQosPolicy *locators,
                                                     const PRESLocatorQosPolicy *announced,
                                                     const MIGRtpsGuid *remoteEndpointGuid, REDAWorker *worker);

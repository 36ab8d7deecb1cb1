#include "presentation/participant/participant_endpoint_locators.h"

#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/remote/remote_participant_table.h"
#include "presentation/pres_log.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;


template <typename List>
int32_t usableCount(const List &list) {
  constexpr int32_t room = static_cast<int32_t>(sizeof(list.locators) / sizeof(QEXNetioLocator));
  return list.count < 0 ? 0 : (list.count > room ? room : list.count);
}

template <typename List>
void take(int32_t *count, QEXNetioLocator *locators, const List &list) {
  *count = usableCount(list);
  std::memcpy(locators, list.locators, static_cast<size_t>(*count) * sizeof(QEXNetioLocator));
}

bool isOwnPrefix(const PRESParticipant *me, const MIGRtpsGuidPrefix &prefix) {
  return PRESParticipant_getHostId(me) == prefix.hostId && PRESParticipant_getAppId(me) == prefix.appId &&
         PRESParticipant_getInstanceId(me) == prefix.instanceId;
}

// The remote forms' common part: the announced list, else the owning participant's. pick selects
// the list of a participant's property, copy copies a list into the output.
template <typename Announced, typename Pick>
int fillRemote(PRESParticipant *me, PRESLocatorDerivableQosPolicy *out, const Announced *announced,
               const MIGRtpsGuid *guid, int32_t selector, const char *method, Pick pick, REDAWorker *worker) {
  const auto copyOut = [&](const auto &list) {
    if constexpr (std::is_same_v<std::decay_t<decltype(list)>, PRESLocatorQosPolicy>) {
      if (selector == PRES_LOCATOR_SELECTOR_UNICAST) {
        out->value = list;  // the whole record
        return true;
      }
    }
    if (!PRESLocatorQosPolicy_copy(&out->value, &list)) {
      PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "copy locators");
      return false;
    }
    return true;
  };
  if (announced->count > 0) {
    if (!copyOut(*announced)) return 0;
    out->isDerived = 0;
    return 1;
  }
  if (!isOwnPrefix(me, guid->prefix)) {
    std::unique_ptr<PRESRemoteParticipantProperty> property(new (std::nothrow) PRESRemoteParticipantProperty());
    if (property == nullptr) {
      PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, "property");
      return 0;
    }
    if (!PRESParticipant_getRemoteParticipantProperty(me, property.get(), &guid->prefix, worker)) {
      PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, "property");
      return 0;
    }
    if (!copyOut(pick(property->parameter, PRESEntity_isBuiltinKind(guid->objectId)))) return 0;
  } else {
    const PRESLocatorQosPolicy none{};
    if (!PRESParticipant_fillLocalEndpointLocator(me, &out->value.count, out->value.locators, &none, guid->objectId,
                                                  selector, worker)) {
      PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, "property");
      return 0;
    }
  }
  out->isDerived = 1;
  return 1;
}
}  // namespace

int PRESParticipant_fillLocalEndpointLocator(PRESParticipant *me, int32_t *count, QEXNetioLocator *locators,
                                             const PRESLocatorQosPolicy *endpointLocators, uint32_t entityId,
                                             int32_t selector, REDAWorker *worker) {
  if (selector != PRES_LOCATOR_SELECTOR_UNICAST && selector != PRES_LOCATOR_SELECTOR_MULTICAST) return 0;
  if (endpointLocators->count > 0) {
    if (locators == endpointLocators->locators) return 1;  // filled in place
    if (selector == PRES_LOCATOR_SELECTOR_UNICAST) {
      take(count, locators, *endpointLocators);
    } else {
      *count = 1;
      locators[0] = endpointLocators->locators[0];
    }
    return 1;
  }
  const bool builtin = PRESEntity_isBuiltinKind(entityId);
  if (selector == PRES_LOCATOR_SELECTOR_MULTICAST && !builtin) return 1;  // nothing derived
  std::unique_ptr<PRESParticipantProperty> property(new (std::nothrow) PRESParticipantProperty());
  if (property == nullptr) {
    PRES_logError(SUB, "PRESParticipant_fillLocalEndpointLocator", &QEX_LOG_GET_FAILURE_s, "property");
    return 0;
  }
  if (!PRESParticipant_getProperty(me, property.get(), worker)) {
    PRES_logError(SUB, "PRESParticipant_fillLocalEndpointLocator", &QEX_LOG_GET_FAILURE_s, "property");
    return 0;
  }
  const PRESParticipantParameter &p = property->parameter;
  if (selector == PRES_LOCATOR_SELECTOR_UNICAST) {
    take(count, locators, builtin ? p.metatrafficUnicastLocators : p.defaultUnicastLocators);
  } else if (p.metatrafficMulticastLocators.count > 0) {
    *count = 1;
    locators[0] = p.metatrafficMulticastLocators.locators[0];
  } else if (p.defaultMulticastLocators.count > 0) {
    *count = 1;
    locators[0] = p.defaultMulticastLocators.locators[0];
  } else {
    // Neither list has a locator (a participant without multicast): none, rather than the
    // invalid locator of an unused slot.
    *count = 0;
  }
  return 1;
}

int PRESParticipant_fillRemoteEndpointMulticastLocatorQos(PRESParticipant *me, PRESLocatorDerivableQosPolicy *locators,
                                                          const PRESMulticastLocatorQosPolicy *announced,
                                                          const MIGRtpsGuid *remoteEndpointGuid, REDAWorker *worker) {
  return fillRemote(
      me, locators, announced, remoteEndpointGuid, PRES_LOCATOR_SELECTOR_MULTICAST,
      "PRESParticipant_fillRemoteEndpointMulticastLocatorQos",
      [](const PRESParticipantParameter &p, bool builtin) -> const PRESMulticastLocatorQosPolicy & {
        return builtin ? p.metatrafficMulticastLocators : p.defaultMulticastLocators;
      },
      worker);
}

int PRESParticipant_fillRemoteEndpointUnicastLocator(PRESParticipant *me, PRESLocatorDerivableQosPolicy *locators,
                                                     const PRESLocatorQosPolicy *announced,
                                                     const MIGRtpsGuid *remoteEndpointGuid, REDAWorker *worker) {
  return fillRemote(
      me, locators, announced, remoteEndpointGuid, PRES_LOCATOR_SELECTOR_UNICAST,
      "PRESParticipant_fillRemoteEndpointUnicastLocator",
      [](const PRESParticipantParameter &p, bool builtin) -> const PRESLocatorQosPolicy & {
        return builtin ? p.metatrafficUnicastLocators : p.defaultUnicastLocators;
      },
      worker);
}

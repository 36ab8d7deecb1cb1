// The participant's locator lists after a change of the network interfaces, and the user-traffic
// multicast locators derived from the metatraffic ones.
#include "api/domain/participant_locators.h"

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_index.h"
#include "api/domain/participant_presentation.h"
#include "api/domain/participant_presentation_log.h"
#include "api/qos/discovery_qos.h"
#include "api/qos/participant_qos_conversions.h"
#include "api/qos/transport_alias_list.h"
#include "api/qos/transport_qos.h"
#include "presentation/participant/participant_config.h"
#include "presentation/pres_log.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
// The update computes at most this many unicast locators of each kind, whatever the reservation
// took.
constexpr DDS_Long UPDATE_LOCATOR_LIMIT = PRES_LOCATOR_LIST_MAX_SIZE;

// The new lists' entry ports, reserved before any old one is let go: either all of them are
// reserved and replace the cached lists and sets, or the update fails and the participant keeps
// the lists and entry ports it has.
struct Reserved {
  DDS_DomainParticipantEntryports usertrafficUnicast{};
  DDS_DomainParticipantEntryports metatrafficUnicast{};
  REDAWeakReference metatrafficMulticast{};
};

bool reserveAll(DDS_DomainParticipantPresentation *self, Reserved *fresh, const PRESLocatorQosPolicy &user,
                const char *unicastAliases, const PRESLocatorQosPolicy &metaUnicast, const char *multicastAliases,
                const PRESLocatorQosPolicy &metaMulticast, const char *method, REDAWorker *worker) {
  DDS_DomainParticipantPresentation_invalidate_entryport(&fresh->metatrafficMulticast);
  // The user-traffic unicast locators have no alias list of their own.
  if (!DDS_DomainParticipantPresentation_reserve_entryports(self, "", &user, &fresh->usertrafficUnicast, worker)) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "default unicast entryports");
    return false;
  }
  if (!DDS_DomainParticipantPresentation_reserve_entryports(self, unicastAliases, &metaUnicast,
                                                            &fresh->metatrafficUnicast, worker)) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "metatraffic unicast entryports");
    DDS_DomainParticipantPresentation_release_entryports(self, &fresh->usertrafficUnicast, worker);
    return false;
  }
  if (metaMulticast.count > 0 &&
      !DDS_DomainParticipantPresentation_reserve_entryport(self, &fresh->metatrafficMulticast, multicastAliases,
                                                           &metaMulticast.locators[0], worker)) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "metatraffic multicast entryports");
    DDS_DomainParticipantPresentation_release_entryports(self, &fresh->usertrafficUnicast, worker);
    DDS_DomainParticipantPresentation_release_entryports(self, &fresh->metatrafficUnicast, worker);
    return false;
  }
  return true;
}

// Lets the old entry ports go and caches the new lists with their entry ports. Without a
// metatraffic multicast locator the old multicast entry port and list stay.
void replaceAll(DDS_DomainParticipantPresentation *self, const Reserved &fresh, const PRESLocatorQosPolicy &user,
                const PRESLocatorQosPolicy &metaUnicast, const PRESLocatorQosPolicy &metaMulticast, const char *method,
                REDAWorker *worker) {
  DDS_DomainParticipantPresentation_release_entryports(self, &self->_usertrafficUnicastEntryports, worker);
  self->_usertrafficUnicastEntryports = fresh.usertrafficUnicast;
  if (!PRESLocatorQosPolicy_copy(&self->_cachedDefaultUnicastLocator, &user)) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "copy _cachedDefaultUnicastLocator");
  }
  DDS_DomainParticipantPresentation_release_entryports(self, &self->_metatrafficUnicastEntryports, worker);
  self->_metatrafficUnicastEntryports = fresh.metatrafficUnicast;
  if (!PRESLocatorQosPolicy_copy(&self->_cachedMetatrafficUnicastLocator, &metaUnicast)) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "copy _cachedMetatrafficUnicastLocator");
  }
  if (metaMulticast.count > 0) {
    DDS_DomainParticipantPresentation_release_entryport(self, &self->_metatrafficMulticastEntryport, worker);
    self->_metatrafficMulticastEntryport = fresh.metatrafficMulticast;
    if (!PRESLocatorQosPolicy_copy(&self->_cachedMetatrafficMulticastLocator, &metaMulticast)) {
      DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "copy _cachedMetatrafficMulticastLocator");
    }
  }
}

}  // namespace

void DDS_DomainParticipantPresentation_get_usertraffic_multicast_locators(
    const DDS_DomainParticipantPresentation *self, PRESLocatorQosPolicy *usertraffic_multicast,
    const PRESLocatorQosPolicy *metatraffic_multicast) {
  usertraffic_multicast->count = 0;
  const int64_t port = DDS_RtpsWellKnownPorts_get_user_multicast_portI(&self->_cachedWellKnownPorts, self->_domainId);
  for (int32_t i = 0; i < metatraffic_multicast->count && i < PRES_LOCATOR_LIST_MAX_SIZE; ++i) {
    usertraffic_multicast->locators[i] = metatraffic_multicast->locators[i];
    usertraffic_multicast->locators[i].port = static_cast<uint32_t>(port);
    usertraffic_multicast->count = i + 1;
  }
}

DDS_ReturnCode_t DDS_DomainParticipantPresentation_update_participant_locatorsI(
    DDS_DomainParticipantPresentation *self, DDS_DomainParticipant *participant, DDS_Long participant_index,
    DDS_Long unused, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantPresentation_update_participant_locatorsI";
  (void)unused;
  DDSLog_precondition(SUB, METHOD,
                      self == ((void *)0) || participant == ((void *)0) ||
                          self->_presentationParticipant == ((void *)0),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDS_DomainParticipantQos qos;
  DDS_DomainParticipantQos_initialize(&qos);
  PRESParticipantProperty property;
  PRESParticipantProperty_getDefault(&property);
  PRESLocatorQosPolicy user{};
  PRESLocatorQosPolicy metaUnicast{};
  PRESLocatorQosPolicy metaMulticast{};
  char unicastAliases[DDS_TRANSPORT_ALIAS_LIST_SIZE] = {0};
  char multicastAliases[DDS_TRANSPORT_ALIAS_LIST_SIZE] = {0};
  Reserved fresh;
  DDS_ReturnCode_t rc = DDS_DomainParticipantQos_setup_presentation_policiesI(
      &qos, &property, DDS_DomainParticipant_get_participant_user_data_max_lengthI(participant),
      DDS_DomainParticipant_get_participant_property_list_max_lengthI(participant),
      DDS_DomainParticipant_get_participant_property_string_max_lengthI(participant));
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_PRESENTATION_GET_s, "DDS_DomainParticipantQos");
    goto done;
  }
  if (!PRESParticipant_getProperty(self->_presentationParticipant, &property, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "PRESParticipant QoS");
    rc = DDS_RETCODE_ERROR;
    goto done;
  }

  // The cached policies as they are now: set_qos may replace them meanwhile.
  rc = DDS_DomainParticipantPresentation_copy_cached_qosI(self, &qos.default_unicast, nullptr, &qos.discovery,
                                                          &qos.wire_protocol.rtps_well_known_ports, nullptr);
  if (rc != DDS_RETCODE_OK) {
    goto done;
  }

  // User-traffic unicast.
  rc = DDS_TransportUnicastQosPolicy_to_default_locators(
      &qos.default_unicast, &user, UPDATE_LOCATOR_LIMIT, self->_domainId, participant_index,
      &qos.wire_protocol.rtps_well_known_ports, nullptr, self->_configurator, DDS_BOOLEAN_FALSE, worker);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "default unicast locators");
    goto done;
  }
  if (!PRESLocatorQosPolicy_copy(&property.parameter.defaultUnicastLocators, &user)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "copy defaultUnicastLocator");
    rc = DDS_RETCODE_ERROR;
    goto done;
  }

  // Metatraffic unicast.
  rc = DDS_DiscoveryQosPolicy_to_unicast_locators(&qos.discovery, &metaUnicast, unicastAliases,
                                                  &qos.wire_protocol.rtps_well_known_ports, UPDATE_LOCATOR_LIMIT, self->_domainId,
                                                  participant_index, self->_configurator, worker);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "metatraffic unicast locators");
    goto done;
  }
  if (!PRESLocatorQosPolicy_copy(&property.parameter.metatrafficUnicastLocators, &metaUnicast)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "copy metatrafficUnicastLocator");
    rc = DDS_RETCODE_ERROR;
    goto done;
  }

  // Metatraffic multicast (at most one locator); the user-traffic multicast list stays empty.
  rc = DDS_DiscoveryQosPolicy_to_multicast_locators(&qos.discovery, &metaMulticast, multicastAliases,
                                                    &qos.wire_protocol.rtps_well_known_ports, 1, self->_domainId,
                                                    self->_configurator, worker);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "metatraffic multicast locators");
    goto done;
  }
  if (!PRESLocatorQosPolicy_copy(&property.parameter.metatrafficMulticastLocators, &metaMulticast)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "copy metatrafficMulticastLocator");
    rc = DDS_RETCODE_ERROR;
    goto done;
  }
  {
    const PRESMulticastLocatorQosPolicy empty{};
    if (!PRESLocatorQosPolicy_copy(&property.parameter.defaultMulticastLocators, &empty)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "copy defaultMulticastLocator");
      rc = DDS_RETCODE_ERROR;
      goto done;
    }
  }

  // Locators without entry ports are never announced: a failed reservation fails the update.
  if (!reserveAll(self, &fresh, user, unicastAliases, metaUnicast, multicastAliases, metaMulticast, METHOD,
                  worker)) {
    rc = DDS_RETCODE_ERROR;
    goto done;
  }
  replaceAll(self, fresh, user, metaUnicast, metaMulticast, METHOD, worker);

  {
    int failReason = PRES_RETCODE_ERROR;
    if (!PRESParticipant_setProperty(self->_presentationParticipant, &failReason, &property, worker)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "participant QoS");
      rc = DDS_ReturnCode_from_presentation_return_codeI(failReason);
    }
  }

done:
  DDS_DomainParticipantQos_finalize(&qos);
  DDS_DomainParticipantQos_finalize_presentation_policiesI(&property);
  return rc;
}

// The presentation module's lifecycle: the presentation participant made from the participant
// QoS, its enabling with the participant's locators, and its tear-down.
#include "api/domain/participant_presentation.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/builtin/data_holder.h"
#include "api/domain/domain_log.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_presentation_log.h"
#include "api/qos/qos_policy.h"
#include "containers/weak_reference.h"
#include "korvane/dds_product_version.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_time.h"
#include "netio/configurator.h"
#include "netio/locator.h"
#include "platform/heap.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_lifecycle.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/pres_log.h"
#include "transports/address.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t GROUP = 0x86;
// The participant's object id in its GUID.
constexpr uint32_t PARTICIPANT_OBJECT_ID = 0x000001C1;
constexpr int32_t ADDRESS_TEXT_LENGTH = 40;
}  // namespace

const char *const DDS_PARTICIPANT_MAX_ANNOUNCED_LOCATOR_LIST_SIZE_PROPERTY =
    "dds.domain_participant.max_announced_locator_list_size";

const QEXLogMessage DDS_LOG_PRESENTATION_DELETE_s = {QEXLog_makeId(M, GROUP, 0x00), "!delete %s\n"};
const QEXLogMessage DDS_LOG_PRESENTATION_GET_s = {QEXLog_makeId(M, GROUP, 0x01), "!get %s\n"};
const QEXLogMessage DDS_LOG_PRESENTATION_PROPERTY_NOT_VALID_ss = {
    QEXLog_makeId(M, GROUP, 0x02), "%s: the value of the property '%s' is not valid\n"};
const QEXLogMessage DDS_LOG_PRESENTATION_PROPERTY_EXCEEDS_ssd = {
    QEXLog_makeId(M, GROUP, 0x03), "%s: the value of the property '%s' cannot exceed %d\n"};
const QEXLogMessage DDS_LOG_PRESENTATION_NO_DEFAULT_UNICAST = {QEXLog_makeId(M, GROUP, 0x04),
                                                               "no default unicast locators\n"};
const QEXLogMessage DDS_LOG_PRESENTATION_NO_DISCOVERY_LOCATORS = {QEXLog_makeId(M, GROUP, 0x05),
                                                                  "no locators for discovery\n"};
const QEXLogMessage DDS_LOG_PRESENTATION_INVALID_MULTICAST_s = {QEXLog_makeId(M, GROUP, 0x06),
                                                                "ignoring invalid multicast group address: %s\n"};
const QEXLogMessage DDS_LOG_PRESENTATION_NO_TRANSPORT_INFO = {
    QEXLog_makeId(M, GROUP, 0x07),
    "Will not get transport information because Domain Participant's resource limit "
    "transport_info_list_max_length == 0\n"};
const QEXLogMessage DDS_LOG_PRESENTATION_NO_HEAP_d = {QEXLog_makeId(M, GROUP, 0x08),
                                                      "no space on heap for structure of size %d bytes\n"};
const QEXLogMessage DDS_LOG_PRESENTATION_TRANSPORT_INFO = {QEXLog_makeId(M, GROUP, 0x09),
                                                           "Cannot get all transport information.\n"};

namespace {

void makeEmpty(DDS_DomainParticipantEntryports *set) {
  set->count = 0;
  for (REDAWeakReference &reference : set->entryports) {
    REDAWeakReference_setInvalid(&reference);
  }
}

// The limit property: OK with *limit set (16 when absent), or ERROR after its message.
DDS_ReturnCode_t readLocatorListLimit(const DDS_DomainParticipantQos *qos, DDS_Long *limit, const char *method) {
  *limit = DDS_PARTICIPANT_PRESENTATION_LOCATOR_LIST_MAX;
  const DDS_Property_t *property = DDS_PropertyQosPolicyHelper_lookup_property(
      const_cast<DDS_PropertyQosPolicy *>(&qos->property), DDS_PARTICIPANT_MAX_ANNOUNCED_LOCATOR_LIST_SIZE_PROPERTY);
  if (property == nullptr) {
    return DDS_RETCODE_OK;
  }
  // Decimal; text that is no number reads as 0, a number beyond the 32-bit range as its bound.
  errno = 0;
  long long value = property->value != nullptr ? std::strtoll(property->value, nullptr, 10) : 0;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  if (value < 0) {
    DDSLog_error(SUB, method, &DDS_LOG_PRESENTATION_PROPERTY_NOT_VALID_ss, method,
                 DDS_PARTICIPANT_MAX_ANNOUNCED_LOCATOR_LIST_SIZE_PROPERTY);
    return DDS_RETCODE_ERROR;
  }
  if (value > DDS_PARTICIPANT_PRESENTATION_LOCATOR_LIST_MAX) {
    DDSLog_error(SUB, method, &DDS_LOG_PRESENTATION_PROPERTY_EXCEEDS_ssd, method,
                 DDS_PARTICIPANT_MAX_ANNOUNCED_LOCATOR_LIST_SIZE_PROPERTY, DDS_PARTICIPANT_PRESENTATION_LOCATOR_LIST_MAX);
    return DDS_RETCODE_ERROR;
  }
  *limit = static_cast<DDS_Long>(value);
  return DDS_RETCODE_OK;
}

// The identity token and the permissions token lent to the record, whose copies the property
// gets; released by releaseTokens.
DDS_ReturnCode_t lendTokens(DDS_DomainParticipantPresentation *self, PRESParticipantProperty *property,
                            const DDS_DataHolder *tokens) {
  if (tokens == nullptr) {
    return DDS_RETCODE_OK;
  }
  DDS_ReturnCode_t rc = DDS_DataHolder_to_presentationI(&tokens[0], &self->_securityTokens[0]);
  if (rc == DDS_RETCODE_OK) {
    rc = DDS_DataHolder_to_presentationI(&tokens[1], &self->_securityTokens[1]);
  }
  property->parameter.identityToken = self->_securityTokens[0];
  property->parameter.permissionsToken = self->_securityTokens[1];
  return rc;
}

void releaseTokens(DDS_DomainParticipantPresentation *self) {
  DDS_DataHolder_finalize_presentationI(&self->_securityTokens[0]);
  DDS_DataHolder_finalize_presentationI(&self->_securityTokens[1]);
}

}  // namespace

DDS_ReturnCode_t DDS_DomainParticipantPresentation_initialize(
    DDS_DomainParticipantPresentation *self, DDS_DomainParticipantFactory *factory, DDS_DomainId_t domain_id,
    const DDS_DomainParticipantQos *qos, const MIGRtpsGuidPrefix *guid_prefix, DDS_Long participant_id,
    DDS_Boolean participant_id_explicit, const PRESParticipantListener *listener, DDS_StatusMask listener_mask,
    void *database, REDAExclusiveArea *table_ea, REDAExclusiveArea *record_ea, QEXClock *clock,
    QEXClock *timestamp_clock, QEXNetioConfigurator *configurator, REDAWorkerFactory *worker_factory,
    const PRESParticipantSecurity *security, const DDS_DataHolder *security_tokens,
    QEXOsapiThreadFactory *receive_thread_factory, QEXOsapiThreadFactory *event_thread_factory,
    QEXOsapiThreadFactory *dispatcher_thread_factory, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantPresentation_initialize";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || qos == ((void *)0) || guid_prefix == ((void *)0),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  self->_presentationParticipant = nullptr;
  self->_domainId = domain_id;
  self->_participantId = participant_id;
  self->_participantIdExplicit = participant_id_explicit ? 1 : 0;
  self->_configurator = configurator;
  self->_entryportsReserved = 0;
  self->_reachabilityLeaseInfinite = 0;
  self->_maxAnnouncedLocatorListSize = DDS_PARTICIPANT_PRESENTATION_LOCATOR_LIST_MAX;
  if (readLocatorListLimit(qos, &self->_maxAnnouncedLocatorListSize, METHOD) != DDS_RETCODE_OK) {
    // Nothing is made yet.
    return DDS_RETCODE_ERROR;
  }

  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  PRESParticipantProperty *property = nullptr;
  if (QEXOsapiHeap_allocateStructure(&property, "PRESParticipantProperty") == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "participant property");
    rc = DDS_RETCODE_ERROR;
    goto done;
  }
  PRESParticipantProperty_getDefault(property);

  DDS_Duration_to_ntp_time(&qos->discovery_config.locator_reachability_lease_duration,
                           &property->parameter.locatorReachabilityLeaseDuration);
  if (DDS_Duration_is_infiniteI(&qos->discovery_config.locator_reachability_lease_duration)) {
    self->_reachabilityLeaseInfinite = 1;
  }

  DDS_TransportUnicastQosPolicy_initialize(&self->_cachedDefaultUnicast);
  DDS_DiscoveryQosPolicy_initialize(&self->_cachedDiscovery);
  DDS_TransportMulticastMappingQosPolicy_initialize(&self->_cachedMulticastMapping);
  {
    const PRESLocatorQosPolicy emptyUnicast{};
    const PRESMulticastLocatorQosPolicy emptyMulticast{};
    if (!PRESLocatorQosPolicy_copy(&self->_cachedDefaultUnicastLocator, &emptyUnicast)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "copy _cachedDefaultUnicastLocator");
      rc = DDS_RETCODE_ERROR;
      goto done;
    }
    if (!PRESLocatorQosPolicy_copy(&self->_cachedMetatrafficUnicastLocator, &emptyUnicast)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "copy _cachedMetatrafficUnicastLocator");
      rc = DDS_RETCODE_ERROR;
      goto done;
    }
    if (!PRESLocatorQosPolicy_copy(&self->_cachedDefaultMulticastLocator, &emptyMulticast)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "copy _cachedDefaultMulticastLocator");
      rc = DDS_RETCODE_ERROR;
      goto done;
    }
    if (!PRESLocatorQosPolicy_copy(&self->_cachedMetatrafficMulticastLocator, &emptyMulticast)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "copy _cachedMetatrafficMulticastLocator");
      rc = DDS_RETCODE_ERROR;
      goto done;
    }
  }
  REDAWeakReference_setInvalid(&self->_metatrafficMulticastEntryport);
  REDAWeakReference_setInvalid(&self->_usertrafficMulticastEntryport);
  makeEmpty(&self->_metatrafficUnicastEntryports);
  makeEmpty(&self->_usertrafficUnicastEntryports);

  {
    DDS_ProductVersion_t version{};
    DDS_ProductVersion_t_get_current(&version);
    rc = DDS_ProductVersion_t_to_presentationI(&version, &property->parameter.productVersion);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "productVersion");
      goto done;
    }
  }

  // A conversion the QoS fails fails the creation (the conversion logged which member).
  rc = DDS_DomainParticipantPresentation_to_presentation_property(self, property, qos, guid_prefix, worker);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "QoS");
    goto done;
  }

  if (security != nullptr && security->forwarder != nullptr) {
    property->facadeProperty.generatorProperty.submessageProtectionEnabled = 1;
    property->facadeProperty.interpreterProperty.decodeEnabled = 1;
    // The third of the local participant's five attribute words: RTPS protected.
    if (security->pluginParticipantSecurityAttributes != 0) {
      property->facadeProperty.generatorProperty.messageProtectionEnabled = 1;
      property->facadeProperty.interpreterProperty.rtpsProtected = 1;
    }
    property->securityEnabled = 1;
    rc = lendTokens(self, property, security_tokens);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "security tokens");
      goto done;
    }
  }

  {
    const MIGRtpsGuid guid = {*guid_prefix, PARTICIPANT_OBJECT_ID};
    self->_presentationParticipant = PRESParticipant_new(
        &guid, configurator, worker_factory, database, clock, timestamp_clock, table_ea, record_ea,
        DDS_DomainParticipantFactory_get_thread_listenerI(factory),
        DDS_DomainParticipantFactory_get_finalize_listenerI(factory), property, listener,
        DDS_StatusMask_to_presentation_maskI(listener_mask), security, receive_thread_factory, event_thread_factory,
        dispatcher_thread_factory, worker);
  }
  if (self->_presentationParticipant == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "participant core");
    rc = DDS_RETCODE_ERROR;
    goto done;
  }
  rc = DDS_DomainParticipantPresentation_cache_irreversible_qos(self, qos);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "QoS");
    goto done;
  }
  if (DDS_DiscoveryConfigQosPolicy_copy(&self->_discoveryConfig, &qos->discovery_config) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "discovery_config");
    rc = DDS_RETCODE_ERROR;
    goto done;
  }

done:
  if (property != nullptr) {
    DDS_DomainParticipantPresentation_free_property_listI(property);
    QEXOsapiHeap_freeStructure(property);
  }
  if (rc != DDS_RETCODE_OK) {
    // The receive facade of a made presentation participant shuts down only once woken.
    DDS_DomainParticipantPresentation_wakeup(self, worker);
    DDS_DomainParticipantPresentation_prefinalize(self, worker);
    DDS_DomainParticipantPresentation_finalize(self, worker);
  }
  return rc;
}

DDS_ReturnCode_t DDS_DomainParticipantPresentation_enable(DDS_DomainParticipantPresentation *self,
                                                          DDS_Long participant_index,
                                                          const DDS_DomainParticipantQos *qos, DDS_Long *enable_all,
                                                          REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantPresentation_enable";
  (void)participant_index;
  DDSLog_precondition(SUB, METHOD,
                      self == ((void *)0) || qos == ((void *)0) || self->_presentationParticipant == ((void *)0),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  if (self->_cachedDefaultUnicastLocator.count == 0) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_PRESENTATION_NO_DEFAULT_UNICAST);
  }
  if (self->_cachedMetatrafficUnicastLocator.count == 0 && self->_cachedMetatrafficMulticastLocator.count == 0) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_PRESENTATION_NO_DISCOVERY_LOCATORS);
  }
  for (int32_t i = 0; i < self->_cachedMetatrafficMulticastLocator.count; ++i) {
    const QEXNetioLocator &locator = self->_cachedMetatrafficMulticastLocator.locators[i];
    if (!QEXNetioLocator_isMulticast(&locator)) {
      char text[ADDRESS_TEXT_LENGTH] = {0};
      ZOVA_Transport_Address_to_string(&locator.address, text, ADDRESS_TEXT_LENGTH);
      DDSLog_error(SUB, METHOD, &DDS_LOG_PRESENTATION_INVALID_MULTICAST_s, text);
      return DDS_RETCODE_ERROR;
    }
  }

  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  PRESTransportInfoSeq infoSequence{};
  QEXNetioTransportInfo *info = nullptr;
  const DDS_Long n = qos->resource_limits.transport_info_list_max_length;
  if (n <= 0) {
    DDSLog_local(SUB, METHOD, &DDS_LOG_PRESENTATION_NO_TRANSPORT_INFO);
  } else {
    static_assert(sizeof(QEXNetioTransportInfo) == sizeof(PRESTransportInfo),
                  "the configurator's entries are the participant's transport information");
    if (QEXOsapiHeap_allocateArray(&info, static_cast<size_t>(n), "QEXNetioTransportInfo") == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_PRESENTATION_NO_HEAP_d, static_cast<int>(sizeof(QEXNetioTransportInfo)));
      return DDS_RETCODE_ERROR;
    }
    int count = 0;
    if (QEXNetioConfigurator_getTransportInfo(self->_configurator, info, &count, n, worker) != 1) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_PRESENTATION_TRANSPORT_INFO);
      QEXOsapiHeap_freeArray(info);
      return DDS_RETCODE_ERROR;
    }
    infoSequence._maximum = static_cast<uint32_t>(n);
    infoSequence._length = static_cast<uint32_t>(count);
    infoSequence._buffer = reinterpret_cast<PRESTransportInfo *>(info);
  }

  int autoenable = 0;
  PRESLocatorQosPolicy metatrafficMulticast{};
  PRESLocatorQosPolicy_copy(&metatrafficMulticast, &self->_cachedMetatrafficMulticastLocator);
  if (!PRESParticipant_enable(self->_presentationParticipant, &autoenable, &self->_cachedDefaultUnicastLocator,
                              &self->_cachedMetatrafficUnicastLocator, &metatrafficMulticast, &infoSequence, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "enable");
    rc = DDS_RETCODE_ERROR;
  } else if (enable_all != nullptr) {
    *enable_all = autoenable;
  }
  if (info != nullptr) {
    QEXOsapiHeap_freeArray(info);
  }
  return rc;
}

DDS_ReturnCode_t DDS_DomainParticipantPresentation_wakeup(DDS_DomainParticipantPresentation *self,
                                                          REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantPresentation_wakeup";
  if (self == nullptr || self->_presentationParticipant == nullptr) {
    return DDS_RETCODE_OK;
  }
  int failReason = PRES_RETCODE_OK;
  if (!PRESParticipant_preShutdownWakeup(self->_presentationParticipant, &failReason, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "wake up participant core for shutdown");
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantPresentation_prefinalize(DDS_DomainParticipantPresentation *self,
                                                               REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantPresentation_prefinalize";
  if (self == nullptr || self->_presentationParticipant == nullptr) {
    return DDS_RETCODE_OK;
  }
  int failReason = PRES_RETCODE_OK;
  if (!PRESParticipant_shutdown(self->_presentationParticipant, &failReason, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "shut down participant core");
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantPresentation_finalize(DDS_DomainParticipantPresentation *self,
                                                            REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantPresentation_finalize";
  if (self == nullptr) {
    return DDS_RETCODE_OK;
  }
  if (self->_presentationParticipant != nullptr) {
    int failReason = PRES_RETCODE_OK;
    if (!PRESParticipant_delete(self->_presentationParticipant, &failReason, worker)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_PRESENTATION_DELETE_s, "participant core");
      return DDS_ReturnCode_from_presentation_return_codeI(failReason);
    }
  }
  self->_presentationParticipant = nullptr;
  releaseTokens(self);
  DDS_TransportUnicastQosPolicy_finalize(&self->_cachedDefaultUnicast);
  DDS_DiscoveryQosPolicy_finalize(&self->_cachedDiscovery);
  DDS_TransportMulticastMappingQosPolicy_finalize(&self->_cachedMulticastMapping);
  DDS_DiscoveryConfigQosPolicy_finalize(&self->_discoveryConfig);
  // Back to the record the participant allocated: every member at its constructed value.
  *self = DDS_DomainParticipantPresentation{};
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantPresentation_checkShutdownPrecondition(DDS_DomainParticipantPresentation *self,
                                                                             REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantPresentation_checkShutdownPrecondition";
  if (self != nullptr && self->_presentationParticipant != nullptr &&
      PRESParticipant_hasTopic(self->_presentationParticipant, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "participant has outstanding topics");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  return DDS_RETCODE_OK;
}

DDS_Long DDS_DomainParticipantPresentation_get_max_announced_locator_list_size(
    const DDS_DomainParticipantPresentation *self) {
  return self->_maxAnnouncedLocatorListSize;
}

DDS_Boolean DDS_DomainParticipantPresentation_is_reachability_lease_infinite(
    const DDS_DomainParticipantPresentation *self) {
  return self->_reachabilityLeaseInfinite ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_DomainParticipantPresentation_is_participant_id_explicit(const DDS_DomainParticipantPresentation *self) {
  return self->_participantIdExplicit ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

/*
 * Translates a data reader's QoS into the presentation layer's reader property and back, and
 * prepares and releases the storage that property needs. The outward conversion runs member by
 * member and stops at the first failure. Its order matters: the enabled transports are settled
 * before the locators, and unicast and multicast locators exist before encapsulations are applied
 * to them. The way back reads the same property but leaves the transport members to the caller.
 * Two release functions serve different origins: one undoes the setup call, the other frees arrays
 * made by the outward conversion, including one that stopped early.
 */
#include <cstring>

#include "api/domain/domain_participant.h"
#include "api/qos/content_filter_property.h"
#include "api/qos/data_qos.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/endpoint_unicast_locators.h"
#include "api/qos/delivery_qos.h"
#include "api/qos/endpoint_resource_limits_conversions.h"
#include "api/qos/entity_name.h"
#include "api/qos/property_qos_policy.h"
#include "api/qos/publication_qos_policies.h"
#include "api/qos/qos_policy_support.h"
#include "api/qos/reliable_protocol_conversions.h"
#include "api/qos/timing_qos.h"
#include "api/qos/transport_qos.h"
#include "containers/string.h"
#include "korvane/dds_participant_qos.h"
#include "platform/heap.h"

namespace {
// Also passed as a template argument to the step-failure and unicast-locator helpers, so their log
// lines carry the same submodule.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;

// The text names a reserved reader that this conversion refuses; an id it does not know at all is
// logged as a bad parameter instead.
const QEXLogMessage UNSUPPORTED_s = {QEXLog_makeId(QEXLog_MODULE_DDS, 0, 0x820), "unsupported %s\n"};

// The reserved built-in readers the conversion knows.
constexpr DDS_UnsignedLong PARTICIPANT_ANNOUNCEMENT_READER_ID = 0x000100C7;
constexpr DDS_UnsignedLong LOCATOR_PING_READER_ID = 0x00020187;
constexpr DDS_UnsignedLong STATELESS_MESSAGE_READER_ID = 0x000201C4;
// The writer that the stateless-message reader is bound to: its id goes into the reader's
// anonSourceObjectId.
constexpr DDS_UnsignedLong STATELESS_MESSAGE_WRITER_ID = 0x000201C3;
// The secure volatile-message reader: not reserved, but on a reserved channel.
constexpr DDS_UnsignedLong VOLATILE_MESSAGE_SECURE_READER_ID = 0xFF0202C4;

const char *const ISOLATED_PROPERTY = "dds.data_reader.is_isolated";
const char *const AUTOMATIC_ADDRESS = "AUTOMATIC";
// The presentation layer's best-effort reliability kind.
constexpr int32_t PRES_BEST_EFFORT = 1;

// Turns a step's return code into a yes or no, so that each step below can end with a return of
// that same code. The caller passes the message and the member name for the log line.
constexpr auto failed = DDS_QosPolicy_step_failedI<SUB>;

// The match is exact and case-sensitive, so "automatic" counts as an ordinary address. A null
// address is not a match here; effectiveMulticast handles it separately.
bool isAutomaticAddress(const char *address) {
  return address != nullptr && std::strcmp(address, AUTOMATIC_ADDRESS) == 0;
}

// Accepts "true", "yes" and "1", ignoring case, so "YES" isolates the reader while "on" does not.
// An absent property or one without a value means not isolated.
bool isIsolated(DDS_PropertyQosPolicy *property) {
  const DDS_Property_t *entry = DDS_PropertyQosPolicyHelper_lookup_property(property, ISOLATED_PROPERTY);
  if (entry == nullptr || entry->value == nullptr) {
    return false;
  }
  return REDAString_compareIgnoreCase(entry->value, "true") == 0 ||
         REDAString_compareIgnoreCase(entry->value, "yes") == 0 || REDAString_compareIgnoreCase(entry->value, "1") == 0;
}

// The participant QoS the automatic multicast address is read from, released on every way out.
// It starts from initialize: the defaults that read the environment and its files are not wanted
// for a value the participant's own QoS then replaces.
struct LocalParticipantQos {
  // Initialized at once because the destructor always finalizes it, even when no participant QoS
  // was ever read into it.
  LocalParticipantQos() { DDS_DomainParticipantQos_initialize(&qos); }
  ~LocalParticipantQos() { DDS_DomainParticipantQos_finalize(&qos); }
  // Copying is ruled out because two destructors would then finalize the same QoS contents.
  LocalParticipantQos(const LocalParticipantQos &) = delete;
  LocalParticipantQos &operator=(const LocalParticipantQos &) = delete;
  DDS_DomainParticipantQos qos;
};

// The reader's multicast policy as it is used: a copy of multicast, unless its first setting asks
// for an automatic address; then that one setting (its transports and port kept) with the address
// the participant's multicast mapping gives the topic.
DDS_ReturnCode_t effectiveMulticast(const DDS_DataReaderQos *self, DDS_TransportMulticastQosPolicy *effective,
                                    const char *topic_name, DDS_DomainParticipant *participant,
                                    LocalParticipantQos *local) {
  // The source is the reader's own policy and effective must be a different object: it is
  // finalized below before the copy, which would destroy the source if both were the same.
  // effective must also be initialized on entry for that finalize.
  const DDS_TransportMulticastQosPolicy &multicast = self->multicast;
  // Stays null for an empty list, which later rules out the automatic case. It points into the
  // reader's policy, so changing effective does not disturb it.
  const DDS_TransportMulticastSettings_t *first = multicast.value.length() > 0 ? &multicast.value[0] : nullptr;
  DDS_TransportMulticastQosPolicy_finalize(effective);
  DDS_TransportMulticastQosPolicy_initialize(effective);
  if (DDS_TransportMulticastQosPolicy_copy(effective, &multicast) == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  // Two things must hold: automatic is asked for, by the kind or by the address text, and no
  // concrete address is given. An automatic kind with a null or empty address qualifies, and so
  // does "AUTOMATIC" under any kind. An automatic kind with a concrete address does not, and
  // neither does an empty address under another kind; both keep the plain copy.
  const bool automatic =
      first != nullptr &&
      (multicast.kind == DDS_AUTOMATIC_TRANSPORT_MULTICAST_QOS || isAutomaticAddress(first->receive_address)) &&
      (first->receive_address == nullptr || first->receive_address[0] == '\0' ||
       isAutomaticAddress(first->receive_address));
  if (!automatic) {
    return DDS_RETCODE_OK;
  }
  const DDS_Long port = first->receive_port;
  // Cuts the copied list to a single setting: three settings become one, the first, which keeps
  // its copied transports. The mapping yields one address for the topic, so the others have no
  // use.
  if (!DDS_TransportMulticastSettingsSeq_ensure_length(&effective->value, 1, 1)) {
    return DDS_RETCODE_ERROR;
  }
  effective->kind = DDS_AUTOMATIC_TRANSPORT_MULTICAST_QOS;
  // The participant's QoS is fetched only in the automatic case; other readers do not pay for it.
  DDS_ReturnCode_t rc = DDS_DomainParticipant_get_qos(participant, &local->qos);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  // The mapping is handed the whole setting to fill in, which is why the reader's own port was
  // saved above and is written back after success. This is also the only use of topic_name.
  rc = DDS_TransportMulticastMappingQosPolicy_to_TransportMulticastSettings(&local->qos.multicast_mapping, topic_name,
                                                                            &effective->value[0]);
  if (rc != DDS_RETCODE_OK) {
    // Puts effective back to its initialized state, so the caller does not receive a setting whose
    // address was never resolved and can still finalize it as usual.
    DDS_TransportMulticastQosPolicy_finalize(effective);
    DDS_TransportMulticastQosPolicy_initialize(effective);
    return rc;
  }
  effective->value[0].receive_port = port;
  return DDS_RETCODE_OK;
}
}  // namespace

// Works directly on property, so after an error the members converted so far stay changed and the
// caller has to release them. topic_name is not checked for null here, as it matters only to a
// reader that asks for an automatic multicast address.
DDS_ReturnCode_t DDS_DataReaderQos_to_presentation_qos(DDS_DataReaderQos *self,
                                                       DDS_TransportMulticastQosPolicy *effective_multicast,
                                                       PRESPsReaderProperty *property, const char *topic_name,
                                                       DDS_DomainParticipant *participant,
                                                       DDS_UnsignedLong object_id) {
  static const char *const METHOD = "DDS_DataReaderQos_to_presentation_qos";
  DDSLog_precondition(SUB, METHOD,
                      self == ((void *)0) || effective_multicast == ((void *)0) || property == ((void *)0) ||
                          participant == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  // Declared ahead of the steps so that its destructor releases the participant's QoS on whichever
  // return is taken.
  LocalParticipantQos local;
  const QEXLogMessage *m = &DDS_LOG_SET_FAILURE_s;
  PRESPsReaderProperty &p = *property;
  const bool reserved = DDS_DataReaderProtocolQosPolicy_is_reserved_object_idI(&self->protocol);
  p.serviceId = DDS_DomainParticipant_get_publish_subscribe_service_idI(participant);
  if (reserved) {
    // A reserved reader is switched from matched to anonymous: one bit is cleared and the other
    // set, with the rest of the mask kept. This happens before the id is examined, so a refused
    // reader leaves these changes behind in property.
    p.readerKindMask &= ~PRES_PS_SERVICE_READER_PROPERTY_MATCHED;
    p.readerKindMask |= PRES_PS_SERVICE_READER_PROPERTY_ANON;
    p.reservedChannel = 1;
    switch (object_id) {
      case PARTICIPANT_ANNOUNCEMENT_READER_ID:
        DDSLog_error(SUB, METHOD, &UNSUPPORTED_s, "spdp participant reader");
        return DDS_RETCODE_ERROR;
      case LOCATOR_PING_READER_ID:
        DDSLog_error(SUB, METHOD, &UNSUPPORTED_s, "locator ping reader");
        return DDS_RETCODE_ERROR;
      case STATELESS_MESSAGE_READER_ID:
        // The one reserved reader that goes on to the rest of the conversion; the other cases
        // return an error.
        p.protocol.anonSourceObjectId = STATELESS_MESSAGE_WRITER_ID;
        break;
      default:
        DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "object-id");
        return DDS_RETCODE_ERROR;
    }
  } else if (object_id == VOLATILE_MESSAGE_SECURE_READER_ID) {
    // Gets the reserved channel but keeps its matched or anonymous bits, since it is not a
    // reserved reader.
    p.reservedChannel = 1;
  }
  if (!reserved && self->protocol.meta_entity && self->protocol.vendor_specific_entity) {
    // A built-in service endpoint (the service-request channel's) meets other participants' only.
    p.carriedFlagE = 0;
  }
  DDS_ReturnCode_t rc = DDS_DurabilityQosPolicy_to_presentation_qos_policy(&self->durability, &p.durability);
  if (failed(METHOD, m, "durability", rc)) return rc;
  DDS_Duration_to_ntp_time(&self->deadline.period, &p.deadline.period);
  DDS_Duration_to_ntp_time(&self->latency_budget.duration, &p.latencyBudget.duration);
  rc = LivelinessQosPolicy_to_presentation_qos_policy(&self->liveliness, &p.liveliness);
  if (failed(METHOD, m, "liveliness", rc)) return rc;
  rc = DDS_ReliabilityQosPolicy_to_presentation_qos_policy(&self->reliability, &p.reliability);
  if (failed(METHOD, m, "reliability", rc)) return rc;
  // Must follow the reliability step, which would otherwise overwrite the kind set here. An
  // isolated reader is thus best effort in the presentation layer even if its QoS asks for
  // reliable; self is not changed.
  if (isIsolated(&self->property)) {
    p.reliability.kind = PRES_BEST_EFFORT;
    p.carriedFlagE = 0;
  }
  rc = DDS_DestinationOrderQosPolicy_to_presentation_qos_policy(&self->destination_order, &p.destinationOrder);
  if (failed(METHOD, m, "destination_order", rc)) return rc;
  rc = DDS_HistoryQosPolicy_to_presentation_qos_policy(&self->history, &p.history);
  if (failed(METHOD, m, "history", rc)) return rc;
  rc = DDS_ResourceLimitsQosPolicy_to_presentation_qos_policy(&self->resource_limits, &p.resourceLimits);
  if (failed(METHOD, m, "resource_limits", rc)) return rc;
  rc = DDS_UserDataQosPolicy_to_presentation_qos_policy(&self->user_data, &p.userData);
  if (failed(METHOD, m, "user_data", rc)) return rc;
  rc = OwnershipQosPolicy_to_presentation_qos_policy(&self->ownership, &p.ownership);
  if (failed(METHOD, m, "ownership", rc)) return rc;
  DDS_TimeBasedFilterQosPolicy_to_presentation_qos_policy(&self->time_based_filter, &p.timeBasedFilter);
  DDS_ReaderDataLifecycleQosPolicy_to_presentation_qos_policy(&self->reader_data_lifecycle, &p.readerDataLifecycle);
  DDS_DataReaderResourceLimitsQosPolicy_to_presentation_qos_policy(&self->reader_resource_limits,
                                                                  &p.readerResourceLimits);
  // Set after the general resource-limits conversion so that the reader's own value is the one
  // that remains in the property.
  p.readerResourceLimits.maxSamplesPerRemoteWriter = self->reader_resource_limits.max_samples_per_remote_writer;
  DDS_DataReaderProtocolQosPolicy_to_presentation_qos_policy(&self->protocol, &p);
  // Settles p.enabledTransports, which the multicast and encapsulation steps below pass on. Moving
  // it after them would build locators from a stale set of transports.
  rc = DDS_TransportSelectionQosPolicy_to_presentation_qos_policy(&self->transport_selection, &p);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "determine enabled transport plugins");
    return rc;
  }
  DDS_EndpointLocatorContextI context{};
  // Besides the unicast locators, this call fills context with the worker, configurator, ports,
  // locator limit and domain id that the multicast and encapsulation steps use. It is therefore
  // made for readers without unicast settings too. Its error is returned without a further log
  // line here.
  rc = DDS_Endpoint_unicast_to_locatorsI<SUB>(METHOD, self, p, participant, &context);
  if (rc != DDS_RETCODE_OK) return rc;
  REDAWorker *worker = context.worker;
  QEXNetioConfigurator *configurator = context.configurator;
  const DDS_RtpsWellKnownPorts_t *ports = context.ports;
  const DDS_Long maxLocators = context.maxLocators;
  const DDS_Long domainId = context.domainId;
  // Works on effective_multicast instead of self->multicast, so the address resolved from the
  // mapping is visible to the caller while the reader's requested policy stays as written.
  rc = effectiveMulticast(self, effective_multicast, topic_name, participant, &local);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "determine multicast transport locators");
    return rc;
  }
  // The locators are built in a zeroed local first and copied over only after success, so a failed
  // conversion leaves p.multicastLocators as it was.
  PRESLocatorQosPolicy multicastLocators{};
  rc = DDS_TransportMulticastQosPolicy_to_locators(effective_multicast, &multicastLocators, 1, domainId, ports,
                                                   p.enabledTransports, configurator, worker);
  if (rc != DDS_RETCODE_OK || !PRESLocatorQosPolicy_copy(&p.multicastLocators, &multicastLocators)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "determine multicast transport locators");
    // Two failures meet here. When the conversion failed its own code is returned; when only the
    // copy failed, rc is still OK and has to be replaced by an error, or the caller would take the
    // property as complete.
    return rc != DDS_RETCODE_OK ? rc : DDS_RETCODE_ERROR;
  }
  // Comes after both locator steps because it works on the unicast and the multicast list at once.
  // With no encapsulation named, the locators stay as they were built.
  if (self->encapsulation.value.length() > 0) {
    rc = DDS_TransportEncapsulationQosPolicy_to_presentation_locators(
        &self->encapsulation, &p.unicastLocators.value, maxLocators, &p.multicastLocators, 1, domainId,
        DDS_DomainParticipant_get_participant_indexI(participant), ports, p.enabledTransports, configurator, worker);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "determine enabled transport plugins");
      return rc;
    }
  }
  DDS_TypeSupportQosPolicy_to_presentation_qos_policy(&self->type_support, &p.typeSupport);
  // The entry array in p.property is among those DDS_DataReaderQos_finalize_presentation_qosI
  // frees, so that call is still needed when a later step fails.
  rc = DDS_PropertyQosPolicy_to_presentation_qos_policy(&self->property, &p.property);
  if (failed(METHOD, m, "property", rc)) return rc;
  rc = DDS_ServiceQosPolicy_to_presentation_qos_policy(&self->service, &p.service);
  if (failed(METHOD, m, "service", rc)) return rc;
  rc = DDS_AvailabilityQosPolicy_to_presentation_qos_policy(&self->availability, &p.availability);
  if (failed(METHOD, m, "availability", rc)) return rc;
  rc = DDS_EntityNameQosPolicy_to_presentation_qos_policy(&self->subscription_name, &p.subscriptionName);
  if (failed(METHOD, m, "subscription_name", rc)) return rc;
  p.transportPriority.value = self->transport_priority.value;
  rc = DDS_TypeConsistencyEnforcementQosPolicy_to_presentation_qos_policy(&self->type_consistency,
                                                                         &p.typeConsistency);
  if (failed(METHOD, &DDS_LOG_GET_FAILURE_s, "type_consistency", rc)) return rc;
  return DDS_RETCODE_OK;
}

// Like the outward conversion, it leaves self partly updated when a step fails. For a property
// made from an isolated reader, the reliability read here is the best-effort kind written by the
// isolation step, not the one the reader's QoS asked for.
DDS_ReturnCode_t DDS_DataReaderQos_from_presentation_qos(DDS_DataReaderQos *self,
                                                         const PRESPsReaderProperty *property) {
  static const char *const METHOD = "DDS_DataReaderQos_from_presentation_qos";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  const QEXLogMessage *m = &DDS_LOG_GET_FAILURE_s;
  const PRESPsReaderProperty &p = *property;
  DDS_ReturnCode_t rc = DDS_DurabilityQosPolicy_from_presentation_qos_policy(&self->durability, &p.durability);
  if (rc != DDS_RETCODE_OK) return rc;
  DDS_Duration_from_ntp_time(&self->deadline.period, &p.deadline.period);
  DDS_Duration_from_ntp_time(&self->latency_budget.duration, &p.latencyBudget.duration);
  rc = LivelinessQosPolicy_from_presentation_qos_policy(&self->liveliness, &p.liveliness);
  if (failed(METHOD, m, "liveliness", rc)) return rc;
  rc = DDS_ReliabilityQosPolicy_from_presentation_qos_policy(&self->reliability, &p.reliability);
  if (failed(METHOD, m, "reliability", rc)) return rc;
  rc = DDS_DestinationOrderQosPolicy_from_presentation_qos_policy(&self->destination_order, &p.destinationOrder);
  if (failed(METHOD, m, "destination_order", rc)) return rc;
  rc = DDS_HistoryQosPolicy_from_presentation_qos_policy(&self->history, &p.history);
  if (failed(METHOD, m, "history", rc)) return rc;
  rc = DDS_ResourceLimitsQosPolicy_from_presentation_qos_policy(&self->resource_limits, &p.resourceLimits);
  if (failed(METHOD, m, "resource_limits", rc)) return rc;
  // This call reports failure as any nonzero number, so the result is turned into
  // DDS_RETCODE_ERROR instead of being returned as it is.
  if (DDS_UserDataQosPolicy_from_presentation_qos_policy(&self->user_data, &p.userData) != 0) {
    DDSLog_error(SUB, METHOD, m, "user_data");
    return DDS_RETCODE_ERROR;
  }
  rc = OwnershipQosPolicy_from_presentation_qos_policy(&self->ownership, &p.ownership);
  if (failed(METHOD, m, "ownership", rc)) return rc;
  DDS_TimeBasedFilterQosPolicy_from_presentation_qos_policy(&self->time_based_filter, &p.timeBasedFilter);
  DDS_ReaderDataLifecycleQosPolicy_from_presentation_qos_policy(&self->reader_data_lifecycle,
                                                                &p.readerDataLifecycle);
  DDS_DataReaderResourceLimitsQosPolicy_from_presentation_qos_policy(&self->reader_resource_limits,
                                                                    &p.readerResourceLimits);
  DDS_DataReaderProtocolQosPolicy_from_presentation_qos_policy(&self->protocol, &p);
  DDS_TypeSupportQosPolicy_from_presentation_qos_policy(&self->type_support, &p.typeSupport);
  rc = DDS_PropertyQosPolicy_from_presentation_qos_policy(&self->property, &p.property);
  if (failed(METHOD, m, "property", rc)) return rc;
  rc = DDS_ServiceQosPolicy_from_presentation_qos_policy(&self->service, &p.service);
  if (failed(METHOD, m, "service", rc)) return rc;
  rc = DDS_AvailabilityQosPolicy_from_presentation_qos_policy(&self->availability, &p.availability);
  if (failed(METHOD, m, "availability", rc)) return rc;
  DDS_EntityNameQosPolicy_from_presentation_policyI(&self->subscription_name, &p.subscriptionName);
  self->transport_priority.value = p.transportPriority.value;
  rc = DDS_TypeConsistencyEnforcementQosPolicy_from_presentation_qos_policy(&self->type_consistency,
                                                                           &p.typeConsistency);
  if (failed(METHOD, m, "type_consistency", rc)) return rc;
  return DDS_RETCODE_OK;
}

// Nothing is rolled back on failure: if the subscription name cannot be prepared, the availability
// stays prepared and the caller has to release it. The two endpoint-group limits apply to the
// availability and the last two maxima to the property list.
DDS_ReturnCode_t DDS_DataReaderQos_setup_presentation_qosI(DDS_DataReaderQos *self, PRESPsReaderProperty *property,
                                                           DDS_Long user_data_maximum, DDS_Long property_list_maximum,
                                                           DDS_Long property_string_maximum,
                                                           DDS_Long endpoint_group_maximum,
                                                           DDS_Long endpoint_group_characters_maximum) {
  DDSLog_precondition(SUB, "DDS_DataReaderQos_setup_presentation_qosI",
                      self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  const int data = DDS_UserDataQosPolicy_setup_presentation_policyI(&self->user_data, &property->userData,
                                                                    user_data_maximum);
  // A nonzero result is passed on unchanged as the return code, unlike in
  // DDS_DataReaderQos_from_presentation_qos, where it becomes DDS_RETCODE_ERROR.
  if (data != 0) return data;
  DDS_ReturnCode_t rc = DDS_AvailabilityQosPolicy_setup_presentation_policyI(
      &property->availability, endpoint_group_maximum, endpoint_group_characters_maximum);
  if (rc != DDS_RETCODE_OK) return rc;
  rc = DDS_EntityNameQosPolicy_setup_presentation_policyI(&self->subscription_name, &property->subscriptionName,
                                                          DDS_ENTITY_NAME_MAX_LENGTH);
  if (rc != DDS_RETCODE_OK) return rc;
  // The last step's code is the result of the whole setup. It involves the property structure
  // alone, so self is not needed for it.
  return DDS_PropertyQosPolicy_setup_presentation_policyI(&property->property, property_list_maximum,
                                                          property_string_maximum);
}

// The counterpart of DDS_DataReaderQos_setup_presentation_qosI, in the same order. It does not
// touch userData, which setup took from the reader's QoS. After an error the policies later in the
// order are still unreleased.
DDS_ReturnCode_t DDS_DataReaderQos_finalize_presentation_policiesI(PRESPsReaderProperty *property) {
  DDSLog_precondition(SUB, "DDS_DataReaderQos_finalize_presentation_policiesI", property == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_AvailabilityQosPolicy_finalize_presentation_policyI(&property->availability) != DDS_RETCODE_OK) {
    return DDS_RETCODE_ERROR;
  }
  if (DDS_EntityNameQosPolicy_finalize_presentation_policyI(&property->subscriptionName) != DDS_RETCODE_OK) {
    return DDS_RETCODE_ERROR;
  }
  DDS_PropertyQosPolicy_finalize_presentation_policyI(&property->property);
  return DDS_RETCODE_OK;
}

// Meant for a property filled by DDS_DataReaderQos_to_presentation_qos; one prepared by the setup
// call goes to the function above instead. Both pointers must have been null or valid from the
// start, because anything else that is not null would be passed to the heap.
void DDS_DataReaderQos_finalize_presentation_qosI(PRESPsReaderProperty *property) {
  DDSLog_precondition(SUB, "DDS_DataReaderQos_finalize_presentation_qosI", property == ((void *)0), return);
  if (property->property._buffer != nullptr) {
    QEXOsapiHeap_freeArray(property->property._buffer);
    // Clearing the pointer makes a second call skip the array instead of freeing it twice.
    property->property._buffer = nullptr;
  }
  // Tested separately from the property list, since a conversion can stop after making the first
  // array and before reaching the availability.
  if (property->availability.required_matched_endpoint_groups.buffer != nullptr) {
    QEXOsapiHeap_freeArray(property->availability.required_matched_endpoint_groups.buffer);
    property->availability.required_matched_endpoint_groups.buffer = nullptr;
  }
}

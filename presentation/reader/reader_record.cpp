/*
 * Converts a local reader's settings between its property and the two areas of its record, and
 * checks a property for values a reader cannot have. The way in splits the settings in two: a new
 * reader takes both the fixed and the changeable ones, while for an enabled reader the fixed ones
 * are compared and a difference refuses the whole change before anything is written. Both routes
 * end in the same copy of the changeable settings. The way out rebuilds a property from the record
 * and also derives a value that the record does not store. Neither direction runs the check
 * itself.
 */
#include "presentation/reader/reader_record.h"

#include <cstring>

#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/service/records/record_copy.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr const char *TABLE = "pres psReader";

// Stands in when a caller passes no property. The static local is initialized once, on first use
// and thread-safely, and lives to program end, so callers may keep the returned reference.
const PRESPsReaderProperty &defaultProperty() {
  static const PRESPsReaderProperty property = [] {
    PRESPsReaderProperty p;
    PRESPsReaderProperty_initialize(&p);
    return p;
  }();
  return property;
}

// Reads the record and not the property, so _readerKindMask and _isReliable must be up to date in
// the record before this is asked. An anonymous reader counts even when it is best effort.
bool hasReliableArea(const PRESPsServiceReaderRW &rw) {
  return (rw._readerKindMask & PRES_PS_SERVICE_READER_PROPERTY_ANON) != 0 || rw._isReliable != 0;
}

// Compares in the stored form, so it has to stay in step with the assignments for a new reader: a
// fixed setting added there but not here could be changed on an enabled reader without refusal. A
// zero virtual GUID in the property means none was asked for and matches whatever the record
// holds, because creation replaced it with the reader's own. The source object id counts for
// anonymous readers alone. Multicast locators and availability are compared here although the
// later copy writes them again.
bool immutableMembersEqual(const PRESPsServiceReaderRW &rw, const PRESPsReaderProperty &p) {
  // Reduced to 0 or 1 exactly as the record keeps it; comparing the raw kind with _isReliable
  // would rest on the values of the QoS constants.
  const int32_t isReliable = p.reliability.kind == PRES_RELIABLE_RELIABILITY_QOS ? 1 : 0;
  const PRESPsReaderProtocolQosPolicy &protocol = p.protocol;
  return rw._readerKindMask == p.readerKindMask && rw._carriedFlagE == p.carriedFlagE &&
         rw._expectsInlineQos == protocol.expectsInlineQos &&
         rw._propagateDisposeOfUnregisteredInstances == protocol.propagateDisposeOfUnregisteredInstances &&
         rw._propagateUnregisterOfDisposedInstances == protocol.propagateUnregisterOfDisposedInstances &&
         rw._carriedWordF == protocol.carriedWordF &&
         PRESTypeSupportQosPolicy_equals(&rw._typeSupport, &p.typeSupport) && rw._isReliable == isReliable &&
         rw._ackMode == p.reliability.acknowledgmentKind && rw._disablePositiveAcks == protocol.disablePositiveAcks &&
         QEXNtpTime_compare(rw._maxBlockingTime, p.reliability.maxBlockingTime) == 0 &&
         rw._transportPriority == p.transportPriority.value &&
         std::memcmp(rw._enabledTransports, p.enabledTransports, sizeof rw._enabledTransports) == 0 &&
         PRESLocatorQosPolicy_compare(&rw._multicastLocators, &p.multicastLocators) == 0 &&
         PRESLivelinessQosPolicy_compare(&rw._liveliness, &p.liveliness) == 0 &&
         PRESDurabilityQosPolicy_compare(&rw._durability, &p.durability) == 0 &&
         rw._ownershipKind == p.ownership.kind &&
         PRESDestinationOrderQosPolicy_compare(&rw._destinationOrder, &p.destinationOrder) == 0 &&
         PRESHistoryQosPolicy_compare(&rw._history, &p.history) == 0 &&
         PRESResourceLimitsQosPolicy_compare(&rw._resourceLimits, &p.resourceLimits) == 0 &&
         std::memcmp(&rw._readerResourceLimits, &p.readerResourceLimits, sizeof rw._readerResourceLimits) == 0 &&
         rw._builtinFlag == p.builtinFlag && rw._maxSamples == p.resourceLimits.maxSamples &&
         rw._serviceKind == p.service.kind &&
         (PRESPsServiceRecord_isZeroGuid(protocol.virtualGuid) ||
          MIGRtpsGuid_compare(&rw._virtualGuid, &protocol.virtualGuid) == 0) &&
         PRESPsServiceRecord_compareEntityName(&rw._subscriptionName, &p.subscriptionName) == 0 &&
         rw._typeConsistency == p.typeConsistency.kind &&
         PRESAvailabilityQosPolicy_compare(&rw._availability, &p.availability) == 0 &&
         ((rw._readerKindMask & PRES_PS_SERVICE_READER_PROPERTY_ANON) == 0 ||
          rw._anonSourceObjectId == protocol.anonSourceObjectId);
}

// Steps 1 to 7, for a new and an enabled reader alike.
int copyMutableMembers(PRESPsServiceReaderRW *rw, const PRESPsReaderProperty &p, const char *method) {
  // There is no rollback: when a later step fails, this and the other members already copied keep
  // their new values, so a result of 0 can mean a partly changed record.
  rw->_timeBasedFilterMinSeparation = p.timeBasedFilter.minimumSeparation;
  if (!PRESLocatorDerivableQosPolicy_copy(&rw->_unicastLocators, &p.unicastLocators)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "copyUnicastLocator");
    return 0;
  }
  if (!PRESLocatorQosPolicy_copy(&rw->_multicastLocators, &p.multicastLocators)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "copyMulticastLocator");
    return 0;
  }
  // Once the counts fit, the lists are taken whole, their unused slots included.
  rw->_unicastLocators = p.unicastLocators;
  rw->_multicastLocators = p.multicastLocators;
  rw->_deadline = p.deadline.period;
  rw->_latencyBudget = p.latencyBudget.duration;
  rw->_readerDataLifecycle = p.readerDataLifecycle;
  // The security attributes live in the reader object, not in the record, so a record without an
  // endpoint passes null here.
  PRESPsServiceRecord_applyEndpointSecurity(rw->_endpoint != nullptr ? &rw->_endpoint->security : nullptr,
                                            &p.endpointSecurityAttributes);
  // The record's user data and property list sit in buffers from its own pools. They go through a
  // copy function because a plain struct assignment would replace those buffer pointers with the
  // property's.
  if (!PRESPsServiceRecord_copyUserDataAndProperties(&rw->_userData, &p.userData, &rw->_propertyList, &p.property,
                                                     method)) {
    return 0;
  }
  // For a best-effort reader that is not anonymous the protocol settings are skipped and the area
  // keeps what it held.
  if (hasReliableArea(*rw)) rw->_reliableReader = p.protocol.rtpsReliableReader;
  if (rw->_readerKindMask & PRES_PS_SERVICE_READER_PROPERTY_ANON) rw->_anonSourceObjectId = p.protocol.anonSourceObjectId;
  if (!PRESAvailabilityQosPolicy_copy(&rw->_availability, &p.availability)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "copyAvailabilityPolicy");
    return 0;
  }
  return 1;
}

// 1 when the reader waits for data or endpoint availability or acknowledges by application.
int32_t derivedAvailability(const PRESPsServiceReaderRW &rw) {
  const QEXNtpTime waits[] = {rw._availability.max_data_availability_waiting_time,
                              rw._availability.max_endpoint_availability_waiting_time};
  for (const QEXNtpTime &t : waits) {
    const bool automatic = t.sec == -1 && t.frac == 0;
    if (automatic ? rw._groupAccessScope >= PRES_GROUP_PRESENTATION_QOS : (t.sec != 0 || t.frac != 0)) return 1;
  }
  return rw._ackMode > 0 ? 1 : 0;
}

}  // namespace

// A null property selects the defaults, whereas the opposite direction refuses null because it
// needs somewhere to write.
int PRESPsServiceReaderRO_copyFromProperty(PRESPsServiceReaderRO *ro, const PRESPsReaderProperty *property) {
  PRES_precondition(SUB, "PRESPsServiceReaderRO_copyFromProperty", ro == nullptr, "ro == (0)", return 0);
  PRESPsServiceRecord_copyVersionsFromProperty(ro, property != nullptr ? *property : defaultProperty());
  return 1;
}

int PRESPsServiceReaderRO_copyToProperty(const PRESPsServiceReaderRO *ro, PRESPsReaderProperty *property) {
  PRES_precondition(SUB, "PRESPsServiceReaderRO_copyToProperty", ro == nullptr || property == nullptr,
                    "ro == (0) || property == (0)", return 0);
  PRESPsServiceRecord_copyVersionsToProperty(property, *ro);
  return 1;
}

// For an enabled reader the two group arguments may be null, since the group's settings are taken
// over at creation and left alone afterwards. A failure reason is passed on just for a refused
// change of a fixed setting; a failed copy gives 0 without one.
int PRESPsServiceReaderRW_copyFromProperty(int *failReason, PRESPsServiceReaderRW *rw, PRESPsService *service,
                                           const PRESPsReaderProperty *property,
                                           const PRESPsReaderGroupProperty *readerGroupProperty,
                                           const REDAWeakReference *readerGroupPartitionWR, int enabled) {
  const char *const METHOD = "PRESPsServiceReaderRW_copyFromProperty";
  PRES_precondition(SUB, METHOD, rw == nullptr || service == nullptr, "rw == (0) || service == (0)", return 0);
  PRES_precondition(SUB, METHOD, !enabled && (readerGroupProperty == nullptr || readerGroupPartitionWR == nullptr),
                    "!enabled && (readerGroupProperty == (0) || readerGroupPartitionWR == (0))", return 0);
  const PRESPsReaderProperty &p = property != nullptr ? *property : defaultProperty();
  // The comparison comes before the first write, so a refused change leaves the record as it was.
  if (enabled) {
    if (!immutableMembersEqual(*rw, p)) {
      PRESPsServiceRecord_refuseImmutableChange(failReason, TABLE, METHOD);
      return 0;
    }
    return copyMutableMembers(rw, p, METHOD);
  }
  const PRESPsReaderProtocolQosPolicy &protocol = p.protocol;
  if (!PRESPsServiceRecord_isZeroGuid(protocol.virtualGuid)) {
    rw->_virtualGuid = protocol.virtualGuid;
  } else {
    // The endpoint must already be attached to the record for the reader's own GUID to be found
    // here; otherwise the virtual GUID is left value-initialized.
    rw->_virtualGuid = rw->_endpoint != nullptr ? rw->_endpoint->_parent.parent.guid : MIGRtpsGuid{};
  }
  rw->_transportPriority = p.transportPriority.value;
  std::memcpy(rw->_enabledTransports, p.enabledTransports, sizeof rw->_enabledTransports);
  // This mask and _isReliable further down must be set before copyMutableMembers, which reads both
  // from the record to decide whether the reliable protocol settings and the source object id are
  // taken.
  rw->_readerKindMask = p.readerKindMask;
  rw->_carriedFlagE = p.carriedFlagE;
  rw->_expectsInlineQos = protocol.expectsInlineQos;
  rw->_propagateDisposeOfUnregisteredInstances = protocol.propagateDisposeOfUnregisteredInstances;
  rw->_propagateUnregisterOfDisposedInstances = protocol.propagateUnregisterOfDisposedInstances;
  rw->_carriedWordF = protocol.carriedWordF;
  rw->_typeSupport = p.typeSupport;
  rw->_isReliable = p.reliability.kind == PRES_RELIABLE_RELIABILITY_QOS ? 1 : 0;
  rw->_maxBlockingTime = p.reliability.maxBlockingTime;
  rw->_ackMode = p.reliability.acknowledgmentKind;
  // Comes from the resource limits, not from the reliability policy, yet copyToProperty hands it
  // out as reliability.maxSamples.
  rw->_maxSamples = p.resourceLimits.maxSamples;
  rw->_readerResourceLimits = p.readerResourceLimits;
  rw->_builtinFlag = p.builtinFlag;
  rw->_liveliness = p.liveliness;
  rw->_durability = p.durability;
  rw->_destinationOrder = p.destinationOrder;
  rw->_ownershipKind = p.ownership.kind;
  rw->_history = p.history;
  rw->_resourceLimits = p.resourceLimits;
  // Dereferenced without a test here because the precondition on top has ruled out null for a
  // reader that is not enabled.
  rw->_groupAccessScope = readerGroupProperty->presentation.accessScope;
  rw->_groupCoherentAccess = readerGroupProperty->presentation.coherentAccess;
  rw->_groupOrderedAccess = readerGroupProperty->presentation.orderedAccess;
  rw->_groupPartition = *readerGroupPartitionWR;
  rw->_serviceKind = p.service.kind;
  rw->_disablePositiveAcks = protocol.disablePositiveAcks;
  rw->_typeConsistency = p.typeConsistency.kind;
  // Copied for a new reader alone: the name is among the fixed settings, so an enabled reader's
  // has already been found equal.
  if (!PRESPsServiceRecord_copyEntityName(&rw->_subscriptionName, &p.subscriptionName, "copySubscriptionName",
                                          METHOD)) {
    return 0;
  }
  return copyMutableMembers(rw, p, METHOD);
}

// Fills a property the caller has prepared: some parts depend on buffers it already holds, and
// some are left untouched for certain readers. A failed step returns 0 with the parts before it
// already written.
int PRESPsServiceReaderRW_copyToProperty(const PRESPsServiceReaderRW *rw, PRESPsService *service,
                                         PRESPsReaderProperty *property) {
  const char *const METHOD = "PRESPsServiceReaderRW_copyToProperty";
  PRES_precondition(SUB, METHOD, rw == nullptr || service == nullptr || property == nullptr,
                    "rw == (0) || service == (0) || property == (0)", return 0);
  PRESPsReaderProperty &p = *property;
  PRESPsReaderProtocolQosPolicy &protocol = p.protocol;
  // Reports the GUID in effect, so a reader created without one shows its own. Handing this
  // property back for the enabled reader still passes the comparison.
  protocol.virtualGuid = rw->_virtualGuid;
  if (!PRESLocatorDerivableQosPolicy_copy(&p.unicastLocators, &rw->_unicastLocators)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "copyUnicastLocator");
    return 0;
  }
  if (!PRESLocatorQosPolicy_copy(&p.multicastLocators, &rw->_multicastLocators)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "copyMulticastLocator");
    return 0;
  }
  p.reliability.kind = rw->_isReliable ? PRES_RELIABLE_RELIABILITY_QOS : PRES_BEST_EFFORT_RELIABILITY_QOS;
  p.reliability.maxBlockingTime = rw->_maxBlockingTime;
  p.reliability.acknowledgmentKind = rw->_ackMode;
  p.reliability.maxSamples = rw->_maxSamples;
  p.liveliness = rw->_liveliness;
  p.durability = rw->_durability;
  p.destinationOrder = rw->_destinationOrder;
  p.ownership.kind = rw->_ownershipKind;
  p.history = rw->_history;
  p.resourceLimits = rw->_resourceLimits;
  p.deadline.period = rw->_deadline;
  p.latencyBudget.duration = rw->_latencyBudget;
  p.timeBasedFilter.minimumSeparation = rw->_timeBasedFilterMinSeparation;
  p.service.kind = rw->_serviceKind;
  protocol.expectsInlineQos = rw->_expectsInlineQos;
  protocol.propagateDisposeOfUnregisteredInstances = rw->_propagateDisposeOfUnregisteredInstances;
  protocol.propagateUnregisterOfDisposedInstances = rw->_propagateUnregisterOfDisposedInstances;
  protocol.carriedWordF = rw->_carriedWordF;
  protocol.disablePositiveAcks = rw->_disablePositiveAcks;
  // These are the group's presentation settings, remembered in the record since creation.
  p.presentation = {rw->_groupAccessScope, rw->_groupCoherentAccess, rw->_groupOrderedAccess};
  p.readerResourceLimits = rw->_readerResourceLimits;
  p.readerDataLifecycle = rw->_readerDataLifecycle;
  p.transportPriority.value = rw->_transportPriority;
  std::memcpy(p.enabledTransports, rw->_enabledTransports, sizeof p.enabledTransports);
  p.typeConsistency.kind = rw->_typeConsistency;
  // A caller that supplies no buffer for the endpoint groups gets no availability policy at all,
  // and that is not an error.
  if (p.availability.required_matched_endpoint_groups.buffer != nullptr &&
      !PRESAvailabilityQosPolicy_copy(&p.availability, &rw->_availability)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "copyAvailabilityPolicy");
    return 0;
  }
  // Computed from the record because the property's availability may have been skipped just above.
  p.derivedAvailability = derivedAvailability(*rw);
  if (!PRESPsServiceRecord_copyUserDataAndPropertiesOut(&p.userData, &rw->_userData, &p.property, &rw->_propertyList,
                                                        METHOD)) {
    return 0;
  }
  // One of the two name buffers is enough to ask for the copy; with neither, the name is left out
  // and the call goes on.
  if ((p.subscriptionName.name != nullptr || p.subscriptionName.roleName != nullptr) &&
      !PRESPsServiceRecord_copyEntityName(&p.subscriptionName, &rw->_subscriptionName, "copySubscriptionName",
                                          METHOD)) {
    return 0;
  }
  p.builtinFlag = rw->_builtinFlag;
  p.readerKindMask = rw->_readerKindMask;
  p.carriedFlagE = rw->_carriedFlagE;
  p.typeSupport = rw->_typeSupport;
  PRESPsServiceRecord_reportEndpointSecurity(&p.endpointSecurityAttributes, &p.endpointSecurityAttributeMask,
                                             rw->_endpoint != nullptr ? &rw->_endpoint->security : nullptr);
  if (rw->_readerKindMask & PRES_PS_SERVICE_READER_PROPERTY_ANON) protocol.anonSourceObjectId = rw->_anonSourceObjectId;
  // A matched best-effort reader ends here with success, leaving rtpsReliableReader and
  // propertyChangeEpoch in the property as the caller had them.
  if ((rw->_readerKindMask & PRES_PS_SERVICE_READER_PROPERTY_MATCHED) && !rw->_isReliable) return 1;
  protocol.rtpsReliableReader = rw->_reliableReader;
  p.propertyChangeEpoch = rw->_propertyChangeEpoch;
  return 1;
}

// The checks run in order and the first that fails decides the reason, so a property with several
// bad values reports one of them. Nothing is written to the property or the service.
int PRESPsServiceReaderProperty_checkProperty(PRESPsService *service, int *failReason,
                                              const PRESPsReaderProperty *property) {
  const char *const METHOD = "PRESPsServiceReaderProperty_checkProperty";
  PRES_precondition(SUB, METHOD, service == nullptr || property == nullptr, "service == (0) || property == (0)",
                    return 0);
  const PRESPsReaderProperty &p = *property;
  const PRESReaderResourceLimitsQosPolicy &l = p.readerResourceLimits;
  // Returns 0 so that a check can refuse and leave in one statement.
  auto error = [&] {
    PRESPsServiceRecord_refuseProperty(failReason, PRES_RETCODE_ERROR, false, METHOD);
    return 0;
  };
  // Each row holds an initial count and its maximum, in that order; a new limit of this kind needs
  // just another row.
  const int32_t pairs[][2] = {
      {l.initialRemoteWriters, l.maxRemoteWriters},
      {l.initialInfos, l.maxInfos},
      {l.initialRemoteWritersPerInstance, l.maxRemoteWritersPerInstance},
      {l.initialRemoteVirtualWritersPerInstance, l.maxRemoteVirtualWritersPerInstance},
      {l.initialOutstandingReads, l.maxOutstandingReads},
      {l.initialRemoteVirtualWriters, l.maxRemoteVirtualWriters},
      {l.initialTopicQueries, l.maxTopicQueries},
  };
  for (const auto &pair : pairs) {
    if (!PRESPsServiceRecord_isAllocationPair(pair[0], pair[1])) return error();
  }
  // A minimum separation of zero is allowed, unlike a lease duration or deadline period of zero.
  if (!PRESPsServiceRecord_isPositive(p.liveliness.leaseDuration) ||
      PRESPsServiceRecord_isNegative(p.timeBasedFilter.minimumSeparation) ||
      !PRESPsServiceRecord_isPositive(p.deadline.period)) {
    return error();
  }
  // A non-empty property list needs a pool to draw its buffer from; an empty one passes without
  // the pool.
  if (p.property._length != 0 && service->pools.readerPropertyBufferPool == nullptr) return error();
  const bool anon = (p.readerKindMask & PRES_PS_SERVICE_READER_PROPERTY_ANON) != 0;
  // The same condition as hasReliableArea, read from the property: where the protocol settings
  // would not be stored, their values are not judged.
  if (p.reliability.kind != PRES_RELIABLE_RELIABILITY_QOS && !anon) return 1;
  const PRESPsReliableReaderProtocol &r = p.protocol.rtpsReliableReader;
  if (PRESPsServiceRecord_isNegative(r.minHeartbeatResponseDelay)) return error();
  // Equal delays pass. A minimum of 2 s with a maximum of 1 s is refused as an inconsistent
  // policy, a different reason from the plain error used elsewhere, since each value may be valid
  // alone.
  if (QEXNtpTime_compare(r.maxHeartbeatResponseDelay, r.minHeartbeatResponseDelay) < 0) {
    PRESPsServiceRecord_refuseProperty(failReason, PRES_RETCODE_INCONSISTENT_POLICY, true, METHOD);
    return 0;
  }
  if (PRESPsServiceRecord_isNegative(r.nackPeriod) || r.carriedWord1 <= 0 ||
      PRESPsServiceRecord_isNegative(r.appAckPeriod) || PRESPsServiceRecord_isNegative(r.minAppAckResponseKeepDuration)) {
    return error();
  }
  if (anon && p.protocol.anonSourceObjectId == 0) return error();
  return 1;
}

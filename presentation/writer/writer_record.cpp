/*
 * Moves a writer's settings between its table record and its property set, in both directions, and
 * validates a property set. Copying into a record has two paths. A writer not yet enabled takes
 * every member and then the changeable ones, while an enabled writer is first compared against the
 * fixed members and takes only the changeable ones if they all match. The range and consistency
 * rules sit in the check function and the copying does not repeat them, so a property set has to
 * pass the check before it is copied. The assert period is computed by one shared function, so the
 * value checked is the value stored.
 */
#include "presentation/writer/writer_record.h"

#include <cstring>

#include "containers/buffer_pool.h"
#include "platform/heap.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_flow_controllers.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/service/records/record_copy.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr const char *TABLE = "pres psWriter";
// Added to an endpoint's security attributes when the participant's property below is true.
constexpr uint32_t ATTRIBUTES_PROPAGATION_DISABLED = 0x40000000u;
const char *const DISABLE_PROPAGATION_PROPERTY =
    "dds.participant.discovery_config.disable_qex_endpoint_security_attributes_propagation";

const QEXLogMessage INVALID_FLOW_CONTROLLER = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x003),
                                               "invalid flow controller\n"};

// Stands in wherever a caller passes a null property. The function-local static is built once, on
// first use, and is then shared read-only by the copy functions.
const PRESPsWriterProperty &defaultProperty() {
  static const PRESPsWriterProperty property = [] {
    PRESPsWriterProperty p;
    PRESPsWriterProperty_initialize(&p);
    return p;
  }();
  return property;
}

bool isZeroGuid(const MIGRtpsGuid &g) { return PRESPsServiceRecord_isZeroGuid(g); }
bool equalGuid(const MIGRtpsGuid &a, const MIGRtpsGuid &b) { return MIGRtpsGuid_compare(&a, &b) == 0; }
bool equalTime(const QEXNtpTime &a, const QEXNtpTime &b) { return QEXNtpTime_compare(a, b) == 0; }
bool positive(const QEXNtpTime &t) { return PRESPsServiceRecord_isPositive(t); }
bool negative(const QEXNtpTime &t) { return PRESPsServiceRecord_isNegative(t); }

// Both arrays are compared over their full fixed size, not just up to encapsulationCount, so
// differing values behind the count also make two entries unequal.
bool equalEncapsulation(const PRESTransportEncapsulationProperty &a, const PRESTransportEncapsulationProperty &b) {
  return a.allTransports == b.allTransports && a.transport == b.transport &&
         std::memcmp(a.transportKey, b.transportKey, sizeof a.transportKey) == 0 &&
         a.encapsulationCount == b.encapsulationCount &&
         std::memcmp(a.encapsulations, b.encapsulations, sizeof a.encapsulations) == 0;
}

bool equalEncapsulations(const PRESTransportEncapsulationPropertySeq &record,
                         const PRESTransportEncapsulationPropertySeq &property) {
  // The maximum is part of the comparison: the same entries with a different maximum count as a
  // change and are refused for an enabled writer.
  if (record._length != property._length || record._maximum != property._maximum) return false;
  for (uint32_t i = 0; i < record._length; ++i) {
    if (!equalEncapsulation(record._buffer[i], property._buffer[i])) return false;
  }
  return true;
}

// The owned encapsulation array holds at least the property's count (and its maximum, so that an
// unchanged property compares equal); its maximum is what it holds.
bool copyEncapsulations(PRESTransportEncapsulationPropertySeq *record,
                        const PRESTransportEncapsulationPropertySeq &property, const char *method) {
  // Refused before the record is touched, so a count without a buffer leaves the old list intact.
  if (property._length > 0 && property._buffer == nullptr) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "encapsulation list without entries");
    return false;
  }
  // A property with 2 entries and a maximum of 4 gives a capacity of 4. A later copy that needs 4
  // or fewer reuses the array, because the list is grown and not shrunk.
  const uint32_t capacity = property._maximum > property._length ? property._maximum : property._length;
  if (record->_maximum < capacity) {
    if (QEXOsapiHeap_reallocateArray(&record->_buffer, capacity, "struct PRESTransportEncapsulationProperty") ==
        nullptr) {
      PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "grow encapsulation list");
      return false;
    }
    // Set only once the reallocation has succeeded, so the maximum does not promise room that is
    // not there.
    record->_maximum = capacity;
  }
  for (uint32_t i = 0; i < property._length; ++i) record->_buffer[i] = property._buffer[i];
  record->_length = property._length;
  return true;
}

// The members fixed once the writer is enabled, compared in their order; false at the first that
// differs.
bool immutableMembersEqual(const PRESPsServiceWriterRW &rw, const PRESPsWriterProperty &p) {
  const int32_t isReliable = p.reliability.kind == PRES_RELIABLE_RELIABILITY_QOS ? 1 : 0;
  const bool anon = (rw._writerKindMask & PRES_PS_SERVICE_WRITER_PROPERTY_ANON) != 0;
  // Some members are compared only where they carry meaning. A zero virtual GUID in the property
  // asks for an automatic one and so matches whatever the record holds. The destination object id
  // matters only for anonymous writers, and propagateAppAckWithNoResponse only for reliable ones.
  // The record's own kind mask and reliability can decide this, since both have already been found
  // equal to the property's by then.
  return rw._writerKindMask == p.writerKindMask && rw._carriedWordA == p.carriedWordA &&
         PRESTypeSupportQosPolicy_equals(&rw._typeSupport, &p.typeSupport) && rw._carriedWordB == p.carriedWordB &&
         rw._isReliable == isReliable && rw._ackMode == p.reliability.acknowledgmentKind &&
         rw._flowController == p.publishMode.flowController &&
         rw._disablePositiveAcks == p.protocol.disablePositiveAcks &&
         rw._disableInlineKeyhash == p.protocol.disableInlineKeyhash &&
         rw._serializeKeyWithDispose == p.protocol.serializeKeyWithDispose &&
         rw._carriedWordC == p.protocol.carriedWordC && rw._transportPriority == p.transportPriority.value &&
         std::memcmp(rw._enabledTransports, p.enabledTransports, sizeof rw._enabledTransports) == 0 &&
         equalTime(rw._maxBlockingTime, p.reliability.maxBlockingTime) &&
         PRESLivelinessQosPolicy_compare(&rw._liveliness, &p.liveliness) == 0 &&
         PRESDestinationOrderQosPolicy_compare(&rw._destinationOrder, &p.destinationOrder) == 0 &&
         PRESDurabilityQosPolicy_compare(&rw._durability, &p.durability) == 0 &&
         PRESDurabilityServiceQosPolicy_compare(&rw._durabilityService, &p.durabilityService) == 0 &&
         rw._ownershipKind == p.ownership.kind && PRESHistoryQosPolicy_compare(&rw._history, &p.history) == 0 &&
         PRESResourceLimitsQosPolicy_compare(&rw._resourceLimits, &p.resourceLimits) == 0 &&
         std::memcmp(&rw._writerResourceLimits, &p.writerResourceLimits, sizeof rw._writerResourceLimits) == 0 &&
         rw._builtinFlag == p.builtinFlag && rw._maxSamples == p.resourceLimits.maxSamples &&
         std::memcmp(&rw._batch, &p.batch, sizeof rw._batch) == 0 && rw._serviceKind == p.service.kind &&
         std::memcmp(&rw._topicQueryDispatch, &p.topicQueryDispatch, sizeof rw._topicQueryDispatch) == 0 &&
         (isZeroGuid(p.protocol.virtualGuid) || equalGuid(rw._virtualGuid, p.protocol.virtualGuid)) &&
         PRESPsServiceRecord_compareEntityName(&rw._publicationName, &p.publicationName) == 0 &&
         (!anon || rw._anonDestinationObjectId == p.protocol.anonymousWriter.destinationObjectId) &&
         equalEncapsulations(rw._encapsulations, p.encapsulations) &&
         (!rw._isReliable || rw._reliableWriter.propagateAppAckWithNoResponse ==
                                 p.protocol.rtpsReliableWriter.propagateAppAckWithNoResponse);
}

// Steps 7 to 11, for a new and an enabled writer alike.
int copyMutableMembers(PRESPsServiceWriterRW *rw, PRESPsService *service, const PRESPsWriterProperty &p, int enabled,
                       const char *method) {
  rw->_unicastLocators = p.unicastLocators;
  // Must run before the new strength is stored below, because it saves the strength still in force
  // together with the last sequence number written. Going from 5 to 8 after sample 40 leaves
  // previous 5, change at 40, current 8. A new writer has no earlier strength and starts from
  // zero.
  if (enabled) {
    rw->_previousOwnershipStrength = rw->_ownershipStrength;
    rw->_ownershipStrengthChangeSn = rw->_lastWrittenSn;
  } else {
    rw->_previousOwnershipStrength = 0;
    rw->_ownershipStrengthChangeSn = {0, 0};
  }
  rw->_ownershipStrength = p.ownershipStrength.value;
  rw->_carriedValueD = p.carriedValueD;
  // A failure here or further down returns 0, and the members already copied keep their new
  // values.
  if (!PRESAvailabilityQosPolicy_copy(&rw->_availability, &p.availability)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "copyAvailabilityPolicy");
    return 0;
  }
  rw->_deadline = p.deadline.period;
  rw->_latencyBudget = p.latencyBudget.duration;
  rw->_lifespan = p.lifespan.duration;
  rw->_writerDataLifecycle = p.writerDataLifecycle;
  if (rw->_endpoint != nullptr) {
    PRESPsServiceRecord_applyEndpointSecurity(&rw->_endpoint->security, &p.endpointSecurityAttributes);
    int disabled = 0;
    // The participant can be absent, and the flag is added only if the property is found and true.
    // It is ORed in after the endpoint's security has been taken from the property, so it adds to
    // those attributes instead of being replaced by them.
    if (service->_participant != nullptr &&
        PRESSequenceProperty_getBoolean(&service->_participant->_property.parameter.properties, &disabled,
                                        DISABLE_PROPAGATION_PROPERTY) &&
        disabled) {
      rw->_endpoint->security.attributes.endpointSecurityAttributes |= ATTRIBUTES_PROPAGATION_DISABLED;
    }
  }
  if (!PRESPsServiceRecord_copyUserDataAndProperties(&rw->_userData, &p.userData, &rw->_propertyList, &p.property,
                                                     method)) {
    return 0;
  }
  // The mask is read from the record, not from the property, so a new writer's mask and
  // reliability must be stored before this function is called.
  if (rw->_writerKindMask & PRES_PS_SERVICE_WRITER_PROPERTY_ANON) {
    const PRESPsAnonWriterProtocol &anon = p.protocol.anonymousWriter;
    // Kinds 10 and 20 have both periods forced to zero whatever the property says, which is why
    // the property check looks at the broadcast period only for the other two kinds.
    const bool noBroadcast =
        (rw->_writerKindMask & (PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_10 | PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_20)) != 0;
    rw->_anonKindBit4 = (rw->_writerKindMask & PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_4) ? 1 : 0;
    rw->_anonKindBit10 = (rw->_writerKindMask & PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_10) ? 1 : 0;
    rw->_anonBroadcastPeriod = noBroadcast ? QEXNtpTime{0, 0} : anon.broadcastPeriod;
    rw->_anonPeriod2 = noBroadcast ? QEXNtpTime{0, 0} : anon.secondPeriod;
    // The one response delay becomes both the minimum and the maximum, which leaves no spread
    // between them. Copying back to a property reads it from the minimum.
    rw->_reliableWriter.minNackResponseDelay = anon.responseDelay;
    rw->_reliableWriter.maxNackResponseDelay = anon.responseDelay;
    rw->_anonDestinationObjectId = anon.destinationObjectId;
  }
  // Replaces the whole reliable protocol block, including the delays set just above if the writer
  // is anonymous as well, so the order of the two blocks matters.
  if ((rw->_writerKindMask & PRES_PS_SERVICE_WRITER_PROPERTY_MATCHED) && rw->_isReliable) {
    rw->_reliableWriter = p.protocol.rtpsReliableWriter;
  }
  return 1;
}

}  // namespace

QEXNtpTime PRESPsServiceWriterRW_computeAssertPeriod(const QEXNtpTime *leaseDuration, int32_t assertionsPerLease) {
  // An endless lease gives an endless period. It has to be caught before the division, which would
  // turn it into a finite time.
  if (leaseDuration->sec == QEX_NTP_TIME_SEC_MAX) return {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
  // Prevents a division by zero, and keeps a negative lease from becoming a huge unsigned one in
  // the cast below.
  if (assertionsPerLease <= 0 || leaseDuration->sec < 0) return {0, 0};
  // The 16.16 division, with room for leases of 65536 s and more.
  const uint64_t lease16 =
      (static_cast<uint64_t>(static_cast<uint32_t>(leaseDuration->sec)) << 16) | (leaseDuration->frac >> 16);
  // A lease of 10 s with 3 assertions is 655360 in 16.16 form, and the quotient is 218453. Its
  // upper part gives 3 s, and the remaining 21845 moves to the top half of the fraction as
  // 0x55550000, about a third of a second. The low 16 bits of the resulting fraction are always
  // zero.
  const uint64_t q = lease16 / static_cast<uint32_t>(assertionsPerLease);
  return {static_cast<int32_t>(q >> 16), static_cast<uint32_t>(q << 16)};
}

int PRESPsServiceWriterRO_copyFromProperty(PRESPsServiceWriterRO *ro, const PRESPsWriterProperty *property) {
  PRES_precondition(SUB, "PRESPsServiceWriterRO_copyFromProperty", ro == nullptr, "ro == (0)", return 0);
  PRESPsServiceRecord_copyVersionsFromProperty(ro, property != nullptr ? *property : defaultProperty());
  return 1;
}

int PRESPsServiceWriterRO_copyToProperty(const PRESPsServiceWriterRO *ro, PRESPsWriterProperty *property) {
  PRES_precondition(SUB, "PRESPsServiceWriterRO_copyToProperty", ro == nullptr || property == nullptr,
                    "ro == (0) || property == (0)", return 0);
  PRESPsServiceRecord_copyVersionsToProperty(property, *ro);
  return 1;
}

int PRESPsServiceWriterRW_copyFromProperty(int *failReason, PRESPsServiceWriterRW *rw, PRESPsService *service,
                                           const PRESPsWriterProperty *property,
                                           const PRESPsWriterGroupProperty *writerGroupProperty,
                                           const REDAWeakReference *writerGroupPartitionWR,
                                           const MIGRtpsGuid *autoVirtualGuid, int enabled, REDAWorker *worker) {
  // The record's endpoint must be set beforehand if its GUID is to serve as the virtual GUID or
  // its security is to be filled in. Of the failures found here, only a refused change of a fixed
  // member reports through failReason; the others just return 0.
  const char *const METHOD = "PRESPsServiceWriterRW_copyFromProperty";
  PRES_precondition(SUB, METHOD, rw == nullptr || service == nullptr, "rw == (0) || service == (0)", return 0);
  // Only a new writer takes its presentation and partition from the writer group, so an enabled
  // one may pass null for both.
  PRES_precondition(SUB, METHOD, !enabled && (writerGroupProperty == nullptr || writerGroupPartitionWR == nullptr),
                    "!enabled && (writerGroupProperty == (0) || writerGroupPartitionWR == (0))", return 0);
  const PRESPsWriterProperty &p = property != nullptr ? *property : defaultProperty();
  if (enabled) {
    // The comparison is complete before anything is written, so a refused change leaves the record
    // exactly as it was.
    if (!immutableMembersEqual(*rw, p)) {
      PRESPsServiceRecord_refuseImmutableChange(failReason, TABLE, METHOD);
      return 0;
    }
    return copyMutableMembers(rw, service, p, enabled, METHOD);
  }
  // The virtual GUID comes from the first source that has one: the property, then the automatic
  // GUID handed in, then the endpoint's own GUID. Without an endpoint it stays zero.
  if (!isZeroGuid(p.protocol.virtualGuid)) {
    rw->_virtualGuid = p.protocol.virtualGuid;
  } else if (autoVirtualGuid != nullptr) {
    rw->_virtualGuid = *autoVirtualGuid;
  } else {
    rw->_virtualGuid = rw->_endpoint != nullptr ? rw->_endpoint->_parent.parent.guid : MIGRtpsGuid{};
  }
  rw->_transportPriority = p.transportPriority.value;
  std::memcpy(rw->_enabledTransports, p.enabledTransports, sizeof rw->_enabledTransports);
  rw->_writerKindMask = p.writerKindMask;
  rw->_carriedWordA = p.carriedWordA;
  rw->_typeSupport = p.typeSupport;
  rw->_carriedWordB = p.carriedWordB;
  rw->_clearedPointer = nullptr;
  rw->_flowController = p.publishMode.flowController;
  // Stays 0 for a writer without a flow controller. Otherwise it is a copy of the token size at
  // this moment, and the path for enabled writers does not refresh it.
  rw->_flowControllerBytesPerToken = 0;
  if (rw->_flowController != nullptr) {
    PRESFlowControllerProperty flowControllerProperty;
    if (!PRESFlowController_getProperty(rw->_flowController, &flowControllerProperty, worker)) {
      PRES_logWarning(SUB, METHOD, &INVALID_FLOW_CONTROLLER);
      return 0;
    }
    rw->_flowControllerBytesPerToken = flowControllerProperty.tokenBucket.bytesPerToken;
  }
  rw->_publishPriority = p.publishMode.priority;
  rw->_isReliable = p.reliability.kind == PRES_RELIABLE_RELIABILITY_QOS ? 1 : 0;
  rw->_maxBlockingTime = p.reliability.maxBlockingTime;
  rw->_ackMode = p.reliability.acknowledgmentKind;
  rw->_maxSamples = p.resourceLimits.maxSamples;
  rw->_builtinFlag = p.builtinFlag;
  rw->_liveliness = p.liveliness;
  // Derived once from the liveliness. It cannot go stale on an enabled writer, because a changed
  // liveliness is refused there.
  rw->_assertPeriod =
      PRESPsServiceWriterRW_computeAssertPeriod(&p.liveliness.leaseDuration, p.liveliness.assertionsPerLeaseDuration);
  rw->_destinationOrder = p.destinationOrder;
  rw->_durability = p.durability;
  rw->_durabilityService = p.durabilityService;
  rw->_ownershipKind = p.ownership.kind;
  rw->_history = p.history;
  rw->_resourceLimits = p.resourceLimits;
  // Presentation belongs to the group, so the presentation in the writer's own property is not
  // consulted.
  rw->_groupAccessScope = writerGroupProperty->presentation.accessScope;
  rw->_groupCoherentAccess = writerGroupProperty->presentation.coherentAccess;
  rw->_groupOrderedAccess = writerGroupProperty->presentation.orderedAccess;
  rw->_groupPartition = *writerGroupPartitionWR;
  rw->_writerResourceLimits = p.writerResourceLimits;
  rw->_serviceKind = p.service.kind;
  rw->_disablePositiveAcks = p.protocol.disablePositiveAcks;
  rw->_batch = p.batch;
  rw->_disableInlineKeyhash = p.protocol.disableInlineKeyhash;
  rw->_serializeKeyWithDispose = p.protocol.serializeKeyWithDispose;
  rw->_carriedWordC = p.protocol.carriedWordC;
  rw->_initialVirtualSn = p.protocol.initialVirtualSn;
  // The list's maximum is read to decide whether to grow, so the record must have been initialized
  // before its first copy.
  if (!copyEncapsulations(&rw->_encapsulations, p.encapsulations, METHOD)) return 0;
  if (!PRESPsServiceRecord_copyEntityName(&rw->_publicationName, &p.publicationName, "copyPublicationName",
                                          METHOD)) {
    return 0;
  }
  rw->_topicQueryDispatch = p.topicQueryDispatch;
  // Comes last because it reads the kind mask, the reliability and the endpoint from the record.
  return copyMutableMembers(rw, service, p, enabled, METHOD);
}

int PRESPsServiceWriterRW_copyToProperty(const PRESPsServiceWriterRW *rw, PRESPsService *service,
                                         PRESPsWriterProperty *property, REDAWorker * /*worker*/) {
  // Lists and names are filled only where the caller's property already brings buffers for them.
  // Without buffers they are left alone, and the call can still succeed.
  const char *const METHOD = "PRESPsServiceWriterRW_copyToProperty";
  PRES_precondition(SUB, METHOD, rw == nullptr || service == nullptr || property == nullptr,
                    "rw == (0) || service == (0) || property == (0)", return 0);
  PRESPsWriterProperty &p = *property;
  p.protocol.virtualGuid = rw->_virtualGuid;
  p.transportPriority.value = rw->_transportPriority;
  std::memcpy(p.enabledTransports, rw->_enabledTransports, sizeof p.enabledTransports);
  p.writerKindMask = rw->_writerKindMask;
  p.carriedWordA = rw->_carriedWordA;
  p.typeSupport = rw->_typeSupport;
  p.carriedWordB = rw->_carriedWordB;
  p.publishMode = {rw->_flowController, rw->_publishPriority};
  p.reliability.kind = rw->_isReliable ? PRES_RELIABLE_RELIABILITY_QOS : PRES_BEST_EFFORT_RELIABILITY_QOS;
  p.reliability.maxBlockingTime = rw->_maxBlockingTime;
  p.reliability.acknowledgmentKind = rw->_ackMode;
  // Filled from the same record member as the resource limit, since that is where the record took
  // its value from.
  p.reliability.maxSamples = rw->_maxSamples;
  p.builtinFlag = rw->_builtinFlag;
  p.liveliness = rw->_liveliness;
  p.destinationOrder = rw->_destinationOrder;
  p.durability = rw->_durability;
  p.durabilityService = rw->_durabilityService;
  p.ownership.kind = rw->_ownershipKind;
  p.history = rw->_history;
  p.resourceLimits = rw->_resourceLimits;
  // These are the group's values as they were when the writer's record was filled.
  p.presentation = {rw->_groupAccessScope, rw->_groupCoherentAccess, rw->_groupOrderedAccess};
  p.writerResourceLimits = rw->_writerResourceLimits;
  p.service.kind = rw->_serviceKind;
  p.protocol.disablePositiveAcks = rw->_disablePositiveAcks;
  p.batch = rw->_batch;
  p.protocol.disableInlineKeyhash = rw->_disableInlineKeyhash;
  p.protocol.serializeKeyWithDispose = rw->_serializeKeyWithDispose;
  p.protocol.carriedWordC = rw->_carriedWordC;
  p.protocol.initialVirtualSn = rw->_initialVirtualSn;
  // The caller's array must have room for the record's maximum, not just for its entries. With 2
  // entries and a maximum of 4, an array of 3 keeps its old content and count, and no error is
  // returned.
  if (p.encapsulations._buffer != nullptr && p.encapsulations._maximum >= rw->_encapsulations._maximum) {
    for (uint32_t i = 0; i < rw->_encapsulations._length; ++i) p.encapsulations._buffer[i] = rw->_encapsulations._buffer[i];
    p.encapsulations._length = rw->_encapsulations._length;
  }
  p.topicQueryDispatch = rw->_topicQueryDispatch;
  p.unicastLocators = rw->_unicastLocators;
  p.carriedWordBeforeStrength = rw->_carriedWordBeforeStrength;
  p.ownershipStrength.value = rw->_ownershipStrength;
  p.carriedValueD = rw->_carriedValueD;
  if (p.availability.required_matched_endpoint_groups.buffer != nullptr &&
      !PRESAvailabilityQosPolicy_copy(&p.availability, &rw->_availability)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "copyAvailabilityPolicy");
    return 0;
  }
  p.deadline.period = rw->_deadline;
  p.latencyBudget.duration = rw->_latencyBudget;
  p.lifespan.duration = rw->_lifespan;
  p.writerDataLifecycle = rw->_writerDataLifecycle;
  PRESPsServiceRecord_reportEndpointSecurity(&p.endpointSecurityAttributes, &p.endpointSecurityAttributeMask,
                                             rw->_endpoint != nullptr ? &rw->_endpoint->security : nullptr);
  if (p.locatorFilter._seq_buffer != nullptr &&
      !PRESLocatorFilterQosProperty_copy(&p.locatorFilter, &rw->_locatorFilter)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "copyLocatorFilterQosProperty");
    return 0;
  }
  if (!PRESPsServiceRecord_copyUserDataAndPropertiesOut(&p.userData, &rw->_userData, &p.property, &rw->_propertyList,
                                                        METHOD)) {
    return 0;
  }
  if ((p.publicationName.name != nullptr || p.publicationName.roleName != nullptr) &&
      !PRESPsServiceRecord_copyEntityName(&p.publicationName, &rw->_publicationName, "copyPublicationName", METHOD)) {
    return 0;
  }
  if (rw->_writerKindMask & PRES_PS_SERVICE_WRITER_PROPERTY_ANON) {
    // The values follow the member order of the anonymous protocol: destination, broadcast period,
    // response delay, second period. For kinds 10 and 20 both periods read back as zero, whatever
    // was first given.
    p.protocol.anonymousWriter = {rw->_anonDestinationObjectId, rw->_anonBroadcastPeriod,
                                  rw->_reliableWriter.minNackResponseDelay, rw->_anonPeriod2};
  } else if (rw->_isReliable) {
    p.protocol.rtpsReliableWriter = rw->_reliableWriter;
  }
  return 1;
}

int PRESPsServiceWriterProperty_checkProperty(PRESPsService *service, int *failReason,
                                              const PRESPsWriterProperty *property) {
  // The first rule broken decides the result. A value out of its own range gives
  // PRES_RETCODE_ERROR, and most conflicts between two settings give
  // PRES_RETCODE_INCONSISTENT_POLICY.
  const char *const METHOD = "PRESPsServiceWriterProperty_checkProperty";
  PRES_precondition(SUB, METHOD, service == nullptr || property == nullptr, "service == (0) || property == (0)",
                    return 0);
  const PRESPsWriterProperty &p = *property;
  const PRESWriterResourceLimitsQosPolicy &l = p.writerResourceLimits;
  // Both helpers return 0, so a check can report its reason and leave in one statement.
  auto error = [&] {
    PRESPsServiceRecord_refuseProperty(failReason, PRES_RETCODE_ERROR, false, METHOD);
    return 0;
  };
  auto inconsistent = [&](bool logged) {
    PRESPsServiceRecord_refuseProperty(failReason, PRES_RETCODE_INCONSISTENT_POLICY, logged, METHOD);
    return 0;
  };
  if (!positive(p.liveliness.leaseDuration)) return error();
  if (p.liveliness.assertionsPerLeaseDuration < 2 || p.liveliness.assertionsPerLeaseDuration > 100000000) {
    return error();
  }
  const QEXNtpTime period =
      PRESPsServiceWriterRW_computeAssertPeriod(&p.liveliness.leaseDuration, p.liveliness.assertionsPerLeaseDuration);
  // A computed period is either zero or at least 65536 fraction units, so this refuses just the
  // leases whose division gives zero. With a lease of 1 s, 65536 assertions still pass and 65537
  // do not.
  if (QEXNtpTime_compare(period, QEXNtpTime{0, 4294}) < 0) return inconsistent(false);
  // A negative sample limit means no bound here. A depth of 10 fails with a limit of 5 and passes
  // with a limit of -1.
  if (p.history.kind == 0 && p.resourceLimits.maxSamples >= 0 && p.history.depth > p.resourceLimits.maxSamples) {
    return inconsistent(true);
  }
  auto pairOk = &PRESPsServiceRecord_isAllocationPair;
  // The filter count accepts -1 as a special value beside 0 to 0x7FFFFFFD, while its limit must
  // lie inside that range.
  if (!pairOk(l.initialConcurrentBlockingThreads, l.maxConcurrentBlockingThreads) ||
      !pairOk(l.initialActiveTopicQueries, l.maxActiveTopicQueries) || l.maxRemoteReaderFiltersLimit < 0 ||
      l.maxRemoteReaderFiltersLimit > 0x7FFFFFFD ||
      (l.maxRemoteReaderFilters != -1 && (l.maxRemoteReaderFilters < 0 || l.maxRemoteReaderFilters > 0x7FFFFFFD)) ||
      p.ownershipStrength.value < 0) {
    return error();
  }
  // Deadline and lifespan must be above zero, but a blocking time of zero is accepted.
  if (p.carriedValueD < 0 || !positive(p.deadline.period) || !positive(p.lifespan.duration) ||
      negative(p.reliability.maxBlockingTime)) {
    return error();
  }
  // Non-empty user data needs a pool whose buffers can hold it. The pool is tested first because
  // its buffer size is read next, and the 64-bit comparison keeps a very large length from turning
  // negative.
  if (p.userData._length != 0 &&
      (service->pools.writerUserDataBufferPool == nullptr ||
       static_cast<int64_t>(p.userData._length) >
           REDAFastBufferPool_getBufferSize(service->pools.writerUserDataBufferPool))) {
    return error();
  }
  if (p.property._length != 0 && service->pools.writerPropertyBufferPool == nullptr) return error();
  if ((p.publicationName.name != nullptr || p.publicationName.roleName != nullptr) &&
      service->pools.writerPublicationNameBufferPool == nullptr) {
    return error();
  }
  const uint32_t mask = p.writerKindMask;
  // Exactly one of the four anonymous kinds may be set. Without 10 and 20, equal flags for 4 and 8
  // mean neither or both, and each is refused; with 10 or 20, no other kind may join it.
  if (mask & PRES_PS_SERVICE_WRITER_PROPERTY_ANON) {
    const PRESPsAnonWriterProtocol &anon = p.protocol.anonymousWriter;
    const bool k4 = mask & PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_4;
    const bool k8 = mask & PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_8;
    const bool k10 = mask & PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_10;
    const bool k20 = mask & PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_20;
    if (!k10 && !k20) {
      if (k4 == k8) return inconsistent(true);
      if (negative(anon.broadcastPeriod)) {
        PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "broadcastPeriod");
        return error();
      }
    } else if (k4 || k8 || (k10 && k20)) {
      return inconsistent(true);
    }
    if (negative(anon.responseDelay) || anon.destinationObjectId == 0) return error();
  }
  if (p.reliability.acknowledgmentKind != PRES_PROTOCOL_ACKNOWLEDGMENT_MODE &&
      p.reliability.kind != PRES_RELIABLE_RELIABILITY_QOS) {
    return inconsistent(true);
  }
  // A best-effort writer is accepted here, so the contents of its reliable protocol block are not
  // judged.
  if (p.reliability.kind != PRES_RELIABLE_RELIABILITY_QOS) return 1;
  const PRESPsReliableWriterProtocol &r = p.protocol.rtpsReliableWriter;
  // A negative high watermark switches this check off. Otherwise the low one must be at least 0
  // and strictly smaller: 9 passes with a high of 10, and 10 does not.
  if (r.highWatermark >= 0 && (r.lowWatermark < 0 || r.lowWatermark >= r.highWatermark)) return error();
  // The pair {-1, 0} marks the fast period as not set. It has to be recognized first, or it would
  // be refused as negative.
  const bool fastSet = !(r.fastHeartbeatPeriod.sec == -1 && r.fastHeartbeatPeriod.frac == 0);
  if (fastSet && (negative(r.fastHeartbeatPeriod) || QEXNtpTime_compare(r.fastHeartbeatPeriod, r.heartbeatPeriod) > 0)) {
    return inconsistent(true);
  }
  if (QEXNtpTime_compare(r.lateJoinerHeartbeatPeriod, r.heartbeatPeriod) > 0) return inconsistent(true);
  // Only zero is refused, so a negative count passes.
  if (r.maxHeartbeatRetries == 0) return error();
  if (negative(r.minNackResponseDelay)) return error();
  if (QEXNtpTime_compare(r.maxNackResponseDelay, r.minNackResponseDelay) < 0) return inconsistent(true);
  // The heartbeat count is held against the unit the queue is limited in. A batching writer
  // without locator filter policies is measured in batches: 10 heartbeats with 8 batches fail,
  // whatever the sample limit. Every other writer, including a batching one with such policies, is
  // measured in samples. A limit that is not set is not compared.
  const bool filterPolicies = p.locatorFilterPolicy._seq_length != 0;
  if (p.batch.enable && !filterPolicies) {
    if (l.maxBatches > 0 && r.heartbeatsPerMaxSamples > l.maxBatches) return inconsistent(true);
  } else if (p.resourceLimits.maxSamples >= 0 && r.heartbeatsPerMaxSamples > p.resourceLimits.maxSamples) {
    return inconsistent(true);
  }
  if (negative(r.carriedMinimumDuration) ||
      QEXNtpTime_compare(r.carriedMinimumDuration, r.carriedMaximumDuration) > 0) {
    return inconsistent(true);
  }
  if (r.carriedPositiveCount <= 0) return error();
  return 1;
}

int PRESPsServiceWriterRW_getGroupVirtualGuid(const PRESPsServiceWriterRW *rw, MIGRtpsGuid *groupVirtualGuid) {
  PRES_precondition(SUB, "PRESPsServiceWriterRW_getGroupVirtualGuid", rw == nullptr || groupVirtualGuid == nullptr,
                    "rw == (0) || groupVirtualGuid == (0)", return 0);
  // The group's GUID is used only if the access scope is the group, the service kind is not 1 and
  // the endpoint really belongs to a group. In every other case the writer answers with its own
  // virtual GUID, so the output is always set.
  if (rw->_groupAccessScope == PRES_GROUP_PRESENTATION_QOS && rw->_serviceKind != 1 && rw->_endpoint != nullptr &&
      rw->_endpoint->_group != nullptr) {
    *groupVirtualGuid = rw->_endpoint->_group->originalWriterInfo.writerGuid;
  } else {
    *groupVirtualGuid = rw->_virtualGuid;
  }
  return 1;
}

int PRESPsServiceWriterAckMode_fromString(const char *text) {
  // A null text counts as the default, mode 0. The match is exact and case-sensitive, and any
  // other text, an empty or misspelled one included, gives mode 2 and not an error.
  if (text == nullptr || std::strcmp(text, "FULLY_ACK") == 0) return 0;
  return std::strcmp(text, "APP_ACK") == 0 ? 1 : 2;
}

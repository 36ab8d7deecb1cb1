// The final property of a local reader.
#include "presentation/service/endpoints/final_reader_property.h"

#include <cstring>

#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/participant_type_objects.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/matching/partition_table.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

// The subscription parameter from the reader part and the record.
void fillParameter(PRESPsAnonReaderProperty *property, const PRESPsServiceEndpointKey *key,
                   const PRESPsServiceReaderRW *rw) {
  // Plain assignments that cannot fail. The reader part must be complete by now, its property list
  // already reduced to the announced one, because r.property is taken over as it stands.
  const PRESPsReaderProperty &r = property->reader;
  PRESPsSubscriptionParameter &p = property->parameter;
  p.unicastLocator = r.unicastLocators.value;
  // The flag mirrors the count: no unicast locators give 1, two locators give 0.
  p.unicastLocatorEmpty = r.unicastLocators.value.count == 0 ? 1 : 0;
  p.multicastLocator = r.multicastLocators;
  // Points into the property's own buffers, whose text is written later in the fill. A property
  // copied by value would therefore still refer to the names of the original.
  p.topic = property->topicName;
  p.typeName = property->typeName;
  p.groupObjectID = key->groupObjectId;
  // Inline QoS and the content filter come straight from the reader's record, not from the reader
  // part.
  p.expectsInlineQos = rw->_expectsInlineQos;
  p.durabilityQosPolicy = r.durability;
  p.reliabilityQosPolicy = {r.reliability.kind, r.reliability.maxBlockingTime, r.reliability.acknowledgmentKind};
  p.minimumSeparation = r.timeBasedFilter.minimumSeparation;
  p.livelinessQosPolicy = r.liveliness;
  p.ownershipQosPolicy = r.ownership;
  p.presentationQosPolicy = r.presentation;
  p.destinationOrderQosPolicy = r.destinationOrder;
  p.deadlineQosPolicy = r.deadline;
  p.latencyBudgetQosPolicy = r.latencyBudget;
  p.userDataQosPolicy = r.userData;
  p.contentFilterProperty = rw->_contentFilterProperty;
  p.propertyQosPolicy = r.property;
  p.virtualGuid = r.protocol.virtualGuid;
  p.serviceQosPolicy = r.service;
  p.protocolVersion = r.protocolVersion;
  p.vendorId = r.vendorId;
  p.productVersion = r.productVersion;
  p.disableAcks = r.protocol.disablePositiveAcks;
  p.subscriptionName = r.subscriptionName;
  p.typeConsistency = r.typeConsistency;
  p.securityAttributes = r.endpointSecurityAttributeMask;
}

}  // namespace

// Sets ownedProperties to null without freeing it, so a property that was filled before has to be
// finalized first.
void PRESPsAnonReaderProperty_initialize(PRESPsAnonReaderProperty *property) {
  std::memset(static_cast<void *>(property), 0, sizeof *property);
  PRESPsReaderProperty_initialize(&property->reader);
  PRESPsRemoteReaderProperty defaults;
  PRESPsRemoteReaderProperty_initialize(&defaults);
  property->parameter = defaults.parameter;
  // Has to follow the copy of the defaults, which overwrites both name pointers.
  property->parameter.topic = property->topicName;
  property->parameter.typeName = property->typeName;
}

// Releases just the array of the filtered list. The strings its entries point to belong to the
// reader's record and are left alone. A second call finds null and does nothing.
void PRESPsAnonReaderProperty_finalize(PRESPsAnonReaderProperty *property) {
  if (property == nullptr) return;
  delete[] property->ownedProperties;
  property->ownedProperties = nullptr;
}

// Reads the record back into the reader part, derives the parameter from it, then adds what comes
// from the topic, type and partition. After a failure the property is partly filled and may
// already own a list, so it still needs PRESPsAnonReaderProperty_finalize.
int PRESPsService_fillFinalReaderProperty(PRESPsService *service, PRESPsAnonReaderProperty *property,
                                          const PRESPsServiceEndpointKey *key, const PRESPsServiceReaderRO *ro,
                                          PRESPsServiceReaderRW *rw, const PRESSequenceOctet *groupData,
                                          const REDAWeakReference *partitionWR, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_fillFinalReaderProperty";
  PRES_precondition(SUB, METHOD,
                    service == nullptr || property == nullptr || key == nullptr || ro == nullptr || rw == nullptr ||
                        rw->_endpoint == nullptr || worker == nullptr,
                    "service == ((void *)0) || property == ((void *)0) || key == ((void *)0) || ro == ((void *)0) || "
                    "rw == ((void *)0) || rw->_endpoint == ((void *)0) || worker == ((void *)0)",
                    return 0);
  // The order is essential: initializing first would zero the pointer to an earlier fill's list
  // and lose the array. It also means that the property must have been initialized once, or a
  // stray pointer would be deleted.
  PRESPsAnonReaderProperty_finalize(property);
  PRESPsAnonReaderProperty_initialize(property);
  PRESPsReaderProperty &r = property->reader;
  if (!PRESPsServiceReaderRO_copyToProperty(ro, &r) || !PRESPsServiceReaderRW_copyToProperty(rw, service, &r)) {
    return 0;
  }
  r.userData = rw->_userData;
  r.subscriptionName = rw->_subscriptionName;
  // Comes before fillParameter, which copies this list into the announced parameter; the other way
  // round the withheld entries would be announced.
  if (!PRESPsService_announcedPropertyList(&r.property, &property->ownedProperties, rw->_propertyList, METHOD)) {
    return 0;
  }
  fillParameter(property, key, rw);
  PRESPsSubscriptionParameter &p = property->parameter;
  // Without group data the default set by the initialization stays.
  if (groupData != nullptr) p.groupDataQosPolicy = *groupData;
  const PRESPsReader *reader = rw->_endpoint;
  const PRESPsServiceFinalPropertyShared shared = {property->topicName, property->typeName, &p.topicDataQosPolicy,
                                                   &p.partitionQosPolicy, property->partition, &p.typeCode,
                                                   &p.typeObject};
  if (!PRESPsService_fillFinalPropertyShared(service, shared, reader->topicTypeWR, reader->localTopicWR, partitionWR,
                                             rw->_typePlugin, rw->typeObjectWR, METHOD, worker)) {
    return 0;
  }
  // Raised after the last step that can fail, so a failed fill leaves the epoch alone. From 4, the
  // record, the parameter and the reader part all end at 5.
  ++rw->_propertyChangeEpoch;
  p._propertyChangeEpoch = rw->_propertyChangeEpoch;
  r.propertyChangeEpoch = rw->_propertyChangeEpoch;
  return 1;
}

void PRESPsService_fillRemoteReaderPropertyFromFinal(PRESPsRemoteReaderProperty *remoteReaderProperty,
                                                     const PRESPsAnonReaderProperty *finalProperty,
                                                     const PRESPsServiceReaderRW *rw) {
  remoteReaderProperty->carriedWord = 0;
  remoteReaderProperty->typePluginReserved = rw->_typePlugin != nullptr ? rw->_typePlugin->_unusedSlot33 : nullptr;
  // A shallow copy: the topic and type names still point into finalProperty, which must outlive
  // the remote description.
  remoteReaderProperty->parameter = finalProperty->parameter;
  remoteReaderProperty->localTopicName = finalProperty->topicName;
  remoteReaderProperty->localTypeName = finalProperty->typeName;
  remoteReaderProperty->groupWord = 0;
}

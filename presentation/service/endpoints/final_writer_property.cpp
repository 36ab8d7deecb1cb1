// The final property of a local writer.
#include "presentation/service/endpoints/final_writer_property.h"

#include <cstring>
#include <new>

#include "presentation/driver/writer_history_driver.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/participant_type_objects.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/records/group_record.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

// Despite the name of the function it calls, this check serves partition and type object
// references here.
bool isValid(const REDAWeakReference &wr) { return PRESParticipant_isLocalTopicWRValid(&wr); }

// Properties that stay on this host whatever their propagate flag: the durable history's key and
// every password (a durable reader state's database password, for one).
bool neverAnnounced(const PRESProperty &p) {
  // An entry without a name cannot match and counts as announced; the test also keeps the string
  // functions off a null pointer.
  if (p.name == nullptr) return false;
  static constexpr char PASSWORD_SUFFIX[] = ".password";
  const size_t length = std::strlen(p.name);
  // sizeof counts the terminating zero, so 10 - 1 gives 9. For "db.password", of length 11, the
  // comparison starts at offset 2 and matches; "password", of length 8, is too short for the
  // suffix test. Case matters.
  const size_t suffix = sizeof PASSWORD_SUFFIX - 1;
  return std::strcmp(p.name, PRES_WRITER_HISTORY_DRIVER_KEY_MATERIAL_PROPERTY) == 0 ||
         (length >= suffix && std::strcmp(p.name + length - suffix, PASSWORD_SUFFIX) == 0);
}

}  // namespace

// Goes over the list twice, first counting what may be announced, then copying it. With nothing to
// withhold the record's list is shared and owned stays null; otherwise the caller receives an
// array that it must delete[].
bool PRESPsService_announcedPropertyList(PRESPropertyQosPolicy *announced, PRESProperty **owned,
                                         const PRESPropertyQosPolicy &list, const char *method) {
  *announced = list;
  *owned = nullptr;
  uint32_t kept = 0;
  bool filtered = false;
  // A null buffer is treated as an empty list, whatever its length says.
  for (uint32_t i = 0; list._buffer != nullptr && i < list._length; ++i) {
    if (neverAnnounced(list._buffer[i])) {
      filtered = true;
    } else {
      ++kept;
    }
  }
  if (!filtered) return true;
  // If every entry is withheld, kept is 0: nothing is allocated and the announced list becomes
  // empty with a null buffer, which is still a success.
  PRESProperty *entries = kept > 0 ? new (std::nothrow) PRESProperty[kept] : nullptr;
  if (kept > 0 && entries == nullptr) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "allocate property list");
    // At this point announced still refers to the complete list, so a caller must not use it after
    // a 0; both fills give up here.
    return false;
  }
  uint32_t n = 0;
  for (uint32_t i = 0; i < list._length; ++i) {
    // The same test as in the count, so n ends exactly at kept: five entries with one password
    // fill places 0 to 3. The entries are copied shallowly, their strings staying with the record.
    if (!neverAnnounced(list._buffer[i])) entries[n++] = list._buffer[i];
  }
  *owned = entries;
  announced->_buffer = entries;
  announced->_length = kept;
  announced->_maximum = kept;
  return true;
}

// Needs the writer part complete, with its property list already filtered. It leaves the group
// data, topic data, partition, group virtual GUID and type fields to its caller, which sets them
// afterwards.
void PRESPsSrWriterProperty_fillParameter(PRESPsSrWriterProperty *property, const PRESPsServiceEndpointKey *key) {
  const PRESPsWriterProperty &w = property->writer;
  PRESPsPublicationParameter &p = property->parameter;
  p.unicastLocator = w.unicastLocators.value;
  // Derived from the locators just copied, so a count of 0 gives 1 and any other count gives 0.
  p.unicastLocatorEmpty = w.unicastLocators.value.count == 0 ? 1 : 0;
  // Refers to the property's own buffer, still empty at this point in a fill; the text arrives
  // with PRESPsService_fillFinalPropertyShared.
  p.topic = property->topicName;
  p.typeName = property->typeName;
  p.groupObjectID = key->groupObjectId;
  p.reliabilityQosPolicy = {w.reliability.kind, w.reliability.maxBlockingTime, w.reliability.acknowledgmentKind};
  p.strength = w.ownershipStrength.value;
  p.livelinessQosPolicy = w.liveliness;
  p.durabilityQosPolicy = w.durability;
  p.durabilityServiceQosPolicy = w.durabilityService;
  p.ownershipQosPolicy = w.ownership;
  p.presentationQosPolicy = w.presentation;
  p.destinationOrderQosPolicy = w.destinationOrder;
  p.deadlineQosPolicy = w.deadline;
  p.latencyBudgetQosPolicy = w.latencyBudget;
  p.lifespanQosPolicy = w.lifespan;
  p.userDataQosPolicy = w.userData;
  p.locatorFilterQosProperty = w.locatorFilter;
  p.propertyQosPolicy = w.property;
  p.virtualGuid = w.protocol.virtualGuid;
  p.serviceQosPolicy = w.service;
  p.protocolVersion = w.protocolVersion;
  p.vendorId = w.vendorId;
  p.productVersion = w.productVersion;
  p.disableAcks = w.protocol.disablePositiveAcks;
  p.publicationName = w.publicationName;
  p.securityAttributes = w.endpointSecurityAttributeMask;
}

// The part that the reader's and the writer's fill have in common. Results go through the pointers
// in out, directly into the caller's property. It stops at the first failure and leaves what was
// written before in place.
int PRESPsService_fillFinalPropertyShared(PRESPsService *service, const PRESPsServiceFinalPropertyShared &out,
                                          const REDAWeakReference &topicTypeWR, const REDAWeakReference &localTopicWR,
                                          const REDAWeakReference *partitionWR, const PRESTypePlugin *typePlugin,
                                          const REDAWeakReference &typeObjectWR, const char *method,
                                          REDAWorker *worker) {
  // The limits passed are one less than the size of the name buffers, which leaves room for the
  // terminating zero.
  if (!PRESParticipant_copyStringsFromTopicType(service->_participant, out.topicName, PRES_FINAL_PROPERTY_NAME_LENGTH_MAX,
                                                out.typeName, PRES_FINAL_PROPERTY_NAME_LENGTH_MAX, nullptr,
                                                &topicTypeWR, nullptr, worker)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "getType/TopicName");
    return 0;
  }
  if (!PRESParticipant_getTopicDataFromLocalTopic(service->_participant, out.topicData, &localTopicWR, worker)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "get topicData");
    return 0;
  }
  *out.partition = {PRES_FINAL_PROPERTY_PARTITION_MAXIMUM, 0, out.partitionBuffer};
  out.partitionBuffer[0] = '\0';
  // A null or invalid partition reference is no failure: the buffer was emptied above, so the
  // result is the empty string. Only a copy that was tried and failed ends the fill.
  if (partitionWR != nullptr && isValid(*partitionWR) &&
      !PRESPsQosTable_copyPartitionString(service, out.partition, partitionWR, worker)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "copy partition");
    return 0;
  }
  *out.typeCode = typePlugin != nullptr ? const_cast<QEXCdrTypeCode *>(typePlugin->typeCode) : nullptr;
  *out.typeObject = isValid(typeObjectWR)
                        ? PRESParticipant_getTypeObject(service->_participant, nullptr, &typeObjectWR, nullptr, worker)
                        : nullptr;
  // A missing type plug-in or type object has left a null in its output and still counts as
  // success.
  return 1;
}

void PRESPsSrWriterProperty_initialize(PRESPsSrWriterProperty *property) {
  // Zeroing makes the owned list null and both names empty before the defaults are set. Since it
  // forgets an owned list without freeing it, a filled property must be finalized first.
  std::memset(static_cast<void *>(property), 0, sizeof *property);
  PRESPsWriterProperty_initialize(&property->writer);
  PRESPsRemoteWriterProperty defaults;
  PRESPsRemoteWriterProperty_initialize(&defaults);
  property->parameter = defaults.parameter;
  // The defaults just copied carry name pointers of their own; these two lines turn them to this
  // property's buffers.
  property->parameter.topic = property->topicName;
  property->parameter.typeName = property->typeName;
}

// Gives back the filtered array alone, not the strings in it, and accepts null as well as a
// property that owns nothing.
void PRESPsSrWriterProperty_finalize(PRESPsSrWriterProperty *property) {
  if (property == nullptr) return;
  delete[] property->ownedProperties;
  property->ownedProperties = nullptr;
}

// Works from the record outwards: the writer part first, then the parameter derived from it, then
// the group, topic, type and partition values. The writer's record is only read, so unlike the
// reader's fill this one raises no epoch in it.
int PRESPsService_fillFinalWriterProperty(PRESPsService *service, PRESPsSrWriterProperty *property,
                                          const PRESPsServiceEndpointKey *key, const PRESPsServiceWriterRO *ro,
                                          const PRESPsServiceWriterRW *rw, const PRESPsServiceWriterGroupRW *groupRW,
                                          REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_fillFinalWriterProperty";
  PRES_precondition(SUB, METHOD,
                    service == nullptr || property == nullptr || key == nullptr || ro == nullptr || rw == nullptr ||
                        rw->_endpoint == nullptr || groupRW == nullptr || worker == nullptr,
                    "service == ((void *)0) || property == ((void *)0) || key == ((void *)0) || ro == ((void *)0) || "
                    "rw == ((void *)0) || rw->_endpoint == ((void *)0) || groupRW == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  // Every fill starts from the defaults; what an earlier fill owns is given back.
  PRESPsSrWriterProperty_finalize(property);
  PRESPsSrWriterProperty_initialize(property);
  PRESPsWriterProperty &w = property->writer;
  if (!PRESPsServiceWriterRO_copyToProperty(ro, &w) || !PRESPsServiceWriterRW_copyToProperty(rw, service, &w, worker)) {
    return 0;
  }
  // The record's sequences and names, shared.
  w.locatorFilterPolicy = rw->_locatorFilterPolicy;
  w.userData = rw->_userData;
  w.publicationName = rw->_publicationName;
  // Must precede PRESPsSrWriterProperty_fillParameter, which takes w.property over into the
  // parameter. On failure the property may be partly filled and is still the caller's to finalize.
  if (!PRESPsService_announcedPropertyList(&w.property, &property->ownedProperties, rw->_propertyList, METHOD)) {
    return 0;
  }
  PRESPsPublicationParameter &p = property->parameter;
  PRESPsSrWriterProperty_fillParameter(property, key);
  p.groupDataQosPolicy = groupRW->_groupData;
  const PRESPsWriter *writer = rw->_endpoint;
  PRESPsServiceWriterRW_getGroupVirtualGuid(rw, &p.groupVirtualGuid);
  const PRESPsServiceFinalPropertyShared shared = {property->topicName, property->typeName, &p.topicDataQosPolicy,
                                                   &p.partitionQosPolicy, property->partition, &p.typeCode,
                                                   &p.typeObject};
  if (!PRESPsService_fillFinalPropertyShared(service, shared, writer->topicTypeWR, writer->localTopicWR,
                                             &groupRW->_partition, rw->_typePlugin, rw->typeObjectWR, METHOD,
                                             worker)) {
    return 0;
  }
  // Without topic-query dispatch the values from the initialization's defaults stay in the
  // parameter.
  if (rw->_topicQueryDispatch.enable) {
    p.topicQueryPublicationProperty.enable = 1;
    // The one session the writer keeps for its answers to topic queries (its extra protocol
    // writer): a remote reader counts the writer's sessions from it and matches the writer's
    // topic-query session only when it is announced.
    p.topicQueryPublicationProperty.sessionDepth = 1;
  }
  return 1;
}

// Copies no text and no sequence numbers: the names inside the parameter lie in finalProperty and
// the session numbers in the writer's record, so both must outlive the result.
void PRESPsService_fillRemoteWriterPropertyFromFinal(PRESPsRemoteWriterProperty *remoteWriterProperty,
                                                     const PRESPsSrWriterProperty *finalProperty,
                                                     const PRESPsServiceWriterRW *rw) {
  remoteWriterProperty->carriedWord = 0;
  remoteWriterProperty->parameter = finalProperty->parameter;
  // Without a separate lastSn array the numbers are read from the record itself, starting at its
  // inline element 1. The const_cast merely fits the field's type; nothing is written here.
  remoteWriterProperty->sessionSns =
      rw->_rtpsWriters.lastSn != nullptr ? rw->_rtpsWriters.lastSn : const_cast<REDASequenceNumber *>(&rw->_rtpsWriters.inlineSn[1]);
  remoteWriterProperty->sessionCount = rw->_rtpsWriterCount;
}

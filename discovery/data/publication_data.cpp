// The publication data's parameter list, defaults, key, compare, copy and print.
#include <cstring>

#include "cdr/type_print.h"
#include "discovery/data/builtin_plugin.h"
#include "discovery/data/builtin_stream.h"
#include "discovery/data/publication_data.h"
#include "discovery/disc_log.h"
#include "platform/heap.h"
#include "types/type_object_assignability.h"

namespace {

constexpr uint32_t SUB = DISCLog_SUBMODULE_BUILTIN;
// Both the seconds and the fraction at their largest value: the pattern used here for a duration
// that does not end. It is the default lifespan below.
constexpr QEXNtpTime INFINITE_TIME = {0x7FFFFFFF, 0xFFFFFFFFu};

const DISCBuiltinTopicPublicationData *asSample(const void *sample) {
  return static_cast<const DISCBuiltinTopicPublicationData *>(sample);
}

// Returns null both without endpoint data and without a pool. Callers have to allow for that:
// writing then uses limits of 0, and reading a locator filter list fails.
DISCBuiltinTopicPublicationDataPool *poolOf(PRESTypePluginEndpointData endpointData) {
  auto *epd = static_cast<DISCBuiltinTopicPublicationDataPluginEndpointData *>(endpointData);
  return epd != nullptr ? epd->pool : nullptr;
}

// The ids whose absence leaves a default that depends on the sender.
constexpr uint32_t TRACKED[] = {DISC_PID_OWNERSHIP_STRENGTH};

// Settles the strength after the list has been read. It cannot be done earlier, because the
// default depends on the sender's vendor id, which the writer below places after the strength. Bit
// 0 of seen stands for TRACKED[0]. An announced strength of 5 sets the bit and stays 5; without
// one, an own sender ends with 1 and any other with 0.
void closeReception(void *sample, uint16_t sourceVendorId, uint32_t seen) {
  PRESPsPublicationParameter *p = static_cast<DISCBuiltinTopicPublicationData *>(sample)->parameter;
  if (p == nullptr) return;
  // Another vendor's writer that announces no strength has the standard strength 0.
  if ((seen & 1u) == 0) p->strength = DISCBuiltinTopicData_isOwnSender(sourceVendorId, p->vendorId) ? 1 : 0;
}

// Describes this type to the shared parameter-list code, which serialize, deserialize and
// deserializeKey below call with it. The members are set by position, so the order has to match
// DISCBuiltinTopicDataMember. The 1 is the number of ids in TRACKED: another id needs a larger
// count and its own bit test in closeReception.
const DISCBuiltinTopicDataMember PUBLICATION_LIST = {
    &DISCBuiltinTopicPublicationDataPlugin_serializeParameters,
    &DISCBuiltinTopicPublicationDataPluginSupport_setDefaultParameterValues,
    &DISCBuiltinTopicData_openReception<DISCBuiltinTopicPublicationData>,
    &DISCBuiltinTopicPublicationDataPlugin_deserializeParameterValue,
    &closeReception,
    TRACKED,
    1,
    &DISCBuiltinTopicData_vendorIdOf<DISCBuiltinTopicPublicationData>,
};

}  // namespace

// Gives the shared endpoint helpers a view of this sample's fields, so that they can release,
// default, read and write the common part. The name is passed as a pointer to member because its
// field is called publicationName in this struct.
DISCBuiltinEndpointFields DISCBuiltinTopicPublicationData_getFields(DISCBuiltinTopicPublicationData *s) {
  return DISCBuiltinEndpointData_fieldsOf(s, &PRESPsPublicationParameter::publicationName);
}

// Gives back the locator filter here, since it belongs to publications, and leaves the common
// fields to the shared helper. The pool, the sample and its parameter record must all be present;
// deserialize tests for them before it calls this.
void DISCBuiltinTopicPublicationDataPool_releaseParameterBuffers(DISCBuiltinTopicPublicationDataPool *pool,
                                                          DISCBuiltinTopicPublicationData *sample) {
  PRESPsPublicationParameter *p = sample->parameter;
  DISCBuiltinTopicData_returnBuffer(pool->locatorFilterPool, &p->locatorFilterQosProperty._data_buffer);
  // The whole filter is cleared after its buffer has gone back, so no count or sequence pointer
  // still refers to storage that another sample may now hold.
  memset(&p->locatorFilterQosProperty, 0, sizeof p->locatorFilterQosProperty);
  DISCBuiltinEndpointFields fields = DISCBuiltinTopicPublicationData_getFields(sample);
  DISCBuiltinEndpointPools pools = DISCBuiltinTopicPublicationDataPool_getEndpointPools(pool);
  DISCBuiltinEndpointData_releaseBuffers(&fields, &pools);
}

// The counterpart of getFields for pools: the two are used as a pair, so that each buffer in the
// view meets the pool it belongs to.
DISCBuiltinEndpointPools DISCBuiltinTopicPublicationDataPool_getEndpointPools(const DISCBuiltinTopicPublicationDataPool *pool) {
  return DISCBuiltinEndpointData_poolsOf(pool, pool->publicationNamePool);
}

// ---------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------
int DISCBuiltinTopicPublicationDataPlugin_serializeParameters(PRESTypePluginEndpointData endpointData,
                                                              const void *sample, QEXCdrStream *stream, int,
                                                              QEXEncapsulationId encapsulationId, int,
                                                              void *endpointPluginQos) {
  static const char *const METHOD = "DISCBuiltinTopicPublicationDataPlugin_serializeParameters";
  const DISCBuiltinTopicPublicationData *s = asSample(sample);
  const PRESPsPublicationParameter *p = s != nullptr ? s->parameter : nullptr;
  // The topic and type name are written unconditionally below, so they must be present. A null
  // sample is caught too, because p is null in that case.
  DISC_precondition(SUB, METHOD,
                    stream == nullptr || p == nullptr || p->topic == nullptr || p->typeName == nullptr,
                    "stream == NULL || topic_data == NULL || topic_data->parameter == NULL || "
                    "topic_data->parameter->topic == NULL || topic_data->parameter->typeName == NULL",
                    return 0);
  DISCBuiltinTopicPublicationDataPool *pool = poolOf(endpointData);
  // A local copy, because its address is passed as the context of the property list writer. It is
  // 0 when there is no pool to take the limit from.
  int32_t propertyLimit = pool != nullptr ? pool->propertyListSerializedMaxLength : 0;
  // getFields takes a sample that can be changed, so the const is cast away here. The view serves
  // the trailer at the end of the list, and writing must leave the sample as it is.
  const DISCBuiltinEndpointFields fields =
      DISCBuiltinTopicPublicationData_getFields(const_cast<DISCBuiltinTopicPublicationData *>(s));
  // Binds what is the same for each parameter, so the chain below names just the value, its writer
  // and its id. The context is null except for the property list, which receives its size limit.
  auto value = [&](const void *v, PRESTypePluginSerializeFunction writer, uint32_t id, void *context = nullptr) {
    return DISCBuiltinTopicData_writeValue(stream, v, writer, id, context, encapsulationId, endpointPluginQos);
  };
  const PRESLocatorQosPolicy &unicast = p->unicastLocator;
  // Checked before the first write, so a count out of range leaves the stream untouched and the
  // loop below cannot run past the fixed array of locators.
  if (unicast.count < 0 || unicast.count > PRES_LOCATOR_LIST_MAX_SIZE) return 0;
  // The key goes first. The key functions at the end use the same id, DISC_PID_ENDPOINT_GUID, to
  // find it again in a serialized sample.
  if (!DISCBuiltinTopicData_writeGuid(stream, &s->guid, DISC_PID_ENDPOINT_GUID)) return 0;
  // Each locator becomes a parameter of its own with the same id, so three locators give three
  // parameters and an empty list gives none.
  for (int32_t i = 0; i < unicast.count; ++i) {
    if (!DISCBuiltinTopicData_writeLocator(stream, &unicast.locators[i], DISC_PID_UNICAST_LOCATOR)) return 0;
  }
  // One chain of && writes the rest in order and stops at the first failure, so a result of 0 can
  // leave a partly written list in the stream. Optional values have the form "absent or written",
  // so an absent one counts as success and the reader falls back to its default. This covers the
  // partition, properties, locator filter and both names. The group's virtual GUID is written just
  // when the access scope is the group. The trailer comes last and gets limits of 0 when there is
  // no pool.
  const bool written =
      PRESTypePlugin_serializeStringParameter(stream, p->topic, DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH,
                                              DISC_PID_TOPIC_NAME) &&
      PRESTypePlugin_serializeStringParameter(stream, p->typeName, DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH,
                                              DISC_PID_TYPE_NAME) &&
      value(&p->reliabilityQosPolicy, &DISCBuiltin_serializeReliabilityQosPolicy, DISC_PID_RELIABILITY) &&
      value(&p->reliabilityQosPolicy, &DISCBuiltin_serializeAcknowledgmentKind, DISC_PID_ACK_KIND) &&
      DISCBuiltinTopicData_writeBoolean(stream, p->expectsAck, DISC_PID_EXPECTS_ACK) &&
      DISCBuiltinTopicData_writeLong(stream, p->sendQueueSize, DISC_PID_SEND_QUEUE_SIZE) &&
      DISCBuiltinTopicData_writeLong(stream, p->strength, DISC_PID_OWNERSHIP_STRENGTH) &&
      DISCBuiltinTopicData_writeTime(stream, &p->persistence, DISC_PID_PERSISTENCE) &&
      value(&p->livelinessQosPolicy, &DISCBuiltin_serializeLivelinessQosPolicy, DISC_PID_LIVELINESS) &&
      value(&p->durabilityQosPolicy, &DISCBuiltin_serializeDurabilityQosPolicy, DISC_PID_DURABILITY) &&
      value(&p->durabilityServiceQosPolicy, &DISCBuiltin_serializeDurabilityServiceQosPolicy,
            DISC_PID_DURABILITY_SERVICE) &&
      value(&p->ownershipQosPolicy, &DISCBuiltin_serializeOwnershipQosPolicy, DISC_PID_OWNERSHIP) &&
      value(&p->presentationQosPolicy, &DISCBuiltin_serializePresentationQosPolicy, DISC_PID_PRESENTATION) &&
      value(&p->destinationOrderQosPolicy, &DISCBuiltin_serializeDestinationOrderQosPolicy,
            DISC_PID_DESTINATION_ORDER) &&
      value(&p->deadlineQosPolicy, &DISCBuiltin_serializeDeadlineQosPolicy, DISC_PID_DEADLINE) &&
      value(&p->latencyBudgetQosPolicy, &DISCBuiltin_serializeLatencyBudgetQosPolicy, DISC_PID_LATENCY_BUDGET) &&
      value(&p->lifespanQosPolicy, &DISCBuiltin_serializeLifespanQosPolicy, DISC_PID_LIFESPAN) &&
      DISCBuiltinEndpointData_writeOctets(stream, &p->userDataQosPolicy, &DISCBuiltin_serializeUserDataQosPolicy,
                                          DISC_PID_USER_DATA) &&
      DISCBuiltinEndpointData_writeOctets(stream, &p->groupDataQosPolicy, &DISCBuiltin_serializeGroupDataQosPolicy,
                                          DISC_PID_GROUP_DATA) &&
      DISCBuiltinEndpointData_writeOctets(stream, &p->topicDataQosPolicy, &DISCBuiltin_serializeTopicDataQosPolicy,
                                          DISC_PID_TOPIC_DATA) &&
      (p->partitionQosPolicy._length == 0 || p->partitionQosPolicy.str == nullptr ||
       value(&p->partitionQosPolicy, &DISCBuiltin_serializePartitionQosPolicy, DISC_PID_PARTITION)) &&
      value(&p->groupObjectID, &DISCBuiltin_serializeObjectId, DISC_PID_GROUP_ENTITYID) &&
      (p->propertyQosPolicy._length == 0 || p->propertyQosPolicy._buffer == nullptr ||
       value(&p->propertyQosPolicy, &DISCBuiltin_serializePropertyQosPolicyParameter, DISC_PID_PROPERTY_LIST,
             &propertyLimit)) &&
      (p->locatorFilterQosProperty._seq_length == 0 || p->locatorFilterQosProperty._seq_buffer == nullptr ||
       value(&p->locatorFilterQosProperty, &DISCBuiltin_serializeLocatorFilterQosProperty,
             DISC_PID_LOCATOR_FILTER_LIST)) &&
      DISCBuiltinTopicData_writeLong(stream, p->maxSampleSerializedSize, DISC_PID_TYPE_MAX_SIZE_SERIALIZED) &&
      value(&p->virtualGuid, &DISCBuiltin_serializeEntityVirtualGuid, DISC_PID_ENTITY_VIRTUAL_GUID) &&
      (p->presentationQosPolicy.accessScope != PRES_GROUP_PRESENTATION_QOS ||
       value(&p->groupVirtualGuid, &DISCBuiltin_serializeEntityVirtualGuid, DISC_PID_GROUP_VIRTUAL_GUID)) &&
      value(&p->serviceQosPolicy, &DISCBuiltin_serializeServiceQosPolicy, DISC_PID_SERVICE_KIND) &&
      DISCBuiltinTopicData_writeOctetPair(stream, p->protocolVersion, DISC_PID_PROTOCOL_VERSION) &&
      DISCBuiltinTopicData_writeOctetPair(stream, p->vendorId, DISC_PID_VENDOR_ID) &&
      value(&p->productVersion, &DISCBuiltin_serializeProductVersion, DISC_PID_PRODUCT_VERSION) &&
      DISCBuiltinTopicData_writeBoolean(stream, p->disableAcks, DISC_PID_DISABLE_POSITIVE_ACKS) &&
      (p->publicationName.name == nullptr ||
       value(&p->publicationName, &DISCBuiltin_serializeEntityNameQosPolicyName, DISC_PID_ENTITY_NAME)) &&
      (p->publicationName.roleName == nullptr ||
       value(&p->publicationName, &DISCBuiltin_serializeEntityNameQosPolicyRole, DISC_PID_ROLE_NAME)) &&
      value(&p->topicQueryPublicationProperty, &DISCBuiltin_serializeTopicQueryPublication,
            DISC_PID_TOPIC_QUERY_PUBLICATION) &&
      DISCBuiltinEndpointData_writeTrailer(stream, &fields, pool != nullptr ? pool->typeObjectMaxSerializedLength : 0,
                                           pool != nullptr ? pool->typeCodeMaxLength : 0, METHOD);
  return written ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------
void DISCBuiltinTopicPublicationDataPluginSupport_setDefaultParameterValues(void *sample) {
  // These values are what a parameter that is missing from a list means to the reader, so changing
  // one changes how incomplete announcements are understood.
  auto *s = static_cast<DISCBuiltinTopicPublicationData *>(sample);
  s->participantGuid = GUID_UNKNOWN;
  s->guid = GUID_UNKNOWN;
  PRESPsPublicationParameter *p = s->parameter;
  // Without a parameter record the two GUIDs are all there is to reset.
  if (p == nullptr) return;
  // What a read keeps across the defaults.
  uint8_t typeId[PRES_TYPE_ID_LENGTH];
  // The five values saved from here on must survive the memset. The topic and type name are
  // pointers to storage that the sample already has; losing them would leave the reader with
  // nowhere to put the texts.
  memcpy(typeId, p->typeId, sizeof typeId);
  const PRESLocatorFilterQosProperty locatorFilter = p->locatorFilterQosProperty;
  const PRESTopicQueryPublicationProperty topicQuery = p->topicQueryPublicationProperty;
  char *topic = p->topic;
  char *typeName = p->typeName;
  // Clears every other pointer in the record without returning its buffer. That is why deserialize
  // gives the pooled buffers back before it starts a read.
  memset(p, 0, sizeof *p);
  memcpy(p->typeId, typeId, sizeof typeId);
  p->locatorFilterQosProperty = locatorFilter;
  p->topicQueryPublicationProperty = topicQuery;
  p->topic = topic;
  p->typeName = typeName;
  const DISCBuiltinEndpointFields fields = DISCBuiltinTopicPublicationData_getFields(s);
  // The common defaults come first so that the publication's own values below win where both set
  // the same field. Placed after them, this call could overwrite them.
  DISCBuiltinEndpointData_setCommonDefaults(&fields);
  // A writer that announces no reliability is taken to be reliable.
  p->reliabilityQosPolicy.kind = PRES_RELIABLE_RELIABILITY_QOS;
  p->expectsAck = 1;
  p->sendQueueSize = 1;
  // Provisional: closeReception turns it into 0 when the list came from another vendor and named
  // no strength.
  p->strength = 1;
  PRESDurabilityServiceQosPolicy &ds = p->durabilityServiceQosPolicy;
  ds.history.depth = 1;
  // Set by position, so the eight values follow the member order of PRESResourceLimitsQosPolicy;
  // reordering that struct would move them to other fields without a compile error.
  ds.resourceLimits = PRESResourceLimitsQosPolicy{2, -1, -1, 2, -1, -1, -1, 1};
  // The second member counts in units of 1/2^32 s: 0x19999999 is 429,496,729, and divided by
  // 4,294,967,296 that is about 0.1, so the tolerance is 100 ms.
  p->destinationOrderQosPolicy.sourceTimestampTolerance = QEXNtpTime{0, 0x19999999u};
  // Samples of a writer that announces no lifespan do not expire.
  p->lifespanQosPolicy.duration = INFINITE_TIME;
}

int DISCBuiltinTopicPublicationDataPlugin_deserializeParameterValue(PRESTypePluginEndpointData endpointData, int *ok,
                                                                    void *sample, QEXCdrStream *stream,
                                                                    uint32_t parameterId, uint32_t, int, int,
                                                                    void *) {
  static const char *const METHOD = "DISCBuiltinTopicPublicationDataPlugin_deserializeParameterValue";
  *ok = 1;
  // Reads one parameter of the list into the sample. The result and *ok agree on each path: 1 for
  // a value that was read or passed over, 0 for one that makes the read fail.
  auto *s = static_cast<DISCBuiltinTopicPublicationData *>(sample);
  PRESPsPublicationParameter *p = s->parameter;
  if (p == nullptr) {
    *ok = 0;
    return 0;
  }
  // The switch works on the id that this helper extracts. The raw parameterId is kept for
  // noteUnknownParameter at the end.
  const uint32_t id = DISCBuiltinTopicData_parameterId(parameterId);
  // Ids from this value upward are vendor-specific, so the same number can mean something else
  // when it comes from another sender. With the gate closed the parameter is passed over as a
  // success: the field keeps its default and the rest of the list is still read.
  if (id >= DISC_PID_VENDOR_RANGE && !DISCBuiltinTopicData_isVendorGateOpen(stream, p->vendorId)) return 1;
  DISCBuiltinTopicPublicationDataPool *pool = poolOf(endpointData);
  // Turns any nonzero reader result into exactly 1 and stores it in *ok as well, so each case
  // needs just one return statement.
  auto check = [&](int good) {
    *ok = good ? 1 : 0;
    return *ok;
  };
  // The cases are the values that are handled for publications here. Everything else, such as the
  // topic name or the common policies, goes to the shared reader in the default branch.
  switch (id) {
    case DISC_PID_PERSISTENCE:
      return check(MIGRtps_deserializeTime(nullptr, &p->persistence, stream));
    // An explicit strength replaces the provisional 1, and it keeps closeReception from choosing a
    // default, even when the announced value is 0.
    case DISC_PID_OWNERSHIP_STRENGTH:
      return check(DISCBuiltinTopicData_readLong(stream, &p->strength));
    case DISC_PID_EXPECTS_ACK:
      return check(MIGRtps_deserializeBoolean(nullptr, &p->expectsAck, stream));
    case DISC_PID_SEND_QUEUE_SIZE:
      return check(DISCBuiltinTopicData_readLong(stream, &p->sendQueueSize));
    case DISC_PID_DURABILITY_SERVICE:
      return check(DISCBuiltin_deserializeDurabilityServiceQosPolicy(nullptr, &p->durabilityServiceQosPolicy, stream));
    case DISC_PID_LIFESPAN:
      return check(DISCBuiltin_deserializeLifespanQosPolicy(nullptr, &p->lifespanQosPolicy, stream));
    case DISC_PID_TYPE_MAX_SIZE_SERIALIZED:
      return check(DISCBuiltinTopicData_readLong(stream, &p->maxSampleSerializedSize));
    case DISC_PID_GROUP_VIRTUAL_GUID:
      return check(DISCBuiltin_deserializeEntityVirtualGuid(nullptr, &p->groupVirtualGuid, stream));
    case DISC_PID_TOPIC_QUERY_PUBLICATION:
      return check(DISCBuiltin_deserializeTopicQueryPublication(nullptr, &p->topicQueryPublicationProperty, stream));
    // The filter needs storage from its pool, so without endpoint data the parameter fails the
    // read; it is not passed over.
    case DISC_PID_LOCATOR_FILTER_LIST:
      if (pool == nullptr) return check(0);
      // The same id can occur twice in one list. The buffer of the first occurrence goes back
      // before the second is read, so it is not lost and the last occurrence counts.
      DISCBuiltinTopicData_returnBuffer(pool->locatorFilterPool, &p->locatorFilterQosProperty._data_buffer);
      // The reader starts from an empty filter, so if it fails halfway no count or pointer of the
      // earlier value remains.
      memset(&p->locatorFilterQosProperty, 0, sizeof p->locatorFilterQosProperty);
      return check(
          DISCBuiltin_deserializeLocatorFilterQosProperty(pool->locatorFilterPool, &p->locatorFilterQosProperty, stream));
    default: {
      DISCBuiltinEndpointFields fields = DISCBuiltinTopicPublicationData_getFields(s);
      // Zeroed, and filled just when a pool exists. The reader gets a null pointer otherwise, so
      // it can tell "no pools" from a set of pools that are switched off.
      DISCBuiltinEndpointPools pools{};
      if (pool != nullptr) pools = DISCBuiltinTopicPublicationDataPool_getEndpointPools(pool);
      // A false result means that the shared reader does not know this id. *ok was set to 1 at the
      // top, so an unknown parameter does not fail the sample by itself.
      if (!DISCBuiltinEndpointData_readParameter(&fields, pool != nullptr ? &pools : nullptr, stream, id, ok,
                                                 METHOD)) {
        // Receives the id as it stood in the list, before parameterId() was applied, so the bits
        // removed for the switch are still there to be examined.
        DISCBuiltinEndpointData_noteUnknownParameter(&fields, parameterId);
      }
      return *ok;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Compare, copy, print
// ---------------------------------------------------------------------------------------------
int DISCBuiltinTopicPublicationDataPluginSupport_compare(const DISCBuiltinTopicPublicationData *left,
                                                         const DISCBuiltinTopicPublicationData *right,
                                                         int logDifference) {
  static const char *const METHOD = "DISCBuiltinTopicPublicationDataPluginSupport_compare";
  int c = 0;
  // Stores the result in c and says whether the values differ, so a chain of || stops at the first
  // difference with c holding its sign. For strengths of 5 and 3, c becomes 2, the label
  // "strength" is logged if asked for, and the function returns 2.
  auto differs = [&](int result, const char *label) {
    c = result;
    if (c != 0 && logDifference) DISC_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, label);
    return c != 0;
  };
  // The identity is compared before the contents, and it needs no parameter record.
  if (differs(MIGRtpsGuid_compare(&left->guid, &right->guid), "guid") ||
      differs(MIGRtpsGuid_compare(&left->participantGuid, &right->participantGuid), "participantGuid")) {
    return c;
  }
  const PRESPsPublicationParameter *l = left->parameter;
  const PRESPsPublicationParameter *r = right->parameter;
  // Two samples without parameter records are equal; a sample without one sorts before a sample
  // that has one. Past this line both records can be used freely.
  if (l == nullptr || r == nullptr) return l == r ? 0 : (l == nullptr ? -1 : 1);
  // Once the counts are equal, one loop bound serves both lists. A shorter list sorts first,
  // whatever its locators are.
  if (differs(l->unicastLocator.count - r->unicastLocator.count, "unicastLocator.policy.count")) return c;
  // The second condition keeps the loop inside the fixed array even if both counts are too large.
  for (int32_t i = 0; i < l->unicastLocator.count && i < PRES_LOCATOR_LIST_MAX_SIZE; ++i) {
    if (differs(QEXNetioLocator_compare(&l->unicastLocator.locators[i], &r->unicastLocator.locators[i]),
                "unicastLocator.policy.locatorList[i]")) {
      return c;
    }
  }
  // strcmp is reached with two real texts. If either is null, just their presence is compared.
  auto text = [](const char *a, const char *b) {
    return a != nullptr && b != nullptr ? strcmp(a, b) : DISCBuiltinTopicData_order(a != nullptr, b != nullptr);
  };
  auto time = [](const QEXNtpTime &a, const QEXNtpTime &b) { return DISCBuiltinTopicData_compareTime(&a, &b); };
  const PRESDurabilityServiceQosPolicy &lds = l->durabilityServiceQosPolicy;
  const PRESDurabilityServiceQosPolicy &rds = r->durabilityServiceQosPolicy;
  // The presence test comes first, so the equality call is reached with two objects or not at all.
  // It is a yes-or-no test without an order, and a difference is therefore reported as -1
  // whichever side is which.
  bool typeObjectsDiffer = (l->typeObject == nullptr) != (r->typeObject == nullptr) ||
                           (l->typeObject != nullptr &&
                            !QEXCdrTypeObject_equalsNoLog(l->typeObject, r->typeObject));
  // The order of the terms is part of the result: the first field that differs decides the sign
  // and the logged label, so moving a term changes how samples sort. Plain numbers are subtracted,
  // while the group object id and the security attributes go through DISCBuiltinTopicData_order.
  // The heavier comparisons, such as octets, partitions and properties, are evaluated just when
  // the policies before them are equal.
  if (differs(text(l->topic, r->topic), "topic") || differs(text(l->typeName, r->typeName), "typeName") ||
      differs(l->reliabilityQosPolicy.kind - r->reliabilityQosPolicy.kind, "reliabilityQosPolicy.kind") ||
      differs(time(l->reliabilityQosPolicy.maxBlockingTime, r->reliabilityQosPolicy.maxBlockingTime),
              "reliabilityQosPolicy.maxBlockingTime") ||
      differs(l->reliabilityQosPolicy.acknowledgmentKind - r->reliabilityQosPolicy.acknowledgmentKind,
              "reliabilityQosPolicy.acknowledgmentKind") ||
      differs(l->expectsAck - r->expectsAck, "expectsAck") ||
      differs(l->sendQueueSize - r->sendQueueSize, "sendQueueSize") || differs(l->strength - r->strength, "strength") ||
      differs(time(l->persistence, r->persistence), "persistence") ||
      differs(l->livelinessQosPolicy.kind - r->livelinessQosPolicy.kind, "livelinessQosPolicy.kind") ||
      differs(time(l->livelinessQosPolicy.leaseDuration, r->livelinessQosPolicy.leaseDuration),
              "livelinessQosPolicy.leaseDuration") ||
      differs(l->durabilityQosPolicy.kind - r->durabilityQosPolicy.kind, "durabilityQosPolicy.kind") ||
      differs(time(lds.serviceCleanupDelay, rds.serviceCleanupDelay),
              "durabilityServiceQosPolicy.serviceCleanupDelay") ||
      differs(lds.history.kind - rds.history.kind, "durabilityServiceQosPolicy.history.kind") ||
      differs(lds.history.depth - rds.history.depth, "durabilityServiceQosPolicy.history.depth") ||
      differs(lds.resourceLimits.maxSamples - rds.resourceLimits.maxSamples,
              "durabilityServiceQosPolicy.resourceLimits.sampleCount.maximal") ||
      differs(lds.resourceLimits.maxInstances - rds.resourceLimits.maxInstances,
              "durabilityServiceQosPolicy.resourceLimits.instanceCount.maximal") ||
      differs(lds.resourceLimits.maxSamplesPerInstance - rds.resourceLimits.maxSamplesPerInstance,
              "durabilityServiceQosPolicy.resourceLimits.maxSamplesPerInstance") ||
      differs(l->ownershipQosPolicy.kind - r->ownershipQosPolicy.kind, "ownershipQosPolicy.kind") ||
      differs(l->presentationQosPolicy.accessScope - r->presentationQosPolicy.accessScope,
              "presentationQosPolicy.accessScope") ||
      differs(l->presentationQosPolicy.coherentAccess - r->presentationQosPolicy.coherentAccess,
              "presentationQosPolicy.coherentAccess") ||
      differs(l->presentationQosPolicy.orderedAccess - r->presentationQosPolicy.orderedAccess,
              "presentationQosPolicy.orderedAccess") ||
      differs(l->destinationOrderQosPolicy.kind - r->destinationOrderQosPolicy.kind,
              "destinationOrderQosPolicy.kind") ||
      differs(time(l->deadlineQosPolicy.period, r->deadlineQosPolicy.period), "deadlineQosPolicy.deadlinePeriod") ||
      differs(time(l->latencyBudgetQosPolicy.duration, r->latencyBudgetQosPolicy.duration),
              "latencyBudgetQosPolicy.duration") ||
      differs(time(l->lifespanQosPolicy.duration, r->lifespanQosPolicy.duration), "lifespanQosPolicy.duration") ||
      differs(DISCBuiltin_compareUserDataQosPolicy(&l->userDataQosPolicy, &r->userDataQosPolicy), "") ||
      differs(DISCBuiltin_compareGroupDataQosPolicy(&l->groupDataQosPolicy, &r->groupDataQosPolicy),
              "groupDataQosPolicy") ||
      differs(DISCBuiltin_compareTopicDataQosPolicy(&l->topicDataQosPolicy, &r->topicDataQosPolicy),
              "topicDataQosPolicy") ||
      differs(DISCBuiltin_comparePartitionQosPolicy(&l->partitionQosPolicy, &r->partitionQosPolicy),
              "partitionQosPolicy") ||
      differs(DISCBuiltinTopicData_order(l->groupObjectID, r->groupObjectID), "groupOid") ||
      differs(DISCBuiltin_comparePropertyQosPolicy(&l->propertyQosPolicy, &r->propertyQosPolicy),
              "propertyQosPolicy") ||
      differs(l->maxSampleSerializedSize - r->maxSampleSerializedSize, "maxSampleSerializedSize") ||
      differs(DISCBuiltin_compareServiceQosPolicy(&l->serviceQosPolicy, &r->serviceQosPolicy), "serviceQosPolicy") ||
      differs(MIGRtpsGuid_compare(&l->virtualGuid, &r->virtualGuid), "virtualGuid") ||
      differs(MIGRtpsGuid_compare(&l->groupVirtualGuid, &r->groupVirtualGuid), "groupVirtualGuid") ||
      differs(l->protocolVersion - r->protocolVersion, "protocolVersion") ||
      differs(l->vendorId - r->vendorId, "vendorId") ||
      differs(PRESProductVersion_compare(&l->productVersion, &r->productVersion), "productVersion") ||
      differs(PRESLocatorFilterQosProperty_compare(&l->locatorFilterQosProperty, &r->locatorFilterQosProperty),
              "locatorFilterQosProperty") ||
      differs(l->disableAcks - r->disableAcks, "disableAcks") ||
      differs(PRESEntityNameQosPolicy_compare(&l->publicationName, &r->publicationName), "publicationName") ||
      differs(DISCBuiltin_compareTopicQueryPublication(&l->topicQueryPublicationProperty,
                                                       &r->topicQueryPublicationProperty),
              "topicQueryPublicationProperty") ||
      differs(typeObjectsDiffer ? -1 : 0, "typeObject") ||
      differs(DISCBuiltinTopicData_order(l->securityAttributes, r->securityAttributes), "securityAttributes")) {
    return c;
  }
  return 0;
}

int DISCBuiltinTopicPublicationDataPlugin_copySample(PRESTypePluginEndpointData, void *destination,
                                                     const void *source) {
  // Copies into storage that the destination already owns, so both samples need a parameter
  // record. The steps run in order and stop at the first failure: a result of 0 can leave the
  // destination with a mixture of old and new values. typeObject and typeId are not among the
  // copied fields, so the destination keeps its own.
  auto *d = static_cast<DISCBuiltinTopicPublicationData *>(destination);
  const DISCBuiltinTopicPublicationData *s = asSample(source);
  if (d == nullptr || s == nullptr || d->parameter == nullptr || s->parameter == nullptr) return 0;
  PRESPsPublicationParameter *dp = d->parameter;
  const PRESPsPublicationParameter *sp = s->parameter;
  d->guid = s->guid;
  d->participantGuid = s->participantGuid;
  // Copied through a function that can refuse, unlike the plain assignments further down.
  if (!PRESLocatorQosPolicy_copy(&dp->unicastLocator, &sp->unicastLocator)) return 0;
  dp->unicastLocatorEmpty = sp->unicastLocatorEmpty;
  // The pointers are passed by value, so the text goes into the storage that dp->topic and
  // dp->typeName already refer to. Assigning the pointers instead would make both samples share
  // one text.
  if (!DISCBuiltinEndpointData_copyTopicName(dp->topic, sp->topic) ||
      !DISCBuiltinEndpointData_copyTopicName(dp->typeName, sp->typeName)) {
    return 0;
  }
  // From here to the lifespan the policies are plain values, and assignment is enough. A policy
  // that refers to a buffer must not join this group, or two samples would hold the same buffer
  // and both would give it back.
  dp->reliabilityQosPolicy = sp->reliabilityQosPolicy;
  dp->expectsAck = sp->expectsAck;
  dp->sendQueueSize = sp->sendQueueSize;
  dp->strength = sp->strength;
  dp->persistence = sp->persistence;
  dp->livelinessQosPolicy = sp->livelinessQosPolicy;
  dp->durabilityQosPolicy = sp->durabilityQosPolicy;
  dp->durabilityServiceQosPolicy = sp->durabilityServiceQosPolicy;
  dp->ownershipQosPolicy = sp->ownershipQosPolicy;
  dp->presentationQosPolicy = sp->presentationQosPolicy;
  dp->destinationOrderQosPolicy = sp->destinationOrderQosPolicy;
  dp->deadlineQosPolicy = sp->deadlineQosPolicy;
  dp->latencyBudgetQosPolicy = sp->latencyBudgetQosPolicy;
  dp->lifespanQosPolicy = sp->lifespanQosPolicy;
  // These four hold variable-size data, so their contents are copied into the destination's own
  // storage, and each call can fail, for example when there is no room.
  if (!DISCBuiltinTopicData_copyOctets(&dp->userDataQosPolicy, &sp->userDataQosPolicy) ||
      !DISCBuiltinTopicData_copyOctets(&dp->groupDataQosPolicy, &sp->groupDataQosPolicy) ||
      !DISCBuiltinTopicData_copyOctets(&dp->topicDataQosPolicy, &sp->topicDataQosPolicy) ||
      !DISCBuiltinEndpointData_copyPartition(&dp->partitionQosPolicy, &sp->partitionQosPolicy)) {
    return 0;
  }
  dp->groupObjectID = sp->groupObjectID;
  // Properties are a list of strings, so they too need a copy of the contents, not an assignment.
  if (!DISCBuiltin_copyPropertyQosPolicy(&dp->propertyQosPolicy, &sp->propertyQosPolicy)) return 0;
  dp->maxSampleSerializedSize = sp->maxSampleSerializedSize;
  DISCBuiltin_copyServiceQosPolicy(&dp->serviceQosPolicy, &sp->serviceQosPolicy);
  dp->virtualGuid = sp->virtualGuid;
  dp->groupVirtualGuid = sp->groupVirtualGuid;
  dp->protocolVersion = sp->protocolVersion;
  dp->vendorId = sp->vendorId;
  DISCBuiltin_copyProductVersion(&dp->productVersion, &sp->productVersion);
  if (sp->locatorFilterQosProperty._seq_length > 0 &&
      !PRESLocatorFilterQosProperty_copy(&dp->locatorFilterQosProperty, &sp->locatorFilterQosProperty)) {
    return 0;
  }
  dp->disableAcks = sp->disableAcks;
  // Takes the address of the destination pointer, unlike the topic copy above, because a name is
  // optional and the pointer itself may have to change.
  if (!DISCBuiltinTopicData_copyName(&dp->publicationName.name, sp->publicationName.name) ||
      !DISCBuiltinTopicData_copyName(&dp->publicationName.roleName, sp->publicationName.roleName)) {
    return 0;
  }
  dp->securityAttributes = sp->securityAttributes;
  return 1;
}

void DISCBuiltinTopicPublicationDataPluginSupport_printData(const DISCBuiltinTopicPublicationData *sample,
                                                            const char *desc, int indent) {
  QEXCdrType_printIndent(indent);
  // With a null desc the format has no placeholder. The extra argument is then ignored, so the
  // null is not read as a string.
  QEXLog_printf(desc != nullptr ? "%s:\n" : "\n", desc);
  // A sample without a parameter record prints as NULL even if its GUIDs are set, since the fields
  // below all need the record.
  if (sample == nullptr || sample->parameter == nullptr) {
    QEXLog_printf("NULL\n");
    return;
  }
  const PRESPsPublicationParameter *p = sample->parameter;
  // The fields are indented one level below the heading.
  const int in = indent + 1;
  MIGRtpsGuid_print(&sample->guid, "guid", in);
  MIGRtpsGuid_print(&sample->participantGuid, "participant guid", in);
  DISCBuiltinTopicData_printLocators(p->unicastLocator, "unicastLocator", in);
  // A null text prints as an empty string, so a sample that has just been given its defaults can
  // be printed.
  QEXCdrType_printString(p->topic != nullptr ? p->topic : "", "topic", in);
  QEXCdrType_printString(p->typeName != nullptr ? p->typeName : "", "type", in);
  DISCBuiltin_printReliabilityQosPolicy(&p->reliabilityQosPolicy, "reliabilityQosPolicy", in);
  QEXCdrType_printLong(&p->expectsAck, "expectsAck", in);
  QEXCdrType_printLong(&p->sendQueueSize, "sendQueueSize", in);
  QEXCdrType_printLong(&p->strength, "strength", in);
  QEXCdrType_printTime(&p->persistence, "persistence", in);
  DISCBuiltin_printLivelinessQosPolicy(&p->livelinessQosPolicy, "livelinessQosPolicy", in);
  DISCBuiltin_printDurabilityQosPolicy(&p->durabilityQosPolicy, "durabilityQosPolicy", in);
  DISCBuiltin_printDurabilityServiceQosPolicy(&p->durabilityServiceQosPolicy, "durabilityServiceQosPolicy", in);
  DISCBuiltin_printOwnershipQosPolicy(&p->ownershipQosPolicy, "ownershipQosPolicy", in);
  DISCBuiltin_printPresentationQosPolicy(&p->presentationQosPolicy, "presentationQosPolicy", in);
  DISCBuiltin_printDestinationOrderQosPolicy(&p->destinationOrderQosPolicy, "destinationOrderQosPolicy", in);
  DISCBuiltin_printDeadlineQosPolicy(&p->deadlineQosPolicy, "deadlineQosPolicy", in);
  DISCBuiltin_printLatencyBudgetQosPolicy(&p->latencyBudgetQosPolicy, "latencyBudgetQosPolicy", in);
  DISCBuiltin_printLifespanQosPolicy(&p->lifespanQosPolicy, "lifespanQosPolicy", in);
  DISCBuiltin_printUserDataQosPolicy(&p->userDataQosPolicy, "userDataQosPolicy", in);
  DISCBuiltin_printGroupDataQosPolicy(&p->groupDataQosPolicy, "groupDataQosPolicy", in);
  DISCBuiltin_printTopicDataQosPolicy(&p->topicDataQosPolicy, "topicDataQosPolicy", in);
  DISCBuiltin_printPartitionQosPolicy(&p->partitionQosPolicy, "partitionQosPolicy", in);
  DISCBuiltin_printObjectId(&p->groupObjectID, "groupObjectID", in);
  DISCBuiltin_printPropertyQosPolicy(&p->propertyQosPolicy, "propertyQosPolicy", in);
  QEXCdrType_printLong(&p->maxSampleSerializedSize, "maxSampleSerializedSize", in);
  DISCBuiltin_printServiceQosPolicy(&p->serviceQosPolicy, "serviceQosPolicy", in);
  MIGRtpsGuid_print(&p->virtualGuid, "virtualGuid", in);
  MIGRtpsGuid_print(&p->groupVirtualGuid, "groupVirtualGuid", in);
  QEXCdrType_printUnsignedShort(&p->protocolVersion, "protocolVersion", in);
  QEXCdrType_printUnsignedShort(&p->vendorId, "vendorId", in);
  DISCBuiltin_printProductVersion(&p->productVersion, "ProductVersion", in);
  // The printed label differs from the field name: search a log for disablePositiveAcks to find
  // disableAcks.
  QEXCdrType_printLong(&p->disableAcks, "disablePositiveAcks", in);
  DISCBuiltin_printEntityNameQosPolicy(&p->publicationName, "PublicationName", in);
}

// ---------------------------------------------------------------------------------------------
// The frame's operations of the publication member
// ---------------------------------------------------------------------------------------------
int DISCBuiltinTopicPublicationDataPlugin_serialize(PRESTypePluginEndpointData endpointData, const void *sample,
                                                    QEXCdrStream *stream, int serializeEncapsulation,
                                                    QEXEncapsulationId encapsulationId, int serializeSample,
                                                    void *endpointPluginQos) {
  // The shared code handles the header flag and the list as a whole, and calls back into
  // serializeParameters through PUBLICATION_LIST. The parameters themselves are changed there, not
  // here.
  return DISCBuiltinTopicData_serialize(&PUBLICATION_LIST, endpointData, sample, stream, serializeEncapsulation,
                                        encapsulationId, serializeSample, endpointPluginQos);
}

int DISCBuiltinTopicPublicationDataPlugin_deserialize(PRESTypePluginEndpointData endpointData, void **sample, int *,
                                                      QEXCdrStream *stream, int deserializeEncapsulation,
                                                      int deserializeSample, void *endpointPluginQos) {
  // The caller may pass no sample at all; s is then null and the release below is skipped.
  auto *s = sample != nullptr ? static_cast<DISCBuiltinTopicPublicationData *>(*sample) : nullptr;
  // Buffers are released just when the contents are about to be read. A call for the encapsulation
  // header alone must leave the sample's values in place.
  if (deserializeSample && s != nullptr && s->parameter != nullptr) {
    // A sample read again gives its earlier buffers back first.
    if (DISCBuiltinTopicPublicationDataPool *pool = poolOf(endpointData); pool != nullptr) {
      // Has to happen before the shared deserialize: the defaults it applies clear the record, and
      // with it the pointers needed to return these buffers.
      DISCBuiltinTopicPublicationDataPool_releaseParameterBuffers(pool, s);
    }
  }
  // PUBLICATION_LIST supplies the steps of a read: defaults first, then one
  // deserializeParameterValue for each parameter, and closeReception for what depends on the
  // sender.
  return DISCBuiltinTopicData_deserialize(&PUBLICATION_LIST, endpointData, s, stream, deserializeEncapsulation,
                                          deserializeSample, endpointPluginQos);
}

int DISCBuiltinTopicPublicationDataPlugin_serializeKey(PRESTypePluginEndpointData, const void *sample, QEXCdrStream *stream,
                                                       int serializeEncapsulation, QEXEncapsulationId, int serializeKey, void *) {
  // Writes the key under the id that a full sample uses for it, so a reader can find the GUID the
  // same way in both forms.
  return DISCBuiltinTopicData_serializeKeyOf<DISCBuiltinTopicPublicationData>(sample, DISC_PID_ENDPOINT_GUID, stream, serializeEncapsulation, serializeKey);
}

int DISCBuiltinTopicPublicationDataPlugin_deserializeKey(PRESTypePluginEndpointData, void **sample, int *, QEXCdrStream *stream,
                                                         int deserializeEncapsulation, int deserializeKey, void *) {
  // Gets PUBLICATION_LIST as well as the key id, so the shared code knows the hooks of this type
  // while it looks for the GUID.
  return DISCBuiltinTopicData_deserializeKeyOf<DISCBuiltinTopicPublicationData>(&PUBLICATION_LIST, sample, DISC_PID_ENDPOINT_GUID, stream, deserializeEncapsulation,
                                                                                deserializeKey);
}

int DISCBuiltinTopicPublicationDataPlugin_serializedSampleToKeyHash(PRESTypePluginEndpointData, QEXCdrStream *stream,
                                                                    PRESTypePluginKeyHash *keyHash, int, void *) {
  // Finds the GUID in the serialized list directly, without building a sample or borrowing a
  // parameter record. The result must match instanceToKeyHash for the same GUID, or one writer
  // would appear as two instances.
  return DISCBuiltinTopicData_serializedSampleToKeyHash(stream, keyHash, DISC_PID_ENDPOINT_GUID);
}

int DISCBuiltinTopicPublicationDataPlugin_instanceToKeyHash(PRESTypePluginEndpointData, PRESTypePluginKeyHash *keyHash,
                                                            const void *sample) {
  // Needs just the GUID in the sample, so it works without a parameter record.
  return DISCBuiltinTopicData_instanceToKeyHashOf<DISCBuiltinTopicPublicationData>(keyHash, sample);
}

// ---------------------------------------------------------------------------------------------
// Type support
// ---------------------------------------------------------------------------------------------
void *DISCBuiltinTopicPublicationDataPluginSupport_createData() {
  // Creates the bare sample; initializeDataEx is the function that can add a parameter record and
  // the defaults.
  return DISCBuiltinPlugin_createData<DISCBuiltinTopicPublicationData>("struct DISCBuiltinTopicPublicationData");
}

void DISCBuiltinTopicPublicationDataPluginSupport_deleteData(void *sample) {
  // The finalizer passed along is empty for this type, so a parameter record attached to the
  // sample is not released here.
  DISCBuiltinPlugin_deleteData<DISCBuiltinTopicPublicationData>(sample, &DISCBuiltinTopicPublicationDataPluginSupport_finalizeData);
}

// Reports success without touching the sample. A caller that needs cleared fields has to use
// initializeDataEx.
int DISCBuiltinTopicPublicationDataPluginSupport_initializeData(DISCBuiltinTopicPublicationData *) { return 1; }
// Nothing to undo, because initializeData sets nothing up; finalizeDataEx is the counterpart for
// samples with a parameter record.
void DISCBuiltinTopicPublicationDataPluginSupport_finalizeData(DISCBuiltinTopicPublicationData *) {}

int DISCBuiltinTopicPublicationDataPluginSupport_initializeDataEx(DISCBuiltinTopicPublicationData *sample, int allocate) {
  // The template argument and the name select the parameter record of this type.
  // setDefaultParameterValues is passed as the hook that fills it, so a new record starts with the
  // same defaults as a read.
  return DISCBuiltinEndpointData_initializeSample<PRESPsPublicationParameter>(
      sample, allocate, "struct PRESPsPublicationParameter", &DISCBuiltinTopicPublicationDataPluginSupport_setDefaultParameterValues);
}

void DISCBuiltinTopicPublicationDataPluginSupport_finalizeDataEx(DISCBuiltinTopicPublicationData *sample, int free) {
  // Pairs with initializeDataEx: the flag should match the allocate value used there, so that a
  // record supplied by the caller is not freed here.
  DISCBuiltinEndpointData_finalizeSample(sample, free);
}

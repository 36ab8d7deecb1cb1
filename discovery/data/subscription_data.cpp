// The subscription data's parameter list, defaults, key, compare, copy and print.
#include <cstring>

#include "cdr/type_print.h"
#include "discovery/data/builtin_plugin.h"
#include "discovery/data/builtin_stream.h"
#include "discovery/data/subscription_data.h"
#include "discovery/disc_log.h"
#include "platform/heap.h"
#include "types/type_object_assignability.h"

namespace {

// Turns a data reader's announcement into a parameter list and back, and gives samples their
// defaults, order, copies and printed form. The table SUBSCRIPTION_LIST connects these functions
// to the shared code: serialize and deserialize enter that code with the table, which calls back
// for the whole list, the defaults, one parameter or the closing step. Fields that readers and
// writers have in common go through the shared DISCBuiltinEndpointData functions, and those
// peculiar to readers are handled here. Buffers attached by a read belong to the endpoint's pools
// and must go back before the record is cleared for the next read.
constexpr uint32_t SUB = DISCLog_SUBMODULE_BUILTIN;
constexpr QEXNtpTime INFINITE_TIME = {0x7FFFFFFF, 0xFFFFFFFFu};
// The mask bit that keeps the security attributes off the wire.

const DISCBuiltinTopicSubscriptionData *asSample(const void *sample) {
  return static_cast<const DISCBuiltinTopicSubscriptionData *>(sample);
}

// Missing endpoint data gives a null pool set. Callers must allow for that: the serializer then
// works with limits of 0, and reading a content filter fails.
DISCBuiltinTopicSubscriptionDataPool *poolOf(PRESTypePluginEndpointData endpointData) {
  auto *epd = static_cast<DISCBuiltinTopicSubscriptionDataPluginEndpointData *>(endpointData);
  return epd != nullptr ? epd->pool : nullptr;
}

// Writes one parameter for each locator, so a list is a run of parameters with the same id. The
// serializer calls it twice per list: first for the plain form of each locator, then for the
// extended form of those that name encapsulations. Three locators, one of them with
// encapsulations, give three plain parameters and one extended one. An empty list writes nothing
// and succeeds.
template <typename List>
int writeLocators(QEXCdrStream *stream, const List &list, int32_t capacity, uint32_t parameterId,
                  bool encapsulationsOnly) {
  // The count comes from the record, and the capacity is passed in because unicast and multicast
  // lists differ in size. An impossible count fails before the loop can read past the array.
  if (list.count < 0 || list.count > capacity) return 0;
  for (int32_t i = 0; i < list.count; ++i) {
    const QEXNetioLocator *l = &list.locators[i];
    if (!encapsulationsOnly) {
      if (!DISCBuiltinTopicData_writeLocator(stream, l, parameterId)) return 0;
    } else if (l->encapsulationCount != 0 &&
               !DISCBuiltinTopicData_writeLocatorWithEncapsulations(stream, l, parameterId)) {
      return 0;
    }
  }
  return 1;
}

// The ids whose absence leaves a default that depends on the sender.
constexpr uint32_t TRACKED[] = {DISC_PID_EXPECTS_VIRTUAL_HB};

// Settles, once the list has been read, what the absence of a parameter means for this sender. Bit
// 0 of seen stands for the first entry of TRACKED, the virtual heartbeat id. The defaults set that
// field to 1, so it is the sender check here that turns it into 0 for other vendors; if the
// parameter did arrive, its value is kept.
void closeReception(void *sample, uint16_t sourceVendorId, uint32_t seen) {
  PRESPsSubscriptionParameter *p = static_cast<DISCBuiltinTopicSubscriptionData *>(sample)->parameter;
  // A sample that carries only a key has no settings to complete.
  if (p == nullptr) return;
  // Virtual heartbeats are this system's: another vendor's reader expects none. (The other
  // settings of this system have neutral defaults already.)
  if ((seen & 1u) == 0) p->expectsVirtualHB = DISCBuiltinTopicData_isOwnSender(sourceVendorId, p->vendorId) ? 1 : 0;
}

// The entries are positional. The number after TRACKED is its length, so an id added there needs a
// larger number here and a test of its own bit in closeReception.
const DISCBuiltinTopicDataMember SUBSCRIPTION_LIST = {
    &DISCBuiltinTopicSubscriptionDataPlugin_serializeParameters,
    &DISCBuiltinTopicSubscriptionDataPluginSupport_setDefaultParameterValues,
    &DISCBuiltinTopicData_openReception<DISCBuiltinTopicSubscriptionData>,
    &DISCBuiltinTopicSubscriptionDataPlugin_deserializeParameterValue,
    &closeReception,
    TRACKED,
    1,
    &DISCBuiltinTopicData_vendorIdOf<DISCBuiltinTopicSubscriptionData>,
};

}  // namespace

// Names the one member that the shared code cannot find by itself, because its name differs
// between readers and writers. The result refers to the fields of this record, so writes through
// it change the record, and it must not be used after the record is gone.
DISCBuiltinEndpointFields DISCBuiltinTopicSubscriptionData_getFields(DISCBuiltinTopicSubscriptionData *s) {
  return DISCBuiltinEndpointData_fieldsOf(s, &PRESPsSubscriptionParameter::subscriptionName);
}

// Returns the reader's content filter buffer first and leaves the rest to the shared code. The
// parameter record must exist, as it is used without a test; deserialize checks it before calling.
void DISCBuiltinTopicSubscriptionDataPool_releaseParameterBuffers(DISCBuiltinTopicSubscriptionDataPool *pool,
                                                          DISCBuiltinTopicSubscriptionData *sample) {
  PRESPsSubscriptionParameter *p = sample->parameter;
  DISCBuiltinTopicData_returnBuffer(pool->contentFilterPool, &p->contentFilterProperty.buffer);
  // The length must go to zero with the buffer, since the serializer and the comparison use it to
  // decide whether there is a filter.
  p->contentFilterProperty.maximum = p->contentFilterProperty.length = 0;
  DISCBuiltinEndpointFields fields = DISCBuiltinTopicSubscriptionData_getFields(sample);
  DISCBuiltinEndpointPools pools = DISCBuiltinTopicSubscriptionDataPool_getEndpointPools(pool);
  DISCBuiltinEndpointData_releaseBuffers(&fields, &pools);
}

// Pairs the common pools with the subscription name pool, as getFields does for the fields, so
// that the shared code sees both in the same form.
DISCBuiltinEndpointPools DISCBuiltinTopicSubscriptionDataPool_getEndpointPools(const DISCBuiltinTopicSubscriptionDataPool *pool) {
  return DISCBuiltinEndpointData_poolsOf(pool, pool->subscriptionNamePool);
}

// ---------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------
int DISCBuiltinTopicSubscriptionDataPlugin_serializeParameters(PRESTypePluginEndpointData endpointData,
                                                               const void *sample, QEXCdrStream *stream, int,
                                                               QEXEncapsulationId encapsulationId, int,
                                                               void *endpointPluginQos) {
  static const char *const METHOD = "DISCBuiltinTopicSubscriptionDataPlugin_serializeParameters";
  // The record is checked as a whole before the first byte is written, so a sample with only a
  // key, or one without a topic or type name, fails with the stream untouched.
  const DISCBuiltinTopicSubscriptionData *s = asSample(sample);
  const PRESPsSubscriptionParameter *p = s != nullptr ? s->parameter : nullptr;
  if (p == nullptr || stream == nullptr || p->topic == nullptr || p->typeName == nullptr) return 0;
  DISCBuiltinTopicSubscriptionDataPool *pool = poolOf(endpointData);
  // The two limits are handed to their writers by address as context, so they must stay alive
  // until the chain below has finished. Without a pool set they are 0.
  int32_t contentFilterLimit = pool != nullptr ? pool->contentFilterPropertyMaxLength : 0;
  int32_t propertyLimit = pool != nullptr ? pool->propertyListSerializedMaxLength : 0;
  // The cast is needed because getFields takes a record that may be changed, while serialization
  // receives a const one. The fields serve only the trailer at the end of the list.
  const DISCBuiltinEndpointFields fields =
      DISCBuiltinTopicSubscriptionData_getFields(const_cast<DISCBuiltinTopicSubscriptionData *>(s));
  // Binds the stream, encapsulation id and endpoint settings that stay the same for the whole
  // list. The context is null except for the content filter and property list, whose writers need
  // a size limit.
  auto value = [&](const void *v, PRESTypePluginSerializeFunction writer, uint32_t id, void *context = nullptr) {
    return DISCBuiltinTopicData_writeValue(stream, v, writer, id, context, encapsulationId, endpointPluginQos);
  };
  // The order of the chain is the order on the wire, and the first failure skips the rest, so a
  // result of 0 can leave a partial list in the stream. Empty members such as partitions,
  // properties, content filter and names are left out, and the receiver keeps its defaults for
  // them. Some policies are written twice under different ids: acknowledgment kind and direct
  // communication follow their policy separately, and the access scope gets its own parameter only
  // when it is highest offered. The extended locators come after the plain ones.
  const bool written =
      DISCBuiltinTopicData_writeGuid(stream, &s->guid, DISC_PID_ENDPOINT_GUID) &&
      writeLocators(stream, p->unicastLocator, PRES_LOCATOR_LIST_MAX_SIZE, DISC_PID_UNICAST_LOCATOR, false) &&
      writeLocators(stream, p->multicastLocator, PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE, DISC_PID_MULTICAST_LOCATOR,
                    false) &&
      PRESTypePlugin_serializeStringParameter(stream, p->topic, DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH,
                                              DISC_PID_TOPIC_NAME) &&
      PRESTypePlugin_serializeStringParameter(stream, p->typeName, DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH,
                                              DISC_PID_TYPE_NAME) &&
      value(&p->reliabilityQosPolicy, &DISCBuiltin_serializeReliabilityQosPolicy, DISC_PID_RELIABILITY) &&
      value(&p->reliabilityQosPolicy, &DISCBuiltin_serializeAcknowledgmentKind, DISC_PID_ACK_KIND) &&
      (p->contentFilterProperty.buffer == nullptr || p->contentFilterProperty.length == 0 ||
       value(&p->contentFilterProperty, &DISCBuiltin_serializeContentFilterProperty, DISC_PID_CONTENT_FILTER_PROPERTY,
             &contentFilterLimit)) &&
      DISCBuiltinTopicData_writeLong(stream, p->recvQueueSize, DISC_PID_RECV_QUEUE_SIZE) &&
      DISCBuiltinTopicData_writeTime(stream, &p->minimumSeparation, DISC_PID_TIME_BASED_FILTER) &&
      value(&p->livelinessQosPolicy, &DISCBuiltin_serializeLivelinessQosPolicy, DISC_PID_LIVELINESS) &&
      value(&p->durabilityQosPolicy, &DISCBuiltin_serializeDurabilityQosPolicy, DISC_PID_DURABILITY) &&
      value(&p->durabilityQosPolicy, &DISCBuiltin_serializeDirectCommunication, DISC_PID_DIRECT_COMMUNICATION) &&
      value(&p->ownershipQosPolicy, &DISCBuiltin_serializeOwnershipQosPolicy, DISC_PID_OWNERSHIP) &&
      value(&p->presentationQosPolicy, &DISCBuiltin_serializePresentationQosPolicy, DISC_PID_PRESENTATION) &&
      (p->presentationQosPolicy.accessScope != PRES_HIGHEST_OFFERED_PRESENTATION_QOS ||
       value(&p->presentationQosPolicy, &DISCBuiltin_serializePresentationAccessScope, DISC_PID_ACCESS_SCOPE)) &&
      value(&p->destinationOrderQosPolicy, &DISCBuiltin_serializeDestinationOrderQosPolicy,
            DISC_PID_DESTINATION_ORDER) &&
      value(&p->deadlineQosPolicy, &DISCBuiltin_serializeDeadlineQosPolicy, DISC_PID_DEADLINE) &&
      value(&p->latencyBudgetQosPolicy, &DISCBuiltin_serializeLatencyBudgetQosPolicy, DISC_PID_LATENCY_BUDGET) &&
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
      value(&p->virtualGuid, &DISCBuiltin_serializeEntityVirtualGuid, DISC_PID_ENTITY_VIRTUAL_GUID) &&
      value(&p->serviceQosPolicy, &DISCBuiltin_serializeServiceQosPolicy, DISC_PID_SERVICE_KIND) &&
      DISCBuiltinTopicData_writeOctetPair(stream, p->protocolVersion, DISC_PID_PROTOCOL_VERSION) &&
      DISCBuiltinTopicData_writeOctetPair(stream, p->vendorId, DISC_PID_VENDOR_ID) &&
      value(&p->productVersion, &DISCBuiltin_serializeProductVersion, DISC_PID_PRODUCT_VERSION) &&
      DISCBuiltinTopicData_writeBoolean(stream, p->disableAcks, DISC_PID_DISABLE_POSITIVE_ACKS) &&
      writeLocators(stream, p->unicastLocator, PRES_LOCATOR_LIST_MAX_SIZE, DISC_PID_UNICAST_LOCATOR_EX, true) &&
      writeLocators(stream, p->multicastLocator, PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE, DISC_PID_MULTICAST_LOCATOR_EX,
                    true) &&
      DISCBuiltinTopicData_writeBoolean(stream, p->expectsVirtualHB, DISC_PID_EXPECTS_VIRTUAL_HB) &&
      (p->subscriptionName.name == nullptr ||
       value(&p->subscriptionName, &DISCBuiltin_serializeEntityNameQosPolicyName, DISC_PID_ENTITY_NAME)) &&
      (p->subscriptionName.roleName == nullptr ||
       value(&p->subscriptionName, &DISCBuiltin_serializeEntityNameQosPolicyRole, DISC_PID_ROLE_NAME)) &&
      value(&p->typeConsistency, &DISCBuiltin_serializeTypeConsistencyEnforcementQosPolicy,
            DISC_PID_TYPE_CONSISTENCY) &&
      PRESTypePlugin_serializePrimitiveParameter(stream, &p->_propertyChangeEpoch, QEX_CDR_LONG_LONG_TYPE,
                                                 DISC_PID_PROPERTY_CHANGE_EPOCH) &&
      DISCBuiltinEndpointData_writeTrailer(stream, &fields, pool != nullptr ? pool->typeObjectMaxSerializedLength : 0,
                                           pool != nullptr ? pool->typeCodeMaxLength : 0, METHOD);
  return written ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------
void DISCBuiltinTopicSubscriptionDataPluginSupport_setDefaultParameterValues(void *sample) {
  // Prepares a record for the parameters that follow, because a parameter missing from the list
  // leaves its default in place. Both GUIDs are reset even when there is no parameter record.
  auto *s = static_cast<DISCBuiltinTopicSubscriptionData *>(sample);
  s->participantGuid = GUID_UNKNOWN;
  s->guid = GUID_UNKNOWN;
  PRESPsSubscriptionParameter *p = s->parameter;
  if (p == nullptr) return;
  // What a read keeps across the defaults.
  uint8_t typeId[PRES_TYPE_ID_LENGTH];
  // Saved by value here and put back after the record is cleared. A field that should survive the
  // defaults needs both steps.
  memcpy(typeId, p->typeId, sizeof typeId);
  const PRESTypeConsistencyEnforcementQosPolicy typeConsistency = p->typeConsistency;
  const int64_t epoch = p->_propertyChangeEpoch;
  // The two name pointers lead to buffers that stay with the record. Cleared along with the rest
  // they would be lost, and the next name would have nowhere to go.
  char *topic = p->topic;
  char *typeName = p->typeName;
  // This wipes the remaining pointers as well, including those to pool buffers. Such buffers must
  // have been given back before, which is why deserialize calls releaseParameterBuffers first.
  memset(p, 0, sizeof *p);
  memcpy(p->typeId, typeId, sizeof typeId);
  p->typeConsistency = typeConsistency;
  p->_propertyChangeEpoch = epoch;
  p->topic = topic;
  p->typeName = typeName;
  // Built after the saved values are back in place, so that it describes the record in its final
  // state; the shared defaults are then set through it.
  const DISCBuiltinEndpointFields fields = DISCBuiltinTopicSubscriptionData_getFields(s);
  DISCBuiltinEndpointData_setCommonDefaults(&fields);
  DISCBuiltinTopicData_clearLocators(&p->multicastLocator);
  // What a reader asks for if it says nothing about reliability. The record was cleared before, so
  // defaults other than zero have to be set from here on.
  p->reliabilityQosPolicy.kind = PRES_BEST_EFFORT_RELIABILITY_QOS;
  p->recvQueueSize = 1;
  // Thirty whole seconds with no fraction.
  p->destinationOrderQosPolicy.sourceTimestampTolerance = QEXNtpTime{30, 0};
  // Assumes a sender of this system for now; closeReception corrects it to 0 for another vendor
  // that did not send the parameter.
  p->expectsVirtualHB = 1;
}

int DISCBuiltinTopicSubscriptionDataPlugin_deserializeParameterValue(PRESTypePluginEndpointData endpointData,
                                                                     int *ok, void *sample, QEXCdrStream *stream,
                                                                     uint32_t parameterId, uint32_t, int, int,
                                                                     void *) {
  static const char *const METHOD = "DISCBuiltinTopicSubscriptionDataPlugin_deserializeParameterValue";
  *ok = 1;
  // Reads the value of one parameter at the stream's current position. Ids that only readers use,
  // or that need special care here, have a case of their own, and the others go to the shared
  // reader. A result of 0, mirrored in ok, reports a value that could not be read; a parameter
  // that is skipped counts as success.
  auto *s = static_cast<DISCBuiltinTopicSubscriptionData *>(sample);
  PRESPsSubscriptionParameter *p = s->parameter;
  if (p == nullptr) {
    *ok = 0;
    return 0;
  }
  // The switch uses the id in the form this helper returns, while the original value is kept for
  // the note about unknown parameters.
  const uint32_t id = DISCBuiltinTopicData_parameterId(parameterId);
  // Ids in the vendor range mean something only together with the vendor that sent them. If the
  // gate is closed the parameter is passed over without an error, so another vendor's extension
  // under the same number is not taken for one of these. The decision uses the vendor id as the
  // record holds it when the parameter arrives.
  if (id >= DISC_PID_VENDOR_RANGE && !DISCBuiltinTopicData_isVendorGateOpen(stream, p->vendorId)) return 1;
  DISCBuiltinTopicSubscriptionDataPool *pool = poolOf(endpointData);
  // Keeps ok and the return value the same and reduces any nonzero result to 1, so a helper that
  // returns 2 is still reported as 1.
  auto check = [&](int good) {
    *ok = good ? 1 : 0;
    return *ok;
  };
  switch (id) {
    case DISC_PID_TIME_BASED_FILTER:
      return check(MIGRtps_deserializeTime(nullptr, &p->minimumSeparation, stream));
    case DISC_PID_RECV_QUEUE_SIZE:
      return check(DISCBuiltinTopicData_readLong(stream, &p->recvQueueSize));
    // One locator arrives per parameter, so repeated parameters build up the list. The capacity is
    // passed along so that the helper can keep the list within its array.
    case DISC_PID_MULTICAST_LOCATOR:
      return check(DISCBuiltinTopicData_appendLocator(&p->multicastLocator, PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE,
                                                      stream, false, &s->guid, "multicast", METHOD));
    case DISC_PID_EXPECTS_INLINE_QOS: {
      // The byte is taken straight from the stream's position, so the size has to be checked
      // first. The position then moves on by one.
      if (!QEXCdrStream_checkSize(stream, 1)) return check(0);
      // Any nonzero byte counts as true: 2 on the wire is stored as 1, which keeps the later
      // comparison by subtraction meaningful.
      p->expectsInlineQos = *stream->_currentPosition++ != 0 ? 1 : 0;
      return 1;
    }
    case DISC_PID_UNICAST_LOCATOR_EX: {
      // The result has more than two meanings here: 0 is a failure, 1 means in addition that the
      // list is no longer empty, and other values succeed without touching the flag.
      int r = DISCBuiltinEndpointData_readLocatorWithEncapsulations(&p->unicastLocator, PRES_LOCATOR_LIST_MAX_SIZE,
                                                                    stream, &s->guid, "unicast", METHOD);
      // Must be decided before check reduces the result to 0 or 1, since the exact value matters
      // here.
      if (r == 1) p->unicastLocatorEmpty = 0;
      return check(r != 0);
    }
    // The same reading as for unicast, but there is no flag to maintain for an empty multicast
    // list, so the result can go straight to check.
    case DISC_PID_MULTICAST_LOCATOR_EX:
      return check(DISCBuiltinEndpointData_readLocatorWithEncapsulations(
          &p->multicastLocator, PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE, stream, &s->guid, "multicast", METHOD));
    case DISC_PID_EXPECTS_VIRTUAL_HB:
      return check(DISCBuiltin_deserializeExpectsVirtualHB(nullptr, &p->expectsVirtualHB, stream));
    // Arrives as a parameter of its own and refines the presentation policy already in the record;
    // the serializer sends it after that policy.
    case DISC_PID_ACCESS_SCOPE:
      return check(DISCBuiltin_deserializePresentationAccessScope(nullptr, &p->presentationQosPolicy, stream));
    case DISC_PID_DIRECT_COMMUNICATION:
      return check(DISCBuiltin_deserializeDirectCommunication(nullptr, &p->durabilityQosPolicy, stream));
    case DISC_PID_PROPERTY_CHANGE_EPOCH:
      // The fast read below is preceded by both steps: the position is moved to a multiple of 8,
      // then 8 bytes must remain. From position 12 the value is read at 16.
      if (!QEXCdrStream_align(stream, 8) || !QEXCdrStream_checkSize(stream, 8)) return check(0);
      QEXCdrStream_deserialize8ByteFast(stream, &p->_propertyChangeEpoch);
      return 1;
    case DISC_PID_TYPE_CONSISTENCY:
      return check(DISCBuiltin_deserializeTypeConsistencyEnforcementQosPolicy(nullptr, &p->typeConsistency, stream));
    case DISC_PID_CONTENT_FILTER_PROPERTY: {
      // The filter's strings need a buffer from the pool, so without a pool set the parameter
      // cannot be stored and the read fails.
      if (pool == nullptr) return check(0);
      PRESContentFilterProperty *cf = &p->contentFilterProperty;
      // If the list holds a second content filter, the buffer of the first goes back before
      // another is taken.
      DISCBuiltinTopicData_returnBuffer(pool->contentFilterPool, &cf->buffer);
      // An unreadable filter does not spoil the whole announcement. The failure is logged, the
      // pointers are cleared so that none refers to a half-read buffer, and the case still returns
      // 1 so that the remaining parameters are read.
      if (!DISCBuiltin_deserializeContentFilterProperty(pool->contentFilterPool, cf, stream)) {
        cf->contentFilterName = cf->relatedTopicName = cf->filterName = cf->filterExpression = cf->parameters =
            nullptr;
        cf->parameterCount = 0;
        DISC_logError(SUB, METHOD, &DISCLog_CONTENT_FILTER_UNREADABLE);
      }
      return 1;
    }
    default: {
      DISCBuiltinEndpointFields fields = DISCBuiltinTopicSubscriptionData_getFields(s);
      // Zero-initialized so that it holds defined values without a pool set; in that case the
      // shared reader gets a null pointer instead of this structure.
      DISCBuiltinEndpointPools pools{};
      if (pool != nullptr) pools = DISCBuiltinTopicSubscriptionDataPool_getEndpointPools(pool);
      // The return value says whether the id was known, and ok says whether its value could be
      // read. The two are separate, so a known parameter with a bad value is not noted as unknown.
      if (!DISCBuiltinEndpointData_readParameter(&fields, pool != nullptr ? &pools : nullptr, stream, id, ok,
                                                 METHOD)) {
        // Receives the parameter id as it arrived, not the form used in the switch. An unknown
        // parameter fails the read only if ok was set to 0.
        DISCBuiltinEndpointData_noteUnknownParameter(&fields, parameterId);
      }
      return *ok;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Compare, copy, print
// ---------------------------------------------------------------------------------------------
int DISCBuiltinTopicSubscriptionDataPluginSupport_compare(const DISCBuiltinTopicSubscriptionData *left,
                                                          const DISCBuiltinTopicSubscriptionData *right,
                                                          int logDifference) {
  static const char *const METHOD = "DISCBuiltinTopicSubscriptionDataPluginSupport_compare";
  // Holds the result of the latest comparison, so that the function can return the sign found by
  // the test that ended the chain.
  int c = 0;
  // Stores the result, logs the label if asked to, and returns true for a difference. Because the
  // tests are joined with a logical or, the first difference ends the comparison and at most one
  // label is logged. A queue size of 1 against 4 gives -3, and nothing after it is looked at.
  auto differs = [&](int result, const char *label) {
    c = result;
    if (c != 0 && logDifference) DISC_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, label);
    return c != 0;
  };
  // The key is compared first, so samples of different readers are told apart before the parameter
  // records are touched, and samples without such records can still be ordered.
  if (differs(MIGRtpsGuid_compare(&left->guid, &right->guid), "guid") ||
      differs(MIGRtpsGuid_compare(&left->participantGuid, &right->participantGuid), "participantGuid")) {
    return c;
  }
  const PRESPsSubscriptionParameter *l = left->parameter;
  const PRESPsSubscriptionParameter *r = right->parameter;
  // Two samples with only a key are equal at this point. If just one has a parameter record, the
  // one without it comes first: a null left side gives -1, a null right side 1.
  if (l == nullptr || r == nullptr) return l == r ? 0 : (l == nullptr ? -1 : 1);
  // Makes missing names comparable: strcmp runs only with two strings, and otherwise the presence
  // of each decides, so two missing names are equal.
  auto text = [](const char *a, const char *b) {
    return a != nullptr && b != nullptr ? strcmp(a, b) : DISCBuiltinTopicData_order(a != nullptr, b != nullptr);
  };
  auto time = [](const QEXNtpTime &a, const QEXNtpTime &b) { return DISCBuiltinTopicData_compareTime(&a, &b); };
  // Type objects can be tested for equality but not ordered. They differ if only one side has one
  // or if both have one and the contents are unequal; the chain then reports -1 whichever side is
  // which.
  bool typeObjectsDiffer = (l->typeObject == nullptr) != (r->typeObject == nullptr) ||
                           (l->typeObject != nullptr &&
                            !QEXCdrTypeObject_equalsNoLog(l->typeObject, r->typeObject));
  // Continues with the members one by one, so the order of the tests decides which difference is
  // reported. Content filters of length 0 on both sides count as equal without looking at their
  // other fields. A member added to the record needs a test here, or changes to it would go
  // unnoticed.
  if (differs(PRESLocatorQosPolicy_compare(&l->unicastLocator, &r->unicastLocator), "unicastLocator.policy") ||
      differs(PRESLocatorQosPolicy_compare(&l->multicastLocator, &r->multicastLocator), "multicastLocator") ||
      differs(text(l->topic, r->topic), "topic") || differs(text(l->typeName, r->typeName), "typeName") ||
      differs(l->reliabilityQosPolicy.kind - r->reliabilityQosPolicy.kind, "reliabilityQosPolicy.kind") ||
      differs(time(l->reliabilityQosPolicy.maxBlockingTime, r->reliabilityQosPolicy.maxBlockingTime),
              "reliabilityQosPolicy.maxBlockingTime") ||
      differs(l->reliabilityQosPolicy.acknowledgmentKind - r->reliabilityQosPolicy.acknowledgmentKind, "") ||
      differs(l->recvQueueSize - r->recvQueueSize, "recvQueueSize") ||
      differs(time(l->minimumSeparation, r->minimumSeparation), "minimumSeparation") ||
      differs(l->livelinessQosPolicy.kind - r->livelinessQosPolicy.kind, "livelinessQosPolicy.kind") ||
      differs(time(l->livelinessQosPolicy.leaseDuration, r->livelinessQosPolicy.leaseDuration),
              "livelinessQosPolicy.leaseDuration") ||
      differs(l->durabilityQosPolicy.kind - r->durabilityQosPolicy.kind, "durabilityQosPolicy.kind") ||
      differs(l->durabilityQosPolicy.direct_communication - r->durabilityQosPolicy.direct_communication,
              "durabilityQosPolicy.directCommunication") ||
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
      differs(DISCBuiltin_compareUserDataQosPolicy(&l->userDataQosPolicy, &r->userDataQosPolicy),
              "userDataQosPolicy") ||
      differs(DISCBuiltin_compareGroupDataQosPolicy(&l->groupDataQosPolicy, &r->groupDataQosPolicy),
              "groupDataQosPolicy") ||
      differs(DISCBuiltin_compareTopicDataQosPolicy(&l->topicDataQosPolicy, &r->topicDataQosPolicy),
              "topicDataQosPolicy") ||
      differs(l->contentFilterProperty.length == 0 && r->contentFilterProperty.length == 0
                  ? 0
                  : DISCBuiltin_compareContentFilterProperty(&l->contentFilterProperty, &r->contentFilterProperty),
              "contentFilterProperty") ||
      differs(DISCBuiltinTopicData_order(l->groupObjectID, r->groupObjectID), "") ||
      differs(DISCBuiltin_comparePropertyQosPolicy(&l->propertyQosPolicy, &r->propertyQosPolicy),
              "propertyQosPolicy") ||
      differs(DISCBuiltin_compareServiceQosPolicy(&l->serviceQosPolicy, &r->serviceQosPolicy), "serviceQosPolicy") ||
      differs(MIGRtpsGuid_compare(&l->virtualGuid, &r->virtualGuid), "virtualGuid") ||
      differs(l->protocolVersion - r->protocolVersion, "protocolVersion") ||
      differs(l->vendorId - r->vendorId, "vendorId") ||
      differs(PRESProductVersion_compare(&l->productVersion, &r->productVersion), "productVersion") ||
      differs(l->expectsInlineQos - r->expectsInlineQos, "expectsInlineQos") ||
      differs(l->disableAcks - r->disableAcks, "disableAcks") ||
      differs(l->expectsVirtualHB - r->expectsVirtualHB, "expectsVirtualHB") ||
      differs(PRESEntityNameQosPolicy_compare(&l->subscriptionName, &r->subscriptionName), "subscriptionName") ||
      differs(DISCBuiltin_compareTypeConsistencyEnforcementQosPolicy(&l->typeConsistency, &r->typeConsistency),
              "typeConsistency") ||
      differs(typeObjectsDiffer ? -1 : 0, "typeObject") ||
      differs(static_cast<int32_t>(static_cast<uint32_t>(l->_propertyChangeEpoch - r->_propertyChangeEpoch)),
              "_propertyChangeEpoch") ||
      differs(DISCBuiltinTopicData_order(l->securityAttributes, r->securityAttributes), "securityAttributes")) {
    return c;
  }
  return 0;
}

// Copies into a sample that already has its own parameter record and name buffers. Members with
// memory behind them go through helpers that may fail, and the others are assigned. A result of 0
// after the first test can leave the destination partly overwritten, so it should not be used
// then.
int DISCBuiltinTopicSubscriptionDataPlugin_copySample(PRESTypePluginEndpointData, void *destination,
                                                      const void *source) {
  auto *d = static_cast<DISCBuiltinTopicSubscriptionData *>(destination);
  const DISCBuiltinTopicSubscriptionData *s = asSample(source);
  // A sample with only a key cannot be copied this way: both sides need a parameter record.
  if (d == nullptr || s == nullptr || d->parameter == nullptr || s->parameter == nullptr) return 0;
  PRESPsSubscriptionParameter *dp = d->parameter;
  const PRESPsSubscriptionParameter *sp = s->parameter;
  d->guid = s->guid;
  d->participantGuid = s->participantGuid;
  if (!PRESLocatorQosPolicy_copy(&dp->unicastLocator, &sp->unicastLocator)) return 0;
  dp->unicastLocatorEmpty = sp->unicastLocatorEmpty;
  if (!PRESLocatorQosPolicy_copy(&dp->multicastLocator, &sp->multicastLocator)) return 0;
  // The names are copied into the destination's existing buffers, since the pointers are passed by
  // value and cannot be replaced. Assigning them instead would leave two records sharing one
  // buffer.
  if (!DISCBuiltinEndpointData_copyTopicName(dp->topic, sp->topic) ||
      !DISCBuiltinEndpointData_copyTopicName(dp->typeName, sp->typeName)) {
    return 0;
  }
  // The policies from here to the latency budget are copied by plain assignment; the members that
  // follow refer to sequences and need their own helpers.
  dp->reliabilityQosPolicy = sp->reliabilityQosPolicy;
  dp->recvQueueSize = sp->recvQueueSize;
  dp->minimumSeparation = sp->minimumSeparation;
  dp->livelinessQosPolicy = sp->livelinessQosPolicy;
  dp->durabilityQosPolicy = sp->durabilityQosPolicy;
  dp->ownershipQosPolicy = sp->ownershipQosPolicy;
  dp->presentationQosPolicy = sp->presentationQosPolicy;
  dp->destinationOrderQosPolicy = sp->destinationOrderQosPolicy;
  dp->deadlineQosPolicy = sp->deadlineQosPolicy;
  dp->latencyBudgetQosPolicy = sp->latencyBudgetQosPolicy;
  // The contents of these sequences are copied, not just their pointers, so each sample keeps its
  // own buffers. The first one that cannot be copied ends the call.
  if (!DISCBuiltinTopicData_copyOctets(&dp->userDataQosPolicy, &sp->userDataQosPolicy) ||
      !DISCBuiltinTopicData_copyOctets(&dp->groupDataQosPolicy, &sp->groupDataQosPolicy) ||
      !DISCBuiltinTopicData_copyOctets(&dp->topicDataQosPolicy, &sp->topicDataQosPolicy) ||
      !DISCBuiltinEndpointData_copyPartition(&dp->partitionQosPolicy, &sp->partitionQosPolicy)) {
    return 0;
  }
  // A source without a filter clears the destination's, so that an earlier filter does not remain.
  // The buffer pointer and its maximum are left alone on purpose of ownership: the buffer still
  // belongs to the destination and can be returned later.
  if (sp->contentFilterProperty.contentFilterName == nullptr && sp->contentFilterProperty.length == 0) {
    PRESContentFilterProperty *cf = &dp->contentFilterProperty;
    cf->contentFilterName = cf->relatedTopicName = cf->filterName = cf->filterExpression = cf->parameters = nullptr;
    cf->parameterCount = cf->length = 0;
  } else if (!DISCBuiltin_copyContentFilterProperty(&dp->contentFilterProperty, &sp->contentFilterProperty)) {
    return 0;
  }
  dp->groupObjectID = sp->groupObjectID;
  // Can fail like the other sequence copies, unlike the service policy and product version below,
  // whose helpers are called without a test.
  if (!DISCBuiltin_copyPropertyQosPolicy(&dp->propertyQosPolicy, &sp->propertyQosPolicy)) return 0;
  DISCBuiltin_copyServiceQosPolicy(&dp->serviceQosPolicy, &sp->serviceQosPolicy);
  dp->virtualGuid = sp->virtualGuid;
  dp->protocolVersion = sp->protocolVersion;
  dp->vendorId = sp->vendorId;
  DISCBuiltin_copyProductVersion(&dp->productVersion, &sp->productVersion);
  dp->expectsInlineQos = sp->expectsInlineQos;
  dp->disableAcks = sp->disableAcks;
  dp->expectsVirtualHB = sp->expectsVirtualHB;
  // Passes the address of each name pointer, unlike the topic and type names, so the helper can
  // change the pointer itself, for example when the source has no name.
  if (!DISCBuiltinTopicData_copyName(&dp->subscriptionName.name, sp->subscriptionName.name) ||
      !DISCBuiltinTopicData_copyName(&dp->subscriptionName.roleName, sp->subscriptionName.roleName)) {
    return 0;
  }
  dp->_propertyChangeEpoch = sp->_propertyChangeEpoch;
  dp->securityAttributes = sp->securityAttributes;
  return 1;
}

// Writes the sample to the log for diagnosis, with a heading at the given indent and the members
// one level deeper. It accepts a null sample.
void DISCBuiltinTopicSubscriptionDataPluginSupport_printData(const DISCBuiltinTopicSubscriptionData *sample,
                                                             const char *desc, int indent) {
  QEXCdrType_printIndent(indent);
  // With a null description the format holds no conversion, so the extra argument is ignored and
  // only the line break is printed.
  QEXLog_printf(desc != nullptr ? "%s:\n" : "\n", desc);
  // A sample with only a key is also printed as NULL; its GUIDs do not appear.
  if (sample == nullptr || sample->parameter == nullptr) {
    QEXLog_printf("NULL\n");
    return;
  }
  const PRESPsSubscriptionParameter *p = sample->parameter;
  const int in = indent + 1;
  MIGRtpsGuid_print(&sample->guid, "guid", in);
  MIGRtpsGuid_print(&sample->participantGuid, "participant guid", in);
  DISCBuiltinTopicData_printLocators(p->unicastLocator, "unicastLocator", in);
  DISCBuiltinTopicData_printLocators(p->multicastLocator, "multicastLocator", in);
  // A missing name is printed as an empty string, so the print helper gets a valid pointer.
  QEXCdrType_printString(p->topic != nullptr ? p->topic : "", "topic", in);
  QEXCdrType_printString(p->typeName != nullptr ? p->typeName : "", "type", in);
  DISCBuiltin_printReliabilityQosPolicy(&p->reliabilityQosPolicy, "reliabilityQosPolicy", in);
  QEXCdrType_printLong(&p->recvQueueSize, "recvQueueSize", in);
  QEXCdrType_printTime(&p->minimumSeparation, "minimumSeparation", in);
  DISCBuiltin_printLivelinessQosPolicy(&p->livelinessQosPolicy, "livelinessQosPolicy", in);
  DISCBuiltin_printDurabilityQosPolicy(&p->durabilityQosPolicy, "durabilityQosPolicy", in);
  DISCBuiltin_printOwnershipQosPolicy(&p->ownershipQosPolicy, "ownershipQosPolicy", in);
  DISCBuiltin_printPresentationQosPolicy(&p->presentationQosPolicy, "presentationQosPolicy", in);
  DISCBuiltin_printDestinationOrderQosPolicy(&p->destinationOrderQosPolicy, "destinationOrderQosPolicy", in);
  DISCBuiltin_printDeadlineQosPolicy(&p->deadlineQosPolicy, "deadlineQosPolicy", in);
  DISCBuiltin_printLatencyBudgetQosPolicy(&p->latencyBudgetQosPolicy, "latencyBudgetQosPolicy", in);
  DISCBuiltin_printUserDataQosPolicy(&p->userDataQosPolicy, "userDataQosPolicy", in);
  DISCBuiltin_printGroupDataQosPolicy(&p->groupDataQosPolicy, "groupDataQosPolicy", in);
  DISCBuiltin_printTopicDataQosPolicy(&p->topicDataQosPolicy, "topicDataQosPolicy", in);
  DISCBuiltin_printPartitionQosPolicy(&p->partitionQosPolicy, "partitionQosPolicy", in);
  DISCBuiltin_printContentFilterProperty(&p->contentFilterProperty, "content filter property", in);
  DISCBuiltin_printObjectId(&p->groupObjectID, "groupObjectID", in);
  DISCBuiltin_printPropertyQosPolicy(&p->propertyQosPolicy, "propertyQosPolicy", in);
  DISCBuiltin_printServiceQosPolicy(&p->serviceQosPolicy, "serviceQosPolicy", in);
  MIGRtpsGuid_print(&p->virtualGuid, "virtualGuid", in);
  QEXCdrType_printUnsignedShort(&p->protocolVersion, "protocolVersion", in);
  QEXCdrType_printUnsignedShort(&p->vendorId, "vendorId", in);
  DISCBuiltin_printProductVersion(&p->productVersion, "ProductVersion", in);
  QEXCdrType_printLong(&p->expectsInlineQos, "expectsInlineQos", in);
  QEXCdrType_printLong(&p->disableAcks, "disablePositiveAcks", in);
  QEXCdrType_printLong(&p->expectsVirtualHB, "expectsVirtualHB", in);
  DISCBuiltin_printEntityNameQosPolicy(&p->subscriptionName, "SubscriptionName", in);
}

// ---------------------------------------------------------------------------------------------
// The frame's operations of the subscription member
// ---------------------------------------------------------------------------------------------
int DISCBuiltinTopicSubscriptionDataPlugin_serialize(PRESTypePluginEndpointData endpointData, const void *sample,
                                                     QEXCdrStream *stream, int serializeEncapsulation,
                                                     QEXEncapsulationId encapsulationId, int serializeSample,
                                                     void *endpointPluginQos) {
  // The flags decide whether the encapsulation header, the sample or both are written; the list
  // itself comes back to serializeParameters through the table.
  return DISCBuiltinTopicData_serialize(&SUBSCRIPTION_LIST, endpointData, sample, stream, serializeEncapsulation,
                                        encapsulationId, serializeSample, endpointPluginQos);
}

int DISCBuiltinTopicSubscriptionDataPlugin_deserialize(PRESTypePluginEndpointData endpointData, void **sample, int *,
                                                       QEXCdrStream *stream, int deserializeEncapsulation,
                                                       int deserializeSample, void *endpointPluginQos) {
  // The caller passes the address of its sample pointer. A null address or a null sample ends up
  // as null here and is handed on in that form.
  auto *s = sample != nullptr ? static_cast<DISCBuiltinTopicSubscriptionData *>(*sample) : nullptr;
  // Preparation is needed only if the sample itself is to be read and has a record to hold it;
  // reading just the encapsulation leaves the record alone.
  if (deserializeSample && s != nullptr && s->parameter != nullptr) {
    // The defaults carry typeConsistency over from the previous content, so its kind has to be
    // reset here, or a record used again would show the kind of the reader before it.
    s->parameter->typeConsistency.kind = 0;
    s->parameter->durabilityQosPolicy.direct_communication = 1;
    // A sample read again gives its earlier buffers back first.
    if (DISCBuiltinTopicSubscriptionDataPool *pool = poolOf(endpointData); pool != nullptr) {
      // This has to come before the shared read, because the defaults clear the buffer pointers
      // and the pools could then no longer get their buffers back.
      DISCBuiltinTopicSubscriptionDataPool_releaseParameterBuffers(pool, s);
    }
  }
  return DISCBuiltinTopicData_deserialize(&SUBSCRIPTION_LIST, endpointData, s, stream, deserializeEncapsulation,
                                          deserializeSample, endpointPluginQos);
}

// The key is the reader's GUID, written under the same parameter id with which the full list
// begins. The endpoint data is not needed, since no limit applies to a GUID.
int DISCBuiltinTopicSubscriptionDataPlugin_serializeKey(PRESTypePluginEndpointData, const void *sample, QEXCdrStream *stream,
                                                        int serializeEncapsulation, QEXEncapsulationId, int serializeKey, void *) {
  return DISCBuiltinTopicData_serializeKeyOf<DISCBuiltinTopicSubscriptionData>(sample, DISC_PID_ENDPOINT_GUID, stream, serializeEncapsulation, serializeKey);
}

// Uses the same parameter id as serializeKey; the two must change together.
int DISCBuiltinTopicSubscriptionDataPlugin_deserializeKey(PRESTypePluginEndpointData, void **sample, int *, QEXCdrStream *stream,
                                                          int deserializeEncapsulation, int deserializeKey, void *) {
  return DISCBuiltinTopicData_deserializeKeyOf<DISCBuiltinTopicSubscriptionData>(&SUBSCRIPTION_LIST, sample, DISC_PID_ENDPOINT_GUID, stream, deserializeEncapsulation,
                                                                                 deserializeKey);
}

// Works from the serialized bytes alone, so a receiver can identify the instance before it has a
// sample. For the same reader it must agree with instanceToKeyHash, or one instance would be
// treated as two.
int DISCBuiltinTopicSubscriptionDataPlugin_serializedSampleToKeyHash(PRESTypePluginEndpointData, QEXCdrStream *stream,
                                                                     PRESTypePluginKeyHash *keyHash, int, void *) {
  return DISCBuiltinTopicData_serializedSampleToKeyHash(stream, keyHash, DISC_PID_ENDPOINT_GUID);
}

// The same hash as above, taken from the GUID of a sample in memory.
int DISCBuiltinTopicSubscriptionDataPlugin_instanceToKeyHash(PRESTypePluginEndpointData, PRESTypePluginKeyHash *keyHash,
                                                             const void *sample) {
  return DISCBuiltinTopicData_instanceToKeyHashOf<DISCBuiltinTopicSubscriptionData>(keyHash, sample);
}

// ---------------------------------------------------------------------------------------------
// Type support
// ---------------------------------------------------------------------------------------------
void *DISCBuiltinTopicSubscriptionDataPluginSupport_createData() {
  return DISCBuiltinPlugin_createData<DISCBuiltinTopicSubscriptionData>("struct DISCBuiltinTopicSubscriptionData");
}

// finalizeData is passed as the step to run before the memory is freed; it does nothing for this
// type, so attached buffers have to be returned beforehand.
void DISCBuiltinTopicSubscriptionDataPluginSupport_deleteData(void *sample) {
  DISCBuiltinPlugin_deleteData<DISCBuiltinTopicSubscriptionData>(sample, &DISCBuiltinTopicSubscriptionDataPluginSupport_finalizeData);
}

// There is nothing to prepare at this level, so it reports success without looking at the sample.
// The parameter record is the business of initializeDataEx.
int DISCBuiltinTopicSubscriptionDataPluginSupport_initializeData(DISCBuiltinTopicSubscriptionData *) { return 1; }
void DISCBuiltinTopicSubscriptionDataPluginSupport_finalizeData(DISCBuiltinTopicSubscriptionData *) {}

// The allocate flag tells the shared code whether to provide a parameter record. The defaults
// function is passed along to set its first values, and the type name identifies the allocation.
int DISCBuiltinTopicSubscriptionDataPluginSupport_initializeDataEx(DISCBuiltinTopicSubscriptionData *sample, int allocate) {
  return DISCBuiltinEndpointData_initializeSample<PRESPsSubscriptionParameter>(
      sample, allocate, "struct PRESPsSubscriptionParameter", &DISCBuiltinTopicSubscriptionDataPluginSupport_setDefaultParameterValues);
}

// Counterpart of initializeDataEx: the free flag should match the allocate flag used there, so
// that a record that came from elsewhere is not released here.
void DISCBuiltinTopicSubscriptionDataPluginSupport_finalizeDataEx(DISCBuiltinTopicSubscriptionData *sample, int free) {
  DISCBuiltinEndpointData_finalizeSample(sample, free);
}

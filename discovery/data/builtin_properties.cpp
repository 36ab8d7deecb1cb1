// The limit properties that the discovery plug-ins hand to their built-in endpoints, and the
// topic names of those endpoints, which applications may not use.
#include <cstdio>
#include <cstring>
#include <limits>

#include "discovery/data/builtin.h"
#include "discovery/disc_log.h"
#include "platform/heap.h"

const char *const DISC_BUILTIN_USER_DATA_MAX_LENGTH = "DiscBuiltinUserDataMaxLength";
const char *const DISC_BUILTIN_TOPIC_DATA_MAX_LENGTH = "DiscBuiltinTopicDataMaxLength";
const char *const DISC_BUILTIN_GROUP_DATA_MAX_LENGTH = "DiscBuiltinTopicGroupDataMaxLength";
const char *const DISC_BUILTIN_PARTITION_MAX_LENGTH = "DiscBuiltinPartitionMaxLength";
const char *const DISC_BUILTIN_TYPE_CODE_MAX_LENGTH = "DiscBuiltinTypeCodeMaxLength";
const char *const DISC_BUILTIN_PROPERTY_LIST_MAX_LENGTH = "DiscBuiltinPropertyListMaxLength";
const char *const DISC_BUILTIN_PROPERTY_STRING_MAX_LENGTH = "DiscBuiltinPropertyStringMaxLength";
const char *const DISC_BUILTIN_MAX_PARTITIONS = "DiscBuiltinMaxPartitions";
const char *const DISC_BUILTIN_CFT_PROPERTY_MAX_LENGTH = "DiscBuiltinCFTPropertyMaxLength";
const char *const DISC_BUILTIN_LOCATOR_FILTER_SEQ_MAX_LENGTH = "DiscBuiltinLocatorFilterSeqMaxLength";
const char *const DISC_BUILTIN_LOCATOR_FILTER_EXP_MAX_LENGTH = "DiscBuiltinLocatorFilterExpMaxLength";
const char *const DISC_BUILTIN_TYPE_OBJECT_MAX_SERIALIZED = "DiscBTOMSL";
const char *const DISC_BUILTIN_TYPE_OBJECT_SERIALIZED_THRESHOLD = "DiscBSTODAT";
const char *const DISC_BUILTIN_TYPE_OBJECT_MAX_DESERIALIZED = "DiscBTOMDL";
const char *const DISC_BUILTIN_TYPE_OBJECT_DESERIALIZED_THRESHOLD = "DiscBDTODAT";
const char *const DISC_BUILTIN_TRANSPORT_INFO_LIST_MAX_LENGTH = "DiscTransportInfoListMaxLength";
const char *const DISC_BUILTIN_IDENTITY_TOKEN_LENGTH = "DiscIdentityTokenLength";
const char *const DISC_BUILTIN_PERMISSIONS_TOKEN_LENGTH = "DiscPermissionsTokenLength";

namespace {

// Each value is printed into a slot of this many octets after its name.
constexpr size_t VALUE_SLOT = 32;

struct Limit {
  const char *name;
  int32_t value;
  const char *nameFailure;   // the message when the bounded print of the name falls short
  const char *valueFailure;  // the same for the value
};

// Allocates the string buffer and the entries for the limits; the string buffer stays in the
// policy on a later failure, for DISCBuiltin_deleteProperties.
int allocateList(PRESPropertyQosPolicy *q, const Limit *limits, uint32_t count, const char *method, uint32_t sub) {
  size_t size = 0;
  for (uint32_t i = 0; i < count; ++i) size += strlen(limits[i].name) + 1 + VALUE_SLOT;
  memset(q, 0, sizeof *q);
  if (QEXOsapiHeap_allocateString(&q->_string_buffer, size) == nullptr) {
    DISC_logError(sub, method, &QEX_LOG_CREATION_FAILURE_s, "string buffer");
    return 0;
  }
  q->_string_maximum = static_cast<uint32_t>(size);
  if (QEXOsapiHeap_allocateArray(&q->_buffer, count, "PRESProperty") == nullptr) {
    DISC_logError(sub, method, &QEX_LOG_CREATION_FAILURE_s, "property buffer");
    return 0;
  }
  q->_maximum = count;
  return 1;
}

// Appends one property: the name, then its value in decimal in the slot after it, never propagated.
// Bounded prints: a name or value that does not fit fails with the limit's own message.
int appendLimit(PRESPropertyQosPolicy *q, const Limit &limit, const char *method, uint32_t sub) {
  char *at = q->_string_buffer + q->_string_length;
  size_t left = q->_string_maximum + 1 - q->_string_length;
  int n = snprintf(at, left, "%s", limit.name);
  if (n < 0 || static_cast<size_t>(n) < strlen(limit.name) || static_cast<size_t>(n) >= left) {
    DISC_logError(sub, method, &QEX_LOG_ANY_FAILURE_s, limit.nameFailure);
    return 0;
  }
  char *value = at + n + 1;
  left -= static_cast<size_t>(n) + 1;
  int m = snprintf(value, left < VALUE_SLOT ? left : VALUE_SLOT, "%d", limit.value);
  if (m <= 0 || static_cast<size_t>(m) >= (left < VALUE_SLOT ? left : VALUE_SLOT)) {
    DISC_logError(sub, method, &QEX_LOG_ANY_FAILURE_s, limit.valueFailure);
    return 0;
  }
  PRESProperty *p = &q->_buffer[q->_length];
  p->name = at;
  p->value = value;
  p->propagate = 0;
  q->_string_length += static_cast<uint32_t>(n + 1 + VALUE_SLOT);
  q->_length += 1;
  return 1;
}

int buildList(PRESPropertyQosPolicy *q, const Limit *limits, uint32_t count, const char *method, uint32_t sub) {
  if (!allocateList(q, limits, count, method, sub)) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!appendLimit(q, limits[i], method, sub)) return 0;
  }
  return 1;
}

const char *const RESERVED_TOPIC_NAMES[] = {
    "DISCParticipant",  "DISCParticipantProxy",   "DISCParticipantState",  "DISCPublication",
    "DISCSubscription", "DISCPublicationsSecure", "DISCSubscriptionSecure",
};

}  // namespace

int DISCSimpleParticipantDiscoveryPlugin_createProperties(PRESPropertyQosPolicy *propertyQos,
                                                          int32_t userDataMaxLength, int32_t propertyListMaxLength,
                                                          int32_t propertyStringMaxLength,
                                                          int32_t transportInfoListMaxLength,
                                                          int32_t identityTokenLength,
                                                          int32_t permissionsTokenLength) {
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPlugin_createProperties";
  DISC_precondition(DISCLog_SUBMODULE_SPDP, METHOD, propertyQos == nullptr, "propertyQos == NULL", return 0);
  const Limit limits[] = {
      {DISC_BUILTIN_USER_DATA_MAX_LENGTH, userDataMaxLength, "snprintf user data max length property name",
       "snprintf user data max length property value"},
      {DISC_BUILTIN_PROPERTY_LIST_MAX_LENGTH, propertyListMaxLength, "snprintf property list max length property name",
       "snprintf property list max length property value"},
      {DISC_BUILTIN_PROPERTY_STRING_MAX_LENGTH, propertyStringMaxLength,
       "snprintf property string max length property name", "snprintf property string max length property value"},
      {DISC_BUILTIN_TRANSPORT_INFO_LIST_MAX_LENGTH, transportInfoListMaxLength,
       "snprintf transport info list max length property name",
       "snprintf transport info list max length property value"},
      {DISC_BUILTIN_IDENTITY_TOKEN_LENGTH, identityTokenLength, "snprintf identity token length property name",
       "snprintf identity token length property value"},
      {DISC_BUILTIN_PERMISSIONS_TOKEN_LENGTH, permissionsTokenLength,
       "snprintf permissions token length property name", "snprintf permissions token length property value"},
  };
  return buildList(propertyQos, limits, 6, METHOD, DISCLog_SUBMODULE_SPDP);
}

int DISCSimpleEndpointDiscoveryPlugin_createProperties(
    PRESPropertyQosPolicy *propertyQos, int32_t userDataMaxLength, int32_t groupDataMaxLength,
    int32_t topicDataMaxLength, int32_t, int32_t partitionMaxLength, int32_t contentFilterPropertyMaxLength,
    int32_t typeCodeMaxLength, int32_t typeObjectMaxSerializedLength, int32_t serializedTypeObjectThreshold,
    int32_t typeObjectMaxDeserializedLength, int32_t deserializedTypeObjectThreshold, int32_t propertyListMaxLength,
    int32_t propertyStringMaxLength, int32_t partitionCountMaxLength, int32_t locatorFilterCountMaxLength,
    int32_t locatorFilterExpressionMaxLength, int32_t endpointType) {
  static const char *const METHOD = "DISCSimpleEndpointDiscoveryPlugin_createProperties";
  DISC_precondition(DISCLog_SUBMODULE_SEDP, METHOD, propertyQos == nullptr, "propertyQos == NULL", return 0);
  auto limit = [](const char *name, int32_t value) { return Limit{name, value, name, name}; };
  if (endpointType == PRES_TYPEPLUGIN_ENDPOINT_WRITER) {
    const Limit limits[] = {
        limit(DISC_BUILTIN_USER_DATA_MAX_LENGTH, userDataMaxLength),
        limit(DISC_BUILTIN_TOPIC_DATA_MAX_LENGTH, topicDataMaxLength),
        limit(DISC_BUILTIN_GROUP_DATA_MAX_LENGTH, groupDataMaxLength),
        limit(DISC_BUILTIN_PARTITION_MAX_LENGTH, partitionMaxLength),
        limit(DISC_BUILTIN_TYPE_CODE_MAX_LENGTH, typeCodeMaxLength),
        limit(DISC_BUILTIN_PROPERTY_LIST_MAX_LENGTH, propertyListMaxLength),
        limit(DISC_BUILTIN_PROPERTY_STRING_MAX_LENGTH, propertyStringMaxLength),
        limit(DISC_BUILTIN_MAX_PARTITIONS, partitionCountMaxLength),
        limit(DISC_BUILTIN_LOCATOR_FILTER_SEQ_MAX_LENGTH, locatorFilterCountMaxLength),
        limit(DISC_BUILTIN_LOCATOR_FILTER_EXP_MAX_LENGTH, locatorFilterExpressionMaxLength),
        limit(DISC_BUILTIN_TYPE_OBJECT_MAX_SERIALIZED, typeObjectMaxSerializedLength),
        limit(DISC_BUILTIN_TYPE_OBJECT_SERIALIZED_THRESHOLD, serializedTypeObjectThreshold),
        limit(DISC_BUILTIN_TYPE_OBJECT_MAX_DESERIALIZED, typeObjectMaxDeserializedLength),
        limit(DISC_BUILTIN_TYPE_OBJECT_DESERIALIZED_THRESHOLD, deserializedTypeObjectThreshold),
    };
    return buildList(propertyQos, limits, 14, METHOD, DISCLog_SUBMODULE_SEDP);
  }
  if (endpointType == PRES_TYPEPLUGIN_ENDPOINT_READER) {
    const Limit limits[] = {
        limit(DISC_BUILTIN_USER_DATA_MAX_LENGTH, userDataMaxLength),
        limit(DISC_BUILTIN_TOPIC_DATA_MAX_LENGTH, topicDataMaxLength),
        limit(DISC_BUILTIN_GROUP_DATA_MAX_LENGTH, groupDataMaxLength),
        limit(DISC_BUILTIN_PARTITION_MAX_LENGTH, partitionMaxLength),
        limit(DISC_BUILTIN_TYPE_CODE_MAX_LENGTH, typeCodeMaxLength),
        limit(DISC_BUILTIN_PROPERTY_LIST_MAX_LENGTH, propertyListMaxLength),
        limit(DISC_BUILTIN_PROPERTY_STRING_MAX_LENGTH, propertyStringMaxLength),
        limit(DISC_BUILTIN_CFT_PROPERTY_MAX_LENGTH, contentFilterPropertyMaxLength),
        limit(DISC_BUILTIN_MAX_PARTITIONS, partitionCountMaxLength),
        limit(DISC_BUILTIN_TYPE_OBJECT_MAX_SERIALIZED, typeObjectMaxSerializedLength),
        limit(DISC_BUILTIN_TYPE_OBJECT_SERIALIZED_THRESHOLD, serializedTypeObjectThreshold),
        limit(DISC_BUILTIN_TYPE_OBJECT_MAX_DESERIALIZED, typeObjectMaxDeserializedLength),
        limit(DISC_BUILTIN_TYPE_OBJECT_DESERIALIZED_THRESHOLD, deserializedTypeObjectThreshold),
    };
    return buildList(propertyQos, limits, 13, METHOD, DISCLog_SUBMODULE_SEDP);
  }
  DISC_logError(DISCLog_SUBMODULE_SEDP, METHOD, &QEX_LOG_ANY_FAILURE_s, "Unknown endpoint type");
  return 0;
}

void DISCBuiltin_deleteProperties(PRESPropertyQosPolicy *propertyQos) {
  DISC_precondition(DISCLog_SUBMODULE_BUILTIN, "DISCBuiltin_deleteProperties", propertyQos == nullptr,
                    "propertyQos == NULL", return);
  if (propertyQos->_string_buffer != nullptr) QEXOsapiHeap_freeString(propertyQos->_string_buffer);
  if (propertyQos->_buffer != nullptr) QEXOsapiHeap_freeArray(propertyQos->_buffer);
  memset(propertyQos, 0, sizeof *propertyQos);
}

int32_t DISCBuiltin_twiceLimit(int32_t maximum) {
  if (maximum <= 0 || maximum > std::numeric_limits<int32_t>::max() / 2) return -1;
  return 2 * maximum;
}

int32_t DISCBuiltin_divideRoundingUp(int32_t dividend, int32_t divisor) {
  if (dividend <= 0) return -1;
  if (divisor <= 0) return dividend;
  return dividend / divisor + (dividend % divisor != 0 ? 1 : 0);
}

int32_t DISCBuiltin_initialWithin(int32_t initial, int32_t maximum) {
  return maximum >= 0 && initial > maximum ? maximum : initial;
}

void DISCBuiltin_setReaderLimits(PRESResourceLimitsQosPolicy *resourceLimits,
                                 PRESReaderResourceLimitsQosPolicy *readerResourceLimits,
                                 const DISCBuiltinReaderLimits &limits) {
  if (resourceLimits == nullptr || readerResourceLimits == nullptr) return;
  const int32_t twice = DISCBuiltin_twiceLimit(limits.maxInstances);
  resourceLimits->initialSamples = 1;
  resourceLimits->maxSamples = twice;
  resourceLimits->initialInstances = limits.initialInstances;
  resourceLimits->maxInstances = limits.maxInstances;
  resourceLimits->maxSamplesPerInstance = 1;
  PRESReaderResourceLimitsQosPolicy &r = *readerResourceLimits;
  r.maxSamplesPerRemoteWriter = limits.maxSamplesPerRemoteWriter;
  r.initialRemoteWriters = limits.initialRemoteWriters;
  r.maxRemoteWriters = limits.maxRemoteWriters;
  r.initialInfos = 1;
  r.maxInfos = twice;
  r.initialRemoteWritersPerInstance = limits.initialRemoteWritersPerInstance;
  r.maxRemoteWritersPerInstance = limits.maxRemoteWritersPerInstance;
  r.initialOutstandingReads = 1;
}

void DISCBuiltin_setWriterLimits(PRESResourceLimitsQosPolicy *resourceLimits, int32_t initial, int32_t maximum) {
  if (resourceLimits == nullptr) return;
  resourceLimits->initialSamples = initial;
  resourceLimits->maxSamples = maximum;
  resourceLimits->initialInstances = initial;
  resourceLimits->maxInstances = maximum;
  resourceLimits->maxSamplesPerInstance = 1;
}

int DISCBuiltin_isReservedTopicName(const char *topicName) {
  if (topicName == nullptr) return 0;
  for (const char *reserved : RESERVED_TOPIC_NAMES) {
    if (strcmp(topicName, reserved) == 0) return 1;
  }
  return 0;
}

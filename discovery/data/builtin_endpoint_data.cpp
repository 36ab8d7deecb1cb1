#include "discovery/data/builtin_endpoint_data.h"

#include <cstring>

#include "discovery/data/builtin_stream.h"
#include "discovery/disc_log.h"
#include "types/type_library.h"

namespace {

constexpr uint32_t SUB = DISCLog_SUBMODULE_BUILTIN;

// The product versions from which a sender's type code is read.
constexpr PRESProductVersion TYPE_CODE_FIRST_VERSION = {4, 2, 'd', 0};

int readName(char *buffer, QEXCdrStream *stream) {
  uint32_t used = 0;
  return buffer != nullptr &&
         DISCBuiltinStream_readStringInto(stream, buffer, DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH, &used);
}

int writeTypeObjectValue(PRESTypePluginEndpointData maximum, const void *value, QEXCdrStream *stream, int,
                         QEXEncapsulationId, int, void *) {
  const auto *typeObject = static_cast<const QEXCdrTypeObject *>(value);
  const int32_t limit = *static_cast<const int32_t *>(maximum);
  uint32_t size = QEXCdrTypeObject_getSerializedSampleSize(nullptr, 0, ENCAPSULATION_ID_PL_CDR_LE, 0, typeObject);
  if (limit <= 0 || size == 0 || size > static_cast<uint32_t>(limit)) return 0;
  return QEXCdrTypeObject_serialize(nullptr, typeObject, stream, 0, ENCAPSULATION_ID_PL_CDR_LE, 1, nullptr);
}

int writeTypeCodeValue(PRESTypePluginEndpointData maximum, const void *value, QEXCdrStream *stream, int,
                       QEXEncapsulationId, int, void *) {
  uint32_t limit = static_cast<uint32_t>(*static_cast<const int32_t *>(maximum));
  return QEXCdrTypeCode_serializeTypeCode(nullptr, static_cast<const QEXCdrTypeCode *>(value), stream, 0, 0, 1,
                                          &limit);
}

}  // namespace

int DISCBuiltinEndpointData_readParameter(const DISCBuiltinEndpointFields *f, const DISCBuiltinEndpointPools *pools,
                                          QEXCdrStream *stream, uint32_t id, int *ok, const char *method) {
  auto result = [&](int good) {
    *ok = good ? 1 : 0;
    return 1;
  };
  switch (id) {
    case DISC_PID_ENDPOINT_GUID:
      return result(MIGRtpsGuid_deserialize(nullptr, f->guid, stream));
    case DISC_PID_UNICAST_LOCATOR: {
      int r = DISCBuiltinTopicData_appendLocator(f->unicastLocator, PRES_LOCATOR_LIST_MAX_SIZE, stream, false, f->guid,
                                                 "unicast", method);
      if (r == 1) *f->unicastLocatorEmpty = 0;
      return result(r != 0);
    }
    case DISC_PID_TOPIC_NAME:
      return result(readName(f->topic, stream));
    case DISC_PID_TYPE_NAME:
      return result(readName(f->typeName, stream));
    case DISC_PID_GROUP_ENTITYID:
      return result(DISCBuiltin_deserializeObjectId(nullptr, f->groupObjectID, stream));
    case DISC_PID_RELIABILITY:
      return result(DISCBuiltin_deserializeReliabilityQosPolicy(nullptr, f->reliability, stream));
    case DISC_PID_ACK_KIND:
      return result(DISCBuiltin_deserializeAcknowledgmentKind(nullptr, f->reliability, stream));
    case DISC_PID_LIVELINESS:
      return result(DISCBuiltin_deserializeLivelinessQosPolicy(nullptr, f->liveliness, stream));
    case DISC_PID_DURABILITY:
      return result(DISCBuiltin_deserializeDurabilityQosPolicy(nullptr, f->durability, stream));
    case DISC_PID_OWNERSHIP:
      return result(DISCBuiltin_deserializeOwnershipQosPolicy(nullptr, f->ownership, stream));
    case DISC_PID_PRESENTATION:
      return result(DISCBuiltin_deserializePresentationQosPolicy(nullptr, f->presentation, stream));
    case DISC_PID_DEADLINE:
      return result(DISCBuiltin_deserializeDeadlineQosPolicy(nullptr, f->deadline, stream));
    case DISC_PID_DESTINATION_ORDER:
      return result(DISCBuiltin_deserializeDestinationOrderQosPolicy(nullptr, f->destinationOrder, stream));
    case DISC_PID_LATENCY_BUDGET:
      return result(DISCBuiltin_deserializeLatencyBudgetQosPolicy(nullptr, f->latencyBudget, stream));
    case DISC_PID_ENTITY_VIRTUAL_GUID:
      return result(DISCBuiltin_deserializeEntityVirtualGuid(nullptr, f->virtualGuid, stream));
    case DISC_PID_SERVICE_KIND:
      return result(DISCBuiltin_deserializeServiceQosPolicy(nullptr, f->service, stream));
    case DISC_PID_PROTOCOL_VERSION:
      return result(DISCBuiltinTopicData_readOctetPair(stream, f->protocolVersion));
    case DISC_PID_VENDOR_ID:
      return result(DISCBuiltinTopicData_readOctetPair(stream, f->vendorId));
    case DISC_PID_PRODUCT_VERSION:
      return result(DISCBuiltin_deserializeProductVersion(nullptr, f->productVersion, stream));
    case DISC_PID_DISABLE_POSITIVE_ACKS:
      return result(DISCBuiltin_deserializeDisablePositiveAcks(nullptr, f->disableAcks, stream));
    case DISC_PID_ENDPOINT_SECURITY_ATTRIBUTES:
      return result(DISCBuiltinStream_readUnsignedLong(stream, f->securityAttributes));
    case DISC_PID_USER_DATA:
    case DISC_PID_GROUP_DATA:
    case DISC_PID_TOPIC_DATA: {
      if (pools == nullptr) return result(0);
      PRESSequenceOctet *v = id == DISC_PID_USER_DATA ? f->userData : (id == DISC_PID_GROUP_DATA ? f->groupData : f->topicData);
      REDAFastBufferPool *pool =
          id == DISC_PID_USER_DATA ? pools->userData : (id == DISC_PID_GROUP_DATA ? pools->groupData : pools->topicData);
      DISCBuiltinTopicData_returnBuffer(pool, &v->_buffer);
      if (id == DISC_PID_USER_DATA) return result(DISCBuiltin_deserializeUserDataQosPolicy(pool, v, stream));
      if (id == DISC_PID_GROUP_DATA) return result(DISCBuiltin_deserializeGroupDataQosPolicy(pool, v, stream));
      return result(DISCBuiltin_deserializeTopicDataQosPolicy(pool, v, stream));
    }
    case DISC_PID_PARTITION:
      if (pools == nullptr) return result(0);
      DISCBuiltinTopicData_returnBuffer(pools->partition, &f->partition->str);
      return result(DISCBuiltin_deserializePartitionQosPolicy(pools->partition, f->partition, stream));
    case DISC_PID_PROPERTY_LIST:
      if (pools == nullptr) return result(0);
      DISCBuiltinTopicData_returnBuffer(pools->property, &f->property->_buffer);
      return result(DISCBuiltin_deserializePropertyQosPolicy(stream, f->property, pools->property,
                                                             pools->propertyListMaxLength,
                                                             pools->propertyStringMaxLength));
    case DISC_PID_ENTITY_NAME:
      if (pools == nullptr) return result(0);
      DISCBuiltinTopicData_returnBuffer(pools->name, &f->name->name);
      return result(DISCBuiltin_deserializeEntityNameQosPolicyName(pools->name, f->name, stream));
    case DISC_PID_ROLE_NAME:
      if (pools == nullptr) return result(0);
      DISCBuiltinTopicData_returnBuffer(pools->name, &f->name->roleName);
      return result(DISCBuiltin_deserializeEntityNameQosPolicyRole(pools->name, f->name, stream));
    case DISC_PID_TYPE_OBJECT: {
      QEXCdrTypeObjectFactory *factory = pools != nullptr ? pools->typeObjectFactory : nullptr;
      if (factory != nullptr && *f->typeObject != nullptr) {
        QEXCdrTypeObjectFactory_deleteTypeObject(factory, *f->typeObject);
      }
      *f->typeObject = nullptr;
      if (factory != nullptr) {
        *f->typeObject = QEXCdrTypeObjectFactory_deserializeTypeObject(factory, f->typeId, stream, nullptr, nullptr);
      }
      if (*f->typeObject == nullptr) DISC_logWarning(SUB, method, &DISCLog_TYPE_OBJECT_RECEIVE_PROBLEM);
      return result(1);
    }
    case DISC_PID_TYPE_CODE: {
      if (PRESProductVersion_compare(f->productVersion, &TYPE_CODE_FIRST_VERSION) < 0) return result(1);
      REDAFastBufferPool *pool = pools != nullptr ? pools->typeCode : nullptr;
      DISCBuiltinTopicData_returnBuffer(pool, f->typeCode);
      if (!QEXCdrTypeCode_deserializeTypeCode(nullptr, f->typeCode, stream, pool)) {
        *f->typeCode = nullptr;
        DISC_logWarning(SUB, method, &DISCLog_TYPE_CODE_RECEIVE_PROBLEM);
      }
      return result(1);
    }
    default:
      return 0;
  }
}

void DISCBuiltinEndpointData_noteUnknownParameter(const DISCBuiltinEndpointFields *fields, uint32_t parameterId) {
  if (DISCBuiltinTopicData_mustUnderstand(parameterId)) *fields->unknownMustUnderstandParameter = 1;
}

void DISCBuiltinEndpointData_releaseBuffers(const DISCBuiltinEndpointFields *f, const DISCBuiltinEndpointPools *pools) {
  DISCBuiltinTopicData_returnBuffer(pools->userData, &f->userData->_buffer);
  f->userData->_length = f->userData->_maximum = 0;
  DISCBuiltinTopicData_returnBuffer(pools->groupData, &f->groupData->_buffer);
  f->groupData->_length = f->groupData->_maximum = 0;
  DISCBuiltinTopicData_returnBuffer(pools->topicData, &f->topicData->_buffer);
  f->topicData->_length = f->topicData->_maximum = 0;
  DISCBuiltinTopicData_returnBuffer(pools->partition, &f->partition->str);
  f->partition->_length = f->partition->_maximum = 0;
  DISCBuiltinTopicData_returnBuffer(pools->typeCode, f->typeCode);
  if (*f->typeObject != nullptr && pools->typeObjectFactory != nullptr) {
    QEXCdrTypeObjectFactory_deleteTypeObject(pools->typeObjectFactory, *f->typeObject);
  }
  *f->typeObject = nullptr;
  DISCBuiltinTopicData_returnBuffer(pools->property, &f->property->_buffer);
  memset(f->property, 0, sizeof *f->property);
  DISCBuiltinTopicData_returnBuffer(pools->name, &f->name->name);
  DISCBuiltinTopicData_returnBuffer(pools->name, &f->name->roleName);
}

int DISCBuiltinEndpointData_writeTypeObject(QEXCdrStream *stream, const QEXCdrTypeObject *typeObject,
                                            int32_t maximumSerializedLength, const char *topic, const char *method) {
  if (typeObject == nullptr) return 1;
  uint32_t size = QEXCdrTypeObject_getSerializedSampleSize(nullptr, 0, ENCAPSULATION_ID_PL_CDR_LE, 0, typeObject);
  int32_t limit = maximumSerializedLength;
  if (DISCBuiltinTopicData_writeValue(stream, typeObject, &writeTypeObjectValue, DISC_PID_TYPE_OBJECT, &limit, 0,
                                      nullptr, (static_cast<uint64_t>(size) + 3) & ~3ull)) {
    return 1;
  }
  if (maximumSerializedLength == 0) {
    DISC_logLocal(SUB, method, &DISCLog_TYPE_OBJECT_NOT_SENT_s, topic != nullptr ? topic : "");
  } else {
    DISC_logWarning(SUB, method, &DISCLog_TYPE_OBJECT_SEND_PROBLEM_s, topic != nullptr ? topic : "");
  }
  return 1;
}

int DISCBuiltinEndpointData_writeTypeCode(QEXCdrStream *stream, const QEXCdrTypeCode *typeCode, int32_t maximumLength,
                                          const char *topic, const char *method) {
  if (typeCode == nullptr) return 1;
  uint8_t serializable = 0;
  if (!QEXCdrTypeCode_is_serializable(typeCode, &serializable) || !serializable) return 1;
  int32_t limit = maximumLength;
  if (limit > 0 && DISCBuiltinTopicData_writeValue(stream, typeCode, &writeTypeCodeValue, DISC_PID_TYPE_CODE, &limit,
                                                   0, nullptr)) {
    return 1;
  }
  if (maximumLength == 0) {
    DISC_logLocal(SUB, method, &DISCLog_TYPE_CODE_NOT_SENT_s, topic != nullptr ? topic : "");
  } else {
    DISC_logWarning(SUB, method, &DISCLog_TYPE_CODE_SEND_PROBLEM_s, topic != nullptr ? topic : "");
  }
  return 1;
}

int DISCBuiltinEndpointData_writeTrailer(QEXCdrStream *stream, const DISCBuiltinEndpointFields *f,
                                         int32_t typeObjectMaxSerializedLength, int32_t typeCodeMaxLength,
                                         const char *method) {
  constexpr uint32_t SECURITY_ATTRIBUTES_NOT_SENT = 0x40000000u;
  return DISCBuiltinEndpointData_writeTypeObject(stream, *f->typeObject, typeObjectMaxSerializedLength, f->topic,
                                                 method) &&
         DISCBuiltinEndpointData_writeTypeCode(stream, *f->typeCode, typeCodeMaxLength, f->topic, method) &&
         ((*f->securityAttributes & SECURITY_ATTRIBUTES_NOT_SENT) != 0 ||
          DISCBuiltinTopicData_writeLong(stream, static_cast<int32_t>(*f->securityAttributes),
                                         DISC_PID_ENDPOINT_SECURITY_ATTRIBUTES));
}

void DISCBuiltinEndpointData_setCommonDefaults(const DISCBuiltinEndpointFields *f) {
  constexpr QEXNtpTime INFINITE_TIME = {0x7FFFFFFF, 0xFFFFFFFFu};
  if (f->topic != nullptr) strcpy(f->topic, "DefaultTopic");
  if (f->typeName != nullptr) f->typeName[0] = 0;
  *f->unicastLocatorEmpty = 1;
  DISCBuiltinTopicData_clearLocators(f->unicastLocator);
  f->liveliness->leaseDuration = INFINITE_TIME;
  f->liveliness->assertionsPerLeaseDuration = 3;
  f->durability->direct_communication = 1;
  f->deadline->period = INFINITE_TIME;
  *f->protocolVersion = 0x0201;
  *f->vendorId = DISC_OWN_VENDOR_ID;
  *f->productVersion = PRESProductVersion{0, 0, '0', 0};
  *f->securityAttributes = PRES_ENDPOINT_SECURITY_ATTRIBUTES_UNSET;
}

int DISCBuiltinEndpointData_writeOctets(QEXCdrStream *stream, const PRESSequenceOctet *value,
                                        PRESTypePluginSerializeFunction writer, uint32_t parameterId) {
  if (value->_length == 0 || value->_buffer == nullptr) return 1;
  return DISCBuiltinTopicData_writeValue(stream, value, writer, parameterId, nullptr, 0, nullptr,
                                         DISCBuiltinTopicData_octetsBodySize(value));
}

bool DISCBuiltinEndpointData_copyTopicName(char *destination, const char *source) {
  if (destination == nullptr || source == nullptr) return false;
  const size_t n = strnlen(source, DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH);
  if (n + 1 > DISC_BUILTIN_ENTITY_NAME_MAX_LENGTH - 1) return false;
  memcpy(destination, source, n + 1);
  return true;
}

bool DISCBuiltinEndpointData_copyPartition(PRESPartitionQosPolicy *destination, const PRESPartitionQosPolicy *source) {
  if (destination->_maximum < source->_length) return false;
  if (source->_length > 0 && (destination->str == nullptr || source->str == nullptr)) return false;
  if (source->_length > 0) memcpy(destination->str, source->str, source->_length);
  if (destination->str != nullptr && source->_length < destination->_maximum) destination->str[source->_length] = 0;
  destination->_length = source->_length;
  return true;
}

uint32_t DISCBuiltinEndpointData_addParameter(uint64_t *at, uint32_t valueSize, bool extended) {
  const uint64_t before = *at;
  *at += DISCBuiltinTopicData_headerSize(static_cast<uint32_t>(*at), extended) + valueSize;
  *at = (*at + 3) & ~3ull;
  return static_cast<uint32_t>(*at - before);
}

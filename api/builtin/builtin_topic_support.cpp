// The machinery the built-in topic types share: pools sized from endpoint properties, buffer
// lending, heap keys and the key-only serialization of their plug-ins.
#include "api/builtin/builtin_topic_support.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "api/builtin/builtin_topic_key.h"
#include "api/seq/locator_seq.h"
#include "cdr/type_print.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/log.h"
#include "presentation/values/value_types.h"
#include "types/type_object_factory.h"

namespace {

constexpr uint32_t SUB = DDS_BUILTIN_TOPIC_SUBMODULE;
// The pools take buffer sizes as int32_t, so sizes computed in size_t are held to this limit
// before they are cast.
constexpr size_t POOL_SIZE_MAX = static_cast<size_t>(std::numeric_limits<int32_t>::max());

// Pool callback that constructs the locators of a new buffer in place. param is not an address: it
// carries the locator count itself, as DDS_BuiltinTopicSupport_createLocatorPoolI packed it.
int initializeLocators(void *buffer, void *param) {
  const auto count = static_cast<int32_t>(reinterpret_cast<intptr_t>(param));
  auto *locators = static_cast<DDS_Locator_t *>(buffer);
  for (int32_t i = 0; i < count; ++i) {
    new (&locators[i]) DDS_Locator_t();
  }
  return 1;
}

// Counterpart of initializeLocators, with the same count in param. It runs the destructors but
// frees no buffer memory, which belongs to the pool.
void finalizeLocators(void *buffer, void *param) {
  const auto count = static_cast<int32_t>(reinterpret_cast<intptr_t>(param));
  auto *locators = static_cast<DDS_Locator_t *>(buffer);
  for (int32_t i = 0; i < count; ++i) {
    locators[i].~DDS_Locator_t();
  }
}

}  // namespace

// Clears the caller's pointer after deleting, so a second call does nothing. The exception code is
// required by the factory call and is not looked at.
void DDS_BuiltinTopicSupport_deleteTypeCodeI(DDS_TypeCode **typeCode) {
  if (*typeCode == nullptr) return;
  DDS_ExceptionCode_t ex = 0;
  DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), *typeCode, &ex);
  *typeCode = nullptr;
}

// Follows the same rule as the type code's deletion: null is accepted, and the pointer is null
// afterwards.
void DDS_BuiltinTopicSupport_deleteTypeObjectI(DDS_TypeObject **type) {
  if (*type == nullptr) return;
  (void)QEXCdrTypeObjectFactory_deleteTypeObject(nullptr, *type);
  *type = nullptr;
}

// A missing type code still prints a line, indented like its surroundings, so the output shows
// that the field is empty.
void DDS_BuiltinTopicSupport_printTypeCodeI(const DDS_TypeCode *typeCode, int indent) {
  if (typeCode != nullptr) {
    DDS_ExceptionCode_t ex = 0;
    DDS_TypeCode_print_IDL(typeCode, static_cast<DDS_UnsignedLong>(indent), &ex);
  } else {
    QEXCdrType_printIndent(indent);
    QEXLog_printf("type_code: NULL\n");
  }
}

// Replaces both owned objects with deep copies; a null source leaves its destination null. The old
// objects are deleted before the sources are read, so a source must not be the object its
// destination already holds.
bool DDS_BuiltinTopicSupport_copyTypeI(DDS_TypeCode **typeCode, DDS_TypeObject **type, const DDS_TypeCode *srcTypeCode,
                                       DDS_TypeObject *srcType, const char *method) {
  DDS_BuiltinTopicSupport_deleteTypeCodeI(typeCode);
  if (srcTypeCode != nullptr) {
    DDS_ExceptionCode_t ex = 0;
    *typeCode = DDS_TypeCodeFactory_clone_tc(DDS_TypeCodeFactory_get_instance(), srcTypeCode, &ex);
    // Returning here leaves *typeCode null and *type still holding its old object, which the
    // caller goes on owning.
    if (*typeCode == nullptr) {
      DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "clone typecode");
      return false;
    }
  }
  DDS_BuiltinTopicSupport_deleteTypeObjectI(type);
  if (srcType != nullptr) {
    *type = QEXCdrTypeObjectFactory_copyTypeObject(nullptr, srcType, 1);
    // By now *typeCode already holds the new clone, so a failure here leaves the pair half
    // replaced and the caller must still delete the type code.
    if (*type == nullptr) {
      DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, "copy TypeObject");
      return false;
    }
  }
  return true;
}

PRESTypePluginEndpointData DDS_BuiltinTopicSupport_getDefaultEndpointDataI(PRESTypePluginEndpointData poolRecord) {
  if (poolRecord == nullptr) {
    return nullptr;
  }
  // Every pool record begins with the default endpoint data.
  return *static_cast<PRESTypePluginEndpointData *>(poolRecord);
}

// A missing endpoint info or property is not an error: the result is true with *value at 0, so
// callers must be ready for 0 as "no length given". False is kept for text that is present but
// unusable.
bool DDS_BuiltinTopicSupport_getEndpointLengthI(int32_t *value, const PRESTypePluginEndpointInfo *endpointInfo,
                                                const char *propertyName, const char *method) {
  *value = 0;
  if (endpointInfo == nullptr) {
    return true;
  }
  const char *text = PRESTypePluginAttributeListHelper_getPropertyValue(&endpointInfo->properties, propertyName);
  if (text == nullptr) {
    return true;
  }
  char *end = nullptr;
  // strtoll does not clear errno on success, so an earlier ERANGE would otherwise make a good
  // number look out of range.
  errno = 0;
  const long long parsed = std::strtoll(text, &end, 10);
  // Rejects text without digits, trailing characters ("12k"), negative numbers and values beyond
  // int32_t. "255" passes, "2147483648" does not, and *value stays 0 after a rejection.
  if (end == text || *end != '\0' || errno == ERANGE || parsed < 0 ||
      parsed > std::numeric_limits<int32_t>::max()) {
    DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, propertyName);
    return false;
  }
  *value = static_cast<int32_t>(parsed);
  return true;
}

// endpointInfo must not be null here, unlike in DDS_BuiltinTopicSupport_getEndpointLengthI.
void DDS_BuiltinTopicSupport_getPoolPropertyI(REDAFastBufferPoolProperty *property,
                                              const PRESTypePluginEndpointInfo *endpointInfo) {
  *property = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  const int32_t initial = endpointInfo->initialSamples;
  // At least one buffer is asked for, but the maximum wins: initial 0 with maximum 32 gives 1, and
  // initial 64 with maximum 32 gives 32.
  property->growth.initial = initial < 1 ? 1 : initial;
  property->growth.maximal = endpointInfo->maxSamples;
  // A negative maximum is not treated as a bound, so the initial count is left alone.
  if (property->growth.maximal >= 0 && property->growth.initial > property->growth.maximal) {
    property->growth.initial = property->growth.maximal;
  }
}

// Computes count * elementSize + extra within the pool limit: 4 elements of 16 bytes and 8 extra
// give 72. On false, *size is not written.
bool DDS_BuiltinTopicSupport_bufferSizeI(size_t *size, size_t count, size_t elementSize, size_t extra) {
  size_t product = 0;
  // The order matters: product is known to be within POOL_SIZE_MAX before it is subtracted from
  // it, so the subtraction cannot wrap around.
  if (!QEXOsapiHeap_multiplySize(count, elementSize, &product) || product > POOL_SIZE_MAX ||
      extra > POOL_SIZE_MAX - product) {
    return false;
  }
  *size = product + extra;
  return true;
}

// A builtin reader's pools are sized for its initial samples, most of which a participant never
// holds: each makes a page of buffers once the first is asked for and the rest as samples arrive,
// up to the same maximum.
bool DDS_BuiltinTopicSupport_createPoolI(REDAFastBufferPool **pool, size_t bufferSize, size_t alignment,
                                         const REDAFastBufferPoolProperty *property, const char *label,
                                         const char *method) {
  *pool = nullptr;
  // Turns down empty buffers, and sizes that the cast to int32_t below would change.
  if (bufferSize == 0 || bufferSize > POOL_SIZE_MAX) {
    DDSLog_error(SUB, method, &QEX_LOG_CREATION_FAILURE_s, label);
    return false;
  }
  *pool = REDAFastBufferPool_newOnDemand(static_cast<int32_t>(bufferSize), static_cast<int32_t>(alignment), property);
  if (*pool == nullptr) {
    DDSLog_error(SUB, method, &QEX_LOG_CREATION_FAILURE_s, label);
    return false;
  }
  return true;
}

// Makes a pool whose buffers are arrays of locatorCount constructed locators, so a borrower gets
// live objects and not raw memory. A count below 1 is an error, so a caller that needs no locators
// should not call this.
bool DDS_BuiltinTopicSupport_createLocatorPoolI(REDAFastBufferPool **pool, int32_t locatorCount,
                                                const REDAFastBufferPoolProperty *property, const char *label,
                                                const char *method) {
  *pool = nullptr;
  size_t size = 0;
  if (locatorCount < 1 ||
      !DDS_BuiltinTopicSupport_bufferSizeI(&size, static_cast<size_t>(locatorCount), sizeof(DDS_Locator_t), 0)) {
    DDSLog_error(SUB, method, &QEX_LOG_CREATION_FAILURE_s, label);
    return false;
  }
  // The count travels inside the pointer value, so there is no parameter object to keep alive as
  // long as the pool. Both callbacks get the same one, which makes the destroyed locators match
  // the constructed ones.
  void *param = reinterpret_cast<void *>(static_cast<intptr_t>(locatorCount));
  *pool = REDAFastBufferPool_newOnDemandWithNotification(static_cast<int32_t>(size), alignof(DDS_Locator_t),
                                                         initializeLocators, param, finalizeLocators, param, property);
  if (*pool == nullptr) {
    DDSLog_error(SUB, method, &QEX_LOG_CREATION_FAILURE_s, label);
    return false;
  }
  return true;
}

// Accepts a pool that was not made or is already deleted, so cleanup after a partly failed setup
// can call it for each pool.
void DDS_BuiltinTopicSupport_deletePoolI(REDAFastBufferPool **pool) {
  if (*pool != nullptr) {
    REDAFastBufferPool_delete(*pool);
    *pool = nullptr;
  }
}

// Counts whole elements, as the division rounds down: a buffer of 100 bytes holds 4 elements of
// 24. The result follows the pool's actual buffer size, and a missing pool has room for none.
int32_t DDS_BuiltinTopicSupport_getPoolCapacityI(const REDAFastBufferPool *pool, size_t elementSize) {
  if (pool == nullptr || elementSize == 0) {
    return 0;
  }
  return static_cast<int32_t>(static_cast<size_t>(REDAFastBufferPool_getBufferSize(pool)) / elementSize);
}

// Either returns true with complete endpoint data or false with *endpointData null, so the caller
// has nothing to release after a failure.
bool DDS_BuiltinTopicSupport_createEndpointDataI(
    PRESTypePluginEndpointData *endpointData, PRESTypePluginParticipantData participantData,
    const PRESTypePluginEndpointInfo *endpointInfo, PRESTypePluginDefaultCreateFunction createSample,
    PRESTypePluginDefaultDestroyFunction destroySample, PRESTypePluginDefaultCreateFunction createKey,
    PRESTypePluginDefaultDestroyFunction destroyKey,
    PRESTypePluginGetSerializedSampleMaxSizeFunction getSerializedSampleMaxSize) {
  *endpointData = PRESTypePluginDefaultEndpointData_newWithSampleFunctions(participantData, endpointInfo, createSample,
                                                                           destroySample, createKey, destroyKey);
  if (*endpointData == nullptr) {
    return false;
  }
  // The writer pool is made for writers alone; a reader's endpoint data is finished at this point.
  // If the pool fails, the data just made is deleted again.
  if (endpointInfo->endpointKind == PRES_TYPEPLUGIN_ENDPOINT_WRITER &&
      !PRESTypePluginDefaultEndpointData_createWriterPool(*endpointData, endpointInfo, getSerializedSampleMaxSize,
                                                          *endpointData, nullptr, nullptr)) {
    PRESTypePluginDefaultEndpointData_delete(*endpointData);
    *endpointData = nullptr;
    return false;
  }
  return true;
}

// Tells two failures apart: a pool that does not exist is logged as an error, a pool with no
// buffer to give as a warning about resources. In both cases *buffer is null.
bool DDS_BuiltinTopicSupport_takeBufferI(void **buffer, REDAFastBufferPool *pool, const char *nullPoolText,
                                         const char *resourceName, const char *method) {
  *buffer = nullptr;
  if (pool == nullptr) {
    DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, nullPoolText);
    return false;
  }
  *buffer = REDAFastBufferPool_getBuffer(pool);
  if (*buffer == nullptr) {
    DDSLog_warning(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, resourceName);
    return false;
  }
  return true;
}

void DDS_BuiltinTopicSupport_logFailureI(const char *text, const char *method) {
  DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, text);
}

// The string must have been taken from this same pool. The pointer is cleared afterwards, so
// giving back twice has no effect; without a pool, clearing is all that happens.
void DDS_BuiltinTopicSupport_giveBackStringI(char **string, REDAFastBufferPool *pool) {
  if (*string == nullptr) {
    return;
  }
  if (pool != nullptr) {
    REDAFastBufferPool_returnBuffer(pool, *string);
  }
  *string = nullptr;
}

// The words are zeroed before the key is handed out, so a new key has a defined value. The caller
// owns it and releases it with DDS_BuiltinTopicSupport_destroyKeyI.
DDS_BuiltinTopicKey_t *DDS_BuiltinTopicSupport_createKeyI() {
  DDS_BuiltinTopicKey_t *key = nullptr;
  if (QEXOsapiHeap_allocateStructure(&key, "DDS_BuiltinTopicKey_t") == nullptr) {
    return nullptr;
  }
  DDS_BuiltinTopicKey_initializeI(key);
  return key;
}

void DDS_BuiltinTopicSupport_destroyKeyI(DDS_BuiltinTopicKey_t *key) {
  if (key != nullptr) {
    QEXOsapiHeap_freeStructure(key);
  }
}

// Writes the encapsulation header, the key or both, as the two flags ask, and returns 0 on
// failure. key may be null when serializeKey is 0. The four words are copied as they lie in
// memory, 16 bytes in all.
int DDS_BuiltinTopicSupport_serializeKeyI(const DDS_BuiltinTopicKey_t *key, QEXCdrStream *stream,
                                          int serializeEncapsulation, int serializeKey) {
  DDSLog_precondition(SUB, "DDS_BuiltinTopicSupport_serializeKeyI", stream == ((void *)0), return 0);
  QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
  if (serializeEncapsulation) {
    if (!QEXCdrStream_serializeEncapsulationHeader(stream)) {
      return 0;
    }
    // Alignment after the header counts from the body's start; the returned origin is kept to undo
    // this at the end.
    origin = QEXCdrStream_resetAlignment(stream);
  }
  int ok = 1;
  if (serializeKey) {
    // The room is checked before the copy, as memcpy writes straight into the stream's buffer.
    // Failure sets ok and does not return, so the alignment below is still restored.
    if (key == nullptr || !QEXCdrStream_checkSize(stream, static_cast<int32_t>(sizeof(key->value)))) {
      ok = 0;
    } else {
      std::memcpy(QEXCdrStream_getCurrentPosition(stream), key->value, sizeof(key->value));
      QEXCdrStream_incrementCurrentPosition(stream, static_cast<int32_t>(sizeof(key->value)));
    }
  }
  if (serializeEncapsulation) {
    QEXCdrStream_restoreAlignment(stream, origin);
  }
  return ok;
}

// Mirrors DDS_BuiltinTopicSupport_serializeKeyI and needs the same two choices as were made when
// writing. A null key is allowed: the bytes are then passed over and not stored.
int DDS_BuiltinTopicSupport_deserializeKeyI(DDS_BuiltinTopicKey_t *key, QEXCdrStream *stream,
                                            int deserializeEncapsulation, int deserializeKey) {
  DDSLog_precondition(SUB, "DDS_BuiltinTopicSupport_deserializeKeyI", stream == ((void *)0), return 0);
  QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
  if (deserializeEncapsulation) {
    if (!QEXCdrStream_deserializeEncapsulationHeader(stream)) {
      return 0;
    }
    const uint16_t kind = stream->_encapsulationKind;
    // This return comes before the alignment is reset, so there is nothing to restore; the stream
    // has already moved past the header.
    if (kind > 3) {
      return 0;
    }
    origin = QEXCdrStream_resetAlignment(stream);
  }
  int ok = 1;
  if (deserializeKey) {
    if (!QEXCdrStream_checkSize(stream, 16)) {
      ok = 0;
    } else {
      if (key != nullptr) {
        std::memcpy(key->value, QEXCdrStream_getCurrentPosition(stream), sizeof(key->value));
      }
      // The position moves on even for a null key, so whatever follows the key is read from the
      // right place.
      QEXCdrStream_incrementCurrentPosition(stream, 16);
    }
  }
  if (deserializeEncapsulation) {
    QEXCdrStream_restoreAlignment(stream, origin);
  }
  return ok;
}

// The size depends on where writing starts, because each of the header's two 2-byte fields is
// padded to an even position. From 0 the result is 4 + 16 = 20; from 1 the position goes to 2, 4
// and 6, giving 5 + 16 = 21. Without encapsulation it is 16.
uint32_t DDS_BuiltinTopicSupport_getSerializedKeyMaxSizeI(int includeEncapsulation, uint32_t currentAlignment) {
  uint32_t position = currentAlignment;
  if (includeEncapsulation) {
    for (int field = 0; field < 2; ++field) {
      position += position % 2;
      position += 2;
    }
  }
  return position - currentAlignment + 16;
}

// Builds the hash in the RTPS type and then copies octets and length into the plug-in's own type.
// The words are big-endian here, so equal keys hash alike on hosts of either byte order.
int DDS_BuiltinTopicSupport_instanceToKeyHashI(PRESTypePluginKeyHash *keyHash, const DDS_BuiltinTopicKey_t *key) {
  DDSLog_precondition(SUB, "DDS_BuiltinTopicSupport_instanceToKeyHashI", keyHash == ((void *)0) || key == ((void *)0),
                      return 0);
  MIGRtpsKeyHash hash{};
  DDS_BuiltinTopicKey_to_mig_rtps_keyHashI(key, &hash);
  std::memcpy(keyHash->value, hash.value, sizeof(keyHash->value));
  keyHash->length = hash.length;
  return 1;
}

DDS_ReturnCode_t DDS_BuiltinTopicSupport_locatorsFromMulticastI(DDS_LocatorSeq *seq,
                                                                const PRESMulticastLocatorQosPolicy *src) {
  DDSLog_precondition(SUB, "DDS_BuiltinTopicSupport_locatorsFromMulticastI", seq == ((void *)0) || src == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  // Checked before the loop, because the count then bounds the indexing of both locator arrays.
  if (src->count < 0 || src->count > PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // The sequence conversion takes the general locator policy, so the multicast list is first
  // copied into one.
  PRESLocatorQosPolicy list{};
  list.count = src->count;
  for (int32_t i = 0; i < src->count; ++i) {
    list.locators[i] = src->locators[i];
  }
  return DDS_LocatorSeq_from_presentation_qos_policy(seq, &list);
}

// dst is written after the conversion has succeeded, so a failure leaves it unchanged. Entries of
// dst beyond the new count keep their old contents.
DDS_ReturnCode_t DDS_BuiltinTopicSupport_locatorsToMulticastI(const DDS_LocatorSeq *seq,
                                                              PRESMulticastLocatorQosPolicy *dst) {
  DDSLog_precondition(SUB, "DDS_BuiltinTopicSupport_locatorsToMulticastI", seq == ((void *)0) || dst == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  PRESLocatorQosPolicy list{};
  // The limit passed is the multicast list's own size, as the result has to fit into dst below.
  const DDS_ReturnCode_t rc = DDS_LocatorSeq_to_presentation_qos_policy(seq, &list, PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  dst->count = list.count;
  for (int32_t i = 0; i < list.count; ++i) {
    dst->locators[i] = list.locators[i];
  }
  return DDS_RETCODE_OK;
}

// Copies src into a buffer borrowed from pool and stores it in *dst, to be returned later with
// DDS_BuiltinTopicSupport_giveBackStringI. A null src succeeds without touching *dst, and so does
// each failure leave it alone.
bool DDS_BuiltinTopicSupport_lendNameI(char **dst, const char *src, REDAFastBufferPool *pool, const char *nullPoolText,
                                       const char *resourceName, const char *tooLongText, const char *method) {
  if (src == nullptr) {
    return true;
  }
  // The search for the terminator stops at the limit, so a longer name is not read to its end.
  // Reaching the limit means that text and terminator do not fit.
  const size_t length = strnlen(src, DDS_BUILTIN_TOPIC_NAME_BUFFER_SIZE);
  if (length >= static_cast<size_t>(DDS_BUILTIN_TOPIC_NAME_BUFFER_SIZE)) {
    DDS_BuiltinTopicSupport_logFailureI(tooLongText, method);
    return false;
  }
  void *buffer = nullptr;
  if (!DDS_BuiltinTopicSupport_takeBufferI(&buffer, pool, nullPoolText, resourceName, method)) {
    return false;
  }
  // The pool's buffers may be smaller than the general name limit, so the actual size is checked
  // too. The buffer must go back first, or the pool would have one fewer to lend.
  if (REDAFastBufferPool_getBufferSize(pool) < static_cast<int32_t>(length + 1)) {
    REDAFastBufferPool_returnBuffer(pool, buffer);
    DDS_BuiltinTopicSupport_logFailureI(tooLongText, method);
    return false;
  }
  std::memcpy(buffer, src, length + 1);
  *dst = static_cast<char *>(buffer);
  return true;
}

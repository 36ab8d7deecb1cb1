/*
 * Keeps the state a type plugin needs per participant and per endpoint: pools of samples and keys
 * for readers, pools of serialization buffers for writers, and a stream in which keys are
 * serialized for hashing. An endpoint is created first; the key stream and the writer pools are
 * added by later calls, and one delete releases everything the endpoint owns. For each sample a
 * writer takes a buffer with getBuffer and gives it back with returnBuffer. A hidden word in front
 * of the data tells the return path whether the memory came from a pool or from the heap.
 */
#include "cdr/endpoint_data.h"

#include <cstring>

#include "cdr/md5.h"
#include "containers/buffer_pool.h"
#include "platform/heap.h"

namespace {

// Takes the template by name and adds the address operator itself. At least one format argument
// must follow, because the comma before the variable arguments stays.
#define EPD_LOG(METHOD, TEMPLATE, ...)                                                                         \
  QEXLog_emit(QEXCdrLog_g_module, QEXCdrLog_SUBMODULE_TYPE_PLUGIN, QEXLog_LEVEL_ERROR, METHOD, &(TEMPLATE), \
              __VA_ARGS__)

// The buffer limit has one name for writers and another for readers;
// PRESTypePlugin_getPoolBufferMaxSize picks between them by endpoint kind.
const char *const kPoolBufferMaxSizeWriter = "dds.data_writer.history.memory_manager.fast_pool.pool_buffer_max_size";
const char *const kPoolBufferMaxSizeReader = "dds.data_reader.history.memory_manager.fast_pool.pool_buffer_max_size";
const char *const kInitialBuffers = "dds.data_writer.history.memory_manager.fast_pool.pool_initial_buffers";
const char *const kMaxBuffers = "dds.data_writer.history.memory_manager.fast_pool.pool_max_buffers";
const char *const kDynamicMaxBytes = "dds.data_writer.history.memory_manager.fast_pool.dynamic_memory_max_bytes";
const char *const kHistoryPlugin = "dds.data_writer.history.plugin_name";
const char *const kOdbcPlugin = "dds.data_writer.history.odbc_plugin.builtin";
const char *const kOdbcCacheInit = "dds.data_writer.history.odbc_plugin.builtin.sample_cache_init_size";

// This lies 1,024 below INT32_MAX, so rounding up to 4 and adding a 4-byte encapsulation header
// and the 4-byte hidden word still fit a signed 32-bit size. A maximum sample size that reaches it
// is treated as having no bound.
constexpr uint32_t kMaxBufferSize = 0x7FFFFBFF;

// The key-hash stream of a type whose key has no bound (its maximum key size is the largest
// buffer size): a key longer than this is serialized into a temporary buffer of its own size.
constexpr int64_t kUnboundedKeyStreamSize = 1024;

// The largest key-hash stream an endpoint keeps (a length word and 1,024 octets, the default key
// bound of the built-in keyed types). A larger maximum key size, or a larger pool-buffer property,
// would hold that much memory for the endpoint's whole life; a key that does not fit is serialized
// into a temporary buffer of its own size for the one hash instead.
constexpr int64_t kKeyStreamMaxSize = 1028;

// The hidden word in front of every buffer handed out by getBuffer.
constexpr int32_t kFromPool = -1;

PRESTypePluginDefaultEndpointData *asEndpointData(PRESTypePluginEndpointData p) {
  return static_cast<PRESTypePluginDefaultEndpointData *>(p);
}

// Clears the whole structure first, so that fields not named here are zero. A maximal of -1 stands
// for no limit, the value createWriterPool passes when nothing bounds the count.
REDAFastBufferPoolProperty poolProperty(int32_t initial, int32_t maximal) {
  REDAFastBufferPoolProperty property;
  memset(&property, 0, sizeof(property));
  property.growth.initial = initial;
  property.growth.maximal = maximal;
  property.growth.increment = -1;
  return property;
}

// A create function counts only together with the destroy function of the same style. A plain
// create with a parameterized destroy gives false, because destroyWith could not match what
// createInto had used.
bool hasSampleFunctions(const PRESTypePluginPool *pool) {
  return (pool->createSampleFnc != nullptr && pool->destroySampleFnc != nullptr) ||
         (pool->createSampleWithParamFnc != nullptr && pool->destroySampleWithParamFnc != nullptr);
}
bool hasKeyFunctions(const PRESTypePluginPool *pool) {
  return (pool->createKeyFnc != nullptr && pool->destroyKeyFnc != nullptr) ||
         (pool->createKeyWithParamFnc != nullptr && pool->destroyKeyWithParamFnc != nullptr);
}

// Makes an object through the plain function when there is one, else through the one with a
// parameter; 0 when that one fails or there is none.
int createInto(void **object, PRESTypePluginDefaultCreateFunction plain,
               PRESTypePluginDefaultCreateWithParamFunction withParam, void *param) {
  if (plain != nullptr) {
    *object = plain();
    return 1;
  }
  return withParam != nullptr && withParam(object, param) ? 1 : 0;
}

void *createWith(PRESTypePluginDefaultCreateFunction plain, PRESTypePluginDefaultCreateWithParamFunction withParam,
                 void *param) {
  void *object = nullptr;
  // Whatever a failing function may have left in object is discarded, so callers need to test for
  // null alone.
  return createInto(&object, plain, withParam, param) ? object : nullptr;
}

void destroyWith(PRESTypePluginDefaultDestroyFunction plain, PRESTypePluginDefaultDestroyWithParamFunction withParam,
                 void *param, void *object) {
  // Null is ignored, so a slot or temporary sample that was never filled can be passed in.
  if (object == nullptr) return;
  if (plain != nullptr) {
    plain(object);
  } else if (withParam != nullptr) {
    // The function gets the address of this local copy, so clearing it does not reach the caller's
    // pointer. That is why the finalizers below set their slot to null themselves.
    withParam(&object, param);
  }
}

// Slot initializers and finalizers of the sample and key pools: each slot holds one object pointer.
int initSampleSlot(void *slot, void *param) {
  // The parameter is the PRESTypePluginPool itself, so its function pointers must be set before
  // the slot pool is created: slots may be filled at once.
  PRESTypePluginPool *pool = static_cast<PRESTypePluginPool *>(param);
  return createInto(static_cast<void **>(slot), pool->createSampleFnc, pool->createSampleWithParamFnc,
                    pool->createSampleParam);
}
void finalizeSampleSlot(void *slot, void *param) {
  PRESTypePluginPool *pool = static_cast<PRESTypePluginPool *>(param);
  void **object = static_cast<void **>(slot);
  destroyWith(pool->destroySampleFnc, pool->destroySampleWithParamFnc, pool->destroySampleParam, *object);
  *object = nullptr;
}
int initKeySlot(void *slot, void *param) {
  PRESTypePluginPool *pool = static_cast<PRESTypePluginPool *>(param);
  return createInto(static_cast<void **>(slot), pool->createKeyFnc, pool->createKeyWithParamFnc,
                    pool->createKeyParam);
}
void finalizeKeySlot(void *slot, void *param) {
  PRESTypePluginPool *pool = static_cast<PRESTypePluginPool *>(param);
  void **object = static_cast<void **>(slot);
  destroyWith(pool->destroyKeyFnc, pool->destroyKeyWithParamFnc, pool->destroyKeyParam, *object);
  *object = nullptr;
}

// The index of an encapsulation in the writer pool, or -1.
int32_t encapsulationIndex(const PRESTypePluginPool *pool, QEXEncapsulationId id) {
  // A linear scan is enough, as createWriterPool allows at most 8 entries. Before that call the
  // count is not set up and nothing can be found.
  for (int32_t i = 0; i < pool->encapsulationCount; ++i) {
    if (pool->encapsulationId[i] == id) return i;
  }
  return -1;
}

// A decimal property as a signed 32-bit number (saturated; a text that is no number reads as 0);
// absent gives false and leaves the value.
bool decimalProperty(const PRESTypePluginAttributeList *list, const char *name, int32_t *value) {
  int v = 0;
  // -1 is the helper's answer for an absent property; leaving the value alone lets callers load
  // their default into it beforehand.
  if (PRESTypePluginAttributeListHelper_getPropertyValueAsInt(&v, list, name) == -1) return false;
  *value = v;
  return true;
}

// For example 5 becomes 8 and 8 stays 8. The sum is made in 64 bits, but the result is narrowed to
// 32, so callers must keep the input within that range.
int32_t roundUp4(int64_t v) { return static_cast<int32_t>((v + 3) & ~static_cast<int64_t>(3)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Participant data
// ---------------------------------------------------------------------------------------------
PRESTypePluginParticipantData PRESTypePluginDefaultParticipantData_new(
    const PRESTypePluginParticipantInfo *participantInfo) {
  static const char *const METHOD = "PRESTypePluginDefaultParticipantData_new";
  QEXCdr_precondition(METHOD, participantInfo == nullptr, return nullptr);
  PRESTypePluginDefaultParticipantData *pd = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&pd, "struct PRESTypePluginDefaultParticipantData", QEXCdrLog_g_module,
                                          QEXCdrLog_SUBMODULE_TYPE_PLUGIN, METHOD) == nullptr) {
    return nullptr;
  }
  const PRESTypePluginAttributeList *properties = &participantInfo->properties;
  const char *history = PRESTypePluginAttributeListHelper_getPropertyValue(properties, kHistoryPlugin);
  // The flag needs an exact match with the plugin name. createWriterPool falls back on it when the
  // endpoint has no history property of its own.
  pd->_isOdbcWriterHistory = (history != nullptr && strcmp(history, kOdbcPlugin) == 0) ? 1 : 0;
  // 32 stands unless the property is present; a negative property value becomes 0.
  int32_t cache = 32;
  if (decimalProperty(properties, kOdbcCacheInit, &cache) && cache < 0) cache = 0;
  pd->_odbcSampleCacheInitSize = cache;
  // The participant has no level above it to inherit from, hence the null defaults. Its result in
  // turn becomes the default for its endpoints.
  if (!PRESTypePluginSampleAssignabilityProperty_initialize(&pd->_sampleAssignability, properties, nullptr)) {
    EPD_LOG(METHOD, QEX_LOG_INIT_FAILURE_s, "sample assignability property");
    QEXOsapiHeap_freeStructure(pd);
    return nullptr;
  }
  return pd;
}

void PRESTypePluginDefaultParticipantData_delete(PRESTypePluginParticipantData participantData) {
  PRESTypePluginDefaultParticipantData *pd = static_cast<PRESTypePluginDefaultParticipantData *>(participantData);
  if (pd == nullptr) return;
  // The pool belongs to the participant data, so it has to go before the structure that holds its
  // pointer.
  if (pd->_participantPool != nullptr) {
    REDAFastBufferPool_delete(pd->_participantPool);
  }
  QEXOsapiHeap_freeStructure(pd);
}

// ---------------------------------------------------------------------------------------------
// Creation and deletion
// ---------------------------------------------------------------------------------------------
PRESTypePluginEndpointData PRESTypePluginDefaultEndpointData_new(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo,
    PRESTypePluginDefaultCreateFunction createSampleFnc, PRESTypePluginDefaultDestroyFunction destroySampleFnc,
    PRESTypePluginDefaultCreateFunction createKeyFnc, PRESTypePluginDefaultDestroyFunction destroyKeyFnc,
    PRESTypePluginDefaultCreateWithParamFunction createSampleWithParamFnc, void *createSampleParam,
    PRESTypePluginDefaultDestroyWithParamFunction destroySampleWithParamFnc, void *destroySampleParam,
    PRESTypePluginDefaultCreateWithParamFunction createKeyWithParamFnc, void *createKeyParam,
    PRESTypePluginDefaultDestroyWithParamFunction destroyKeyWithParamFnc, void *destroyKeyParam) {
  static const char *const METHOD = "PRESTypePluginDefaultEndpointData_new";
  QEXCdr_precondition(METHOD, endpointInfo == nullptr, return nullptr);
  PRESTypePluginDefaultEndpointData *epd = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&epd, "struct PRESTypePluginDefaultEndpointData", QEXCdrLog_g_module,
                                          QEXCdrLog_SUBMODULE_TYPE_PLUGIN, METHOD) == nullptr) {
    return nullptr;
  }
  // Zeroed padding and a fixed big-endian order make equal keys give equal bytes, and so equal
  // hashes, whatever the byte order of the host. The stream has no buffer until
  // createMD5StreamWithInfo gives it one.
  QEXCdrStream_init(&epd->_md5Stream);
  QEXCdrStream_setZeroOnAlign(&epd->_md5Stream, 1);
  QEXCdrStream_set(&epd->_md5Stream, nullptr, 0);
  QEXCdrStream_setEndian(&epd->_md5Stream, QEX_CDR_BIG_ENDIAN);

  PRESTypePluginPool *pool = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&pool, "struct PRESTypePluginPool", QEXCdrLog_g_module,
                                          QEXCdrLog_SUBMODULE_TYPE_PLUGIN, METHOD) == nullptr) {
    // The endpoint has no pool structure yet, so freeing the one allocation is enough. Once the
    // pool is attached below, later failures go through the full delete.
    QEXOsapiHeap_freeStructure(epd);
    return nullptr;
  }
  epd->_pool = pool;
  pool->createSampleFnc = createSampleFnc;
  pool->destroySampleFnc = destroySampleFnc;
  pool->createKeyFnc = createKeyFnc;
  pool->destroyKeyFnc = destroyKeyFnc;
  pool->createSampleWithParamFnc = createSampleWithParamFnc;
  pool->createSampleParam = createSampleParam;
  pool->destroySampleWithParamFnc = destroySampleWithParamFnc;
  pool->destroySampleParam = destroySampleParam;
  pool->createKeyWithParamFnc = createKeyWithParamFnc;
  pool->createKeyParam = createKeyParam;
  pool->destroyKeyWithParamFnc = destroyKeyWithParamFnc;
  pool->destroyKeyParam = destroyKeyParam;
  // getKey reads the endpoint kind and the instance counts from this copy when it makes the key
  // pool, long after this call has returned.
  pool->endpointInfo = *endpointInfo;

  // Writers, readers with a maximum of 0 samples and types without a complete create and destroy
  // pair get no sample pool; getSample then hands back null.
  if (endpointInfo->endpointKind == PRES_TYPEPLUGIN_ENDPOINT_READER && endpointInfo->maxSamples != 0 &&
      hasSampleFunctions(pool)) {
    REDAFastBufferPoolProperty property = poolProperty(endpointInfo->initialSamples, endpointInfo->maxSamples);
    // A pool element is just one pointer. The slot functions create the sample behind it and
    // destroy it again, with the pool structure as their parameter, so that structure must outlive
    // the pool.
    pool->samplePool = REDAFastBufferPool_newWithNotification(static_cast<int32_t>(sizeof(void *)),
                                                              static_cast<int32_t>(alignof(void *)), &initSampleSlot,
                                                              pool, &finalizeSampleSlot, pool, &property);
    if (pool->samplePool == nullptr) {
      EPD_LOG(METHOD, QEX_LOG_CREATION_FAILURE_s, "sample pool");
      PRESTypePluginDefaultEndpointData_delete(epd);
      return nullptr;
    }
  }
  // Kept by pointer and not released by the endpoint's delete. createWriterPool and getBuffer read
  // it later, so the participant data must outlive its endpoints.
  epd->_participantData = static_cast<PRESTypePluginDefaultParticipantData *>(participantData);
  // Settings the participant already read serve as defaults; without participant data there are
  // none.
  const PRESTypePluginSampleAssignabilityProperty *defaults =
      epd->_participantData != nullptr ? &epd->_participantData->_sampleAssignability : nullptr;
  if (!PRESTypePluginSampleAssignabilityProperty_initialize(&epd->_sampleAssignability, &endpointInfo->properties,
                                                            defaults)) {
    EPD_LOG(METHOD, QEX_LOG_INIT_FAILURE_s, "sample assignability property");
    PRESTypePluginDefaultEndpointData_delete(epd);
    return nullptr;
  }
  // When set, instanceToKeyHash uses MD5 even for keys that would fit the 16 bytes of the hash
  // directly.
  epd->forceMd5KeyHash = endpointInfo->forceMd5KeyHash;
  return epd;
}

// For types whose create and destroy functions take no parameter; the eight arguments of the
// parameterized style are passed as null.
PRESTypePluginEndpointData PRESTypePluginDefaultEndpointData_newWithSampleFunctions(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo,
    PRESTypePluginDefaultCreateFunction createSampleFnc, PRESTypePluginDefaultDestroyFunction destroySampleFnc,
    PRESTypePluginDefaultCreateFunction createKeyFnc, PRESTypePluginDefaultDestroyFunction destroyKeyFnc) {
  return PRESTypePluginDefaultEndpointData_new(participantData, endpointInfo, createSampleFnc, destroySampleFnc,
                                               createKeyFnc, destroyKeyFnc, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr);
}

// The counterpart for functions that carry a parameter. With the four plain functions null,
// createInto and destroyWith take the parameterized branch.
PRESTypePluginEndpointData PRESTypePluginDefaultEndpointData_newWithSampleParams(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo,
    PRESTypePluginDefaultCreateWithParamFunction createSampleWithParamFnc, void *createSampleParam,
    PRESTypePluginDefaultDestroyWithParamFunction destroySampleWithParamFnc, void *destroySampleParam,
    PRESTypePluginDefaultCreateWithParamFunction createKeyWithParamFnc, void *createKeyParam,
    PRESTypePluginDefaultDestroyWithParamFunction destroyKeyWithParamFnc, void *destroyKeyParam) {
  return PRESTypePluginDefaultEndpointData_new(participantData, endpointInfo, nullptr, nullptr, nullptr, nullptr,
                                               createSampleWithParamFnc, createSampleParam, destroySampleWithParamFnc,
                                               destroySampleParam, createKeyWithParamFnc, createKeyParam,
                                               destroyKeyWithParamFnc, destroyKeyParam);
}

// Releases in dependency order: the temporary sample and the slot pools need the functions stored
// in the pool structure, so that structure is freed after them and the endpoint last. It also
// cleans up endpoints whose creation stopped halfway, so members may still be null. Buffers and
// samples must have been returned before.
void PRESTypePluginDefaultEndpointData_delete(PRESTypePluginEndpointData endpointData) {
  PRESTypePluginDefaultEndpointData *epd = asEndpointData(endpointData);
  if (epd == nullptr) return;
  if (epd->_md5Stream._buffer != nullptr) {
    QEXOsapiHeap_freeBufferAligned(epd->_md5Stream._buffer);
  }
  QEXCdrStream_init(&epd->_md5Stream);
  QEXCdrStream_setZeroOnAlign(&epd->_md5Stream, 1);
  QEXCdrStream_set(&epd->_md5Stream, nullptr, 0);
  PRESTypePluginPool *pool = epd->_pool;
  if (pool != nullptr) {
    // This sample was made directly by createWith and is not a slot of the sample pool, so
    // deleting that pool would not release it.
    if (epd->_tempSample != nullptr) {
      destroyWith(pool->destroySampleFnc, pool->destroySampleWithParamFnc, pool->destroySampleParam,
                  epd->_tempSample);
      epd->_tempSample = nullptr;
    }
    REDAFastBufferPool_delete(pool->samplePool);
    REDAFastBufferPool_delete(pool->keyPool);
    if (pool->bufferPool != nullptr) {
      // The count is stored before the array is allocated, so it matches the array length here.
      // Entries with a threshold of 0 never received a pool.
      int32_t n = pool->encapsulationCount > 1 ? pool->encapsulationCount : 1;
      for (int32_t i = 0; i < n; ++i) {
        REDAFastBufferPool_delete(pool->bufferPool[i]);
      }
    }
    QEXOsapiHeap_freeArray(pool->bufferPool);
    QEXOsapiHeap_freeArray(pool->bufferPoolThreshold);
    QEXOsapiHeap_freeArray(pool->dynamicMemoryMaxBytes);
    QEXOsapiHeap_freeArray(pool->dynamicMemoryUsedBytes);
    QEXOsapiHeap_freeArray(pool->bufferBatchSize);
    QEXOsapiHeap_freeArray(pool->encapsulationId);
    QEXOsapiHeap_freeStructure(pool);
  }
  QEXOsapiHeap_freeStructure(epd);
}

// ---------------------------------------------------------------------------------------------
// Key-hash stream and key hashes
// ---------------------------------------------------------------------------------------------
int PRESTypePluginDefaultEndpointData_createMD5StreamWithInfo(PRESTypePluginEndpointData endpointData,
                                                              const PRESTypePluginEndpointInfo *endpointInfo,
                                                              uint32_t size) {
  static const char *const METHOD = "PRESTypePluginDefaultEndpointData_createMD5StreamWithInfo";
  PRESTypePluginDefaultEndpointData *epd = asEndpointData(endpointData);
  QEXCdr_precondition(METHOD, epd == nullptr, return 0);
  // Recorded before the early return, because instanceToKeyHash bases its choice between a copy
  // and MD5 on this maximum.
  epd->_serializedKeyMaxSize = size;
  // With size 0 no buffer is made; the call succeeds and the stream stays empty.
  if (size == 0) return 1;
  int64_t n = size;
  // The property value already includes 4 bytes for the header: a setting of 256 arrives here as
  // 260. -1 means that no limit applies.
  const int32_t fromProperty =
      endpointInfo != nullptr ? PRESTypePlugin_getPoolBufferMaxSize(&endpointInfo->properties, endpointInfo->endpointKind)
                              : -1;
  // A limit of 0 asks for no preallocation, but the stream still needs a buffer, so it gets a
  // single byte and longer keys take the temporary buffer.
  if (fromProperty == 0) {
    n = 1;
  } else if (fromProperty != -1) {
    n = fromProperty;
  } else if (size >= kMaxBufferSize) {
    n = kUnboundedKeyStreamSize;
  }
  // A property below -1 would give an unusable size, so the key's own maximum is used instead.
  if (n <= 0 || n > INT32_MAX) n = size;
  // The last limit applies to each of the sources above: a key maximum of 5,000 without a property
  // still gives a stream of 1,028 bytes.
  if (n > kKeyStreamMaxSize) n = kKeyStreamMaxSize;
  void *buffer = nullptr;
  if (QEXOsapiHeap_allocateBufferAligned(&buffer, static_cast<size_t>(n), 8) == nullptr) {
    EPD_LOG(METHOD, QEXOsapiHeap_LOG_NO_SPACE_ALIGNED_dd, static_cast<int>(n), 0);
    return 0;
  }
  // From here the stream owns the buffer. If creating the sample below fails, the buffer stays in
  // place until the endpoint is deleted.
  QEXCdrStream_set(&epd->_md5Stream, static_cast<char *>(buffer), static_cast<int32_t>(n));
  PRESTypePluginPool *pool = epd->_pool;
  epd->_tempSample = createWith(pool->createSampleFnc, pool->createSampleWithParamFnc, pool->createSampleParam);
  if (epd->_tempSample == nullptr) {
    EPD_LOG(METHOD, QEX_LOG_CREATION_FAILURE_s, "sample");
    return 0;
  }
  return 1;
}

// Without endpoint information no property is consulted, so the size argument and the two stream
// limits alone decide.
int PRESTypePluginDefaultEndpointData_createMD5Stream(PRESTypePluginEndpointData endpointData, uint32_t size) {
  return PRESTypePluginDefaultEndpointData_createMD5StreamWithInfo(endpointData, nullptr, size);
}

int PRESTypePluginDefaultEndpointData_instanceToKeyHash(PRESTypePluginEndpointData endpointData,
                                                        PRESTypePluginKeyHash *keyHash, const void *instance,
                                                        PRESTypePluginSerializeFunction serializeKeyFnc,
                                                        PRESTypePluginGetSerializedSampleSizeFunction
                                                            getSerializedSampleSizeFnc) {
  static const char *const METHOD = "PRESTypePluginDefaultEndpointData_instanceToKeyHash";
  PRESTypePluginDefaultEndpointData *epd = asEndpointData(endpointData);
  QEXCdr_precondition(METHOD, epd == nullptr || keyHash == nullptr || serializeKeyFnc == nullptr, return 0);
  QEXCdrStream *md5 = &epd->_md5Stream;
  // The stream is reused for each hash, so the position left by the previous key must be cleared.
  // Since it is shared, two hashes on one endpoint must not run at the same time.
  QEXCdrStream_resetPosition(md5);
  QEXCdrStream temp;
  QEXCdrStream *used = md5;
  void *tempBuffer = nullptr;
  // The endpoint's own stream is tried first and costs no allocation. When it has no buffer or the
  // key fails to serialize, the size function decides whether a second attempt is worthwhile;
  // without that function the call fails.
  if (md5->_buffer == nullptr || !serializeKeyFnc(epd, instance, md5, 0, 0, 1, nullptr)) {
    if (getSerializedSampleSizeFnc == nullptr) return 0;
    uint32_t size = getSerializedSampleSizeFnc(epd, 0, 0, 0, instance);
    // If the first attempt already reached the full reported size, lack of room was not the cause,
    // and a buffer of that size would fail again. With no stream buffer the difference is 0, so
    // any usable size passes this test.
    if (size == 0 || size > kMaxBufferSize ||
        static_cast<uint32_t>(md5->_currentPosition - md5->_buffer) >= size) {
      return 0;
    }
    if (QEXOsapiHeap_allocateBufferAligned(&tempBuffer, size, 8) == nullptr) {
      EPD_LOG(METHOD, QEXOsapiHeap_LOG_NO_SPACE_ALIGNED_dd, static_cast<int>(size), 8);
      return 0;
    }
    // The temporary stream needs the same padding and byte order as the endpoint's stream.
    // Otherwise one key would hash differently depending on which buffer it happened to use.
    QEXCdrStream_init(&temp);
    QEXCdrStream_setZeroOnAlign(&temp, 1);
    QEXCdrStream_set(&temp, static_cast<char *>(tempBuffer), static_cast<int32_t>(size));
    QEXCdrStream_setEndian(&temp, QEX_CDR_BIG_ENDIAN);
    if (!serializeKeyFnc(epd, instance, &temp, 0, 0, 1, nullptr)) {
      QEXOsapiHeap_freeBufferAligned(tempBuffer);
      return 0;
    }
    used = &temp;
  }
  // Cleared first because a short key is copied without filling the array: a 6-byte key is
  // followed by 10 zero bytes.
  memset(keyHash->value, 0, sizeof(keyHash->value));
  int32_t length = QEXCdrStream_getCurrentPositionOffset(used);
  // The declared maximum decides before the actual length: with a maximum of 20, even a 5-byte key
  // is hashed with MD5, so the method does not vary from key to key. The length test still catches
  // a key longer than 16 whose declared maximum was smaller.
  if (epd->_serializedKeyMaxSize > 16 || epd->forceMd5KeyHash || length > 16) {
    QEXCdrStream_computeMD5(used, keyHash->value);
  } else if (length > 0) {
    memcpy(keyHash->value, used->_buffer, static_cast<size_t>(length));
  }
  keyHash->length = 16;
  // Released only now, since used may point to the temporary stream until the hash has been taken.
  if (tempBuffer != nullptr) {
    QEXOsapiHeap_freeBufferAligned(tempBuffer);
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Writer buffer pools
// ---------------------------------------------------------------------------------------------
int32_t PRESTypePlugin_getPoolBufferMaxSize(const PRESTypePluginAttributeList *properties,
                                            PRESTypePluginEndpointKind endpointKind) {
  const char *name = endpointKind == PRES_TYPEPLUGIN_ENDPOINT_WRITER ? kPoolBufferMaxSizeWriter : kPoolBufferMaxSizeReader;
  // No property list gives the same answer as no limit.
  if (properties == nullptr) return -1;
  static const QEXEncapsulationId ids[2] = {ENCAPSULATION_ID_CDR_BE, ENCAPSULATION_ID_CDR_LE};
  // One value for big-endian and one for little-endian CDR, since the property may be given per
  // encapsulation. Both start as -1, no limit.
  int32_t values[2] = {-1, -1};
  if (!PRESTypePlugin_getEncapsulationPropertyValueAsInt(values, nullptr, name, properties, 2, ids)) {
    QEXLog_printf("error parsing property '%s'\n", name);
    return -1;
  }
  // With 100 for the first and 200 for the second, 100 is chosen and returned as 104 below. A
  // first value of -1 is no number to compare, so the second is taken.
  int32_t v = (values[0] != -1 && values[0] < values[1]) ? values[0] : values[1];
  // The 4 bytes are for the encapsulation header, and the sum stops at INT32_MAX instead of
  // overflowing. 0 and negative values keep their special meaning and pass through.
  if (v > 0) {
    return v > INT32_MAX - 4 ? INT32_MAX : v + 4;
  }
  return v;
}

namespace {

// The data size of one batch buffer for a sample size s (s includes the encapsulation header);
// 0 when the batch dimensions are inconsistent or the size would not fit 31 bits.
uint32_t batchDimension(const PRESTypePluginEndpointInfo *info, uint32_t s) {
  // Held in 64 bits so that the product of sample size and sample count cannot wrap before the
  // range check at the end.
  int64_t r;
  if (info->maxBatchDataBytes == -1) {
    if (info->maxSamplesPerBatch <= 0) return 0;
    // Without a byte limit the batch is sized by its sample count. For s = 13 and 10 samples, the
    // 9 data bytes round up to 12, which gives 120.
    r = static_cast<int64_t>(roundUp4(static_cast<int64_t>(s) - 4)) * info->maxSamplesPerBatch;
  } else if (info->maxBatchDataBytes == 0) {
    r = 0;
  } else if (info->enforceMaxBatchDataBytes == 0 && static_cast<uint32_t>(info->maxBatchDataBytes) < s) {
    // A limit that is not enforced gives way to a single sample larger than it: with a limit of
    // 100 and s = 504, the batch holds 500 data bytes.
    r = static_cast<int64_t>(s) - 4;
  } else {
    r = info->maxBatchDataBytes;
  }
  if (r <= 0 || r > kMaxBufferSize) return 0;
  return static_cast<uint32_t>(r);
}

}  // namespace

// Works in passes over the encapsulations: maximum sample sizes, thresholds, batch sizes, then the
// buffer sizes that build on them. The threshold array is both input and output: positive entries
// come back 4 larger, so the same array must not be passed through twice.
int PRESTypePlugin_configurePreallocatedBufferSizes(
    int32_t *maxBufferSizeOut, int32_t *preallocatedBufferSizesOut, uint32_t *batchSizesOut,
    uint32_t *serializedSampleMaxSizesOut, int32_t *bufferPoolThresholdArrayInOut,
    const PRESTypePluginDefaultParticipantData *participantData, const PRESTypePluginEndpointInfo *endpointInfo,
    PRESTypePluginGetSerializedSampleMaxSizeFunction getSerializedSampleMaxSizeFnc, void *getSerializedSampleMaxSizeParam,
    int useEncodedSize) {
  static const char *const METHOD = "PRESTypePlugin_configurePreallocatedBufferSizes";
  QEXCdr_precondition(METHOD,
                      bufferPoolThresholdArrayInOut == nullptr || endpointInfo == nullptr ||
                          getSerializedSampleMaxSizeFnc == nullptr || getSerializedSampleMaxSizeParam == nullptr,
                      return 0);
  int32_t count = endpointInfo->encapsulationCount == 0 ? 1 : endpointInfo->encapsulationCount;
  // The local arrays below and the one in createWriterPool have 8 entries, so a larger count would
  // write past them.
  QEXCdr_precondition(METHOD, count > (8), return 0);
  QEXCdr_precondition(METHOD, count < 0, return 0);
  uint32_t localBatch[8];
  uint32_t localMax[8];
  // Both outputs are optional for the caller, but later passes read them, so local arrays stand
  // in.
  if (batchSizesOut == nullptr) batchSizesOut = localBatch;
  if (serializedSampleMaxSizesOut == nullptr) serializedSampleMaxSizesOut = localMax;
  if (useEncodedSize) {
    QEXCdr_precondition(METHOD, participantData == nullptr, return 0);
    QEXCdr_precondition(METHOD, participantData->_participant == nullptr, return 0);
    QEXCdr_precondition(METHOD, participantData->_getEncodedSerializedSampleSize == nullptr, return 0);
  }
  for (int32_t i = 0; i < count; ++i) {
    QEXEncapsulationId id =
        endpointInfo->encapsulationCount == 0 ? ENCAPSULATION_ID_CDR_LE : endpointInfo->encapsulations[i].encapsulationId;
    batchSizesOut[i] = 0;
    uint32_t maxSize = getSerializedSampleMaxSizeFnc(getSerializedSampleMaxSizeParam, 1, id, 0);
    if (useEncodedSize) {
      // An encoding may enlarge the sample. Its size is computed from the rounded size, and the
      // larger of the two is kept.
      uint32_t rounded = static_cast<uint32_t>(roundUp4(maxSize));
      uint32_t e = participantData->_getEncodedSerializedSampleSize(participantData->_participant, rounded);
      if (e > maxSize) maxSize = e;
    }
    // Capped here so that the header and hidden word added later stay within a signed 32-bit size.
    if (maxSize > kMaxBufferSize) maxSize = kMaxBufferSize;
    serializedSampleMaxSizesOut[i] = maxSize;
  }
  for (int32_t i = 0; i < count; ++i) {
    // Makes room for the encapsulation header, since the sizes compared with the threshold include
    // it. 0 (no pool) and -1 (no limit) are markers, not sizes, and must not shift.
    if (bufferPoolThresholdArrayInOut[i] > 0) {
      bufferPoolThresholdArrayInOut[i] =
          bufferPoolThresholdArrayInOut[i] > INT32_MAX - 4 ? INT32_MAX : bufferPoolThresholdArrayInOut[i] + 4;
    }
  }
  if (endpointInfo->batchEnabled) {
    for (int32_t i = 0; i < count; ++i) {
      int32_t threshold = bufferPoolThresholdArrayInOut[i];
      // The smaller of maximum size and threshold. The negative test comes first because -1
      // converted to unsigned would be a huge number.
      uint32_t s = (threshold < 0 || serializedSampleMaxSizesOut[i] < static_cast<uint32_t>(threshold))
                       ? serializedSampleMaxSizesOut[i]
                       : static_cast<uint32_t>(threshold);
      batchSizesOut[i] = batchDimension(endpointInfo, s);
      if (batchSizesOut[i] == 0) {
        EPD_LOG(METHOD, QEX_LOG_CREATION_FAILURE_s, "writer buffer pool (inconsistent batch dimension values)");
        return 0;
      }
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    QEXCdr_precondition(METHOD, bufferPoolThresholdArrayInOut[i] < -1, return 0);
    int64_t preallocated = 0;
    // A threshold of 0 leaves the size at 0, which tells the caller that nothing is preallocated
    // for this encapsulation.
    if (bufferPoolThresholdArrayInOut[i] != 0) {
      int64_t bufferSize;
      if (!endpointInfo->batchEnabled) {
        bufferSize = serializedSampleMaxSizesOut[i];
        // A type maximum of 1000 with a property of 256 has a threshold of 260 here, so the buffer
        // is 260 bytes and 264 with the hidden word.
        if (bufferPoolThresholdArrayInOut[i] > 0 && bufferPoolThresholdArrayInOut[i] < bufferSize) {
          bufferSize = bufferPoolThresholdArrayInOut[i];
        }
      } else {
        // batchSizesOut counts data alone, so the encapsulation header is added here and the
        // hidden word just below.
        bufferSize = static_cast<int64_t>(batchSizesOut[i]) + 4;
      }
      preallocated = bufferSize + 4;
      if (preallocated > INT32_MAX) preallocated = INT32_MAX;
    }
    if (preallocatedBufferSizesOut != nullptr) {
      preallocatedBufferSizesOut[i] = static_cast<int32_t>(preallocated);
    }
    // Only ever raised, so the caller must set a starting value and can gather the largest size
    // over several calls.
    if (maxBufferSizeOut != nullptr && *maxBufferSizeOut < preallocated) {
      *maxBufferSizeOut = static_cast<int32_t>(preallocated);
    }
  }
  return 1;
}

// Adds the buffer pools to an existing writer endpoint. It settles thresholds, buffer sizes,
// counts and memory limits in that order, since each depends on those before, and makes the pools
// last. On failure it returns 0 and leaves the arrays already attached for the endpoint's delete.
int PRESTypePluginDefaultEndpointData_createWriterPool(
    PRESTypePluginEndpointData endpointData, const PRESTypePluginEndpointInfo *endpointInfo,
    PRESTypePluginGetSerializedSampleMaxSizeFunction getSerializedSampleMaxSizeFnc, void *getSerializedSampleMaxSizeParam,
    PRESTypePluginGetSerializedSampleSizeFunction getSerializedSampleSizeFnc, void *getSerializedSampleSizeParam) {
  static const char *const METHOD = "PRESTypePluginDefaultEndpointData_createWriterPool";
  PRESTypePluginDefaultEndpointData *epd = asEndpointData(endpointData);
  QEXCdr_precondition(METHOD, epd == nullptr || endpointInfo == nullptr || getSerializedSampleMaxSizeFnc == nullptr,
                      return 0);
  PRESTypePluginPool *pool = epd->_pool;
  const PRESTypePluginAttributeList *properties = &endpointInfo->properties;
  PRESTypePluginDefaultParticipantData *pd = epd->_participantData;

  // The writer's own history property decides when it is present; otherwise the participant's flag
  // does. Without participant data this stays false, which also protects the later read of pd.
  bool odbc = false;
  if (pd != nullptr) {
    const char *history = PRESTypePluginAttributeListHelper_getPropertyValue(properties, kHistoryPlugin);
    odbc = history != nullptr ? strcmp(history, kOdbcPlugin) == 0 : pd->_isOdbcWriterHistory != 0;
  }
  // A maximum of 0 samples is taken as no limit, -1.
  int32_t m = endpointInfo->maxSamples == 0 ? -1 : endpointInfo->maxSamples;

  int32_t count = endpointInfo->encapsulationCount == 0 ? 1 : endpointInfo->encapsulationCount;
  QEXCdr_precondition(METHOD, count > (8) || count < 0, return 0);
  // Stored before the arrays are allocated, because delete uses it as the length of the pool
  // array. A writer that names no encapsulation gets one entry, little-endian CDR.
  pool->encapsulationCount = count;
  if (QEXOsapiHeap_allocateArray(&pool->encapsulationId, static_cast<size_t>(count), "QEXEncapsulationId") == nullptr) {
    EPD_LOG(METHOD, QEX_LOG_ANY_FAILURE_s, "allocate encapsulations array");
    return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    pool->encapsulationId[i] = endpointInfo->encapsulationCount == 0 ? ENCAPSULATION_ID_CDR_LE
                                                                      : endpointInfo->encapsulations[i].encapsulationId;
  }
  uint32_t *maxSizes = nullptr;
  // The chain stops at the first failure. Arrays already stored in the pool are left to delete,
  // while maxSizes is local and must be freed here.
  bool allocated = QEXOsapiHeap_allocateArray(&pool->bufferPool, static_cast<size_t>(count), "REDAFastBufferPool *") &&
                   QEXOsapiHeap_allocateArray(&pool->bufferPoolThreshold, static_cast<size_t>(count), "int32_t") &&
                   QEXOsapiHeap_allocateArray(&pool->dynamicMemoryMaxBytes, static_cast<size_t>(count), "int32_t") &&
                   QEXOsapiHeap_allocateArray(&pool->dynamicMemoryUsedBytes, static_cast<size_t>(count), "int32_t") &&
                   QEXOsapiHeap_allocateArray(&pool->bufferBatchSize, static_cast<size_t>(count), "uint32_t") &&
                   QEXOsapiHeap_allocateArray(&maxSizes, static_cast<size_t>(count), "uint32_t");
  if (!allocated) {
    EPD_LOG(METHOD, QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, count, 4);
    QEXOsapiHeap_freeArray(maxSizes);
    return 0;
  }
  // These variables are declared before the first goto because C++ does not allow a jump past an
  // initialized variable into its scope.
  int ok = 0;
  int32_t preallocated[8] = {};
  int32_t i = 0;
  int32_t initial = 0;
  bool initialGiven = false;
  int thresholdSet = 0;
  for (i = 0; i < count; ++i) {
    // -1 is the default: every sample uses a pool buffer of the maximum size.
    pool->bufferPoolThreshold[i] = -1;
    pool->dynamicMemoryUsedBytes[i] = 0;
  }
  if (!PRESTypePlugin_getEncapsulationPropertyValueAsInt(pool->bufferPoolThreshold, &thresholdSet,
                                                         kPoolBufferMaxSizeWriter, properties, count,
                                                         pool->encapsulationId)) {
    QEXLog_printf("error parsing property '%s'\n", kPoolBufferMaxSizeWriter);
    goto done;
  }
  // A type without a bound (a sequence or a string of unlimited length) has the largest buffer size
  // as its maximum: no pool preallocates buffers of that size. Unless a threshold says otherwise,
  // such a writer allocates the buffer of each sample to that sample's size.
  if (!thresholdSet && endpointInfo->batchEnabled != 1 && getSerializedSampleSizeFnc != nullptr) {
    void *param = getSerializedSampleMaxSizeParam != nullptr ? getSerializedSampleMaxSizeParam : epd;
    for (i = 0; i < count; ++i) {
      if (getSerializedSampleMaxSizeFnc(param, 1, pool->encapsulationId[i], 0) >= kMaxBufferSize) {
        pool->bufferPoolThreshold[i] = 0;
      }
    }
  }
  for (i = 0; i < count; ++i) {
    // With any other threshold getBuffer has to measure a sample to choose between pool and heap,
    // which is impossible without the size function.
    if (pool->bufferPoolThreshold[i] != -1 && getSerializedSampleSizeFnc == nullptr) {
      EPD_LOG(METHOD, QEX_LOG_CREATION_FAILURE_s,
              "writer buffer pool (getSerializedSampleSizeFnc not provided but bufferPoolThreshold != UNLIMITED)");
      goto done;
    }
  }
  pool->getSerializedSampleSizeFnc = getSerializedSampleSizeFnc;
  // A size function given without a parameter receives the endpoint data itself.
  pool->getSerializedSampleSizeParam =
      (getSerializedSampleSizeParam == nullptr && getSerializedSampleSizeFnc != nullptr) ? epd
                                                                                         : getSerializedSampleSizeParam;
  if (!PRESTypePlugin_configurePreallocatedBufferSizes(
          nullptr, preallocated, pool->bufferBatchSize, maxSizes, pool->bufferPoolThreshold, pd, endpointInfo,
          getSerializedSampleMaxSizeFnc, getSerializedSampleMaxSizeParam != nullptr ? getSerializedSampleMaxSizeParam : epd,
          pd != nullptr && pd->_getEncodedSerializedSampleSize != nullptr)) {
    goto done;
  }
  // With batching a buffer holds a whole batch, so the counts come from batches instead of
  // samples. A bounded maximum gets one buffer more: 4 batches give 5 buffers.
  if (endpointInfo->batchEnabled == 1) {
    initial = endpointInfo->initialBatches;
    m = endpointInfo->maxBatches;
    if (m > 0) m += 1;
  } else {
    initial = endpointInfo->initialSamples;
  }
  if (odbc) {
    // This history has no maximum count, and its initial count follows the sample cache plus one:
    // 32 gives 33. The endpoint's property overrides the participant's value, and a negative one
    // counts as 0, which still leaves one buffer.
    m = -1;
    int32_t cache = pd->_odbcSampleCacheInitSize;
    if (decimalProperty(properties, kOdbcCacheInit, &cache) && cache < 0) cache = 0;
    initial = cache < INT32_MAX ? cache + 1 : cache;
  }
  // Buffers the application asked for by count are made at once; an initial count that is the
  // writer's initial samples comes as they are written (only the buffers that fit in a page at
  // first): a writer of large samples, a participant's announcers among them, would otherwise hold
  // all of them from its creation.
  initialGiven = decimalProperty(properties, kInitialBuffers, &initial) || odbc;
  // Checked after the property was read, so it catches a bad property as well as an initial count
  // of 0 from the endpoint information.
  if (initial < 1) {
    EPD_LOG(METHOD, QEXCdrLog_INCONSISTENT_VALUE_s, kInitialBuffers);
    goto done;
  }
  {
    int32_t fromProperty = 0;
    // An explicit maximum replaces the one derived from samples, batches or the history plugin.
    if (decimalProperty(properties, kMaxBuffers, &fromProperty)) {
      m = fromProperty;
      if (m < initial) {
        EPD_LOG(METHOD, QEX_LOG_INVALID_s,
                "inconsistent writer fast buffer memory limit (cannot be smaller than initial_sample)");
        goto done;
      }
    }
  }
  // -1 is the one value below 1 that is allowed, as it means no limit.
  if (m < 1 && m != -1) {
    EPD_LOG(METHOD, QEXCdrLog_INCONSISTENT_VALUE_s, kMaxBuffers);
    goto done;
  }
  if (m != -1 && m < initial) {
    EPD_LOG(METHOD, QEXCdrLog_INCONSISTENT_VALUES_ss, kInitialBuffers, kMaxBuffers);
    goto done;
  }
  if (!PRESTypePlugin_getEncapsulationPropertyValueAsInt(pool->dynamicMemoryMaxBytes, nullptr, kDynamicMaxBytes,
                                                         properties, count, pool->encapsulationId)) {
    QEXLog_printf("error parsing property '%s'\n", kDynamicMaxBytes);
    goto done;
  }
  for (i = 0; i < count; ++i) {
    // A cap must admit at least one sample of maximum size: a cap of 1000 with a maximum of 1200
    // is refused. -1 means no cap.
    if (pool->dynamicMemoryMaxBytes[i] != -1 && static_cast<uint32_t>(pool->dynamicMemoryMaxBytes[i]) < maxSizes[i]) {
      EPD_LOG(METHOD, QEX_LOG_INVALID_s,
              "inconsistent writer dynamic buffer memory limit (cannot be smaller than serializesSampleMaxSize)");
      goto done;
    }
    pool->dynamicMemoryUsedBytes[i] = 0;
  }
  for (i = 0; i < count; ++i) {
    // A threshold of 0 makes no pool, and getBuffer then sends such samples to the heap.
    if (pool->bufferPoolThreshold[i] > 0 || pool->bufferPoolThreshold[i] == -1) {
      const REDAFastBufferPoolProperty property = poolProperty(initial, m);
      pool->bufferPool[i] = initialGiven ? REDAFastBufferPool_new(preallocated[i], 4, &property)
                                         : REDAFastBufferPool_newOnDemand(preallocated[i], 4, &property);
      if (pool->bufferPool[i] == nullptr) {
        EPD_LOG(METHOD, QEX_LOG_CREATION_FAILURE_s, "writer buffer pool");
        goto done;
      }
    }
  }
  ok = 1;
done:
  // Reached on success and on each failure after the allocations. The sizes were needed for the
  // checks alone and are not kept.
  QEXOsapiHeap_freeArray(maxSizes);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Slot defaults
// ---------------------------------------------------------------------------------------------
void *PRESTypePluginDefaultEndpointData_createSample(PRESTypePluginEndpointData endpointData) {
  PRESTypePluginDefaultEndpointData *epd = asEndpointData(endpointData);
  if (epd == nullptr) return nullptr;
  PRESTypePluginPool *pool = epd->_pool;
  // Creates a sample outside the reader's pool. It must be released with deleteSample, not
  // returnSample, because it occupies no slot.
  return createWith(pool->createSampleFnc, pool->createSampleWithParamFnc, pool->createSampleParam);
}

void PRESTypePluginDefaultEndpointData_deleteSample(PRESTypePluginEndpointData endpointData, void *sample) {
  PRESTypePluginDefaultEndpointData *epd = asEndpointData(endpointData);
  if (epd == nullptr) return;
  PRESTypePluginPool *pool = epd->_pool;
  destroyWith(pool->destroySampleFnc, pool->destroySampleWithParamFnc, pool->destroySampleParam, sample);
}

void *PRESTypePluginDefaultEndpointData_getSample(PRESTypePluginEndpointData endpointData, void **handle) {
  PRESTypePluginDefaultEndpointData *epd = asEndpointData(endpointData);
  QEXCdr_precondition("PRESTypePluginDefaultEndpointData_getSample", epd == nullptr || handle == nullptr,
                      return nullptr);
  void **slot = nullptr;
  // Endpoints without a sample pool, writers among them, get null here, just as when the pool has
  // no slot to give.
  if (epd->_pool->samplePool != nullptr) {
    slot = static_cast<void **>(REDAFastBufferPool_getBuffer(epd->_pool->samplePool));
  }
  *handle = slot;
  // The handle is the slot and the result is the object the slot points to. The caller must keep
  // the handle, since returnSample needs it.
  return slot == nullptr ? nullptr : *slot;
}

void PRESTypePluginDefaultEndpointData_returnSample(PRESTypePluginEndpointData endpointData, void *sample,
                                                    void *handle) {
  (void)sample;
  PRESTypePluginDefaultEndpointData *epd = asEndpointData(endpointData);
  QEXCdr_precondition("PRESTypePluginDefaultEndpointData_returnSample", epd == nullptr || handle == nullptr, return);
  // The slot goes back with its object still alive, so the next getSample can hand out the same
  // sample with its old content.
  REDAFastBufferPool_returnBuffer(epd->_pool->samplePool, handle);
}

void *PRESTypePluginDefaultEndpointData_getKey(PRESTypePluginEndpointData endpointData, void **handle) {
  static const char *const METHOD = "PRESTypePluginDefaultEndpointData_getKey";
  PRESTypePluginDefaultEndpointData *epd = asEndpointData(endpointData);
  QEXCdr_precondition(METHOD, epd == nullptr || handle == nullptr, return nullptr);
  *handle = nullptr;
  PRESTypePluginPool *pool = epd->_pool;
  // The key pool is made on the first request instead of at creation, so readers that never ask
  // for a key do not pay for it. Writers, unkeyed types and readers with a maximum of 0 instances
  // get null.
  if (pool->keyPool == nullptr) {
    const PRESTypePluginEndpointInfo &info = pool->endpointInfo;
    if (info.endpointKind != PRES_TYPEPLUGIN_ENDPOINT_READER || info.isKeyed == 0 || info.maxInstances == 0 ||
        !hasKeyFunctions(pool)) {
      return nullptr;
    }
    REDAFastBufferPoolProperty property = poolProperty(info.initialInstances, info.maxInstances);
    pool->keyPool = REDAFastBufferPool_newWithNotification(static_cast<int32_t>(sizeof(void *)),
                                                           static_cast<int32_t>(alignof(void *)), &initKeySlot, pool,
                                                           &finalizeKeySlot, pool, &property);
    if (pool->keyPool == nullptr) {
      EPD_LOG(METHOD, QEX_LOG_CREATION_FAILURE_s, "key pool");
      return nullptr;
    }
  }
  void **key = static_cast<void **>(REDAFastBufferPool_getBuffer(pool->keyPool));
  // A pool with no slot left counts as a failed precondition here, while getSample just returns
  // null. The handle was cleared earlier, so it is null on this path too.
  QEXCdr_precondition(METHOD, key == ((void *)0), return nullptr);
  *handle = key;
  return *key;
}

void PRESTypePluginDefaultEndpointData_returnKey(PRESTypePluginEndpointData endpointData, void *key, void *handle) {
  (void)key;
  PRESTypePluginDefaultEndpointData *epd = asEndpointData(endpointData);
  QEXCdr_precondition("PRESTypePluginDefaultEndpointData_returnKey",
                      epd == nullptr || handle == nullptr || epd->_pool->keyPool == nullptr, return);
  // As with samples, the slot is identified by the handle and the key pointer is ignored.
  REDAFastBufferPool_returnBuffer(epd->_pool->keyPool, handle);
}

// Returns 0 on an error, but 1 with a null pointer when the pool or the memory cap is used up.
// Callers must therefore test the pointer as well as the result.
int PRESTypePluginDefaultEndpointData_getBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                                QEXEncapsulationId encapsulationId, const void *sample) {
  static const char *const METHOD = "PRESTypePluginDefaultEndpointData_getBuffer";
  PRESTypePluginDefaultEndpointData *epd = asEndpointData(endpointData);
  QEXCdr_precondition(METHOD, epd == nullptr || buffer == nullptr, return 0);
  PRESTypePluginPool *pool = epd->_pool;
  int32_t index = encapsulationIndex(pool, encapsulationId);
  if (index < 0) return 0;
  int32_t threshold = pool->bufferPoolThreshold[index];
  uint32_t batch = pool->bufferBatchSize[index];
  int64_t size = 0;
  // The size matters only when a threshold has to be compared with it. Batches have a fixed size,
  // and a threshold of -1 accepts every sample.
  if (threshold >= 0 && batch == 0) {
    if (sample == nullptr) {
      // Without a sample to measure, the incoming buffer length is read as the size wanted; a
      // negative length counts as 0.
      size = buffer->length < 0 ? 0 : buffer->length;
    } else {
      if (pool->getSerializedSampleSizeFnc == nullptr) return 0;
      size = pool->getSerializedSampleSizeFnc(pool->getSerializedSampleSizeParam, 1, encapsulationId, 0, sample);
      PRESTypePluginDefaultParticipantData *pd = epd->_participantData;
      if (pd != nullptr && pd->_getEncodedSerializedSampleSize != nullptr) {
        // Encoded data may be larger than the plain sample, so the larger size decides between
        // pool and heap and sets the size of a heap block.
        int64_t e = pd->_getEncodedSerializedSampleSize(pd->_participant, static_cast<uint32_t>(roundUp4(size)));
        if (e > size) size = e;
      }
      if (size > kMaxBufferSize) size = kMaxBufferSize;
    }
  }
  REDAFastBufferPool *bufferPool = pool->bufferPool[index];
  // With a threshold of 260 a sample of 200 bytes takes a pool buffer and one of 300 goes to the
  // heap.
  if (bufferPool != nullptr && (threshold == -1 || batch != 0 || size <= threshold)) {
    char *block = static_cast<char *>(REDAFastBufferPool_getBuffer(bufferPool));
    if (block == nullptr) {
      buffer->length = 0;
      buffer->pointer = nullptr;
      return 1;
    }
    // Marks the block as pool memory for returnBuffer. The caller sees the address 4 bytes further
    // on and a length 4 shorter, so the mark is not overwritten by data.
    memcpy(block, &kFromPool, 4);
    buffer->pointer = block + 4;
    buffer->length = REDAFastBufferPool_getBufferSize(bufferPool) - 4;
    return 1;
  }
  // The trailing 4 is the hidden word. A sample of 301 bytes needs 304 + 4 = 308; a batch of 1000
  // needs 1004 + 4 = 1008.
  int64_t n = (batch != 0 ? static_cast<int64_t>(batch) + 4 : roundUp4(size)) + 4;
  if (n > INT32_MAX) return 0;
  int32_t cap = pool->dynamicMemoryMaxBytes[index];
  if (cap > 0) {
    // The sum is made in 64 bits, so it cannot wrap before the comparison with the cap.
    if (static_cast<int64_t>(pool->dynamicMemoryUsedBytes[index]) + n > cap) {
      buffer->length = 0;
      buffer->pointer = nullptr;
      return 1;
    }
    // Charged before the allocation; a failed allocation below takes the same amount back,
    // otherwise the budget would shrink for good.
    pool->dynamicMemoryUsedBytes[index] += static_cast<int32_t>(n);
  }
  void *block = nullptr;
  if (QEXOsapiHeap_allocateBufferAligned(&block, static_cast<size_t>(n), 4) == nullptr) {
    if (cap > 0) pool->dynamicMemoryUsedBytes[index] -= static_cast<int32_t>(n);
    EPD_LOG(METHOD, QEX_LOG_CREATION_FAILURE_s, "Out of dynamic memory (malloc failure)");
    return 0;
  }
  // The word holds the full block size, which is positive and so cannot be mistaken for the pool
  // mark of -1. returnBuffer uses it to credit the memory counter.
  int32_t header = static_cast<int32_t>(n);
  memcpy(block, &header, 4);
  buffer->pointer = static_cast<char *>(block) + 4;
  buffer->length = header - 4;
  return 1;
}

// The encapsulation must be the one given to getBuffer, because it selects the pool or counter to
// credit. The pointer must be unchanged as well, since the hidden word is read from the 4 bytes
// before it.
void PRESTypePluginDefaultEndpointData_returnBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                                    QEXEncapsulationId encapsulationId) {
  PRESTypePluginDefaultEndpointData *epd = asEndpointData(endpointData);
  QEXCdr_precondition("PRESTypePluginDefaultEndpointData_returnBuffer",
                      epd == nullptr || buffer == nullptr || buffer->pointer == nullptr, return);
  PRESTypePluginPool *pool = epd->_pool;
  int32_t index = 0;
  if (pool->encapsulationCount > 0) {
    index = encapsulationIndex(pool, encapsulationId);
    if (index < 0) return;
  }
  char *block = buffer->pointer - 4;
  int32_t header;
  memcpy(&header, block, 4);
  if (header == kFromPool) {
    // The pool gets back the true start of its block, not the address the caller was given.
    REDAFastBufferPool_returnBuffer(pool->bufferPool[index], block);
  } else {
    if (pool->dynamicMemoryMaxBytes != nullptr && pool->dynamicMemoryMaxBytes[index] > 0) {
      // Credits exactly what getBuffer charged, under the same condition of a positive cap.
      pool->dynamicMemoryUsedBytes[index] -= header;
    }
    QEXOsapiHeap_freeBufferAligned(block);
  }
  // With the pointer cleared, returning the same structure twice fails the precondition instead of
  // freeing the block again.
  buffer->pointer = nullptr;
  buffer->length = 0;
}

// Hands out a pool block whole, without a hidden word. It must go back through
// returnWriterPoolBuffer, as returnBuffer would look for its mark in front of the block.
int PRESTypePluginDefaultEndpointData_getWriterPoolBuffer(PRESTypePluginEndpointData endpointData, REDABuffer *buffer,
                                                          QEXEncapsulationId encapsulationId) {
  PRESTypePluginDefaultEndpointData *epd = asEndpointData(endpointData);
  QEXCdr_precondition("PRESTypePluginDefaultEndpointData_getWriterPoolBuffer", epd == nullptr || buffer == nullptr,
                      return 0);
  int32_t index = encapsulationIndex(epd->_pool, encapsulationId);
  if (index < 0) return 0;
  REDAFastBufferPool *pool = epd->_pool->bufferPool[index];
  // Without a pool, or with none left, the pointer is null and the length 0, yet the call still
  // returns 1.
  buffer->pointer = pool == nullptr ? nullptr : static_cast<char *>(REDAFastBufferPool_getBuffer(pool));
  buffer->length = buffer->pointer == nullptr ? 0 : REDAFastBufferPool_getBufferSize(pool);
  return 1;
}

void PRESTypePluginDefaultEndpointData_returnWriterPoolBuffer(PRESTypePluginEndpointData endpointData,
                                                              REDABuffer *buffer, QEXEncapsulationId encapsulationId) {
  PRESTypePluginDefaultEndpointData *epd = asEndpointData(endpointData);
  QEXCdr_precondition("PRESTypePluginDefaultEndpointData_returnWriterPoolBuffer",
                      epd == nullptr || buffer == nullptr, return);
  int32_t index = 0;
  if (epd->_pool->encapsulationCount > 0) {
    index = encapsulationIndex(epd->_pool, encapsulationId);
    if (index < 0) return;
  }
  // A null pointer, the result of an unsuccessful get, is accepted and just leaves the structure
  // cleared.
  if (buffer->pointer != nullptr && epd->_pool->bufferPool != nullptr && epd->_pool->bufferPool[index] != nullptr) {
    REDAFastBufferPool_returnBuffer(epd->_pool->bufferPool[index], buffer->pointer);
  }
  buffer->pointer = nullptr;
  buffer->length = 0;
}

int32_t PRESTypePluginDefaultEndpointData_getBufferPoolThreshold(PRESTypePluginEndpointData endpointData,
                                                                 QEXEncapsulationId encapsulationId) {
  PRESTypePluginDefaultEndpointData *epd = asEndpointData(endpointData);
  if (epd == nullptr) return -1;
  int32_t index = encapsulationIndex(epd->_pool, encapsulationId);
  // The threshold includes the 4 header bytes added during setup. -1 stands for no limit and also
  // for an unknown encapsulation.
  return index < 0 ? -1 : epd->_pool->bufferPoolThreshold[index];
}

void *PRESTypePluginDefaultEndpointData_createKey(PRESTypePluginEndpointData endpointData) {
  PRESTypePluginDefaultEndpointData *epd = asEndpointData(endpointData);
  // Uses the plain create function alone, so an endpoint made with parameterized functions gets
  // null here. getKey supports both styles through its pool.
  if (epd == nullptr || epd->_pool->createKeyFnc == nullptr) return nullptr;
  return epd->_pool->createKeyFnc();
}

void PRESTypePluginDefaultEndpointData_deleteKey(PRESTypePluginEndpointData endpointData, void *key) {
  PRESTypePluginDefaultEndpointData *epd = asEndpointData(endpointData);
  // The counterpart of createKey, for keys made outside the pool; pooled keys go back through
  // returnKey.
  if (epd == nullptr || epd->_pool->destroyKeyFnc == nullptr) return;
  epd->_pool->destroyKeyFnc(key);
}

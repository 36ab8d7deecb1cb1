// Keys of a keyed reader: the instance table's order and hash, instance handles and lookups, the
// key of an instance, serialized-key buffers, the key hash of a received DATA, batch sample or
// local sample, destination order by source timestamp, and small lookups over the collator's
// lists.
#include <cstddef>
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/store/store_walk.h"

using namespace pres_collator;

namespace {

using Collator = PRESCstReaderCollator;
using KeyedEntry = PRESCstReaderCollatorKeyedEntry;

constexpr size_t kKeyHashOffset = offsetof(KeyedEntry, keyHash);

MIGRtpsKeyHash keyHashAt(const void *record) { return REDASkiplist_keyAt<MIGRtpsKeyHash, kKeyHashOffset>(record); }

// The search record of a key hash: its address shifted back to where a keyed entry keeps it.
const void *searchKey(const MIGRtpsKeyHash *keyHash) { return REDASkiplist_searchKey<kKeyHashOffset>(keyHash); }

KeyedEntry *exactInstance(Collator *me, const MIGRtpsKeyHash *keyHash) {
  // The table's own order decides equality, so the remembered instance answers exactly as the
  // table would.
  KeyedEntry *last = me->_lastFoundInstance;
  if (last != nullptr && keyHashCompare(last->keyHash, *keyHash) == 0) {
    return last;
  }
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDAHashedSkiplist_findNode(me->_keyedList, &node, &found, searchKey(keyHash));
  if (!found) {
    return nullptr;
  }
  me->_lastFoundInstance = keyedEntryOfNode(node);
  return me->_lastFoundInstance;
}

MIGRtpsKeyHash toKeyHash(const PRESTypePluginKeyHash &h) {
  MIGRtpsKeyHash k{};
  std::memcpy(k.value, h.value, 16);
  k.length = h.length;
  return k;
}

void copyGuidToKeyHash(MIGRtpsKeyHash *keyHash, const MIGRtpsGuid &guid) {
  const uint32_t words[4] = {guid.prefix.hostId, guid.prefix.appId, guid.prefix.instanceId, guid.objectId};
  for (int i = 0; i < 4; ++i) {
    MIGRtps_writeBigEndian32(reinterpret_cast<char *>(keyHash->value) + 4 * i, words[i]);
  }
  keyHash->length = 16;
}

// Walks the parameters at the stream's position for a key hash (0x0070, with or without the
// must-understand bit, as the store reads it). DATA: the walk ends at the key hash; batch
// information: at the sentinel, so that the stream ends behind the sample's parameters. 0 on a
// malformed list.
int inlineKeyHash(QEXCdrStream *stream, bool inBatch, MIGRtpsKeyHash *keyHash, bool *found, const char *method) {
  for (;;) {
    Parameter p;
    if (!readParameter(stream, &p)) {
      PRES_COLLATOR_INPUT_FAULT(method, "inline QoS parameter runs past the list", &QEX_LOG_ANY_FAILURE_s, "deserialize inline parameter");
      return 0;
    }
    const uint16_t id = p.id & static_cast<uint16_t>(~kPidMustUnderstand);
    if (id == kPidSentinel) {
      return 1;
    }
    if (id == 0x0070) {
      QEXCdrStream value;
      valueStream(&value, stream, p);
      if (!MIGRtps_deserializeKeyHash(nullptr, keyHash, &value)) {
        PRES_COLLATOR_INPUT_FAULT(method, "key hash of the inline QoS shorter than 16 octets", &QEX_LOG_ANY_FAILURE_s, "deserilize inline parameters: keyhash");
        return 0;
      }
      *found = true;
      if (!inBatch) {
        return 1;
      }
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Orders and hash
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollatorKeyedEntry_compare(const void *left, const void *right) {
  return keyHashCompare(keyHashAt(left), keyHashAt(right));
}

int PRESCstReaderCollatorKeyedEntry_hash(const void *keyedEntry, int32_t bucketCount) {
  const MIGRtpsKeyHash keyHash = keyHashAt(keyedEntry);
  uint32_t h = 0;
  const uint32_t n = keyHash.length > 16 ? 16 : keyHash.length;
  for (uint32_t i = 0; i < n; ++i) {
    h = h * 65599u + keyHash.value[i];
  }
  return bucketCount <= 0 ? 0 : static_cast<int>(h % static_cast<uint32_t>(bucketCount));
}

int PRESCstReaderCollatorEntry_compare(const void *left, const void *right) {
  const auto *a = static_cast<const PRESCstReaderCollatorEntry *>(left);
  const auto *b = static_cast<const PRESCstReaderCollatorEntry *>(right);
  const int c = snCompare(a->sn, b->sn);
  if (c != 0) {
    return c;
  }
  return a->indexInData < b->indexInData ? -1 : (a->indexInData > b->indexInData ? 1 : 0);
}

int PRESCstReaderCollatorInstanceWriter_compare(const void *left, const void *right) {
  const auto *a = static_cast<const PRESCstReaderCollatorInstanceWriter *>(left);
  const auto *b = static_cast<const PRESCstReaderCollatorInstanceWriter *>(right);
  return MIGRtpsGuid_compare(&a->virtualWriter->virtualGuid, &b->virtualWriter->virtualGuid);
}

// ---------------------------------------------------------------------------------------------
// Lookups and handles
// ---------------------------------------------------------------------------------------------
PRESCstReaderCollatorKeyedEntry *PRESCstReaderCollator_findInstance(PRESCstReaderCollator *me,
                                                                    const MIGRtpsKeyHash *keyHash) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_findInstance", me == nullptr || keyHash == nullptr,
                             "me == ((void *)0) || keyHash == ((void *)0)", return nullptr);
  return exactInstance(me, keyHash);
}

void PRESCstReaderCollator_getInstanceInfo(PRESCstReaderCollator *me, PRESCstReaderCollatorInstanceInfo *info,
                                           const MIGRtpsKeyHash *keyHash) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getInstanceInfo",
                             me == nullptr || keyHash == nullptr || info == nullptr,
                             "me == ((void *)0) || keyHash == ((void *)0) || info == ((void *)0)", return);
  KeyedEntry *keyed = exactInstance(me, keyHash);
  if (keyed == nullptr) {
    info->found = 0;
    return;
  }
  info->found = 1;
  info->cachedFilterResult = keyed->cachedFilterResult;
  info->filterGeneration = keyed->filterGeneration;
}

void PRESCstReaderCollator_getInstanceHandle(PRESCstReaderCollator *me, PRESTypePluginInstanceHandle *handle,
                                             const PRESCstReaderCollatorRegisteredInstance *instance) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getInstanceHandle",
                             me == nullptr || handle == nullptr || instance == nullptr,
                             "me == ((void *)0) || handle == ((void *)0) || instance == ((void *)0)", return);
  handleFromKeyHash(handle, instance->keyedEntry->keyHash, isValidWordOf(me));
}

int PRESCstReaderCollator_lookupInstance(PRESCstReaderCollator *me, const void *userSample,
                                         PRESTypePluginInstanceHandle *handle) {
  constexpr const char *METHOD = "PRESCstReaderCollator_lookupInstance";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || handle == nullptr || me->_typePlugin->instanceToKeyHashFnc == nullptr,
                             "me == ((void *)0) || handle == ((void *)0)", return 0);
  PRESTypePluginKeyHash hash{};
  if (!me->_typePlugin->instanceToKeyHashFnc(me->_typePluginEndpointData, &hash, userSample)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "instanceToKeyHash");
    return 0;
  }
  const MIGRtpsKeyHash keyHash = toKeyHash(hash);
  handleFromKeyHash(handle, keyHash, isValidWordOf(me));
  KeyedEntry *keyed = exactInstance(me, &keyHash);
  if (keyed == nullptr || keyed->registeredInstance == nullptr) {
    *handle = PRES_CST_READER_COLLATOR_NIL_HANDLE;
  }
  return 1;
}

void PRESCstReaderCollator_lookupInstanceByGuid(PRESCstReaderCollator *me, const MIGRtpsGuid *guid,
                                                PRESTypePluginInstanceHandle *handle) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_lookupInstanceByGuid",
                             me == nullptr || guid == nullptr || handle == nullptr,
                             "me == ((void *)0) || guid == ((void *)0) || handle == ((void *)0)", return);
  MIGRtpsKeyHash keyHash{};
  copyGuidToKeyHash(&keyHash, *guid);
  handleFromKeyHash(handle, keyHash, 1);
  KeyedEntry *keyed = exactInstance(me, &keyHash);
  if (keyed == nullptr || keyed->registeredInstance == nullptr) {
    *handle = PRES_CST_READER_COLLATOR_NIL_HANDLE;
  }
}

void PRESCstReaderCollator_getNextInstanceHandle(PRESCstReaderCollator *me, PRESTypePluginInstanceHandle *outputHandle,
                                                 const PRESTypePluginInstanceHandle *handle) {
  constexpr const char *METHOD = "PRESCstReaderCollator_getNextInstanceHandle";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return);
  PRES_COLLATOR_PRECONDITION(METHOD, outputHandle == nullptr, "outputHandle == ((void *)0)", return);
  PRES_COLLATOR_PRECONDITION(METHOD, handle == nullptr, "handle == ((void *)0)", return);
  *outputHandle = PRES_CST_READER_COLLATOR_NIL_HANDLE;
  const MIGRtpsKeyHash keyHash = keyHashFromHandle(*handle);
  REDASkiplistNode *node = positionAfterKey(me, &keyHash, handleIsNil(*handle));
  while (node != nullptr) {
    KeyedEntry *keyed = keyedEntryOfNode(node);
    if (keyed != nullptr && keyed->registeredInstance != nullptr &&
        REDAInlineList_getFirst(&keyed->registeredInstance->entryList) != nullptr) {
      handleFromKeyHash(outputHandle, keyed->keyHash, isValidWordOf(me));
      return;
    }
    if (!REDAHashedSkiplist_gotoNextNode(me->_keyedList, &node)) {
      node = nullptr;
    }
  }
}

// The first node of the instance table ordered after the key, across buckets: the node of the
// key itself when the key is the nil handle's and present, then the next greater key of its
// bucket, else the first node of the following buckets. A handle whose instance is gone and was
// last in its bucket still reaches the instances of later buckets.
REDASkiplistNode *pres_collator::positionAfterKey(PRESCstReaderCollator *me, const MIGRtpsKeyHash *keyHash,
                                                         int keepExactMatch) {
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDAHashedSkiplist_findNode(me->_keyedList, &node, &found, searchKey(keyHash));
  if (node != nullptr) {
    if (found && !keepExactMatch && !REDAHashedSkiplist_gotoNextNode(me->_keyedList, &node)) {
      return nullptr;
    }
    return node;
  }
  // Nothing greater in the key's bucket: continue behind that bucket's last node.
  REDAHashedSkiplist *list = me->_keyedList;
  const int32_t bucket =
      list->bucketCount <= 1 ? 0 : PRESCstReaderCollatorKeyedEntry_hash(searchKey(keyHash), list->bucketCount);
  REDASkiplist *bucketList = list->hashBucket[bucket];
  REDASkiplistNode *last = bucketList->last != nullptr ? bucketList->last : bucketList->head;
  if (!REDAHashedSkiplist_gotoNextNode(list, &last)) {
    return nullptr;
  }
  return last;
}

int PRESCstReaderCollator_getKey(PRESCstReaderCollator *me, int *failReason, void *userSample,
                                 const PRESTypePluginInstanceHandle *handle) {
  constexpr const char *METHOD = "PRESCstReaderCollator_getKey";
  PRES_COLLATOR_PRECONDITION(
      METHOD,
      me == nullptr || userSample == nullptr || handle == nullptr || handleIsNil(*handle) ||
          me->_typePlugin->getKeyKindFnc() != PRES_TYPEPLUGIN_USER_KEY || me->_typePlugin->deserializeKeyFnc == nullptr,
      "me == ((void *)0) || userSample == ((void *)0) || handle == ((void *)0) || handle is nil || "
      "me->_typePlugin->getKeyKindFnc() != PRES_TYPEPLUGIN_USER_KEY || me->_typePlugin->deserializeKeyFnc == "
      "((void *)0)",
      return 0);
  const MIGRtpsKeyHash keyHash = keyHashFromHandle(*handle);
  KeyedEntry *keyed = exactInstance(me, &keyHash);
  if (keyed == nullptr || keyed->registeredInstance == nullptr) {
    PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ANY_s, "instance not found");
    if (failReason != nullptr) *failReason = 2;
    return 0;
  }
  PRESCstReaderCollatorRegisteredInstance *instance = keyed->registeredInstance;
  if (instance->key == nullptr) {
    PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ANY_s, "instance has no key");
    if (failReason != nullptr) *failReason = 1;
    return 0;
  }
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, instance->key, static_cast<int32_t>(instance->keyLength));
  if (me->_use42eAlignment) {
    QEXCdrStream_setDirtyBit(&stream, 1);
  }
  if (me->_typePlugin->deserializeKeySampleFnc != nullptr) {
    if (!me->_typePlugin->deserializeKeySampleFnc(me->_typePluginEndpointData, userSample, &stream, 0, 1,
                                                  me->_property.endpointPluginQos)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "deserializeKey");
      if (failReason != nullptr) *failReason = 1;
      return 0;
    }
    return 1;
  }
  void *sample = userSample;
  if (!me->_typePlugin->deserializeKeyFnc(me->_typePluginEndpointData, &sample, nullptr, &stream, 0, 1,
                                          me->_property.endpointPluginQos)) {
    PRES_COLLATOR_ERROR(METHOD, &PRESLog_COLLATOR_DESERIALIZE_ERROR_sss, "key", me->_property.topicName,
                        me->_property.typeName);
    if (failReason != nullptr) *failReason = 1;
    return 0;
  }
  return 1;
}

int PRESCstReaderCollator_getKeyX(PRESCstReaderCollator *me, int *failReason, uint32_t *key,
                                  const PRESTypePluginInstanceHandle *handle) {
  constexpr const char *METHOD = "PRESCstReaderCollator_getKeyX";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || key == nullptr || handle == nullptr || handleIsNil(*handle),
                             "me == ((void *)0) || key == ((void *)0) || handle == ((void *)0) || handle is nil",
                             return 0);
  const int32_t kind = keyKindOf(me);
  if (kind == PRES_TYPEPLUGIN_NO_KEY || kind == PRES_TYPEPLUGIN_USER_KEY) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_PRECONDITION);
    if (failReason != nullptr) *failReason = 1;
    return 0;
  }
  const MIGRtpsKeyHash keyHash = keyHashFromHandle(*handle);
  KeyedEntry *keyed = exactInstance(me, &keyHash);
  if (keyed == nullptr || keyed->registeredInstance == nullptr) {
    PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ANY_s, "instance not found");
    if (failReason != nullptr) *failReason = 2;
    return 0;
  }
  if (keyed->registeredInstance->key == nullptr) {
    PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ANY_s, "instance has no key");
    if (failReason != nullptr) *failReason = 1;
    return 0;
  }
  for (int i = 0; i < 4; ++i) {
    key[i] = MIGRtps_readBigEndian32(reinterpret_cast<const char *>(keyed->keyHash.value) + 4 * i);
  }
  return 1;
}

char *PRESCstReaderCollator_getKeyBuffer(PRESCstReaderCollator *me, int32_t *size, const void *keySample) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getKeyBuffer", me == nullptr || size == nullptr ||
                                                                       me->_serializedKeyPool == nullptr,
                             "me == ((void *)0) || size == ((void *)0)", return nullptr);
  const int32_t poolSize = REDAFastBufferPool_getBufferSize(me->_serializedKeyPool);
  int64_t needed = poolSize;
  if (me->_serializedKeyBufferLimited) {
    needed = static_cast<int64_t>(me->_typePlugin->getSerializedSampleSizeFnc(
                 me->_typePluginEndpointData, 0, ENCAPSULATION_ID_CDR_BE, 0, keySample)) +
             4;
    if (needed > INT32_MAX) {
      return nullptr;
    }
  }
  char *block = nullptr;
  uint32_t header = 1;
  if (poolSize < needed) {
    void *p = nullptr;
    if (QEXOsapiHeap_allocateBufferAligned(&p, static_cast<size_t>(needed), 8) == nullptr) {
      return nullptr;
    }
    block = static_cast<char *>(p);
    header = 0;
  } else {
    block = static_cast<char *>(REDAFastBufferPool_getBuffer(me->_serializedKeyPool));
    if (block == nullptr) {
      return nullptr;
    }
  }
  std::memcpy(block, &header, 4);
  *size = static_cast<int32_t>(needed - 4);
  return block + 4;
}

// ---------------------------------------------------------------------------------------------
// Key hashes of received and local samples
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_serializedKeyToKeyHash(PRESCstReaderCollator *me, MIGRtpsKeyHash *keyHash,
                                                 QEXCdrStream *stream, int withEncapsulation, REDAWorker *) {
  constexpr const char *METHOD = "PRESCstReaderCollator_serializedKeyToKeyHash";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || keyHash == nullptr || stream == nullptr,
                             "me == ((void *)0) || keyHash == ((void *)0) || stream == ((void *)0)", return 0);
  const QEXCdrStream saved = *me->_stream;
  int drop = 0;
  void *sample = me->_keyHashSample;
  if (me->_typePlugin->deserializeKeyFnc == nullptr || sample == nullptr ||
      !me->_typePlugin->deserializeKeyFnc(me->_typePluginEndpointData, &sample, &drop, stream, withEncapsulation, 1,
                                          me->_property.endpointPluginQos)) {
    *me->_stream = saved;
    PRES_COLLATOR_INPUT_FAULT(METHOD, "serialized key cannot be read", &PRESLog_COLLATOR_DESERIALIZE_ERROR_sss, "key",
                              me->_property.topicName, me->_property.typeName);
    return 0;
  }
  *me->_stream = saved;
  if (drop) {
    *keyHash = nilKeyHash();
    return 1;
  }
  PRESTypePluginKeyHash hash{};
  if (!me->_typePlugin->instanceToKeyHashFnc(me->_typePluginEndpointData, &hash, sample)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "instance to keyhash");
    return 0;
  }
  *keyHash = toKeyHash(hash);
  return 1;
}

// The key hash of the serialized sample at the stream's position; with a decoding context and a
// protected payload the decoded bytes are read. 0 after logging.
int pres_collator::serializedSampleKeyHash(PRESCstReaderCollator *me, MIGRtpsKeyHash *keyHash,
                                                  QEXCdrStream *stream, int withEncapsulation,
                                                  PRESSecurityHandle decodingKeyHandle, const char *method) {
  QEXCdrStream decoded;
  QEXCdrStream *source = stream;
  if (decodingKeyHandle != nullptr && me->_security.participant != nullptr) {
    if (!decodeStorePayload<PRESLog_SUBMODULE_COLLATOR>(me, &decoded, stream, QEXCdrStream_getRemainder(stream),
                                             decodingKeyHandle, method)) {
      return 0;
    }
    source = &decoded;
  }
  PRESTypePluginKeyHash hash{};
  if (me->_typePlugin->serializedSampleToKeyHashFnc == nullptr ||
      !me->_typePlugin->serializedSampleToKeyHashFnc(me->_typePluginEndpointData, source, &hash, withEncapsulation,
                                                     me->_property.endpointPluginQos)) {
    PRES_COLLATOR_INPUT_FAULT(method, "key hash cannot be computed from the serialized sample", &QEX_LOG_ANY_FAILURE_s, "serialized sample to keyhash");
    return 0;
  }
  *keyHash = toKeyHash(hash);
  return 1;
}

int PRESCstReaderCollator_getKeyHash(PRESCstReaderCollator *me, MIGRtpsKeyHash *keyHash, const MIGGeneratorSample *data,
                                     const PRESCstReaderCollatorLocalData *localData,
                                     PRESSecurityHandle decodingKeyHandle, uint32_t flags, int inBatch,
                                     int32_t serializedSize) {
  constexpr const char *METHOD = "PRESCstReaderCollator_getKeyHash";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_COLLATOR_PRECONDITION(METHOD, keyHash == nullptr, "keyHash == ((void *)0)", return 0);
  PRES_COLLATOR_PRECONDITION(METHOD, data == nullptr && localData == nullptr,
                             "(data == ((void *)0) && localData == ((void *)0))", return 0);
  if (localData != nullptr) {
    if (localData->userData == nullptr) {
      *keyHash = localData->keyHash;
      return 1;
    }
    PRESTypePluginKeyHash hash{};
    if (!me->_typePlugin->instanceToKeyHashFnc(me->_typePluginEndpointData, &hash, localData->userData)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "instance to keyhash");
      return 0;
    }
    *keyHash = toKeyHash(hash);
    return 1;
  }
  bool found = false;
  if (flags & 0x2) {
    QEXCdrStream own;
    QEXCdrStream *walk = me->_batchSampleInfoStream;
    if (!inBatch) {
      bufferStream(&own, data->inlineQos.pointer, data->inlineQos.length, data->flags);
      walk = &own;
    }
    if (!inlineKeyHash(walk, inBatch != 0, keyHash, &found, METHOD)) {
      return 0;
    }
  }
  if (found) {
    return 1;
  }
  const bool withData = inBatch ? (flags & kBatchData) != 0 : (flags & 0x4) != 0;
  const bool withKey = inBatch ? (flags & kBatchKey) != 0 : (flags & 0x8) != 0;
  if (!withData && !withKey) {
    return 1;
  }
  const QEXCdrStream saved = *me->_stream;
  QEXCdrStreamState state{};
  if (inBatch) {
    if (serializedSize < 0 || serializedSize > QEXCdrStream_getRemainder(me->_stream)) {
      PRES_COLLATOR_INPUT_FAULT(METHOD, "batch sample information cannot be read", &QEX_LOG_ANY_FAILURE_s, "deserialize batch sample info");
      return 0;
    }
    QEXCdrStream_setDirtyBit(me->_stream, 0);
    QEXCdrStream_pushState(me->_stream, &state, serializedSize);
  }
  int ok = 0;
  if (withData) {
    ok = serializedSampleKeyHash(me, keyHash, me->_stream, inBatch ? 0 : 1, decodingKeyHandle,
                                                      METHOD);
  } else {
    ok = PRESCstReaderCollator_serializedKeyToKeyHash(me, keyHash, me->_stream, inBatch ? 0 : 1);
    if (!ok) {
      PRES_COLLATOR_INPUT_FAULT(METHOD, "key hash cannot be computed from the serialized key", &QEX_LOG_ANY_FAILURE_s, "serialized key to keyhash");
    }
  }
  *me->_stream = saved;
  return ok;
}

int PRESCstReaderCollator_getLastInstanceKeyHash(PRESCstReaderCollator *me, MIGRtpsKeyHash *keyHash,
                                                 const MIGGeneratorSample *data,
                                                 const PRESCstReaderCollatorLocalData *localData,
                                                 PRESSecurityHandle decodingKeyHandle) {
  constexpr const char *METHOD = "PRESCstReaderCollator_getLastInstanceKeyHash";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_COLLATOR_PRECONDITION(METHOD, keyHash == nullptr, "keyHash == ((void *)0)", return 0);
  PRES_COLLATOR_PRECONDITION(METHOD, data == nullptr && localData == nullptr,
                             "(data == ((void *)0) && localData == ((void *)0))", return 0);
  *keyHash = nilKeyHash();
  if (localData != nullptr) {
    if (!PRESCstReaderCollator_getKeyHash(me, keyHash, nullptr, localData, nullptr, 0, 0, 0)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "get key hash for local data");
      *keyHash = nilKeyHash();
      return 0;
    }
    return 1;
  }
  const QEXCdrStream savedStream = *me->_stream;
  const QEXCdrStream savedInfo = *me->_batchSampleInfoStream;
  bufferStream(me->_stream, data->data.pointer, data->data.length, data->flags);
  int ok = 1;
  if (data->batchSampleInfo.pointer == nullptr) {
    if (!PRESCstReaderCollator_getKeyHash(me, keyHash, data, nullptr, decodingKeyHandle, data->flags, 0, 0)) {
      PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ANY_FAILURE_s, "get key hash");
      *keyHash = nilKeyHash();
      ok = 0;
    }
  } else {
    ok = batchKeyHash(me, keyHash, data, decodingKeyHandle, METHOD);
  }
  *me->_stream = savedStream;
  *me->_batchSampleInfoStream = savedInfo;
  return ok;
}

// A refused batch is named by the first of its samples whose key hash can be had: the instance
// the caller counts the rejection for and makes KEEP_LAST room in.
int pres_collator::batchKeyHash(PRESCstReaderCollator *me, MIGRtpsKeyHash *keyHash,
                                       const MIGGeneratorSample *data, PRESSecurityHandle decodingKeyHandle,
                                       const char *method) {
  QEXCdrStream *info = me->_batchSampleInfoStream;
  bufferStream(info, data->batchSampleInfo.pointer, data->batchSampleInfo.length, data->flags);
  if (!readBatchEncapsulation<PRESLog_SUBMODULE_COLLATOR>(me, "encapsulation header", method)) {
    *keyHash = nilKeyHash();
    return 0;
  }
  int32_t records = 0;
  while (QEXCdrStream_getCurrentPositionOffset(info) < QEXCdrStream_getBufferLength(info) &&
         records < data->batchSampleCount) {
    BatchRecord r{};
    if (!readBatchRecord(info, &r)) {
      PRES_COLLATOR_INPUT_FAULT(method, "batch sample information cannot be read", &QEX_LOG_ANY_FAILURE_s, "deserialize batch sample info");
      *keyHash = nilKeyHash();
      return 0;
    }
    ++records;
    gotoBatchRecordInlineQos(info, r);
    if (r.flags & kBatchDropped) {
      if ((r.flags & kBatchInlineQos) && !PRESCstReaderCollator_skipInlineParameters(me, info)) {
        PRES_COLLATOR_INPUT_FAULT(method, "inline QoS parameter runs past the list", &QEX_LOG_ANY_FAILURE_s, "skip inline parameters");
        *keyHash = nilKeyHash();
        return 0;
      }
    } else {
      MIGRtpsKeyHash sampleKeyHash = nilKeyHash();
      const int ok = PRESCstReaderCollator_getKeyHash(me, &sampleKeyHash, data, nullptr, decodingKeyHandle, r.flags,
                                                      1, r.serializedDataLength);
      releaseStoreDecodeBuffer(me);
      if (!ok) {
        PRES_COLLATOR_WARNING(method, &QEX_LOG_ANY_FAILURE_s, "get key hash");
        *keyHash = nilKeyHash();
        return 0;
      }
      if (keyHashEquals(*keyHash, nilKeyHash())) {
        *keyHash = sampleKeyHash;
      }
    }
    if (r.serializedDataLength > QEXCdrStream_getRemainder(me->_stream)) {
      PRES_COLLATOR_INPUT_FAULT(method, "batch sample runs past the batch data", &QEX_LOG_ANY_FAILURE_s, "deserialize batch sample data");
      *keyHash = nilKeyHash();
      return 0;
    }
    QEXCdrStream_incrementCurrentPosition(me->_stream, r.serializedDataLength);
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Destination order by source timestamp
// ---------------------------------------------------------------------------------------------
namespace {

int acceptsSourceTimestamp(const QEXNtpTime &last, const MIGRtpsGuid &lastWriter,
                           const PRESCstReaderCollatorSample *sample, const QEXNtpTime *receptionTime,
                           const QEXNtpTime *tolerance) {
  const int c = compareTime(sample->sourceTimestamp, last);
  if (c < 0) {
    return 0;
  }
  if (c == 0) {
    const PRESCstReaderCollatorEntry *entry = sample->entry;
    if (entry == nullptr || !entry->hasRemoteWriterQueue || guidCompare(entry->remoteWriterGuid, lastWriter) > 0) {
      return 0;
    }
  }
  QEXNtpTime limit = {0, 0};
  if (!isInfinite(*tolerance)) {
    limit = QEXNtpTime_subtract(sample->sourceTimestamp, *tolerance);
  }
  return compareTime(limit, *receptionTime) < 0 ? 1 : 0;
}

}  // namespace

int PRESCstReaderCollator_isSampleInInstanceDestinationOrder(const PRESCstReaderCollatorRegisteredInstance *instance,
                                                             const PRESCstReaderCollatorSample *sample,
                                                             const QEXNtpTime *receptionTime,
                                                             const QEXNtpTime *tolerance) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_isSampleInInstanceDestinationOrder",
                             instance == nullptr || sample == nullptr || receptionTime == nullptr ||
                                 tolerance == nullptr,
                             "instance == ((void *)0) || sample == ((void *)0)", return 0);
  return acceptsSourceTimestamp(instance->keyedEntry->lastSourceTimestamp, instance->lastWriterGuid, sample,
                                receptionTime, tolerance);
}

int PRESCstReaderCollator_isSampleInTopicDestinationOrder(const PRESCstReaderCollator *me,
                                                          const PRESCstReaderCollatorSample *sample,
                                                          const QEXNtpTime *receptionTime,
                                                          const QEXNtpTime *tolerance) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_isSampleInTopicDestinationOrder",
                             me == nullptr || sample == nullptr || receptionTime == nullptr || tolerance == nullptr,
                             "me == ((void *)0) || sample == ((void *)0)", return 0);
  return acceptsSourceTimestamp(me->_lastSourceTimestamp, me->_lastSourceTimestampWriterGuid, sample, receptionTime,
                                tolerance);
}

// ---------------------------------------------------------------------------------------------
// Other lookups
// ---------------------------------------------------------------------------------------------
PRESCstReaderCollatorSample *PRESCstReaderCollator_findPolledSampleByVirtualSn(PRESCstReaderCollator *me,
                                                                               const MIGRtpsGuid *virtualWriterGuid,
                                                                               const REDASequenceNumber *virtualSn) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_findPolledSampleByVirtualSn",
                             me == nullptr || virtualWriterGuid == nullptr || virtualSn == nullptr,
                             "me == ((void *)0) || virtualWriterGuid == ((void *)0) || virtualSn == ((void *)0)",
                             return nullptr);
  for (PRESCstReaderCollatorEntry *e = me->_polledEntryFirst; e != nullptr; e = e->polledNext) {
    if (!guidEquals(e->remoteVirtualWriterGuid, *virtualWriterGuid)) {
      continue;
    }
    for (PRESCstReaderCollatorSample *s = firstSampleOf(e); s != nullptr; s = nextSampleOf(s)) {
      if (snCompare(s->originalVirtualSn, *virtualSn) == 0) {
        return s;
      }
    }
  }
  return nullptr;
}

PRESReaderQueuePhysicalWriter *PRESCstReaderCollator_getFirstPhysicalWriter(
    PRESCstReaderCollator *me, PRESCstReaderCollatorRemoteWriterQueue *queue) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getFirstPhysicalWriter", me == nullptr || queue == nullptr,
                             "me == ((void *)0) || queue == ((void *)0)", return nullptr);
  queue->physicalWriterCursorVirtualWriter = nullptr;
  if (queue->allPhysicalWritersInList || me->_virtualWriterList == nullptr) {
    queue->physicalWriterCursor =
        reinterpret_cast<PRESReaderQueuePhysicalWriter *>(REDAInlineList_getFirst(&queue->physicalWriterList));
    return queue->physicalWriterCursor;
  }
  queue->physicalWriterCursor = nullptr;
  for (PRESReaderQueueVirtualWriter *vw = PRESReaderQueueVirtualWriterList_getFirstVirtualWriter(me->_virtualWriterList);
       vw != nullptr; vw = PRESReaderQueueVirtualWriterList_getNextVirtualWriter(me->_virtualWriterList)) {
    PRESReaderQueuePhysicalWriter *pw = PRESReaderQueueVirtualWriter_findPhysicalWriter(vw, &queue->writerGuid);
    if (pw != nullptr) {
      queue->physicalWriterCursor = pw;
      queue->physicalWriterCursorVirtualWriter = vw;
      break;
    }
  }
  return queue->physicalWriterCursor;
}

PRESReaderQueuePhysicalWriter *PRESCstReaderCollator_getNextPhysicalWriter(
    PRESCstReaderCollator *me, PRESCstReaderCollatorRemoteWriterQueue *queue) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getNextPhysicalWriter", me == nullptr || queue == nullptr,
                             "me == ((void *)0) || queue == ((void *)0)", return nullptr);
  if (queue->physicalWriterCursor == nullptr) {
    return nullptr;
  }
  if (queue->physicalWriterCursorVirtualWriter == nullptr) {
    queue->physicalWriterCursor =
        reinterpret_cast<PRESReaderQueuePhysicalWriter *>(queue->physicalWriterCursor->ownerNode.next);
    return queue->physicalWriterCursor;
  }
  queue->physicalWriterCursor = nullptr;
  for (PRESReaderQueueVirtualWriter *vw = PRESReaderQueueVirtualWriterList_getNextVirtualWriter(me->_virtualWriterList);
       vw != nullptr; vw = PRESReaderQueueVirtualWriterList_getNextVirtualWriter(me->_virtualWriterList)) {
    PRESReaderQueuePhysicalWriter *pw = PRESReaderQueueVirtualWriter_findPhysicalWriter(vw, &queue->writerGuid);
    if (pw != nullptr) {
      queue->physicalWriterCursor = pw;
      queue->physicalWriterCursorVirtualWriter = vw;
      break;
    }
  }
  return queue->physicalWriterCursor;
}

int32_t PRESCstReaderCollator_getPolledSampleCount(PRESCstReaderCollator *me) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getPolledSampleCount", me == nullptr, "me == ((void *)0)",
                             return 0);
  return me->_polledSampleCount;
}

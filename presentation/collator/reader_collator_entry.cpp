// Entries, samples and buffers of the collator: taking them from their pools and giving them back,
// with the automatic acknowledgement of samples given back unread.
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/store/store_walk.h"

using namespace pres_collator;

namespace {

using Collator = PRESCstReaderCollator;
using Entry = PRESCstReaderCollatorEntry;
using Sample = PRESCstReaderCollatorSample;


// The header word of a serialized-key buffer: 1 from the pool, 0 from the heap.
uint32_t keyBufferHeader(const char *buffer) {
  uint32_t header = 0;
  std::memcpy(&header, buffer - 4, 4);
  return header;
}

// The virtual writer of the writer that sent the entry, when that is not its original writer.
PRESReaderQueueVirtualWriter *sendingVirtualWriterOf(Collator *me, const Entry *entry) {
  if (me->_virtualWriterList == nullptr || !entry->hasRemoteWriterQueue ||
      guidEquals(entry->originalVirtualWriterGuid, entry->remoteVirtualWriterGuid)) {
    return nullptr;
  }
  return PRESReaderQueueVirtualWriterList_findVirtualWriter(me->_virtualWriterList, &entry->remoteVirtualWriterGuid);
}

// Acknowledges a sample given back unread under application acknowledgement; the virtual writers
// whose state changed are noted when changed is given.
void autoAcknowledge(Collator *me, Entry *entry, Sample *sample, int persistNow, bool changed[2]) {
  if (sample->sampleState != PRES_NOT_READ_SAMPLE_STATE || !entry->autoAcknowledge ||
      entry->originalVirtualWriter == nullptr) {
    return;
  }
  constexpr const char *METHOD = "PRESCstReaderCollator_returnCollatorEntry";
  int modified = 0;
  if (!PRESCstReaderCollator_acknowledgeVirtualSample(me, &modified, entry->originalVirtualWriter, nullptr,
                                                      &sample->originalVirtualSn, nullptr, persistNow)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "automatically acknowledge sample");
  } else if (modified && changed != nullptr) {
    changed[0] = true;
  }
  // The sending writer's own virtual writer is found by its GUID: the entry can outlive the
  // writer's queue.
  PRESReaderQueueVirtualWriter *sending = sendingVirtualWriterOf(me, entry);
  if (sending != nullptr) {
    modified = 0;
    if (!PRESCstReaderCollator_acknowledgeVirtualSample(me, &modified, sending, nullptr, &sample->sn, nullptr,
                                                        persistNow)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "automatically acknowledge sample");
    } else if (modified && changed != nullptr) {
      changed[1] = true;
    }
  }
}

}  // namespace

void pres_collator::initializeSample(PRESCstReaderCollatorSample *sample, PRESCstReaderCollatorEntry *entry) {
  std::memset(static_cast<void *>(sample), 0, sizeof(*sample));
  REDAInlineListNode_init(&sample->node);
  REDAInlineList_init(&sample->filterMembership);
  sample->entry = entry;
  sample->sampleState = PRES_NOT_READ_SAMPLE_STATE;
  sample->sn = kSnUnknown;
  sample->originalVirtualSn = kSnUnknown;
  sample->relatedOriginalVirtualSn = kSnUnknown;
  sample->keyHash = nilKeyHash();
  PRESSampleHash_initialize(&sample->sampleHash);
}

PRESCstReaderCollatorSample *pres_collator::takeSampleFromPool(PRESCstReaderCollator *me,
                                                               PRESCstReaderCollatorEntry *entry) {
  auto *sample = static_cast<Sample *>(REDAFastBufferPool_getBuffer(me->_samplePool));
  if (sample != nullptr) {
    initializeSample(sample, entry);
  }
  return sample;
}

PRESCstReaderCollatorEntry *PRESCstReaderCollator_getCollatorEntry(PRESCstReaderCollator *me, int *failReason,
                                                                   int withSample, int hasData, int hasKey,
                                                                   int allocateUserData, int countAgainstLimit) {
  constexpr const char *METHOD = "PRESCstReaderCollator_getCollatorEntry";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return nullptr);
  if (countAgainstLimit && me->_maxSamples >= 0 && me->_entryCount >= me->_maxSamples) {
    if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_LIMIT;
    return nullptr;
  }
  auto *entry = static_cast<Entry *>(REDAFastBufferPool_getBuffer(me->_entryPool));
  if (entry == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "entry");
    if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_NO_MEMORY;
    return nullptr;
  }
  std::memset(static_cast<void *>(entry), 0, sizeof(*entry));
  REDAInlineListNode_init(&entry->listNode);
  REDAInlineListNode_init(&entry->instanceNode.node);
  entry->instanceNode.owner = entry;
  REDAInlineListNode_init(&entry->groupSample.groupNode);
  REDAInlineListNode_init(&entry->groupSample.notReadNode.node);
  entry->groupSample.notReadNode.sample = &entry->groupSample;
  entry->groupSample.sampleState = &entry->firstSample.sampleState;
  entry->groupSample.reader = me->_reader;
  REDAInlineList_init(&entry->sampleList);
  entry->collator = me;
  initializeSample(&entry->firstSample, entry);
  if (withSample) {
    Sample *sample = &entry->firstSample;
    if (hasData || hasKey) {
      if (allocateUserData && !obtainStoreUserData(me, sample)) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "userData");
        REDAFastBufferPool_returnBuffer(me->_entryPool, entry);
        if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_NO_MEMORY;
        return nullptr;
      }
      sample->hasData = hasData ? 1 : 0;
      sample->hasKey = hasData ? 0 : 1;
      entry->hasData = sample->hasData;
      entry->hasKey = sample->hasKey;
    } else {
      if (me->_deserializationSample == nullptr) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "shared userData");
        REDAFastBufferPool_returnBuffer(me->_entryPool, entry);
        if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_NO_MEMORY;
        return nullptr;
      }
      sample->userData = me->_deserializationSample;
    }
    REDAInlineList_addNodeToBackEA(&entry->sampleList, &sample->node);
  }
  entry->sn = kSnUnknown;
  entry->originalVirtualSn = kSnZero;
  entry->setFirstSn = kSnUnknown;
  entry->relatedOriginalVirtualSn = kSnUnknown;
  entry->receptionSn = kSnUnknown;
  entry->keyHash = nilKeyHash();
  entry->lifespan = kInfinite;
  entry->expirationTime = kInfinite;
  entry->writerStrength = static_cast<int32_t>(0x80000000u);
  entry->ownershipStrength = static_cast<int32_t>(0x80000000u);
  entry->isDirectedToReader = 1;
  if (countAgainstLimit && withSample) {
    entry->isCounted = 1;
    ++me->_entryCount;
    entryCountChanged(me);
  }
  return entry;
}

char *PRESCstReaderCollator_getSampleBuffer(PRESCstReaderCollator *me, int32_t *size, const void *userSample,
                                            int32_t explicitSize, int encode) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getSampleBuffer", me == nullptr || size == nullptr,
                             "me == ((void *)0) || size == ((void *)0)", return nullptr);
  return PRESStore_getSampleBuffer(me, size, userSample, explicitSize, encode);
}

char *PRESCstReaderCollator_getSampleBufferWithSize(PRESCstReaderCollator *me, int32_t size) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getSampleBufferWithSize", me == nullptr || size < 0,
                             "me == ((void *)0)", return nullptr);
  return PRESStore_getSampleBufferWithSize(me, size);
}

void PRESCstReaderCollator_returnSampleBuffer(PRESCstReaderCollator *me, char *buffer) {
  constexpr const char *METHOD = "PRESCstReaderCollator_returnSampleBuffer";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return);
  PRES_COLLATOR_PRECONDITION(METHOD, buffer == nullptr, "buffer == ((void *)0)", return);
  PRESStore_returnSampleBuffer(me, buffer);
}

void PRESCstReaderCollator_returnKeyBuffer(PRESCstReaderCollator *me, char *buffer) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_returnKeyBuffer", me == nullptr || buffer == nullptr,
                             "me == ((void *)0) || buffer == ((void *)0)", return);
  if (keyBufferHeader(buffer) == 0) {
    QEXOsapiHeap_freeBufferAligned(buffer - 4);
  } else {
    REDAFastBufferPool_returnBuffer(me->_serializedKeyPool, buffer - 4);
  }
}

void PRESCstReaderCollator_returnSampleArrays(PRESCstReaderCollator *me, void ***infoArray, void ***dataArray) {
  constexpr const char *METHOD = "PRESCstReaderCollator_returnSampleArrays";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return);
  PRES_COLLATOR_PRECONDITION(METHOD, infoArray == nullptr, "infoArray == ((void *)0)", return);
  PRES_COLLATOR_PRECONDITION(METHOD, dataArray == nullptr, "dataArray == ((void *)0)", return);
  if (*dataArray != nullptr) {
    REDAFastBufferPool_returnBuffer(me->_ptrArrayPool, *dataArray);
    *dataArray = nullptr;
  }
  if (*infoArray != nullptr) {
    REDAFastBufferPool_returnBuffer(me->_ptrArrayPool, *infoArray);
    *infoArray = nullptr;
  }
}

void PRESCstReaderCollator_returnQueueSample(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry,
                                             PRESCstReaderCollatorSample *entrySample) {
  PRES_COLLATOR_PRECONDITION(
      "PRESCstReaderCollator_returnQueueSample",
      me == nullptr || entry == nullptr || entrySample == nullptr || entrySample->entry != entry,
      "me == ((void *)0) || entry == ((void *)0) || entrySample == ((void *)0) || entrySample->entry != entry",
      return);
  autoAcknowledge(me, entry, entrySample, 1, nullptr);
  releaseStoreUserData(me, entrySample);
  entrySample->givenBack = 1;
  if (entrySample != &entry->firstSample) {
    REDAFastBufferPool_returnBuffer(me->_samplePool, entrySample);
  }
}

void PRESCstReaderCollator_returnCollatorEntry(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry) {
  constexpr const char *METHOD = "PRESCstReaderCollator_returnCollatorEntry";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || entry == nullptr, "me == ((void *)0) || entry == ((void *)0)",
                             return);
  const bool single = firstSampleOf(entry) == &entry->firstSample && sampleCountOf(entry) == 1;
  bool changed[2] = {false, false};
  while (Sample *sample = firstSampleOf(entry)) {
    autoAcknowledge(me, entry, sample, single ? 1 : 0, changed);
    releaseStoreUserData(me, sample);
    REDAInlineList_removeNodeEA(&entry->sampleList, &sample->node);
    sample->givenBack = 1;
    if (me->_queryConditionFilterMask != 0 && REDAInlineList_getFirst(&sample->filterMembership) != nullptr) {
      PRESCstReaderCollator_removeSampleFromQueryConditionFilters(me, sample);
    }
    if (sample != &entry->firstSample) {
      REDAFastBufferPool_returnBuffer(me->_samplePool, sample);
    }
    if (entry->isCounted) {
      --me->_entryCount;
      entryCountChanged(me);
    }
  }
  // The embedded record of an entry whose samples all left it earlier holds nothing of its own.
  releaseStoreUserData(me, &entry->firstSample);
  if (!single && usesOdbc(me)) {
    if (changed[0] && entry->originalVirtualWriter != nullptr) {
      persistVirtualWriter(me, entry->originalVirtualWriter, 1, METHOD);
    }
    PRESReaderQueueVirtualWriter *sending = changed[1] ? sendingVirtualWriterOf(me, entry) : nullptr;
    if (sending != nullptr) {
      persistVirtualWriter(me, sending, 1, METHOD);
    }
  }
  if (me->_virtualWriterList != nullptr && entry->groupSample.groupNode.inlineList != nullptr) {
    PRESPsReaderQueueGroupSampleList_removeSample(&me->_virtualWriterList->groupSampleList, &entry->groupSample);
  }
  if (entry->signature != nullptr) {
    REDAFastBufferPool_returnBuffer(me->_sampleSignaturePool, entry->signature);
    entry->signature = nullptr;
  }
  REDAFastBufferPool_returnBuffer(me->_entryPool, entry);
}

void PRESCstReaderCollator_returnCurrentEntries(PRESCstReaderCollator *me, REDAInlineList *entryList,
                                                PRESCstReaderCollatorEntry *first,
                                                PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_returnCurrentEntries", me == nullptr || entryList == nullptr,
                             "me == ((void *)0) || entryList == ((void *)0)", return);
  auto *entry = first != nullptr ? first : reinterpret_cast<Entry *>(REDAInlineList_getFirst(entryList));
  while (entry != nullptr) {
    auto *next = reinterpret_cast<Entry *>(entry->listNode.next);
    if (remoteWriterQueue != nullptr) {
      // Only this entry's own node: an entry of the same sequence number already waiting stays.
      PRESCstReaderCollator_removeEntryFromRemoteWriterQueue(me, remoteWriterQueue, entry, sampleCountOf(entry));
    }
    if (entry->listNode.inlineList == entryList) {
      REDAInlineList_removeNodeEA(entryList, &entry->listNode);
    }
    PRESCstReaderCollator_returnCollatorEntry(me, entry);
    entry = next;
  }
}

void pres_collator::persistVirtualWriter(PRESCstReaderCollator *me, PRESReaderQueueVirtualWriter *virtualWriter,
                                         int update, const char *method) {
  if (!usesOdbc(me) || virtualWriter == nullptr) {
    return;
  }
  if (!PRESReaderQueueVirtualReader_persistVirtualWriter(me->_virtualReader, virtualWriter, update)) {
    PRES_COLLATOR_ERROR(method, &QEX_LOG_ANY_s, "error persisting virtual writer state");
  }
}

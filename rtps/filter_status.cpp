/*
 * Keeps the two-mask status words used both for a sample's filter results and for handing out
 * filter indexes. Initialize and resize allocate the extension and write its header; the pair
 * count stored there then limits the walks in allocateIndex and copy, so a caller's capacity alone
 * cannot lead them past the array. Initialize has to run first, because the other operations read
 * the extension pointer. No function here takes a lock.
 */
#include "rtps/filter_status.h"

#include "platform/heap.h"
#include "rtps/rtps_log.h"

namespace {

constexpr uint32_t kAllUnknown = 0xFFFFFFFFu;

// Slot 0 of the array is free for the header because indexes 0 to 31 are inline. Capacity 33 gives
// 33 / 32 + 1 = 2 pairs, capacity 64 gives 3.
uint32_t pairCountFor(int32_t capacity) { return static_cast<uint32_t>(capacity) / 32u + 1u; }

void clearPairs(COMMENDFilterStatusExPair *pairs, uint32_t from, uint32_t to) {
  for (uint32_t k = from; k < to; ++k) {
    pairs[k].resultMask = 0;
    pairs[k].unknownMask = kAllUnknown;
  }
}

}  // namespace

int COMMENDFilterStatusEx_initialize(COMMENDFilterStatusEx *me, int32_t capacity) {
  const char *const METHOD_NAME = "COMMENDFilterStatusEx_initialize";
  MIG_precondition(MIGLog_SUBMODULE_RTPS, METHOD_NAME, me == nullptr, return 0);
  me->filteredReaders = nullptr;
  me->notFilteredReaders = nullptr;
  me->extension = nullptr;
  me->resultMask = 0;
  me->unknownMask = kAllUnknown;
  if (capacity > 32) {
    const uint32_t count = pairCountFor(capacity);
    COMMENDFilterStatusExPair *pairs = nullptr;
    if (QEXOsapiHeap_allocateArray(&pairs, count, "struct COMMENDFilterStatusEx") == nullptr) {
      return 0;
    }
    pairs[0].resultMask = count;
    pairs[0].unknownMask = 0;
    clearPairs(pairs, 1, count);
    me->extension = pairs;
  }
  return 1;
}

int COMMENDFilterStatusEx_copy(COMMENDFilterStatusEx *destination, const COMMENDFilterStatusEx *source) {
  const char *const METHOD_NAME = "COMMENDFilterStatusEx_copy";
  MIG_precondition(MIGLog_SUBMODULE_RTPS, METHOD_NAME, destination == nullptr || source == nullptr, return 0);
  destination->resultMask = source->resultMask;
  destination->unknownMask = source->unknownMask;
  destination->filteredReaders = nullptr;
  destination->notFilteredReaders = nullptr;
  // The pairs are copied, not the pointer, so each status goes on owning its own array. The inline
  // masks are already overwritten when a size mismatch returns 0.
  if (destination->extension != nullptr && source->extension != nullptr &&
      destination->extension != source->extension) {
    const uint32_t count = source->extension[0].resultMask;
    if (destination->extension[0].resultMask != count) {
      return 0;
    }
    for (uint32_t k = 0; k < count; ++k) {
      destination->extension[k] = source->extension[k];
    }
    return 1;
  }
  // Two null extensions compare equal and succeed; one null fails.
  return destination->extension == source->extension ? 1 : 0;
}

int32_t COMMENDFilterStatusEx_allocateIndex(COMMENDFilterStatusEx *me, int32_t capacity) {
  const char *const METHOD_NAME = "COMMENDFilterStatusEx_allocateIndex";
  MIG_precondition(MIGLog_SUBMODULE_RTPS, METHOD_NAME, me == nullptr, return COMMEND_FILTER_STATUS_EX_NO_INDEX);
  // The word of index i is the inline word for i < 32, else extension pair i / 32. Only pairs the
  // extension holds are searched, whatever capacity says.
  const uint32_t pairCount = me->extension != nullptr ? me->extension[0].resultMask : 1u;
  int32_t index = 0;
  for (uint32_t word = 0; word < pairCount && index < capacity; ++word) {
    uint32_t *unknown = word == 0 ? &me->unknownMask : &me->extension[word].unknownMask;
    // A full word is passed in one step, which keeps index equal to 32 * word.
    if (*unknown == 0) {
      index += 32;
      continue;
    }
    for (int32_t bit = 0; bit < 32 && index < capacity; ++bit, ++index) {
      // With unknownMask 0xFFFFFFF8 indexes 0 to 2 are taken: bit 3 is found, the mask becomes
      // 0xFFFFFFF0 and 3 is returned.
      if ((*unknown & (1u << bit)) != 0) {
        if (me->extension != nullptr && word > me->extension[0].unknownMask) {
          me->extension[0].unknownMask = word;
        }
        *unknown &= ~(1u << bit);
        return index;
      }
    }
  }
  return COMMEND_FILTER_STATUS_EX_NO_INDEX;
}

int COMMENDFilterStatusEx_resize(COMMENDFilterStatusEx *me, int32_t capacity) {
  const char *const METHOD_NAME = "COMMENDFilterStatusEx_resize";
  MIG_precondition(MIGLog_SUBMODULE_RTPS, METHOD_NAME, me == nullptr, return 0);
  if (capacity <= 32) {
    // The extension is given back, not only forgotten.
    QEXOsapiHeap_freeArray(me->extension);
    me->extension = nullptr;
    return 1;
  }
  const uint32_t oldCount = me->extension != nullptr ? me->extension[0].resultMask : 0u;
  const uint32_t oldHighest = me->extension != nullptr ? me->extension[0].unknownMask : 0u;
  const uint32_t count = pairCountFor(capacity);
  // A local pointer takes the result, so me->extension changes only after success.
  COMMENDFilterStatusExPair *pairs = me->extension;
  if (QEXOsapiHeap_reallocateArray(&pairs, count, "struct COMMENDFilterStatusEx") == nullptr) {
    return 0;
  }
  pairs[0].resultMask = count;
  // A shrink keeps the highest word index within the pairs that remain.
  pairs[0].unknownMask = oldHighest < count ? oldHighest : count - 1;
  // Starts at 1 at the lowest, because pair 0 is the header just written. Growing from 2 to 4
  // pairs clears pairs 2 and 3; a shrink clears none.
  clearPairs(pairs, oldCount > 1 ? oldCount : 1u, count);
  me->extension = pairs;
  return 1;
}

void COMMENDFilterStatusEx_finalize(COMMENDFilterStatusEx *me) {
  if (me == nullptr) {
    return;
  }
  QEXOsapiHeap_freeArray(me->extension);
  me->extension = nullptr;
}

/*
 * Puts samples back together from fragments that arrive in any order, and works out which
 * fragments are still missing. A table keeps one entry per sample in a list sorted by sequence
 * number; assertSample creates the entry with its data buffer and a chain of bitmap nodes, and
 * addFragments then copies bytes in and sets the bits of the fragments received. getData lends out
 * the buffers once no bit is missing, while getBitmap and getFirstIncompleteSample turn the clear
 * bits into a request bitmap. Tables draw their buffers from a shared resource pool, which must
 * outlive them; data and parameters come from fixed-size pools or, where no size is set, from the
 * heap under a common byte limit. Buffers handed out stay owned by the entry and go back when the
 * sample is removed.
 */
#include "protocol/fragment_table.h"

#include <algorithm>
#include <cstring>

#include "containers/buffer_pool.h"
#include "platform/heap.h"
#include "protocol/commend_log.h"

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_FRAGMENT_TABLE;
constexpr uint32_t M = QEXLog_MODULE_COMMEND;

const QEXLogMessage SAMPLE_SIZE_ZERO = {QEXLog_makeId(M, 4, 0x001), "sampleSize is 0\n"};
const QEXLogMessage SAMPLE_SIZE_TOO_LARGE = {QEXLog_makeId(M, 4, 0x002), "sampleSize is more than 2147483647\n"};
const QEXLogMessage FRAGMENT_SIZE_ZERO = {QEXLog_makeId(M, 4, 0x003), "fragmentSize is 0\n"};
const QEXLogMessage FRAGMENT_SIZE_ABOVE_SAMPLE = {QEXLog_makeId(M, 4, 0x004), "fragmentSize is more than sampleSize\n"};
const QEXLogMessage RUN_TOO_LARGE = {QEXLog_makeId(M, 4, 0x005),
                                     "numFragmentsInSubmessage * fragmentSize is more than 2147483647\n"};
// The check behind this text multiplies the starting number less one, the byte offset of the run,
// not the number itself.
const QEXLogMessage START_ABOVE_SAMPLE = {QEXLog_makeId(M, 4, 0x006),
                                          "fragmentStartingNumber * fragmentSize is more than sampleSize\n"};
const QEXLogMessage SAMPLE_ABOVE_MAX = {QEXLog_makeId(M, 4, 0x007), "sampleSize is more than maxSampleSize\n"};
const QEXLogMessage SAMPLE_ABOVE_HEAP_LIMIT = {QEXLog_makeId(M, 4, 0x008),
                                               "sampleSize is more than the reassembly heap limit\n"};
const QEXLogMessage MAX_FRAGMENTS_EXCEEDED = {QEXLog_makeId(M, 4, 0x009), "max_fragments_per_sample exceeded\n"};
const QEXLogMessage INCONSISTENT = {QEXLog_makeId(M, 4, 0x00A), "fragments inconsistent with existing data\n"};
const QEXLogMessage PER_TABLE_EXCEEDED = {QEXLog_makeId(M, 4, 0x00B), "maxFragmentedSamplesPerTable exceeded\n"};
// Both arguments are printed with %lu, so callers must cast their size_t values to unsigned long.
const QEXLogMessage HEAP_LIMIT_REACHED_ll = {QEXLog_makeId(M, 4, 0x00C),
                                             "reassembly heap limit reached: %lu bytes in use, %lu more asked\n"};
const QEXLogMessage RUN_SHORT_ddd = {
    QEXLog_makeId(M, 4, 0x00D), "!fragments %d to %d: %d bytes do not hold the whole run. Fragments dropped.\n"};

// The largest sequence number: the high word is signed, the low word is not. The table's delete
// uses it as its upper bound.
constexpr REDASequenceNumber HIGHEST_SN = {0x7FFFFFFF, 0xFFFFFFFFu};

// Builds a pool with at least one initial buffer and a maximum no smaller than the initial count;
// a negative maximum becomes -1, no limit. Initial 4 with maximal 2 therefore gives a maximum of
// 4. The pools are made without multi-threaded access, so callers must serialize the work of all
// tables that share a resource pool.
REDAFastBufferPool *newPool(int32_t size, int32_t alignment, int32_t initial, int32_t maximal) {
  REDAFastBufferPoolProperty p = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  p.growth.initial = std::max(initial, 1);
  p.growth.maximal = maximal < 0 ? -1 : std::max(maximal, p.growth.initial);
  p.growth.increment = -1;
  p.multiThreadedAccess = 0;
  p.zeroBufferContent = 1;
  return REDAFastBufferPool_new(size, alignment, &p);
}

// a x b without overflow, saturated at INT32_MAX.
int32_t multiplySaturated(int64_t a, int64_t b) {
  // The callers pass 32-bit values, whose product fits 64 bits, so the comparison sees the true
  // result.
  const int64_t r = a * b;
  return r > INT32_MAX ? INT32_MAX : static_cast<int32_t>(r);
}

// Rounds up, as the last fragment may be short: 2500 bytes in fragments of 1000 make 3. Adding the
// remainder test, rather than fragmentSize - 1 before the division, avoids overflow near
// INT32_MAX. fragmentSize must not be 0.
int32_t fragmentCountOf(int32_t sampleSize, int32_t fragmentSize) {
  return sampleSize / fragmentSize + (sampleSize % fragmentSize != 0 ? 1 : 0);
}

// Rounds up in the same way, so a sample with one fragment more than a node holds gets a second
// node.
int32_t bitmapNodeCountOf(int32_t numFragments) {
  return numFragments / COMMEND_FST_FRAGMENTS_PER_BITMAP_NODE +
         (numFragments % COMMEND_FST_FRAGMENTS_PER_BITMAP_NODE != 0 ? 1 : 0);
}

// Walks down from the highest number, so recent samples are found first. The descending order
// allows the walk to end at the first lower number: looking for 6 among 9, 7, 4 stops at 4.
COMMENDFragmentedSampleInfoNode *find(const COMMENDFragmentedSampleTable *me, const REDASequenceNumber &sn) {
  for (COMMENDFragmentedSampleInfoNode *n = me->highestSample; n != nullptr; n = n->nextLower) {
    const int c = REDASequenceNumber_compare(n->sampleSeqNum, sn);
    if (c == 0) return n;
    if (c < 0) return nullptr;
  }
  return nullptr;
}

// Heap buffers count against the pool's limit.
char *takeHeapBuffer(COMMENDFragmentedSampleTableResourcePool *pool, int32_t size, const char *method) {
  const size_t bytes = static_cast<size_t>(size);
  // The sum is never formed, so it cannot wrap; testing bytes against the maximum first keeps the
  // subtraction from going below zero. With a limit of 100 and 70 in use, a request for 40 is
  // refused because 70 is more than 60.
  if (bytes > pool->heapBytesMax || pool->heapBytesInUse > pool->heapBytesMax - bytes) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &HEAP_LIMIT_REACHED_ll,
                static_cast<unsigned long>(pool->heapBytesInUse), static_cast<unsigned long>(bytes));
    return nullptr;
  }
  void *p = nullptr;
  if (QEXOsapiHeap_allocateBufferAligned(&p, bytes, 8) == nullptr) {
    return nullptr;
  }
  // Counted only after the allocation succeeded, so a failed one needs no correction.
  pool->heapBytesInUse += bytes;
  return static_cast<char *>(p);
}

// size must be the size the buffer was taken with, or the count drifts away from what is really in
// use.
void giveHeapBuffer(COMMENDFragmentedSampleTableResourcePool *pool, char *buffer, int32_t size) {
  if (buffer == nullptr) return;
  QEXOsapiHeap_freeBufferAligned(buffer);
  // The count is unsigned; taking off no more than it holds keeps it from wrapping to a huge value
  // that would block later requests.
  pool->heapBytesInUse -= std::min(pool->heapBytesInUse, static_cast<size_t>(size));
}

void releaseBitmapNodes(COMMENDFragmentedSampleTableResourcePool *pool, COMMENDFragmentedSampleInfoNode *entry) {
  COMMENDFragmentedSampleBitmapNode *b = entry->bitmapNodes;
  while (b != nullptr) {
    // The link is read before the node goes back, as the pool may reuse its memory from then on.
    COMMENDFragmentedSampleBitmapNode *next = b->next;
    REDAFastBufferPool_returnBuffer(pool->bitmapNodePool, b);
    b = next;
  }
  entry->bitmapNodes = nullptr;
}

// Whether the parameter pool exists tells where the buffer came from, the same test by which
// takeParams chose. paramsLength is needed to credit the heap count, so it is cleared last; with
// the pointer null a second call does nothing.
void releaseParams(COMMENDFragmentedSampleTableResourcePool *pool, COMMENDFragmentedSampleInfoNode *entry) {
  if (entry->params != nullptr) {
    if (pool->sampleParamsPool != nullptr) {
      REDAFastBufferPool_returnBuffer(pool->sampleParamsPool, entry->params);
    } else {
      giveHeapBuffer(pool, entry->params, entry->paramsLength);
    }
  }
  entry->params = nullptr;
  entry->paramsLength = 0;
}

// Gives back every buffer of an entry that is not (or no longer) linked.
void releaseEntry(COMMENDFragmentedSampleTableResourcePool *pool, COMMENDFragmentedSampleInfoNode *entry) {
  releaseParams(pool, entry);
  releaseBitmapNodes(pool, entry);
  if (entry->data != nullptr) {
    if (pool->sampleDataPool != nullptr) {
      REDAFastBufferPool_returnBuffer(pool->sampleDataPool, entry->data);
    } else {
      giveHeapBuffer(pool, entry->data, entry->sampleSize);
    }
  }
  REDAFastBufferPool_returnBuffer(pool->sampleInfoNodePool, entry);
}

// Takes the entry out of the list without freeing it. An entry with no neighbour on one side was
// that end of the list, so the table's own end pointer moves instead.
void unlink(COMMENDFragmentedSampleTable *me, COMMENDFragmentedSampleInfoNode *entry) {
  if (entry->nextHigher != nullptr) {
    entry->nextHigher->nextLower = entry->nextLower;
  } else {
    me->highestSample = entry->nextLower;
  }
  if (entry->nextLower != nullptr) {
    entry->nextLower->nextHigher = entry->nextHigher;
  } else {
    me->lowestSample = entry->nextHigher;
  }
  entry->nextHigher = entry->nextLower = nullptr;
  --me->sampleCount;
}

// Links a new entry so that the list stays in descending order.
void link(COMMENDFragmentedSampleTable *me, COMMENDFragmentedSampleInfoNode *entry) {
  COMMENDFragmentedSampleInfoNode *higher = nullptr;
  COMMENDFragmentedSampleInfoNode *lower = me->highestSample;
  while (lower != nullptr && REDASequenceNumber_compare(lower->sampleSeqNum, entry->sampleSeqNum) > 0) {
    higher = lower;
    lower = lower->nextLower;
  }
  entry->nextHigher = higher;
  entry->nextLower = lower;
  if (higher != nullptr) higher->nextLower = entry; else me->highestSample = entry;
  if (lower != nullptr) lower->nextHigher = entry; else me->lowestSample = entry;
  ++me->sampleCount;
}

// The clear bits of node k over the fragments the sample has.
int32_t missingIn(const COMMENDFragmentedSampleInfoNode *entry, const COMMENDFragmentedSampleBitmapNode *node,
                  int32_t k) {
  const REDASequenceNumber last = {
      0, static_cast<uint32_t>(std::min(k * COMMEND_FST_FRAGMENTS_PER_BITMAP_NODE + 255, entry->numFragments - 1))};
  return MIGRtpsBitmap_getZeroCount(&node->bitmap, &last);
}

// The missing-fragment bitmap of the entry's first node with a gap; 0 when none is missing.
int missingBitmap(const COMMENDFragmentedSampleInfoNode *entry, MIGRtpsBitmap *out) {
  int32_t k = 0;
  for (const COMMENDFragmentedSampleBitmapNode *node = entry->bitmapNodes; node != nullptr; node = node->next, ++k) {
    const int32_t zeros = missingIn(entry, node, k);
    if (zeros <= 0) continue;
    MIGRtpsBitmap b = node->bitmap;
    REDASequenceNumber f;
    // The copy is moved to start at the first missing fragment, cut after the last missing one,
    // and inverted so that a set bit now means missing. With fragments 3 and 5 missing out of 0 to
    // 7, zeros is 2, the bitmap starts at 3 and covers 3 to 5, and its bits 0, 1, 0 become 1, 0,
    // 1.
    MIGRtpsBitmap_getFirstBit(&b, &f, 0);
    MIGRtpsBitmap_shift(&b, &f);
    MIGRtpsBitmap_truncateToZeroCount(&b, &f, zeros);
    MIGRtpsBitmap_invert(&b);
    // Bits past the count stay clear, as in every bitmap that goes on the wire.
    const int32_t words = MIGRtpsBitmap_getWordCount(&b);
    // Bit 0 is the highest bit of a word. For a bitCount of 5 the mask keeps the top five bits,
    // 0xF8000000. A multiple of 32 is left out because a shift by 0 would clear the whole last
    // word.
    if (b.bitCount % 32 != 0) b.bits[words - 1] &= ~(0xFFFFFFFFu >> (b.bitCount % 32));
    // Words beyond the count may still hold data from the node, so they are zeroed before the
    // bitmap is copied out.
    for (int32_t w = words; w < MIG_RTPS_BITMAP_WORD_COUNT; ++w) b.bits[w] = 0;
    *out = b;
    return 1;
  }
  return 0;
}

// A parameter buffer holding params, from the pool or the heap; null with the reason set.
char *takeParams(COMMENDFragmentedSampleTableResourcePool *pool, const REDABuffer *params, const char *what,
                 int32_t *failReason, const char *method) {
  char *buffer = nullptr;
  if (pool->sampleParamsPool != nullptr) {
    if (params->length > pool->properties.maxSampleParamsSize) {
      // Never written past a pool buffer: parameters that do not fit one are refused.
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_GET_FAILURE_s, what);
      *failReason = COMMEND_FST_FAIL_REASON_OUT_OF_RESOURCES;
      return nullptr;
    }
    buffer = static_cast<char *>(REDAFastBufferPool_getBuffer(pool->sampleParamsPool));
    if (buffer == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_GET_FAILURE_s, what);
      *failReason = COMMEND_FST_FAIL_REASON_OUT_OF_RESOURCES;
      return nullptr;
    }
  } else {
    buffer = takeHeapBuffer(pool, params->length, method);
    if (buffer == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_MALLOC_FAILURE_l,
                  static_cast<unsigned long>(params->length));
      *failReason = COMMEND_FST_FAIL_REASON_NO_MEMORY;
      return nullptr;
    }
  }
  std::memcpy(buffer, params->pointer, static_cast<size_t>(params->length));
  return buffer;
}

}  // namespace

// A size of -1 for data or parameters means no pool, with buffers taken from the heap instead; any
// other size below 1 makes the creation fail. The structure has to arrive zeroed: a pool pointer
// that is not assigned here must read as null, both in the clean-up below and wherever the pool or
// the heap is chosen.
COMMENDFragmentedSampleTableResourcePool *COMMENDFragmentedSampleTableResourcePool_new(
    const COMMENDFragmentedSampleTableResourcePoolProperty *propertiesIn) {
  const char *const METHOD = "COMMENDFragmentedSampleTableResourcePool_new";
  COMMEND_precondition(SUB, METHOD, propertiesIn == ((void *)0), return nullptr);
  COMMENDFragmentedSampleTableResourcePool *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct COMMENDFragmentedSampleTableResourcePool",
                                          COMMENDLog_g_module, SUB, METHOD) == nullptr) {
    return nullptr;
  }
  me->properties = *propertiesIn;
  me->heapBytesMax = COMMEND_FST_HEAP_BYTES_MAX_DEFAULT;
  const COMMENDFragmentedSampleTableResourcePoolProperty &p = me->properties;
  const char *failed = nullptr;
  me->sampleInfoNodePool = newPool(sizeof(COMMENDFragmentedSampleInfoNode), alignof(COMMENDFragmentedSampleInfoNode),
                                   p.initialFragmentedSamples, p.maxFragmentedSamples);
  if (me->sampleInfoNodePool == nullptr) failed = "sampleInfoNodePool";
  if (failed == nullptr) {
    int32_t initial = 0;
    int32_t maximal = -1;
    if (p.maxFragmentsPerSample < 1) {
      // Without a fragment limit the number of nodes per sample is unknown, so three per expected
      // sample are made at the start and the pool may grow without limit.
      initial = multiplySaturated(std::max(p.initialFragmentedSamples, 1), 3);
    } else {
      // Enough nodes for a sample with the most fragments allowed: at 256 per node, a limit of
      // 1000 gives 1000 / 256 + 1 = 4. An exact multiple gets one node more than it needs.
      const int32_t n = p.maxFragmentsPerSample / COMMEND_FST_FRAGMENTS_PER_BITMAP_NODE + 1;
      initial = multiplySaturated(std::max(p.initialFragmentedSamples, 1), n);
      // The maximum is the worst case, in which as many samples as allowed have the most
      // fragments. It saturates, since a wrapped negative product would be taken by newPool to
      // mean no limit.
      maximal = p.maxFragmentedSamples < 0 ? -1 : multiplySaturated(p.maxFragmentedSamples, n);
    }
    me->bitmapNodePool = newPool(sizeof(COMMENDFragmentedSampleBitmapNode),
                                 alignof(COMMENDFragmentedSampleBitmapNode), initial, maximal);
    if (me->bitmapNodePool == nullptr) failed = "bitmapNodePool";
  }
  // Buffers of this pool hold maxSampleSize bytes whatever the sample's size, which is why
  // checkSizes and assertSample refuse anything larger.
  if (failed == nullptr && p.maxSampleSize != -1) {
    me->sampleDataPool = p.maxSampleSize < 1 ? nullptr
                                             : newPool(p.maxSampleSize, 8, p.initialFragmentedSamples,
                                                       p.maxFragmentedSamples);
    if (me->sampleDataPool == nullptr) failed = "sampleDataPool";
  }
  if (failed == nullptr && p.maxSampleParamsSize != -1) {
    me->sampleParamsPool = p.maxSampleParamsSize < 1 ? nullptr
                                                     : newPool(p.maxSampleParamsSize, 8, p.initialFragmentedSamples,
                                                               p.maxFragmentedSamples);
    if (me->sampleParamsPool == nullptr) failed = "sampleParamsPool";
  }
  if (failed != nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_CREATION_FAILURE_s, failed);
    // Pools are made in a fixed order and creation stops at the first failure, so those not
    // reached are still null and are skipped.
    for (REDAFastBufferPool *pool : {me->sampleParamsPool, me->sampleDataPool, me->bitmapNodePool,
                                     me->sampleInfoNodePool}) {
      if (pool != nullptr) REDAFastBufferPool_delete(pool);
    }
    QEXOsapiHeap_freeStructure(me);
    return nullptr;
  }
  return me;
}

// Refused while a table still exists, because its entries hold buffers from these pools and its
// delete reads this structure. Tables must therefore be deleted first; a null pool counts as
// deleted.
int COMMENDFragmentedSampleTableResourcePool_delete(COMMENDFragmentedSampleTableResourcePool *me) {
  const char *const METHOD = "COMMENDFragmentedSampleTableResourcePool_delete";
  if (me == nullptr) return 1;
  if (me->tableCount > 0) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s,
                "COMMENDFragmentedSampleTableResourcePool");
    return 0;
  }
  for (REDAFastBufferPool *pool : {me->bitmapNodePool, me->sampleDataPool, me->sampleParamsPool,
                                   me->sampleInfoNodePool}) {
    if (pool != nullptr) REDAFastBufferPool_delete(pool);
  }
  QEXOsapiHeap_freeStructure(me);
  return 1;
}

void COMMENDFragmentedSampleTableResourcePool_setHeapBytesMax(COMMENDFragmentedSampleTableResourcePool *me,
                                                              size_t bytes) {
  // Applies to later requests; buffers already handed out stay valid. When the limit is set below
  // what is in use, new heap buffers are refused until enough has been given back. checkSizes
  // reads the same limit.
  if (me != nullptr) me->heapBytesMax = bytes;
}

COMMENDFragmentedSampleTable *COMMENDFragmentedSampleTable_new(COMMENDFragmentedSampleTableResourcePool *pool) {
  const char *const METHOD = "COMMENDFragmentedSampleTable_new";
  COMMEND_precondition(SUB, METHOD, pool == ((void *)0), return nullptr);
  COMMENDFragmentedSampleTable *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct COMMENDFragmentedSampleTable", COMMENDLog_g_module, SUB,
                                          METHOD) == nullptr) {
    return nullptr;
  }
  me->resourcePool = pool;
  // Holds the pool in place: its delete refuses until COMMENDFragmentedSampleTable_delete has
  // taken this count back.
  ++pool->tableCount;
  return me;
}

// Gives every entry back to the shared pool before the table goes, so pointers obtained from
// getData or getParams are no longer valid afterwards.
void COMMENDFragmentedSampleTable_delete(COMMENDFragmentedSampleTable *me) {
  COMMEND_precondition(SUB, "COMMENDFragmentedSampleTable_delete", !me, return);
  COMMENDFragmentedSampleTable_removeSamplesBelow(me, &HIGHEST_SN);
  if (me->lowestSample != nullptr) {
    // The highest number itself is the one entry removeSamplesBelow leaves.
    COMMENDFragmentedSampleTable_removeSample(me, &HIGHEST_SN);
  }
  --me->resourcePool->tableCount;
  QEXOsapiHeap_freeStructure(me);
}

// Checks the sizes as they come in a submessage, before they are narrowed to the signed types of
// assertSample and addFragments. The checks go on after a failure, so one call can log several
// reasons. Nothing in the table is changed.
int COMMENDFragmentedSampleTable_checkSizes(COMMENDFragmentedSampleTable *me, uint32_t sampleSize,
                                            uint16_t fragmentSize, uint16_t numFragmentsInSubmessage,
                                            uint32_t fragmentStartingNumber) {
  const char *const METHOD = "COMMENDFragmentedSampleTable_checkSizes";
  COMMEND_precondition(SUB, METHOD, me == ((void *)0), return 0);
  int ok = 1;
  auto fail = [&](const QEXLogMessage *text) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, METHOD, text);
    ok = 0;
  };
  if (sampleSize == 0) fail(&SAMPLE_SIZE_ZERO);
  // Sizes are kept as int32_t from here on, so a larger value would turn negative.
  if (sampleSize > 2147483647u) fail(&SAMPLE_SIZE_TOO_LARGE);
  if (fragmentSize == 0) fail(&FRAGMENT_SIZE_ZERO);
  if (fragmentSize > sampleSize) fail(&FRAGMENT_SIZE_ABOVE_SAMPLE);
  // The 32-bit product cannot wrap: 65535 x 65535 is 4294836225, still below 2^32.
  if (static_cast<uint32_t>(numFragmentsInSubmessage) * fragmentSize > 2147483647u) fail(&RUN_TOO_LARGE);
  // Compares the run's byte offset, in 64 bits. With fragments of 1000 and a sample of 2500, start
  // 3 gives 2000 and passes, start 4 gives 3000 and fails. A starting number of 0 wraps to
  // 4294967295 before it is widened, which is above any accepted sample size, so it is refused
  // too.
  if (static_cast<uint64_t>(fragmentStartingNumber - 1u) * fragmentSize > sampleSize) fail(&START_ABOVE_SAMPLE);
  const COMMENDFragmentedSampleTableResourcePool *pool = me->resourcePool;
  if (pool->sampleDataPool != nullptr) {
    // The cast is sound because a data pool exists only when maxSampleSize is at least 1.
    if (sampleSize > static_cast<uint32_t>(pool->properties.maxSampleSize)) fail(&SAMPLE_ABOVE_MAX);
  } else if (sampleSize > pool->heapBytesMax) {
    // Without a data pool the sample gets a heap buffer of its declared size: never larger than
    // the pool may hold at all.
    fail(&SAMPLE_ABOVE_HEAP_LIMIT);
  }
  return ok;
}

// Makes sure the table has an entry for the sample, ready for addFragments. Asserting a known
// sample again with the same sizes succeeds and keeps what was received. A new entry is built
// completely before it is linked, so a failure leaves the list as it was. On failure 0 is returned
// with the reason set; on success the reason is not written.
int COMMENDFragmentedSampleTable_assertSample(COMMENDFragmentedSampleTable *me,
                                              const REDASequenceNumber *sampleSeqNumIn, int32_t sampleSizeIn,
                                              int32_t fragmentSizeIn, const REDABuffer *paramsIn,
                                              int32_t *failReasonOut) {
  const char *const METHOD = "COMMENDFragmentedSampleTable_assertSample";
  COMMEND_precondition(SUB, METHOD, failReasonOut == ((void *)0), return 0);
  auto invalid = [&]() {
    QEXLog_onPreconditionFailed();
    *failReasonOut = COMMEND_FST_FAIL_REASON_INVALID;
    return 0;
  };
// A macro rather than a function, so that the log line carries the text of the failed condition
// and the return leaves assertSample itself.
#define FST_CHECK(COND)                                                                     \
  if (COND) {                                                                               \
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_PRECONDITION_s, #COND);           \
    return invalid();                                                                       \
  }
  // The order matters: the table is checked for null before its resource pool is read, and a zero
  // fragment size is refused before anything divides by it.
  FST_CHECK(me == ((void *)0))
  FST_CHECK(sampleSeqNumIn == ((void *)0))
  FST_CHECK(sampleSizeIn == 0)
  FST_CHECK(fragmentSizeIn == 0)
  FST_CHECK(fragmentSizeIn > sampleSizeIn)
  FST_CHECK((me->resourcePool->sampleDataPool != ((void *)0)) &&
            (sampleSizeIn > me->resourcePool->properties.maxSampleSize))
  // Negative sizes never come from checkSizes; refused all the same.
  FST_CHECK(sampleSizeIn < 0 || fragmentSizeIn < 0)
#undef FST_CHECK
  COMMENDFragmentedSampleTableResourcePool *pool = me->resourcePool;
  const int32_t numFragments = fragmentCountOf(sampleSizeIn, fragmentSizeIn);
  // A limit of -1 means none. The count is derived from the two sizes, so an oversized sample is
  // refused before any buffer is taken.
  if (pool->properties.maxFragmentsPerSample != -1 && numFragments > pool->properties.maxFragmentsPerSample) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &MAX_FRAGMENTS_EXCEEDED);
    *failReasonOut = COMMEND_FST_FAIL_REASON_INVALID;
    return 0;
  }
  COMMENDFragmentedSampleInfoNode *entry = find(me, *sampleSeqNumIn);
  const bool isNew = entry == nullptr;
  if (!isNew) {
    // The data buffer and the bitmap chain were sized from the first assertion; other sizes would
    // put fragments at wrong offsets or beyond the buffer.
    if (entry->fragmentSize != fragmentSizeIn || entry->sampleSize != sampleSizeIn) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, METHOD, &INCONSISTENT);
      *failReasonOut = COMMEND_FST_FAIL_REASON_INCONSISTENT;
      return 0;
    }
  } else {
    // Limits this table alone, so that one table cannot use up the entries of a pool it shares
    // with others.
    if (me->sampleCount >= pool->properties.maxFragmentedSamplesPerTable) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, METHOD, &PER_TABLE_EXCEEDED);
      *failReasonOut = COMMEND_FST_FAIL_REASON_OUT_OF_RESOURCES;
      return 0;
    }
    entry = static_cast<COMMENDFragmentedSampleInfoNode *>(REDAFastBufferPool_getBuffer(pool->sampleInfoNodePool));
    if (entry == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_GET_FAILURE_s, "newSampleInfoNode");
      *failReasonOut = COMMEND_FST_FAIL_REASON_OUT_OF_RESOURCES;
      return 0;
    }
    // releaseEntry relies on null pointers for whatever has not been taken yet, so the zeroing
    // comes before the first step that can fail.
    std::memset(entry, 0, sizeof(*entry));
    entry->sampleSeqNum = *sampleSeqNumIn;
    entry->fragmentSize = fragmentSizeIn;
    // Set before the data buffer is taken, because releaseEntry credits the heap count with this
    // size.
    entry->sampleSize = sampleSizeIn;
    if (pool->sampleDataPool != nullptr) {
      entry->data = static_cast<char *>(REDAFastBufferPool_getBuffer(pool->sampleDataPool));
      if (entry->data == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_GET_FAILURE_s, "newSampleInfoNode");
        *failReasonOut = COMMEND_FST_FAIL_REASON_OUT_OF_RESOURCES;
        releaseEntry(pool, entry);
        return 0;
      }
    } else {
      entry->data = takeHeapBuffer(pool, sampleSizeIn, METHOD);
      if (entry->data == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_WARNING, METHOD, &COMMENDLog_NO_HEAP_STRUCTURE_ALIGNED_dd, sampleSizeIn, 8);
        // Past the heap limit the reader waits for room, as with an exhausted pool.
        *failReasonOut = pool->heapBytesInUse + static_cast<size_t>(sampleSizeIn) > pool->heapBytesMax
                             ? COMMEND_FST_FAIL_REASON_OUT_OF_RESOURCES
                             : COMMEND_FST_FAIL_REASON_NO_MEMORY;
        releaseEntry(pool, entry);
        return 0;
      }
    }
    COMMENDFragmentedSampleBitmapNode *previous = nullptr;
    // Builds the chain in ascending order, node k starting at fragment k times the node size.
    // missingIn and addFragments work out a node's range from its position, so the chain must have
    // no gaps and must not be reordered.
    for (int32_t k = 0; k < bitmapNodeCountOf(numFragments); ++k) {
      auto *node = static_cast<COMMENDFragmentedSampleBitmapNode *>(REDAFastBufferPool_getBuffer(pool->bitmapNodePool));
      if (node == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_GET_FAILURE_s, "newBitmapNode");
        *failReasonOut = COMMEND_FST_FAIL_REASON_OUT_OF_RESOURCES;
        // Nodes taken so far are already chained to the entry, so releaseEntry returns them along
        // with the data buffer.
        releaseEntry(pool, entry);
        return 0;
      }
      node->previous = previous;
      node->next = nullptr;
      const REDASequenceNumber base = {0, static_cast<uint32_t>(k) * COMMEND_FST_FRAGMENTS_PER_BITMAP_NODE};
      MIGRtpsBitmap_reset(&node->bitmap, &base, COMMEND_FST_FRAGMENTS_PER_BITMAP_NODE);
      if (previous != nullptr) previous->next = node; else entry->bitmapNodes = node;
      previous = node;
    }
    entry->numFragments = numFragments;
  }
  // Parameters are stored only if the entry has none: the first ones stay when a sample is
  // asserted again. assertSampleParams is the call that replaces them.
  if (paramsIn != nullptr && paramsIn->length > 0 && paramsIn->pointer != nullptr && entry->params == nullptr) {
    char *params = takeParams(pool, paramsIn, "newSampleInfoNode", failReasonOut, METHOD);
    if (params == nullptr) {
      // A sample that was in the table before keeps its entry and its fragments, even though this
      // call reports a failure.
      if (isNew) releaseEntry(pool, entry);
      return 0;
    }
    entry->params = params;
    entry->paramsLength = paramsIn->length;
  }
  // Linked last, so the list holds only entries with a data buffer and a full bitmap chain.
  if (isNew) link(me, entry);
  return 1;
}

// Fragment numbers start at 1 here and at 0 in the bitmaps. The sample must have been asserted
// first. A repeated run is harmless to the bookkeeping: its bytes are written to the same place
// and bits already set stay set.
int COMMENDFragmentedSampleTable_addFragments(COMMENDFragmentedSampleTable *me,
                                              const REDASequenceNumber *sampleSeqNumIn, int32_t firstFragmentNumIn,
                                              int32_t numFragmentsIn, const REDABuffer *fragments,
                                              const QEXNtpTime *timestampIn) {
  const char *const METHOD = "COMMENDFragmentedSampleTable_addFragments";
  COMMEND_precondition(SUB, METHOD,
                       me == ((void *)0) || sampleSeqNumIn == ((void *)0) || firstFragmentNumIn <= 0 ||
                           numFragmentsIn <= 0 || fragments == ((void *)0),
                       return 0);
  COMMENDFragmentedSampleInfoNode *entry = find(me, *sampleSeqNumIn);
  if (entry == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_FAILURE_s, "asserted");
    return 0;
  }
  // The sample's timestamp is taken from the run that begins with fragment 1; one given with a
  // later run is ignored.
  if (firstFragmentNumIn == 1 && timestampIn != nullptr) {
    entry->timestamp = *timestampIn;
    entry->hasTimestamp = 1;
  }
  // 64-bit arithmetic from here on, so neither the end of the run nor its byte offsets can
  // overflow.
  const int64_t first = firstFragmentNumIn - 1;
  const int64_t last = first + numFragmentsIn - 1;
  // A negative length counts as empty and ends in one of the refusals below, instead of becoming a
  // huge size in the copy.
  const int64_t length = std::max<int32_t>(fragments->length, 0);
  // One past the last fragment that the bytes can reach, a partial one included. With first 2, a
  // length of 2500 and fragments of 1000 it is 2 + 2 + 1 = 5, so last may be 4 at most.
  const int64_t maxfrags = first + length / entry->fragmentSize + (length % entry->fragmentSize != 0 ? 1 : 0);
  // The run must lie inside the sample, and its bytes must all be there: the bytes of fragments
  // first to last, of which only the sample's last fragment may be short.
  const int64_t offset = first * entry->fragmentSize;
  // For a sample of 4500 bytes in fragments of 1000, fragments 4 and 5 have offset 3000 and need
  // min(5000, 4500) - 3000 = 1500 bytes.
  const int64_t needed = std::min<int64_t>((last + 1) * entry->fragmentSize, entry->sampleSize) - offset;
  if (last >= entry->numFragments || last >= maxfrags ||
      (me->resourcePool->properties.maxFragmentsPerSample != -1 &&
       maxfrags > me->resourcePool->properties.maxFragmentsPerSample)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &COMMENDLog_INVALID_FRAGMENT_NUMBER_dd, static_cast<int>(last),
                static_cast<int>(maxfrags));
    return 0;
  }
  // Catches what the check above lets through: 1500 bytes for two full fragments of 1000 do reach
  // the second one but do not fill it. Marking it received would let getData hand out bytes that
  // never came.
  if (fragments->pointer == nullptr || needed <= 0 || length < needed) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &RUN_SHORT_ddd, static_cast<int>(first + 1),
                static_cast<int>(last + 1), static_cast<int>(length));
    return 0;
  }
  // Copies only the bytes the run needs, so anything that follows in the buffer is ignored and the
  // copy stays inside the data buffer.
  std::memcpy(entry->data + offset, fragments->pointer, static_cast<size_t>(needed));
  int32_t k = 0;
  for (COMMENDFragmentedSampleBitmapNode *node = entry->bitmapNodes; node != nullptr; node = node->next, ++k) {
    const int64_t base = static_cast<int64_t>(k) * COMMEND_FST_FRAGMENTS_PER_BITMAP_NODE;
    // Nodes are in ascending order, so none after this one can overlap the run.
    if (base > last) break;
    // Cuts the run at the node's borders: at 256 per node, fragments 250 to 260 set 250 to 255 in
    // node 0 and 256 to 260 in node 1.
    const int64_t from = std::max(first, base);
    const int64_t to = std::min(last, base + COMMEND_FST_FRAGMENTS_PER_BITMAP_NODE - 1);
    // The run begins after this node.
    if (from > to) continue;
    const REDASequenceNumber a = {0, static_cast<uint32_t>(from)};
    const REDASequenceNumber b = {0, static_cast<uint32_t>(to)};
    MIGRtpsBitmap_fill(&node->bitmap, &a, &b, 1);
  }
  return 1;
}

// Returns 0 both for an unknown sample and for one with gaps, without touching the outputs. The
// pointers lead into the entry and are not copies: they hold until the sample is removed, the
// parameters also only until assertSampleParams replaces them. The sample stays in the table, and
// the caller removes it when done.
int COMMENDFragmentedSampleTable_getData(COMMENDFragmentedSampleTable *me, const REDASequenceNumber *sampleSeqNumIn,
                                         REDABuffer *dataOut, int *hasParamsOut, REDABuffer *paramsOut,
                                         int *hasTimestampOut, QEXNtpTime *timestampOut) {
  COMMEND_precondition(SUB, "COMMENDFragmentedSampleTable_getData",
                       me == ((void *)0) || sampleSeqNumIn == ((void *)0) || dataOut == ((void *)0), return 0);
  const COMMENDFragmentedSampleInfoNode *entry = find(me, *sampleSeqNumIn);
  if (entry == nullptr) return 0;
  int32_t k = 0;
  for (const COMMENDFragmentedSampleBitmapNode *node = entry->bitmapNodes; node != nullptr; node = node->next, ++k) {
    if (missingIn(entry, node, k) != 0) return 0;
  }
  dataOut->length = entry->sampleSize;
  dataOut->pointer = entry->data;
  const int hasParams = entry->params != nullptr && entry->paramsLength > 0 ? 1 : 0;
  if (hasParamsOut != nullptr) *hasParamsOut = hasParams;
  // Left unwritten when there are no parameters, so callers must look at hasParamsOut before using
  // paramsOut.
  if (paramsOut != nullptr && hasParams) {
    paramsOut->length = entry->paramsLength;
    paramsOut->pointer = entry->params;
  }
  if (hasTimestampOut != nullptr) *hasTimestampOut = entry->hasTimestamp;
  // Zero when no timestamp came with the first fragment; hasTimestampOut tells that apart from a
  // real value.
  if (timestampOut != nullptr) *timestampOut = entry->timestamp;
  return 1;
}

// Returns 0 for an unknown sample and for a complete one alike, so the result alone does not show
// that a sample is complete; getData does.
int COMMENDFragmentedSampleTable_getBitmap(COMMENDFragmentedSampleTable *me, const REDASequenceNumber *sampleSeqNumIn,
                                           MIGRtpsBitmap *bitmapInOut) {
  COMMEND_precondition(SUB, "COMMENDFragmentedSampleTable_getBitmap",
                       me == ((void *)0) || sampleSeqNumIn == ((void *)0) || bitmapInOut == ((void *)0), return 0);
  const COMMENDFragmentedSampleInfoNode *entry = find(me, *sampleSeqNumIn);
  return entry != nullptr && missingBitmap(entry, bitmapInOut) ? 1 : 0;
}

// The return value says only that the arguments were valid. Whether a gap was found is in
// incompleteSampleFoundOut, and the other two outputs mean something only when it is 1.
int COMMENDFragmentedSampleTable_getFirstIncompleteSample(COMMENDFragmentedSampleTable *me,
                                                          int *incompleteSampleFoundOut,
                                                          REDASequenceNumber *sampleSeqNumOut,
                                                          MIGRtpsBitmap *bitmapOut) {
  COMMEND_precondition(SUB, "COMMENDFragmentedSampleTable_getFirstIncompleteSample",
                       !me || !incompleteSampleFoundOut || !sampleSeqNumOut || !bitmapOut, return 0);
  *incompleteSampleFoundOut = 0;
  // Goes upwards from the lowest number, so the oldest incomplete sample is reported first and
  // complete ones that wait for removal are passed over.
  for (const COMMENDFragmentedSampleInfoNode *n = me->lowestSample; n != nullptr; n = n->nextHigher) {
    if (missingBitmap(n, bitmapOut)) {
      *sampleSeqNumOut = n->sampleSeqNum;
      *incompleteSampleFoundOut = 1;
      break;
    }
  }
  return 1;
}

// Returns 0 for an empty table with the output untouched. The lowest sample may be complete or
// not.
int COMMENDFragmentedSampleTable_lookupLowestSn(COMMENDFragmentedSampleTable *me, REDASequenceNumber *seqNumOut) {
  COMMEND_precondition(SUB, "COMMENDFragmentedSampleTable_lookupLowestSn", !me || !seqNumOut, return 0);
  if (me->lowestSample == nullptr) return 0;
  *seqNumOut = me->lowestSample->sampleSeqNum;
  return 1;
}

// Removing a sample that is not there also returns 1, so callers need not look it up first.
// Buffers lent out for the sample are no longer valid afterwards.
int COMMENDFragmentedSampleTable_removeSample(COMMENDFragmentedSampleTable *me,
                                              const REDASequenceNumber *sampleSeqNumIn) {
  COMMEND_precondition(SUB, "COMMENDFragmentedSampleTable_removeSample", !me || !sampleSeqNumIn, return 0);
  COMMENDFragmentedSampleInfoNode *entry = find(me, *sampleSeqNumIn);
  if (entry != nullptr) {
    unlink(me, entry);
    releaseEntry(me->resourcePool, entry);
  }
  return 1;
}

// The bound itself stays: with 3, 5 and 8 in the table, a bound of 5 removes only 3. Complete and
// incomplete samples go alike.
int COMMENDFragmentedSampleTable_removeSamplesBelow(COMMENDFragmentedSampleTable *me,
                                                    const REDASequenceNumber *sampleSeqNumIn) {
  COMMEND_precondition(SUB, "COMMENDFragmentedSampleTable_removeSamplesBelow", !me || !sampleSeqNumIn, return 0);
  // The lowest entry is read anew on each pass, since unlink moves it up; the first one not below
  // the bound ends the loop because of the order.
  while (me->lowestSample != nullptr &&
         REDASequenceNumber_compare(me->lowestSample->sampleSeqNum, *sampleSeqNumIn) < 0) {
    COMMENDFragmentedSampleInfoNode *entry = me->lowestSample;
    unlink(me, entry);
    releaseEntry(me->resourcePool, entry);
  }
  return 1;
}

// Replaces the parameters of a sample that is already in the table. paramsBuffer must not point at
// the sample's present parameters, such as a result of getParams, because those are released
// before the new ones are copied.
int COMMENDFragmentedSampleTable_assertSampleParams(COMMENDFragmentedSampleTable *me,
                                                    const REDASequenceNumber *sampleSeqNumIn,
                                                    const REDABuffer *paramsBuffer, int32_t *failReasonOut) {
  const char *const METHOD = "COMMENDFragmentedSampleTable_assertSampleParams";
  COMMEND_precondition(SUB, METHOD,
                       me == ((void *)0) || sampleSeqNumIn == ((void *)0) || paramsBuffer == ((void *)0) ||
                           failReasonOut == ((void *)0),
                       return 0);
  COMMENDFragmentedSampleInfoNode *entry = find(me, *sampleSeqNumIn);
  if (entry == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_ANY_FAILURE_s, "asserted sample");
    *failReasonOut = COMMEND_FST_FAIL_REASON_NOT_FOUND;
    return 0;
  }
  // Checked before the old buffer is released, so an empty argument leaves the present parameters
  // in place.
  if (paramsBuffer->length <= 0 || paramsBuffer->pointer == nullptr) {
    *failReasonOut = COMMEND_FST_FAIL_REASON_INVALID;
    return 0;
  }
  // The old buffer goes first, so that its bytes do not count against the limit twice.
  releaseParams(me->resourcePool, entry);
  char *params = takeParams(me->resourcePool, paramsBuffer, "params", failReasonOut, METHOD);
  // The old parameters are gone by now: after this failure the sample has none, while its
  // fragments are kept.
  if (params == nullptr) return 0;
  entry->params = params;
  entry->paramsLength = paramsBuffer->length;
  return 1;
}

// Works before the sample is complete, unlike getData. Returns 0 for an unknown sample and for one
// without parameters. The pointer is lent and ends with the sample or with the next
// assertSampleParams for it.
int COMMENDFragmentedSampleTable_getParams(COMMENDFragmentedSampleTable *me, REDABuffer *paramsOut,
                                           const REDASequenceNumber *sampleSeqNumIn) {
  COMMEND_precondition(SUB, "COMMENDFragmentedSampleTable_getParams", !me || !paramsOut || !sampleSeqNumIn,
                       return 0);
  const COMMENDFragmentedSampleInfoNode *entry = find(me, *sampleSeqNumIn);
  if (entry == nullptr || entry->params == nullptr) return 0;
  paramsOut->length = entry->paramsLength;
  paramsOut->pointer = entry->params;
  return 1;
}

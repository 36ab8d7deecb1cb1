// Creation and destruction of a history kept in a database: the attributes, the pools and caches,
// the connection, the tables, the prepared statements, the acknowledgement machinery and the
// restore of what an earlier run left; statistics and virtual-writer information.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "history/durable_subscription.h"
#include "history/odbc_history.h"
#include "history/odbc_history_internal.h"
#include "history/odbc_instances.h"
#include "history/odbc_plugin.h"
#include "history/odbc_restore.h"
#include "history/odbc_row_statements.h"
#include "history/odbc_schema.h"
#include "history/odbc_state_statements.h"
#include "history/remote_reader_manager.h"
#include "history/virtual_writer_list.h"
#include "platform/heap.h"
#include "rtps/writer_info.h"

namespace {

constexpr const char *CREATE_METHOD = "WriterHistoryOdbcPlugin_createHistory";

constexpr int32_t DEFAULT_SAMPLE_CACHE_SIZE = 32;
constexpr int32_t DEFAULT_DURABLE_SUBSCRIPTION_MAX_INTERVALS = 2048;
constexpr int32_t DEFAULT_READ_BATCH = 20000;
constexpr int32_t DEFAULT_DISPOSED_CACHE_SIZE = 32;
// The lower bound of a limited instance cache: readHistoryAttributes raises limits from 1 to 31 to
// this value.
constexpr int32_t SMALLEST_INSTANCE_CACHE = 32;
// Records the pools hold beyond the caches' limits.
constexpr int32_t INSTANCE_POOL_EXTRA = 2;
// With the default sample cache of 32 the sample pool may grow to 32 + 34 = 66 records.
constexpr int32_t SAMPLE_POOL_EXTRA = 34;
// The keep duration per sample without a sample maximum: 0.0001 s.
constexpr uint32_t DEFAULT_KEEP_DURATION_PER_SAMPLE_FRACTION = 429496u;

// a + b for pool limits, never past INT32_MAX; -1 (unlimited) stays -1.
int32_t limitPlus(int32_t a, int32_t b) {
  // A negative limit means unlimited. Adding to it would turn -1 into a small real limit, for
  // example -1 + 34 = 33.
  if (a < 0) {
    return -1;
  }
  // Compares before adding, so the sum cannot overflow: 32 and 34 give 66, while INT32_MAX and 2
  // give INT32_MAX.
  return a > INT32_MAX - b ? INT32_MAX : a + b;
}

// Doubles a pool limit with the same two rules: 66 becomes 132, a negative limit stays -1, and a
// value above INT32_MAX / 2 becomes INT32_MAX instead of overflowing.
int32_t limitTimes2(int32_t a) {
  if (a < 0) {
    return -1;
  }
  return a > INT32_MAX / 2 ? INT32_MAX : a * 2;
}

// The growth of a pool: initial (at least 1) and maximal (negative: unlimited), doubling.
REDAFastBufferPoolProperty poolProperty(int32_t initial, int32_t maximal, int zeroed) {
  // Starts from the library's default so that settings not named here keep their usual values.
  REDAFastBufferPoolProperty p = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  p.growth.initial = initial < 1 ? 1 : initial;
  p.growth.maximal = maximal;
  // A limit below the first allocation is raised to it: initial 33 with maximal 10 gives 33 and
  // 33, and 0 with 0 gives 1 and 1. A negative maximal is left alone because it means unlimited.
  if (maximal >= 0 && maximal < p.growth.initial) {
    p.growth.maximal = p.growth.initial;
  }
  p.growth.increment = -1;
  p.zeroBufferContent = zeroed;
  return p;
}

// Returns an alignment that is fit for a pool. A power of two has a single bit set, so value &
// (value - 1) is 0: 8 & 7 = 0 keeps 8, while 12 & 11 = 8 falls back to 1. Zero and negative values
// also give 1.
int32_t positiveAlignment(int32_t alignment) {
  if (alignment < 1 || (alignment & (alignment - 1)) != 0) {
    return 1;
  }
  return alignment;
}

// The failure of an allocation, in the fatal form.
void poolFailure(const char *what) { WHODBC_FATAL(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, what); }

// Step 10 and later: the attributes of the history, in the order they are read. 0 when one is
// refused (logged).
struct AttributeRule {
  const char *name;
  // A pointer to the member that takes the value, so that one loop can check and store attributes
  // for different fields.
  int32_t WriterHistoryOdbcHistory::*field;
  int32_t smallest;  // values below are refused ...
  int allowMinusOne;  // ... except -1 when set
  int32_t largest;  // values above are refused (flags)
  const char *message;
};

// Sets all the defaults first and then lets the attributes that are present overwrite them. It
// reads the instance counts from the history's own property, so copyProperty has to run before it.
// On a refusal the fields keep what was set so far, and the caller gives up the history.
int readHistoryAttributes(WriterHistoryOdbcHistory *me, const ZOVA_WriterHistory_AttributeSeq *attributes) {
  const ZOVA_WriterHistory_Property &p = me->property;
  me->instanceCacheMax = p.instanceCount.maximalCount;
  me->instanceCacheInitial = p.instanceCount.initialCount;
  me->sampleCacheMax = DEFAULT_SAMPLE_CACHE_SIZE;
  me->sampleCacheInitial = DEFAULT_SAMPLE_CACHE_SIZE;
  me->databaseSampleBufferMaxSize = -1;
  me->cleanupOnDestroy = 0;
  me->restore = 1;
  me->durableSubscriptionMaxIntervals = DEFAULT_DURABLE_SUBSCRIPTION_MAX_INTERVALS;
  me->readBatch = DEFAULT_READ_BATCH;
  me->disposedInstanceCacheMax = DEFAULT_DISPOSED_CACHE_SIZE;
  // The table is walked from top to bottom and the first refused attribute ends the reading, so
  // with two bad values only the earlier one is logged.
  static const AttributeRule RULES[] = {
      {"instance_cache_max_size", &WriterHistoryOdbcHistory::instanceCacheMax, 1, 1, INT32_MAX,
       "instanceCacheMax is too small"},
      {"instance_cache_init_size", &WriterHistoryOdbcHistory::instanceCacheInitial, 0, 0, INT32_MAX,
       "instanceCacheInitial is too small"},
      {"sample_cache_max_size", &WriterHistoryOdbcHistory::sampleCacheMax, 1, 1, INT32_MAX,
       "sampleCacheMax is too small"},
      {"sample_cache_init_size", &WriterHistoryOdbcHistory::sampleCacheInitial, 1, 0, INT32_MAX,
       "sampleCacheInitial is too small"},
      {"database_sample_buffer_max_size", &WriterHistoryOdbcHistory::databaseSampleBufferMaxSize, 1, 1, INT32_MAX,
       "databaseSampleBufferMaxSize is too small"},
      {"cleanup_on_destroy", &WriterHistoryOdbcHistory::cleanupOnDestroy, 0, 0, 1, "cleanupOnDestroy is not 0 or 1"},
      {"restore", &WriterHistoryOdbcHistory::restore, 0, 0, 1, "restore is not 0 or 1"},
      {"durable_subscription_max_intervals", &WriterHistoryOdbcHistory::durableSubscriptionMaxIntervals, 0, 0,
       INT32_MAX, "durable_subscription_max_intervals must be greater than zero"},
      {"read_batch", &WriterHistoryOdbcHistory::readBatch, 1, 0, INT32_MAX, "read_batch is too small"},
      {"disposed_cache_max_size", &WriterHistoryOdbcHistory::disposedInstanceCacheMax, 0, 0, INT32_MAX,
       "disposed_instance_cache_max_size can't be negative"},
  };
  for (const AttributeRule &rule : RULES) {
    // Presence is tested before reading because value starts at 0 below: without this test an
    // absent attribute would be judged as 0 instead of keeping its default.
    if (ZOVA_WriterHistory_AttributeSeq_get_attribute_value(attributes, rule.name) == nullptr) {
      continue;  // the default above
    }
    int32_t value = 0;
    const int read = WriterHistoryOdbc_readIntAttribute(&value, attributes, rule.name);
    // The range test and the -1 exception together: for sample_cache_max_size, -1 and 1 pass while
    // 0 and -2 are refused; for restore, 0 and 1 pass while 2 is refused. The value is read into a
    // local variable, so a refused one does not reach the record.
    const bool accepted = read != 0 && ((rule.allowMinusOne && value == -1) ||
                                        (value >= rule.smallest && value <= rule.largest));
    if (!accepted) {
      WHODBC_ERROR(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, rule.message);
      return 0;
    }
    me->*rule.field = value;
  }
  // A limit of 10 becomes 32. The test for more than 0 keeps -1, unlimited, out of this. The limit
  // may have come from the attribute or from the property's instance count, as both end up in the
  // same field.
  if (me->instanceCacheMax > 0 && me->instanceCacheMax < SMALLEST_INSTANCE_CACHE) {
    me->instanceCacheMax = SMALLEST_INSTANCE_CACHE;
  }
  return 1;
}

// Reads a 0-or-1 attribute (absent: absentValue); 0 when refused (logged).
int readFlagAttribute(int32_t *value_out, const ZOVA_WriterHistory_AttributeSeq *attributes, const char *name,
                      int32_t absentValue, const char *message) {
  // The reader is expected to leave the variable untouched and succeed when the attribute is
  // absent, so absentValue passes through the same 0-or-1 test as a given value. The output is
  // written only on success.
  int32_t value = absentValue;
  if (!WriterHistoryOdbc_readIntAttribute(&value, attributes, name) || (value != 0 && value != 1)) {
    WHODBC_ERROR(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, message);
    return 0;
  }
  *value_out = value;
  return 1;
}

// Step 11: the keep duration per sample, in 16.16 fixed point as the stored periods use it.
QEXNtpTime keepDurationPerSample(const QEXNtpTime &keepDuration, int32_t sampleMax) {
  // Without a positive sample maximum there is nothing to divide by, so a fixed share is used. The
  // fraction counts units of 1/2^32 s, and 429496 / 2^32 is about 0.0001 s.
  if (sampleMax <= 0) {
    return QEXNtpTime{0, DEFAULT_KEEP_DURATION_PER_SAMPLE_FRACTION};
  }
  // Puts the whole seconds in the upper 16 bits and the upper half of the NTP fraction in the
  // lower 16. A keep duration of 10 s becomes 10 * 65536 = 655360.
  const uint32_t fixed = (static_cast<uint32_t>(keepDuration.sec) << 16) + (keepDuration.frac >> 16);
  // The division is on the fixed-point value and rounds down: 655360 shared by 4 samples is
  // 163840.
  const uint32_t perSample = fixed / static_cast<uint32_t>(sampleMax);
  // Splits the result back into NTP form. 163840 >> 16 is 2 s, and the remainder 32768, moved up
  // by 16 bits, is 0x80000000, half a second: 2.5 s per sample.
  return QEXNtpTime{static_cast<int32_t>(perSample >> 16), (perSample & 0xFFFFu) << 16};
}

// The history's own copies of what the property only points at: the encapsulation list, the
// per-encapsulation largest sizes and the crypto tokens.
int copyProperty(WriterHistoryOdbcHistory *me, const ZOVA_WriterHistory_Property *property_in) {
  // The steps run so that a failure at any point leaves only memory that handleCleanup can free:
  // the structure is copied whole, the borrowed pointers are cleared, and the history's own copies
  // are then put in their place.
  const int32_t count = property_in->encapsulationCount;
  me->encapsulationCount = count;
  me->property = *property_in;
  me->property.encapsulationInfos = nullptr;
  me->property.serializedSampleMaxSizes = nullptr;
  me->property.serializedKeyMaxSizes = nullptr;
  // Must be cleared before the first return. handleCleanup frees whatever token buffer property
  // holds, and after the plain copy above that would still be the caller's.
  me->property.encodedCryptoTokens = REDABuffer{0, nullptr};
  // Refused before the count is cast to size_t, where a negative value would turn into a huge
  // array length.
  if (count < 0) {
    WHODBC_ERROR(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, "encapsulation count");
    return 0;
  }
  if (count > 0) {
    // When a later allocation fails, the earlier arrays are already in their owning fields and
    // handleCleanup frees them.
    if (QEXOsapiHeap_allocateArray(&me->encapsulations, static_cast<size_t>(count)) == nullptr ||
        QEXOsapiHeap_allocateArray(&me->serializedSampleMaxSizes, static_cast<size_t>(count)) == nullptr ||
        QEXOsapiHeap_allocateArray(&me->serializedKeyMaxSizes, static_cast<size_t>(count)) == nullptr) {
      WHODBC_ERROR(CREATE_METHOD, QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, count,
                   static_cast<int>(sizeof(QEXEncapsulationInfo)));
      return 0;
    }
    for (int32_t i = 0; i < count; ++i) {
      // A list that the caller left null is filled with neutral entries: an empty encapsulation
      // here, and size 0 with alignment 1 for the two size lists. A key size of 0 later means that
      // no key pool is created for that encapsulation.
      me->encapsulations[i] =
          property_in->encapsulationInfos != nullptr ? property_in->encapsulationInfos[i] : QEXEncapsulationInfo{};
      me->serializedSampleMaxSizes[i] = property_in->serializedSampleMaxSizes != nullptr
                                            ? property_in->serializedSampleMaxSizes[i]
                                            : ZOVA_WriterHistory_SizeAndAlignment{0, 1};
      me->serializedKeyMaxSizes[i] = property_in->serializedKeyMaxSizes != nullptr
                                         ? property_in->serializedKeyMaxSizes[i]
                                         : ZOVA_WriterHistory_SizeAndAlignment{0, 1};
    }
  }
  // From here property points at the history's own arrays, so the caller may release its lists
  // after creation. With a count of 0 these pointers are null.
  me->property.encapsulationInfos = me->encapsulations;
  me->property.serializedSampleMaxSizes = me->serializedSampleMaxSizes;
  me->property.serializedKeyMaxSizes = me->serializedKeyMaxSizes;
  // A single-instance history takes no part in purging disposed instances. The infinite delay
  // overrides the caller's, passes the later zero-or-infinite check, and makes restoreHistory skip
  // the purge.
  if (me->property.singleInstance) {
    me->property.autopurgeDisposedInstancesDelay = QEXNtpTime{QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
  }
  const REDABuffer &tokens = property_in->encodedCryptoTokens;
  if (tokens.length < 0) {
    WHODBC_ERROR(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, "crypto tokens length");
    return 0;
  }
  // A length without a buffer, or a buffer with length 0, counts as having no tokens; property
  // then keeps the empty buffer set above.
  if (tokens.length > 0 && tokens.pointer != nullptr) {
    void *copy = nullptr;
    if (QEXOsapiHeap_allocateBufferAligned(&copy, static_cast<size_t>(tokens.length), 1) == nullptr) {
      WHODBC_ERROR(CREATE_METHOD, QEXOsapiHeap_LOG_NO_SPACE_ALIGNED_dd, tokens.length, 1);
      return 0;
    }
    memcpy(copy, tokens.pointer, static_cast<size_t>(tokens.length));
    // The history owns this copy and lends it out; it is freed with the history.
    me->property.encodedCryptoTokens = REDABuffer{tokens.length, static_cast<char *>(copy)};
  }
  return 1;
}

// Steps 16 to 25: indicators, pools, caches, the allocator and the row images.
int createMemory(WriterHistoryOdbcHistory *me) {
  // Builds the memory from the smallest parts upward: indicators, pools and caches first, then the
  // row images, which are allocated last because by then everything sized here exists. A failure
  // returns at once and leaves the parts made so far for handleCleanup.
  const int32_t count = me->encapsulationCount;
  // A history without encapsulations still gets arrays of one entry, so that no allocation has
  // length 0. The loops below run over count and do not touch that extra entry.
  const size_t entries = static_cast<size_t>(count > 0 ? count : 1);
  if (QEXOsapiHeap_allocateArray(&me->indicators.keyData, entries) == nullptr ||
      QEXOsapiHeap_allocateArray(&me->indicators.userData, entries) == nullptr) {
    WHODBC_ERROR(CREATE_METHOD, QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, count, static_cast<int>(sizeof(SQLLEN)));
    return 0;
  }
  // The length words start from a known value for each encapsulation; the entries are not assumed
  // to be zero after the allocation.
  memset(me->indicators.keyData, 0, entries * sizeof(SQLLEN));
  memset(me->indicators.userData, 0, entries * sizeof(SQLLEN));
  // The parameter side and the column side are bound separately and both need the fixed lengths of
  // the three binary values, so the same assignments are made on each.
  for (WriterHistoryOdbcGuidIndicators *side : {&me->indicators.params, &me->indicators.columns}) {
    side->instanceKeyHash = WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH;
    side->virtualGuid = WRITERHISTORY_ODBC_GUID_BOUND_LENGTH;
    side->extraGuid = WRITERHISTORY_ODBC_GUID_BOUND_LENGTH;
  }

  const int singleInstance = me->property.singleInstance;
  // The extra records cover those in use outside the cache. With an initial cache size of 10 and a
  // limit of 32 the pool starts at 11 records and may reach 34; an unlimited cache gives an
  // unlimited pool. A single-instance history has no instance cache, and a pool of exactly one
  // record serves it.
  const REDAFastBufferPoolProperty instanceGrowth =
      singleInstance ? poolProperty(1, 1, 1)
                     : poolProperty(limitPlus(me->instanceCacheInitial, 1),
                                    limitPlus(me->instanceCacheMax, INSTANCE_POOL_EXTRA), 1);
  me->instancePool = REDAFastBufferPool_new(sizeof(WriterHistoryOdbcInstance), alignof(WriterHistoryOdbcInstance),
                                            &instanceGrowth);
  if (me->instancePool == nullptr) {
    poolFailure("allocate instance buffer pool");
    return 0;
  }
  if (!singleInstance) {
    // The history itself is passed as the context of the callbacks, so the record must stay at its
    // address for as long as the cache exists.
    if (!WriterHistoryOdbcCache_new(&me->instanceCache, WriterHistoryOdbcPlugin_compareInstanceKeyHash,
                                    WriterHistoryOdbcPlugin_instanceCanRemoveFromCache,
                                    WriterHistoryOdbcPlugin_instanceCacheOnRemove, me, me->instanceCacheMax)) {
      poolFailure("create instance cache");
      return 0;
    }
    // Set only after the success above, because handleCleanup walks a cache whose flag is set.
    me->instanceCacheCreated = 1;
  }
  if (QEXOsapiHeap_allocateArray(&me->keyDataPools, entries) == nullptr) {
    poolFailure("allocate key data buffer pool array");
    return 0;
  }
  // handleCleanup tests each entry against null, so the array is cleared before the first pool is
  // created. Otherwise a failure halfway would have it delete stray pointers.
  memset(me->keyDataPools, 0, entries * sizeof(REDAFastBufferPool *));
  // Key buffers grow with the instance records, under the same initial size and limit, but are not
  // zeroed when handed out.
  REDAFastBufferPoolProperty keyGrowth = instanceGrowth;
  keyGrowth.zeroBufferContent = 0;
  for (int32_t i = 0; i < count; ++i) {
    const ZOVA_WriterHistory_SizeAndAlignment &key = me->serializedKeyMaxSizes[i];
    // Leaves the entry null, which marks an encapsulation without key data.
    if (key.size <= 0) {
      continue;
    }
    me->keyDataPools[i] = REDAFastBufferPool_new(key.size, positiveAlignment(key.alignment), &keyGrowth);
    if (me->keyDataPools[i] == nullptr) {
      poolFailure("allocate key data buffer pool");
      return 0;
    }
  }
  // With a single encapsulation no array of key buffers is needed, so this pool stays null and
  // handleCleanup skips it.
  if (count > 1) {
    me->keyDataArrayPool = REDAFastBufferPool_new(static_cast<int32_t>(sizeof(REDABuffer) * entries),
                                                  alignof(REDABuffer), &instanceGrowth);
    if (me->keyDataArrayPool == nullptr) {
      poolFailure("allocate key data array pool");
      return 0;
    }
  }

  // With the defaults of 32 and 32 the pool starts at 33 records and may reach 66. The initial
  // figure from here is also used for the allocator and the protocol parameter pool below.
  const REDAFastBufferPoolProperty sampleGrowth = poolProperty(
      limitPlus(me->sampleCacheInitial, 1), limitPlus(me->sampleCacheMax, SAMPLE_POOL_EXTRA), 1);
  me->samplePool =
      REDAFastBufferPool_new(sizeof(WriterHistoryOdbcSample), alignof(WriterHistoryOdbcSample), &sampleGrowth);
  if (me->samplePool == nullptr) {
    poolFailure("allocate sample buffer pool");
    return 0;
  }
  // Unlike the instance cache, this one is made for single-instance histories too, since samples
  // are stored either way.
  if (!WriterHistoryOdbcCache_new(&me->sampleCache, WriterHistoryOdbcPlugin_compareSampleSn,
                                  WriterHistoryOdbcPlugin_sampleCanRemoveFromCache,
                                  WriterHistoryOdbcPlugin_sampleCacheOnRemove, me, me->sampleCacheMax)) {
    poolFailure("create sample cache");
    return 0;
  }
  me->sampleCacheCreated = 1;
  // One buffer holds the serialized data descriptors of all encapsulations of a sample, so its
  // size is multiplied by entries: two encapsulations take two descriptors in a single block.
  me->serializedDataPool =
      REDAFastBufferPool_new(static_cast<int32_t>(sizeof(ZOVA_WriterHistory_SerializedData) * entries),
                             alignof(ZOVA_WriterHistory_SerializedData), &sampleGrowth);
  if (me->serializedDataPool == nullptr) {
    poolFailure("allocate serialized data buffer pool");
    return 0;
  }

  // Size and alignment are maximized independently. Entries of 1000 bytes with alignment 8 and
  // 64000 bytes with alignment 4 give 64000 and 8, which suits either of them.
  int32_t largestData = 0;
  int32_t largestAlignment = 1;
  for (int32_t i = 0; i < count; ++i) {
    const ZOVA_WriterHistory_SizeAndAlignment &data = me->serializedSampleMaxSizes[i];
    largestData = data.size > largestData ? data.size : largestData;
    largestAlignment = data.alignment > largestAlignment ? data.alignment : largestAlignment;
  }
  // The allocator is optional. Without newAllocator sampleAllocator stays null; with it, a null
  // result is a failure of the creation.
  if (me->listener.allocator.newAllocator != nullptr) {
    me->sampleAllocator =
        me->listener.allocator.newAllocator(&me->listener, largestData, largestAlignment, sampleGrowth.growth.initial);
    if (me->sampleAllocator == nullptr) {
      WHODBC_ERROR(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, "create newAllocator");
      return 0;
    }
  }
  // Has to come after the allocator was created, which is given the largest size as the property
  // states it. With a limit of 4096, sizes of 1000 and 64000 become 1000 and 4096 from here on,
  // also for whoever reads them through property. A limit of -1 changes nothing.
  if (me->databaseSampleBufferMaxSize > 0) {
    for (int32_t i = 0; i < count; ++i) {
      if (me->serializedSampleMaxSizes[i].size > me->databaseSampleBufferMaxSize) {
        me->serializedSampleMaxSizes[i].size = me->databaseSampleBufferMaxSize;
      }
    }
  }

  // Twice the limit of the sample pool, for example 132 buffers for 66 samples, and unlimited when
  // that is unlimited. The start size is not doubled.
  const REDAFastBufferPoolProperty protocolGrowth =
      poolProperty(sampleGrowth.growth.initial, limitTimes2(sampleGrowth.growth.maximal), 1);
  // Without inline QoS the pool still needs a buffer size above 0, so one byte is used.
  const int32_t protocolSize = me->property.inlineQosMaxSize > 0 ? me->property.inlineQosMaxSize : 1;
  me->protocolParameterPool = REDAFastBufferPool_new(
      protocolSize, positiveAlignment(me->property.inlineQosAlignment), &protocolGrowth);
  if (me->protocolParameterPool == nullptr) {
    poolFailure("allocate protocol parameter pool");
    return 0;
  }
  // Sized by the property's sample counts and not by the sample cache, because this state
  // describes samples whether or not they are cached. inMemoryState must therefore be settled
  // before this function runs.
  if (me->inMemoryState) {
    const REDAFastBufferPoolProperty infoGrowth =
        poolProperty(me->property.sampleCount.initialCount, me->property.sampleCount.maximalCount, 1);
    me->sampleInfoPool = REDAFastBufferPool_new(sizeof(WriterHistoryOdbcSampleInfo),
                                                alignof(WriterHistoryOdbcSampleInfo), &infoGrowth);
    if (me->sampleInfoPool == nullptr) {
      poolFailure("allocate sample info pool");
      return 0;
    }
  }
  // The row images are the memory that the prepared statements bind, so they must exist before
  // prepareStatements and stay in place until the statements are dropped.
  if (!WriterHistoryOdbcPlugin_allocateInstance(&me->odbcInstance, me)) {
    poolFailure("allocate ODBC instance");
    return 0;
  }
  if (!WriterHistoryOdbcPlugin_allocateSample(&me->odbcSample, me, 1, nullptr, ZOVA_WRITERHISTORY_DATA_SAMPLE, 1)) {
    poolFailure("allocate ODBC sample");
    return 0;
  }
  // The key hash of the sample image starts at zero instead of whatever the allocation left there.
  memset(&me->odbcSample->parent.keyHash, 0, sizeof me->odbcSample->parent.keyHash);
  return 1;
}

// Commits the manual-commit connection of a connection that batches its commits.
int commitBatched(WriterHistoryOdbcHistory *me, const char *method) {
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  // With separate connections there is no batched work to commit here, so the call succeeds
  // without touching the database.
  if (cx->separateConnections) {
    return 1;
  }
  // The null environment limits the commit to this one connection. Failures go through the common
  // ODBC error handler, whose result becomes this function's.
  const SQLRETURN rc = cx->driver.SQLTransact(SQL_NULL_HENV, cx->manualCommitConnection, SQL_COMMIT);
  return WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_DBC, cx->manualCommitConnection,
                                                 cx, 0, 1, method, "commit transaction");
}

// Step 28: the tables, in their order.
int createTables(WriterHistoryOdbcHistory *me) {
  // The writer history table comes first because the row after it is stored there. The first
  // failure ends the sequence; tables already made are left in place, and the caller's failure
  // path does not drop them.
  if (!WriterHistoryOdbcPlugin_createWriterHistoryTable(me)) {
    WHODBC_FATAL(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, "create writer history table");
    return 0;
  }
  if (!WriterHistoryOdbcPlugin_createWriterHistoryRow(me)) {
    WHODBC_FATAL(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, "create writer history row");
    return 0;
  }
  // A single-instance history keeps no instance rows, matching the KEYED statements that are left
  // out for it and the drop that dropTables skips.
  if (!me->property.singleInstance && !WriterHistoryOdbcPlugin_createInstanceTable(me)) {
    WHODBC_FATAL(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, "create instance table");
    return 0;
  }
  if (!WriterHistoryOdbcPlugin_createSampleTable(me)) {
    WHODBC_FATAL(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, "create sample table");
    return 0;
  }
  // The table is made only when required subscriptions are supported and at least one interval may
  // be stored. Otherwise one left by an earlier run is dropped, and the result is ignored because
  // there may be no such table.
  if (me->property.supportsRequiredSubscriptions && me->durableSubscriptionMaxIntervals > 0) {
    if (!WriterHistoryOdbcPlugin_createDurSubTable(me)) {
      WHODBC_FATAL(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, "create durable subscription table");
      return 0;
    }
  } else {
    (void)WriterHistoryOdbcPlugin_dropDurSubTable(me, 1);
  }
  // Ends the batched transaction, so the tables are committed before the statements that refer to
  // them are prepared.
  return commitBatched(me, CREATE_METHOD);
}

// Step 29: the prepared statements, in their order, each under its condition.
enum StatementCondition { ALWAYS, KEYED, ACK, ACK_APP, ACK_DURABLE };

// One entry of the preparation table: when the statement is needed, which function builds it, and
// what is logged when that fails. The build functions return 0 on failure.
struct StatementStep {
  StatementCondition condition;
  int (*build)(WriterHistoryOdbcHistory *me);
  const char *failureText;
};

// The table calls builders that take only the history. This and the four functions below supply
// the further argument that some builders need; this one names findSampleStmt as the handle to
// fill.
int buildFindSample(WriterHistoryOdbcHistory *me) {
  return WriterHistoryOdbcPlugin_createFindSampleStatement(me, &me->findSampleStmt, 1);
}
// The two iteration statements come from one builder. 0 asks for the plain iteration and 1, below,
// for the virtual one; at run time sampleIterationStmtPtr says which of the two is in use.
int buildPlainIteration(WriterHistoryOdbcHistory *me) {
  return WriterHistoryOdbcPlugin_createSelectSampleIterationStatement(me, 0);
}
int buildVirtualIteration(WriterHistoryOdbcHistory *me) {
  return WriterHistoryOdbcPlugin_createSelectSampleIterationStatement(me, 1);
}
// 1 selects the autocommit handle and 0, below, the manual-commit one, so an instance row can be
// updated on its own or as part of a batched transaction.
int buildUpdateInstanceAuto(WriterHistoryOdbcHistory *me) {
  return WriterHistoryOdbcPlugin_createUpdateInstanceStatement(me, 1);
}
int buildUpdateInstanceManual(WriterHistoryOdbcHistory *me) {
  return WriterHistoryOdbcPlugin_createUpdateInstanceStatement(me, 0);
}

// Of the 55 entries, 22 are ALWAYS, 23 KEYED, 4 ACK, 2 ACK_APP and 4 ACK_DURABLE. A
// single-instance history without acknowledgements therefore prepares 22 statements, and a keyed
// one with both kinds of acknowledgement all 55.
const StatementStep STATEMENTS[] = {
    {KEYED, WriterHistoryOdbcPlugin_createSelectInstanceStatement, "create select instance statement"},
    {KEYED, WriterHistoryOdbcPlugin_createSelectInstanceIterationStatement,
     "create select instance iteration statement"},
    {KEYED, WriterHistoryOdbcPlugin_createSelectUnregisteredInstanceStatement,
     "create select unregistered instance statement"},
    {KEYED, WriterHistoryOdbcPlugin_createSelectAliveOrDisposedInstancesStatement,
     "create select alive or disposed instances statement"},
    {KEYED, WriterHistoryOdbcPlugin_createFindInstanceStatement, "create find instance statement"},
    {KEYED, WriterHistoryOdbcPlugin_createGetInstancesStatement, "create get instances statement"},
    {KEYED, WriterHistoryOdbcPlugin_createInsertInstanceStatement, "create insert instance statement"},
    {KEYED, buildUpdateInstanceAuto, "create update instance statement (autocommit handle)"},
    {KEYED, buildUpdateInstanceManual, "create update instance statement (manual commit handle)"},
    {KEYED, WriterHistoryOdbcPlugin_createDeleteInstanceStatement, "create delete instance statement"},
    {KEYED, WriterHistoryOdbcPlugin_createFindDisposedInstancesStatement, "create find disposed instances statement"},
    {KEYED, WriterHistoryOdbcPlugin_createFindOldestDisposedInstanceStatement,
     "create find oldest disposed instance statement"},
    {KEYED, WriterHistoryOdbcPlugin_createFindOldestAliveInstanceStatement,
     "create find oldest written instance statement"},
    {KEYED, WriterHistoryOdbcPlugin_createCountInstanceNonReclaimableSamplesStatement,
     "create count instance nonreclaimable samples statement"},
    {KEYED, WriterHistoryOdbcPlugin_createGetSampleInstanceStatement, "create get sample instance statement"},
    {KEYED, WriterHistoryOdbcPlugin_createDeleteInstanceSamplesStatement, "create delete instance samples statement"},
    {ALWAYS, WriterHistoryOdbcPlugin_createSelectSampleStatement, "create select sample statement"},
    {ALWAYS, WriterHistoryOdbcPlugin_createSelectNextSnStatement, "create select next relevant statement"},
    {ALWAYS, buildPlainIteration, "create select sample iteration statement"},
    {ALWAYS, buildVirtualIteration, "create select virtual sample iteration statement"},
    {ALWAYS, buildFindSample, "create find sample statement"},
    {ALWAYS, WriterHistoryOdbcPlugin_createInsertSampleStatement, "create insert sample statement"},
    {ALWAYS, WriterHistoryOdbcPlugin_createUpdateSampleStatement, "create update sample statement"},
    {ALWAYS, WriterHistoryOdbcPlugin_createDeleteSampleStatement, "create delete sample statement"},
    {KEYED, WriterHistoryOdbcPlugin_createCountInstanceSamplesStatement, "create statement to count instance samples"},
    {KEYED, WriterHistoryOdbcPlugin_createFindOldestInstanceSampleStatement,
     "create statement to find the oldest instance sample"},
    {ALWAYS, WriterHistoryOdbcPlugin_createFindOldestKeepIfPossibleSampleStatement,
     "create statement to find the oldest keepIfPossible sample"},
    {KEYED, WriterHistoryOdbcPlugin_createFindOldestKeepIfPossibleInstanceSampleStatement,
     "create statement to find the oldest keepIfPossible instance sample"},
    {KEYED, WriterHistoryOdbcPlugin_pruneLifespanExpiredPerInstanceStatement,
     "create prune lifespan expired per instance statement"},
    {ALWAYS, WriterHistoryOdbcPlugin_createPruneLifespanExpiredStatement, "create prune lifespan expired statement"},
    {ALWAYS, WriterHistoryOdbcPlugin_createSetReclaimableStatement, "create set reclaimable statement"},
    {ALWAYS, WriterHistoryOdbcPlugin_createChangeFromElapsedToPossibleForReclaimableSnUpdateStatement,
     "create change from elapsed to possible for reclaimable sn update statement"},
    {ACK, WriterHistoryOdbcPlugin_createChangeFromElapsedToKeepIfPossibleIfAckStatement,
     "create change from elapsed to keep if possible if app ack update statement"},
    {ACK, WriterHistoryOdbcPlugin_createChangeFromKeepToKeepIfPossibleIfAckStatement,
     "create change from keep to keep if possible if app ack update statement"},
    {ACK, WriterHistoryOdbcPlugin_createChangeFromKeepToKeepIfPossibleForKeepDurationIfAckStatement,
     "create change from keep to keep if possible with timestamp if app ack update statement"},
    {ACK, WriterHistoryOdbcPlugin_createChangeFromNotElapsedToKeepIfPossibleForKeepDurationIfAckStatement,
     "create change from not elapsed to keep if possible with timestamp if app ack update statement"},
    {ACK_APP, WriterHistoryOdbcPlugin_createChangeAppAckStateIfAckStatement,
     "create change app ack state if ack statement"},
    {ACK_APP, WriterHistoryOdbcPlugin_createChangeAppAckStateStatement, "create change app ack state statement"},
    {ACK_DURABLE, WriterHistoryOdbcPlugin_createChangeDurAckStateIfAckStatement,
     "create change dur ack state if ack statement"},
    {ACK_DURABLE, WriterHistoryOdbcPlugin_createChangeDurAckStateIfAckForProtocolStatement,
     "create change dur ack state if ack for protocol statement"},
    {ACK_DURABLE, WriterHistoryOdbcPlugin_createChangeDurAckStateStatement, "create change dur ack state statement"},
    {ACK_DURABLE, WriterHistoryOdbcPlugin_createChangeDurAckStateForProtocolStatement,
     "create change dur ack state for protocol statement"},
    {ALWAYS, WriterHistoryOdbcPlugin_createChangeFromKeepToElapsedForKeepDurationUpdateStatement,
     "create change from keep to elapsed for keep duration update statement"},
    {ALWAYS, WriterHistoryOdbcPlugin_createChangeFromKeepToNotElapsedForReclaimableSnUpdateStatement,
     "create change from keep to not elapsed for reclaimable sn update statement"},
    {ALWAYS, WriterHistoryOdbcPlugin_createChangeFromKeepToPossibleForKeepDurationUpdateStatement,
     "create change from keep to possible for keep duration update statement"},
    {ALWAYS, WriterHistoryOdbcPlugin_createChangeFromKeepToPossibleForReclaimableSnUpdateStatement,
     "create change from keep to possible for reclaimable sn update statement"},
    {ALWAYS, WriterHistoryOdbcPlugin_createChangeFromNotElapsedToPossibleForKeepDurationUpdateStatement,
     "create change from not elapsed to possible for keep duration update statement"},
    {ALWAYS, WriterHistoryOdbcPlugin_createCountNonReclaimableSamplesStatement,
     "create count nonreclaimable samples statement"},
    {ALWAYS, WriterHistoryOdbcPlugin_createCountProtocolUnackedSamplesStatement,
     "create count protocol unacked samples statement"},
    {KEYED, WriterHistoryOdbcPlugin_createUpdateNextDeadlineStatement, "create statement to update the next deadline"},
    {ALWAYS, WriterHistoryOdbcPlugin_createUpdateWriterHistoryRowStatement,
     "create statement to update the writer history row"},
    {KEYED, WriterHistoryOdbcPlugin_createEarliestDeadlineStatement, "create statement to find the earliest deadline"},
    {KEYED, WriterHistoryOdbcPlugin_createLastInstanceDeadlineExpiredStatement,
     "create statement to find the last instance whose deadline has expired"},
    {ALWAYS, WriterHistoryOdbcPlugin_createFindOldestNonReclaimableSampleStatement,
     "create statement to find the oldest nonreclaimable sample"},
    {ALWAYS, WriterHistoryOdbcPlugin_createFindOldestNonExpiredSampleStatement,
     "create statement to find the oldest nonexpired sample"},
};
// Guards against an entry that is lost or added without thought for the cleanup, whose own table
// has these 55 handles and hStmt.
static_assert(sizeof STATEMENTS / sizeof STATEMENTS[0] == 55);

// Decides from the property alone, so the answer is the same at any time in the life of the
// history. A statement that is left out keeps its null handle, and code that would run it has to
// check the same feature first.
bool conditionHolds(const WriterHistoryOdbcHistory *me, StatementCondition condition) {
  const ZOVA_WriterHistory_Property &p = me->property;
  const bool ack = p.supportsAppAck || p.supportsRequiredSubscriptions;
  switch (condition) {
    case KEYED:
      return !p.singleInstance;
    case ACK:
      return ack;
    case ACK_APP:
      // ACK_APP and ACK_DURABLE are independent: a history that supports only required
      // subscriptions gets the four ACK and four ACK_DURABLE statements, but neither of the
      // ACK_APP ones.
      return ack && p.supportsAppAck;
    case ACK_DURABLE:
      return ack && p.supportsRequiredSubscriptions;
    case ALWAYS:
      break;
  }
  return true;
}

// Stops at the first builder that fails. The handles made up to then stay in the record, where
// handleCleanup finds and drops them.
int prepareStatements(WriterHistoryOdbcHistory *me) {
  for (const StatementStep &step : STATEMENTS) {
    if (conditionHolds(me, step.condition) && !step.build(me)) {
      WHODBC_FATAL(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, step.failureText);
      return 0;
    }
  }
  return 1;
}

// Steps 32 to 34: the bookkeeping objects of acknowledgements and durable subscriptions.
int createAckMachinery(WriterHistoryOdbcHistory *me, const MIGRtpsGuid *dwGuid_in,
                       const ZOVA_WriterHistory_AttributeSeq *attributes) {
  const ZOVA_WriterHistory_Property &p = me->property;
  const bool ack = p.supportsAppAck || p.supportsRequiredSubscriptions;
  // Virtual writers are tracked for acknowledgements and also when only their information is
  // wanted. In the second case the list is all that is created here, and the function returns
  // below.
  if (ack || p.virtualWriterInfoEnabled) {
    me->virtualWriterList = WriterHistoryVirtualWriterList_new(
        me->inMemoryState, p.accessScope, dwGuid_in, &me->virtualGuid, me->tableSuffix, p.sampleCount.maximalCount,
        p.sampleCount.initialCount, p.virtualWriterCount.initialCount, p.virtualWriterCount.maximalCount,
        me->connection, p.supportsAppAck, p.supportsRequiredSubscriptions);
    if (me->virtualWriterList == nullptr) {
      WHODBC_ERROR(CREATE_METHOD, QEX_LOG_CREATION_FAILURE_s, "virtual writer list");
      return 0;
    }
  }
  if (!ack) {
    return 1;
  }
  const WriterHistoryRemoteReaderManagerProperty readers = {p.remoteReaderCountMax, p.appAckRemoteReaderCount,
                                                            p.virtualWriterCount.maximalCount,
                                                            p.sampleCount.maximalCount};
  // The manager receives the address of nextSn, not its value, so it must not outlive the record.
  // It is also given the list created above, which fixes the order of creation.
  me->remoteReaderManager = WriterHistoryRemoteReaderManager_new(&readers, me->virtualWriterList, me->tableSuffix,
                                                                 &me->virtualGuid, me->connection, &me->nextSn);
  if (me->remoteReaderManager == nullptr) {
    WHODBC_ERROR(CREATE_METHOD, QEX_LOG_CREATION_FAILURE_s, "remote reader manager");
    return 0;
  }
  int32_t ackPeriodMs = 0;
  // An absent ack_period leaves the 0 set above, which means no periodic event. Negative and
  // unreadable values are refused.
  if (!WriterHistoryOdbc_readIntAttribute(&ackPeriodMs, attributes, "ack_period") || ackPeriodMs < 0) {
    WHODBC_ERROR(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, "ack_period must be greater or equal to 0");
    return 0;
  }
  // With a limited number of samples the period is dropped whatever the attribute says, so no
  // periodic event is posted. The attribute has been checked by then, so a bad value still fails
  // the creation.
  if (p.sampleCount.maximalCount > 0) {
    ackPeriodMs = 0;
  }
  // Splits milliseconds into seconds and an NTP fraction: 1500 gives 1 s and the fraction of 500
  // ms.
  me->ackPeriod = QEXNtpTime{ackPeriodMs / 1000, QEXNtpTime_fractionFromMilliseconds(static_cast<uint32_t>(ackPeriodMs % 1000))};
  // A period that was asked for but cannot be scheduled fails the creation, instead of leaving a
  // history whose acknowledgements are not swept.
  if (ackPeriodMs != 0 && !WriterHistoryOdbcPlugin_postAckEvent(me)) {
    return 0;
  }
  // Needed for required subscriptions only; application acknowledgement alone does without it. The
  // manager works on the same virtual writer list and is deleted before it.
  if (p.supportsRequiredSubscriptions) {
    const WriterHistoryDurableSubscriptionManagerProperty subscriptions = {
        p.virtualWriterCount.maximalCount, p.sampleCount.maximalCount, me->durableSubscriptionMaxIntervals,
        me->virtualGuid};
    me->durableSubscriptionManager = WriterHistoryDurableSubscriptionManager_new(
        &subscriptions, me->virtualWriterList, me->tableSuffix, me->connection);
    if (me->durableSubscriptionManager == nullptr) {
      WHODBC_ERROR(CREATE_METHOD, QEX_LOG_CREATION_FAILURE_s, "durable subscription manager");
      return 0;
    }
  }
  return 1;
}

// Step 39: the rows of an earlier run back into the history.
int restoreHistory(WriterHistoryOdbcHistory *me) {
  // Creation set this from supportsAppAck; a history that is restored starts with it cleared.
  me->ownVirtualWriterUnused = 0;
  // The order matters from here on: tokens, then instances, then samples. The sequence number, the
  // purge and the statistics further down rely on what the samples step has put into the record.
  if (!WriterHistoryOdbcRestore_restoreCryptoTokens(me)) {
    WHODBC_FATAL(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, "restore crypto tokens");
    return 0;
  }
  if (me->property.singleInstance) {
    // The single instance registers through the plug-in's register operation, as a write would.
    const MIGRtpsKeyHash zeroKey = {{0}, 16};
    const QEXNtpTime zero = {0, 0};
    // The instance gets an all-zero key hash of 16 bytes, no key data and zero timestamps. This
    // takes the place of restoreInstances, as such a history has no instance table to read.
    if (WriterHistoryOdbcPlugin_registerInstance(&me->plugin->parent, me, &zeroKey, nullptr, &zero, &zero) !=
        ZOVA_WRITERHISTORY_RETCODE_OK) {
      WHODBC_FATAL(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, "register instance (0,0,0)");
      return 0;
    }
  } else if (!WriterHistoryOdbcRestore_restoreInstances(me)) {
    WHODBC_FATAL(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, "restore instances");
    return 0;
  }
  if (!WriterHistoryOdbcRestore_restoreSamples(me)) {
    WHODBC_FATAL(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, "restore samples");
    return 0;
  }
  // Computed only when the restore left it unknown; a number that is already set is kept.
  if (WriterHistoryOdbc_isUnknownSn(me->oldestCandidateSn) &&
      !WriterHistoryOdbcPlugin_computeFirstAvailableSn(&me->oldestCandidateSn, me)) {
    WHODBC_FATAL(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, "compute first available sn");
    return 0;
  }
  // Reached with a delay of zero only, since creation refuses finite values other than zero and
  // single-instance histories were set to infinite. Disposed instances that are reclaimable need
  // not wait, so they are purged before the history is handed out.
  if (!QEXNtpTime_isInfinite(&me->property.autopurgeDisposedInstancesDelay)) {
    // The disposed-instance cache was given entries only for a history without in-memory state, so
    // only then is there one to fill from the table.
    if (!me->inMemoryState && !WriterHistoryOdbcPlugin_restoreDisposedInstanceCache(me)) {
      WHODBC_FATAL(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, "restore disposed-instance cache");
    }
    int32_t kept = 0;
    if (!WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstances(me, &kept)) {
      WHODBC_FATAL(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, "purge reclaimable disposed instances");
      return 0;
    }
  }
  // Both counters start at the number of samples brought back, so after 12 restored samples the
  // statistics hold 12 and 12. It comes after the purge, so that the count is the one that
  // remains.
  me->statistics = ZOVA_WriterHistory_Statistics{me->sampleCount, me->sampleCount};
  return 1;
}

}  // namespace

// Schedules one run of the acknowledgement event at the current time plus ackPeriod. The event
// carries the history as its argument, and the token lets handleCleanup withdraw it, so
// eventToken, ackPeriod and connection must be set before this is called.
int WriterHistoryOdbcPlugin_postAckEvent(WriterHistoryOdbcHistory *me) {
  WriterHistoryOdbcPlugin *plugin = me->plugin;
  QEXClock *clock = plugin->context.clock;
  if (plugin->eventGenerator == nullptr || clock == nullptr || plugin->ackListener.onEvent == nullptr) {
    // Without the event thread, or before the acknowledgement sweep exists, nothing can run it.
    WHODBC_ERROR(CREATE_METHOD, QEX_LOG_ANY_FAILURE_s, "post event");
    return 0;
  }
  QEXNtpTime now = {0, 0};
  // Uses the plug-in's clock, not the clock given for the history. A failed reading posts nothing.
  if (!clock->getTime(clock, &now)) {
    WHODBC_ERROR(CREATE_METHOD, QEX_LOG_GET_FAILURE_s, "time");
    return 0;
  }
  // Infinite times are kept infinite instead of being added to. Otherwise a time of 100.25 s and a
  // period of 1.5 s give 101.75 s.
  const QEXNtpTime due = QEXNtpTime_isInfinite(&now) || QEXNtpTime_isInfinite(&me->ackPeriod)
                             ? QEXNtpTime{QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX}
                             : QEXNtpTime_add(now, me->ackPeriod);
  return WriterHistoryOdbcPlugin_scheduleEvent(plugin, me->eventToken, &due, &plugin->ackListener, me,
                                               me->connection->ea, CREATE_METHOD);
}

int32_t WriterHistoryOdbcPlugin_createHistory(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle **history_out,
                                              const ZOVA_WriterHistory_Property *property_in,
                                              const ZOVA_WriterHistory_Listener *historyListener_in,
                                              const MIGRtpsGuid *dwGuid_in, const MIGRtpsGuid *dwVirtualGuid_in,
                                              const ZOVA_WriterHistory_AttributeSeq *attributes, QEXClock *clock_in,
                                              REDAExclusiveArea *ea_in) {
  const char *const METHOD = CREATE_METHOD;
  // The two unsupported features are tested ahead of the argument checks, so they give their own
  // result code. That is why property_in is compared with null here, although it is required
  // further down.
  if (property_in != nullptr && property_in->batchEnabled) {
    WHODBC_ERROR(METHOD, QEX_LOG_ANY_FAILURE_s, "batching is not supported for ODBC writer history");
    return ZOVA_WRITERHISTORY_RETCODE_UNSUPPORTED;
  }
  if (property_in != nullptr && property_in->numberOfSessions > 1) {
    WHODBC_ERROR(METHOD, QEX_LOG_ANY_FAILURE_s, "multi-channel is not supported for ODBC writer history");
    return ZOVA_WRITERHISTORY_RETCODE_UNSUPPORTED;
  }
  WHODBC_PRECONDITION(METHOD, self == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  // The class id must match before self is cast to this plug-in's own type below; the cast itself
  // checks nothing.
  WHODBC_PRECONDITION(METHOD, self->classId != (2), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, history_out == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  *history_out = nullptr;
  WHODBC_PRECONDITION(METHOD, property_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, historyListener_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  // The nested conditions yield 1 only when initialize_instance, initialize_sample and the
  // allocator's getBuffer and returnBuffer are all present. The two batch callbacks matter only
  // with batching, which was refused above, so they may be null.
  WHODBC_PRECONDITION(
      METHOD,
      !((historyListener_in->initialize_instance == ((void *)0))
            ? (0)
            : ((historyListener_in->initialize_sample == ((void *)0))
                   ? (0)
                   : ((property_in->batchEnabled == (1) && historyListener_in->finalize_sample_in_batch == ((void *)0))
                          ? (0)
                          : ((property_in->batchEnabled == (1) && historyListener_in->close_batch == ((void *)0))
                                 ? (0)
                                 : ((historyListener_in->allocator.getBuffer == ((void *)0) ||
                                     historyListener_in->allocator.returnBuffer == ((void *)0))
                                        ? (0)
                                        : (1)))))),
      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, dwGuid_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, dwVirtualGuid_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, clock_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  // Without a data source name there is nothing to connect to. Testing it here avoids taking a
  // record from the pool for a call that has to fail.
  if (ZOVA_WriterHistory_AttributeSeq_get_attribute_value(attributes, "dsn") == nullptr) {
    WHODBC_ERROR(METHOD, QEX_LOG_ANY_FAILURE_s, "dsn attribute is required");
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }

  WriterHistoryOdbcPlugin *plugin = reinterpret_cast<WriterHistoryOdbcPlugin *>(self);
  WriterHistoryOdbcHistory *me = nullptr;
  WriterHistoryOdbcDatabaseConnection *connection = nullptr;
  // Tells the failure path whether the plug-in mutex is still held. It covers the longer
  // stretches, around the connection and the TimesTen definitions; the short ones release the
  // mutex by hand.
  bool mutexHeld = false;
  // The failure path: nothing stored is dropped (the cleanup runs with errors ignored, which
  // leaves tables and the WH row alone), the connection reference goes back.
  auto fail = [&]() -> int32_t {
    // The mutex goes first because handleCleanup takes it again for itself.
    if (mutexHeld) {
      WriterHistoryOdbcPlugin_giveMutex(plugin, METHOD);
    }
    if (me != nullptr) {
      // The record gets its connection only some steps after it was obtained, so it is filled in
      // here for a failure in between; it stays null when there is none yet.
      me->connection = connection;
      if (!WriterHistoryOdbcPlugin_handleCleanup(me, 1)) {
        WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "cleanup handle");
      }
    }
    // The reference goes back after the cleanup, which needs the connection's driver to drop
    // statements.
    if (connection != nullptr) {
      (void)WriterHistoryOdbcPlugin_cleanupDatabaseConnection(plugin, connection, 1, 0);
    }
    *history_out = nullptr;
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  };

  // Steps 4 to 9: the record, its token, listener, clock, start values and property copy.
  if (!WriterHistoryOdbcPlugin_takeMutex(plugin, METHOD)) {
    return fail();
  }
  // The pool is shared by the plug-in's histories and is used under its mutex.
  me = static_cast<WriterHistoryOdbcHistory *>(REDAFastBufferPool_getBuffer(plugin->historyPool));
  if (me == nullptr) {
    WriterHistoryOdbcPlugin_giveMutex(plugin, METHOD);
    WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "get buffer for writer history handle");
    return fail();
  }
  // Pool memory may hold the remains of an earlier history. Value initialization makes the handles
  // and pointers null and the created flags 0, and handleCleanup relies on this to tell what
  // exists.
  new (me) WriterHistoryOdbcHistory{};
  if (!WriterHistoryOdbcPlugin_giveMutex(plugin, METHOD)) {
    return fail();
  }
  me->plugin = plugin;
  if (!WriterHistoryOdbcPlugin_createEventToken(&me->eventToken, plugin)) {
    return fail();
  }
  me->listener = *historyListener_in;
  me->clock = clock_in;
  // First 1 and last 0 describe an empty history, in which the first number is one past the last.
  me->firstAvailableSn = REDASequenceNumber{0, 1};
  me->lastAvailableSn = REDASequenceNumber{0, 0};
  me->ownVirtualWriterUnused = property_in->supportsAppAck;
  // Numbering starts at 1 unless the property gives a first virtual sequence number; with 500
  // given, the first sample gets 500.
  me->nextSn = WriterHistoryOdbc_isUnknownSn(property_in->firstVirtualSn) ? REDASequenceNumber{0, 1}
                                                                           : property_in->firstVirtualSn;
  me->coherentSetFirstSn = SN_UNKNOWN;
  // With no samples yet, the oldest candidate, the first unacknowledged and the first not elapsed
  // number all coincide with the next one to be given out.
  me->oldestCandidateSn = me->nextSn;
  me->firstUnackSn = me->nextSn;
  me->firstNotElapsedSn = me->nextSn;
  me->keepDurationModeAckRequired = 1;
  me->inErrorState.store(0);
  for (REDAInlineList *list : {&me->disposedInstances, &me->aliveInstances, &me->unregisteredInstances,
                               &me->emptyDisposedInstances, &me->emptyAliveInstances, &me->emptyUnregisteredInstances,
                               &me->sampleInfoList}) {
    // An inline list has to be initialized before any other use, and a cleared record is not taken
    // for an initialized list.
    REDAInlineList_init(list);
  }
  // Has to precede the attributes, whose defaults come from the copied property, and the
  // keep-duration and memory steps, which read the copy and not property_in.
  if (!copyProperty(me, property_in)) {
    return fail();
  }

  // Steps 10 to 14: the attributes and derived values.
  if (!readHistoryAttributes(me, attributes)) {
    return fail();
  }
  me->now = QEXNtpTime{0, 0};
  me->sampleKeepDuration = me->property.minKeepDuration;
  // Spreads the minimum keep duration over the sample maximum: 10 s and 4 samples give 2.5 s each.
  me->keepDurationPerSample = keepDurationPerSample(me->sampleKeepDuration, me->property.sampleCount.maximalCount);
  me->lastSourceTimestamp = QEXNtpTime{0, 0};
  WriterHistoryOdbcPlugin_formatTableSuffix(me->tableSuffix, dwVirtualGuid_in);
  // The 28 digits fill indexes 0 to 27, and the terminator takes the last element of the array.
  // The suffix must be complete before tables and statements are made from it.
  me->tableSuffix[WRITERHISTORY_ODBC_TABLE_SUFFIX_LENGTH] = '\0';
  me->virtualGuid = *dwVirtualGuid_in;
  // Acknowledgement support rules out the in-memory state, and the attribute is then not even
  // read. Otherwise the state is in memory unless the attribute says 0.
  if (me->property.supportsAppAck || me->property.supportsRequiredSubscriptions) {
    me->inMemoryState = 0;
  } else if (!readFlagAttribute(&me->inMemoryState, attributes, "in_memory_state", 1, "inMemoryState is not 0 or 1")) {
    return fail();
  }
  // Overrides both the attribute and the minimum of 32 from readHistoryAttributes. It has to
  // happen before createMemory, which sizes the instance pool and cache from this limit; -1 makes
  // both unlimited.
  if (me->inMemoryState) {
    me->instanceCacheMax = -1;
  }
  int32_t shared = 0;
  // The value is only checked here and not kept. The connection step below is given the whole
  // attribute sequence.
  if (!readFlagAttribute(&shared, attributes, "shared", 0, "shared is not 0 or 1")) {
    return fail();
  }

  // Step 15: the connection.
  if (!WriterHistoryOdbcPlugin_takeMutex(plugin, METHOD)) {
    return fail();
  }
  // Set only after the mutex was really taken, so the failure path does not give back one it never
  // had.
  mutexHeld = true;
  if (!WriterHistoryOdbcPlugin_getDatabaseConnection(&connection, plugin, ea_in, attributes)) {
    return fail();
  }
  // Cleared before the mutex is given back, so that if this fails, the failure path does not try a
  // second time.
  mutexHeld = false;
  if (!WriterHistoryOdbcPlugin_giveMutex(plugin, METHOD)) {
    return fail();
  }
  me->connection = connection;

  // Steps 16 to 26.
  if (!createMemory(me)) {
    return fail();
  }
  // This general statement lives on the autocommit connection, so what runs on it takes effect at
  // once.
  SQLRETURN rc = connection->driver.SQLAllocStmt(connection->autocommitConnection, &me->hStmt);
  if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_DBC,
                                               connection->autocommitConnection, connection, 0, 1, METHOD,
                                               "allocate statement")) {
    // Whatever the driver left in the handle is not a statement, and handleCleanup would try to
    // drop anything that is not null.
    me->hStmt = SQL_NULL_HSTMT;
    return fail();
  }

  // Steps 27 to 30: tables and statements, serialized on TimesTen.
  const bool timesTen = connection->dbmsKind == ZOVA_WRITERHISTORY_ODBC_DBMS_TIMESTEN;
  // The mutex is held across both tables and statements, so two histories of this plug-in do not
  // run definitions on TimesTen at the same time. On other databases no mutex is taken here.
  if (timesTen) {
    if (!WriterHistoryOdbcPlugin_takeMutex(plugin, METHOD)) {
      return fail();
    }
    mutexHeld = true;
  }
  // The tables come first, because the statements prepared next refer to them.
  if (!createTables(me) || !prepareStatements(me)) {
    return fail();
  }
  if (timesTen) {
    mutexHeld = false;
    if (!WriterHistoryOdbcPlugin_giveMutex(plugin, METHOD)) {
      return fail();
    }
  }

  // Steps 31 to 37.
  me->pendingEndCoherencySample = nullptr;
  me->keepDurationThreshold = QEXNtpTime{0, 0};
  // Runs after the tables and the connection exist, since its objects are given the connection and
  // the table suffix.
  if (!createAckMachinery(me, dwGuid_in, attributes)) {
    return fail();
  }
  // Read from the history's copy, so a single-instance history shows the infinite delay that
  // copyProperty set and passes whatever the caller gave.
  const QEXNtpTime &autopurge = me->property.autopurgeDisposedInstancesDelay;
  const bool autopurgeZero = autopurge.sec == 0 && autopurge.frac == 0;
  if (!autopurgeZero && !QEXNtpTime_isInfinite(&autopurge)) {
    WHODBC_ERROR(METHOD, QEX_LOG_ANY_FAILURE_s,
                 "The ODBC writer-history plugin only supports an autopurge_disposed_instances_delay value of zero or "
                 "infinite");
    return fail();
  }
  // Entries are wanted only when disposed instances are purged at once and their state is not in
  // memory, for example the default of 32. In the other cases the cache is still initialized, with
  // 0 entries, so that the cleanup can finalize it in the same way.
  const int32_t disposedEntries = autopurgeZero && !me->inMemoryState ? me->disposedInstanceCacheMax : 0;
  if (!WriterHistoryOdbcDisposedInstanceCache_initialize(&me->disposedInstanceCache, disposedEntries)) {
    WHODBC_ERROR(METHOD, QEX_LOG_CREATION_FAILURE_s, "disposed instance cache");
    return fail();
  }
  me->disposedInstanceCacheCreated = 1;
  if (disposedEntries == 0) {
    me->disposedInstanceCache.totalDisposedInstances = -1;
  }
  // createTables committed its own work; this commits what has run on the manual-commit connection
  // since then.
  if (!commitBatched(me, METHOD)) {
    return fail();
  }

  // Steps 38 and 39.
  if (me->restoreFromDatabase && !restoreHistory(me)) {
    return fail();
  }
  // Taken after the restore, so that a next number changed there is the one used. The handle is
  // published only on success; the failure path leaves it null.
  me->reportedFirstUnackSn = me->nextSn;
  *history_out = me;
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

int32_t WriterHistoryOdbcPlugin_destroyHistory(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_destroyHistory";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, self->classId != (2), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, history_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WriterHistoryOdbcPlugin *plugin = reinterpret_cast<WriterHistoryOdbcPlugin *>(self);
  WriterHistoryOdbcHistory *me = static_cast<WriterHistoryOdbcHistory *>(history_in);
  // Kept in a variable because the record goes back to its pool in handleCleanup, while the
  // connection is still to be released after that.
  WriterHistoryOdbcDatabaseConnection *connection = me->connection;
  int32_t result = ZOVA_WRITERHISTORY_RETCODE_OK;
  // Batched changes are committed before cursors and statements are taken away. A failure here is
  // remembered in the result, and the destruction goes on, as it does after the other steps.
  if (!commitBatched(me, METHOD)) {
    result = ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  // Single-instance histories have no instance iteration statement, and a null handle must not
  // reach the driver. SQL_CLOSE ends the cursor only; the statement itself is dropped in the
  // cleanup.
  if (me->inInstanceIteration && !me->property.singleInstance && me->selectInstanceIterationStmt != SQL_NULL_HSTMT) {
    const SQLRETURN rc = connection->driver.SQLFreeStmt(me->selectInstanceIterationStmt, SQL_CLOSE);
    if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT,
                                                 me->selectInstanceIterationStmt, connection, 0, 1, METHOD,
                                                 "close instance cursor")) {
      result = ZOVA_WRITERHISTORY_RETCODE_FAILURE;
    }
  }
  // The pointer says whether the plain or the virtual iteration was running, so one branch closes
  // the right cursor of the two.
  if (me->inSampleIteration && me->sampleIterationStmtPtr != nullptr && *me->sampleIterationStmtPtr != SQL_NULL_HSTMT) {
    const SQLRETURN rc = connection->driver.SQLFreeStmt(*me->sampleIterationStmtPtr, SQL_CLOSE);
    if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT,
                                                 *me->sampleIterationStmtPtr, connection, 0, 1, METHOD,
                                                 "close sample cursor")) {
      result = ZOVA_WRITERHISTORY_RETCODE_FAILURE;
    }
  }
  // Errors count here, which also allows the tables to be dropped when cleanup_on_destroy is 1.
  // The record must not be touched after this call.
  if (!WriterHistoryOdbcPlugin_handleCleanup(me, 0)) {
    WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "handle cleanup");
    result = ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  // Last, because the cleanup above still needed the driver and the connection handles.
  if (connection != nullptr && !WriterHistoryOdbcPlugin_cleanupDatabaseConnection(plugin, connection, 0, 0)) {
    WHODBC_ERROR(METHOD, QEX_LOG_ANY_FAILURE_s, "connection cleanup");
    result = ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  return result;
}

int32_t WriterHistoryOdbcPlugin_getStatistics(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Statistics *stats_out,
                                              ZOVA_WriterHistory_Handle *history_in) {
  // One combined test covers all arguments; self is tested before its class id is read, as the
  // tests run from left to right. The error state is not looked at, so the counters can be read in
  // any state of the history.
  WHODBC_PRECONDITION("WriterHistoryOdbcPlugin_getStatistics",
                      self == ((void *)0) || stats_out == ((void *)0) || history_in == ((void *)0) ||
                          self->classId != (2),
                      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  *stats_out = static_cast<WriterHistoryOdbcHistory *>(history_in)->statistics;
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

int32_t WriterHistoryOdbcPlugin_setStatistics(ZOVA_WriterHistory_Plugin *self,
                                              const ZOVA_WriterHistory_Statistics *stats_in,
                                              ZOVA_WriterHistory_Handle *history_in) {
  WHODBC_PRECONDITION("WriterHistoryOdbcPlugin_setStatistics",
                      self == ((void *)0) || stats_in == ((void *)0) || history_in == ((void *)0) ||
                          self->classId != (2),
                      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  // Replaces both counters at once, without adding to the old values; passing zeros resets them.
  static_cast<WriterHistoryOdbcHistory *>(history_in)->statistics = *stats_in;
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

int32_t WriterHistoryOdbcPlugin_getWriterInfo(ZOVA_WriterHistory_Plugin *self, MIGRtpsWriterInfo **writerInfo,
                                              ZOVA_WriterHistory_Handle *history_in, int32_t sessionId) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_getWriterInfo";
  // Histories with more than one channel are refused at creation, so 0 is the only session there
  // is.
  WHODBC_PRECONDITION(METHOD,
                      self == ((void *)0) || writerInfo == ((void *)0) || history_in == ((void *)0) || sessionId != 0,
                      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WriterHistoryOdbcHistory *me = static_cast<WriterHistoryOdbcHistory *>(history_in);
  if (WriterHistoryOdbc_refuseInErrorState(me, METHOD)) {
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  // The list exists only with acknowledgement support or virtual-writer information enabled.
  // Without it the call succeeds with a null result, which callers have to expect.
  if (me->virtualWriterList == nullptr) {
    *writerInfo = nullptr;
    return ZOVA_WRITERHISTORY_RETCODE_OK;
  }
  // Without in-memory state the information may be out of date, so it is marked invalid first and
  // then refreshed; the refresh alone might keep the old values. With in-memory state it is handed
  // out as it is.
  if (!me->inMemoryState) {
    WriterHistoryVirtualWriterList_invalidateWriterInfo(me->virtualWriterList);
    WriterHistoryVirtualWriterList_refreshVirtualWriterInfo(me->virtualWriterList);
  }
  *writerInfo = &me->virtualWriterList->writerInfo;
  // The caller gets a pointer into the list, not a copy: the history keeps ownership, a later call
  // may change the content, and the pointer ends with the history.
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

// The bounded caches of a database-kept writer history: which record a full cache evicts (never a
// lent sample, never the end of a coherent set, the smallest key first), what evicting an instance
// takes with it and when it is written back, the refusal of a duplicate key; the disposed-instance
// key-hash cache and its refill from the instance table, and the iteration and purge over disposed
// instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/odbc_rows_fixture.h"
#include "platform/heap.h"

// Drives the cache functions directly on a history that the fixture builds with make() or
// connected(). Records go in through cacheSample and cacheInstance, and the outcome is read back
// by key lookup, by walking the cache or, for SQLite, from the instance table. Tests often set
// counters such as loanCount or sampleCount by hand to put a record in the state that decides its
// eviction. The SQLite tests insert their own rows before the tested call, so that call meets
// instances that no cache has written.
KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::odbc_rows::hex;
using korvane::odbc_rows::keyHashOf;
using korvane::odbc_rows::RowsHistory;
using korvane::odbc_rows::Shape;
using korvane::test::HistoryLogCapture;

// Both add helpers take the return code they expect, so a test that wants a refusal passes the
// failure code and then checks that the returned pointer is null. Samples made here differ only in
// sequence number and kind; they share one key hash and one timestamp.
class OdbcCacheTest : public korvane::odbc_rows::RowsTest {
 protected:
  // A new sample put in the sample cache, as add_sample does.
  WriterHistoryOdbcSample *cacheSample(int64_t sn, ZOVA_WriterHistory_SampleKind kind = ZOVA_WRITERHISTORY_DATA_SAMPLE,
                                       int32_t expected = ZOVA_WRITERHISTORY_RETCODE_OK) {
    const REDASequenceNumber s = REDASequenceNumber_fromInt64(sn);
    const QEXNtpTime t{1, 0};
    const MIGRtpsKeyHash key = keyHashOf(1);
    WriterHistoryOdbcSample *sample = nullptr;
    // The check does not abort the test, and the sample pointer starts as null, so after a refusal
    // the caller sees whether the cache handed out a record anyway.
    EXPECT_EQ(expected, WriterHistoryOdbcPlugin_sampleCacheAdd(&sample, history_->get(), 1, nullptr, nullptr, &key,
                                                              kind, &s, &t, &t, nullptr, nullptr, nullptr, 0, 0,
                                                              nullptr, nullptr))
        << sn;
    return sample;
  }
  WriterHistoryOdbcInstance *cacheInstance(const MIGRtpsKeyHash &key, int32_t expected = ZOVA_WRITERHISTORY_RETCODE_OK) {
    WriterHistoryOdbcInstance *instance = nullptr;
    EXPECT_EQ(expected, WriterHistoryOdbcPlugin_instanceCacheAdd(&instance, history_->get(), 1, nullptr, &key, 0));
    return instance;
  }
  bool sampleCached(int64_t sn) {
    const REDASequenceNumber s = REDASequenceNumber_fromInt64(sn);
    void *found = nullptr;
    // The lookup key is the bare sequence number, not a sample record. The instance cache is
    // searched the same way with a key hash.
    return WriterHistoryOdbcCache_findNode(&found, &history_->get()->sampleCache, &s) == 1;
  }
  bool instanceCached(const MIGRtpsKeyHash &key) {
    void *found = nullptr;
    return WriterHistoryOdbcCache_findNode(&found, &history_->get()->instanceCache, &key) == 1;
  }
  // The cache's records in key order, through its one iteration.
  std::vector<int64_t> sampleOrder() {
    std::vector<int64_t> order;
    WriterHistoryOdbcCache *cache = &history_->get()->sampleCache;
    // getNextNode takes no position, so the cache itself keeps it. Without the reset a second call
    // could not count on starting at the smallest key, and two walks over one cache cannot be
    // interleaved.
    WriterHistoryOdbcCache_resetIteration(cache);
    void *record = nullptr;
    while (WriterHistoryOdbcCache_getNextNode(&record, cache)) {
      order.push_back(REDASequenceNumber_toInt64(static_cast<WriterHistoryOdbcSample *>(record)->parent.sn));
    }
    return order;
  }
};

TEST_F(OdbcCacheTest, LentSamplesStayAndAFullCacheOfThemRefusesOneMore) {
  HistoryLogCapture log;
  Shape shape;
  shape.sampleCacheMax = 2;
  RowsHistory &h = make(shape);
  WriterHistoryOdbcSample *one = cacheSample(1);
  WriterHistoryOdbcSample *two = cacheSample(2);
  // A nonzero loan count is what makes a sample unevictable, so with both of them lent the full
  // cache of two has nothing to give up.
  one->parent.loanCount = 1;
  two->parent.loanCount = 1;
  // The refusal must leave the cache as it was: 1 and 2 are still there and 3 is not.
  EXPECT_EQ(nullptr, cacheSample(3, ZOVA_WRITERHISTORY_DATA_SAMPLE, ZOVA_WRITERHISTORY_RETCODE_FAILURE));
  EXPECT_TRUE(log.contains("cache full"));
  EXPECT_EQ((std::vector<int64_t>{1, 2}), sampleOrder());
  // The loan of 2 comes back: the third takes its place.
  two->parent.loanCount = 0;
  // Sample 1 has the smaller key but is still lent, so 2 makes room and the cache goes from {1, 2}
  // to {1, 3}.
  ASSERT_NE(nullptr, cacheSample(3));
  EXPECT_EQ((std::vector<int64_t>{1, 3}), sampleOrder());
  EXPECT_EQ(2, h->sampleCache.currentSize);
  one->parent.loanCount = 0;
}

TEST_F(OdbcCacheTest, EvictionTakesTheSmallestEvictableKeyAndKeepsTheEndOfACoherentSet) {
  Shape shape;
  shape.sampleCacheMax = 3;
  make(shape);
  // The samples are added as 5, 9, 7, out of key order, so the test tells the smallest key from
  // the oldest record: 7 arrived after 9 and is still evicted first.
  cacheSample(5, ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE);
  cacheSample(9);
  cacheSample(7);
  cacheSample(11);  // evicts 7: 5 is the end of a coherent set
  EXPECT_EQ((std::vector<int64_t>{5, 9, 11}), sampleOrder());
  // Now 9 is the smallest evictable key. Sample 5 is passed over again, which turns {5, 9, 11}
  // into {5, 11, 12}.
  cacheSample(12);
  EXPECT_EQ((std::vector<int64_t>{5, 11, 12}), sampleOrder());
  EXPECT_TRUE(sampleCached(5));
  EXPECT_FALSE(sampleCached(9));
}

TEST_F(OdbcCacheTest, UnlimitedCacheNeverEvictsAndADuplicateKeyIsRefused) {
  HistoryLogCapture log;
  Shape shape;
  // A maximum of -1 means no limit, so a hundred additions all stay and currentSize counts every
  // one.
  shape.sampleCacheMax = -1;
  RowsHistory &h = make(shape);
  for (int64_t sn = 1; sn <= 100; ++sn) {
    ASSERT_NE(nullptr, cacheSample(sn));
  }
  EXPECT_EQ(100, h->sampleCache.currentSize);
  WriterHistoryOdbcSample *first = nullptr;
  const REDASequenceNumber sn1 = REDASequenceNumber_fromInt64(1);
  void *found = nullptr;
  ASSERT_TRUE(WriterHistoryOdbcCache_findNode(&found, &h->sampleCache, &sn1));
  first = static_cast<WriterHistoryOdbcSample *>(found);
  // The duplicate is refused by its key alone. The pointer found before and the one found after
  // must be equal, which shows that the old record was neither replaced nor reallocated.
  EXPECT_EQ(nullptr, cacheSample(1, ZOVA_WRITERHISTORY_DATA_SAMPLE, ZOVA_WRITERHISTORY_RETCODE_FAILURE));
  EXPECT_TRUE(log.contains("node already in cache"));
  ASSERT_TRUE(WriterHistoryOdbcCache_findNode(&found, &h->sampleCache, &sn1));
  EXPECT_EQ(first, found) << "the cached record stays";
  EXPECT_EQ(100, h->sampleCache.currentSize);
}

TEST_F(OdbcCacheTest, CreationRefusesAZeroMaximum) {
  HistoryLogCapture log;
  WriterHistoryOdbcCache cache{};
  // Here 0 is the failure result, unlike the plug-in functions above, which return a retcode. A
  // maximum of zero is neither a usable bound nor the "no limit" value -1, so creation stops at
  // its precondition.
  EXPECT_EQ(0, WriterHistoryOdbcCache_new(&cache, &WriterHistoryOdbcPlugin_compareSampleSn,
                                          &WriterHistoryOdbcPlugin_sampleCanRemoveFromCache,
                                          &WriterHistoryOdbcPlugin_sampleCacheOnRemove, nullptr, 0));
  EXPECT_TRUE(log.contains("maxSize_in == 0"));
}

TEST_F(OdbcCacheTest, InstancesAreOrderedByKeyLengthThenBytes) {
  Shape shape;
  shape.instanceCacheMax = 3;
  RowsHistory &h = make(shape);
  // The order looks at the length first: the 4-byte key made from 30 sorts before the 16-byte key
  // made from 1. Bytes decide only between keys of equal length.
  const MIGRtpsKeyHash longSmall = keyHashOf(1, 16);
  MIGRtpsKeyHash shortLarge = keyHashOf(30, 4);
  MIGRtpsKeyHash empty = keyHashOf(0, 0);
  MIGRtpsKeyHash emptyOther = keyHashOf(5, 0);
  cacheInstance(longSmall);
  cacheInstance(shortLarge);
  cacheInstance(empty);
  // Two empty key hashes are one key.
  EXPECT_TRUE(instanceCached(emptyOther));
  // With length 0 there are no bytes to compare, so the hashes made from 0 and from 5 are equal
  // and a lookup with either finds the same record.
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_compareInstanceKeyHash(&empty, &emptyOther));
  EXPECT_LT(WriterHistoryOdbcPlugin_compareInstanceKeyHash(&shortLarge, &longSmall), 0);
  // Full: the empty key goes first, then the 4-byte one.
  cacheInstance(keyHashOf(2, 16));
  EXPECT_FALSE(instanceCached(empty));
  EXPECT_TRUE(instanceCached(shortLarge));
  // The cache holds the 4-byte key and two 16-byte keys at this point. The shorter key is the
  // smallest and goes, which leaves the 16-byte keys of 1, 2 and 3.
  cacheInstance(keyHashOf(3, 16));
  EXPECT_FALSE(instanceCached(shortLarge));
  EXPECT_TRUE(instanceCached(longSmall));
  EXPECT_EQ(3, h->instanceCache.currentSize);
}

TEST_F(OdbcCacheTest, EvictedInstanceTakesItsCachedSamplesAndALentOneStays) {
  Shape shape;
  shape.instanceCacheMax = 1;
  RowsHistory &h = make(shape);
  WriterHistoryOdbcInstance *first = cacheInstance(keyHashOf(1));
  ASSERT_NE(nullptr, first);
  // Samples 1 and 3 belong to the instance, 2 to none.
  for (int64_t sn : {1, 2, 3}) {
    WriterHistoryOdbcSample *s = cacheSample(sn);
    if (sn != 2) {
      // cacheSample creates samples without an instance, so the link and the instance's count are
      // set together here. After the loop the instance counts two cached samples, 1 and 3.
      s->parent.instance = &first->parent;
      ++first->cachedSampleCount;
    }
  }
  first->lentSampleCount = 1;
  // A lent sample protects its instance, since evicting the instance would take that sample along.
  // The loan count of the instance itself, tested next, protects it separately; both must be zero
  // before it can go.
  EXPECT_EQ(nullptr, cacheInstance(keyHashOf(2), ZOVA_WRITERHISTORY_RETCODE_FAILURE)) << "a sample of it is lent";
  first->lentSampleCount = 0;
  first->loanCount = 1;
  EXPECT_EQ(nullptr, cacheInstance(keyHashOf(2), ZOVA_WRITERHISTORY_RETCODE_FAILURE)) << "it is lent";
  first->loanCount = 0;
  // Nothing holds instance 1 any more, so it leaves together with samples 1 and 3, and sample 2
  // stays because it has no instance. From here on "first" no longer points to a cached record.
  ASSERT_NE(nullptr, cacheInstance(keyHashOf(2)));
  EXPECT_FALSE(instanceCached(keyHashOf(1)));
  EXPECT_EQ((std::vector<int64_t>{2}), sampleOrder());
  EXPECT_EQ(1, h->instanceCache.currentSize);
}

TEST(OdbcDisposedInstanceCache, HoldsWhatFitsAndCountsTheRest) {
  WriterHistoryOdbcDisposedInstanceCache cache{};
  const int64_t heapBefore = QEXOsapiHeap_g_outstandingAllocations.load();
  ASSERT_TRUE(WriterHistoryOdbcDisposedInstanceCache_initialize(&cache, 2));
  EXPECT_TRUE(WriterHistoryOdbcDisposedInstanceCache_isActive(&cache));
  const MIGRtpsKeyHash a = keyHashOf(1), b = keyHashOf(2), c = keyHashOf(3);
  for (const MIGRtpsKeyHash *k : {&a, &b, &c}) {
    // Asserting a key hash succeeds even when there is no room for it. With room for two, a and b
    // are held and c only raises the total to 3, so the cache is incomplete and cannot answer for
    // the whole table.
    EXPECT_TRUE(WriterHistoryOdbcDisposedInstanceCache_assertKeyHash(&cache, k));
  }
  EXPECT_EQ(2, cache.currentSize);
  EXPECT_EQ(3, cache.totalDisposedInstances);
  EXPECT_FALSE(WriterHistoryOdbcDisposedInstanceCache_isComplete(&cache));
  EXPECT_EQ(-1, WriterHistoryOdbcDisposedInstanceCache_findKeyHash(&cache, &c));
  // The one not held: only the total drops, and the cache stands for the database again.
  EXPECT_TRUE(WriterHistoryOdbcDisposedInstanceCache_removeKeyHash(&cache, &c));
  EXPECT_EQ(2, cache.totalDisposedInstances);
  EXPECT_TRUE(WriterHistoryOdbcDisposedInstanceCache_isComplete(&cache));
  // Removing the first moves the last into its slot.
  EXPECT_TRUE(WriterHistoryOdbcDisposedInstanceCache_removeKeyHash(&cache, &a));
  EXPECT_EQ(1, cache.currentSize);
  EXPECT_EQ(0, WriterHistoryOdbcDisposedInstanceCache_findKeyHash(&cache, &b));
  EXPECT_TRUE(WriterHistoryOdbcDisposedInstanceCache_removeKeyHash(&cache, &b));
  EXPECT_EQ(0, cache.totalDisposedInstances);
  {
    HistoryLogCapture log;
    // With the total already at 0 a further removal is refused instead of making it negative,
    // since -1 is the mark for an unknown total.
    EXPECT_FALSE(WriterHistoryOdbcDisposedInstanceCache_removeKeyHash(&cache, &b));
    EXPECT_TRUE(log.contains("self->totalDisposedInstances == 0"));
  }
  // Unknown total: nothing is counted.
  WriterHistoryOdbcDisposedInstanceCache_invalidateTotal(&cache);
  // An unknown total stays -1 through an addition. Counting up from -1 would give 0, which would
  // read as "no disposed instances".
  EXPECT_TRUE(WriterHistoryOdbcDisposedInstanceCache_assertKeyHash(&cache, &a));
  EXPECT_EQ(-1, cache.totalDisposedInstances);
  EXPECT_TRUE(WriterHistoryOdbcDisposedInstanceCache_finalize(&cache));
  EXPECT_FALSE(WriterHistoryOdbcDisposedInstanceCache_isActive(&cache));
  // On a finalized cache the call still reports success, so a caller need not check first whether
  // the cache is active.
  EXPECT_TRUE(WriterHistoryOdbcDisposedInstanceCache_assertKeyHash(&cache, &a));
  EXPECT_EQ(0, cache.currentSize) << "a finalized cache records nothing";
  EXPECT_EQ(heapBefore, QEXOsapiHeap_g_outstandingAllocations.load());
  HistoryLogCapture log;
  // Unlike the bounded sample cache, where -1 means no limit, this cache refuses a negative
  // maximum.
  EXPECT_FALSE(WriterHistoryOdbcDisposedInstanceCache_initialize(&cache, -1));
  EXPECT_TRUE(log.contains("maxSize < 0"));
}

// The instance table of SQLite: write-back on eviction, disposed instances.
struct CacheSource {
  static constexpr const char *kPrefix = "korvane_history_cache_";
  static constexpr const char *kDsn = "korvane_cache";
  static constexpr const char *kFile = "cache.db";
};
class OdbcCacheSqliteTest : public korvane::odbc_rows::SqliteRowsTest<OdbcCacheTest, CacheSource> {
 protected:
  // An instance row and its samples (the first nonReclaimable of them not yet acknowledged).
  void storeInstance(uint32_t n, int disposed, int samples, int nonReclaimable = 0) {
    MIGRtpsKeyHash host = keyHashOf(n);
    MIGRtpsKeyHash stored;
    // The table stores key hashes in network order while the tests build them in host order. A row
    // written without this conversion would not be found by the plug-in's lookup.
    MIGRtpsKeyHash_toNetworkOrder(&stored, &host);
    std::string text = "INSERT INTO " + table("WI") +
                       " (instance_key_hash, registered, disposed, key_data_1, next_deadline, dispose, alive,"
                       " lastSourceTimestamp) VALUES (X'" + hex(&stored, 20) + "', 1, " + std::to_string(disposed) +
                       ", NULL, 0, 0, 0, 0);\n";
    for (int i = 0; i < samples; ++i) {
      // Numbers continue across calls, so samples of different instances never share one. Storing
      // two samples and then three uses 1 and 2 for the first instance and 3 to 5 for the second.
      const int64_t sn = nextSn_++;
      // Rows that are not yet acknowledged get sample_state 1 and is_durack 0, the others 4 and 1;
      // is_appack is 1 in both. With three samples of which two are non-reclaimable, the states
      // are 1, 1, 4.
      text += "INSERT INTO " + table("WS") +
              " (sn, set_first_sn, virtual_sn, virtual_guid, instance_key_hash, source_timestamp, writer_timestamp,"
              " deadline, flags, signature_offset, bitmap, kind, sample_state, priority, status_info_flags, is_appack,"
              " is_durack) VALUES (" + std::to_string(sn) + ", -1, " + std::to_string(sn) + ", NULL, X'" +
              hex(&stored, 20) + "', 0, 0, 0, 0, 0, 0, 0, " + (i < nonReclaimable ? "1" : "4") + ", 0, 0, 1, " +
              (i < nonReclaimable ? "0" : "1") + ");\n";
    }
    sql(text);
  }
  int64_t nextSn_ = 1;
};

TEST_F(OdbcCacheSqliteTest, EvictedInstanceIsWrittenBackOnlyWhenItMustSurvive) {
  struct Case {
    int32_t durability;
    QEXNtpTime deadline;
    uint32_t sampleCount;
    const char *stored;  // registered|disposed after the eviction
  };
  const Case cases[] = {
      {1, {0x7FFFFFFF, 0xFFFFFFFFu}, 2, "0|1"},  // TRANSIENT_LOCAL, infinite deadline, stored samples: written
      {0, {0x7FFFFFFF, 0xFFFFFFFFu}, 2, "1|0"},  // VOLATILE
      {1, {5, 0}, 2, "1|0"},                     // a finite deadline
      {1, {0x7FFFFFFF, 0xFFFFFFFFu}, 0, "1|0"},  // no stored samples
  };
  // Each of the last three cases changes one condition of the first, so a row left unwritten
  // points to that condition alone.
  for (const Case &c : cases) {
    Shape shape;
    shape.instanceCacheMax = 1;
    shape.durabilityKind = c.durability;
    shape.deadlinePeriod = c.deadline;
    RowsHistory &h = connected(shape);
    storeInstance(1, 0, 0);
    WriterHistoryOdbcInstance *i = nullptr;
    const MIGRtpsKeyHash key = keyHashOf(1);
    // Brings the stored row into the cache, which has room for one instance. The row says
    // registered 1, disposed 0.
    ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, WriterHistoryOdbcPlugin_instancePresent(&i, h.get(), &key));
    // These changes touch only the cached record. The table therefore shows "0|1" if the eviction
    // wrote it back and still "1|0" if it did not.
    i->parent.registered = 0;
    i->disposed = 1;
    // No sample rows exist in this test; the eviction goes by the count in the cached instance.
    i->sampleCount = c.sampleCount;
    // Caching a second instance forces the first one out. It adds no row of its own, which is why
    // the query below has no WHERE clause and still expects one line.
    ASSERT_NE(nullptr, cacheInstance(keyHashOf(2)));
    EXPECT_FALSE(instanceCached(key));
    EXPECT_EQ(c.stored, sql("SELECT registered, disposed FROM " + table("WI") + ";\n")) << c.durability;
    // The history is destroyed before its database file is removed, so that the next case connects
    // to a new file with no rows left over.
    history_.reset();
    unlink(database().c_str());
  }
}

TEST_F(OdbcCacheSqliteTest, RefillOfASmallDisposedCacheLeavesItIncomplete) {
  Shape shape;
  RowsHistory &h = connected(shape);
  // Room for two key hashes, while three of the four instances stored below are disposed. The
  // refill must count the third although it cannot hold it.
  ASSERT_TRUE(WriterHistoryOdbcDisposedInstanceCache_initialize(&h->disposedInstanceCache, 2));
  storeInstance(1, 1, 0);
  storeInstance(2, 0, 0);
  storeInstance(3, 1, 0);
  storeInstance(4, 1, 0);
  ASSERT_TRUE(WriterHistoryOdbcPlugin_restoreDisposedInstanceCache(h.get()));
  EXPECT_EQ(2, h->disposedInstanceCache.currentSize);
  EXPECT_EQ(3, h->disposedInstanceCache.totalDisposedInstances);
  EXPECT_FALSE(WriterHistoryOdbcDisposedInstanceCache_isComplete(&h->disposedInstanceCache));

  // Incomplete: the iteration reads the table, key hashes as stored.
  std::vector<std::string> seen;
  WriterHistoryOdbcDisposeInstanceIterator it{};
  ASSERT_TRUE(WriterHistoryOdbcPlugin_beginDisposedInstanceIteration(h.get(), &it));
  // A position of -1 marks a walk over the table, and a position from 0 up a walk over the cache's
  // slots.
  EXPECT_EQ(-1, it._cache_position);
  int hasNext = 0;
  MIGRtpsKeyHash k{};
  // The result tells whether the step worked and hasNext whether it delivered a key, so a normal
  // end is success with hasNext 0. A failed step ends the loop as well; the size check below would
  // show the missing keys.
  while (WriterHistoryOdbcDisposeInstanceIterator_advance(&it, &k, &hasNext) && hasNext) {
    seen.push_back(hex(&k, 20));
  }
  EXPECT_TRUE(WriterHistoryOdbcDisposeInstanceIterator_endIteration(&it));
  ASSERT_EQ(3u, seen.size());
  for (uint32_t n : {1u, 3u, 4u}) {
    const MIGRtpsKeyHash host = keyHashOf(n);
    MIGRtpsKeyHash stored;
    MIGRtpsKeyHash_toNetworkOrder(&stored, &host);
    // The rows come in no promised order, so each key is searched for instead of compared by
    // position.
    EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), hex(&stored, 20))) << n;
  }

  // Complete once the one not held is gone: the iteration reads the cache.
  const MIGRtpsKeyHash missing = [&] {
    MIGRtpsKeyHash found{};
    for (uint32_t n : {1u, 3u, 4u}) {
      const MIGRtpsKeyHash host = keyHashOf(n);
      MIGRtpsKeyHash stored;
      MIGRtpsKeyHash_toNetworkOrder(&stored, &host);
      if (WriterHistoryOdbcDisposedInstanceCache_findKeyHash(&h->disposedInstanceCache, &stored) < 0) {
        found = stored;
      }
    }
    return found;
  }();
  // The total drops from 3 to 2 and matches the two keys held, which is what switches the next
  // iteration from the table to the cache.
  ASSERT_TRUE(WriterHistoryOdbcDisposedInstanceCache_removeKeyHash(&h->disposedInstanceCache, &missing));
  ASSERT_TRUE(WriterHistoryOdbcPlugin_beginDisposedInstanceIteration(h.get(), &it));
  EXPECT_EQ(0, it._cache_position);
  int count = 0;
  while (WriterHistoryOdbcDisposeInstanceIterator_advance(&it, &k, &hasNext) && hasNext) {
    // A walk over the cache delivers the keys in slot order, byte for byte as they are held.
    EXPECT_EQ(0, std::memcmp(&h->disposedInstanceCache.items[count], &k, 20));
    ++count;
  }
  EXPECT_EQ(2, count);
  EXPECT_TRUE(WriterHistoryOdbcDisposeInstanceIterator_endIteration(&it));
}

TEST_F(OdbcCacheSqliteTest, PurgeKeepsDisposedInstancesWithUnreclaimableSamples) {
  HistoryLogCapture log;
  Shape shape;
  RowsHistory &h = connected(shape);
  // The plug-in's operation record: its purge-instance operation is not there.
  ZOVA_WriterHistory_Plugin methods{};
  // The record is zero-filled, so every operation in it is null. A purge that gets as far as
  // calling one can only fail, which makes each attempt visible in the log.
  h->plugin = reinterpret_cast<WriterHistoryOdbcPlugin *>(&methods);
  storeInstance(1, 1, 2, 1);
  storeInstance(2, 1, 3, 2);
  storeInstance(3, 0, 1, 0);  // alive: never a candidate
  // Starts at a value no count can have, so the check below also proves that the function set it.
  int32_t kept = -1;
  ASSERT_TRUE(WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstances(h.get(), &kept));
  // Instances 1 and 2 each have at least one unacknowledged sample and are counted as kept.
  // Instance 3 is not disposed and does not enter the count.
  EXPECT_EQ(2, kept);
  EXPECT_EQ(0, log.count("purge instance"));
  // A disposed instance whose samples are all reclaimable is purged, through an operation that is
  // not there yet: a clean failure, the iteration closed.
  storeInstance(4, 1, 2, 0);
  EXPECT_FALSE(WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstances(h.get(), &kept));
  // The number of log lines for one failed purge is taken as found; only its doubling after the
  // second walk matters.
  const int failures = log.count("purge instance");
  EXPECT_GT(failures, 0);
  // The cursor was closed: the next walk runs again and meets the same instance.
  EXPECT_FALSE(WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstances(h.get(), &kept));
  EXPECT_EQ(2 * failures, log.count("purge instance"));
  EXPECT_FALSE(log.contains("find disposed instances"));
  // The refill is refused in the in-memory state mode.
  h->inMemoryState = 1;
  EXPECT_FALSE(WriterHistoryOdbcPlugin_restoreDisposedInstanceCache(h.get()));
  EXPECT_FALSE(WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstancesInDB(h.get(), &kept));
  EXPECT_TRUE(log.contains("hnd_in->inMemoryState"));
  h->inMemoryState = 0;
}

}  // namespace

namespace {

TEST_F(OdbcCacheTest, InMemoryPurgeWalksTheDisposedListAndKeepsTheUnreclaimable) {
  HistoryLogCapture log;
  RowsHistory &h = make(Shape{});
  ZOVA_WriterHistory_Plugin methods{};
  h->plugin = reinterpret_cast<WriterHistoryOdbcPlugin *>(&methods);
  h->inMemoryState = 1;
  // The history was not created in the in-memory mode, so the test prepares the list itself before
  // linking anything into it.
  REDAInlineList_init(&h->disposedInstances);
  WriterHistoryOdbcInstance *a = cacheInstance(keyHashOf(1));
  WriterHistoryOdbcInstance *b = cacheInstance(keyHashOf(2));
  for (WriterHistoryOdbcInstance *i : {a, b}) {
    i->nonReclaimableSampleCount = 1;
    // The list runs through a node embedded in each instance, so linking copies nothing and an
    // instance must be unlinked before its memory goes away.
    REDAInlineList_addNodeToBackEA(&h->disposedInstances, &i->stateNode.node);
  }
  int32_t kept = -1;
  EXPECT_TRUE(WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstances(h.get(), &kept));
  EXPECT_EQ(2, kept);
  // One of them reclaimable: purged through the plug-in's operation, absent here.
  b->nonReclaimableSampleCount = 0;
  // Instance a still has an unacknowledged sample and is passed over. Instance b now has none, so
  // the walk tries to purge it and fails on the null operation.
  EXPECT_FALSE(WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstances(h.get(), &kept));
  EXPECT_TRUE(log.contains("purge instance"));
  EXPECT_FALSE(WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstancesInMemory(nullptr, &kept));
  h->inMemoryState = 0;
  // The in-memory variant refuses the other mode, the mirror image of the database variant, so
  // neither can walk a structure that its mode does not maintain.
  EXPECT_FALSE(WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstancesInMemory(h.get(), &kept));
  EXPECT_TRUE(log.contains("!hnd_in->inMemoryState"));
  // Empties the list while the instances holding its nodes still exist.
  REDAInlineList_removeAllNodesEA(&h->disposedInstances);
}

}  // namespace

#include "containers/buffer_pool.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "containers/tests/log_capture.h"

namespace {

REDAFastBufferPoolProperty property(int32_t initial, int32_t maximal, int32_t increment, int32_t zero = 0,
                                    int32_t unlimited = 0) {
  REDAFastBufferPoolProperty p = {};
  p.growth.initial = initial;
  p.growth.maximal = maximal;
  p.growth.increment = increment;
  p.zeroBufferContent = zero;
  p.unlimitedGrowth = unlimited;
  return p;
}

// Takes buffers until the pool refuses (or limit buffers are out) and records the buffer count
// after every growth.
std::vector<int32_t> growthSequence(REDAFastBufferPool *pool, int limit, std::vector<void *> *taken) {
  std::vector<int32_t> counts{pool->_bufferCount};
  for (int i = 0; i < limit; ++i) {
    void *b = REDAFastBufferPool_getBuffer(pool);
    if (b == nullptr) {
      counts.push_back(0);  // refused
      break;
    }
    taken->push_back(b);
    if (pool->_bufferCount != counts.back()) {
      counts.push_back(pool->_bufferCount);
    }
  }
  return counts;
}

TEST(FastBufferPoolTest, GrowthFollowsTheProperty) {
  const struct {
    const char *name;
    REDAFastBufferPoolProperty property;
    int limit;
    std::vector<int32_t> counts;  // counts after creation and each growth; 0 marks the refusal
  } cases[] = {
      {"fixed 2", property(2, 2, 0), 10, {2, 0}},
      {"1 to 5 doubling", property(1, 5, -1), 10, {1, 3, 5, 0}},
      {"10 to 25 grows once by 15", property(10, 25, -1), 40, {10, 25, 0}},
      {"unlimited doubling: by 2, 4, 8, 16", property(2, -1, -1), 30, {2, 6, 14, 30}},
      {"increment caps the step", property(2, -1, 3), 10, {2, 5, 8, 11}},
      {"increment up to the maximum", property(4, 10, 2), 20, {4, 6, 8, 10, 0}},
      {"unlimited ignores the maximum", property(3, 3, 0, 0, 1), 20, {3, 9, 21}},
  };
  for (const auto &c : cases) {
    REDAFastBufferPool *pool = REDAFastBufferPool_new(24, 8, &c.property);
    ASSERT_NE(nullptr, pool) << c.name;
    std::vector<void *> taken;
    EXPECT_EQ(c.counts, growthSequence(pool, c.limit, &taken)) << c.name;
    std::set<void *> distinct(taken.begin(), taken.end());
    EXPECT_EQ(taken.size(), distinct.size()) << c.name;
    for (void *b : taken) {
      REDAFastBufferPool_returnBuffer(pool, b);
    }
    REDAFastBufferPoolInfo info;
    REDAFastBufferPool_getInfo(pool, &info);
    EXPECT_EQ(0, info.buffersInUse) << c.name;
    REDAFastBufferPool_delete(pool);
  }
}

// A pool let to start small makes one page of buffers at its creation and still grows to the
// same limit, refusing exactly where the full preallocation would have; a pool that cannot grow
// keeps what it was given.
TEST(FastBufferPoolTest, StartingOnDemandCutsOnlyTheInitialCountOfAGrowablePool) {
  struct Case {
    REDAFastBufferPoolGrowthProperty growth;
    int32_t bufferSize;
    int32_t initial;  // expected initial count
  };
  const Case cases[] = {
      {{64, -1, -1}, 1984, 2},    // doubling, large records: two fit in a page
      {{128, -1, -1}, 312, 13},   // doubling, small records
      {{16, 512, -1}, 32032, 1},  // a buffer larger than a page: one
      {{8, -1, -1}, 16, 8},       // already below a page's worth: unchanged
      {{64, 100, 5}, 1024, 4},    // a positive increment grows as well
      {{64, 64, 0}, 1024, 64},    // no increment: the pool needs all of them at once
      {{1, -1, -1}, 1 << 20, 1},
      {{8, 2, -1}, 32032, 8},  // refused by the pool: left for it to refuse
  };
  for (const Case &c : cases) {
    const REDAFastBufferPoolGrowthProperty g =
        REDAFastBufferPoolGrowthProperty_startOnDemand(c.growth, c.bufferSize);
    EXPECT_EQ(g.initial, c.initial) << c.growth.initial << " of " << c.bufferSize;
    EXPECT_EQ(g.maximal, c.growth.maximal);
    EXPECT_EQ(g.increment, c.growth.increment);
  }
  REDAFastBufferPoolProperty refused = property(8, 2, -1);
  refused.growth = REDAFastBufferPoolGrowthProperty_startOnDemand(refused.growth, 32032);
  {
    korvane::test::ContainersLogCapture log;
    EXPECT_EQ(REDAFastBufferPool_new(32032, 8, &refused), nullptr) << "still refused";
  }
  // Grown on demand, the pool hands out its maximal count and refuses the next, as it did when it
  // started with all of them.
  REDAFastBufferPoolProperty p = property(64, 100, -1);
  p.growth = REDAFastBufferPoolGrowthProperty_startOnDemand(p.growth, 1024);
  REDAFastBufferPool *pool = REDAFastBufferPool_new(1024, 8, &p);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->_bufferCount, 4);
  std::vector<void *> taken;
  const std::vector<int32_t> counts = growthSequence(pool, 200, &taken);
  EXPECT_EQ(taken.size(), 100u);
  EXPECT_EQ(counts.back(), 0) << "refused past the maximal count";
  for (void *b : taken) REDAFastBufferPool_returnBuffer(pool, b);
  REDAFastBufferPool_delete(pool);
}

// A pool made on demand holds no buffer until the first is asked for; that one brings the page of
// buffers the cut initial count gives, each initialized then, and the pool grows to the same
// limit as before. A pool whose initial count is all it may hold is made at creation, and one the
// pool refuses is still refused; a pool never drawn from is deleted without a finalization.
TEST(FastBufferPoolTest, APoolMadeOnDemandMakesItsFirstBlockWithItsFirstBuffer) {
  struct Counts {
    int initialized = 0;
    int finalized = 0;
  } counts;
  const auto initialize = [](void *, void *param) -> int {
    ++static_cast<Counts *>(param)->initialized;
    return 1;
  };
  const auto finalize = [](void *, void *param) { ++static_cast<Counts *>(param)->finalized; };
  const REDAFastBufferPoolProperty growable = property(64, 100, -1);
  REDAFastBufferPool *pool =
      REDAFastBufferPool_newOnDemandWithNotification(1024, 8, initialize, &counts, finalize, &counts, &growable);
  ASSERT_NE(pool, nullptr);
  REDAFastBufferPoolInfo info{};
  REDAFastBufferPool_getInfo(pool, &info);
  EXPECT_EQ(info.bufferCount, 0);
  EXPECT_EQ(counts.initialized, 0);
  EXPECT_EQ(REDAFastBufferPool_getBufferNoMalloc(pool), nullptr);
  std::vector<void *> taken;
  const std::vector<int32_t> sequence = growthSequence(pool, 200, &taken);
  ASSERT_GE(sequence.size(), 2u);
  EXPECT_EQ(sequence[0], 0);
  EXPECT_EQ(sequence[1], 4) << "the first buffer brings a page of them";
  EXPECT_EQ(taken.size(), 100u);
  EXPECT_EQ(sequence.back(), 0) << "refused past the maximal count";
  EXPECT_EQ(counts.initialized, 100);
  for (void *b : taken) REDAFastBufferPool_returnBuffer(pool, b);
  REDAFastBufferPool_delete(pool);
  EXPECT_EQ(counts.finalized, 100);

  counts = {};
  REDAFastBufferPool *unused =
      REDAFastBufferPool_newOnDemandWithNotification(1024, 8, initialize, &counts, finalize, &counts, &growable);
  ASSERT_NE(unused, nullptr);
  REDAFastBufferPool_delete(unused);
  EXPECT_EQ(counts.initialized, 0);
  EXPECT_EQ(counts.finalized, 0);

  // Limits that preallocate everything: all of the buffers at once (a page of them where the
  // count could be cut), so that nothing comes from the heap later.
  const struct {
    REDAFastBufferPoolGrowthProperty growth;
    int32_t made;
  } preallocating[] = {{{64, 64, 0}, 64}, {{3, 3, -1}, 3}, {{64, 64, -1}, 4}};
  for (const auto &c : preallocating) {
    REDAFastBufferPoolProperty all = property(c.growth.initial, c.growth.maximal, c.growth.increment);
    REDAFastBufferPool *preallocated = REDAFastBufferPool_newOnDemand(1024, 8, &all);
    ASSERT_NE(preallocated, nullptr);
    REDAFastBufferPool_getInfo(preallocated, &info);
    EXPECT_EQ(info.bufferCount, c.made) << c.growth.initial << " of at most " << c.growth.maximal;
    REDAFastBufferPool_delete(preallocated);
  }

  const REDAFastBufferPoolProperty refused = property(8, 2, -1);
  korvane::test::ContainersLogCapture log;
  EXPECT_EQ(REDAFastBufferPool_newOnDemand(32032, 8, &refused), nullptr) << "still refused";
}

TEST(FastBufferPoolTest, BuffersAreAlignedAndHandedOutInAddressOrder) {
  const struct {
    int32_t size, alignment, spacing;
  } cases[] = {{10, 8, 16}, {10, 1, 10}, {16, 16, 16}, {1, 64, 64}, {100, 4, 100}, {65, 64, 128}};
  for (const auto &c : cases) {
    const REDAFastBufferPoolProperty p = property(4, 4, 0);
    REDAFastBufferPool *pool = REDAFastBufferPool_new(c.size, c.alignment, &p);
    ASSERT_NE(nullptr, pool);
    EXPECT_EQ(c.spacing, REDAFastBufferPool_getBufferSize(pool));
    char *previous = nullptr;
    for (int i = 0; i < 4; ++i) {
      char *b = static_cast<char *>(REDAFastBufferPool_getBuffer(pool));
      ASSERT_NE(nullptr, b);
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(b) % static_cast<uintptr_t>(c.alignment));
      if (previous != nullptr) {
        EXPECT_EQ(c.spacing, b - previous) << c.size << "/" << c.alignment;
      }
      std::memset(b, 0xA5, static_cast<size_t>(c.spacing));  // the whole spacing is the buffer's
      previous = b;
    }
    REDAFastBufferPool_delete(pool);
  }
}

TEST(FastBufferPoolTest, OnlyGetBufferZeroes) {
  const REDAFastBufferPoolProperty p = property(1, 1, 0, 1);
  REDAFastBufferPool *pool = REDAFastBufferPool_new(32, 8, &p);
  ASSERT_NE(nullptr, pool);
  unsigned char *b = static_cast<unsigned char *>(REDAFastBufferPool_getBuffer(pool));
  std::memset(b, 0xFF, 32);
  REDAFastBufferPool_returnBuffer(pool, b);
  unsigned char *again = static_cast<unsigned char *>(REDAFastBufferPool_getBufferNoMalloc(pool));
  ASSERT_EQ(b, again);
  EXPECT_EQ(0xFF, again[0]);
  EXPECT_EQ(0xFF, again[31]);
  REDAFastBufferPool_returnBuffer(pool, again);
  again = static_cast<unsigned char *>(REDAFastBufferPool_getBuffer(pool));
  ASSERT_EQ(b, again);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(0, again[i]) << i;
  }
  REDAFastBufferPool_returnBuffer(pool, again);
  REDAFastBufferPool_delete(pool);

  // Without the flag getBuffer hands the buffer back as it was left.
  const REDAFastBufferPoolProperty plain = property(1, 1, 0, 0);
  pool = REDAFastBufferPool_new(8, 8, &plain);
  b = static_cast<unsigned char *>(REDAFastBufferPool_getBuffer(pool));
  b[3] = 7;
  REDAFastBufferPool_returnBuffer(pool, b);
  EXPECT_EQ(7, static_cast<unsigned char *>(REDAFastBufferPool_getBuffer(pool))[3]);
  REDAFastBufferPool_delete(pool);
}

TEST(FastBufferPoolTest, NoMallocNeverGrows) {
  const REDAFastBufferPoolProperty p = property(1, -1, -1);
  REDAFastBufferPool *pool = REDAFastBufferPool_new(8, 8, &p);
  void *b = REDAFastBufferPool_getBufferNoMalloc(pool);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(nullptr, REDAFastBufferPool_getBufferNoMalloc(pool));
  EXPECT_EQ(1, pool->_bufferCount);
  void *grown = REDAFastBufferPool_getBuffer(pool);
  EXPECT_NE(nullptr, grown);
  EXPECT_EQ(3, pool->_bufferCount);
  REDAFastBufferPool_returnBuffer(pool, b);
  REDAFastBufferPool_returnBuffer(pool, grown);
  REDAFastBufferPool_delete(pool);
}

// A second return of a buffer while every buffer is free would write past the free stack: it is
// refused and logged, and the pool goes on working.
TEST(FastBufferPoolTest, DoubleReturnPastTheStackIsRefused) {
  korvane::test::ContainersLogCapture log;
  const REDAFastBufferPoolProperty p = property(2, 2, 0);
  REDAFastBufferPool *pool = REDAFastBufferPool_new(16, 8, &p);
  void *a = REDAFastBufferPool_getBuffer(pool);
  void *b = REDAFastBufferPool_getBuffer(pool);
  REDAFastBufferPool_returnBuffer(pool, a);
  REDAFastBufferPool_returnBuffer(pool, b);
  EXPECT_TRUE(log.all().empty());
  REDAFastBufferPool_returnBuffer(pool, b);
  EXPECT_TRUE(log.contains("REDAFastBufferPool_returnBuffer:!return buffer: every buffer of the pool is already free"));
  REDAFastBufferPoolInfo info;
  REDAFastBufferPool_getInfo(pool, &info);
  EXPECT_EQ(0, info.buffersInUse);
  EXPECT_EQ(2, info.bufferCount);
  std::set<void *> out{REDAFastBufferPool_getBuffer(pool), REDAFastBufferPool_getBuffer(pool)};
  EXPECT_EQ((std::set<void *>{a, b}), out);
  EXPECT_EQ(nullptr, REDAFastBufferPool_getBuffer(pool));
  log.clear();
  REDAFastBufferPool_returnBuffer(pool, nullptr);
  EXPECT_TRUE(log.contains("!precondition: pool==((void *)0) || buffer==((void *)0)"));
  REDAFastBufferPool_delete(pool);
}

TEST(FastBufferPoolTest, CreationChecks) {
  korvane::test::ContainersLogCapture log;
  const struct {
    int32_t size, alignment;
    REDAFastBufferPoolProperty property;
    bool withInit;
    const char *text;
  } cases[] = {
      {8, 0, property(1, 1, 0), false,
       "!( ((bufferAlignment) > 0) && (((bufferAlignment) & (-bufferAlignment)) == (bufferAlignment)) )"},
      {8, 12, property(1, 1, 0), false, "(((bufferAlignment) & (-bufferAlignment)) == (bufferAlignment))"},
      {8, -8, property(1, 1, 0), false, "((bufferAlignment) > 0)"},
      {8, 8, property(0, 1, 0), false, "propertyIn->growth.initial < 1"},
      {8, 8, property(3, 2, -1), false,
       "(((&propertyIn->growth)->maximal >= 0) && ((propertyIn->growth.initial) > (&propertyIn->growth)->maximal))"},
      {0, 8, property(1, 1, 0), false, "bufferSize < 1"},
      {8, 8, property(1, 4, 0), false,
       "propertyIn->growth.increment == 0 && propertyIn->growth.maximal != propertyIn->growth.initial"},
      {8, 8, property(1, 1, 0, 1), true, "bufferInitializeFnc != ((void *)0) && propertyIn->zeroBufferContent != 0"},
  };
  auto init = [](void *, void *) { return 1; };
  for (const auto &c : cases) {
    log.clear();
    EXPECT_EQ(nullptr, REDAFastBufferPool_newWithNotification(c.size, c.alignment, c.withInit ? +init : nullptr,
                                                              nullptr, nullptr, nullptr, &c.property))
        << c.text;
    EXPECT_TRUE(log.contains(c.text)) << c.text;
  }
  log.clear();
  EXPECT_EQ(nullptr, REDAFastBufferPool_new(8, 8, nullptr));
  EXPECT_TRUE(log.contains("!precondition: propertyIn == ((void *)0)"));
  // A size that the alignment would push past 32 bits is refused too.
  const REDAFastBufferPoolProperty one = property(1, 1, 0);
  EXPECT_EQ(nullptr, REDAFastBufferPool_new(INT32_MAX, 8, &one));
}

struct Notifications {
  std::vector<void *> initialized;
  std::vector<void *> finalized;
  int failAt = -1;  // the initialization that fails, counted from 0
};

int initBuffer(void *buffer, void *param) {
  Notifications *n = static_cast<Notifications *>(param);
  if (static_cast<int>(n->initialized.size()) == n->failAt) {
    return 0;
  }
  n->initialized.push_back(buffer);
  return 1;
}

void finalizeBuffer(void *buffer, void *param) { static_cast<Notifications *>(param)->finalized.push_back(buffer); }

TEST(FastBufferPoolTest, InitializeAndFinalizeFunctions) {
  korvane::test::ContainersLogCapture log;
  Notifications n;
  const REDAFastBufferPoolProperty p = property(3, 6, -1);
  REDAFastBufferPool *pool = REDAFastBufferPool_newWithNotification(16, 8, &initBuffer, &n, &finalizeBuffer, &n, &p);
  ASSERT_NE(nullptr, pool);
  ASSERT_EQ(3u, n.initialized.size());
  EXPECT_EQ(16, static_cast<char *>(n.initialized[1]) - static_cast<char *>(n.initialized[0]));  // address order
  EXPECT_EQ(16, static_cast<char *>(n.initialized[2]) - static_cast<char *>(n.initialized[1]));
  std::vector<void *> out;
  for (int i = 0; i < 3; ++i) {
    out.push_back(REDAFastBufferPool_getBuffer(pool));
  }
  EXPECT_EQ(n.initialized, out);

  // A failed initialization undoes the growth: the buffers made so far are finalized, last first,
  // and the pool is as it was.
  n.failAt = 5;
  EXPECT_EQ(nullptr, REDAFastBufferPool_getBuffer(pool));
  EXPECT_TRUE(log.contains("!init newly allocated buffer"));
  ASSERT_EQ(5u, n.initialized.size());
  EXPECT_EQ((std::vector<void *>{n.initialized[4], n.initialized[3]}), n.finalized);
  EXPECT_EQ(3, pool->_bufferCount);
  n.initialized.resize(3);
  n.finalized.clear();
  n.failAt = -1;
  void *fourth = REDAFastBufferPool_getBuffer(pool);  // the growth works again
  ASSERT_NE(nullptr, fourth);
  EXPECT_EQ(6, pool->_bufferCount);

  // Delete finalizes the free buffers only and warns about those still out.
  REDAFastBufferPool_returnBuffer(pool, out[0]);
  log.clear();
  REDAFastBufferPool_delete(pool);
  EXPECT_EQ(3u, n.finalized.size());  // 2 never handed out + out[0]
  EXPECT_TRUE(log.contains("REDAFastBufferPool_delete:!all buffers returned"));

  // Without a finalize function there is no such warning.
  const REDAFastBufferPoolProperty q = property(2, 2, 0);
  pool = REDAFastBufferPool_new(8, 8, &q);
  REDAFastBufferPool_getBuffer(pool);
  log.clear();
  REDAFastBufferPool_delete(pool);
  EXPECT_FALSE(log.contains("all buffers returned"));

  // A failing first growth fails the creation and leaks nothing.
  Notifications m;
  m.failAt = 1;
  log.clear();
  EXPECT_EQ(nullptr, REDAFastBufferPool_newWithNotification(8, 8, &initBuffer, &m, &finalizeBuffer, &m, &q));
  EXPECT_TRUE(log.contains("!create fast buffer pool buffers"));
  EXPECT_EQ(1u, m.finalized.size());
  REDAFastBufferPool_delete(nullptr);
}

// The count of buffers is 32 bits: a growth that would pass it fails before allocating, and the
// next growth is never computed beyond it.
TEST(FastBufferPoolTest, GrowthNeverOverflowsTheCount) {
  korvane::test::ContainersLogCapture log;
  const REDAFastBufferPoolProperty p = property(1, -1, -1);
  REDAFastBufferPool *pool = REDAFastBufferPool_new(8, 8, &p);
  void *b = REDAFastBufferPool_getBuffer(pool);
  pool->_nextGrowthCount = INT32_MAX;
  EXPECT_EQ(nullptr, REDAFastBufferPool_getBuffer(pool));
  EXPECT_TRUE(log.contains("the pool's size would overflow"));
  EXPECT_EQ(1, pool->_bufferCount);
  REDAFastBufferPool_returnBuffer(pool, b);
  EXPECT_EQ(b, REDAFastBufferPool_getBuffer(pool));
  REDAFastBufferPool_returnBuffer(pool, b);

  REDAFastBufferPool probe = *pool;
  probe._bufferCount = INT32_MAX - 10;
  EXPECT_EQ(10, REDAFastBufferPool_computeNextGrowth(&probe, 1 << 30));
  probe._property.unlimitedGrowth = 1;
  probe._property.growth.increment = 0;
  EXPECT_EQ(10, REDAFastBufferPool_computeNextGrowth(&probe, 1 << 30));
  probe._bufferCount = INT32_MAX;
  EXPECT_EQ(0, REDAFastBufferPool_computeNextGrowth(&probe, 5));
  REDAFastBufferPool_delete(pool);
}

TEST(FastBufferPoolTest, InfoAndDisplay) {
  const REDAFastBufferPoolProperty p = property(2, -1, -1);
  REDAFastBufferPool *pool = REDAFastBufferPool_new(10, 8, &p);
  void *b = REDAFastBufferPool_getBuffer(pool);
  REDAFastBufferPoolInfo info;
  REDAFastBufferPool_getInfo(pool, &info);
  EXPECT_EQ(pool, info.pool);
  EXPECT_EQ(16, info.bufferSize);
  EXPECT_EQ(8, info.bufferAlignment);
  EXPECT_EQ(2, info.bufferCount);
  EXPECT_EQ(1, info.buffersInUse);
  EXPECT_EQ(-1, info.maximalCount);
  EXPECT_EQ(&pool->_property, REDAFastBufferPool_getProperty(pool));

  testing::internal::CaptureStdout();
  REDAFastBufferPoolInfo_display(&info);
  info.maximalCount = 7;
  REDAFastBufferPoolInfo_display(&info);
  const std::string out = testing::internal::GetCapturedStdout();
  char first[64];
  std::snprintf(first, sizeof first, "FastBuffer at 0x%p\n", static_cast<const void *>(pool));
  EXPECT_EQ(0u, out.find(first));
  EXPECT_NE(std::string::npos, out.find("  Buffer Size: 16 bytes\n  Buffer Alignment: 8 bytes\n"
                                        "  Number of Buffers currently allocated by pool: 2 buffers\n"
                                        "  Number of buffers currently in use by application: 1 buffers\n"
                                        "  Number of Buffers the pool can grow to: unlimited\n"));
  EXPECT_NE(std::string::npos, out.find("  Number of Buffers the pool can grow to: 7 buffers\n"));
  REDAFastBufferPool_returnBuffer(pool, b);
  REDAFastBufferPool_delete(pool);
}

TEST(FastBufferPoolSetTest, RequestsGoToTheFirstLargeEnoughPool) {
  korvane::test::ContainersLogCapture log;
  const int32_t sizes[] = {32, 64, 128};
  const REDAFastBufferPoolProperty p = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  REDAFastBufferPoolSet *set = REDAFastBufferPoolSet_new(3, sizes, 8, &p);
  ASSERT_NE(nullptr, set);
  EXPECT_EQ(128, set->_maxBufferSize);
  EXPECT_EQ(set->_pools[1], REDAFastBufferPoolSet_getPool(set, 40));
  EXPECT_EQ(set->_pools[0], REDAFastBufferPoolSet_getPool(set, 32));
  EXPECT_EQ(set->_pools[2], REDAFastBufferPoolSet_getPool(set, 65));
  void *b = REDAFastBufferPoolSet_getBuffer(set, 40);
  ASSERT_NE(nullptr, b);
  REDAFastBufferPoolInfo info;
  REDAFastBufferPool_getInfo(set->_pools[1], &info);
  EXPECT_EQ(1, info.buffersInUse);
  REDAFastBufferPoolSet_returnBuffer(set, b, 40);
  REDAFastBufferPool_getInfo(set->_pools[1], &info);
  EXPECT_EQ(0, info.buffersInUse);

  EXPECT_EQ(nullptr, REDAFastBufferPoolSet_getBuffer(set, 200));
  EXPECT_TRUE(log.contains("REDAFastBufferPoolSet_getBuffer:!precondition: bufferSize > me->_maxBufferSize"));
  EXPECT_EQ(nullptr, REDAFastBufferPoolSet_getBuffer(set, 0));
  EXPECT_TRUE(log.contains("me == ((void *)0) || bufferSize <= 0"));
  REDAFastBufferPoolSet_delete(set);

  const int32_t descending[] = {64, 32};
  log.clear();
  EXPECT_EQ(nullptr, REDAFastBufferPoolSet_new(2, descending, 8, &p));
  EXPECT_TRUE(log.contains("!precondition: bufferSizes[i] < 1"));
  const int32_t zero[] = {0};
  EXPECT_EQ(nullptr, REDAFastBufferPoolSet_new(1, zero, 8, &p));
  EXPECT_EQ(nullptr, REDAFastBufferPoolSet_new(0, sizes, 8, &p));
  EXPECT_TRUE(log.contains("!precondition: poolCount < 1"));
  log.clear();
  EXPECT_EQ(nullptr, REDAFastBufferPoolSet_new(3, sizes, 3, &p));
  EXPECT_TRUE(log.contains("(bufferAlignment) > 0"));
}

}  // namespace

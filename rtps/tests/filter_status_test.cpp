/*
 * Checks a status record that keeps a result bit and an unknown bit per index, where indices 0 to
 * 31 live in inline masks and higher ones in an allocated extension. Element 0 of that extension
 * is bookkeeping: its resultMask holds the element count and its unknownMask the highest word in
 * use. Element k covers indices 32k to 32k+31. A set unknown bit marks an index as free, so
 * allocation clears the lowest set bit. The tests go through initialize, copy, allocateIndex and
 * resize, and the fixture finalizes the records.
 */
#include "rtps/filter_status.h"

#include <gtest/gtest.h>

#include "platform/heap.h"

namespace {

// Both records start zeroed because TearDown finalizes the two of them, also in tests that
// initialize only one.
struct FilterStatus : ::testing::Test {
  COMMENDFilterStatusEx a{};
  COMMENDFilterStatusEx b{};
  void TearDown() override {
    COMMENDFilterStatusEx_finalize(&a);
    COMMENDFilterStatusEx_finalize(&b);
  }
};

TEST_F(FilterStatus, InitializeInlineAndExtended) {
  ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&a, 32));
  EXPECT_EQ(nullptr, a.extension);
  EXPECT_EQ(0u, a.resultMask);
  EXPECT_EQ(0xFFFFFFFFu, a.unknownMask);
  ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&b, 100));
  ASSERT_NE(nullptr, b.extension);
  EXPECT_EQ(4u, b.extension[0].resultMask);  // 100 / 32 + 1
  EXPECT_EQ(0u, b.extension[0].unknownMask);
  for (int k = 1; k < 4; ++k) {
    EXPECT_EQ(0u, b.extension[k].resultMask);
    EXPECT_EQ(0xFFFFFFFFu, b.extension[k].unknownMask);
  }
}

TEST_F(FilterStatus, CopyRules) {
  REDAInlineList list;
  REDAInlineList_init(&list);
  ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&a, 64));
  ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&b, 64));
  a.resultMask = 0x5;
  a.extension[1].resultMask = 0x9;
  a.extension[2].unknownMask = 0x3;
  // A non-null pointer is planted here so that the null check after the copy proves that copy
  // resets the field instead of carrying it over.
  b.filteredReaders = &list;
  ASSERT_EQ(1, COMMENDFilterStatusEx_copy(&b, &a));
  EXPECT_EQ(0x5u, b.resultMask);
  EXPECT_EQ(0x9u, b.extension[1].resultMask);
  EXPECT_EQ(0x3u, b.extension[2].unknownMask);
  EXPECT_EQ(nullptr, b.filteredReaders);
  EXPECT_NE(a.extension, b.extension);

  // Different sizes: the masks are copied, the extension is not.
  COMMENDFilterStatusEx c{};
  // 200 / 32 + 1 = 7 elements against the 3 that a holds for 64, so the extensions do not match
  // and copy returns 0.
  ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&c, 200));
  EXPECT_EQ(0, COMMENDFilterStatusEx_copy(&c, &a));
  EXPECT_EQ(0x5u, c.resultMask);
  EXPECT_EQ(0u, c.extension[1].resultMask);
  // Only one side extended.
  COMMENDFilterStatusEx d{};
  ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&d, 8));
  // The mismatch is refused in both directions: extended into inline here, inline into extended on
  // the next line. Two inline records, e and d, copy fine.
  EXPECT_EQ(0, COMMENDFilterStatusEx_copy(&d, &a));
  EXPECT_EQ(0, COMMENDFilterStatusEx_copy(&c, &d));
  COMMENDFilterStatusEx e{};
  ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&e, 8));
  EXPECT_EQ(1, COMMENDFilterStatusEx_copy(&e, &d));
  COMMENDFilterStatusEx_finalize(&c);
  COMMENDFilterStatusEx_finalize(&d);
  COMMENDFilterStatusEx_finalize(&e);
}

TEST_F(FilterStatus, AllocateIndexLowestFirstAcrossWords) {
  ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&a, 70));
  for (int32_t i = 0; i < 70; ++i) {
    ASSERT_EQ(i, COMMENDFilterStatusEx_allocateIndex(&a, 70));
  }
  // Element 2 covers indices 64 to 95 and still has free bits from 70 on; the capacity argument is
  // what stops the search.
  EXPECT_EQ(COMMEND_FILTER_STATUS_EX_NO_INDEX, COMMENDFilterStatusEx_allocateIndex(&a, 70));
  EXPECT_EQ(2u, a.extension[0].unknownMask);  // highest word in use
  // An index given back is handed out again, the lowest first.
  a.extension[1].unknownMask |= 1u << 3;  // index 35
  // Index 35 is bit 3 of element 1 (32 + 3). It was freed first, yet 7 comes out first because the
  // inline word is searched before the extension.
  a.unknownMask |= 1u << 7;               // index 7
  EXPECT_EQ(7, COMMENDFilterStatusEx_allocateIndex(&a, 70));
  EXPECT_EQ(35, COMMENDFilterStatusEx_allocateIndex(&a, 70));
}

TEST_F(FilterStatus, AllocateNeverPassesTheExtension) {
  // A capacity larger than the extension holds must not read past it.
  ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&a, 10));
  for (int32_t i = 0; i < 32; ++i) {
    ASSERT_EQ(i, COMMENDFilterStatusEx_allocateIndex(&a, 1000));
  }
  EXPECT_EQ(COMMEND_FILTER_STATUS_EX_NO_INDEX, COMMENDFilterStatusEx_allocateIndex(&a, 1000));
}

TEST_F(FilterStatus, ResizeGrowsKeepsAndShrinks) {
  ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&a, 32));
  for (int32_t i = 0; i < 32; ++i) {
    ASSERT_EQ(i, COMMENDFilterStatusEx_allocateIndex(&a, 32));
  }
  EXPECT_EQ(COMMEND_FILTER_STATUS_EX_NO_INDEX, COMMENDFilterStatusEx_allocateIndex(&a, 32));
  ASSERT_EQ(1, COMMENDFilterStatusEx_resize(&a, 64));
  ASSERT_NE(nullptr, a.extension);
  EXPECT_EQ(3u, a.extension[0].resultMask);
  EXPECT_EQ(32, COMMENDFilterStatusEx_allocateIndex(&a, 64));
  ASSERT_EQ(1, COMMENDFilterStatusEx_resize(&a, 128));
  EXPECT_EQ(5u, a.extension[0].resultMask);
  // Bit 0 of element 1 is index 32, cleared by the allocation before the second resize.
  EXPECT_EQ(0xFFFFFFFEu, a.extension[1].unknownMask);  // index 32 stays allocated
  EXPECT_EQ(0xFFFFFFFFu, a.extension[3].unknownMask);
  EXPECT_EQ(1u, a.extension[0].unknownMask);
  // Down to 32 or less the extension is freed (LeakSanitizer would see it otherwise).
  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  // The baseline was read after both growths, so the drop by one belongs to this shrink alone.
  ASSERT_EQ(1, COMMENDFilterStatusEx_resize(&a, 16));
  EXPECT_EQ(nullptr, a.extension);
  EXPECT_EQ(before - 1, QEXOsapiHeap_g_outstandingAllocations.load());
}

}  // namespace

/*
 * Checks how the weak reference manager hands out slots to records, takes them back, and keeps old
 * references from resolving to a slot's next user. A reference is a manager, a slot index and the
 * slot's epoch at creation; the index holds the row from bit 28 up and the column below it. Tests
 * based on the fixture make a manager and records, then use the create, remove and resolve
 * helpers, and also read the manager's counters directly. The last two tests need no manager,
 * since comparing and printing use only the three words of the reference.
 */
#include "containers/weak_reference.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "containers/tests/log_capture.h"
#include "containers/tests/weak_reference_fixture.h"

namespace {

class WeakReferenceTest : public korvane::test::WeakReferenceFixture {
 protected:
  // The manager goes first because the base class destroys the exclusive area it was built with.
  // It is still null in a test that makes none, which the delete call accepts.
  void TearDown() override {
    REDAWeakReferenceManager_delete(manager);
    WeakReferenceFixture::TearDown();
  }
  void makeManager(int32_t initial, int32_t maximum) {
    manager = REDAWeakReferenceManager_new(initial, maximum, adminEA);
    ASSERT_NE(nullptr, manager);
  }
  int create(size_t record, REDAWeakReference *reference, REDATable *in = nullptr) {
    return REDAWeakReferenceManager_createWeakReferenceTableEA(manager, nullptr, reference, nodes[record],
                                                               in != nullptr ? in : &table, worker);
  }
  // The record must have a slot: without one, slotOf gives -1, which turns into the index
  // 0xFFFFFFFF.
  int remove(size_t record) {
    return REDAWeakReferenceManager_removeWeakReferent(manager, static_cast<uint32_t>(slotOf(record)), worker);
  }
  REDASkiplistNode *resolve(const REDAWeakReference &reference, const REDATable *in = nullptr) {
    // The node starts as a non-null address that is no node and is never followed, so a null
    // result proves that the call wrote it.
    REDASkiplistNode *node = reinterpret_cast<REDASkiplistNode *>(this);
    REDAWeakReference_getReferent(&reference, &node, nullptr, in != nullptr ? in : &table);
    return node;
  }
  REDAWeakReferenceManager *manager = nullptr;
};

TEST_F(WeakReferenceTest, WithoutLimitTheRowsStartAt2050SlotsAndDouble) {
  makeManager(1, -1);
  // The 1 asked for is raised to 2049, and the first row gets one spare slot on top of that count.
  EXPECT_EQ(2049, REDAWeakReferenceManager_getWeakRefCountInit(manager));
  EXPECT_EQ(0x0FFFFFFF, REDAWeakReferenceManager_getWeakRefCountMax(manager));
  EXPECT_EQ(1, manager->_numRows.load());
  EXPECT_EQ(2050, manager->_referentRowSize[0]);
  EXPECT_EQ(2049, manager->_allocatedCount);
  makeRecords(2050);
  REDAWeakReference reference;
  for (size_t i = 0; i < 2049; ++i) {
    ASSERT_EQ(1, create(i, &reference));
  }
  EXPECT_EQ(1, manager->_numRows.load());
  // Row 0 still has its spare slot, but the count of 2049 is used up, and that is what adds the
  // second row. It has 2 x 2049 = 4098 slots, with no spare of its own.
  ASSERT_EQ(1, create(2049, &reference));
  EXPECT_EQ(2, manager->_numRows.load());
  EXPECT_EQ(4098, manager->_referentRowSize[1]);
  EXPECT_EQ(2049 + 4098, manager->_allocatedCount);
  EXPECT_EQ(2050, manager->_highestInUseCount);
}

TEST_F(WeakReferenceTest, AMaximumLimitsTheLastRowAndThenRunsOut) {
  korvane::test::ContainersLogCapture log;
  makeManager(4, 10);
  EXPECT_EQ(5, manager->_referentRowSize[0]);
  EXPECT_EQ(4, manager->_allocatedCount);
  makeRecords(11);
  REDAWeakReference reference;
  for (size_t i = 0; i < 10; ++i) {
    ASSERT_EQ(1, create(i, &reference)) << i;
  }
  EXPECT_EQ(6, manager->_referentRowSize[1]);  // min(4 x 2, 10 - 4)
  // The rows hold 5 + 6 = 11 slots, yet the eleventh reference is refused, because the limit is on
  // references in use and the spare does not count.
  EXPECT_EQ(0, create(10, &reference));
  EXPECT_TRUE(log.contains("REDAWeakReferenceManager_addWeakReferenceTableEA:out of references"));
  // A failed creation leaves an invalid reference, not the previous contents, and the record still
  // has no slot.
  EXPECT_EQ(nullptr, reference._manager);
  EXPECT_EQ(0xFFFFFFFFu, reference._referentIndex);
  EXPECT_EQ(0u, reference._referentEpochAtCreation);
  EXPECT_EQ(-1, slotOf(10));
  // A slot taken back can be handed out again.
  ASSERT_EQ(1, remove(3));
  EXPECT_EQ(1, create(10, &reference));
}

TEST_F(WeakReferenceTest, CreationChecksItsCounts) {
  korvane::test::ContainersLogCapture log;
  EXPECT_EQ(nullptr, REDAWeakReferenceManager_new(0, -1, adminEA));
  EXPECT_EQ(nullptr, REDAWeakReferenceManager_new(4, 3, adminEA));
  EXPECT_EQ(nullptr, REDAWeakReferenceManager_new(1, -1, nullptr));
  EXPECT_EQ(3, log.count("REDAWeakReferenceManager_new:!precondition: uniqueWeakRefCountInit<=0 || "
                         "adminEA==((void *)0) || ((uniqueWeakRefCountMax > 0) && (uniqueWeakRefCountMax < "
                         "uniqueWeakRefCountInit))"));
  // A maximum of 0 passes the precondition, which compares only positive maximums, so creation
  // fails at a later step.
  EXPECT_EQ(nullptr, REDAWeakReferenceManager_new(1, 0, adminEA));  // no first row can be added
  REDAWeakReferenceManager *large = REDAWeakReferenceManager_new(1, 0x7FFFFFFF, adminEA);
  ASSERT_NE(nullptr, large);
  // The limit is cut to 28 bits, the part of the index that holds the column.
  EXPECT_EQ(0x0FFFFFFF, REDAWeakReferenceManager_getWeakRefCountMax(large));
  REDAWeakReferenceManager_delete(large);
  EXPECT_EQ(0, REDAWeakReferenceManager_getWeakRefCountInit(nullptr));
  EXPECT_EQ(0, REDAWeakReferenceManager_getWeakRefCountMax(nullptr));
  REDAWeakReferenceManager_delete(nullptr);
}

TEST_F(WeakReferenceTest, AReferenceDiesWithItsRecordEvenWhenTheSlotIsReused) {
  makeManager(1, 1);  // two slots, one in use at a time: every removal leads to reuse soon
  makeRecords(3);
  REDAWeakReference first;
  REDAWeakReference again;
  ASSERT_EQ(1, create(0, &first));
  ASSERT_EQ(1, create(0, &again));
  EXPECT_EQ(0, REDAWeakReference_compare(&first, &again));  // one slot per record
  EXPECT_EQ(nodes[0], resolve(first));
  EXPECT_EQ(nullptr, resolve(first, &otherTable));  // leads into another table
  REDAWeakReference looked;
  ASSERT_EQ(1, REDAWeakReferenceManager_lookupWeakReference(manager, nullptr, &looked, nodes[0], &table, worker));
  EXPECT_EQ(0, REDAWeakReference_compare(&first, &looked));

  // The slot is saved now because removal resets the record's own index to -1.
  const int32_t slot = slotOf(0);
  ASSERT_EQ(1, remove(0));
  EXPECT_EQ(-1, slotOf(0));
  EXPECT_EQ(nullptr, resolve(first));
  // A lookup never creates a slot: for a record without one it fails and leaves the result
  // invalid.
  EXPECT_EQ(0, REDAWeakReferenceManager_lookupWeakReference(manager, nullptr, &looked, nodes[0], &table, worker));
  EXPECT_EQ(nullptr, looked._manager);

  // Record 1 takes the other slot, record 2 then gets the first record's slot back.
  REDAWeakReference second;
  ASSERT_EQ(1, create(1, &second));
  ASSERT_EQ(1, remove(1));
  REDAWeakReference third;
  ASSERT_EQ(1, create(2, &third));
  EXPECT_EQ(slot, slotOf(2));
  EXPECT_EQ(first._referentIndex, third._referentIndex);
  EXPECT_NE(0, REDAWeakReference_compare(&first, &third));
  // The slot has been through one removal and one new creation, which raises its epoch by 2. The
  // index is the same as in the first reference, so the epoch alone keeps that one from resolving
  // to record 2.
  EXPECT_EQ(first._referentEpochAtCreation + 2, third._referentEpochAtCreation);
  EXPECT_EQ(nullptr, resolve(first));
  EXPECT_EQ(nullptr, resolve(second));
  EXPECT_EQ(nodes[2], resolve(third));
}

TEST_F(WeakReferenceTest, TakenBackSlotsAreHandedOutFirstInFirstOut) {
  makeManager(4, 100);  // row 0: slots 0 to 4, four of them counted
  makeRecords(8);
  REDAWeakReference reference;
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(1, create(i, &reference));
    EXPECT_EQ(static_cast<int32_t>(i), slotOf(i));
  }
  ASSERT_EQ(1, remove(1));
  ASSERT_EQ(1, remove(0));
  // Free list: the spare slot 4, then 1, then 0; after that the second row, which begins at row 1.
  const int32_t expected[] = {4, 1, 0, 1 << 28};
  for (size_t i = 0; i < 4; ++i) {
    // The third creation here finds four references in use, the full count, and so adds the second
    // row, but it still gets slot 0 from the free list. The fourth then takes row 1, column 0,
    // which is index 1 << 28.
    ASSERT_EQ(1, create(4 + i, &reference));
    EXPECT_EQ(expected[i], slotOf(4 + i)) << i;
    EXPECT_EQ(static_cast<uint32_t>(expected[i]), reference._referentIndex);
  }
  EXPECT_EQ(2, manager->_numRows.load());
  EXPECT_EQ(8, manager->_referentRowSize[1]);
  // Four created, two removed and four more created leave six in use.
  EXPECT_EQ(6, manager->_inUseCount);
}

TEST_F(WeakReferenceTest, MalformedReferencesResolveToNothingWithAFailReason) {
  korvane::test::ContainersLogCapture log;
  makeManager(2, -1);
  makeRecords(1);
  REDAWeakReference valid;
  ASSERT_EQ(1, create(0, &valid));
  REDAWeakReference noManager = valid;
  noManager._manager = nullptr;
  REDAWeakReference noEpoch = valid;
  noEpoch._referentEpochAtCreation = 0;
  REDAWeakReference badRow = valid;
  // This is row 3, while the manager has only row 0.
  badRow._referentIndex = 3u << 28;
  REDAWeakReference badColumn = valid;
  // This is row 0 with a column far beyond its 2050 slots.
  badColumn._referentIndex = 0x0FFFFFF0u;
  REDAWeakReference invalid;
  REDAWeakReference_setInvalid(&invalid);
  for (const REDAWeakReference *reference : {&noManager, &noEpoch, &badRow, &badColumn, &invalid}) {
    REDASkiplistNode *node = nodes[0];
    int failReason = 0;
    REDAWeakReference_getReferent(reference, &node, &failReason, &table);
    EXPECT_EQ(nullptr, node);
    EXPECT_EQ(REDA_FAIL_REASON_BAD_REFERENCE, failReason);
  }
  REDASkiplistNode *node = nodes[0];
  int failReason = 0;
  REDAWeakReference_getReferent(&valid, &node, &failReason, nullptr);
  EXPECT_EQ(nullptr, node);
  EXPECT_EQ(REDA_FAIL_REASON_BAD_REFERENCE, failReason);
  // The bad row and the bad column fail the range check. The missing manager, the zero epoch, the
  // invalid reference and the null table fail the earlier check, which makes the four below.
  EXPECT_EQ(2, log.count("( (row<0) || (row>=reference->_manager->_numRows) || (col<0) || "
                         "(col>=reference->_manager->_referentRowSize[row]) )"));
  EXPECT_EQ(4, log.count("!((reference) != ((void *)0) && (reference)->_manager != ((void *)0) && "
                         "(reference)->_referentEpochAtCreation != (0)) || tableWithStartedCursor==((void *)0)"));
  failReason = 0;
  REDAWeakReference_getReferent(&valid, nullptr, &failReason, &table);
  EXPECT_EQ(REDA_FAIL_REASON_BAD_REFERENCE, failReason);
  EXPECT_TRUE(log.contains("REDAWeakReference_getReferent:!precondition: slNode==((void *)0)"));

  // Taking back a slot outside the rows, or one not in use, is refused.
  EXPECT_EQ(0, REDAWeakReferenceManager_removeWeakReferent(manager, 5u << 28, worker));
  // Slot 2 lies inside row 0 but was never handed out, since the only record took the first slot.
  // Both refusals must leave the count and the valid reference as they were.
  EXPECT_EQ(0, REDAWeakReferenceManager_removeWeakReferent(manager, 2, worker));
  EXPECT_EQ(1, manager->_inUseCount);
  EXPECT_EQ(nodes[0], resolve(valid));
}

TEST(WeakReference, OrdersBySlotThenEpochThenManager) {
  // These addresses are made up and are only compared as values, never followed.
  auto *m1 = reinterpret_cast<REDAWeakReferenceManager *>(0x1000);
  auto *m2 = reinterpret_cast<REDAWeakReferenceManager *>(0x2000);
  REDAWeakReference invalid;
  REDAWeakReference_setInvalid(&invalid);
  // In ascending order.
  const REDAWeakReference ordered[] = {
      invalid, {m2, 0, 9}, {m1, 1, 1}, {m2, 1, 1}, {m1, 1, 3}, {m1, 0x10000002u, 1}, {m1, 0x7FFFFFFFu, 1},
  };
  const size_t n = sizeof ordered / sizeof ordered[0];
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      // Running through all pairs checks both directions and equality. The list also fixes the
      // priority: {m2, 1, 1} comes before {m1, 1, 3}, so the epoch weighs more than the manager.
      const int expected = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(expected, REDAWeakReference_compare(&ordered[i], &ordered[j])) << i << " " << j;
    }
  }
  // A slot index with the top bit set orders before every other, as the invalid one does.
  const REDAWeakReference high = {m1, 0x80000001u, 1};
  // The slot index is ordered as a signed number: 0x80000001 is negative and so comes before slot
  // 0, just as 0xFFFFFFFF counts as -1.
  EXPECT_EQ(-1, REDAWeakReference_compare(&high, &ordered[1]));
}

TEST(WeakReference, PrintsIndentNameAndTheThreeWords) {
  korvane::test::ContainersLogCapture log;
  auto *m = reinterpret_cast<REDAWeakReferenceManager *>(0xABC0);
  const REDAWeakReference reference = {m, 0x1000002Au, 0x1F};
  REDAWeakReference_print(&reference, "topic", 2);
  REDAWeakReference_print(&reference, nullptr, 0);
  const std::string text = log.text();
  char expected[128];
  // An indent of 2 gives six spaces, three for each level, and a null name drops the name and its
  // colon. The expected text is formatted at run time because the look of %p depends on the
  // platform.
  std::snprintf(expected, sizeof expected, "      topic: (%p,1000002A,1F)\n(%p,1000002A,1F)\n", static_cast<void *>(m),
                static_cast<void *>(m));
  EXPECT_EQ(expected, text);
}

}  // namespace

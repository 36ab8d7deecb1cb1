/*
 * Drives record tables both through the table and cursor calls and by reading internal fields such
 * as offsets, pool counts and epochs. Some tests build a table directly with REDATable_new; the
 * others take one from the fixture's makeTable and reach it through a cursor, which is started,
 * then locked where the test asserts records or removes the table, and finished at the end.
 * Removal and freeing are separate steps: removal takes a new table epoch, and a later cleanup
 * finalizes what no started cursor can still be reading. The finalized counters in the test table
 * show when that happens and that it happens once.
 */
#include "containers/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "containers/buffer_pool.h"

#include "containers/tests/database_fixture.h"

namespace korvane::test {
namespace {

class TableTest : public DatabaseTest {};

// Record layout: key at 0, then the admin area, read-only and read-write areas, each aligned.
TEST_F(TableTest, RecordLayoutFollowsTheTypesAlignment) {
  struct Case {
    int keySize, keyAlignment, roSize, roAlignment, rwSize, rwAlignment;
  };
  // In the second case the key ends at offset 1, so the admin area has to move up to its own
  // alignment. The read-only area then takes 3 bytes, and the read-write area moves up again to a
  // multiple of 16.
  const Case cases[] = {
      {4, 4, 0, 1, 0, 1},      // key and admin area only
      {1, 1, 3, 1, 16, 16},    // small key, odd read-only area, 16-aligned read-write area
      {12, 4, 56, 4, 20, 4},   // the content-filter-type layout
      {8, 8, 1, 1, 8, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.keySize << "/" << c.roSize << "/" << c.rwSize);
    REDAOrderedDataType key, ro, rw;
    REDAOrderedDataType_define(&key, c.keySize, c.keyAlignment, &REDAOrderedDataType_compareUInt, nullptr);
    REDAOrderedDataType_define(&ro, c.roSize, c.roAlignment, &REDAOrderedDataType_compareUInt, nullptr);
    REDAOrderedDataType_define(&rw, c.rwSize, c.rwAlignment, &REDAOrderedDataType_compareUInt, nullptr);
    REDAFastBufferPoolGrowthProperty growth = {2, -1, -1};
    // An area of size 0 is passed as a null type, so its descriptor above goes unused. The offset
    // checks below still run for it: with size 0 and alignment 1 they only require an offset at or
    // after the end of the area before it.
    REDATable *table = REDATable_new("layout", &key, c.roSize ? &ro : nullptr, c.rwSize ? &rw : nullptr, nullptr,
                                     &database_->allocator, &growth, database_->weakReferenceManager, tableEA_,
                                     adminEA_, nullptr, nullptr, nullptr, nullptr, nullptr, worker_);
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(0, table->_keyOffset);
    // Lower bounds are used instead of exact offsets because the padding depends on the platform's
    // size and alignment of the admin area.
    EXPECT_GE(table->_adminAreaOffset, c.keySize);
    EXPECT_EQ(0, table->_adminAreaOffset % static_cast<int>(alignof(REDARecordAdminArea)));
    EXPECT_GE(table->_readOnlyAreaOffset, table->_adminAreaOffset + static_cast<int>(sizeof(REDARecordAdminArea)));
    EXPECT_EQ(0, table->_readOnlyAreaOffset % c.roAlignment);
    EXPECT_GE(table->_readWriteAreaOffset, table->_readOnlyAreaOffset + c.roSize);
    EXPECT_EQ(0, table->_readWriteAreaOffset % c.rwAlignment);
    // No cursor was ever made on this table, so it is destroyed directly and does not go through
    // removal and cleanup.
    REDATable_destroyUnused(table, worker_);
  }
}

// A table asked for many initial records (a per-peer allocation) makes none at creation and only a
// page of them with its first record, and grows on demand, without limit, as records come.
TEST_F(TableTest, RecordsBeyondAPageComeOnDemand) {
  struct Case {
    int rwSize;
    int32_t initial;
  };
  const Case cases[] = {{2000, 64}, {300, 128}, {8, 16}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.initial << " records with a " << c.rwSize << "-byte area");
    REDAOrderedDataType key, rw;
    REDAOrderedDataType_define(&key, 4, 4, &REDAOrderedDataType_compareUInt, nullptr);
    REDAOrderedDataType_define(&rw, c.rwSize, 8, &REDAOrderedDataType_compareUInt, nullptr);
    REDAFastBufferPoolGrowthProperty growth = {c.initial, -1, -1};
    REDATable *table = REDATable_new("peers", &key, nullptr, &rw, nullptr, &database_->allocator, &growth,
                                     database_->weakReferenceManager, tableEA_, adminEA_, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, worker_);
    ASSERT_NE(nullptr, table);
    const int32_t recordSize = table->_recordPool->_bufferSize;
    // The division gives 0 when one record is larger than the byte budget; the maximum turns that
    // into one record, so that the pool can still grow.
    const int32_t pageWorth = std::max(1, REDA_FAST_BUFFER_POOL_ON_DEMAND_INITIAL_BYTES / recordSize);
    EXPECT_EQ(table->_recordPool->_bufferCount, 0);
    EXPECT_EQ(table->_recordPool->_property.growth.maximal, -1);
    EXPECT_EQ(table->_recordPool->_property.unlimitedGrowth, 1);
    std::vector<void *> records;
    // All records are held until the loop ends, so nothing is recycled and the pool must really
    // grow: an initial count of 64 leads to 256 live records.
    for (int i = 0; i < 4 * c.initial; ++i) {
      // Starting from -1 shows that the allocator itself writes 0 on success.
      int failReason = -1;
      void *r = table->_recordAllocator->getNewRecord(table->_recordPool, &failReason);
      ASSERT_NE(nullptr, r) << i;
      EXPECT_EQ(0, failReason);
      records.push_back(r);
      if (i == 0) {
        // The smaller number wins: large records are bounded by the page's worth, small ones by
        // the initial count asked for.
        EXPECT_EQ(table->_recordPool->_bufferCount, std::min(c.initial, pageWorth));
      }
    }
    EXPECT_GE(table->_recordPool->_bufferCount, 4 * c.initial);
    // The records go back to the pool before the table that owns the pool is destroyed.
    for (void *r : records) table->_recordAllocator->freeRecord(table->_recordPool, r);
    REDATable_destroyUnused(table, worker_);
  }
}

TEST_F(TableTest, CreationRefusesMissingArgumentsAndImpossibleLayouts) {
  REDAOrderedDataType key;
  REDAOrderedDataType_define(&key, 4, 4, &REDAOrderedDataType_compareUInt, nullptr);
  REDAFastBufferPoolGrowthProperty growth = {2, -1, -1};
  EXPECT_EQ(nullptr, REDATable_new("t", nullptr, nullptr, nullptr, nullptr, &database_->allocator, &growth,
                                   database_->weakReferenceManager, tableEA_, adminEA_, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, worker_));
  // The log holds the precondition with its macros expanded, so this text must change along with
  // the condition in the table code.
  EXPECT_TRUE(log().contains("keyType == ((void *)0) || skiplistDesc == ((void *)0)"));

  // An alignment of 3 is not a power of two. The key type itself is present, so the argument check
  // passes and creation fails later, while the allocators are set up.
  REDAOrderedDataType badAlignment;
  REDAOrderedDataType_define(&badAlignment, 4, 3, &REDAOrderedDataType_compareUInt, nullptr);
  EXPECT_EQ(nullptr, REDATable_new("t", &badAlignment, nullptr, nullptr, nullptr, &database_->allocator, &growth,
                                   database_->weakReferenceManager, tableEA_, adminEA_, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, worker_));
  EXPECT_TRUE(log().contains("!create initAllocators"));
}

TEST_F(TableTest, LongNamesAreCutToEightyCharacters) {
  std::string longName(100, 'n');
  TestTable *t = makeTable(longName.c_str(), KEY_ONLY);
  REDACursor *c = cursorOf(t);
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  // Building a string from the stored name reads up to its terminator, so this checks the
  // terminator after the 80th character as well as the cut.
  EXPECT_EQ(std::string(80, 'n'), std::string(c->_te_table->_name));
  REDACursor_finish(c);
}

// Asserting an existing key: the same record area and read-only area find the record, anything
// else is a mismatch; a removed table refuses.
TEST_F(TableTest, AssertDistinguishesExistingRecordFromMismatch) {
  TestTable *t = makeTable("assert", WITH_BOTH);
  REDACursor *c = cursorOf(t);
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  ASSERT_EQ(1, REDACursor_lockTable(c, nullptr));

  uint32_t key = 7;
  TestReadOnlyArea ro = {7, 21};
  TestReadWriteArea rw = {{1, 1, 1, 1, 1, 1, 1, 1}};
  int exists = -1;
  int failReason = 0;
  ASSERT_EQ(1, REDACursor_assertAndReplaceRecord(c, &failReason, &exists, nullptr, &key, &ro, &rw, recordEA_));
  EXPECT_EQ(0, exists);
  // The node is kept so that the second assert can be shown to land on the same record, not on an
  // equal copy.
  REDASkiplistNode *first = c->_current;

  ASSERT_EQ(1, REDACursor_assertAndReplaceRecord(c, &failReason, &exists, nullptr, &key, &ro, &rw, recordEA_));
  EXPECT_EQ(1, exists);
  EXPECT_EQ(first, c->_current);

  // The key is the same, but the second field is 22 where the stored area has 21.
  TestReadOnlyArea other = {7, 22};
  EXPECT_EQ(0, REDACursor_assertAndReplaceRecord(c, &failReason, &exists, nullptr, &key, &other, &rw, recordEA_));
  EXPECT_EQ(REDA_FAIL_REASON_RECORD_MISMATCH, failReason);

  // Key and contents match again here; only the exclusive area differs. The fail reason is cleared
  // first because the previous call left the same code in it.
  failReason = 0;
  EXPECT_EQ(0, REDACursor_assertAndReplaceRecord(c, &failReason, &exists, nullptr, &key, &ro, &rw, tableEA_));
  EXPECT_EQ(REDA_FAIL_REASON_RECORD_MISMATCH, failReason);
  EXPECT_EQ(1, REDACursor_getTableRecordCount(c));

  ASSERT_EQ(1, REDACursor_removeTable(c, nullptr, nullptr));
  failReason = 0;
  // Key 8 is new to the table, so a record mismatch cannot be the cause and the refusal must come
  // from the removed table.
  uint32_t key2 = 8;
  EXPECT_EQ(0, REDACursor_assertAndReplaceRecord(c, &failReason, &exists, nullptr, &key2, &ro, &rw, recordEA_));
  EXPECT_EQ(REDA_FAIL_REASON_TABLE_REMOVED, failReason);
  REDACursor_finish(c);
}

TEST_F(TableTest, AssertRefusesAreasTheTableDoesNotHave) {
  TestTable *t = makeTable("keys", KEY_ONLY);
  REDACursor *c = cursorOf(t);
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  ASSERT_EQ(1, REDACursor_lockTable(c, nullptr));
  uint32_t key = 1;
  TestReadOnlyArea ro = {1, 3};
  int failReason = 0;
  EXPECT_EQ(0, REDACursor_assertRecord(c, &failReason, nullptr, nullptr, &key, &ro));
  EXPECT_EQ(REDA_FAIL_REASON_PRECONDITION, failReason);
  EXPECT_TRUE(log().contains("(readOnlyArea==((void *)0)) != "));
  // Here the read-only area is left out, as this table expects, but an exclusive area for the
  // record is passed, and that is refused too.
  EXPECT_EQ(nullptr, REDATable_assertRecordTableEA(c->_te_table, &failReason, nullptr, &key, nullptr, recordEA_));
  EXPECT_EQ(0, REDACursor_getTableRecordCount(c));
  REDACursor_finish(c);
}

TEST_F(TableTest, EpochWrapsFromTheLargestValueToThree) {
  TestTable *t = makeTable("wrap", KEY_ONLY);
  REDACursor *c = cursorOf(t);
  ASSERT_TRUE(insert(t, 1));
  ASSERT_TRUE(insert(t, 2));
  // The cursor is started only to get the table pointer and is finished at once; left started, it
  // would hold back the records removed below.
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  REDATable *table = c->_te_table;
  REDACursor_finish(c);

  table->_tableEpoch.store(0xFFFFFFFEu);
  ASSERT_TRUE(remove(t, 1));
  EXPECT_EQ(0xFFFFFFFFu, table->_tableEpoch.load());
  // A plain increment of 0xFFFFFFFF would give 0. The epoch skips to 3 because in a cursor 0 means
  // not started and 1 means starting, so neither may be a real epoch.
  ASSERT_TRUE(remove(t, 2));
  EXPECT_EQ(3u, table->_tableEpoch.load());
  // Serial arithmetic across the wrap: a cursor started at 3 allows deleting a record of 0xFFFFFFFF.
  ASSERT_EQ(1, cleanup());
  EXPECT_EQ(1, t->finalized.recordCount(1));
  EXPECT_EQ(1, t->finalized.recordCount(2));
}

TEST(TableEpochTest, RecordCanBeDeletedFollowsTheCursorEpoch) {
  struct Case {
    uint32_t cursor, record;
    int expected;
  };
  // Across the wrap the sign of the 32-bit difference decides: 3 - 0xFFFFFFFF is 4, so that cursor
  // counts as later, while the reverse gives -4 and the record must stay.
  const Case cases[] = {
      {0, 5, 1},            // not started
      {1, 5, 0},            // starting: may not have published its epoch yet
      {4, 5, 0},            // started before the removal
      {5, 5, 1},            // started at the removal's epoch
      {9, 5, 1},            // started after it
      {3, 0xFFFFFFFFu, 1},  // after the wrap
      {0xFFFFFFFFu, 3, 0},  // before the wrap
  };
  for (const Case &c : cases) {
    REDACursor cursor{};
    cursor._te_tableEpoch.store(c.cursor);
    REDARecordAdminArea record;
    REDARecordAdminArea_init(&record, nullptr);
    // The epoch is stored after the init call, so that the init cannot overwrite the value under
    // test.
    record._te_tableEpoch.store(c.record);
    EXPECT_EQ(c.expected, REDATableEpoch_recordCanBeDeleted(&cursor, &record)) << c.cursor << " vs " << c.record;
  }
}

// The epoch rule: a record removed while an older cursor is started survives any number of
// cleanups and is finalized exactly once after that cursor finishes; a cursor started after the
// removal does not hold it back.
TEST_F(TableTest, RemovedRecordLivesUntilOlderCursorsFinish) {
  TestTable *t = makeTable("epochs", WITH_READ_ONLY);
  for (uint32_t k = 1; k <= 3; ++k) {
    ASSERT_TRUE(insert(t, k));
  }
  REDAWorker *reader = newWorker("reader");
  REDACursor *old = cursorOf(t, reader);
  ASSERT_EQ(1, REDACursor_start(old, nullptr));
  uint32_t two = 2;
  ASSERT_EQ(1, REDACursor_gotoKeyEqual(old, nullptr, &two));

  ASSERT_TRUE(remove(t, 2));
  // The removed record is already out of reach for a new walk, although its memory and contents
  // must stay for the old cursor.
  EXPECT_EQ((std::vector<uint32_t>{1, 3}), keys(t));
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(1, cleanup());
  }
  EXPECT_EQ(0, t->finalized.recordCount(2));
  // The old cursor still reads the removed record and walks on from it.
  const auto *ro = static_cast<const TestReadOnlyArea *>(REDACursor_getReadOnlyArea(old));
  EXPECT_EQ(2u, ro->keyCopy);
  // Moving on from a removed node works only while that node keeps its link to the next one.
  ASSERT_EQ(1, REDACursor_gotoNext(old));
  EXPECT_EQ(3u, *static_cast<const uint32_t *>(REDACursor_getKey(old)));
  REDACursor_finish(old);

  ASSERT_EQ(1, cleanup());
  EXPECT_EQ(1, t->finalized.recordCount(2));
  // The second cleanup shows that a finalized record is not finalized again.
  ASSERT_EQ(1, cleanup());
  EXPECT_EQ(1, t->finalized.recordCount(2));

  // A cursor started after a removal does not pin the record.
  ASSERT_TRUE(remove(t, 3));
  REDACursor *late = cursorOf(t, reader);
  ASSERT_EQ(1, REDACursor_start(late, nullptr));
  ASSERT_EQ(1, cleanup());
  EXPECT_EQ(1, t->finalized.recordCount(3));
  REDACursor_finish(late);
  // Record 1 was never removed, so no cleanup may touch it.
  EXPECT_EQ(0, t->finalized.recordCount(1));
}

// Removing a table with records calls no record finalizer at removal; a started cursor keeps the
// table from finalization; afterwards the table is finalized once and freed.
TEST_F(TableTest, RemovedTableIsFinalizedOnceNoCursorIsStarted) {
  TestTable *t = makeTable("doomed", WITH_BOTH);
  for (uint32_t k = 1; k <= 4; ++k) {
    ASSERT_TRUE(insert(t, k));
  }
  REDAWorker *reader = newWorker("reader");
  REDACursor *pinning = cursorOf(t, reader);
  ASSERT_EQ(1, REDACursor_start(pinning, nullptr));
  // The count is taken before the removal, because a removed table still counts until cleanup
  // frees it.
  int tablesBefore = tableCount();

  REDACursor *c = cursorOf(t);
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  ASSERT_EQ(1, REDACursor_lockTable(c, nullptr));
  int alreadyRemoved = -1;
  ASSERT_EQ(1, REDACursor_removeTable(c, nullptr, &alreadyRemoved));
  EXPECT_EQ(0, alreadyRemoved);
  // Removing twice is not an error: the call succeeds again and reports the earlier removal
  // through the flag.
  ASSERT_EQ(1, REDACursor_removeTable(c, nullptr, &alreadyRemoved));
  EXPECT_EQ(1, alreadyRemoved);
  REDACursor_finish(c);
  EXPECT_EQ(0, t->finalized.total());

  int canBeDeleted = -1;
  // The table pointer can be read here because the pinning cursor is still started. Cleanup
  // returns success even though nothing could be deleted; the flag carries that answer.
  ASSERT_EQ(1, REDATable_cleanup(pinning->_te_table, &canBeDeleted, worker_));
  EXPECT_EQ(0, canBeDeleted);
  ASSERT_EQ(1, cleanup());
  EXPECT_EQ(0, t->finalized.tableCount());
  EXPECT_EQ(tablesBefore, tableCount());

  REDACursor_finish(pinning);
  int failReason = 0;
  // This has to run before the next cleanup, which frees the table that the cursor would look at.
  EXPECT_EQ(0, REDACursor_start(pinning, &failReason));
  EXPECT_EQ(REDA_FAIL_REASON_TABLE_REMOVED, failReason);

  ASSERT_EQ(1, cleanup());
  EXPECT_EQ(1, t->finalized.tableCount());
  // The four records are finalized together with their table, without having been removed one by
  // one.
  EXPECT_EQ(4, t->finalized.total());
  EXPECT_EQ(tablesBefore - 1, tableCount());
  EXPECT_EQ(0, REDADatabase_findTable(database_, nullptr, "doomed", worker_));
  ASSERT_EQ(1, cleanup());
  EXPECT_EQ(1, t->finalized.tableCount());
  EXPECT_EQ(4, t->finalized.total());

  // The cursors outlive the table and are destroyed by hand; clearing the field leaves no pointer
  // to them in the test table.
  REDADatabase_destroyCursorPerWorker(database_, t->cursors, worker_);
  t->cursors = nullptr;
}

}  // namespace
}  // namespace korvane::test

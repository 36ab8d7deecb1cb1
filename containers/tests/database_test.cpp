#include "containers/database.h"

#include <gtest/gtest.h>

#include "containers/tests/database_fixture.h"

namespace korvane::test {
namespace {

class DatabaseObjectTest : public DatabaseTest {};

TEST_F(DatabaseObjectTest, DefaultPropertyReadsBackWithTheEffectiveLimits) {
  REDADatabaseProperty p{};
  REDADatabase_getProperty(database_, &p, worker_);
  EXPECT_EQ(2, p.growth.initial);
  EXPECT_EQ(-1, p.growth.maximal);
  EXPECT_EQ(-1, p.growth.increment);
  EXPECT_EQ(7, p.maxSkiplistLevel);
  EXPECT_EQ(128, p.initialRecordCount);
  EXPECT_EQ(0x0FFFFFFF, p.weakReferenceCountMax);
  EXPECT_GE(p.weakReferenceCountInit, 1);
  EXPECT_EQ(factory_, REDADatabase_getWorkerFactory(database_));
}

TEST_F(DatabaseObjectTest, CreationRefusesAZeroOrNegativeReferenceLimit) {
  for (int32_t max : {0, -2}) {
    REDADatabaseProperty p = REDA_DATABASE_PROPERTY_DEFAULT;
    p.weakReferenceCountMax = max;
    log().clear();
    EXPECT_EQ(nullptr, REDADatabase_new(factory_, adminEA_, &p, worker_));
    EXPECT_TRUE(log().contains("property->weakReferenceCountMax <= 0 && property->weakReferenceCountMax != (-1)"));
  }
  REDADatabaseProperty p = REDA_DATABASE_PROPERTY_DEFAULT;
  p.maxSkiplistLevel = 32;
  EXPECT_EQ(nullptr, REDADatabase_new(factory_, adminEA_, &p, worker_));
  EXPECT_TRUE(log().contains("!create allocator"));
}

TEST_F(DatabaseObjectTest, FindTableByNameAndListTables) {
  makeTable("alpha", KEY_ONLY);
  TestTable *first = makeTable("twin", KEY_ONLY);
  TestTable *second = makeTable("twin", KEY_ONLY);

  REDAWeakReference found{};
  ASSERT_EQ(1, REDADatabase_findTable(database_, &found, "twin", worker_));
  // The walk goes in address order: the one it meets first is the lower address.
  REDACursor *c1 = cursorOf(first);
  REDACursor *c2 = cursorOf(second);
  ASSERT_EQ(1, REDACursor_start(c1, nullptr));
  ASSERT_EQ(1, REDACursor_start(c2, nullptr));
  const REDAWeakReference &expected = c1->_te_table < c2->_te_table ? first->reference : second->reference;
  EXPECT_EQ(0, REDAWeakReference_compare(&expected, &found));
  REDACursor_finish(c1);
  REDACursor_finish(c2);

  REDAWeakReference untouched = {nullptr, 0xFFFFFFFFu, 0};
  EXPECT_EQ(0, REDADatabase_findTable(database_, &untouched, "missing", worker_));
  EXPECT_EQ(nullptr, untouched._manager);
  EXPECT_EQ(0, REDADatabase_findTable(database_, nullptr, "Alpha", worker_));

  log().clear();
  ASSERT_EQ(1, REDADatabase_listTables(database_, worker_));
  std::string listing = log().text();
  EXPECT_EQ(0u, listing.find("List of Tables in Database\n--------------------------\n1: "));
  EXPECT_NE(std::string::npos, listing.find(": alpha\n"));
  EXPECT_NE(std::string::npos, listing.find("3: "));
  EXPECT_EQ(std::string::npos, listing.find("4: "));
}

TEST_F(DatabaseObjectTest, BindingThroughAReferenceOfAFreedTableFails) {
  TestTable *t = makeTable("short lived", KEY_ONLY);
  REDAWeakReference reference = t->reference;
  destroyTable(t);
  REDACursor cursor{};
  log().clear();
  EXPECT_EQ(0, REDADatabase_bindCursor(database_, &cursor, &reference, worker_));
  EXPECT_TRUE(log().contains("!goto WR table"));
  EXPECT_EQ(0, cursor._state);
}

// A removed table refuses new cursors: a worker's first assert of the table's cursor gives null.
TEST_F(DatabaseObjectTest, RemovedTableBindsNoNewCursor) {
  TestTable *t = makeTable("removed", KEY_ONLY);
  REDAWorker *pinner = newWorker("pinner");
  REDACursor *pin = cursorOf(t, pinner);
  ASSERT_EQ(1, REDACursor_start(pin, nullptr));
  REDACursor *c = cursorOf(t);
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  ASSERT_EQ(1, REDACursor_lockTable(c, nullptr));
  ASSERT_EQ(1, REDACursor_removeTable(c, nullptr, nullptr));
  REDACursor_finish(c);
  REDAWorker *late = newWorker("late");
  EXPECT_EQ(nullptr, cursorOf(t, late));
  REDACursor_finish(pin);
}

// The database can be deleted only once every table went through removal, finalization and
// freeing, and every area it made was released by its creator and its users.
TEST_F(DatabaseObjectTest, CleanupReportsWhenTheDatabaseCanBeDeleted) {
  TestTable *t = makeTable("lifecycle", WITH_READ_WRITE);
  ASSERT_TRUE(insert(t, 1));
  int canBeDeleted = -1;
  ASSERT_EQ(1, cleanup(&canBeDeleted));
  EXPECT_EQ(0, canBeDeleted);
  EXPECT_EQ(0, REDADatabase_delete(database_, worker_));
  // Still usable after the refused delete.
  ASSERT_TRUE(insert(t, 2));
  EXPECT_EQ((std::vector<uint32_t>{1, 2}), keys(t));

  // Releasing the creator's reference does not destroy an area a table still uses.
  REDADatabase_destroyExclusiveArea(database_, tableEA_, worker_);
  REDADatabase_destroyExclusiveArea(database_, recordEA_, worker_);
  ASSERT_EQ(1, cleanup(&canBeDeleted));
  EXPECT_EQ(0, canBeDeleted);
  ASSERT_TRUE(insert(t, 3));
  EXPECT_GT(REDAExclusiveArea_getReferenceCount(tableEA_), 0);
  EXPECT_GT(REDAExclusiveArea_getReferenceCount(recordEA_), 0);

  destroyTable(t);
  ASSERT_EQ(1, cleanup(&canBeDeleted));
  EXPECT_EQ(1, canBeDeleted);
  EXPECT_EQ(3, t->finalized.total());
  EXPECT_EQ(1, t->finalized.tableCount());
  ASSERT_EQ(1, REDADatabase_delete(database_, worker_));
  database_ = nullptr;
}

// A delete that removed the table of tables but could not finalize it yet (another worker's
// cursor on it was started) is finished by a later delete.
TEST_F(DatabaseObjectTest, RefusedDeleteCanBeRetried) {
  REDAWorker *other = newWorker("other");
  auto *tables = static_cast<REDACursor *>(REDAWorker_assertObject(other, database_->tableOfTablesCursorPerWorker));
  ASSERT_NE(nullptr, tables);
  REDADatabase_destroyExclusiveArea(database_, tableEA_, worker_);
  REDADatabase_destroyExclusiveArea(database_, recordEA_, worker_);
  ASSERT_EQ(1, REDACursor_start(tables, nullptr));
  EXPECT_EQ(0, REDADatabase_delete(database_, worker_));
  EXPECT_EQ(0, REDADatabase_delete(database_, worker_));
  REDACursor_finish(tables);
  EXPECT_EQ(1, REDADatabase_delete(database_, worker_));
  database_ = nullptr;
}

TEST_F(DatabaseObjectTest, AreasMadeThroughTheDatabaseAreDestroyedWhenUnreferenced) {
  REDAExclusiveArea *ea = REDADatabase_createExclusiveArea(database_, 20, worker_);
  ASSERT_NE(nullptr, ea);
  EXPECT_EQ(20, REDAExclusiveArea_getLevel(ea));
  EXPECT_EQ(1, REDAExclusiveArea_getReferenceCount(ea));
  EXPECT_EQ(nullptr, REDADatabase_createExclusiveArea(database_, 0, worker_));
  EXPECT_TRUE(log().contains("level < 1"));
  REDADatabase_destroyExclusiveArea(database_, ea, worker_);
  ASSERT_EQ(1, cleanup());
  EXPECT_EQ(2, database_->listOfEAs->_size);  // the fixture's two areas
}

// A table whose record cannot be listed is deleted again, not left behind.
class SmallDatabaseTest : public DatabaseTest {
 protected:
  const REDADatabaseProperty *property() override {
    property_ = REDA_DATABASE_PROPERTY_DEFAULT;
    property_.weakReferenceCountInit = 1;
    property_.weakReferenceCountMax = 2;
    return &property_;
  }
  REDADatabaseProperty property_{};
};

TEST_F(SmallDatabaseTest, TableWhoseReferenceCannotBeMadeIsNotLeftBehind) {
  // The limit of two references: two tables get theirs, the third fails and is taken back.
  TestTable *a = makeTable("a", KEY_ONLY);
  TestTable *b = makeTable("b", KEY_ONLY);
  EXPECT_EQ(2, tableCount());
  REDAOrderedDataType key;
  REDAOrderedDataType_define(&key, 4, 4, &REDAOrderedDataType_compareUInt, nullptr);
  REDAFastBufferPoolGrowthProperty growth = {2, -1, -1};
  FinalizeCounter counter;
  REDAWeakReference reference{};
  EXPECT_EQ(0, REDADatabase_createTable(database_, &reference, "c", &key, nullptr, nullptr, nullptr, tableEA_,
                                        &FinalizeCounter::onTable, &counter, nullptr, nullptr, &growth, nullptr,
                                        worker_));
  EXPECT_EQ(2, tableCount());
  EXPECT_EQ(0, REDADatabase_findTable(database_, nullptr, "c", worker_));
  EXPECT_EQ(0, counter.tableCount());
  destroyTable(a);
  destroyTable(b);
  int canBeDeleted = 0;
  ASSERT_EQ(1, cleanup(&canBeDeleted));
}

}  // namespace
}  // namespace korvane::test

#include "containers/cursor.h"

#include <gtest/gtest.h>

#include "containers/hashed_skiplist.h"
#include "containers/tests/database_fixture.h"

namespace korvane::test {
namespace {

class CursorTest : public DatabaseTest {};

TEST_F(CursorTest, StateChecksRefuseOperationsOutOfOrder) {
  TestTable *t = makeTable("states", KEY_ONLY);
  REDACursor *c = cursorOf(t);
  EXPECT_EQ(REDA_CURSOR_STATE_BOUND, c->_state);

  // Not started: positioning, locking and finishing are refused.
  EXPECT_EQ(0, REDACursor_lockTable(c, nullptr));
  REDACursor_gotoTop(c);
  EXPECT_TRUE(log().contains("!( ((c)!=((void *)0)) && (((c)->_state) & 0x02) && !(((c)->_state) & 0x10) )"));

  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  EXPECT_EQ(REDA_CURSOR_STATE_BOUND | REDA_CURSOR_STATE_STARTED, c->_state);
  int failReason = 12345;
  EXPECT_EQ(0, REDACursor_start(c, &failReason));
  EXPECT_EQ(12345, failReason) << "start leaves its fail reason untouched on a failed check";
  EXPECT_EQ(REDA_CURSOR_STATE_BOUND | REDA_CURSOR_STATE_STARTED, c->_state);
  // A fresh start has no position: gotoNext needs gotoTop first.
  EXPECT_EQ(0, REDACursor_gotoNext(c));
  // Structure changes need the lock.
  uint32_t key = 1;
  EXPECT_EQ(0, REDACursor_assertRecord(c, &failReason, nullptr, nullptr, &key, nullptr));
  EXPECT_EQ(REDA_FAIL_REASON_PRECONDITION, failReason);

  ASSERT_EQ(1, REDACursor_lockTable(c, nullptr));
  EXPECT_EQ(0, REDACursor_lockTable(c, nullptr));
  ASSERT_EQ(1, REDACursor_assertRecord(c, nullptr, nullptr, nullptr, &key, nullptr));
  EXPECT_EQ(0x0F, c->_state);
  REDACursor_finish(c);
  EXPECT_EQ(REDA_CURSOR_STATE_BOUND, c->_state);
  // The table's area was left: another lock works.
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  ASSERT_EQ(1, REDACursor_lockTable(c, nullptr));
  REDACursor_unlockTable(c);
  EXPECT_EQ(0x03, c->_state);
  REDACursor_finish(c);
}

// A restarted cursor does not reuse a position from an earlier unit of work: that record may
// have been freed since.
TEST_F(CursorTest, StartForgetsThePreviousPosition) {
  TestTable *t = makeTable("restart", KEY_ONLY);
  ASSERT_TRUE(insert(t, 1));
  ASSERT_TRUE(insert(t, 2));
  REDAWorker *reader = newWorker("reader");
  REDACursor *c = cursorOf(t, reader);
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  uint32_t one = 1;
  ASSERT_EQ(1, REDACursor_gotoKeyEqual(c, nullptr, &one));
  REDACursor_finish(c);
  ASSERT_TRUE(remove(t, 1));
  ASSERT_EQ(1, cleanup());
  ASSERT_EQ(1, t->finalized.recordCount(1));
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  EXPECT_EQ(0, REDACursor_gotoNext(c));
  REDACursor_finish(c);
}

TEST_F(CursorTest, KeySearchesAndWalks) {
  TestTable *t = makeTable("search", KEY_ONLY);
  for (uint32_t k : {10u, 30u, 20u, 50u}) {
    ASSERT_TRUE(insert(t, k));
  }
  EXPECT_EQ((std::vector<uint32_t>{10, 20, 30, 50}), keys(t));

  REDACursor *c = cursorOf(t);
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  EXPECT_EQ(4, REDACursor_getTableRecordCount(c));
  struct Case {
    uint32_t key;
    int equal, largerOrEqual;
    uint32_t landed;  // 0: no node
  };
  const Case cases[] = {{20, 1, 1, 20}, {25, 0, 1, 30}, {5, 0, 1, 10}, {60, 0, 0, 0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.key);
    int failReason = 0;
    EXPECT_EQ(k.equal, REDACursor_gotoKeyEqual(c, &failReason, &k.key));
    if (!k.equal) {
      EXPECT_EQ(REDA_FAIL_REASON_NOT_FOUND, failReason);
      EXPECT_EQ(0, c->_state & REDA_CURSOR_STATE_ON_RECORD);
      EXPECT_EQ(nullptr, REDACursor_getKey(c));
    }
    if (k.landed == 0) {
      EXPECT_EQ(nullptr, c->_current);
    } else {
      EXPECT_EQ(k.landed, *static_cast<const uint32_t *>(c->_current->userData));
    }
    EXPECT_EQ(k.largerOrEqual, REDACursor_gotoKeyLargerOrEqual(c, &failReason, &k.key));
    if (k.largerOrEqual) {
      EXPECT_EQ(k.landed, *static_cast<const uint32_t *>(REDACursor_getKey(c)));
    }
  }
  // A failed exact search leaves the cursor before the next larger key.
  uint32_t missing = 25;
  EXPECT_EQ(0, REDACursor_gotoKeyEqual(c, nullptr, &missing));
  ASSERT_EQ(1, REDACursor_gotoNext(c));
  EXPECT_EQ(50u, *static_cast<const uint32_t *>(REDACursor_getKey(c)));
  REDACursor_finish(c);
}

// Removing every record during the walk, as the database's cleanup does, visits each once.
TEST_F(CursorTest, WalkSurvivesRemovalOfTheCurrentRecord) {
  TestTable *t = makeTable("walk", KEY_ONLY);
  for (uint32_t k = 1; k <= 20; ++k) {
    ASSERT_TRUE(insert(t, k));
  }
  REDACursor *c = cursorOf(t);
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  ASSERT_EQ(1, REDACursor_lockTable(c, nullptr));
  std::vector<uint32_t> visited;
  REDACursor_gotoTop(c);
  while (REDACursor_gotoNext(c)) {
    visited.push_back(*static_cast<const uint32_t *>(REDACursor_getKey(c)));
    int alreadyRemoved = -1;
    ASSERT_EQ(1, REDACursor_removeRecord(c, nullptr, &alreadyRemoved));
    EXPECT_EQ(0, alreadyRemoved);
    ASSERT_EQ(1, REDACursor_removeRecord(c, nullptr, &alreadyRemoved));
    EXPECT_EQ(1, alreadyRemoved);
  }
  EXPECT_EQ(20u, visited.size());
  EXPECT_EQ(0, REDACursor_getTableRecordCount(c));
  REDACursor_finish(c);
  ASSERT_EQ(1, cleanup());
  EXPECT_EQ(20, t->finalized.total());
}

// With four buckets the walk visits bucket by bucket and still sees every record once.
TEST_F(CursorTest, HashedTableWalksEveryBucket) {
  REDAHashDefinition hash = {&REDAHashedSkiplist_hashInt, 4};
  TestTable *t = makeTable("hashed", KEY_ONLY, &hash);
  for (uint32_t k = 0; k < 40; ++k) {
    ASSERT_TRUE(insert(t, k));
  }
  std::vector<uint32_t> walked = keys(t);
  ASSERT_EQ(40u, walked.size());
  for (size_t i = 1; i < walked.size(); ++i) {
    uint32_t prev = walked[i - 1], cur = walked[i];
    EXPECT_TRUE(prev % 4 < cur % 4 || (prev % 4 == cur % 4 && prev < cur)) << prev << " then " << cur;
  }
  REDACursor *c = cursorOf(t);
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  for (uint32_t k = 0; k < 40; ++k) {
    EXPECT_EQ(1, REDACursor_gotoKeyEqual(c, nullptr, &k));
  }
  REDACursor_finish(c);
}

// A weak reference resolves while its record is in its table; it is invalid after the record's
// removal, stays invalid when its slot is reused, and never resolves through another table.
TEST_F(CursorTest, WeakReferencesStopResolvingOnceTheRecordIsGone) {
  TestTable *t = makeTable("referents", KEY_ONLY);
  TestTable *other = makeTable("other", KEY_ONLY);
  REDAWeakReference wr{};
  ASSERT_TRUE(insert(t, 1, &wr));
  ASSERT_TRUE(insert(other, 1));

  REDACursor *c = cursorOf(t);
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  ASSERT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &wr));
  EXPECT_EQ(1u, *static_cast<const uint32_t *>(REDACursor_getKey(c)));
  REDAWeakReference looked{};
  ASSERT_EQ(1, REDACursor_lookupWeakReference(c, nullptr, &looked));
  EXPECT_EQ(0, REDAWeakReference_compare(&wr, &looked));
  REDACursor_finish(c);

  REDACursor *o = cursorOf(other);
  ASSERT_EQ(1, REDACursor_start(o, nullptr));
  int failReason = 0;
  EXPECT_EQ(0, REDACursor_gotoWeakReference(o, &failReason, &wr));
  EXPECT_EQ(REDA_FAIL_REASON_REFERENT_GONE, failReason);
  REDACursor_finish(o);

  ASSERT_TRUE(remove(t, 1));
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  failReason = 0;
  EXPECT_EQ(0, REDACursor_gotoWeakReference(c, &failReason, &wr));
  EXPECT_EQ(REDA_FAIL_REASON_REFERENT_GONE, failReason);
  REDACursor_finish(c);
  ASSERT_EQ(1, cleanup());

  // Hand out slots until the old one comes back (the free list is first in, first out).
  REDAWeakReference reused{};
  bool slotReused = false;
  for (uint32_t k = 100; k < 100000 && !slotReused; ++k) {
    REDAWeakReference fresh{};
    ASSERT_TRUE(insert(t, k, &fresh));
    if (fresh._referentIndex == wr._referentIndex) {
      reused = fresh;
      slotReused = true;
    } else {
      ASSERT_TRUE(remove(t, k));
    }
  }
  ASSERT_TRUE(slotReused);
  EXPECT_NE(0, REDAWeakReference_compare(&wr, &reused));
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  EXPECT_EQ(0, REDACursor_gotoWeakReference(c, nullptr, &wr));
  EXPECT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &reused));
  REDACursor_finish(c);
}

// A cursor standing on a record that another worker removed may not make a reference to it:
// the record gave its referent back for good.
TEST_F(CursorTest, NoWeakReferenceForARemovedRecord) {
  TestTable *t = makeTable("late references", KEY_ONLY);
  ASSERT_TRUE(insert(t, 5));
  REDAWorker *reader = newWorker("reader");
  REDACursor *r = cursorOf(t, reader);
  ASSERT_EQ(1, REDACursor_start(r, nullptr));
  uint32_t five = 5;
  ASSERT_EQ(1, REDACursor_gotoKeyEqual(r, nullptr, &five));
  ASSERT_TRUE(remove(t, 5));
  ASSERT_EQ(1, REDACursor_lockTable(r, nullptr));
  REDAWeakReference wr{};
  int failReason = 0;
  EXPECT_EQ(0, REDACursor_getWeakReference(r, &failReason, &wr));
  EXPECT_EQ(REDA_FAIL_REASON_REFERENT_GONE, failReason);
  EXPECT_EQ(nullptr, wr._manager);
  int alreadyRemoved = 0;
  EXPECT_EQ(1, REDACursor_removeRecord(r, nullptr, &alreadyRemoved));
  EXPECT_EQ(1, alreadyRemoved);
  REDACursor_finish(r);
}

// A removal that cannot give the record's weak referent back (the worker holds an area above the
// admin area) leaves the record in its table and its reference valid.
TEST_F(CursorTest, RemovalThatCannotReleaseTheReferenceChangesNothing) {
  TestTable *t = makeTable("guarded", KEY_ONLY);
  REDAWeakReference wr{};
  ASSERT_TRUE(insert(t, 4, &wr));
  REDAExclusiveArea *high = REDAWorkerFactory_createExclusiveArea(factory_, 60);
  ASSERT_NE(nullptr, high);
  REDACursor *c = cursorOf(t);
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  ASSERT_EQ(1, REDACursor_lockTable(c, nullptr));
  ASSERT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &wr));
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(worker_, nullptr, high));
  int failReason = 0;
  EXPECT_EQ(0, REDACursor_removeRecord(c, &failReason, nullptr));
  EXPECT_EQ(REDA_WORKER_FAIL_REASON_LEVEL, failReason);
  ASSERT_EQ(1, REDAWorker_leaveExclusiveArea(worker_, nullptr, high));
  EXPECT_EQ(1, REDACursor_getTableRecordCount(c));
  EXPECT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &wr));
  REDACursor_finish(c);
  REDAWorkerFactory_destroyExclusiveArea(factory_, high);
  EXPECT_EQ((std::vector<uint32_t>{4}), keys(t));
}

// The read-write area: unlocked copies are refused while a writer has the area open; the
// finished write publishes a new modification epoch.
TEST_F(CursorTest, UnlockedCopyRefusedWhileAWriterHasTheArea) {
  TestTable *t = makeTable("rw", WITH_READ_WRITE);
  ASSERT_TRUE(insert(t, 1, nullptr, nullptr, 7));
  REDAWorker *reader = newWorker("reader");
  REDACursor *r = cursorOf(t, reader);
  REDACursor *w = cursorOf(t);
  uint32_t one = 1;
  ASSERT_EQ(1, REDACursor_start(r, nullptr));
  ASSERT_EQ(1, REDACursor_gotoKeyEqual(r, nullptr, &one));
  TestReadWriteArea copy{};
  ASSERT_EQ(1, REDACursor_copyReadWriteArea(r, nullptr, &copy, sizeof copy, 0, 1));
  EXPECT_EQ(7u, copy.words[5]);
  uint32_t epochBefore = REDATable_getAdminArea(r->_te_table, r->_current)->_modificationEpoch.load();
  EXPECT_NE(0u, epochBefore);

  ASSERT_EQ(1, REDACursor_start(w, nullptr));
  ASSERT_EQ(1, REDACursor_gotoKeyEqual(w, nullptr, &one));
  auto *area = static_cast<TestReadWriteArea *>(REDACursor_modifyReadWriteArea(w, nullptr));
  ASSERT_NE(nullptr, area);
  area->words[5] = 9;
  EXPECT_EQ(0, REDACursor_copyReadWriteArea(r, nullptr, &copy, sizeof copy, 0, 1));
  ASSERT_EQ(1, REDACursor_finishReadWriteArea(w));
  REDACursor_finish(w);

  ASSERT_EQ(1, REDACursor_copyReadWriteArea(r, nullptr, &copy.words[5], 4, 20, 1));
  EXPECT_EQ(9u, copy.words[5]);
  EXPECT_NE(epochBefore, REDATable_getAdminArea(r->_te_table, r->_current)->_modificationEpoch.load());

  // Bounds of the copy.
  int failReason = 0;
  EXPECT_EQ(0, REDACursor_copyReadWriteArea(r, &failReason, &copy, 0, 0, 1));
  EXPECT_EQ(REDA_FAIL_REASON_PRECONDITION, failReason);
  EXPECT_EQ(0, REDACursor_copyReadWriteArea(r, nullptr, &copy, 8, sizeof copy - 4, 1));
  EXPECT_EQ(0, REDACursor_copyReadWriteArea(r, nullptr, &copy, 4, -1, 1));
  EXPECT_EQ(0, REDACursor_copyReadWriteArea(r, nullptr, &copy, INT32_MAX, 8, 1));
  // The locked copy enters the record's area.
  ASSERT_EQ(1, REDACursor_copyReadWriteArea(r, nullptr, &copy, sizeof copy, 0, 0));
  EXPECT_EQ(9u, copy.words[5]);
  REDACursor_finish(r);
}

// Two cursors of one worker re-enter the same record area; the freeze keeps them from having the
// same record open at once until the first one unfreezes.
TEST_F(CursorTest, FreezeKeepsASecondCursorOfTheWorkerOut) {
  TestTable *t = makeTable("freeze", WITH_READ_WRITE);
  ASSERT_TRUE(insert(t, 1));
  REDACursor *first = cursorOf(t);
  REDACursor second{};
  ASSERT_EQ(1, REDADatabase_bindCursor(database_, &second, &t->reference, worker_));
  uint32_t one = 1;
  ASSERT_EQ(1, REDACursor_start(first, nullptr));
  ASSERT_EQ(1, REDACursor_start(&second, nullptr));
  ASSERT_EQ(1, REDACursor_gotoKeyEqual(first, nullptr, &one));
  ASSERT_EQ(1, REDACursor_gotoKeyEqual(&second, nullptr, &one));

  ASSERT_NE(nullptr, REDACursor_modifyReadWriteArea(first, nullptr));
  int failReason = 0;
  EXPECT_EQ(nullptr, REDACursor_modifyReadWriteArea(&second, &failReason));
  EXPECT_EQ(REDA_FAIL_REASON_OUT_OF_RESOURCES, failReason);
  EXPECT_TRUE(log().contains("!freeze read write area"));
  EXPECT_EQ(0, second._state & REDA_CURSOR_STATE_MODIFYING);

  ASSERT_EQ(1, REDACursor_unfreezeReadWriteArea(first));
  auto *area = static_cast<TestReadWriteArea *>(REDACursor_modifyReadWriteArea(&second, nullptr));
  ASSERT_NE(nullptr, area);
  area->words[0] = 42;
  // Finishing both leaves the record area completely and publishes an epoch.
  REDACursor_finish(&second);
  REDACursor_finish(first);
  const REDARecordAdminArea *admin = REDATable_getAdminArea(first->_te_table, first->_current);
  EXPECT_NE(0u, admin->_modificationEpoch.load());
  EXPECT_EQ(nullptr, admin->_modifyingCursor);
  EXPECT_EQ(nullptr, recordEA_->_workerInEA);
  REDACursor_unbind(&second, worker_);
  EXPECT_EQ(0, second._state);
}

// assertAndModify opens a zeroed area for a new record and keeps it open until finish, which
// leaves the record area and the table area.
TEST_F(CursorTest, AssertAndModifyOpensTheAreaUntilFinish) {
  TestTable *t = makeTable("modify", WITH_READ_WRITE);
  REDACursor *c = cursorOf(t);
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  ASSERT_EQ(1, REDACursor_lockTable(c, nullptr));
  uint32_t key = 3;
  int exists = -1;
  REDAWeakReference wr{};
  auto *area = static_cast<TestReadWriteArea *>(
      REDACursor_assertAndModifyReadWriteArea(c, nullptr, &exists, &wr, &key, nullptr, recordEA_));
  ASSERT_NE(nullptr, area);
  EXPECT_EQ(0, exists);
  EXPECT_EQ(0x1F, c->_state);
  for (uint32_t word : area->words) {
    EXPECT_EQ(0u, word);
  }
  area->words[1] = 11;
  REDACursor_finish(c);
  EXPECT_EQ(REDA_CURSOR_STATE_BOUND, c->_state);
  EXPECT_EQ(nullptr, recordEA_->_workerInEA);
  EXPECT_EQ(nullptr, tableEA_->_workerInEA);

  // Again: the existing record, its contents kept.
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  ASSERT_EQ(1, REDACursor_lockTable(c, nullptr));
  area = static_cast<TestReadWriteArea *>(
      REDACursor_assertAndModifyReadWriteArea(c, nullptr, &exists, nullptr, &key, nullptr, recordEA_));
  ASSERT_NE(nullptr, area);
  EXPECT_EQ(1, exists);
  EXPECT_EQ(11u, area->words[1]);
  ASSERT_EQ(1, REDACursor_finishReadWriteArea(c));
  EXPECT_EQ(0x0F, c->_state);
  // A mismatching record area fails with the table still locked and the record area not held.
  int failReason = 0;
  EXPECT_EQ(nullptr, REDACursor_assertAndModifyReadWriteArea(c, &failReason, &exists, nullptr, &key, nullptr,
                                                             tableEA_));
  EXPECT_EQ(REDA_FAIL_REASON_RECORD_MISMATCH, failReason);
  EXPECT_EQ(0x0B, c->_state);
  REDACursor_finish(c);
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  ASSERT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &wr));
  REDACursor_finish(c);
}

TEST_F(CursorTest, TableGettersAndRecordCount) {
  TestTable *t = makeTable("getters", WITH_BOTH);
  for (uint32_t k = 1; k <= 5; ++k) {
    ASSERT_TRUE(insert(t, k));
  }
  ASSERT_TRUE(remove(t, 2));
  REDAWorker *reader = newWorker("reader");
  REDACursor *pin = cursorOf(t, reader);
  ASSERT_EQ(1, REDACursor_start(pin, nullptr));
  ASSERT_TRUE(remove(t, 4));
  REDACursor *c = cursorOf(t);
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  EXPECT_EQ(3, REDACursor_getTableRecordCount(c));
  EXPECT_EQ(t, REDACursor_getTableUserData(c));
  EXPECT_EQ(tableEA_, REDACursor_getTableEA(c));
  EXPECT_EQ(static_cast<int>(sizeof(TestReadWriteArea)), REDACursor_getReadWriteAreaSize(c));
  EXPECT_EQ(1, REDACursor_tableHasReadOnlyArea(c));
  EXPECT_EQ(1, REDACursor_tableHasReadWriteArea(c));
  uint32_t three = 3;
  ASSERT_EQ(1, REDACursor_gotoKeyEqual(c, nullptr, &three));
  EXPECT_EQ(recordEA_, REDACursor_getRecordEA(c));
  EXPECT_EQ(3u, static_cast<const TestReadOnlyArea *>(REDACursor_getReadOnlyArea(c))->keyCopy);
  REDACursor_finish(c);
  REDACursor_finish(pin);
  EXPECT_EQ(-1, REDACursor_getTableRecordCount(c));
}

TEST_F(CursorTest, PrintsKeysAreasAndAdminArea) {
  TestTable *t = makeTable("print", WITH_BOTH);
  ASSERT_TRUE(insert(t, 0x0A0B0C0Du, nullptr, nullptr, 5));
  REDACursor *c = cursorOf(t);
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  REDACursor_gotoTop(c);
  ASSERT_EQ(1, REDACursor_gotoNext(c));
  log().clear();
  REDACursor_printKey(c, 1);
  EXPECT_EQ("   0x0d0c0b0a", log().text());
  log().clear();
  REDACursor_printReadWriteArea(c, 0);
  EXPECT_EQ("0x" + std::string("05000000") + "05000000050000000500000005000000050000000500000005000000",
            log().text());
  log().clear();
  REDACursor_printAdminArea(c, 0);
  EXPECT_EQ(0u, log().text().find("tableEpoch = 0 modificationEpoch = "));
  REDACursor_finish(c);
}

}  // namespace
}  // namespace korvane::test

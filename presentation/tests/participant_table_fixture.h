// Test helper for the participant's tables on their own: a worker factory, a table database, the
// participant's table area (level 10) and record area (level 40), and the presentation log
// capture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/worker.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/tests/pres_log_capture.h"

namespace korvane::test {

class ParticipantTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = std::make_unique<PresLogCapture>();
    factory_ = REDAWorkerFactory_new(64);
    ASSERT_NE(nullptr, factory_);
    worker_ = REDAWorkerFactory_createWorker(factory_, "test worker");
    adminEA_ = REDAWorkerFactory_createExclusiveArea(factory_, 50);
    database_ = REDADatabase_new(factory_, adminEA_, nullptr, worker_);
    ASSERT_NE(nullptr, database_);
    tableEA_ = REDADatabase_createExclusiveArea(database_, 10, worker_);
    recordEA_ = REDADatabase_createExclusiveArea(database_, 40, worker_);
    ASSERT_NE(nullptr, tableEA_);
    ASSERT_NE(nullptr, recordEA_);
  }

  // The tables a test made must be gone before this runs (the database refuses to go otherwise).
  void TearDown() override {
    REDADatabase_destroyExclusiveArea(database_, tableEA_, worker_);
    REDADatabase_destroyExclusiveArea(database_, recordEA_, worker_);
    int canBeDeleted = 0;
    EXPECT_EQ(1, REDADatabase_cleanup(database_, &canBeDeleted, worker_));
    EXPECT_EQ(1, canBeDeleted) << "the test left tables or areas behind";
    EXPECT_EQ(1, REDADatabase_delete(database_, worker_));
    for (REDAWorker *w : extraWorkers_) REDAWorkerFactory_destroyWorker(factory_, w);
    REDAWorkerFactory_destroyExclusiveArea(factory_, adminEA_);
    REDAWorkerFactory_destroyWorker(factory_, worker_);
    REDAWorkerFactory_delete(factory_);
    log_.reset();
  }

  REDAWorker *newWorker(const char *name) {
    REDAWorker *w = REDAWorkerFactory_createWorker(factory_, name);
    extraWorkers_.push_back(w);
    return w;
  }

  PresLogCapture &log() { return *log_; }

  std::unique_ptr<PresLogCapture> log_;
  REDAWorkerFactory *factory_ = nullptr;
  REDAWorker *worker_ = nullptr;
  REDAExclusiveArea *adminEA_ = nullptr;
  REDADatabase *database_ = nullptr;
  REDAExclusiveArea *tableEA_ = nullptr;
  REDAExclusiveArea *recordEA_ = nullptr;
  std::vector<REDAWorker *> extraWorkers_;
};

}  // namespace korvane::test

namespace korvane::test {

// Removes a participant table and its per-worker cursors, as the participant's deletion does.
inline void removeParticipantTable(REDADatabase *database, REDAWeakReference &table, REDACursorPerWorker *cursors,
                                   REDAWorker *worker) {
  if (cursors != nullptr) REDADatabase_destroyCursorPerWorker(database, cursors, worker);
  REDACursor cursor{};
  ASSERT_EQ(1, REDADatabase_bindCursor(database, &cursor, &table, worker));
  ASSERT_EQ(1, REDACursor_start(&cursor, nullptr));
  ASSERT_EQ(1, REDACursor_lockTable(&cursor, nullptr));
  EXPECT_EQ(1, REDACursor_removeTable(&cursor, nullptr, nullptr));
  REDACursor_finish(&cursor);
  REDACursor_unbind(&cursor, worker);
}

// The use count of a name in a string table, 0 when the name is not there.
inline int stringUseCount(PRESParticipantStringTable *strings, const char *name, REDAWorker *worker) {
  REDAWeakReference wr{};
  if (!PRESParticipantStringTable_lookup(strings, &wr, name, worker)) return 0;
  auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker, strings->cursorPerWorker->_objectPerWorker));
  REDACursor_start(c, nullptr);
  PRESParticipantStringRW rw{-1};
  if (REDACursor_gotoWeakReference(c, nullptr, &wr)) REDACursor_copyReadWriteArea(c, nullptr, &rw, sizeof rw, 0, 0);
  REDACursor_finish(c);
  return rw.useCount;
}

}  // namespace korvane::test

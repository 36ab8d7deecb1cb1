// The asynchronous wait-set globals: one instance for all factory records, kept until the last
// record lets go of it (a record's deletion must not pull it from under the other's wait sets);
// the worker registry and key made once on first use; the pool-thread mark that makes
// unregistering a thread refuse; and the two kinds of workers a pool thread takes and gives back.
#include "api/base/async_waitset_globals.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "api/domain/participant_factory.h"
#include "api/domain/participant_globals.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/factory_pair_fixture.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

// Two distinct addresses that stand for factory records where only the reference counting is
// looked at (no factory operation is reached through them).
struct FakeFactories {
  alignas(void *) unsigned char a[8];
  alignas(void *) unsigned char b[8];
  DDS_DomainParticipantFactoryImpl *first() { return reinterpret_cast<DDS_DomainParticipantFactoryImpl *>(a); }
  DDS_DomainParticipantFactoryImpl *second() { return reinterpret_cast<DDS_DomainParticipantFactoryImpl *>(b); }
};

// The workers of the process's worker factory (0 when there is none yet).
int32_t workerCount() {
  REDAWorkerFactory *f = DDS_DomainParticipantGlobals_get_instanceI()->workerFactory.load();
  return f == nullptr ? 0 : REDAWorkerFactory_getWorkerCount(f);
}

TEST(AsyncWaitSetGlobalsTest, OneInstanceCountedPerRecordAndDeletedWithTheLast) {
  ApiLogCapture log;
  FakeFactories f;
  DDS_AsyncWaitSetGlobals *g = DDS_AsyncWaitSetGlobals_create_instance(f.first());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g, DDS_AsyncWaitSetGlobals_create_instance(f.second()));
  EXPECT_EQ(g, DDS_AsyncWaitSetGlobals_create_instance(f.first())) << "a record may hold two references";
  EXPECT_EQ(3, g->_holderCount);
  EXPECT_EQ(f.first(), g->_factory);
  EXPECT_EQ(g, DDS_AsyncWaitSetGlobals_peek_instance());
  EXPECT_EQ(nullptr, g->_workerPerThread) << "a look sets nothing up";

  struct Step {
    DDS_DomainParticipantFactoryImpl *releasing;
    DDS_Long holdersLeft;  // 0: the instance is gone
    DDS_DomainParticipantFactoryImpl *factoryLeft;
  };
  unsigned char stranger[8];
  const std::vector<Step> steps = {
      {f.first(), 2, f.first()},  // the first record still holds its second reference
      {reinterpret_cast<DDS_DomainParticipantFactoryImpl *>(stranger), 2, f.first()},  // holds nothing
      {f.first(), 1, f.second()},  // the one named goes: the other holder takes its place
      {f.first(), 1, f.second()},  // holds nothing any more
      {f.second(), 0, nullptr},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSetGlobals_finalize_instance(steps[i].releasing));
    if (steps[i].holdersLeft == 0) break;
    EXPECT_EQ(steps[i].holdersLeft, g->_holderCount);
    EXPECT_EQ(steps[i].factoryLeft, g->_factory);
  }
  log.clear();
  EXPECT_EQ(nullptr, DDS_AsyncWaitSetGlobals_peek_instance()) << "the last reference deleted the instance";
  EXPECT_TRUE(log.all().empty()) << "a look finds nothing and says nothing: " << log.text();
  EXPECT_EQ(nullptr, DDS_AsyncWaitSetGlobals_get_instance());
  EXPECT_EQ(1, log.count("!precondition: self == ((void *)0)"));
  // Without an instance a thread has nothing of the globals to unregister (the record is only
  // checked for null).
  log.clear();
  DDS_ReturnCode_t unregistered = -1;
  std::thread([&] { unregistered = DDS_DomainParticipantFactory_unregister_thread(f.first()); }).join();
  EXPECT_EQ(DDS_RETCODE_OK, unregistered) << log.text();
  EXPECT_TRUE(log.all().empty()) << log.text();
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSetGlobals_finalize_instance(f.first())) << "nothing to delete";

  // A new first reference makes a fresh instance.
  DDS_AsyncWaitSetGlobals *again = DDS_AsyncWaitSetGlobals_create_instance(f.second());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(1, again->_holderCount);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSetGlobals_finalize_instance(f.second()));
}

TEST(AsyncWaitSetGlobalsTest, CreationFailuresLeaveNoInstance) {
  ApiLogCapture log;
  FakeFactories f;
  EXPECT_EQ(nullptr, DDS_AsyncWaitSetGlobals_create_instance(nullptr));
  EXPECT_EQ(1, log.count("!precondition: factory == ((void *)0)"));
  for (int64_t countdown : {0, 1}) {  // the record, then the holder list
    SCOPED_TRACE(countdown);
    log.clear();
    QEXOsapiHeap_setFailureCountdown(countdown);
    EXPECT_EQ(nullptr, DDS_AsyncWaitSetGlobals_create_instance(f.first()));
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_EQ(nullptr, DDS_AsyncWaitSetGlobals_get_instance());
  }
  // With room, the instance is made, and a failure to add a further holder keeps it.
  DDS_AsyncWaitSetGlobals *g = DDS_AsyncWaitSetGlobals_create_instance(f.first());
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g, DDS_AsyncWaitSetGlobals_create_instance(f.second()));
  QEXOsapiHeap_setFailureCountdown(0);  // the list (capacity 2) must grow for a third holder
  EXPECT_EQ(nullptr, DDS_AsyncWaitSetGlobals_create_instance(f.first()));
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_EQ(2, g->_holderCount);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSetGlobals_finalize_instance(f.first()));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSetGlobals_finalize_instance(f.second()));
}

// Two real factory records, as the process's singleton and the object interface's record.
using AsyncWaitSetGlobalsFactoryTest = FactoryPairTest;

// What a pool thread of an asynchronous wait set does with the globals, on a thread of its own.
struct PoolThreadRun {
  bool started = false;
  REDAWorker *ddsWorker = nullptr;  // destroyed when the run ends: compared, never read
  std::string ddsWorkerName;
  REDAWorker *ownWorker = nullptr;
  REDAWorker *ownWorkerAgain = nullptr;
  DDS_ReturnCode_t unregisterAsPoolThread = -1;
  DDS_ReturnCode_t unregisterAfterwards = -1;
  void *readBack = nullptr;
  int32_t workersBeforeUnregister = -1;
  int32_t workersAfterUnregister = -1;
};

PoolThreadRun runPoolThread(DDS_AsyncWaitSetGlobals *g) {
  PoolThreadRun r;
  std::thread t([&] {
    int threadRecord = 0;
    r.ddsWorker = DDS_AsyncWaitSetGlobals_getDdsWorker(g);
    if (r.ddsWorker != nullptr && r.ddsWorker->_name != nullptr) r.ddsWorkerName = r.ddsWorker->_name;
    r.ownWorker = DDS_AsyncWaitSetGlobals_getWorker(g);
    r.started = DDS_AsyncWaitSetGlobals_setThreadSpecific(g, &threadRecord) != 0;
    r.readBack = DDS_AsyncWaitSetGlobals_getThreadSpecific(g);
    r.unregisterAsPoolThread = DDS_AsyncWaitSetGlobals_unregisterThread(g);
    r.ownWorkerAgain = DDS_AsyncWaitSetGlobals_getWorker(g);
    // The pool thread ends: it gives back both workers and its mark.
    DDS_AsyncWaitSetGlobals_setThreadSpecific(g, nullptr);
    r.workersBeforeUnregister = workerCount();
    r.unregisterAfterwards = DDS_AsyncWaitSetGlobals_unregisterThread(g);
    r.workersAfterUnregister = workerCount();
    DDS_AsyncWaitSetGlobals_deleteDdsWorkerI(g, r.ddsWorker);
  });
  t.join();
  return r;
}

TEST_F(AsyncWaitSetGlobalsFactoryTest, DeletingOneRecordKeepsTheGlobalsOfTheOther) {
  ApiLogCapture log;
  DDS_AsyncWaitSetGlobals *g = DDS_AsyncWaitSetGlobals_get_instance();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(2, g->_holderCount) << "each record holds a reference";

  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_deleteI(first_));
  first_ = nullptr;
  ASSERT_EQ(g, DDS_AsyncWaitSetGlobals_get_instance()) << "the other record still uses the globals";
  EXPECT_EQ(second_, g->_factory);

  // The other record's wait sets go on working (under AddressSanitizer no freed globals are touched).
  const PoolThreadRun r = runPoolThread(g);
  EXPECT_TRUE(r.started);
  ASSERT_NE(r.ddsWorker, nullptr);
  ASSERT_NE(r.ownWorker, nullptr);
  EXPECT_NE(r.ddsWorker, r.ownWorker) << "the globals' registry has workers of its own";
  EXPECT_EQ('U', r.ddsWorkerName.c_str()[0]) << "the factory's worker is the participant globals' one";
  EXPECT_EQ(DDS_RETCODE_OK, DDS_AsyncWaitSetGlobals_unregisterThread(g)) << "this thread owns no wait set";

  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_deleteI(second_));
  second_ = nullptr;
  log.clear();
  EXPECT_EQ(nullptr, DDS_AsyncWaitSetGlobals_get_instance()) << "the last record took the globals with it";
}

TEST_F(AsyncWaitSetGlobalsFactoryTest, UnregisteringAPoolThreadIsRefusedAndKeepsItsWorker) {
  DDS_AsyncWaitSetGlobals *g = DDS_AsyncWaitSetGlobals_get_instance();
  ASSERT_NE(g, nullptr);
  ApiLogCapture log;  // once the worker factory (and the logger it starts) exists
  const PoolThreadRun r = runPoolThread(g);
  ASSERT_TRUE(r.started);
  EXPECT_NE(nullptr, r.readBack);
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, r.unregisterAsPoolThread);
  EXPECT_EQ(1, log.count("cannot unregister a thread owned by an AsyncWaitSet"));
  EXPECT_EQ(r.ownWorker, r.ownWorkerAgain) << "the refused unregistering left the worker";
  EXPECT_EQ(DDS_RETCODE_OK, r.unregisterAfterwards);
  EXPECT_EQ(r.workersBeforeUnregister - 1, r.workersAfterUnregister) << "the thread's own worker went";

  // A thread that never had a worker unregisters with nothing to do.
  DDS_ReturnCode_t fresh = -1;
  int32_t before = workerCount(), after = -1;
  std::thread([&] {
    fresh = DDS_AsyncWaitSetGlobals_unregisterThread(g);
    after = workerCount();
  }).join();
  EXPECT_EQ(DDS_RETCODE_OK, fresh);
  EXPECT_EQ(before, after);

  log.clear();
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_AsyncWaitSetGlobals_unregisterThread(nullptr));
  EXPECT_EQ(1, log.count("!precondition: self == ((void *)0)"));
}

TEST_F(AsyncWaitSetGlobalsFactoryTest, ThePoolThreadsFactoryWorkerIsTheThreadsFactoryWorker) {
  DDS_AsyncWaitSetGlobals *g = DDS_AsyncWaitSetGlobals_get_instance();
  ASSERT_NE(g, nullptr);
  REDAWorker *viaGlobals = nullptr, *viaFactory = nullptr, *afterDelete = nullptr;
  int32_t before = -1, after = -1, remade = -1;
  std::thread([&] {
    viaGlobals = DDS_AsyncWaitSetGlobals_getDdsWorker(g);
    viaFactory = DDS_DomainParticipantFactory_get_workerI(second_);
    before = workerCount();
    DDS_AsyncWaitSetGlobals_deleteDdsWorkerI(g, viaGlobals);
    after = workerCount();
    // The thread's slot no longer names the destroyed worker: a new one is made.
    afterDelete = DDS_DomainParticipantFactory_get_workerI(second_);
    remade = workerCount();
    DDS_AsyncWaitSetGlobals_deleteDdsWorkerI(g, afterDelete);
  }).join();
  ASSERT_NE(viaGlobals, nullptr);
  EXPECT_EQ(viaGlobals, viaFactory);
  EXPECT_EQ(before - 1, after);
  EXPECT_NE(nullptr, afterDelete);
  EXPECT_EQ(before, remade) << "a fresh worker, not the destroyed one";
}

TEST_F(AsyncWaitSetGlobalsFactoryTest, UnregisteringAThreadSetsNothingUp) {
  // Nothing asked for a worker yet: no worker factory, no registry, no key.
  DDS_DomainParticipantGlobals *participantGlobals = DDS_DomainParticipantGlobals_get_instanceI();
  ASSERT_EQ(nullptr, participantGlobals->workerFactory.load());
  DDS_AsyncWaitSetGlobals *g = DDS_AsyncWaitSetGlobals_peek_instance();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(nullptr, g->_workerPerThread);
  ApiLogCapture log;
  DDS_ReturnCode_t result = -1;
  std::thread([&] { result = DDS_DomainParticipantFactory_unregister_thread(first_); }).join();
  EXPECT_EQ(DDS_RETCODE_OK, result) << log.text();
  EXPECT_EQ(nullptr, participantGlobals->workerFactory.load()) << "no worker factory (nor logger) for it";
  EXPECT_EQ(nullptr, g->_workerPerThread);
  EXPECT_FALSE(g->_keyCreated);
  EXPECT_TRUE(log.all().empty()) << log.text();
}

TEST(AsyncWaitSetGlobalsSetUpTest, AFailedSetUpLeavesNothingAndTheNextUseSucceeds) {
  // Each allocation of the first use fails in turn, on fresh records; the sweep ends with the
  // first count at which the set-up needs no more allocations than allowed.
  bool completed = false;
  int failures = 0;
  for (int64_t countdown = 0; countdown < 64 && !completed; ++countdown) {
    SCOPED_TRACE(countdown);
    DDS_DomainParticipantFactory *f = DDS_DomainParticipantFactory_newI(nullptr);
    ASSERT_NE(f, nullptr);
    QEXOsapiHeap_setFailureCountdown(countdown);
    DDS_AsyncWaitSetGlobals *g = DDS_AsyncWaitSetGlobals_get_instance();
    QEXOsapiHeap_setFailureCountdown(-1);
    if (g != nullptr) {
      completed = true;
    } else {
      ++failures;
      g = DDS_AsyncWaitSetGlobals_get_instance();
      ASSERT_NE(g, nullptr) << "a failed set-up must not stop the next one";
    }
    EXPECT_NE(nullptr, g->_workerPerThread);
    EXPECT_TRUE(g->_keyCreated);
    EXPECT_NE(nullptr, DDS_AsyncWaitSetGlobals_getWorker(g));
    DDS_AsyncWaitSetGlobals_deleteWorker(g);
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_deleteI(f));
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(failures, 2) << "the worker factory, the registry and its key each allocate";
}

}  // namespace
}  // namespace korvane::test

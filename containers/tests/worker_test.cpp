/*
 * Exercises the single-threaded rules of workers, exclusive areas, per-worker objects, the
 * per-thread registry, the guarded counter and the alignment helpers. Many tests go past return
 * values and read or write the underscore fields directly, so they depend on the layout of the
 * structures as well as on the functions. Refusals are checked through the log text, captured
 * while a log object is in scope, and through state that must not have changed. The fixture
 * destroys its areas before its factory, so a test has to leave every area it entered and repair
 * any bookkeeping it corrupted.
 */
#include "containers/worker.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "containers/tests/log_capture.h"
#include "containers/tests/worker_fixture.h"
#include "platform/heap.h"

namespace {

// Adds two workers that hold nothing, so each test starts with both at level 0 and a worker count
// of 2.
class WorkerTest : public korvane::test::WorkerFactoryFixture {
 protected:
  void SetUp() override {
    // The base SetUp comes first because it makes the factory from which both workers are created.
    WorkerFactoryFixture::SetUp();
    w1 = REDAWorkerFactory_createWorker(factory, "w1");
    w2 = REDAWorkerFactory_createWorker(factory, "w2");
    ASSERT_NE(nullptr, w1);
    ASSERT_NE(nullptr, w2);
  }
  REDAWorker *w1 = nullptr;
  REDAWorker *w2 = nullptr;
};

// Builds the complete expected line, with the method prefix and the newline. The level the worker
// stands at is passed in by the caller: w1 at 10 asking for a level-5 area gives "of level 5 from
// level 10".
std::string deadlockLine(const REDAWorker *w, const REDAExclusiveArea *ea, int from) {
  char text[256];
  std::snprintf(text, sizeof text, "REDAWorker_enterExclusiveArea:worker %s deadlock risk: cannot enter %p of level %d from level %d\n",
                w->_name, static_cast<const void *>(ea), ea->_level, from);
  return text;
}

// The order is strict: from level 10, another area at 10 and one at 5 are both refused, while 11
// is accepted. A refusal must leave both the worker and the area unchanged.
TEST_F(WorkerTest, EnteringAnEqualOrLowerLevelIsRefusedWithReasonOne) {
  korvane::test::ContainersLogCapture log;
  REDAExclusiveArea *ten = area(10);
  REDAExclusiveArea *otherTen = area(10);
  REDAExclusiveArea *five = area(5);
  REDAExclusiveArea *eleven = area(11);
  int32_t reason = 0;
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(w1, &reason, ten));
  EXPECT_EQ(0, reason);  // untouched on success
  EXPECT_EQ(10, w1->_currentLevel);

  // otherTen is the boundary case, a different area at the same level. It shows that the exemption
  // for re-entry goes by the area and not by its level.
  for (REDAExclusiveArea *low : {otherTen, five}) {
    reason = 0;
    log.clear();
    EXPECT_EQ(0, REDAWorker_enterExclusiveArea(w1, &reason, low));
    EXPECT_EQ(REDA_WORKER_FAIL_REASON_LEVEL, reason);
    EXPECT_TRUE(log.contains(deadlockLine(w1, low, 10))) << log.text();
    // Nothing changed: the area is still free and the worker still at 10.
    EXPECT_EQ(nullptr, low->_workerInEA.load());
    EXPECT_EQ(0, low->_enteredCount);
    EXPECT_EQ(10, w1->_currentLevel);
    EXPECT_EQ(1, w1->_inEA._size);
  }
  EXPECT_EQ(0, REDAWorker_enterExclusiveArea(w1, nullptr, five));  // no fail-reason argument

  reason = 0;
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(w1, &reason, eleven));
  EXPECT_EQ(11, w1->_currentLevel);
  // The list links the node embedded in each area, so the node's address is compared and not the
  // area's.
  EXPECT_EQ(&eleven->node, REDAInlineList_getFirst(&w1->_inEA));  // most recent first
  EXPECT_EQ(1, REDAWorker_leaveExclusiveArea(w1, nullptr, eleven));
  EXPECT_EQ(1, REDAWorker_leaveExclusiveArea(w1, nullptr, ten));
  EXPECT_EQ(0, w1->_currentLevel);
  // A free worker enters any level again.
  EXPECT_EQ(1, REDAWorker_enterExclusiveArea(w1, nullptr, five));
  EXPECT_EQ(1, REDAWorker_leaveExclusiveArea(w1, nullptr, five));
}

// An area the worker already holds can be entered again at any level, since its mutex is already
// this worker's and there is nothing to wait for. Only the count rises, from 1 to 2; the list
// stays at two areas and the level at 20.
TEST_F(WorkerTest, ReEntryCountsAndSkipsTheLevelTest) {
  REDAExclusiveArea *ten = area(10);
  REDAExclusiveArea *twenty = area(20);
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(w1, nullptr, ten));
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(w1, nullptr, twenty));
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(w1, nullptr, ten));  // lower, but held
  EXPECT_EQ(2, ten->_enteredCount);
  EXPECT_EQ(20, w1->_currentLevel);
  EXPECT_EQ(2, w1->_inEA._size);
  EXPECT_EQ(1, REDAWorker_leaveExclusiveArea(w1, nullptr, ten));
  // The first leave only undoes the re-entry, so the area keeps its holder until the count reaches
  // 0.
  EXPECT_EQ(w1, ten->_workerInEA.load());
  EXPECT_EQ(1, ten->_enteredCount);
  EXPECT_EQ(1, REDAWorker_leaveExclusiveArea(w1, nullptr, ten));
  EXPECT_EQ(nullptr, ten->_workerInEA.load());
  // The last leave also unlinks the node, so the area can join another worker's list later.
  EXPECT_EQ(nullptr, ten->node.inlineList);
  EXPECT_EQ(20, w1->_currentLevel);
  EXPECT_EQ(1, REDAWorker_leaveExclusiveArea(w1, nullptr, twenty));
  EXPECT_EQ(0, w1->_currentLevel);
}

// The level after a leave is the highest among the areas still held, not the one before the latest
// entry. Leaving 30 of {10, 20, 30} gives 20; after entering 30 again, leaving 10 keeps 30, and
// leaving 30 gives 20 once more.
TEST_F(WorkerTest, LeavingInAnyOrderRecomputesTheLevel) {
  REDAExclusiveArea *ten = area(10);
  REDAExclusiveArea *twenty = area(20);
  REDAExclusiveArea *thirty = area(30);
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(w1, nullptr, ten));
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(w1, nullptr, twenty));
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(w1, nullptr, thirty));
  EXPECT_EQ(1, REDAWorker_leaveExclusiveArea(w1, nullptr, thirty));
  EXPECT_EQ(20, w1->_currentLevel);
  EXPECT_EQ(1, REDAWorker_enterExclusiveArea(w1, nullptr, thirty));
  EXPECT_EQ(1, REDAWorker_leaveExclusiveArea(w1, nullptr, ten));  // the lowest first
  EXPECT_EQ(30, w1->_currentLevel);
  EXPECT_EQ(1, REDAWorker_leaveExclusiveArea(w1, nullptr, thirty));
  EXPECT_EQ(20, w1->_currentLevel);
  // At 20 the level-10 area is out of order again.
  int32_t reason = 0;
  // The worker gave ten back above, so this is a first entry again and the level test applies.
  EXPECT_EQ(0, REDAWorker_enterExclusiveArea(w1, &reason, ten));
  EXPECT_EQ(REDA_WORKER_FAIL_REASON_LEVEL, reason);
  EXPECT_EQ(1, REDAWorker_leaveExclusiveArea(w1, nullptr, twenty));
  EXPECT_EQ(0, w1->_currentLevel);
  EXPECT_EQ(0, w1->_inEA._size);
}

// What a worker keeps for after its areas: run in their order once the last area is given back
// (its mutex free for another worker), not at an inner leave, not at a re-entry's leave; refused
// outside every area, when full or with too long an argument; an action that enters an area and
// keeps another gets it run at its own last leave.
struct DeferredLog {
  REDAWorker *worker = nullptr;
  REDAExclusiveArea *area = nullptr;
  std::vector<std::string> runs;
  // Starts true and is cleared by any run that finds the area still held, so one bad run among
  // several is enough to fail the test.
  bool areaFreeWhenRun = true;
  // Makes the next action that runs keep one more, once.
  bool keepAnother = false;
};

// The callback gets no length, so it copies the full argument size and reads the text up to its
// terminator. That is why the lengths passed with string arguments count the terminator, as 6 for
// "third".
void recordDeferred(void *context, const void *argument) {
  auto *log = static_cast<DeferredLog *>(context);
  char text[REDA_WORKER_DEFERRED_ARGUMENT_SIZE];
  std::memcpy(text, argument, sizeof text);
  log->runs.emplace_back(text);
  if (log->area->_workerInEA.load() != nullptr) log->areaFreeWhenRun = false;
  if (log->keepAnother) {
    // Cleared before the nested action is kept, because that action runs this same function and
    // would otherwise keep yet another one each time.
    log->keepAnother = false;
    ASSERT_EQ(1, REDAWorker_enterExclusiveArea(log->worker, nullptr, log->area));
    EXPECT_TRUE(REDAWorker_deferUntilOutsideAreas(log->worker, &recordDeferred, log, "kept by an action", 18));
    EXPECT_TRUE(log->runs.size() == 1) << "not before its area is left";
    // The worker holds no other area here, so this is a last leave of its own and runs the nested
    // action before it returns.
    ASSERT_EQ(1, REDAWorker_leaveExclusiveArea(log->worker, nullptr, log->area));
  }
}

// Four actions fill the worker's store. Twenty is entered twice inside ten, so the three leaves
// cover a re-entry's leave, an inner leave and the last leave, and only the last may run anything.
TEST_F(WorkerTest, DeferredActionsRunInTheirOrderOnceTheLastAreaIsLeft) {
  REDAExclusiveArea *ten = area(10);
  REDAExclusiveArea *twenty = area(20);
  DeferredLog log;
  log.worker = w1;
  log.area = ten;
  EXPECT_FALSE(REDAWorker_deferUntilOutsideAreas(w1, &recordDeferred, &log, "outside", 8)) << "no area held";
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(w1, nullptr, ten));
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(w1, nullptr, twenty));
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(w1, nullptr, twenty));
  char name[8] = "first";
  EXPECT_TRUE(REDAWorker_deferUntilOutsideAreas(w1, &recordDeferred, &log, name, sizeof name));
  std::strcpy(name, "second");  // the argument was copied
  EXPECT_TRUE(REDAWorker_deferUntilOutsideAreas(w1, &recordDeferred, &log, name, sizeof name));
  // One byte over the limit. The refusal must not use up a place, since "third" and "fourth" still
  // fit afterwards.
  char tooLong[REDA_WORKER_DEFERRED_ARGUMENT_SIZE + 1] = "too long";
  EXPECT_FALSE(REDAWorker_deferUntilOutsideAreas(w1, &recordDeferred, &log, tooLong, sizeof tooLong));
  EXPECT_TRUE(REDAWorker_deferUntilOutsideAreas(w1, &recordDeferred, &log, "third", 6));
  EXPECT_TRUE(REDAWorker_deferUntilOutsideAreas(w1, &recordDeferred, &log, "fourth", 7));
  EXPECT_FALSE(REDAWorker_deferUntilOutsideAreas(w1, &recordDeferred, &log, "fifth", 6)) << "full";
  ASSERT_EQ(1, REDAWorker_leaveExclusiveArea(w1, nullptr, twenty));
  ASSERT_EQ(1, REDAWorker_leaveExclusiveArea(w1, nullptr, twenty));
  EXPECT_TRUE(log.runs.empty()) << "still in the level-10 area";
  log.keepAnother = true;
  ASSERT_EQ(1, REDAWorker_leaveExclusiveArea(w1, nullptr, ten));
  // The nested action comes second because the leave inside "first" runs it at once. That leave
  // runs only the new action and not the ones still waiting, which keep their order. It could be
  // kept although four were waiting at the start, so the places are given up before the actions
  // run.
  EXPECT_EQ((std::vector<std::string>{"first", "kept by an action", "second", "third", "fourth"}), log.runs);
  EXPECT_TRUE(log.areaFreeWhenRun);
  EXPECT_EQ(0, w1->_deferredCount);
  // Another worker's areas keep nothing for this one.
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(w2, nullptr, twenty));
  // What counts is whether the worker passed in holds an area; w2 being inside twenty does not
  // help w1.
  EXPECT_FALSE(REDAWorker_deferUntilOutsideAreas(w1, &recordDeferred, &log, "w1", 3));
  ASSERT_EQ(1, REDAWorker_leaveExclusiveArea(w2, nullptr, twenty));
}

// Leaving is allowed only to the recorded holder. A stranger, a former holder and a null worker
// are each refused, and the real holder's count stays at 1 so that its own leave still works.
TEST_F(WorkerTest, LeavingAnAreaOneDoesNotHoldFailsAndChangesNothing) {
  korvane::test::ContainersLogCapture log;
  REDAExclusiveArea *ten = area(10);
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(w1, nullptr, ten));
  EXPECT_EQ(0, REDAWorker_leaveExclusiveArea(w2, nullptr, ten));
  EXPECT_TRUE(log.contains("REDAWorker_leaveExclusiveArea:!precondition: exclusiveArea->_workerInEA != worker"));
  EXPECT_EQ(w1, ten->_workerInEA.load());
  EXPECT_EQ(1, ten->_enteredCount);
  EXPECT_EQ(1, REDAWorker_leaveExclusiveArea(w1, nullptr, ten));
  log.clear();
  EXPECT_EQ(0, REDAWorker_leaveExclusiveArea(w1, nullptr, ten));  // free now
  EXPECT_TRUE(log.contains("exclusiveArea->_workerInEA != worker"));
  EXPECT_EQ(0, REDAWorker_leaveExclusiveArea(nullptr, nullptr, ten));
  log.clear();
  EXPECT_EQ(0, REDAWorker_enterExclusiveArea(nullptr, nullptr, ten));
  EXPECT_TRUE(log.contains("!precondition: worker == ((void *)0)"));
  EXPECT_EQ(0, REDAWorker_enterExclusiveArea(w1, nullptr, nullptr));
  EXPECT_TRUE(log.contains("!precondition: exclusiveArea == ((void *)0)"));
}

// Each bad state is written straight into the fields, since correct calls would not produce it.
// The test returns 1 for consistent bookkeeping and 0 otherwise; a null worker or area also gives
// 0, but without a log line.
TEST_F(WorkerTest, InvariantTestReportsCorruptedBookkeeping) {
  korvane::test::ContainersLogCapture log;
  REDAExclusiveArea *ten = area(10);
  EXPECT_EQ(1, REDAWorker_testEaInvariants("m", w1, ten));
  EXPECT_EQ(0, REDAWorker_testEaInvariants("m", nullptr, ten));
  EXPECT_EQ(0, REDAWorker_testEaInvariants("m", w1, nullptr));
  EXPECT_TRUE(log.all().empty());

  ten->_enteredCount = -1;
  EXPECT_EQ(0, REDAWorker_testEaInvariants("m", w1, ten));
  EXPECT_TRUE(log.contains("m:worker w1 !EA (enteredCount < 0)\n"));
  ten->_enteredCount = 0;
  // The count is back at 0, so a recorded holder now contradicts it.
  ten->_workerInEA.store(w2);
  EXPECT_EQ(0, REDAWorker_testEaInvariants("m", w1, ten));
  EXPECT_TRUE(log.contains("m:worker w1 !EA (workerInEA != NULL)\n"));
  // The opposite contradiction: entered once, but by nobody.
  ten->_enteredCount = 1;
  ten->_workerInEA.store(nullptr);
  EXPECT_EQ(0, REDAWorker_testEaInvariants("m", w1, ten));
  EXPECT_TRUE(log.contains("m:worker w1 !EA (workerInEA == NULL)\n"));
  ten->_workerInEA.store(w1);  // held by w1 but not in its list
  EXPECT_EQ(0, REDAWorker_testEaInvariants("m", w1, ten));
  EXPECT_TRUE(log.contains("m:worker w1 !EA (node.inlineList != worker)\n"));
  log.clear();
  // Re-entry on corrupted bookkeeping is refused.
  EXPECT_EQ(0, REDAWorker_enterExclusiveArea(w1, nullptr, ten));
  EXPECT_TRUE(log.contains("!precondition: !REDAWorker_testEaInvariants(METHOD_NAME, worker, exclusiveArea)"));
  EXPECT_EQ(1, ten->_enteredCount);
  // The area has to look free again, because the fixture's teardown cannot destroy one whose count
  // is above 0.
  ten->_enteredCount = 0;
  ten->_workerInEA.store(nullptr);
  // The lines follow the workers' submodule bit.
  REDALog_setBitmaps(0xFFFFFFFFu & ~REDALog_SUBMODULE_WORKER, 0xFFFFFFFFu);
  log.clear();
  ten->_enteredCount = -1;
  EXPECT_EQ(0, REDAWorker_testEaInvariants("m", w1, ten));
  EXPECT_TRUE(log.all().empty());
  ten->_enteredCount = 0;
}

// Levels start at 1 because a worker that holds nothing stands at 0 and may only enter something
// higher, so a level-0 area could not be entered by anyone.
TEST_F(WorkerTest, AreaCreationAndDestructionChecks) {
  korvane::test::ContainersLogCapture log;
  EXPECT_EQ(nullptr, REDAWorkerFactory_createExclusiveArea(factory, 0));
  EXPECT_TRUE(log.contains("REDAWorkerFactory_createExclusiveArea:!precondition: m==((void *)0) || level<1"));
  EXPECT_EQ(nullptr, REDAWorkerFactory_createExclusiveArea(nullptr, 3));

  // Made directly and not through area(), because this test destroys it and the fixture would
  // otherwise destroy it a second time.
  REDAExclusiveArea *ea = REDAWorkerFactory_createExclusiveArea(factory, 3);
  ASSERT_NE(nullptr, ea);
  EXPECT_EQ(3, REDAExclusiveArea_getLevel(ea));
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(w1, nullptr, ea));
  log.clear();
  REDAWorkerFactory_destroyExclusiveArea(factory, ea);  // held: refused
  EXPECT_TRUE(log.contains(
      "!precondition: m == ((void *)0) || (ea != ((void *)0) && (ea->_enteredCount > 0 || ea->_refCount != 0))"));
  ASSERT_EQ(1, REDAWorker_leaveExclusiveArea(w1, nullptr, ea));
  // References block destruction on their own: the area has been left by now, yet a count of 2 is
  // enough for a refusal.
  REDAExclusiveArea_addReference(ea);
  REDAExclusiveArea_addReference(ea);
  EXPECT_EQ(2, REDAExclusiveArea_getReferenceCount(ea));
  log.clear();
  REDAWorkerFactory_destroyExclusiveArea(factory, ea);  // referenced: refused
  EXPECT_EQ(1, log.count("!precondition"));
  REDAExclusiveArea_removeReference(ea);
  REDAExclusiveArea_removeReference(ea);
  log.clear();
  REDAWorkerFactory_destroyExclusiveArea(factory, nullptr);
  EXPECT_TRUE(log.all().empty());
  REDAWorkerFactory_destroyExclusiveArea(factory, ea);  // freed: ASan reports a leak otherwise
  EXPECT_TRUE(log.all().empty());
}

// A worker is destroyed only by the factory that made it and only while it holds no area. The
// count shows which calls took effect: 3 with w1, w2 and w, still 3 after the refusals, and 2 at
// the end.
TEST_F(WorkerTest, DestroyingAWorkerThatHoldsAnAreaIsRefused) {
  korvane::test::ContainersLogCapture log;
  REDAExclusiveArea *ea = area(1);
  REDAWorker *w = REDAWorkerFactory_createWorker(factory, nullptr);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(nullptr, w->_name);
  EXPECT_EQ(3, REDAWorkerFactory_getWorkerCount(factory));
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(w, nullptr, ea));
  REDAWorkerFactory_destroyWorker(factory, w);
  EXPECT_TRUE(log.contains("REDAWorkerFactory_destroyWorker:!precondition: (&w->_inEA)->_size > 0"));
  EXPECT_EQ(3, REDAWorkerFactory_getWorkerCount(factory));
  ASSERT_EQ(1, REDAWorker_leaveExclusiveArea(w, nullptr, ea));

  REDAWorkerFactory *other = REDAWorkerFactory_new(1);
  log.clear();
  // The worker has left its area by now, so only the mismatch of factories can refuse this call.
  REDAWorkerFactory_destroyWorker(other, w);
  EXPECT_TRUE(log.contains("!precondition: w->_manager != m"));
  REDAWorkerFactory_delete(other);
  REDAWorkerFactory_destroyWorker(factory, w);
  EXPECT_EQ(2, REDAWorkerFactory_getWorkerCount(factory));
  // The newest worker is first in the factory's list.
  EXPECT_EQ(&w2->_node, REDAInlineList_getFirst(&factory->_workerList));

  log.clear();
  // The result -1 tells a missing factory apart from one with no workers, which gives 0.
  EXPECT_EQ(-1, REDAWorkerFactory_getWorkerCount(nullptr));
  EXPECT_EQ(nullptr, REDAWorkerFactory_new(0));
  EXPECT_TRUE(log.contains("REDAWorkerFactory_new:!precondition: maxStorageCount<=0"));
  EXPECT_EQ(4, REDAWorkerFactory_getMaxStorageCount(factory));
}

// Deleting a factory whose worker still holds an area terminates and leaves that worker valid.
TEST(WorkerFactoryTest, DeleteTerminatesWithAWorkerStillInAnArea) {
  korvane::test::ContainersLogCapture log;
  REDAWorkerFactory *factory = REDAWorkerFactory_new(2);
  ASSERT_NE(nullptr, factory);
  REDAWorker *stuck = REDAWorkerFactory_createWorker(factory, "stuck");
  REDAWorkerFactory_createWorker(factory, "free");
  REDAExclusiveArea *ea = REDAWorkerFactory_createExclusiveArea(factory, 5);
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(stuck, nullptr, ea));
  REDAWorkerFactory_delete(factory);
  EXPECT_TRUE(log.contains("still holds an exclusive area"));
  // The worker is intact: it can leave its area, which can then be destroyed.
  EXPECT_EQ(1, REDAWorker_leaveExclusiveArea(stuck, nullptr, ea));
  // The link to the deleted factory is cleared, so the surviving worker does not point at freed
  // memory. It also means no factory will accept the worker for destruction, which is why it is
  // freed by hand below.
  EXPECT_EQ(nullptr, stuck->_manager);
  REDAWorkerFactory *other = REDAWorkerFactory_new(1);
  // Any valid factory will do here: destruction checks the area's count and references, and this
  // one was made by the factory already deleted.
  REDAWorkerFactory_destroyExclusiveArea(other, ea);
  REDAWorkerFactory_delete(other);
  // The structure goes last, because the pointers to the array and the name are read from it.
  QEXOsapiHeap_freeArray(stuck->_workerSpecificObject);
  QEXOsapiHeap_freeString(stuck->_name);
  QEXOsapiHeap_freeStructure(stuck);
}

// Hands out addresses from a fixed array, so each object can be recognised by its position and
// needs no freeing. The counter doubles as the next index, which limits one log to eight
// creations.
struct ObjectLog {
  int created = 0;
  int returnNull = 0;  // the next creations that fail
  std::vector<std::pair<void *, REDAWorker *>> destroyed;
  int storage[8] = {};
};

// A planned failure returns before the counter moves, so failed attempts use no storage.
void *createObject(void *param, REDAWorker *) {
  ObjectLog *log = static_cast<ObjectLog *>(param);
  if (log->returnNull > 0) {
    --log->returnNull;
    return nullptr;
  }
  return &log->storage[log->created++];
}

void destroyObject(void *object, void *param, REDAWorker *calling) {
  static_cast<ObjectLog *>(param)->destroyed.emplace_back(object, calling);
}

// An object's slot belongs to one worker and one descriptor. The object is made by the first
// assert, and goes when either the worker or the descriptor is destroyed.
TEST_F(WorkerTest, ObjectsPerWorkerAreMadeOnFirstAssertAndDestroyedWithTheirDescriptor) {
  ObjectLog objects;
  REDAObjectPerWorker *opw =
      REDAWorkerFactory_createObjectPerWorker(factory, "cursor", &createObject, &objects, &destroyObject, &objects);
  ASSERT_NE(nullptr, opw);
  EXPECT_EQ(0, opw->_index);
  EXPECT_EQ(nullptr, REDAWorker_getObject(w1, opw));  // never creates
  EXPECT_EQ(0, objects.created);

  // A null result is not remembered as the object, so the next assert calls the create function
  // again.
  objects.returnNull = 1;
  EXPECT_EQ(nullptr, REDAWorker_assertObject(w1, opw));  // failed creation is tried again
  void *first = REDAWorker_assertObject(w1, opw);
  EXPECT_EQ(&objects.storage[0], first);
  EXPECT_EQ(first, REDAWorker_assertObject(w1, opw));
  EXPECT_EQ(first, REDAWorker_getObject(w1, opw));
  EXPECT_EQ(1, objects.created);
  EXPECT_EQ(&objects.storage[1], REDAWorker_assertObject(w2, opw));

  // One call destroys the objects of both workers, and the destroy function is told who made the
  // call, not whose object it is.
  REDAWorkerFactory_destroyObjectPerWorker(factory, opw, w1);
  ASSERT_EQ(2u, objects.destroyed.size());
  for (const auto &d : objects.destroyed) {
    EXPECT_EQ(w1, d.second);  // the calling worker, whoever owned the object
  }
  // A worker destroyed with an object destroys it with itself as the calling worker.
  objects.destroyed.clear();
  REDAObjectPerWorker *again =
      REDAWorkerFactory_createObjectPerWorker(factory, nullptr, &createObject, &objects, &destroyObject, &objects);
  EXPECT_EQ(0, again->_index);  // the freed index is reused
  void *third = REDAWorker_assertObject(w2, again);
  REDAWorkerFactory_destroyWorker(factory, w2);
  w2 = nullptr;
  ASSERT_EQ(1u, objects.destroyed.size());
  EXPECT_EQ(third, objects.destroyed[0].first);
  REDAWorkerFactory_destroyObjectPerWorker(factory, again, w1);
  // Still 1: w1 did not assert an object for this descriptor, and w2's went with w2, so its
  // destruction is not repeated.
  EXPECT_EQ(1u, objects.destroyed.size());  // no other worker had one

  // destroyObject calls the destroy function on an empty slot too.
  REDAObjectPerWorker *third3 =
      REDAWorkerFactory_createObjectPerWorker(factory, nullptr, &createObject, &objects, &destroyObject, &objects);
  REDAWorker_destroyObject(w1, third3, w1);
  // The log was not cleared, so the first entry is w2's object and the second is the null from
  // this call.
  ASSERT_EQ(2u, objects.destroyed.size());
  EXPECT_EQ(nullptr, objects.destroyed[1].first);
  REDAWorkerFactory_destroyObjectPerWorker(factory, third3, w1);
}

// A create function that asserts its own object again on the same worker (as the logger's does when
// a failed allocation inside it is logged): whichever object the inner call made is the worker's,
// and every other one made is destroyed, so nothing is left unowned.
struct ReentrantObjects {
  REDAObjectPerWorker *opw = nullptr;
  // Tells the outer call from the inner one, which stops the recursion after a single level.
  int depth = 0;
  bool outerFails = false;
  int created = 0;
  std::vector<void *> destroyed;
  int storage[4] = {};
};

// The outer call raises depth from 0 to 1 and asserts again; the inner call finds 1, skips that
// step and returns storage[0]. The outer call then drops depth to 0 and returns storage[1], or
// null if it is set to fail.
void *createReentrant(void *param, REDAWorker *worker) {
  auto *r = static_cast<ReentrantObjects *>(param);
  if (r->depth++ == 0) {
    REDAWorker_assertObject(worker, r->opw);  // the inner call makes and stores its own object
  }
  --r->depth;
  if (r->depth == 0 && r->outerFails) return nullptr;
  return &r->storage[r->created++];
}

void destroyReentrant(void *object, void *param, REDAWorker *) {
  static_cast<ReentrantObjects *>(param)->destroyed.push_back(object);
}

// The inner object is already stored when the outer creation ends, and callers may hold its
// address, so it is the one kept in both cases. A second object made by the outer call has no slot
// and is destroyed before the assert returns.
TEST_F(WorkerTest, AnObjectMadeAgainWhileItIsBeingMadeIsKeptOnceAndNeverLost) {
  for (const bool outerFails : {false, true}) {
    SCOPED_TRACE(outerFails ? "the outer creation fails" : "both creations succeed");
    ReentrantObjects r;
    r.outerFails = outerFails;
    r.opw = REDAWorkerFactory_createObjectPerWorker(factory, "reentrant", &createReentrant, &r, &destroyReentrant, &r);
    ASSERT_NE(nullptr, r.opw);
    void *kept = REDAWorker_assertObject(w1, r.opw);
    EXPECT_EQ(&r.storage[0], kept);  // the inner call's object
    EXPECT_EQ(kept, REDAWorker_getObject(w1, r.opw));
    if (outerFails) {
      EXPECT_EQ(1, r.created);
      EXPECT_TRUE(r.destroyed.empty());
    } else {
      EXPECT_EQ(2, r.created);
      ASSERT_EQ(1u, r.destroyed.size());  // the outer call's object, at once
      EXPECT_EQ(&r.storage[1], r.destroyed[0]);
    }
    // Cleared so that the count below covers only what destroying the descriptor does. Its slot is
    // then free for the second round.
    r.destroyed.clear();
    REDAWorkerFactory_destroyObjectPerWorker(factory, r.opw, w1);
    ASSERT_EQ(1u, r.destroyed.size());
    EXPECT_EQ(kept, r.destroyed[0]);
  }
}

// The fixture's factory has four slots, so a fifth descriptor is refused. The functions can be
// null here because no object is asserted.
TEST_F(WorkerTest, StorageCountLimitsDescriptorsAndFreedIndexesAreReused) {
  korvane::test::ContainersLogCapture log;
  REDAObjectPerWorker *d[4];
  for (int i = 0; i < 4; ++i) {
    d[i] = REDAWorkerFactory_createObjectPerWorker(factory, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, d[i]);
    EXPECT_EQ(i, d[i]->_index);
  }
  EXPECT_EQ(nullptr, REDAWorkerFactory_createObjectPerWorker(factory, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(log.contains(
      "!create objectPerWorker: worker factory's max. storage count reached (you may need to increase "
      "resource_limits.max_objects_per_thread value)"));
  // Slot 2 is freed before slot 1, so handing out the slot freed first would give 2 and not the
  // expected 1.
  REDAWorkerFactory_destroyObjectPerWorker(factory, d[2], w1);
  REDAWorkerFactory_destroyObjectPerWorker(factory, d[1], w1);
  REDAObjectPerWorker *n = REDAWorkerFactory_createObjectPerWorker(factory, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, n);
  EXPECT_EQ(1, n->_index);  // the lowest free slot
  log.clear();
  REDAWorkerFactory_destroyObjectPerWorker(factory, nullptr, w1);  // nothing, silently
  EXPECT_TRUE(log.all().empty());
  // Refused for lack of a worker, so n stays valid and is destroyed in the loop below, along with
  // the two other descriptors that remain.
  REDAWorkerFactory_destroyObjectPerWorker(factory, n, nullptr);
  EXPECT_TRUE(log.contains("!precondition: worker == ((void *)0)"));
  for (REDAObjectPerWorker *x : {d[0], n, d[3]}) {
    REDAWorkerFactory_destroyObjectPerWorker(factory, x, w1);
  }
}

// Given no factory, the registry makes and owns one, together with its thread-storage factory. A
// worker made without an explicit name gets the thread's identifier in lowercase hex.
TEST(WorkerPerThreadTest, OwnedFactoryHasTheDefaultSlotsAndWorkersAreNamedAfterTheThread) {
  REDAWorkerPerThread *registry = REDAWorkerPerThread_new(nullptr);
  ASSERT_NE(nullptr, registry);
  EXPECT_EQ(1, registry->_ownsFactory);
  EXPECT_EQ(1, registry->_ownsTssFactory);
  EXPECT_EQ(1024, REDAWorkerFactory_getMaxStorageCount(registry->_factory));
  REDAWorker *w = REDAWorkerPerThread_getWorker(registry);
  ASSERT_NE(nullptr, w);
  char expected[32];
  std::snprintf(expected, sizeof expected, "0x%" PRIx64, QEXOsapiThread_getCurrentThreadId());
  EXPECT_STREQ(expected, w->_name);
  EXPECT_EQ(w, REDAWorkerPerThread_getWorker(registry));
  // The name matters only when a worker is made. This thread already has one, so it is returned
  // with its old name and the count stays 1.
  EXPECT_EQ(w, REDAWorkerPerThread_getWorkerWithName(registry, "ignored once a worker exists"));
  EXPECT_EQ(1, REDAWorkerFactory_getWorkerCount(registry->_factory));
  REDAWorkerPerThread_deleteWorker(registry);
  EXPECT_EQ(0, REDAWorkerFactory_getWorkerCount(registry->_factory));
  REDAWorkerPerThread_deleteWorker(registry);  // no worker: no error
  // The deletion above also cleared the thread's entry, so this call makes a new worker and its
  // name is used.
  REDAWorker *named = REDAWorkerPerThread_getWorkerWithName(registry, "main");
  ASSERT_NE(nullptr, named);
  EXPECT_STREQ("main", named->_name);
  // Deleting the registry deletes its factory with the worker it still has (ASan checks the rest).
  REDAWorkerPerThread_delete(registry);
}

// A registry set up on a given factory only borrows it. Finalizing the registry leaves the factory
// and the worker made through it, hence the count of 1, and the caller deletes the factory
// afterwards.
TEST(WorkerPerThreadTest, GivenFactoryIsKept) {
  REDAWorkerFactory *factory = REDAWorkerFactory_new(3);
  REDAWorkerPerThread registry;
  ASSERT_EQ(1, REDAWorkerPerThread_initialize(&registry, factory, QEXOsapiThread_getTssFactory()));
  EXPECT_EQ(0, registry._ownsFactory);
  EXPECT_EQ(0, registry._ownsTssFactory);
  REDAWorker *w = REDAWorkerPerThread_getWorkerWithName(&registry, "x");
  EXPECT_EQ(w->_manager, factory);
  REDAWorkerPerThread_finalize(&registry);
  EXPECT_EQ(1, REDAWorkerFactory_getWorkerCount(factory));
  REDAWorkerFactory_delete(factory);

  korvane::test::ContainersLogCapture log;
  EXPECT_EQ(nullptr, REDAWorkerPerThread_getWorkerWithName(nullptr, "x"));
  EXPECT_TRUE(log.contains("!precondition: self == ((void *)0)"));
}

// The values sit where a carry or borrow must cross the lower 32 bits: 0xFFFFFFFF plus 1 gives
// 0x100000000, one less gives 0xFFFFFFFF again, and 0 minus 1 gives -1 in the full signed range.
TEST_F(WorkerTest, CounterCarriesAndBorrowsAcrossTheHalves) {
  REDAExclusiveArea *ea = area(7);
  REDAAtomicLongLong counter;
  ASSERT_EQ(1, REDAAtomicLongLong_initialize(&counter, ea));
  int64_t v = -1;
  EXPECT_EQ(1, REDAAtomicLongLong_read(&counter, &v, w1));
  EXPECT_EQ(0, v);
  counter._value = 0xFFFFFFFFLL;
  EXPECT_EQ(1, REDAAtomicLongLong_increment(&counter, &v, w1));
  EXPECT_EQ(0x100000000LL, v);
  EXPECT_EQ(1, REDAAtomicLongLong_decrement(&counter, &v, w1));
  EXPECT_EQ(0xFFFFFFFFLL, v);
  counter._value = 0;
  EXPECT_EQ(1, REDAAtomicLongLong_decrement(&counter, &v, w1));
  EXPECT_EQ(-1, v);
  EXPECT_EQ(nullptr, ea->_workerInEA.load());  // every operation left the area

  // The counter's area follows the level rule: a worker above it can't use it.
  korvane::test::ContainersLogCapture log;
  // Each counter operation enters the level-7 area itself, which w1 cannot do from level 9. The
  // refused increment must leave the value at 5.
  REDAExclusiveArea *high = area(9);
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(w1, nullptr, high));
  counter._value = 5;
  EXPECT_EQ(0, REDAAtomicLongLong_increment(&counter, &v, w1));
  EXPECT_EQ(5, counter._value);
  EXPECT_TRUE(log.contains("REDAAtomicLongLong_increment:!enter worker (value EA)'s exclusive area"));
  EXPECT_EQ(0, REDAAtomicLongLong_read(&counter, &v, w1));
  EXPECT_TRUE(log.contains("REDAAtomicLongLong_read:!enter worker (value EA)'s exclusive area"));
  ASSERT_EQ(1, REDAWorker_leaveExclusiveArea(w1, nullptr, high));
  log.clear();
  // The worker is out of the level-9 area again, so only the null output pointer can make this
  // read fail.
  EXPECT_EQ(0, REDAAtomicLongLong_read(&counter, nullptr, w1));
  EXPECT_TRUE(log.contains("!precondition: epoch == ((void *)0)"));
  EXPECT_EQ(0, REDAAtomicLongLong_initialize(&counter, nullptr));
  EXPECT_TRUE(log.contains("!precondition: ea == ((void *)0)"));
  REDAAtomicLongLong_finalize(&counter);
}

// Sizes go up to the next multiple of the alignment: 9 with 8 gives 16 and 13 with 4 gives 16.
// Exact multiples, including 0, stay as they are, and an alignment of 1 changes nothing.
TEST(AlignmentTest, RoundsUpToPowersOfTwo) {
  const struct {
    size_t value, alignment, expected;
  } cases[] = {{0, 8, 0}, {1, 8, 8}, {8, 8, 8}, {9, 8, 16}, {10, 8, 16}, {13, 4, 16},
               {7, 1, 7}, {100, 64, 128}, {128, 64, 128}};
  for (const auto &c : cases) {
    EXPECT_EQ(c.expected, REDA_alignSize(c.value, c.alignment)) << c.value << "/" << c.alignment;
  }
  // The buffer itself is aligned to 16, so the next boundary after offset 9 is known to be offset
  // 16.
  alignas(16) char buffer[64];
  EXPECT_EQ(buffer + 16, REDA_alignPointer(buffer + 9, 16));
  EXPECT_EQ(buffer + 16, REDA_alignPointer(buffer + 16, 16));
  EXPECT_EQ(buffer + 3, REDA_alignPointer(buffer + 3, 1));
}

}  // namespace
